// The runtime component tree: construction and path ids, lookups, state
// application with masks and dirty marks, events climbing to parents, the
// writers, and the leaf components.
#include <cmath>
#include <cstring>

#include "entity/containers/blocks/container_block.h"
#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/tests/component_test_support.h"
#include "foundation/text/log_hook.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"

namespace {

// A state value distinct in use from kStateOn and kStateOff: RecordingBinding passes it to its
// state call, and the mark test puts it between two kStateOn values to show that a mark overwrites
// it as well.
constexpr uint32_t kTreeOpen = 0x4F50454Eu;

// Collects the components a visit or listener hands over.
class Collect : public ComponentVisitor {
 public:
  // Keeps the pointers in call order and owns none of them. The joint test relies on that order,
  // and the pointers are good only while the component tree lives.
  void Visit(ContainerComponent* c) override { seen.push_back(c); }
  std::vector<ContainerComponent*> seen;
};

// Copies the bytes instead of casting the pointer, so an offset need not be aligned for a float.
// There is no bounds check: the tests assert the size of the byte vector before they read from it.
float ReadF32(const std::vector<uint8_t>& b, size_t at) {
  float f;
  std::memcpy(&f, b.data() + at, 4);
  return f;
}
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// A child's path id is its position plus one, whether or not its neighbours could be made.
// Position 2 (definition 3) gets path 3 even though position 1 stays empty, so adding or losing
// one component never shifts the path ids of the others.
TEST_F(ComponentTreeTest, ChildrenCountEveryPositionAndCodesFindThem) {
  RegisterDefinition(kBlockType_Health, 1);
  RegisterDefinition(kBlockType_Sound, 2);  // no component
  RegisterDefinition(kBlockType_Volume, 3);
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {1, 2, 3, 0, 99}); });
  ASSERT_TRUE(Build(10));
  ComponentGroup* g = Group(0);
  ASSERT_NE(g, nullptr);
  // Five ids were listed and two components were made. The count still covers the empty places, so
  // code that walks the children has to test each pointer for null.
  ASSERT_EQ(g->children.count, 5u);
  EXPECT_EQ(g->children[0]->pathId, 1);
  EXPECT_EQ(g->children[1], nullptr);
  EXPECT_EQ(g->children[2]->pathId, 3);
  EXPECT_EQ(g->children[3], nullptr);  // id 0
  EXPECT_EQ(g->children[4], nullptr);  // not registered
  // A code is the path moved up to the top of the 32-bit word, first position in the highest byte.
  // Path 3 therefore becomes 0x03000000, and FindChild and Component_FindByPathId must agree on
  // the same component.
  EXPECT_EQ(root->FindChild(0x03000000u), g->children[2]);
  EXPECT_EQ(Component_FindByPathId(root, 3), g->children[2]);
  EXPECT_EQ(root->FindChild(0x02000000u), nullptr);
  // Position 6 of a group with five places: past the end answers null, as does the empty place 2
  // above.
  EXPECT_EQ(root->FindChild(0x06000000u), nullptr);
  EXPECT_EQ(root->FindChild(0x03010000u), nullptr);  // below a leaf
  EXPECT_EQ(Component_FindGroup(root, 3), nullptr);   // a volume, not a group
  EXPECT_EQ(attach.healthCount, 1u);
  EXPECT_EQ(attach.savedValueCount, 1u);  // the health; the volume counts nothing
}

TEST_F(ComponentTreeTest, PathsThatDoNotFitAreMinusOne) {
  RegisterDefinition(kBlockType_Volume, 3);
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {3}); });
  // The tree is made and attached by hand, since the root needs a path of its own before Attach
  // runs. 0x01020304 already fills all four bytes, so the child has no byte left for its position
  // and gets -1.
  root = BlockDefinition_CreateComponent(BlockDefinitionTable_Find(10), &owner, 0);
  ASSERT_NE(root, nullptr);
  root->pathId = 0x01020304;
  root->Attach(nullptr, &attach);
  EXPECT_EQ(Component_AsGroup(root)->children[0]->pathId, -1);
  // The child path is the parent shifted by 8 bits plus the index plus one: 0xFFFFFF00 + 255 =
  // 0xFFFFFFFF. This path fits in four bytes, yet as a signed number it equals -1, the value for
  // paths that do not fit.
  EXPECT_EQ(PathId_Child(0xFFFFFF, 254), int32_t(0xFFFFFFFFu));
  EXPECT_EQ(PathId_Child(0x10203, 254), 0x010203FF);
  // Index 255 would need the byte value 256, so it is refused even though the parent path is
  // short. 254 is the last usable index, as the line above shows with its final byte FF.
  EXPECT_EQ(PathId_Child(1, 255), -1);
  // The path's highest used byte moves to the top of the word, here by 16 bits. The root's 0 has
  // no byte to move and stays 0, and -1 keeps all its bits set.
  EXPECT_EQ(PathId_ToCode(0x0102), 0x01020000u);
  EXPECT_EQ(PathId_ToCode(0), 0u);
  EXPECT_EQ(PathId_ToCode(-1), 0xFFFFFFFFu);
}

TEST_F(ComponentTreeTest, GroupsNestedFromDataStopAtTheDepthBound) {
  Load([](ChunkBuilder& b) { GroupChunk(b, 30, {30}); });  // contains itself
  std::vector<std::string> lines;
  // The hook is given a lambda without captures, which cannot see the local vector. The static
  // pointer is its way to reach it, and it is set again on each run because the vector is a new
  // one.
  static std::vector<std::string>* sink;
  sink = &lines;
  LogHook_Install([](const char* s) { sink->push_back(s); });
  ASSERT_TRUE(Build(30));
  // Taken out while the vector still exists. A line logged after the test's end would otherwise be
  // pushed through a pointer to a dead local.
  LogHook_Install(nullptr);
  uint32_t depth = 0;
  // Follows the first child downwards and counts the groups that have at least one child place.
  // The walk ends at a component that is no group or at a group without places, so it also ends on
  // the tree that was cut off.
  for (ComponentGroup* g = Component_AsGroup(root); g && g->children.count;
       g = Component_AsGroup(g->children[0]))
    ++depth;
  EXPECT_EQ(depth, kComponentDepthLimit);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("deeper"), std::string::npos);
}

// Listed three times over, a self-listing group is cut at the component
// limit, its further children left empty in their places.
TEST_F(ComponentTreeTest, GroupsListingThemselvesOftenStopAtTheComponentLimit) {
  // With three self-references per group the tree would grow 3, 9, 27 and so on per level. The
  // depth bound alone would still allow a huge tree, so a second limit on the number of components
  // has to stop it.
  Load([](ChunkBuilder& b) { GroupChunk(b, 31, {31, 31, 31}); });
  std::vector<std::string> lines;
  static std::vector<std::string>* sink;
  sink = &lines;
  LogHook_Install([](const char* s) { sink->push_back(s); });
  ASSERT_TRUE(Build(31));
  LogHook_Install(nullptr);
  uint32_t made = 0;
  // An explicit stack visits all groups without recursion. The root is put on it but not added to
  // the count, so the number compared with the limit is that of the components below the root.
  std::vector<ComponentGroup*> open{Component_AsGroup(root)};
  while (!open.empty()) {
    ComponentGroup* g = open.back();
    open.pop_back();
    for (uint32_t k = 0; k < g->children.count; ++k) {
      // Places refused by the limit are still part of the count of children, but hold null.
      if (!g->children[k]) continue;
      ++made;
      if (ComponentGroup* c = Component_AsGroup(g->children[k])) open.push_back(c);
    }
  }
  EXPECT_EQ(made, kComponentTreeMaxComponents);
  uint32_t limitLines = 0;
  for (const std::string& l : lines) limitLines += l.find("more than") != std::string::npos;
  // Many children are refused once the limit is reached, but the log gets one line about it for
  // the whole build.
  EXPECT_EQ(limitLines, 1u);
}

// The tree is 10 {11 {12, health}, health}. That gives the paths 0 for top, 1 for a, 0x0101 for b,
// and 0x0102 and 2 for the two healths.
TEST_F(ComponentTreeTest, GroupReferencesFindGroupsOrTheirParents) {
  RegisterDefinition(kBlockType_Health, 1);
  Load([](ChunkBuilder& b) { GroupChunk(b, 12, {}); });
  Load([](ChunkBuilder& b) { GroupChunk(b, 11, {12, 1}); });
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {11, 1}); });
  ASSERT_TRUE(Build(10));
  ComponentGroup* top = Group(0);
  ComponentGroup* a = Group(1);
  ComponentGroup* b = Group(0x0101);
  ASSERT_TRUE(top && a && b);
  // A reference to a group gives that group; otherwise its last byte is dropped once and the
  // parent has to be a group. 0x0102 is a health, so it gives path 1, a. 0x0109 does not exist and
  // gives a too. 0x0201 leads to path 2, a health, and so to null: there is no second step up. A
  // last byte of 0 names the parent directly, as 0x010100 does for b.
  const struct {
    int32_t reference;
    ComponentGroup* expected;
  } cases[] = {
      {-1, nullptr}, {0, top},       {0x100, a},  {0x01, a},     {0x02, top},
      {0x03, top},   {0x0101, b},    {0x0102, a}, {0x0109, a},   {0x0201, nullptr},
      {0x010100, b}, {0x7F01, nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Component_FindGroupByRef(root, c.reference), c.expected) << std::hex << c.reference;
  // This search goes by definition id, not by path, includes the starting group itself, and may
  // answer a leaf. Id 1 occurs twice in the tree, at 0x0102 and at 2, and the first one met wins.
  EXPECT_EQ(ComponentGroup_FindById(top, 12), b);
  EXPECT_EQ(ComponentGroup_FindById(top, 1), a->children[1]);  // depth first: inside the first child
  EXPECT_EQ(ComponentGroup_FindById(top, 10), top);
  EXPECT_EQ(ComponentGroup_FindById(top, 77), nullptr);
}

// A root with one binding that records its group through the state call.
void RecordingBinding(ChunkBuilder& b) {
  // Writes exactly one binding. Each time it runs, ops.states gains an entry with the path of the
  // group it belongs to, which is how the tests below see which groups were evaluated and in what
  // order. The writes follow the order in which the loader reads, so they cannot be swapped.
  BindingWriter_List(b, 1);
  b.U32(1);
  BindingWriter_NullRef(b);
  BindingWriter_SetState(b, {kTreeOpen}, true);
}

TEST_F(ComponentTreeTest, AllOffRestsTheChildrenDropsTheirMasksAndMarksTheGroupDirty) {
  RegisterDefinition(kBlockType_Volume, 3);
  RegisterDefinition<BodyDefinition>(kBlockType_Body, 4);
  Load([](ChunkBuilder& b) { GroupChunk(b, 11, {4}); });
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {11, 3}, &RecordingBinding); });
  ASSERT_TRUE(Build(10));
  ComponentGroup* top = Group(0);
  ASSERT_EQ(top->bindings.count, 1u);
  EXPECT_EQ(top->categoryMask, 1u);
  // The answer is true when the state changed something. The call at the end of this test repeats
  // the same state and gets false.
  EXPECT_TRUE(top->ApplyState(Vector({kStateOn}), nullptr, 0));
  // With the children on, bits 1 and 19 are merged into the group's mask next to bit 3. After all
  // off further down, bit 3 alone is left: the children's share goes when they come to rest.
  EXPECT_EQ(top->typeMask, (1u << 3) | (1u << 1) | (1u << 19));
  EXPECT_FALSE(Group(1)->flags & kComponentAtRest);
  ASSERT_EQ(owner.dirty.count, 1);
  // Runs the dirty groups and empties the list. The records are cleared next, so that what follows
  // counts nothing from switching on.
  ComponentOwner_EvaluateDirty(&owner, owner.context);
  EXPECT_EQ(owner.dirty.count, 0);
  ops.states.clear();
  ops.deferred.clear();

  Collect listener;
  // The four components heard are group 10, group 11 with the body inside it, and the volume.
  EXPECT_TRUE(top->ApplyState(Vector({kStateOff}), &listener, 0));
  EXPECT_TRUE(Group(1)->flags & kComponentAtRest);
  EXPECT_TRUE(Component_FindByPathId(root, 0x0101)->flags & kComponentAtRest);
  EXPECT_EQ(top->typeMask, 1u << 3);
  EXPECT_EQ(top->categoryMask, 1u);
  EXPECT_EQ(listener.seen.size(), 4u);  // every component hears the change
  ASSERT_FALSE(ops.deferred.empty());  // a set: one entry however often
  for (uint32_t guid : ops.deferred) EXPECT_EQ(guid, kTestGuid);
  ComponentOwner_EvaluateDirty(&owner, owner.context);
  ASSERT_EQ(ops.states.size(), 1u);
  EXPECT_EQ(ops.states[0].path, 0);
  // Nothing changes: nothing is marked.
  EXPECT_FALSE(top->ApplyState(Vector({kStateOff}), nullptr, 0));
  EXPECT_EQ(owner.dirty.count, 0);
}

TEST_F(ComponentTreeTest, DirtyGroupsRunInPathOrderAndParentsAreMarkedToo) {
  // Child groups accept marks from their parent (group flag 0); the parent
  // passes them on (flag 1).
  Load([](ChunkBuilder& b) { GroupChunk(b, 12, {}, &RecordingBinding, {}, 1); });
  Load([](ChunkBuilder& b) { GroupChunk(b, 11, {12}, &RecordingBinding, {}, 1); });
  // Definition 12 is used twice and makes two separate components, at 0x0101 and at 2. The last
  // argument holds the group flags as bits: 1 is flag 0 and 2 is flag 1, so the root passes marks
  // on but does not accept them from a parent.
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {11, 12}, &RecordingBinding, {}, 2); });
  ASSERT_TRUE(Build(10));
  // A change deep down marks its ancestors.
  EXPECT_TRUE(Group(0x0101)->ApplyState(Vector({kStateOn}), nullptr, 0));
  ComponentOwner_EvaluateDirty(&owner, owner.context);
  // The mark started at the deepest group, but evaluation goes from the root down by path: 0, 1,
  // 0x0101. The group at path 2 is a sibling and no ancestor, so it does not run.
  ASSERT_EQ(ops.states.size(), 3u);
  EXPECT_EQ(ops.states[0].path, 0);
  EXPECT_EQ(ops.states[1].path, 1);
  EXPECT_EQ(ops.states[2].path, 0x0101);
  ops.states.clear();
  // The root's own change reaches the children that accept it.
  EXPECT_TRUE(ComponentOwner_MarkDirty(&owner, root, true, true));
  ComponentOwner_EvaluateDirty(&owner, owner.context);
  // Group 0x0101 is missing this time. Its parent at path 1 has the flag to accept marks but not
  // the one to pass them on, so the root's mark ends at its direct children.
  ASSERT_EQ(ops.states.size(), 3u);
  EXPECT_EQ(ops.states[1].path, 1);
  EXPECT_EQ(ops.states[2].path, 2);
}

TEST_F(ComponentTreeTest, EventsRunTheTriggeredBindingsAndClimbWhileParentsLetThem) {
  auto withTrigger = [](uint32_t id, uint32_t child, bool trigger) {
    // The arguments are captured by copy because the returned lambda is called after this one has
    // finished. References to its parameters would no longer be valid then.
    return [=](ChunkBuilder& b) {
      if (trigger)
        GroupChunk(b, id, {child}, &RecordingBinding, {77});
      else
        GroupChunk(b, id, {child}, &RecordingBinding);
    };
  };
  RegisterDefinition(kBlockType_Volume, 3);
  Load(withTrigger(12, 3, true));
  Load(withTrigger(11, 12, false));
  Load(withTrigger(10, 11, true));
  ASSERT_TRUE(Build(10));
  ComponentGroup* middle = Group(1);
  // The middle group lists no event, yet it carries the climbing flag. The event fired two levels
  // down has to pass through it to reach the root.
  EXPECT_TRUE(middle->flags & kComponentEventsClimb);  // from its parent
  // The event is handled at the group it was fired on first and then moves towards the root, so
  // 0x0101 is recorded before 0.
  Component_FireEvent(Group(0x0101), 77);
  // The innermost and the root ran (the middle one does not list 77).
  ASSERT_EQ(ops.states.size(), 2u);
  EXPECT_EQ(ops.states[0].path, 0x0101);
  EXPECT_EQ(ops.states[1].path, 0);
  // Starts at 1 so that the 0 checked below must have been written by the lookup and is not just
  // the variable's own start value.
  uint64_t source = 1;
  ASSERT_TRUE(BindingContext_GetValue(owner.context, kEventSourceKey, &source));
  EXPECT_EQ(source, 0u);  // back to 0 after the event
  ops.states.clear();
  // No group lists 78, so the event climbs without running a single binding.
  Component_FireEvent(Group(0x0101), 78);
  EXPECT_TRUE(ops.states.empty());
}

TEST_F(ComponentTreeTest, AnEventStopsBelowAParentThatDoesNotLetItClimb) {
  Load([](ChunkBuilder& b) { GroupChunk(b, 11, {}, &RecordingBinding, {77}); });
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {11}, &RecordingBinding); });
  ASSERT_TRUE(Build(10));
  // The group's own binding runs, then the event goes no further. The root has a binding of the
  // same kind, so a wrongly evaluated root would show up as a second entry with path 0.
  Component_FireEvent(Group(1), 77);
  ASSERT_EQ(ops.states.size(), 1u);
  EXPECT_EQ(ops.states[0].path, 1);
}

TEST_F(ComponentTreeTest, MarkAppliesAllOffOnlyOnce) {
  RegisterDefinition(kBlockType_Volume, 3);
  // The last argument is the number of state channels. Three are used so the test can tell a mark
  // that turns off all channels from one that touches just the first.
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {3}, nullptr, {}, 0, 3); });
  ASSERT_TRUE(Build(10));
  ComponentGroup* g = Group(0);
  g->ApplyState(Vector({kStateOn, kTreeOpen, kStateOn}), nullptr, 0);
  g->Mark();
  EXPECT_TRUE(g->flags & kComponentMarked);
  EXPECT_EQ(g->state.count, 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(g->state.values[i], kStateOff);
  // A marked group still accepts new states. Switching it on again sets up the check that the
  // second Mark leaves it on.
  g->ApplyState(Vector({kStateOn}), nullptr, 0);
  g->Mark();
  EXPECT_EQ(g->state.values[0], kStateOn);  // the second mark changed nothing
  EXPECT_FALSE(g->flags & kComponentAtRest);
  MemoryWriter w;
  // The mark is remembered apart from the state: the group is on again, but it is still written.
  // The record is just the path in four bytes, here 0 for the root.
  root->WriteMarked(&w.writer);
  EXPECT_EQ(w.writer.count, 1u);
  EXPECT_EQ(w.Bytes(), std::vector<uint8_t>({0, 0, 0, 0}));
}

TEST_F(ComponentTreeTest, LockedStatesAreWrittenOnlyForTheLockedChannels) {
  Load([](ChunkBuilder& b) { GroupChunk(b, 11, {}, nullptr, {}, 0, 3); });
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {11}); });
  ASSERT_TRUE(Build(10));
  ComponentGroup* g = Group(1);
  // Set directly and not through ApplyState, so that each channel holds a recognisable value for
  // the comparison below.
  g->state = Vector({0x10, 0x20, 0x30});
  const struct {
    uint32_t mask;
    std::vector<uint32_t> values;  // empty: nothing written
  } cases[] = {
      {0, {}},
      {0x8000u, {}},
      {0x80000000u, {}},
      {0x1u, {0x10, 0, 0}},
      {0x40000u | kStateLockWide, {0, 0, 0x30}},
      {0x20u, {0, 0, 0}},  // channel 5 is past the count
  };
  for (const auto& c : cases) {
    g->lockMask = c.mask;
    MemoryWriter w;
    // Written from the root to show that the writer goes down into the children. The root has no
    // lock of its own and adds no record.
    root->WriteStates(&w.writer);
    const std::vector<uint8_t> bytes = w.Bytes();
    if (c.values.empty()) {
      EXPECT_EQ(w.writer.count, 0u) << std::hex << c.mask;
      continue;
    }
    // One record is the path, the lock mask and eight values of four bytes: 4 + 4 + 32 = 40. The
    // eight places are always there, and channels that are not locked or not present hold 0.
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(ReadU32(bytes, 0), 1u);
    EXPECT_EQ(ReadU32(bytes, 4), c.mask);
    for (uint32_t k = 0; k < 8; ++k)
      EXPECT_EQ(ReadU32(bytes, 8 + 4 * k), k < c.values.size() ? c.values[k] : 0u) << std::hex << c.mask << " " << k;
  }
}

TEST_F(ComponentTreeTest, TransformsAreCollectedUpToTheRoomLeft) {
  RegisterDefinition<BodyDefinition>(kBlockType_Body, 4);
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {4, 4}); });
  ASSERT_TRUE(Build(10));
  ComponentGroup* g = Group(0);
  EXPECT_TRUE(g->CaptureTransform(nullptr));
  // Capturing is done once; a second call keeps the record that is there and answers false.
  EXPECT_FALSE(g->CaptureTransform(nullptr));  // already there
  g->transform->position = Vec3{5, -50, 500};
  EXPECT_TRUE(g->children[1]->CaptureTransform(nullptr));
  TransformSnapshot snaps[3] = {};
  TransformSnapshot* cursor = snaps;
  // The cursor and the room left are both changed by the walk. Two components hold a record, but
  // with room for one the walk stops after the first and never writes past the array.
  uint32_t remaining = 1;
  root->CollectTransforms(&cursor, &remaining);
  EXPECT_EQ(cursor, snaps + 1);
  // Both have to be set again before the second walk, because the first one moved them. Room for 3
  // less 2 records leaves 1.
  remaining = 3;
  cursor = snaps;
  root->CollectTransforms(&cursor, &remaining);
  EXPECT_EQ(remaining, 1u);
  EXPECT_EQ(snaps[0].pathId, 0);
  EXPECT_EQ(snaps[1].pathId, 2);
  // The box lists the smallest and largest value for each axis in turn, here 0 to 10. From (5,
  // -50, 500) x stays 5, y is raised to 0 and z is lowered to 10.
  root->ClampPosition(ComponentBox{{0, 10, 0, 10, 0, 10}});
  EXPECT_EQ(g->transform->position.x, 5.0f);
  EXPECT_EQ(g->transform->position.y, 0.0f);
  EXPECT_EQ(g->transform->position.z, 10.0f);
  // A body without a record of its own answers from its group's.
  Vec3 p{};
  ASSERT_TRUE(g->children[0]->GetPosition(&p));
  EXPECT_EQ(p.z, 10.0f);
  MemoryWriter w;
  root->WriteTransforms(&w.writer);
  // Bodies that merely borrow the group's record are not written: the records are those of the
  // group and of its second child.
  EXPECT_EQ(w.writer.count, 2u);
  EXPECT_EQ(w.Bytes().size(), 2u * 32u);
  // With all records gone the first body has neither its own nor its group's to answer from, so
  // the position is refused.
  root->FreeTransforms();
  EXPECT_FALSE(g->children[0]->GetPosition(&p));
}

TEST_F(ComponentTreeTest, NavigationBlockingFollowsRestAndIsReleasedWithTheComponent) {
  // The added flag makes this body block navigation while it is on. The call is recorded as a pair
  // of path and whether it blocks or releases.
  RegisterDefinition<BodyDefinition>(kBlockType_Body, 4, [](BodyDefinition* d) { d->bodyFlags |= 0x10000u; });
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {4}); });
  ASSERT_TRUE(Build(10));
  Group(0)->ApplyState(Vector({kStateOn}), nullptr, 0);
  ContainerComponent* body = Component_FindByPathId(root, 1);
  EXPECT_TRUE(body->flags & kComponentNavBlocking);
  // Applying the same state again must not block a second time; the expected list below has no
  // repeated entry for it.
  Group(0)->ApplyState(Vector({kStateOn}), nullptr, 0);
  Group(0)->ApplyState(Vector({kStateOff}), nullptr, 0);
  EXPECT_FALSE(body->flags & kComponentNavBlocking);
  Group(0)->ApplyState(Vector({kStateOn}), nullptr, 0);
  // The component is left blocking on purpose, so deleting the tree has to release it. That is the
  // last {1, false} in the expected list.
  ContainerComponent_Delete(root);
  root = nullptr;
  const std::vector<std::pair<int32_t, bool>> expected = {{1, true}, {1, false}, {1, true}, {1, false}};
  EXPECT_EQ(ops.navCalls, expected);
}

#include "entity/containers/blocks/body_block.h"

TEST_F(ComponentTreeTest, APlacedBodyThatCollectsItsLinksAsksItsComponentToBlockAgain) {
  // Blocking again needs three things at once: the flag 0x10000, the flag 0x8000000 that makes the
  // block collect its links, and a component that is not at rest. The second and third row each
  // take one of them away.
  const struct {
    uint32_t bodyFlags;
    uint32_t state;
    bool asks;
  } cases[] = {
      {0x10000u | 0x8000000u | kBodyDefNoBody, kStateOn, true},   // options A and C
      {0x10000u | kBodyDefNoBody, kStateOn, false},               // A alone collects nothing
      {0x10000u | 0x8000000u | kBodyDefNoBody, kStateOff, false},  // a component at rest blocks nothing
  };
  uint32_t id = 40;
  for (const auto& c : cases) {
    BodyDefinition* d = RegisterDefinition<BodyDefinition>(kBlockType_Body, id,
                                                           [&](BodyDefinition* b) { b->bodyFlags = c.bodyFlags; });
    Load([&](ChunkBuilder& b) { GroupChunk(b, id + 1, {id}); });
    // A new tree is built each round, so the one from the round before is deleted first.
    ContainerComponent_Delete(root);
    ASSERT_TRUE(Build(id + 1));
    Group(0)->ApplyState(Vector({c.state}), nullptr, 0);
    // Gives the block a way to its component through the installed operations. It is reset at the
    // end of the round, before the next round deletes this tree.
    ops.componentRoot = root;
    // Switching the component on has already recorded a blocking call. Clearing the list here
    // leaves only what SetTransform causes.
    ops.navCalls.clear();
    BlockOwner blocks;
    BodyBlock block(d, &blocks);
    // Path and guid have to match the component's, since they are what ties this separately made
    // block to it.
    block.path = 1;
    block.objectGuid = kTestGuid;
    block.SetTransform(Vec3{1, 0, 0}, Matrix3_Identity());
    EXPECT_EQ(!ops.navCalls.empty(), c.asks) << std::hex << c.bodyFlags << " state " << c.state;
    if (c.asks) {
      EXPECT_EQ(ops.navCalls.back(), (std::pair<int32_t, bool>{1, true}));
    }
    ops.componentRoot = nullptr;
    // Each round uses two ids, one for the body and the next for its group: 40 and 41, then 42 and
    // 43.
    id += 2;
  }
}

// ---- leaves ----

TEST_F(ComponentTreeTest, HealthPercentsAndClamping) {
  const struct {
    float initial, maximum, set, percent, clamped;
  } cases[] = {
      {0, 0, 30, 100.0f, 0},       // a maximum of 0 is always full
      {200, 200, 25, 12.5f, 25},   //
      {200, 200, 250, 100.0f, 200},  // a loaded value above the maximum
      {50, 200, -5, 0.0f, 0},
  };
  uint32_t id = 40;
  for (const auto& c : cases) {
    HealthDefinition* d = RegisterDefinition<HealthDefinition>(kBlockType_Health, ++id, [&](HealthDefinition* h) {
      h->initialHealth = c.initial;
      h->maximumHealth = c.maximum;
    });
    ContainerComponent* made = BlockDefinition_CreateComponent(d, &owner, 0);
    ASSERT_NE(made, nullptr);
    HealthComponent* h = static_cast<HealthComponent*>(made);
    // The start value is capped by the maximum at creation, so the case 50 of 200 begins at 50 and
    // the case 0 of 0 at 0.
    EXPECT_EQ(h->health, c.initial < c.maximum ? c.initial : c.maximum);
    h->health = c.set;
    // Before the clamp the percentage is read just for values in range, such as 25 / 200 = 12.5.
    // The value 250 is read after the clamp has made it 200, which gives 100.
    if (c.set >= 0 && c.set <= c.maximum) {
      EXPECT_FLOAT_EQ(HealthComponent_GetPercent(h), c.percent) << c.set;
    }
    HealthComponent_Clamp(h);
    EXPECT_EQ(h->health, c.clamped);
    if (c.set > c.maximum && c.maximum > 0) {
      EXPECT_FLOAT_EQ(HealthComponent_GetPercent(h), c.percent);
    }
    // This component was never put into the fixture's tree, so the test deletes it itself.
    ContainerComponent_Delete(made);
  }
}

TEST_F(ComponentTreeTest, LeavesWriteTheirValueOnlyWhenItDiffers) {
  RegisterDefinition<HealthDefinition>(kBlockType_Health, 1, [](HealthDefinition* h) {
    h->initialHealth = 80;
    h->maximumHealth = 100;
  });
  RegisterDefinition(kBlockType_SimpleJoint, 2);  // default 0.0
  RegisterDefinition(kBlockType_Volume, 3);
  RegisterDefinition<BodyDefinition>(kBlockType_Body, 4, [](BodyDefinition* d) { d->bodyFlags = 0x20000u; });
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {1, 2, 3, 4}); });
  ASSERT_TRUE(Build(10));
  // Health, joint and body can each save a value, so 3. The volume has none and is not counted.
  EXPECT_EQ(attach.savedValueCount, 3u);
  EXPECT_EQ(owner.joints.count, 1);
  ComponentGroup* g = Group(0);
  {
    MemoryWriter w;
    // All values are still the ones the components began with, so no record is written and loading
    // would give the same state.
    root->WriteValues(&w.writer);
    EXPECT_EQ(w.writer.count, 0u);
  }
  static_cast<HealthComponent*>(g->children[0])->health = 60;
  auto* joint = static_cast<SimpleJointComponent*>(g->children[1]);
  joint->Bind(nullptr);  // no block, no constraint
  EXPECT_EQ(joint->value, -1.0f);
  static_cast<BodyComponent*>(g->children[3])->keptValue = 0.25f;
  MemoryWriter w;
  root->WriteValues(&w.writer);
  const std::vector<uint8_t> bytes = w.Bytes();
  // Each record is a path and a float, 8 bytes, so three records take 24. The paths run 1, 2, 4:
  // the volume at 3 leaves a gap, and a reader must go by the path and not by the record's index.
  ASSERT_EQ(w.writer.count, 3u);
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(ReadU32(bytes, 0), 1u);
  EXPECT_EQ(ReadF32(bytes, 4), 60.0f);
  EXPECT_EQ(ReadU32(bytes, 8), 2u);
  EXPECT_EQ(ReadF32(bytes, 12), -1.0f);
  EXPECT_EQ(ReadU32(bytes, 16), 4u);
  EXPECT_EQ(ReadF32(bytes, 20), 0.25f);
  // The volume answers nothing in any writer.
  ContainerComponent* volume = g->children[2];
  MemoryWriter none;
  volume->WriteTransforms(&none.writer);
  volume->WriteValues(&none.writer);
  volume->WriteMarked(&none.writer);
  volume->WriteStates(&none.writer);
  volume->WriteDriverPoses(&none.writer);
  EXPECT_EQ(none.writer.count, 0u);
  EXPECT_TRUE(none.Bytes().empty());
}

TEST_F(ComponentTreeTest, BodiesKeepTheAnimationValueOnlyWhenTheirFlagsSaySo) {
  // 0x20000 is enough by itself. 0x800040 keeps the value only with an animation key other than 0,
  // and adding 0x10 cancels it. 0x40 without 0x800000 does not keep it, even with a key.
  const struct {
    uint32_t flags, animationKey;
    bool keeps;
  } cases[] = {
      {0x20000u, 0, true},    {0x800040u, 5, true}, {0x800050u, 5, false},
      {0x800040u, 0, false},  {0x000040u, 5, false}, {0x8000u, 5, false},
  };
  for (const auto& c : cases) {
    BodyDefinition d;
    d.typeId = kBlockType_Body;
    d.bodyFlags = c.flags;
    d.animationKey = c.animationKey;
    EXPECT_EQ(BodyComponent_KeepsValue(&d), c.keeps) << std::hex << c.flags;
  }
}

TEST_F(ComponentTreeTest, JointsLeaveTheJointMapWhenDestroyed) {
  RegisterDefinition(kBlockType_Joint, 2);
  RegisterDefinition(kBlockType_SimpleJoint, 3);
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {2, 3}); });
  ASSERT_TRUE(Build(10));
  Collect visit;
  ComponentOwner_VisitJoints(&owner, &visit);
  ASSERT_EQ(visit.seen.size(), 2u);
  EXPECT_EQ(visit.seen[0]->pathId, 1);
  EXPECT_EQ(visit.seen[1]->pathId, 2);
  // Another component under a taken id is refused.
  auto* second = static_cast<JointComponentBase*>(Group(0)->children[1]);
  // The map is keyed by path id. Renaming this joint to 1 makes it clash with the joint already
  // there, which must not be replaced.
  second->pathId = 1;
  EXPECT_FALSE(ComponentOwner_AddJoint(&owner, second));
  // The real id is restored before the tree is deleted, so the joint matches its own entry again.
  // Adding a joint that already holds its id is accepted and is no clash.
  second->pathId = 2;
  EXPECT_TRUE(ComponentOwner_AddJoint(&owner, second));
  ContainerComponent_Delete(root);
  root = nullptr;
  EXPECT_EQ(owner.joints.count, 0);
}

}  // namespace

namespace {

// A block tree whose every block answers the same constraint.
class JointBlocks : public ContainerBlockTree {
 public:
  // The block is ignored, so any block will do in the test. The view is filled in even when the
  // answer is false; a caller has to go by the return value.
  bool JointView(ContainerBlock*, ContainerJointView* out) override {
    *out = view;
    return present;
  }
  ContainerJointView view;
  bool present = true;
};

TEST_F(ComponentTreeTest, JointsBindTheirBlocksConstraint) {
  RegisterDefinition(kBlockType_Joint, 2);
  RegisterDefinition(kBlockType_SimpleJoint, 3);
  Load([](ChunkBuilder& b) { GroupChunk(b, 10, {2, 3}); });
  ASSERT_TRUE(Build(10));
  auto* joint = static_cast<JointComponent*>(Group(0)->children[0]);
  auto* simple = static_cast<SimpleJointComponent*>(Group(0)->children[1]);
  JointBlocks blocks;
  ContainerBlockTree_Install(&blocks);
  ContainerBlock block(nullptr, nullptr);
  // The value is taken only when there is a constraint with a record whose flag 2 is set. Flag 1
  // is not enough, and every other row gives -1, the value for no joint.
  const struct {
    bool present, hasRecord;
    uint32_t recordFlags;
    float expected;
  } cases[] = {
      {false, false, 0, -1.0f}, {true, false, 0, -1.0f}, {true, true, 1, -1.0f}, {true, true, 2, 0.75f},
  };
  for (const auto& c : cases) {
    blocks.present = c.present;
    blocks.view.hasRecord = c.hasRecord;
    blocks.view.recordFlags = c.recordFlags;
    blocks.view.recordValue = 0.75f;
    simple->Bind(&block);
    EXPECT_EQ(simple->value, c.expected) << c.present << c.hasRecord << c.recordFlags;
  }
  // Uses the view as the last row left it, with a usable record of 0.75, so the rows above must
  // keep that one last.
  joint->Bind(&block);
  EXPECT_EQ(joint->value, 0.75f);
  EXPECT_EQ(joint->frames, nullptr);  // no live two-body constraint
  blocks.view.hasFrames = true;
  blocks.view.positions[1] = Vec3{0, 4, 0};
  // The second frame is turned a quarter about z. Half that angle is 45 degrees, so the
  // quaternion's z is 0.7071 in size; the sign is left open by fabs. The first frame's basis was
  // not set here and gives w = 1, no rotation.
  blocks.view.bases[1] = Matrix3{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  joint->Bind(&block);
  ASSERT_NE(joint->frames, nullptr);
  EXPECT_EQ(joint->frames->position[1].y, 4.0f);
  EXPECT_FLOAT_EQ(joint->frames->rotation[0].w, 1.0f);
  EXPECT_NEAR(std::fabs(joint->frames->rotation[1].z), 0.70710677f, 1e-5f);
  // The installed tree is a local of this test, so it has to be taken out before it goes out of
  // scope.
  ContainerBlockTree_Install(nullptr);
}

}  // namespace


namespace {

TEST_F(ComponentTreeTest, HealthTakesItsMaximumAndInitialValueFromTheSettings) {
  constexpr uint32_t kSettings = 0x5E771A65u;
  BlueprintWriterBlueprint bp;
  bp.key = kContainerSettingsBlueprint;
  BlueprintWriterProperty& p = bp.properties.emplace_back();
  p.key = p.set.key = kSettings;
  // The first attribute is read as the maximum, 300, and the second as the start value, 150, as
  // the checks below show. Swapping the keys would start the health at its cap.
  p.set.entries.push_back(AttribWriterEntry::Make(0x00960CC0u, AttribWriterValue::Float(300.0f)));
  p.set.entries.push_back(AttribWriterEntry::Make(0x19E0D6A0u, AttribWriterValue::Float(150.0f)));
  // Has to be loaded before the component is created, because its health is expected at 150 right
  // after creation.
  ASSERT_TRUE(ContainersTest_LoadBlueprint(bp));

  HealthDefinition* d = RegisterDefinition<HealthDefinition>(kBlockType_Health, 1, [&](HealthDefinition* hd) {
    hd->settingsKey = kSettings;
  });
  ContainerComponent* made = BlockDefinition_CreateComponent(d, &owner, 0);
  ASSERT_NE(made, nullptr);
  auto* health = static_cast<HealthComponent*>(made);
  EXPECT_EQ(health->health, 150.0f);
  EXPECT_FLOAT_EQ(HealthComponent_GetPercent(health), 50.0f);
  // The start value used for the comparison is the one from the settings. A health of 150
  // therefore counts as unchanged and is not saved.
  MemoryWriter w;
  health->WriteValues(&w.writer);
  EXPECT_EQ(w.writer.count, 0u);  // still the initial value
  health->health = 350.0f;
  HealthComponent_Clamp(health);
  EXPECT_EQ(health->health, 300.0f);
  ContainerComponent_Delete(made);
}

}  // namespace
