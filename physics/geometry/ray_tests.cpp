/*
 * Solves ray queries in closed form and leaves the caller's outputs untouched on a miss. The two
 * axis-aligned box tests share one entry routine and part ways only when the origin is inside. The
 * oriented-box tests reject by a bounding sphere, carry the ray into the box's frame and hand it
 * to those two. That works because orthonormal axes keep lengths, so a distance found in the box's
 * frame holds in the world too.
 */
#include "physics/geometry/ray_tests.h"

#include <cmath>

namespace {

// Box bounds as per-axis arrays.
struct RayBoxSlabs {
  float lo[3], hi[3];
};

RayBoxSlabs RayBox_Slabs(const Aabb& b) { return RayBoxSlabs{{b.minX, b.minY, b.minZ}, {b.maxX, b.maxY, b.maxZ}}; }

// The entry test of Aabb_RayIntersect from outside. Returns false for a miss;
// *inside is set when the origin lies inside on all three axes (nothing else
// is written then).
bool RayBox_Enter(const float o[3], const float d[3], const RayBoxSlabs& s, bool* inside, float* t, float p[3],
                  int* axis) {
  // -1 marks an axis on which the origin is already within bounds. Real candidates are never
  // negative, since the offset and the direction share a sign, so the largest one is the last
  // plane the ray must cross to be inside on all axes.
  float candidate[3] = {-1.0f, -1.0f, -1.0f};
  float plane[3] = {0.0f, 0.0f, 0.0f};
  bool outside = false;
  for (int i = 0; i < 3; ++i) {
    if (o[i] < s.lo[i]) {
      // An axis that starts outside its bounds must move toward them. The limit keeps the division
      // off near-zero components, and the negated comparison also turns a NaN direction into a
      // miss.
      if (!(d[i] > 1e-30f)) return false;
      candidate[i] = (s.lo[i] - o[i]) / d[i];
      plane[i] = s.lo[i];
      outside = true;
    } else if (o[i] > s.hi[i]) {
      if (!(d[i] < -1e-30f)) return false;
      candidate[i] = (s.hi[i] - o[i]) / d[i];
      plane[i] = s.hi[i];
      outside = true;
    }
  }
  *inside = !outside;
  if (!outside) return true;
  int w = 0;
  // Strict comparisons leave ties to the lower axis: candidates {4, 4, -1} give w = 0.
  if (candidate[1] > candidate[0]) w = 1;
  if (candidate[2] > candidate[w]) w = 2;
  float tw = candidate[w];
  for (int i = 0; i < 3; ++i) {
    // The winning axis and those tied with it take the plane's coordinate exactly. Recomputing it
    // could round just past the bound and turn a hit on an edge into a miss.
    if (candidate[i] == tw) {
      p[i] = plane[i];
      continue;
    }
    float c = o[i] + tw * d[i];
    if (c < s.lo[i] || c > s.hi[i]) return false;
    p[i] = c;
  }
  *t = tw;
  *axis = w;
  return true;
}

void RayBox_Load(const Vec3& v, float out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

// The quick rejection of the oriented-box tests: the ray misses the sphere
// about the centre whose radius is the length of the half-extent vector.
bool RayBox_MissesBoundingSphere(const Vec4& origin, const Vec4& direction, const OrientedBox& box) {
  Vec3 l = Vec3_Sub(Vec4_XYZ(box.centre), Vec4_XYZ(origin));
  float b = Vec3_Dot(l, Vec4_XYZ(direction));
  float c = Vec3_LengthSq(l);
  float r2 = Vec3_LengthSq(Vec4_XYZ(box.halfExtents));
  // The first half rejects a sphere whose centre is behind an origin outside it. In the second, c
  // - b * b is the squared distance from the centre to the ray's line, which holds only for a unit
  // direction. Half extents (1, 1, 1) give r2 = 3, so a line passing 2 away is rejected because 4
  // > 3.
  return (b < 0.0f && c > r2) || r2 < c - b * b;
}

// The ray in the box's frame and the box from -half extents to +half extents.
void RayBox_ToLocal(const Vec4& origin, const Vec4& direction, const OrientedBox& box, Vec3* o, Vec3* d, Aabb* local) {
  // Dot products with the axes undo the box's rotation only while the axes are orthonormal. The
  // direction is turned but not shifted, as it has no position.
  Vec4 rel{origin.x - box.centre.x, origin.y - box.centre.y, origin.z - box.centre.z, 0.0f};
  *o = Vec3{Vec4_Dot3(rel, box.axes[0]), Vec4_Dot3(rel, box.axes[1]), Vec4_Dot3(rel, box.axes[2])};
  *d = Vec3{Vec4_Dot3(direction, box.axes[0]), Vec4_Dot3(direction, box.axes[1]), Vec4_Dot3(direction, box.axes[2])};
  const Vec4& h = box.halfExtents;
  *local = Aabb{-h.x, h.x, -h.y, h.y, -h.z, h.z};
}

}  // namespace

float Ray_TriangleTest(const Vec3& origin, const Vec3& direction, const Vec3& a, const Vec3& b, const Vec3& c,
                       uint8_t* frontFacing) {
  Vec3 e1 = Vec3_Sub(b, a), e2 = Vec3_Sub(c, a);
  Vec3 p = Vec3_Cross(direction, e2);
  // det is minus the direction dotted with (b - a) x (c - a): positive when the ray runs against
  // the normal, near zero when it runs along the plane. Its sign survives in inv and decides
  // frontFacing below.
  float det = Vec3_Dot(e1, p);
  if (det > -1e-7f && det < 1e-7f) return kRayMiss;
  float inv = 1.0f / det;
  Vec3 s = Vec3_Sub(origin, a);
  float u = Vec3_Dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return kRayMiss;
  Vec3 q = Vec3_Cross(s, e1);
  float v = Vec3_Dot(direction, q) * inv;
  // u and v are the weights of b and c, and a gets 1 - u - v, so the sum is limited as well as
  // each weight.
  if (v < 0.0f || u + v > 1.0f) return kRayMiss;
  if (frontFacing) *frontFacing = inv >= 0.0f ? 1 : 0;
  return Vec3_Dot(e2, q) * inv;
}

float Ray_TriangleTestSimd(const Vec4& origin, const Vec4& direction, const Vec4& a, const Vec4& b, const Vec4& c,
                           uint8_t* frontFacing) {
  return Ray_TriangleTest(Vec4_XYZ(origin), Vec4_XYZ(direction), Vec4_XYZ(a), Vec4_XYZ(b), Vec4_XYZ(c), frontFacing);
}

bool Ray_SphereTest(const Vec3& origin, const Vec3& direction, const Vec3& centre, float radius, float* t) {
  Vec3 l = Vec3_Sub(centre, origin);
  float b = Vec3_Dot(l, direction);
  float c = Vec3_LengthSq(l);
  float r2 = radius * radius;
  if (b < 0.0f && c > r2) return false;
  // m2 is the squared distance from the centre to the ray's line, and the root of r2 - m2 is half
  // the chord. A centre 10 ahead on the line with radius 2 gives b = 10, m2 = 0 and t = 10 - 2 =
  // 8.
  float m2 = c - b * b;
  if (r2 < m2) return false;
  if (t) *t = c > r2 ? b - std::sqrt(r2 - m2) : 0.0f;
  return true;
}

bool Aabb_RayIntersect(const Vec3& origin, const Vec3& direction, const Aabb& box, float* t, Vec3* point,
                       uint8_t* startedInside, Vec3* normal) {
  float o[3], d[3], p[3];
  RayBox_Load(origin, o);
  RayBox_Load(direction, d);
  bool inside = false;
  float tw = 0.0f;
  int axis = 0;
  if (!RayBox_Enter(o, d, RayBox_Slabs(box), &inside, &tw, p, &axis)) return false;
  if (inside) {
    if (t) *t = 0.0f;
    if (point) *point = origin;
    if (startedInside) *startedInside = 1;
    if (normal) *normal = Vec3_Neg(direction);
    return true;
  }
  if (t) *t = tw;
  if (point) *point = Vec3{p[0], p[1], p[2]};
  if (startedInside) *startedInside = 0;
  if (normal) {
    float n[3] = {0.0f, 0.0f, 0.0f};
    n[axis] = d[axis] <= 0.0f ? 1.0f : -1.0f;
    *normal = Vec3{n[0], n[1], n[2]};
  }
  return true;
}

bool Aabb_RaySurfacePoint(const Vec3& origin, const Vec3& direction, const Aabb& box, Vec3* point, Vec3* normal) {
  float o[3], d[3], p[3];
  RayBox_Load(origin, o);
  RayBox_Load(direction, d);
  RayBoxSlabs s = RayBox_Slabs(box);
  bool inside = false;
  float tw = 0.0f;
  int axis = 0;
  if (!RayBox_Enter(o, d, s, &inside, &tw, p, &axis)) return false;
  if (inside) {
    // Distance at which each axis reaches the plane it is heading for; an axis without movement
    // gets kRayMiss so that it cannot win. The smallest is the exit. In a box of -1..1 from the
    // centre along (0.6, 0.8, 0) the values are 1.67, 1.25 and 1e30, so y wins and the point is
    // (0.75, 1, 0).
    float exit[3];
    for (int i = 0; i < 3; ++i)
      exit[i] = d[i] > 0.0f ? (s.hi[i] - o[i]) / d[i] : (d[i] < 0.0f ? (s.lo[i] - o[i]) / d[i] : kRayMiss);
    axis = exit[1] < exit[0] ? 1 : 0;
    if (exit[2] < exit[axis]) axis = 2;
    tw = exit[axis];
    for (int i = 0; i < 3; ++i) {
      if (exit[i] == tw && d[i] != 0.0f) {
        p[i] = d[i] > 0.0f ? s.hi[i] : s.lo[i];
        continue;
      }
      float c = o[i] + tw * d[i];
      if (c < s.lo[i] || c > s.hi[i]) return false;
      p[i] = c;
    }
  }
  if (point) *point = Vec3{p[0], p[1], p[2]};
  if (normal) {
    float n[3] = {0.0f, 0.0f, 0.0f};
    n[axis] = d[axis] <= 0.0f ? 1.0f : -1.0f;
    *normal = Vec3{n[0], n[1], n[2]};
  }
  return true;
}

void Ray_PointOffset(const Vec3& origin, const Vec3& direction, const Vec3& point, Vec3* out) {
  Vec3 rel = Vec3_Sub(point, origin);
  float s = Vec3_Dot(direction, rel);
  if (s < 0.0f) s = 0.0f;
  *out = Vec3_Sub(rel, Vec3_Scale(direction, s));
}

bool Ray_CylinderTest(const Vec3& origin, const Vec3& direction, const Vec3& base, const Vec3& axis, float radius,
                      float* t, int32_t* part) {
  Vec3 n = axis;
  // From here n is the unit axis and h the height that limits hits on the side.
  float h = Vec3_Normalize(&n);
  Vec3 top = Vec3_Add(base, axis);
  float r2 = radius * radius;
  Vec3 toBase = Vec3_Sub(base, origin);
  // c is how far the origin lies below the base plane (negative above it) and dn how fast the ray
  // climbs along the axis, so c / dn is the distance to that plane.
  float c = Vec3_Dot(toBase, n);
  float dn = Vec3_Dot(direction, n);
  // Below the base plane: the base disc, when the ray climbs toward it.
  if (c > 0.0f) {
    if (dn < 0.0f) return false;
    if (dn > 0.0f) {
      float tb = c / dn;
      Vec3 at = Vec3_Add(origin, Vec3_Scale(direction, tb));
      // Missing the disc is not final, as the ray may still come in through the wall higher up. A
      // ray level with the plane (dn = 0) also goes on, and fails later because it stays below the
      // base.
      if (Vec3_DistanceSq(at, base) <= r2) {
        *t = tb;
        *part = -1;
        return true;
      }
    }
  }
  // Above the top plane: the top disc.
  float e = Vec3_Dot(Vec3_Sub(top, origin), n);
  if (e < 0.0f) {
    if (dn > 0.0f) return false;
    if (dn < 0.0f) {
      float tt = e / dn;
      Vec3 at = Vec3_Add(origin, Vec3_Scale(direction, tt));
      if (Vec3_DistanceSq(at, top) <= r2) {
        *t = tt;
        *part = 1;
        return true;
      }
    }
  }
  Vec3 m = Vec3_Cross(direction, n);
  float mLength = Vec3_Length(m);
  if (mLength != 0.0f) {
    Vec3 mu = Vec3_Scale(m, 1.0f / mLength);
    // mu is perpendicular to both the ray and the axis, so k is the gap between their two lines. A
    // gap wider than the radius never meets the wall.
    float k = Vec3_Dot(mu, toBase);
    if (k * k > r2) return false;
    float b = Vec3_Dot(Vec3_Cross(toBase, n), mu) / mLength;
    // b is the ray distance closest to the axis and j half the chord through the wall. For radius
    // 1 about the z axis and a ray from (-5, 0, 1) along +x, k = 0, b = 5 and j = 1, so the ray
    // enters at ts = 4.
    float j = std::fabs(std::sqrt(r2 - k * k) / Vec3_Dot(direction, Vec3_Cross(mu, n)));
    float ts = b - j;
    if (ts >= 0.0f) {
      // A wall crossing outside the height is a miss, because a ray that goes on through an end
      // disc was already caught above.
      float along = Vec3_Dot(Vec3_Sub(Vec3_Add(origin, Vec3_Scale(direction, ts)), base), n);
      if (along < 0.0f || along > h) return false;
      *t = ts;
      *part = 0;
      return true;
    }
    // The origin lies inside the infinite cylinder (or it lies behind).
    if (b + j < 0.0f || c > 0.0f || e < 0.0f) return false;
    *t = 0.0f;
    *part = 0;
    return true;
  }
  // Parallel to the axis, between the end planes.
  Vec3 offset = Vec3_Sub(toBase, Vec3_Scale(n, c));
  if (Vec3_LengthSq(offset) > r2) return false;
  *t = 0.0f;
  *part = 0;
  return true;
}

bool OrientedBox_RayTest(const Vec4& origin, const Vec4& direction, const OrientedBox& box) {
  if (RayBox_MissesBoundingSphere(origin, direction, box)) return false;
  Vec3 o, d;
  Aabb local;
  RayBox_ToLocal(origin, direction, box, &o, &d, &local);
  return Aabb_RayIntersect(o, d, local, nullptr, nullptr, nullptr, nullptr);
}

bool OrientedBox_RaySurfacePoint(const Vec4& origin, const Vec4& direction, const OrientedBox& box, Vec4* point) {
  if (RayBox_MissesBoundingSphere(origin, direction, box)) return false;
  Vec3 o, d, p;
  Aabb local;
  RayBox_ToLocal(origin, direction, box, &o, &d, &local);
  if (!Aabb_RaySurfacePoint(o, d, local, &p, nullptr)) return false;
  if (point) {
    // The local point weights the three axes and the centre is added back, which reverses
    // RayBox_ToLocal.
    const Vec4* ax = box.axes;
    *point = Vec4{box.centre.x + ax[0].x * p.x + ax[1].x * p.y + ax[2].x * p.z,
                  box.centre.y + ax[0].y * p.x + ax[1].y * p.y + ax[2].y * p.z,
                  box.centre.z + ax[0].z * p.x + ax[1].z * p.y + ax[2].z * p.z, 0.0f};
  }
  return true;
}
