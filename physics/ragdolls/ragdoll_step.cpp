/*
 * Moves the pool's ragdolls one physics step ahead, on job workers when a job exists and otherwise
 * on the calling thread. RagdollJob_Start makes a work item per instance and hands over the list;
 * RagdollJob_Wait must follow before the next start, because it frees that list. An instance first
 * rides along with its carrier and is tested for sleep. If awake, its bones are integrated, swept
 * against the world and coupled at the joints, and its fastest impact goes out as an event. Bone
 * velocities are distances per step, not per second.
 */
#include <cmath>
#include <new>

#include "foundation/memory/heap.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/contacts/impact_events.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/ragdolls/ragdoll_math.h"
#include "physics/solver/solver_vec.h"
#include "physics/world/physics_job.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"

namespace {
constexpr float kRagdollStepRestDistanceSq = kRagdollRestDistance * kRagdollRestDistance;
constexpr float kRagdollCacheMargin = 0.1f;
constexpr float kRagdollSweptOffset = 1.0f / 3.0f;

// The work items of the current step's ragdoll pass.
PhysicsJobItem* g_ragdollWork = nullptr;
bool g_ragdollJobSubmitted = false;

// Takes p into the carrier's previous frame and back out through its current one. For a carrier
// that went from x = 0 to x = 1 without turning, a point at x = 3 lands at x = 4.
Vec4 RagdollStepCarry(const CarrierFrame* f, Vec4 p) {
  const Vec4 local = RagdollMath_Apply(f->inversePreviousRows, SVec_Sub(p, f->previousCentre));
  return SVec_Add(f->centre, RagdollMath_Apply(f->rows, local));
}

// The previous velocities are cleared too, since RagdollBone_Integrate blends from them when time
// is scaled and would bring old motion back after a wake-up.
void RagdollStepSleep(RagdollInstance* r) {
  r->flags |= kRagdollAsleep;
  const Vec4 zero{0, 0, 0, 0};
  for (uint32_t i = 0; i < r->boneCount; ++i) {
    RagdollBone& b = r->bones[i];
    b.linearVelocity = b.angularVelocity = b.previousLinearVelocity = b.previousAngularVelocity = zero;
  }
}

void RagdollStepPushImpact(RagdollInstance* r) {
  // RagdollInstance_Step resets the speed to zero, so a step without a recorded impact ends here.
  if (!(r->flags & (kRagdollReportWorld | kRagdollReportBodies)) || !(r->impact.speed > 0.0f)) return;
  ImpactEvent* e = ImpactEvent_Allocate();
  if (!e) return;
  const float h = Physics_World()->stepLength;
  e->point = r->impact.point;
  // Turns a velocity per step into one per second: 0.02 per step at a step length of 0.01 becomes
  // 2. A zero step length leaves it unscaled.
  e->relativeVelocity = h > 0.0f ? SVec_Scale(r->impact.velocity, 1.0f / h) : r->impact.velocity;
  e->normal = r->impact.normal;
  e->firstOwner = r->owner;
  // A zero other owner marks a world hit, as recorded by RagdollBone_CollideWorld; only then does
  // the event carry a material.
  if (r->impact.otherOwner != 0) {
    e->firstBodyId = -1;
    e->secondOwner = r->impact.otherOwner;
    e->secondBodyId = r->impact.otherId;
    e->extra = 0;
  } else {
    e->firstBodyId = r->impact.otherId;
    e->secondOwner = 0;
    e->secondBodyId = 0;
    e->extra = int32_t(r->impact.material);
  }
  ImpactEvent_Push(e);
}
}  // namespace

// The centre is passed in, not read from the bone, so that a caller can place the shape at the
// start or the end of the step.
ConvexProxyBone RagdollBone_Proxy(const RagdollBone* b, Vec4 centre) {
  ConvexProxyBone p;
  p.centre = centre;
  p.axis = b->rows[2];
  p.radius = b->def->halfExtents.x;
  p.length = b->def->halfExtents.z;
  p.capsule = b->def->boxFlag ? 1 : 0;
  return p;
}

// Updates velocity first and then moves by the new velocity. Gravity is scaled by h * h because
// velocities are per step: 9.81 at h = 0.01 adds 0.000981 a step.
void RagdollBone_Integrate(RagdollBone* b) {
  const PhysicsWorld* w = Physics_World();
  const float h = w->stepLength;
  const float s = Physics_GetTimeScale();
  const float gs = h * h * w->gravityMagnitude * s;
  const Vec4 g = SVec_Scale(w->gravityDirection, gs);
  // Only the share s of the change since the last integration is kept in scaled time. With a
  // previous velocity of 0, a current one of 0.1 and s = 0.5, the bone goes on with 0.05.
  if (s != 1.0f && !(b->flags & kRagdollBoneFullVelocity)) {
    b->linearVelocity = SVec_MulAdd(b->previousLinearVelocity, SVec_Sub(b->linearVelocity, b->previousLinearVelocity), s);
    b->angularVelocity =
        SVec_MulAdd(b->previousAngularVelocity, SVec_Sub(b->angularVelocity, b->previousAngularVelocity), s);
  }
  // Raising the base to the power s makes two steps at half scale damp like one full step. The
  // power is computed again only when the scale has changed.
  if (std::fabs(s - b->dampingPower) > 1e-5f) {
    b->dampingPower = s;
    b->dampingFactor = std::pow(b->dampingBase, s);
  }
  b->linearVelocity = SVec_Add(SVec_Scale(b->linearVelocity, b->dampingFactor), g);
  b->angularVelocity = SVec_Scale(b->angularVelocity, b->dampingFactor);
  const float vl = SVec_Length(b->linearVelocity);
  // Too fast a linear motion is shortened and keeps its direction, while too fast a spin is
  // stopped outright.
  if (vl > kRagdollMaxLinear) b->linearVelocity = SVec_Scale(b->linearVelocity, kRagdollMaxLinear / vl);
  if (SVec_Length(b->angularVelocity) > kRagdollMaxAngular) b->angularVelocity = Vec4{0, 0, 0, 0};
  b->previousLinearVelocity = b->linearVelocity;
  b->previousAngularVelocity = b->angularVelocity;
  // Must be stored before the move: the world sweep starts here, and the next step's rest test
  // measures from here.
  b->previousPosition = b->position;
  b->position = SVec_MulAdd(b->position, b->linearVelocity, s);
  const Vec4 turn = SVec_Scale(b->angularVelocity, s);
  // Adding the cross product is a first-order turn that stretches the rows slightly (a turn of 0.1
  // makes a unit row about 1.005 long), hence the orthonormalization after it.
  for (int k = 0; k < 3; ++k) b->rows[k] = SVec_Add(b->rows[k], SVec_Cross(turn, b->rows[k]));
  Matrix3_Orthonormalize(b->rows);
  RagdollBone_UpdateInertia(b);
  RagdollBone_UpdateBox(b);
}

// Handles the cached triangles one after another. A hit corrects the position at once, so the
// following triangles are swept against the corrected motion.
void RagdollBone_CollideWorld(RagdollBone* b, RagdollInstance* r) {
  if ((b->flags & kRagdollBoneNoWorld) || (r->flags & kRagdollNoWorld)) return;
  OverlapCache_Update(&b->overlapCache, b->box, kRagdollCacheMargin);
  const WorldCollision* wc = WorldCollision_Get();
  for (const OverlapTriangleNode* t = b->overlapCache.triangles; t; t = t->next) {
    Vec4 tri[3];
    if (!WorldCollision_GetTriangle(tri, t->triangleId)) continue;
    // Two triangles share a record: ids 6 and 7 both belong to record 3.
    const uint32_t record = t->triangleId >> 1;
    if (record >= wc->recordCount) continue;
    ConvexProxy bone, triangle;
    ConvexProxy_FromBone(&bone, RagdollBone_Proxy(b, b->previousPosition));
    bone.start = b->previousPosition;
    bone.end = b->position;
    ConvexProxy_FromTriangle(&triangle, tri[0], tri[1], tri[2]);
    Vec4 hitNormal;
    float fraction = 0.0f, depth = 0.0f;
    if (!Mpr_SweepTime(bone, triangle, &hitNormal, &fraction, &depth)) continue;
    Vec3 tn;
    if (!WorldCollision_TriangleNormal(t->triangleId, &tn)) continue;
    Vec4 n{tn.x, tn.y, tn.z, 0.0f};
    const bool doubleSided = (WorldCollision_SurfaceFlags(wc->records[record]) & kSurfaceDoubleSided) != 0;
    // A double-sided triangle pushes towards the side that was hit, so its normal is flipped when
    // it disagrees with the sweep's.
    if (doubleSided && SVec_Dot(n, hitNormal) < 0.0f) n = SVec_Neg(n);
    const Vec4 motion = SVec_Sub(b->position, b->previousPosition);
    const float along = SVec_Dot(motion, n);
    float offset = kRagdollSweptOffset;
    // The fraction is the part of the motion left after the hit. A motion of 0.1 straight into the
    // triangle with 0.25 left is taken back by 0.025; motion along the surface is kept.
    if (along < 1e-5f) {
      b->position = SVec_MulAdd(b->position, n, -along * fraction);
      offset = 0.0f;
    }
    ConvexProxy at;
    ConvexProxy_FromBone(&at, RagdollBone_Proxy(b, b->position));
    Vec4 point;
    ConvexProxy_Support(at, &point, n, false);
    ContactManifold_Store(&b->manifolds, b->position, point, n, offset);
    if (r->flags & kRagdollReportWorld) {
      const float speed = -SVec_Dot(b->linearVelocity, n);
      // The record belongs to the whole instance, so the fastest approach among all its bones and
      // triangles wins.
      if (speed > r->impact.speed) {
        r->impact.speed = speed;
        r->impact.velocity = b->linearVelocity;
        r->impact.point = point;
        r->impact.normal = n;
        r->impact.otherOwner = 0;
        r->impact.otherId = -1;
        r->impact.material = wc->records[record].materialId;
      }
    }
  }
}

void RagdollInstance_Step(RagdollInstance* r) {
  const PhysicsWorld* w = Physics_World();
  const float h = w->stepLength;
  const float s = Physics_GetTimeScale();
  r->island = nullptr;
  r->impact.speed = 0.0f;
  // The carrier frame holds a whole frame's motion, so applying it in later steps would repeat it.
  // Both positions are carried, which keeps the ride out of the rest test. A sleeping ragdoll
  // keeps its carrier; an awake one gives its use back.
  if (r->carrier && w->firstStepOfFrame) {
    CarrierFrame* f = r->carrier;
    for (uint32_t i = 0; i < r->boneCount; ++i) {
      RagdollBone& b = r->bones[i];
      b.position = RagdollStepCarry(f, b.position);
      b.previousPosition = RagdollStepCarry(f, b.previousPosition);
      Matrix3_CarryThroughFrame(f, b.rows);
      RagdollBone_UpdateInertia(&b);
      RagdollBone_UpdateBox(&b);
    }
    if (!(r->flags & kRagdollAsleep)) {
      CarrierFrame_DropUse(f);
      r->carrier = nullptr;
    }
  }
  if (!(r->flags & kRagdollAsleep)) {
    // Long unbroken contact puts the ragdoll to sleep even while its bones still move.
    if (r->contactTime > kRagdollContactSleep) {
      RagdollStepSleep(r);
    } else {
      bool moved = false;
      // Bones move by velocity times s, so the squared limit shrinks with s * s. At s = 0 the
      // limit is 0, any bone passes as moved, and no rest time builds up.
      const float limit = kRagdollStepRestDistanceSq * s * s;
      for (uint32_t i = 0; i < r->boneCount && !moved; ++i)
        moved = SVec_LengthSq(SVec_Sub(r->bones[i].position, r->bones[i].previousPosition)) >= limit;
      if (moved) {
        r->restTime = 0.0f;
      } else {
        r->restTime += h * s;
        if (r->restTime > kRagdollRestDelay) RagdollStepSleep(r);
      }
    }
  }
  r->age += h;
  r->blendTime += h * s;
  BodyList_Free(&r->touching);
  if (!(r->flags & kRagdollAsleep)) {
    bool contact = (r->flags & kRagdollTouchedBody) != 0;
    for (uint32_t i = 0; i < r->boneCount; ++i) {
      RagdollBone* b = &r->bones[i];
      // The old contacts must go before RagdollBone_CollideWorld stores this step's.
      ContactManifold_FreeList(&b->manifolds);
      RagdollBone_Integrate(b);
      RagdollBone_CollideWorld(b, r);
      // Pending impulses join both velocities, so their difference stays the same and the
      // time-scale blend does not shrink them. They come after the move and act on the position
      // from the next integration on.
      b->linearVelocity = SVec_Add(b->linearVelocity, b->linearImpulse);
      b->previousLinearVelocity = SVec_Add(b->previousLinearVelocity, b->linearImpulse);
      b->angularVelocity = SVec_Add(b->angularVelocity, b->angularImpulse);
      b->previousAngularVelocity = SVec_Add(b->previousAngularVelocity, b->angularImpulse);
      b->linearImpulse = b->angularImpulse = Vec4{0, 0, 0, 0};
      if (b->manifolds) contact = true;
    }
    r->contactTime = contact ? r->contactTime + h : 0.0f;
    const RagdollDef* def = r->def;
    // Moves the two spins towards each other by equal and opposite amounts, which keeps their sum.
    // With a coupling of 0.1, spins of 0 and 1 become 0.1 and 0.9.
    for (uint32_t j = 0; def && j < def->jointCount; ++j) {
      const RagdollJointDef& joint = def->joints[j];
      if (joint.boneA >= r->boneCount || joint.boneB >= r->boneCount) continue;
      RagdollBone& a = r->bones[joint.boneA];
      RagdollBone& b = r->bones[joint.boneB];
      const Vec4 d = SVec_Scale(SVec_Sub(b.angularVelocity, a.angularVelocity), kRagdollJointCoupling);
      a.angularVelocity = SVec_Add(a.angularVelocity, d);
      b.angularVelocity = SVec_Sub(b.angularVelocity, d);
    }
  }
  RagdollStepPushImpact(r);
  // Rebuilt for sleeping ragdolls as well, since a carrier may have moved their bones.
  r->box = Aabb_Empty();
  for (uint32_t i = 0; i < r->boneCount; ++i) Aabb_AddBox(&r->box, r->bones[i].box);
}

// ---- the job ------------------------------------------------------------------

void RagdollJob_Construct() {
  PhysicsWorld* w = Physics_World();
  // Deleting first lets a repeated call replace the job instead of leaking it.
  RagdollJob_Delete();
  w->ragdollJob = PhysicsJob_Create(kPhysicsJobItemList, &RagdollJob_Run);
}

void RagdollJob_Run(void* item, void*) {
  RagdollInstance_Step(static_cast<RagdollInstance*>(static_cast<PhysicsJobItem*>(item)->item));
}

void RagdollJob_Delete() {
  PhysicsWorld* w = Physics_World();
  PhysicsJob_Destroy(w->ragdollJob);
  w->ragdollJob = nullptr;
}

void RagdollJob_Create() { RagdollJob_Construct(); }
void RagdollJob_Destroy() { RagdollJob_Delete(); }

void RagdollJob_Start() {
  g_ragdollWork = nullptr;
  g_ragdollJobSubmitted = false;
  // Items in pool order: the list is built back to front.
  PhysicsJobItem** tail = &g_ragdollWork;
  RagdollPool_Walk(
      [](RagdollInstance* r, void* c) {
        // c points at the address of the link to fill next. Writing the item there and moving on
        // to its own link appends in pool order.
        PhysicsJobItem*** tailp = static_cast<PhysicsJobItem***>(c);
        PhysicsJobItem* item = static_cast<PhysicsJobItem*>(Heap_Alloc(sizeof(PhysicsJobItem)));
        if (!item) {
          // Without a work item the instance still steps, on this thread.
          RagdollInstance_Step(r);
          return;
        }
        item->item = r;
        item->next = nullptr;
        **tailp = item;
        *tailp = &item->next;
      },
      &tail);
  PhysicsWorld* w = Physics_World();
  if (!g_ragdollWork) return;
  // The items are run here, and the submitted flag stays false so that RagdollJob_Wait only frees
  // them.
  if (!w->ragdollJob) {
    for (PhysicsJobItem* i = g_ragdollWork; i; i = i->next) RagdollJob_Run(i, i->next);
    return;
  }
  PhysicsJob_Submit(w->ragdollJob, g_ragdollWork);
  g_ragdollJobSubmitted = true;
}

void RagdollJob_Wait() {
  // Workers read the items, so the wait has to come before the frees.
  if (g_ragdollJobSubmitted) PhysicsJob_Wait(Physics_World()->ragdollJob);
  g_ragdollJobSubmitted = false;
  PhysicsJobItem* i = g_ragdollWork;
  while (i) {
    PhysicsJobItem* next = i->next;
    Heap_Free(i);
    i = next;
  }
  g_ragdollWork = nullptr;
}
