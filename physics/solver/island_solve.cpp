#include "foundation/time/clock.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/contact_manifold.h"
#include "physics/contacts/narrowphase_pair.h"
#include "physics/contacts/world_contacts.h"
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
  for (PhysicsIslandEntry* e = island->listA; e; e = e->next) {
    Narrowphase_TestPair(BodyPairIslandNode_From(e)->entry, ws);
    if (SolverWorkspace_OverBudget(ws)) break;
  }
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
