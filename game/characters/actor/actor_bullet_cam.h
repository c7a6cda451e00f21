// A body under the bullet camera's control: held while a shot replays the
// bullet that hits it, so that its hit reaction and death wait for the
// replayed bullet, and let go when the shot ends.
//
//   Actor_BeginBulletCamHold(a, at, rotation, true, false);
//   ...                                  // the replayed bullet arrives
//   Actor_EndBulletCamHold(a);           // its pending death plays now
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

struct Actor;

// The hold's flags: released (0x8000), hit shown (0x10000), kill applied
// (0x20000) and the shot's target (0x20000000).
constexpr uint32_t kActorBulletCamHoldFlags = 0x18000u;
constexpr uint32_t kActorBulletCamEndFlags = 0x20018000u;

// Holds the body (its held flag set, flags 0x18000 cleared); unless
// holdOnly, with moveToPoint the body is placed at the transform.
void Actor_BeginBulletCamHold(Actor* actor, const Vec3& position, const Matrix3& rotation, bool moveToPoint,
                              bool holdOnly);
// Lets go: the held flag and flags 0x20018000 cleared; a body whose kill
// was applied during the shot and that is not yet falling plays its
// pending death with the stored impulse.
void Actor_EndBulletCamHold(Actor* actor);
// The body is held by the bullet camera.
bool Actor_IsBulletCamHeld(const Actor* actor);
// Falling already: a ragdoll, or dead on another machine.
bool Actor_IsDying(const Actor* actor);
