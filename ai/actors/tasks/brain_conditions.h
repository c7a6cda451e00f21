// The actor brain's forms of the engine conditions: has-threat (901) asks
// the brain's perception instead of the console switch; line of sight
// (905) runs the engine's test with the AI ray mode of its definition.
// Both save {0, 0, the condition state block}.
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
};

// 4005: can turret p1 aim at point p2 for this soldier (with the turn check).
class BTTurretCanAimNode final : public BTConditionNode {
 public:
  BTTurretCanAimNode(BTInstance* instance, uint32_t type) : BTConditionNode(instance, type) {}
  bool Test(uint32_t reason) override;
};
