// The current game type and the flags derived from it, which every part
// that behaves differently by kind of game asks, and the "Corvane.Settings."
// predicates through which menus and HUD scripts ask the same.
//
//   GameType_Set(4);                 // team death match
//   GameType_ApplyFlags(GameType_Current());
//   if (GameType_IsAdversarial()) ...
#pragma once
#include <cstdint>

// Codes: 0 co-op campaign, 1..3 co-op modes, 4..13 adversarial modes, 14
// single-player campaign, 15 none, 16 a mode name not in the table.
constexpr uint32_t kGameTypeCoopCampaign = 0;
constexpr uint32_t kGameTypeCampaign = 14;
constexpr uint32_t kGameTypeUnknown = 16;
constexpr uint32_t kGameModeHashCount = 16;

// The name hashes by which level data names the modes, indexed by code.
extern const uint32_t kGameModeHashes[kGameModeHashCount];
// The code of a mode name hash; 16 when it is not in the table.
uint32_t GameType_FromModeHash(uint32_t hash);

uint32_t GameType_Current();
void GameType_Set(uint32_t code);
bool GameType_IsSinglePlayer();
void GameType_SetSinglePlayer(bool singlePlayer);
bool GameType_IsAdversarial();
bool GameType_IsCompetitiveCoop();
bool GameType_IsFrontEndAdversarial();
void GameType_SetFrontEndAdversarial(bool adversarial);
// Whether AI scopes glint ("Corvane.ScopeGlint.Enabled").
bool GameType_ScopeGlintEnabled();
// True when this machine hosts ("Corvane.Settings.IsServer").
bool GameType_IsServer();
void GameType_SetServer(bool server);
// Set when the game's end is announced ("Corvane.Settings.IsGameEnding").
void GameType_SetGameEnding(bool ending);
bool GameType_IsGameEnding();

// The code is taken as a byte; 14 stands for the current game type.
bool GameType_IsTeamGame(uint32_t code);
// The number of teams of the current game type, read as a signed code: 0
// above 13, 2 for the team types, 1 for the others and for negative codes.
uint8_t GameType_GetTeamCount();
// The flag games' settings: how long the one flag must stand untaken to be
// defended (seconds), and how long a flag stays away before it is set out
// again.
int32_t GameType_FlagDefenceTime();
float GameType_FlagRespawnTime();
// 3: neither flag; 4..13: adversarial; others: competitive co-op.
void GameType_ApplyFlags(uint32_t code);
// The current game type follows the current level (its header entry with
// `fromHeader`, else its descriptor) when one names it; then the flags.
void GameType_UpdateFromLevel(bool fromHeader);
// Registers the predicates and the game settings variables.
void GameSettings_Register();

// Start values (single-player, campaign, host); tests and the game's
// shutdown.
void GameType_Reset();
