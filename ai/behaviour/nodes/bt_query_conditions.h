// Conditions that run a whole query in their test: whether a waypoint path
// leads from one point to another (906), and the choice of a target by
// utility (919), which holds while a candidate is chosen and writes the
// chosen entity into its output variable on a start or a tick (a role
// query never writes). Both re-test at most once per game-clock step by
// default.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_action_defs.h"
#include "ai/behaviour/nodes/bt_world_condition.h"
#include "foundation/ids/entity_ids.h"

class WaypointQueryNode;

class BTReachableDef final : public BTWorldConditionDef {
 public:
  BTReachableDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTReachableDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam from;
  BTParam to;
};

// The fields of the utility choice (radius 50, position (0, 0, 0), the
// candidate source, the considerations, the policy, the output binding) in
// its own stored form after the condition block.
class BTSelectTargetDef final : public BTWorldConditionDef {
 public:
  BTSelectTargetDef(uint32_t typeCode, uint32_t runtimeType)
      : BTWorldConditionDef(typeCode, runtimeType, 5, 0.0f), choice(109, 109) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override { return choice.LoadFields(reader, version); }
  void SaveFields(ChunkWriter* writer) override { choice.SaveFields(writer); }
  BTUtilityChoiceDef choice;
};

// Owns a type-10 query from the instance for its life (taken out of the
// time-sliced runner when the node stops); each test runs a local query to
// its end.
class BTReachableNode final : public BTWorldConditionNode {
 public:
  BTReachableNode(BTInstance* instance, uint32_t type);
  ~BTReachableNode() override;
  bool Test(uint32_t reason) override;
  void Stop() override;
  // Draws a new phase when the saved one is 0 or below.
  void PostLoad() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  float phase = 0.0f;  // in [0, 1)
  WaypointQueryNode* query = nullptr;
  uint32_t navStamp = 0;
  uint8_t searched = 0;
  uint8_t found = 0;
};

class BTSelectTargetNode final : public BTWorldConditionNode {
 public:
  BTSelectTargetNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 2) {}
  // Inside the interval a start or a tick writes the cached choice again.
  bool Evaluate(uint32_t reason) override;
  bool Test(uint32_t reason) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  uint32_t chosenId = kEntityGuidNone;  // not saved
};

void BTQueryConditions_Register();
