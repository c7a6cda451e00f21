// The match settings: game type, level, player limit, the rule switches,
// time and score limits, the domination and tag-harvest values, the lobby's
// name and password and the four difficulty selections. Two records live
// for the whole run: the active settings the game reads while it plays
// (the "Corvane.Settings." variables are bound to it) and the front end's
// copy that the settings menu edits.
//
//   ServerSettings_SetAdversarialDefaults();          // into the active record
//   PackedServerSettings packed = {};
//   ServerSettings_Pack(&packed);                     // for the lobby's data
//   ServerSettings_Unpack(packed);                    // on a joined machine
//
// The active record's `GameType` and `GameType_Current()` are one value:
// every write here goes through ServerSettings_SetGameType, and
// ServerSettings_Active() takes the current type back before it answers.
#pragma once
#include <cstdint>

struct AttribSet;

// Codes 0..3 co-op modes, 4..13 adversarial, 14 the single-player campaign,
// 15 a further campaign type.
constexpr int32_t kSettingsGameTypeCount = 16;
constexpr uint32_t kServerSettingsTextLength = 128;  // with the terminator
constexpr uint32_t kPackedServerSettingsSize = 44;

// The two built-in difficulties ("Medium", "MP") and the blueprint keys.
constexpr uint32_t kDifficultyMedium = 0xBFBE8F75u;
constexpr uint32_t kDifficultyMp = 0xDA3u;
constexpr uint32_t kDifficultyBlueprint = 0x6D0BF7BBu;  // "Difficulty"
constexpr uint32_t kDifficultyWeaponKey = 0x7699AF20u;
constexpr uint32_t kDifficultyTacticalKey = 0x2F4D2B67u;
constexpr uint32_t kDifficultyAiKey = 0xE3B31B2Cu;
// The level table and its two text attributes (text table name, text key).
constexpr uint32_t kLevelBlueprintTable = 0x85253153u;
constexpr uint32_t kLevelTextTableAttr = 0xA7193E5Du;
constexpr uint32_t kLevelTextKeyAttr = 0x07D3E1FDu;

struct ServerSettings {
  int32_t GameType = 14;
  uint32_t LevelId = 0;
  int32_t MaxPlayers = 1;
  bool FriendsOnly = false;
  bool BulletCam = true;
  bool DeathCam = true;
  bool ShowPlayersKiller = true;
  bool SpectatorCam = false;
  bool PhotoMode = true;
  bool SniperRifles = true;
  bool SMGs = true;
  bool Pistols = true;
  bool Items = true;  // also "Grenades": one flag
  bool TripMines = true;
  bool LandMines = true;
  bool TNT = true;
  bool AimAssist = true;
  bool BulletDrop = true;
  bool BulletTrails = true;
  bool ForceRespawn = true;
  bool FriendlyFire = false;
  bool InfinitePistolAmmo = false;
  bool OneShotKills = false;
  bool HeadShotsOnly = false;
  bool SingleBulletReload = true;
  bool SniperScopeGlint = true;
  bool Tagging = true;
  bool ZoomOutToReload = true;
  bool AutoBalanceTeams = true;
  int32_t WindStrength = -1;  // 0..3; -1 the level's own wind
  bool SuddenDeath = false;
  bool NoCross = false;
  bool FixedFlags = false;
  bool ExtraRuleFlag = false;
  bool MultiTagDisplay = true;
  int32_t ScoreLimit = 0;
  int32_t TimeLimitMins = 0;
  int32_t RespawnTimeSecs = 5;
  int32_t WarmupTimeSecs = 0;
  int32_t TagHarvestHandLimit = 3;
  int32_t DominationZoneMaxScore = 100;
  int32_t DominationZoneMaxActiveTime = 60;
  int32_t DominationZoneRespawnDelay = 5;
  int32_t DominationTotalDominationEnabled = 1;
  int32_t DominationResetTimeout = 2;
  int32_t DominationCaptureTime = 10;
  char16_t LobbyName[kServerSettingsTextLength] = {};
  char16_t LobbyPassword[kServerSettingsTextLength] = {};
  uint32_t DifficultyId = kDifficultyMedium;
  uint32_t AiDifficultyId = kDifficultyMedium;
  uint32_t WeaponDifficultyId = kDifficultyMedium;
  uint32_t TacticalDifficultyId = kDifficultyMedium;
};

// The 44 bytes the lobby carries (little-endian; see ServerSettings_Pack).
struct PackedServerSettings {
  uint8_t bytes[kPackedServerSettingsSize];
};

ServerSettings* ServerSettings_Active();
ServerSettings* ServerSettings_Frontend();

// Writes the game type; into the active record it is also the current
// game type.
void ServerSettings_SetGameType(ServerSettings* settings, int32_t gameType);
// Co-op or campaign defaults by the single-player flag.
void ServerSettings_SetDefaults(ServerSettings* settings);
// Adversarial defaults, into the active record.
void ServerSettings_SetAdversarialDefaults();
// Every field; each text up to its terminator, at most 127 characters,
// always terminated.
void ServerSettings_Copy(ServerSettings* destination, const ServerSettings* source);
// Active record <-> packed form. Packing keeps bits 0..2 of the output's
// flag word (the caller's own).
void ServerSettings_Pack(PackedServerSettings* out);
// False, with a console message and nothing changed, for a game type above
// 15 or a player limit outside 1..16.
bool ServerSettings_Unpack(const PackedServerSettings& packed);
// 0 for game type 14 and up, 2 for a team game, else 1.
uint8_t ServerSettings_GetTeamCount(const ServerSettings* settings);
// The wind level 0..3, or -1 (the level's own wind) for any other stored
// value: an unpacked -1 arrives as 255.
int32_t ServerSettings_WindStrength(const ServerSettings* settings);
// The game type as an index of the per-type tables: 15 and anything out of
// range read as the campaign (14).
uint32_t ServerSettings_TypeIndex(int32_t gameType);
// "COOP" .. "RVM" for 0..13; empty text otherwise.
const char* GameType_ShortName(int32_t gameType);

// The "Frontend.ServerSettings." variables of the front end's record
// ("Grenades" and "Items" are one flag).
void ServerSettings_RegisterFrontendVars();
// The 16 "Corvane.Settings." bool variables bound to the record.
void ServerSettings_RegisterGameVars(ServerSettings* settings);

// Takes the three sub-difficulties of a known difficulty id; an id of 0 or
// an unknown one changes only `DifficultyId`.
void Difficulty_Select(ServerSettings* settings, uint32_t difficultyId);
// The selected entries of the active record (null: id 0 or none).
const AttribSet* Difficulty_GetWeaponBlueprint();
const AttribSet* Difficulty_GetTacticalBlueprint();
const AttribSet* Difficulty_GetAIBlueprint();

// The display name of the current level (front end: the selection the
// front end names, in play: the level played), or empty text. The text
// stays valid until the next call.
const char16_t* Settings_GetLevelDisplayName();
// The front end's selected level for the name above (0: none); the front
// end sets it as its selection changes.
void Settings_SetFrontendLevel(uint32_t levelId);
