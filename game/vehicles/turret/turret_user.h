// A player on a turret: the gun's aim follows his camera (without one the
// look actions turn it) within the turret's arcs, and the fire action pulls
// the gun's trigger, whose shots go where he looks.
//
//   TurretBody_TurnAim(body, lookRight, lookUp, dt);   // clamped to the arcs
//   Vec3 d = TurretBody_AimDirection(body);            // in the turret's frame
#pragma once
#include "foundation/math/vec.h"

struct TurretBody;

// Radians a full look deflection turns the aim each second.
constexpr float kTurretLookRate = 1.5707964f;

// Turns the aim by the look values (-1..1, right and up positive) over dt
// seconds; yaw stays within half the yaw arc each way, pitch within half
// the pitch arc. Answers whether the aim changed.
bool TurretBody_TurnAim(TurretBody* body, float right, float up, float dt);
// Aims along a world direction (a player user's camera), clamped to the
// arcs as above. Answers whether the aim changed (false: no direction).
bool TurretBody_AimAlong(TurretBody* body, const Vec3& direction);
// The aim as a unit direction in the turret's frame (z forward, y down).
Vec3 TurretBody_AimDirection(const TurretBody* body);
// The trigger of the turret's gun: a press fires its selected item when it
// is ready. Answers whether a shot was asked of the gun.
bool TurretBody_PullTrigger(TurretBody* body);
// One frame of a player user's controls (nothing for an AI user).
void TurretBody_UpdatePlayerUser(TurretBody* body, float dt);
