/*
 * Finds overlap and contact times of convex shapes through support functions alone, by Minkowski
 * portal refinement. A proxy wraps a body, query shape, triangle or bone with start and end
 * positions, and the support code gives its point least far along a direction. MprDifference
 * combines two proxies into the difference B - A, optionally swept by their relative motion, and
 * MprRun tests whether that contains the origin. The public queries differ in which positions they
 * use and how they turn the result into a depth or a fraction. Normals of hits point from B toward
 * A.
 */
#include "physics/narrow/convex_proxy.h"

#include <cmath>

#include "physics/bodies/physics_body.h"
#include "physics/narrow/mesh_body.h"
#include "physics/geometry/collision_mesh.h"

namespace {

Vec3 ProxyPosition(const ConvexProxy& p, bool useStart) { return Vec4_XYZ(useStart ? p.start : p.end); }

// The axis of the largest half extent (0, 1 or 2) of a sphere chain.
int ProxyCapsuleAxis(Vec3 h) {
  // On equal extents the later axis wins, so (2, 2, 2) gives axis 2 and (3, 3, 1) gives axis 1.
  if (h.x > h.y) return h.x > h.z ? 0 : 2;
  return h.y > h.z ? 1 : 2;
}

float ProxyMax3(Vec3 h) { return std::fmax(h.x, std::fmax(h.y, h.z)); }

// The support of a box, sphere or capsule of half extents h along rows
// about p, least far along d.
Vec3 ProxyShapeSupport(Vec3 p, Vec3 h, const Vec4 rows[3], uint32_t kind, Vec3 d) {
  if (kind == kShapeKindSphere) return Vec3_Sub(p, Vec3_Scale(Vec3_Normalized(d), ProxyMax3(h)));
  if (kind == kShapeKindCapsule) {
    const int k = ProxyCapsuleAxis(h);
    const float length = Vec3_Get(h, k);
    const float radius = std::fmax(Vec3_Get(h, (k + 1) % 3), Vec3_Get(h, (k + 2) % 3));
    const Vec3 axis = Vec4_XYZ(rows[k]);
    // The half length includes the round cap. Half extents (1, 1, 4) give radius 1 and reach 3;
    // for d along the axis the end centre lies at -3 and the support point at -4.
    const float reach = length - radius;
    const Vec3 end = Vec3_Dot(axis, d) > 0.0f ? Vec3_Sub(p, Vec3_Scale(axis, reach)) : Vec3_Add(p, Vec3_Scale(axis, reach));
    return Vec3_Sub(end, Vec3_Scale(Vec3_Normalized(d), radius));
  }
  // Boxes (and mesh kinds without a mesh, which only their box stands for).
  Vec3 out = p;
  for (int k = 0; k < 3; ++k) {
    const Vec3 axis = Vec4_XYZ(rows[k]);
    // Each half extent is taken against the sign of d, which selects the box corner least far
    // along it.
    const float s = Vec3_Dot(d, axis) > 0.0f ? -Vec3_Get(h, k) : Vec3_Get(h, k);
    out = Vec3_Add(out, Vec3_Scale(axis, s));
  }
  return out;
}

// The mesh vertex least far along d (first of equal ones), placed with the
// body's rows about the proxy position standing for its centre.
Vec3 ProxyMeshSupport(const PhysicsBody* b, const CollisionMesh* mesh, Vec3 centre, Vec3 d) {
  // d in the body's frame: its components along the rows.
  const Vec3 local{Vec3_Dot(d, Vec4_XYZ(b->rows[0])), Vec3_Dot(d, Vec4_XYZ(b->rows[1])),
                   Vec3_Dot(d, Vec4_XYZ(b->rows[2]))};
  // A linear scan over the vertices, run for each support call. There must be at least one vertex,
  // which the caller checks.
  uint32_t best = 0;
  float bestDot = Vec3_Dot(mesh->vertices[0], local);
  for (uint32_t i = 1; i < mesh->vertexCount; ++i) {
    const float v = Vec3_Dot(mesh->vertices[i], local);
    if (v < bestDot) {
      bestDot = v;
      best = i;
    }
  }
  // Vertices are relative to the body's origin but the proxy position is its centre, so the local
  // centre is taken off before rotating.
  const Vec3 offset = Vec3_Sub(mesh->vertices[best], Vec4_XYZ(b->shape->localCentre));
  return Vec3_Add(centre, Vec4_XYZ(PhysicsBody_RotateLocal(b, Vec4_FromVec3(offset))));
}

Vec3 ProxySupport3(const ConvexProxy& p, Vec3 d, bool useStart) {
  switch (p.kind) {
    // Triangles, like bones below, have fixed points and ignore useStart.
    case kConvexProxyTriangle: {
      int best = 0;
      float bestDot = Vec3_Dot(Vec4_XYZ(p.triangle[0]), d);
      for (int i = 1; i < 3; ++i) {
        const float v = Vec3_Dot(Vec4_XYZ(p.triangle[i]), d);
        if (v < bestDot) {
          bestDot = v;
          best = i;
        }
      }
      return Vec4_XYZ(p.triangle[best]);
    }
    case kConvexProxyBone: {
      const Vec3 c = Vec4_XYZ(p.bone.centre);
      const float r = p.bone.radius;
      Vec3 out = Vec3_Sub(c, Vec3_Scale(Vec3_Normalized(d), r));
      if (p.bone.capsule) {
        const Vec3 a = Vec4_XYZ(p.bone.axis);
        // The bone's length includes its cap as well. A length shorter than the radius gives reach
        // 0, which leaves a plain sphere.
        const float reach = std::fmax(p.bone.length, r) - r;
        out = Vec3_Dot(d, a) >= 0.0f ? Vec3_Sub(out, Vec3_Scale(a, reach)) : Vec3_Add(out, Vec3_Scale(a, reach));
      }
      return out;
    }
    case kConvexProxyQuery:
      return ProxyShapeSupport(ProxyPosition(p, useStart), Vec4_XYZ(p.shape.halfExtents), p.shape.rows,
                               p.shape.shapeKind, d);
    case kConvexProxyBody: {
      const PhysicsBody* b = p.body;
      // A body without a shape acts as a single point.
      if (!b || !b->shape) return ProxyPosition(p, useStart);
      if (const CollisionMesh* mesh = MeshBody_Mesh(b)) {
        if (mesh->vertexCount && mesh->vertices) return ProxyMeshSupport(b, mesh, ProxyPosition(p, useStart), d);
      }
      const uint32_t kind = b->shapeKind == int32_t(kShapeKindMesh) ? kShapeKindBox : uint32_t(b->shapeKind);
      return ProxyShapeSupport(ProxyPosition(p, useStart), b->shape->halfExtents, b->rows, kind, d);
    }
    default:
      return Vec3{0, 0, 0};
  }
}

// The result is the axis scaled by its half extent, so its length tells the caller how long the
// box is. Anything but a box body gives the zero vector, which counts as not elongated.
Vec3 ProxyLongAxis3(const ConvexProxy& p) {
  if (p.kind != kConvexProxyBody || !p.body || !p.body->shape || p.body->shapeKind != int32_t(kShapeKindBox))
    return Vec3{0, 0, 0};
  const Vec3 h = p.body->shape->halfExtents;
  int k = 0;
  if (h.y > Vec3_Get(h, k)) k = 1;
  if (h.z > Vec3_Get(h, k)) k = 2;
  return Vec3_Scale(Vec4_XYZ(p.body->rows[k]), Vec3_Get(h, k));
}

// The support of the difference B - A farthest along n; with `sweep` the
// difference swept by -sweep (A's motion relative to B).
struct MprDifference {
  const ConvexProxy* a;
  const ConvexProxy* b;
  bool useStart;
  bool swept;
  Vec3 sweep;
  Vec3 Support(Vec3 n) const {
    // ProxySupport3 returns the point least far along its argument, so B is asked with -n for its
    // farthest point and A with n for its nearest. Their difference is the farthest point of B - A
    // along n.
    Vec3 p = Vec3_Sub(ProxySupport3(*b, Vec3_Neg(n), useStart), ProxySupport3(*a, n, useStart));
    // The swept set also contains the points moved by -sweep; the moved copy is farther along n
    // exactly when sweep points against n.
    if (swept && Vec3_Dot(sweep, n) < 0.0f) p = Vec3_Sub(p, sweep);
    return p;
  }
};

bool MprIsZero(Vec3 v) { return Vec3_LengthSq(v) == 0.0f; }

// Portal discovery and refinement from the interior point v0. 1 when the
// origin lies inside the difference; the final portal normal and the depth
// of the origin behind the portal's support plane.
int32_t MprRun(const MprDifference& diff, Vec3 v0, Vec3* normalOut, float* depthOut) {
  *depthOut = 0.0f;
  // v0 lies inside the difference, so -v0 points from there to the origin.
  Vec3 n = Vec3_Neg(v0);
  const Vec3 v1s = diff.Support(n);
  Vec3 v1 = v1s;
  // When the farthest point along n does not pass the origin, the plane through the origin with
  // this normal separates the shapes. The same test ends the search for v2 and v3.
  if (Vec3_Dot(v1, n) <= 0.0f) {
    *normalOut = Vec3_Normalized(n);
    return 0;
  }
  n = Vec3_Cross(v1, v0);
  if (MprIsZero(n)) {
    // The origin lies on the line of v0 and v1.
    *normalOut = Vec3_Normalized(Vec3_Neg(v0));
    *depthOut = Vec3_Dot(v1, *normalOut);
    return 1;
  }
  Vec3 v2 = diff.Support(n);
  if (Vec3_Dot(v2, n) <= 0.0f) {
    *normalOut = Vec3_Normalized(n);
    return 0;
  }
  n = Vec3_Cross(Vec3_Sub(v1, v0), Vec3_Sub(v2, v0));
  // The normal must face the origin's side as seen from v0. Swapping v1 and v2 together with the
  // sign keeps n equal to (v1 - v0) x (v2 - v0), the winding that later steps rely on.
  if (Vec3_Dot(n, v0) > 0.0f) {
    Vec3 t = v1;
    v1 = v2;
    v2 = t;
    n = Vec3_Neg(n);
  }
  Vec3 v3{0, 0, 0};
  bool found = false;
  for (uint32_t tries = 0; tries < kMprDiscoveryTries; ++tries) {
    if (MprIsZero(n)) {
      *normalOut = Vec3_Normalized(Vec3_Neg(v0));
      return 0;
    }
    v3 = diff.Support(n);
    if (Vec3_Dot(v3, n) <= 0.0f) {
      *normalOut = Vec3_Normalized(n);
      return 0;
    }
    // The ray from v0 to the origin passes outside the plane through v0, v1 and v3, so v3 replaces
    // v2 and the search turns to that side. The next test does the same for v1.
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
    found = true;
    break;
  }
  if (!found) {
    // No portal after the bounded number of tries: no contact.
    *normalOut = Vec3_Normalized(n);
    return 0;
  }
  // Once set, hit stays set: an origin inside one portal is inside the difference, and further
  // refinement only improves the normal and depth.
  int32_t hit = 0;
  for (uint32_t i = 0; i < kMprRefinements; ++i) {
    n = Vec3_Cross(Vec3_Sub(v2, v1), Vec3_Sub(v3, v1));
    if (MprIsZero(n)) break;
    Vec3_Normalize(&n);
    // The portal plane lies at or beyond the origin, seen from v0, so the origin is inside.
    if (Vec3_Dot(n, v1) >= 0.0f) hit = 1;
    const Vec3 v4 = diff.Support(n);
    const float reach = Vec3_Dot(v4, n);
    *normalOut = n;
    *depthOut = reach;
    // Stops when the surface is at most the tolerance beyond the portal, or when the origin is not
    // behind the support plane and so cannot be inside.
    if (Vec3_Dot(Vec3_Sub(v4, v3), n) <= kMprTolerance || reach <= 0.0f) return hit;
    // The new portal: the triangle of v4 with two of v1, v2, v3 that the
    // ray from v0 to the origin passes through.
    const Vec3 c = Vec3_Cross(v4, v0);
    if (Vec3_Dot(v1, c) > 0.0f) {
      if (Vec3_Dot(v2, c) > 0.0f)
        v1 = v4;
      else
        v3 = v4;
    } else {
      if (Vec3_Dot(v3, c) > 0.0f)
        v2 = v4;
      else
        v1 = v4;
    }
  }
  // Reached when the refinements run out or the portal collapses. The last replacement has not
  // been measured yet, so its normal, depth and hit are worked out once more.
  n = Vec3_Cross(Vec3_Sub(v2, v1), Vec3_Sub(v3, v1));
  if (!MprIsZero(n)) {
    Vec3_Normalize(&n);
    if (Vec3_Dot(n, v1) >= 0.0f) hit = 1;
    *normalOut = n;
    *depthOut = Vec3_Dot(diff.Support(n), n);
  }
  return hit;
}

// A's motion as seen from B, which lets the sweeps treat B as standing still.
Vec3 ProxyRelativeMotion(const ConvexProxy& a, const ConvexProxy& b) {
  return Vec3_Sub(Vec3_Sub(Vec4_XYZ(a.end), Vec4_XYZ(a.start)), Vec3_Sub(Vec4_XYZ(b.end), Vec4_XYZ(b.start)));
}

}  // namespace

// Only the pointer is kept: the body must outlive the proxy, and its shape and rows are read at
// each support call. start and end are positions of the centre, not of the origin.
void ConvexProxy_FromBody(ConvexProxy* out, const PhysicsBody* body, const Vec4& start, const Vec4& end) {
  *out = ConvexProxy{};
  out->kind = kConvexProxyBody;
  out->body = body;
  out->start = start;
  out->end = end;
}

void ConvexProxy_FromTriangle(ConvexProxy* out, const Vec4& a, const Vec4& b, const Vec4& c) {
  *out = ConvexProxy{};
  out->kind = kConvexProxyTriangle;
  out->triangle[0] = a;
  out->triangle[1] = b;
  out->triangle[2] = c;
  const Vec3 centroid = Vec3_Scale(Vec3_Add(Vec3_Add(Vec4_XYZ(a), Vec4_XYZ(b)), Vec4_XYZ(c)), 1.0f / 3.0f);
  // Equal start and end give the triangle no motion of its own, and the centroid serves as its
  // interior point for the search.
  out->start = out->end = Vec4_FromVec3(centroid);
}

void ConvexProxy_FromBone(ConvexProxy* out, const ConvexProxyBone& bone) {
  *out = ConvexProxy{};
  out->kind = kConvexProxyBone;
  out->bone = bone;
  out->start = out->end = bone.centre;
}

void ConvexProxy_FromQuery(ConvexProxy* out, const Vec4& halfExtents, const Vec4 rows[3], uint32_t shapeKind,
                           const Vec4& start, const Vec4& end) {
  *out = ConvexProxy{};
  out->kind = kConvexProxyQuery;
  out->shape.halfExtents = halfExtents;
  for (int i = 0; i < 3; ++i) out->shape.rows[i] = rows[i];
  out->shape.shapeKind = shapeKind;
  out->start = start;
  out->end = end;
}

Vec4 ConvexProxy_Support(const ConvexProxy& proxy, Vec4* out, const Vec4& d, bool useStart) {
  *out = Vec4_FromVec3(ProxySupport3(proxy, Vec4_XYZ(d), useStart));
  return *out;
}

Vec4 ConvexProxy_LongAxis(const ConvexProxy& proxy) { return Vec4_FromVec3(ProxyLongAxis3(proxy)); }

// Produces the interior point v0 for MprRun, the difference of the two positions.
Vec4 ConvexProxy_InitialDirection(Vec4* out, const ConvexProxy& a, const ConvexProxy& b, bool useStart) {
  Vec3 w0 = Vec3_Sub(ProxyPosition(b, useStart), ProxyPosition(a, useStart));
  Vec3 axis = ProxyLongAxis3(b);
  if (Vec3_Length(axis) <= 2.0f) axis = ProxyLongAxis3(a);
  const float half = Vec3_Length(axis);
  if (half > 2.0f) {
    const Vec3 unit = Vec3_Scale(axis, 1.0f / half);
    float s = Vec3_Dot(w0, unit);
    const float limit = 0.95f * half;
    // For a long box the centre can be a poor interior point, so it slides along the long axis
    // toward the other shape, stopping at 95% of the half extent to stay inside. With half = 10
    // and s = 12, 9.5 is taken off and 2.5 remains; with s = 4 the component vanishes.
    s = std::fmax(-limit, std::fmin(limit, s));
    w0 = Vec3_Sub(w0, Vec3_Scale(unit, s));
  }
  // Coinciding points would leave MprRun without a first direction.
  if (MprIsZero(w0)) w0 = Vec3{0.01f, 0.0f, 0.0f};
  *out = Vec4_FromVec3(w0);
  return *out;
}

// Tests the end positions only and ignores the way there.
int32_t Mpr_Penetration(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal, float* depth) {
  Vec4 w0;
  ConvexProxy_InitialDirection(&w0, a, b, false);
  MprDifference diff{&a, &b, false, false, Vec3{0, 0, 0}};
  Vec3 n;
  const int32_t hit = MprRun(diff, Vec4_XYZ(w0), &n, depth);
  *normal = Vec4_FromVec3(n);
  return hit;
}

bool Mpr_SweptOverlap(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal) {
  Vec4 w0;
  // The start positions give a point that also lies in the swept difference, since that includes
  // the unmoved one.
  ConvexProxy_InitialDirection(&w0, a, b, true);
  MprDifference diff{&a, &b, true, true, ProxyRelativeMotion(a, b)};
  Vec3 n;
  float depth;
  const int32_t hit = MprRun(diff, Vec4_XYZ(w0), &n, &depth);
  *normal = Vec4_FromVec3(n);
  return hit != 0;
}

bool Mpr_SweepTime(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal, float* fraction, float* depth) {
  const Vec3 motion = ProxyRelativeMotion(a, b);
  float entry = 0.0f, exit = 1.0f;
  const float length = Vec3_Length(motion);
  if (length > 0.0f) {
    // The quick interval test along the relative motion.
    const Vec3 dir = Vec3_Scale(motion, 1.0f / length);
    const float aMax = Vec3_Dot(ProxySupport3(a, Vec3_Neg(dir), true), dir);
    const float aMin = Vec3_Dot(ProxySupport3(a, dir, true), dir);
    const float bMax = Vec3_Dot(ProxySupport3(b, Vec3_Neg(dir), true), dir);
    const float bMin = Vec3_Dot(ProxySupport3(b, dir, true), dir);
    // Times when the projections meet and part. With A spanning -1 to 1, B spanning 3 to 5 and a
    // length of 8, tIn = 0.25 and tOut = 0.75.
    const float tIn = (bMin - aMax) / length, tOut = (bMax - aMin) / length;
    if (tOut < 0.0f || tIn >= 1.0f || tOut < tIn) return false;
    entry = std::fmax(tIn, 0.0f);
    exit = std::fmin(tOut, 1.0f);
  }
  Vec4 w0;
  ConvexProxy_InitialDirection(&w0, a, b, true);
  MprDifference diff{&a, &b, true, true, motion};
  Vec3 n;
  if (!MprRun(diff, Vec4_XYZ(w0), &n, depth)) return false;
  *normal = Vec4_FromVec3(n);
  // Depth divided by the motion against the normal is the share of the motion left after contact,
  // not the time of contact. In the example above the swept depth is 6, so f = 6 / 8 = 0.75, which
  // is 1 - tIn.
  float f = *depth / std::fmax(-Vec3_Dot(n, motion), 0.00000001f);
  // The interval bounds are mirrored because f counts back from the end: entry 0.25 and exit 0.75
  // keep f within 0.25 to 0.75.
  f = std::fmax(1.0f - exit, std::fmin(1.0f - entry, f));
  *fraction = std::fmax(0.0f, std::fmin(1.0f, f));
  return true;
}

bool ConvexProxy_SweepBisect(const ConvexProxy& a, const ConvexProxy& b, Vec4* normal, float* value) {
  Vec4 n;
  if (!Mpr_SweptOverlap(a, b, &n)) return false;
  *normal = n;
  ConvexProxy moving = a;
  const Vec3 start = Vec4_XYZ(a.start), motion = Vec3_Sub(Vec4_XYZ(a.end), start);
  float lo = 0.0f, hi = 1.0f;
  // Seven halvings narrow the contact to 1/128 of the motion: lo is the longest part found clear
  // and hi the shortest found touching. With b at rest and contact at 0.3, lo ends at 0.296875 and
  // *value is 0.703125, again the share left after contact.
  for (int i = 0; i < 7; ++i) {
    const float f = 0.5f * (lo + hi);
    moving.end = Vec4_FromVec3(Vec3_Add(start, Vec3_Scale(motion, f)), a.end.w);
    if (Mpr_SweptOverlap(moving, b, &n)) {
      hi = f;
      *normal = n;
    } else {
      lo = f;
    }
  }
  *value = 1.0f - lo;
  return true;
}

// The origin is the centre minus the rotated local centre. It is also stored in the body, except
// when there is no shape: then the centre is returned and the stored origin is left alone.
Vec4 PhysicsBody_GetOrigin(PhysicsBody* body) {
  if (!body->shape) return body->centre;
  const Vec4 turned = PhysicsBody_RotateLocal(body, body->shape->localCentre);
  body->origin = Vec4{body->centre.x - turned.x, body->centre.y - turned.y, body->centre.z - turned.z, 0.0f};
  return body->origin;
}
