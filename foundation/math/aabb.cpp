/*
 * Re-boxes a turned axis-aligned box without visiting its eight corners, and tests a point against
 * a box with its own axes.
 */
#include "foundation/math/aabb.h"

#include <cassert>
#include <cmath>

#include "foundation/math/matrix3.h"

Aabb* Aabb_Transform(Aabb* out, const Aabb& box, const Matrix3& m, bool keepCentre) {
  assert(Aabb_IsValid(box) && "Aabb_Transform takes a valid box");
  // Extent and centre are copied out before the result is written, so out may point at box.
  Vec3 extent{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
  Vec3 centre = Aabb_Centre(box);
  if (!keepCentre) centre = Matrix3_MulVec3(m, centre);
  float half[3];
  // Absolute values pick the farthest corner on each axis: a unit cube turned 45 degrees about z
  // gets 0.5 * (0.707 + 0.707) = 0.707 in x.
  for (int i = 0; i < 3; ++i)
    half[i] = 0.5f * (std::fabs(m.m[i][0]) * extent.x + std::fabs(m.m[i][1]) * extent.y +
                      std::fabs(m.m[i][2]) * extent.z);
  *out = Aabb{centre.x - half[0], centre.x + half[0], centre.y - half[1],
              centre.y + half[1], centre.z - half[2], centre.z + half[2]};
  return out;
}

bool OrientedBox_ContainsPoint(const Vec4& point, const OrientedBox& box) {
  Vec4 d{point.x - box.centre.x, point.y - box.centre.y, point.z - box.centre.z, 0.0f};
  const float* half = &box.halfExtents.x;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(Vec4_Dot3(d, box.axes[i])) > half[i]) return false;
  return true;
}
