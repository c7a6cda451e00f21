/*
 * Loads hand-built chunks into the block definition table and checks which definition an id then
 * yields, what is made from it and when it is freed. The fixture swaps the creators of factory
 * kinds 0 to 18 for recording ones, so blocks and components come from the two functions here. A
 * test loads its chunks, then looks up, instantiates or releases by id. The factory entries are
 * shared state, so setup and teardown must stay paired.
 */
#include "containers_test_support.h"

namespace {

// Recording creators: blocks and components that remember what made them.
int g_blocksMade = 0;
ContainerBlock* MakeBlock(BlockDefinition* d, BlockOwner* owner, ContainerBlock*) {
  ++g_blocksMade;
  return new ContainerBlock(d, owner);
}
// The tests only compare this made-up address; no component lives there, so it must not be
// dereferenced.
ContainerComponent* g_componentMarker = reinterpret_cast<ContainerComponent*>(uintptr_t(0x10));
BlockDefinition* g_componentFrom = nullptr;
ContainerComponent* MakeComponent(BlockDefinition* d, void*, uint32_t) {
  g_componentFrom = d;
  return g_componentMarker;
}

class DefinitionTableTest : public ContainerTableTest {
 protected:
  void SetUp() override {
    ContainerTableTest::SetUp();
    for (int32_t kind = 0; kind < 19; ++kind) {
      // The whole entry is copied before its creators are overwritten; in the other order teardown
      // would put the recording creators back. The bound 19 must match the size of saved_.
      saved_[kind] = *ContainerFactory_Kind(kind);
      ContainerFactory_Kind(kind)->createBlock = &MakeBlock;
      ContainerFactory_Kind(kind)->createComponent = &MakeComponent;
    }
    g_blocksMade = 0;
  }
  void TearDown() override {
    for (int32_t kind = 0; kind < 19; ++kind) *ContainerFactory_Kind(kind) = saved_[kind];
    ContainerTableTest::TearDown();
  }
  ContainerFactoryEntry saved_[19];
  // The load returns true even when the table refuses the revision, as with revision 1 after 2 for
  // id 500, so a test has to read the stored value to see which one won.
  static void Health(uint16_t revision, uint32_t id, float initial) {
    ChunkBuilder b;
    ConaWriter_Health(b, revision, id, initial, 100);
    EXPECT_TRUE(LoadCona(b));
  }
  static float InitialOf(uint32_t id) {
    auto* d = static_cast<HealthDefinition*>(BlockDefinitionTable_Find(id));
    return d ? d->initialHealth : -1.0f;
  }
};

TEST_F(DefinitionTableTest, HigherRevisionsReplaceAndOthersAreRefused) {
  Health(1, 500, 10);
  EXPECT_EQ(BlockDefinitionTable_Find(500)->revision, 1);
  Health(2, 500, 20);
  EXPECT_EQ(InitialOf(500), 20.0f);
  Health(1, 500, 30);  // lower: refused
  EXPECT_EQ(InitialOf(500), 20.0f);
  Health(2, 500, 40);  // equal: the first stays
  EXPECT_EQ(InitialOf(500), 20.0f);
  // 3 and 5 in either order leave revision 5.
  Health(3, 600, 3);
  Health(5, 600, 5);
  Health(5, 601, 5);
  Health(3, 601, 3);
  EXPECT_EQ(InitialOf(600), 5.0f);
  EXPECT_EQ(InitialOf(601), 5.0f);
  EXPECT_EQ(BlockDefinitionTable_Find(601)->revision, 5);
}

TEST_F(DefinitionTableTest, ChunkVersionAndTypeGates) {
  ChunkBuilder b;
  // The 3 and the last 1 make up version 0x00030001. The trailing chunk below starts with the same
  // fields without that 1, and loads as revision 3.
  ConaWriter_Begin(b, 3, 12, 1).U32(1).F32(1).F32(1).F32(1);
  ConaWriter_Base(b, 700, 0).End();
  EXPECT_FALSE(LoadCona(b));  // 0x00030001: ignored
  EXPECT_EQ(BlockDefinitionTable_Find(700), nullptr);

  ChunkBuilder unknown;
  ConaWriter_Begin(unknown, 1, 0x8005).U32(0).End();
  EXPECT_FALSE(LoadCona(unknown));

  // Trailing data behind the form is accepted.
  ChunkBuilder trailing;
  ConaWriter_Begin(trailing, 3, 12).U32(1).F32(1).F32(1).F32(1);
  ConaWriter_Base(trailing, 701, 0).U32(0xDEAD).U32(0xBEEF).End();
  EXPECT_TRUE(LoadCona(trailing));
  EXPECT_EQ(BlockDefinitionTable_Find(701)->revision, 3);

  // A damaged form is refused; nothing is registered.
  ChunkBuilder damaged;
  ConaWriter_Begin(damaged, 1, 12).U32(1).F32(1).End();
  EXPECT_FALSE(LoadCona(damaged));
}

TEST_F(DefinitionTableTest, ReleasingTheFirstContextFreesTheDefinition) {
  Health(1, 800, 1);
  ResourceRegistry_SetCurrentContext(1);
  Health(2, 800, 2);  // replaces, without adding context 1
  Health(1, 801, 1);
  // Mask 1 is the bit of context 0 alone; with context 1 added it would be 3. So releasing context
  // 0 drops id 800 although its revision 2 was loaded under context 1, while 801 belongs to
  // context 1 and stays.
  EXPECT_EQ(ResourceRegistry_OwnerMask(BlockDefinitionTable(), 800), 1u);
  ResourceRegistry_ReleaseContext(BlockDefinitionTable(), 0);
  EXPECT_EQ(BlockDefinitionTable_Find(800), nullptr);
  EXPECT_NE(BlockDefinitionTable_Find(801), nullptr);
}

TEST_F(DefinitionTableTest, DefinitionsWithLiveBlocksOutliveReplacementAndRelease) {
  Health(1, 900, 11);
  ContainerBlock* block = BlockDefinitionTable_Instantiate(900, nullptr, nullptr);
  ASSERT_NE(block, nullptr);
  // Taken before the replacement, since a lookup of 900 gives the new definition afterwards. Do
  // not read it once the block is released and the retired count is back to 0.
  BlockDefinition* first = block->definition;
  EXPECT_EQ(first->useCount, 1);
  Health(2, 900, 22);
  EXPECT_EQ(BlockDefinitionTable_RetiredCount(), 1u);
  EXPECT_EQ(static_cast<HealthDefinition*>(first)->initialHealth, 11.0f);  // still readable
  BlockDefinitionTable_ReleaseInstance(block);
  EXPECT_EQ(BlockDefinitionTable_RetiredCount(), 0u);
  EXPECT_EQ(BlockDefinitionTable_Find(900)->useCount, 0);

  // The same rule when the context goes away instead: the id is gone at once, the definition waits
  // for its last block.
  ContainerBlock* second = BlockDefinitionTable_Instantiate(900, nullptr, nullptr);
  ResourceRegistry_ReleaseContext(BlockDefinitionTable(), 0);
  EXPECT_EQ(BlockDefinitionTable_Find(900), nullptr);
  EXPECT_EQ(BlockDefinitionTable_RetiredCount(), 1u);
  BlockDefinitionTable_ReleaseInstance(second);
  EXPECT_EQ(BlockDefinitionTable_RetiredCount(), 0u);
}

TEST_F(DefinitionTableTest, RootsAreGroupsHealthAndVolumesAlsoThroughInstances) {
  ChunkBuilder body, group;
  ConaWriter_Body(body, 1, 1, 0x10, 0x8000);
  ConaWriter_Group(group, 1, 2, {1});
  ASSERT_TRUE(LoadCona(body));
  ASSERT_TRUE(LoadCona(group));
  for (uint32_t target : {1u, 2u}) {
    ChunkBuilder inst;
    ConaWriter_Begin(inst, 1, 4).U32(4).U32(target).Vec3(0, 0, 0).Vec4(0, 0, 0, 1).U32(0).U32(0);
    ConaWriter_Base(inst, 10 + target, 0).End();
    ASSERT_TRUE(LoadCona(inst));
  }
  EXPECT_EQ(BlockDefinitionTable_InstantiateRoot(1, nullptr, nullptr), nullptr);
  EXPECT_EQ(BlockDefinitionTable_InstantiateRoot(11, nullptr, nullptr), nullptr);  // instance of a body
  ContainerBlock* root = BlockDefinitionTable_InstantiateRoot(12, nullptr, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->definition->typeId, kBlockType_Instance);  // made by the instance's own creator
  ContainerBlock* group2 = BlockDefinitionTable_InstantiateRoot(2, nullptr, nullptr);
  ASSERT_NE(group2, nullptr);
  // The count comes from group2 alone: root is alive too, but it is held against definition 12,
  // not against the group that 12 points to.
  EXPECT_EQ(BlockDefinitionTable_Find(2)->useCount, 1);
  BlockDefinitionTable_ReleaseInstance(group2);
  BlockDefinitionTable_ReleaseInstance(root);
  EXPECT_EQ(BlockDefinitionTable_Find(2)->useCount, 0);
  EXPECT_EQ(BlockDefinitionTable_Find(12)->useCount, 0);
  EXPECT_EQ(BlockDefinitionTable_Instantiate(0, nullptr, nullptr), nullptr);
  EXPECT_EQ(BlockDefinitionTable_Instantiate(77, nullptr, nullptr), nullptr);
}

TEST_F(DefinitionTableTest, ComponentsFollowInstanceChainsButNotLoops) {
  Health(1, 30, 1);
  const auto instance = [](uint32_t id, uint32_t target) {
    ChunkBuilder b;
    ConaWriter_Begin(b, 1, 4).U32(0).U32(target).Vec3(0, 0, 0).Vec4(0, 0, 0, 1);
    ConaWriter_Base(b, id, 0).End();
    ASSERT_TRUE(LoadCona(b));
  };
  instance(31, 30);
  instance(32, 31);
  // 40 is loaded before 41 exists, so a load does not need the target to be there.
  instance(40, 41);  // 40 -> 41 -> 40
  instance(41, 40);
  g_componentFrom = nullptr;
  // The chain 32 to 31 to 30 is followed to its end and the creator gets definition 30, unlike a
  // root made through an instance, which keeps the instance's definition.
  EXPECT_EQ(BlockDefinitionTable_CreateComponent(32, nullptr, 0), g_componentMarker);
  EXPECT_EQ(g_componentFrom, BlockDefinitionTable_Find(30));
  EXPECT_EQ(BlockDefinitionTable_CreateComponent(40, nullptr, 0), nullptr);
  EXPECT_EQ(BlockDefinitionTable_CreateComponent(0, nullptr, 0), nullptr);
}

TEST_F(DefinitionTableTest, GroupChildrenAreIndexedAndResolvedToBodies) {
  ChunkBuilder body, health, link, inst, group;
  ConaWriter_Body(body, 1, 1, 0x10, 0x8000);
  ConaWriter_Health(health, 1, 2, 100, 100);
  ConaWriter_Begin(link, 1, 14).U32(1).U32(0xB1);
  ConaWriter_Base(link, 3, 0).End();
  ConaWriter_Begin(inst, 1, 4).U32(0).U32(1).Vec3(0, 0, 0).Vec4(0, 0, 0, 1);
  ConaWriter_Base(inst, 4, 0).End();
  // Child indexes 0 to 6 are link 3, body 1, health 2, unregistered 99, link 3 again, instance 4
  // of body 1, and id 0. The values expected below are indexes into this list, not ids.
  ConaWriter_Group(group, 1, 5, {3, 1, 2, 99, 3, 4, 0});
  for (ChunkBuilder* b : {&body, &health, &link, &inst, &group}) ASSERT_TRUE(LoadCona(*b));
  auto* g = static_cast<GroupDefinition*>(BlockDefinitionTable_Find(5));
  GroupDefinition_IndexChildren(g);
  EXPECT_EQ(g->healthChild, 2);
  EXPECT_EQ(g->firstLinkChild, 0);
  EXPECT_EQ(g->lastLinkChild, 4);
  BlockDefinition *instanceOut = nullptr, *bodyOut = nullptr;
  EXPECT_TRUE(GroupDefinition_ResolveChildBody(g, 1, &instanceOut, &bodyOut));
  EXPECT_EQ(instanceOut, nullptr);
  EXPECT_TRUE(GroupDefinition_ResolveChildBody(g, 5, &instanceOut, &bodyOut));
  EXPECT_EQ(instanceOut, BlockDefinitionTable_Find(4));
  EXPECT_EQ(bodyOut, BlockDefinitionTable_Find(1));
  // Index 2 is health, 3 has no definition, 6 is id 0 and 7 lies past the end. Failure also clears
  // bodyOut, which held body 1 from the call before.
  for (uint32_t index : {2u, 3u, 6u, 7u}) EXPECT_FALSE(GroupDefinition_ResolveChildBody(g, index, &instanceOut, &bodyOut));
  EXPECT_EQ(bodyOut, nullptr);
}

}  // namespace
