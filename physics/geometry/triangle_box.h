// Exact overlap tests of a triangle or a segment against an axis-aligned
// box, by separating axes. Touching counts as overlapping in every test.
//
//   if (Triangle_OverlapsBox(centre, halfExtents, a, b, c)) ...
//   if (Segment_OverlapsBox(p, q, box)) ...
#pragma once

#include "foundation/math/aabb.h"
#include "foundation/math/vec.h"

// The nine crosses of the triangle's edges with the box axes, then the box
// axes against the triangle's extent, then the triangle's plane against the
// box.
bool Triangle_OverlapsBox(const Vec3& centre, const Vec3& halfExtents, const Vec3& a, const Vec3& b,
                          const Vec3& c);
// The same for a box in Aabb form.
bool Triangle_OverlapsBoxRaw(const Vec3& a, const Vec3& b, const Vec3& c, const Aabb& box);
// The three box axes (|centre difference| against the half length of the
// segment's projection plus the half extent), then the crosses of the
// segment's direction with the box axes.
bool Segment_OverlapsBox(const Vec3& a, const Vec3& b, const Aabb& box);
