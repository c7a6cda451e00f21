// The revive test (the partner must be near, in front and in sight) and
// the ground probe.
#include <cmath>

#include "game/player/context/context_hooks.h"
#include "game/player/tests/context_test_support.h"
#include "physics/characters/char_physics.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"

namespace {

class ContextReviveTest : public ContextTest {
 protected:
  // The guid offset keeps the partner distinct from the player, whose guid is the base value.
  void SetUp() override {
    ContextTest::SetUp();
    partner_ = Keep(new Actor(kPlayerGuid + 7));
  }
  // Moves the same partner for every case and keeps its rotation at identity, so only the position
  // and the facing switch vary.
  bool Revive(Vec3 at, bool ignoreFacing = false) {
    partner_->SetTransform(at, Matrix3_Identity());
    return ContextMove_TestRevive(player_, partner_, ignoreFacing);
  }
  Actor* partner_ = nullptr;
};

TEST_F(ContextReviveTest, APartnerNearInFrontAndInSightCanBeRevived) {
  LoadLevel(PhenWriterLevel{}, false);
  struct Case {
    const char* what;
    Vec3 at;
    bool ignoreFacing;
    bool revives;
  };
  for (const Case& c : {Case{"in front", {0.0f, 0.0f, 1.5f}, false, true},
                        Case{"1.5 m away and 1.2 lower", {0.0f, 1.2f, 1.5f}, false, false},
                        Case{"0.8 lower", {0.0f, 0.8f, 1.5f}, false, true},
                        Case{"beyond 2 m", {0.0f, 0.0f, 2.1f}, false, false},
                        Case{"behind", {0.0f, 0.0f, -1.0f}, false, false},
                        Case{"behind while reviving", {0.0f, 0.0f, -1.0f}, true, true},
                        Case{"on the spot", {0.0f, 0.0f, 0.0f}, false, true}}) {
    EXPECT_EQ(Revive(c.at, c.ignoreFacing), c.revives) << c.what;
    // The state carries over between cases, so a refusal after a success must also clear the
    // action the success left behind.
    EXPECT_EQ(state_->activeAction, c.revives ? kContextRevive : 0) << c.what;
  }
  Actor* stranger = Keep(new Actor(kPlayerGuid + 8));
  EXPECT_FALSE(ContextMove_TestRevive(stranger, partner_, false)) << "no context-move state";
}

// The partner stands where the open case succeeds, 1.5 m ahead; the wall at 0.8 m cuts the line of
// sight between the two.
TEST_F(ContextReviveTest, AWallBetweenBlocksTheRevive) {
  PhenWriterLevel level;
  ContextCollision_AddWallZ(&level, 0.8f, -2.0f, 2.0f, 2.0f);
  LoadLevel(level);
  EXPECT_FALSE(Revive(Vec3{0.0f, 0.0f, 1.5f}));
}

}  // namespace

namespace {

class ContextGroundTest : public ContextTest {
 protected:
  // The tilt of the rotation's ground axis (its second column, along the
  // ground normal) from the vertical, in degrees.
  static float TiltDegrees(const Quat& q) {
    // Up is -y, so an upright axis may have y near -1; the absolute value makes both signs read as
    // 0 degrees. The factor turns radians into degrees.
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    return std::acos(std::fabs(Matrix3_Column(m, 1).y)) * 57.29578f;
  }
};

TEST_F(ContextGroundTest, FlatGroundLiesLevelAndASteepSlopeTiltsByFortyFiveDegrees) {
  LoadLevel(PhenWriterLevel{});
  ContextMoveState_Refresh(state_);
  Vec3 point;
  Quat q;
  // Starts at 1 so that the expected 0 proves the probe wrote it.
  float tilt = 1.0f;
  ASSERT_TRUE(ContextMove_ProbeGround(state_, &point, &q, 0, &tilt, 0.3f));
  EXPECT_EQ(tilt, 0.0f);
  // The probe's last argument, 0.3, moves the probed point that far ahead of the body.
  EXPECT_NEAR(point.z, 0.3f, 1e-4f);
  EXPECT_NEAR(point.y, 0.0f, 0.01f);
  EXPECT_NEAR(TiltDegrees(q), 0.0f, 0.5f);

  // A 50-degree slope rising along +x through the body's feet.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  // tan 50 degrees is about 1.19, so the surface climbs about 3.58 m over 3 m of x. Up is -y,
  // which is why the +x corners have negative heights; the plane passes through the origin at the
  // feet.
  const float rise = std::tan(50.0f / 57.29578f);
  PhenWriterLevel slope;
  ContextCollision_AddQuad(&slope, {-3.0f, 3.0f * rise, -3.0f}, {3.0f, -3.0f * rise, -3.0f},
                           {3.0f, -3.0f * rise, 3.0f}, {-3.0f, 3.0f * rise, 3.0f}, {-rise, -1.0f, 0.0f});
  LoadLevel(slope, false);
  // The ground is 50 degrees steep, but both modes must hold the tilt to 45.
  for (int32_t mode : {0, 1}) {
    ASSERT_TRUE(ContextMove_ProbeGround(state_, &point, &q, mode, &tilt, 0.0f)) << mode;
    EXPECT_NEAR(TiltDegrees(q), 45.0f, 0.5f) << mode;
  }
  // Nothing below within reach.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WorldCollision_Install());
  // Passing false leaves out the floor that the first part of this test stood on, so an empty
  // level really has nothing below.
  LoadLevel(PhenWriterLevel{}, false);
  EXPECT_FALSE(ContextMove_ProbeGround(state_, &point, &q, 0, &tilt, 0.0f));
}

}  // namespace

namespace {

// The test sweeps the body's own box, so the fixture lends the handle a box of known size and
// gives back what was there. owned_ is set only when the handle was created here, which tells
// TearDown whether to destroy it.
class ContextRunAtWallTest : public ContextTest {
 protected:
  // The body's own box, 0.6 m wide and deep, on the handle its character
  // physics holds (or a handle of its own).
  void SetUp() override {
    ContextTest::SetUp();
    if (player_->charPhysics && player_->charPhysics->handle) {
      handle_ = player_->charPhysics->handle;
    } else {
      handle_ = owned_ = PhysicsHandle_Create(kPhysicsBodyStatic);
      player_->physicsHandle = owned_;
    }
    ASSERT_TRUE(handle_ && handle_->body);
    previous_ = handle_->shape;
    shape_ = new BoxVolume;
    BoxVolume_ConstructFromMinMax(shape_, -0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    PhysicsHandle_SetShape(handle_, shape_);
    // The body's own id is ignored, so its box does not count as the wall it runs into.
    state_->ignoreBodyId = handle_->bodyId;
    ContextMoveState_Refresh(state_);
  }
  // The old shape goes back before shape_ is deleted, since the handle refers to it. A handle made
  // here is detached from the player before it is destroyed, so the base teardown cannot reach it.
  void TearDown() override {
    if (handle_ && previous_) PhysicsHandle_SetShape(handle_, previous_);
    if (owned_) {
      player_->physicsHandle = nullptr;
      PhysicsHandle_Destroy(owned_);
    }
    delete shape_;
    ContextTest::TearDown();
  }
  PhysicsHandle* owned_ = nullptr;
  BoxVolume* previous_ = nullptr;
  PhysicsHandle* handle_ = nullptr;
  BoxVolume* shape_ = nullptr;
};

TEST_F(ContextRunAtWallTest, AWallHeadOnStopsTheBodyAndAGlancingOneMakesItWalk) {
  PhenWriterLevel level;
  // The box's front is at 0.3, so the wall stands 1 cm before it and a short move along +z meets
  // it.
  ContextCollision_AddWallZ(&level, 0.31f, -5.0f, 5.0f, 2.5f);
  LoadLevel(level);
  Vec3 slide{0, 0, 0};
  // Starts true so that the head-on case must write false.
  bool slid = true;
  EXPECT_EQ(ContextMove_TestRunAtWall(player_, Vec3{0, 0, 1}, 3, 1.0f, &slide, &slid), 0u) << "head-on";
  EXPECT_FALSE(slid);
  // Deflected 60 degrees from the wanted direction along the wall.
  EXPECT_EQ(ContextMove_TestRunAtWall(player_, Vec3{0.5f, 0.0f, 0.8660254f}, 3, 1.0f, &slide, &slid), 1u);
  // Away from the wall nothing is met.
  EXPECT_EQ(ContextMove_TestRunAtWall(player_, Vec3{0, 0, -1}, 3, 1.0f, &slide, &slid), 3u);
  Actor* other = Keep(new Actor(kPlayerGuid + 9));
  EXPECT_EQ(ContextMove_TestRunAtWall(other, Vec3{0, 0, 1}, 2, 1.0f, &slide, &slid), 2u) << "no context-move state";
}

}  // namespace
