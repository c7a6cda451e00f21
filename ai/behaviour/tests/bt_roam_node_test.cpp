// The roam leaf (101) with a move node double whose walks the test ends,
// on engine Nodes of a stand-in entity service.
#include <map>
#include <new>
#include <vector>

#include "ai/behaviour/locomotion/bt_move_node.h"
#include "ai/behaviour/nodes/bt_move_commands.h"
#include "ai/behaviour/nodes/bt_movement_nodes.h"
#include "ai/behaviour/nodes/bt_roam_node.h"
#include "ai/behaviour/tests/bt_leaf_make.h"
#include "ai/behaviour/tests/bt_nodes_fixture.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "tools/chunk_builder.h"

namespace {

// A move node that takes every walk it is given; the test ends it.
class FakeMove final : public BTMoveNode {
 public:
  FakeMove(BTInstance* instance, uint32_t type) : BTMoveNode(instance, type) {}
  // Calls BTNode::Start and passes over BTMoveNode's own start, so no real movement is set up.
  bool Start() override {
    BTNode::Start();
    return true;
  }
  // The target is recorded before the answer is given, so a refused plan is counted in Targets as
  // well.
  bool PlanPathTo(const Vec3& point) override {
    Targets().push_back(point);
    return plans;
  }
  bool StartMoving() override { return true; }
  void Stop() override { flags &= ~kBTNodeActive; }
  // The list is static because the factory creates the move nodes and the test holds none of them;
  // SetUp must clear it between tests.
  static std::vector<Vec3>& Targets() {
    static std::vector<Vec3> t;
    return t;
  }
  static inline bool plans = true;
};

// Node 1 links the nodes the test lists as free.
class RoamNodes : public EngineEntityService {
 public:
  // count comes first because operator[] on a map would add the missing GUID as an entry.
  bool Node_FindById(uint32_t guid) override { return exists.count(guid) && exists[guid]; }
  uint32_t Node_PickFreeLinkedNode(uint32_t guid) override {
    // Counted before the node is looked up, so a look from a node that is gone still shows in
    // picks.
    ++picks;
    if (!Node_FindById(guid)) return kEntityGuidNone;
    // The first unreserved node in list order wins, which makes the walks predictable: 2 while it
    // is free, then 3.
    for (uint32_t n : linked)
      if (!reserved[n]) return n;
    return kEntityGuidNone;
  }
  bool Node_SetReserved(uint32_t guid, bool on) override {
    reserved[guid] = on;
    return true;
  }
  // The x coordinate is the node's own number, so a recorded target with x = 2 means a walk to
  // node 2. The outputs are filled in for an unknown node too; the return value tells the
  // difference.
  bool Node_GetTransform(uint32_t guid, Vec3* position, uint32_t* orientation) override {
    *position = Vec3{float(guid), 0.0f, 0.0f};
    *orientation = 0;
    return Node_FindById(guid);
  }
  std::map<uint32_t, bool> exists{{1, true}, {2, true}, {3, true}};
  std::vector<uint32_t> linked{2, 3};
  std::map<uint32_t, bool> reserved;
  int picks = 0;
};

class BTRoamNodeTest : public BTNodesTest {
 protected:
  void SetUp() override {
    BTNodesTest::SetUp();
    BTNodeFactory_Reset();
    // The reset dropped the classes that the base set-up had registered. The double goes in first
    // and the stock classes are registered after it, and the tests rely on the double still being
    // the one created for the move type. The size given must be that of FakeMove, as the object is
    // built in the memory passed in.
    BTNodeFactory_Register(kBTMoveNodeType, sizeof(FakeMove), [](void* m, BTInstance* in, uint32_t t) -> BTNode* {
      return new (m) FakeMove(in, t);
    });
    AIBehaviour_RegisterClasses();
    EngineEntityService_Install(&nodes);
    FakeMove::Targets().clear();
    FakeMove::plans = true;
  }
  void TearDown() override {
    // The roam node goes first, while the entity service and the factory it was made with are
    // still in place.
    if (roam) BTNode_Destroy(roam);
    EngineEntityService_Install(nullptr);
    BTNodeFactory_Reset();
    AIBehaviour_RegisterClasses();
    BTNodesTest::TearDown();
  }
  BTNodeRoamNode* Make(uint32_t guid) {
    ChunkBuilder b;
    BTTreeWriter_Param(b, BTTreeWriter_EntityParam(guid, 0));
    roam = static_cast<BTNodeRoamNode*>(BTNodes_MakeNewestLeaf(&instance, 4, 101, b.Take()));
    EXPECT_NE(roam, nullptr);
    return roam;
  }
  void Tick(float seconds) {
    // Runs whole steps of 0.1, so 1.05 becomes 11 ticks, or 1.1 s, which is safely past a
    // one-second timer. The small margin keeps rounding in t from adding a tick: 3.0 gives 30.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.1f) roam->Tick(0.1f);
  }
  // Looked up afresh on each call because the move child comes and goes with the walks; it is null
  // while the node stays.
  BTMoveNode* Move() { return BTMovement_FindMoveChild(roam); }

  RoamNodes nodes;
  BTNodeRoamNode* roam = nullptr;
};

TEST_F(BTRoamNodeTest, VisitsFreeLinkedNodesStayingFiveSecondsAtEach) {
  Make(1);
  ASSERT_TRUE(roam->Start());
  EXPECT_EQ(roam->nodeGuid, 1u);
  Tick(3.0f);
  EXPECT_EQ(roam->state, kRoamIdle) << "Start leaves it idle";
  EXPECT_EQ(nodes.picks, 0);

  roam->SetState(kRoamLooking, kEntityGuidNone);
  Tick(1.05f);
  ASSERT_EQ(roam->state, kRoamWalking);
  EXPECT_EQ(roam->usedNodeGuid, 2u);
  EXPECT_TRUE(nodes.reserved[2]);
  ASSERT_EQ(FakeMove::Targets().size(), 1u);
  EXPECT_FLOAT_EQ(FakeMove::Targets()[0].x, 2.0f);

  // Arrived: it stays, keeping node 2 reserved; node 3 is taken too.
  Move()->flags |= kBTNodeDone;
  roam->Tick(0.1f);
  EXPECT_EQ(roam->state, kRoamStaying);
  EXPECT_EQ(Move(), nullptr);
  // With 3 reserved by hand and 2 held by this node itself, a look finds nothing free and the stay
  // goes on.
  nodes.reserved[3] = true;
  nodes.picks = 0;
  Tick(4.9f);
  EXPECT_EQ(nodes.picks, 0) << "no look before 5 s";
  // The stay now stands at 5.1 s, just past the first look. Another 0.8 s brings it to 5.9 without
  // a look, and 0.3 s more to 6.2 with the second.
  Tick(0.2f);
  EXPECT_EQ(nodes.picks, 1);
  EXPECT_TRUE(nodes.reserved[2]) << "kept while staying";
  Tick(0.8f);
  EXPECT_EQ(nodes.picks, 1);
  Tick(0.3f);
  EXPECT_EQ(nodes.picks, 2) << "then every second";

  // Node 3 comes free: node 2 is released as the walk there begins.
  nodes.reserved[3] = false;
  Tick(1.0f);
  ASSERT_EQ(roam->state, kRoamWalking);
  EXPECT_EQ(roam->usedNodeGuid, 3u);
  EXPECT_FALSE(nodes.reserved[2]);
  EXPECT_TRUE(nodes.reserved[3]);

  // Stop ends a walk under way: it must give back the reservation of the node being walked to and
  // forget the starting node.
  roam->Stop();
  EXPECT_EQ(roam->state, kRoamIdle);
  EXPECT_FALSE(nodes.reserved[3]);
  EXPECT_EQ(roam->nodeGuid, kEntityGuidNone);
}

TEST_F(BTRoamNodeTest, FailedWalksLookAgainAndAGoneNodeIsForgotten) {
  Make(1);
  ASSERT_TRUE(roam->Start());
  FakeMove::plans = false;
  roam->SetState(kRoamLooking, kEntityGuidNone);
  Tick(1.05f);
  EXPECT_EQ(roam->state, kRoamLooking) << "a walk that cannot be planned looks again";
  // Node 2 was picked and then refused by the planner, so its reservation must be undone or the
  // next look would pass it over.
  EXPECT_FALSE(nodes.reserved[2]);

  FakeMove::plans = true;
  Tick(1.2f);
  ASSERT_EQ(roam->state, kRoamWalking);
  // Done together with failed sends the node back to looking, where done alone would have made it
  // stay.
  Move()->flags |= kBTNodeDone | kBTNodeFailed;
  roam->Tick(0.1f);
  EXPECT_EQ(roam->state, kRoamLooking);
  EXPECT_FALSE(nodes.reserved[2]);

  // The node it roams from disappears between two looks, so the change shows at the next look,
  // within the 1.1 s ticked here.
  nodes.exists[1] = false;
  Tick(1.1f);
  EXPECT_EQ(roam->state, kRoamIdle);
  EXPECT_EQ(roam->nodeGuid, kEntityGuidNone);
}

TEST_F(BTRoamNodeTest, ASavedWalkIsPlannedAgainAndOlderStatesRead) {
  Make(1);
  ASSERT_TRUE(roam->Start());
  roam->SetState(kRoamLooking, kEntityGuidNone);
  Tick(1.05f);
  ASSERT_EQ(roam->state, kRoamWalking);
  MemReadStream* w = MemReadStream_Create(256, true);
  roam->Save(w);
  // The bytes are copied out because the stream that holds them is deleted on the next line.
  const std::vector<uint8_t> saved(w->data, w->data + w->position);
  delete w;

  BTNodeRoamNode* back = static_cast<BTNodeRoamNode*>(BTInstance_CreateNode(&instance, 101));
  MemReadStream s(saved.data(), uint32_t(saved.size()));
  ChunkReader_EnterBody(&s, uint32_t(saved.size()));
  ASSERT_TRUE(back->Load(&s));
  EXPECT_EQ(back->usedNodeGuid, 2u);
  // Load restores the numbers alone; PostLoad plans the walk again, which takes the recorded
  // targets from one to two.
  back->PostLoad();
  EXPECT_EQ(back->state, kRoamWalking);
  EXPECT_EQ(FakeMove::Targets().size(), 2u) << "the walk to node 2 is planned again";
  EXPECT_TRUE(nodes.reserved[2]);
  BTNode_Destroy(back);

  // Version 0: state, node, used node; no timer.
  ChunkBuilder b;
  // After the two leading numbers come the state, node 1 and used node 999, which the entity
  // double does not know. PostLoad is not called, so just the reading of the old layout is tested.
  b.U32(0).U32(1).U32(kRoamLooking).U32(1).U32(999);  // version 0, not bound
  const std::vector<uint8_t> v0 = b.Take();
  BTNodeRoamNode* old = static_cast<BTNodeRoamNode*>(BTInstance_CreateNode(&instance, 101));
  MemReadStream r(v0.data(), uint32_t(v0.size()));
  ChunkReader_EnterBody(&r, uint32_t(v0.size()));
  EXPECT_TRUE(old->Load(&r));
  EXPECT_EQ(old->state, kRoamLooking);
  EXPECT_EQ(old->nodeGuid, 1u);
  BTNode_Destroy(old);
}

}  // namespace
