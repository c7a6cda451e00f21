/*
 * Projects boxes onto axes, either to look for a gap between two of them or to find how far one
 * reaches along x, y and z. In both cases a box's reach is the sum of its half extents weighted by
 * the absolute projection of its axes.
 */
#include "physics/geometry/oriented_box.h"

#include <cmath>

namespace {
constexpr float kObbMinAxisLengthSq = 0.01f;

float ObbHalf(const OrientedBox& b, int i) { return (&b.halfExtents.x)[i]; }

float ObbRadiusOn(const OrientedBox& b, const Vec4& axis) {
  float r = 0.0f;
  for (int i = 0; i < 3; ++i) r += std::fabs(Vec4_Dot3(b.axes[i], axis)) * ObbHalf(b, i);
  return r;
}

// True when the axis separates the boxes.
bool ObbSeparatedOn(const OrientedBox& a, const OrientedBox& b, const Vec4& axis) {
  // Crossing nearly parallel unit axes gives a vector close to zero, whose direction is mostly
  // rounding noise. The limit of 0.01 corresponds to a sine of 0.1, about 5.7 degrees.
  if (Vec4_Dot3(axis, axis) < kObbMinAxisLengthSq) return false;
  const float ra = ObbRadiusOn(a, axis), rb = ObbRadiusOn(b, axis);
  const float pa = Vec4_Dot3(a.centre, axis), pb = Vec4_Dot3(b.centre, axis);
  // The axis needs no normalising, because centres and radii all scale with its length.
  return pa + ra < pb - rb || pa - ra > pb + rb;
}
}  // namespace

bool Obb_Overlaps(const OrientedBox& a, const OrientedBox& b) {
  for (int i = 0; i < 3; ++i)
    if (ObbSeparatedOn(a, b, a.axes[i])) return false;
  for (int i = 0; i < 3; ++i)
    if (ObbSeparatedOn(a, b, b.axes[i])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const Vec3 c = Vec3_Cross(Vec4_XYZ(a.axes[i]), Vec4_XYZ(b.axes[j]));
      if (ObbSeparatedOn(a, b, Vec4_FromVec3(c))) return false;
    }
  return true;
}

void Bounds_FromOrientedBox(const OrientedBox& box, Aabb* out) {
  float lo[3], hi[3];
  const float c[3] = {box.centre.x, box.centre.y, box.centre.z};
  for (int k = 0; k < 3; ++k) {
    float e = 0.0f;
    // A box with half extents of 1 turned 45 degrees about z reaches 0.707 + 0.707 + 0 = 1.414
    // along x.
    for (int i = 0; i < 3; ++i) e += std::fabs(ObbHalf(box, i) * (&box.axes[i].x)[k]);
    lo[k] = c[k] - e;
    hi[k] = c[k] + e;
  }
  *out = Aabb{lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]};
}
