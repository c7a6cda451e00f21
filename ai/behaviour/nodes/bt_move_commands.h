// What the moving leaves ask of their move node child (runtime type 5):
// path requests and plans, the walk's start, stop and speed, and what is
// left of its path. Until the move node carries these itself, this service
// stands in; its null default answers as if every request were done at
// once: paths are ready, plans succeed, and no path is left to walk.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class BTNode;
class WaypointQuery;

constexpr uint32_t kBTMoveNodeType = 5;

class BTMoveCommands {
 public:
  virtual ~BTMoveCommands() = default;
  // 0 failed, 1 path ready, 2 pending.
  virtual uint32_t RequestPathTo(BTNode* /*move*/, const Vec3& /*point*/) { return 1; }
  // 0 failed, 1 ready, other values pending.
  virtual uint32_t GetRequestState(BTNode* /*move*/) { return 1; }
  virtual bool PlanPathAway(BTNode* /*move*/, const Vec3& /*point*/, float /*radius*/) { return true; }
  // A search query and an optional refinement (null); the caller keeps both.
  virtual bool PlanPathByQuery(BTNode* /*move*/, WaypointQuery* /*search*/, WaypointQuery* /*refine*/) {
    return true;
  }
  virtual void SetSpeedScale(BTNode* /*move*/, float /*scale*/) {}
  virtual bool StartMoving(BTNode* /*move*/) { return true; }
  virtual void StopMoving(BTNode* /*move*/) {}
  // The length of the path still ahead of a point on it.
  virtual float RemainingPathLength(BTNode* /*move*/, const Vec3& /*from*/) { return 0.0f; }
};

BTMoveCommands* BTMoveCommands_Get();
// Null restores the default.
void BTMoveCommands_Install(BTMoveCommands* commands);
