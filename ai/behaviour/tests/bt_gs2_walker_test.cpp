// The GS2 walker on the GS2 network double: walks, choices, routes, the
// deferred tree switch, leftover time, saved state and the transition cap;
// the A* core on a small graph; the ground probe on a scenery double.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "ai/behaviour/locomotion/astar_search.h"
#include "ai/behaviour/locomotion/bt_gs2_walker.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "ai/behaviour/tests/bt_scripted_node.h"
#include "ai/behaviour/tests/gs2_fixture.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "tools/chunk_builder.h"

namespace {

// SetUp registers this type with the node factory, so a tree definition that names it builds a
// TestStep.
constexpr uint32_t kStepType = 60020;
constexpr uint32_t kOwner = 7000;  // BTNodesOwner's GUID

// What a test step does, by the tree it is the root of.
struct StepScript {
  // With the defaults a step starts, stays unfinished and lets the walker pick the way on; a test
  // then ends it by setting kBTNodeDone on the child.
  bool doneAtStart = false;
  bool walkEnd = false;
  bool hasNext = false;
  uint32_t next = kEntityGuidNone;
  float leftover = 0.0f;
};
// Being static, the map outlives a test, so SetUp empties it. Looking up a tree without a script
// inserts a default one.
std::map<uint32_t, StepScript>& StepScripts() {
  static std::map<uint32_t, StepScript> s;
  return s;
}
// One list is shared by all steps in order of update, so a test can tell which child got which
// share of the time.
std::vector<float>& StepUpdates() {
  static std::vector<float> u;
  return u;
}

// A walk step (kind 10) whose answers come from its tree's script; it
// records the time of every update.
class TestStep final : public BTGS2Step {
 public:
  TestStep(BTInstance* instance, uint32_t type) : BTGS2Step(instance, type) {}
  bool IsA(uint32_t kind) override { return kind == kBTGS2StepKind || kind == kStepType; }
  bool Start() override {
    BTNode::Start();
    // The flag is added after the base Start and leaves the other flags as that call set them. The
    // step is then done before its first Update.
    if (Script().doneAtStart) flags |= kBTNodeDone;
    return true;
  }
  // Updating does not finish the step; only doneAtStart or the test itself does.
  void Update(float dt) override { StepUpdates().push_back(dt); }
  // The script is looked up again on each call, so a change to the map also reaches steps that
  // already exist.
  StepScript& Script() { return StepScripts()[treeId]; }
  bool IsWalkEnd() override { return Script().walkEnd; }
  bool HasNextSpline() override { return Script().hasNext; }
  uint32_t GetNextSpline() override { return Script().next; }
  float GetLeftoverTime() override { return Script().leftover; }
};

NetMessage* Message(uint16_t type, std::vector<uint8_t> payload) {
  return NetMessage_Alloc(type, uint32_t(payload.size()), 0, payload.empty() ? nullptr : payload.data());
}

// Writes each word low byte first, then the tail bytes as they are: 321 (0x141) becomes 41 01 00
// 00. The tail is for messages whose length is not a multiple of four.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words, std::vector<uint8_t> tail = {}) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::vector<uint32_t> Ids(List* list) {
  std::vector<uint32_t> out;
  for (ListNode* n = List_First(list); n != List_End(list); n = List_Next(n)) out.push_back(uint32_t(n->value));
  return out;
}

// Tests lay out places in `world`, make a walker on the base fixture's instance, and drive it
// through messages and Update. Step trees are found by tree id, and the same id selects their
// script.
class BTGS2WalkerTest : public BTNodesTest {
 protected:
  void SetUp() override {
    BTNodesTest::SetUp();
    ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
    BTScripted_Register();
    // The factory supplies the memory, sized here for a TestStep, and the callback constructs the
    // node in place.
    BTNodeFactory_Register(kStepType, sizeof(TestStep), [](void* memory, BTInstance* in, uint32_t type) -> BTNode* {
      return new (memory) TestStep(in, type);
    });
    BTScripted_Reset();
    StepScripts().clear();
    StepUpdates().clear();
  }
  void TearDown() override {
    // The walker lives on the base fixture's instance, so it has to go before that fixture is torn
    // down.
    if (walker) BTNode_Destroy(walker);
    NetGame_End();
    BTNodesTest::TearDown();
  }
  // A one-step tree (the step's script under the tree id).
  void StepTree(uint32_t treeId, StepScript script) {
    AddTree(treeId, BTTreeWriter_Node(1, kStepType));
    // Keyed by the tree id because TestStep looks its script up by the treeId it was instantiated
    // with.
    StepScripts()[treeId] = script;
  }
  void ScriptedTree(uint32_t treeId) { AddTree(treeId, BTScripted_Leaf()); }
  BTGS2WalkerNode* MakeWalker() {
    // A second call in one test replaces the walker but keeps the world, its events and its
    // occupants.
    if (walker) BTNode_Destroy(walker);
    walker = static_cast<BTGS2WalkerNode*>(BTInstance_CreateNode(&instance, kBTGS2WalkerType));
    EXPECT_NE(walker, nullptr);
    EXPECT_TRUE(walker->Start());
    return walker;
  }
  // The message is handled synchronously and freed before returning. The result is the walker's
  // own answer: true means the type is one it handles, even when the payload was too short to act
  // on.
  bool Send(uint16_t type, std::vector<uint8_t> payload) {
    NetMessage* m = Message(type, std::move(payload));
    const bool answer = walker->HandleMessage(m);
    NetMessage_Free(m);
    return answer;
  }
  // The payload is five bytes, the node id and one zero byte. With four bytes the message would be
  // dropped, as ShortMessagesAreDropped shows.
  void GoTo(uint32_t node) { Send(105, Words({node}, {0})); }
  // Masks out the other flags, so 0 means the walk is still going and kBTNodeDone alone means it
  // ended without failing.
  uint32_t Outcome() { return walker->flags & (kBTNodeDone | kBTNodeFailed); }

  GS2World world;
  BTGS2WalkerNode* walker = nullptr;
};

// The route is node 1, spline 10, node 2. Node 1 has no tree, so the first update moves on to the
// spline; tree 300 holds the walker there until the test marks its step done; node 2 has no links,
// which ends the walk.
TEST_F(BTGS2WalkerTest, WalksNodeSplineNodeAndFinishesAtADeadEnd) {
  world.AddNode(1, {0, 0, 0}, {10});
  world.AddNode(2, {4, 0, 0});
  world.AddSpline(10, 1, 2, 300);
  StepTree(300, {});
  MakeWalker();
  EXPECT_EQ(instance.modeCount, 1u) << "Start pushes actor mode 3";
  GoTo(1);
  EXPECT_EQ(walker->state, kGS2WalkerAtNode);
  EXPECT_EQ(world.nodes[1].occupants, std::vector<uint32_t>{kOwner});

  walker->Update(0.1f);  // a node without a tree goes on at once
  ASSERT_EQ(walker->state, kGS2WalkerOnSpline);
  EXPECT_EQ(walker->anchorId, 10u);
  EXPECT_TRUE(world.nodes[1].occupants.empty());
  EXPECT_EQ(world.splines[10].occupants, std::vector<uint32_t>{kOwner});
  EXPECT_EQ(world.Reservations(2), 1u) << "the end node is reserved while on the spline";
  EXPECT_EQ(BTGS2Step_FindWalker(walker->firstChild), walker);

  // The step's script is all defaults, so it would stay on the spline for good without this.
  walker->firstChild->flags |= kBTNodeDone;
  walker->Update(0.1f);
  EXPECT_EQ(Outcome(), kBTNodeDone) << "a dead end finishes without failing";
  EXPECT_EQ(walker->anchorId, kEntityGuidNone);
  EXPECT_EQ(world.Reservations(2), 0u);
  std::vector<std::pair<uint32_t, uint32_t>> events;
  for (const GS2World::Event& e : world.events) events.push_back({e.guid, e.key});
  // Key 11 comes before key 115 for each place, and a place's pair is complete before the next
  // place's begins: the old place is left before the new one is entered. The dead end gets both
  // keys too.
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 11}, {1, 115}, {10, 11}, {10, 115}, {2, 11}, {2, 115}};
  EXPECT_EQ(events, expected);

  walker->Stop();
  EXPECT_EQ(instance.modeCount, 0u) << "Stop pops the mode";
}

// Node 55 is not in the world, so the walk fails on going there. Node 1 exists, but its one spline
// leads to missing node 99. Step 300 does not finish by itself, so a failure in the first update
// must come from taking the spline, not from reaching its end.
TEST_F(BTGS2WalkerTest, MissingPlacesAndFailedChildrenFailTheWalk) {
  world.AddNode(1, {0, 0, 0}, {10});
  world.AddSpline(10, 1, 99, 300);  // its end node is missing
  StepTree(300, {});
  struct Row {
    const char* what;
    uint32_t node;
  } rows[] = {{"a missing node", 55}, {"a spline whose end node is missing", 1}};
  for (const Row& row : rows) {
    MakeWalker();
    GoTo(row.node);
    walker->Update(0.1f);
    EXPECT_EQ(Outcome(), kBTNodeDone | kBTNodeFailed) << row.what;
    BTNode_Destroy(walker);
    // Cleared because the walker is already destroyed; otherwise MakeWalker or TearDown would
    // destroy it a second time.
    walker = nullptr;
  }
  EXPECT_EQ(instance.walkerCount, 0u);
}

TEST_F(BTGS2WalkerTest, AnAttractorRunsItsTreeThenItsNode) {
  world.AddAttractor(50, {1, 0, 1}, 310);
  ScriptedTree(310);
  MakeWalker();
  Send(193, Words({50}));
  ASSERT_EQ(walker->state, kGS2WalkerEnRoute);
  EXPECT_EQ(world.attractors[50].user, kOwner);
  EXPECT_EQ(world.Uses(50), 1u);
  // Place 51 is not in the world. The walker is already en route, so the message must leave its
  // anchor at 50 instead of failing the walk.
  Send(193, Words({51}));  // only when idle
  EXPECT_EQ(walker->anchorId, 50u);

  // Ends the attractor's tree without failure. The next update then has to release the user and
  // the use count, deactivate the attractor and go on to its node, all at once.
  BTScripted_Finish(walker, 1, false);
  walker->Update(0.1f);
  EXPECT_EQ(world.attractors[50].user, kEntityGuidNone);
  EXPECT_EQ(world.Uses(50), 0u);
  EXPECT_EQ(world.deactivated, std::vector<uint32_t>{50});
  EXPECT_EQ(Outcome(), kBTNodeDone) << "its node has no links";
}

// Takes the choice rules in order of precedence on one node with two links, 10 and 11. State
// carries over from block to block: the route, the preferred list and the occupant put on 11 all
// matter to the later checks.
TEST_F(BTGS2WalkerTest, ChoosesRouteThenPreferredThenByWeightOrUniformly) {
  // 1 -> 2 -> 4 is 4 + 4; 1 -> 3 -> 4 is 1 + 1 (the lengths say so).
  world.AddNode(1, {0, 0, 0}, {10, 11});
  world.AddNode(2, {0, 0, 4}, {12});
  world.AddNode(3, {1, 0, 0}, {13});
  world.AddNode(4, {1, 0, 1});
  world.AddSpline(10, 1, 2);
  world.AddSpline(11, 1, 3);
  world.AddSpline(12, 2, 4);
  world.AddSpline(13, 3, 4);
  MakeWalker();
  // Planning starts from the anchor, so setting it is enough here; the walker does not have to
  // enter node 1.
  walker->anchorId = 1;
  Send(58, Words({4}));
  EXPECT_EQ(Ids(&walker->route), (std::vector<uint32_t>{11, 13}));
  EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u) << "the search gave its records back";

  uint32_t id = 0;
  // The route holds splines, not nodes, and choosing takes its first entry off: {11, 13} gives 11
  // and leaves {13}.
  EXPECT_EQ(walker->ChooseNextSpline(1, &id), kGS2ChoiceChosen);
  EXPECT_EQ(id, 11u);
  EXPECT_EQ(Ids(&walker->route), std::vector<uint32_t>{13});

  // A route whose first spline is occupied is dropped whole; preferred
  // splines that do not leave here stay.
  Send(58, Words({4}));
  // Occupied only after planning, so the new route still begins with 11 and is found blocked when
  // the choice is made.
  world.splines[11].occupants = {5};
  // Message 99 puts its spline at the front, so sending 10 and then 20 gives {20, 10}.
  Send(99, Words({10}));
  Send(99, Words({20}));
  EXPECT_EQ(Ids(&walker->preferredSplines), (std::vector<uint32_t>{20, 10}));
  // Route spline 11 is occupied, so the whole route goes, 13 included. Of the preferred splines,
  // 20 comes first but does not leave node 1 and is passed over; 10 does, so it is chosen and
  // taken off the list.
  EXPECT_EQ(walker->ChooseNextSpline(1, &id), kGS2ChoiceChosen);
  EXPECT_EQ(id, 10u);
  EXPECT_TRUE(Ids(&walker->route).empty());
  EXPECT_EQ(Ids(&walker->preferredSplines), std::vector<uint32_t>{20});

  // Weighted choice; all weights 0 fall back to uniform choice, which
  // ignores occupancy.
  world.nodes[1].node.flags2 |= 1u << 3;
  struct Row {
    // Spline 11 still has its occupant from above. Weights 0 and 1 must give 11 in all 64 draws
    // regardless, so occupancy does not stop the weighted draw either.
    float w10, w11;
    bool only11;
  } rows[] = {{0.0f, 1.0f, true}, {0.0f, 0.0f, false}};
  for (const Row& row : rows) {
    world.nodes[1].weights = {row.w10, row.w11};
    std::map<uint32_t, int> seen;
    // For a fair, independent draw between two links, 64 tries miss one of them with a chance of 2
    // in 2^64, so the size check below does not fail by bad luck.
    for (int i = 0; i < 64; ++i) {
      ASSERT_EQ(walker->ChooseNextSpline(1, &id), kGS2ChoiceChosen);
      ++seen[id];
    }
    if (row.only11) EXPECT_EQ(seen, (std::map<uint32_t, int>{{11, 64}}));
    else EXPECT_EQ(seen.size(), 2u) << "both links, the occupied one too";
  }

  // No usable link: stay and try again; no links: a dead end; no node: fail.
  world.splines[10].spline.flags = 0;
  world.splines[11].spline.ownState = 0;
  EXPECT_EQ(walker->ChooseNextSpline(1, &id), kGS2ChoiceRetry);
  EXPECT_EQ(walker->ChooseNextSpline(4, &id), kGS2ChoiceDeadEnd);
  EXPECT_EQ(walker->ChooseNextSpline(77, &id), kGS2ChoiceFail);
}

// Same graph as the choice test, with node 5 added and joined to nothing. Switching spline 13 off
// closes the way over node 3, so the plan must take 10 and 12.
TEST_F(BTGS2WalkerTest, ARouteGoesRoundInactiveSplinesAndAnUnreachableGoalPlansNone) {
  world.AddNode(1, {0, 0, 0}, {10, 11});
  world.AddNode(2, {0, 0, 4}, {12});
  world.AddNode(3, {1, 0, 0}, {13});
  world.AddNode(4, {1, 0, 1});
  world.AddNode(5, {9, 0, 9});
  world.AddSpline(10, 1, 2);
  world.AddSpline(11, 1, 3);
  world.AddSpline(12, 2, 4);
  world.AddSpline(13, 3, 4);
  world.splines[13].spline.inheritedState = 0;  // the short way is switched off
  MakeWalker();
  walker->anchorId = 1;
  Send(58, Words({4}));
  EXPECT_EQ(Ids(&walker->route), (std::vector<uint32_t>{10, 12}));
  // The route is {10, 12} at this point, so finding it empty shows that a failed plan also removes
  // the earlier route.
  Send(58, Words({5}));
  EXPECT_TRUE(Ids(&walker->route).empty());
  Send(58, Words({77}));
  EXPECT_TRUE(Ids(&walker->route).empty()) << "a missing goal";
  EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);
}

TEST_F(BTGS2WalkerTest, ADeferredTreeSwitchWaitsUntilTheChildCanBeInterrupted) {
  world.AddNode(1, {0, 0, 0}, {}, 320);
  ScriptedTree(320);
  ScriptedTree(321);
  // Set before the walker reaches the node, so the leaf refuses interruption from the moment it
  // starts.
  BTScripted_Board().scripts[1].interruptible = false;
  MakeWalker();
  GoTo(1);
  ASSERT_NE(walker->firstChild, nullptr);
  // The second word is the tree to switch to. The running child is asked to finish, but stays
  // until it allows the interruption; until then the id waits in pendingTreeId.
  Send(122, Words({0, 321}));
  EXPECT_EQ(walker->pendingTreeId, 321u);
  EXPECT_NE(BTScripted_Board().log.find("R1"), std::string::npos) << "asked to finish";
  walker->Update(0.1f);
  EXPECT_EQ(walker->firstChild->GetTreeId(), 320u);

  BTScripted_Board().scripts[1].interruptible = true;
  // The child can now be interrupted, so this update makes the switch and clears the pending id.
  // Left set, the id would cause another switch on the next update.
  walker->Update(0.1f);
  EXPECT_EQ(walker->pendingTreeId, 0u);
  ASSERT_NE(walker->firstChild, nullptr);
  EXPECT_EQ(walker->firstChild->GetTreeId(), 321u);
  walker->Update(0.1f);
  EXPECT_EQ(walker->firstChild->GetTreeId(), 321u) << "switched once";

  Send(100, {});
  EXPECT_EQ(walker->leaveRequested, 1);
  // The state is forced by hand to reach the other branch of message 100. It is put back below
  // because the walker really still stands on node 1 when TearDown destroys it.
  walker->state = kGS2WalkerOnSpline;
  Send(100, {});
  EXPECT_EQ(walker->leaveRequested, 0) << "100 outside a node clears the request";
  walker->state = kGS2WalkerAtNode;
}

// Step 330 is done at its start and reports 0.03 s unused. In one update of 0.1 s the walker
// leaves node 1, enters spline 10 and updates step 331 with 0.03, not with 0.1. Step 330 gets no
// update of its own, so the list holds that single entry.
TEST_F(BTGS2WalkerTest, LeftoverTimeGoesToTheNewChildInTheSameUpdate) {
  world.AddNode(1, {0, 0, 0}, {10}, 330);
  world.AddNode(2, {4, 0, 0}, {}, 0);
  world.AddSpline(10, 1, 2, 331);
  StepTree(330, {.doneAtStart = true, .leftover = 0.03f});
  StepTree(331, {});
  MakeWalker();
  GoTo(1);
  walker->Update(0.0f);
  EXPECT_EQ(walker->state, kGS2WalkerAtNode) << "dt 0 does nothing";
  walker->Update(0.1f);
  EXPECT_EQ(walker->state, kGS2WalkerOnSpline);
  EXPECT_EQ(StepUpdates(), std::vector<float>{0.03f});
  EXPECT_EQ(walker->leftoverTime, 0.0f);

  // A step's chosen spline; a step ending the walk.
  StepScripts()[330] = {.doneAtStart = true, .hasNext = true, .next = 10};
  MakeWalker();
  GoTo(1);
  walker->Update(0.1f);
  EXPECT_EQ(walker->anchorId, 10u);
  // Node 1 has a link to follow, yet the step's walkEnd must finish the walk there, and without a
  // failure.
  StepScripts()[330] = {.doneAtStart = true, .walkEnd = true};
  MakeWalker();
  GoTo(1);
  walker->Update(0.1f);
  EXPECT_EQ(Outcome(), kBTNodeDone);
}

// The ring is node 1, spline 10, node 2, spline 11 and back to 1. Nothing on it takes time, since
// the nodes have no tree and the spline steps are done at their start. Without the cap one update
// would go round for ever.
TEST_F(BTGS2WalkerTest, ARingOfTreelessNodesEndsItsUpdateAtTheCap) {
  world.AddNode(1, {0, 0, 0}, {10});
  world.AddNode(2, {4, 0, 0}, {11});
  world.AddSpline(10, 1, 2, 340);
  world.AddSpline(11, 2, 1, 340);
  StepTree(340, {.doneAtStart = true});
  MakeWalker();
  GoTo(1);
  // Drops the event of entering node 1, so the counts below cover the transitions of Update alone.
  world.events.clear();
  walker->Update(0.1f);
  // Every change leaves one place and enters the next.
  EXPECT_EQ(world.events.size(), 2u * kGS2WalkerMaxTransitions);
  EXPECT_EQ(Outcome(), 0u);
  walker->Update(0.1f);
  EXPECT_EQ(world.events.size(), 4u * kGS2WalkerMaxTransitions) << "the walk goes on next update";
}

// Each row is one byte shorter than the message needs: 58 takes 4 bytes, 66 takes 8, 105 takes 5.
// The answer is still true, because the type is known; an unknown type such as 42 gives false.
TEST_F(BTGS2WalkerTest, ShortMessagesAreDropped) {
  world.AddNode(1, {0, 0, 0}, {10});
  world.AddNode(2, {4, 0, 0});
  world.AddSpline(10, 1, 2);
  world.AddAttractor(50, {0, 0, 0}, 0);
  MakeWalker();
  GoTo(1);
  // The first word is 2, the id of an existing node. Message 105 cut to four bytes therefore holds
  // a complete id, and acting on it would show up as anchor 2.
  const std::vector<uint8_t> junk = {2, 0, 0, 0, 50, 0, 0};
  struct Row {
    uint16_t type;
    size_t length;
  } rows[] = {{58, 3}, {66, 7}, {99, 3}, {101, 0}, {105, 4}, {122, 7}, {193, 3}};
  for (const Row& row : rows) {
    EXPECT_TRUE(Send(row.type, std::vector<uint8_t>(junk.begin(), junk.begin() + long(row.length)))) << row.type;
    EXPECT_EQ(walker->state, kGS2WalkerAtNode) << row.type;
    EXPECT_EQ(walker->anchorId, 1u) << row.type;
    EXPECT_EQ(Outcome(), 0u) << row.type;
  }
  EXPECT_TRUE(Ids(&walker->preferredSplines).empty());
  EXPECT_EQ(walker->skipNextNodeTree, 0);
  EXPECT_FALSE(Send(42, {}));
  EXPECT_TRUE(Send(101, {1}));
  EXPECT_EQ(Outcome(), kBTNodeDone) << "101 ends the walk";
}

TEST_F(BTGS2WalkerTest, SkippedNodesRunNoTree) {
  for (uint32_t n : {1u, 2u, 3u}) world.AddNode(n, {float(n), 0, 0}, {}, 360);
  ScriptedTree(360);
  struct Row {
    // Empty means that no message is sent before the move, so the row runs on what earlier rows
    // left behind.
    std::vector<uint32_t> message66;  // kind, id
    uint32_t node;
    bool runsTree;
  } rows[] = {
      {{0, 0}, 1, false},   // the next node only
      {{}, 2, true},        // ... then trees run again
      {{2, 3}, 3, false},   // that node
      {{2, 3}, 1, true},    // ... not others
      {{1, 0}, 2, false},   // every node
      {{3, 0}, 3, true},    // all cleared
  };
  // One walker serves all the rows, so their order matters: the second row shows the first one's
  // skip being used up, and the last must undo the skips set before it.
  MakeWalker();
  for (const Row& row : rows) {
    if (!row.message66.empty()) Send(66, Words({row.message66[0], row.message66[1]}));
    GoTo(row.node);
    EXPECT_EQ(walker->firstChild != nullptr, row.runsTree) << row.node;
  }
}

// The first half saves a walker and loads the bytes into a fresh one. The second builds bodies by
// hand in older layouts, plus one with a bad list count. The ids need no places in the world, as
// they are just stored and read.
TEST_F(BTGS2WalkerTest, SavedStateRoundTripsAndOlderVersionsRead) {
  MakeWalker();
  walker->state = kGS2WalkerAtNode;
  walker->anchorId = 3;
  walker->pendingTreeId = 9;
  walker->snapToStart = 0;
  List_PushBack(&walker->preferredSplines, 11);
  List_PushBack(&walker->preferredSplines, 12);
  List_PushBack(&walker->route, 13);
  walker->skipAllNodeTrees = 1;
  MemReadStream* w = MemReadStream_Create(256, true);
  walker->Save(w);
  // Copied up to the write position, before the stream is deleted, so the load sees exactly the
  // bytes that Save wrote.
  const std::vector<uint8_t> saved(w->data, w->data + w->position);
  delete w;

  BTGS2WalkerNode back(&instance, kBTGS2WalkerType);
  MemReadStream s(saved.data(), uint32_t(saved.size()));
  ChunkReader_EnterBody(&s, uint32_t(saved.size()));
  ASSERT_TRUE(back.Load(&s));
  EXPECT_EQ(back.state, kGS2WalkerAtNode);
  EXPECT_EQ(back.anchorId, 3u);
  EXPECT_EQ(back.pendingTreeId, 9u);
  EXPECT_EQ(back.snapToStart, 0);
  EXPECT_EQ(Ids(&back.preferredSplines), (std::vector<uint32_t>{11, 12}));
  EXPECT_EQ(Ids(&back.route), std::vector<uint32_t>{13});
  EXPECT_EQ(back.skipAllNodeTrees, 1);

  // Version 6 has the start node and four skipped words; 8 has neither.
  struct Row {
    uint32_t version;
    uint32_t startNode;
    uint32_t lastCount;
    bool loads;
  } rows[] = {{6, 44, 0, true}, {8, kEntityGuidNone, 0, true}, {12, 44, 1000, false}};
  for (const Row& row : rows) {
    ChunkBuilder b;
    // The third word holds the node flags. The refused row checks that they are not applied.
    b.U32(row.version).U32(3).U32(kBTNodeActive).U32(kGS2WalkerAtNode).U8(0);
    if (row.version >= 11) b.U8(1);
    // The start node is in version 6 and again from version 10, but not in 8, where the loaded
    // walker must keep kEntityGuidNone.
    if (row.version == 6 || row.version >= 10) b.U32(44);
    b.U32(5);  // anchor
    if (row.version == 12) b.U32(0);
    if (row.version <= 7) b.U32(0).U32(0).U32(0).U32(0);
    b.U32(0).U8(0).U8(0).U32(0).U32(row.lastCount);  // a count the bytes cannot hold
    const std::vector<uint8_t> bytes = b.Take();
    BTGS2WalkerNode n(&instance, kBTGS2WalkerType);
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    EXPECT_EQ(n.Load(&r), row.loads) << row.version;
    if (!row.loads) {
      // Anchor 5 and the flags come before the bad count and can be read. That they are still
      // unset shows that Load takes over nothing until the whole body has been read.
      EXPECT_EQ(n.anchorId, kEntityGuidNone) << "a refused state keeps the earlier one";
      EXPECT_EQ(n.flags, 0u);
      continue;
    }
    EXPECT_EQ(n.startNode, row.startNode) << row.version;
    EXPECT_EQ(n.anchorId, 5u) << row.version;
  }
}

// An instance that records where its actor is teleported.
class TeleportInstance : public BTInstance {
 public:
  using BTInstance::BTInstance;
  // Does not pass the call on to the base class, so the actor itself is not moved.
  void TeleportActor(const Vec3& position, const Matrix3&, bool) override { teleported.push_back(position); }
  std::vector<Vec3> teleported;
};

// Begin pushes the walker and ActivateTop starts it. The pending node must be set before Begin; it
// is used once, so both the walker's and the instance's start node read kEntityGuidNone
// afterwards.
TEST_F(BTGS2WalkerTest, AWalkerTheInstancePushesGoesToThePendingStartNode) {
  world.AddNode(1, {2, 0, 3}, {}, 350);
  ScriptedTree(350);
  TeleportInstance in{&owner};
  in.pendingWalkerNode = 1;
  in.flags |= kBTInstanceWalkerSnap;
  in.Begin();
  EXPECT_EQ(in.walkerCount, 1u);
  BTInstance_ActivateTop(&in);
  ASSERT_NE(in.treeStack, nullptr);
  ASSERT_TRUE(in.treeStack->IsA(kBTGS2WalkerType));
  auto* pushed = static_cast<BTGS2WalkerNode*>(in.treeStack);
  EXPECT_EQ(pushed->state, kGS2WalkerAtNode);
  EXPECT_EQ(pushed->anchorId, 1u);
  EXPECT_EQ(pushed->startNode, kEntityGuidNone);
  EXPECT_EQ(in.walkerStartNode, kEntityGuidNone);
  ASSERT_EQ(in.teleported.size(), 1u) << "WalkerSnap snaps the actor onto the node";
  EXPECT_FLOAT_EQ(in.teleported[0].z, 3.0f);
  // The instance is local to the test, so its stack is emptied here, while the world can still
  // show that node 1 was left.
  BTInstance_PopAll(&in);
  EXPECT_EQ(in.walkerCount, 0u);
  EXPECT_TRUE(world.nodes[1].occupants.empty()) << "the popped walker left its node";
}

TEST_F(BTGS2WalkerTest, TheInstanceKnowsWhereItsStackedWalkersStand) {
  world.AddNode(1, {2, 0, 3}, {}, 350);
  world.AddNode(2, {5, 0, 3}, {}, 350);
  ScriptedTree(350);
  TeleportInstance in{&owner};
  EXPECT_FALSE(in.IsWalkerAt(1)) << "no walker";
  in.pendingWalkerNode = 1;
  in.Begin();
  BTInstance_ActivateTop(&in);
  EXPECT_TRUE(in.IsWalkerAt(1));
  EXPECT_FALSE(in.IsWalkerAt(2));
  EXPECT_FALSE(in.IsWalkerAt(kEntityGuidNone));
  // A walker below a stacked tree's root counts too.
  BTNode* root = BTInstance_CreateNode(&in, kStepType);
  ASSERT_NE(root, nullptr);
  BTNode* hosted = BTNode_AddChild(root, kBTGS2WalkerType);
  ASSERT_NE(hosted, nullptr);
  // The anchor is written directly; the hosted walker has not been started and does not occupy
  // node 2.
  static_cast<BTGS2WalkerNode*>(hosted)->anchorId = 2;
  BTNode* top = in.treeStack;
  // Stacks the root by hand over the instance's own walker. IsWalkerAt must then find node 2 below
  // the top root and node 1 further down the stack.
  root->nextInStack = top;
  in.treeStack = root;
  EXPECT_TRUE(in.IsWalkerAt(2));
  EXPECT_TRUE(in.IsWalkerAt(1));
  // Unlinked before it is destroyed, so that PopAll does not meet the root again.
  in.treeStack = top;
  root->nextInStack = nullptr;
  BTNode_Destroy(root);
  BTInstance_PopAll(&in);
  EXPECT_FALSE(in.IsWalkerAt(1)) << "the popped walker stands nowhere";
}

// ---- the A* core ---------------------------------------------------------------------------

// A graph of weighted edges with a heuristic table.
class TableSearch : public AStarSearch {
 public:
  struct Edge {
    uint32_t to;
    float cost;
  };
  // Indexing the map gives a node without edges an empty list, so its neighbour count is 0.
  // Heuristic likewise gives 0 for a node missing from its table.
  bool GetNeighbourCount(uint32_t node, uint32_t* count) override {
    *count = uint32_t(edges[node].size());
    return true;
  }
  bool IsNeighbourUsable(uint32_t, uint32_t) override { return true; }
  bool GetNeighbour(uint32_t node, uint32_t i, uint32_t* out) override {
    *out = edges[node][i].to;
    return true;
  }
  float Heuristic(uint32_t node) override { return h[node]; }
  float Cost(uint32_t node, uint32_t i, uint32_t) override { return edges[node][i].cost; }
  bool IsGoal(uint32_t node) override {
    // The search asks this of a node when it expands it, so the list is the order of expansion,
    // with repeats.
    expanded.push_back(node);
    return node == goal;
  }
  std::map<uint32_t, std::vector<Edge>> edges;
  std::map<uint32_t, float> h;
  std::vector<uint32_t> expanded;
  uint32_t goal = 0;
};

TEST(AStarSearchTest, ACheaperWayReopensAnExpandedNode) {
  // An overestimating heuristic makes 1 -> 3 expand 3 before the cheaper way
  // 1 -> 2 -> 3 is known; 3 is then opened again.
  TableSearch s;
  // Expanding 1 opens 2 at 1 + 10 = 11 and 3 at 5 + 0 = 5, so 3 goes first and opens 4 at 6 + 20 =
  // 26. Then 2 reaches 3 at cost 2 instead of 5 and 3 is opened again; 4 drops to 3 + 20 = 23 and
  // its path now runs over 2.
  s.edges[1] = {{2, 1.0f}, {3, 5.0f}};
  s.edges[2] = {{3, 1.0f}};
  s.edges[3] = {{4, 1.0f}};
  s.h = {{1, 0.0f}, {2, 10.0f}, {3, 0.0f}, {4, 20.0f}};
  s.goal = 4;
  List path;
  ASSERT_TRUE(AStarSearch_Run(&s, 1, &path));
  EXPECT_EQ(Ids(&path), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::count(s.expanded.begin(), s.expanded.end(), 3u), 2) << "3 expanded twice";
  EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);

  List none;
  // Node 9 has no edge leading to it, so the search runs dry. It must leave the path empty and
  // return its records as it does on success.
  s.goal = 9;
  EXPECT_FALSE(AStarSearch_Run(&s, 1, &none));
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);
}

TEST(AStarSearchTest, EqualScoresExpandNewestFirstAndRecordsShareBuckets) {
  TableSearch s;
  // 1 opens 2 then 3 at equal f: 3, the newer, is expanded first. Ids 256
  // apart share a bucket of the record table.
  s.edges[1] = {{2, 1.0f}, {3, 1.0f}, {258, 1.0f}};
  s.goal = 99;
  List path;
  EXPECT_FALSE(AStarSearch_Run(&s, 1, &path));
  EXPECT_EQ(s.expanded, (std::vector<uint32_t>{1, 258, 3, 2}));
}

// ---- the ground probe ----------------------------------------------------------------------

class SceneryDouble : public InstancedSceneryRays {
 public:
  bool RayCast(const RayQuery& q, RayHit* hit) override {
    asked = q;
    // On entry hit->distance is the limit to beat: the hit at 3 counts only if it is nearer than
    // what the caller already has.
    if (!hits || hit->distance <= 3.0f) return false;
    hit->distance = 3.0f;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    return true;
  }
  RayQuery asked{};
  bool hits = true;
};

// The probe steps back one unit against the axis: from y = 5 with the axis pointing down, the ray
// starts at y = 6. The scenery answers 3 from there, so the distance from the given point is 3 - 1
// = 2.
TEST(GroundProbeTest, CastsFromAboveAlongTheAxisAndReportsTheDistanceLessOne) {
  SceneryDouble scenery;
  Instances_SetRayService(&scenery);
  float distance = 0.0f;
  Vec3 normal{0, 0, 0};
  ASSERT_TRUE(GroundProbe(Vec3{1.0f, 5.0f, 2.0f}, Vec3{0.0f, -1.0f, 0.0f}, &distance, &normal));
  EXPECT_FLOAT_EQ(distance, 2.0f);
  EXPECT_FLOAT_EQ(normal.y, 1.0f);
  EXPECT_FLOAT_EQ(scenery.asked.origin.y, 6.0f);
  EXPECT_FLOAT_EQ(scenery.asked.maxDistance, 10.0f);
  scenery.hits = false;
  EXPECT_FALSE(GroundProbe(Vec3{1.0f, 5.0f, 2.0f}, Vec3{0.0f, -1.0f, 0.0f}, &distance, &normal));
  // The service is a global pointer to a local object, so it is cleared before the object goes out
  // of scope.
  Instances_SetRayService(nullptr);
}

}  // namespace
