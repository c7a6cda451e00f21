/*
 * Moves a keyframed body by its driven and free velocity for a frame, sliding along whatever it
 * meets. PhysicsBody_MoveKeyframed works in passes over a unit direction e and a remaining length.
 * A pass sweeps the static triangles first, then other bodies over the length those left free,
 * advances to just before the nearest hit and bends e along the chosen contact. Contacts also
 * decide the support flags, the loss of free velocity and the carrier ridden. At the end the
 * velocity is measured from the real displacement, and bodies that take turns are tilted by
 * PhysicsBody_TurnToFit.
 */
#include "physics/solver/keyframed_move.h"

#include <cmath>

#include "foundation/math/aabb.h"
#include "foundation/time/clock.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_touch.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/contacts/shared_effects.h"
#include "physics/contacts/world_contacts.h"
#include "physics/narrow/box_sweep.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/narrow/mesh_body.h"
#include "physics/narrow/sphere_set.h"
#include "physics/queries/shape_cast.h"
#include "physics/solver/solver_vec.h"
#include "physics/world/broadphase.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {

constexpr uint32_t kKfNoKey = 0xFFFFFFFFu;
// Sweep times from here up to 0 still count as ordinary hits at the start of the motion; only
// lower ones mean stuck.
constexpr float kKfStuck = -0.1f;
constexpr float kKfSameTime = 0.0001f;
// Slope limits are compared with the dot product of normal and gravity, which is -1 on a level
// floor and 0 at an upright wall.
constexpr float kKfCos45 = 0.70710677f;
constexpr float kKfCos10 = 0.9848f;
constexpr float kKfStandStillSq = 0.00000032f;
// A squared length: the drive across gravity must reach 0.025 per step.
constexpr float kKfSlideOffDriveSq = 0.000625f;
constexpr float kKfFreeAlongGravityMax = 10.0f;
constexpr float kKfFallingSpeed = 0.003f;
constexpr float kKfLandedSpeed = 0.001f;
constexpr float kKfCacheMargin = 0.1f;
// Bits gathered anew in each frame, cleared at its first step.
constexpr uint32_t kKfFrameBits = kBodySupported | kBodyTouched | kBodyTouchNoted | kBodySupportedByContact;

struct KeyframedContact {
  Vec4 normal;
  uint32_t surfaceFlags;
  uint32_t key;  // triangle key, kKfNoKey for a body
  uint8_t edge;
};

struct KeyframedContacts {
  KeyframedContact items[kKeyframedMaxContacts];
  uint32_t count = 0;
};

// A mesh body moves as its bounding box, so it takes the box paths when it is the mover.
bool KfIsBoxKind(const PhysicsBody* b) {
  return b->shapeKind == int32_t(kShapeKindBox) || b->shapeKind == int32_t(kShapeKindMesh);
}

float KfLargest(const Vec3& e) { return std::fmax(e.x, std::fmax(e.y, e.z)); }

// The part of v perpendicular to the unit gravity direction g.
Vec4 KfHorizontal(Vec4 v, Vec4 g) { return SVec_MulAdd(v, g, -SVec_Dot(v, g)); }

OrientedBox KfBodyBox(const PhysicsBody* b) {
  OrientedBox box;
  box.halfExtents = Vec4_FromVec3(b->shape->halfExtents);
  box.centre = b->centre;
  for (int i = 0; i < 3; ++i) box.axes[i] = b->rows[i];
  return box;
}

// Gives back the body's use of a carrier it merely rides. A body that owns its carrier keeps it.
void KfDropCarrier(PhysicsBody* b) {
  CarrierFrame* f = b->carrier;
  if (!f || (b->flags & kBodyOwnsCarrier)) return;
  CarrierFrame_DropUse(f);
  b->carrier = nullptr;
}

// Collects a hit at time t into the contacts of the earliest time: an
// earlier time (by more than the tolerance) replaces them, a time within the
// tolerance joins them (at most eight).
void KfCollect(KeyframedContacts* c, float* best, float t, const KeyframedContact& contact) {
  // With *best at 0.3, a hit at 0.2 replaces the list, one at 0.30005 joins it and one at 0.4 is
  // ignored. The first hit is taken whatever its time.
  if (t < *best - kKfSameTime || c->count == 0) {
    c->count = 0;
    c->items[c->count++] = contact;
    *best = t;
    return;
  }
  if (t > *best + kKfSameTime) return;
  if (c->count < kKeyframedMaxContacts) c->items[c->count++] = contact;
  // A joining hit may be slightly earlier, and the body must stop for the earliest. This holds
  // even when the list was full and the contact itself was dropped.
  if (t < *best) *best = t;
}

// The body's box along the rest of its motion, for the cache and the body
// candidates.
Aabb KfPassBox(const PhysicsBody* b, Vec4 e, float remaining, Vec3 worldHalf) {
  const Vec4 to = SVec_MulAdd(b->centre, e, remaining);
  Vec3 grow = worldHalf;
  // For other shapes the largest half extent is used on every axis, which covers any rotation.
  if (!KfIsBoxKind(b)) {
    const float r = KfLargest(b->shape->halfExtents);
    grow = Vec3{r, r, r};
  }
  return Aabb{std::fmin(b->centre.x, to.x) - grow.x, std::fmax(b->centre.x, to.x) + grow.x,
              std::fmin(b->centre.y, to.y) - grow.y, std::fmax(b->centre.y, to.y) + grow.y,
              std::fmin(b->centre.z, to.z) - grow.z, std::fmax(b->centre.z, to.z) + grow.z};
}

uint32_t KfTriangleFlags(uint32_t triangleId) {
  const WorldCollision* w = WorldCollision_Get();
  const uint32_t record = triangleId >> 1;
  return record < w->recordCount ? (WorldCollision_SurfaceFlags(w->records[record]) & 0xFFFFu) : 0u;
}

// Ends the move of a body stuck in a static triangle: it stops, keeps no
// free velocity and is eased out when only slightly inside.
void KfStuckInTriangle(PhysicsBody* b, const Vec4 tri[3], float n) {
  b->freeVelocity = Vec4{0, 0, 0, 0};
  b->flags |= kBodySupportedByContact | kBodyTouched;
  KfDropCarrier(b);
  // A depth of 0.0004 is pushed out by 0.001 and a depth of 0.002 by 0.002; from 0.003 on the body
  // stays where it is.
  float depth = 0.0f;
  Vec4 axis;
  if (Penetration_BoxTriangle(KfBodyBox(b), tri, &depth, &axis) && depth < 0.003f)
    b->centre = SVec_MulAdd(b->centre, axis, std::fmax(depth, 0.001f));
  if (b->flags & kBodyTakesTurns)
    PhysicsBody_TurnToFit(b);
  else
    PhysicsBody_UpdateBounds(b, 0);
  // Measured from the real displacement, including the push out, and per step. Without steps there
  // is no velocity.
  b->linearVelocity = n > 0.0f ? SVec_Scale(SVec_Sub(b->centre, b->previousCentre), 1.0f / n) : Vec4{0, 0, 0, 0};
}

// The static-world sweep of one pass. Returns false when the body is stuck
// (the move then ended); *allowed is the length free of the triangles.
bool KfSweepWorld(PhysicsBody* b, Vec4 e, float remaining, float n, KeyframedContacts* contacts, float* allowed) {
  *allowed = remaining;
  // The caller has to bring this cache up to date for the pass's box first, since only the
  // triangles in it are tested.
  OverlapCache* cache = &b->overlapCache;
  if (KfIsBoxKind(b)) {
    if (!cache->triangles) return true;
    const OrientedBox box = KfBodyBox(b);
    const Vec4 motion = SVec_Scale(e, remaining);
    float best = 1.0f;
    for (OverlapTriangleNode* node = cache->triangles; node; node = node->next) {
      Vec4 tri[3];
      if (!WorldCollision_GetTriangle(tri, node->triangleId)) continue;
      Vec4 hitNormal;
      uint8_t edge = 0;
      const float t = Sweep_BoxTriangle(box, motion, tri, &hitNormal, &node->cachedAxis, &edge, true);
      if (t < kKfStuck) {
        KfStuckInTriangle(b, tri, n);
        return false;
      }
      if (!(t < 1.0f)) continue;
      KeyframedContact c;
      // Sliding uses the triangle's own normal, not the one the sweep returned.
      c.normal = MeshBody_TriangleNormal(tri);
      c.surfaceFlags = KfTriangleFlags(node->triangleId);
      c.key = node->triangleId;
      c.edge = edge;
      KfCollect(contacts, &best, t, c);
    }
    // With 0.4 remaining and a hit at 0.5, the body may go 0.2 less the back-off. The clamp turns
    // a negative time or a tiny gap into no advance.
    if (contacts->count && best < 1.0f) *allowed = std::fmax(remaining * best - kKeyframedBackOff, 0.0f);
    return true;
  }
  SphereSet set;
  SphereSet_FromBody(&set, b);
  WorldContactRecord records[kWorldContactMaxRecords];
  uint32_t count = 0;
  *allowed = SphereSet_ContactsWorld(set, e, remaining, cache, records, &count);
  // The list is empty on entry, so capping the records at its capacity keeps the writes in bounds.
  for (uint32_t i = 0; i < count && i < kKeyframedMaxContacts; ++i) {
    KeyframedContact& c = contacts->items[contacts->count++];
    c.normal = records[i].normal;
    c.surfaceFlags = KfTriangleFlags(records[i].triangleId);
    c.key = records[i].triangleId;
    c.edge = records[i].edgeContact;
  }
  return true;
}

bool KfCandidatePasses(const PhysicsBody* b, const PhysicsBody* o) {
  if (o == b || !o->shape) return false;
  // Both bodies must accept each other; one refusing mask is enough to let them pass through.
  if ((b->collisionCategories & o->collisionMask) == 0 || (o->collisionCategories & b->collisionMask) == 0)
    return false;
  if (o->id == b->ignoredBodyId || b->id == o->ignoredBodyId) return false;
  return !(o->flags & kBodyNotInGrid);
}

// While the keyframed groups move on several workers, only the bodies of
// the mover's own group are written at once; any other body it hits (static,
// kinematic, flagged) may be hit from other groups too and gets its wake and
// touch note queued.
bool KfSharedWithOtherJobs(const PhysicsBody* b, const PhysicsBody* hit) {
  if (!SharedEffects_Deferring()) return false;
  return !(b->island && hit->island == b->island && (hit->flags & kBodyKeyframed));
}

struct KfBodyHit {
  float time = 1.0f;  // fraction of the pass's allowed motion; -1 stuck
  PhysicsBody* body = nullptr;
  KeyframedContact contact{};
};

// A candidate's hit at time t with normal nrm: the earliest wins, a tie goes
// to the normal more opposed to the motion.
void KfOfferBodyHit(KfBodyHit* hit, PhysicsBody* o, float t, Vec4 nrm, uint32_t flags, uint8_t edge, Vec4 e) {
  // Stuck is final: no later candidate can replace it with an ordinary hit.
  if (hit->time < 0.0f) return;
  if (t < 0.0f) {
    hit->time = -1.0f;
    return;
  }
  // For a motion along +x, a normal with x = -1 beats one with x = -0.5 at the same time. Time
  // starts at 1, so a hit at 1 or later never wins.
  const bool wins = t < hit->time || (t == hit->time && hit->body && SVec_Dot(e, nrm) < SVec_Dot(e, hit->contact.normal));
  if (!wins) return;
  hit->time = t;
  hit->body = o;
  hit->contact.normal = nrm;
  hit->contact.surfaceFlags = flags;
  hit->contact.key = kKfNoKey;
  hit->contact.edge = edge;
}

void KfSweepMeshBody(const PhysicsBody* b, PhysicsBody* o, Vec4 e, float length, KfBodyHit* hit) {
  const uint32_t slots = MeshBody_TriangleSlots(o);
  const Vec4 motion = SVec_Scale(e, length);
  const bool kinematic = (o->flags & kBodyKinematic) != 0;
  for (uint32_t i = 0; i < slots && hit->time >= 0.0f; ++i) {
    Vec4 tri[3];
    uint16_t triFlags = 0;
    if (!MeshBody_Triangle(o, i, tri, &triFlags)) continue;
    // Flags of single triangles count on kinematic bodies only; other bodies use their own flags
    // for the whole mesh.
    const uint32_t flags = kinematic ? uint32_t(o->surfaceFlags | triFlags) : o->surfaceFlags;
    if (KfIsBoxKind(b)) {
      Vec4 nrm;
      int32_t axis = -1;
      uint8_t edge = 0;
      const float t = Sweep_BoxTriangle(KfBodyBox(b), motion, tri, &nrm, &axis, &edge, true);
      // A miss has to be filtered out before the offer. Any negative time offered there means
      // stuck, without the tolerance the static triangles get.
      if (t == kSweepBoxTriangleMiss || !(t < 1.0f)) continue;
      KfOfferBodyHit(hit, o, t, MeshBody_TriangleNormal(tri), flags, edge, e);
      continue;
    }
    ConvexProxy a, other;
    ConvexProxy_FromBody(&a, b, b->centre, SVec_Add(b->centre, motion));
    ConvexProxy_FromTriangle(&other, tri[0], tri[1], tri[2]);
    Vec4 nrm;
    float fraction = 0.0f, depth = 0.0f;
    if (!Mpr_SweepTime(a, other, &nrm, &fraction, &depth)) continue;
    nrm = SVec_Normalized(nrm);
    if (!(SVec_Dot(e, nrm) < -0.0001f)) continue;
    // The sweep gives the part of the motion left after the hit, so 0.25 left is a hit at 0.75.
    KfOfferBodyHit(hit, o, 1.0f - fraction, nrm, flags, 0, e);
  }
}

// The other bodies of one pass, over the allowed length.
void KfSweepBodies(PhysicsBody* b, const Aabb& box, Vec4 e, float length, KfBodyHit* hit) {
  // Both flags matter here: a mover that is itself outside the grid does not ask for other
  // keyframed bodies.
  const bool others = (b->flags & kBodyCollidesWithKeyframed) && !(b->flags & kBodyNotInGrid);
  BodyList list;
  Physics_CollectSolverCandidates(&list, box, !(b->flags & kBodyNoKinematicPairs), others, others,
                                  SharedEffects_Deferring() ? b->island : nullptr);
  const Vec4 motion = SVec_Scale(e, length);
  for (const BodyListNode* node = list.head; node; node = node->next) {
    PhysicsBody* o = node->body;
    if (!KfCandidatePasses(b, o)) continue;
    if (o->shapeKind == int32_t(kShapeKindMesh)) {
      // By its triangles only: without a mesh it does not collide.
      KfSweepMeshBody(b, o, e, length, hit);
      continue;
    }
    if (b->shapeKind == int32_t(kShapeKindBox) && KfIsBoxKind(o)) {
      OrientedBox other;
      other.halfExtents = Vec4_FromVec3(o->shape->halfExtents);
      other.centre = o->centre;
      for (int i = 0; i < 3; ++i) other.axes[i] = o->rows[i];
      float t = hit->time < 0.0f ? 0.0f : hit->time;
      Vec4 nrm;
      if (hit->time >= 0.0f && Sweep_BoxBox(KfBodyBox(b), other, motion, &t, &nrm))
        KfOfferBodyHit(hit, o, t, SVec_Normalized(nrm), o->surfaceFlags, 0, e);
      continue;
    }
    ConvexProxy a, other;
    ConvexProxy_FromBody(&a, b, b->centre, SVec_Add(b->centre, motion));
    ConvexProxy_FromBody(&other, o, o->centre, o->centre);
    Vec4 nrm;
    float value = 0.0f;
    if (!ConvexProxy_SweepBisect(a, other, &nrm, &value)) continue;
    nrm = SVec_Normalized(nrm);
    if (SVec_Dot(nrm, e) > 0.0f) continue;
    // The value is the part of the motion left after contact, and 1 or more means touching from
    // the start, which gives time 0. Such a contact is offered even when another hit has time 0,
    // so that the normals can settle the tie.
    const float t = value >= 1.0f ? 0.0f : 1.0f - value;
    if (value < 1.0f && !(t < hit->time)) continue;
    KfOfferBodyHit(hit, o, t, nrm, o->surfaceFlags, 0, e);
  }
  BodyList_Free(&list);
}

// The contact the body slides along: one without the edge flag beats one
// with it; among equals the most opposed to the motion.
uint32_t KfChooseContact(const KeyframedContacts& c, Vec4 e) {
  // The caller makes sure there is at least one contact; for an empty list the answer would still
  // be 0. A slanted face is preferred even to an edge that opposes the motion head-on.
  uint32_t u = 0;
  for (uint32_t i = 1; i < c.count; ++i) {
    const KeyframedContact& x = c.items[i];
    const KeyframedContact& cur = c.items[u];
    if (cur.edge && !x.edge) {
      u = i;
    } else if (cur.edge == x.edge && SVec_Dot(e, x.normal) < SVec_Dot(e, cur.normal)) {
      u = i;
    }
  }
  return u;
}

bool KfGroundFlag(const PhysicsBody* b, uint32_t surfaceFlags) {
  // The two tests read the flags in opposite senses. With the mask test a surface is ground when
  // it has none of the masked bits, so flags of 0 pass; without it the surface must carry the
  // flag.
  if (b->flags & kBodyGroundMaskTest) return (surfaceFlags & b->surfaceMask) == 0;
  return (surfaceFlags & kSurfaceStopsVerticalCast) != 0;
}

// Casts the reduced box straight along gravity from just above the pose;
// the free distance (0.025 when nothing is met) and the cast's normal.
float KfGroundDistance(const PhysicsBody* b, Vec4 centre, const Vec4 rows[3], Vec4 g, Vec4* normal) {
  const Vec3 h = b->shape->halfExtents;
  ShapeCastQuery q;
  // Starting 0.01 above and travelling 0.025 reaches 0.015 below the pose.
  q.start = SVec_MulAdd(centre, g, -0.01f);
  q.motion = SVec_Scale(g, 0.025f);
  q.halfExtents = Vec4{h.x, h.y, std::fmax(h.z - 0.005f, 0.01f), 0.0f};
  for (int i = 0; i < 3; ++i) q.rotation[i] = rows[i];
  q.shapeKind = kShapeKindBox;
  q.flags = kShapeCastSinglePass | kShapeCastWorld | kShapeCastKeepExcludeMask;
  q.excludeMask = b->overlapCache.excludeMask;
  q.categories = b->collisionCategories;
  q.collidesWith = b->collisionMask;
  q.cache = const_cast<OverlapCache*>(&b->overlapCache);
  SweepResult r;
  Physics_SweepOnce(&r, q);
  if (normal) *normal = r.normal;
  return r.distance;
}

// Tries the two turns of theta about one local axis; takes the one that
// leaves more room below when it beats *best.
bool KfTryTurns(PhysicsBody* b, int axis, float theta, Vec3 pivot, Vec4 g, float* best) {
  Vec4 bestRows[3];
  Vec4 bestCentre{0, 0, 0, 0};
  float bestDistance = *best;
  bool taken = false;
  for (int sign = 0; sign < 2; ++sign) {
    // Each sign starts again from the body's own rows, because the turn is applied to the array in
    // place.
    Vec4 rows[3] = {b->rows[0], b->rows[1], b->rows[2]};
    Vec3 angles{0, 0, 0};
    (&angles.x)[axis] = sign == 0 ? theta : -theta;
    RotationAboutPivot turn;
    Rotation_ApplyEulerAboutPivot(&turn, rows, angles, pivot);
    const Vec4 centre = SVec_Add(b->centre, turn.translation);
    const float d = KfGroundDistance(b, centre, rows, g, nullptr);
    if (d > bestDistance) {
      bestDistance = d;
      bestCentre = centre;
      for (int i = 0; i < 3; ++i) bestRows[i] = rows[i];
      taken = true;
    }
  }
  if (!taken) return false;
  // The body is changed only after both signs were tried, so both casts compare against the same
  // pose. The raised *best then makes a turn about another axis beat this one.
  b->centre = bestCentre;
  for (int i = 0; i < 3; ++i) b->rows[i] = bestRows[i];
  *best = bestDistance;
  return true;
}

}  // namespace

// One call covers all n steps of the frame. Driven velocity is a distance per step, free velocity
// one per second: with n = 2 and h = 0.01, a driven 0.03 and a free 1.5 give 0.06 + 0.03 = 0.09.
void PhysicsBody_MoveKeyframed(PhysicsBody* b) {
  if (!b || !b->shape) return;
  PhysicsWorld* w = Physics_World();
  const float n = w->stepsThisFrame;
  const float s = Physics_GetTimeScale();
  const float h = w->immediateMode ? FrameClock_Get().frameDelta : w->stepLength;
  const Vec4 g = PhysicsBody_GetGravityDirection(b);

  if (w->firstStepOfFrame) {
    // Read before the frame bits are cleared, as it becomes the record of last frame's support.
    const bool supported = (b->flags & kBodySupported) != 0;
    b->flags &= ~(kBodySupportedLastFrame | kKfFrameBits);
    if (supported) b->flags |= kBodySupportedLastFrame;
  }
  if (!(b->flags & kBodyTakesTurns)) {
    b->angularVelocity = Vec4{0, 0, 0, 0};
    PhysicsBody_ApplyOrientationRules(b);
    PhysicsBody_UpdateWorldInertia(b);
  }
  const BoxHull* hull = b->shape->hull;
  if (!(b->flags & kBodyRuleIdentity) && b->shapeKind == int32_t(kShapeKindBox)) {
    if (hull && b->worldVertices && b->sweptVertices)
      for (uint32_t i = 0; i < hull->vertexCount; ++i) b->sweptVertices[i] = b->worldVertices[i];
    // Overlaps left from before are resolved first, so that the sweeps start from a corrected
    // pose.
    ContactManifold_FreeList(&b->manifolds);
    PhysicsBody_FindWorldContacts(b);
    PhysicsBody_ResolveWorldContacts(b);
  }

  // The frame's motion; a carrier's motion counts as the body's velocity.
  const Vec4 c = SVec_Add(SVec_Scale(b->drivenVelocity, n), SVec_Scale(b->freeVelocity, n * h));
  if (hull && b->sweptVertices) {
    // Hull vertices are relative to the shape's origin, not to the centre, so the rotated local
    // centre is taken off first. The vertices are stored for the pose before the move.
    const Vec4 origin = SVec_Sub(b->centre, PhysicsBody_RotateLocal(b, b->shape->localCentre));
    for (uint32_t i = 0; i < hull->vertexCount; ++i)
      b->sweptVertices[i] = SVec_Add(origin, PhysicsBody_RotateLocal(b, hull->vertices[i]));
  }
  // Taken before the carrier ride, so that the displacement measured at the end includes the ride.
  b->previousCentre = b->centre;
  PhysicsBody_RideCarrier(b);
  b->linearVelocity = n > 0.0f ? SVec_Scale(c, 1.0f / n) : Vec4{0, 0, 0, 0};

  const Vec4 m = SVec_Scale(c, s);
  const float length = SVec_Length(m);
  // Also ends the call when the time scale is 0, and keeps the division below valid.
  if (!(length > 0.0f) || length < 0.00001f * s) return;
  Vec4 e = SVec_Scale(m, 1.0f / length);

  // Judged from the wanted velocity, before contacts change it; the landing tests further down
  // depend on it.
  const bool falling = SVec_Dot(g, b->linearVelocity) > kKfFallingSpeed;
  bool slid = false;
  float remaining = length;
  const Vec3 he = b->shape->halfExtents;
  const Vec4* r = b->rows;
  // Half sizes of the world box around the turned body: half extents of 1 and 1 turned by 45
  // degrees about the third axis need about 1.414 on both.
  const Vec3 worldHalf{std::fabs(he.x * r[0].x) + std::fabs(he.y * r[1].x) + std::fabs(he.z * r[2].x),
                       std::fabs(he.x * r[0].y) + std::fabs(he.y * r[1].y) + std::fabs(he.z * r[2].y),
                       std::fabs(he.x * r[0].z) + std::fabs(he.y * r[1].z) + std::fabs(he.z * r[2].z)};

  for (uint32_t pass = 0; remaining > 0.0f; ++pass) {
    // A body still blocked after the last pass is wedged: it drops the rest of its motion and
    // counts as supported, so it does not gather falling speed.
    if (pass == kKeyframedMaxPasses) {
      b->freeVelocity = Vec4{0, 0, 0, 0};
      b->flags |= kBodySupportedByContact;
      break;
    }
    const Aabb box = KfPassBox(b, e, remaining, worldHalf);
    // Repeated in each pass because sliding changes the direction and so the triangles in reach.
    OverlapCache_Update(&b->overlapCache, box, kKfCacheMargin);

    KeyframedContacts contacts;
    float a = remaining;
    // KfStuckInTriangle has already set the velocity and the bounds, so the code after the loop
    // must not run.
    if (!KfSweepWorld(b, e, remaining, n, &contacts, &a)) return;

    PhysicsBody* hitBody = nullptr;
    if (a > 0.0f) {
      KfBodyHit hit;
      KfSweepBodies(b, box, e, a, &hit);
      if (hit.time < 0.0f) {
        a = 0.0f;
      } else if (hit.time < 1.0f && hit.body) {
        // The hit time is a fraction of a, not of the remaining length. The body hit lies nearer
        // than any triangle contact found, so it replaces them all.
        a = std::fmax(a * hit.time - kKeyframedBackOff, 0.0f);
        hitBody = hit.body;
        contacts.count = 1;
        contacts.items[0] = hit.contact;
        const bool wake = (hitBody->flags & kBodyAsleep) && !(hitBody->flags & kBodyStatic);
        PhysicsBody_NoteTouch(b, hitBody);
        if (KfSharedWithOtherJobs(b, hitBody)) {
          if (wake) SharedEffects_QueueWake(hitBody);
          SharedEffects_QueueTouch(hitBody, b);
        } else {
          if (wake) PhysicsBody_Wake(hitBody);
          PhysicsBody_NoteTouch(hitBody, b);
        }
        // Landing on top of a body that owns a carrier makes this body ride it. The old use is
        // given back before the new one is counted.
        if ((hitBody->flags & kBodyOwnsCarrier) && hitBody->carrier && !(b->flags & kBodyOwnsCarrier) &&
            SVec_Dot(hit.contact.normal, g) < -kKfCos45 && b->carrier != hitBody->carrier) {
          KfDropCarrier(b);
          b->carrier = hitBody->carrier;
          CarrierFrame_AddUse(b->carrier);
        }
      }
    }
    if (a > 0.0f) {
      b->centre = SVec_MulAdd(b->centre, e, a);
      remaining -= a;
    }
    if (remaining < 0.0001f * s) break;

    // Slide along what was hit for the rest of the motion.
    b->flags |= kBodyTouched;
    // Blocked from the start with nothing to slide along: the move ends for
    // this frame.
    if (contacts.count == 0) break;
    // Touching the static world ends a ride; contacts with bodies carry no triangle key and are
    // skipped.
    for (uint32_t i = 0; i < contacts.count; ++i) {
      if (contacts.items[i].key == kKfNoKey) continue;
      PhysicsBody_ReportWorldTouch(b, contacts.items[i].key, contacts.items[i].normal, b->centre);
      KfDropCarrier(b);
    }
    const uint32_t ui = KfChooseContact(contacts, e);
    const KeyframedContact& u = contacts.items[ui];
    const Vec4 nrm = u.normal;
    float k = SVec_Dot(nrm, g);

    // On top of a body that must not be stood on, the mover slides off: along its drive if that is
    // strong enough, otherwise away from the other centre. Clearing k stops the top from passing
    // the slope test. With neither direction available, k stays and the top can still count as
    // ground.
    if (hitBody && (hitBody->flags & kBodyNotStoodOn) && k < -kKfCos45) {
      const Vec4 drive = KfHorizontal(b->drivenVelocity, g);
      const Vec4 away = KfHorizontal(SVec_Sub(b->centre, hitBody->centre), g);
      bool turned = false;
      if (SVec_LengthSq(drive) >= kKfSlideOffDriveSq) {
        e = SVec_Normalized(drive);
        turned = true;
      } else if (SVec_LengthSq(away) > 0.0f) {
        e = SVec_Normalized(away);
        turned = true;
      }
      if (turned) {
        slid = true;
        k = 0.0f;
      }
      if (turned || slid) {
        // Limits the fall speed gathered while sliding off: 14 along gravity is cut to 10, and
        // motion across gravity is untouched.
        const float along = SVec_Dot(b->freeVelocity, g);
        if (std::fabs(along) > kKfFreeAlongGravityMax)
          b->freeVelocity = SVec_MulAdd(b->freeVelocity, g, (along > 0.0f ? kKfFreeAlongGravityMax : -kKfFreeAlongGravityMax) - along);
      }
    }

    bool groundFlag;
    if (u.edge) {
      // Starting from all ones and masking leaves the flags that every edge contact shares.
      uint32_t flags = 0xFFFFFFFFu;
      for (uint32_t i = 0; i < contacts.count; ++i)
        if (contacts.items[i].edge) flags &= contacts.items[i].surfaceFlags;
      if (b->shapeKind == int32_t(kShapeKindBox) && contacts.count == 1)
        groundFlag = (b->flags & kBodyGroundMaskTest) != 0;
      else
        groundFlag = KfGroundFlag(b, flags);
    } else {
      groundFlag = KfGroundFlag(b, u.surfaceFlags);
    }
    // An edge has to be almost level to support the body. A 30 degree slope gives k = -0.866,
    // which is enough for a face (-0.7071) but not for an edge (-0.9848).
    const float limit = u.edge ? -kKfCos10 : -kKfCos45;
    if (groundFlag || k < limit) {
      b->flags |= kBodySupported | kBodySupportedByContact;
      b->freeVelocity = Vec4{0, 0, 0, 0};
    }
    // A supported body without drive stops here; otherwise the leftover motion would make it creep
    // down slopes.
    if ((b->flags & kBodySupported) && SVec_LengthSq(KfHorizontal(b->drivenVelocity, g)) < kKfStandStillSq) break;
    // A wall-like surface flagged for it: step up, steeply against gravity.
    if (groundFlag && k > -kKfCos45 && k < kKfCos45)
      e = SVec_Normalized(SVec_MulAdd(KfHorizontal(e, g), g, -30.0f));

    // Positive when the motion still points into the surface; otherwise there is nothing to
    // remove.
    const float p = -SVec_Dot(e, nrm);
    if (p > 0.0f) {
      b->freeVelocity = SVec_MulAdd(b->freeVelocity, nrm, -SVec_Dot(b->freeVelocity, nrm));
      // A falling body whose free velocity has almost no part along gravity left after the contact
      // counts as landed.
      if (falling && !(b->flags & kBodySupportedByContact)) {
        const float along = SVec_Dot(b->freeVelocity, g);
        if (along >= 0.0f && along <= kKfLandedSpeed) {
          b->freeVelocity = Vec4{0, 0, 0, 0};
          b->flags |= kBodySupportedByContact;
        }
      }
      // The extra hundredth turns the direction slightly off the surface, so the next pass does
      // not hit it again at once: p = 0.6 leaves 0.006 pointing outwards.
      e = SVec_MulAdd(e, nrm, 1.01f * p);
      if ((b->flags & kBodyNoSteepClimb) && k < 0.0f && k > -kKfCos45 && !groundFlag && SVec_Dot(e, g) < 0.0f) {
        // Sliding would lift the body up a slope steeper than 45 degrees. The slide is undone and
        // the slope treated as an upright wall, using only the level part of its normal.
        e = SVec_MulAdd(e, nrm, -1.01f * p);
        const Vec4 side = KfHorizontal(nrm, g);
        const float lambda = SVec_Length(side);
        if (lambda <= 0.01f) break;
        const Vec4 wdir = SVec_Scale(side, 1.0f / lambda);
        e = SVec_MulAdd(e, wdir, -1.01f * SVec_Dot(e, wdir));
      }
    }
    const float le = SVec_Length(e);
    if (le < 0.00001f * s || !(le > 0.0f)) break;
    e = SVec_Scale(e, 1.0f / le);
    // Normally the length shrinks to the part that lies along the surface: meeting a wall at 45
    // degrees turns 0.2 into about 0.141, and a head-on hit leaves a hundredth. The flags keep the
    // full length, and so the speed, on slopes.
    const bool keep = (b->flags & kBodyKeepSlideLength) || (groundFlag && (b->options & kBodyOptionKeepGroundMotion));
    if (!keep) remaining *= le;
  }

  if (n > 0.0f) {
    // Brought back to a velocity per step at normal time: 0.05 moved in 2 steps at half scale
    // gives 0.05.
    b->linearVelocity = SVec_Scale(SVec_Sub(b->centre, b->previousCentre), 1.0f / n);
    if (s != 0.0f) b->linearVelocity = SVec_Scale(b->linearVelocity, 1.0f / s);
  }
  // A body that slid off another must go on falling, so support found in any pass is withdrawn.
  if (slid) {
    b->flags &= ~(kBodySupported | kBodySupportedByContact);
  } else if ((b->flags & kBodyTouched) && falling && !(b->flags & kBodySupportedByContact)) {
    // Uses the real displacement: a body that was falling but hardly sank has been stopped by
    // something below.
    const float along = SVec_Dot(b->linearVelocity, g);
    if (along >= 0.0f && along <= kKfLandedSpeed) {
      b->flags |= kBodySupportedByContact;
      b->freeVelocity = Vec4{0, 0, 0, 0};
    }
  }
  if (b->flags & kBodyTakesTurns)
    PhysicsBody_TurnToFit(b);
  else
    PhysicsBody_UpdateBounds(b, 0);
}

// Tilts the body in small turns towards the pose with more free room below, then applies its
// angular velocity for the frame. It refreshes the bounds itself, so callers need not.
void PhysicsBody_TurnToFit(PhysicsBody* b) {
  if (!b || !b->shape) return;
  const PhysicsWorld* w = Physics_World();
  const float n = w->stepsThisFrame;
  const float s = Physics_GetTimeScale();
  const Vec4 g = PhysicsBody_GetGravityDirection(b);
  Vec4 normal{0, 0, 0, 0};
  float d = KfGroundDistance(b, b->centre, b->rows, g, &normal);
  if (d < 0.025f) {
    if ((b->options & kBodyOptionContinuous) && d > 0.0f && d < 0.015f) PhysicsBody_NoteSupport(b, normal);
    // With n = 2 and s = 1 the turn is 0.01, or 0.1 with the character option.
    const float theta = n * ((b->options & kBodyOptionCharacter) ? 10.0f : 1.0f) * s * 0.005f;
    const float reducedZ = std::fmax(b->shape->halfExtents.z - 0.005f, 0.01f);
    bool turned = KfTryTurns(b, 0, theta, Vec3{0, 0, 0.5f * reducedZ}, g, &d);
    // The call stands before the || so that the second axis is tried even after the first one
    // turned. It starts from the turned pose and must beat the distance in d.
    turned = KfTryTurns(b, 2, theta, Vec3{0, 0, 0}, g, &d) || turned;
    // Once no turn gives more room, the larger turns end and later calls use the small angle.
    if (!turned) b->options &= ~kBodyOptionCharacter;
  }
  const Vec4 turn = SVec_Scale(b->angularVelocity, s * n);
  for (int k = 0; k < 3; ++k) b->rows[k] = SVec_Add(b->rows[k], SVec_Cross(turn, b->rows[k]));
  Matrix3_Orthonormalize(b->rows);
  // The spin has been used up for the whole frame; left in place, it would be applied again by the
  // next call.
  b->angularVelocity = Vec4{0, 0, 0, 0};
  PhysicsBody_UpdateBounds(b, 0);
  PhysicsBody_ApplyOrientationRules(b);
  PhysicsBody_UpdateWorldInertia(b);
}
