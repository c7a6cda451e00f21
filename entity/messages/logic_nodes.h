// The engine's logic node classes (see logic_graph.h for the graph). Start,
// end and relay come with the base factory; the others with the extended
// one. Most classes end their work by leaving along an output
// (LogicNode_Advance).
#pragma once
#include <cstdint>

#include "entity/messages/logic_graph.h"
#include "resources/expressions/expr_node.h"

class LogicStartNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return kLogicNodeTypeStart; }
  void Start(const VariantPtr* argument) override;
};

class LogicEndNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return kLogicNodeTypeEnd; }
  uint32_t MaxOutputs() const override { return 0; }
};

class LogicRelayNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return kLogicNodeTypeRelay; }
  void Start(const VariantPtr* argument) override;
};

// Waits `duration` seconds of game time (gameClock) or real frame time, or
// pauses the whole graph.
class LogicWaitNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return kLogicNodeTypeWait; }
  void Start(const VariantPtr* argument) override;
  void Update() override;
  float startTime = 0.0f;
  float duration = 1.0f;
  bool gameClock = true;
  bool pauseGraph = false;

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

// Leaves along the output a weighted draw picks.
class LogicRandomNode : public LogicNode {
 public:
  ~LogicRandomNode() override;
  uint32_t GetTypeHash() const override { return kLogicNodeTypeRandom; }
  uint32_t MaxOutputs() const override { return kLogicNodeMaxOutputCapacity; }
  void Start(const VariantPtr* argument) override;
  // The output index a drawn word r selects.
  uint32_t Pick(uint32_t r) const;
  uint32_t weightCount = 0;
  float* weights = nullptr;  // heap

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

class LogicConditionNode : public LogicNode {
 public:
  ~LogicConditionNode() override;
  uint32_t GetTypeHash() const override { return kLogicNodeTypeCondition; }
  uint32_t MaxOutputs() const override { return 2; }
  void Start(const VariantPtr* argument) override;
  bool expectTrue = true;
  NodeTree expression{};

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

class LogicActionNode : public LogicNode {
 public:
  ~LogicActionNode() override;
  uint32_t GetTypeHash() const override { return kLogicNodeTypeAction; }
  void Start(const VariantPtr* argument) override;
  NodeTree expression{};

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

struct LogicSwitchCase {
  NodeTree expression;
  uint32_t target;
};

// Leaves to the target of the first case that is true; waits until one is.
class LogicSwitchNode : public LogicNode {
 public:
  ~LogicSwitchNode() override;
  uint32_t GetTypeHash() const override { return kLogicNodeTypeSwitch; }
  uint32_t MaxOutputs() const override { return kLogicNodeMaxOutputCapacity; }
  void Start(const VariantPtr* argument) override;
  void Update() override;
  // Replaces the cases with `count` empty ones; false without memory.
  bool SetCaseCount(uint32_t count);
  uint32_t caseCount = 0;
  LogicSwitchCase* cases = nullptr;  // heap
  bool hasDefault = false;

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;

 private:
  bool Choose(bool fromStart);
};

class LogicMessageScriptNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return kLogicNodeTypeMessageScript; }
  void Start(const VariantPtr* argument) override;
  uint16_t scriptIndex = 0xFFFF;

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

class LogicNestedGraphNode : public LogicNode {
 public:
  ~LogicNestedGraphNode() override;
  uint32_t GetTypeHash() const override { return kLogicNodeTypeNested; }
  void Start(const VariantPtr* argument) override;
  void Update() override;
  void OnExit() override;
  bool HandleMessage(NetMessage* message) override;
  virtual LogicGraph* CreateChildGraph();
  LogicGraph* child = nullptr;

 protected:
  bool LoadData(ChunkReader* reader) override;
  void SaveData(ChunkWriter* writer) override;
};

// Evaluates a tree with the graph's owner and the graph's variables as the
// context; true when the result is a true boolean.
bool LogicNode_EvaluateTrue(LogicNode* node, NodeTree* tree);
