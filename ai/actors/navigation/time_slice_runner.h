// Admission of waypoint queries and path tasks to the time-sliced lists:
// a query starts at once and runs 20 units outside the frame budget, which
// also calibrates its per-unit estimate; only a query still running after
// that is listed. The query list restarts searches touched by changed links.
//
//   if (TimeSliceRunner_AddQuery(&query) == 2) ... poll query.state later ...
//   TimeSliceRunner_RunQueries(WaypointDirtyList_Get());   // once per frame
//   TimeSliceRunner_RunTasks();
#pragma once
#include <cstdint>

#include "foundation/tasks/time_sliced.h"

struct List;
class WaypointQueryNode;

// The query's state: 2 listed, 1 or 0 ended at admission; 0 also when it is
// listed already (left as it is) or no entry could be made (cancelled).
uint32_t TimeSliceRunner_AddQuery(WaypointQueryNode* query);
uint32_t TimeSliceRunner_AddTask(WaypointQueryNode* task);
// Unlinks and frees an entry (owners that abort their task); false for null.
bool TimeSliceRunner_RemoveQuery(const TimeSlicedNode* entry);
bool TimeSliceRunner_RemoveTask(const TimeSlicedNode2* entry);
// One frame of each list; a non-empty dirty list restarts the searches that
// visited one of its waypoints.
void TimeSliceRunner_RunQueries(List* dirty);
void TimeSliceRunner_RunTasks();
