// Static overlap, containment and closest-point tests between boxes,
// cylinders, triangles and points; the box transform that keeps bounds valid
// under rotation is Aabb_Transform (foundation/math/aabb.h). None allocates.
//
//   RotatedBox volume{bounds, rotation};
//   if (RotatedBox_ContainsPoint(volume, p)) ...
//   BoxHalfAxes halves;
//   OrientedBox_ToHalfAxes(&halves, box);
//   if (Cylinder_OverlapsBox(cylinder, halves)) ...
#pragma once
#include <cstdint>

#include "foundation/math/aabb.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

// A box turned about its centre; a rotation whose w is exactly 1 counts as
// none.
struct RotatedBox {
  Aabb box;
  Quat rotation;
};

// A box as its centre and three half-axis vectors (axis x half extent).
struct BoxHalfAxes {
  Vec3 centre;
  Vec3 halfAxes[3];
};

// A capped cylinder about its centre along a unit axis.
struct Cylinder {
  Vec3 centre;
  Vec3 axis;
  float radius;
  float halfHeight;
};

// Box B as seen from box A's frame: its centre minus A's, its three unit
// axes and its half extents.
struct BoxRelation {
  Vec3 offset;
  Vec3 axes[3];
  Vec3 halfExtents;
};

// Boundaries count as inside.
bool RotatedBox_ContainsPoint(const RotatedBox& box, const Vec3& point);
// The box of bounds turned by rotation about its centre against an
// axis-aligned box; touching boxes overlap.
bool RotatedBox_OverlapsAabb(const Quat& rotation, const Aabb& bounds, const Aabb& aabb);
// Separating axes (A's three, B's three, the nine crosses) between the
// axis-aligned box of half extents halfA about the origin and B; no epsilon,
// so boxes whose faces just touch overlap.
bool OrientedBox_OverlapsOrientedBox(const Vec3& halfA, const BoxRelation& b);
// 0 inside (boundaries included).
float Aabb_DistanceSquaredToPoint(const Aabb& box, const Vec3& point);

BoxHalfAxes* OrientedBox_ToHalfAxes(BoxHalfAxes* out, const OrientedBox& box);
// The corner least far along the direction.
void BoxHalfAxes_SupportPoint(const BoxHalfAxes& box, Vec3* out, const Vec3& direction);
// The point of the cylinder least far along the direction.
void Cylinder_SupportPoint(const Cylinder& cylinder, Vec3* out, const Vec3& direction);
// Boolean portal refinement on cylinder - box (at most 19 refinements).
bool Cylinder_OverlapsBox(const Cylinder& cylinder, const BoxHalfAxes& box);

// The box feature that faces against the direction: 4 face corners (in a
// loop) when the direction lies within 0.9999 of an axis, else 2 edge ends
// when it is within 0.0026 of perpendicular to one, else 1 corner. Writes
// that many points (w 0).
uint32_t OrientedBox_Features(const OrientedBox& box, Vec4 points[4], const Vec4& direction);
// The closest point of triangle ABC to p (Voronoi regions; w 0).
void Triangle_ClosestPoint(const Vec4& p, const Vec4& a, const Vec4& b, const Vec4& c, Vec4* out);
