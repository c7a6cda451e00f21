// Toggle timers on the runtime's timer pass, colour curves (curve time,
// flicker, the per-frame cache, several blocks of one group) and health
// blocks with their percent.
#include <vector>

#include "containers_test_support.h"
#include "entity/containers/blocks/block_service.h"
#include "entity/containers/blocks/colour_curve_block.h"
#include "entity/containers/blocks/health_block.h"
#include "entity/containers/blocks/toggle_timer_block.h"
#include "entity/objects/services/object_services.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"

namespace {

constexpr uint32_t kTimedGuid = 0x7FFF0500u;

class TimedBlockTest : public BlockTreeTest {
 protected:
  void SetUp() override {
    BlockTreeTest::SetUp();
    Time_Init();
    Time_SetFixedStep(0.1f);
    Random_Seed(0x1234u, 0x5678u);
  }
  void TearDown() override {
    Time_SetScale(1.0f);
    Time_SetIgnoreTimeScale(false);
    Time_SetFixedStep(0);
    BlockTreeTest::TearDown();
  }
  static void Frame() {
    Time_EndFrame();
    ContainerRuntime_Update();
  }
  // A group of the given children, switched on and attached.
  GroupBlock* Placed(uint32_t groupId, std::initializer_list<uint32_t> children) {
    Group(groupId, children);
    auto* g = static_cast<GroupBlock*>(Build(groupId));
    Switch(g, kStateOn);
    g->Attach(nullptr, kTimedGuid);
    return g;
  }
  static ToggleTimerDefinition* Toggle(uint32_t id, float aMin, float aMax, float bMin, float bMax) {
    auto* d = static_cast<ToggleTimerDefinition*>(Plain(kBlockType_ToggleTimer, id));
    d->ranges[0] = aMin;
    d->ranges[1] = aMax;
    d->ranges[2] = bMin;
    d->ranges[3] = bMax;
    return d;
  }
  // A colour curve whose colour runs linearly from `from` to `to` over its
  // period, with a constant intensity curve.
  static ColourCurveDefinition* Colour(uint32_t id, uint32_t flags, float period, float from, float to,
                                       float intensity = 1.0f) {
    auto* d = static_cast<ColourCurveDefinition*>(Plain(kBlockType_ColourCurve, id));
    d->curveFlags = flags;
    d->period = period;
    const float a[4] = {from, from, from, from}, b[4] = {to, to, to, to};
    EXPECT_TRUE(Vec4Curve_InitLinear(&d->colour, 16, a, b));
    EXPECT_TRUE(Curve_InitLinear(&d->intensity, 4, intensity, intensity));
    return d;
  }
};

TEST_F(TimedBlockTest, AToggleTimerSwitchesItsGroupOnItsRanges) {
  struct Case {
    float aMin, aMax, bMin, bMax;
    std::vector<bool> enabledAfterFrames;  // the group's enabled bit after each frame
  } cases[] = {
      // All 0: one switch every frame (a re-armed timer waits for the next pass).
      {0, 0, 0, 0, {false, true, false, true}},
      // On for 0.15 s (range B first), off for 0.25 s, then on again.
      {0.25f, 0.25f, 0.15f, 0.15f, {true, false, false, false, true, true}},
  };
  uint32_t id = 1000;
  for (const Case& c : cases) {
    Toggle(id + 1, c.aMin, c.aMax, c.bMin, c.bMax);
    GroupBlock* g = Placed(id, {id + 1});
    ASSERT_TRUE(g->flags & kBlockEnabled);
    EXPECT_EQ(ContainerRuntime_TimerCount(), 1u);
    for (size_t i = 0; i < c.enabledAfterFrames.size(); ++i) {
      Frame();
      EXPECT_EQ((g->flags & kBlockEnabled) != 0, c.enabledAfterFrames[i]) << c.bMin << " frame " << i;
    }
    BlockDefinitionTable_ReleaseInstance(root_);
    root_ = owner_.root = nullptr;
    ContainerRuntime_Reset();
    id += 10;
  }
}

TEST_F(TimedBlockTest, AToggledOffGroupIsSwitchedOnWhenItsTreeIsRebuilt) {
  Toggle(1101, 5, 5, 0, 0);
  GroupBlock* g = Placed(1100, {1101});
  Frame();
  ASSERT_FALSE(g->flags & kBlockEnabled);
  // Attached again while off, the toggle keeps its group off.
  g->SetEnabled(true);
  g->children.data[0]->Attach(g, kTimedGuid);
  EXPECT_FALSE(g->flags & kBlockEnabled);
  // A plain release leaves it; a release for a rebuild switches it on.
  ContainerBlock* toggle = g->children.data[0];
  toggle->Destroy(0);
  EXPECT_FALSE(g->flags & kBlockEnabled);
  ContainerBlocks_Service()->SetTeardown(true);
  toggle->Destroy(0);
  ContainerBlocks_Service()->SetTeardown(false);
  EXPECT_TRUE(g->flags & kBlockEnabled);
}

TEST_F(TimedBlockTest, ColourCurveTimeFollowsThePeriodPhaseAndLoop) {
  Colour(1201, kColourCurveColour, 0.0f, 0.0f, 1.0f);
  Colour(1202, kColourCurveColour | kColourCurveLoop, 1.0f, 0.0f, 1.0f);
  Colour(1203, kColourCurveColour, 1.0f, 0.0f, 1.0f);
  GroupBlock* g = Placed(1200, {1201, 1202, 1203});
  auto* a = static_cast<ColourCurveBlock*>(g->children.data[0]);
  auto* b = static_cast<ColourCurveBlock*>(g->children.data[1]);
  auto* c = static_cast<ColourCurveBlock*>(g->children.data[2]);
  a->phaseOffset = 0.4f;
  b->phaseOffset = 0.75f;
  c->phaseOffset = 0.75f;
  for (int i = 0; i < 5; ++i) Frame();  // half a period
  EXPECT_FLOAT_EQ(ColourCurveBlock_CurveTime(a), 0.4f);  // period 0: the offset for ever
  EXPECT_NEAR(ColourCurveBlock_CurveTime(b), 0.25f, 1e-4f);  // 0.5 + 0.75 wraps
  EXPECT_NEAR(ColourCurveBlock_CurveTime(c), 0.5f, 1e-4f);   // no loop: the elapsed part, no offset
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_FLOAT_EQ(ColourCurveBlock_CurveTime(c), 1.0f);
  TintRecord t;
  ASSERT_TRUE(a->GetColour(&t));
  EXPECT_NEAR(t.red, 0.4f, 1e-5f);
  EXPECT_FLOAT_EQ(t.alpha, 1.0f);  // alpha only with its own flag
  EXPECT_FLOAT_EQ(t.intensity, 1.0f);
}

TEST_F(TimedBlockTest, FlickerIsExactlyOneWithoutTimeScaleAndCachedPerFrame) {
  Colour(1301, kColourCurveFlicker, 1.0f, 1.0f, 1.0f, 1.0f);
  GroupBlock* g = Placed(1300, {1301});
  ContainerBlock* b = g->children.data[0];
  Frame();
  TintRecord first, again;
  ASSERT_TRUE(b->GetColour(&first));
  ASSERT_TRUE(b->GetColour(&again));
  EXPECT_EQ(first.intensity, again.intensity);  // one draw per frame
  EXPECT_LT(first.intensity, 1.0f);             // lowest 0: anything in [0, 1)
  Time_SetScale(0.0f);
  Frame();
  TintRecord still;
  ASSERT_TRUE(b->GetColour(&still));
  EXPECT_EQ(still.intensity, 1.0f);
  Time_SetScale(1.0f);
  Time_SetIgnoreTimeScale(true);
  Frame();
  TintRecord ignoring;
  ASSERT_TRUE(b->GetColour(&ignoring));
  EXPECT_EQ(ignoring.intensity, 1.0f);
}

TEST_F(TimedBlockTest, SeveralColourBlocksOfAGroupMultiply) {
  Colour(1401, kColourCurveColour | kColourCurveAlpha, 0.0f, 0.5f, 0.5f);
  Colour(1402, kColourCurveColour, 0.0f, 0.5f, 0.5f);
  Colour(1403, 0, 0.0f, 0.1f, 0.1f);
  GroupBlock* g = Placed(1400, {1401, 1402, 1403});
  TintRecord t;
  ASSERT_TRUE(g->GetColour(&t));
  EXPECT_FLOAT_EQ(t.red, 0.25f);
  EXPECT_FLOAT_EQ(t.blue, 0.25f);
  EXPECT_FLOAT_EQ(t.alpha, 0.5f);
  EXPECT_FALSE(g->children.data[2]->GetColour(&t));  // no curve flags
  // The range multiplies the sample range in.
  TintRecord low, high;
  ASSERT_TRUE(g->children.data[0]->GetColourRange(0, &low, &high, false));
  EXPECT_FLOAT_EQ(low.red, 0.25f);
  EXPECT_FLOAT_EQ(high.red, 0.5f);
}

TEST_F(TimedBlockTest, TheIntensityCurveMaximumCountsSamplesUpToItsTime) {
  Curve c;
  ASSERT_TRUE(Curve_SetSampleCount(&c, 5));
  const float samples[5] = {0.1f, 0.9f, 0.2f, 0.3f, 0.5f};
  for (int i = 0; i < 5; ++i) c.samples[i] = samples[i];
  EXPECT_FLOAT_EQ(FloatCurve_MaxUpTo(&c, 1.0f), 0.9f);
  EXPECT_FLOAT_EQ(FloatCurve_MaxUpTo(&c, 0.0f), 0.1f);
  // Sample 0 only, but the value at 0.2 (between samples 0 and 1) is larger.
  EXPECT_NEAR(FloatCurve_MaxUpTo(&c, 0.2f), 0.74f, 1e-6f);
}

TEST_F(TimedBlockTest, HealthIsClampedAndItsPercentStaysWithinAHundred) {
  auto* d = static_cast<HealthDefinition*>(Plain(kBlockType_Health, 1501));
  d->initialHealth = 150.0f;
  d->maximumHealth = 100.0f;
  auto* h = static_cast<HealthBlock*>(BlockDefinition_CreateBlock(d, &owner_, nullptr));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->health, 150.0f);
  EXPECT_EQ(HealthBlock_GetPercent(h), 100.0f);
  struct Case {
    float set, health, percent;
  } cases[] = {{-5, 0, 0}, {40, 40, 40}, {250, 100, 100}};
  for (const Case& c : cases) {
    h->SetValue(c.set);
    EXPECT_EQ(h->health, c.health) << c.set;
    EXPECT_FLOAT_EQ(HealthBlock_GetPercent(h), c.percent) << c.set;
  }
  d->maximumHealth = 0.0f;
  h->health = 3.0f;
  EXPECT_EQ(HealthBlock_GetPercent(h), 100.0f);
  h->Destroy(1);
}

}  // namespace
