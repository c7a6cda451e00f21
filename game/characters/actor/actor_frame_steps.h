// The steps of the body's frame that reach into its model, weapons and
// records: the weapon clearance of a dead body (its weapon model no longer
// fits where it hangs), the team marker that follows a flag carrier, the
// animation controller's frame, the heart rate, the ragdoll link of a dead
// body and the pending ragdoll impulse of a body playing its full-body
// override animation.
//
//   Actor_UpdateWeaponClearance(a);   // step 3 of Actor_Update
//   Actor_UpdatePendingRagdoll(a);    // step 31
#pragma once
#include <cstdint>

struct Actor;
struct Aabb;

constexpr uint16_t kWeaponClearanceGroup = 4;
constexpr uint16_t kRagdollSpaceGroupBit = 0x10;

void Actor_UpdateWeaponClearance(Actor* actor);
void Actor_UpdateTeamMarker(Actor* actor);
// The controller's frame for a free body; a body linked to a parent runs
// its motion controller instead.
void Actor_UpdateAnimController(Actor* actor);
void Actor_UpdateHeartRate(Actor* actor);
void Actor_UpdateRagdollLink(Actor* actor);
void Actor_UpdatePendingRagdoll(Actor* actor);
// The world box of the model's bones 1 and up (empty without bones).
Aabb Actor_BoneBox(Actor* actor);
