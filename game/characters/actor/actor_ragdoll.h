// A body's ragdoll: the link its animation controller keeps (the spawner
// record of the controller's ragdoll key), the ragdoll's root as the body's
// transform while it lies with no move, and the hand-over to the ragdoll
// that the death and the animation events ask for.
//
//   if (RagdollSpawnRecord* link = Actor_FindRagdoll(actor)) ...
#pragma once
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;
struct RagdollSpawnRecord;

// Null without an animation controller, with key -1 or without a record.
RagdollSpawnRecord* Actor_FindRagdoll(const Actor* actor);
// While the body is a ragdoll with no current move: the ragdoll's root bone
// (position, and its rows as the body's orientation); false otherwise.
bool Actor_RagdollRoot(const Actor* actor, Vec3* position, Matrix3* orientation);
