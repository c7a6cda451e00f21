// The action scheduler: delayed runs of actions in game time, each with a
// private copy of its context held by a handle of an id pool.
#include <cstring>

#include "foundation/containers/id_pool.h"
#include "foundation/logic/logic.h"
#include "foundation/tasks/stage_list.h"
#include "foundation/text/log_hook.h"
#include "foundation/time/clock.h"

namespace {

// Keeps delayed action runs in one array sorted by due time and hands them to their actions once
// the game clock reaches them. Scheduling copies the caller's context, parks the copy in an id
// pool slot and stores the slot's handle in the run entry. Firing and cancelling take entries out
// and give the slot back through the same release helper. The actions are borrowed pointers, so an
// action has to cancel its runs before it dies.
struct SchedulerState {
  Array<ScheduledRun> runs;
  IdPool handles;
  bool ready = false;
};

SchedulerState& Scheduler() {
  static SchedulerState s;
  if (!s.ready) {
    static const IdPoolElementType kSchedulerSlotType = {sizeof(ContextTable*), nullptr, nullptr};
    IdPool_Init(&s.handles, &kSchedulerSlotType, kActionSchedulerHandlesPerBlock, 0);
    Array_Reserve(s.runs, kActionSchedulerMaxRuns);
    s.ready = true;
  }
  return s;
}

// Room for the pending runs, reserved before any run is scheduled.
struct SchedulerReserve {
  SchedulerReserve() { Scheduler(); }
} g_schedulerReserve;

// Deletes the context before the slot goes back, while the slot can still be reached. A handle
// that no longer resolves is left alone.
void SchedulerReleaseHandle(SchedulerState& s, int32_t handle) {
  void* slot = IdPool_Lookup(&s.handles, handle);
  if (!slot) return;
  ContextTable** ctx = static_cast<ContextTable**>(slot);
  ContextTable_Delete(*ctx);
  *ctx = nullptr;
  IdPool_Release(&s.handles, handle);
}

}  // namespace

bool ActionScheduler_Schedule(float delay, Action* action, const ContextTable* context) {
  SchedulerState& s = Scheduler();
  const float time = GameClock_Time() + delay;
  const int32_t handle = IdPool_Allocate(&s.handles);
  if (handle < 0) return false;
  ContextTable** slot = static_cast<ContextTable**>(IdPool_Lookup(&s.handles, handle));
  *slot = ContextTable_Copy(context);
  // First entry whose time is not less than the new one.
  uint32_t lo = 0, hi = s.runs.count;
  // With pending times 1, 2, 2, 5 and a new time of 2, hi drops from 4 to 2 to 1, then lo rises to
  // 1. The new run lands ahead of both equal entries, so the newest of them fires first.
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (s.runs[mid].time < time)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (s.runs.count >= kActionSchedulerMaxRuns ||
      !Array_InsertAt(s.runs, lo, ScheduledRun{time, action, handle})) {
    Log_Printf("action scheduler: %u runs pending, run refused\n", s.runs.count);
    // Gives back the handle and the context copy taken above, which no run entry refers to.
    SchedulerReleaseHandle(s, handle);
    return false;
  }
  return true;
}

void ActionScheduler_Fire() {
  SchedulerState& s = Scheduler();
  while (s.runs.count > 0 && GameClock_Time() >= s.runs[0].time) {
    // Out of the array before it runs: the run may cancel or schedule runs.
    const ScheduledRun run = s.runs[0];
    Array_RemoveAt(s.runs, 0);
    void* slot = IdPool_Lookup(&s.handles, run.handle);
    ContextTable* ctx = slot ? *static_cast<ContextTable**>(slot) : nullptr;
    if (run.action && ctx) run.action->Run(ctx);
    // Released after Run returns, because the action reads the context through ctx. A cancel made
    // inside the run cannot find this entry, so it does not release the handle first.
    SchedulerReleaseHandle(s, run.handle);
  }
}

bool ActionScheduler_Cancel(Action* action) {
  SchedulerState& s = Scheduler();
  bool dropped = false;
  for (uint32_t i = 0; i < s.runs.count;) {
    // The index stays put after a removal, because the next entry moves into place i.
    if (s.runs[i].action == action) {
      SchedulerReleaseHandle(s, s.runs[i].handle);
      Array_RemoveAt(s.runs, i);
      dropped = true;
    } else {
      ++i;
    }
  }
  return dropped;
}

void ActionScheduler_Clear() {
  SchedulerState& s = Scheduler();
  IdPool_Walk(
      &s.handles,
      [](void* element, int32_t, void*) {
        ContextTable** ctx = static_cast<ContextTable**>(element);
        ContextTable_Delete(*ctx);
        *ctx = nullptr;
      },
      nullptr);
  IdPool_Shutdown(&s.handles);
  s.runs.count = 0;
}

const ScheduledRun* ActionScheduler_Runs(uint32_t* count) {
  SchedulerState& s = Scheduler();
  *count = s.runs.count;
  return s.runs.items;
}

ContextTable* ActionScheduler_Context(int32_t handle) {
  void* slot = IdPool_Lookup(&Scheduler().handles, handle);
  return slot ? *static_cast<ContextTable**>(slot) : nullptr;
}

void ActionScheduler_InstallStage() {
  StageList_SetFunctor(Engine_StageList(kStageListUpdate), kActionSchedulerStage,
                       FunctionFunctor(&ActionScheduler_Fire));
}
