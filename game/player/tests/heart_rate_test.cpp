/*
 * Steps the local player's heart-rate model at 60 frames per second and checks the rate, the
 * breath hold and the beats that result. The tests write the model's fields directly, set the
 * inputs on the body and the controller, and then run HeartRate_Update. Results are read from the
 * model or from what the fixture records: the time and view factors, the beats and their pitch.
 * Limits are set before HeartRate_SetBreathHeld, because that call decides at once whether a hold
 * starts and whether it is steady.
 */
#include <cmath>

#include "game/characters/actor/actor_control.h"
#include "game/characters/actor/actor_update.h"
#include "game/player/controller/heart_rate.h"
#include "game/player/tests/player_test_support.h"

namespace {

class HeartRateTest : public PlayerTest {
 protected:
  void Run(HeartRateModel* h, float seconds) {
    // Five seconds are 300 updates; rounding keeps a float error from dropping a frame.
    const int frames = int(std::lround(seconds * 60.0f));
    for (int i = 0; i < frames; ++i) HeartRate_Update(h);
  }
};

TEST_F(HeartRateTest, RestingAndStillTheRateDriftsDownToTheMinimumAndStays) {
  HeartRateModel* h = Heart();
  EXPECT_EQ(h->rate, 60.0f);
  Run(h, 5.0f);
  EXPECT_NEAR(h->rate, 57.5f, 0.02f);
  // At 0.5 per second ten more seconds would lead to 52.5, but the rate stops at exactly 55.
  Run(h, 10.0f);
  EXPECT_EQ(h->rate, 55.0f);
}

TEST_F(HeartRateTest, HitsRaiseTheRateCappedPerCheckAndCountedTogetherInTheCooldown) {
  HeartRateModel* h = Heart();
  body->speedMode = 2;  // running: the target stays at the resting 60
  h->rate = h->target = 60.0f;
  body->health = 80.0f;  // 20 % of the maximum: the cap of 5, not 20
  HeartRate_Update(h);
  EXPECT_NEAR(h->rate, 65.0f - 2.5f / 60.0f, 1e-3f);
  EXPECT_EQ(h->damageTimer, 1.0f);
  // Two more hits inside the second: counted together at the next check.
  body->health = 79.0f;
  HeartRate_Update(h);
  body->health = 78.0f;
  const float before = h->rate;
  Run(h, 1.0f);
  // 1 s of decay (2.5/s) plus one check of 2 % (2 beats).
  EXPECT_NEAR(h->rate, before - 2.5f + 2.0f, 0.1f);
  // The check takes over the current health, so the same loss is not counted again.
  EXPECT_EQ(h->lastHealth, 78.0f);
}

TEST_F(HeartRateTest, AHoldAtEightyRecoversInTwoPointFourThreeSeconds) {
  HeartRateModel* h = Heart();
  h->holdAllowed = h->holdLimit = h->steadyLimit = 120.0f;
  h->rate = 80.0f;
  HeartRate_SetBreathHeld(h, true);
  EXPECT_TRUE(h->breathHeld);
  EXPECT_NEAR(h->recovery, 2.43f, 1e-4f);
  EXPECT_FALSE(h->steady);  // not below steadyStart (60)
  // Holding climbs at 1 per second until the hold limit ends it.
  h->holdLimit = 82.0f;
  // From 80 the limit of 82 is reached after 2 s, which leaves half a second to spare.
  Run(h, 2.5f);
  EXPECT_FALSE(h->breathHeld);
  // No hold while recovering.
  h->recovery = 1.0f;
  HeartRate_SetBreathHeld(h, true);
  EXPECT_FALSE(h->breathHeld);
}

TEST_F(HeartRateTest, ASteadyHoldSlowsTimeAndTheFieldOfView) {
  HeartRateModel* h = Heart();
  h->holdAllowed = h->holdLimit = h->steadyLimit = h->steadyStart = 70.0f;
  h->steadyFovScale = 0.5f;
  HeartRate_SetBreathHeld(h, true);
  // The rate of 60 is below the steadyStart of 70.
  ASSERT_TRUE(h->steady);
  Run(h, 1.0f);
  EXPECT_NEAR(timeFactor, 0.75f, 1e-3f);  // 0.5 per second, stopping at the goal
  EXPECT_NEAR(fovFactor, 0.5f, 1e-3f);
  HeartRate_SetBreathHeld(h, false);
  Run(h, 1.0f);
  EXPECT_EQ(timeFactor, 1.0f);
  EXPECT_EQ(fovFactor, 1.0f);
}

TEST_F(HeartRateTest, TheRateStopsAtTheMaximumAndBeatsFollowIt) {
  HeartRateModel* h = Heart();
  pc->viewMode = 3;  // beats play in the scope
  body->speedMode = 2;
  h->rate = 175.0f;
  h->runTarget = 250.0f;
  // One frame adds 600 / 60 = 10, so 175 would become 185; the run target of 250 lies higher
  // still, which leaves the maximum to stop it at 180.
  h->runRise = 600.0f;
  HeartRate_Update(h);
  EXPECT_EQ(h->rate, 180.0f);
  ASSERT_EQ(world.beats.size(), 1u);
  EXPECT_NEAR(h->beatTimer, 60.0f / 180.0f, 0.02f);
  // The pitch is the rate over the resting rate: 180 / 60.
  EXPECT_NEAR(world.lastPitch, 3.0f, 0.1f);
  EXPECT_TRUE(h->beatOn);
}

TEST_F(HeartRateTest, ZeroTuningGivesNoBeatAndPitchOne) {
  HeartRateModel* h = Heart();
  pc->viewMode = 3;
  h->resting = 0.0f;
  h->rate = h->target = h->minimum = 0.0f;
  for (int i = 0; i < 10; ++i) HeartRate_Update(h);
  EXPECT_TRUE(world.beats.empty());
  EXPECT_TRUE(std::isfinite(h->beatTimer));
  h->rate = 30.0f;
  h->beatTimer = 0.0f;
  // The timer at 0 makes a beat due in this step, and a resting rate of 0 must not be divided by.
  HeartRate_Step(h);
  ASSERT_EQ(world.beats.size(), 1u);
  EXPECT_EQ(world.lastPitch, 1.0f);
}

TEST_F(HeartRateTest, TheHeartRateCommandPrintsTheLocalRate) {
  EXPECT_EQ(HeartRate_DisplayValue(), 0);
  Heart()->rate = 61.9f;
  // The fraction is cut off, not rounded.
  EXPECT_EQ(HeartRate_DisplayValue(), 61);
}

TEST_F(HeartRateTest, TheLocalBodyMakesRunsAndFreesItsModel) {
  Actor_BecomePlayerBody(body, kManagerId);
  HeartRateModel* h = HeartRate_Of(body);
  ASSERT_NE(h, nullptr);
  for (int i = 0; i < 60; ++i) Actor_Update(body);
  EXPECT_NEAR(h->rate, 59.5f, 0.02f);  // still and calm: 0.5 per second
  // h is not read after this call, which ends the model.
  Actor_ReleaseControl(body);
  EXPECT_EQ(body->heartRate, nullptr);
}

}  // namespace
