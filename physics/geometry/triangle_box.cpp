/*
 * Overlap is decided by elimination: each candidate axis on which the projections stay apart ends
 * the test with false, and true is left when none does. Inputs are first shifted so that the box
 * centre is the origin, which turns the box's projection into the interval from -radius to radius.
 * Triangle_OverlapsBoxRaw only converts its box and forwards, while the segment test works from
 * its own midpoint and half vector. No state is kept between calls.
 */
#include "physics/geometry/triangle_box.h"

#include <cmath>

namespace {

inline float TriBoxMin3(float a, float b, float c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
inline float TriBoxMax3(float a, float b, float c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

// Separation along axis (edge x box axis) given the three projections and
// the box radius on it.
inline bool TriBoxSeparated(float p0, float p1, float p2, float radius) {
  // Both comparisons are strict, so contact does not separate: with radius 2, projections 3, 4, 5
  // are apart, but 2, 4, 5 are not.
  return TriBoxMin3(p0, p1, p2) > radius || TriBoxMax3(p0, p1, p2) < -radius;
}

}  // namespace

bool Triangle_OverlapsBox(const Vec3& centre, const Vec3& h, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 v0 = Vec3_Sub(a, centre), v1 = Vec3_Sub(b, centre), v2 = Vec3_Sub(c, centre);
  const Vec3 edges[3] = {Vec3_Sub(v1, v0), Vec3_Sub(v2, v1), Vec3_Sub(v0, v2)};
  const Vec3 verts[3] = {v0, v1, v2};
  // Edge e crossed with box axis x, y and z: (0, -e.z, e.y), (e.z, 0, -e.x), (-e.y, e.x, 0).
  for (const Vec3& e : edges) {
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = -e.z * verts[i].y + e.y * verts[i].z;
    // The axis is not normalised; projections and radius grow with its length alike. A zero-length
    // edge gives 0 against 0 and so never separates.
    if (TriBoxSeparated(p[0], p[1], p[2], std::fabs(e.z) * h.y + std::fabs(e.y) * h.z)) return false;
    for (int i = 0; i < 3; ++i) p[i] = e.z * verts[i].x - e.x * verts[i].z;
    if (TriBoxSeparated(p[0], p[1], p[2], std::fabs(e.z) * h.x + std::fabs(e.x) * h.z)) return false;
    for (int i = 0; i < 3; ++i) p[i] = -e.y * verts[i].x + e.x * verts[i].y;
    if (TriBoxSeparated(p[0], p[1], p[2], std::fabs(e.y) * h.x + std::fabs(e.x) * h.y)) return false;
  }
  // The box's own axes against the triangle's extent.
  if (TriBoxSeparated(v0.x, v1.x, v2.x, h.x) || TriBoxSeparated(v0.y, v1.y, v2.y, h.y) ||
      TriBoxSeparated(v0.z, v1.z, v2.z, h.z))
    return false;
  // The triangle's plane against the box: the box corners nearest and
  // farthest along the normal.
  const Vec3 n = Vec3_Cross(edges[0], edges[1]);
  Vec3 lo, hi;
  // The indexing below relies on Vec3 keeping x, y and z as adjacent floats in that order.
  const float* nn = &n.x;
  const float* hh = &h.x;
  const float* pv = &v0.x;
  float* plo = &lo.x;
  float* phi = &hi.x;
  // The corners are taken relative to v0, a point of the plane. For n = (0, 0, 1), h.z = 1 and
  // v0.z = 3, lo.z is -4 and hi.z is -2, so even the farthest corner lies behind the plane and the
  // result is false.
  for (int i = 0; i < 3; ++i) {
    if (nn[i] > 0.0f) {
      plo[i] = -hh[i] - pv[i];
      phi[i] = hh[i] - pv[i];
    } else {
      plo[i] = hh[i] - pv[i];
      phi[i] = -hh[i] - pv[i];
    }
  }
  if (Vec3_Dot(n, lo) > 0.0f) return false;
  return Vec3_Dot(n, hi) >= 0.0f;
}

bool Triangle_OverlapsBoxRaw(const Vec3& a, const Vec3& b, const Vec3& c, const Aabb& box) {
  const Vec3 half{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f};
  return Triangle_OverlapsBox(Aabb_Centre(box), half, a, b, c);
}

bool Segment_OverlapsBox(const Vec3& a, const Vec3& b, const Aabb& box) {
  const Vec3 e{(box.maxX - box.minX) * 0.5f, (box.maxY - box.minY) * 0.5f, (box.maxZ - box.minZ) * 0.5f};
  const Vec3 half = Vec3_Scale(Vec3_Sub(b, a), 0.5f);
  const Vec3 d = Vec3_Sub(Vec3_Add(a, half), Aabb_Centre(box));
  const Vec3 ah{std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
  if (std::fabs(d.x) > e.x + ah.x || std::fabs(d.y) > e.y + ah.y || std::fabs(d.z) > e.z + ah.z) return false;
  if (std::fabs(d.y * half.z - d.z * half.y) > e.y * ah.z + e.z * ah.y) return false;
  if (std::fabs(d.z * half.x - d.x * half.z) > e.x * ah.z + e.z * ah.x) return false;
  // With half extents 1 around the origin, the segment (3, 0, 0) to (0, 3, 0) passes the box axes,
  // but here |1.5 * 1.5 + 1.5 * 1.5| = 4.5 exceeds 3, so it misses.
  if (std::fabs(d.x * half.y - d.y * half.x) > e.x * ah.y + e.y * ah.x) return false;
  return true;
}
