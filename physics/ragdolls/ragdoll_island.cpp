/*
 * Ragdoll side of the broadphase and of the island solve. The broadphase pass gathers nearby
 * bodies into each instance's touching list and joins the instance with them into islands. In the
 * solve, joints and penetrating shapes become workspace rows that address bones by index from
 * solverBoneBase, so the bones' solver bodies must be in the workspace before any row is added.
 * RagdollBone_SolverBody makes such a solver body from a bone, and RagdollBone_WriteBack carries
 * the solved result back. Contacts also wake sleepers, record the hardest impact and choose the
 * carrier a ragdoll rides on.
 */
#include <cmath>

#include "foundation/memory/heap.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/contacts/shared_effects.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/solver/solver_vec.h"
#include "physics/solver/solver_workspace.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
// Bounds are inclusive, so boxes that merely share a face overlap: a.maxX = 1 against b.minX = 1
// passes.
bool RagdollIslandBoxesOverlap(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY && a.minZ <= b.maxZ &&
         a.maxZ >= b.minZ;
}

bool RagdollIslandStaticOrKinematic(const PhysicsBody* b) { return (b->flags & (kBodyStatic | kBodyKinematic)) != 0; }

// Linear search of the carrier list; null when no frame has this body as its carrier.
CarrierFrame* RagdollIslandFrameOf(const PhysicsBody* body) {
  for (CarrierFrame* f = CarrierFrame_List(); f; f = f->next)
    if (f->carrier == body) return f;
  return nullptr;
}

// The contact point between two shapes: the middle of their deepest points
// along the normal (from B toward A).
Vec4 RagdollIslandContactPoint(const ConvexProxy& a, const ConvexProxy& b, Vec4 n) {
  Vec4 pa, pb;
  ConvexProxy_Support(a, &pa, n, false);
  ConvexProxy_Support(b, &pb, SVec_Neg(n), false);
  return SVec_Scale(SVec_Add(pa, pb), 0.5f);
}

// Maps a bone index to its solver body, as base plus index. With solverBoneBase 12 and
// solverBoneCount 8, bone 3 is body 15 and bone 8 gives null. Callers must handle null, which
// means the bone takes no part in this solve.
SolverBody* RagdollIslandBoneSolver(RagdollInstance* r, SolverWorkspace* ws, uint32_t bone) {
  if (bone >= r->solverBoneCount || r->solverBoneBase + bone >= ws->bodyCount) return nullptr;
  return &ws->bodies[r->solverBoneBase + bone];
}

// The solver body of a body already in the workspace, else null.
SolverBody* RagdollIslandBodySolver(SolverWorkspace* ws, PhysicsBody* body) {
  SolverBody* s = SolverWorkspace_FindOrAddBody(ws, body, false);
  return s && s->source == body ? s : nullptr;
}
}  // namespace

// ---- broadphase ---------------------------------------------------------------------

bool RagdollInstance_IgnoresBody(const RagdollInstance* r, const PhysicsBody* b) {
  if (b->id == r->ignoredBodyId) return true;
  // Filtering is mutual: each side's categories must meet the other side's mask. A body of
  // category 0x4 against a ragdoll mask of 0x3 gives 0 and is ignored, whatever the body's own
  // mask accepts.
  if ((b->collisionCategories & r->collisionMask) == 0) return true;
  if ((b->collisionMask & r->collisionCategories) == 0) return true;
  if ((r->flags & kRagdollNoKeyframed) && (b->flags & kBodyKeyframed)) return true;
  if ((r->flags & kRagdollNoStatic) && (b->flags & kBodyStatic)) return true;
  if ((r->flags & kRagdollNoKinematic) && (b->flags & kBodyKinematic)) return true;
  // Dynamic means neither static nor kinematic, so a keyframed body without those two flags is
  // also dropped here.
  if ((r->flags & kRagdollNoDynamic) && !RagdollIslandStaticOrKinematic(b)) return true;
  return false;
}

// Keeps the list ascending by the low 32 bits of the instance address. r->island is set only once
// the node exists, so a failed allocation returns false and leaves the previous island pointer in
// place.
bool PhysicsIsland_AddRagdoll(PhysicsIsland* island, RagdollInstance* r) {
  const uint32_t key = uint32_t(uintptr_t(r));
  PhysicsIslandRagdollNode** link = &island->ragdolls;
  while (*link && uint32_t(uintptr_t((*link)->ragdoll)) < key) link = &(*link)->next;
  if (*link && (*link)->ragdoll == r) {
    r->island = island;
    return true;
  }
  PhysicsIslandRagdollNode* n =
      static_cast<PhysicsIslandRagdollNode*>(PhysicsIsland_AllocateNode(sizeof(PhysicsIslandRagdollNode)));
  if (!n) return false;
  n->ragdoll = r;
  n->next = *link;
  *link = n;
  r->island = island;
  return true;
}

// Puts ragdoll and body in one island, creating, extending or merging as needed. Static and
// kinematic bodies are not added here, so two ragdolls lying on one floor that has no island are
// not tied together through it.
void RagdollInstance_JoinIsland(RagdollInstance* r, PhysicsBody* b) {
  const bool bodyOut = RagdollIslandStaticOrKinematic(b);
  if (!r->island && !b->island) {
    PhysicsIsland* island = PhysicsIsland_Create();
    if (!island || !PhysicsIsland_AddRagdoll(island, r)) return;
    if (!bodyOut) PhysicsIsland_AddBody(island, b);
  } else if (!r->island) {
    PhysicsIsland_AddRagdoll(b->island, r);
  } else if (!b->island) {
    if (!bodyOut) PhysicsIsland_AddBody(r->island, b);
  } else if (r->island != b->island) {
    // Both already belong to different islands, which must be solved as one now that this pair
    // links them.
    PhysicsIsland_Merge(r->island, b->island);
  }
}

void BroadphaseGrid_CollectForRagdoll(BroadphaseGrid* grid, RagdollInstance* r, const Aabb& box) {
  struct Context {
    RagdollInstance* ragdoll;
    const Aabb* box;
  } context{r, &box};
  // The visitor captures nothing, so the ragdoll and the box reach it through the context pointer.
  // The context lives on this stack frame and is valid only during the visit.
  BroadphaseGrid_Visit(
      grid, box,
      [](BroadphaseEntry* e, void* c) {
        const Context* ctx = static_cast<const Context*>(c);
        PhysicsBody* b = e->body;
        // The grid entry is only a candidate: the body's own box must overlap before it may join
        // the island or the touching list.
        if (RagdollInstance_IgnoresBody(ctx->ragdoll, b) || !RagdollIslandBoxesOverlap(*ctx->box, b->box))
          return false;
        RagdollInstance_JoinIsland(ctx->ragdoll, b);
        BodyList_Add(&ctx->ragdoll->touching, b);
        return false;
      },
      &context);
}

// Refills the array from the start but keeps its capacity, so one array can serve many queries
// without allocating again. It tests poseBox, not the box used by the broadphase pass.
void RagdollPool_CollectInBox(RagdollPtrArray* array, const Aabb& box) {
  array->count = 0;
  struct Context {
    RagdollPtrArray* array;
    const Aabb* box;
  } context{array, &box};
  RagdollPool_Walk(
      [](RagdollInstance* r, void* c) {
        Context* ctx = static_cast<Context*>(c);
        if (!RagdollIslandBoxesOverlap(r->poseBox, *ctx->box)) return;
        RagdollPtrArray* a = ctx->array;
        if (a->count == a->capacity) {
          const uint32_t capacity = a->capacity + 10;
          auto** items = static_cast<RagdollInstance**>(Heap_Alloc(sizeof(RagdollInstance*) * capacity));
          // Without memory to grow, this instance is left out and the entries already collected
          // stay valid.
          if (!items) return;
          for (uint32_t i = 0; i < a->count; ++i) items[i] = a->items[i];
          Heap_Free(a->items);
          a->items = items;
          a->capacity = capacity;
        }
        a->items[a->count++] = r;
      },
      &context);
}

// Frees the pointer array only, not the instances it names, and resets it so that it can be filled
// again.
void RagdollPtrArray_Free(RagdollPtrArray* array) {
  Heap_Free(array->items);
  array->items = nullptr;
  array->count = array->capacity = 0;
}

// Runs the grid queries, gives lone ragdolls an island and checks sleepers for a changed
// surrounding. The per-class flags are tested here as well as in RagdollInstance_IgnoresBody,
// which saves walking a whole grid for nothing.
void Ragdolls_BroadphasePass() {
  RagdollPool_Walk(
      [](RagdollInstance* r, void*) {
        if (!(r->flags & kRagdollNoStatic))
          BroadphaseGrid_CollectForRagdoll(Broadphase_Grid(kBroadphaseStatic), r, r->box);
        if (!(r->flags & kRagdollNoKinematic))
          BroadphaseGrid_CollectForRagdoll(Broadphase_Grid(kBroadphaseKinematic), r, r->box);
        if (!(r->flags & kRagdollNoDynamic))
          BroadphaseGrid_CollectForRagdoll(Broadphase_Grid(kBroadphaseDynamic), r, r->box);
        // Must follow the three queries, since these may already have assigned an island. An awake
        // ragdoll that met nothing still needs one for its joints to be solved.
        if (!r->island && !(r->flags & kRagdollAsleep)) {
          if (PhysicsIsland* island = PhysicsIsland_Create()) PhysicsIsland_AddRagdoll(island, r);
        }
        const uint32_t allOut = kRagdollNoStatic | kRagdollNoKinematic | kRagdollNoDynamic | kRagdollNoKeyframed;
        if ((r->flags & kRagdollAsleep) && (r->flags & kRagdollWakeOnTouchChange) && (r->flags & allOut) != allOut) {
          // The count is stored plus one so that 0 can mean "nothing recorded yet". A ragdoll
          // asleep on two bodies stores 3; when one goes away the count is 2, which differs and
          // wakes it. Waking resets the record to 0, so the next sleep starts a fresh comparison.
          const uint32_t count = BodyList_Count(&r->touching) + 1;
          if (r->touchingCount != 0 && r->touchingCount != count) {
            r->restTime = r->age = 0.0f;
            r->touchingCount = 0;
            r->flags &= ~(kRagdollAsleep | kRagdollPoseWritten);
          } else {
            r->touchingCount = uint16_t(count);
          }
        }
        // Cleared on each pass, so the flag tells of body contacts found since then;
        // RagdollBone_CollideBodies sets it.
        r->flags &= ~kRagdollTouchedBody;
      },
      nullptr);
}

// ---- solver bodies ------------------------------------------------------------------

SolverBody RagdollBone_SolverBody(RagdollBone* b) {
  SolverBody s;
  for (int k = 0; k < 3; ++k) s.inverseInertia[k] = b->worldInverseInertia[k];
  s.linearVelocity = b->linearVelocity;
  s.angularVelocity = b->angularVelocity;
  // Pseudo motion starts at zero because RagdollBone_WriteBack adds it to the pose as a
  // displacement, apart from velocity.
  s.pseudoLinear = s.pseudoAngular = Vec4{0, 0, 0, 0};
  s.flags = 0;
  s.inverseMass = b->def->inverseMass;
  s.restitution = 0.0f;
  s.friction = kRagdollBoneFriction;
  // A null source with bone set marks this entry as a bone; RagdollIslandBodySolver compares
  // source to recognise bodies.
  s.source = nullptr;
  s.bone = b;
  return s;
}

void RagdollBone_WriteBack(RagdollBone* b, const SolverBody& s) {
  b->linearVelocity = s.linearVelocity;
  b->angularVelocity = s.angularVelocity;
  b->position = SVec_Add(b->position, s.pseudoLinear);
  // First-order rotation: each row gains pseudoAngular × row. A turn of 0.1 about z moves row (1,
  // 0, 0) to (1, 0.1, 0), slightly too long, so the rows are orthonormalized afterwards; otherwise
  // stretch and skew would build up over the steps.
  for (int k = 0; k < 3; ++k) b->rows[k] = SVec_Add(b->rows[k], SVec_Cross(s.pseudoAngular, b->rows[k]));
  Matrix3_Orthonormalize(b->rows);
}

// ---- island work ----------------------------------------------------------------------

bool RagdollInstance_AddJointRow(RagdollInstance* r, SolverWorkspace* ws, uint32_t j) {
  const RagdollJointDef& joint = r->def->joints[j];
  if (joint.boneA >= r->boneCount || joint.boneB >= r->boneCount) return false;
  // A bone the budget left out of the workspace has no solver body: the
  // joint would address whatever lies past the ragdoll's bones.
  SolverBody* sa = RagdollIslandBoneSolver(r, ws, joint.boneA);
  SolverBody* sb = RagdollIslandBoneSolver(r, ws, joint.boneB);
  if (!sa || !sb) return false;
  // Appended only after both bones are resolved, so a rejected joint leaves no unfilled row in the
  // workspace.
  TwoBodyConstraintRow* row = SolverWorkspace_AppendTwoBody(ws);
  if (!row) return false;
  const uint32_t word = j >> 5, bit = 1u << (j & 31);
  // settledJoints holds 2 × 32 bits, so joints from 64 on carry no state and start unsettled on
  // each call. Joint 37 uses word 1, bit 5. The test of tracked must come first, as it keeps word
  // inside the array.
  const bool tracked = j < 64;
  row->flags = (tracked && (r->settledJoints[word] & bit)) ? kTwoBodySettled : 0;
  const RagdollBone& a = r->bones[joint.boneA];
  const RagdollBone& b = r->bones[joint.boneB];
  RagdollJointPose pa{{a.rows[0], a.rows[1], a.rows[2]}, a.position};
  RagdollJointPose pb{{b.rows[0], b.rows[1], b.rows[2]}, b.position};
  RagdollJoint_SetupRows(row, joint, pa, sa, pb, sb);
  if (tracked) {
    // The setup receives the old settled state in row->flags; whatever it leaves there is kept for
    // the next solve.
    if (row->flags & kTwoBodySettled)
      r->settledJoints[word] |= bit;
    else
      r->settledJoints[word] &= ~bit;
  }
  return true;
}

void Island_CollideRagdolls(PhysicsIsland* island, SolverWorkspace* ws) {
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    RagdollInstance* r = n->ragdoll;
    for (uint32_t i = 0; i < r->boneCount; ++i) {
      RagdollBone* bone = &r->bones[i];
      if (bone->flags & kRagdollBoneAsleep) continue;
      SolverBody* sa = RagdollIslandBoneSolver(r, ws, i);
      if (!sa) continue;
      if (!(r->flags & kRagdollNoRagdolls)) {
        ConvexProxy pa;
        ConvexProxy_FromBone(&pa, RagdollBone_Proxy(bone, bone->position));
        // Starting after n visits each pair of ragdolls once; starting at the list head would add
        // every contact twice.
        for (PhysicsIslandRagdollNode* m = n->next; m; m = m->next) {
          RagdollInstance* o = m->ragdoll;
          if (o == r || (o->flags & kRagdollNoRagdolls)) continue;
          for (uint32_t k = 0; k < o->boneCount; ++k) {
            RagdollBone* other = &o->bones[k];
            if (other->flags & kRagdollBoneAsleep) continue;
            if (!RagdollIslandBoxesOverlap(bone->box, other->box)) continue;
            SolverBody* sb = RagdollIslandBoneSolver(o, ws, k);
            if (!sb) continue;
            ConvexProxy pb;
            ConvexProxy_FromBone(&pb, RagdollBone_Proxy(other, other->position));
            Vec4 normal;
            float depth = 0.0f;
            if (!Mpr_Penetration(pa, pb, &normal, &depth)) continue;
            const Vec4 point = RagdollIslandContactPoint(pa, pb, normal);
            SolverWorkspace_AddBodyContact(ws, sa, SVec_Sub(point, bone->position), sb,
                                           SVec_Sub(point, other->position), normal, depth);
            // A sleeping ragdoll is woken only by one that is really moving, so two resting in
            // contact do not keep each other awake.
            if ((r->flags & kRagdollAsleep) && RagdollInstance_IsMoving(o)) RagdollInstance_Wake(r);
            if ((o->flags & kRagdollAsleep) && RagdollInstance_IsMoving(r)) RagdollInstance_Wake(o);
          }
        }
      }
      // Outside the ragdoll test: an instance that ignores other ragdolls still collides with
      // bodies.
      RagdollBone_CollideBodies(bone, i, r, ws);
    }
  }
}

void RagdollBone_CollideBodies(RagdollBone* bone, uint32_t index, RagdollInstance* r, SolverWorkspace* ws) {
  if (bone->flags & kRagdollBoneAsleep) return;
  SolverBody* sa = RagdollIslandBoneSolver(r, ws, index);
  if (!sa) return;
  ConvexProxy pa;
  ConvexProxy_FromBone(&pa, RagdollBone_Proxy(bone, bone->position));
  for (BodyListNode* node = r->touching.head; node; node = node->next) {
    PhysicsBody* b = node->body;
    if (RagdollInstance_IgnoresBody(r, b) || !b->shape) continue;
    // Two sleepers need no contact. A kinematic body is excepted and is still tested while flagged
    // asleep.
    if ((r->flags & kRagdollAsleep) && (b->flags & kBodyAsleep) && !(b->flags & kBodyKinematic)) continue;
    // Collision meshes carry no triangle data in this build: no contact.
    if (b->shapeKind == int32_t(kShapeKindMesh)) continue;
    if (!RagdollIslandBoxesOverlap(bone->box, b->box)) continue;
    SolverBody* sb = RagdollIslandBodySolver(ws, b);
    if (!sb) continue;
    ConvexProxy pb;
    ConvexProxy_FromBody(&pb, b, b->centre, b->centre);
    Vec4 normal;
    float depth = 0.0f;
    if (!Mpr_Penetration(pa, pb, &normal, &depth)) continue;
    const bool moving = RagdollInstance_IsMoving(r);
    if ((b->flags & kBodyAsleep) && moving) {
      // A kinematic body can touch ragdolls of several islands at once.
      if (SharedEffects_Deferring() && SharedEffects_IslandShared(b))
        SharedEffects_QueueWake(b);
      else
        PhysicsBody_Wake(b);
    }
    if ((r->flags & kRagdollAsleep) && !(b->flags & (kBodyAsleep | kBodyAtRest))) RagdollInstance_Wake(r);
    const Vec4 point = RagdollIslandContactPoint(pa, pb, normal);
    SolverWorkspace_AddBodyContact(ws, sa, SVec_Sub(point, bone->position), sb, SVec_Sub(point, b->centre), normal,
                                   depth);
    r->flags |= kRagdollTouchedBody;
    if (r->flags & kRagdollReportBodies) {
      const Vec4 rel = SVec_Sub(bone->linearVelocity, b->linearVelocity);
      // The normal points from body to bone, so approach gives a negative dot product and the sign
      // is flipped. A bone moving at (0, 0.3, 0) into a still body with normal (0, -1, 0) yields
      // speed 0.3; separating motion is negative. Only a speed above the recorded one replaces the
      // record, so its fields all describe the same hit.
      const float speed = -SVec_Dot(rel, normal);
      if (speed > r->impact.speed) {
        r->impact.speed = speed;
        r->impact.velocity = rel;
        r->impact.point = point;
        r->impact.normal = normal;
        r->impact.otherOwner = b->owner;
        r->impact.otherId = b->id;
        r->impact.material = 0;
      }
    }
    // The bone must lie on the body's -Y side, with the normal within 45 degrees of that axis: y =
    // -0.9 qualifies, y = -0.5 is too much of a side contact.
    if (normal.y < kRagdollCarrierNormalY && (b->flags & kBodyOwnsCarrier)) {
      CarrierFrame* f = RagdollIslandFrameOf(b);
      // Uses are counted, so the old frame is dropped and the new one added exactly once per
      // change. Without the comparison, every further bone touching the same carrier would drop
      // and add it again.
      if (f && f != r->carrier) {
        if (r->carrier) CarrierFrame_DropUse(r->carrier);
        CarrierFrame_AddUse(f);
        r->carrier = f;
      }
    }
  }
}
