// Conditions on the state of entities: the owner's health band (903), the
// current move of an entity (910) and whether it may start a move (914),
// whether an AI entity accepts a target (911), whether a cover point
// shelters a position (912), a value expression (920) and whether two
// positions lie in the same navigation area (923). Entities come from
// entity-reference bindings; id 999 names none. A binding that fails or
// gives a value of another type answers no.
#pragma once
#include <cstdint>

#include "ai/behaviour/nodes/bt_world_condition.h"
#include "resources/expressions/expr_node.h"

// 903 mode: 0 below threshold, 1 strictly between the two, 2 above; any
// other mode answers no.
class BTHealthPercentDef final : public BTWorldConditionDef {
 public:
  BTHealthPercentDef(uint32_t typeCode, uint32_t runtimeType) : BTWorldConditionDef(typeCode, runtimeType, 0, -1.0f) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  int32_t mode = 0;
  float threshold = 50.0f;
  float upperThreshold = 100.0f;
};

// 910 and 914: an entity, a move's name hash and the expected answer (only
// bit 0 of the stored byte counts).
class BTMoveTestDef : public BTWorldConditionDef {
 public:
  BTMoveTestDef(uint32_t typeCode, uint32_t runtimeType, uint32_t newest);
  ~BTMoveTestDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam entity;
  uint32_t moveId = 0;
  uint8_t expected = 1;
};

class BTCurrentMoveDef final : public BTMoveTestDef {
 public:
  BTCurrentMoveDef(uint32_t typeCode, uint32_t runtimeType) : BTMoveTestDef(typeCode, runtimeType, 1) {}
  // The condition block comes before the version is tested.
  bool Load(ChunkReader* reader) override;
};

class BTHasMoveDef final : public BTMoveTestDef {
 public:
  BTHasMoveDef(uint32_t typeCode, uint32_t runtimeType) : BTMoveTestDef(typeCode, runtimeType, 0) {}
};

class BTTargetValidDef final : public BTWorldConditionDef {
 public:
  BTTargetValidDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTTargetValidDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam observer;
  BTParam target;
  BTParam range;  // the constant 1.0
};

class BTCoverpointTestDef final : public BTWorldConditionDef {
 public:
  BTCoverpointTestDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTCoverpointTestDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam coverpoint;
  BTParam position;
  uint8_t extendedTest = 0;
};

class BTExpressionDef final : public BTWorldConditionDef {
 public:
  BTExpressionDef(uint32_t typeCode, uint32_t runtimeType) : BTWorldConditionDef(typeCode, runtimeType, 0, -1.0f) {}
  ~BTExpressionDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  NodeTree expression{nullptr};  // owned
};

class BTSameNavAreaDef final : public BTWorldConditionDef {
 public:
  BTSameNavAreaDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTSameNavAreaDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam positionA;
  BTParam positionB;
};

// ---- runtime classes ----

// Works on its own copies of the definition's fields (Bind), saved with it;
// made with mode 3, so an unbound node answers no.
class BTHealthPercentNode final : public BTWorldConditionNode {
 public:
  BTHealthPercentNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 0) {}
  void Bind(BTDefNode* definition) override;
  bool Test(uint32_t reason) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  int32_t mode = 3;
  float threshold = 0.0f;
  float upperThreshold = 0.0f;
};

class BTCurrentMoveNode final : public BTWorldConditionNode {
 public:
  BTCurrentMoveNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 2) {}
  bool Test(uint32_t reason) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
};

class BTTargetValidNode final : public BTWorldConditionNode {
 public:
  BTTargetValidNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 1) {}
  bool Test(uint32_t reason) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
};

class BTCoverpointTestNode final : public BTWorldConditionNode {
 public:
  BTCoverpointTestNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 0) {}
  bool Test(uint32_t reason) override;
};

// The answer is kept for one frame of the real clock; a node tested in the
// frame it was made answers no.
class BTHasMoveNode final : public BTWorldConditionNode {
 public:
  BTHasMoveNode(BTInstance* instance, uint32_t type);
  bool Test(uint32_t reason) override;
  uint32_t cachedAnswer = 0;  // bit 0
  float cacheStamp = 0.0f;
};

// Fails (Done and Failed) when the expression is missing or gives no bool.
class BTExpressionNode final : public BTWorldConditionNode {
 public:
  BTExpressionNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 2) {}
  bool Test(uint32_t reason) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
};

class BTSameNavAreaNode final : public BTWorldConditionNode {
 public:
  BTSameNavAreaNode(BTInstance* instance, uint32_t type) : BTWorldConditionNode(instance, type, 1) {}
  bool Test(uint32_t reason) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  uint32_t waypointA = 0xFFFF;
  uint32_t waypointB = 0xFFFF;
};

void BTEntityConditions_Register();
