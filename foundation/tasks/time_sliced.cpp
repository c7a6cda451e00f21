#include "foundation/tasks/time_sliced.h"

#include "foundation/memory/heap.h"
#include "foundation/time/clock.h"
#include "platform/time.h"

namespace {
template <class Node>
struct TimeSlicedList {
  Node* head = nullptr;
  Node* tail = nullptr;
  uint32_t count = 0;
};
TimeSlicedList<TimeSlicedNode> g_timeSlicedFirst;
TimeSlicedList<TimeSlicedNode2> g_timeSlicedSecond;
TimeSlicedNodeRelease g_timeSlicedRelease1 = nullptr;
TimeSlicedNodeRelease g_timeSlicedRelease2 = nullptr;
bool g_timeSlicedCancelChecks = false;
void* g_timeSlicedCancelContext = nullptr;

// Seconds on the performance counter; every measured interval is capped at
// 0.2 s so that a stall (a debugger, a page fault storm) cannot poison the
// averages.
int64_t TimeSlicedNow() { return PlatTime_Counter(); }
float TimeSlicedInterval(int64_t from, int64_t to) {
  float s = float(double(to - from) / double(PlatTime_Frequency()));
  if (s > 0.2f) s = 0.2f;
  return s;
}

void TimeSlicedFree(TimeSlicedNode* n) {
  if (g_timeSlicedRelease1)
    g_timeSlicedRelease1(n);
  else
    AlignedFree(n);
}
void TimeSlicedFree(TimeSlicedNode2* n) {
  if (g_timeSlicedRelease2)
    g_timeSlicedRelease2(n);
  else
    AlignedFree(n);
}

template <class Node>
bool TimeSlicedAppend(TimeSlicedList<Node>& list, TimeSlicedTask* task, uint32_t units = 0, float seconds = 0.0f) {
  if (!task) return false;
  Node* n = static_cast<Node*>(AlignedAlloc(sizeof(Node), 16));
  if (!n) return false;
  *n = Node{};
  n->task = task;
  n->stepsRun = units;
  n->timeSpent = seconds;
  n->prev = list.tail;
  if (list.tail)
    list.tail->next = n;
  else
    list.head = n;
  list.tail = n;
  ++list.count;
  return true;
}

template <class Node>
void TimeSlicedUnlink(TimeSlicedList<Node>& list, Node* n) {
  if (n->prev)
    n->prev->next = n->next;
  else
    list.head = n->next;
  if (n->next)
    n->next->prev = n->prev;
  else
    list.tail = n->prev;
  --list.count;
  TimeSlicedFree(n);
}

template <class Node>
bool TimeSlicedRemove(TimeSlicedList<Node>& list, const Node* node) {
  if (!node) return false;
  for (Node* n = list.head; n; n = n->next)
    if (n == node) {
      TimeSlicedUnlink(list, n);
      return true;
    }
  return false;
}

template <class Node>
void TimeSlicedClear(TimeSlicedList<Node>& list) {
  while (list.head) TimeSlicedUnlink(list, list.head);
}

template <class Node>
const Node* TimeSlicedFind(const TimeSlicedList<Node>& list, const TimeSlicedTask* task) {
  for (const Node* n = list.head; n; n = n->next)
    if (n->task == task) return n;
  return nullptr;
}

// Whether a first-list task ends at its cancel check.
bool TimeSlicedCancelled(TimeSlicedNode* n) {
  if (!g_timeSlicedCancelChecks || !n->task->CheckCancel(g_timeSlicedCancelContext)) return false;
  ++n->cancelHits;
  int32_t state = n->task->CancelState();
  if (state == 1) state = n->task->CancelStateResolved();
  return state != kTimeSlicedRunning;
}
bool TimeSlicedCancelled(TimeSlicedNode2*) { return false; }

// The step count a share buys at an average cost a step: kept inside int
// range; a share used up (by a restart, say) still gets one step so that the
// task keeps moving.
int32_t TimeSlicedSteps(float share, float average) {
  float want = share / average;
  if (!(want >= 1.0f)) want = 1.0f;
  if (want > 2147483520.0f) want = 2147483520.0f;
  return int32_t(want);
}

// With a fixed-step clock the run must repeat frame for frame, so nothing
// here may read the performance counter: a task advances by what its share
// buys at the nominal cost a step, and it is charged exactly that, whatever
// the steps really took (a thread preempted in a search must not delay the
// search's end by a frame). Otherwise each task is charged what its steps
// and its cancel check took.
template <class Node>
void TimeSlicedRun(TimeSlicedList<Node>& list) {
  const bool fixed = FrameClock_Get().fixedStep > 0.0f;
  float budget = kTimeSlicedBudget;
  const uint32_t total = list.count;
  float share = total < 2 ? budget : budget / float(total);
  uint32_t done = 0;
  for (Node* n = list.head; n && budget > 0.0f;) {
    Node* next = n->next;
    const int64_t t0 = fixed ? 0 : TimeSlicedNow();
    float charged = 0.0f;
    if (TimeSlicedCancelled(n)) {
      TimeSlicedUnlink(list, n);
    } else {
      const int64_t t1 = fixed ? 0 : TimeSlicedNow();
      if (!fixed) share -= TimeSlicedInterval(t0, t1);
      const float average = fixed ? kTimeSlicedFixedStepCost
                            : (n->timeSpent > 0.0f && n->stepsRun > 0) ? n->timeSpent / float(n->stepsRun)
                                                                        : 1e-7f;
      const int32_t steps = TimeSlicedSteps(share, average);
      const bool running = n->task->Step(steps) == kTimeSlicedRunning;
      charged = fixed ? float(steps) * kTimeSlicedFixedStepCost : TimeSlicedInterval(t1, TimeSlicedNow());
      if (running) {
        n->stepsRun += uint32_t(steps);
        n->timeSpent += charged;
      } else {
        TimeSlicedUnlink(list, n);
      }
    }
    budget -= fixed ? charged : TimeSlicedInterval(t0, TimeSlicedNow());
    ++done;
    // The tasks after this one share what is left; the last takes it all.
    const uint32_t after = total > done ? total - done : 1;
    share = budget / float(after);
    n = next;
  }
}
}  // namespace

void TaskList_SetNodeReleaseHooks(TimeSlicedNodeRelease first, TimeSlicedNodeRelease second) {
  g_timeSlicedRelease1 = first;
  g_timeSlicedRelease2 = second;
}

void TaskList_SetCancelChecks(bool enabled, void* context) {
  g_timeSlicedCancelChecks = enabled;
  g_timeSlicedCancelContext = context;
}

bool TaskList_Add(TimeSlicedTask* task) { return TimeSlicedAppend(g_timeSlicedFirst, task); }
bool TaskList2_Add(TimeSlicedTask* task) { return TimeSlicedAppend(g_timeSlicedSecond, task); }
bool TaskList_AddMeasured(TimeSlicedTask* task, uint32_t units, float seconds) {
  return TimeSlicedAppend(g_timeSlicedFirst, task, units, seconds);
}
bool TaskList2_AddMeasured(TimeSlicedTask* task, uint32_t units, float seconds) {
  return TimeSlicedAppend(g_timeSlicedSecond, task, units, seconds);
}
bool TaskList_Remove(const TimeSlicedNode* node) { return TimeSlicedRemove(g_timeSlicedFirst, node); }
bool TaskList2_Remove(const TimeSlicedNode2* node) { return TimeSlicedRemove(g_timeSlicedSecond, node); }
float TaskList_SecondsSince(int64_t from) {
  return FrameClock_Get().fixedStep > 0.0f ? 0.0f : TimeSlicedInterval(from, TimeSlicedNow());
}
uint32_t TaskList_Count() { return g_timeSlicedFirst.count; }
uint32_t TaskList2_Count() { return g_timeSlicedSecond.count; }
const TimeSlicedNode* TaskList_Find(const TimeSlicedTask* task) { return TimeSlicedFind(g_timeSlicedFirst, task); }
const TimeSlicedNode2* TaskList2_Find(const TimeSlicedTask* task) { return TimeSlicedFind(g_timeSlicedSecond, task); }

void TaskList_Clear() {
  TimeSlicedClear(g_timeSlicedFirst);
  TimeSlicedClear(g_timeSlicedSecond);
}

void TaskList_RunFrame() { TimeSlicedRun(g_timeSlicedFirst); }
void TaskList2_RunFrame() { TimeSlicedRun(g_timeSlicedSecond); }
