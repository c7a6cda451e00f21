/*
 * Each test declares definitions by id, builds a tree from one of them, then switches, attaches
 * and places it before checking children, paths, poses or bindings. Body children exist only once
 * the group is switched on, so the checks that need them come after Switch, and checks on paths
 * come after Attach. Build leaves its tree in root_, which a test must release and clear itself
 * when it wants to look at the state after release. The binding tests also share a static list of
 * runs and a value table hung on owner_, both reset between tests.
 */
#include <cmath>
#include <vector>

#include "containers_test_support.h"
#include "entity/containers/bindings/binding_context.h"
#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/bindings/event_bindings.h"
#include "entity/containers/definitions/event_binding_list.h"

namespace {

constexpr uint32_t kGroupGuid = 0x7FFF0200u;

// Answers null for a null block as well as for another kind, so one ASSERT_NE covers a failed
// build and a wrong type. The tree-walking tests also use it to tell groups from instances.
GroupBlock* AsGroup(ContainerBlock* b) {
  return b && b->TypeId() == kBlockType_Group ? static_cast<GroupBlock*>(b) : nullptr;
}

using GroupBlockTest = BlockTreeTest;

TEST_F(GroupBlockTest, SwitchingOffHidesSwitchableChildrenAndReleasesTheRest) {
  Group(101, {});
  Body(102, kBodyDefNoBody);
  Group(100, {101, 102});
  GroupBlock* g = AsGroup(Build(100));
  ASSERT_NE(g, nullptr);
  // Groups are built with their parent; other kinds wait for a state.
  ASSERT_NE(g->children.data[0], nullptr);
  EXPECT_EQ(g->children.data[1], nullptr);

  EXPECT_TRUE(Switch(g, kStateOn));
  // Keeps the address so that the checks after Off and the second On can prove it is still the
  // same block.
  ContainerBlock* nested = g->children.data[0];
  ASSERT_NE(g->children.data[1], nullptr);
  EXPECT_EQ(g->children.data[1]->TypeId(), kBlockType_Body);
  EXPECT_FALSE(nested->flags & kBlockHidden);

  EXPECT_TRUE(Switch(g, kStateOff));
  EXPECT_EQ(g->children.data[0], nested);  // switched, not destroyed
  EXPECT_TRUE(nested->flags & kBlockHidden);
  // A body is released on Off and its slot set to null, so a pointer to such a child must not be
  // kept across a switch.
  EXPECT_EQ(g->children.data[1], nullptr);

  EXPECT_TRUE(Switch(g, kStateOn));
  EXPECT_EQ(g->children.data[0], nested);
  EXPECT_FALSE(nested->flags & kBlockHidden);
  // Only presence is checked here: the body is built anew, and its address says nothing because
  // the heap may hand out the old one again.
  EXPECT_NE(g->children.data[1], nullptr);
}

TEST_F(GroupBlockTest, AttachNumbersChildrenAndPathsFindThem) {
  Body(202, kBodyDefNoBody);
  // 202 is listed three times in the two groups. An id therefore does not single out a block,
  // while a path does.
  Group(201, {202, 202});
  Group(200, {202, 201});
  GroupBlock* g = AsGroup(Build(200));
  ASSERT_NE(g, nullptr);
  Switch(g, kStateOn);
  g->Attach(nullptr, kGroupGuid);
  GroupBlock* inner = AsGroup(g->children.data[1]);
  ASSERT_NE(inner, nullptr);
  ContainerBlock* deep = inner->children.data[1];
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(g->path, 0);
  EXPECT_EQ(inner->path, 2);
  // A path holds one base-256 digit per level, the child index plus one. Here inner is child 1 of
  // the root, giving 2, and deep is child 1 of inner, giving 2 * 256 + 2 = 514. The plus one keeps
  // 0 free for the root itself.
  EXPECT_EQ(deep->path, 2 * 256 + 2);
  EXPECT_EQ(deep->objectGuid, kGroupGuid);
  // The stored path is not the search key: it goes through PathId_ToCode first.
  EXPECT_EQ(g->FindByPath(PathId_ToCode(deep->path)), deep);
  EXPECT_EQ(g->FindByPath(0), g);
  EXPECT_EQ(g->FindByPath(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(g->FindByPath(PathId_ToCode(3)), nullptr);  // beyond the children
  // Of the blocks with id 202 the search answers the root's own first child, not one inside the
  // nested group.
  EXPECT_EQ(g->FindById(202), g->children.data[0]);
  // The owner's map holds the leaves by path, never the groups.
  EXPECT_EQ(owner_.blocks.count, 0u);  // bodies without model or body stay out
  EXPECT_FALSE(BlockOwner_AddBlock(&owner_, inner));
  EXPECT_TRUE(BlockOwner_AddBlock(&owner_, deep));
  // Adding a block a second time also answers true, so the result does not tell a new entry from a
  // repeat.
  EXPECT_TRUE(BlockOwner_AddBlock(&owner_, deep));
}

// Colour curves are not built yet: plain blocks stand in for them.
ContainerBlock* MakeStandIn(BlockDefinition* d, BlockOwner* o, ContainerBlock* p) { return ContainerBlock_Create(d, o, p); }

TEST_F(GroupBlockTest, MoreThanFourColourCurvesConsultEveryChild) {
  // The factory table is shared by the whole test program and indexed by kind minus one. The entry
  // is copied here and put back on the last line; the checks between are EXPECTs, so a failed one
  // does not skip that.
  ContainerFactoryEntry saved = *ContainerFactory_Kind(kBlockType_ColourCurve - 1);
  ContainerFactory_Kind(kBlockType_ColourCurve - 1)->createBlock = &MakeStandIn;
  for (uint32_t id = 301; id <= 305; ++id) Plain(kBlockType_ColourCurve, id);
  Plain(kBlockType_PhysicsParams, 306);
  // The physics block sits between the curves, so list positions and child indices differ: the
  // curves are children 0, 1 and 3, which makes colourChildren[2] equal 3.
  Group(310, {301, 302, 306, 303});
  Group(300, {301, 302, 303, 304, 305});
  GroupBlock* four = AsGroup(Build(310));
  Switch(four, kStateOn);
  EXPECT_EQ(four->colourCount, 3);
  EXPECT_EQ(four->colourChildren[2], 3);
  EXPECT_EQ(four->physicsParamsChild, 2);
  // Ends the first tree before the second is built; `four` must not be used from here on.
  BlockDefinitionTable_ReleaseInstance(root_);
  GroupBlock* five = AsGroup(Build(300));
  Switch(five, kStateOn);
  // With five curves the count becomes the marker kGroupNoChild instead of a number, and the index
  // slots stay empty. Code that loops up to colourCount has to test for the marker first.
  EXPECT_EQ(five->colourCount, kGroupNoChild);
  EXPECT_EQ(five->colourChildren[0], kGroupNoChild);
  // At rest a group consults no colour child.
  Switch(five, kStateOff);
  EXPECT_EQ(five->colourCount, 0);
  *ContainerFactory_Kind(kBlockType_ColourCurve - 1) = saved;
}

TEST_F(GroupBlockTest, TheChildOwningItsPoseGivesTheDriverPose) {
  Body(402, 0)->modelKey = AddModel("crate");  // a static body of its own
  Group(400, {402});
  GroupBlock* g = AsGroup(Build(400));
  Switch(g, kStateOn);
  g->Attach(nullptr, kGroupGuid);
  ASSERT_EQ(g->bodyChild, 0);
  EXPECT_EQ(g->driverChild, kGroupNoChild);  // a static body does not drive
  const Vec3 at{4, 5, 6};
  // The body is the group's bodyChild but not its driverChild, yet placing the group still fills
  // the driver pose and marks it valid. The identity rotation comes out as a quaternion with w =
  // 1.
  g->SetTransform(at, Matrix3_Identity());
  EXPECT_TRUE(g->flags & kGroupDriverPoseValid);
  EXPECT_FLOAT_EQ(g->driver.position.x, 4);
  EXPECT_FLOAT_EQ(g->driver.position.z, 6);
  EXPECT_FLOAT_EQ(g->driver.quaternion.w, 1);
}

TEST_F(GroupBlockTest, InstancesPlaceTheirChildByOffset) {
  Body(502, kBodyDefNoBody);
  Instance(510, 502, 0);  // no offset
  InstanceDefinition* offset = Instance(511, 502, 1);
  offset->position[0] = 2;
  InstanceDefinition* alone = Instance(512, 502, 1 | 8);
  const float s = std::sqrt(0.5f);
  // A quaternion stores the half angle: sin 45° and cos 45° are both sqrt(0.5), which gives 90°.
  alone->rotation[2] = s;
  alone->rotation[3] = s;  // a quarter turn about z
  Group(500, {510, 511, 512});
  GroupBlock* g = AsGroup(Build(500));
  Switch(g, kStateOn);
  g->Attach(nullptr, kGroupGuid);
  Matrix3 turned;
  Quat_ToMatrix3(Quat{0, 0, s, s}, &turned);
  const Vec3 at{10, 0, 3};
  g->SetTransform(at, turned);

  // An instance keeps its target in `child`, not in a children array. The cast holds because all
  // three entries of group 500 are instances.
  auto childOf = [&](uint32_t i) { return static_cast<InstanceBlock*>(g->children.data[i])->child; };
  ASSERT_NE(childOf(0), nullptr);
  EXPECT_FLOAT_EQ(childOf(0)->position.x, 10);
  EXPECT_FLOAT_EQ(childOf(0)->position.z, 3);
  // The placed block shares its instance's path, so the path alone does not tell the two apart.
  EXPECT_EQ(childOf(0)->path, g->children.data[0]->path);
  // The offset turns with the container: +x becomes +y.
  EXPECT_NEAR(childOf(1)->position.x, 10, 1e-5f);
  // The offset (2, 0, 0) turned a quarter is (0, 2, 0); added to (10, 0, 3) it gives (10, 2, 3).
  EXPECT_NEAR(childOf(1)->position.y, 2, 1e-5f);
  // With flag bit 3 the offset rotation stands alone: a quarter turn, not a half.
  EXPECT_NEAR(childOf(2)->rotation.m[0][0], turned.m[0][0], 1e-5f);
  // Group and offset each turn a quarter about z. Combined they would give m[0][0] = -1; alone the
  // value stays near 0.
  EXPECT_NEAR(childOf(2)->rotation.m[1][0], turned.m[1][0], 1e-5f);
  // The instance carries the type bit of the block it places, so a type test on the instance also
  // answers for its child.
  EXPECT_EQ(g->children.data[0]->typeMask, (1u << kBlockType_Body) | 0x10u);
}

TEST_F(GroupBlockTest, AGroupListingItselfStopsAtTheDepthLimit) {
  // 600 lists instance 601, which places 600 again, so only the depth limit ends the chain.
  Instance(601, 600, 0);
  Group(600, {601});
  GroupBlock* g = AsGroup(Build(600));
  ASSERT_NE(g, nullptr);
  uint32_t levels = 0;
  ContainerBlock* b = g;
  // Follows the single chain down and counts groups and instances alike, since both use up a
  // level. It ends at the first empty slot or null child.
  while (b) {
    ++levels;
    if (GroupBlock* gb = AsGroup(b)) {
      b = gb->children.count ? gb->children.data[0] : nullptr;
    } else {
      b = static_cast<InstanceBlock*>(b)->child;
    }
  }
  EXPECT_EQ(levels, kBlockTreeMaxDepth);
  // Switching builds no further level either.
  Switch(g, kStateOn);
  BlockDefinitionTable_ReleaseInstance(root_);
  // Both pointers are cleared because the tree is already gone and teardown must not meet it
  // again.
  root_ = owner_.root = nullptr;
  // Every nested use of the definition has to be given back, not just the root's, for the count to
  // reach 0.
  EXPECT_EQ(BlockDefinitionTable_Find(600)->useCount, 0);
}

// A group listing itself four times would make some 22,000 blocks within
// the depth limit: the build stops at the block limit and releases cleanly.
TEST_F(GroupBlockTest, AGroupListingItselfOftenStopsAtTheBlockLimit) {
  Group(610, {610, 610, 610, 610});
  GroupBlock* g = AsGroup(Build(610));
  ASSERT_NE(g, nullptr);
  // The count uses its own stack instead of recursion. Null slots are skipped, because children
  // refused at the limit leave their slot empty.
  std::vector<ContainerBlock*> open{g};
  uint32_t blocks = 0;
  while (!open.empty()) {
    ContainerBlock* b = open.back();
    open.pop_back();
    ++blocks;
    if (GroupBlock* gb = AsGroup(b))
      for (uint32_t i = 0; i < gb->children.count; ++i)
        if (gb->children.data[i]) open.push_back(gb->children.data[i]);
  }
  EXPECT_EQ(blocks, kBlockTreeMaxBlocks);
  BlockDefinitionTable_ReleaseInstance(root_);
  root_ = owner_.root = nullptr;
  EXPECT_EQ(BlockDefinitionTable_Find(610)->useCount, 0);
}

TEST_F(GroupBlockTest, WalksVisitFilteredBlocksUntilStopped) {
  Body(702, kBodyDefNoBody);
  Plain(kBlockType_PhysicsParams, 703);
  Group(700, {702, 703, 702});
  GroupBlock* g = AsGroup(Build(700));
  Switch(g, kStateOn);
  g->Attach(nullptr, kGroupGuid);
  struct Counter : BlockVisitor {
    int seen = 0;
    int stopAfter = 100;
    void Visit(ContainerBlock*) override {
      // Raises the base visitor's stop mark on the given visit. The default of 100 is far above
      // the four blocks of this tree, so it never stops a full walk.
      if (++seen == stopAfter) stop = 1;
    }
  };
  BlockFilter bodies;
  bodies.typeMask = 1u << kBlockType_Body;
  bodies.flags = 2;
  Counter all, some, stopped;
  g->Walk(&all, nullptr);
  g->Walk(&some, &bodies);
  stopped.stopAfter = 2;
  g->WalkAll(&stopped, nullptr);
  // The group itself counts: one group, two bodies and one physics block make 4.
  EXPECT_EQ(all.seen, 4);
  EXPECT_EQ(some.seen, 3);  // the group itself, then the two bodies
  EXPECT_EQ(stopped.seen, 2);
}

// ---- event bindings on the block tree -------------------------------------------------

// What the recording calls saw: {group path, event source} per invoke.
std::vector<std::pair<uint64_t, uint64_t>>& GroupBindingRuns() {
  // One list serves all recording calls, so runs would leak into the next test if TearDown did not
  // clear it.
  static std::vector<std::pair<uint64_t, uint64_t>> runs;
  return runs;
}

class GroupBindingRecordCall final : public Action {
 public:
  uint32_t TypeKey() const override { return 0x7E57CA11u; }
  bool Invoke(const ContextTable* c) override {
    // The odd start value makes a read that writes nothing visible, where a 0 would pass for the
    // root path or for no source.
    uint64_t path = 0xDEAD, source = 0xDEAD;
    BindingContext_GetValue(c, kGroupPathKey, &path);
    BindingContext_GetValue(c, kEventSourceKey, &source);
    GroupBindingRuns().push_back({path, source});
    return true;
  }
  void Run(const ContextTable*) override {}
};

// An action that suits the block tree only.
class GroupBindingRecordAction final : public ActionDef {
 public:
  uint32_t TypeKey() const override { return 0x7E57AC71u; }
  // Decides by the table's flags, so a table made for another tree turns this action down.
  bool Test(const ContextTable* c) const override { return (BindingContext_Flags(c) & kBindingTreeBlocks) != 0; }
  Action* Bind(const ContextTable*) const override { return new GroupBindingRecordCall; }
};

class GroupBindingsTest : public BlockTreeTest {
 protected:
  void TearDown() override {
    // The table belongs to the test, and the pointer is null if Table was never called. It is
    // cleared before the base teardown so that nothing there can reach the deleted table.
    ContextTable_Delete(static_cast<ContextTable*>(owner_.valueTable));
    owner_.valueTable = nullptr;
    GroupBindingRuns().clear();
    BlockTreeTest::TearDown();
  }
  // Group 300 over body 302, triggered by 302, with the given pairs.
  GroupBlock* BuildWith(std::initializer_list<EventBindingPair> pairs) {
    Body(302, kBodyDefNoBody);
    GroupDefinition* d = Group(300, {302});
    d->groupFlags |= 1u;
    Array_ReserveInt(d->triggers, 1);
    // Triggers are block ids: an event from 302 passes, one from the group's own id 300 does not.
    Array_Append(d->triggers, 302);
    EXPECT_TRUE(EventBindingList_Reserve(&d->bindings, uint32_t(pairs.size())));
    // Writes straight into the reserved space with no bounds check, so the reserve above must
    // cover all pairs. The bindings have to be on the definition before Build.
    for (const EventBindingPair& p : pairs) d->bindings.pairs[d->bindings.count++] = p;
    GroupBlock* g = AsGroup(Build(300));
    Switch(g, kStateOn);
    g->Attach(nullptr, kGroupGuid);
    return g;
  }
  ContextTable* Table() {
    // Made on first use, so a test can first check how a group behaves without a table.
    if (!owner_.valueTable) owner_.valueTable = BindingContext_Create(kBindingTreeBlocks);
    return static_cast<ContextTable*>(owner_.valueTable);
  }
};

TEST_F(GroupBindingsTest, OnlyThePairsThatSuitTheBlockTreeAreBuiltOnce) {
  auto* source = new EventSourceConditionDef;
  source->sourceId = 302;
  GroupBlock* g = BuildWith({{source, new GroupBindingRecordAction},
                             {nullptr, new FireEventLinksActionDef},  // the component tree's
                             {nullptr, new GroupBindingRecordAction},
                             {nullptr, nullptr}});
  ASSERT_NE(g, nullptr);
  // Four pairs go in and one is dropped, so later pairs move up: the empty pair, fourth in the
  // definition, is bindings[2]. A pair with neither condition nor action is kept.
  EXPECT_EQ(g->bindings.count, 3u);
  EXPECT_EQ(g->bindings[0].check->TypeKey(), kEventSourceCheckType);
  EXPECT_EQ(g->bindings[2].check, nullptr);
  EXPECT_EQ(g->bindings[2].call, nullptr);
  EXPECT_TRUE(g->categoryMask & 1u) << "a group with bindings is selected by category 1";
  g->Attach(nullptr, kGroupGuid);
  EXPECT_EQ(g->bindings.count, 3u) << "attaching again builds nothing more";
}

TEST_F(GroupBindingsTest, EventsOfListedBlocksRunTheBindingsWithTheirSource) {
  auto* source = new EventSourceConditionDef;
  source->sourceId = 302;
  GroupBlock* g = BuildWith({{source, new GroupBindingRecordAction}, {nullptr, new GroupBindingRecordAction}});
  ASSERT_NE(g, nullptr);
  ContainerBlock* body = g->children.data[0];
  ASSERT_NE(body, nullptr);
  GroupBlock_NotifyBindings(g, body);
  GroupBlock_RunBindings(g, nullptr);
  EXPECT_TRUE(GroupBindingRuns().empty()) << "without a value table nothing runs";

  Table();
  using Run = std::pair<uint64_t, uint64_t>;
  GroupBlock_NotifyBindings(g, body);
  GroupBlock_NotifyBindings(g, g);  // the group's own id is not in its trigger list
  // The one event from the body runs both pairs, the first because its source matches 302, the
  // second because it has no condition. The group is the root, hence path 0.
  EXPECT_EQ(GroupBindingRuns(), (std::vector<Run>{{0, 302}, {0, 302}}));
  // Starts at 1 so that the 0 checked below must really have been read from the table.
  uint64_t left = 1;
  ASSERT_TRUE(BindingContext_GetValue(Table(), kEventSourceKey, &left));
  EXPECT_EQ(left, 0u) << "the source goes back to 0 after the run";
  GroupBindingRuns().clear();
  // A direct run does not go through the trigger list and sets no source, so the condition on 302
  // fails.
  GroupBlock_RunBindings(g, Table());
  EXPECT_EQ(GroupBindingRuns(), (std::vector<Run>{{0, 0}})) << "only the pair without a condition";
}

TEST_F(GroupBindingsTest, TheBlocksAnswerTheTreeTheBindingsAddress) {
  auto* state = new StateConditionDef(kGroupStateConditionType);
  state->words[1] = kStateOn;
  GroupBlock* g = BuildWith({{state, new GroupBindingRecordAction}});
  ASSERT_NE(g, nullptr);
  ContainerBlock* body = g->children.data[0];
  ContainerBlockTree* tree = ContainerBlockTree_Get();
  EXPECT_EQ(tree, ContainerBlockTree_Blocks());
  EXPECT_EQ(tree->ObjectRoot(kGroupGuid), g);
  EXPECT_EQ(tree->ObjectRoot(999), nullptr);
  EXPECT_EQ(tree->ObjectRoot(kGroupGuid + 1), nullptr);
  EXPECT_EQ(tree->FindByPath(g, PathId_ToCode(body->path)), body);
  EXPECT_EQ(tree->GroupFindById(g, 302), body);
  EXPECT_EQ(tree->GroupState(g), &g->state);
  // The answer is null for a block that is not a group, so callers have to check before reading
  // the state.
  EXPECT_EQ(tree->GroupState(body), nullptr);
  EXPECT_EQ(tree->GroupChild(g, 0), body);
  EXPECT_EQ(tree->GroupChild(g, 1), nullptr);
  EXPECT_EQ(tree->BlockFlags(body), body->flags);
  const Vec3 at{1, 2, 3};
  body->SetTransform(at, Matrix3_Identity());
  Vec3 p{0, 0, 0};
  Matrix3 r;
  ASSERT_TRUE(tree->WorldTransform(body, &p, &r));
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.z, 3.0f);
  // A group-state check of the block tree finds the group through its
  // object's GUID: it fires on the change into the target, once.
  ASSERT_TRUE(BindingContext_SetValue(Table(), kObjectGuidKey, kGroupGuid));
  GroupBlock_RunBindings(g, Table());
  GroupBlock_RunBindings(g, Table());
  EXPECT_EQ(GroupBindingRuns().size(), 1u);
  Switch(g, kStateOff);
  // This run shows the check another state and records nothing itself. The next run then meets a
  // fresh change into kStateOn, which brings the total to 2.
  GroupBlock_RunBindings(g, Table());
  Switch(g, kStateOn);
  GroupBlock_RunBindings(g, Table());
  EXPECT_EQ(GroupBindingRuns().size(), 2u);
}

}  // namespace
