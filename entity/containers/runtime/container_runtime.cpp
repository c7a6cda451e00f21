#include "entity/containers/runtime/container_runtime.h"

#include <algorithm>
#include <cstdint>

#include "app/engine.h"
#include "entity/containers/blocks/container_block.h"
#include "foundation/containers/avl_map.h"
#include "foundation/containers/hash_set.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"

namespace {

struct RefSet {
  BlockRef refs[kContainerRuntimeCapacity];
  uint32_t count = 0;
};

uint32_t GuidKey(const void* item) { return uint32_t(reinterpret_cast<uintptr_t>(item)); }
// Items carry a high bit so that GUID 0 is not a null item.
void* GuidItem(EntityGuid guid) { return reinterpret_cast<void*>(uintptr_t(guid) | (uintptr_t(1) << 32)); }

struct Runtime {
  AvlMap owners;
  RefSet lists[2];
  TimerEntry timers[kContainerRuntimeCapacity];
  uint32_t timerCount = 0;
  // Timers added while the timer pass runs; queued once it ends.
  TimerEntry lateTimers[kContainerRuntimeCapacity];
  uint32_t lateCount = 0;
  bool runningTimers = false;
  PhysicsBudgetCandidate candidates[kContainerRuntimeCapacity];
  uint32_t candidateCount = 0;
  PhysicsBudgetPolicy* policy = nullptr;
  ContainerRuntimeLinks links;
  HashSet objectBindings;
  HashSet entityBindings;
  Runtime() {
    HashSet_Init(&objectBindings, 32, &GuidKey);
    HashSet_Init(&entityBindings, 32, &GuidKey);
  }
  ~Runtime() {
    AvlMap_Destroy(&owners);
    HashSet_Destroy(&objectBindings);
    HashSet_Destroy(&entityBindings);
  }
};

Runtime& R() {
  static Runtime runtime;
  return runtime;
}

bool Less(const BlockRef& a, const BlockRef& b) {
  if (a.ownerId != b.ownerId) return a.ownerId < b.ownerId;
  if (a.path != b.path) return a.path < b.path;
  return a.zero < b.zero;
}

uint32_t LowerBound(const RefSet& s, const BlockRef& ref) {
  uint32_t lo = 0, hi = s.count;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (Less(s.refs[mid], ref)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool Find(const RefSet& s, const BlockRef& ref) {
  const uint32_t i = LowerBound(s, ref);
  return i < s.count && !Less(ref, s.refs[i]);
}

void Insert(RefSet* s, const BlockRef& ref) {
  if (s->count >= kContainerRuntimeCapacity || Find(*s, ref)) return;
  const uint32_t i = LowerBound(*s, ref);
  std::copy_backward(s->refs + i, s->refs + s->count, s->refs + s->count + 1);
  s->refs[i] = ref;
  ++s->count;
}

void EraseAt(RefSet* s, uint32_t i) {
  if (i >= s->count) return;
  std::copy(s->refs + i + 1, s->refs + s->count, s->refs + i);
  --s->count;
}

void Erase(RefSet* s, const BlockRef& ref) {
  const uint32_t i = LowerBound(*s, ref);
  if (i < s->count && !Less(ref, s->refs[i])) EraseAt(s, i);
}

BlockRef RefOf(const ContainerBlock* block) {
  return BlockRef{block->blockOwner ? uint32_t(block->blockOwner->ownerId) : 0xFFFFFFFFu, uint32_t(block->path), 0};
}

void QueueTimer(const TimerEntry& e) {
  Runtime& r = R();
  if (r.timerCount >= kContainerRuntimeCapacity) return;
  // The first entry at or after the new time: the newest of equal times
  // fires first.
  uint32_t lo = 0, hi = r.timerCount;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (r.timers[mid].time < e.time) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  std::copy_backward(r.timers + lo, r.timers + r.timerCount, r.timers + r.timerCount + 1);
  r.timers[lo] = e;
  ++r.timerCount;
}

void RunList(RefSet* s, bool sync) {
  for (uint32_t i = 0; i < s->count;) {
    ContainerBlock* b = BlockRef_Resolve(s->refs[i]);
    if (!b) {
      EraseAt(s, i);
      continue;
    }
    const BlockRef ref = s->refs[i];
    if (sync) {
      b->SyncFromPhysics();
    } else {
      b->Update(GameClock_Step());
    }
    // A block that left the list during its call leaves the next one at i.
    if (i < s->count && !Less(ref, s->refs[i]) && !Less(s->refs[i], ref)) ++i;
  }
}

void RunTimers() {
  Runtime& r = R();
  const float now = GameClock_Time();
  r.runningTimers = true;
  while (r.timerCount > 0 && r.timers[0].time <= now) {
    const TimerEntry e = r.timers[0];
    std::copy(r.timers + 1, r.timers + r.timerCount, r.timers);
    --r.timerCount;
    ContainerBlock* b = BlockRef_Resolve(BlockRef{e.ownerId, e.path, 0});
    if (b) b->OnEvent(e.eventId);
  }
  r.runningTimers = false;
  // Entries made by the events wait for the next pass, so that a timer that
  // re-arms itself with no delay fires once per frame, not for ever.
  for (uint32_t i = 0; i < r.lateCount; ++i) QueueTimer(r.lateTimers[i]);
  r.lateCount = 0;
}

void BudgetPhysics() {
  Runtime& r = R();
  if (!NetGame_IsRunning() || !r.policy) return;
  r.candidateCount = 0;
  r.policy->Begin();
  if (r.links.walkBodies) r.links.walkBodies(r.policy, r.candidates, &r.candidateCount, kContainerRuntimeCapacity);
  r.policy->End();
  if (r.candidateCount == 0) return;
  ContainerRuntime_MarkBudget(r.candidates, r.candidateCount, Engine_MaxPhysicsBlocks(), r.links.markBlock);
}

void FlushBindings(HashSet* set, void (*run)(EntityGuid)) {
  if (set->elementCount == 0) return;
  if (run) {
    HashSetWalk walk(set);
    while (void* item = walk.Next()) run(GuidKey(item));
  }
  HashSet_Clear(set);
}

void QueueGuid(HashSet* set, EntityGuid guid) {
  if (!HashSet_Find(set, guid)) HashSet_Add(set, GuidItem(guid));
}

}  // namespace

// ---- the owner registry ---------------------------------------------------------

bool BlockOwnerRegistry_Add(BlockOwner* owner, int32_t id) {
  return AvlMap_Insert(&R().owners, uint32_t(id), owner) != nullptr;
}

bool BlockOwnerRegistry_Remove(int32_t id) { return AvlMap_Remove(&R().owners, uint32_t(id)); }

BlockOwner* BlockOwnerRegistry_Find(uint32_t id) {
  void** slot = AvlMap_Find(&R().owners, id);
  return slot ? static_cast<BlockOwner*>(*slot) : nullptr;
}

namespace {
struct OwnerByObjectSearch {
  EntityGuid guid;
  BlockOwner* found;
};
void OwnerByObjectStep(uint32_t /*id*/, void** value, void* context) {
  auto* search = static_cast<OwnerByObjectSearch*>(context);
  auto* owner = static_cast<BlockOwner*>(*value);
  if (search->found || !owner || !owner->root) return;
  const ContainerBlock* root = owner->root;
  if ((root->flags & kBlockAttached) && root->objectGuid == search->guid) search->found = owner;
}
}  // namespace

BlockOwner* BlockOwnerRegistry_FindByObject(EntityGuid guid) {
  if (guid == 999) return nullptr;
  OwnerByObjectSearch search{guid, nullptr};
  AvlMap_ForEachAll(&R().owners, &OwnerByObjectStep, &search);
  return search.found;
}

ContainerBlock* BlockRef_Resolve(const BlockRef& ref) {
  BlockOwner* owner = BlockOwnerRegistry_Find(ref.ownerId);
  if (!owner || !owner->root) return nullptr;
  return owner->root->FindByPath(PathId_ToCode(int32_t(ref.path)));
}

// ---- the lists -------------------------------------------------------------------

void ContainerRuntime_RequestUpdate(ContainerBlock* block) {
  if (block) Insert(&R().lists[kTickList], RefOf(block));
}

void ContainerRuntime_StopUpdates(ContainerBlock* block) {
  if (block) Erase(&R().lists[kTickList], RefOf(block));
}

void ContainerRuntime_AddBodySync(ContainerBlock* block) {
  if (block) Insert(&R().lists[kBodySyncList], RefOf(block));
}

void ContainerRuntime_RemoveBodySync(ContainerBlock* block) {
  if (block) Erase(&R().lists[kBodySyncList], RefOf(block));
}

void ContainerRuntime_AddBodySyncRef(const BlockRef& ref) { Insert(&R().lists[kBodySyncList], ref); }
void ContainerRuntime_RemoveBodySyncRef(const BlockRef& ref) { Erase(&R().lists[kBodySyncList], ref); }

bool ContainerRuntime_Holds(BlockRefList list, const BlockRef& ref) { return Find(R().lists[list], ref); }
uint32_t ContainerRuntime_ListCount(BlockRefList list) { return R().lists[list].count; }

void ContainerRuntime_AddTimer(const TimerEntry& entry) {
  Runtime& r = R();
  if (!r.runningTimers) {
    QueueTimer(entry);
    return;
  }
  if (r.timerCount + r.lateCount < kContainerRuntimeCapacity) r.lateTimers[r.lateCount++] = entry;
}

void Block_AddTimer(ContainerBlock* block, float delay, uint32_t eventId) {
  if (!block) return;
  const BlockRef ref = RefOf(block);
  ContainerRuntime_AddTimer(TimerEntry{GameClock_Time() + delay, ref.ownerId, ref.path, eventId});
}

uint32_t ContainerRuntime_TimerCount() { return R().timerCount + R().lateCount; }

void ContainerRuntime_ForgetBlock(ContainerBlock* block) {
  if (!block) return;
  Runtime& r = R();
  const BlockRef ref = RefOf(block);
  Erase(&r.lists[kTickList], ref);
  Erase(&r.lists[kBodySyncList], ref);
  auto keep = [&](TimerEntry* a, uint32_t n) {
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i) {
      if (a[i].ownerId != ref.ownerId || a[i].path != ref.path) a[out++] = a[i];
    }
    return out;
  };
  r.timerCount = keep(r.timers, r.timerCount);
  r.lateCount = keep(r.lateTimers, r.lateCount);
}

void ContainerRuntime_QueueObjectBindings(EntityGuid guid) { QueueGuid(&R().objectBindings, guid); }
void ContainerRuntime_QueueEntityBindings(EntityGuid guid) { QueueGuid(&R().entityBindings, guid); }

// ---- the budget ------------------------------------------------------------------

void ContainerRuntime_SetBudgetPolicy(PhysicsBudgetPolicy* policy) { R().policy = policy; }

void ContainerRuntime_MarkBudget(PhysicsBudgetCandidate* c, uint32_t count, int32_t cap, BudgetMarkFn mark) {
  std::sort(c, c + count, [](const PhysicsBudgetCandidate& a, const PhysicsBudgetCandidate& b) {
    if ((a.force != 0) != (b.force != 0)) return a.force == 0;
    return a.key < b.key;
  });
  int64_t remaining = count;
  for (uint32_t i = count; i-- > 0;) {
    if (c[i].force == 0 && remaining < cap) break;
    if (mark) mark(c[i].guid, c[i].pathCode);
    --remaining;
  }
}

void ContainerRuntime_SetLinks(const ContainerRuntimeLinks& links) { R().links = links; }
ContainerRuntimeLinks ContainerRuntime_GetLinks() { return R().links; }

// ---- the stage ----------------------------------------------------------------------

void ContainerRuntime_Update() {
  Runtime& r = R();
  BudgetPhysics();
  RunTimers();
  RunList(&r.lists[kTickList], false);
  RunList(&r.lists[kBodySyncList], true);
  FlushBindings(&r.objectBindings, r.links.runObjectBindings);
  FlushBindings(&r.entityBindings, r.links.runEntityBindings);
}

void ContainerRuntime_Install() {
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kContainerRuntimeStage,
                       FunctionFunctor(&ContainerRuntime_Update));
}

void ContainerRuntime_Reset() {
  Runtime& r = R();
  r.lists[0].count = r.lists[1].count = 0;
  r.timerCount = r.lateCount = 0;
  r.candidateCount = 0;
  HashSet_Clear(&r.objectBindings);
  HashSet_Clear(&r.entityBindings);
}
