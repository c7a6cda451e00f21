// The move node on a writer-made waypoint row, with an owner that moves by
// the velocity it is given: arrival, stuck detection, blocked links, its
// saved state and the GS2 handover.
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/actors/navigation/path_refine.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/actors/navigation/time_slice_runner.h"
#include "ai/actors/navigation/waypoint_node_bindings.h"
#include "ai/behaviour/ai_behaviour.h"
#include "ai/behaviour/core/bt_instance.h"
#include "ai/behaviour/core/bt_owner.h"
#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_control_defs.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "ai/behaviour/tests/bt_leaf_make.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/random.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

// Walks a move node, and the leaves that run one, over small waypoint graphs in frames of 0.1 s.
// In each frame the tree update gives the owner a velocity, the velocity channel is reset, and the
// owner is moved by that velocity until the done flag appears. The instance makes the waypoint
// queries and counts those alive, so teardown can check that none is left. The leaf fixture adds a
// leaf with its own definition on top of the same owner and instance. The handover test also
// replaces the walker's factory entry and begins a game, and undoes both itself.
class WalkingOwner : public BTOwner {
 public:
  Vec3 GetPosition(uint32_t) override { return position; }
  Vec3 GetVelocity() override { return velocity; }
  // Stores the velocity without moving anything; the test loops apply it to the position.
  void SetVelocity(const Vec3& v) override { velocity = v; }
  uint32_t GetPhysicsType() override { return mode; }
  void SetPhysicsType(uint32_t m) override { mode = m; }
  bool GetAnimatedVelocity(Vec3* out) override {
    // A negative speed stands for no animation: false, with the output untouched. Otherwise the
    // motion is along x, the direction of the rows.
    if (animatedSpeed < 0.0f) return false;
    *out = Vec3{animatedSpeed, 0.0f, 0.0f};
    return true;
  }
  Vec3 position{0.0f, 0.0f, 0.0f};
  Vec3 velocity{0.0f, 0.0f, 0.0f};
  // The mode before any move; popping the mode that moving pushes must bring this value back.
  uint32_t mode = 4;
  float animatedSpeed = -1.0f;  // below 0: no animation
};

// Queries from the heap, as the navigation's pool would make them.
class QueryInstance : public BTInstance {
 public:
  explicit QueryInstance(BTOwner* owner) : BTInstance(owner) {}
  WaypointQueryNode* CreateWaypointQuery(uint32_t type) override {
    // Raised before the switch and taken back for an unknown type, so made is the number of
    // queries alive.
    ++made;
    switch (type) {
      case 10: return new PathToPointQuery;
      case 11: return new PathToPointModifiedQuery;
      case 51: return new LeaveRadiusModifiedQuery;
      case 53: return new LeaveRadiusTetheredQuery;
      case 510: return new PathCornerTask;
      default: --made; return nullptr;
    }
  }
  void DestroyWaypointQuery(WaypointQueryNode* q) override {
    --made;
    // The modifiers are saved before the delete, as the query is gone by the time a test can look
    // at them. The type check guards the downcast.
    if (q->IsA(11)) lastModifiers = static_cast<PathToPointModifiedQuery*>(q)->modifiers;
    delete q;
  }
  // The enclosing waypoint-query scope, when a test gives one.
  BTDefNode* FindEnclosingQuerySettings(BTNode* node) override {
    // Without a scope of the test's own the base class searches as usual.
    return scope ? scope : BTInstance::FindEnclosingQuerySettings(node);
  }
  int made = 0;
  BTDefNode* scope = nullptr;
  PathModifiers lastModifiers;  // of the last type-11 query destroyed
};

// The walker a handover makes: it takes the GS2 node of message 105 and, on
// its next update, carries the actor over the stretch and finishes.
class StretchWalker : public BTNode {
 public:
  StretchWalker(BTInstance* instance, uint32_t type) : BTNode(instance, type) {}
  bool HandleMessage(NetMessage* m) override {
    // Takes just a 105 of at least 5 bytes; the node's GUID is in the first 4.
    if (m->type != 105 || m->payloadLength < 5) return false;
    std::memcpy(&node, m->payload, 4);
    return true;
  }
  void Update(float) override {
    // Idles until message 105 has named a node.
    if (node == kEntityGuidNone) return;
    // x = 12 is the waypoint after the GS2 one at 8, so the move node has the last 4 units to walk
    // itself.
    static_cast<WalkingOwner*>(instance->owner)->position = Vec3{12.0f, 0.0f, 0.0f};
    Finish(false);
  }
  uint32_t node = kEntityGuidNone;
};

class GS2Nodes : public EngineEntityService {
 public:
  // 4400 is the GUID that the handover test binds to its waypoint; other GUIDs are unknown nodes.
  bool GS2Node_FindById(uint32_t guid) override { return guid == 4400; }
};

}  // namespace

class BTMoveNodeTest : public NavGraphTest {
 protected:
  void SetUp() override {
    NavGraphTest::SetUp();
    // Classes and node sizes have to be registered before the instance can create a node by type.
    AIBehaviour_RegisterClasses();
    BTInstance_RegisterNodeSizes();
    move = static_cast<BTMoveNode*>(BTInstance_CreateNode(&instance, kBTMoveNodeType));
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(move->IsA(kBTMoveNodeType));
    BTNode_StartTree(move);
  }
  void TearDown() override {
    BTNode_StopTree(move);
    BTNode_Destroy(move);
    // Checked after the node is destroyed, since a query it still held is released by then at the
    // latest.
    EXPECT_EQ(instance.made, 0) << "every query made is destroyed";
    WaypointNodeBindings_Clear();
    EngineEntityService_Install(nullptr);
    NavGraphTest::TearDown();
  }
  // Up to `steps` frames of 0.1 s: the tree updates, then the owner moves
  // by its velocity (unless held). True when the move finished.
  bool Walk(uint32_t steps, bool held = false) {
    for (uint32_t i = 0; i < steps; ++i) {
      BTNode_UpdateTree(move, 0.1f);
      // Put back to 0 by hand after each update, so a priority left by one frame does not carry
      // into the next.
      instance.priorityChannels[kBTVelocityChannel] = 0;
      // Tested before the owner is moved, so the position stays where the move ended.
      if (move->flags & kBTNodeDone) return true;
      // When held, the owner keeps its velocity but not the motion, which is what being stuck
      // looks like to the node.
      if (!held) owner.position = Vec3_Add(owner.position, Vec3_Scale(owner.velocity, 0.1f));
    }
    return false;
  }
  // Height is left out, so a difference in y does not count against arrival.
  float HorizontalDistanceTo(const Vec3& p) const {
    return std::sqrt((owner.position.x - p.x) * (owner.position.x - p.x) +
                     (owner.position.z - p.z) * (owner.position.z - p.z));
  }
  WalkingOwner owner;
  QueryInstance instance{&owner};
  BTMoveNode* move = nullptr;
};

TEST_F(BTMoveNodeTest, APlannedPathIsWalkedToWithinTheArrivalRadius) {
  // Five waypoints 4 apart: x runs from 0 to 16, and the goal is the last one.
  ASSERT_TRUE(LoadRow(5, 4.0f));
  const Vec3 goal{16.0f, 0.0f, 0.0f};
  // The plan is complete on return: path and cursor can be read without an update.
  ASSERT_TRUE(move->PlanPathTo(goal));
  ASSERT_NE(move->cursor, nullptr);
  EXPECT_EQ(move->path.tail->position.x, goal.x);
  ASSERT_TRUE(move->StartMoving());
  EXPECT_EQ(owner.mode, 1u) << "moving pushes actor mode 1";
  EXPECT_FALSE(move->StartMoving()) << "already moving";
  // 400 frames are 40 s, a limit and not the expected time.
  ASSERT_TRUE(Walk(400));
  EXPECT_EQ(move->flags & kBTNodeFailed, 0u);
  // 0.2 is the bound with the arrival radius left as the node was created.
  EXPECT_LE(HorizontalDistanceTo(goal), 0.2f);
  EXPECT_EQ(move->moveState, kBTMoveStateIdle);
  EXPECT_EQ(owner.mode, 4u) << "leaving moving pops the mode";
  EXPECT_EQ(Vec3_Length(owner.velocity), 0.0f) << "and stops the actor";
}

TEST_F(BTMoveNodeTest, AWiderArrivalRadiusEndsTheWalkEarlier) {
  ASSERT_TRUE(LoadRow(5, 4.0f));
  const Vec3 goal{16.0f, 0.0f, 0.0f};
  move->SetArrivalRadius(1.0f);
  ASSERT_TRUE(move->PlanPathTo(goal));
  // Set before the walk ends, because the flag is looked at when the node leaves the moving state.
  move->moveFlags |= kBTMoveKeepVelocity;
  ASSERT_TRUE(move->StartMoving());
  ASSERT_TRUE(Walk(400));
  EXPECT_EQ(move->flags & kBTNodeFailed, 0u);
  const float d = HorizontalDistanceTo(goal);
  EXPECT_LE(d, 1.0f);
  // The lower bound shows that the radius of 1 ended the walk; with the usual one the owner would
  // have come within 0.2.
  EXPECT_GT(d, 0.5f);
  EXPECT_GT(Vec3_Length(owner.velocity), 0.0f) << "bit 3 keeps the velocity";
}

TEST_F(BTMoveNodeTest, MovingWithoutAPathIsDoneNotFailed) {
  // With nothing to walk, the first update finishes the move and counts it as a success.
  ASSERT_TRUE(move->StartMoving());
  ASSERT_TRUE(Walk(1));
  EXPECT_EQ(move->flags & kBTNodeFailed, 0u);
}

TEST_F(BTMoveNodeTest, APlanWithoutAWaypointGraphFails) {
  EXPECT_FALSE(move->PlanPathTo(Vec3{4.0f, 0.0f, 0.0f}));
  EXPECT_EQ(move->cursor, nullptr);
  // The request fails in the call itself, so the node stays idle and has no query to wait for.
  EXPECT_EQ(move->RequestPathTo(Vec3{4.0f, 0.0f, 0.0f}), kQueryFailed);
  EXPECT_EQ(move->moveState, kBTMoveStateIdle);
}

TEST_F(BTMoveNodeTest, AnActorHeldInPlaceIsStuckOnlyAtAnimatedSpeed) {
  struct Case {
    float animatedSpeed;
    bool fails;
  } cases[] = {{0.5f, true}, {0.4f, false}, {-1.0f, true}};
  ASSERT_TRUE(LoadRow(5, 4.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animatedSpeed);
    owner.position = Vec3{0.0f, 0.0f, 0.0f};
    owner.animatedSpeed = c.animatedSpeed;
    // The flags of the case before would make Walk return true in its first frame.
    move->flags &= ~(kBTNodeDone | kBTNodeFailed);
    ASSERT_TRUE(move->PlanPathTo(Vec3{16.0f, 0.0f, 0.0f}));
    ASSERT_TRUE(move->StartMoving());
    // 19 frames are 1.9 s, just short of the limit; the next 20 bring the total to 3.9 s, well
    // past it.
    EXPECT_FALSE(Walk(19, true)) << "not before 2 s";
    const bool ended = Walk(20, true);
    EXPECT_EQ(ended, c.fails);
    if (ended) {
      EXPECT_NE(move->flags & kBTNodeFailed, 0u);
    }
    // The 0.4 case is still moving here, and StartMoving refuses a node that already moves.
    move->StopMoving();
  }
}

TEST_F(BTMoveNodeTest, ALinkBlockedMidWalkFailsTheMove) {
  ASSERT_TRUE(LoadRow(5, 4.0f));
  ASSERT_TRUE(move->PlanPathTo(Vec3{16.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(move->StartMoving());
  // After 1 s the owner is on its way but short of the link from 12 to 16 that is blocked next.
  ASSERT_FALSE(Walk(10));
  // A block without a new change stamp is not looked at.
  const uint16_t a = At(12.0f, 0.0f, 0.0f), b = At(16.0f, 0.0f, 0.0f);
  const Waypoint& w = WaypointTable_Get()->waypoints[a];
  // The slot of a link is found by its target. The search has no bound and relies on neighbours in
  // a row being linked.
  uint16_t slot = 0;
  while (w.links[slot].target != b) ++slot;
  WaypointGraph_SetLinkBlocked(a, slot, true);
  ASSERT_FALSE(Walk(1));
  // The new stamp makes the node look at its path again, and the next update finds the blocked
  // link.
  NavChangeStamp_Advance();
  ASSERT_TRUE(Walk(1));
  EXPECT_NE(move->flags & kBTNodeFailed, 0u);
}

TEST_F(BTMoveNodeTest, ASaveTakenWhileAQueryRunsLoadsIdle) {
  // 120 waypoints 2 apart end at x = 238, the goal of the request.
  ASSERT_TRUE(LoadRow(120, 2.0f));
  const uint32_t state = move->RequestPathTo(Vec3{238.0f, 0.0f, 0.0f});
  ASSERT_EQ(state, kQueryRunning) << "the row is longer than the admission's share";
  ASSERT_EQ(move->moveState, kBTMoveStateQuery);
  // Filled by hand while the query runs, so the saved state holds both a pending request and a
  // path with its cursor on the second point.
  PolylineList_Append(&move->path, PolylineNodeData{3, 1, kPolylineOnCentre, Vec3{6.0f, 0.0f, 0.0f}});
  PolylineList_Append(&move->path, PolylineNodeData{4, 255, 0, Vec3{7.0f, 0.0f, 0.0f}});
  move->cursor = move->path.tail;
  MemReadStream* out = MemReadStream_Create(256, true);
  move->Save(out);
  std::vector<uint8_t> bytes(out->data, out->data + out->position);
  delete out;

  BTMoveNode* loaded = static_cast<BTMoveNode*>(BTInstance_CreateNode(&instance, kBTMoveNodeType));
  MemReadStream in(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(loaded->Load(&in));
  // The running query is not part of the saved state, so the loaded node starts idle and owns
  // none, while path and cursor come back.
  EXPECT_EQ(loaded->moveState, kBTMoveStateIdle);
  EXPECT_EQ(loaded->moveFlags & (kBTMoveOwnsQueries | kBTMoveCursorMoved), 0u);
  ASSERT_EQ(loaded->path.count, 2u);
  EXPECT_EQ(loaded->cursor, loaded->path.tail);
  EXPECT_EQ(loaded->path.head->linkSlot, 1u);
  EXPECT_EQ(loaded->path.tail->position.x, 7.0f);
  EXPECT_EQ(loaded->pathQuery, nullptr);

  // Cut short, a count past the bytes left and a cursor past the path are
  // refused.
  const size_t pathCount = 4 + 8 + 4;  // version, base record, raw count 0
  std::vector<uint8_t> bad = bytes;
  // The highest byte of the count, stored low byte first: 2 becomes 0x40000002, far more points
  // than there are bytes.
  bad[pathCount + 3] = 0x40;
  std::vector<uint8_t> badCursor = bytes;
  // After the count at 16 come two points of 20 bytes, so the cursor is at 16 + 4 + 40 = 60.
  // Indices 0 and 1 are valid; 2 is one too many.
  badCursor[pathCount + 4 + 2 * 20] = 2;
  for (const std::vector<uint8_t>* b : {&bad, &badCursor}) {
    MemReadStream s(b->data(), uint32_t(b->size()));
    EXPECT_FALSE(loaded->Load(&s));
  }
  MemReadStream shortStream(bytes.data(), uint32_t(bytes.size() - 3));
  EXPECT_FALSE(loaded->Load(&shortStream));
  // The loads above must check everything before replacing anything, or the good path would be
  // lost.
  EXPECT_EQ(loaded->path.count, 2u) << "a refused load keeps what was there";
  BTNode_Destroy(loaded);
  // The first node's request is still running at this point and is given up here.
  move->CancelRequests();
}

TEST_F(BTMoveNodeTest, AGS2WaypointOnThePathIsHandedOver) {
  // Waypoint 2 holds a GS2 node, and its link onwards is a GS2 link.
  std::vector<WaypointSpec> w;
  std::vector<WaypointLinkSpec> l;
  for (uint32_t i = 0; i < 5; ++i) {
    WaypointSpec s;
    s.x = float(i) * 4.0f;
    s.normalIndex = 252;
    s.flags = i == 2 ? 0x20 : 0;
    // The links of all waypoints share one list, so each waypoint adds its own in turn: back
    // first, then onwards.
    if (i > 0) l.push_back({uint16_t(i - 1), 0, 4.0f});
    if (i + 1 < 5) l.push_back({uint16_t(i + 1), uint16_t(i == 2 ? 0x8 : 0), 4.0f});
    // Must equal the number of links just added, 1 at the ends and 2 between, or later waypoints
    // would get the wrong links.
    s.linkCount = uint8_t((i > 0) + (i + 1 < 5));
    w.push_back(s);
  }
  ASSERT_TRUE(Load(w, l));
  // Looked up by position, so the test does not depend on the index the waypoint has after
  // loading.
  const uint16_t gs2 = At(8.0f, 0.0f, 0.0f);
  std::vector<uint8_t> bindings = {1, 0, 0, 0, 1, 0, 0, 0};
  bindings.push_back(uint8_t(gs2));
  bindings.push_back(uint8_t(gs2 >> 8));
  // 0x30, 0x11 is 0x1130 with the low byte first, which is 4400.
  bindings.insert(bindings.end(), {1, 0, 0x30, 0x11, 0, 0});  // one GUID, 4400
  MemReadStream bs(bindings.data(), uint32_t(bindings.size()));
  ChunkReader_EnterBody(&bs, uint32_t(bindings.size()));
  ASSERT_TRUE(WaypointNodeBindings_Read(&bs));
  GS2Nodes nodes;
  EngineEntityService_Install(&nodes);
  // The handover sends message 105, and messages need a running game.
  ASSERT_TRUE(NetGame_Begin([](NetMessage*) { return true; }));
  BTNodeFactory_Reset();
  BTNodeFactory_Register(6, sizeof(StretchWalker), [](void* memory, BTInstance* instance, uint32_t type) -> BTNode* {
    return new (memory) StretchWalker(instance, type);
  });
  AIBehaviour_RegisterClasses();

  for (uint32_t i = 0; i < 5; ++i) {
    const float x = float(i) * 4.0f;
    // The last point has 255 in place of a link slot, as there is no link onwards from it.
    const PolylineNodeData d{At(x, 0.0f, 0.0f), uint8_t(i < 4 ? 0 : 255), kPolylineOnCentre, Vec3{x, 0.0f, 0.0f}};
    PolylineList_Append(&move->rawPath, d);
    PolylineList_Append(&move->path, d);
  }
  move->cursor = move->path.head;
  // Marks the hand-made path as up to date with the graph, as a planned one would be.
  move->pathStamp = NavChangeStamp_Get();
  auto* node = static_cast<BTDefaultMoveNode*>(move);
  ASSERT_TRUE(move->StartMoving());
  EXPECT_EQ(move->currentBehaviour, &node->follow) << "the GS2 stretch is not reached yet";
  // Once the actor reaches the GS2 waypoint the handover gives the stretch to
  // a walker child and waits for it.
  bool handedOver = false;
  // One frame per pass, so the state between two updates can be examined; the checks run before
  // the next update lets the walker finish.
  for (uint32_t i = 0; i < 400 && !(move->flags & kBTNodeDone); ++i) {
    if (move->currentBehaviour == &node->handover) {
      handedOver = true;
      // The stretch belongs to the walker until it is finished, so the move may not be interrupted
      // in between.
      EXPECT_FALSE(move->CanInterrupt());
      BTNode* walker = BTNode_FindChild(move, 6, false);
      ASSERT_NE(walker, nullptr);
      EXPECT_EQ(static_cast<StretchWalker*>(walker)->node, 4400u) << "message 105 names the GS2 node";
    }
    Walk(1);
  }
  EXPECT_EQ(BTNode_FindChild(move, 6, false), nullptr) << "the walker goes with the handover";
  // Without this flag a walk that skipped the handover would pass, as the checks in the loop would
  // not have run.
  EXPECT_TRUE(handedOver);
  ASSERT_NE(move->flags & kBTNodeDone, 0u);
  EXPECT_EQ(move->flags & kBTNodeFailed, 0u);
  EXPECT_LE(HorizontalDistanceTo(Vec3{16.0f, 0.0f, 0.0f}), 0.2f);
  NetGame_End();
  // The factory must not keep creating this test's walker for the tests after it.
  BTNodeFactory_Reset();
  AIBehaviour_RegisterClasses();
}

TEST_F(BTMoveNodeTest, TheMovingLeavesReachTheNodeThroughTheirCalls) {
  ASSERT_TRUE(LoadRow(5, 4.0f));
  BTMoveNode_InstallCommands();
  BTMoveCommands* calls = BTMoveCommands_Get();
  // Five waypoints are few enough for the search to finish within the call, unlike the row of 120
  // above.
  EXPECT_EQ(calls->RequestPathTo(move, Vec3{16.0f, 0.0f, 0.0f}), kQueryDone);
  EXPECT_EQ(calls->GetRequestState(move), kQueryDone);
  // Four links of 4 from the start of the row make 16.
  EXPECT_NEAR(calls->RemainingPathLength(move, Vec3{0.0f, 0.0f, 0.0f}), 16.0f, 0.01f);
  EXPECT_TRUE(calls->StartMoving(move));
  EXPECT_EQ(move->moveState, kBTMoveStateMoving);
  calls->StopMoving(move);
  EXPECT_EQ(move->moveState, kBTMoveStateIdle);
  EXPECT_TRUE(calls->PlanPathAway(move, Vec3{0.0f, 0.0f, 0.0f}, 5.0f));
  EXPECT_GE(move->path.tail->position.x, 5.0f);
  // The installed calls are global, so they are removed before the next test.
  BTMoveCommands_Install(nullptr);
}

// ---- the leaves that run a move node ------------------------------------------------------

class BTMovementLeafTest : public BTMoveNodeTest {
 protected:
  void TearDown() override {
    // The leaf goes before the base teardown, which checks that no query is alive, including those
    // of the leaf's move child. A test that destroyed its leaf has set the pointer to null.
    if (leaf) {
      BTNode_StopTree(leaf);
      BTNode_Destroy(leaf);
    }
    BTDefinitionRegistry_Clear();
    BTMoveNodeTest::TearDown();
  }
  BTLeafNode* MakeLeaf(uint32_t type, const std::vector<BTParamSpec>& params) {
    ChunkBuilder b;
    // Parameters carry no names in the stream, so their order must be the order of the leaf's
    // fields.
    for (const BTParamSpec& p : params) BTTreeWriter_Param(b, p);
    // Kept in the member, so TearDown releases the leaf even when an ASSERT ends the test early.
    leaf = BTNodes_MakeNewestLeaf(&instance, 4, type, b.Take());
    EXPECT_NE(leaf, nullptr);
    return leaf;
  }
  // Frames of 0.1 s over the leaf until it is done.
  bool WalkLeaf(uint32_t steps) {
    for (uint32_t i = 0; i < steps; ++i) {
      BTNode_UpdateTree(leaf, 0.1f);
      instance.priorityChannels[kBTVelocityChannel] = 0;
      // As in Walk, the check comes before the step, so the final position is the one the leaf
      // accepted.
      if (leaf->flags & kBTNodeDone) return true;
      owner.position = Vec3_Add(owner.position, Vec3_Scale(owner.velocity, 0.1f));
    }
    return false;
  }
  BTLeafNode* leaf = nullptr;
};

TEST_F(BTMovementLeafTest, MoveAwayWalksOutOfTheRadius) {
  ASSERT_TRUE(LoadRow(6, 4.0f));
  owner.position = Vec3{4.0f, 0.0f, 0.0f};
  // The owner starts 2 from the point and has to get 6 away from it.
  auto* n = static_cast<BTMoveAwayNode*>(MakeLeaf(117, {BTTreeWriter_PointParam(2.0f, 0.0f, 0.0f),
                                                        BTTreeWriter_FloatParam(6.0f)}));
  ASSERT_TRUE(BTNode_StartTree(n));
  EXPECT_EQ(n->moveState, kMoveLeafMoving);
  ASSERT_TRUE(WalkLeaf(300));
  EXPECT_EQ(n->flags & kBTNodeFailed, 0u);
  // 35 and not 36 leaves a little room for arrival: about 5.92 of the 6 asked for.
  EXPECT_GT(Vec3_DistanceSq(owner.position, Vec3{2.0f, 0.0f, 0.0f}), 35.0f);
}

TEST_F(BTMovementLeafTest, MoveAwayFromAfarIsDoneAtOnce) {
  ASSERT_TRUE(LoadRow(6, 4.0f));
  owner.position = Vec3{20.0f, 0.0f, 0.0f};
  auto* n = static_cast<BTMoveAwayNode*>(MakeLeaf(117, {BTTreeWriter_PointParam(0.0f, 0.0f, 0.0f),
                                                        BTTreeWriter_FloatParam(5.0f)}));
  ASSERT_TRUE(BTNode_StartTree(n));
  // At a distance of 20 with 5 asked for, starting already finishes the leaf; the move child
  // exists but stays idle.
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone);
  ASSERT_NE(n->moveChild, nullptr);
  EXPECT_EQ(n->moveChild->moveState, kBTMoveStateIdle) << "no walk";
}

TEST_F(BTMovementLeafTest, MoveNearEndsAtTheDrawnOffset) {
  struct Case {
    float minOffset, maxOffset, distance;
  } cases[] = {{0.0f, 0.0f, 0.0f}, {3.0f, 3.0f, 3.0f}};
  ASSERT_TRUE(LoadRow(5, 4.0f, 4.0f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxOffset);
    owner.position = Vec3{0.0f, 0.0f, 0.0f};
    auto* n = static_cast<BTMoveNearNode*>(
        MakeLeaf(107, {BTTreeWriter_PointParam(8.0f, 0.0f, 0.0f), BTTreeWriter_FloatParam(c.minOffset),
                       BTTreeWriter_FloatParam(c.maxOffset), BTTreeWriter_FloatParam(0.2f)}));
    ASSERT_TRUE(BTNode_StartTree(n));
    EXPECT_NEAR(std::sqrt((n->destination.x - 8.0f) * (n->destination.x - 8.0f) +
                          n->destination.z * n->destination.z),
                c.distance, 1e-3f);
    EXPECT_EQ(n->destination.y, 0.0f) << "the offset is horizontal";
    ASSERT_TRUE(WalkLeaf(300));
    EXPECT_EQ(n->flags & kBTNodeFailed, 0u);
    EXPECT_NEAR(HorizontalDistanceTo(Vec3{8.0f, 0.0f, 0.0f}), c.distance, 0.25f);
    // Each case needs a fresh definition under id 4, so leaf and definition go here; the null
    // keeps TearDown from destroying the leaf twice.
    BTNode_StopTree(leaf);
    BTNode_Destroy(leaf);
    leaf = nullptr;
    BTDefinitionRegistry_Clear();
  }
}

TEST_F(BTMovementLeafTest, AWandererStartedOutsideReturnsThenWandersWithoutWaiting) {
  // The wanders' radii are drawn: from the generator's start-up seed, so
  // the walk does not depend on what earlier tests drew (some draws find no
  // path, and a failed plan waits one update).
  Random_Seed(0x12345678u, 0x9ABCDEF0u);
  ASSERT_TRUE(LoadRow(8, 4.0f));
  // 24 from the centre at x = 4 with a radius of 6, so the wanderer has to return first.
  owner.position = Vec3{28.0f, 0.0f, 0.0f};
  ChunkBuilder b;
  BTTreeWriter_Param(b, BTTreeWriter_PointParam(4.0f, 0.0f, 0.0f));
  b.F32(6.0f);  // radius
  b.F32(0.0f);  // waits [0, 0]
  b.F32(0.0f);
  // Built without MakeLeaf, because radius and waits are plain floats here and not parameters.
  leaf = BTNodes_MakeNewestLeaf(&instance, 4, 105, b.Take());
  ASSERT_NE(leaf, nullptr);
  auto* n = static_cast<BTWanderNode*>(leaf);
  ASSERT_TRUE(BTNode_StartTree(n));
  EXPECT_EQ(n->mode, kWanderReturning);
  uint32_t walks = 0;
  uint32_t lastSerial = 0;
  for (uint32_t i = 0; i < 600; ++i) {
    BTNode_UpdateTree(n, 0.1f);
    instance.priorityChannels[kBTVelocityChannel] = 0;
    // 36 is the radius 6 squared. Taken before the owner moves, so it describes the position that
    // the update decided on.
    const bool in = Vec3_DistanceSq(owner.position, n->centre) < 36.0f;
    if (n->mode == kWanderReturning) {
      EXPECT_FALSE(in) << "inside, the first update wanders";
    } else {
      EXPECT_EQ(n->mode, kWanderWandering) << "a wait of 0 never holds the wanderer";
    }
    // Each walk has a move node of its own (its block may be the last one's).
    BTNode* child = BTMovement_FindMoveChild(n);
    // A new serial marks a new walk, as an address can be reused. The return walk is remembered
    // below but not counted.
    if (n->mode == kWanderWandering && child && child->serial != lastSerial) ++walks;
    if (child) lastSerial = child->serial;
    owner.position = Vec3_Add(owner.position, Vec3_Scale(owner.velocity, 0.1f));
  }
  EXPECT_GT(walks, 2u);
  EXPECT_EQ(n->flags & kBTNodeDone, 0u) << "a wanderer never ends by itself";
  // 49 is 7 squared: the radius and 1 more for a walk along the edge.
  EXPECT_LT(Vec3_DistanceSq(owner.position, n->centre), 49.0f) << "tethered to the circle";
}

TEST_F(BTMoveNodeTest, AnEnclosingQueryScopeSetsUpThePathSearchWithItsDefinition) {
  ASSERT_TRUE(LoadRow(5, 4.0f));
  BTWaypointQueryScopeDef scope(811, 811);
  // Type 11 makes the instance create the query that takes modifiers.
  scope.queryType = 11;
  auto* d = new PathModifiersDef;
  d->avoidEnabled = true;
  d->avoidWeight = 2.0f;
  VariantPtr_SetFloat(&d->avoidRadius.value, 3.0f);
  VariantPtr_SetVec3(&d->avoidPoint.value, 8.0f, 0.0f, 1.0f);
  scope.definitionTypeId = 10;
  scope.definition = d;  // the scope frees it
  instance.scope = &scope;
  ASSERT_TRUE(move->PlanPathTo(Vec3{16.0f, 0.0f, 0.0f}));
  // The scope is a local, so the instance must drop it before it is destroyed; teardown still uses
  // the instance.
  instance.scope = nullptr;
  EXPECT_TRUE(instance.lastModifiers.avoidEnabled);
  EXPECT_EQ(instance.lastModifiers.avoidWeight, 2.0f);
  // The radius 3 reaches the query squared, as 9.
  EXPECT_EQ(instance.lastModifiers.avoidRadiusSq, 9.0f);
  EXPECT_EQ(instance.lastModifiers.avoidPoint.z, 1.0f);
}
