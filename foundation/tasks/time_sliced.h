// Time-sliced task lists: long computations (path searches above all) that
// advance a few steps per frame inside a fixed budget of 1/1200 s, shared
// among the waiting tasks. Each task's share becomes a step count from its
// measured average step time. The first list also asks each task whether it
// should end early; the second does not.
//
//   TaskList_Add(&search);        // the list does not own the task
//   ... once per frame ...
//   TaskList_RunFrame();          // Step(n) until it returns something but 2
#pragma once
#include <cstdint>

constexpr int32_t kTimeSlicedRunning = 2;  // Step's "still running"
constexpr float kTimeSlicedBudget = 1.0f / 1200.0f;
// With a fixed-step clock (FrameClock fixedStep > 0) the lists measure no
// time: every step granted is charged this many seconds (a path search's
// step measured 0.13 to 0.29 us in the battles), so that a search takes the
// same frames on every run whatever the machine's load.
constexpr float kTimeSlicedFixedStepCost = 2e-7f;

class TimeSlicedTask {
 public:
  virtual ~TimeSlicedTask() = default;
  // Runs at most maxSteps steps; kTimeSlicedRunning keeps the task listed.
  virtual int32_t Step(int32_t maxSteps) = 0;
  // First list only: true when the task may have to end early; then
  // CancelState says 2 (keep running) or 1 (ask CancelStateResolved).
  virtual bool CheckCancel(void* context) {
    (void)context;
    return false;
  }
  virtual int32_t CancelState() { return kTimeSlicedRunning; }
  virtual int32_t CancelStateResolved() { return kTimeSlicedRunning; }
};

// Nodes of the first list (40 bytes) and the second (32 bytes).
struct TimeSlicedNode {
  TimeSlicedNode* next;
  TimeSlicedNode* prev;
  uint32_t cancelHits;  // cancel checks that were true
  uint32_t stepsRun;
  float timeSpent;      // seconds in those steps
  TimeSlicedTask* task;
};
static_assert(sizeof(TimeSlicedNode) == 40);
struct TimeSlicedNode2 {
  TimeSlicedNode2* next;
  TimeSlicedNode2* prev;
  uint32_t stepsRun;
  float timeSpent;
  TimeSlicedTask* task;
};
static_assert(sizeof(TimeSlicedNode2) == 32);

// The navigation module's node-release hooks; null frees to the aligned heap.
using TimeSlicedNodeRelease = void (*)(void* node);
void TaskList_SetNodeReleaseHooks(TimeSlicedNodeRelease first, TimeSlicedNodeRelease second);
// Cancel checks of the first list, with the context handed to CheckCancel.
void TaskList_SetCancelChecks(bool enabled, void* context);

// Appends a task at the tail; false when no node can be made.
bool TaskList_Add(TimeSlicedTask* task);
bool TaskList2_Add(TimeSlicedTask* task);
// Appends with the work already done at admission (units, seconds), which
// seeds the per-unit estimate; false when no node can be made.
bool TaskList_AddMeasured(TimeSlicedTask* task, uint32_t units, float seconds);
bool TaskList2_AddMeasured(TimeSlicedTask* task, uint32_t units, float seconds);
// Unlinks and frees a node of the list; false for null or a node not in it.
bool TaskList_Remove(const TimeSlicedNode* node);
bool TaskList2_Remove(const TimeSlicedNode2* node);
// Seconds since `from` on the performance counter, capped at 0.2 s (0 with
// a fixed-step clock, which the lists do not measure by).
float TaskList_SecondsSince(int64_t from);
uint32_t TaskList_Count();
uint32_t TaskList2_Count();
// The node of a listed task (tests and statistics), or null.
const TimeSlicedNode* TaskList_Find(const TimeSlicedTask* task);
const TimeSlicedNode2* TaskList2_Find(const TimeSlicedTask* task);
// Removes every node of both lists (the tasks are not touched).
void TaskList_Clear();

// One frame of each list.
void TaskList_RunFrame();
void TaskList2_RunFrame();
