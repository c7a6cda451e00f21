// Timer lists: repeating callbacks that spread themselves over frames and
// keep the real time spent per update within a budget.
//
// A timer first fires at a random point within its first interval, then
// every 0.95 to 1.05 intervals, receiving the game time since its previous
// call. An update fires due timers while their measured average cost fits in
// what is left of the budget, so a burst of due timers spreads over frames.
// Adding, removing and fire-soon requests are safe from inside a callback:
// they take effect when the update ends.
//
//   static void Think(void* self, float dt) { ... }
//   TimerList list(0.0015f);
//   int32_t id = TimerList_Add(&list, 0.5f, FunctionTimerCallback(&Think, this));
//   ... once per frame: TimerList_Update(&list);
//   TimerList_Remove(&list, id);
#pragma once
#include <cstdint>
#include <new>

// The callable a timer holds (a clone of it, in at most 32 bytes).
class TimerCallback {
 public:
  virtual ~TimerCallback();
  virtual TimerCallback* CloneInto(void* memory) const = 0;
  virtual void Invoke(float sinceLastCall) = 0;
  virtual uint32_t Size() const = 0;
};

class FunctionTimerCallback : public TimerCallback {
 public:
  using Function = void (*)(void* user, float sinceLastCall);
  FunctionTimerCallback(Function fn, void* user) : fn_(fn), user_(user) {}
  TimerCallback* CloneInto(void* memory) const override { return new (memory) FunctionTimerCallback(fn_, user_); }
  void Invoke(float dt) override {
    if (fn_) fn_(user_, dt);
  }
  uint32_t Size() const override { return sizeof(FunctionTimerCallback); }

 private:
  Function fn_;
  void* user_;
};

constexpr uint32_t kTimerCallbackMaxSize = 32;

// A timer: a 40-byte block of the timer pool. Its callback is a clone in a
// 32-byte block of the callback pool; the queue that holds it links it
// through a 24-byte node.
struct Timer {
  int32_t id;
  TimerCallback* callback;
  float interval;
  float lastCall;  // -1 before the first call
  float due;
  float averageCost;  // real seconds per call
  uint32_t callCount;
};
static_assert(sizeof(Timer) == 40);

struct TimerQueueNode {
  Timer* timer;
  TimerQueueNode* prev;
  TimerQueueNode* next;
};
static_assert(sizeof(TimerQueueNode) == 24);

struct TimerQueue {
  TimerQueueNode* head = nullptr;
  TimerQueueNode* tail = nullptr;
  uint32_t count = 0;
};

struct TimerIdArray {
  int32_t* items = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

struct TimerList {
  explicit TimerList(float budgetSeconds = 0.0015f);
  ~TimerList();
  TimerList(const TimerList&) = delete;
  TimerList& operator=(const TimerList&) = delete;

  float budget;
  uint32_t nextId;
  uint8_t updating;
  float lastUpdateTime;
  float smoothedStep;
  int32_t updateCount;
  TimerQueue dueQueue;
  TimerQueue pendingQueue;
  TimerIdArray removals;
  TimerIdArray fireSoon;
};

// The new timer's id, or -1 when the callback is larger than 32 bytes or
// no memory is left. Nothing changes on failure.
int32_t TimerList_Add(TimerList* list, float interval, const TimerCallback& callback);
// Removes the timer (deferred to the end of an update in progress). False
// when no such timer exists or the deferred request could not be stored.
bool TimerList_Remove(TimerList* list, int32_t id);
// Makes the timer due now, at the front of the queue, at the next update
// (or later in the one in progress).
bool TimerList_FireSoon(TimerList* list, int32_t id);
// Fires due timers within the budget. Once per frame.
void TimerList_Update(TimerList* list);
// Frees every timer and empties the requests.
void TimerList_Clear(TimerList* list);
// Timers held (due and pending).
uint32_t TimerList_Count(const TimerList* list);
// The timer with the id, or null.
const Timer* TimerList_Find(const TimerList* list, int32_t id);

// Inserts a node by its timer's due time; an equal due time goes after the
// timers already there.
void TimerQueue_InsertSorted(TimerQueue* queue, TimerQueueNode* node);

// Where queue nodes come from. By default they are blocks of the 24-byte
// timer node pool; a subsystem may install its own pair of hooks, and a
// pair of nulls makes nodes come from the aligned heap. The hooks change
// only while no timer list holds a node (false otherwise: a node must go
// back where it came from).
using TimerQueueNodeAllocHook = void* (*)();
using TimerQueueNodeFreeHook = void (*)(void* node);
bool TimerQueue_SetNodeHooks(TimerQueueNodeAllocHook alloc, TimerQueueNodeFreeHook free);
// The default pair, on the node pool.
void* TimerQueue_PoolNodeAlloc();
void TimerQueue_PoolNodeFree(void* node);

// The pools of timer records (40 bytes), callback clones (32 bytes) and
// queue nodes (24 bytes), 32 blocks per chunk each, made before the
// program's entry point.
struct BlockPool;
BlockPool* TimerList_TimerPool();
BlockPool* TimerList_CallbackPool();
BlockPool* TimerList_NodePool();
