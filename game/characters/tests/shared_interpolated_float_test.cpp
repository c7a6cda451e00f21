// The network-interpolated value (blend between its two latest samples,
// age limit, refused samples, one computation a frame, the unset start)
// and the trap registry's lookup rules.
#include <gtest/gtest.h>

#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "foundation/time/clock.h"
#include "game/characters/shared/interpolated_float.h"
#include "game/characters/shared/trap_registry.h"

namespace {
class SharedInterpolatedFloatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixed frames, so game time does not follow the machine's clock.
    ASSERT_TRUE(Time_SetFixedStep(0.05f));
    Time_Init();
  }
  // The game time goes back to 0 for the tests after this one.
  void TearDown() override {
    Time_SetFixedStep(0.0f);
    Time_Init();
  }
  // Frames of 0.05 s until the game time reaches t.
  static void RunTo(float t) {
    while (GameClock_Time() < t - 1e-4f) Time_EndFrame();
  }
};
}  // namespace

TEST_F(SharedInterpolatedFloatTest, BlendsOverOneIntervalAfterTheNewerSample) {
  InterpolatedFloat v;
  v.writeIndex = 0;
  EXPECT_TRUE(InterpolatedFloat_AddSample(&v, 10.0f, 1.0f));
  EXPECT_TRUE(InterpolatedFloat_AddSample(&v, 20.0f, 1.5f));
  const struct {
    float now, value;
  } cases[] = {{1.5f, 10.0f}, {1.75f, 15.0f}, {2.0f, 20.0f}, {3.0f, 20.0f}};
  for (const auto& k : cases) {
    RunTo(k.now);
    EXPECT_NEAR(InterpolatedFloat_Get(&v, nullptr), k.value, 0.01f) << k.now;
  }
  // The older sample past 5 s: the newest value alone.
  RunTo(6.25f);
  EXPECT_TRUE(InterpolatedFloat_AddSample(&v, 30.0f, 6.25f));
  RunTo(6.5f);
  float out = 0.0f;
  EXPECT_FLOAT_EQ(InterpolatedFloat_Get(&v, &out), 30.0f);
  EXPECT_FLOAT_EQ(out, 30.0f);
}

TEST_F(SharedInterpolatedFloatTest, SamplesNotLaterThanTheNewestAreDropped) {
  InterpolatedFloat v;
  v.writeIndex = 0;
  EXPECT_TRUE(InterpolatedFloat_AddSample(&v, 10.0f, 1.0f));
  EXPECT_FALSE(InterpolatedFloat_AddSample(&v, 99.0f, 1.0f));
  EXPECT_FALSE(InterpolatedFloat_AddSample(&v, 99.0f, 0.5f));
  EXPECT_EQ(v.writeIndex, 1u);
  RunTo(2.0f);
  EXPECT_FLOAT_EQ(InterpolatedFloat_Get(&v, nullptr), 10.0f);
}

TEST_F(SharedInterpolatedFloatTest, OneComputationPerFrame) {
  InterpolatedFloat v;
  v.writeIndex = 0;
  InterpolatedFloat_AddSample(&v, 10.0f, 0.25f);
  RunTo(1.0f);
  EXPECT_FLOAT_EQ(InterpolatedFloat_Get(&v, nullptr), 10.0f);
  InterpolatedFloat_AddSample(&v, 20.0f, 1.0f);  // arrives within the frame
  EXPECT_FLOAT_EQ(InterpolatedFloat_Get(&v, nullptr), 10.0f);
  Time_EndFrame();
  EXPECT_GT(InterpolatedFloat_Get(&v, nullptr), 10.0f);
}

TEST_F(SharedInterpolatedFloatTest, UnsetStartNeverBlendsFromTheUnsetValue) {
  RunTo(0.5f);
  InterpolatedFloat v;
  InterpolatedFloat_InitUnset(&v, GameClock_Time());
  Time_EndFrame();
  EXPECT_EQ(InterpolatedFloat_Get(&v, nullptr), kInterpolatedFloatUnset);  // no sample yet
  EXPECT_FALSE(InterpolatedFloat_AddSample(&v, 3.0f, 0.25f));             // before the start stamp
  RunTo(1.0f);
  EXPECT_TRUE(InterpolatedFloat_AddSample(&v, 4.0f, 1.0f));
  Time_EndFrame();
  EXPECT_FLOAT_EQ(InterpolatedFloat_Get(&v, nullptr), 4.0f);
  EXPECT_TRUE(InterpolatedFloat_AddSample(&v, 8.0f, 1.5f));
  RunTo(1.75f);
  EXPECT_NEAR(InterpolatedFloat_Get(&v, nullptr), 6.0f, 0.01f);
}

namespace {
class SharedTrapEntity : public EntityCore {
 public:
  SharedTrapEntity(uint16_t classId, EntityGuid guid) : EntityCore(classId, guid) {}
};
}  // namespace

TEST(SharedTrapRegistryTest, FindsTrapsAndMinesUnderTheSetRules) {
  EntitySet* set = TrapRegistry_Get();
  SharedTrapEntity trap(kTrapClassId, 5001), mine(kTripMineClassId, 5002), other(3000, 5003), none(kTrapClassId, 999);
  ASSERT_TRUE(EntitySet_Insert(set, &trap));
  ASSERT_TRUE(EntitySet_Insert(set, &mine));
  ASSERT_TRUE(EntitySet_Insert(set, &other));
  ASSERT_TRUE(EntitySet_Insert(set, &none));
  EXPECT_EQ(TrapRegistry_Find(5001), &trap);
  EXPECT_EQ(TrapRegistry_Find(5002), &mine);
  EXPECT_EQ(TrapRegistry_Find(5003), nullptr);
  EXPECT_EQ(TrapRegistry_Find(999), nullptr);
  EntitySet_SetAllowNone(set, true);
  EXPECT_EQ(TrapRegistry_Find(999), &none);
  EntitySet_SetAllowNone(set, false);
  EntityLevel_SetClearing(true);
  EXPECT_EQ(TrapRegistry_Find(5001), nullptr);
  EntityLevel_SetClearing(false);
  EXPECT_TRUE(EntitySet_RemoveBoth(set, &trap));
  EXPECT_EQ(TrapRegistry_Find(5001), nullptr);
  EntitySet_RemoveBoth(set, &mine);
  EntitySet_RemoveBoth(set, &other);
  EntitySet_RemoveBoth(set, &none);
}
