#include "foundation/time/clock.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/contacts/narrowphase_pair.h"
#include "physics/contacts/world_contacts.h"
#include "physics/constraints/constraints.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/solver/solver_vec.h"
#include "physics/solver/solver_workspace.h"
#include "physics/world/physics_pending.h"
#include "physics/world/physics_world.h"

namespace {
constexpr float kSleepDelay = 0.75f;
constexpr float kSleepDistance = 0.005f;
constexpr float kSleepAngularSq = 0.000025f;

bool IslandSolveAllAsleep(const PhysicsIsland* island) {
  for (const PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
    if (!(n->body->flags & kBodyAsleep)) return false;
  return true;
}

// Solver body i is island body i; fall back to a search when the island
// listed a body twice.
SolverBody* IslandSolveBodyAt(SolverWorkspace* ws, uint32_t i, PhysicsBody* body) {
  if (i < ws->bodyCount && ws->bodies[i].source == body) return &ws->bodies[i];
  return SolverWorkspace_FindOrAddBody(ws, body, false);
}

OneBodyConstraint* IslandSolveOneBody(PhysicsIslandEntry* e) {
  return static_cast<OneBodyConstraint*>(reinterpret_cast<ConstraintIslandNode*>(e)->constraint);
}
TwoBodyConstraint* IslandSolveTwoBody(PhysicsIslandEntry* e) {
  return static_cast<TwoBodyConstraint*>(reinterpret_cast<ConstraintIslandNode*>(e)->constraint);
}

// The constraints' and ragdolls' bodies join the island's solver bodies.
void IslandSolveAddConstraintBodies(PhysicsIsland* island, SolverWorkspace* ws) {
  for (PhysicsIslandEntry* e = island->ordered; e; e = e->next)
    if (PhysicsBody* b = Physics_GetBody(IslandSolveOneBody(e)->attachment.bodyId))
      SolverWorkspace_FindOrAddBody(ws, b, true);
  for (PhysicsIslandEntry* e = island->listB; e; e = e->next) {
    const TwoBodyConstraint* c = IslandSolveTwoBody(e);
    if (PhysicsBody* a = Physics_GetBody(c->a.bodyId)) SolverWorkspace_FindOrAddBody(ws, a, true);
    if (PhysicsBody* b = Physics_GetBody(c->b.bodyId)) SolverWorkspace_FindOrAddBody(ws, b, true);
  }
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next)
    for (BodyListNode* t = n->ragdoll->touching.head; t; t = t->next) SolverWorkspace_FindOrAddBody(ws, t->body, true);
}

// Every ragdoll's bones get solver bodies until the record budget runs out
// (bodies are always kept, bones are not); the bones past the cut of a
// ragdoll are left out of every row.
void IslandSolveAddBones(PhysicsIsland* island, SolverWorkspace* ws) {
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    RagdollInstance* r = n->ragdoll;
    r->solverBoneBase = ws->bodyCount;
    r->solverBoneCount = 0;
    for (uint32_t i = 0; i < r->boneCount; ++i) {
      if (!SolverWorkspace_AddBody(ws, RagdollBone_SolverBody(&r->bones[i]))) break;
      r->solverBoneCount++;
      if (ws->budgetUsed > kSolverBudget) break;
    }
  }
}

void IslandSolveBoneWorldContacts(PhysicsIsland* island, SolverWorkspace* ws) {
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    RagdollInstance* r = n->ragdoll;
    for (uint32_t i = 0; i < r->solverBoneCount; ++i) {
      const RagdollBone& b = r->bones[i];
      SolverWorkspace_AddBoneWorldContacts(ws, b.manifolds, b.position, &ws->bodies[r->solverBoneBase + i]);
      if (SolverWorkspace_OverBudget(ws)) break;
    }
  }
}

void IslandSolveConstraintRows(PhysicsIsland* island, SolverWorkspace* ws) {
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    RagdollInstance* r = n->ragdoll;
    for (uint32_t j = 0; r->def && j < r->def->jointCount; ++j) {
      RagdollInstance_AddJointRow(r, ws, j);
      if (SolverWorkspace_OverBudget(ws)) break;
    }
  }
  for (PhysicsIslandEntry* e = island->listB; e; e = e->next) {
    TwoBodyConstraint_AddRows(IslandSolveTwoBody(e), ws);
    if (SolverWorkspace_OverBudget(ws)) break;
  }
  for (PhysicsIslandEntry* e = island->ordered; e; e = e->next) {
    OneBodyConstraint* c = IslandSolveOneBody(e);
    PhysicsBody* b = Physics_GetBody(c->attachment.bodyId);
    SolverBody* s = b ? SolverWorkspace_FindOrAddBody(ws, b, false) : nullptr;
    if (!s) continue;
    OneBodyConstraintRow* row = SolverWorkspace_AppendOneBody(ws);
    if (!row) break;
    OneBodyConstraint_SetupRow(c, row, s);
    if (SolverWorkspace_OverBudget(ws)) break;
  }
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    RagdollInstance* r = n->ragdoll;
    for (RagdollAttachment* a = r->attachments; a; a = a->next) {
      // A bone the budget cut has no solver body of its own.
      if (a->bone >= r->solverBoneCount) continue;
      OneBodyConstraintRow* row = SolverWorkspace_AppendOneBody(ws);
      if (!row) return;
      const RagdollBone& bone = r->bones[a->bone];
      OneBodyConstraint_SetupRowAt(&a->constraint, row, &ws->bodies[r->solverBoneBase + a->bone], bone.rows,
                                   bone.position);
    }
  }
}
}  // namespace

void Solver_SolveIsland(void* item, void*) {
  PhysicsIsland* island = static_cast<PhysicsIsland*>(item);
  if (!island->bodies && !island->ragdolls) return;
  if (!island->listA && !island->ragdolls && IslandSolveAllAsleep(island)) return;
  SolverWorkspace* ws = SolverWorkspace_Acquire();
  if (!ws) return;
  if (island->flags) {
    for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
      if (!(n->body->flags & kBodyStatic)) PhysicsBody_Wake(n->body);
  }
  // Every body, without budget tests: the island's, then the pairs' partners.
  for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next) SolverWorkspace_FindOrAddBody(ws, n->body, true);
  for (PhysicsIslandEntry* e = island->listA; e; e = e->next) {
    BodyPairEntry* pair = BodyPairIslandNode_From(e)->entry;
    SolverWorkspace_FindOrAddBody(ws, pair->first, true);
    SolverWorkspace_FindOrAddBody(ws, pair->second, true);
  }
  IslandSolveAddConstraintBodies(island, ws);
  IslandSolveAddBones(island, ws);
  for (PhysicsIslandEntry* e = island->listA; e; e = e->next) {
    Narrowphase_TestPair(BodyPairIslandNode_From(e)->entry, ws);
    if (SolverWorkspace_OverBudget(ws)) break;
  }
  Island_CollideRagdolls(island, ws);
  IslandSolveBoneWorldContacts(island, ws);
  uint32_t i = 0;
  for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next, ++i) {
    PhysicsBody* b = n->body;
    if (b->flags & (kBodyStatic | kBodyKinematic | kBodyAsleep)) continue;
    ContactManifold_FreeList(&b->manifolds);
    PhysicsBody_FindWorldContacts(b);
    SolverBody* s = IslandSolveBodyAt(ws, i, b);
    for (const ContactManifold* m = b->manifolds; m; m = m->next) SolverWorkspace_AddWorldContacts(ws, b, s, m);
    if (b->flags & kBodyKeyframed) PhysicsBody_ResolveWorldContacts(b);
    if (SolverWorkspace_OverBudget(ws)) break;
  }
  IslandSolveConstraintRows(island, ws);
  Solver_Iterate(ws);
  SolverWorkspace_Release(ws);
}

void PhysicsBody_UpdateSleep(PhysicsBody* b) {
  if (b->flags & kBodyAsleep) return;
  const PhysicsWorld* w = Physics_World();
  const float s = Physics_GetTimeScale();
  const Vec4 moved = SVec_Sub(b->centre, b->previousCentre);
  const float limit = kSleepDistance * s;
  const bool moving =
      SVec_LengthSq(moved) >= limit * limit || SVec_LengthSq(b->angularVelocity) >= kSleepAngularSq;
  if (moving) {
    b->restTime = 0.0f;
    b->flags &= ~kBodyAtRest;
  } else {
    const float step = w->immediateMode ? FrameClock_Get().frameDelta : w->stepLength;
    b->restTime += step * s;
    b->flags |= kBodyAtRest;
  }
  if (!b->carrier && !(b->flags & kBodyKeptAwake) && b->restTime >= kSleepDelay) {
    b->linearVelocity = Vec4{0, 0, 0, 0};
    b->angularVelocity = Vec4{0, 0, 0, 0};
    b->freeVelocity = Vec4{0, 0, 0, 0};
    PhysicsBody_ClearContacts(b);
    b->flags |= kBodyAsleep;
  } else {
    ConstraintLinks_Wake(b);
  }
}
