/*
 * Sweeps a chain of spheres along a unit direction against cached world triangles and reports how
 * far it can move. Both world queries run one shared walk, which tries the spheres against the
 * cached triangles and keeps the nearest contact, or stops at the first embedded sphere. The
 * triangle test meets the face plane first and turns to a corner or an edge when the meeting point
 * lies outside the triangle. Nothing is stored here between calls, but vertex and triangle ids are
 * looked up in the world returned by WorldCollision_Get, so the cache has to belong to that world.
 */
#include "physics/narrow/sphere_set.h"

#include <cmath>

#include "physics/bodies/physics_body.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/world_collision.h"

namespace {

// Squared distance: positions within 0.001 count as one vertex, so vertices stored twice under
// different indices still match.
constexpr float kSphereSetMatchSq = 0.000001f;
// Compared with a dot product scaled by the edge's length, so it is not a plain distance. A point
// exactly on an edge counts as inside.
constexpr float kSphereSetEdgeOutside = 0.00001f;

Vec3 SphereP(const Vec4& v) { return Vec4_XYZ(v); }

// Ties go to the later axis, since the comparisons are strict: a cube gives 2.
int SphereSetLongAxis(Vec3 h) {
  if (h.x > h.y) return h.x > h.z ? 0 : 2;
  return h.y > h.z ? 1 : 2;
}

void SphereSetChain(SphereSet* out, Vec3 h, Vec3 c, const Vec4 rows[3]) {
  const int k = SphereSetLongAxis(h);
  const float length = Vec3_Get(h, k);
  const float r = std::fmax(Vec3_Get(h, (k + 1) % 3), Vec3_Get(h, (k + 2) % 3));
  out->radius = r;
  // int(L / r) + 1, then 2 when at most 2 and 4 when above 3.
  const float ratio = length / r;
  // Half extents (0.5, 1.25, 0.5) give r 0.5 and ratio 2.5, so 3 spheres. Below, reach is 0.75 and
  // step 0.75, which puts the centres at +0.75, 0 and -0.75 along the axis. The count is at least
  // 2, so the division by count - 1 holds.
  out->count = ratio < 2.0f ? 2u : ratio < 3.0f ? 3u : 4u;
  const Vec3 axis = SphereP(rows[k]);
  // The end spheres sit one radius inside the tips, so the chain is exactly as long as the shape.
  const float reach = length - r;
  const float step = 2.0f * reach / float(out->count - 1);
  for (uint32_t i = 0; i < out->count; ++i)
    out->centres[i] = Vec4_FromVec3(Vec3_Add(c, Vec3_Scale(axis, reach - step * float(i))));
}

bool SphereSetVertex(uint32_t index, Vec3* out) {
  const WorldCollision* w = WorldCollision_Get();
  if (index >= w->vertexCount) return false;
  *out = SphereP(w->vertices[index]);
  return true;
}

bool SphereSetHasCorner(const OverlapCache* cache, Vec3 v) {
  if (!cache) return false;
  for (const OverlapCornerNode* node = cache->corners; node; node = node->next) {
    Vec3 p;
    if (SphereSetVertex(node->vertex, &p) && Vec3_DistanceSq(p, v) <= kSphereSetMatchSq) return true;
  }
  return false;
}

// Matches by position and in both directions, because the cached edge may run opposite to the
// triangle's own edge. A null cache or no match gives null, and the caller then keeps the face
// normal.
const OverlapEdgeNode* SphereSetFindEdge(const OverlapCache* cache, Vec3 e0, Vec3 e1) {
  if (!cache) return nullptr;
  for (const OverlapEdgeNode* node = cache->edges; node; node = node->next) {
    Vec3 a, b;
    if (!SphereSetVertex(node->vertexA, &a) || !SphereSetVertex(node->vertexB, &b)) continue;
    const bool same = Vec3_DistanceSq(a, e0) <= kSphereSetMatchSq && Vec3_DistanceSq(b, e1) <= kSphereSetMatchSq;
    const bool swapped = Vec3_DistanceSq(a, e1) <= kSphereSetMatchSq && Vec3_DistanceSq(b, e0) <= kSphereSetMatchSq;
    if (same || swapped) return node;
  }
  return nullptr;
}

// The ray from c along u against a sphere of radius R about v: false on a
// miss, else the entry distance (0 when c starts inside).
bool SphereSetPointTest(Vec3 c, Vec3 u, Vec3 v, float radius, float* t) {
  const Vec3 w = Vec3_Sub(c, v);
  // Distance along u to the point nearest v; this holds only for a unit u. With v 5 ahead and
  // radius 1, along is 5, closestSq is 0 and the entry distance is 4.
  const float along = -Vec3_Dot(u, w);
  const float distSq = Vec3_LengthSq(w);
  const float rSq = radius * radius;
  // The sphere lies behind the start and the start is outside it.
  if (along < 0.0f && distSq > rSq) return false;
  const float closestSq = distSq - along * along;
  if (closestSq > rSq) return false;
  *t = distSq <= rSq ? 0.0f : along - std::sqrt(rSq - closestSq);
  return true;
}

uint16_t SphereSetTriangleFlags(uint32_t triangleId) {
  const WorldCollision* w = WorldCollision_Get();
  // Two triangle ids share one record; the low bit picks the triangle within it.
  const uint32_t record = triangleId >> 1;
  if (record >= w->recordCount) return 0;
  return uint16_t(WorldCollision_SurfaceFlags(w->records[record]));
}

// The walk shared by the two world sweeps. Returns the best distance
// (unchanged when nothing was met), or sets *embedded.
struct SphereSetWalkResult {
  // Starts at the sweep length, so hits beyond it are never taken.
  float best;
  bool changed;
  bool embedded;
  Vec4 normal;
  uint32_t triangleId;
  uint8_t edgeContact;
  const OverlapEdgeNode* edge;
};

void SphereSetWalk(const SphereSet& set, const Vec4& u, float length, const OverlapCache* cache,
                   SphereSetWalkResult* out) {
  *out = SphereSetWalkResult{length, false, false, Vec4{0, 0, 0, 0}, 0, 0, nullptr};
  if (!cache) return;
  const Vec3 dir = SphereP(u);
  for (const OverlapTriangleNode* node = cache->triangles; node; node = node->next) {
    Vec4 tri[3];
    if (!WorldCollision_GetTriangle(tri, node->triangleId)) continue;
    Vec3 n = Vec3_Cross(Vec3_Sub(SphereP(tri[1]), SphereP(tri[0])), Vec3_Sub(SphereP(tri[2]), SphereP(tri[0])));
    if (Vec3_Normalize(&n) == 0.0f) continue;
    // Faces the motion leaves from behind are dropped before the sphere loop. Motion nearly
    // parallel to the face passes here and is rejected by the triangle test.
    if (Vec3_Dot(Vec3_Neg(n), dir) < -0.0001f) continue;
    const Vec4 n4 = Vec4_FromVec3(n);
    for (uint32_t s = 0; s < set.count && s < kSphereSetMaxSpheres; ++s) {
      uint8_t front = 0, edge = 0;
      float t = 0.0f;
      Vec4 hitNormal;
      const OverlapEdgeNode* edgeNode = nullptr;
      if (!Sweep_SphereTriangle(set.centres[s], u, set.radius, tri[0], tri[1], tri[2], n4, cache, length, &front, &t,
                                &edge, &hitNormal, &edgeNode))
        continue;
      // A time just below zero is rounding on a touching sphere and becomes a contact at 0. On
      // equal times the later triangle or sphere wins.
      if (t > -0.0001f && front) {
        t = std::fmax(t, 0.0f);
        if (t <= out->best) {
          out->best = t;
          out->changed = true;
          out->triangleId = node->triangleId;
          out->normal = hitNormal;
          out->edgeContact = edge;
          out->edge = edgeNode;
        }
      } else if (t <= -0.0001f && t > -set.radius) {
        out->embedded = true;
        out->triangleId = node->triangleId;
        out->normal = n4;
        out->edgeContact = 0;
        out->edge = nullptr;
        return;
      }
    }
  }
}

}  // namespace

void SphereSet_FromShape(SphereSet* out, const Vec4& halfExtents, const Vec4& centre, const Vec4 rows[3],
                         bool capsule) {
  const Vec3 h = SphereP(halfExtents);
  if (capsule) {
    SphereSetChain(out, h, SphereP(centre), rows);
    return;
  }
  out->radius = std::fmax(h.x, std::fmax(h.y, h.z));
  out->count = 1;
  out->centres[0] = centre;
}

void SphereSet_FromBody(SphereSet* out, const PhysicsBody* body) {
  // A body without a shape becomes spheres of radius 0 at its centre.
  const Vec3 h = body->shape ? body->shape->halfExtents : Vec3{0, 0, 0};
  if (body->shapeKind == int32_t(kShapeKindCapsule)) {
    SphereSetChain(out, h, SphereP(body->centre), body->rows);
    return;
  }
  out->count = 1;
  out->centres[0] = body->centre;
  out->radius = body->shapeKind == int32_t(kShapeKindSphere) ? std::fmax(h.x, std::fmax(h.y, h.z))
                                                              : 0.5f * std::fmin(h.x, std::fmin(h.y, h.z));
}

bool Sweep_SphereTriangle(const Vec4& c4, const Vec4& u4, float r, const Vec4& a4, const Vec4& b4, const Vec4& cc4,
                          const Vec4& n4, const OverlapCache* cache, float length, uint8_t* front, float* time,
                          uint8_t* edgeContact, Vec4* normal, const OverlapEdgeNode** edgeNode) {
  const Vec3 c = SphereP(c4), u = SphereP(u4), n = SphereP(n4);
  const Vec3 v[3] = {SphereP(a4), SphereP(b4), SphereP(cc4)};
  *edgeNode = nullptr;
  const float un = Vec3_Dot(u, n);
  // Rejects motion along or away from the face and keeps the later division by un sound. *front is
  // not written here, so the caller must set it to 0 beforehand.
  if (un >= -0.00001f) return false;
  *front = 1;
  // The point of the sphere that reaches the plane first; p is where it lands. Radius 0.5 and a
  // centre 2 above the face, moving straight down, give tPlane 1.5.
  const Vec3 low = Vec3_Sub(c, Vec3_Scale(n, r));
  const Vec3 p = Vec3_Sub(low, Vec3_Scale(u, (Vec3_Dot(Vec3_Sub(c, v[0]), n) - r) / un));
  const float tPlane = Vec3_Dot(Vec3_Sub(p, low), u);
  bool outside[3];
  int outsideCount = 0;
  for (int e = 0; e < 3; ++e) {
    const Vec3 s = v[e], t = v[(e + 1) % 3];
    // The edge crossed with n points out of the triangle, provided n follows the winding A, B, C.
    outside[e] = Vec3_Dot(Vec3_Sub(p, s), Vec3_Cross(Vec3_Sub(t, s), n)) >= kSphereSetEdgeOutside;
    if (outside[e]) ++outsideCount;
  }
  // The face is the one case that can return a negative time; the corner and edge tests start at
  // 0.
  if (outsideCount == 0) {
    *time = tPlane;
    *normal = n4;
    *edgeContact = 0;
    return true;
  }
  // The small margin keeps rounding from losing a sphere that just touches.
  const float grown = r + 0.00001f;
  float t = 0.0f;
  Vec3 contact;
  bool isCorner;
  Vec3 e0{0, 0, 0}, e1{0, 0, 0};
  if (outsideCount >= 2) {
    // Outside AB and BC: B; BC and CA: C; CA and AB: A.
    const int corner = (outside[0] && outside[1]) ? 1 : (outside[1] && outside[2]) ? 2 : 0;
    contact = v[corner];
    isCorner = true;
    if (!SphereSetPointTest(c, u, contact, grown, &t)) return false;
  } else {
    const int e = outside[0] ? 0 : outside[1] ? 1 : 2;
    e0 = v[e];
    e1 = v[(e + 1) % 3];
    isCorner = false;
    const Vec3 d = Vec3_Sub(e1, e0);
    const float lenSq = Vec3_LengthSq(d);
    contact = e0;
    // A shorter edge is treated as its start point, which avoids dividing by a tiny squared
    // length.
    if (std::sqrt(lenSq) >= 0.001f) {
      float s = Vec3_Dot(Vec3_Sub(p, e0), d) / lenSq;
      s = std::fmax(0.0f, std::fmin(1.0f, s));
      contact = Vec3_Add(e0, Vec3_Scale(d, s));
    }
    // Tries the edge point nearest p first. Slanted motion can miss that point and still strike
    // the edge elsewhere, so a miss falls back to the whole segment.
    if (!SphereSetPointTest(c, u, contact, grown, &t)) {
      Vec4 point;
      float fraction;
      if (!Sweep_SphereSegment(r, c4, Vec4_FromVec3(Vec3_Scale(u, length)), Vec4_FromVec3(e0), Vec4_FromVec3(e1),
                               &point, &fraction))
        return false;
      contact = SphereP(point);
      // The segment test measures in parts of the motion: fraction 0.25 of length 4 is a distance
      // of 1.
      t = fraction * length;
    }
  }
  *time = t;
  *edgeContact = 1;
  *normal = n4;
  bool marked;
  if (isCorner) {
    marked = SphereSetHasCorner(cache, contact);
  } else {
    *edgeNode = SphereSetFindEdge(cache, e0, e1);
    marked = *edgeNode != nullptr;
  }
  // Only corners and edges in the cache turn the normal toward the sphere's centre at contact.
  // Others keep the face normal, though *edgeContact is 1 in both cases.
  if (marked) {
    Vec3 away = Vec3_Sub(Vec3_Add(c, Vec3_Scale(u, t)), contact);
    if (Vec3_Normalize(&away) != 0.0f) *normal = Vec4_FromVec3(away);
  }
  return true;
}

bool Sweep_SphereSegment(float r, const Vec4& c4, const Vec4& motion, const Vec4& a4, const Vec4& b4, Vec4* point,
                         float* fraction) {
  const Vec3 c = SphereP(c4), v = SphereP(motion), a = SphereP(a4);
  const Vec3 d = Vec3_Sub(SphereP(b4), a), m = Vec3_Sub(c, a);
  const float dd = Vec3_Dot(d, d), vd = Vec3_Dot(v, d), md = Vec3_Dot(m, d);
  // The quadratic sets the distance from the moving centre to the infinite line equal to r,
  // multiplied through by dd. qa is near zero for no motion, a zero-length segment or motion
  // parallel to it; returning there also protects the divisions by qa and dd.
  const float qa = Vec3_Dot(v, v) * dd - vd * vd;
  if (std::fabs(qa) < 0.000001f) return false;
  const float qb = 2.0f * (dd * Vec3_Dot(m, v) - md * vd);
  const float qc = dd * (Vec3_Dot(m, m) - r * r) - md * md;
  const float disc = qb * qb - 4.0f * qa * qc;
  if (disc < 0.0f) return false;
  const float root = std::sqrt(disc);
  const float r0 = (-qb - root) / (2.0f * qa), r1 = (-qb + root) / (2.0f * qa);
  const float ordered[2] = {std::fmin(r0, r1), std::fmax(r0, r1)};
  // Earliest root first. For r 1, c (0,0,3), motion (0,0,-4) and a segment from (-1,0,0) to
  // (1,0,0), the roots are 0.5 and 1; at 0.5 s is 0.5, so the contact is the origin.
  for (float t : ordered) {
    if (t < 0.0f || t > 1.0f) continue;
    const float s = (md + t * vd) / dd;
    // Beyond the segment's ends the line is not solid; the end points themselves are not tested as
    // spheres.
    if (s < 0.0f || s > 1.0f) continue;
    const Vec3 on = Vec3_Add(a, Vec3_Scale(d, s));
    // Touching at the start while moving away is no contact.
    if (t == 0.0f && Vec3_Dot(v, Vec3_Sub(on, c)) < 0.0f) continue;
    *point = Vec4_FromVec3(on);
    *fraction = t;
    return true;
  }
  return false;
}

float SphereSet_SweepWorld(const SphereSet& set, const Vec4& u, float length, const OverlapCache* cache,
                           Vec4* normal, uint32_t* triangleId, uint8_t* edgeContact) {
  SphereSetWalkResult walk;
  SphereSetWalk(set, u, length, cache, &walk);
  // *edgeContact is left unwritten here, and on a miss none of the three outputs is written, so
  // callers should initialise them.
  if (walk.embedded) {
    *triangleId = walk.triangleId;
    *normal = walk.normal;
    return 0.0f;
  }
  if (!walk.changed) return length;
  *triangleId = walk.triangleId;
  *normal = walk.normal;
  *edgeContact = walk.edgeContact;
  // A contact at 0.203 returns 0.198; one nearer than 0.005 returns 0 rather than a backward move.
  return std::fmax(walk.best - kSphereSweepBackOff, 0.0f);
}

float SphereSet_ContactsWorld(const SphereSet& set, const Vec4& u, float length, const OverlapCache* cache,
                              WorldContactRecord* records, uint32_t* count) {
  *count = 0;
  SphereSetWalkResult walk;
  SphereSetWalk(set, u, length, cache, &walk);
  if (walk.embedded) {
    // The records array needs room for kWorldContactMaxRecords entries, though an embedded start
    // fills just this one.
    records[0] = WorldContactRecord{walk.normal, SphereSetTriangleFlags(walk.triangleId), walk.triangleId, 0};
    *count = 1;
    return 0.0f;
  }
  if (!walk.changed) return length;
  records[0] =
      WorldContactRecord{walk.normal, SphereSetTriangleFlags(walk.triangleId), walk.triangleId, walk.edgeContact};
  *count = 1;
  Vec3 e0, e1;
  // The edge is set only for a hit on a cached edge, so face and corner contacts give a single
  // record.
  if (walk.edge && SphereSetVertex(walk.edge->vertexA, &e0) && SphereSetVertex(walk.edge->vertexB, &e1)) {
    // Every other cached triangle on the same convex edge touches too.
    for (const OverlapTriangleNode* node = cache->triangles; node && *count < kWorldContactMaxRecords;
         node = node->next) {
      if (node->triangleId == walk.triangleId) continue;
      Vec4 tri[3];
      if (!WorldCollision_GetTriangle(tri, node->triangleId)) continue;
      bool has0 = false, has1 = false;
      for (const Vec4& corner : tri) {
        if (Vec3_DistanceSq(SphereP(corner), e0) <= kSphereSetMatchSq) has0 = true;
        if (Vec3_DistanceSq(SphereP(corner), e1) <= kSphereSetMatchSq) has1 = true;
      }
      // Both ends must match, since a triangle sharing one corner does not lie on the edge.
      if (!has0 || !has1) continue;
      // The neighbour takes the walk's normal but its own id and surface flags.
      records[(*count)++] =
          WorldContactRecord{walk.normal, SphereSetTriangleFlags(node->triangleId), node->triangleId, 1};
    }
  }
  return std::fmax(walk.best - kSphereSweepBackOff, 0.0f);
}
