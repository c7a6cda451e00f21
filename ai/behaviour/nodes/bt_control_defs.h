// Definitions of the nodes that control how other nodes run: decorators
// (category 800, types 801 to 816), which wrap their first child, and
// composites (category 700, types 701 to 706), which run several children
// under a completion policy.
//
// A decorator body: class version V, category word C, the common-level word
// K only when C is 0, the common block only when both are 0, then the own
// fields by V. A composite body: V, composite word C; when C is 0 the
// common-level word, the common block when that is 0, and the policy; then
// the class's policy fix-up and the own fields by V. A V above the class's
// newest reads nothing more and keeps the defaults.
//
//   BTDefNode* d = BTDefNode_Create(808, 808);   // a cooldown
//   d->Load(reader);
//   static_cast<BTCooldownDef*>(d)->duration;
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_def_node.h"
#include "ai/behaviour/core/bt_param.h"
#include "foundation/containers/string.h"
#include "resources/expressions/expr_node.h"

struct NamedValueSet;
class WaypointQueryDef;

class BTDecoratorDef : public BTDefNode {
 public:
  BTDecoratorDef(uint32_t typeCode, uint32_t runtimeType, uint32_t newest)
      : BTDefNode(typeCode, runtimeType), newest(newest) {}
  // Its own code, 800, 99 and 1.
  bool IsA(uint32_t code) const override;
  // The annotations (807, 814, 815) make no runtime node.
  bool IsTransparent() const override { return typeCode == 807 || typeCode == 814 || typeCode == 815; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  // The own fields by class version; false when the stream ran short.
  virtual bool LoadFields(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveFields(ChunkWriter* /*writer*/) {}

  uint32_t newest;
};

class BTCompositeDef : public BTDefNode {
 public:
  BTCompositeDef(uint32_t typeCode, uint32_t runtimeType, uint32_t newest, int32_t policy)
      : BTDefNode(typeCode, runtimeType), newest(newest), policy(policy) {}
  // Its own code, 700, 99 and 1.
  bool IsA(uint32_t code) const override;
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool LoadFields(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveFields(ChunkWriter* /*writer*/) {}

  uint32_t newest;
  int32_t policy;
};

// The four phases of 809, 810 and 816.
constexpr uint32_t kBTPhaseStart = 0, kBTPhaseStop = 1, kBTPhaseSuccess = 2, kBTPhaseFailure = 3;
constexpr uint32_t kBTPhaseCount = 4;

// ---- decorators ----

class BTTimeLimitDef final : public BTDecoratorDef {
 public:
  BTTimeLimitDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTTimeLimitDef() override { BTParam_Destruct(&duration); }
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam duration;
};

class BTRepeatDef final : public BTDecoratorDef {
 public:
  BTRepeatDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 0) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  int32_t limitKind = 0;  // 0 count, 1 time, other none
  int32_t stopOn = 2;     // 0 failure, 1 success, other never
  int32_t count = -1;
  float duration = -1.0f;
};

class BTVariableScopeDef final : public BTDecoratorDef {
 public:
  BTVariableScopeDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 0) {}
  ~BTVariableScopeDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  NamedValueSet* variables = nullptr;  // owned
};

class BTOccupyNodeDef final : public BTDecoratorDef {
 public:
  BTOccupyNodeDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTOccupyNodeDef() override { BTParam_Destruct(&node); }
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam node;
};

class BTCommentListDef final : public BTDecoratorDef {
 public:
  BTCommentListDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 1) {}
  ~BTCommentListDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  String lines[4];
};

class BTCooldownDef final : public BTDecoratorDef {
 public:
  BTCooldownDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 2) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  float duration = 1.0f;
  uint8_t restartOnSuccess = 1;
  uint8_t restartOnFailure = 0;
  uint8_t restartOnStop = 0;
};

struct BTPhaseEvent {
  uint16_t tag = 0xFFFFu;  // carried only
  uint32_t eventKey = 0;   // 0: no event
};

class BTPhaseEventsDef final : public BTDecoratorDef {
 public:
  BTPhaseEventsDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 0) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTPhaseEvent entries[kBTPhaseCount];
};

class BTPhaseAssignDef final : public BTDecoratorDef {
 public:
  BTPhaseAssignDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTPhaseAssignDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam target[kBTPhaseCount];
  BTParam value[kBTPhaseCount];
};

class BTWaypointQueryScopeDef final : public BTDecoratorDef {
 public:
  BTWaypointQueryScopeDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 3) {}
  ~BTWaypointQueryScopeDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  int32_t queryType = 10;
  uint32_t definitionTypeId = 0;
  WaypointQueryDef* definition = nullptr;  // owned, through the query-definition service
  uint32_t refinementType = 511;
};

class BTPaceDef final : public BTDecoratorDef {
 public:
  BTPaceDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTPaceDef() override { BTParam_Destruct(&pace); }
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTParam pace;
};

class BTStopwatchDef final : public BTDecoratorDef {
 public:
  BTStopwatchDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 2) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint32_t scopeId = 0;
  uint32_t nameHash = 0;
  uint8_t resetOnStart = 1;
  uint8_t resetOnStop = 0;
};

struct BTNoteEntry {
  String text;
  int32_t word = 0;
  float value = 100.0f;
};

class BTNoteListDef final : public BTDecoratorDef {
 public:
  BTNoteListDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 0) {}
  ~BTNoteListDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTNoteEntry entries[4];
};

class BTFlagListDef final : public BTDecoratorDef {
 public:
  BTFlagListDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 1) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint8_t flags[4] = {0, 0, 0, 0};
};

struct BTPhaseScript {
  uint8_t enabled = 0;
  NodeTree script{nullptr};
};

class BTPhaseScriptDef final : public BTDecoratorDef {
 public:
  BTPhaseScriptDef(uint32_t typeCode, uint32_t runtimeType) : BTDecoratorDef(typeCode, runtimeType, 0) {}
  ~BTPhaseScriptDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  BTPhaseScript entries[kBTPhaseCount];
};

// ---- composites ----

class BTSequentialDef final : public BTCompositeDef {
 public:
  BTSequentialDef(uint32_t typeCode, uint32_t runtimeType) : BTCompositeDef(typeCode, runtimeType, 0, 1) {}
};

// One weight of a random composite, keyed by a child definition's id.
struct BTWeightEntry {
  uint32_t key;
  BTParam weight;
  int32_t next;  // the next entry of the bucket, -1 none
};

class BTRandomDef final : public BTCompositeDef {
 public:
  BTRandomDef(uint32_t typeCode, uint32_t runtimeType) : BTCompositeDef(typeCode, runtimeType, 1, 1) {}
  ~BTRandomDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  // The weight of a child id, null when it has none.
  const BTParam* FindWeight(uint32_t key) const;
  // Adds a copy of the weight; a key that is present keeps its first entry.
  // False when out of memory.
  bool InsertWeight(uint32_t key, const BTParam* weight);
  void ClearWeights();

  static constexpr uint32_t kBuckets = 8;
  int32_t buckets[kBuckets] = {-1, -1, -1, -1, -1, -1, -1, -1};
  BTWeightEntry* entries = nullptr;
  uint32_t entryCount = 0;
  uint32_t entryCapacity = 0;
};

class BTParallelDef final : public BTCompositeDef {
 public:
  BTParallelDef(uint32_t typeCode, uint32_t runtimeType) : BTCompositeDef(typeCode, runtimeType, 0, 0) {}
};

class BTPrioritySelectorDef final : public BTCompositeDef {
 public:
  BTPrioritySelectorDef(uint32_t typeCode, uint32_t runtimeType) : BTCompositeDef(typeCode, runtimeType, 0, 4) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  float interval = 0.25f;
};

struct BTTreeCase {
  NodeTree condition{nullptr};  // none: always chosen
  uint32_t treeId = 0;
};

class BTTreeSwitchDef final : public BTCompositeDef {
 public:
  BTTreeSwitchDef(uint32_t typeCode, uint32_t runtimeType);
  ~BTTreeSwitchDef() override;
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  void ClearCases();

  BTTreeCase* cases = nullptr;  // owned
  uint32_t caseCount = 0;
  uint8_t flag = 0;
};

class BTEnterMainExitDef final : public BTCompositeDef {
 public:
  BTEnterMainExitDef(uint32_t typeCode, uint32_t runtimeType) : BTCompositeDef(typeCode, runtimeType, 0, 1) {}
  bool LoadFields(ChunkReader* reader, uint32_t version) override;
  void SaveFields(ChunkWriter* writer) override;
  uint32_t enterId = 0, mainId = 0, exitId = 0;  // 0: no such phase
};

// What the waypoint-query scope needs of the navigation service: query
// definitions made by type id with their stream form, and the definition of
// a type-11 query's current settings that the older scope bodies extend.
// The default makes no definition, so nothing of a definition's data is
// read.
class BTQueryDefService {
 public:
  virtual ~BTQueryDefService() = default;
  virtual WaypointQueryDef* CreateQueryDef(uint32_t /*typeId*/) { return nullptr; }
  virtual bool ReadQueryDef(WaypointQueryDef* /*definition*/, ChunkReader* /*reader*/) { return true; }
  virtual void WriteQueryDef(const WaypointQueryDef* /*definition*/, ChunkWriter* /*writer*/) {}
  virtual void DestroyQueryDef(WaypointQueryDef* /*definition*/) {}
  // Versions 1 and 2 of the scope body: a type-11 query's settings as a
  // definition (its type id into *typeId), the older path-modifier fields of
  // the version read into it when it is a path-modifiers definition. Null
  // (nothing read) when none is made; *ok false when the stream ran short.
  virtual WaypointQueryDef* ReadLegacyQueryDef(ChunkReader* /*reader*/, uint32_t /*version*/, uint32_t* /*typeId*/,
                                               bool* /*ok*/) {
    return nullptr;
  }
};
void BTQueryDefService_Install(BTQueryDefService* service);
BTQueryDefService* BTQueryDefService_Get();

void BTControlDefs_Register();

// The query-definition service the scope reads through by default: the
// navigation's definitions (NavService_CreateQueryDef and the definitions'
// stream form), the older bodies through a type-11 query's definition.
BTQueryDefService* BTQueryDefService_Navigation();
