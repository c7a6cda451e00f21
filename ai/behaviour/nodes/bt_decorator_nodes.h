// Category-800 runtime nodes: decorators run their first child and decide
// their own result from the child's. Every class answers IsA for its own
// type code, 800 and 99, answers its child's role (1 without a child), and
// saves {class version, bound word, the bound record when that word is 0,
// own state by version}.
//
//   801 time limit, 802 repeat, 808 cooldown: how long and how often.
//   803 force failure, 804 force success: the child's result replaced.
//   805 variable scope, 806 occupy node, 813 stopwatch: something for the
//       subtree while it runs.
//   809 events, 810 assignments, 816 scripts at Start, Stop, Success and
//       Failure.
//   811 waypoint-query scope, 812 pace: pass-through, found from below.
//   807, 814, 815 annotations (their definitions are transparent; these
//       classes only serve saved trees).
#pragma once
#include <cstdint>

#include "ai/behaviour/core/bt_node.h"
#include "foundation/containers/string.h"
#include "foundation/ids/entity_ids.h"

class BTWaypointQueryScopeDef;

class BTDecoratorNode : public BTBoundNode {
 public:
  BTDecoratorNode(BTInstance* instance, uint32_t type, uint32_t newest) : BTBoundNode(instance, type), newest(newest) {}
  bool IsA(uint32_t kind) override { return kind == type || kind == 800 || kind == 99; }
  uint32_t GetRole() override { return firstChild ? firstChild->GetRole() : 1; }
  bool Load(ChunkReader* reader) override;
  void Save(ChunkWriter* writer) override;
  virtual bool LoadState(ChunkReader* /*reader*/, uint32_t /*version*/) { return true; }
  virtual void SaveState(ChunkWriter* /*writer*/) {}
  // Clears Suspended, Done and Failed; sets Active.
  void BeginStart() { flags = (flags & ~(kBTNodeSuspended | kBTNodeDone | kBTNodeFailed)) | kBTNodeActive; }
  // Takes the child's Done and Failed as its own.
  void CopyChild(const BTNode* child);

  uint32_t newest;
};

class BTTimeLimitNode final : public BTDecoratorNode {
 public:
  BTTimeLimitNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 3) {}
  bool Start() override;
  void Tick(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  float remaining = 0.0f;
  uint8_t interruptRequested = 0;
};

class BTRepeatNode final : public BTDecoratorNode {
 public:
  BTRepeatNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 1) {}
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  void Tick(float dt) override;
  void RequestInterrupt() override { stopRequested = 1; }
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  // The end tests of a run of the child that finished.
  void EndTests(bool childFailed, bool inTick);
  void Restart();

  int32_t limitKind = 0, stopOn = 0, count = 0;
  float duration = 0.0f;
  uint8_t stopRequested = 0;
  uint8_t anyFailed = 0;
  int32_t iterations = 0;
  float elapsed = 0.0f;
};

constexpr uint16_t kBTCooldownRestartOnSuccess = 0x1u;
constexpr uint16_t kBTCooldownRestartOnFailure = 0x2u;
constexpr uint16_t kBTCooldownRestartOnStop = 0x4u;
constexpr uint16_t kBTCooldownChildStarted = 0x8u;

class BTCooldownNode final : public BTDecoratorNode {
 public:
  BTCooldownNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 0) {}
  void Bind(BTDefNode* definition) override;
  uint32_t GetRole() override;
  bool Start() override;
  void Tick(float dt) override;
  void Stop() override;
  // The version of its state record is tested after the bound record.
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  void ChildFinished();

  float duration = 0.0f;
  float readyTime = 0.0f;
  uint16_t cooldownFlags = 0;
};

class BTVariableScopeNode final : public BTDecoratorNode {
 public:
  BTVariableScopeNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 0) {}
  ~BTVariableScopeNode() override;
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  void Tick(float dt) override;
  NamedValueSet* FindScope(uint32_t scopeId) override;
  bool GetVariable(const BTVarKey& key, VariantPtr* out) override;
  bool SetVariable(const BTVarKey& key, const VariantPtr* value) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  NamedValueSet* variables = nullptr;  // owned
};

class BTOccupyNodeNode : public BTDecoratorNode {
 public:
  BTOccupyNodeNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 0) {}
  bool Start() override;
  void Stop() override;
  void Tick(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  // The Node the definition's binding names (an entity reference) into
  // nodeGuid; false, nodeGuid unchanged, otherwise.
  virtual bool ResolveNode();
  virtual uint32_t GetNodeGuid() { return nodeGuid; }
  uint32_t nodeGuid = kEntityGuidNone;
};

class BTStopwatchNode final : public BTDecoratorNode {
 public:
  BTStopwatchNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 1) {}
  bool Start() override;
  void Tick(float dt) override;
  void Stop() override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  BTVarKey variable{0, 0};
};

// 809, 810 and 816: one operation per phase.
class BTPhaseNode : public BTDecoratorNode {
 public:
  BTPhaseNode(BTInstance* instance, uint32_t type, uint32_t newest) : BTDecoratorNode(instance, type, newest) {}
  bool Start() override;
  void Tick(float dt) override;
  void Stop() override;
  // The phase's action; false when it failed (809 never fails).
  virtual bool RunPhase(uint32_t phase) = 0;
};

class BTPhaseEventsNode final : public BTPhaseNode {
 public:
  BTPhaseEventsNode(BTInstance* instance, uint32_t type) : BTPhaseNode(instance, type, 0) {}
  void Bind(BTDefNode* definition) override;
  bool RunPhase(uint32_t phase) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  uint16_t tags[4] = {0xFFFFu, 0xFFFFu, 0xFFFFu, 0xFFFFu};
  uint32_t eventKeys[4] = {0, 0, 0, 0};
};

class BTPhaseAssignNode final : public BTPhaseNode {
 public:
  BTPhaseAssignNode(BTInstance* instance, uint32_t type) : BTPhaseNode(instance, type, 1) {}
  bool RunPhase(uint32_t phase) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
};

class BTPhaseScriptNode final : public BTPhaseNode {
 public:
  BTPhaseScriptNode(BTInstance* instance, uint32_t type) : BTPhaseNode(instance, type, 1) {}
  bool RunPhase(uint32_t phase) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
};

class BTCommentListNode final : public BTDecoratorNode {
 public:
  BTCommentListNode(BTInstance* instance, uint32_t type) : BTDecoratorNode(instance, type, 1) {}
  ~BTCommentListNode() override;
  void Bind(BTDefNode* definition) override;
  bool Start() override;
  void Tick(float dt) override;
  bool LoadState(ChunkReader* reader, uint32_t version) override;
  void SaveState(ChunkWriter* writer) override;
  String lines[4];
};

// The innermost waypoint-query scope above the node (the node itself not
// looked at), null when there is none.
BTWaypointQueryScopeDef* BTDecorators_FindEnclosingQuerySettings(BTNode* node);
// The pace of the innermost pace decorator above the node: its binding's
// float, 0.5 when that gives none, 0.0 without such a decorator.
float BTDecorators_GetEnclosingFactor(BTNode* node);

void BTDecoratorNodes_Register();
