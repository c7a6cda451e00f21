#include "physics/world/physics_world.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/touch_pools.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/impact_events.h"
#include "physics/contacts/shared_effects.h"
#include "physics/listeners/step_listener.h"
#include "physics/solver/solver_workspace.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_job.h"
#include "physics/world/physics_pending.h"
#include "physics/world/world_collision.h"

namespace {
PhysicsWorld g_physicsWorld;
alignas(16) uint8_t g_physicsIslandArena[kPhysicsIslandArenaSize];

// When the island arena is full, islands and nodes continue in overflow
// blocks taken from the heap: a big scene must not leave bodies unsolved, nor
// file a pair in an island that holds only one of its bodies. The blocks are
// kept and reused from step to step and freed with the world's contents.
struct WorldOverflowBlock {
  WorldOverflowBlock* next;
  uint64_t pad;
};
constexpr uint32_t kWorldOverflowBlockSize = kPhysicsIslandArenaSize;
WorldOverflowBlock* g_worldOverflowHead = nullptr;
WorldOverflowBlock* g_worldOverflowCurrent = nullptr;  // null: still in the fixed arena
bool g_worldOverflowReported = false;

uint8_t* WorldOverflowStart(WorldOverflowBlock* block) { return reinterpret_cast<uint8_t*>(block + 1); }

bool WorldOverflowAdvance(uint32_t size) {
  PhysicsWorld& w = g_physicsWorld;
  if (size > kWorldOverflowBlockSize - sizeof(WorldOverflowBlock)) return false;
  WorldOverflowBlock* next = g_worldOverflowCurrent ? g_worldOverflowCurrent->next : g_worldOverflowHead;
  if (!next) {
    next = static_cast<WorldOverflowBlock*>(Heap_Alloc(kWorldOverflowBlockSize));
    if (!next) return false;
    next->next = nullptr;
    if (g_worldOverflowCurrent)
      g_worldOverflowCurrent->next = next;
    else
      g_worldOverflowHead = next;
    if (!g_worldOverflowReported) {
      g_worldOverflowReported = true;
      Console_PrintfNarrow("Physics: the island arena is full (%u bytes); islands continue in heap blocks",
                           kPhysicsIslandArenaSize);
    }
  }
  g_worldOverflowCurrent = next;
  w.islandArenaCursor = WorldOverflowStart(next);
  w.islandArenaEnd = reinterpret_cast<uint8_t*>(next) + kWorldOverflowBlockSize;
  return true;
}

void WorldOverflowFree() {
  while (g_worldOverflowHead) {
    WorldOverflowBlock* next = g_worldOverflowHead->next;
    Heap_Free(g_worldOverflowHead);
    g_worldOverflowHead = next;
  }
  g_worldOverflowCurrent = nullptr;
}

void* WorldArenaTake(uint32_t size) {
  PhysicsWorld& w = g_physicsWorld;
  if (!w.islandArenaCursor) return nullptr;
  if (uint64_t(w.islandArenaEnd - w.islandArenaCursor) < size && !WorldOverflowAdvance(size)) return nullptr;
  void* p = w.islandArenaCursor;
  w.islandArenaCursor += size;
  std::memset(p, 0, size);
  return p;
}

void WorldSetClock() {
  PhysicsWorld& w = g_physicsWorld;
  w.stepsThisFrame = 1.0f;
  w.stepLength = kPhysicsStepLength;
  w.accumulator = 0.0f;
  w.accumulatorTime = FrameClock_Get().gameTotal;
  w.stepCounter = 0;
}

bool WorldBoxesOverlap(const Aabb& a, const Aabb& b) {
  return a.minX <= b.maxX && a.maxX >= b.minX && a.minY <= b.maxY && a.maxY >= b.minY && a.minZ <= b.maxZ &&
         a.maxZ >= b.minZ;
}

bool WorldIslandOverlaps(const PhysicsIsland* island, const Aabb& box) {
  for (const PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
    if (WorldBoxesOverlap(n->body->box, box)) return true;
  return false;
}

template <class Node>
void WorldAppend(Node** into, Node** from) {
  Node** end = into;
  while (*end) end = &(*end)->next;
  *end = *from;
  *from = nullptr;
}

// The frame pre-pass: frame pools, touch state, the static and kinematic
// grids, carriers, then the keyframed islands and their job.
void WorldFramePrePass() {
  PhysicsWorld& w = g_physicsWorld;
  w.framePrePasses++;
  ImpactEvents_FreePool();
  TouchPools_Release();
  for (PhysicsBody* b = w.dynamicBodies.head; b; b = b->next) {
    b->touched = nullptr;
    b->touchPoints = nullptr;
    b->flags &= ~kBodyImpactReported;
    // The last step's islands are gone with the arena; only this frame's
    // keyframed groups set the link again, so it names a body's group.
    b->island = nullptr;
  }
  Physics_RebuildStaticBroadphase();
  BroadphaseGrid* kin = Broadphase_Grid(kBroadphaseKinematic);
  BroadphaseGrid_Clear(kin);
  for (PhysicsBody* b = w.kinematicBodies.head; b; b = b->next) {
    const bool supported = (b->flags & kBodySupported) != 0;
    b->flags &= ~(kBodyTouched | kBodyTouchNoted | kBodySupportedByContact | kBodySupportedLastFrame | kBodySupported);
    if (supported) b->flags |= kBodySupportedLastFrame;
    b->touched = nullptr;
    b->touchPoints = nullptr;
    b->flags &= ~kBodyImpactReported;
    if (!b->shape) {
      b->flags |= kBodyDisabled;
      continue;
    }
    if (!(b->flags & (kBodyDisabled | kBodyNotInGrid))) BroadphaseGrid_InsertBody(kin, b, b->box, false, true);
  }
  BroadphaseGrid_ReportDrops(kin);
  CarrierFrame_AdvanceAll();
  PhysicsIsland_ResetArena();
  w.stepsThisFrame = std::floor(w.accumulator / w.stepLength);

  Physics_BuildKeyframedIslands();
  SharedEffects_BeginPhase();
  PhysicsJob_Submit(w.keyframedJob, w.islands);
  PhysicsJob_Wait(w.keyframedJob);
  SharedEffects_EndPhase();
  // The groups' links stay set while the job runs (the movers tell their own
  // group by them) and are cleared once every group has moved.
  for (PhysicsIsland* island = w.islands; island; island = island->next)
    for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
      if (n->body->shape && !(n->body->flags & kBodyDisabled)) n->body->island = nullptr;
}

// A step whose dynamic bodies all sleep where they slept the step before,
// over the same static grid and no kinematic body, reports the very pairs
// of that step in the same order: its fill of the dynamic grid is kept and
// its reports are handed to the pair reporter again, without walking the
// cells. The bodies as the kept fill saw them:
struct RestingPassBody {
  PhysicsBody* body;
  int32_t id;
  uint32_t flags;
  Aabb box;
};
struct RestingPass {
  bool armed = false;  // the kept fill and reports may serve the next step
  BroadphaseReportLog log;
  RestingPassBody* bodies = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  uint32_t staticClears = 0;
  uint32_t dynamicClears = 0;
};
RestingPass g_restingPass;
uint64_t g_keptRestingFills = 0;

// The flags that decide what a body's fill reports.
constexpr uint32_t kRestingPassFlags =
    kBodyDisabled | kBodyAsleep | kBodyNoKinematicPairs | kBodyNotInGrid | kBodyKeyframed | kBodyStatic | kBodyKinematic;

bool RestingPassGridEmpty(const BroadphaseGrid* g) {
  return g->cursor == 0 && !g->bigList && !g->smallList && g->overflowCount == 0;
}

bool RestingPassGridWhole(const BroadphaseGrid* g) {
  return g->spilledThisFill == 0 && g->droppedThisFill == 0 && g->overflowCount == 0;
}

// Whether this step's fill may be kept for the next: every body disabled or
// asleep (not keyframed), the reporter the default one, the static grid
// current and the kinematic grid empty.
bool RestingPassMayKeep() {
  const PhysicsWorld& w = g_physicsWorld;
  if (!Broadphase_DefaultReporter() || w.staticGridDirty) return false;
  if (!RestingPassGridEmpty(Broadphase_Grid(kBroadphaseKinematic))) return false;
  for (const PhysicsBody* b = w.dynamicBodies.head; b; b = b->next)
    if (!(b->flags & kBodyDisabled) && (!(b->flags & kBodyAsleep) || (b->flags & kBodyKeyframed))) return false;
  return true;
}

// The bodies noted as this fill sees them; false without memory.
bool RestingPassNoteBodies() {
  RestingPass& r = g_restingPass;
  r.count = 0;
  for (PhysicsBody* b = g_physicsWorld.dynamicBodies.head; b; b = b->next) {
    if (r.count == r.capacity) {
      const uint32_t grown = r.capacity ? r.capacity * 2 : 256;
      auto* bodies = grown > (1u << 24) ? nullptr
                                        : static_cast<RestingPassBody*>(Heap_AllocArray(sizeof(RestingPassBody), grown));
      if (!bodies) return false;
      if (r.count) std::memcpy(bodies, r.bodies, sizeof(RestingPassBody) * r.count);
      Heap_Free(r.bodies);
      r.bodies = bodies;
      r.capacity = grown;
    }
    r.bodies[r.count++] = RestingPassBody{b, b->id, b->flags & kRestingPassFlags, b->box};
  }
  return true;
}

// Whether the kept fill is this step's: the same grids and the same bodies,
// each with its id, flags and box.
bool RestingPassHolds() {
  const RestingPass& r = g_restingPass;
  if (!r.armed || !RestingPassMayKeep()) return false;
  if (Broadphase_Grid(kBroadphaseStatic)->clears != r.staticClears ||
      Broadphase_Grid(kBroadphaseDynamic)->clears != r.dynamicClears)
    return false;
  uint32_t k = 0;
  for (const PhysicsBody* b = g_physicsWorld.dynamicBodies.head; b; b = b->next, ++k) {
    if (k == r.count) return false;
    const RestingPassBody& n = r.bodies[k];
    if (n.body != b || n.id != b->id || n.flags != (b->flags & kRestingPassFlags) ||
        std::memcmp(&n.box, &b->box, sizeof(Aabb)) != 0)
      return false;
  }
  return k == r.count;
}

void RestingPassFree() {
  RestingPass& r = g_restingPass;
  Heap_Free(r.log.pairs);
  Heap_Free(r.bodies);
  r = RestingPass{};
}

// gridKept: the dynamic grid was not cleared at the step's start, its fill
// being the kept one; a fill that does not hold is cleared here (nothing
// reads the dynamic grid between the two points).
void WorldDynamicGridPass(bool gridKept) {
  PhysicsWorld& w = g_physicsWorld;
  BroadphaseGrid* st = Broadphase_Grid(kBroadphaseStatic);
  BroadphaseGrid* kin = Broadphase_Grid(kBroadphaseKinematic);
  BroadphaseGrid* dyn = Broadphase_Grid(kBroadphaseDynamic);
  RestingPass& rest = g_restingPass;
  if (gridKept) {
    if (RestingPassHolds()) {
      Broadphase_ReplayReports(rest.log);
      ++g_keptRestingFills;
      return;
    }
    BroadphaseGrid_Clear(dyn);
  }
  rest.armed = false;
  const bool keep = RestingPassMayKeep() && RestingPassNoteBodies();
  if (keep) {
    rest.log.count = 0;
    rest.log.failed = false;
    Broadphase_SetReportLog(&rest.log);
  }
  // Every body goes in with its own box, and none moves until the pass ends.
  BroadphaseGrid_SetBoxesCurrent(dyn, true);
  for (PhysicsBody* b = w.dynamicBodies.head; b; b = b->next) {
    if (b->flags & kBodyDisabled) continue;
    BroadphaseGrid_InsertBody(st, b, b->box, true, false);
    if (!(b->flags & kBodyNoKinematicPairs)) BroadphaseGrid_InsertBody(kin, b, b->box, true, false);
    if (!(b->flags & kBodyNotInGrid)) BroadphaseGrid_InsertBody(dyn, b, b->box, true, true);
    if (!b->island && !(b->flags & kBodyAsleep)) {
      PhysicsIsland* island = PhysicsIsland_Create();
      if (island) PhysicsIsland_AddBody(island, b);
    }
  }
  BroadphaseGrid_SetBoxesCurrent(dyn, false);
  BroadphaseGrid_ReportDrops(dyn);
  if (keep) {
    Broadphase_SetReportLog(nullptr);
    rest.armed = !rest.log.failed && RestingPassGridWhole(st) && RestingPassGridWhole(dyn);
    rest.staticClears = st->clears;
    rest.dynamicClears = dyn->clears;
  }
}

void WorldRunStep() {
  PhysicsWorld& w = g_physicsWorld;
  w.accumulator -= w.stepLength;
  w.stepCounter++;
  w.stepsTaken++;
  StepHooks_RunAll();
  StepListeners_Run();
  w.gravityStepScalar = w.gravityMagnitude * w.stepLength * w.stepLength;
  const float g = w.gravityStepScalar;
  w.gravityPerStep = Vec4{w.gravityDirection.x * g, w.gravityDirection.y * g, w.gravityDirection.z * g, 0.0f};

  PhysicsJob_Submit(w.bodyJob, w.dynamicBodies.head);
  RagdollJob_Start();
  PhysicsIsland_ResetArena();
  // A fill that may serve this step too is kept until the grid pass knows.
  BroadphaseGrid* dyn = Broadphase_Grid(kBroadphaseDynamic);
  const bool gridKept = g_restingPass.armed && dyn->clears == g_restingPass.dynamicClears;
  if (!gridKept) BroadphaseGrid_Clear(dyn);
  w.dynamicGridValid = 0;
  PhysicsJob_Wait(w.bodyJob);

  Constraints_Step();
  WorldDynamicGridPass(gridKept);
  RagdollJob_Wait();
  Ragdolls_BroadphasePass();
  for (PhysicsIsland* island = w.islands; island; island = island->next) Island_SortPairs(island);

  w.dynamicGridValid = 1;
  BodyPairs_PruneStale(w.stepCounter);
  w.dynamicGridValid = 0;

  SharedEffects_BeginPhase();
  PhysicsJob_Submit(w.islandJob, w.islands);
  PhysicsJob_Wait(w.islandJob);
  SharedEffects_EndPhase();

  for (PhysicsBody* b = w.dynamicBodies.head; b; b = b->next)
    if (!(b->flags & (kBodyDisabled | kBodyStatic | kBodyKinematic | kBodyKeyframed))) PhysicsBody_UpdateSleep(b);
  w.firstStepOfFrame = 0;
}

void WorldDestroyJobs() {
  PhysicsWorld& w = g_physicsWorld;
  PhysicsJob_Destroy(w.bodyJob);
  PhysicsJob_Destroy(w.islandJob);
  PhysicsJob_Destroy(w.keyframedJob);
  w.bodyJob = w.islandJob = w.keyframedJob = nullptr;
}

// The body pool, handles, pairs and pools: shared by reset and shutdown.
void WorldReleaseContents() {
  PhysicsWorld& w = g_physicsWorld;
  WorldCollision_Free();
  BodyPool_Clear();
  TouchPools_Release();
  BodyPairs_FreeAll();
  RagdollPool_Reset();
  StepHooks_Clear();
  HandlePool_Clear();
  CarrierFrame_FreeAll();
  ConstraintPools_Reset();
  ImpactEvents_FreePool();
  w.islands = nullptr;
  PhysicsIsland_ResetArena();
  WorldOverflowFree();
  g_worldOverflowReported = false;
  RestingPassFree();
}
}  // namespace

PhysicsWorld* Physics_World() { return &g_physicsWorld; }

uint64_t Physics_KeptRestingFills() { return g_keptRestingFills; }

void Physics_BuildKeyframedIslands() {
  PhysicsWorld& w = g_physicsWorld;
  const float timeScale = Physics_GetTimeScale();
  for (PhysicsBody* b = w.dynamicBodies.head; b; b = b->next) {
    if (!(b->flags & kBodyKeyframed)) continue;
    if (!b->shape) {
      b->flags |= kBodyDisabled;
      continue;
    }
    if (b->flags & kBodyDisabled) continue;
    PhysicsIsland* island = PhysicsIsland_Create();
    if (island && !PhysicsIsland_AddBody(island, b)) island = nullptr;
    if (b->flags & kBodyGravity) {
      const Vec4 dir = (b->flags & kBodyOwnGravity) ? b->ownGravity : w.gravityDirection;
      const float s = w.gravityMagnitude * b->gravityScale * w.stepsThisFrame * w.stepLength * timeScale;
      b->freeVelocity.x += dir.x * s;
      b->freeVelocity.y += dir.y * s;
      b->freeVelocity.z += dir.z * s;
    } else if (b->flags & kBodyTakesTurns) {
      b->freeVelocity = Vec4{0, 0, 0, 0};
    }
    PhysicsBody_GrowKeyframedBounds(b);
    if (!island) continue;  // arena exhausted: the body stays out this step
    // Older islands touching this body absorb its island, the merged island
    // moving on toward the oldest.
    PhysicsIsland* current = island;
    for (PhysicsIsland* older = island->next; older; older = older->next) {
      if (older->bodies && WorldIslandOverlaps(older, b->box)) {
        PhysicsIsland_Merge(older, current);
        current = older;
      }
    }
  }
}

void Physics_AssertOutsideStep() {
  assert(!g_physicsWorld.inStep && "physics handles and queries must not be used while the world steps");
}

void Physics_Init() {
  PhysicsWorld& w = g_physicsWorld;
  SolverWorkspace_InitPool();
  ConstraintPools_Init();
  RagdollJob_Create();
  w.accumulator = 0.0f;
  w.accumulatorTime = 0.0f;
  w.gravityMagnitude = kPhysicsDefaultGravity;
  w.gravityDirection = Vec4{0, 1, 0, 0};
  w.stepLength = kPhysicsStepLength;
  w.timeScale = 1.0f;
  w.stepCounter = 0;
  w.stepsThisFrame = 1.0f;
  w.staticGridDirty = 1;
  w.dynamicGridValid = 0;
  w.immediateMode = 0;
  w.inStep = 0;
  w.islands = nullptr;
  w.islandArenaBegin = g_physicsIslandArena;
  w.islandArenaEnd = g_physicsIslandArena + kPhysicsIslandArenaSize;
  w.islandArenaCursor = w.islandArenaBegin;
  w.frameQueryCount = 0;
  w.stepsTaken = 0;
  w.framePrePasses = 0;
  w.ragdollPostStepPasses = 0;
  WorldDestroyJobs();
  w.bodyJob = PhysicsJob_Create(kPhysicsJobBodyList, &PhysicsJob_IntegrateBody);
  w.islandJob = PhysicsJob_Create(kPhysicsJobIslandList, &Solver_SolveIsland);
  w.keyframedJob = PhysicsJob_Create(kPhysicsJobIslandList, &PhysicsJob_AdvanceKeyframedGroup);
}

void Physics_Reset() {
  WorldReleaseContents();
  WorldSetClock();
  Physics_ClearBroadphaseGrids();
  StepListeners_DeleteAll();
}

void Physics_Shutdown() {
  WorldReleaseContents();
  Physics_ClearBroadphaseGrids();  // frees the grids' heap blocks
  StepListeners_DeleteAll();
  RagdollJob_Destroy();
  RagdollDefinitions_Destroy();
  SolverWorkspace_FreePool();
  WorldDestroyJobs();
  Console_PrintfNarrow("Physics: %u steps taken", uint32_t(g_physicsWorld.stepsTaken));
}

void Physics_Update() {
  PhysicsWorld& w = g_physicsWorld;
  const FrameClock& clock = FrameClock_Get();
  float scale = clock.paused ? 0.0f : clock.timeScale;
  if (scale > 1.0f) scale = 1.0f;
  w.timeScale = scale;
  float dt = clock.gameDelta;
  // Steps follow real time; the scale slows the motion inside each step.
  if (scale > 0.0f) dt /= scale;
  if (scale >= kPhysicsMinTime && dt >= kPhysicsMinTime) {
    w.accumulator += dt;
    w.accumulatorTime = clock.gameTotal;
    w.stepLength = kPhysicsStepLength;
    Physics_Step();
  }
}

void Physics_Step() {
  PhysicsWorld& w = g_physicsWorld;
  w.inStep = 1;
  while (w.accumulator > float(kPhysicsMaxStepsPerFrame) * w.stepLength) w.accumulator -= w.stepLength;
  w.frameQueryCount = 0;
  w.firstStepOfFrame = 1;
  if (w.accumulator >= w.stepLength) WorldFramePrePass();
  while (w.accumulator >= w.stepLength) WorldRunStep();
  w.ragdollPostStepPasses++;
  Ragdolls_PostStep();
  w.inStep = 0;
  Broadphase_NoteStepEnded();
}

float Physics_GetTimeScale() { return g_physicsWorld.immediateMode ? 1.0f : g_physicsWorld.timeScale; }

void Physics_ResetGravity() { g_physicsWorld.gravityMagnitude = kPhysicsDefaultGravity; }

void Physics_SetImmediateMode(bool on) { g_physicsWorld.immediateMode = on ? 1 : 0; }

PhysicsIsland* PhysicsIsland_Create() {
  PhysicsIsland* island = static_cast<PhysicsIsland*>(WorldArenaTake(sizeof(PhysicsIsland)));
  if (!island) return nullptr;
  island->next = g_physicsWorld.islands;
  g_physicsWorld.islands = island;
  return island;
}

void* PhysicsIsland_AllocateNode(uint32_t size) { return WorldArenaTake((size + 15u) & ~15u); }

bool PhysicsIsland_AddBody(PhysicsIsland* island, PhysicsBody* body) {
  PhysicsIslandBodyNode* n = static_cast<PhysicsIslandBodyNode*>(WorldArenaTake(sizeof(PhysicsIslandBodyNode)));
  if (!n) return false;
  n->body = body;
  n->next = island->bodies;
  island->bodies = n;
  body->island = island;
  return true;
}

void PhysicsIsland_ResetArena() {
  PhysicsWorld& w = g_physicsWorld;
  w.islandArenaCursor = w.islandArenaBegin;
  w.islandArenaEnd = w.islandArenaBegin ? w.islandArenaBegin + kPhysicsIslandArenaSize : nullptr;
  g_worldOverflowCurrent = nullptr;
  w.islands = nullptr;
}

void PhysicsIsland_Merge(PhysicsIsland* into, PhysicsIsland* from) {
  if (into == from) return;
  for (PhysicsIslandBodyNode* n = from->bodies; n; n = n->next) n->body->island = into;
  for (PhysicsIslandRagdollNode* n = from->ragdolls; n; n = n->next) RagdollInstance_SetIsland(n->ragdoll, into);
  WorldAppend(&into->bodies, &from->bodies);
  WorldAppend(&into->ragdolls, &from->ragdolls);
  WorldAppend(&into->listA, &from->listA);
  WorldAppend(&into->listB, &from->listB);
  // Merge the two key-ordered lists; on equal keys `into` comes first.
  PhysicsIslandEntry* a = into->ordered;
  PhysicsIslandEntry* b = from->ordered;
  PhysicsIslandEntry* merged = nullptr;
  PhysicsIslandEntry** tail = &merged;
  while (a && b) {
    if (b->key < a->key) {
      *tail = b;
      b = b->next;
    } else {
      *tail = a;
      a = a->next;
    }
    tail = &(*tail)->next;
  }
  *tail = a ? a : b;
  into->ordered = merged;
  from->ordered = nullptr;
  into->flags |= from->flags;
}

void PhysicsJob_IntegrateBody(void* item, void*) {
  PhysicsBody* b = static_cast<PhysicsBody*>(item);
  const PhysicsWorld& w = g_physicsWorld;
  b->island = nullptr;
  if (b->flags & kBodyKeyframed) return;
  if (!b->shape) b->flags |= kBodyDisabled;
  if (b->flags & kBodyDisabled) return;
  b->flags &= ~kBodyKeptAwake;
  if (b->flags & kBodyAsleep) return;
  if (b->flags & kBodyGravity) {
    if (b->flags & kBodyOwnGravity) {
      const float s = w.gravityStepScalar * b->gravityScale;
      b->drivenVelocity.x += b->ownGravity.x * s;
      b->drivenVelocity.y += b->ownGravity.y * s;
      b->drivenVelocity.z += b->ownGravity.z * s;
    } else {
      b->drivenVelocity.x += b->gravityScale * w.gravityPerStep.x;
      b->drivenVelocity.y += b->gravityScale * w.gravityPerStep.y;
      b->drivenVelocity.z += b->gravityScale * w.gravityPerStep.z;
    }
  }
  PhysicsBody_Integrate(b);
  b->drivenVelocity = Vec4{0, 0, 0, 0};
}

void PhysicsJob_AdvanceKeyframedGroup(void* item, void*) {
  PhysicsIsland* island = static_cast<PhysicsIsland*>(item);
  for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next) {
    PhysicsBody* b = n->body;
    if (!b->shape) {
      b->flags |= kBodyDisabled;
      continue;
    }
    if (b->flags & kBodyDisabled) continue;
    PhysicsBody_MoveKeyframed(b);
  }
}
