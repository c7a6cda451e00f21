// Dialogue graphs' line nodes: what they send, the answers they take and
// the graph's answers to refusals and interruptions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/data/dialogue_tables.h"
#include "audio/events/dialogue_graph.h"
#include "entity/messages/logic_nodes.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "tools/logic_graph_writer.h"

namespace {
struct Sent {
  uint32_t type;
  std::vector<uint32_t> words;
  uint32_t destination;
};
// The network hook is a plain function without a context argument, so captured messages go to a
// global, which SetUp empties before each test.
std::vector<Sent> g_sent;

bool Capture(NetMessage* m) {
  // The payload is copied as whole 32-bit words so that tests can read it after the send has
  // returned; 20 bytes become 5 words. An empty payload skips the copy, as the vector's data
  // pointer may then be null.
  Sent s{m->type, std::vector<uint32_t>(m->payloadLength / 4), m->destination};
  if (m->payloadLength) std::memcpy(s.words.data(), m->payload, s.words.size() * 4);
  g_sent.push_back(s);
  return true;
}

// Builds the smallest useful graph, start to line node 5 to end, with a loaded line and one known
// speaker. Sends land in `g_sent`, and tests play the other side by calling Answer. `node` points
// into `graph`, and only the graph is deleted.
class DialogueGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    ASSERT_TRUE(NetGame_Begin(&Capture));
    DialogueLineRecord r;
    r.nameHash = NameHash_Compute("graph line");
    r.word1 = 4;  // speaker id
    r.soundId = DialogueDefaultId();
    ASSERT_TRUE(DialogueLine_AddRecord(r));
    graph = static_cast<DialogueLogicGraph*>(DialogueGraph_Construct());
    ASSERT_NE(graph, nullptr);
    graph->speakers = new SpeakerMap;
    // Speaker id 4, the record's word1, maps to 6600, and it is this guid that the play message
    // carries.
    graph->speakers->pairs = new SpeakerPair[1]{{4, 6600}};
    graph->speakers->count = 1;
    graph->priority = 70;
    node = new DialogueLineNode;
    node->id = 5;
    node->lineId = r.nameHash;
    LogicNode_AddOutput(node, kLogicNodeEndId);
    graph->AddNode(node);
    LogicNode* start = graph->FindNode(kLogicNodeStartId);
    // Existing links of the start node are dropped first, so that node 5 is its only way on.
    start->outputCount = 0;
    LogicNode_AddOutput(start, 5);
  }
  void TearDown() override {
    // The graph goes first, while the line tables and the network it works with are still up.
    delete graph;
    DialogueTables_Clear();
    NetGame_End();
  }
  bool Answer(int32_t nodeId, int32_t code, uint32_t sender = kNetMachineLocal) {
    // A reply is two words, the node id and the code. The payload points at this local array, so
    // it is valid only during the HandleMessage call, whose result says whether the graph took the
    // message.
    int32_t words[2] = {nodeId, code};
    NetMessage m{};
    m.type = kDialogueReplyMessage;
    m.payload = words;
    m.payloadLength = 8;
    m.sender = sender;
    return graph->HandleMessage(&m);
  }
  // Starts the graph and runs it into the line node.
  void Begin() {
    LogicGraph_Start(graph);
    // The loop is bounded so that a node which never starts running fails the later checks instead
    // of hanging the test.
    for (int i = 0; i < 3 && node->state != kLogicNodeRunning; ++i) LogicGraph_Update(graph, nullptr);
  }
  size_t Plays() const {
    size_t n = 0;
    // Stops are captured in the same list, so plays are counted by type rather than by the list's
    // size.
    for (const Sent& s : g_sent) n += s.type == kDialogueGraphPlayMessage ? 1 : 0;
    return n;
  }
  DialogueLogicGraph* graph = nullptr;
  DialogueLineNode* node = nullptr;
};

TEST_F(DialogueGraphTest, ALineNodeSendsItsLineToEveryMachineAndTakesOnlyItsOwnAnswer) {
  Begin();
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].type, kDialogueGraphPlayMessage);
  EXPECT_EQ(g_sent[0].destination, uint32_t(kNetDestEveryone));
  // In order: the line, the speaker's guid, the graph's priority, the line type and the node id.
  // The id lets a reply find its node again.
  EXPECT_EQ(g_sent[0].words, (std::vector<uint32_t>{node->lineId, 6600, 70, DialogueDefaultId(), 5}));
  EXPECT_FALSE(Answer(6, kDialogueEnded)) << "another node's answer";
  // Taking a message and acting on it are separate: the reply from machine 3 names node 5 and is
  // taken, yet only the local machine's reply finishes the node.
  EXPECT_TRUE(Answer(5, kDialogueEnded, 3));
  EXPECT_FALSE(node->finished) << "a peer's answer moves nothing here";
  EXPECT_TRUE(Answer(5, kDialogueEnded));
  // The answer only sets `finished`; the node leaves its running state in the next update.
  LogicGraph_Update(graph, nullptr);
  EXPECT_EQ(node->state, kLogicNodeIdle);
  EXPECT_EQ(g_sent.size(), 1u) << "a finished line sends no stop";
}

TEST_F(DialogueGraphTest, RefusalsRetryEveryTenthOfASecondAndInterruptionsFinish) {
  Begin();
  EXPECT_TRUE(Answer(5, kDialogueRefused));
  LogicGraph_Update(graph, nullptr);
  EXPECT_EQ(Plays(), 1u) << "no retry before 0.1 s";
  // Moving the last send 0.2 s into the past gets beyond the 0.1 s wait without sleeping. The
  // retry is sent by the update, not by the refusal itself.
  node->lastSendTime -= 0.2f;
  LogicGraph_Update(graph, nullptr);
  EXPECT_EQ(Plays(), 2u);
  EXPECT_TRUE(node->retryOnRefusal);
  EXPECT_TRUE(Answer(5, kDialogueRefused));
  EXPECT_TRUE(node->retryPending);
  // The interruption arrives while a retry is still pending and takes precedence over it.
  EXPECT_TRUE(Answer(5, kDialogueInterrupted));
  EXPECT_TRUE(node->finished) << "an interrupted line counts as ended";
}

TEST_F(DialogueGraphTest, RefusalAnswerZeroRestartsAndStopsSendTheStop) {
  graph->refusalAnswer = kDialogueAnswerRestart;
  Begin();
  EXPECT_TRUE(Answer(5, kDialogueRefused));
  // `lastSendTime` is not moved back here, unlike in the retry test: the second play comes from
  // running through the start node again.
  for (int i = 0; i < 3 && node->state != kLogicNodeRunning; ++i) LogicGraph_Update(graph, nullptr);
  EXPECT_EQ(Plays(), 2u) << "the graph started over from its entry";
  EXPECT_EQ(node->state, kLogicNodeRunning);
  // The line is still running with no end reported, so leaving it must tell the listeners to stop.
  // The stop carries just the line id.
  LogicGraph_JumpToEnd(graph);
  ASSERT_FALSE(g_sent.empty());
  EXPECT_EQ(g_sent.back().type, kDialogueGraphStopMessage);
  EXPECT_EQ(g_sent.back().words, (std::vector<uint32_t>{node->lineId}));
}

// A copy holds the source's nodes, links and settings and plays as the
// source would, and stays its own graph.
TEST_F(DialogueGraphTest, ACopyPlaysAsTheSourceAndStaysItsOwn) {
  graph->refusalAnswer = kDialogueAnswerRestart;
  graph->interruptionAnswer = kDialogueAnswerRetry;
  graph->defaultLineType = NameHash_Compute("whisper");
  auto* copy = static_cast<DialogueLogicGraph*>(DialogueGraph_Construct());
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(DialogueGraph_Copy(copy, graph));
  // Copying a graph onto itself succeeds and a null source is refused. The checks below run after
  // both calls, so they also show that neither disturbed the finished copy.
  EXPECT_TRUE(DialogueGraph_Copy(copy, copy));
  EXPECT_FALSE(DialogueGraph_Copy(copy, nullptr));
  EXPECT_EQ(copy->priority, 70u);
  EXPECT_EQ(copy->refusalAnswer, kDialogueAnswerRestart);
  EXPECT_EQ(copy->interruptionAnswer, kDialogueAnswerRetry);
  ASSERT_NE(copy->speakers, nullptr);
  ASSERT_EQ(copy->speakers->count, 1u);
  EXPECT_NE(copy->speakers, graph->speakers);
  EXPECT_EQ(copy->speakers->pairs[0].guid, 6600u);
  // Changed after the copy was made: the copy's play message must still say 70, which shows that
  // it does not read the source's settings.
  graph->priority = 10;
  auto* line = static_cast<DialogueLineNode*>(copy->FindNode(5));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->GetTypeHash(), kDialogueLineNodeType);
  EXPECT_EQ(line->lineId, node->lineId);
  LogicGraph_Start(copy);
  for (int i = 0; i < 3 && line->state != kLogicNodeRunning; ++i) LogicGraph_Update(copy, nullptr);
  ASSERT_EQ(g_sent.size(), 1u);
  // The fourth word follows the graph's `defaultLineType`: "whisper" here, the default id in the
  // first test, with the same line record.
  EXPECT_EQ(g_sent[0].words, (std::vector<uint32_t>{node->lineId, 6600, 70, NameHash_Compute("whisper"), 5}));
  EXPECT_EQ(node->state, kLogicNodeIdle) << "the source did not start";
  // TearDown knows only `graph`, so the copy is freed here.
  delete copy;
}

TEST_F(DialogueGraphTest, ALineNotLoadedEndsTheNodeAtOnce) {
  // SetUp loaded a record for "graph line" only. With no record for this id the node sends nothing
  // and does not wait for an answer that could never come.
  node->lineId = NameHash_Compute("missing line");
  LogicGraph_Start(graph);
  for (int i = 0; i < 3; ++i) LogicGraph_Update(graph, nullptr);
  EXPECT_EQ(Plays(), 0u);
  EXPECT_EQ(node->state, kLogicNodeIdle);
}
}  // namespace

// A nested dialogue graph: the factory offers the line and sub-graph nodes
// first, and a sub-graph node holds a dialogue graph of its own, read with
// its settings.
TEST_F(DialogueGraphTest, ASubGraphNodeHoldsADialogueGraph) {
  LogicNodeFactory* f = DialogueNodeFactory();
  ListNode* first = List_First(&f->offered);
  // The list must not be empty before the first value is read, since its end link is no real node.
  ASSERT_NE(static_cast<ListLink*>(first), List_End(&f->offered));
  EXPECT_EQ(uint32_t(first->value), kDialogueLineNodeType);
  EXPECT_EQ(uint32_t(List_Next(first)->value), kDialogueSubGraphNodeType);
  // The dialogue head of a record: version 1, an empty speaker map, the
  // default type, priority, the two answers.
  auto head = [](uint8_t priority) {
    std::vector<uint8_t> out;
    auto word = [&](uint32_t v) {
      // Words are written low byte first, so 1 becomes 01 00 00 00. The single priority byte
      // leaves the words after it unaligned, which is why the record is built from bytes.
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    word(1);
    word(0);
    word(0);
    word(DialogueDefaultId());
    out.push_back(priority);
    word(kDialogueAnswerRetry);
    word(kDialogueAnswerFinish);
    return out;
  };
  LogicGraphWriterGraph inner;
  inner.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeStart, 0, {1}));
  inner.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeEnd, 1, {}));
  std::vector<uint8_t> child = head(40);
  const std::vector<uint8_t> innerRecord = LogicGraphWriter_Record(inner);
  // The nested graph's payload has the same shape as the outer data, a dialogue head followed by a
  // graph record, and travels as the extra bytes of node 7.
  child.insert(child.end(), innerRecord.begin(), innerRecord.end());
  LogicGraphWriterGraph outer;
  outer.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeStart, 0, {7}));
  outer.nodes.push_back(LogicGraphWriter_Node(kDialogueSubGraphNodeType, 7, {1}, child));
  outer.nodes.push_back(LogicGraphWriter_Node(kLogicNodeTypeEnd, 1, {}));
  std::vector<uint8_t> bytes = head(70);
  const std::vector<uint8_t> outerRecord = LogicGraphWriter_Record(outer);
  bytes.insert(bytes.end(), outerRecord.begin(), outerRecord.end());
  MemReadStream r(bytes.data(), uint32_t(bytes.size()));
  // The bytes carry no chunk header of their own, so the reader is told by hand that the body
  // spans all of them before Load reads it.
  ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
  ASSERT_TRUE(graph->Load(&r));
  auto* sub = static_cast<LogicNestedGraphNode*>(graph->FindNode(7));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetTypeHash(), kDialogueSubGraphNodeType);
  ASSERT_NE(sub->child, nullptr);
  EXPECT_EQ(sub->child->factory, DialogueNodeFactory()) << "the held graph is a dialogue graph";
  // The two heads differ only in priority, 40 inside and 70 outside, so 40 here proves that the
  // child read its own head.
  EXPECT_EQ(static_cast<DialogueLogicGraph*>(sub->child)->priority, 40u);
  EXPECT_EQ(sub->child->parent, graph);
}
