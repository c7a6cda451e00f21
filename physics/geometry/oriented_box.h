// The exact overlap test of two oriented boxes by separating axes, and the
// axis-aligned bounds of an oriented box. The box record is the math
// library's OrientedBox (half extents, centre, three unit axes).
//
//   Obb a{{1, 1, 1, 0}, centre, {x, y, z}};
//   if (Obb_Overlaps(a, b)) ...         // touching counts as overlap
//   Aabb bounds;
//   Bounds_FromOrientedBox(a, &bounds);
#pragma once

#include "foundation/math/aabb.h"

using Obb = OrientedBox;

// Candidate axes: a's three, b's three, then the nine crosses a_i x b_j (i
// outer); axes with squared length below 0.01 are skipped.
bool Obb_Overlaps(const OrientedBox& a, const OrientedBox& b);
// The smallest axis-aligned box holding the oriented box, in Aabb order.
void Bounds_FromOrientedBox(const OrientedBox& box, Aabb* out);
