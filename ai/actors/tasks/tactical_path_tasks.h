// The tactical path tasks: planning a path over the level's tactical nodes
// between two points, direct or flanking, into the brain's route (1009),
// and stepping the route's cursor (1010) so that the brain's property
// 0xD8E16D2D names the next node.
//
//   plan->Start();      // the route from `from` to `to`, or an empty route
//   advance->Start();   // the next node; fails past the last one
#pragma once
#include <cstdint>

#include "ai/actors/tasks/ai_actor_tasks.h"
#include "foundation/math/vec.h"

class AIActorBrain;

class BTPlanTacticalPathNode final : public BTGameTaskNode {
 public:
  BTPlanTacticalPathNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  // {1, 0, bound state, to, from (as float bits), mode}; versions 0 and 1
  // read.
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // Finishes at once: fails when the parameters give no points, the mode is
  // neither 0 nor 1, or the plan fails.
  bool Start() override;
  Vec3 to{0, 0, 0};
  Vec3 from{0, 0, 0};
  uint32_t mode = 0;  // 0 direct, 1 flanking
};

class BTAdvanceTacticalPathNode final : public BTGameTaskNode {
 public:
  BTAdvanceTacticalPathNode(BTInstance* instance, uint32_t type) : BTGameTaskNode(instance, type, 'A') {}
  // Steps the cursor (also when it then runs past the last node, which
  // fails the node); finishes at once.
  bool Start() override;
};

// The directions the start and goal nodes are chosen in for a path from a
// to b: mode 0 along a -> b and back, mode 1 across it (the horizontal
// perpendicular, both turned round when `flip`).
void TacticalPath_Directions(const Vec3& a, const Vec3& b, uint32_t mode, bool flip, Vec3* start, Vec3* goal);
// Plans the brain's route from a to b; a failed plan empties the route.
bool TacticalPath_Plan(AIActorBrain* brain, const Vec3& a, const Vec3& b, uint32_t mode);
