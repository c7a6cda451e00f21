/*
 * Keeps ordered lists of keyed callables and runs them front to back, optionally adding up the
 * time they take. Each list is a ring around a sentinel; its nodes come from an allocator, by
 * default one shared pool, while the functors are heap clones owned by the nodes. A callable may
 * edit the list that is running it: removals and replaced functors are then only marked or parked,
 * and the outermost StageList_Run sweeps them when it ends. Timing state is global and shared by
 * all lists.
 */
#include "foundation/tasks/stage_list.h"

#include <chrono>

#include "foundation/memory/allocator.h"
#include "foundation/memory/free_list.h"
#include "foundation/memory/heap.h"

static_assert(sizeof(StageNode) <= kStageNodeSize, "stage node outgrew its pool slot");

Functor::~Functor() = default;

// The clone lives in a Heap_Alloc block, so it must be released through Functor_Delete, which
// pairs the destructor with Heap_Free.
Functor* Functor::CloneHeap() const {
  void* mem = Heap_Alloc(Size());
  return mem ? CloneInto(mem) : nullptr;
}

void Functor_Delete(Functor* functor) {
  if (!functor) return;
  functor->~Functor();
  Heap_Free(functor);
}

namespace {

struct NodePool {
  alignas(16) unsigned char buffer[kStageNodePoolCount * kStageNodeSize];
  FreeList list;
  FreeListAllocator allocator{&list};
  NodePool() { FreeList_Init(&list, buffer, kStageNodeSize, kStageNodePoolCount); }
};

// Built on first use. A static list made with the default constructor gets its allocator from
// here, so the pool is finished before that list and destroyed after it.
NodePool& Pool() {
  static NodePool pool;
  return pool;
}

// An empty ring is the sentinel linked to itself, so inserting and unlinking need no null checks.
// The sentinel holds its own address, so a list must not be moved by copying its bytes.
void InitEmpty(StageList* list) {
  list->sentinel = StageNode{&list->sentinel, &list->sentinel, 0, 0, 0, nullptr, nullptr};
  list->count = 0;
  list->runDepth = 0;
  list->pendingSweep = 0;
}

// A clone of the functor, null for an empty functor. `ok` is false when
// the clone was needed but the heap refused.
Functor* CloneOf(const Functor& functor, bool* ok) {
  *ok = true;
  if (functor.IsEmpty()) return nullptr;
  Functor* f = functor.CloneHeap();
  if (!f) *ok = false;
  return f;
}

StageNode* FindLive(StageList* list, uint32_t key) {
  for (StageNode* n = list->sentinel.next; n != &list->sentinel; n = n->next)
    if (n->key == key && !n->removed) return n;
  return nullptr;
}

// Inserts a new stage before `at` when the key is absent.
bool InsertBeforeNode(StageList* list, StageNode* at, uint32_t key, const Functor& functor) {
  // Null alone is ambiguous: an empty functor gives null with ok true (an anchor stage), a failed
  // allocation gives null with ok false.
  bool ok;
  Functor* clone = CloneOf(functor, &ok);
  if (!ok) return false;
  // A stage removed during the current run still holds its key until the
  // run ends; it counts as present.
  for (StageNode* n = list->sentinel.next; n != &list->sentinel; n = n->next) {
    if (n->key == key) {
      Functor_Delete(clone);
      return false;
    }
  }
  void* mem = Allocator_AllocNode(list->allocator, kStageNodeSize);
  if (!mem) {
    Functor_Delete(clone);
    return false;
  }
  StageNode* node = static_cast<StageNode*>(mem);
  *node = StageNode{at->prev, at, key, 1, 0, clone, nullptr};
  // On an empty list `at` is the sentinel and so is at->prev, so both links of the new node point
  // to it and these two writes close the ring.
  at->prev->next = node;
  at->prev = node;
  list->count++;
  return true;
}

void Unlink(StageList* list, StageNode* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->prev = node->next = nullptr;
  list->count--;
}

void SweepRemoved(StageList* list) {
  StageNode* n = list->sentinel.next;
  while (n != &list->sentinel) {
    // Read before the node is unlinked and freed, since Unlink nulls its links.
    StageNode* next = n->next;
    Functor_Delete(n->retired);
    n->retired = nullptr;
    if (n->removed) {
      Unlink(list, n);
      StageList_FreeNode(list, n);
    }
    n = next;
  }
  list->pendingSweep = 0;
}

}  // namespace

StageList::StageList() : StageList(StageList_NodeAllocator()) {}

StageList::StageList(Allocator* nodeAllocator) : allocator(nodeAllocator) { InitEmpty(this); }

StageList::~StageList() { StageList_Clear(this); }

Allocator* StageList_NodeAllocator() { return &Pool().allocator; }

uint32_t StageList_NodePoolUsed() { return Pool().list.used; }

bool StageList_Append(StageList* list, uint32_t key, const Functor& functor) {
  return InsertBeforeNode(list, &list->sentinel, key, functor);
}

bool StageList_Prepend(StageList* list, uint32_t key, const Functor& functor) {
  // On an empty list sentinel.next is the sentinel itself, so this is the same as an append.
  return InsertBeforeNode(list, list->sentinel.next, key, functor);
}

bool StageList_InsertBefore(StageList* list, uint32_t anchorKey, uint32_t key, const Functor& functor) {
  StageNode* anchor = FindLive(list, anchorKey);
  if (!anchor) return false;
  return InsertBeforeNode(list, anchor, key, functor);
}

bool StageList_InsertAfter(StageList* list, uint32_t anchorKey, uint32_t key, const Functor& functor) {
  StageNode* anchor = FindLive(list, anchorKey);
  if (!anchor) return false;
  // When the anchor is the last stage, anchor->next is the sentinel and the new stage goes to the
  // end.
  return InsertBeforeNode(list, anchor->next, key, functor);
}

// A miss returns the sentinel, not null, so callers compare the result with &list->sentinel.
StageNode* StageList_Find(StageList* list, uint32_t key) {
  StageNode* n = FindLive(list, key);
  return n ? n : &list->sentinel;
}

// The clone is made before anything changes, so a failed allocation leaves the old functor bound.
// An empty functor turns the stage back into an anchor.
bool StageList_SetFunctor(StageList* list, uint32_t key, const Functor& functor) {
  StageNode* n = FindLive(list, key);
  if (!n) return false;
  bool ok;
  Functor* clone = CloneOf(functor, &ok);
  if (!ok) return false;
  Functor* old = n->functor;
  n->functor = clone;
  if (list->runDepth > 0 && !n->retired) {
    // The old callable may be the one executing right now.
    n->retired = old;
    // Used as a flag: the sweep looks at every node and only tests this for non-zero.
    list->pendingSweep++;
  } else {
    Functor_Delete(old);
  }
  return true;
}

// Read as the run reaches each stage, so a change made by an earlier stage already counts in the
// same pass.
bool StageList_SetEnabled(StageList* list, uint32_t key, bool enabled) {
  StageNode* n = FindLive(list, key);
  if (!n) return false;
  n->enabled = enabled ? 1 : 0;
  return true;
}

bool StageList_Remove(StageList* list, uint32_t key) {
  StageNode* n = FindLive(list, key);
  if (!n) return false;
  if (list->runDepth > 0) {
    // The node stays linked because the run loop may be standing on it and reads its next pointer
    // after Invoke returns. Clearing enabled keeps it from being invoked again before the sweep.
    n->removed = 1;
    n->enabled = 0;
    list->pendingSweep++;
    return true;
  }
  Unlink(list, n);
  StageList_FreeNode(list, n);
  return true;
}

// Does not unlink: the caller takes the node out first or, like StageList_Clear, rebuilds the ring
// afterwards. The sentinel is refused because it is part of the list, not an allocated node.
void StageList_FreeNode(StageList* list, StageNode* node) {
  if (!node || node == &list->sentinel) return;
  Functor_Delete(node->functor);
  Functor_Delete(node->retired);
  node->functor = node->retired = nullptr;
  Allocator_FreeNode(list->allocator, node);
}

void StageList_Clear(StageList* list) {
  if (list->runDepth > 0) {
    for (StageNode* n = list->sentinel.next; n != &list->sentinel; n = n->next) {
      n->removed = 1;
      n->enabled = 0;
    }
    list->pendingSweep++;
    return;
  }
  StageNode* n = list->sentinel.next;
  while (n != &list->sentinel) {
    StageNode* next = n->next;
    StageList_FreeNode(list, n);
    n = next;
  }
  // The nodes were freed without unlinking, so the sentinel still points at released memory until
  // this resets it.
  InitEmpty(list);
}

namespace {

constexpr uint32_t kStageTimingWatches = 32;
constexpr uint32_t kStageTimingLists = 4;
// Only the first keyCount and listCount entries of the arrays hold values; the rest are not
// initialised.
struct StageTimingState {
  uint32_t keys[kStageTimingWatches];
  uint8_t keySlots[kStageTimingWatches];
  uint32_t keyCount = 0;
  const StageList* lists[kStageTimingLists];
  uint8_t listSlots[kStageTimingLists];
  uint32_t listCount = 0;
  double sums[kStageTimeSlots] = {};
};
StageTimingState g_stageTiming;

double StageTiming_Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The slot a stage is timed into, or -1.
int StageTiming_SlotOf(uint32_t key) {
  const StageTimingState& t = g_stageTiming;
  for (uint32_t i = 0; i < t.keyCount; ++i)
    if (t.keys[i] == key) return t.keySlots[i];
  return -1;
}

}  // namespace

// The first watch of a key wins; watching it again, even into another slot, changes nothing until
// StageTiming_Clear.
void StageTiming_Watch(uint32_t key, uint32_t slot) {
  StageTimingState& t = g_stageTiming;
  if (slot >= kStageTimeSlots || t.keyCount >= kStageTimingWatches || StageTiming_SlotOf(key) >= 0) return;
  t.keys[t.keyCount] = key;
  t.keySlots[t.keyCount++] = uint8_t(slot);
}

void StageTiming_WatchList(const StageList* list, uint32_t slot) {
  StageTimingState& t = g_stageTiming;
  if (!list || slot >= kStageTimeSlots || t.listCount >= kStageTimingLists) return;
  t.lists[t.listCount] = list;
  t.listSlots[t.listCount++] = uint8_t(slot);
}

void StageTiming_Clear() { g_stageTiming = StageTimingState{}; }

// Reading resets the slot, so each call returns the seconds added since the previous one.
double StageTiming_Take(uint32_t slot) {
  if (slot >= kStageTimeSlots) return 0.0;
  const double sum = g_stageTiming.sums[slot];
  g_stageTiming.sums[slot] = 0.0;
  return sum;
}

void StageList_Run(StageList* list) {
  StageTimingState& t = g_stageTiming;
  list->runDepth++;
  // Tested once per run, so unwatched runs never read the clock; a watch added during such a run
  // starts counting with the next one.
  if (t.keyCount == 0 && t.listCount == 0) {
    for (StageNode* n = list->sentinel.next; n != &list->sentinel; n = n->next) {
      if (n->enabled && n->functor) n->functor->Invoke();
    }
  } else {
    int listSlot = -1;
    // No early exit: if a list is watched twice, the later slot gets the time.
    for (uint32_t i = 0; i < t.listCount; ++i)
      if (t.lists[i] == list) listSlot = t.listSlots[i];
    const double start = listSlot >= 0 ? StageTiming_Now() : 0.0;
    for (StageNode* n = list->sentinel.next; n != &list->sentinel; n = n->next) {
      if (!n->enabled || !n->functor) continue;
      const int slot = StageTiming_SlotOf(n->key);
      if (slot < 0) {
        n->functor->Invoke();
        continue;
      }
      const double at = StageTiming_Now();
      n->functor->Invoke();
      // Stage time is also part of the list's time: a 2 ms stage in a watched 5 ms run adds 0.002
      // to its slot and 0.005 to the list's.
      t.sums[slot] += StageTiming_Now() - at;
    }
    if (listSlot >= 0) t.sums[listSlot] += StageTiming_Now() - start;
  }
  // With a nested run the depth goes from 2 to 1 and nothing is freed, as the outer loop still
  // stands on a node; the step from 1 to 0 sweeps.
  if (--list->runDepth == 0 && list->pendingSweep) SweepRemoved(list);
}
