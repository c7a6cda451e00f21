// Effect limit groups: built from the effect-groups blueprint, joined by the
// instances of their templates, evicting the oldest member at the soft and
// hard limits.
#include <gtest/gtest.h>

#include "render/effects/base/effect_instance.h"
#include "foundation/memory/allocator.h"
#include "render/effects/base/fx_groups.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/effect_chunk_writer.h"

namespace {

constexpr uint32_t kGrouped = 0xA1;
constexpr uint32_t kUncapped = 0xB2;
constexpr uint32_t kLoose = 0xC3;

class FxGroupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fx_SetEnabled(true);
    grouped = EffectTemplateWriter_AddToStore(kGrouped, 10.0f, {1});
    uncapped = EffectTemplateWriter_AddToStore(kUncapped, 10.0f, {1});
    EffectTemplateWriter_AddToStore(kLoose, 10.0f, {1});
  }
  void TearDown() override {
    Fx_DestroyAllInstances();
    FxGroups_Release();
    Blueprints_ReleaseAll();
    Fx_ClearAssets();
  }
  static void LoadGroups(const std::vector<FxGroupWriter>& groups) {
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, {FxGroupsWriter_Blueprint(groups)});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  }
  static EffectInstance* Start(uint32_t hash) {
    auto* fx = new EffectInstance;
    EffectInstance_Construct(fx, 0);
    EXPECT_NE(EffectInstance_Start(fx, Vec3{0, 0, 0}, Matrix3_Identity(), hash, nullptr, 0, 999), 0u);
    return fx;
  }
  EffectTemplate* grouped = nullptr;
  EffectTemplate* uncapped = nullptr;
};

TEST_F(FxGroupsTest, BuildBindsTheNamedTemplatesAndReleaseUnbindsThem) {
  FxGroups_Build();
  EXPECT_EQ(FxGroups_Count(), 0u) << "no blueprint, no groups";

  LoadGroups({{3, 2, {kGrouped, 0xDEAD}}, {4, 9, {kUncapped}}});
  FxGroups_Build();
  ASSERT_EQ(FxGroups_Count(), 2u);
  FxGroup* a = FxGroups_Get(0);
  EXPECT_EQ(a->capacity, 3u);
  EXPECT_EQ(a->softLimit, 2u);
  EXPECT_EQ(a->templates, (std::vector<uint32_t>{kGrouped})) << "a hash naming no template is dropped";
  EXPECT_EQ(grouped->group, a);
  EXPECT_EQ(FxGroups_Get(1)->softLimit, 4u) << "the soft limit never exceeds the capacity";
  EXPECT_EQ(uncapped->group, FxGroups_Get(1));

  FxGroups_Release();
  EXPECT_EQ(FxGroups_Count(), 0u);
  EXPECT_EQ(grouped->group, nullptr);
  EXPECT_EQ(uncapped->group, nullptr);
}

// Capacity 3, low threshold 2: the third start asks the oldest running
// member to stop; the fourth (at capacity) stops the oldest at once and
// removes it. The oldest is the one with the smallest spawn time, not the
// first in the list.
TEST_F(FxGroupsTest, StartsEvictTheOldestSoftlyThenAtOnce) {
  LoadGroups({{3, 2, {kGrouped}}});
  FxGroups_Build();
  FxGroup* g = FxGroups_Get(0);
  EffectInstance* first = Start(kGrouped);
  EffectInstance* second = Start(kGrouped);
  ASSERT_EQ(g->memberCount, 2u);
  g->members[0].spawnTime = 5.0f;
  g->members[1].spawnTime = 1.0f;  // the second is the oldest

  EffectInstance* third = Start(kGrouped);
  Fx_ApplyCommands();
  EXPECT_EQ(second->state, kEffectEnding) << "asked to stop";
  EXPECT_EQ(first->state, kEffectActive);
  ASSERT_EQ(g->memberCount, 3u);
  EXPECT_EQ(g->members[1].stopping, 1u);
  g->members[2].spawnTime = 9.0f;

  // Hard: a stopping member is a candidate too, and it leaves the group.
  const uint32_t secondId = second->id;
  EffectInstance* fourth = Start(kGrouped);
  Fx_ApplyCommands();
  EXPECT_EQ(second->state, kEffectEnded) << "stopped at once";
  ASSERT_EQ(g->memberCount, 3u);
  for (uint32_t i = 0; i < g->memberCount; ++i) EXPECT_NE(g->members[i].effectId, secondId);
  EXPECT_EQ(first->state, kEffectActive);
  EXPECT_EQ(third->state, kEffectActive);
  EXPECT_EQ(fourth->state, kEffectActive);
  EXPECT_EQ(grouped->referenceCount, 4);

  // A destroyed instance leaves its group.
  Fx_DestroyInstance(third);
  EXPECT_EQ(g->memberCount, 2u);
}

TEST_F(FxGroupsTest, AMemberWhoseEffectIsGoneIsDroppedWithoutStoppingAnybody) {
  EffectInstance* alive = Start(kLoose);
  FxGroup g;
  ASSERT_TRUE(FxGroup_Construct(&g, 1, 2));
  g.members[0] = FxGroupMember{0x7777, 0.0f, 0};  // no such effect
  g.members[1] = FxGroupMember{alive->id, 0.0f, 0};
  g.memberCount = 2;
  FxGroup_Evict(&g, true);
  Fx_ApplyCommands();
  EXPECT_EQ(alive->state, kEffectActive);
  ASSERT_EQ(g.memberCount, 1u);
  EXPECT_EQ(g.members[0].effectId, alive->id);
  FxGroup_Evict(&g, false);
  Fx_ApplyCommands();
  EXPECT_EQ(alive->state, kEffectEnding);
  Allocator_FreeArray(nullptr, g.members);
}

TEST_F(FxGroupsTest, AGroupWithoutRoomRecordsNoMembersAndStartsStillRun) {
  LoadGroups({{0, 5, {kGrouped}}});
  FxGroups_Build();
  EffectInstance* a = Start(kGrouped);
  EffectInstance* b = Start(kGrouped);
  EXPECT_EQ(FxGroups_Get(0)->memberCount, 0u);
  EXPECT_EQ(a->state, kEffectActive);
  EXPECT_EQ(b->state, kEffectActive);
}

}  // namespace
