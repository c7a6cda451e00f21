// Conditions that ask the collision world whether the way between two
// points is free: a ray (905, line of sight) or a swept box or sphere
// (922). Both re-test at most once per game-clock step by default.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_world_condition.h"

// castMode 0: the static world and the instanced scenery; 1: the placed
// objects only; any other: the full ray cast, where a hit on `target`
// counts as reaching it.
class BTLineOfSightDef : public BTWorldConditionDef {
 public:
  BTLineOfSightDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTLineOfSightDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam from;
  uint32_t fromPoint = 0;  // name hash handed to the evaluation of from
  BTParam to;
  uint32_t toPoint = 0;
  BTParam target;
  float maxDistance = 100.0f;
  BTParam ignore;
  int32_t excludeMask = 10;
  int32_t includeMask = -1;
  uint8_t rayFlags = 1;
  int32_t castMode = 0;
};

// shapeMode 0: the actor's box; 1: the footprint of an entity's physical
// object; 2: a sphere. The five filter flags become bits 1 to 5 of the
// cast's filter word.
class BTSweepClearDef final : public BTWorldConditionDef {
 public:
  BTSweepClearDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTSweepClearDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam from;
  BTParam to;
  uint32_t shapeMode = 0;
  BTParam shapeEntity;
  BTParam shapeRadius;
  uint8_t filter[5] = {0, 0, 0, 0, 0};
  BTParam ignore;
  BTParam maxDistance;  // optional
};

// Game node types derived from it answer their own flags and masks.
class BTLineOfSightNode : public BTWorldConditionNode {
 public:
  BTLineOfSightNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 0) {}
  bool Test(uint32_t reason) override;
  virtual uint8_t GetRayFlags(const BTLineOfSightDef* def) { return def->rayFlags; }
  virtual int32_t GetExcludeMask(const BTLineOfSightDef* def) { return def->excludeMask; }
  virtual int32_t GetIncludeMask(const BTLineOfSightDef* def) { return def->includeMask; }
  // Whether the target's state allows the sight (the engine's: never; the
  // game's forms decide).
  virtual bool TargetStateAnswer(const BTLineOfSightDef* /*def*/) { return false; }
};

class BTSweepClearNode final : public BTWorldConditionNode {
 public:
  BTSweepClearNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 0) {}
  bool Test(uint32_t reason) override;
};

void BTPhysicsConditions_Register();
