// The firearm's ammunition: the clip and the reserve of its ammunition
// type, reloading (by the player, automatically and for AI owners), the
// player's trigger and reload input, the ammunition-state messages and the
// firearm's checkpoint and network records.
//
//   if (Firearm_CanReload(f)) WeaponItem_RequestAction(f, kFirearmSubReload, 0);
//   Firearm_Reload(f);                 // when the reload animation is over
//   Firearm_SendAmmoState(f);          // reload and tell the other machines
//   Weapon_AddAmmo(f, 30, true);       // a pickup: reserve first, then the clip
#pragma once
#include <cstdint>

class Firearm;
class ChunkReader;
using ChunkWriter = ChunkReader;
struct NetMessage;
struct Actor;

// The firearm's sub-states (bits 0-3 of the item's second word).
constexpr uint32_t kFirearmSubReload = 1;
constexpr uint32_t kFirearmSubAutoFire = 2;
constexpr uint32_t kFirearmSubSingleFire = 3;
constexpr uint32_t kFirearmCheckpointVersion = 6;
// The controller's flag that holds the trigger back. The firearm reads the
// player's slots by their one name: kActReload, kActFire (the trigger held)
// and kActWeaponAlt (the fire press).
constexpr uint32_t kFirearmInputHeldBack = 0x80u;

// Loads the clip from the reserve: one round when single-round reloading
// applies, else what the clip lacks; AI owners and pistols with the server's
// infinite pistol ammunition always get it all. Unlimited reserves keep
// their count. True when rounds were loaded.
bool Firearm_Reload(Firearm* f);
// The clip is not full, and the reserve holds a round, or the pistol has
// infinite ammunition, or the owner is an AI body.
bool Firearm_CanReload(Firearm* f);
// The player option, the firearm's automatic-reload flag, the clip at or
// below its low-ammunition level and, while scoped, the trigger released
// for more than half a second at that level.
bool Firearm_AutoReloadAllowed(Firearm* f);
// Per frame in the ready state: starts a reload when allowed (authority,
// not an AI owner, an ammunition definition, and a round or infinite pistol
// ammunition); true when one was requested.
bool Firearm_TryAutoReload(Firearm* f);
// Whether the reserve of the pistol's ammunition never runs out (pistols
// only, the server's setting).
bool Firearm_HasInfiniteAmmo(const Firearm* f);

// Ammunition given: the reserve rises up to its maximum, and with fillClip
// the rest goes into the clip up to its capacity. Returns what was taken
// (summed in 64 bits; never more than amount).
int32_t Weapon_AddAmmo(Firearm* f, int32_t amount, bool fillClip);
bool Weapon_CanTakeAmmo(Firearm* f, bool fillClip);

// The packed ammunition word of messages 32842, 32915 and 32916: the reserve
// in bits 0-9, the clip in bits 10-19.
uint32_t Firearm_PackAmmoState(Firearm* f);
void Firearm_ApplyAmmoState(Firearm* f, uint32_t packed);
// With authority: reloads and sends 32842 (the weapon slot's id, the
// firearm's id and the packed word) to the owner.
void Firearm_SendAmmoState(Firearm* f);

// The player's input for the local player's firearm (slots 32 to 34).
void Firearm_UpdatePlayerInput(Firearm* f, Actor* body);

// Records. The checkpoint record is version 6; versions 4 and 5 are read
// (4 keeps the clip and takes ammunition type 0), others refused. The
// measure calls take one record off a stream without applying it, for the
// holder's reader; false when it cannot be read to its end.
void Firearm_WriteCheckpoint(Firearm* f, ChunkWriter* w);
bool Firearm_ReadCheckpoint(Firearm* f, ChunkReader* r);
void Firearm_WriteState(Firearm* f, ChunkWriter* w);
bool Firearm_ReadState(Firearm* f, ChunkReader* r);
int64_t Firearm_CheckpointRecordBytes(uint32_t version, uint32_t itemVersion);
constexpr uint32_t kFirearmStateBytes = 17 + 12;
bool Firearm_SkipCheckpoint(ChunkReader* r);
bool Firearm_SkipState(ChunkReader* r);
// The weapon slot makes a firearm for item kinds 0 and 5 (1 in checkpoints,
// read as 0).
inline bool WeaponSlot_KindIsFirearm(uint32_t kind, bool checkpoint) {
  return kind == 0 || kind == 5 || (checkpoint && kind == 1);
}

// How far a player's view is zoomed out: (field of view - fovFullZoom) /
// (fovZoom0 - fovFullZoom) in degrees, within [0, 1]; 1.0 for other owners,
// without a view record, or when the two limits are the same.
float Firearm_ZoomFraction(Firearm* f);
// The recoil curve (a curve of the weapon blueprints) at the zoom fraction;
// 0 without a curve.
float Firearm_RecoilCurveValue(Firearm* f);

// A rifle's scope glint (message 32872): the presentation shows it; a
// firearm without one tells its owner entity. False when nothing was shown
// or told.
bool Firearm_ShowGlint(Firearm* f);
// Messages 32842, 32853, 32854, 32872, 32915 and 32916; false for others.
bool Firearm_HandleMessage(Firearm* f, NetMessage* m, bool* handled);
