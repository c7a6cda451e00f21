#include "entity/volumes/volume_geometry.h"

#include <cmath>

VolumeObb VolumeObb_FromAabb(const Aabb& b) {
  VolumeObb o;
  o.centre = Aabb_Centre(b);
  o.half = Vec3{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
  o.axes[0] = Vec3{1.0f, 0.0f, 0.0f};
  o.axes[1] = Vec3{0.0f, 1.0f, 0.0f};
  o.axes[2] = Vec3{0.0f, 0.0f, 1.0f};
  return o;
}

VolumeObb VolumeObb_FromBox(const Aabb& b, const Quat& q) {
  VolumeObb o = VolumeObb_FromAabb(b);
  for (Vec3& axis : o.axes) Quat_RotateVec3(q, &axis, Vec3(axis));
  return o;
}

VolumeObb VolumeObb_FromOriented(const OrientedBox& b) {
  VolumeObb o;
  o.centre = Vec4_XYZ(b.centre);
  o.half = Vec4_XYZ(b.halfExtents);
  for (int k = 0; k < 3; ++k) o.axes[k] = Vec4_XYZ(b.axes[k]);
  return o;
}

bool VolumeObb_Overlap(const VolumeObb& a, const VolumeObb& b) {
  // Separating axes: the three of each box and the nine edge crosses. The
  // small term keeps nearly parallel edges from finding a false separation.
  float r[3][3], ar[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = Vec3_Dot(a.axes[i], b.axes[j]);
      ar[i][j] = std::fabs(r[i][j]) + 1e-6f;
    }
  const Vec3 d = Vec3_Sub(b.centre, a.centre);
  const float t[3] = {Vec3_Dot(d, a.axes[0]), Vec3_Dot(d, a.axes[1]), Vec3_Dot(d, a.axes[2])};
  const float ea[3] = {a.half.x, a.half.y, a.half.z}, eb[3] = {b.half.x, b.half.y, b.half.z};
  for (int i = 0; i < 3; ++i) {
    const float rb = eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2];
    if (std::fabs(t[i]) > ea[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j];
    const float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
    if (std::fabs(tj) > ra + eb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
      const float rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
      if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

float VolumeObb_DistanceSq(const VolumeObb& box, const Vec3& p) {
  const Vec3 d = Vec3_Sub(p, box.centre);
  const float e[3] = {box.half.x, box.half.y, box.half.z};
  float sum = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float x = std::fabs(Vec3_Dot(d, box.axes[k])) - e[k];
    if (x > 0.0f) sum += x * x;
  }
  return sum;
}

float VolumeAabb_DistanceSq(const Aabb& b, const Vec3& p) {
  float sum = 0.0f;
  const float v[3] = {p.x, p.y, p.z}, lo[3] = {b.minX, b.minY, b.minZ}, hi[3] = {b.maxX, b.maxY, b.maxZ};
  for (int k = 0; k < 3; ++k) {
    const float x = v[k] < lo[k] ? lo[k] - v[k] : (v[k] > hi[k] ? v[k] - hi[k] : 0.0f);
    sum += x * x;
  }
  return sum;
}

float VolumeSegment_PointDistanceSq(const Vec3& a, const Vec3& b, const Vec3& p) {
  const Vec3 ab = Vec3_Sub(b, a);
  const float len = Vec3_Dot(ab, ab);
  float t = len > 0.0f ? Vec3_Dot(Vec3_Sub(p, a), ab) / len : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return Vec3_DistanceSq(p, Vec3_Add(a, Vec3_Scale(ab, t)));
}

float VolumeSegment_ObbDistanceSq(const VolumeObb& box, const Vec3& a, const Vec3& b) {
  // The squared distance to a convex box is convex along the segment: a
  // golden-section search finds its smallest value.
  const Vec3 ab = Vec3_Sub(b, a);
  float lo = 0.0f, hi = 1.0f;
  const float g = 0.6180340f;
  float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  float f1 = VolumeObb_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x1)));
  float f2 = VolumeObb_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x2)));
  for (int i = 0; i < 60 && f1 > 0.0f && f2 > 0.0f; ++i) {
    if (f1 < f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = VolumeObb_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x1)));
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = VolumeObb_DistanceSq(box, Vec3_Add(a, Vec3_Scale(ab, x2)));
    }
  }
  float best = f1 < f2 ? f1 : f2;
  const float ends[2] = {VolumeObb_DistanceSq(box, a), VolumeObb_DistanceSq(box, b)};
  for (float f : ends)
    if (f < best) best = f;
  return best;
}
