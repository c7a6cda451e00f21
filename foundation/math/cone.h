// Random and deflected directions inside a cone about an axis: random aim of
// the AI and bullet spread of the weapons.
//
//   Vec3 aim;
//   Vec3_RandomInCone(toTarget, &aim, 0.05f);     // within 0.05 rad, uniform
//   Vec3 shot;
//   Vec3_SpreadInCone(&shot, muzzle, u, v, 0.1f); // (u, v) from the unit disc
#pragma once

#include "foundation/math/vec.h"

// A random unit direction within halfAngle (radians) of the axis, uniform
// over the spherical cap, drawn from the calling thread's generator (the
// global one on the main thread). A negative half angle gives the normalised
// axis; 0 gives it as well.
void Vec3_RandomInCone(const Vec3& axis, Vec3* out, float halfAngle);
// The normalised base direction a deflected by the disc sample (u, v):
// normalise(a + (u P + v (a x P)) sin cos of the half angle), P a unit vector
// perpendicular to a. A negative half angle gives a.
void Vec3_SpreadInCone(Vec3* out, const Vec3& base, float u, float v, float halfAngle);
