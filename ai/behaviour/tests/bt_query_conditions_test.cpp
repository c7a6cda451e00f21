// Path and target-choice conditions: a path between waypoints of one area,
// and the utility choice guarded by the condition that writes it.
#include "ai/actors/navigation/tests/nav_test_graph.h"
#include "ai/behaviour/nodes/bt_query_conditions.h"
#include "ai/behaviour/tests/bt_world_fixture.h"
#include "entity/objects/physical/physical_object.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/tasks/time_sliced.h"

namespace {

// Lets a test that already has the behaviour world as its fixture use the navigation graph fixture
// as a plain object. The using lines make the protected steps callable, and since the test
// framework does not run this object, the test must call SetUp and TearDown itself.
class QueryNavRig : public NavGraphTest {
 public:
  // The base test class leaves TestBody pure virtual, so an empty body is needed before the rig
  // can be created.
  void TestBody() override {}
  using NavGraphTest::Load;
  using NavGraphTest::SetUp;
  using NavGraphTest::TearDown;
};

class BTQueryConditionsTest : public BTWorldTest {
 protected:
  BTReachableNode* Reachable(Vec3 from, Vec3 to) {
    auto* n = Make<BTReachableNode>(906, BTTreeWriter_WorldConditionFields(906));
    // The node is made from stock fields, and its two end points are then written into the
    // definition, where Test reads them.
    SetPoint(&Def<BTReachableDef>(n)->from, from);
    SetPoint(&Def<BTReachableDef>(n)->to, to);
    return n;
  }
};

TEST_F(BTQueryConditionsTest, APathMustJoinWaypointsOfOneArea) {
  QueryNavRig nav;
  nav.SetUp();
  WaypointSpec a, b;
  b.x = 4;
  a.normalIndex = b.normalIndex = 252;
  a.areaId = 1;
  b.areaId = 2;
  a.linkCount = b.linkCount = 1;
  // Links are listed flat, in waypoint order, and shared out by linkCount: the first belongs to a
  // and leads to b, the second leads back. As the two are joined both ways, the differing area is
  // what refuses the path.
  ASSERT_TRUE(nav.Load({a, b}, {{1, 0, 4.0f}, {0, 0, 4.0f}}));
  BTReachableNode* across = Reachable(Vec3{0.1f, 0, 0}, Vec3{3.9f, 0, 0});
  ASSERT_NE(across->query, nullptr);
  EXPECT_FALSE(across->Test(0)) << "the waypoints lie in different areas";
  // searched and found are separate, so a finished search without a path (1, 0) can be told from
  // no search at all.
  EXPECT_EQ(across->searched, 1);
  EXPECT_EQ(across->found, 0);
  BTReachableNode* here = Reachable(Vec3{0.1f, 0, 0}, Vec3{-0.2f, 0, 0.1f});
  EXPECT_TRUE(here->Test(0)) << "the same waypoint";
  EXPECT_EQ(here->found, 1);

  // Points that cannot be read clear the phase; a load renews a phase of 0.
  SetFloat(&Def<BTReachableDef>(here)->to, 1.0f);
  EXPECT_FALSE(here->Test(0));
  EXPECT_EQ(here->phase, 0.0f);
  EXPECT_EQ(here->found, 0);
  MemReadStream* w = MemReadStream_Create(256, true);
  here->Save(w);
  auto* restored = static_cast<BTReachableNode*>(BTInstance_CreateNode(&world, 906));
  MemReadStream r(w->data, w->position);
  ChunkReader_EnterBody(&r, w->position);
  ASSERT_TRUE(restored->Load(&r));
  EXPECT_EQ(restored->phase, 0.0f);
  EXPECT_EQ(restored->searched, 1);
  // Load keeps the saved phase of 0 as it is; PostLoad is the step that replaces it with one from
  // 0 up to, but not including, 1.
  restored->PostLoad();
  EXPECT_GE(restored->phase, 0.0f);
  EXPECT_LT(restored->phase, 1.0f);
  BTNode_Destroy(restored);
  delete w;

  // An instance that makes no queries: the node answers no.
  world.makesQueries = false;
  EXPECT_FALSE(Reachable(Vec3{0.1f, 0, 0}, Vec3{-0.2f, 0, 0.1f})->Test(0));
  nav.TearDown();
}

TEST_F(BTQueryConditionsTest, StopTakesARunningQueryOutOfTheRunner) {
  BTReachableNode* n = Reachable(Vec3{0, 0, 0}, Vec3{1, 0, 0});
  ASSERT_NE(n->query, nullptr);
  // The query is put into the runner by hand, so it is listed without being in the running state.
  ASSERT_TRUE(TaskList_Add(n->query));
  n->flags |= kBTNodeActive;
  n->Stop();
  EXPECT_NE(TaskList_Find(n->query), nullptr) << "a query that is not running stays";
  n->query->state = kQueryRunning;
  // The first Stop cleared the active flag, so it is set again to make the second Stop act on an
  // active node.
  n->flags |= kBTNodeActive;
  n->Stop();
  EXPECT_EQ(TaskList_Find(n->query), nullptr);
  EXPECT_EQ(n->flags & kBTNodeActive, 0u);
  TaskList_Clear();
}

// Candidates: the physical objects within 50 of the origin, no
// considerations, the best-score policy, output the variable {1, 2}.
std::vector<uint8_t> ChoiceFields() {
  ChunkBuilder b;
  b.U8(1);
  BTTreeWriter_Param(b, BTTreeWriter_FloatParam(50));
  BTTreeWriter_Param(b, BTTreeWriter_PointParam(0, 0, 0));
  b.U32(2).U32(0).U32(8).F32(1).NullString().U32(4).U8(0);
  b.U32(0);
  b.U32(0).U32(0).U32(0);
  // The variable's key is {1, 2}; the guard test below finds its second number, 2, in
  // world.writes.
  BTTreeWriter_Param(b, BTParamSpec{7, 0, 13, {1, 2}, {}, {}});
  return b.Take();
}

TEST_F(BTQueryConditionsTest, ARoleQueryChoosesOnceAndWritesNothing) {
  auto* object = new PhysicalObject(kPhysicalObjectClassId, 8600);
  auto* n = Make<BTSelectTargetNode>(919, ChoiceFields());
  EXPECT_EQ(n->GetRole(), 1u);
  EXPECT_EQ(n->chosenId, 8600u);
  // Deleting the object before asking again shows that the second answer comes from the cache.
  // Once Step moves the clock on, the choice is made anew and finds nobody.
  delete object;
  EXPECT_EQ(n->GetRole(), 1u) << "the choice of this step is kept";
  EXPECT_TRUE(world.writes.empty());
  Step();
  EXPECT_EQ(n->GetRole(), 0u);
  EXPECT_EQ(n->chosenId, kEntityGuidNone);
}

TEST_F(BTQueryConditionsTest, AGuardRewritesTheChoiceOnEveryTick) {
  auto* object = new PhysicalObject(kPhysicalObjectClassId, 8600);
  auto* n = Make<BTSelectTargetNode>(919, ChoiceFields(), 5, 1);
  ASSERT_TRUE(BTNode_StartTree(n));
  EXPECT_EQ(n->flags & kBTNodeDone, 0u) << "a monitor runs while it holds";
  ASSERT_EQ(world.writes.size(), 1u);
  EXPECT_EQ(world.writes[0], 2u);
  const VariantEntityRef* written = Variant_Cast<VariantEntityRef>(world.lastWritten.value);
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(written->payload.guid, 8600u);
  EXPECT_EQ(written->payload.second, 2u) << "the class of physical objects";
  n->TickTree(0.1f);  // inside the interval: the cached choice
  Step();
  n->TickTree(0.1f);  // a new choice
  // One write at the start, one for the cached choice and one for the new choice make 3, so a
  // cached choice is written out again too.
  EXPECT_EQ(world.writes.size(), 3u);
  delete object;
  // The clock must move before this tick, or the cached choice of the deleted object would still
  // hold. With no candidate the guard ends as done and failed and writes nothing.
  Step();
  n->TickTree(0.1f);
  EXPECT_EQ(world.writes.size(), 3u) << "nothing left to choose";
  EXPECT_EQ(n->flags & (kBTNodeDone | kBTNodeFailed), kBTNodeDone | kBTNodeFailed);
}

TEST_F(BTQueryConditionsTest, AVersion1ChoiceHasTheOldRadius) {
  ChunkBuilder v1;
  v1.U32(0).U32(3).U32(4);  // no considerations, the output key {3, 4}
  auto* old = Def<BTSelectTargetDef>(Make(919, v1.Take(), 1));
  EXPECT_TRUE(old->IsA(919) && old->IsA(900) && !old->IsA(109));
  VariantPtr v{nullptr};
  // The version 1 body holds no radius, so loading must supply 5000, while a definition that was
  // created without loading a body starts at 50.
  ASSERT_TRUE(BTParam_Evaluate(&old->choice.radius, made_.back(), &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantFloat>(v.value)->payload, 5000.0f);
  auto* fresh = static_cast<BTSelectTargetDef*>(BTDefNode_Create(919, 919));
  ASSERT_TRUE(BTParam_Evaluate(&fresh->choice.radius, made_.back(), &v, nullptr));
  EXPECT_EQ(Variant_Cast<VariantFloat>(v.value)->payload, 50.0f);
  VariantPtr_Release(&v);
  // This definition was created directly and belongs to no tree, so the test deletes it.
  delete fresh;
}

}  // namespace
