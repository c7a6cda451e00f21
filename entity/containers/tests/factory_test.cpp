#include "containers_test_support.h"
#include "entity/core/entity_core.h"
#include "entity/core/entity_globals.h"
#include "entity/core/entity_set.h"
#include "network/base/net_message.h"

namespace {

Entity* g_made = nullptr;
int g_started = 0;
TransformRecord g_startedWith{};
Entity* MakeContainer(EntityGuid guid) { return g_made = new Entity(kContainerClassId, guid); }
Entity* OtherCreator(EntityGuid) { return nullptr; }
// Adds 10 for a moving start and 1 for one at rest, so a single number shows both how often and in
// which way it was called: 10 means one moving start.
void Start(Entity*, uint32_t, const StateVector*, const TransformRecord* t, bool moving) {
  g_started += moving ? 10 : 1;
  g_startedWith = *t;
}

class ContainerFactoryTest : public BlockTreeTest {
 protected:
  void SetUp() override {
    BlockTreeTest::SetUp();
    // Copied after the base SetUp, so the saved table includes whatever that put in place.
    saved_ = *ContainerFactory_Get();
    g_made = nullptr;
    g_started = 0;
  }
  void TearDown() override {
    // Frees the last entity made, so a test should call MakeContainer only once.
    delete g_made;
    *ContainerFactory_Get() = saved_;
    BlockTreeTest::TearDown();
  }
  ContainerFactory saved_;
};

TEST_F(ContainerFactoryTest, TypesWithoutAnEngineKindCreateNothing) {
  for (uint32_t type : {0u, 20u, 0x800Du, 0x8000u, 0x800Cu}) {
    BlockDefinition* d = BlockDefinition_Create(type);
    EXPECT_EQ(d, nullptr) << type;
    delete d;
  }
  // Physics parameters and blueprint links share the plain block.
  EXPECT_EQ(ContainerFactory_Kind(12)->createBlock, ContainerFactory_Kind(13)->createBlock);
  for (uint32_t type : {kBlockType_PhysicsParams, kBlockType_BlueprintLink}) {
    Plain(type, 900 + type);
    ContainerBlock* b = BlockDefinitionTable_Instantiate(900 + type, &owner_, nullptr);
    ASSERT_NE(b, nullptr);
    // For physics parameters this gives 1 << 13 = 0x2000, the type bit used in the filter cases
    // below.
    EXPECT_EQ(b->typeMask, 1u << type);
    EXPECT_EQ(b->flags, kBlockEnabled);
    EXPECT_EQ(b->path, kBlockPathNone);
    EXPECT_EQ(b->objectGuid, 999u);
    EXPECT_TRUE(b->ApplyStates(nullptr));
    Aabb box;
    EXPECT_FALSE(b->GetBounds(&box));
    EXPECT_EQ(b->AsLeaf(), b);
    BlockDefinitionTable_ReleaseInstance(b);
  }
}

TEST_F(ContainerFactoryTest, EngineCreatorsFillOnlyEmptySlotsAndTheGameReplacesThem) {
  // Slot 0 is filled and slot 2 emptied by hand, so one install call shows both outcomes: the
  // first is left alone, the second gets the group creator.
  ContainerFactory_Kind(0)->createBlock = &ContainerBlock_Create;  // set before the engine's
  ContainerFactory_Kind(2)->createBlock = nullptr;
  ContainerFactory_InstallEngineCreators();
  EXPECT_EQ(ContainerFactory_Kind(0)->createBlock, &ContainerBlock_Create);
  EXPECT_EQ(ContainerFactory_Kind(2)->createBlock, &GroupBlock_Create);
  ContainerFactory_Get()->entityCreator = &MakeContainer;
  // EXPECT_EQ takes its arguments by reference, so g_made is read after the call has set it.
  EXPECT_EQ(Container_CreateEntity(0x7FFF0001u), g_made);
  ContainerFactory_Get()->entityCreator = &OtherCreator;  // the game's, later
  EXPECT_EQ(Container_CreateEntity(0x7FFF0002u), nullptr);
}

TEST_F(ContainerFactoryTest, SpawningNeedsTheNetworkGameAndTakesAGuidEvenWhenNothingIsMade) {
  ContainerFactory_Get()->entityCreator = nullptr;
  // Reading the next guid does not use it up. The refused spawn outside a network game leaves it
  // unchanged, while the one inside takes it although no creator is set, so the entity made later
  // gets next + 1.
  const EntityGuid next = EntityGuid_NextDynamic();
  StateVector v = StateVector_Active();
  EXPECT_EQ(Container_Spawn(7810, &v, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}), nullptr);
  EXPECT_EQ(EntityGuid_NextDynamic(), next);
  ASSERT_TRUE(NetGame_Begin(&ContainersTest_NoHandler));
  EXPECT_EQ(Container_Spawn(7810, &v, Vec3{0, 0, 0}, Quat{0, 0, 0, 1}), nullptr);
  EXPECT_EQ(EntityGuid_NextDynamic(), next + 1);
  ContainerFactory_Get()->entityCreator = &MakeContainer;
  ContainerFactory_Get()->spawnStart = &Start;
  Entity* c = Container_SpawnMoving(7810, &v, TransformRecord{{1, 2, 3}, {0, 0, 0, 1}, {4, 0, 0}, {0, 0, 1}});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->guid, next + 1);
  EXPECT_EQ(g_started, 10);
  EXPECT_FLOAT_EQ(g_startedWith.linearVelocity.x, 4);
}

TEST_F(ContainerFactoryTest, TheContainerTableKeepsOneNodePerContainer) {
  Entity* c = MakeContainer(0x7FFF0003u);
  EXPECT_TRUE(ContainerTable_Add(c));
  EXPECT_FALSE(ContainerTable_Add(c));
  EXPECT_EQ(EntitySet_Count(EntitySets_Containers()), 1);
  EXPECT_EQ(ContainerEntity_FindByGuid(0x7FFF0003u, true), c);
  // The entity leaves the table before TearDown deletes it; otherwise the table would keep a
  // dangling pointer.
  EXPECT_TRUE(ContainerTable_Remove(c));
  EXPECT_EQ(ContainerEntity_FindByGuid(0x7FFF0003u, false), nullptr);
}

TEST_F(ContainerFactoryTest, OnlyAFullStateMessageMakesAContainerObject) {
  NetMessage m{};
  uint8_t payload[52] = {};
  m.type = 153;
  m.payload = payload;
  EXPECT_EQ(ContainerObject_CreateFromMessage(&m), nullptr);  // no object creator yet
  m.type = 152;
  EXPECT_EQ(ContainerObject_CreateFromMessage(&m), nullptr);
}

TEST_F(ContainerFactoryTest, FiltersAndPathsFollowTheMaskAndNumberingRules) {
  Plain(kBlockType_PhysicsParams, 950);
  ContainerBlock* b = BlockDefinitionTable_Instantiate(950, &owner_, nullptr);
  b->categoryMask = 2;
  struct Case {
    // Flag bit 0 turns on the category test and bit 1 the type test. With category mask 2,
    // category 1 shares no bit and fails, unless maskUse is 0, when the block passes whatever the
    // filter asks.
    uint32_t category, type;
    uint8_t flags;
    uint32_t maskUse;
    bool passes;
  } cases[] = {
      {0, 0, 0, 3, true},            // a filter testing nothing
      {1, 0, 1, 3, false},           // category bit not shared
      {2, 0, 1, 3, true},            //
      {2, 1, 3, 3, false},           // type bit not shared
      {1, 1, 3, 0, true},            // the block takes part in nothing
      {2, 0x2000, 3, 3, true},       // both shared
  };
  for (const Case& c : cases) {
    b->maskUse = c.maskUse;
    BlockFilter f{c.category, c.type, c.flags};
    EXPECT_EQ(b->Passes(&f), c.passes) << c.category << " " << c.type << " " << int(c.flags);
  }
  BlockDefinitionTable_ReleaseInstance(b);

  // Each level takes one byte holding the index plus one. Index 254 gives 255; index 255 would
  // need 256 and gives no path, and neither does a child of a path that already fills four bytes.
  EXPECT_EQ(PathId_Child(0, 254), 255);
  EXPECT_EQ(PathId_Child(0, 255), kBlockPathNone);
  EXPECT_EQ(PathId_Child(0x1000000, 0), kBlockPathNone);
  EXPECT_EQ(PathId_Child(0x010203, 3), 0x01020304);
  EXPECT_EQ(PathId_ToCode(0x0102), 0x01020000u);
  EXPECT_EQ(PathId_ToCode(0x01020304), 0x01020304u);
  EXPECT_EQ(PathId_Parent(0x0102), 0x01);
  EXPECT_EQ(PathId_Parent(-1), -1);
  const Matrix3 I = Matrix3_Identity();
  // The two offsets sit on either side of the tolerance: 0.0009 counts as unmoved, 0.0011 as a
  // change.
  EXPECT_FALSE(BlockTransform_Changed(Vec3{0, 0, 0}, I, Vec3{0.0009f, 0, 0}, I));
  EXPECT_TRUE(BlockTransform_Changed(Vec3{0, 0, 0}, I, Vec3{0.0011f, 0, 0}, I));
}

}  // namespace
