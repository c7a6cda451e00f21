/*
 * Starts a search, gives it one short measured run and hands it to a per-frame list only if it is
 * still running. Both lists share one template and differ in their find and add calls.
 */
#include "ai/actors/navigation/time_slice_runner.h"

#include "ai/actors/navigation/waypoint_query_node.h"
#include "foundation/containers/list.h"
#include "platform/time.h"

namespace {

constexpr uint32_t kAdmissionUnits = 20;

template <class Find, class Add>
uint32_t TimeSliceAdmit(WaypointQueryNode* q, Find find, Add add) {
  // Looked up before Begin, which would start a listed search over.
  if (!q || find(q)) return kQueryFailed;
  uint32_t s = q->Begin();
  if (s != kQueryRunning) return s;
  // Read after Begin, so that the measured time covers the stepping alone.
  const int64_t noted = PlatTime_Counter();
  s = q->StepBudget(kAdmissionUnits);
  if (s != kQueryRunning) return s;
  if (!add(q, kAdmissionUnits, TaskList_SecondsSince(noted))) {
    // Nowhere to keep it: stop the search rather than leave it running
    // unattended.
    q->Cancel();
    // Set after Cancel, so that a caller polling the state sees a failure.
    q->state = kQueryFailed;
    return kQueryFailed;
  }
  return kQueryRunning;
}

}  // namespace

uint32_t TimeSliceRunner_AddQuery(WaypointQueryNode* q) {
  return TimeSliceAdmit(q, [](WaypointQueryNode* t) { return TaskList_Find(t) != nullptr; }, &TaskList_AddMeasured);
}

uint32_t TimeSliceRunner_AddTask(WaypointQueryNode* q) {
  return TimeSliceAdmit(q, [](WaypointQueryNode* t) { return TaskList2_Find(t) != nullptr; }, &TaskList2_AddMeasured);
}

bool TimeSliceRunner_RemoveQuery(const TimeSlicedNode* entry) { return TaskList_Remove(entry); }
bool TimeSliceRunner_RemoveTask(const TimeSlicedNode2* entry) { return TaskList2_Remove(entry); }

void TimeSliceRunner_RunQueries(List* dirty) {
  TaskList_SetCancelChecks(dirty && dirty->count > 0, dirty);
  TaskList_RunFrame();
  // Switched off again, so that the dirty list is not held past this run.
  TaskList_SetCancelChecks(false, nullptr);
}

void TimeSliceRunner_RunTasks() { TaskList2_RunFrame(); }
