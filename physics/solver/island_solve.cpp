#include "foundation/time/clock.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/contacts/body_pairs.h"
#include "physics/narrow/contact_features.h"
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
// Fills of one island's workspace in a step (the first included).
constexpr uint32_t kIslandSolveMaxFills = 64;

bool IslandSolveAllAsleep(const PhysicsIsland* island) {
  for (const PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
    if (!(n->body->flags & kBodyAsleep)) return false;
  return true;
}

// An island of sleeping bodies whose every pair joins two sleeping bodies,
// without ragdolls, constraints or a wake-up: its pairs keep their contacts
// untested and no body has a world contact to find, so the solve would make
// no row and change nothing.
bool IslandSolveAtRest(const PhysicsIsland* island) {
  if (island->flags || island->ragdolls || island->ordered || island->listB) return false;
  if (!IslandSolveAllAsleep(island)) return false;
  for (PhysicsIslandEntry* e = island->listA; e; e = e->next) {
    const BodyPairEntry* pair = BodyPairIslandNode_From(e)->entry;
    if (!(pair->first->flags & kBodyAsleep) || !(pair->second->flags & kBodyAsleep)) return false;
  }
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

uint32_t IslandSolvePoints(const ContactManifold* manifolds) {
  uint32_t points = 0;
  for (const ContactManifold* m = manifolds; m; m = m->next) points += m->pointCount;
  return points;
}

bool IslandSolveFindsWorldContacts(const PhysicsBody* b) {
  return !(b->flags & (kBodyStatic | kBodyKinematic | kBodyAsleep));
}

// The world contacts of every island body are found before any row is
// made, and the rows they will take are counted. Without a workspace (an
// island of bodies alone, before it takes one) only the contacts are found;
// IslandSolveMarkWorldContactsFound marks the solver bodies later.
uint64_t IslandSolveFindWorldContacts(PhysicsIsland* island, SolverWorkspace* ws) {
  uint64_t worldRows = 0;
  uint32_t i = 0;
  for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next, ++i) {
    PhysicsBody* b = n->body;
    if (!IslandSolveFindsWorldContacts(b)) continue;
    ContactManifold_FreeList(&b->manifolds);
    PhysicsBody_FindWorldContacts(b);
    if (SolverBody* s = ws ? IslandSolveBodyAt(ws, i, b) : nullptr) s->flags |= kSolverBodyWorldContactsFound;
    worldRows += IslandSolvePoints(b->manifolds);
  }
  return worldRows;
}

void IslandSolveMarkWorldContactsFound(PhysicsIsland* island, SolverWorkspace* ws) {
  uint32_t i = 0;
  for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next, ++i)
    if (IslandSolveFindsWorldContacts(n->body))
      if (SolverBody* s = IslandSolveBodyAt(ws, i, n->body)) s->flags |= kSolverBodyWorldContactsFound;
}

// An island of bodies alone: no pair, constraint or ragdoll.
bool IslandSolveBodiesOnly(const PhysicsIsland* island) {
  return !island->listA && !island->ragdolls && !island->ordered && !island->listB;
}

uint64_t IslandSolveBoneWorldBytes(PhysicsIsland* island) {
  uint64_t rows = 0;
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next)
    for (uint32_t i = 0; i < n->ragdoll->solverBoneCount; ++i) rows += IslandSolvePoints(n->ragdoll->bones[i].manifolds);
  return rows * sizeof(WorldContactRow);
}

// The bytes of the rows that are always in: the world contacts (bodies' and
// bones', `worldBytes`) and the joint and constraint rows.
uint64_t IslandSolveReservedBytes(PhysicsIsland* island, uint64_t worldBytes) {
  uint64_t twoBody = 0, oneBody = 0;
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    const RagdollInstance* r = n->ragdoll;
    if (r->def) twoBody += r->def->jointCount;
    for (const RagdollAttachment* a = r->attachments; a; a = a->next) ++oneBody;
  }
  for (PhysicsIslandEntry* e = island->listB; e; e = e->next) ++twoBody;
  for (PhysicsIslandEntry* e = island->ordered; e; e = e->next) ++oneBody;
  return worldBytes + twoBody * sizeof(TwoBodyConstraintRow) + oneBody * sizeof(OneBodyConstraintRow);
}

// Tests pairs from `from` on until the budget is exceeded; answers the first
// pair left for a later fill (null when all were tested).
PhysicsIslandEntry* IslandSolveAddPairs(PhysicsIslandEntry* from, SolverWorkspace* ws) {
  for (PhysicsIslandEntry* e = from; e; e = e->next) {
    Narrowphase_TestPair(BodyPairIslandNode_From(e)->entry, ws);
    if (SolverWorkspace_OverBudget(ws)) return e->next;
  }
  return nullptr;
}

void IslandSolveBoneWorldContacts(PhysicsIsland* island, SolverWorkspace* ws) {
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    RagdollInstance* r = n->ragdoll;
    for (uint32_t i = 0; i < r->solverBoneCount; ++i) {
      const RagdollBone& b = r->bones[i];
      SolverWorkspace_AddBoneWorldContacts(ws, b.manifolds, b.position, &ws->bodies[r->solverBoneBase + i]);
    }
  }
}

// The world-contact rows of every island body, from the contacts found
// before the pairs; a keyframed body is pushed out of its contacts in the
// first fill.
void IslandSolveBodyWorldContacts(PhysicsIsland* island, SolverWorkspace* ws, bool firstFill) {
  uint32_t i = 0;
  for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next, ++i) {
    PhysicsBody* b = n->body;
    if (!IslandSolveFindsWorldContacts(b)) continue;
    SolverBody* s = IslandSolveBodyAt(ws, i, b);
    // A body the pairs woke was asleep when the contacts were found: its
    // rows come from the headroom.
    if (!s || !(s->flags & kSolverBodyWorldContactsFound)) {
      ContactManifold_FreeList(&b->manifolds);
      PhysicsBody_FindWorldContacts(b);
      if (s) s->flags |= kSolverBodyWorldContactsFound;
    }
    for (const ContactManifold* m = b->manifolds; m; m = m->next) SolverWorkspace_AddWorldContacts(ws, b, s, m);
    if (firstFill && (b->flags & kBodyKeyframed)) PhysicsBody_ResolveWorldContacts(b);
  }
}

void IslandSolveConstraintRows(PhysicsIsland* island, SolverWorkspace* ws) {
  for (PhysicsIslandRagdollNode* n = island->ragdolls; n; n = n->next) {
    RagdollInstance* r = n->ragdoll;
    for (uint32_t j = 0; r->def && j < r->def->jointCount; ++j) RagdollInstance_AddJointRow(r, ws, j);
  }
  for (PhysicsIslandEntry* e = island->listB; e; e = e->next) TwoBodyConstraint_AddRows(IslandSolveTwoBody(e), ws);
  for (PhysicsIslandEntry* e = island->ordered; e; e = e->next) {
    OneBodyConstraint* c = IslandSolveOneBody(e);
    PhysicsBody* b = Physics_GetBody(c->attachment.bodyId);
    SolverBody* s = b ? SolverWorkspace_FindOrAddBody(ws, b, false) : nullptr;
    if (!s) continue;
    OneBodyConstraintRow* row = SolverWorkspace_AppendOneBody(ws);
    if (!row) break;
    OneBodyConstraint_SetupRow(c, row, s);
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
// An island without ragdolls whose pairs may give more rows than the budget
// leaves is solved in one fill with room for every row its pairs can make
// (kContactFeatureMaxPoints each): relaxed fill by fill, the rows of a tall
// stack never see the weight above them together and the stack walks apart.
// An island whose rows surely fit is left to the fills, which then take
// every pair in the first fill as well. False when the fills solve it.
bool IslandSolveWhole(PhysicsIsland* island, SolverWorkspace* ws, uint64_t reservedBytes) {
  if (island->ragdolls || !island->listA) return false;
  uint64_t pairs = 0;
  for (PhysicsIslandEntry* e = island->listA; e; e = e->next) ++pairs;
  const uint64_t bodies = uint64_t(ws->bodyCount) * kSolverWeightBody;
  const uint64_t limit = bodies >= kSolverBudget ? bodies + kSolverBudget : kSolverBudget;
  const uint64_t most = pairs * kContactFeatureMaxPoints;
  if (ws->budgetUsed + ws->reserved + most * kSolverWeightBodyContact <= limit) return false;
  // Grown while no row exists; then only the rows after the pairs are held back.
  SolverWorkspace_Reserve(ws, reservedBytes + most * sizeof(BodyContactRow));
  SolverWorkspace_Reserve(ws, reservedBytes);
  for (PhysicsIslandEntry* e = island->listA; e; e = e->next) Narrowphase_TestPair(BodyPairIslandNode_From(e)->entry, ws);
  SolverWorkspace_Reserve(ws, 0);
  IslandSolveBodyWorldContacts(island, ws, true);
  IslandSolveConstraintRows(island, ws);
  if (Solver_Relax(ws)) Solver_WriteBack(ws);
  SolverWorkspace_Release(ws);
  return true;
}
}  // namespace

void Solver_SolveIsland(void* item, void*) {
  PhysicsIsland* island = static_cast<PhysicsIsland*>(item);
  if (!island->bodies && !island->ragdolls) return;
  if (!island->listA && !island->ragdolls && IslandSolveAllAsleep(island)) return;
  if (IslandSolveAtRest(island)) return;
  if (island->flags) {
    for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
      if (!(n->body->flags & kBodyStatic)) PhysicsBody_Wake(n->body);
  }
  // The only rows of an island of bodies alone are their world contacts, so
  // these are found first: without any, the island has nothing to solve and
  // takes no workspace (most islands of scattered bodies; they would all
  // queue for the workspace lock).
  const bool bodiesOnly = IslandSolveBodiesOnly(island);
  uint64_t bodyWorldRows = 0;
  if (bodiesOnly) {
    bodyWorldRows = IslandSolveFindWorldContacts(island, nullptr);
    if (bodyWorldRows == 0) {
      for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
        if (IslandSolveFindsWorldContacts(n->body) && (n->body->flags & kBodyKeyframed))
          PhysicsBody_ResolveWorldContacts(n->body);
      return;
    }
  }
  SolverWorkspace* ws = SolverWorkspace_Acquire();
  if (!ws) return;
  // Every body, without budget tests: the island's, then the pairs' partners.
  for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next) SolverWorkspace_FindOrAddBody(ws, n->body, true);
  for (PhysicsIslandEntry* e = island->listA; e; e = e->next) {
    BodyPairEntry* pair = BodyPairIslandNode_From(e)->entry;
    SolverWorkspace_FindOrAddBody(ws, pair->first, true);
    SolverWorkspace_FindOrAddBody(ws, pair->second, true);
  }
  IslandSolveAddConstraintBodies(island, ws);
  IslandSolveAddBones(island, ws);
  // The rows of a big island do not all fit the record budget. The rule:
  // every body's world contacts and every constraint row are always in (the
  // storage grows for them), as they hold the island on the ground and
  // together; the body-contact rows take what the budget leaves after them,
  // pair by pair in key order. When pairs remain, the rows are relaxed and
  // the workspace is filled again: the last half of the body-contact rows
  // stay with their impulses (neighbouring fills overlap), the next pairs
  // follow while the budget allows, then the world contacts again. The solver
  // bodies keep their velocities from fill to fill and are written back once.
  // No fill holds more records than the budget allows beyond the rows that
  // are always in, and every pair has its rows in this step (at most 64
  // fills; past them, and when the world contacts alone use up the budget,
  // the remaining pairs get no rows this step). An island without ragdolls
  // whose pairs may pass the budget is solved whole instead
  // (IslandSolveWhole).
  if (bodiesOnly)
    IslandSolveMarkWorldContactsFound(island, ws);
  else
    bodyWorldRows = IslandSolveFindWorldContacts(island, ws);
  // Nothing the world rows count changes from fill to fill.
  const uint64_t worldBytes = bodyWorldRows * sizeof(WorldContactRow) + IslandSolveBoneWorldBytes(island);
  const uint64_t reservedBytes = IslandSolveReservedBytes(island, worldBytes);
  SolverWorkspace_Reserve(ws, reservedBytes);
  if (IslandSolveWhole(island, ws, reservedBytes)) return;
  PhysicsIslandEntry* next = IslandSolveAddPairs(island->listA, ws);
  Island_CollideRagdolls(island, ws);
  SolverWorkspace_Reserve(ws, 0);
  IslandSolveBoneWorldContacts(island, ws);
  IslandSolveBodyWorldContacts(island, ws, true);
  IslandSolveConstraintRows(island, ws);
  bool solved = Solver_Relax(ws);
  for (uint32_t fill = 1; next && fill < kIslandSolveMaxFills; ++fill) {
    SolverWorkspace_ClearRows(ws, ws->bodyContactCount / 2);
    SolverWorkspace_Reserve(ws, worldBytes);
    if (SolverWorkspace_OverBudget(ws)) break;  // the world rows leave no room
    next = IslandSolveAddPairs(next, ws);
    SolverWorkspace_Reserve(ws, 0);
    IslandSolveBoneWorldContacts(island, ws);
    IslandSolveBodyWorldContacts(island, ws, false);
    solved = Solver_Relax(ws) || solved;
  }
  if (solved) Solver_WriteBack(ws);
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
