/*
 * Checks the movement step: which gait the input gives, what limits it, how airlocks push, stop or
 * slide the player, and when motion samples are stored. Cases call that step directly and read the
 * gait from the body's speedMode, where 0 is still, 1 walks, 2 runs and 3 sprints. The step counts
 * its own timers down by the frame time, but the game clock moves only when a case calls Frame.
 */
#include <cmath>

#include "game/player/tests/player_test_support.h"

namespace {

class PlayerMovementTest : public PlayerTest {
 protected:
  // Leaves the game clock alone, so several steps run at the same game time; timed limits are
  // counted in steps of 1/60 s.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) PlayerController_UpdateMovement(pc, body);
  }
  // The result refers to the stored copy, so changes through it reach the world. Take it as good
  // only until the next airlock is added.
  TestAirlock& AddAirlock(bool keepOut, bool open, Vec3 min, Vec3 max) {
    TestAirlock a;
    a.view.keepOut = keepOut;
    a.view.open = open;
    a.view.hasVolume = true;
    a.min = min;
    a.max = max;
    world.airlocks.push_back(a);
    return world.airlocks.back();
  }
};

TEST_F(PlayerMovementTest, TheInputPicksTheGait) {
  struct Case {
    const char* what;
    float forward, strafe, fast;
    uint32_t speed;
  };
  const Case cases[] = {
      {"0.09 is still", 0.09f, 0.0f, 0.0f, 0},
      {"0.1 walks", 0.1f, 0.0f, 0.0f, 1},
      {"0.5 walks", 0.5f, 0.0f, 0.0f, 1},
      {"full forward runs", 1.0f, 0.0f, 0.0f, 2},
      {"full forward with fast sprints", 1.0f, 0.0f, 1.0f, 3},
      {"full strafe with a little forward never sprints", 0.2f, -1.0f, 1.0f, 2},
      {"backward never sprints", -1.0f, 0.0f, 1.0f, 2},
  };
  for (const Case& c : cases) {
    body->speedMode = 0;
    Set(kActMoveFb, c.forward);
    Set(kActMoveRl, c.strafe);
    Set(kActFast, c.fast);
    Step();
    EXPECT_EQ(body->speedMode, c.speed) << c.what;
    const Vec3 m = body->playerMoveSamples[body->playerMoveSampleLast];
    // The stored motion is exactly zero when the gait is still and nonzero otherwise, so the two
    // can't disagree.
    EXPECT_EQ(Vec3_LengthSq(m) == 0.0f, c.speed == 0) << c.what;
  }
}

TEST_F(PlayerMovementTest, SprintExhaustsAfterFiveSecondsAndReturnsAfterThree) {
  Set(kActMoveFb, 1.0f);
  Set(kActFast, 1.0f);
  int frames = 0;
  while (!pc->exhausted && frames < 1000) Step(), ++frames;
  EXPECT_NEAR(frames, 300, 1);  // 5.0 s of sprint
  Step();
  EXPECT_EQ(body->speedMode, 2u);
  // Starts at 1 because the step that showed the drop to a run already used one frame of the
  // exhaustion.
  frames = 1;
  while (pc->exhausted && frames < 1000) Step(), ++frames;
  EXPECT_NEAR(frames, 180, 1);  // 3.0 s of exhaustion
  // 0.02 s is a little more than one frame, which allows for the step in which the exhaustion
  // ends.
  EXPECT_LT(pc->sprintUsed, 0.02f);
  // Releasing drains what was used at one second per second.
  pc->sprintUsed = 2.0f;
  Set(kActFast, 0.0f);
  Step(60);
  EXPECT_NEAR(pc->sprintUsed, 1.0f, 1e-3f);
}

TEST_F(PlayerMovementTest, GaitCapsWalk) {
  // Forward and fast stay pressed throughout, which would sprint, so a walk can only come from the
  // limit under test. The last step shows the sprint coming back.
  Set(kActMoveFb, 1.0f);
  Set(kActFast, 1.0f);
  pc->viewMode = 4;  // binoculars
  Step();
  EXPECT_EQ(body->speedMode, 1u);
  pc->viewMode = 1;
  body->shotTimer = 0.2f;  // fired within 0.3 s
  Step();
  EXPECT_EQ(body->speedMode, 1u);
  body->shotTimer = 0.0f;
  Step();
  EXPECT_EQ(body->speedMode, 3u);
}

TEST_F(PlayerMovementTest, AKeepOutAirlockOnTheFloorPushesThePlayerOut) {
  // The volume stands on the floor (y 0) and reaches 2 up; the probe point
  // half a metre above the ground point is inside it.
  AddAirlock(true, false, Vec3{-1, -2, -1}, Vec3{1, 0, 1});
  // At x 0.5 the side at x 1 is 0.5 away, the z sides 1 and the far x side 1.5, so the nearest
  // side is not in doubt.
  body->SetTransform(Vec3{0.5f, 0.0f, 0.0f}, Matrix3_Identity());
  Step();
  EXPECT_TRUE(airlockPushed);
  EXPECT_NEAR(airlockPushDir.x, 1.0f, 1e-4f);  // out through the nearest side
  EXPECT_EQ(body->speedMode, 1u);
}

TEST_F(PlayerMovementTest, HeadOnAtAClosedAirlockStopsAndAGlancingApproachSlides) {
  // The near face stands 0.3 ahead of the player and spans x from -5 to 5, too wide to be passed
  // at the side.
  AddAirlock(true, false, Vec3{-5, -2, 0.3f}, Vec3{5, 0, 2});
  Set(kActMoveFb, 1.0f);
  Step();
  EXPECT_EQ(body->speedMode, 0u);
  EXPECT_EQ(Vec3_LengthSq(pc->moveDir), 0.0f);

  Set(kActMoveRl, 1.0f);  // 45 degrees: slides along the wall at walking speed
  Step();
  EXPECT_EQ(body->speedMode, 1u);
  EXPECT_NEAR(std::fabs(pc->moveDir.x), 1.0f, 1e-4f);
  EXPECT_NEAR(pc->moveDir.z, 0.0f, 1e-4f);
}

TEST_F(PlayerMovementTest, TimeInALockedAirlockGrowsAndResetsOnLeaving) {
  PlayerController_RegisterVariables();
  TestAirlock& a = AddAirlock(false, false, Vec3{-3, -3, -3}, Vec3{3, 1, 3});
  a.view.inward = Vec3{0, 0, 1};
  // 30 steps of 1/60 s give the half second.
  Step(30);
  EXPECT_NEAR(PlayerController_Variables().timeInLockedAirlock, 0.5f, 1e-3f);
  body->SetTransform(Vec3{10, 0, 0}, Matrix3_Identity());
  Step();
  EXPECT_EQ(PlayerController_Variables().timeInLockedAirlock, 0.0f);
  // The player goes back inside the same volume, but an open airlock does not count up the time.
  world.airlocks[0].view.open = true;
  body->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
  Step(5);
  EXPECT_EQ(PlayerController_Variables().timeInLockedAirlock, 0.0f);
}

TEST_F(PlayerMovementTest, TheMoveSamplesAreWrittenOnlyForALaterTime) {
  Set(kActMoveFb, 1.0f);
  Step();
  const uint8_t last = body->playerMoveSampleLast;
  Step();  // the same game time: the same slot again
  EXPECT_EQ(body->playerMoveSampleLast, last);
  // Moving the clock on is what lets the next step take a new sample slot.
  Frame(1.0f / 60.0f);
  Step();
  EXPECT_NE(body->playerMoveSampleLast, last);
}

}  // namespace
