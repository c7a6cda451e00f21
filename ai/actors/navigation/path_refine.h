// The refinement of a found path before it is walked: PathCornerTask (510)
// cuts the corners inside the waypoint discs (shrunk by the agent's radius)
// and PathStraightenTask (511) first removes the nodes of stretches that
// can be walked in a straight line. Both refine their list in place and run
// like searches: WaypointQueryNode_Run at once, or TimeSliceRunner_AddTask.
//
//   PathStraightenTask task;
//   task.path = &path;                       // not owned
//   WaypointQueryNode_Run(&task);            // state 1: refined
#pragma once
#include <cstdint>

#include "ai/actors/navigation/waypoint_query_node.h"

constexpr uint32_t kPathCornerTaskType = 510;
constexpr uint32_t kPathStraightenTaskType = 511;

class PathCornerTask : public WaypointQueryNode {
 public:
  bool IsA(uint32_t type) const override { return type == kPathCornerTaskType || type == 500; }
  // Filter and region present and the list holds a node.
  bool IsReady() const override;
  // 2 when ready, else 0.
  uint32_t Begin() override;
  // Trims the corners and fixes the link slots in one step: 1 when both
  // succeed, else 0.
  uint32_t StepBudget(uint32_t budget) override;
  bool NeedsRestart(List*) override { return false; }

  bool TrimCorners();
  bool FixLinkSlots();
  // False for a waypoint with flag 0x20 (a GS2 node stands there); a free
  // point is accepted.
  virtual bool AcceptWaypoint(const NavLinkContext& c) const;
  // False for a link with bit 3 (a GS2 link); no link is accepted.
  virtual bool AcceptLink(const NavLinkContext& c) const;

  PolylineList* path = nullptr;
};

class PathStraightenTask : public PathCornerTask {
 public:
  bool IsA(uint32_t type) const override { return type == kPathStraightenTaskType || PathCornerTask::IsA(type); }
  // Phase 0; 2 when ready, else 0.
  uint32_t Begin() override;
  // max(budget, 1) phases: 0 straightens (false ends with 0), 1 trims the
  // corners (1 on success) and fixes the link slots; later phases give 0.
  uint32_t StepBudget(uint32_t budget) override;

  bool Straighten();
  uint32_t phase = 0;
};

bool PathTask_TrimCorners(PathCornerTask* task);
bool PathTask_FixLinkSlots(PathCornerTask* task);
bool PathTask_Straighten(PathStraightenTask* task);
