/*
 * Tests a pair of bodies for contact and passes on what it finds. Narrowphase_TestPair picks the
 * box, convex or mesh test by shape kind; each test finds a normal, gathers contact points, and
 * calls Narrowphase_ReportContacts and then Narrowphase_ApplyContactEffects. The first feeds the
 * solver workspace and the impact events, the second the wake, touch and support state. The normal
 * points from the second body passed to these calls towards the first. The tests may also move the
 * bodies' centres, so the order of moving, measuring and reporting matters.
 */
#include "physics/contacts/narrowphase_pair.h"

#include <cmath>

#include "foundation/time/clock.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_pairs.h"
#include "physics/bodies/body_integration.h"
#include "physics/contacts/body_touch.h"
#include "physics/contacts/impact_events.h"
#include "physics/contacts/shared_effects.h"
#include "physics/contacts/world_contacts.h"
#include "physics/narrow/contact_features.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/narrow/mesh_body.h"
#include "physics/solver/solver_vec.h"
#include "physics/solver/solver_workspace.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
constexpr uint32_t kPairReportImpacts = 0x20000;
constexpr float kPairKeyframedDepth = 0.001f;

bool PairBoxesOverlap(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY && a.minZ <= b.maxZ &&
         a.maxZ >= b.minZ;
}

// Both bodies need this option before a contact moves them or reaches the solver; without it the
// contact still causes impact events and contact effects.
bool PairResponds(const PhysicsBody* b) { return (b->options & kBodyOptionResponse) != 0; }
bool PairMovable(const PhysicsBody* b) { return !(b->flags & (kBodyStatic | kBodyKinematic | kBodyKeyframed)); }
Vec4 PairMotion(const PhysicsBody* b) { return SVec_Sub(b->centre, b->previousCentre); }

float PairSmallestHalfExtent(const PhysicsBody* b) {
  const Vec3 h = b->shape->halfExtents;
  return std::fmin(h.x, std::fmin(h.y, h.z));
}

float PairHalfExtent(const PhysicsBody* b, int k) { return Vec3_Get(b->shape->halfExtents, k); }

// Takes the body back by `part` of its motion of this step.
void PairMoveBack(PhysicsBody* b, float part) {
  // A part of 0.25 leaves the body three quarters along its step. The previous centre stays, so a
  // second call takes its part of the motion that is left.
  if (PairMovable(b)) b->centre = SVec_MulAdd(b->centre, PairMotion(b), -part);
}

// A keyframed body's share of the depth along `push` (unit, away from the
// other body).
void PairPushKeyframed(PhysicsBody* b, const BodyPairEntry* pair, Vec4 push, float depth) {
  if (!(b->flags & kBodyKeyframed)) return;
  // Inverse mass times reducedMass is the body's share: inverse masses 1 and 1 give 1 * 0.5, half
  // the depth each. The cap keeps a single push shorter than the body's thinnest half extent.
  const float d = std::fmin(PhysicsBody_InverseMass(b) * pair->reducedMass * (depth + kPairKeyframedDepth),
                            0.9f * PairSmallestHalfExtent(b));
  const Vec4 p = SVec_Scale(push, d);
  PhysicsBody_PushOut(b, p, nullptr, 0);
}

bool PairBoxTest(BodyPairEntry* pair, PhysicsBody* a, PhysicsBody* b) {
  float t = 0.0f, depth = 0.0f;
  Vec4 n;
  if (!Narrowphase_SweptBoxAxes(a, b, &t, &n, &depth)) return false;
  Vec4 pa[kContactFeatureMaxPoints], pb[kContactFeatureMaxPoints];
  const uint32_t count = ContactFeatures_BodyBody(pa, pb, a, b, n);
  if (!count) return false;
  float reported = 0.0f;
  if (t == 0.0f) reported = depth + (((a->flags | b->flags) & kBodyKeyframed) ? kPairKeyframedDepth : 0.0f);
  // Reported before the bodies are moved back, because the solver offsets are taken from the
  // centres that the points were gathered at.
  Narrowphase_ReportContacts(pair, a, b, pa, pb, count, n, reported);
  if (PairResponds(a) && PairResponds(b)) {
    // A time of 1 means the boxes meet just as the step ends: the contact has been reported, but
    // there is no motion to undo and no effects are applied.
    if (t >= 1.0f) return false;
    if (t > 0.0f) {
      // With t = 0.25 the last 0.75 of each motion is undone, which puts the boxes where they
      // first met.
      PairMoveBack(a, 1.0f - t);
      PairMoveBack(b, 1.0f - t);
    }
  }
  Narrowphase_ApplyContactEffects(a, b, n);
  return true;
}

bool PairConvexTest(BodyPairEntry* pair, PhysicsBody* a, PhysicsBody* b) {
  const bool respond = PairResponds(a) && PairResponds(b);
  // Relative motion beyond this could carry the thinner body through the other between two steps,
  // so such pairs are swept first. Slower pairs get the overlap test alone.
  const float limit = 0.9f * std::fmin(PairSmallestHalfExtent(a), PairSmallestHalfExtent(b));
  const Vec4 relative = SVec_Sub(PairMotion(b), PairMotion(a));
  bool found = false;
  Vec4 n{0, 0, 0, 0};
  float depth = 0.0f;
  if (SVec_Length(relative) > limit) {
    ConvexProxy pa, pb;
    ConvexProxy_FromBody(&pa, a, a->previousCentre, a->centre);
    ConvexProxy_FromBody(&pb, b, b->previousCentre, b->centre);
    float fraction = 0.0f;
    if (!Mpr_SweepTime(pa, pb, &n, &fraction, &depth)) return false;
    found = true;
    // A positive dot means the bodies are closing along n. Bodies moving apart are left where they
    // are. The fraction is itself the part of the motion to undo, unlike the box test's time,
    // which is passed as 1 - t.
    if (respond && SVec_Dot(n, relative) > -1e-5f) {
      PairMoveBack(a, fraction);
      PairMoveBack(b, fraction);
    }
  }
  // The proxies are built anew because the sweep may have moved the centres. An overlap found here
  // replaces the sweep's normal and depth.
  ConvexProxy pa, pb;
  ConvexProxy_FromBody(&pa, a, a->centre, a->centre);
  ConvexProxy_FromBody(&pb, b, b->centre, b->centre);
  Vec4 pn;
  float pd = 0.0f;
  if (Mpr_Penetration(pa, pb, &pn, &pd)) {
    found = true;
    n = pn;
    depth = pd;
    if (respond) {
      PairPushKeyframed(a, pair, n, depth);
      PairPushKeyframed(b, pair, SVec_Neg(n), depth);
    }
  }
  if (!found) return false;
  Vec4 ptsA[kContactFeatureMaxPoints], ptsB[kContactFeatureMaxPoints];
  uint32_t count = ContactFeatures_BodyBody(ptsA, ptsB, a, b, n);
  // Without matching features a single point per body stands in, its centre at worst, so a contact
  // that was found is still reported.
  if (!count) {
    Vec4 fa[4], fb[4];
    ptsA[0] = PhysicsBody_GetContactFeature(a, fa, n) ? fa[0] : a->centre;
    ptsB[0] = PhysicsBody_GetContactFeature(b, fb, SVec_Neg(n)) ? fb[0] : b->centre;
    count = 1;
  }
  Narrowphase_ReportContacts(pair, a, b, ptsA, ptsB, count, n, depth);
  Narrowphase_ApplyContactEffects(a, b, n);
  return true;
}

// One body's side of a contact's wake and keep-awake effects, worked out on
// a copy of its flags and rest time: a body that several island jobs share
// (static, kinematic) is only read during the solves and gets its effects
// queued, while an island's own body is written at once.
struct PairSide {
  PhysicsBody* body;
  uint32_t flags;
  float restTime;
  // Set when the copy was woken; the body itself sleeps on until PairCommit.
  bool wake;
};

PairSide PairSideOf(PhysicsBody* b) { return PairSide{b, b->flags, b->restTime, false}; }

// Wakes a sleeping body touched by one that is neither asleep nor at rest.
void PairWake(PairSide* side, const PairSide& other) {
  if ((side->flags & kBodyAsleep) && !(other.flags & (kBodyAsleep | kBodyAtRest)) && !(side->flags & kBodyStatic)) {
    side->wake = true;
    side->flags &= ~kBodyAsleep;
    side->restTime = 0.0f;
  }
}

// A static neighbour is passed over, as otherwise one with a short rest time would keep whatever
// lies on it awake. A neighbour already kept awake passes that on, so wakefulness spreads through
// touching bodies.
void PairKeepAwake(PairSide* side, const PairSide& other) {
  if (other.flags & kBodyStatic) return;
  if (other.body->carrier || (other.flags & kBodyKeptAwake) || other.restTime < 0.75f) side->flags |= kBodyKeptAwake;
}

// Writes one side's wake, keep-awake flag and touch note of `other`.
void PairCommit(const PairSide& side, const PhysicsBody* other) {
  PhysicsBody* b = side.body;
  // Holds the keep-awake flag if the body lacks it, else 0, so flags changed on the copy for other
  // reasons are not written back.
  const uint32_t kept = side.flags & kBodyKeptAwake & ~b->flags;
  if (SharedEffects_Deferring() && SharedEffects_IslandShared(b)) {
    if (side.wake) SharedEffects_QueueWake(b);
    SharedEffects_QueueFlags(b, kept);
    SharedEffects_QueueTouch(b, other);
    return;
  }
  if (side.wake) PhysicsBody_Wake(b);
  b->flags |= kept;
  PhysicsBody_NoteTouch(b, other);
}

// The body rests on `support` along n (n against the body's gravity).
void PairSupport(PhysicsBody* body, const PhysicsBody* support, Vec4 n) {
  if (body->flags & (kBodyStatic | kBodyKinematic)) return;
  body->flags |= kBodySupported | kBodySupportedByContact;
  // A free velocity pointing into the support is emptied.
  if (SVec_Dot(body->freeVelocity, n) < 0.0f) body->freeVelocity = Vec4{0, 0, 0, 0};
  // The body joins the frame of a support that owns one, unless it owns a frame itself. Comparing
  // the carriers first keeps the use count from growing with each further contact, and the old
  // frame's use is dropped before the new one is added.
  if ((support->flags & kBodyOwnsCarrier) && support->carrier && !(body->flags & kBodyOwnsCarrier) &&
      body->carrier != support->carrier) {
    if (body->carrier) CarrierFrame_DropUse(body->carrier);
    body->carrier = support->carrier;
    CarrierFrame_AddUse(support->carrier);
  }
}
// A convex body against the triangles of a mesh body, in the mesh's quad
// order: the first triangle in contact gives the contact.
bool PairMeshTest(BodyPairEntry* pair, PhysicsBody* mesh, PhysicsBody* body) {
  const bool respond = PairResponds(mesh) && PairResponds(body);
  const float limit = 0.9f * std::fmin(PairSmallestHalfExtent(mesh), PairSmallestHalfExtent(body));
  // The mesh's motion seen from the body: a triangle facing along it is
  // moving into the body.
  const Vec4 relative = SVec_Sub(PairMotion(mesh), PairMotion(body));
  const bool fast = SVec_Length(relative) > limit;
  const uint32_t slots = MeshBody_TriangleSlots(mesh);
  for (uint32_t i = 0; i < slots; ++i) {
    Vec4 tri[3];
    uint16_t flags = 0;
    if (!MeshBody_Triangle(mesh, i, tri, &flags)) continue;
    ConvexProxy triangle;
    ConvexProxy_FromTriangle(&triangle, tri[0], tri[1], tri[2]);
    bool found = false;
    Vec4 n{0, 0, 0, 0};
    float depth = 0.0f;
    // Unlike in the convex test, a sweep that finds nothing does not end the matter: the overlap
    // test below still runs for this triangle.
    if (fast && SVec_Dot(MeshBody_TriangleNormal(tri), relative) > 0.001f) {
      // The body's motion relative to the mesh, ending where it stands.
      ConvexProxy swept;
      ConvexProxy_FromBody(&swept, body, SVec_Add(body->centre, relative), body->centre);
      float fraction = 0.0f;
      if (Mpr_SweepTime(swept, triangle, &n, &fraction, &depth)) {
        found = true;
        if (respond) {
          PairMoveBack(body, fraction);
          PairMoveBack(mesh, fraction);
        }
      }
    }
    ConvexProxy at;
    ConvexProxy_FromBody(&at, body, body->centre, body->centre);
    Vec4 pn;
    float pd = 0.0f;
    if (Mpr_Penetration(at, triangle, &pn, &pd)) {
      found = true;
      n = pn;
      depth = pd;
      if (respond) {
        PairPushKeyframed(body, pair, n, depth);
        PairPushKeyframed(mesh, pair, SVec_Neg(n), depth);
      }
    }
    if (!found) continue;
    n = SVec_Normalized(n);
    Vec4 onBody[kContactFeatureMaxPoints], onMesh[kContactFeatureMaxPoints];
    uint32_t count = ContactFeatures_BodyTriangle(onBody, onMesh, body, tri, n);
    if (!count) {
      Vec4 f[4];
      onBody[0] = PhysicsBody_GetContactFeature(body, f, n) ? f[0] : body->centre;
      Vec4 tf[3];
      onMesh[0] = Triangle_SupportFeature(tri, tf, SVec_Neg(n)) ? tf[0] : tri[0];
      count = 1;
    }
    // The body goes first and the mesh second, whatever their order in the pair, to match the
    // direction of n.
    Narrowphase_ReportContacts(pair, body, mesh, onBody, onMesh, count, n, depth);
    Narrowphase_ApplyContactEffects(body, mesh, n);
    // Triangles in later slots are not tested, so the slot order decides which contact a body
    // lying across several of them gets.
    return true;
  }
  return false;
}
}  // namespace

// Separating-axis test of two moving boxes over one step, with time running from 0 to 1. Each axis
// gives the span of time in which the boxes overlap along it, and they touch if all spans share a
// moment. A late entry gives that time, its axis and depth 0; boxes not apart at the start give
// time 0 and the axis of least depth at the step's end. The outputs are written only when it
// returns true.
bool Narrowphase_SweptBoxAxes(const PhysicsBody* a, const PhysicsBody* b, float* timeOut, Vec4* normalOut,
                              float* depthOut) {
  Vec4 axes[15];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) axes[i * 3 + j] = SVec_Cross(a->rows[i], b->rows[j]);
  for (int i = 0; i < 3; ++i) {
    axes[9 + i] = a->rows[i];
    axes[12 + i] = b->rows[i];
  }
  const Vec4 prevDelta = SVec_Sub(b->previousCentre, a->previousCentre);
  const Vec4 delta = SVec_Sub(a->centre, b->centre);
  const Vec4 motion = SVec_Sub(PairMotion(b), PairMotion(a));
  float tEnter = 0.0f, tExit = 1.0f;
  int chosen = -1, smallest = -1;
  float depths[15];
  Vec4 units[15];
  for (int k = 0; k < 15; ++k) {
    depths[k] = 0.0f;
    Vec4 ax = axes[k];
    const float lsq = SVec_LengthSq(ax);
    // Nearly parallel edges have a cross product close to zero, which can't be normalized; the
    // face axes still cover that case. A skipped axis can't be chosen, so its unset unit vector is
    // never read.
    if (lsq < 0.001f) continue;
    ax = SVec_Scale(ax, 1.0f / std::sqrt(lsq));
    // Turned to point from b towards a as they stood at the start of the step, which gives the
    // returned normal its direction.
    if (SVec_Dot(ax, prevDelta) > 0.0f) ax = SVec_Neg(ax);
    units[k] = ax;
    const float d = SVec_Dot(ax, delta);
    float r1 = 0.0f, r2 = 0.0f;
    for (int r = 0; r < 3; ++r) {
      r1 += std::fabs(SVec_Dot(ax, a->rows[r])) * PairHalfExtent(a, r);
      r2 += std::fabs(SVec_Dot(ax, b->rows[r])) * PairHalfExtent(b, r);
    }
    const float m = SVec_Dot(ax, motion);
    const float lo = d - r1 - r2, hi = d + r1 + r2;
    // lo and hi are measured at the end of the step, and adding m gives their values at the start.
    // The boxes miss each other if they are apart on the same side at both ends.
    if (lo > std::fmax(-m, 0.0f) || hi < std::fmin(-m, 0.0f)) return false;
    // Without motion along the axis these values leave the shared span as it is.
    float t1 = 1.0f, t2 = 0.0f;
    if (std::fabs(m) > 1e-5f) {
      // A gap of 1 at the start and m = 4 give lo = -3, so t1 = (4 - 3) / 4 = 0.25: the gap closes
      // a quarter into the step.
      t1 = (m + lo) / m;
      t2 = (m + hi) / m;
    }
    tExit = std::fmin(tExit, std::fmax(t1, t2));
    // Compared before tEnter is raised, so chosen stays the axis that closed last; on a tie the
    // earlier axis is kept.
    if (std::fmin(t1, t2) > tEnter) chosen = k;
    tEnter = std::fmax(tEnter, std::fmin(t1, t2));
    if (tExit < tEnter) return false;
    depths[k] = std::fmin(-lo, hi);
    if (smallest < 0 || depths[k] < depths[smallest]) smallest = k;
  }
  if (tEnter > 0.0f && chosen >= 0) {
    *timeOut = tEnter;
    *normalOut = units[chosen];
    *depthOut = 0.0f;
    return true;
  }
  if (smallest < 0 || depths[smallest] <= 0.0f) return false;
  *timeOut = 0.0f;
  *normalOut = units[smallest];
  *depthOut = depths[smallest];
  return true;
}

// Returns true when the chosen test found no contact or the pair can't be tested, and false on a
// contact or when both bodies sleep. Callers must not read true as a hit.
bool Narrowphase_TestPair(BodyPairEntry* pair, SolverWorkspace* ws) {
  // Stored before any test runs, because Narrowphase_ReportContacts takes the workspace from the
  // pair.
  pair->workspace = ws;
  PhysicsBody* a = pair->first;
  PhysicsBody* b = pair->second;
  if ((a->flags & kBodyAsleep) && (b->flags & kBodyAsleep)) return false;
  if (a->flags & kBodyDisabled) return true;
  if ((b->flags & kBodyDisabled) || !PairBoxesOverlap(a->box, b->box)) return true;
  if (!a->shape || !b->shape) return true;
  if ((a->shapeKind == 3 && !a->shape->mesh) || (b->shapeKind == 3 && !b->shape->mesh)) return true;
  if (a->shapeKind != 3 && b->shapeKind != 3) {
    // Two kind-0 bodies use the box test unless one is keyframed: the push for keyframed bodies is
    // made in the convex test, not in the box test.
    const bool convex = a->shapeKind != 0 || b->shapeKind != 0 || ((a->flags | b->flags) & kBodyKeyframed);
    return !(convex ? PairConvexTest(pair, a, b) : PairBoxTest(pair, a, b));
  }
  // The kind-3 body is the mesh side (the first when both are).
  return a->shapeKind == 3 ? !PairMeshTest(pair, a, b) : !PairMeshTest(pair, b, a);
}

void Narrowphase_ReportContacts(BodyPairEntry* pair, PhysicsBody* a, PhysicsBody* b, const Vec4* pa, const Vec4* pb,
                                uint32_t count, Vec4 n, float depth) {
  SolverWorkspace* ws = pair->workspace;
  // With no workspace the solver part is skipped, but impact events are still made.
  if (ws && PairResponds(a) && PairResponds(b)) {
    SolverBody* sa = SolverWorkspace_FindOrAddBody(ws, a, false);
    SolverBody* sb = SolverWorkspace_FindOrAddBody(ws, b, false);
    for (uint32_t i = 0; i < count; ++i)
      SolverWorkspace_AddBodyContact(ws, sa, SVec_Sub(pa[i], a->centre), sb, SVec_Sub(pb[i], b->centre), n, depth);
  }
  if (count == 0) return;
  const int32_t frame = int32_t(FrameClock_Get().frameCounter);
  // One event per pair and frame, however many steps the frame has. The frame is stored before the
  // allocation, so a failed one is not tried again until the next frame.
  if (pair->impactFrame == frame) return;
  const bool aReports = (a->flags & kPairReportImpacts) && !(a->flags & kBodyStatic);
  const bool bReports = (b->flags & kPairReportImpacts) && !(b->flags & kBodyStatic);
  if (!aReports && !bReports) return;
  pair->impactFrame = frame;
  ImpactEvent* e = ImpactEvent_Allocate();
  if (!e) return;
  Vec4 sum{0, 0, 0, 0};
  for (uint32_t i = 0; i < count; ++i) sum = SVec_Add(sum, SVec_Add(pa[i], pb[i]));
  const float h = Physics_World()->stepLength;
  // The sum holds a point from each body per contact: 2 contacts add up 4 points, and 0.5 / 2 =
  // 0.25 gives their mean.
  e->point = SVec_Scale(sum, 0.5f / float(count));
  e->relativeVelocity = SVec_Scale(SVec_Sub(a->linearVelocity, b->linearVelocity), h > 0.0f ? 1.0f / h : 0.0f);
  e->normal = n;
  e->firstOwner = a->owner;
  e->secondOwner = b->owner;
  e->firstBodyId = a->id;
  e->secondBodyId = b->id;
  e->extra = 0;
  ImpactEvent_Push(e);
}

void Narrowphase_ApplyContactEffects(PhysicsBody* a, PhysicsBody* b, Vec4 n) {
  // Both copies are taken before anything is written, so the outcome doesn't depend on which body
  // is committed first.
  PairSide sa = PairSideOf(a), sb = PairSideOf(b);
  PairWake(&sa, sb);
  PairWake(&sb, sa);
  // Runs after the wakes and uses their result: a body just woken has rest time 0, below 0.75, and
  // so keeps its neighbour awake too.
  PairKeepAwake(&sa, sb);
  PairKeepAwake(&sb, sa);
  PairCommit(sa, b);
  PairCommit(sb, a);
  // Each body is judged by its own gravity. With gravity (0, -1, 0) for both and n = (0, 1, 0),
  // the dot is -1, so a rests on b and the second test fails.
  if (SVec_Dot(n, PhysicsBody_GetGravityDirection(a)) < -kBodySupportCosine) PairSupport(a, b, n);
  if (SVec_Dot(n, PhysicsBody_GetGravityDirection(b)) > kBodySupportCosine) PairSupport(b, a, SVec_Neg(n));
}
