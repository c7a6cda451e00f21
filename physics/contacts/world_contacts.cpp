/*
 * Finds where a body meets the static triangles, edges and corners listed in its overlap cache,
 * and moves the body's centre out of the manifolds built from them. PhysicsBody_FindWorldContacts
 * updates the bounds first, then takes the sphere path or refills worldVertices and runs the three
 * hull passes that read them. Each pass hands its finds to WcReport, where the triangle key and
 * the body's options decide which records a contact reaches. PhysicsBody_ResolveWorldContacts
 * works from the manifolds, so it has to follow the search. Normals point from the world toward
 * the body, and depths are measured along them.
 */
#include "physics/contacts/world_contacts.h"

#include <cmath>

#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_touch.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/geometry/triangle_box.h"
#include "physics/narrow/sphere_set.h"
#include "physics/solver/solver_vec.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {
// Stands for "no triangle" in WcReport, which then skips the touch report; corner and edge
// contacts pass it.
constexpr uint32_t kWorldContactNoKey = 0xFFFFFFFFu;
constexpr float kWorldContactCornerFacing = -0.1f;
constexpr float kWorldContactDetTolerance = 0.00001f;

Vec3 WcV3(Vec4 v) { return Vec3{v.x, v.y, v.z}; }

Vec4 WcTriangleNormal(const Vec4 tri[3]) {
  return SVec_Normalized(SVec_Cross(SVec_Sub(tri[1], tri[0]), SVec_Sub(tri[2], tri[0])));
}

// The line o + w d against the triangle (Moller-Trumbore): false when
// parallel (|det| at most the tolerance) or outside; *front when the line
// meets the front face (d against the normal).
bool WcLineTriangle(Vec4 o, Vec4 d, const Vec4 tri[3], float tolerance, float* w, bool* front) {
  const Vec4 e1 = SVec_Sub(tri[1], tri[0]);
  const Vec4 e2 = SVec_Sub(tri[2], tri[0]);
  const Vec4 p = SVec_Cross(d, e2);
  // det equals minus d dot (e1 x e2), so it is positive when d runs against the normal. With a
  // tolerance of 0 the test still rejects an exact zero, which keeps the division defined.
  const float det = SVec_Dot(e1, p);
  if (std::fabs(det) <= tolerance) return false;
  const float inv = 1.0f / det;
  const Vec4 s = SVec_Sub(o, tri[0]);
  const float u = SVec_Dot(s, p) * inv;
  if (u < 0.0f || u > 1.0f) return false;
  const Vec4 q = SVec_Cross(s, e1);
  const float v = SVec_Dot(d, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  *w = SVec_Dot(e2, q) * inv;
  *front = det > 0.0f;
  return true;
}

// Parameters of the closest points of segments p0-p1 (s) and q0-q1 (t),
// each clamped to [0, 1].
void WcSegmentClosest(Vec4 p0, Vec4 p1, Vec4 q0, Vec4 q1, float* s, float* t) {
  const Vec4 d1 = SVec_Sub(p1, p0), d2 = SVec_Sub(q1, q0), r = SVec_Sub(p0, q0);
  const float a = SVec_Dot(d1, d1), e = SVec_Dot(d2, d2), f = SVec_Dot(d2, r);
  float sc = 0.0f, tc = 0.0f;
  if (a <= 1e-12f && e <= 1e-12f) {
  } else if (a <= 1e-12f) {
    tc = std::fmin(std::fmax(f / e, 0.0f), 1.0f);
  } else {
    const float c = SVec_Dot(d1, r);
    if (e <= 1e-12f) {
      sc = std::fmin(std::fmax(-c / a, 0.0f), 1.0f);
    } else {
      const float b = SVec_Dot(d1, d2);
      const float denom = a * e - b * b;
      // Parallel segments give denom 0 and have no single closest pair; s then starts at 0 and t
      // is derived from it.
      sc = denom != 0.0f ? std::fmin(std::fmax((b * f - c * e) / denom, 0.0f), 1.0f) : 0.0f;
      tc = (b * sc + f) / e;
      // Once t is clamped to an end, s has to be solved again for that end, since the earlier s
      // belonged to the unclamped t.
      if (tc < 0.0f) {
        tc = 0.0f;
        sc = std::fmin(std::fmax(-c / a, 0.0f), 1.0f);
      } else if (tc > 1.0f) {
        tc = 1.0f;
        sc = std::fmin(std::fmax((b - c) / a, 0.0f), 1.0f);
      }
    }
  }
  *s = sc;
  *t = tc;
}

bool WcInsideBox(Vec4 p, const Aabb& b) {
  return p.x >= b.minX && p.x <= b.maxX && p.y >= b.minY && p.y <= b.maxY && p.z >= b.minZ && p.z <= b.maxZ;
}

// One found contact: the face touch first (contacts with a triangle key),
// then support and the manifold when the body keeps world contacts.
void WcReport(PhysicsBody* b, Vec4 point, Vec4 n, float depth, uint32_t key) {
  PhysicsWorld* w = Physics_World();
  if (w->immediateMode) w->lastContactNormal = n;
  if (key != kWorldContactNoKey) PhysicsBody_ReportWorldTouch(b, key, n, point);
  // Without the continuous option the contact ends here: no support note and no manifold, so
  // PhysicsBody_ResolveWorldContacts has nothing from it to push against.
  if (!(b->options & kBodyOptionContinuous)) return;
  PhysicsBody_NoteSupport(b, n);
  ContactManifold_Store(&b->manifolds, b->centre, point, n, depth);
}

// An index past the vertex count yields the zero vector instead of a read beyond the array.
Vec4 WcStaticVertex(uint32_t index) {
  const WorldCollision* wc = WorldCollision_Get();
  return index < wc->vertexCount ? wc->vertices[index] : Vec4{0, 0, 0, 0};
}
}  // namespace

void PhysicsBody_FindWorldContacts(PhysicsBody* b) {
  PhysicsBody_UpdateBounds(b, 1);
  if (!b->shape) return;
  if (b->shapeKind == 1 || b->shapeKind == 2) {
    PhysicsBody_FindRoundWorldContacts(b);
    return;
  }
  if (!b->shape->hull || !b->worldVertices) return;
  const BoxHull* hull = b->shape->hull;
  // The vertex, face and edge passes all read these world positions, so they are refilled for the
  // current pose before any of them runs.
  for (uint32_t i = 0; i < hull->vertexCount; ++i)
    b->worldVertices[i] = SVec_Add(PhysicsBody_RotateLocal(b, hull->vertices[i]), b->origin);
  PhysicsBody_FindVertexWorldContacts(b);
  PhysicsBody_FindFaceWorldContacts(b);
  PhysicsBody_FindEdgeWorldContacts(b);
}

void PhysicsBody_FindRoundWorldContacts(PhysicsBody* b) {
  SphereSet set;
  SphereSet_FromBody(&set, b);
  const float r = set.radius;
  const Vec3 h = b->shape->halfExtents;
  Vec4 axis{0, 0, 0, 0};
  float half = 0.0f;
  if (b->shapeKind == 2) {
    // The capsule's axis is its longest half extent; z wins ties, and y wins when x and y are
    // equal. Half extents (0.2, 0.9, 0.2) choose row 1 and half = 0.9.
    const int k = h.z >= std::fmax(h.x, h.y) ? 2 : (h.x > h.y ? 0 : 1);
    axis = b->rows[k];
    half = std::fmax(h.x, std::fmax(h.y, h.z));
  }
  for (const OverlapTriangleNode* node = b->overlapCache.triangles; node; node = node->next) {
    Vec4 tri[3];
    if (!WorldCollision_GetTriangle(tri, node->triangleId)) continue;
    const Vec4 t = WcTriangleNormal(tri);
    for (uint32_t i = 0; i < set.count; ++i) {
      const Vec4 p = set.centres[i];
      float w;
      bool front;
      // The line leaves the centre along -t, so w is the centre's height above the face, and a
      // centre behind the face gives w < 0 and no contact. With r = 0.5 and w = 0.3 the contact
      // lies on the face with depth 0.2.
      if (WcLineTriangle(p, SVec_Neg(t), tri, 0.0f, &w, &front) && front && w >= 0.0f && r - w > 0.0f)
        WcReport(b, SVec_MulAdd(p, t, -w), t, r - w, node->triangleId);
    }
    if (b->shapeKind == 2) {
      float w;
      bool front;
      if (WcLineTriangle(b->centre, axis, tri, 0.0f, &w, &front)) {
        // Either end of the axis may pierce the face, and the normal points back along the axis
        // from that end. With half = 1, a back-face hit at w = -0.75 means the negative end is
        // through by 0.25, and the normal is +axis.
        if (front && w >= 0.0f && half - w > 0.0f)
          WcReport(b, SVec_MulAdd(b->centre, axis, w), SVec_Neg(axis), half - w, node->triangleId);
        else if (!front && w < 0.0f && w + half > 0.0f)
          WcReport(b, SVec_MulAdd(b->centre, axis, w), axis, w + half, node->triangleId);
      }
    }
  }
  for (const OverlapEdgeNode* e = b->overlapCache.edges; e; e = e->next) {
    const Vec4 e0 = WcStaticVertex(e->vertexA), e1 = WcStaticVertex(e->vertexB);
    const Vec4 d = SVec_Sub(e1, e0);
    const float len2 = SVec_LengthSq(d);
    for (uint32_t i = 0; i < set.count; ++i) {
      const Vec4 p = set.centres[i];
      float s = 0.0f;
      // s picks the nearest point of the edge to the centre; an edge of zero length keeps s = 0
      // and is tested as the point e0.
      if (len2 > 0.0f) s = std::fmin(std::fmax(SVec_Dot(SVec_Sub(p, e0), d) / len2, 0.0f), 1.0f);
      const Vec4 c = SVec_MulAdd(e0, d, s);
      const Vec4 off = SVec_Sub(p, c);
      const float dist2 = SVec_LengthSq(off);
      // A centre exactly on the edge gives no direction to push in, and would divide by zero
      // below, so it is passed over.
      if (dist2 > 0.0f && dist2 < r * r) {
        const float dist = std::sqrt(dist2);
        WcReport(b, c, SVec_Scale(off, 1.0f / dist), r - dist, kWorldContactNoKey);
      }
    }
  }
}

void PhysicsBody_FindVertexWorldContacts(PhysicsBody* b) {
  const BoxHull* hull = b->shape->hull;
  for (const OverlapTriangleNode* node = b->overlapCache.triangles; node; node = node->next) {
    Vec4 tri[3];
    if (!WorldCollision_GetTriangle(tri, node->triangleId)) continue;
    if (!Triangle_OverlapsBoxRaw(WcV3(tri[0]), WcV3(tri[1]), WcV3(tri[2]), b->box)) continue;
    const Vec4 t = WcTriangleNormal(tri);
    for (uint32_t i = 0; i < hull->vertexCount; ++i) {
      // Only corners that point into the face are tested: a dot product of -0.5 goes on, -0.05 is
      // skipped.
      if (SVec_Dot(t, PhysicsBody_RotateLocal(b, hull->cornerNormals[i])) >= kWorldContactCornerFacing) continue;
      const Vec4 x = b->worldVertices[i];
      // Without swept vertices the motion is zero, so m is 0 and only the test from the body's
      // centre further down can find the corner.
      const Vec4 o = b->sweptVertices ? b->sweptVertices[i] : x;
      const Vec4 u = SVec_Sub(x, o);
      const float m = SVec_Length(u);
      // Depth is how far the corner lies behind the triangle's plane; a corner still in front of
      // it is negative and dropped.
      const float depth = -SVec_Dot(SVec_Sub(x, tri[0]), t);
      if (depth < 0.0f) continue;
      float w;
      bool front;
      if (m != 0.0f) {
        // The corner's motion over the step, extended back by one motion.
        const Vec4 dir = SVec_Scale(u, 1.0f / m);
        // The tested segment starts one motion before o and ends at x, hence the limit of 2m: with
        // m = 0.1, w runs from 0 to 0.2. A hit skips the second test, so a corner is reported at
        // most once per triangle.
        if (WcLineTriangle(SVec_Sub(o, u), dir, tri, kWorldContactDetTolerance, &w, &front) && front && w >= 0.0f &&
            w <= 2.0f * m) {
          WcReport(b, x, t, depth, node->triangleId);
          continue;
        }
      }
      // A corner whose motion did not cross the face can still be through it; this looks for the
      // face between the body's centre and the corner.
      const Vec4 toCorner = SVec_Sub(x, b->centre);
      const float hl = SVec_Length(toCorner);
      if (hl > 0.0f && WcLineTriangle(b->centre, SVec_Scale(toCorner, 1.0f / hl), tri, 0.0f, &w, &front) && front &&
          w >= 0.0f && w <= hl)
        WcReport(b, x, t, depth, node->triangleId);
    }
  }
}

void PhysicsBody_FindFaceWorldContacts(PhysicsBody* b) {
  const BoxHull* hull = b->shape->hull;
  for (const OverlapCornerNode* node = b->overlapCache.corners; node; node = node->next) {
    const Vec4 p = WcStaticVertex(node->vertex);
    if (!WcInsideBox(p, b->box)) continue;
    int best = -1;
    float bestDelta = 0.0f;
    Vec4 bestNormal{0, 0, 0, 0};
    bool outside = false;
    for (uint32_t k = 0; k < hull->triangleCount && !outside; ++k) {
      const Vec4 nk = PhysicsBody_RotateLocal(b, hull->triangleNormals[k]);
      // delta is the distance from the static corner out to this hull face. One negative value
      // puts the corner outside the hull; otherwise the smallest is the shortest way out, so 0.4,
      // 0.1 and 0.3 choose 0.1.
      const float delta = SVec_Dot(nk, SVec_Sub(b->worldVertices[hull->triangleCorners[3 * k]], p));
      if (delta < 0.0f) outside = true;
      else if (best < 0 || delta < bestDelta) {
        best = int(k);
        bestDelta = delta;
        bestNormal = nk;
      }
    }
    // The body has to move against its own face normal for that face to reach the static corner,
    // hence the negated normal.
    if (!outside && best >= 0) WcReport(b, p, SVec_Neg(bestNormal), bestDelta, kWorldContactNoKey);
  }
}

void PhysicsBody_FindEdgeWorldContacts(PhysicsBody* b) {
  const BoxHull* hull = b->shape->hull;
  for (uint32_t i = 0; i < hull->edgeCount; ++i) {
    const BoxHullEdge& edge = hull->edges[i];
    const Vec4 c0 = b->worldVertices[edge.first], c1 = b->worldVertices[edge.second];
    const Vec4 m = PhysicsBody_RotateLocal(b, edge.normal);
    // The triangle from the hull edge to the body's centre stands for the inside of the hull
    // behind that edge; a static edge that crosses it, from either side, has cut in past the hull
    // edge.
    const Vec4 fan[3] = {c0, c1, b->centre};
    for (const OverlapEdgeNode* node = b->overlapCache.edges; node; node = node->next) {
      const Vec4 s0 = WcStaticVertex(node->vertexA), s1 = WcStaticVertex(node->vertexB);
      if (!Segment_OverlapsBox(WcV3(s0), WcV3(s1), b->box)) continue;
      const float e = SVec_Length(SVec_Sub(s1, s0));
      if (e <= 0.0f) continue;
      const Vec4 sh = SVec_Scale(SVec_Sub(s1, s0), 1.0f / e);
      float w;
      bool front;
      if (!WcLineTriangle(s0, sh, fan, 0.0f, &w, &front) || w < 0.0f || w > e) continue;
      float alpha, beta;
      WcSegmentClosest(c0, c1, s0, s1, &alpha, &beta);
      // Both closest points must lie strictly within their edges; a pair that ends at an endpoint
      // is not an edge against edge contact.
      if (!(alpha > 0.0f && alpha < 1.0f && beta > 0.0f && beta < 1.0f)) continue;
      const Vec4 q = SVec_MulAdd(c0, SVec_Sub(c1, c0), alpha);
      Vec4 n = SVec_Normalized(SVec_Cross(sh, SVec_Sub(c1, c0)));
      // The cross product's sign depends on the order of the edges' vertices, so n is turned
      // against the hull edge's normal. Depth then comes out positive when the static edge lies on
      // the inner side of the hull edge.
      if (SVec_Dot(n, m) > 0.0f) n = SVec_Neg(n);
      const float depth = SVec_Dot(SVec_Sub(SVec_MulAdd(s0, SVec_Sub(s1, s0), beta), q), n);
      if (depth > 0.0f) WcReport(b, q, n, depth, kWorldContactNoKey);
    }
  }
}

bool PhysicsBody_ResolveWorldContacts(PhysicsBody* b) {
  for (uint32_t pass = 0; pass < kWorldContactPushPasses; ++pass) {
    bool penetrated = false;
    for (const ContactManifold* m = b->manifolds; m; m = m->next) {
      // extent is the value centre dot direction must reach to be clear of the manifold. The
      // centre is read anew for each manifold, so earlier pushes in the pass count.
      const float depth = m->extent - SVec_Dot(b->centre, m->direction);
      if (depth <= 0.0f) continue;
      penetrated = true;
      // Each push covers half the depth plus half the slop: 0.01 becomes 0.0049, then 0.00235. The
      // slop lets the depth reach zero, where plain halving would only approach it.
      PhysicsBody_PushOut(b, SVec_Scale(m->direction, 0.5f * (depth + kWorldContactPushSlop)), m->points,
                          m->pointCount);
    }
    if (!penetrated) return true;
  }
  // The ninth pass's pushes are not tested again, so false can be returned even when they cleared
  // the last manifold.
  return false;
}

void PhysicsBody_PushOut(PhysicsBody* b, Vec4 push, const Vec4*, uint32_t) { b->centre = SVec_Add(b->centre, push); }
