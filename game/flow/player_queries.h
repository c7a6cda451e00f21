// The questions many subsystems ask the game flow: is game time stopped,
// which entity is the local player, who is the co-operative partner, does a
// player hold the game paused, is a warm-up running. The answers come from
// the local player manager, the network player records and the flags of the
// in-game state machine. Also the player-info store: the saved state of
// each player's PLAYERINFO entity, given back when the player joins or
// re-enters.
//
// Registry walks skip removed records and take nothing while the entity
// set's deferred-removal flag is set. Main thread only.
#pragma once
#include <cstdint>

struct AttribSet;
struct PlayerInfoEntity;
struct PlayerInfoRecord;

bool Game_IsPaused();
// Asks for the pause page: the game's pause flag is set.
void InGamePage_RequestPause();

bool PlayerInfo_AnyPaused();
bool PlayerInfo_AnyOtherPaused();
bool PlayerInfo_AnyOtherFlagged();
bool PlayerInfo_AnyWantsPausePage();
uint32_t PlayerInfo_GetPauseLevelId();

uint32_t Game_GetLocalPlayerId();
uint32_t Game_GetPartnerPlayerId();
bool Game_IsWarmupActive();
float BulletCam_GetProgress();

// The full-screen effect presets named by the preset id attribute
// 0xE0FE9758 of an attribute set: removed from, or added to, the game's
// mix; false when the set names none.
bool FSFXPreset_DeactivateFromAttribs(const AttribSet* attribs);
bool FSFXPreset_ActivateFromAttribs(const AttribSet* attribs, float weight);

// The player's PLAYERINFO entity: the live one, else one made from the
// stored (or a new) record; none when it cannot be made, and the player is
// then removed from the game with reason 8.
PlayerInfoEntity* PlayerInfo_RestoreOrCreate(uint32_t id, uint32_t value, uint32_t index);

// ---- the player-info store: id-keyed, 16 buckets; id 999 (no player) is
// found only with the accept-999 flag.
// Takes the record; false (the caller keeps it) when the id is stored.
bool PlayerInfoStore_Insert(PlayerInfoRecord* record);
PlayerInfoRecord* PlayerInfoStore_Find(uint32_t id);
uint32_t PlayerInfoStore_Count();
void PlayerInfoStore_SetAccept999(bool accept);
// Frees every record and its saved state.
void PlayerInfoStore_Clear();

// ---- the controller-reset switch: while it is on (the default), placing
// the local player's living body resets the player's controller. The bullet
// camera turns it off while it puts the bodies of a shot back, so the
// player's controls survive the shot.
void Game_SetControllerResetEnabled(bool on);
bool Game_IsControllerResetEnabled();

// ---- the game's HUD override flag (clear by default): while it is set the
// end of a bullet-camera shot does not bring the HUD back (whoever set it
// shows the HUD itself).
void Game_SetHudOverride(bool on);
bool Game_IsHudOverride();
