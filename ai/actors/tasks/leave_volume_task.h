// The leave-volume task (1034): while the soldier's box overlaps the volume
// of the brain's first avoidance record, walks him through a move child to
// a point beside it; once clear the record is dropped. It runs until its
// parent stops it, consuming the records one at a time.
//
//   BTNode* leave = BTNode_AddChild(parent, 1034);
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "foundation/math/aabb.h"

class WaypointQueryNode;
struct AIAvoidRecord;

class BTLeaveVolumeNode final : public BTGameTaskNode {
 public:
  BTLeaveVolumeNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'B') {}
  bool Start() override;
  void Stop() override;
  void Update(float dt) override;
  // A point beside the record's box reachable on the waypoints; false when
  // there is none (or the source entity is gone).
  bool ChooseGoal(const AIAvoidRecord& record, const Vec3& position, float halfDiagonal);
  void KeepMoving(const Vec3& position);
  void CleanUp();

  Vec3 goal{0, 0, 0};
  WaypointQueryNode* pathQuery = nullptr;
  WaypointQueryNode* pathRefiner = nullptr;
};
