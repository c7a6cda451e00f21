// Logic graphs: the update step, leaving nodes, the node classes, the record
// reader (and its refusals of hostile records) and the music graph service.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entity/messages/logic_graph.h"
#include "entity/messages/logic_nodes.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "resources/services/audio_service.h"
#include "tools/logic_graph_writer.h"

namespace {
// Writes the graph into a stream created with 256 bytes and copies out just the first position
// bytes, the part Save has written. The copy is made before the stream is deleted, so the returned
// vector stands on its own.
std::vector<uint8_t> LogicTestSave(LogicGraph* g) {
  MemReadStream* w = MemReadStream_Create(256, true);
  g->Save(w);
  std::vector<uint8_t> out(w->data, w->data + w->position);
  delete w;
  return out;
}

// The bytes begin straight with the graph version and carry no chunk header, so the whole vector
// is entered as one chunk body before Load reads it. Tests call this several times on one graph: a
// load replaces the nodes that were there.
bool LogicTestLoad(LogicGraph* g, const std::vector<uint8_t>& bytes) {
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  return g->Load(&s);
}

// start(0) -> middle(5) -> relay(6) -> end(1)
LogicGraphWriterGraph LogicTestChain(uint32_t type, std::vector<uint8_t> data, std::vector<uint32_t> outs) {
  // Tests patch the result by position: nodes[1] is the node under test (id 5) and nodes[2] the
  // relay (id 6). The caller picks the outputs of node 5: 6 goes on through the relay, 1 goes
  // straight to the end, and 99 names no node, so a path that takes it never arrives.
  LogicGraphWriterGraph g;
  g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeStart, 0, {5}));
  g.nodes.push_back(LogicGraphWriter_Node(type, 5, std::move(outs), std::move(data)));
  g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeRelay, 6, {1}));
  g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeEnd, 1, {}));
  return g;
}

// The script hook is a plain function pointer without a context argument, so what it sees is kept
// in these two globals. A test that reads them has to clear them before it installs the hook.
std::vector<uint16_t> g_logicTestScripts;
EntityGuid g_logicTestScriptSubject = 0;
void LogicTestRunScript(uint16_t index, EntityGuid subject) {
  g_logicTestScripts.push_back(index);
  g_logicTestScriptSubject = subject;
}
}  // namespace

class LogicGraphTest : public ::testing::Test {
 protected:
  void SetUp() override { graph = LogicGraph_Construct(); }
  void TearDown() override {
    delete graph;
    // The hook is global; removing it here keeps later tests from calling into this file's
    // recorder.
    LogicScriptRunHook_Install(nullptr);
  }
  // Runs updates until the graph stops (at most n steps).
  void RunOut(int n = 20) {
    // The bound matters for graphs that never stop by themselves, such as a random node without
    // outputs: RunOut then returns after n updates and the test can check where the graph stands.
    for (int i = 0; i < n && LogicGraph_IsRunning(graph); ++i) LogicGraph_Update(graph, nullptr);
  }
  LogicGraph* graph = nullptr;
};

// A constructed graph already holds a start node (id 0) linked to an end node (id 1). Start passes
// through both within the call, without an update. The end node stays non-idle although the graph
// no longer runs, and the other tests use that as the sign that the end was reached.
TEST_F(LogicGraphTest, FreshGraphRunsStartIntoEndWithinStart) {
  ASSERT_NE(graph->FindNode(0), nullptr);
  ASSERT_NE(graph->FindNode(1), nullptr);
  EXPECT_EQ(graph->FindNode(0)->outputCount, 1u);
  LogicGraph_Start(graph);
  EXPECT_EQ(graph->FindNode(0)->state, kLogicNodeIdle);
  EXPECT_NE(graph->FindNode(1)->state, kLogicNodeIdle);
  EXPECT_FALSE(LogicGraph_IsRunning(graph));
}

// With every node idle the call changes nothing, so even the paused flag survives. Once a node is
// active, the jump idles it, enters the end and clears the pause.
TEST_F(LogicGraphTest, JumpToEndNeedsAnActiveNode) {
  graph->paused = true;
  LogicGraph_JumpToEnd(graph);
  EXPECT_EQ(graph->FindNode(1)->state, kLogicNodeIdle);
  EXPECT_TRUE(graph->paused);
  // With an active node: it goes idle and the end is entered.
  graph->FindNode(0)->state = kLogicNodeRunning;
  LogicGraph_JumpToEnd(graph);
  EXPECT_EQ(graph->FindNode(0)->state, kLogicNodeIdle);
  EXPECT_EQ(graph->FindNode(1)->state, kLogicNodeStartPending);
  EXPECT_FALSE(graph->paused);
}

TEST_F(LogicGraphTest, OutputsRespectTheClassMaximum) {
  LogicNode* end = graph->FindNode(1);
  // The end class allows no outputs, so the new id is dropped.
  LogicNode_AddOutput(end, 7);
  EXPECT_EQ(end->outputCount, 0u);
  LogicConditionNode condition;
  // A condition holds two outputs. 5 and 6 fill it, 7 pushes out the oldest and leaves {6, 7}, and
  // the second 7 is ignored as a duplicate; were it added, 6 would go too and leave {7, 7}.
  for (uint32_t id : {5u, 6u, 7u, 7u}) LogicNode_AddOutput(&condition, id);
  ASSERT_EQ(condition.outputCount, 2u);
  EXPECT_EQ(condition.outputs[0], 6u);
  EXPECT_EQ(condition.outputs[1], 7u);
  LogicRandomNode random;
  // Twenty ids go into sixteen places: 100 to 103 are pushed out and 104 becomes the first.
  for (uint32_t id = 100; id < 120; ++id) LogicNode_AddOutput(&random, id);
  EXPECT_EQ(random.outputCount, 16u);
  EXPECT_EQ(random.outputs[0], 104u);
}

TEST_F(LogicGraphTest, RandomPicksByRunningTotal) {
  LogicRandomNode node;
  // The weights add up to 4, with running totals 1, 2 and 4. A draw of 0 gives target 0 and picks
  // the first entry; a draw of 0.3 gives target 1.2, which is past the first total and within the
  // second.
  float weights[3] = {1, 1, 2};
  node.weights = weights;
  node.weightCount = 3;
  // (r >> 1) x 2^-31 = 0.6: target 2.4, totals 1 and 2 stay below it.
  EXPECT_EQ(node.Pick(uint32_t(0.6 * 4294967296.0) + 2), 2u);
  EXPECT_EQ(node.Pick(0), 0u);
  EXPECT_EQ(node.Pick(uint32_t(0.3 * 4294967296.0)), 1u);
  // The weights are a local array, so the node lets go of them before its destructor runs.
  node.weights = nullptr;
  node.weightCount = 0;
}

TEST_F(LogicGraphTest, OldNestedHashLoadsAndSavesAsTheNewOne) {
  LogicGraphWriterGraph g;
  g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeStart, 0, {7}));
  g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeNestedOld, 7, {1}, LogicGraphWriter_Nested(0)));
  g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeEnd, 1, {}));
  ASSERT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Record(g)));
  ASSERT_NE(graph->FindNode(7), nullptr);
  EXPECT_EQ(graph->FindNode(7)->GetTypeHash(), uint32_t(kLogicNodeTypeNested));
  const std::vector<uint8_t> saved = LogicTestSave(graph);
  uint32_t hashWord = 0;
  // version, paused, count, then the start node: 42 bytes with its hash and one output
  std::memcpy(&hashWord, saved.data() + 9 + 42, 4);
  EXPECT_EQ(hashWord, uint32_t(kLogicNodeTypeNested));
  // The nested graph runs to its end, then the outer one.
  LogicGraph_Start(graph);
  RunOut();
  EXPECT_EQ(graph->FindNode(1)->state, kLogicNodeStartPending);
}

TEST_F(LogicGraphTest, SwitchWaitsForATrueCase) {
  auto* sw = new LogicSwitchNode();
  sw->id = 5;
  ASSERT_TRUE(sw->SetCaseCount(1));
  // The test keeps this pointer so that it can change the constant while the graph runs. The
  // expression is evaluated again on later updates, so a new value takes effect without restarting
  // the graph.
  auto* constant = static_cast<ExprConstantNode*>(ExprNodeFactory_Get()->Create(kExprConstant));
  VariantPtr_SetBool(constant->value, false);
  sw->cases[0].expression.root = constant;
  sw->cases[0].target = 1;
  graph->AddNode(sw);
  LogicNode_AddOutput(sw, 1);
  // The start node's one output led to the end; overwriting it puts the switch in between.
  graph->FindNode(0)->outputs[0] = 5;
  LogicGraph_Start(graph);  // start leaves to the switch
  // The only case is false and no default is set, so the switch has nowhere to go and stays
  // running through all five updates.
  for (int i = 0; i < 5; ++i) LogicGraph_Update(graph, nullptr);
  EXPECT_TRUE(LogicGraph_IsRunning(graph));
  EXPECT_EQ(sw->state, kLogicNodeRunning);
  VariantPtr_SetBool(constant->value, true);
  LogicGraph_Update(graph, nullptr);
  EXPECT_EQ(sw->state, kLogicNodeIdle);
  EXPECT_FALSE(LogicGraph_IsRunning(graph));
}

TEST_F(LogicGraphTest, LoadedNodeClassesRunTheirPaths) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
    std::vector<uint32_t> outputs;
    bool reachesEnd;
  };
  // In ConditionData the first argument is the expected value and the second the value the
  // condition gives; output 0 is taken when they agree. For example (true, false) disagrees and
  // takes output 1, which is 99, so the end stays idle. In the switch rows the false cases that
  // point to 99 must be passed over.
  const Case cases[] = {
      {"condition true, expect true: output 0", kLogicNodeTypeCondition, LogicGraphWriter_ConditionData(true, true),
       {1, 6}, true},
      {"condition false, expect true: output 1", kLogicNodeTypeCondition, LogicGraphWriter_ConditionData(true, false),
       {6, 99}, false},
      {"condition false, expect false: output 0", kLogicNodeTypeCondition,
       LogicGraphWriter_ConditionData(false, false), {6, 99}, true},
      {"switch default taken", kLogicNodeTypeSwitch, LogicGraphWriter_SwitchData({{false, 99}, {false, 6}}, true),
       {6, 6}, true},
      {"switch second case", kLogicNodeTypeSwitch, LogicGraphWriter_SwitchData({{false, 99}, {true, 1}}, false),
       {1, 1}, true},
      {"random without outputs stays", kLogicNodeTypeRandom, LogicGraphWriter_RandomData({1, 2}), {}, false},
      {"wait of zero seconds", kLogicNodeTypeWait, LogicGraphWriter_WaitData(0, 0, true, false), {6}, true},
      {"message script", kLogicNodeTypeMessageScript, LogicGraphWriter_ScriptData(4), {6}, true},
  };
  g_logicTestScripts.clear();
  g_logicTestScriptSubject = 0;
  LogicScriptRunHook_Install(&LogicTestRunScript);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Record(LogicTestChain(c.type, c.data, c.outputs))));
    // The owner set here is what the script hook later receives as the subject, hence the check
    // for 4321 after the loop.
    LogicGraph_SetOwner(graph, 4321);
    LogicGraph_Start(graph);
    RunOut();
    EXPECT_EQ(graph->FindNode(1)->state != kLogicNodeIdle, c.reachesEnd);
    // Saving and loading again gives the same bytes.
    const std::vector<uint8_t> saved = LogicTestSave(graph);
    // Compares one save with another, not with the writer's input, since a save may differ from
    // the bytes it was loaded from, as the old nested hash does. The graph has already run when it
    // is saved.
    LogicGraph* again = LogicGraph_Construct();
    EXPECT_TRUE(LogicTestLoad(again, saved));
    EXPECT_EQ(LogicTestSave(again), saved);
    delete again;
  }
  // The list was cleared before the loop, so exactly one entry shows that the message script row
  // ran its script once and that no other row called the hook.
  ASSERT_EQ(g_logicTestScripts.size(), 1u);
  EXPECT_EQ(g_logicTestScripts[0], 4);
  EXPECT_EQ(g_logicTestScriptSubject, 4321u);
}

TEST_F(LogicGraphTest, WaitNodeCanPauseTheGraph) {
  ASSERT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Record(LogicTestChain(
                                       kLogicNodeTypeWait, LogicGraphWriter_WaitData(0, 5, true, true), {6}))));
  LogicGraph_Start(graph);
  LogicGraph_Update(graph, nullptr);  // the wait node starts and pauses the graph
  EXPECT_TRUE(graph->paused);
  // While the graph is paused, updates do not move it on: the wait node is still running after
  // three more.
  for (int i = 0; i < 3; ++i) LogicGraph_Update(graph, nullptr);
  EXPECT_EQ(graph->FindNode(5)->state, kLogicNodeRunning);
  // Start on a paused graph carries on from the active node and does not go back to node 0. The
  // relay behind the wait node is still to be passed, so RunOut follows.
  LogicGraph_Start(graph);  // resumes: the wait node leaves at once
  RunOut();
  EXPECT_FALSE(LogicGraph_IsRunning(graph));
  EXPECT_NE(graph->FindNode(1)->state, kLogicNodeIdle);
}

TEST_F(LogicGraphTest, NonLatentNodesArePassedAtOnce) {
  // Clearing latent on both middle nodes lets a single Start call run the whole chain; no update
  // is made before the end is checked.
  LogicGraphWriterGraph g = LogicTestChain(kLogicNodeTypeRelay, {}, {6});
  g.nodes[1].latent = 0;
  g.nodes[2].latent = 0;
  ASSERT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Record(g)));
  LogicGraph_Start(graph);  // start -> 5 -> 6 -> end in one step
  EXPECT_FALSE(LogicGraph_IsRunning(graph));
  EXPECT_NE(graph->FindNode(1)->state, kLogicNodeIdle);
  // A cycle of non-latent nodes ends instead of spinning.
  LogicGraphWriterGraph cycle = LogicTestChain(kLogicNodeTypeRelay, {}, {6});
  cycle.nodes[1].latent = 0;
  cycle.nodes[2].latent = 0;
  // Node 6 now leads back to 5, so the end cannot be reached. What is tested is that Start returns
  // at all; a graph that kept spinning would hang here before SUCCEED.
  cycle.nodes[2].outputs = {5};
  ASSERT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Record(cycle)));
  LogicGraph_Start(graph);
  SUCCEED();
}

TEST_F(LogicGraphTest, RemoveNodeDropsItFromEveryOutput) {
  LogicNode* relay = LogicNodeFactory_Extended()->Create(kLogicNodeTypeRelay);
  relay->id = 9;
  graph->AddNode(relay);
  LogicNode* start = graph->FindNode(0);
  // Start now has 9 as its single output. Removing node 9 must take the entry out and lower the
  // count from 1 to 0, not leave an id behind that leads nowhere.
  start->outputs[0] = 9;
  graph->RemoveNode(9);
  EXPECT_EQ(graph->FindNode(9), nullptr);
  EXPECT_EQ(start->outputCount, 0u);
}

TEST_F(LogicGraphTest, LoadRaisesTheIdCounter) {
  LogicNode_SetIdCounter(3);
  LogicGraphWriterGraph g = LogicTestChain(kLogicNodeTypeRelay, {}, {6});
  // The largest node id is 6, but link ids count as well: 40 is the highest id in the record, so
  // the counter moves from 3 to 41.
  g.links = {40};
  ASSERT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Record(g)));
  EXPECT_EQ(LogicNode_IdCounter(), 41u);
  g.nodes[1].id = kLogicNodeMaxId;
  ASSERT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Record(g)));
  EXPECT_EQ(LogicNode_IdCounter(), kLogicNodeMaxId + 1);
  // The id counter is shared by all graphs, so the test puts it back to 0 and later tests do not
  // start from its high value.
  LogicNode_SetIdCounter(0);
}

TEST_F(LogicGraphTest, HostileRecordsAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Each variant below copies this record, which loads as it stands, and damages one thing, so a
  // refusal can be traced to that one change.
  LogicGraphWriterGraph base = LogicTestChain(kLogicNodeTypeRelay, {}, {6});
  cases.push_back({"nesting past the bound", LogicGraphWriter_Nested(kLogicGraphMaxNesting + 4)});
  LogicGraphWriterGraph unknown = base;
  unknown.nodes[1].typeHash = 0x12345678;
  cases.push_back({"unknown node type", LogicGraphWriter_Record(unknown)});
  LogicGraphWriterGraph version = base;
  version.version = 1;
  cases.push_back({"graph version 1", LogicGraphWriter_Record(version)});
  LogicGraphWriterGraph nodeVersion = base;
  nodeVersion.nodes[2].classVersion = 1;
  cases.push_back({"node class version 1", LogicGraphWriter_Record(nodeVersion)});
  LogicGraphWriterGraph nodes = base;
  // The override changes just the count that is written; the nodes that follow are still the same
  // four.
  nodes.nodeCountOverride = 0xFFFFFFFF;
  cases.push_back({"node count past the bytes", LogicGraphWriter_Record(nodes)});
  LogicGraphWriterGraph links = base;
  links.linkCountOverride = 0x10000000;
  cases.push_back({"link count past the bytes", LogicGraphWriter_Record(links)});
  LogicGraphWriterGraph bigId = base;
  // One past this id wraps to 0 in 32 bits, and the counter would then hand out ids that are
  // already taken.
  bigId.nodes[1].id = 0xFFFFFFFF;
  cases.push_back({"node id that wraps the counter", LogicGraphWriter_Record(bigId)});
  LogicGraphWriterGraph bigLink = base;
  bigLink.links = {0x80000000u};
  cases.push_back({"link id that wraps the counter", LogicGraphWriter_Record(bigLink)});
  std::vector<uint8_t> weights = LogicGraphWriter_RandomData({1});
  // The data starts with the weight count, which becomes 0xFFFFFFFF while a single weight follows.
  weights[0] = weights[1] = weights[2] = weights[3] = 0xFF;
  cases.push_back({"weight count past the bytes",
                   LogicGraphWriter_Record(LogicTestChain(kLogicNodeTypeRandom, weights, {6}))});
  std::vector<uint8_t> switchCases = LogicGraphWriter_SwitchData({{true, 1}}, false);
  // Sets the high byte of the case count, turning 1 into 0x40000001.
  switchCases[3] = 0x40;
  cases.push_back({"case count past the bytes",
                   LogicGraphWriter_Record(LogicTestChain(kLogicNodeTypeSwitch, switchCases, {1}))});
  std::vector<uint8_t> outputs = LogicGraphWriter_Record(base);
  // The start node's output count (after version, paused, count, hash and three words).
  outputs[9 + 4 + 12] = 0xFF;
  outputs[9 + 4 + 15] = 0x7F;
  cases.push_back({"output count past the bytes", outputs});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every record gets a new graph, and deleting it afterwards also tests that a graph can be
    // destroyed after a refused load.
    LogicGraph* g = LogicGraph_Construct();
    EXPECT_FALSE(LogicTestLoad(g, c.bytes));
    delete g;
  }
  // Nesting within the bound loads.
  EXPECT_TRUE(LogicTestLoad(graph, LogicGraphWriter_Nested(kLogicGraphMaxNesting - 1)));
}

TEST_F(LogicGraphTest, CutAndFlippedRecordsNeverCrash) {
  const std::vector<uint8_t> good = LogicGraphWriter_Record(
      LogicTestChain(kLogicNodeTypeSwitch, LogicGraphWriter_SwitchData({{false, 6}, {true, 1}}, true), {6, 1}));
  ASSERT_TRUE(LogicTestLoad(graph, good));
  // Every shorter length must be refused, beginning with the empty record at n = 0.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
    LogicGraph* g = LogicGraph_Construct();
    EXPECT_FALSE(LogicTestLoad(g, cut)) << n;
    delete g;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> flipped = good;
    flipped[i] ^= 0xA5;
    LogicGraph* g = LogicGraph_Construct();
    // The result is not checked, because a flipped byte may still give a valid record with other
    // values. Start and the updates run either way, so a graph left behind by a refused load has
    // to cope with them too.
    LogicTestLoad(g, flipped);
    LogicGraph_Start(g);
    for (int k = 0; k < 8; ++k) LogicGraph_Update(g, nullptr);
    delete g;
  }
}

TEST_F(LogicGraphTest, MusicServiceLoadsGraphRecords) {
  MusicService_Install(nullptr);
  LogicGraph_InstallMusicGraphs();
  MusicService* music = MusicService_Get();
  // The service hands graphs out as void pointers. The cast further down relies on the installed
  // functions creating a LogicGraph, and the graph goes back through DestroyGraph, not delete.
  void* g = music->CreateGraph();
  ASSERT_NE(g, nullptr);
  const std::vector<uint8_t> bytes = LogicGraphWriter_Nested(2);
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  EXPECT_TRUE(music->LoadGraph(g, &s));
  // Counts the nodes of the outermost graph; those of the graphs nested in it are not included.
  EXPECT_EQ(static_cast<LogicGraph*>(g)->NodeCount(), 3u);
  music->DestroyGraph(g);
  MusicService_Install(nullptr);
}

namespace {
// A subsystem's factory: drops the nested graph from its offered list, adds
// a class of its own and falls back to the extended factory.
class LogicTestOwnNode : public LogicRelayNode {
 public:
  // Behaves like a relay in every other way, so a chain with this node still runs to its end,
  // while the hash tells which factory created it.
  uint32_t GetTypeHash() const override { return 0xbd0e9965u; }
};
class LogicTestFactory : public LogicExtendedNodeFactory {
 public:
  LogicTestFactory() {
    // The offered list and Create are independent. Nested graphs disappear from the list, yet
    // Create still builds them through the fallback, and the test below needs that to load its
    // outer graph.
    LogicNodeFactory_RemoveOffered(this, kLogicNodeTypeNested);
    List_PushFront(&offered, int32_t(0xbd0e9965u));
  }
  LogicNode* Create(uint32_t typeHash) override {
    // Has to be tested before the fallback, since the extended factory does not know this hash.
    if (typeHash == 0xbd0e9965u) return new LogicTestOwnNode();
    return LogicExtendedNodeFactory::Create(typeHash);
  }
};
}  // namespace

TEST_F(LogicGraphTest, NestedGraphsUseTheRootFactory) {
  LogicTestFactory factory;
  uint32_t offered = 0;
  bool nestedOffered = false;
  for (ListNode* n = List_First(&factory.offered); n != List_End(&factory.offered); n = List_Next(n)) {
    ++offered;
    nestedOffered |= uint32_t(n->value) == kLogicNodeTypeNested;
  }
  EXPECT_EQ(offered, 9u);  // base 2 + extended 7 - nested + own
  EXPECT_FALSE(nestedOffered);
  // The class of its own sits one level down, inside the record that nested node 7 carries, so the
  // outer graph's own nodes would load with either factory.
  LogicGraphWriterGraph inner = LogicTestChain(0xbd0e9965u, {}, {6});
  LogicGraphWriterGraph outer;
  outer.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeStart, 0, {7}));
  outer.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeNested, 7, {1}, LogicGraphWriter_Record(inner)));
  outer.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeEnd, 1, {}));
  const std::vector<uint8_t> bytes = LogicGraphWriter_Record(outer);
  EXPECT_FALSE(LogicTestLoad(graph, bytes));  // the extended factory does not know the class
  // Set on the outer graph alone. The second load can succeed only if the nested graph creates its
  // nodes with the factory of the graph around it.
  graph->factory = &factory;
  ASSERT_TRUE(LogicTestLoad(graph, bytes));
  auto* nested = static_cast<LogicNestedGraphNode*>(graph->FindNode(7));
  ASSERT_NE(nested->child, nullptr);
  EXPECT_EQ(nested->child->FindNode(5)->GetTypeHash(), 0xbd0e9965u);
  LogicGraph_Start(graph);
  RunOut();
  EXPECT_NE(graph->FindNode(1)->state, kLogicNodeIdle);
}
