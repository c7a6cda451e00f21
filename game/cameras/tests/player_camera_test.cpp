// The player camera: its settings with and without a blueprint, easing of
// angles and distance, transitions, the sight's zoom and near distance, and
// the camera service's calls for a body's camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/text/name_hash.h"
#include "game/cameras/game_cameras.h"
#include "game/cameras/view/player_camera.h"
#include "game/characters/actor/actor.h"
#include "resources/blueprint.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

// Written into the test blueprint as a literal, while property keys are hashed from their names.
constexpr uint32_t kPlayer = 0xC53E9AE1u;

// Loads a "Player" blueprint with the given properties.
void LoadPlayerBlueprint(const std::vector<BlueprintWriterProperty>& properties) {
  // Builds the chunk in memory and passes it through the real chunk handler, so the settings are
  // read from a blueprint loaded the usual way. It stays registered until TearDown.
  BlueprintWriterBlueprint player;
  player.key = kPlayer;
  player.name = "Player";
  player.properties = properties;
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {player});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
}

BlueprintWriterProperty Property(const char* name, std::vector<AttribWriterEntry> entries) {
  BlueprintWriterProperty p;
  // The property and its attribute set carry the same key, both hashed from the name.
  p.key = p.set.key = NameHash_Compute(name);
  p.set.entries = std::move(entries);
  return p;
}

class PlayerCameraTest : public ::testing::Test {
 protected:
  // Loaded blueprints are global. Without this release, the test of the built-in settings could
  // find a blueprint left by an earlier test.
  void TearDown() override { Blueprints_ReleaseAll(); }
};

TEST_F(PlayerCameraTest, BuiltInSettingsWithoutABlueprint) {
  PlayerCamera* c = PlayerCamera_Create(77);
  EXPECT_EQ(c->trackedGuid, 77u);
  EXPECT_EQ(c->resetView, 1);
  EXPECT_FLOAT_EQ(c->settings.thirdPersonFov, 0.8150688f);
  // A new camera starts at its resting values: the field of view and, below, the pivot offset are
  // taken from the settings just filled in.
  EXPECT_FLOAT_EQ(c->fov, 0.8150688f);
  EXPECT_FLOAT_EQ(c->settings.sprintWidening, 0.5f) << "not multiplied without a blueprint";
  EXPECT_FLOAT_EQ(c->settings.pivotStanding.y, -2.0f);
  EXPECT_FLOAT_EQ(c->pivotOffset.y, -2.0f);
  EXPECT_FLOAT_EQ(c->settings.aimA.y, 0.0f);
  EXPECT_FLOAT_EQ(c->settings.lookMounted.y, -2.0f);
  // Defaults of the table that stay built in.
  EXPECT_FLOAT_EQ(c->settings.cameraStanding.y, -1.7f);
  EXPECT_FLOAT_EQ(c->settings.coverSideB.z, 0.534f);
  EXPECT_FLOAT_EQ(c->settings.transitionSightMoving, 0.25f);
  EXPECT_EQ(c->scopeCurve, nullptr);
  PlayerCamera_Destroy(c);
}

TEST_F(PlayerCameraTest, AnEmptyBlueprintGivesTheTableDefaults) {
  LoadPlayerBlueprint({Property("Camera", {}), Property("ScopeCamera", {AttribWriterEntry::Make(
                                                   NameHash_Compute("ZoomCurve"), AttribWriterValue::Hash(0))})});
  PlayerCamera* c = PlayerCamera_Create(1);
  const PlayerCameraSettings& s = c->settings;
  EXPECT_FLOAT_EQ(s.cameraStanding.x, 0.5f);
  EXPECT_FLOAT_EQ(s.cameraStanding.y, -1.7f);
  EXPECT_FLOAT_EQ(s.cameraStanding.z, -2.5f);
  // The table's defaults are not the built-in settings: this height is 0 here but -2 without a
  // blueprint, and aimA.y is -1.7 here but 0 there. A change to one set does not carry over to the
  // other.
  EXPECT_FLOAT_EQ(s.pivotStanding.y, 0.0f);
  EXPECT_NEAR(s.thirdPersonFov, 0.8150688f, 1e-6f);
  // A created camera holds 0.005 here, while the sprint test, which reads the settings itself with
  // the flag false, sees the view widen by 0.5.
  EXPECT_FLOAT_EQ(s.sprintWidening, 0.005f);
  EXPECT_FLOAT_EQ(s.sprintSwayX, 0.002f);
  EXPECT_FLOAT_EQ(s.aimA.y, -1.7f);
  EXPECT_EQ(c->scopeCurve, nullptr) << "a zero curve name leaves the curve null";
  // Zoom without a curve is linear in the zoom level.
  c->sightFovZoom0 = 60.0f;
  c->sightFovFull = 20.0f;
  // A quarter of the way from 60 down to 20: 60 - 0.25 * 40 = 50.
  c->zoom = 0.25f;
  EXPECT_FLOAT_EQ(PlayerCamera_GetZoomFov(c, false), 50.0f);
  PlayerCamera_Destroy(c);
}

TEST_F(PlayerCameraTest, LaterDefaultsFollowValuesReadEarlier) {
  LoadPlayerBlueprint({Property("Camera", {AttribWriterEntry::Make(0xbdf43d03u, AttribWriterValue::Float(-1.2f)),
                                           AttribWriterEntry::Make(0x00973eadu, AttribWriterValue::Float(-0.9f)),
                                           AttribWriterEntry::Make(0xfdbfd523u, AttribWriterValue::Float(60.0f))})});
  PlayerCamera* c = PlayerCamera_Create(1);
  // A single entry of -1.2 shows up in two settings, because a later row's default is a value
  // already read and not a constant. The order in which the rows are read therefore matters.
  EXPECT_FLOAT_EQ(c->settings.lookStance0Moving.y, -1.2f);
  EXPECT_FLOAT_EQ(c->settings.lookCloseAim.y, -1.2f);
  EXPECT_FLOAT_EQ(c->settings.aimB.y, -0.9f);
  // The blueprint gives the angle in degrees and the camera keeps radians: 60 becomes about
  // 1.0472.
  EXPECT_NEAR(c->fov, 60.0f * 0.017453292f, 1e-6f);
  PlayerCamera_Destroy(c);
}

TEST_F(PlayerCameraTest, AnglesEaseTheShortWayRound) {
  PlayerCamera c;
  struct Case {
    float t, yaw;
  };
  // From 3.0 to -3.0 the short way is up across pi, about 0.2832. A quarter of that gives 3.0708,
  // where plain interpolation would swing back to 1.5. At t = 1 the result is wrapped to -3.0.
  for (const Case& k : {Case{1.0f, -3.0f}, Case{0.25f, 3.0708f}, Case{0.0f, 3.0f}}) {
    // Easing writes its result back into these angles, so each case has to start afresh.
    c.cameraEuler = Vec3{0.5f, 3.0f, 0};
    PlayerCamera_EaseAngles(&c, 0.1f, -3.0f, k.t);
    EXPECT_NEAR(c.cameraEuler.y, k.yaw, 1e-4f) << k.t;
  }
  c.cameraEuler = Vec3{0.5f, 0, 0};
  PlayerCamera_EaseAngles(&c, 0.1f, 0.0f, 0.25f);
  EXPECT_FLOAT_EQ(c.cameraEuler.x, 0.4f);
  // The rotation is rebuilt in the same call, so it already matches the eased pitch of 0.4. With
  // zero yaw this element is the negative sine of the pitch.
  EXPECT_NEAR(c.cameraRotation.m[1][2], -std::sin(0.4f), 1e-6f);
}

TEST_F(PlayerCameraTest, DistancePushesOutAndPullsIn) {
  PlayerCamera c;
  // Fills in the push-out and pull-in rates the cases rely on.
  PlayerCameraSettings_BuiltIn(&c.settings);
  // The camera sits straight behind an aim point at the origin, so its distance is simply -z.
  const Vec3 aim{0, 0, 0}, back{0, 0, -1}, desired{0, 0, -3};
  struct Case {
    const char* what;
    float start, freeDistance, dt, expect;
  };
  // Pushing out is a steady 1 per second: 2.0 becomes 2.5 in 0.5 s. Pulling in closes a share of
  // the gap: 0.05 s takes 0.45 of a gap of 2.0, so 3.0 becomes 2.1. At that rate 0.2 s would cover
  // 1.8 gaps, which is held to the wall at 1.0.
  const Case cases[] = {
      {"free, closer: out at the push-out rate", 2.0f, 3.0f, 0.5f, 2.5f},
      {"within 0.05 counts as free", 2.0f, 2.96f, 0.5f, 2.5f},
      {"a wall at 1: in at the pull-in rate", 3.0f, 1.0f, 0.05f, 3.0f - 0.45f * 2.0f},
      {"a wall at 1, a big step: onto the wall", 3.0f, 1.0f, 0.2f, 1.0f},
      {"blocked but further than now: out", 0.5f, 1.5f, 0.5f, 1.0f},
  };
  for (const Case& k : cases) {
    c.distance = k.start;
    PlayerCamera_EaseDistance(&c, aim, back, desired, k.freeDistance, k.dt);
    EXPECT_NEAR(c.distance, k.expect, 1e-5f) << k.what;
    EXPECT_NEAR(c.position.z, -k.expect, 1e-5f) << k.what;
  }
  // Free and already at least as far: the desired point, distance kept.
  c.distance = 4.0f;
  // Here the stored distance and the position part ways: the camera is placed 3 back while the
  // distance stays 4.
  PlayerCamera_EaseDistance(&c, aim, back, desired, 3.0f, 0.1f);
  EXPECT_EQ(c.distance, 4.0f);
  EXPECT_EQ(c.position.z, -3.0f);
}

// Spans of zero take their end value: a transition of no duration at a
// frame of no time, a sight whose two fields of view are equal.
TEST_F(PlayerCameraTest, ZeroSpansTakeTheirEndValue) {
  PlayerCamera c;
  c.transitionRunning = 1;
  c.transitionDuration = 0.0f;
  // Elapsed and duration are both zero, so progress cannot come from dividing them. Finishing
  // returns true, sets progress to 1 and clears the running flag, which is why the flag is set
  // again below.
  EXPECT_TRUE(PlayerCamera_StepTransition(&c, 0.0f));
  EXPECT_EQ(c.transitionProgress, 1.0f);
  EXPECT_EQ(c.transitionRunning, 0);
  c.transitionRunning = 1;
  c.transitionElapsed = 0.0f;
  c.transitionDuration = 0.2f;
  // 0.05 of 0.2 is a progress of 0.25, so the transition keeps running.
  EXPECT_FALSE(PlayerCamera_StepTransition(&c, 0.05f));
  EXPECT_FLOAT_EQ(c.transitionProgress, 0.25f);
  c.sightFovZoom0 = c.sightFovFull = c.sightFov = 40.0f;
  EXPECT_EQ(PlayerCamera_ZoomFraction(&c), 1.0f);
  c.sightFovZoom0 = 60.0f;
  c.sightFovFull = 20.0f;
  for (float fov : {60.0f, 20.0f, 40.0f}) {
    c.sightFov = fov;
    EXPECT_NEAR(PlayerCamera_ZoomFraction(&c), (60.0f - fov) / 40.0f, 1e-6f);
  }
}

TEST_F(PlayerCameraTest, NearDistanceOnlyInTheSight) {
  PlayerCamera c;
  float near = 0.1f;
  EXPECT_FALSE(c.GetNearDistance(&near)) << "third person";
  c.mode = kPlayerCameraSight;
  c.sightFovZoom0 = 60.0f;
  c.sightFovFull = 20.0f;
  c.sightFov = 20.0f;
  // Negative y is up, so this puts the camera far above the origin.
  c.position = Vec3{0, -500, 0};
  ASSERT_TRUE(c.GetNearDistance(&near)) << "nothing in front in an empty world";
  // The near distance grows with the zoom: 0.5 at the full zoom's field of view, and 0.1 at the
  // unzoomed 60 below.
  EXPECT_NEAR(near, 0.5f, 1e-6f);
  c.sightFov = 60.0f;
  ASSERT_TRUE(c.GetNearDistance(&near));
  EXPECT_NEAR(near, 0.1f, 1e-6f);
  // While a transition runs, the sight gives no near distance either, and the caller's value must
  // be left as it was.
  c.transitionRunning = 1;
  near = 0.1f;
  EXPECT_FALSE(c.GetNearDistance(&near));
  EXPECT_EQ(near, 0.1f);
}

TEST_F(PlayerCameraTest, ADerivedCameraTakesOverWithoutTheSprintAndTransition) {
  PlayerCamera source;
  source.trackedGuid = 12;
  source.mode = 2;
  source.position = Vec3{1, 2, 3};
  source.settings.cameraStanding = Vec3{9, 9, 9};
  // This and the next three values differ from a fresh camera's, so a field copied by mistake
  // would show up in the taker.
  source.settings.mode3CameraOther = Vec3{7, 7, 7};
  source.settings.sprintWidening = 3.0f;
  source.transitionDuration = 5.0f;
  source.state17Height = -4.0f;
  PlayerCamera taker;
  taker.settings.sprintWidening = 0.25f;
  // Takes over the tracked body, mode, position and shared settings. The taker keeps its own
  // sprint widening of 0.25, and its transition duration and state17Height stay at their defaults.
  PlayerCamera_CopySettings(&taker, source);
  EXPECT_EQ(taker.trackedGuid, 12u);
  EXPECT_EQ(taker.mode, 2);
  EXPECT_EQ(taker.position.y, 2.0f);
  EXPECT_EQ(taker.settings.cameraStanding.x, 9.0f);
  EXPECT_EQ(taker.settings.mode3CameraOther.x, 0.0f);
  EXPECT_EQ(taker.settings.sprintWidening, 0.25f);
  EXPECT_EQ(taker.transitionDuration, 0.0f);
  EXPECT_EQ(taker.state17Height, -2.0f);
  PlayerCamera copy;
  // Unlike CopySettings, this also carries over the fields that were left out above.
  PlayerCamera_CopyConstruct(&copy, source);
  EXPECT_EQ(copy.settings.mode3CameraOther.x, 7.0f);
  EXPECT_EQ(copy.transitionDuration, 5.0f);
}

TEST_F(PlayerCameraTest, SprintSwaysAndWidensAfterItsDelay) {
  PlayerCamera c;
  LoadPlayerBlueprint({Property("Camera", {})});
  // Read directly instead of through PlayerCamera_Create, so the field of view has to be set by
  // hand on the next line. The widening is added on top of it.
  PlayerCameraSettings_Read(&c.settings, false);
  c.fov = c.settings.thirdPersonFov;
  const Vec3 before = c.cameraOffset;
  EXPECT_FALSE(PlayerCamera_StepSprint(&c, 5.0f, 0.1f, 0.05f)) << "at 5.0 nothing changes";
  EXPECT_EQ(c.cameraOffset.z, before.z);
  // At 9.0 and above the sway has the full blueprint amplitudes (t = 1/6:
  // sin(pi/2) = 1).
  ASSERT_TRUE(PlayerCamera_StepSprint(&c, 12.0f, 1.0f / 6.0f, 0.04f));
  EXPECT_NEAR(c.sway.x, -0.2f, 1e-5f);
  EXPECT_NEAR(c.sway.y, -0.2f, 1e-5f);
  EXPECT_NEAR(c.sway.z, -1.0f, 1e-5f);
  // The widening waits for 0.5 s, then ramps over 1 s to its full value.
  const float t = 0.3f;
  // With the sway call above this makes 12 steps of 0.04, or 0.48 s, just short of the 0.5 s
  // delay.
  for (int i = 0; i < 11; ++i) PlayerCamera_StepSprint(&c, 9.0f, t, 0.04f);
  EXPECT_EQ(c.widening, 0.0f) << "0.48 s";
  // The first of these steps passes the delay and already counts towards the ramp, so ten steps
  // give 0.4 of the 1 s ramp.
  for (int i = 0; i < 10; ++i) PlayerCamera_StepSprint(&c, 9.0f, t, 0.04f);
  EXPECT_NEAR(c.widening, 0.5f * 0.4f, 1e-4f);
  // Another 0.8 s would take the ramp to 1.2, so this also checks that it stops at its full value.
  for (int i = 0; i < 20; ++i) PlayerCamera_StepSprint(&c, 9.0f, t, 0.04f);
  EXPECT_NEAR(c.widening, 0.5f, 1e-5f);
  EXPECT_NEAR(c.fov, c.settings.thirdPersonFov + 0.5f, 1e-5f);
  // Out of the sprint it falls back and the timers clear once it is gone.
  PlayerCamera_StepSprintOff(&c, 0.5f);
  EXPECT_NEAR(c.widening, 0.25f, 1e-5f);
  PlayerCamera_StepSprintOff(&c, 1.0f);
  EXPECT_EQ(c.widening, 0.0f);
  EXPECT_EQ(c.sprintRampTimer, 0.0f);
  // A ramp of no time widens at once.
  c.settings.sprintRamp = 0.0f;
  // Leaving the sprint cleared the timers, so the delay is put past its 0.5 s by hand and a single
  // step reaches the ramp. A zero ramp must give the full widening, not a division by zero.
  c.sprintDelayTimer = 1.0f;
  PlayerCamera_StepSprint(&c, 9.0f, t, 0.05f);
  EXPECT_NEAR(c.widening, 0.5f, 1e-5f);
}

TEST_F(PlayerCameraTest, TheCameraIsLiftedAboveTheFloor) {
  // Origin at y 0; the aim point 1.6 above, the camera 0.1 below the origin.
  Vec3 desired{0, 0.1f, -0.5f};
  // The camera moves up the line towards the aim point. The drop of 1.7 shrinks to 1.3, which
  // would scale the horizontal 0.5 to about 0.38, so the minimum of 0.7 takes over.
  PlayerCamera_LiftAboveFloor(Vec3{0, -1.6f, 0}, &desired, 0.0f, false);
  EXPECT_NEAR(desired.y, -0.3f, 1e-6f);
  EXPECT_NEAR(desired.z, -0.7f, 1e-6f) << "kept 0.7 away horizontally";
  Vec3 prone{0, 0.1f, -0.5f};
  // With the flag set there is no minimum, and the scaled distance stands.
  PlayerCamera_LiftAboveFloor(Vec3{0, -1.6f, 0}, &prone, 0.0f, true);
  EXPECT_NEAR(prone.z, -0.5f * 1.3f / 1.7f, 1e-6f);
  Vec3 high{0, -1.0f, -3.0f};
  PlayerCamera_LiftAboveFloor(Vec3{0, -1.6f, 0}, &high, 0.0f, false);
  EXPECT_EQ(high.z, -3.0f) << "high enough: untouched";
  Vec3 lowAim{0, 0.2f, -2.0f};
  // The aim point is itself lower than 0.3 above the origin, so no point between it and the camera
  // is high enough. Only the height is changed and z is kept.
  PlayerCamera_LiftAboveFloor(Vec3{0, -0.1f, 0}, &lowAim, 0.0f, false);
  EXPECT_NEAR(lowAim.y, -0.3f, 1e-6f);
  EXPECT_EQ(lowAim.z, -2.0f);
}

TEST_F(PlayerCameraTest, NothingInTheWayLeavesTheWholeDistanceFree) {
  Vec3 direction;
  const float free = PlayerCamera_CollideWithWorld(Vec3{0, -1.6f, 0}, Vec3{0, -1.6f, -3}, 0.0f, false, -1, &direction);
  EXPECT_NEAR(free, 3.0f, 1e-4f);
  EXPECT_NEAR(direction.z, -1.0f, 1e-5f);
  // Lifted first: the sweep ends 0.3 above the origin.
  const float lifted = PlayerCamera_CollideWithWorld(Vec3{0, -1.6f, 0}, Vec3{0, 1.0f, -2.6f}, 0.0f, false, -1, &direction);
  EXPECT_NEAR(lifted * direction.y, 1.3f, 1e-4f);
}

TEST_F(PlayerCameraTest, TheServiceHoldsABodysCamera) {
  GameCameraService service;
  Actor* a = new Actor(9400);
  a->playerCamera = service.PlayerCamera_Create(9400);
  ASSERT_NE(a->playerCamera, nullptr);
  service.PlayerCamera_SetFallHeight(a, -1.25f);
  PlayerCamera* c = static_cast<PlayerCamera*>(a->playerCamera);
  EXPECT_EQ(c->state17Height, -1.25f);
  // Sets the previous position along with the current one, so the move leaves no difference
  // between the two.
  service.PlayerCamera_SetPosition(c, Vec3{1, 2, 3});
  EXPECT_EQ(c->position.z, 3.0f);
  EXPECT_EQ(c->previousPosition.x, 1.0f);
  // With t = 1 the yaw lands on 1.0 at once and the rotation is rebuilt, so the forward vector's x
  // is sin(1).
  PlayerCamera_EaseAngles(c, 0.0f, 1.0f, 1.0f);
  Vec3 forward;
  ASSERT_TRUE(service.PlayerCamera_Forward(a, &forward));
  EXPECT_NEAR(forward.x, std::sin(1.0f), 1e-6f);
  float yaw = 0.0f;
  ASSERT_TRUE(service.PlayerCamera_Yaw(a, &yaw));
  EXPECT_FLOAT_EQ(yaw, 1.0f);
  service.PlayerCamera_Destroy(a->playerCamera);
  // Destroying the camera through the service does not by itself tell the actor. The null pointer
  // is what makes the two queries below return false.
  a->playerCamera = nullptr;
  EXPECT_FALSE(service.PlayerCamera_Forward(a, &forward));
  EXPECT_FALSE(service.PlayerCamera_Yaw(a, &yaw));
  delete a;
}

// What the player controller reads of the body's camera and how it drives
// it: a mode change keeps the old mode and starts the transition, zoomed
// only past half of it; the zoom level recomputes the sight's field of view.
TEST_F(PlayerCameraTest, TheServiceAnswersAndDrivesTheBodysView) {
  GameCameraService service;
  Actor a(9410);
  PlayerCameraView view;
  EXPECT_FALSE(service.PlayerCamera_View(&a, &view)) << "no camera";
  PlayerCamera* c = PlayerCamera_Create(9410);
  a.playerCamera = c;
  ASSERT_TRUE(service.PlayerCamera_View(&a, &view));
  EXPECT_EQ(view.mode, 0);
  EXPECT_FALSE(view.zoomed);
  EXPECT_FLOAT_EQ(view.fov, c->settings.thirdPersonFov);
  EXPECT_FLOAT_EQ(view.zoomRatio, 1.0f);

  service.PlayerCamera_SetMode(&a, kPlayerCameraSight, true);
  ASSERT_TRUE(service.PlayerCamera_View(&a, &view));
  EXPECT_EQ(view.mode, 1);
  EXPECT_EQ(view.previousMode, 0);
  EXPECT_TRUE(view.blending);
  EXPECT_FALSE(view.zoomed) << "the transition has only begun";
  // Set by hand instead of stepping the transition; 0.6 is past the halfway point at which the
  // view counts as zoomed.
  c->transitionProgress = 0.6f;
  ASSERT_TRUE(service.PlayerCamera_View(&a, &view));
  EXPECT_TRUE(view.zoomed);
  // Were the repeated mode treated as a change, previousMode would become 1 and the transition
  // would start again.
  service.PlayerCamera_SetMode(&a, kPlayerCameraSight, true);
  EXPECT_EQ(c->previousMode, 0) << "the same mode changes nothing";
  service.PlayerCamera_SetMode(&a, 0, false);
  EXPECT_EQ(c->previousMode, 1);
  EXPECT_EQ(c->transitionDuration, 0.0f) << "no blend: a transition of no time";

  // The field of view over the third-person one turns the look slower.
  c->fov = c->settings.thirdPersonFov * 0.25f;
  ASSERT_TRUE(service.PlayerCamera_View(&a, &view));
  // The ratio is the current field of view over the third-person one, so a quarter of the view
  // gives 0.25.
  EXPECT_FLOAT_EQ(view.zoomRatio, 0.25f);

  service.PlayerCamera_SetAim(&a, Vec3{1, 0, 0});
  Vec3 current, rest;
  c->resetLookDirection = Vec3{0, 0, 1};
  // This query changes state: it returns the stored rest direction and then replaces it with the
  // current aim. That is why the second call returns x = 1 for rest, and why a caller should ask
  // once per look turn.
  ASSERT_TRUE(service.PlayerCamera_Directions(&a, &current, &rest));
  EXPECT_EQ(current.x, 1.0f);
  EXPECT_EQ(rest.z, 1.0f);
  // The camera's turn is handed out once: the next look turn sees none (a
  // look turned by the whole turn since the reset on every frame spun).
  ASSERT_TRUE(service.PlayerCamera_Directions(&a, &current, &rest));
  EXPECT_EQ(rest.x, 1.0f);
  EXPECT_EQ(rest.z, 0.0f);
  ASSERT_TRUE(service.PlayerCamera_View(&a, &view));
  EXPECT_EQ(view.aim.x, 1.0f);

  c->sightFovZoom0 = 60.0f;
  c->sightFovFull = 10.0f;
  service.PlayerCamera_SetZoom(&a, 0.5f, false);
  EXPECT_EQ(c->zoom, 0.5f);
  EXPECT_EQ(c->sightFov, 60.0f) << "kept without the recompute";
  // Halfway from 60 to 10, with no zoom curve loaded, is 35.
  service.PlayerCamera_SetZoom(&a, 0.5f, true);
  EXPECT_FLOAT_EQ(c->sightFov, PlayerCamera_GetZoomFov(c, false));
  PlayerCamera_Destroy(c);
  // Cleared so that the actor does not reach the end of its scope holding a pointer to a destroyed
  // camera.
  a.playerCamera = nullptr;
}

}  // namespace
