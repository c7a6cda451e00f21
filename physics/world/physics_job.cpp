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

// As many runners as the list has takes for them (counted only as far as
// the workers could share, sleeping bodies not at all), so a step of three
// bodies wakes one worker.
void PhysicsJob::Prepare() {
  done.store(0, std::memory_order_relaxed);
  const uint32_t workers = TaskSystem_WorkerCount();
  const uint32_t per = kind == kPhysicsJobBodyList ? kPhysicsJobBodyBatch : 1;
  const uint32_t enough = (workers ? workers : 1) * per;
  uint32_t items = 0;
  for (void* item = reinterpret_cast<void*>(uintptr_t(head.load(std::memory_order_relaxed))); item && items < enough;
       item = PhysicsJobSuccessor(kind, item))
    items += PhysicsJobCounts(kind, item) ? 1u : 0u;
  const uint32_t takes = (items + per - 1) / per;
  entryLimit = takes ? takes : 1;
  // One batch of bodies or fewer is integrated before a worker could wake.
  // An island list with nothing awake runs where it is too.
  runInline = (kind == kPhysicsJobBodyList && takes <= 1) || (kind == kPhysicsJobIslandList && takes == 0);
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
