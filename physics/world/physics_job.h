// A task-system job over a lock-free list: every runner pops items by
// compare-and-swap on the head and calls the callback for each, so each
// item goes to exactly one runner. Body-list jobs follow the bodies' type
// list links (a runner pops up to kPhysicsJobBodyBatch bodies with one
// swap), island-list jobs the islands' next links (one island a swap, or a
// run of up to kPhysicsJobBodyBatch islands of one body each).
//
//   PhysicsJob* job = PhysicsJob_Create(kPhysicsJobBodyList, &Callback);
//   PhysicsJob_Run(job, firstBody);     // submit and wait
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/tasks/task_system.h"

enum PhysicsJobKind : uint32_t {
  kPhysicsJobBodyList = 0,
  kPhysicsJobIslandList = 1,
  kPhysicsJobItemList = 2,  // PhysicsJobItem nodes; the callback gets the node
};

// Bodies a body-list runner takes with one swap of the head.
constexpr uint32_t kPhysicsJobBodyBatch = 8;
// A submission whose work (awake bodies; a ragdoll's step counts as
// kPhysicsJobItemWork) is below kPhysicsJobInlineWork runs on the
// submitting thread, as without workers.
constexpr uint32_t kPhysicsJobItemWork = 16;
constexpr uint32_t kPhysicsJobInlineWork = 256;
// The bound in force (kPhysicsJobInlineWork unless a test set another:
// 0 posts every submission to the workers). Returns the one it replaces.
uint32_t PhysicsJob_SetInlineWork(uint32_t work);

// A heap work item of an item-list job.
struct PhysicsJobItem {
  PhysicsJobItem* next;
  void* item;
};

class alignas(16) PhysicsJob : public Job {
 public:
  using Callback = void (*)(void* item, void* successor);
  PhysicsJob(PhysicsJobKind kind, Callback callback);
  ~PhysicsJob() override;
  void Run() override;
  void Prepare() override;

  PhysicsJobKind kind;
  Callback callback;
  std::atomic<uint64_t> head{0};
  std::atomic<uint8_t> done{0};
};

// Null when out of memory (the job is then left out).
PhysicsJob* PhysicsJob_Create(PhysicsJobKind kind, PhysicsJob::Callback callback);
void PhysicsJob_Destroy(PhysicsJob* job);
// Sets the list head and submits the job.
void PhysicsJob_Submit(PhysicsJob* job, void* first);
// Waits for the job (running it on this thread first when no worker has
// taken it).
void PhysicsJob_Wait(PhysicsJob* job);
