#include "foundation/time/timer_list.h"

#include <cmath>

#include "foundation/time/clock.h"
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

void Queue_Unlink(TimerQueue* q, Timer* t) {
  if (t->prev)
    t->prev->next = t->next;
  else
    q->head = t->next;
  if (t->next)
    t->next->prev = t->prev;
  else
    q->tail = t->prev;
  t->prev = t->next = nullptr;
  q->count--;
}

void Queue_PushFront(TimerQueue* q, Timer* t) {
  t->prev = nullptr;
  t->next = q->head;
  if (q->head)
    q->head->prev = t;
  else
    q->tail = t;
  q->head = t;
  q->count++;
}

Timer* Queue_Find(const TimerQueue* q, int32_t id) {
  for (Timer* t = q->head; t; t = t->next)
    if (t->id == id) return t;
  return nullptr;
}

void Timer_Free(Timer* t) {
  t->callback->~TimerCallback();
  Heap_Free(t);
}

void Queue_FreeAll(TimerQueue* q) {
  Timer* t = q->head;
  while (t) {
    Timer* next = t->next;
    Timer_Free(t);
    t = next;
  }
  *q = TimerQueue{};
}

float Elapsed() { return Time_GetFrameElapsed(); }

float GameNow(float elapsed) { return FrameClock_Get().gameTotal + Time_GetScale() * elapsed; }

void Timer_Fire(TimerList* list, Timer* t, float now, float startElapsed) {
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
  t->averageCost += (cost - t->averageCost) / float(t->callCount);
  t->due = now + t->interval * (0.95f + Random_Float01() * 0.1f);
}

// Fires the head and parks it in the pending queue so it cannot fire twice in
// one update.
void FireHead(TimerList* list, float now, float startElapsed) {
  Timer* t = list->dueQueue.head;
  Queue_Unlink(&list->dueQueue, t);
  Queue_PushFront(&list->pendingQueue, t);
  Timer_Fire(list, t, now, startElapsed);
}

bool HeadIsDue(const TimerList* list) {
  const Timer* t = list->dueQueue.head;
  // Due at or before now: a fire-soon request sets the due time to exactly
  // now, and with a fixed step (or a coarse clock) no time passes inside
  // the update, so a strict test would never fire it this update.
  return t && t->due <= GameNow(Elapsed());
}

bool FitsBudget(const TimerList* list, const Timer* t, float startElapsed) {
  return t->averageCost < list->budget - (Elapsed() - startElapsed);
}

void RemoveNow(TimerList* list, int32_t id) {
  Timer* t = Queue_Find(&list->dueQueue, id);
  TimerQueue* q = &list->dueQueue;
  if (!t) {
    t = Queue_Find(&list->pendingQueue, id);
    q = &list->pendingQueue;
  }
  if (!t) return;
  Queue_Unlink(q, t);
  Timer_Free(t);
}

}  // namespace

TimerList::TimerList(float budgetSeconds)
    : budget(budgetSeconds), nextId(0), updating(0), lastUpdateTime(0), smoothedStep(0), updateCount(0) {
  removals.items = static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), kReservedIds));
  removals.capacity = removals.items ? kReservedIds : 0;
  fireSoon.items = static_cast<int32_t*>(Heap_AllocArray(sizeof(int32_t), kReservedIds));
  fireSoon.capacity = fireSoon.items ? kReservedIds : 0;
}

TimerList::~TimerList() {
  TimerList_Clear(this);
  Ids_Free(&removals);
  Ids_Free(&fireSoon);
}

void TimerQueue_InsertSorted(TimerQueue* q, Timer* t) {
  Timer* at = q->head;
  while (at && !(at->due > t->due)) at = at->next;
  if (!at) {
    t->next = nullptr;
    t->prev = q->tail;
    if (q->tail)
      q->tail->next = t;
    else
      q->head = t;
    q->tail = t;
  } else {
    t->next = at;
    t->prev = at->prev;
    if (at->prev)
      at->prev->next = t;
    else
      q->head = t;
    at->prev = t;
  }
  q->count++;
}

int32_t TimerList_Add(TimerList* list, float interval, const TimerCallback& callback) {
  if (callback.Size() > kTimerCallbackMaxSize) return -1;
  if (!(interval >= 0.0f) || !std::isfinite(interval)) return -1;
  Timer* t = static_cast<Timer*>(Heap_Alloc(sizeof(Timer)));
  if (!t) return -1;
  t->callback = callback.CloneInto(t->callbackStore);
  t->prev = t->next = nullptr;
  t->id = int32_t(list->nextId++ & 0x7FFFFFFFu);
  t->interval = interval;
  t->lastCall = -1.0f;
  t->due = FrameClock_Get().gameTotal + Random_Float01() * interval;
  t->averageCost = list->budget * 0.125f;
  t->callCount = 0;
  if (list->updating)
    Queue_PushFront(&list->pendingQueue, t);
  else
    TimerQueue_InsertSorted(&list->dueQueue, t);
  return t->id;
}

bool TimerList_Remove(TimerList* list, int32_t id) {
  if (!TimerList_Find(list, id)) return false;
  if (list->updating) return Ids_Push(&list->removals, id);
  RemoveNow(list, id);
  return true;
}

bool TimerList_FireSoon(TimerList* list, int32_t id) {
  if (!TimerList_Find(list, id)) return false;
  return Ids_Push(&list->fireSoon, id);
}

void TimerList_Update(TimerList* list) {
  list->updating = 1;
  float d = Elapsed();
  float now = GameNow(d);
  list->updateCount++;
  if (list->updateCount > 1) list->smoothedStep += (std::fmin(now - list->lastUpdateTime, 0.2f) - list->smoothedStep) * 0.01f;
  list->lastUpdateTime = now;

  // First pass: the first due timer always fires.
  for (bool first = true; HeadIsDue(list); first = false) {
    if (!first && !FitsBudget(list, list->dueQueue.head, d)) break;
    FireHead(list, now, d);
  }

  // Fire-soon requests, last to first, each moved to the front as due now.
  for (uint32_t i = list->fireSoon.count; i-- > 0;) {
    Timer* t = Queue_Find(&list->dueQueue, list->fireSoon.items[i]);
    if (!t) continue;
    Queue_Unlink(&list->dueQueue, t);
    t->due = now;
    Queue_PushFront(&list->dueQueue, t);
  }
  list->fireSoon.count = 0;

  // Second pass: within the budget only.
  while (HeadIsDue(list) && FitsBudget(list, list->dueQueue.head, d)) FireHead(list, now, d);

  // Early pass: timers due within about a frame, while the budget has room.
  while (Timer* t = list->dueQueue.head) {
    if (!(list->budget - (Elapsed() - d) >= 1.5f * t->averageCost)) break;
    if (!(now + list->smoothedStep - t->due >= 0.15f * t->interval)) break;
    FireHead(list, now, d);
  }

  list->updating = 0;
  while (Timer* t = list->pendingQueue.head) {
    Queue_Unlink(&list->pendingQueue, t);
    TimerQueue_InsertSorted(&list->dueQueue, t);
  }
  for (uint32_t i = 0; i < list->removals.count; i++) RemoveNow(list, list->removals.items[i]);
  list->removals.count = 0;
}

void TimerList_Clear(TimerList* list) {
  Queue_FreeAll(&list->dueQueue);
  Queue_FreeAll(&list->pendingQueue);
  list->removals.count = 0;
  list->fireSoon.count = 0;
}

uint32_t TimerList_Count(const TimerList* list) { return list->dueQueue.count + list->pendingQueue.count; }

const Timer* TimerList_Find(const TimerList* list, int32_t id) {
  const Timer* t = Queue_Find(&list->dueQueue, id);
  return t ? t : Queue_Find(&list->pendingQueue, id);
}
