// The steps of a body's update record (message 152) that reach beyond the
// body's own flags; Actor_ApplyNetUpdate runs them in the record's order.
//
//   ActorNetUpdate_NetDriven(a, bit16);        // a client's player body
//   ActorNetUpdate_CorpsePlaced(a, bit26, t);  // game types 8 and 12
#pragma once
#include <cstdint>

#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

struct Actor;

// Where a death record puts the soldier: the host's place of him as he died.
struct NetDeathPlace {
  Vec3 position;
  Quat rotation;
};

// Single player and the host of a network game hold the authority.
bool ActorNet_HasAuthority();
// Whether an update record places the body: allowed by the caller, the
// body keeps a transform history, and no living body's current move
// positions it (position mode 2).
bool ActorNetUpdate_Teleports(const Actor* actor, bool allowTeleport);
// A player body on a machine without authority: the network-driven flag
// (bit 18) follows the record, and with it bit 0 of the character physics
// wrapper's body-active mask.
void ActorNetUpdate_NetDriven(Actor* actor, bool driven);
// The corpse-placed state: a change posts the game-mode notice, a change to
// clear removes the team marker; the flag-carry start time is taken after.
void ActorNetUpdate_CorpsePlaced(Actor* actor, bool placed, float carryStart);
// A player-controlled body's scope overlay follows flag bit 24: the HUD's
// overlay and the scope camera shake (its handle in soundIdA).
void ActorNetUpdate_ScopeOverlay(Actor* actor);
// The record's animation record handed to the body's animation component.
void ActorNetUpdate_AnimRecord(Actor* actor, const uint8_t* record);
// An animation record (start time, index, position, rotation, 3 flag bits)
// handed to the body's animation component; a start time that is not
// finite counts as none.
void Actor_PlayAnimRecord(Actor* actor, float start, uint32_t index, const Vec3& position, const Quat& rotation,
                          uint32_t flags);
// The speed mode of a player body: the record's, or while network driven
// the mode of the current move's request when it has one.
uint32_t ActorNetUpdate_SpeedMode(const Actor* actor, uint32_t recordMode);
// The airborne flag (bit 6): rising starts the fall move, falling hands over
// the fall damage for the height fallen.
void ActorNetUpdate_Airborne(Actor* actor, bool airborne);
// A living player body not controlled here has its physics body enabled.
void ActorNetUpdate_EnableBody(Actor* actor);
// A copy on a machine without authority whose health the host's record
// took to 0 falls as the host's body did: the death reaction of a lethal
// hit without its record, then the ragdoll (the local player's own body,
// which this machine drives, is left alone). `place` (null when the record
// may not place the body) is where the record says the soldier died: a
// copy that is not yet falling is set down there first.
void ActorNetUpdate_FallWhenDead(Actor* actor, const NetDeathPlace* place);
// A client's own soldier, placed until now by the host's records (his
// history holds them; his physics capsule and moves still stand where the
// body was made), is set down at the newest of them once this machine
// drives him, before his physics writes the history: the view and the walk
// start from where the host has him.
void ActorNetUpdate_TakeOverFromRecords(Actor* actor);
// A copy on a machine without authority that has read no first state
// (message 153) and has no Character here asks the host for it.
void ActorNetUpdate_AskFirstState(Actor* actor);
