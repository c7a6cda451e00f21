// The actor brain's forms of the engine conditions: has-threat (901) asks
// the brain's perception instead of the console switch; line of sight
// (905) runs the engine's test with the AI ray mode of its definition.
// Both save {0, 0, the condition state block}. The game conditions: has a
// character perceived an entity lately (4003), does a waypoint query find a
// position at once (4004), can a turret aim at a point (4005).
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_physics_conditions.h"

// Reads the condition block only after two 0 words.
bool AIActorCondition_Load(BTConditionNode* node, ChunkReader* reader);
void AIActorCondition_Save(BTConditionNode* node, ChunkWriter* writer);

class BTActorHasThreatNode final : public BTConditionNode {
 public:
  // The console switch is registered as by the engine's node; the brain's
  // own test does not read it.
  BTActorHasThreatNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {
    BTHasThreat_RegisterCommand();
  }
  bool Load(ChunkReader* reader) override { return AIActorCondition_Load(this, reader); }
  void Save(ChunkWriter* writer) override { AIActorCondition_Save(this, writer); }
  bool Test(uint32_t reason) override;
};

class BTActorLineOfSightNode final : public BTLineOfSightNode {
 public:
  BTActorLineOfSightNode(BTInstance* instance, uint32_t type) : BTLineOfSightNode(instance, type) {}
  bool Load(ChunkReader* reader) override { return AIActorCondition_Load(this, reader); }
  void Save(ChunkWriter* writer) override { AIActorCondition_Save(this, writer); }
  // The engine's test under the definition's `gameFlag` as the ray mode;
  // the mode the caller had is back afterwards.
  bool Test(uint32_t reason) override;
  // The definition's ray flag byte when set; else whether the target
  // Character's actor is in a move state other than 0, 4, 5, 6, 8 and 9
  // (false without one).
  bool TargetStateAnswer(const BTLineOfSightDef* def) override;
};

// 4003: has character p1 perceived entity p2 (a player info stands for its
// body) within p3 seconds, for the stimulus kind tagged in p4 (0: any).
class BTPerceivedWithinNode final : public BTConditionNode {
 public:
  BTPerceivedWithinNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {}
  bool Test(uint32_t reason) override;
};

// 4004: a query of the definition's kind (a 2003 reach query) from point
// p1, run at once; its result position goes to p2. The query is always
// given back before the answer.
class BTWaypointQueryFindsNode final : public BTConditionNode {
 public:
  BTWaypointQueryFindsNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {}
  bool Test(uint32_t reason) override;
};

// 4005: can turret p1 aim at point p2 for this soldier (with the turn check).
class BTTurretCanAimNode final : public BTConditionNode {
 public:
  BTTurretCanAimNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {}
  bool Test(uint32_t reason) override;
};
