/*
 * Exercises the two entities that own a logic graph, DialogueGraph and FlowGraphBlock. Messages 5,
 * 10 and pause go in through Send, and a counting node wired into the graph shows what the graph
 * asked of its nodes in return. Other cases build bodies with the writer tools, load them into a
 * fresh entity and compare its inputs, graph and properties, then save and load again. The scope
 * case hangs a second graph above the block's own and looks a variable up through the property
 * interface.
 */
#include "entity/engine_classes/logic/flow_graph_block.h"

#include "entity/engine_classes/tests/logic_test_support.h"
#include "entity/messages/logic_graph.h"
#include "foundation/values/named_value_set.h"
#include "tools/engine_class_writer.h"
#include "tools/chunk_builder.h"
#include "tools/logic_graph_writer.h"
#include "tools/tag_writer.h"

namespace {

// A latent node that stays running and counts what the graph asks of it.
class CountingGraphNode : public LogicNode {
 public:
  uint32_t GetTypeHash() const override { return 0x600D600Du; }
  void Start(const VariantPtr*) override { ++starts; }
  // One call covers both directions, so the argument picks the counter; a resume must not show up
  // as a second pause.
  void Pause(bool paused) override { ++(paused ? pauses : resumes); }
  void OnExit() override { ++exits; }
  int starts = 0, pauses = 0, resumes = 0, exits = 0;
};

class GraphOwnerTest : public LogicClassTest {
 protected:
  // start -> counting node 5 -> end, in place of the graph's nodes.
  static CountingGraphNode* Wire(LogicGraph* g) {
    // Reset leaves the graph with its start and end nodes: FindNode still returns the start below,
    // and the node count with node 5 added is 3.
    g->Reset();
    auto* n = new CountingGraphNode();
    n->id = 5;
    LogicNode_AddOutput(n, kLogicNodeEndId);
    // The graph holds the node from here on. The pointer returned to the test is for reading the
    // counters and is good only as long as the graph keeps the node.
    g->AddNode(n);
    LogicNode* start = g->FindNode(kLogicNodeStartId);
    // Drops whatever the start node led to, so that node 5 is its one output and a run cannot
    // reach the end without passing through it.
    start->outputCount = 0;
    LogicNode_AddOutput(start, 5);
    return n;
  }
  // The smallest complete graph record: node 0 starts and leads to node 1, which ends. Its two
  // nodes tell it apart from the three that Wire leaves.
  static std::vector<uint8_t> StartToEnd() {
    LogicGraphWriterGraph g;
    g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeStart, 0, {1}));
    g.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeEnd, 1, {}));
    return LogicGraphWriter_Record(g);
  }
};

TEST_F(GraphOwnerTest, TriggerStartsAnIdleGraphAndResumesAPausedOne) {
  auto* dialogue = Bare<DialogueGraph>(8500);
  auto* flow = Bare<FlowGraphBlock>(8501);
  // Both classes go through the same steps as plain entities; the class id printed on a failure
  // tells which one broke.
  for (Entity* e : {static_cast<Entity*>(dialogue), static_cast<Entity*>(flow)}) {
    LogicGraph* g = e == dialogue ? dialogue->graph : flow->graph;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->owner, e->guid);
    CountingGraphNode* node = Wire(g);
    // "Untrigger" on an idle graph does nothing.
    Send(e, 10);
    EXPECT_EQ(node->exits, 0);
    Send(e, 5);
    // One update runs before the counter is read, so the check holds whether the message or the
    // update starts the node.
    e->Update();
    EXPECT_EQ(node->starts, 1) << e->classId;
    EXPECT_TRUE(LogicGraph_IsRunning(g));
    // Pause, then "Trigger": the running node resumes instead of starting over.
    EXPECT_TRUE(Send(e, kMsgPauseFlowgraph));
    EXPECT_TRUE(g->paused);
    EXPECT_EQ(node->pauses, 1);
    // An update during the pause must not start the node again: starts is still 1 after the
    // resume.
    e->Update();
    Send(e, 5);
    EXPECT_FALSE(g->paused);
    EXPECT_EQ(node->resumes, 1);
    EXPECT_EQ(node->starts, 1);
    // "Untrigger" on a running graph sends it to its end.
    Send(e, 10);
    EXPECT_EQ(node->exits, 1);
    EXPECT_FALSE(LogicGraph_IsRunning(g));
  }
}

TEST_F(GraphOwnerTest, InputsAreSetByMessagesAndBoolPropertiesOnly) {
  EngineClassWriterFlowGraph w;
  w.graph = StartToEnd();
  // inputIds and inputValues are parallel arrays in this order, so index 0 below is 0xAAA1 and
  // index 1 is 0xAAA2.
  w.inputs = {{0xAAA1, false}, {0xAAA2, true}};
  auto* b = Bare<FlowGraphBlock>(8510);
  LoadWhole(b, EngineClassWriter_FlowGraphBlock(w));
  ASSERT_EQ(b->inputCount, 2u);
  const uint32_t id = 0xAAA1;
  EXPECT_TRUE(Send(b, kMsgSetInputOn, &id, 4));
  EXPECT_TRUE(b->inputValues[0]);
  EXPECT_TRUE(Send(b, kMsgSetInputOff, &id, 2));  // short: dropped whole
  EXPECT_TRUE(b->inputValues[0]);
  const uint32_t unknown = 0xBBBB;
  // The message counts as handled even when its id matches no input.
  EXPECT_TRUE(Send(b, kMsgSetInputOff, &unknown, 4));

  VariantPtr v{};
  ASSERT_TRUE(b->GetProperty(0xAAA2, &v, nullptr));
  ASSERT_NE(Variant_AsBool(&v), nullptr);
  EXPECT_EQ(*Variant_AsBool(&v), 1);
  // An int 0 is refused, not converted to false, and the input stays on. The same holder turned
  // into a bool false is accepted just below.
  VariantPtr_SetInt(&v, 0);
  EXPECT_FALSE(b->SetProperty(0xAAA2, &v));
  EXPECT_TRUE(b->inputValues[1]);
  VariantPtr_SetBool(&v, false);
  EXPECT_TRUE(b->SetProperty(0xAAA2, &v));
  EXPECT_FALSE(b->inputValues[1]);
  VariantPtr_Release(&v);

  // Saved and read back: the same inputs; version 0 data keeps none.
  auto* again = Bare<FlowGraphBlock>(8511);
  LoadWhole(again, Saved(b));
  ASSERT_EQ(again->inputCount, 2u);
  EXPECT_EQ(again->inputIds[1], 0xAAA2u);
  // This input was loaded as false and switched on by message, so true here shows that Saved
  // writes the current values, not the loaded ones.
  EXPECT_TRUE(again->inputValues[0]);
  w.version = 0;
  auto* old = Bare<FlowGraphBlock>(8512);
  LoadWhole(old, EngineClassWriter_FlowGraphBlock(w));
  EXPECT_EQ(old->inputCount, 0u);
  EXPECT_NE(old->graph, nullptr);

  // A count that cannot fit the data reads none.
  w.version = 1;
  // The body claims 0x10000000 inputs, or 268,435,456, with two in the writer's list. The count
  // has to be checked against the bytes at hand before anything is sized by it.
  w.inputCountOverride = 0x10000000;
  auto* hostile = Bare<FlowGraphBlock>(8513);
  LoadBody(hostile, EngineClassWriter_FlowGraphBlock(w));
  EXPECT_EQ(hostile->inputCount, 0u);
}

TEST_F(GraphOwnerTest, TheGraphScopeFindsVariablesOutwardsAndIsAbsentWithoutAGraph) {
  EngineClassWriterFlowGraph none;
  auto* empty = Bare<FlowGraphBlock>(8520);
  // A fresh block already has a graph, so a body without a graph record takes it away, and the
  // scope property then fails.
  LoadWhole(empty, EngineClassWriter_FlowGraphBlock(none));
  EXPECT_EQ(empty->graph, nullptr);
  VariantPtr scope{};
  EXPECT_FALSE(empty->GetProperty(kEntityPropContextObject, &scope, nullptr));

  auto* b = Bare<FlowGraphBlock>(8521);
  LogicGraph outer;
  outer.variables = NamedValueSet_New();
  ChunkBuilder set;
  TagWriter_NamedValueSet(set, NamedValueSetSpec{7, 44, "graph", "", {NamedValueSpec{0x51, 2, 7, 0, "seven"}}});
  {
    MemReadStream s(set.Bytes().data(), set.Size());
    ChunkReader_EnterBody(&s, set.Size());
    ASSERT_TRUE(NamedValueSet_Read(outer.variables, &s));
  }
  // Nothing here gives the block's own graph a variable 0x51, so finding 7 means the lookup went
  // on to the parent.
  b->graph->parent = &outer;
  ASSERT_TRUE(b->GetProperty(kEntityPropContextObject, &scope, nullptr));
  ASSERT_NE(scope.value, nullptr);
  EXPECT_EQ(scope.value->TypeId(), 19);
  auto* held = Variant_Cast<GraphScopeValue>(scope.value);
  VariantPtr found{};
  ASSERT_TRUE(held->scope->Find(0x51, &found));
  ASSERT_NE(Variant_Cast<VariantInt>(found.value), nullptr);
  EXPECT_EQ(Variant_Cast<VariantInt>(found.value)->payload, 7);
  EXPECT_FALSE(held->scope->Find(0x52, &found));
  // Asked again into the same holder: overwritten in place.
  Variant* before = scope.value;
  ASSERT_TRUE(b->GetProperty(kEntityPropContextObject, &scope, nullptr));
  EXPECT_EQ(scope.value, before);
  Variant* copy = scope.value->Clone();
  EXPECT_FALSE(copy->Equals(*scope.value));  // a clone holds its own scope
  Variant_Delete(copy);
  // The parent link is a plain pointer to a local that ends with this test, so it is cut before
  // the set and the graph go.
  b->graph->parent = nullptr;
  VariantPtr_Release(&found);
  VariantPtr_Release(&scope);
  NamedValueSet_Delete(outer.variables);
  outer.variables = nullptr;
}

TEST_F(GraphOwnerTest, ADialogueGraphReloadsOnlyAtVersionZero) {
  auto* d = Bare<DialogueGraph>(8530);
  LogicGraph* first = d->graph;
  Wire(first);
  LoadWhole(d, EngineClassWriter_DialogueGraph(EngineClassWriterTrigger{}, 1, {}));
  EXPECT_EQ(d->graph, first);
  // Start, end and node 5: the wired graph came through the version 1 load untouched.
  EXPECT_EQ(first->NodeCount(), 3u);
  LoadWhole(d, EngineClassWriter_DialogueGraph(EngineClassWriterTrigger{}, 0, StartToEnd()));
  ASSERT_NE(d->graph, nullptr);
  EXPECT_EQ(d->graph->NodeCount(), 2u);
  // The version 0 load puts new nodes in the graph, and the owner GUID must be right on the result
  // as well.
  EXPECT_EQ(d->graph->owner, d->guid);
  auto* again = Bare<DialogueGraph>(8531);
  LoadWhole(again, Saved(d));
  EXPECT_EQ(again->graph->NodeCount(), 2u);
}

}  // namespace
