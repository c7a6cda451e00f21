// The allocation-free ray tests every cast is built from: ray against
// triangle, sphere, axis-aligned box, oriented box and capped cylinder, and
// the offset of a point from a ray. A ray is an origin and a direction
// (unit length unless a test says otherwise); distances are measured along
// the direction.
//
//   uint8_t front = 0;
//   float t = Ray_TriangleTest(o, d, a, b, c, &front);
//   if (t >= 0.0f && t < best && (front || doubleSided)) best = t;
//   // quads (A, B, C, D): (A, B, C), and (C, D, A) when that missed
//
//   float tBox;
//   Vec3 n;
//   if (Aabb_RayIntersect(o, d, box, &tBox, nullptr, nullptr, &n)) ...
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

// The distance a triangle test returns for a miss.
constexpr float kRayMiss = 1e30f;

// Moller-Trumbore: the distance to the triangle's plane inside ABC (edges
// included), kRayMiss when the ray misses or runs within 1e-7 of parallel to
// it. Negative distances are returned: callers take 0 <= t < best.
// *frontFacing (may be null) = 1 when the ray runs against the normal
// (B - A) x (C - A).
float Ray_TriangleTest(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c,
                       uint8_t* frontFacing);
// The same on 16-byte vectors (w ignored), same results.
float Ray_TriangleTestSimd(const Vec4& origin, const Vec4& direction, const Vec4& a, const Vec4& b, const Vec4& c,
                           uint8_t* frontFacing);

// Hit when the ray reaches the sphere; *t (may be null) = the entry
// distance, 0 when the origin is inside or on it.
bool Ray_SphereTest(const Vec3& origin, const Vec3& direction, const Vec3& centre, float radius, float* t);

// Candidate-plane ray-box test. From inside: t = 0, point = origin,
// startedInside = 1, normal = -direction. From outside: the entry distance
// and point, startedInside = 0, and the entry face's normal (+-1 on one
// axis, ties going to the lower axis). Every out may be null.
bool Aabb_RayIntersect(const Vec3& origin, const Vec3& direction, const Aabb& box, float* t, Vec3* point,
                       uint8_t* startedInside, Vec3* normal);
// As Aabb_RayIntersect from outside; from inside the point where the ray
// leaves the box, with the exit face's normal turned against the direction.
// Either out may be null.
bool Aabb_RaySurfacePoint(const Vec3& origin, const Vec3& direction, const Aabb& box, Vec3* point, Vec3* normal);

// The vector from the nearest point of the ray (never behind the origin) to
// the point.
void Ray_PointOffset(const Vec3& origin, const Vec3& direction, const Vec3& point, Vec3* out);

// Ray against a cylinder with flat end discs from base along axis (its
// length is the height). *part = -1 base disc, +1 top disc, 0 side (also for
// an origin inside, with t = 0).
bool Ray_CylinderTest(const Vec3& origin, const Vec3& direction, const Vec3& base, const Vec3& axis, float radius,
                      float* t, int32_t* part);

// Ray against an oriented box (16-byte vectors, w ignored): rejected first
// by the sphere of radius |half extents|, then tested in the box's frame.
bool OrientedBox_RayTest(const Vec4& origin, const Vec4& direction, const OrientedBox& box);
// The same with Aabb_RaySurfacePoint in the box's frame; *point (may be
// null) = the surface point in world space (w 0).
bool OrientedBox_RaySurfacePoint(const Vec4& origin, const Vec4& direction, const OrientedBox& box, Vec4* point);
