/*
 * Runs repeating callbacks in order of due time within a time budget per update. TimerList_Add
 * clones a callback and places its timer in the sorted due queue; TimerList_Update fires from the
 * head, parks each fired timer in the pending queue, and at the end merges that queue back and
 * carries out the removals asked for meanwhile. The `updating` flag makes additions and removals
 * from inside a callback wait. Timers, clones and nodes come from pools shared by the lists, with
 * hooks that can replace the node source.
 */
#include "foundation/time/timer_list.h"

#include <atomic>
#include <cmath>

#include "foundation/time/clock.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/time/random.h"

TimerCallback::~TimerCallback() = default;

namespace {

constexpr float kMaxCostSample = 0.2f;
constexpr uint32_t kReservedIds = 32;

bool Ids_Push(TimerIdArray* a, int32_t id) {
  if (a->count == a->capacity) {
    uint32_t cap = a->capacity ? a->capacity * 2 : kReservedIds;
    int32_t* items = static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), cap));
    if (!items) return false;
    for (uint32_t i = 0; i < a->count; i++) items[i] = a->items[i];
    Heap_Free(a->items);
    a->items = items;
    a->capacity = cap;
  }
  a->items[a->count++] = id;
  return true;
}

void Ids_Free(TimerIdArray* a) {
  Heap_Free(a->items);
  *a = TimerIdArray{};
}

std::atomic<TimerQueueNodeAllocHook> g_timerNodeAlloc{&TimerQueue_PoolNodeAlloc};
std::atomic<TimerQueueNodeFreeHook> g_timerNodeFree{&TimerQueue_PoolNodeFree};
// Nodes handed out and not yet returned, over every timer list.
std::atomic<int64_t> g_timerNodesLive{0};

TimerQueueNode* TimerNode_New(Timer* t) {
  const TimerQueueNodeAllocHook alloc = g_timerNodeAlloc.load(std::memory_order_relaxed);
  void* mem = alloc ? alloc() : Heap_Alloc(sizeof(TimerQueueNode));
  if (!mem) return nullptr;
  g_timerNodesLive.fetch_add(1, std::memory_order_relaxed);
  TimerQueueNode* n = static_cast<TimerQueueNode*>(mem);
  n->timer = t;
  n->prev = n->next = nullptr;
  return n;
}

void TimerNode_Delete(TimerQueueNode* n) {
  // The source that gave the node must take it back, which is why TimerQueue_SetNodeHooks refuses
  // a change while nodes are out.
  const TimerQueueNodeFreeHook free = g_timerNodeFree.load(std::memory_order_relaxed);
  if (free)
    free(n);
  else
    Heap_Free(n);
  g_timerNodesLive.fetch_sub(1, std::memory_order_relaxed);
}

void TimerQueue_Unlink(TimerQueue* q, TimerQueueNode* n) {
  if (n->prev)
    n->prev->next = n->next;
  else
    q->head = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    q->tail = n->prev;
  n->prev = n->next = nullptr;
  q->count--;
}

void TimerQueue_PushFront(TimerQueue* q, TimerQueueNode* n) {
  n->prev = nullptr;
  n->next = q->head;
  if (q->head)
    q->head->prev = n;
  else
    q->tail = n;
  q->head = n;
  q->count++;
}

TimerQueueNode* TimerQueue_Find(const TimerQueue* q, int32_t id) {
  for (TimerQueueNode* n = q->head; n; n = n->next)
    if (n->timer->id == id) return n;
  return nullptr;
}

// Returns the timer and its callback clone to their pools.
void Timer_Free(Timer* t) {
  // The clone lives in a pool block, so its destructor is called by hand before the block goes
  // back.
  t->callback->~TimerCallback();
  BlockPool_Free(TimerList_CallbackPool(), t->callback);
  BlockPool_Free(TimerList_TimerPool(), t);
}

// Frees a node that is already unlinked, with its timer.
void TimerNode_FreeWithTimer(TimerQueueNode* n) {
  Timer_Free(n->timer);
  TimerNode_Delete(n);
}

void TimerQueue_FreeAll(TimerQueue* q) {
  TimerQueueNode* n = q->head;
  while (n) {
    TimerQueueNode* next = n->next;
    TimerNode_FreeWithTimer(n);
    n = next;
  }
  *q = TimerQueue{};
}

float Elapsed() { return Time_GetFrameElapsed(); }

float GameNow(float elapsed) { return FrameClock_Get().gameTotal + Time_GetScale() * elapsed; }

void Timer_Fire(TimerList* list, Timer* t, float now, float startElapsed) {
  // lastCall is -1 until the first call, which therefore receives the interval instead of a
  // measured time.
  float arg = t->lastCall < 0.0f ? t->interval : now - t->lastCall;
  float before = Elapsed();
  t->callback->Invoke(arg);
  t->callCount++;
  // The callback's own cost on the real clock; an outlier above the whole
  // budget (a hitch, a breakpoint) counts as the current average instead.
  float cost = std::fmin(Elapsed(), kMaxCostSample) - std::fmax(before, startElapsed);
  if (cost < 0.0f) cost = 0.0f;
  if (list->budget < cost) cost = t->averageCost;
  t->lastCall = now;
  // Running mean: the first sample replaces the guess made in TimerList_Add, and a second sample
  // of 4 ms after one of 2 ms gives 3 ms.
  t->averageCost += (cost - t->averageCost) / float(t->callCount);
  // Spreads timers of equal interval apart: 2 s becomes 1.9 to 2.1 s. Counting from `now`, not
  // from the old due time, means missed periods are not made up.
  t->due = now + t->interval * (0.95f + Random_Float01() * 0.1f);
}

// Fires the head and parks it in the pending queue so it cannot fire twice in
// one update.
void FireHead(TimerList* list, float now, float startElapsed) {
  TimerQueueNode* n = list->dueQueue.head;
  TimerQueue_Unlink(&list->dueQueue, n);
  TimerQueue_PushFront(&list->pendingQueue, n);
  Timer_Fire(list, n->timer, now, startElapsed);
}

bool HeadIsDue(const TimerList* list) {
  const TimerQueueNode* n = list->dueQueue.head;
  // Due at or before now: a fire-soon request sets the due time to exactly
  // now, and with a fixed step (or a coarse clock) no time passes inside
  // the update, so a strict test would never fire it this update.
  return n && n->timer->due <= GameNow(Elapsed());
}

bool FitsBudget(const TimerList* list, const Timer* t, float startElapsed) {
  // With a 2 ms budget and 1.5 ms spent, an average of 0.4 ms fits and 0.6 ms does not.
  return t->averageCost < list->budget - (Elapsed() - startElapsed);
}

void RemoveNow(TimerList* list, int32_t id) {
  TimerQueueNode* n = TimerQueue_Find(&list->dueQueue, id);
  TimerQueue* q = &list->dueQueue;
  if (!n) {
    n = TimerQueue_Find(&list->pendingQueue, id);
    q = &list->pendingQueue;
  }
  // An id noted for removal twice is already gone the second time.
  if (!n) return;
  TimerQueue_Unlink(q, n);
  TimerNode_FreeWithTimer(n);
}

}  // namespace

TimerList::TimerList(float budgetSeconds)
    : budget(budgetSeconds), nextId(0), updating(0), lastUpdateTime(0), smoothedStep(0), updateCount(0) {
  removals.items = static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), kReservedIds));
  // A failed allocation leaves capacity 0, and Ids_Push tries again at the first request.
  removals.capacity = removals.items ? kReservedIds : 0;
  fireSoon.items = static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), kReservedIds));
  fireSoon.capacity = fireSoon.items ? kReservedIds : 0;
}

TimerList::~TimerList() {
  TimerList_Clear(this);
  Ids_Free(&removals);
  Ids_Free(&fireSoon);
}

// Passes over equal due times, so timers due at the same moment keep their order of insertion.
void TimerQueue_InsertSorted(TimerQueue* q, TimerQueueNode* n) {
  TimerQueueNode* at = q->head;
  while (at && !(at->timer->due > n->timer->due)) at = at->next;
  if (!at) {
    n->next = nullptr;
    n->prev = q->tail;
    if (q->tail)
      q->tail->next = n;
    else
      q->head = n;
    q->tail = n;
  } else {
    n->next = at;
    n->prev = at->prev;
    if (at->prev)
      at->prev->next = n;
    else
      q->head = n;
    at->prev = n;
  }
  q->count++;
}

bool TimerQueue_SetNodeHooks(TimerQueueNodeAllocHook alloc, TimerQueueNodeFreeHook free) {
  if ((alloc == nullptr) != (free == nullptr)) return false;
  if (g_timerNodesLive.load(std::memory_order_relaxed) != 0) return false;
  g_timerNodeAlloc.store(alloc, std::memory_order_relaxed);
  g_timerNodeFree.store(free, std::memory_order_relaxed);
  return true;
}

void* TimerQueue_PoolNodeAlloc() { return BlockPool_Alloc(TimerList_NodePool()); }
void TimerQueue_PoolNodeFree(void* node) { BlockPool_Free(TimerList_NodePool(), node); }

BlockPool* TimerList_TimerPool() {
  static BlockPool pool(32, sizeof(Timer));
  return &pool;
}

BlockPool* TimerList_CallbackPool() {
  static BlockPool pool(32, kTimerCallbackMaxSize);
  return &pool;
}

BlockPool* TimerList_NodePool() {
  static BlockPool pool(32, sizeof(TimerQueueNode));
  return &pool;
}

namespace {
[[maybe_unused]] const bool g_timerPoolsMade = TimerList_TimerPool() && TimerList_CallbackPool() && TimerList_NodePool();
}  // namespace

int32_t TimerList_Add(TimerList* list, float interval, const TimerCallback& callback) {
  if (callback.Size() > kTimerCallbackMaxSize) return -1;
  // The negated test also refuses NaN; an interval of 0 is accepted and makes the timer due at
  // every update.
  if (!(interval >= 0.0f) || !std::isfinite(interval)) return -1;
  Timer* t = static_cast<Timer*>(BlockPool_Alloc(TimerList_TimerPool()));
  if (!t) return -1;
  void* clone = BlockPool_Alloc(TimerList_CallbackPool());
  TimerQueueNode* n = clone ? TimerNode_New(t) : nullptr;
  if (!n) {
    BlockPool_Free(TimerList_CallbackPool(), clone);
    BlockPool_Free(TimerList_TimerPool(), t);
    return -1;
  }
  t->callback = callback.CloneInto(clone);
  // The mask keeps ids at 0 or above, leaving -1 free to mean failure.
  t->id = int32_t(list->nextId++ & 0x7FFFFFFFu);
  t->interval = interval;
  t->lastCall = -1.0f;
  // A random first due time within one interval keeps timers added together from all firing
  // together.
  t->due = FrameClock_Get().gameTotal + Random_Float01() * interval;
  // A guess of an eighth of the budget until a real cost is measured: 0.25 ms for a budget of 2
  // ms.
  t->averageCost = list->budget * 0.125f;
  t->callCount = 0;
  // Parked during an update, so a callback that adds timers cannot make that same update fire
  // them.
  if (list->updating)
    TimerQueue_PushFront(&list->pendingQueue, n);
  else
    TimerQueue_InsertSorted(&list->dueQueue, n);
  return t->id;
}

// During an update the removal is merely noted: the timer may be the one whose callback is
// running, and Timer_Fire still writes to it afterwards. One waiting in the due queue can thus
// still fire before the update ends. False means an unknown id or no memory for the note.
bool TimerList_Remove(TimerList* list, int32_t id) {
  if (!TimerList_Find(list, id)) return false;
  if (list->updating) return Ids_Push(&list->removals, id);
  RemoveNow(list, id);
  return true;
}

// Only records the request. Made from a callback of the first pass, it is looked at in the same
// update; made from a later pass, it waits for the next one.
bool TimerList_FireSoon(TimerList* list, int32_t id) {
  if (!TimerList_Find(list, id)) return false;
  return Ids_Push(&list->fireSoon, id);
}

void TimerList_Update(TimerList* list) {
  list->updating = 1;
  float d = Elapsed();
  float now = GameNow(d);
  list->updateCount++;
  // Each update moves the average 1% of the way to the newest gap; the early pass takes it as the
  // expected time to the next update.
  if (list->updateCount > 1) list->smoothedStep += (std::fmin(now - list->lastUpdateTime, 0.2f) - list->smoothedStep) * 0.01f;
  list->lastUpdateTime = now;

  // First pass: the first due timer always fires.
  for (bool first = true; HeadIsDue(list); first = false) {
    if (!first && !FitsBudget(list, list->dueQueue.head->timer, d)) break;
    FireHead(list, now, d);
  }

  // Fire-soon requests, last to first, each moved to the front as due now.
  for (uint32_t i = list->fireSoon.count; i-- > 0;) {
    TimerQueueNode* n = TimerQueue_Find(&list->dueQueue, list->fireSoon.items[i]);
    // The timer is gone, or has fired in this update and is parked; the request lapses.
    if (!n) continue;
    TimerQueue_Unlink(&list->dueQueue, n);
    n->timer->due = now;
    TimerQueue_PushFront(&list->dueQueue, n);
  }
  list->fireSoon.count = 0;

  // Second pass: within the budget only.
  while (HeadIsDue(list) && FitsBudget(list, list->dueQueue.head->timer, d)) FireHead(list, now, d);

  // Early pass: timers due within about a frame, while the budget has room.
  while (TimerQueueNode* head = list->dueQueue.head) {
    const Timer* t = head->timer;
    if (!(list->budget - (Elapsed() - d) >= 1.5f * t->averageCost)) break;
    // With an interval of 0.1 s and a step of 0.016 s, a timer due up to 0.001 s from now fires
    // early.
    if (!(now + list->smoothedStep - t->due >= 0.15f * t->interval)) break;
    FireHead(list, now, d);
  }

  list->updating = 0;
  while (TimerQueueNode* n = list->pendingQueue.head) {
    TimerQueue_Unlink(&list->pendingQueue, n);
    // A fired timer has a new due time, so it must be sorted in afresh.
    TimerQueue_InsertSorted(&list->dueQueue, n);
  }
  for (uint32_t i = 0; i < list->removals.count; i++) RemoveNow(list, list->removals.items[i]);
  list->removals.count = 0;
}

// Leaves nextId alone, so an id from before the clear does not match a timer added later until the
// ids wrap.
void TimerList_Clear(TimerList* list) {
  TimerQueue_FreeAll(&list->dueQueue);
  TimerQueue_FreeAll(&list->pendingQueue);
  list->removals.count = 0;
  list->fireSoon.count = 0;
}

uint32_t TimerList_Count(const TimerList* list) { return list->dueQueue.count + list->pendingQueue.count; }

const Timer* TimerList_Find(const TimerList* list, int32_t id) {
  const TimerQueueNode* n = TimerQueue_Find(&list->dueQueue, id);
  if (!n) n = TimerQueue_Find(&list->pendingQueue, id);
  return n ? n->timer : nullptr;
}
