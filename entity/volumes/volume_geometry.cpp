/*
 * Builds turned boxes and measures squared distances from points and segments to them. The
 * segment-to-box search calls the point-to-box distance over and over, and no square root is
 * taken, so callers compare with squared radii.
 */
#include "entity/volumes/volume_geometry.h"

#include <cmath>

OrientedBox VolumeOriented_FromBox(const Aabb& b, const Quat& q) {
  OrientedBox o;
  const Vec3 c = Aabb_Centre(b);
  o.centre = Vec4{c.x, c.y, c.z, 0.0f};
  o.halfExtents = Vec4{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f, 0.0f};
  const Vec3 unit[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  for (int k = 0; k < 3; ++k) {
    Vec3 axis = unit[k];
    if (q.w != 1.0f) Quat_RotateVec3(q, &axis, unit[k]);
    o.axes[k] = Vec4{axis.x, axis.y, axis.z, 0.0f};
  }
  return o;
}

// Sums the squared excess past the half extent along each axis; the axes must be of unit length.
// With half extents of 1 and an offset of (3, 0.5, 2), that is 4 + 0 + 1 = 5.
float VolumeOriented_DistanceSq(const OrientedBox& box, const Vec3& p) {
  const Vec3 d = Vec3_Sub(p, Vec4_XYZ(box.centre));
  const float e[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float x = std::fabs(Vec3_Dot(d, Vec4_XYZ(box.axes[k]))) - e[k];
    if (x > 0.0f) sum += x * x;
  }
  return sum;
}

float VolumeSegment_PointDistanceSq(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 ab = Vec3_Sub(b, a);
  const float len = Vec3_Dot(ab, ab);
  // A segment of zero length is treated as the point a, which avoids dividing by 0.
  float t = len > 0.0f ? Vec3_Dot(Vec3_Sub(p, a), ab) / len : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return Vec3_DistanceSq(p, Vec3_Add(a, Vec3_Scale(ab, t)));
}

float VolumeSegment_OrientedDistanceSq(const OrientedBox& box, const Vec3& a, const Vec3& b) {
  // The squared distance to a convex box is convex along the segment: a
  // golden-section search finds its smallest value.
  const Vec3 ab = Vec3_Sub(b, a);
  float lo = 0.0f, hi = 1.0f;
  // With this ratio one inner point of the shrunken interval falls on an old one, so each round
  // needs just one new distance.
  const float g = 0.6180340f;
  float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  float f1 = VolumeOriented_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x1)));
  float f2 = VolumeOriented_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x2)));
  // Ends early once a probe touches the box, as 0 cannot be improved on.
  for (int i = 0; i < 60 && f1 > 0.0f && f2 > 0.0f; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = VolumeOriented_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x1)));
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = VolumeOriented_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x2)));
    }
  }
  float best = f1 < f2 ? f1 : f2;
  // The probes only approach the ends, so both are measured directly.
  const float ends[2] = {VolumeOriented_DistanceSq(box, a), VolumeOriented_DistanceSq(box, b)};
  for (float f : ends)
    if (f < best) best = f;
  return best;
}
