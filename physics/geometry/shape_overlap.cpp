/*
 * Answers static shape queries by turning each into a simpler one. Box against box is measured in
 * the frame where one of them is axis-aligned, and point against rotated box by turning the point
 * back. Cylinder against box asks whether the origin lies in the difference of the two shapes,
 * which it explores only through support points. No state outlives a call.
 */
#include "physics/geometry/shape_overlap.h"

#include <cmath>

namespace {

// Refinements and portal-discovery tries of Cylinder_OverlapsBox.
constexpr int kCylinderBoxSteps = 19;

Vec3 ShapeOverlap_HalfExtents(const Aabb& b) {
  return Vec3{(b.maxX - b.minX) * 0.5f, (b.maxY - b.minY) * 0.5f, (b.maxZ - b.minZ) * 0.5f};
}

// Support of cylinder - box in direction d: the cylinder's farthest point
// along d less the box's nearest.
Vec3 CylinderBox_Support(const Cylinder& cylinder, const BoxHalfAxes& box, const Vec3& d) {
  Vec3 a, b;
  // Both support helpers return the point least far along their direction, so the cylinder gets -d
  // to yield its farthest point and the box gets d as it is.
  Cylinder_SupportPoint(cylinder, &a, Vec3_Neg(d));
  BoxHalfAxes_SupportPoint(box, &b, d);
  return Vec3_Sub(a, b);
}

float ShapeOverlap_Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

Vec4 ShapeOverlap_Point(const Vec3& v) { return Vec4{v.x, v.y, v.z, 0.0f}; }

}  // namespace

bool RotatedBox_ContainsPoint(const RotatedBox& box, const Vec3& point) {
  if (box.rotation.w == 1.0f) return Aabb_ContainsPoint(box.box, point);
  Vec3 centre = Aabb_Centre(box.box);
  Vec3 local;
  // Turning the point back about the centre leaves the bounds axis-aligned; the conjugate is the
  // inverse only for a unit rotation. With x -2..2 and y -1..1 turned 90 degrees about z, the
  // point (0, 1.5, 0) lands on the x axis at distance 1.5, which is inside.
  Quat_RotateVec3(Quat_Conjugate(box.rotation), &local, Vec3_Sub(point, centre));
  return Aabb_ContainsPoint(box.box, Vec3_Add(local, centre));
}

bool RotatedBox_OverlapsAabb(const Quat& rotation, const Aabb& bounds, const Aabb& aabb) {
  if (rotation.w == 1.0f) return Aabb_Overlaps(bounds, aabb);
  BoxRelation b;
  // The axis-aligned box plays A, so A's frame is the world's and the rotated unit vectors below
  // are B's axes in it without further change.
  b.offset = Vec3_Sub(Aabb_Centre(bounds), Aabb_Centre(aabb));
  Quat_RotateVec3(rotation, &b.axes[0], Vec3{1.0f, 0.0f, 0.0f});
  Quat_RotateVec3(rotation, &b.axes[1], Vec3{0.0f, 1.0f, 0.0f});
  Quat_RotateVec3(rotation, &b.axes[2], Vec3{0.0f, 0.0f, 1.0f});
  b.halfExtents = ShapeOverlap_HalfExtents(bounds);
  return OrientedBox_OverlapsOrientedBox(ShapeOverlap_HalfExtents(aabb), b);
}

bool OrientedBox_OverlapsOrientedBox(const Vec3& halfA, const BoxRelation& b) {
  const Vec3 unit[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  Vec3 axes[15];
  int n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = unit[i];
  for (int j = 0; j < 3; ++j) axes[n++] = b.axes[j];
  // Parallel axes give a zero cross product. All projections on it are then 0, and 0 > 0 is false,
  // so such an axis cannot separate the boxes by itself.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[n++] = Vec3_Cross(unit[i], b.axes[j]);
  for (const Vec3& l : axes) {
    // ra and rb are the half widths of the boxes projected on l. No normalising is needed since
    // both sides of the comparison scale with l. Cubes of half extent 0.5 whose centres are 1.2
    // apart along x separate there, as 1.2 > 0.5 + 0.5.
    float ra = halfA.x * std::fabs(l.x) + halfA.y * std::fabs(l.y) + halfA.z * std::fabs(l.z);
    float rb = b.halfExtents.x * std::fabs(Vec3_Dot(b.axes[0], l)) +
               b.halfExtents.y * std::fabs(Vec3_Dot(b.axes[1], l)) +
               b.halfExtents.z * std::fabs(Vec3_Dot(b.axes[2], l));
    if (std::fabs(Vec3_Dot(b.offset, l)) > ra + rb) return false;
  }
  return true;
}

float Aabb_DistanceSquaredToPoint(const Aabb& box, const Vec3& point) {
  const float lo[3] = {box.minX, box.minY, box.minZ}, hi[3] = {box.maxX, box.maxY, box.maxZ};
  const float p[3] = {point.x, point.y, point.z};
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Gap to the box on one axis, 0 between the bounds. For a box of 0..1 on each axis and the
    // point (3, -1, 0.5) the gaps are 2, 1 and 0, which sum to 5 when squared.
    float d = p[i] < lo[i] ? lo[i] - p[i] : (p[i] > hi[i] ? p[i] - hi[i] : 0.0f);
    sum += d * d;
  }
  return sum;
}

BoxHalfAxes* OrientedBox_ToHalfAxes(BoxHalfAxes* out, const OrientedBox& box) {
  out->centre = Vec4_XYZ(box.centre);
  const float* half = &box.halfExtents.x;
  for (int i = 0; i < 3; ++i) out->halfAxes[i] = Vec3_Scale(Vec4_XYZ(box.axes[i]), half[i]);
  return out;
}

void BoxHalfAxes_SupportPoint(const BoxHalfAxes& box, Vec3* out, const Vec3& direction) {
  Vec3 p = box.centre;
  // Subtracting a half axis that points along the direction lowers the result's projection. A
  // perpendicular one is subtracted too, so ties have a fixed outcome.
  for (const Vec3& h : box.halfAxes) p = Vec3_Dot(direction, h) >= 0.0f ? Vec3_Sub(p, h) : Vec3_Add(p, h);
  *out = p;
}

void Cylinder_SupportPoint(const Cylinder& cylinder, Vec3* out, const Vec3& direction) {
  float m = Vec3_Dot(direction, cylinder.axis);
  Vec3 perpendicular = Vec3_Sub(direction, Vec3_Scale(cylinder.axis, m));
  Vec3 p = cylinder.centre;
  float length = Vec3_Length(perpendicular);
  // When the direction runs almost along the axis, the cap's centre stands in for a rim point,
  // which avoids dividing by a tiny length. The split into m and perpendicular relies on a unit
  // axis.
  if (length > 1e-4f) p = Vec3_Sub(p, Vec3_Scale(perpendicular, cylinder.radius / length));
  Vec3 along = Vec3_Scale(cylinder.axis, cylinder.halfHeight);
  *out = m >= 0.0f ? Vec3_Sub(p, along) : Vec3_Add(p, along);
}

bool Cylinder_OverlapsBox(const Cylinder& cylinder, const BoxHalfAxes& box) {
  // A point inside the difference, then a portal (v1, v2, v3) the ray from
  // it toward the origin passes through, refined outward until the origin
  // lies inside it or the boundary is reached in front of it.
  Vec3 v0 = Vec3_Sub(cylinder.centre, box.centre);
  // Coinciding centres give no direction toward the origin, so a point slightly to the side is
  // used instead.
  if (Vec3_LengthSq(v0) < 1e-5f) v0 = Vec3{0.01f, 0.0f, 0.0f};
  Vec3 n = Vec3_Neg(v0);
  Vec3 v1 = CylinderBox_Support(cylinder, box, n);
  // If even the farthest point toward the origin does not get past it, a plane separates the
  // shapes. Mere contact counts as apart here.
  if (Vec3_Dot(v1, n) <= 0.0f) return false;
  n = Vec3_Cross(v1, v0);
  if (Vec3_LengthSq(n) < 1e-5f) return true;  // the origin lies on the segment v0 v1
  Vec3 v2 = CylinderBox_Support(cylinder, box, n);
  if (Vec3_Dot(v2, n) <= 0.0f) return false;
  n = Vec3_Cross(Vec3_Sub(v1, v0), Vec3_Sub(v2, v0));
  // Orders v1 and v2 so that n points to the origin's side of the plane through v0. The sign tests
  // below depend on this winding.
  if (Vec3_Dot(n, v0) > 0.0f) {
    Vec3 swap = v1;
    v1 = v2;
    v2 = swap;
    n = Vec3_Neg(n);
  }
  Vec3 v3{};
  for (int tries = 0;; ++tries) {
    if (tries == kCylinderBoxSteps) return false;
    v3 = CylinderBox_Support(cylinder, box, n);
    if (Vec3_Dot(v3, n) <= 0.0f) return false;
    // A negative value puts the origin outside the plane through v0, v1 and v3. v3 then replaces
    // the corner on the other side, and the new n looks toward the origin. The second test does
    // the same for the plane through v2.
    if (Vec3_Dot(Vec3_Cross(v1, v3), v0) < 0.0f) {
      v2 = v3;
      n = Vec3_Cross(Vec3_Sub(v1, v0), Vec3_Sub(v3, v0));
      continue;
    }
    if (Vec3_Dot(Vec3_Cross(v3, v2), v0) < 0.0f) {
      v1 = v3;
      n = Vec3_Cross(Vec3_Sub(v3, v0), Vec3_Sub(v2, v0));
      continue;
    }
    break;
  }
  for (int step = 0; step < kCylinderBoxSteps; ++step) {
    n = Vec3_Cross(Vec3_Sub(v2, v1), Vec3_Sub(v3, v1));
    // n faces away from v0, so a non-negative value means the origin is on the inner side of the
    // portal and thus within the solid v0, v1, v2, v3.
    if (Vec3_Dot(n, v1) >= 0.0f) return true;
    Vec3 v4 = CylinderBox_Support(cylinder, box, n);
    // The origin lies beyond the support plane: apart.
    if (Vec3_Dot(v4, n) < 0.0f) return false;
    // The new point does not pass the portal plane, or passes it by at most
    // 0.01 (squared 1e-4): the portal lies on the boundary.
    float gain = Vec3_Dot(Vec3_Sub(v4, v3), n);
    if (gain <= 0.0f || gain * gain <= 1e-4f * Vec3_LengthSq(n)) return false;
    // v4 splits the portal in three. The signs against the planes through v0, v4 and the old
    // corners tell which piece the ray toward the origin crosses, and v4 replaces the corner that
    // piece does not use.
    if (Vec3_Dot(Vec3_Cross(v4, v1), v0) < 0.0f) {
      if (Vec3_Dot(Vec3_Cross(v4, v2), v0) < 0.0f) {
        v1 = v4;
      } else {
        v3 = v4;
      }
    } else if (Vec3_Dot(Vec3_Cross(v4, v3), v0) < 0.0f) {
      v2 = v4;
    } else {
      v1 = v4;
    }
  }
  // Running out of refinements without proof of overlap counts as apart.
  return false;
}

uint32_t OrientedBox_Features(const OrientedBox& box, Vec4 points[4], const Vec4& direction) {
  Vec3 d = Vec3_Neg(Vec4_XYZ(direction));
  Vec3 centre = Vec4_XYZ(box.centre);
  const float* half = &box.halfExtents.x;
  Vec3 h[3];
  float c[3];
  for (int i = 0; i < 3; ++i) {
    h[i] = Vec3_Scale(Vec4_XYZ(box.axes[i]), half[i]);
    c[i] = Vec3_Dot(Vec4_XYZ(box.axes[i]), d);
  }
  for (int i = 0; i < 3; ++i) {
    // With unit vectors c[i] is the cosine between axis and direction, so 0.9999 allows a tilt of
    // about 0.8 degrees before a face stops counting as facing.
    if (std::fabs(c[i]) <= 0.9999f) continue;
    static const int kFaceSides[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    Vec3 face = Vec3_Add(centre, Vec3_Scale(h[i], ShapeOverlap_Sign(c[i])));
    Vec3 p = h[kFaceSides[i][0]], q = h[kFaceSides[i][1]];
    // The signs ++, +-, --, -+ change one side at a time, which keeps neighbouring corners
    // adjacent in the output.
    points[0] = ShapeOverlap_Point(Vec3_Add(Vec3_Add(face, p), q));
    points[1] = ShapeOverlap_Point(Vec3_Sub(Vec3_Add(face, p), q));
    points[2] = ShapeOverlap_Point(Vec3_Sub(Vec3_Sub(face, p), q));
    points[3] = ShapeOverlap_Point(Vec3_Add(Vec3_Sub(face, p), q));
    return 4;
  }
  for (int i = 0; i < 3; ++i) {
    // The edge runs along the axis that d barely touches. For a unit direction at most one axis
    // qualifies, since two would push the third above 0.9999. With d = (0.6, 0.8, 0) on the world
    // axes, the edge is parallel to z on the +x, +y side.
    if (!(std::fabs(c[i]) < 0.0026f)) continue;
    Vec3 mid = centre;
    for (int j = 0; j < 3; ++j)
      if (j != i) mid = Vec3_Add(mid, Vec3_Scale(h[j], ShapeOverlap_Sign(c[j])));
    points[0] = ShapeOverlap_Point(Vec3_Add(mid, h[i]));
    points[1] = ShapeOverlap_Point(Vec3_Sub(mid, h[i]));
    return 2;
  }
  Vec3 corner = centre;
  for (int i = 0; i < 3; ++i) corner = Vec3_Add(corner, Vec3_Scale(h[i], ShapeOverlap_Sign(c[i])));
  points[0] = ShapeOverlap_Point(corner);
  return 1;
}

void Triangle_ClosestPoint(const Vec4& p4, const Vec4& a4, const Vec4& b4, const Vec4& c4, Vec4* out) {
  Vec3 p = Vec4_XYZ(p4), a = Vec4_XYZ(a4), b = Vec4_XYZ(b4), c = Vec4_XYZ(c4);
  Vec3 ab = Vec3_Sub(b, a), ac = Vec3_Sub(c, a), ap = Vec3_Sub(p, a);
  float d1 = Vec3_Dot(ab, ap), d2 = Vec3_Dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) {
    *out = ShapeOverlap_Point(a);
    return;
  }
  Vec3 bp = Vec3_Sub(p, b);
  float d3 = Vec3_Dot(ab, bp), d4 = Vec3_Dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) {
    *out = ShapeOverlap_Point(b);
    return;
  }
  // vc is the unscaled weight of c; at or below 0, p lies beyond edge ab, and d1 and d3 keep its
  // foot between the ends. For a (0, 0), b (4, 0), c (0, 4) and p (1, -2), d1 = 4 and d3 = -12, so
  // the foot is 4 / 16 along the edge, at (1, 0).
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    *out = ShapeOverlap_Point(Vec3_Add(a, Vec3_Scale(ab, d1 / (d1 - d3))));
    return;
  }
  Vec3 cp = Vec3_Sub(p, c);
  float d5 = Vec3_Dot(ab, cp), d6 = Vec3_Dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) {
    *out = ShapeOverlap_Point(c);
    return;
  }
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    *out = ShapeOverlap_Point(Vec3_Add(a, Vec3_Scale(ac, d2 / (d2 - d6))));
    return;
  }
  float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    *out = ShapeOverlap_Point(Vec3_Add(b, Vec3_Scale(Vec3_Sub(c, b), w)));
    return;
  }
  // With corners and edges ruled out, p projects into the face, and dividing by the sum turns the
  // three values into weights that add up to 1.
  float denom = 1.0f / (va + vb + vc);
  float v = vb * denom, w = vc * denom;
  *out = ShapeOverlap_Point(Vec3_Add(a, Vec3_Add(Vec3_Scale(ab, v), Vec3_Scale(ac, w))));
}
