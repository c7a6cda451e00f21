// The saved component state: the stored bytes of each record kind, the
// matching of records to components, records skipped by their size, cut
// blocks refused before anything changes, and save-load-save round trips.
#include <cstring>

#include "entity/containers/bindings/block_tree.h"
#include "entity/containers/blocks/container_block.h"
#include "entity/containers/blocks/group_block.h"
#include "entity/containers/state/component_state.h"
#include "entity/containers/tests/component_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "tools/component_state_writer.h"

namespace {

// Hands out one group block as the block at one path of the test container.
class PoseBlockTree : public ContainerBlockTree {
 public:
  // Any guid but the test's gets null, which the pose lookup with kTestGuid + 1 relies on.
  ContainerBlock* ObjectRoot(uint32_t guid) override { return guid == kTestGuid ? block : nullptr; }
  ContainerBlock* FindByPath(ContainerBlock* root, uint32_t code) override {
    return root == block && code == PathId_ToCode(path) ? block : nullptr;
  }
  // Not owned: the test keeps the block alive for as long as this tree is installed.
  ContainerBlock* block = nullptr;
  int32_t path = 0;
};

class ComponentStateTest : public ComponentTreeTest {
 protected:
  void SetUp() override {
    ComponentTreeTest::SetUp();
    RegisterDefinition<HealthDefinition>(kBlockType_Health, 1, [](HealthDefinition* h) {
      h->initialHealth = 100;
      h->maximumHealth = 100;
    });
    RegisterDefinition<BodyDefinition>(kBlockType_Body, 2, [](BodyDefinition* d) { d->bodyFlags = 0x20000u; });
    RegisterDefinition(kBlockType_Joint, 3);
    RegisterDefinition(kBlockType_SimpleJoint, 4);
    RegisterDefinition(kBlockType_Volume, 5);
    RegisterDefinition<BodyDefinition>(kBlockType_Body, 6);
    // Group 11 is loaded with definition 6 as its only child and then becomes the sixth child of
    // 10, so that inner body has path 0x0601: child 6, then child 1.
    Load([](ChunkBuilder& b) { GroupChunk(b, 11, {6}); });
    // The last argument gives the root three state channels, matching the three values FillTree
    // sets.
    Load([](ChunkBuilder& b) { GroupChunk(b, 10, {1, 2, 3, 4, 5, 11}, nullptr, {}, 0, 3); });
    Load([](ChunkBuilder& b) { GroupChunk(b, 20, {1}); });
  }
  void TearDown() override {
    // A test may have installed a tree that was a local variable of its body; that object is gone
    // by now, so the pointer is dropped before the base class tears down the components.
    ContainerBlockTree_Install(nullptr);
    ComponentTreeTest::TearDown();
  }

  static std::vector<uint8_t> Save(ContainerComponent* tree) {
    MemoryWriter w;
    ComponentState_Save(w.stream, tree, kTestGuid);
    return w.Bytes();
  }
  // Loads bytes into a tree; *used receives the bytes the load consumed.
  static bool LoadInto(ContainerComponent* tree, const std::vector<uint8_t>& bytes, ComponentStateCounts* counts,
                       uint32_t* used = nullptr) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    const bool ok = ComponentState_Load(&s, tree, counts);
    // Written on failure as well, so a test can see how far a refused load got.
    if (used) *used = s.position;
    return ok;
  }
  // Sets a value on every part of the tree of definition 10.
  void FillTree(ContainerComponent* tree) {
    ComponentGroup* g = Component_AsGroup(tree);
    g->CaptureTransform(nullptr);
    g->transform->position = Vec3{1, 2, 3};
    g->transform->linearVelocity = Vec3{0, -1, 0};
    // Bit 31 is left clear on purpose of the round trip, since a load sets it and the two masks
    // can then be told apart.
    g->lockMask = 0x00010002u;
    g->state = Vector({kStateOn, 0x51u, kStateOff});
    static_cast<HealthComponent*>(Component_FindByPathId(tree, 1))->health = 40;
    auto* body = static_cast<BodyComponent*>(Component_FindByPathId(tree, 2));
    body->keptValue = 0.5f;
    body->CaptureTransform(nullptr);
    body->transform->rotation = Quat{0, 1, 0, 0};
    auto* joint = static_cast<JointComponent*>(Component_FindByPathId(tree, 3));
    joint->value = 0.25f;
    joint->frames = static_cast<JointFrames*>(Heap_Alloc(sizeof(JointFrames)));
    *joint->frames = JointFrames{{{1, 0, 0}, {0, 1, 0}}, {{0, 0, 0, 1}, {0, 0, 1, 0}}};
    static_cast<JointComponentBase*>(Component_FindByPathId(tree, 4))->value = -1.0f;
    // This is the third part with a transform, after the root group and body 2, and accounts for
    // the 3 moving parts that the round trip expects.
    Component_FindByPathId(tree, 0x0601)->CaptureTransform(nullptr);
  }
  // A second tree of the same definition, attached like the first.
  ContainerComponent* BuildOther(uint32_t id) {
    ContainerComponent* other = BlockDefinition_CreateComponent(BlockDefinitionTable_Find(id), &owner, 0);
    if (!other) return nullptr;
    other->pathId = 0;
    ComponentAttachContext context;
    context.entity = &entity;
    context.guid = kTestGuid;
    other->Attach(nullptr, &context);
    return other;
  }
};

TEST_F(ComponentStateTest, AHealthOnlyContainerStoresOneHealthRecord) {
  ASSERT_TRUE(Build(20));
  static_cast<HealthComponent*>(Component_FindByPathId(root, 1))->health = 80;
  ChunkBuilder want;
  ComponentStateWriter_Begin(want);
  // The header arguments are the size of the contents in bytes, version, path, definition id and
  // type; the size 4 covers the one float.
  ComponentStateWriter_Header(want, 4, 0, 1, 1, kBlockType_Health).F32(80.0f);
  ComponentStateWriter_End(want);
  EXPECT_EQ(Save(root), want.Bytes());
}

TEST_F(ComponentStateTest, AGroupWithATransformAndALockStoresContentBitsThree) {
  Load([](ChunkBuilder& b) { GroupChunk(b, 30, {}, nullptr, {}, 0, 3); });
  ASSERT_TRUE(Build(30));
  ComponentGroup* g = Component_AsGroup(root);
  g->CaptureTransform(nullptr);
  g->transform->position = Vec3{1, 2, 3};
  g->lockMask = 0x00000004u;
  g->state = Vector({kStateOn, 0x77u, kStateOff});
  ChunkBuilder want;
  ComponentStateWriter_Begin(want);
  // The 76 bytes are 4 for the content bits, 52 for the transform (12 + 16 + 12 + 12), and 20 for
  // the lock mask, the channel count and three states. The value 3 sets both content bits, one for
  // the transform and one for the lock.
  ComponentStateWriter_Header(want, 76, 2, 0, 30, kBlockType_Group).U32(3);
  want.Vec3(1, 2, 3).Vec4(0, 0, 0, 1).Vec3(0, 0, 0).Vec3(0, 0, 0);
  want.U32(4).U32(3).U32(kStateOn).U32(0x77u).U32(kStateOff);
  ComponentStateWriter_End(want);
  EXPECT_EQ(Save(root), want.Bytes());
}

TEST_F(ComponentStateTest, PresenceZeroHasNoTerminatorAndOtherPresencesStop) {
  // Without a tree the save is just the presence word 0, four bytes with nothing after it.
  EXPECT_EQ(Save(nullptr), (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_TRUE(Build(10));
  for (uint32_t presence : {0u, 2u, 7u}) {
    ChunkBuilder b;
    // The words after the presence are there to be left alone: the load succeeds, but must stop
    // after the first 4 bytes.
    ComponentStateWriter_Begin(b, presence).U32(0xFFFFFFFFu).U32(0x1234);
    uint32_t used = 0;
    ComponentStateCounts counts;
    EXPECT_TRUE(LoadInto(root, b.Bytes(), &counts, &used));
    EXPECT_EQ(used, 4u) << presence;
  }
}

TEST_F(ComponentStateTest, RecordsOfAnotherDefinitionTypeOrVersionAreSkippedByTheirSize) {
  ASSERT_TRUE(Build(10));
  ChunkBuilder b;
  ComponentStateWriter_Begin(b);
  ComponentStateWriter_Header(b, 4, 0, 1, 99, kBlockType_Health).F32(10.0f);  // wrong definition id
  ComponentStateWriter_Header(b, 4, 0, 1, 1, kBlockType_Joint).F32(11.0f);    // wrong type
  ComponentStateWriter_Header(b, 8, 1, 1, 1, kBlockType_Health).F32(12.0f).F32(13.0f);  // unknown version
  ComponentStateWriter_Header(b, 60, 3, 0, 10, kBlockType_Group).Zeros(60);             // unknown version
  ComponentStateWriter_Header(b, 8, 0, 0x7777, 1, kBlockType_Health).Zeros(8);          // no such path
  // A record longer than what its component reads, then one shorter.
  ComponentStateWriter_Header(b, 12, 0, 4, 4, kBlockType_SimpleJoint).F32(0.75f).U32(0xFFFFFFFFu).U32(0);
  ComponentStateWriter_Header(b, 20, 3, 2, 2, kBlockType_Body).Zeros(20);
  // This record comes last and must arrive as 60, which proves that all the skipped ones left the
  // stream at the right position.
  ComponentStateWriter_Header(b, 4, 0, 1, 1, kBlockType_Health).F32(60.0f);
  ComponentStateWriter_End(b);
  // Four bytes beyond the terminator stand for whatever follows in a stream, and the load must not
  // consume them.
  b.U32(0xABCD);
  uint32_t used = 0;
  ComponentStateCounts counts;
  // The hook takes a plain function, so its lambda can capture nothing and the list has to be
  // static; clearing it keeps lines from a repeated run out of the count.
  static std::vector<std::string> lines;
  lines.clear();
  LogHook_Install([](const char* l) { lines.push_back(l); });
  ASSERT_TRUE(LoadInto(root, b.Bytes(), &counts, &used));
  LogHook_Install(nullptr);
  EXPECT_EQ(used, b.Bytes().size() - 4) << "the load ends after the terminator";
  EXPECT_EQ(static_cast<HealthComponent*>(Component_FindByPathId(root, 1))->health, 60.0f);
  EXPECT_EQ(static_cast<JointComponentBase*>(Component_FindByPathId(root, 4))->value, 0.75f);
  auto* body = static_cast<BodyComponent*>(Component_FindByPathId(root, 2));
  EXPECT_EQ(body->transform, nullptr) << "a body record shorter than its version announces is not taken";
  EXPECT_EQ(Component_AsGroup(root)->transform, nullptr);
  EXPECT_EQ(counts.movingParts, 0u);
  // Records that match no component are skipped without a word; only the short body record, which
  // did match one, is logged.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("body record at path 2"), std::string::npos) << lines[0];
}

TEST_F(ComponentStateTest, ReadOnlyVersionsLoad) {
  ASSERT_TRUE(Build(10));
  ChunkBuilder b;
  ComponentStateWriter_Begin(b);
  // A version 0 body holds position and rotation alone, 12 + 16 = 28 bytes.
  ComponentStateWriter_Header(b, 28, 0, 2, 2, kBlockType_Body).Vec3(1, 1, 1).Vec4(0, 0, 0, 1);
  ComponentStateWriter_Header(b, 4, 0, 3, 3, kBlockType_Joint).F32(0.125f);
  ComponentStateWriter_Header(b, 28, 0, 6, 11, kBlockType_Group).Vec3(2, 2, 2).Vec4(0, 0, 0, 1);
  // Version 1 of a group adds the linear and angular velocity written on the next line, so 28 + 24
  // = 52 bytes.
  ComponentStateWriter_Header(b, 52, 1, 0, 10, kBlockType_Group).Vec3(3, 3, 3).Vec4(0, 0, 0, 1);
  b.Vec3(0, 5, 0).Vec3(0, 0, 6);
  ComponentStateWriter_Header(b, 4, 0, 1, 1, kBlockType_Health).F32(250.0f);  // clamped to the maximum
  ComponentStateWriter_End(b);
  ComponentStateCounts counts;
  ASSERT_TRUE(LoadInto(root, b.Bytes(), &counts));
  // The body at path 2, the group at path 6 and the root each received a transform; the joint and
  // health records do not count.
  EXPECT_EQ(counts.movingParts, 3u);
  EXPECT_EQ(static_cast<BodyComponent*>(Component_FindByPathId(root, 2))->transform->position.x, 1.0f);
  EXPECT_EQ(static_cast<JointComponent*>(Component_FindByPathId(root, 3))->value, 0.125f);
  // A version 0 record carries no velocities, so the loaded transform has them at zero.
  EXPECT_EQ(Component_FindGroup(root, 6)->transform->linearVelocity.y, 0.0f);
  EXPECT_EQ(Component_AsGroup(root)->transform->linearVelocity.y, 5.0f);
  EXPECT_EQ(Component_AsGroup(root)->transform->angularVelocity.z, 6.0f);
  EXPECT_EQ(static_cast<HealthComponent*>(Component_FindByPathId(root, 1))->health, 100.0f);
}

TEST_F(ComponentStateTest, SaveLoadAndSaveAgainGiveTheSameBytes) {
  GroupDefinition* poseDef = static_cast<GroupDefinition*>(BlockDefinitionTable_Find(10));
  BlockOwner blocks;
  GroupBlock block(poseDef, &blocks, nullptr);
  // Both flags are needed before the block gives out its pose, as the checks at the end of the
  // test show.
  block.flags |= kGroupDriverPoseValid | kGroupDriverPoseTaken;
  block.driver.quaternion = Quat{0, 0, 1, 0};
  block.driver.centre = Vec3{1, 1, 1};
  block.driver.position = Vec3{2, 3, 4};
  PoseBlockTree tree;
  tree.block = &block;
  ContainerBlockTree_Install(&tree);

  ASSERT_TRUE(Build(10));
  FillTree(root);
  const std::vector<uint8_t> first = Save(root);
  ContainerComponent* other = BuildOther(10);
  ASSERT_NE(other, nullptr);
  ComponentStateCounts counts;
  ASSERT_TRUE(LoadInto(other, first, &counts));
  EXPECT_EQ(counts.movingParts, 3u);
  EXPECT_EQ(counts.lockedGroups, 1u);
  EXPECT_EQ(counts.driverPoses, 1u);
  ComponentGroup* g = Component_AsGroup(other);
  // The mask was saved as 0x00010002, and the load adds 0x80000000 to it.
  EXPECT_EQ(g->lockMask, 0x80010002u) << "loaded locks carry bit 31";
  ASSERT_NE(g->driverPose, nullptr);
  EXPECT_EQ(g->driverPose->pathId, 0);
  EXPECT_EQ(g->driverPose->position.z, 4.0f);
  // The bytes match although the mask in memory gained bit 31, so that bit must not reach the
  // stored form.
  EXPECT_EQ(Save(other), first);

  // The block supplies no pose with a driver child or without both flags.
  DriverPoseRecord pose;
  EXPECT_TRUE(ComponentState_FindDriverPose(kTestGuid, 0, &pose));
  EXPECT_FALSE(ComponentState_FindDriverPose(kTestGuid + 1, 0, &pose));
  block.driverChild = 0;
  EXPECT_FALSE(ComponentState_FindDriverPose(kTestGuid, 0, &pose));
  // The driver child is taken away again first, so that the next lookup can only fail because of
  // the cleared flag.
  block.driverChild = kGroupNoChild;
  block.flags &= ~kGroupDriverPoseTaken;
  EXPECT_FALSE(ComponentState_FindDriverPose(kTestGuid, 0, &pose));
  ContainerComponent_Delete(other);
}

TEST_F(ComponentStateTest, EveryCutOfABlockIsRefusedAndChangesNothing) {
  ASSERT_TRUE(Build(10));
  FillTree(root);
  const std::vector<uint8_t> full = Save(root);
  ContainerComponent* other = BuildOther(10);
  ASSERT_NE(other, nullptr);
  const std::vector<uint8_t> untouched = Save(other);
  LogHook_Install([](const char*) {});
  // Every length from 0 to one byte short of the whole block is tried, so the cut falls inside
  // each header, each value and the terminator.
  for (size_t n = 0; n < full.size(); ++n) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
    ComponentStateCounts counts;
    // A leftover value shows that a refused load still resets the counts.
    counts.movingParts = 9;
    EXPECT_FALSE(LoadInto(other, cut, &counts)) << n;
    EXPECT_EQ(counts.movingParts, 0u);
    // Stops at the first change, because every later cut is compared against the same untouched
    // tree.
    ASSERT_EQ(Save(other), untouched) << n;
  }
  // A record size past the end of the stream, inside a chunk body.
  ChunkBuilder b;
  ComponentStateWriter_Begin(b);
  ComponentStateWriter_Header(b, 0xFFFF, 0, 1, 1, kBlockType_Health).F32(1.0f);
  ComponentStateWriter_End(b);
  MemReadStream s(b.Bytes().data(), uint32_t(b.Bytes().size()));
  // Entering a body gives the reader an end to measure the record's 0xFFFF bytes against, where
  // only 4 bytes of contents follow the header.
  ChunkReader_EnterBody(&s, uint32_t(b.Bytes().size()));
  // The counts are optional, and null is passed here.
  EXPECT_FALSE(ComponentState_Load(&s, other, nullptr));
  EXPECT_EQ(s.state, kChunkFailed);
  LogHook_Install(nullptr);
  EXPECT_EQ(Save(other), untouched);
  // Skipping reads past the whole block, as far as a load does.
  MemReadStream again(full.data(), uint32_t(full.size()));
  EXPECT_TRUE(ComponentState_Skip(&again));
  EXPECT_EQ(again.position, full.size());
  ContainerComponent_Delete(other);
}

}  // namespace
