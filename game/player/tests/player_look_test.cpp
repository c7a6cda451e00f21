/*
 * Checks how look input turns into the camera's aim: sensitivity, pitch limits, scope sway,
 * slowdown near a target, the aim target and the look-at cone. A case sets the aim and the input,
 * calls one look function directly and measures the resulting angle. The tunings are global, so
 * the fixture restores their defaults before each case.
 */
#include <cmath>

#include "game/characters/actor/actor_points.h"
#include "game/player/controller/player_look.h"
#include "game/player/tests/player_test_support.h"

namespace {

constexpr float kDeg = 0.017453292f;

class PlayerLookTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    // These calls return references to shared settings. Without the reset, a case that changes
    // them, such as the slowdown factors, would alter the results of later ones.
    Look_UserOptions() = LookUserOptions();
    Look_PadCurve() = LookSensitivityCurve();
    Look_MouseCurve() = LookSensitivityCurve();
    Look_Tuning() = PlayerAimTuning();
  }
  // Undoes aim.y = -sin(pitch) for an aim of length one, so looking down comes out positive.
  float AimPitch() { return std::asin(-world.camera.aim.y); }
};

TEST_F(PlayerLookTest, SensitivityOneHalfWithExponentOneScalesByPointFiveFive) {
  float pitch = 1.0f, yaw = 1.0f;
  PlayerController_ApplyLookSensitivity(body, &pitch, &yaw);
  EXPECT_NEAR(yaw, 0.55f, 1e-6f);
  EXPECT_NEAR(pitch, 0.55f, 1e-6f);
}

TEST_F(PlayerLookTest, ThePitchStopsAtEightyFiveDownAndSeventyFiveUp) {
  struct Case {
    float startDegrees, look, wantDegrees;
  };
  // A positive pitch looks down; the look slot's value is per second.
  const Case cases[] = {{85.0f, 0.0f, 85.0f}, {84.0f, 10.0f, 85.0f}, {-70.0f, -10.0f, -75.0f}};
  for (const Case& c : cases) {
    const float p = c.startDegrees * kDeg;
    // Builds a unit aim at the starting pitch with no yaw; 84 degrees gives a y of about -0.995.
    world.camera.aim = Vec3{0.0f, -std::sin(p), std::cos(p)};
    Set(kActLookUd, c.look);
    PlayerController_UpdateLook(pc, body);
    EXPECT_NEAR(AimPitch() / kDeg, c.wantDegrees, 0.01f) << c.startDegrees;
  }
}

TEST_F(PlayerLookTest, TheRestingSwayDrawsItsFigureAndAHeldBreathStopsIt) {
  pc->viewMode = 3;
  pc->swayFade = 1.0f;
  body->stance = 0;  // crouched: no standing factor
  Heart();
  float angles[2] = {0.0f, 0.0f};
  float peakYaw = 0.0f, peakPitch = 0.0f;
  // 600 steps make ten seconds, in which the phases pass 9.8 and 22.1 radians, more than a full
  // turn each, so both peaks are reached. The angles are carried from call to call and still peak
  // at 0.01, so a call must take out the last offset before it adds the new one.
  for (int i = 0; i < 60 * 10; ++i) {
    PlayerController_ApplyScopeSway(pc, angles, body);
    peakYaw = std::max(peakYaw, std::fabs(angles[1]));
    peakPitch = std::max(peakPitch, std::fabs(angles[0]));
  }
  EXPECT_NEAR(pc->swayPhase[0], 0.98f * 10.0f, 0.01f);
  EXPECT_NEAR(pc->swayPhase[1], 2.21f * 10.0f, 0.01f);
  EXPECT_NEAR(peakYaw, 0.0025f, 1e-4f);
  EXPECT_NEAR(peakPitch, 0.01f, 1e-4f);

  // Standing: 1.5 times faster.
  body->stance = 2;
  const float before = pc->swayPhase[0];
  for (int i = 0; i < 60; ++i) PlayerController_ApplyScopeSway(pc, angles, body);
  // One second at 0.98 * 1.5 gives a phase step of 1.47.
  EXPECT_NEAR(pc->swayPhase[0] - before, 0.98f * 1.5f, 0.01f);

  // A held breath keeps the phases while the drift settles.
  HeartRateModel* h = Heart();
  h->holdAllowed = h->holdLimit = h->steadyLimit = 200.0f;
  HeartRate_SetBreathHeld(h, true);
  // A starting velocity gives the drift something to move with while the phases stand still.
  pc->driftVelocity[1] = 0.1f;
  const float phase = pc->swayPhase[1];
  for (int i = 0; i < 120; ++i) PlayerController_ApplyScopeSway(pc, angles, body);
  EXPECT_EQ(pc->swayPhase[1], phase);
  EXPECT_NE(pc->drift[1], 0.0f);

  // Leaving the scope takes the offsets out in the same frame.
  const float offset = pc->swayOffset[1] + pc->drift[1];
  // Pitch is index 0 in the angles but index 1 in the sway and drift, so the offset summed from
  // index 1 must come out of angles[0].
  const float pitchBefore = angles[0];
  pc->viewMode = 1;
  PlayerController_ApplyScopeSway(pc, angles, body);
  EXPECT_NEAR(angles[0], pitchBefore - offset, 1e-7f);
  EXPECT_EQ(pc->drift[1], 0.0f);
}

TEST_F(PlayerLookTest, TheLookSlowsNearAVisibleTarget) {
  // Aims straight ahead again before each measurement, so the returned yaw is one frame's turn.
  // Dividing two such turns cancels the frame time and the sensitivity.
  auto yawAfterOneFrame = [&]() {
    world.camera.aim = Vec3{0, 0, 1};
    Set(kActLookRl, 1.0f);
    PlayerController_UpdateLook(pc, body);
    return std::atan2(world.camera.aim.x, world.camera.aim.z);
  };
  // Measured before the target exists, as the turn without slowdown.
  const float free = yawAfterOneFrame();
  Actor* target = Keep(new Actor(9460));
  target->health = 100.0f;
  target->SetTransform(Vec3{0, 0, 5}, Matrix3_Identity());
  Vec3 point{0, 0, 0};
  Actor_GetBodyTargetPoint(target, &point, true);
  // Puts the eye at the height of the target point and 5 short of it along z, so the forward aim
  // passes through the point.
  cutscene.eye = Vec3{point.x, point.y, point.z - 5.0f};
  cutscene.hasEye = true;
  // Five metres away and centred: 2 + (1 - 2) * (30 - 5) / 28.
  EXPECT_NEAR(yawAfterOneFrame() / free, 2.0f - 25.0f / 28.0f, 1e-3f);
  // With both factors equal the look never blends.
  Look_Tuning().slowdownNearFactor = Look_Tuning().slowdownFarFactor = 0.5f;
  EXPECT_NEAR(yawAfterOneFrame() / free, 0.5f, 1e-3f);
  cutscene.hasEye = false;
}

// The aim target: the body on the view's aim ray (the look at rest),
// outside the scope and binocular views, while the player lives.
TEST_F(PlayerLookTest, TheAimTargetIsTheBodyOnTheAimRayOutsideTheOptics) {
  Actor* target = Keep(new Actor(9470));
  target->health = 100.0f;
  target->SetTransform(Vec3{0, 0, 8}, Matrix3_Identity());
  Vec3 point{0, 0, 0};
  Actor_GetBodyTargetPoint(target, &point, true);
  cutscene.eye = Vec3{point.x, point.y, point.z - 8.0f};
  cutscene.hasEye = true;
  struct Case {
    const char* name;
    Vec3 aim;
    uint32_t viewMode;
    float health;
    EntityGuid want;
  };
  const Case cases[] = {
      {"on the ray", {0, 0, 1}, 1, 100.0f, 9470},
      {"aimed past him", {1, 0, 0}, 1, 100.0f, kEntityGuidNone},
      {"through the scope", {0, 0, 1}, 3, 100.0f, kEntityGuidNone},
      {"through the binoculars", {0, 0, 1}, 4, 100.0f, kEntityGuidNone},
      {"aiming down the sights", {0, 0, 1}, 2, 100.0f, 9470},
      {"the target dead", {0, 0, 1}, 1, 0.0f, kEntityGuidNone},
  };
  for (const Case& c : cases) {
    // A stale id is planted first, so both results, the target and none, have to be written by the
    // call.
    body->aimTargetId = 1234;
    world.camera.aim = c.aim;
    pc->viewMode = c.viewMode;
    target->health = c.health;
    PlayerController_UpdateAimTarget(pc, body);
    EXPECT_EQ(body->aimTargetId, c.want) << c.name;
  }
  // A dead player aims at nothing.
  target->health = 100.0f;
  // The target is alive, on the ray and seen in the normal view again, so the player's own death
  // is the one reason left for finding none.
  pc->viewMode = 1;
  world.camera.aim = Vec3{0, 0, 1};
  body->health = 0.0f;
  PlayerController_UpdateAimTarget(pc, body);
  EXPECT_EQ(body->aimTargetId, kEntityGuidNone);
  body->health = 100.0f;
  cutscene.hasEye = false;
}

TEST_F(PlayerLookTest, TheLookAtConeHoldsTheAim) {
  Actor* target = Keep(new Actor(9450));
  target->SetTransform(Vec3{10, 0, 0}, Matrix3_Identity());
  pc->lookAtOn = 1;
  pc->lookAtTarget = 9450;
  pc->lookAtCone = 0.0f;
  PlayerController_UpdateLook(pc, body);
  // A cone of zero leaves no freedom, and the aim snaps onto the target at +x.
  EXPECT_NEAR(world.camera.aim.x, 1.0f, 1e-5f);
  pc->lookAtCone = 0.2f;
  world.camera.aim = Vec3{0, 0, 1};
  PlayerController_UpdateLook(pc, body);
  // The aim starts 90 degrees off and is pulled only to the edge of the cone, 0.2 radians from the
  // target.
  EXPECT_NEAR(std::acos(world.camera.aim.x), 0.2f, 1e-3f);
}

}  // namespace
