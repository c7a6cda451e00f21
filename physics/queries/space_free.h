// Whether a box-shaped volume could stand at a place without touching
// anything: exact against bodies (oriented-box overlap in the broadphase
// grids) and against the static world triangles. Spawning, teleporting and
// placing ragdolls and pickups ask it. Also the two small ray and segment
// tests of the world-contact finders.
//
//   if (Physics_IsSpaceFree(at, shape, 0x4, body->id)) ...
//   if (Physics_IsSpaceFreeOriented(at, rotation, shape, 0x4, -1, true, true)) ...
//
// Touching counts as not free. A box larger than 257 units on an axis finds
// no bodies and gathers no triangles, so it answers free; a box or position
// with a NaN is never free. Main thread, outside the physics step.
#pragma once
#include <cstdint>

#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class BoxVolume;

// The shape's local box moved to position: free of bodies (other than
// ignoreBodyId; disabled ones are never found) in the dynamic, kinematic
// and static grids, and of world triangles not excluded by excludeMask.
bool Physics_IsSpaceFree(const Vec3& position, const BoxVolume& shape, uint16_t excludeMask, int32_t ignoreBodyId);
// The local box turned by rotation (world = rotation x local) and moved to
// position. testMoving looks in the dynamic and kinematic grids, testStatic
// in the static grid; the world triangles are always tested.
bool Physics_IsSpaceFreeOriented(const Vec3& position, const Matrix3& rotation, const BoxVolume& shape,
                                 uint16_t excludeMask, int32_t ignoreBodyId, bool testStatic, bool testMoving);

// Moller-Trumbore with a parallel limit of 0.00001 on the determinant: true
// with *t (the caller limits it) and *frontFacing = (det >= 0) when the line
// meets the triangle (edges included).
bool Triangle_RayIntersect(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c,
                           bool* frontFacing, float* t);
// The parameters of the closest points of the lines through p0-p1 and
// q0-q1; false for (nearly) parallel lines, and unless both lie strictly
// between 0 and 1.
bool Segment_ClosestParameters(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, float* s, float* t);
