/*
 * Builds binary logic graph records in plain byte vectors, low byte first, and wraps them into
 * seeds. A graph is filled with nodes, each holding its outputs as node ids and its class data as
 * ready-made bytes, and one pass flattens it into a record. The class data helpers make those
 * bytes; the boolean ones go through the expression library's own writer. Because a finished
 * record is itself a byte vector, it can serve as the data of a node in another graph. The seeds
 * put a selector byte in front of each record or entity body.
 */
#include "tools/logic_graph_writer.h"

#include <cstring>
#include <utility>

#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "resources/expressions/expr_node.h"
#include "tools/entity_base_writer.h"

namespace {
using LogicWriterBytes = std::vector<uint8_t>;

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void LogicWriterU32(LogicWriterBytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// The float's bit pattern is copied with memcpy, since reading it through a cast pointer would
// break the aliasing rules. 1.0f is 0x3F800000 and comes out as 00 00 80 3F.
void LogicWriterF32(LogicWriterBytes& b, float f) {
  uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  LogicWriterU32(b, v);
}
void LogicWriterAppend(LogicWriterBytes& b, const LogicWriterBytes& more) { b.insert(b.end(), more.begin(), more.end()); }

constexpr uint32_t kLogicWriterStart = 0x81217164u;
constexpr uint32_t kLogicWriterEnd = 0xa03f515du;
constexpr uint32_t kLogicWriterRelay = 0xd23ecd83u;
constexpr uint32_t kLogicWriterNested = 0x1e8a8ae2u;
constexpr uint32_t kLogicWriterRandom = 0x06f07945u;
constexpr uint32_t kLogicWriterCondition = 0x50b332a4u;
constexpr uint32_t kLogicWriterSwitch = 0xeb58ab36u;
constexpr uint32_t kLogicWriterWait = 0x317be8f8u;
constexpr uint32_t kLogicWriterScript = 0xc5fe277fu;

// Start (id 0) leads to the middle node (id 5), and a relay (id 6) leads to the end (id 1). An
// output in outs therefore has to be 6 or 1 to go forward: 6 takes the relay, 1 goes straight to
// the end.
LogicGraphWriterGraph LogicWriterChain(uint32_t middleType, const LogicWriterBytes& data, std::vector<uint32_t> outs) {
  LogicGraphWriterGraph g;
  g.nodes.push_back(LogicGraphWriter_Node(kLogicWriterStart, 0, {5}));
  g.nodes.push_back(LogicGraphWriter_Node(middleType, 5, outs, data));
  g.nodes.push_back(LogicGraphWriter_Node(kLogicWriterRelay, 6, {1}));
  g.nodes.push_back(LogicGraphWriter_Node(kLogicWriterEnd, 1, {}));
  return g;
}

LogicWriterBytes LogicWriterSelect(uint8_t selector, const LogicWriterBytes& body) {
  LogicWriterBytes b{selector};
  LogicWriterAppend(b, body);
  return b;
}
}  // namespace

// The remaining fields (latent, state and both versions) keep the struct's defaults; a caller that
// needs others sets them on the returned node.
LogicGraphWriterNode LogicGraphWriter_Node(uint32_t typeHash, uint32_t id, std::vector<uint32_t> outputs,
                                           std::vector<uint8_t> data) {
  LogicGraphWriterNode n;
  n.typeHash = typeHash;
  n.id = id;
  n.outputs = std::move(outputs);
  n.data = std::move(data);
  return n;
}

// Flattens the graph in one pass without checking that outputs name existing nodes. An empty graph
// takes 14 bytes: version 4, paused 1, two counts of 4 and the closing byte.
std::vector<uint8_t> LogicGraphWriter_Record(const LogicGraphWriterGraph& g) {
  LogicWriterBytes b;
  LogicWriterU32(b, g.version);
  b.push_back(g.paused);
  // An override of 0 counts as one; only a negative value falls back to the list's size. It
  // replaces the stored number alone, and the nodes written below are still those of the list.
  LogicWriterU32(b, g.nodeCountOverride >= 0 ? uint32_t(g.nodeCountOverride) : uint32_t(g.nodes.size()));
  // A node takes 38 bytes plus 4 for each output plus its data, so one with a single output and no
  // data takes 42. The data comes last and carries no length, so it must have exactly the layout
  // its type expects.
  for (const LogicGraphWriterNode& n : g.nodes) {
    LogicWriterU32(b, n.typeHash);
    LogicWriterU32(b, n.classVersion);
    LogicWriterU32(b, n.baseVersion);
    LogicWriterU32(b, n.id);
    LogicWriterU32(b, uint32_t(n.outputs.size()));
    for (uint32_t o : n.outputs) LogicWriterU32(b, o);
    LogicWriterU32(b, 0);
    LogicWriterU32(b, 0);
    b.push_back(n.latent);
    b.push_back(0);
    LogicWriterU32(b, 0x00FFFF00u);
    LogicWriterU32(b, n.state);
    LogicWriterAppend(b, n.data);
  }
  LogicWriterU32(b, g.linkCountOverride >= 0 ? uint32_t(g.linkCountOverride) : uint32_t(g.links.size()));
  // Each link takes 21 bytes, of which only the id varies.
  for (uint32_t id : g.links) {
    LogicWriterU32(b, 0);
    LogicWriterU32(b, id);
    LogicWriterU32(b, 0x00FFFF00u);
    LogicWriterU32(b, 0);
    LogicWriterU32(b, 0);
    b.push_back(0);
  }
  b.push_back(0);  // no variables
  return b;
}

// Wraps one constant node in a tree and lets the library serialise it, so the bytes follow the
// library's own format. If the stream can't be made or the write fails, the result is an empty
// vector.
std::vector<uint8_t> LogicGraphWriter_BoolTree(bool value) {
  auto* n = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetBool(n->value, value);
  NodeTree tree{n};
  LogicWriterBytes out;
  MemReadStream* w = MemReadStream_Create(64, true);
  // Only the bytes up to the write position are copied, as the buffer behind them may be larger
  // than what was written.
  if (w && NodeTree_Write(&tree, w)) out.assign(w->data, w->data + w->position);
  delete w;
  NodeTree_Clear(&tree);
  return out;
}

// Ten bytes: two floats, then one byte for each flag.
std::vector<uint8_t> LogicGraphWriter_WaitData(float start, float duration, bool gameClock, bool pauseGraph) {
  LogicWriterBytes b;
  LogicWriterF32(b, start);
  LogicWriterF32(b, duration);
  b.push_back(gameClock ? 1 : 0);
  b.push_back(pauseGraph ? 1 : 0);
  return b;
}

// The weights match the node's outputs by count: the seed gives {1, 1, 2} for the outputs {6, 1,
// 6}, which makes 4 + 12 = 16 bytes.
std::vector<uint8_t> LogicGraphWriter_RandomData(const std::vector<float>& weights) {
  LogicWriterBytes b;
  LogicWriterU32(b, uint32_t(weights.size()));
  for (float w : weights) LogicWriterF32(b, w);
  return b;
}

std::vector<uint8_t> LogicGraphWriter_ConditionData(bool expectTrue, bool value) {
  LogicWriterBytes b{uint8_t(expectTrue ? 1 : 0)};
  LogicWriterAppend(b, LogicGraphWriter_BoolTree(value));
  return b;
}

// Each case is its boolean tree followed directly by its target id; the default flag comes once,
// after the last case.
std::vector<uint8_t> LogicGraphWriter_SwitchData(const std::vector<std::pair<bool, uint32_t>>& cases, bool hasDefault) {
  LogicWriterBytes b;
  LogicWriterU32(b, uint32_t(cases.size()));
  for (const auto& c : cases) {
    LogicWriterAppend(b, LogicGraphWriter_BoolTree(c.first));
    LogicWriterU32(b, c.second);
  }
  b.push_back(hasDefault ? 1 : 0);
  return b;
}

// Low byte first, so index 3 gives 03 00.
std::vector<uint8_t> LogicGraphWriter_ScriptData(uint16_t index) { return {uint8_t(index), uint8_t(index >> 8)}; }

// Works from the inside out: each round stores the record made so far as the data of node 7 in a
// new graph. Depth 0 returns the plain two-node graph of 94 bytes, and each level adds 136, so
// depth 3 gives 502 bytes and four graphs in all.
std::vector<uint8_t> LogicGraphWriter_Nested(uint32_t depth) {
  LogicGraphWriterGraph inner;
  inner.nodes.push_back(LogicGraphWriter_Node(kLogicWriterStart, 0, {1}));
  inner.nodes.push_back(LogicGraphWriter_Node(kLogicWriterEnd, 1, {}));
  LogicWriterBytes record = LogicGraphWriter_Record(inner);
  for (uint32_t i = 0; i < depth; ++i) {
    LogicGraphWriterGraph outer;
    outer.nodes.push_back(LogicGraphWriter_Node(kLogicWriterStart, 0, {7}));
    outer.nodes.push_back(LogicGraphWriter_Node(kLogicWriterNested, 7, {1}, record));
    outer.nodes.push_back(LogicGraphWriter_Node(kLogicWriterEnd, 1, {}));
    record = LogicGraphWriter_Record(outer);
  }
  return record;
}

// The first six seeds are graph records under selector 0: one nested, then one for each kind of
// middle node. The rest carry one body each under selectors 1 to 7, put together by hand here.
std::vector<std::vector<uint8_t>> LogicGraphWriter_FuzzSeeds() {
  std::vector<LogicWriterBytes> seeds;
  seeds.push_back(LogicWriterSelect(0, LogicGraphWriter_Nested(3)));
  seeds.push_back(LogicWriterSelect(0, LogicGraphWriter_Record(LogicWriterChain(
                                           kLogicWriterRandom, LogicGraphWriter_RandomData({1, 1, 2}), {6, 1, 6}))));
  seeds.push_back(LogicWriterSelect(0, LogicGraphWriter_Record(LogicWriterChain(
                                           kLogicWriterCondition, LogicGraphWriter_ConditionData(true, true), {6, 1}))));
  seeds.push_back(LogicWriterSelect(
      0, LogicGraphWriter_Record(LogicWriterChain(
             kLogicWriterSwitch, LogicGraphWriter_SwitchData({{false, 6}, {true, 1}}, true), {6, 1}))));
  seeds.push_back(LogicWriterSelect(0, LogicGraphWriter_Record(LogicWriterChain(
                                           kLogicWriterWait, LogicGraphWriter_WaitData(0, 2, true, false), {6}))));
  LogicGraphWriterGraph scripted = LogicWriterChain(kLogicWriterScript, LogicGraphWriter_ScriptData(3), {6});
  // This is the one graph seed with entries in its link list.
  scripted.links = {40, 41};
  seeds.push_back(LogicWriterSelect(0, LogicGraphWriter_Record(scripted)));

  EntityBaseWriterBlock base;
  // One default base block is shared by the five entity bodies below; each puts its own version
  // word before it and its own fields after it.
  const LogicWriterBytes block = EntityBaseWriter_Block(base);
  LogicWriterBytes affector;
  LogicWriterU32(affector, 2);
  LogicWriterAppend(affector, block);
  LogicWriterU32(affector, 1);
  for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 0.5f}) LogicWriterF32(affector, f);
  LogicWriterU32(affector, 1);
  seeds.push_back(LogicWriterSelect(1, affector));
  LogicWriterBytes wind;
  LogicWriterU32(wind, 2);
  LogicWriterAppend(wind, block);
  LogicWriterU32(wind, 2);
  LogicWriterF32(wind, 3.0f);
  LogicWriterU32(wind, 1);
  LogicWriterF32(wind, 0.5f);
  seeds.push_back(LogicWriterSelect(2, wind));
  LogicWriterBytes anim;
  LogicWriterU32(anim, 1);
  LogicWriterAppend(anim, block);
  LogicWriterU32(anim, 0x1234u);
  LogicWriterU32(anim, 3);
  LogicWriterF32(anim, 2.5f);
  seeds.push_back(LogicWriterSelect(3, anim));
  LogicWriterBytes attractors;
  LogicWriterU32(attractors, 0);
  LogicWriterAppend(attractors, block);
  LogicWriterU32(attractors, 7);
  LogicWriterU32(attractors, 2);
  LogicWriterU32(attractors, 11);
  LogicWriterU32(attractors, 12);
  seeds.push_back(LogicWriterSelect(4, attractors));
  LogicWriterBytes player;
  LogicWriterU32(player, 0);
  LogicWriterAppend(player, block);
  LogicWriterU32(player, 1001);
  seeds.push_back(LogicWriterSelect(5, player));
  LogicWriterBytes m176;
  LogicWriterU32(m176, 0x1234u);
  m176.insert(m176.end(), {0x10, 0x27, 2, 0});
  seeds.push_back(LogicWriterSelect(6, m176));
  LogicWriterBytes m190;
  for (uint32_t w : {1u, 1u, 2u, 11u, 12u}) LogicWriterU32(m190, w);
  seeds.push_back(LogicWriterSelect(7, m190));
  return seeds;
}
