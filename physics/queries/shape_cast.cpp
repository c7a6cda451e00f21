/*
 * Moves a box or a rounded shape along a motion and finds where the world's triangles or other
 * bodies stop it. Physics_ShapeCast does this in passes and slides along each contact, while
 * Physics_SweepOnce makes one move and reports its length. Both test the world first and then the
 * bodies, over only the distance the world left open, so a body that is hit replaces the world
 * contact. Box and body tests give fractions of the motion, which the two entry points turn into
 * distances.
 */
#include "physics/queries/shape_cast.h"

#include <cmath>

#include "entity/placed/transform_history.h"
#include "foundation/math/aabb.h"
#include "foundation/math/matrix3.h"
#include "physics/bodies/physics_body.h"
#include "physics/narrow/box_sweep.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/narrow/mesh_body.h"
#include "physics/narrow/sphere_set.h"
#include "physics/world/broadphase.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {

// Gap left in front of a contact, so that the shape does not come to rest touching it.
constexpr float kShapeCastBackOff = 0.005f;
// A sweep time below this counts as starting inside the triangle. From here up to 0 it is an
// ordinary hit, which the callers clamp to no movement.
constexpr float kShapeCastEmbedded = -0.1f;
constexpr float kShapeCastSteep = 0.70710677f;
constexpr uint32_t kShapeCastNoTriangle = 0xFFFFFFFFu;

Vec3 CastP(const Vec4& v) { return Vec4_XYZ(v); }
Vec4 CastV(Vec3 v) { return Vec4_FromVec3(v); }

float CastMaxHalf(const ShapeCastQuery& q) {
  return std::fmax(q.halfExtents.x, std::fmax(q.halfExtents.y, q.halfExtents.z));
}

OrientedBox CastQueryBox(const ShapeCastQuery& q, Vec3 centre) {
  OrientedBox box;
  box.halfExtents = q.halfExtents;
  box.centre = CastV(centre);
  for (int i = 0; i < 3; ++i) box.axes[i] = q.rotation[i];
  return box;
}

Vec3 CastTriangleNormal(const Vec4 tri[3]) {
  return Vec3_Normalized(Vec3_Cross(Vec3_Sub(CastP(tri[1]), CastP(tri[0])), Vec3_Sub(CastP(tri[2]), CastP(tri[0]))));
}

// An id past the records, such as kShapeCastNoTriangle, gives 0 instead of an out-of-range read.
uint32_t CastTriangleFlags(uint32_t triangleId) {
  const WorldCollision* w = WorldCollision_Get();
  const uint32_t record = triangleId >> 1;
  return record < w->recordCount ? (WorldCollision_SurfaceFlags(w->records[record]) & 0xFFFFu) : 0u;
}

// The swept box test against the triangles of a cache. Returns false when
// the shape starts embedded (normal and flags of that triangle written).
struct CastWorldHit {
  float best;
  uint32_t triangle;
  Vec3 normal;
  // Written only when the start is embedded.
  uint32_t embeddedFlags;
};
bool CastBoxTriangles(const ShapeCastQuery& q, Vec3 centre, Vec3 w, OverlapCache* cache, bool oneSided,
                      bool steepOnly, CastWorldHit* hit) {
  hit->best = 1.0f;
  hit->triangle = kShapeCastNoTriangle;
  const OrientedBox box = CastQueryBox(q, centre);
  const Vec3 gravity = CastP(Physics_World()->gravityDirection);
  for (OverlapTriangleNode* node = cache->triangles; node; node = node->next) {
    Vec4 tri[3];
    if (!WorldCollision_GetTriangle(tri, node->triangleId)) continue;
    const Vec3 face = CastTriangleNormal(tri);
    // With steepOnly, faces whose normal is nearly square to gravity are skipped. For a unit
    // gravity direction, 0.17 leaves out walls within about 10 degrees of vertical, while a level
    // floor gives 1 and is kept.
    if (steepOnly && std::fabs(Vec3_Dot(face, gravity)) < 0.17f) continue;
    Vec4 n;
    uint8_t edge = 0;
    const float t = Sweep_BoxTriangle(box, CastV(w), tri, &n, &node->cachedAxis, &edge, oneSided);
    if (t < kShapeCastEmbedded) {
      hit->normal = face;
      hit->embeddedFlags = CastTriangleFlags(node->triangleId);
      hit->triangle = node->triangleId;
      return false;
    }
    if (t < hit->best) {
      hit->best = t;
      hit->triangle = node->triangleId;
      hit->normal = CastP(n);
    }
    if (hit->best == 0.0f) break;
  }
  return true;
}

// The match must hold both ways: the query's categories in the body's mask, and the body's
// categories in collidesWith. Turning away a null shape here lets CastBodies read b->shape
// unchecked.
bool CastBodyPasses(const ShapeCastQuery& q, const PhysicsBody* b) {
  if ((q.categories & b->collisionMask) == 0 || (q.collidesWith & b->collisionCategories) == 0) return false;
  if (b->id == q.ignoreBodyA || b->id == q.ignoreBodyB) return false;
  return b->shape != nullptr;
}

// The body tests of one pass over motion u * d from centre. best is a
// fraction of d (1: nothing met).
struct CastBodyHit {
  float best;
  Vec3 normal;
  int32_t bodyId;
  uint32_t surfaceFlags;  // of a winning mesh triangle, else 0
  bool stopped;           // a mesh triangle met at the start: the cast ends
};

// A mesh body's triangles, one by one. Returns false when one is met at
// the start (time <= 0): the hit then names it and the cast ends there.
bool CastMeshBody(const ShapeCastQuery& q, Vec3 centre, Vec3 u, float d, const PhysicsBody* b, bool oneSided,
                  CastBodyHit* hit) {
  const Vec3 move = Vec3_Scale(u, d);
  const uint32_t slots = MeshBody_TriangleSlots(b);
  for (uint32_t i = 0; i < slots; ++i) {
    Vec4 tri[3];
    uint16_t flags = 0;
    if (!MeshBody_Triangle(b, i, tri, &flags)) continue;
    // 2 stands for not met: best starts at 1, so this value can never win.
    float t = 2.0f;
    Vec4 n{0, 0, 0, 0};
    if (q.shapeKind == kShapeKindBox) {
      int32_t axis = -1;
      uint8_t edge = 0;
      t = Sweep_BoxTriangle(CastQueryBox(q, centre), CastV(move), tri, &n, &axis, &edge, oneSided);
    } else {
      ConvexProxy a, other;
      ConvexProxy_FromQuery(&a, q.halfExtents, q.rotation, q.shapeKind, CastV(centre), CastV(Vec3_Add(centre, move)));
      ConvexProxy_FromTriangle(&other, tri[0], tri[1], tri[2]);
      float fraction = 0.0f, depth = 0.0f;
      // The fraction counts back from the end of the motion, so 0.25 becomes a time of 0.75. A
      // one-sided cast takes only normals that oppose the motion.
      if (Mpr_SweepTime(a, other, &n, &fraction, &depth) &&
          (!oneSided || Vec3_Dot(u, Vec3_Normalized(CastP(n))) < -0.0001f))
        t = 1.0f - fraction;
    }
    if (t <= 0.0f) {
      hit->best = 0.0f;
      hit->normal = CastP(MeshBody_TriangleNormal(tri));
      hit->surfaceFlags = flags;
      hit->bodyId = b->id;
      hit->stopped = true;
      return false;
    }
    const Vec3 nn = Vec3_Normalized(CastP(n));
    // At equal times the normal that opposes the motion more wins, as where two triangles share an
    // edge. For a move of (10, 0, 0), a normal of (-1, 0, 0) gives -10 and beats (-0.6, 0.8, 0)
    // with -6. The bodyId test comes first because hit->normal is unset until a body has won.
    const bool wins = t < hit->best || (t == hit->best && hit->bodyId >= 0 &&
                                        Vec3_Dot(nn, move) < Vec3_Dot(hit->normal, move));
    if (!wins) continue;
    hit->best = t;
    hit->normal = nn;
    hit->surfaceFlags = flags;
    hit->bodyId = b->id;
  }
  return true;
}

// All bodies share one best time, so list order matters only for ties and for a mesh triangle met
// at the start, which ends the loop. The normal is written only on a hit, so callers check bodyId
// or stopped before reading it.
void CastBodies(const ShapeCastQuery& q, Vec3 centre, Vec3 u, float d, const BodyList& list, bool oneSided,
                CastBodyHit* hit) {
  hit->best = 1.0f;
  hit->bodyId = -1;
  hit->surfaceFlags = 0;
  hit->stopped = false;
  const Vec3 move = Vec3_Scale(u, d);
  for (const BodyListNode* node = list.head; node; node = node->next) {
    const PhysicsBody* b = node->body;
    if (!CastBodyPasses(q, b)) continue;
    if (b->shapeKind == int32_t(kShapeKindMesh)) {
      // By its triangles only: without a mesh it does not collide.
      if (!CastMeshBody(q, centre, u, d, b, oneSided, hit)) return;
      continue;
    }
    if (q.shapeKind == kShapeKindBox) {
      OrientedBox other;
      other.halfExtents = CastV(b->shape->halfExtents);
      other.centre = b->centre;
      for (int i = 0; i < 3; ++i) other.axes[i] = b->rows[i];
      float t = hit->best;
      Vec4 n;
      if (!Sweep_BoxBox(CastQueryBox(q, centre), other, CastV(move), &t, &n)) continue;
      // A normal along the motion belongs to a side the shape is moving away from.
      if (oneSided && Vec3_Dot(u, CastP(n)) > 0.0f) continue;
      hit->best = t;
      hit->normal = Vec3_Normalized(CastP(n));
      hit->bodyId = b->id;
      hit->surfaceFlags = 0;
      continue;
    }
    ConvexProxy a, other;
    ConvexProxy_FromQuery(&a, q.halfExtents, q.rotation, q.shapeKind, CastV(centre), CastV(Vec3_Add(centre, move)));
    // Start and end are the same point, so the body counts as still during the sweep.
    ConvexProxy_FromBody(&other, b, b->centre, b->centre);
    Vec4 n;
    float s;
    if (!ConvexProxy_SweepBisect(a, other, &n, &s)) continue;
    if (oneSided && Vec3_Dot(u, CastP(n)) > 0.0f) continue;
    // s counts back from the end as well: 0.3 gives a time of 0.7. At 1 or more the contact is at
    // the start, and it is taken whatever was met before.
    const float t = s >= 1.0f ? 0.0f : 1.0f - s;
    if (s < 1.0f && t >= hit->best) continue;
    hit->best = t;
    hit->normal = Vec3_Normalized(CastP(n));
    hit->bodyId = b->id;
    hit->surfaceFlags = 0;
  }
}

// Bounds both end positions and widens them by grow: from x 2 with a motion of -3 and a grow of
// 0.5, the box runs from -1.5 to 2.5.
Aabb CastSweptBox(Vec3 centre, Vec3 w, float grow) {
  const Vec3 to = Vec3_Add(centre, w);
  const Vec3 lo = Vec3_Sub(Vec3_Min(centre, to), Vec3{grow, grow, grow});
  const Vec3 hi = Vec3_Add(Vec3_Max(centre, to), Vec3{grow, grow, grow});
  return Aabb_FromMinMax(lo, hi);
}

// The position handed back is that of the start point moved along, without centreOffset, so it can
// be compared directly with s.start.
void CastTransformSweep(const TransformSweep& s, Vec3* reached) {
  ShapeCastQuery q;
  q.start = CastV(s.start);
  q.motion = CastV(s.motion);
  q.halfExtents = CastV(s.halfExtents);
  q.centreOffset = CastV(s.centreOffset);
  for (int i = 0; i < 3; ++i) q.rotation[i] = Vec4{s.rotation.m[i][0], s.rotation.m[i][1], s.rotation.m[i][2], 0.0f};
  q.shapeKind = kShapeKindBox;
  // A stop, not a slide: the world and the static bodies end the motion.
  q.flags = kShapeCastSinglePass | kShapeCastWorld | kShapeCastStatic;
  ShapeCastResult r;
  Physics_ShapeCast(&r, q);
  *reached = CastP(r.position);
}

}  // namespace

// c is the length still to travel and u its unit direction; each pass spends d of c and may turn
// u. A motion shorter than 0.001 sets c to 0, so no pass runs and the result stays at the start.
// Early ends inside the loop use break, not return, because the cache is cleared after it.
ShapeCastResult* Physics_ShapeCast(ShapeCastResult* result, const ShapeCastQuery& q) {
  Vec3 u = CastP(q.motion);
  float c = Vec3_LengthSq(u) >= 0.000001f ? Vec3_Length(u) : 0.0f;
  Vec3_Normalize(&u);
  OverlapCache cache;
  cache.materialFilter = 0;
  cache.flags = 0;
  cache.excludeMask = uint16_t(q.excludeMask | ((q.flags & kShapeCastKeepExcludeMask) ? 0 : 0x4));
  *result = ShapeCastResult{Vec4{0, 0, 0, 0}, q.start, Vec4{0, 0, 0, 0}, -1, 0};
  bool oneSided = (q.flags & kShapeCastOneSided) != 0;
  const float grow = CastMaxHalf(q);
  for (uint32_t pass = 0; c > 0.0f && pass < kShapeCastMaxPasses; ++pass) {
    uint32_t triangle = kShapeCastNoTriangle;
    uint32_t meshFlags = 0;
    // The surface flags describe the last pass only, whereas the normal and bodyId keep the latest
    // contact when a later pass meets nothing.
    result->surfaceFlags = 0;
    const Vec3 w = Vec3_Scale(u, c);
    const Vec3 centre = Vec3_Add(CastP(result->position), CastP(q.centreOffset));
    const Aabb swept = CastSweptBox(centre, w, grow);
    float d = c;
    if (q.flags & kShapeCastWorld) {
      OverlapCache_Update(&cache, swept, 0.0f);
      if (q.shapeKind == kShapeKindBox) {
        CastWorldHit hit;
        if (!CastBoxTriangles(q, centre, w, &cache, oneSided, false, &hit)) {
          result->normal = CastV(hit.normal);
          result->surfaceFlags = hit.embeddedFlags;
          break;
        }
        if (hit.triangle != kShapeCastNoTriangle) {
          triangle = hit.triangle;
          result->normal = CastV(hit.normal);
        }
        // With 2 left and a hit at 0.5, the shape may move 2 * 0.5 - 0.005 = 0.995. The clamp
        // keeps a very near hit from moving it backwards.
        d = hit.best >= 1.0f ? c : std::fmax(hit.best * c - kShapeCastBackOff, 0.0f);
      } else {
        SphereSet set;
        SphereSet_FromShape(&set, q.halfExtents, CastV(centre), q.rotation, q.shapeKind == kShapeKindCapsule);
        Vec4 n;
        uint32_t id = kShapeCastNoTriangle;
        uint8_t edge = 0;
        d = SphereSet_SweepWorld(set, CastV(u), c, &cache, &n, &id, &edge);
        if (id != kShapeCastNoTriangle) {
          triangle = id;
          result->normal = n;
        }
      }
    }
    // Bodies are swept over d, not c, so their fractions scale d: after a world stop at 0.995, a
    // body met at 0.4 leaves 0.398 - 0.005 = 0.393.
    if ((q.flags & kShapeCastAnyBodies) && d > 0.0f) {
      BodyList list;
      Physics_CollectBodiesForSweep(&list, swept, (q.flags & kShapeCastStatic) != 0,
                                    (q.flags & kShapeCastKinematic) != 0, (q.flags & kShapeCastKeyframed) != 0,
                                    (q.flags & kShapeCastDynamic) != 0);
      CastBodyHit hit;
      CastBodies(q, centre, u, d, list, oneSided, &hit);
      if (hit.stopped) {
        // A mesh triangle met at the start: the cast ends where it stands.
        result->normal = CastV(hit.normal);
        result->bodyId = hit.bodyId;
        result->surfaceFlags = hit.surfaceFlags;
        BodyList_Free(&list);
        break;
      }
      if (hit.bodyId >= 0) {
        result->normal = CastV(hit.normal);
        result->bodyId = hit.bodyId;
        // The body is nearer than the world triangle, so that triangle's flags must not be
        // reported below.
        triangle = kShapeCastNoTriangle;
        meshFlags = hit.surfaceFlags;
      }
      if (hit.best < 0.0f)
        d = 0.0f;
      else if (hit.best < 1.0f)
        d = std::fmax(hit.best * d - kShapeCastBackOff, 0.0f);
      BodyList_Free(&list);
    }
    if (d > 0.0f) {
      const Vec3 step = Vec3_Scale(u, d);
      result->position = CastV(Vec3_Add(CastP(result->position), step));
      result->moved = CastV(Vec3_Add(CastP(result->moved), step));
      c -= d;
    }
    if (triangle != kShapeCastNoTriangle) result->surfaceFlags = CastTriangleFlags(triangle);
    else if (meshFlags) result->surfaceFlags = meshFlags;
    if ((q.flags & kShapeCastSinglePass) || c < 0.0001f) break;
    // Slide along the contact for the rest of the motion.
    const Vec3 n = CastP(result->normal);
    const bool stopsVertical = (result->surfaceFlags & kSurfaceStopsVerticalCast) != 0;
    // This looks at the motion asked for, not the current slide: a purely vertical cast ends under
    // a face that points steeply down, or on a flagged surface, instead of drifting sideways.
    if ((n.y < -kShapeCastSteep || stopsVertical) && q.motion.x == 0.0f && q.motion.z == 0.0f) break;
    if (n.y > -kShapeCastSteep && n.y < kShapeCastSteep && stopsVertical) {
      // Turns the slide almost straight down: (1, 0, 0) becomes about (0.033, -0.999, 0) once
      // normalized.
      u.y = -30.0f;
      Vec3_Normalize(&u);
    }
    const float k = Vec3_Dot(n, Vec3_Neg(u));
    // Removes the part of u that runs into the surface, and 1 percent more so that the slide leans
    // away from it. With u (0.6, -0.8, 0) and n (0, 1, 0), k is 0.8 and u becomes (0.6, 0.008, 0).
    // Normalizing follows, so the remaining length c is not reduced by the turn.
    if (k > 0.0f) u = Vec3_Add(u, Vec3_Scale(n, k * 1.01f));
    const float len = Vec3_Normalize(&u);
    // A head-on contact leaves a length of about 0.01, with no useful direction to slide in.
    if (len < 0.1f || c <= 0.0f) break;
    // After a contact, surfaces facing along the new direction no longer block it.
    oneSided = true;
  }
  OverlapCache_Clear(&cache);
  return result;
}

// The world is tested only through the caller's cache, which is not refreshed here and so must
// already hold the triangles around the motion. A negligible motion, an embedded start or a mesh
// triangle met at the start returns the initial result: the start position and distance 0.
SweepResult* Physics_SweepOnce(SweepResult* result, const ShapeCastQuery& q) {
  *result = SweepResult{0.0f, q.start, Vec4{0, 0, 0, 0}};
  Vec3 u = CastP(q.motion);
  if (Vec3_LengthSq(u) < 0.000001f) return result;
  float distance = Vec3_Normalize(&u);
  const Vec3 centre = Vec3_Add(CastP(q.start), CastP(q.centreOffset));
  const bool oneSided = (q.flags & kShapeCastOneSided) != 0;
  if ((q.flags & kShapeCastWorld) && q.cache) {
    if (q.shapeKind == kShapeKindBox) {
      CastWorldHit hit;
      if (!CastBoxTriangles(q, centre, Vec3_Scale(u, distance), q.cache, oneSided, true, &hit)) {
        result->normal = CastV(hit.normal);
        return result;
      }
      if (hit.triangle != kShapeCastNoTriangle) result->normal = CastV(hit.normal);
      if (hit.best < 1.0f) distance = std::fmax(distance * hit.best - kShapeCastBackOff, 0.0f);
    } else {
      SphereSet set;
      SphereSet_FromShape(&set, q.halfExtents, CastV(centre), q.rotation, q.shapeKind == kShapeKindCapsule);
      Vec4 n;
      uint32_t id = kShapeCastNoTriangle;
      uint8_t edge = 0;
      distance = SphereSet_SweepWorld(set, CastV(u), distance, q.cache, &n, &id, &edge);
      if (id != kShapeCastNoTriangle) result->normal = n;
    }
  }
  if (q.flags & kShapeCastAnyBodies) {
    if (distance <= 0.0f) {
      result->distance = distance;
      return result;
    }
    // A given cache also sets the region searched for bodies; otherwise the box covers only the
    // distance the world left open.
    const Aabb box = q.cache ? q.cache->box : CastSweptBox(centre, Vec3_Scale(u, distance), CastMaxHalf(q));
    BodyList list;
    Physics_CollectBodiesForSweep(&list, box, (q.flags & kShapeCastStatic) != 0, (q.flags & kShapeCastKinematic) != 0,
                                  (q.flags & kShapeCastKeyframed) != 0, (q.flags & kShapeCastDynamic) != 0);
    CastBodyHit hit;
    CastBodies(q, centre, u, distance, list, oneSided, &hit);
    if (hit.bodyId >= 0) result->normal = CastV(hit.normal);
    if (hit.stopped) {
      BodyList_Free(&list);
      return result;  // a mesh triangle met at the start: distance 0
    }
    if (hit.best < 0.0f)
      distance = 0.0f;
    else if (hit.best < 1.0f)
      distance = std::fmax(hit.best * distance - kShapeCastBackOff, 0.0f);
    BodyList_Free(&list);
  }
  if (distance > 0.0f) {
    result->position = CastV(Vec3_Add(CastP(q.start), Vec3_Scale(u, distance)));
    result->distance = distance;
  }
  return result;
}

// Turns the rows in place and returns the shift that keeps the pivot where it was: its position
// under the old rows minus that under the new ones. If the turn takes the pivot from (1, 0, 0) to
// (0, 1, 0), the translation is (1, -1, 0). The old rows are copied first because both positions
// are needed.
void Rotation_ApplyEulerAboutPivot(RotationAboutPivot* out, Vec4 rows[3], const Vec3& angles, const Vec3& pivot) {
  Matrix3 m;
  Matrix3_FromEuler(angles, &m);
  const Vec3 old[3] = {CastP(rows[0]), CastP(rows[1]), CastP(rows[2])};
  Vec3 turned[3];
  for (int i = 0; i < 3; ++i) {
    // Row i of transpose(M) times the rows.
    turned[i] = Vec3_Add(Vec3_Add(Vec3_Scale(old[0], m.m[0][i]), Vec3_Scale(old[1], m.m[1][i])),
                         Vec3_Scale(old[2], m.m[2][i]));
  }
  const Vec3 before = Vec3_Add(Vec3_Add(Vec3_Scale(old[0], pivot.x), Vec3_Scale(old[1], pivot.y)),
                               Vec3_Scale(old[2], pivot.z));
  const Vec3 after = Vec3_Add(Vec3_Add(Vec3_Scale(turned[0], pivot.x), Vec3_Scale(turned[1], pivot.y)),
                              Vec3_Scale(turned[2], pivot.z));
  for (int i = 0; i < 3; ++i) {
    rows[i] = CastV(turned[i]);
    out->rows[i] = rows[i];
  }
  out->translation = CastV(Vec3_Sub(before, after));
}

void ShapeCast_InstallTransformSweep() { TransformHistory_SetSweep(&CastTransformSweep); }
