// The container runtime: the per-frame stage every container shares, with
// the structures through which blocks are addressed from frame to frame.
// Blocks are never held by pointer across frames: a BlockRef names the
// runtime id of their BlockOwner and their path, and the owner registry
// resolves it while the owner lives.
//
//   ContainerRuntime_RequestUpdate(block);        // Update every frame
//   Block_AddTimer(block, 2.0f, 0x17821C57);      // OnEvent in 2 s
//   ContainerRuntime_Update();                    // once per frame
//
// The stage runs, in order: the physics-block budget, the due timers, the
// tick list, the body-sync list and the deferred bindings of container
// objects and of container entities. Every list is a fixed array of 1024
// entries; an insertion into a full one is ignored. Main thread only.
#pragma once
#include <cstdint>

class BlockOwner;
class ContainerBlock;
using EntityGuid = uint32_t;

constexpr uint32_t kContainerRuntimeCapacity = 1024;
constexpr uint32_t kContainerRuntimeStage = 0x71F07148u;

struct BlockRef {
  uint32_t ownerId;
  uint32_t path;
  uint32_t zero;
};

struct TimerEntry {
  float time;  // game time it fires at
  uint32_t ownerId;
  uint32_t path;
  uint32_t eventId;
};

// ---- the owner registry ---------------------------------------------------------

// False when the id is taken.
bool BlockOwnerRegistry_Add(BlockOwner* owner, int32_t id);
bool BlockOwnerRegistry_Remove(int32_t id);
BlockOwner* BlockOwnerRegistry_Find(uint32_t id);
// The owner whose attached root block belongs to the object of a GUID
// (one of them when several are); null for 999 and unknown GUIDs.
BlockOwner* BlockOwnerRegistry_FindByObject(EntityGuid objectGuid);
// The block a reference names: its owner, the owner's root and the block at
// the left-justified path; null when any is gone.
ContainerBlock* BlockRef_Resolve(const BlockRef& ref);

// ---- the lists -------------------------------------------------------------------

enum BlockRefList : uint32_t { kTickList = 0, kBodySyncList = 1 };
// Adds the block's reference unless present (or the list is full).
void ContainerRuntime_RequestUpdate(ContainerBlock* block);
// Takes the block out of the tick list (its timers stay).
void ContainerRuntime_StopUpdates(ContainerBlock* block);
void ContainerRuntime_AddBodySync(ContainerBlock* block);
void ContainerRuntime_RemoveBodySync(ContainerBlock* block);
// The same by reference (the container object's body records).
void ContainerRuntime_AddBodySyncRef(const BlockRef& ref);
void ContainerRuntime_RemoveBodySyncRef(const BlockRef& ref);
bool ContainerRuntime_Holds(BlockRefList list, const BlockRef& ref);
uint32_t ContainerRuntime_ListCount(BlockRefList list);
// Inserts in time order (among equal times the newest first); ignored when
// the queue is full. During the timer pass the entry waits for the next one.
void ContainerRuntime_AddTimer(const TimerEntry& entry);
void Block_AddTimer(ContainerBlock* block, float delay, uint32_t eventId);
uint32_t ContainerRuntime_TimerCount();
// Drops the block's list references and timers (its release).
void ContainerRuntime_ForgetBlock(ContainerBlock* block);

// GUIDs whose bindings run at the end of the frame.
void ContainerRuntime_QueueObjectBindings(EntityGuid guid);
void ContainerRuntime_QueueEntityBindings(EntityGuid guid);

// ---- the physics-block budget ------------------------------------------------------

struct BlockBodyRecord;
class PhysicsBudgetPolicy {
 public:
  virtual ~PhysicsBudgetPolicy() = default;
  virtual void Begin() {}
  virtual bool Evaluate(EntityGuid /*container*/, const BlockBodyRecord* /*record*/, uint32_t* /*key*/,
                        uint8_t* /*force*/) {
    return false;
  }
  virtual void End() {}
};
struct PhysicsBudgetCandidate {
  EntityGuid guid;
  uint32_t pathCode;
  uint32_t key;
  uint8_t force;
};
// Null: the pass does nothing (the engine installs no policy).
void ContainerRuntime_SetBudgetPolicy(PhysicsBudgetPolicy* policy);
// Sorts the candidates (unforced first, then by key) and marks, from the
// last one back, every forced one and the unforced ones beyond the first
// cap - 1.
using BudgetMarkFn = void (*)(EntityGuid guid, uint32_t pathCode);
void ContainerRuntime_MarkBudget(PhysicsBudgetCandidate* candidates, uint32_t count, int32_t cap, BudgetMarkFn mark);

// What the container entity and object supply to the stage: the walk of
// their block bodies for the budget, the marking of a block and the running
// of their queued bindings. Null members do nothing.
struct ContainerRuntimeLinks {
  void (*walkBodies)(PhysicsBudgetPolicy* policy, PhysicsBudgetCandidate* out, uint32_t* count,
                     uint32_t capacity) = nullptr;
  BudgetMarkFn markBlock = nullptr;
  void (*runObjectBindings)(EntityGuid guid) = nullptr;
  void (*runEntityBindings)(EntityGuid guid) = nullptr;
};
void ContainerRuntime_SetLinks(const ContainerRuntimeLinks& links);
// The links installed now, so one member can be set without the others.
ContainerRuntimeLinks ContainerRuntime_GetLinks();

// ---- the stage ----------------------------------------------------------------------

void ContainerRuntime_Update();
// Puts the stage in its place of the update list.
void ContainerRuntime_Install();
// Empties every list, queue and set (level end and tests).
void ContainerRuntime_Reset();
