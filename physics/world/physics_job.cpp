#include "physics/world/physics_job.h"

#include <new>

#include "foundation/memory/heap.h"
#include "physics/bodies/physics_body.h"
#include "physics/world/physics_world.h"

namespace {
void* PhysicsJobSuccessor(PhysicsJobKind kind, void* item) {
  if (kind == kPhysicsJobBodyList) return static_cast<PhysicsBody*>(item)->next;
  if (kind == kPhysicsJobItemList) return static_cast<PhysicsJobItem*>(item)->next;
  return static_cast<PhysicsIsland*>(item)->next;
}

// An island of one body and nothing else: its work is as short as a body's.
bool PhysicsJobLoneIsland(const void* item) {
  const PhysicsIsland* island = static_cast<const PhysicsIsland*>(item);
  return island->bodies && !island->bodies->next && !island->ordered && !island->listA && !island->listB &&
         !island->ragdolls;
}
// A sleeping body's turn in the body job is a few flag tests: a pile at
// rest wakes no worker for it.
// Likewise an island whose bodies all sleep, without ragdolls or a wake-up:
// its solve finds its pairs asleep and makes no row.
bool PhysicsJobCounts(PhysicsJobKind kind, const void* item) {
  if (kind == kPhysicsJobBodyList) return !(static_cast<const PhysicsBody*>(item)->flags & kBodyAsleep);
  if (kind != kPhysicsJobIslandList) return true;
  const PhysicsIsland* island = static_cast<const PhysicsIsland*>(item);
  if (island->flags || island->ragdolls) return true;
  for (const PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
    if (!(n->body->flags & kBodyAsleep)) return true;
  return false;
}
}  // namespace

PhysicsJob::PhysicsJob(PhysicsJobKind k, Callback cb) : kind(k), callback(cb) {
  parallelism = 0;  // every worker
}

PhysicsJob::~PhysicsJob() { Job_WaitBeforeDestroy(this); }

// The bodies an item stands for in the step's work: a body its own, an
// island those of it that are awake (none when all sleep, without ragdolls
// or a wake-up: its solve finds its pairs asleep and makes no row), a heap
// item (a ragdoll's step) a ragdoll's worth.
static uint32_t g_physicsJobInlineWork = kPhysicsJobInlineWork;

uint32_t PhysicsJob_SetInlineWork(uint32_t work) {
  const uint32_t old = g_physicsJobInlineWork;
  g_physicsJobInlineWork = work;
  return old;
}

static uint32_t PhysicsJobWork(PhysicsJobKind kind, const void* item) {
  if (kind == kPhysicsJobItemList) return kPhysicsJobItemWork;
  if (kind == kPhysicsJobBodyList) return PhysicsJobCounts(kind, item) ? 1u : 0u;
  const PhysicsIsland* island = static_cast<const PhysicsIsland*>(item);
  uint32_t awake = 0;
  for (const PhysicsIslandBodyNode* n = island->bodies; n; n = n->next)
    if (!(n->body->flags & kBodyAsleep)) ++awake;
  if (island->ragdolls) awake += kPhysicsJobItemWork;
  if (awake == 0 && island->flags) awake = 1;
  return awake;
}

// As many runners as the list has takes for them (counted only as far as
// the workers could share, sleeping bodies not at all), so a step of three
// bodies wakes one worker. A step whose work is below
// kPhysicsJobInlineWork runs where it is submitted: its runs are a few
// microseconds each, and a worker woken for them costs a trip through the
// kernel for both threads and comes when the submitter has nearly done
// the work itself, so that it only makes the submitter wait for the share
// it took (measured on the battles of 32 to 128 soldiers: their physics is
// faster inline than on 3 or 7 workers).
void PhysicsJob::Prepare() {
  done.store(0, std::memory_order_relaxed);
  const uint32_t workers = TaskSystem_WorkerCount();
  const uint32_t per = kind == kPhysicsJobBodyList ? kPhysicsJobBodyBatch : 1;
  const uint32_t enough = (workers ? workers : 1) * per;
  uint32_t items = 0, work = 0;
  for (void* item = reinterpret_cast<void*>(uintptr_t(head.load(std::memory_order_relaxed)));
       item && (items < enough || work < g_physicsJobInlineWork); item = PhysicsJobSuccessor(kind, item)) {
    const uint32_t w = PhysicsJobWork(kind, item);
    items += w != 0 && items < enough ? 1u : 0u;
    work += w;
  }
  const uint32_t takes = (items + per - 1) / per;
  entryLimit = takes ? takes : 1;
  runInline = work < g_physicsJobInlineWork || (kind == kPhysicsJobBodyList && takes <= 1);
}

void PhysicsJob::Run() {
  // A body-list runner takes a run of bodies with one swap: a body's
  // integration is short, and one swap per body would have every runner
  // fight over the head's cache line. Islands (whole groups of work) and
  // items go one at a time, so that they spread over the runners, except
  // runs of lone-body islands, which are taken like bodies.
  const uint32_t batch = kind == kPhysicsJobItemList ? 1 : kPhysicsJobBodyBatch;
  const bool islands = kind == kPhysicsJobIslandList;
  void* items[kPhysicsJobBodyBatch];
  while (!done.load(std::memory_order_acquire) && !TaskSystem_IsShuttingDown()) {
    uint64_t top = head.load(std::memory_order_acquire);
    if (top == 0) {
      done.store(1, std::memory_order_release);
      break;
    }
    // The lists are not changed while the job runs, so the successors read
    // from a head that another runner has just taken are still its
    // successors and the swap below fails for this runner.
    uint32_t count = 0;
    void* successor = reinterpret_cast<void*>(uintptr_t(top));
    do {
      items[count++] = successor;
      successor = PhysicsJobSuccessor(kind, successor);
    } while (count < batch && successor &&
             (!islands || (PhysicsJobLoneIsland(items[0]) && PhysicsJobLoneIsland(successor))));
    if (head.compare_exchange_weak(top, uint64_t(uintptr_t(successor)), std::memory_order_acq_rel,
                                   std::memory_order_acquire)) {
      for (uint32_t i = 0; i < count; ++i) callback(items[i], i + 1 < count ? items[i + 1] : successor);
    }
  }
}

PhysicsJob* PhysicsJob_Create(PhysicsJobKind kind, PhysicsJob::Callback callback) {
  void* mem = Heap_Alloc(sizeof(PhysicsJob));
  if (!mem) return nullptr;
  return new (mem) PhysicsJob(kind, callback);
}

void PhysicsJob_Destroy(PhysicsJob* job) {
  if (!job) return;
  job->~PhysicsJob();
  Heap_Free(job);
}

void PhysicsJob_Submit(PhysicsJob* job, void* first) {
  if (!job) return;
  job->head.store(uint64_t(uintptr_t(first)), std::memory_order_release);
  TaskSystem_Submit(job);
}

void PhysicsJob_Wait(PhysicsJob* job) {
  if (!job) return;
  Job_Wait(job);
  job->done.store(1, std::memory_order_release);
}
