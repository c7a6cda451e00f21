// Writer of logic graph records (the node-graph programs of level and audio
// data) and of the world-effect entity bodies, for tests and fuzz seeds.
//
//   LogicGraphWriterGraph g;
//   g.nodes.push_back(LogicGraphWriter_Node(kStart, 0, {5}));
//   g.nodes.push_back(LogicGraphWriter_Node(kRelay, 5, {1}));
//   g.nodes.push_back(LogicGraphWriter_Node(kEnd, 1, {}));
//   std::vector<uint8_t> record = LogicGraphWriter_Record(g);
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

struct LogicGraphWriterNode {
  uint32_t typeHash = 0;
  uint32_t id = 0;
  std::vector<uint32_t> outputs;
  uint8_t latent = 1;
  uint32_t state = 0;
  std::vector<uint8_t> data;  // the class data after the base block
  uint32_t classVersion = 0;
  uint32_t baseVersion = 0;
};

LogicGraphWriterNode LogicGraphWriter_Node(uint32_t typeHash, uint32_t id, std::vector<uint32_t> outputs,
                                           std::vector<uint8_t> data = {});

struct LogicGraphWriterGraph {
  uint32_t version = 0;
  uint8_t paused = 0;
  std::vector<LogicGraphWriterNode> nodes;
  std::vector<uint32_t> links;  // link ids
  // Stored counts other than the lists' sizes (hostile input); -1: none.
  int64_t nodeCountOverride = -1;
  int64_t linkCountOverride = -1;
};

std::vector<uint8_t> LogicGraphWriter_Record(const LogicGraphWriterGraph& graph);
// Class data: wait, random weights, condition (a constant boolean),
// switch cases (constant booleans and targets), message script, nested graph.
std::vector<uint8_t> LogicGraphWriter_WaitData(float start, float duration, bool gameClock, bool pauseGraph);
std::vector<uint8_t> LogicGraphWriter_RandomData(const std::vector<float>& weights);
std::vector<uint8_t> LogicGraphWriter_ConditionData(bool expectTrue, bool value);
std::vector<uint8_t> LogicGraphWriter_SwitchData(const std::vector<std::pair<bool, uint32_t>>& cases, bool hasDefault);
std::vector<uint8_t> LogicGraphWriter_ScriptData(uint16_t index);
// A graph record whose start node leads through `depth` nested graphs.
std::vector<uint8_t> LogicGraphWriter_Nested(uint32_t depth);
// An expression tree of one constant boolean.
std::vector<uint8_t> LogicGraphWriter_BoolTree(bool value);

// Seeds of the world-effects fuzz target: a selector byte (0 graph record,
// 1 affector, 2 wind, 3 texture animation control, 4 attractor controller,
// 5 player entity, 6 a received message 176, 7 a received message 190)
// followed by the bytes.
std::vector<std::vector<uint8_t>> LogicGraphWriter_FuzzSeeds();
