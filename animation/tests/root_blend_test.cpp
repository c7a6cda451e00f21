// Root rotation and position blends: eased and long-way turns, the speed
// modes with tolerance and snap, the animation-relative modes and the
// interpolator's ease kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/moves/engine_move.h"
#include "animation/moves/move_manager.h"
#include "animation/moves/root_blends.h"

class RootBlendTest : public ::testing::Test {
 protected:
  static Quat AboutY(float a) {
    Quat q;
    Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, a);
    return q;
  }
  static float YawOf(const Quat& q) { return 2.0f * std::atan2(q.y, q.w); }
  MoveManager manager_{nullptr};
  MoveAnim anim_;  // a part with no root data of its own
  EngineMove move_;
  void SetUp() override { move_.manager = &manager_; }
  void TearDown() override { move_.manager = nullptr; }
};

TEST_F(RootBlendTest, InterpolatorEaseKinds) {
  SlerpQuatInterpolator q;
  q.duration = 1.0f;
  q.elapsed = 0.25f;
  const float expect[4] = {0.25f, 0.0625f, 0.4375f, 0.15625f};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    q.easeKind = kind;
    EXPECT_FLOAT_EQ(QuatInterpolator_Ease(&q), expect[kind]) << kind;
  }
  q.duration = 0.0f;
  EXPECT_EQ(QuatInterpolator_Ease(&q), 1.0f);
  // Start with no duration lands on the target at once.
  QuatInterpolator_Start(&q, AboutY(1.0f), 0.0f);
  EXPECT_NEAR(YawOf(q.output), 1.0f, 1e-5f);
}

TEST_F(RootBlendTest, TimedTurnWithSmoothstepAndTheLongWayRound) {
  RootRotationBlender b(&move_);
  b.target = AboutY(1.5f);
  b.duration = 1.0f;
  b.flags = kRotBlendTimed | kRotBlendSmooth | kRotBlendSnap;
  b.Begin(Quat_Identity());
  Quat out;
  EXPECT_TRUE(b.Step(0.25f, &out));
  EXPECT_NEAR(YawOf(out), 1.5f * 0.15625f, 1e-4f);
  EXPECT_TRUE(b.Step(0.5f, &out));
  EXPECT_FALSE(b.Step(0.5f, &out));  // time is up: snapped
  EXPECT_NEAR(YawOf(out), 1.5f, 1e-5f);

  // A turn of 3.141 with long-way turns allowed and the reference direction
  // against the axis goes round the other way: halfway is -(2 pi - a) / 2.
  const struct {
    uint32_t extra;
    float reference;
    float half;
  } cases[] = {
      {kRotBlendLongWay, -1.0f, -(6.2831853f - 3.141f) * 0.5f},
      {kRotBlendLongWay, 1.0f, 3.141f * 0.5f},
      {0, -1.0f, 3.141f * 0.5f},
  };
  for (const auto& k : cases) {
    RootRotationBlender r(&move_);
    r.target = AboutY(3.141f);
    r.duration = 1.0f;
    r.referenceDirection = Vec3{0, k.reference, 0};
    r.flags = kRotBlendTimed | k.extra;
    r.Begin(Quat_Identity());
    EXPECT_TRUE(r.Step(0.5f, &out));
    EXPECT_NEAR(YawOf(out), k.half, 1e-3f) << k.extra << " " << k.reference;
  }
}

TEST_F(RootBlendTest, SpeedTurnEndsWithinToleranceAndSnaps) {
  RootRotationBlender b(&move_);
  b.target = AboutY(1.0f);
  b.angularSpeed = 2.0f;
  b.tolerance = 1e-4f;
  b.flags = kRotBlendSpeed | kRotBlendSnap;
  b.Begin(Quat_Identity());
  Quat out;
  EXPECT_TRUE(b.Step(0.25f, &out));
  EXPECT_NEAR(YawOf(out), 0.5f, 1e-4f);
  EXPECT_TRUE(b.Step(0.5f, &out));  // clamped to the remaining 0.5
  EXPECT_NEAR(YawOf(out), 1.0f, 1e-3f);
  EXPECT_FALSE(b.Step(0.1f, &out));
  EXPECT_EQ(out.y, b.target.y);
}

TEST_F(RootBlendTest, SpeedPositionBlendArrivesAfterHalfASecond) {
  RootPositionBlender b;
  b.target = Vec3{1, 0, 0};
  b.speed = 2.0f;
  b.flags = kPosBlendSpeed;
  RootPositionBlend_Start(&b, Vec3{0, 0, 0});
  Vec3 out;
  EXPECT_TRUE(b.Step(0.25f, &out));
  EXPECT_NEAR(out.x, 0.5f, 1e-6f);
  EXPECT_FALSE(b.Step(0.25f, &out));
  EXPECT_EQ(out.x, 1.0f);
}

TEST_F(RootBlendTest, RelativeModesEndAtTheTargetOrOffsetByTheAnimation) {
  // The animation travels 2 along z over the blend and turns 0.5 about y.
  const Vec3 travel{0, 0, 2};
  const struct {
    uint32_t mode;
    Vec3 end;
  } cases[] = {{1, {5, 0, 2}}, {2, {5, 0, 0}}, {3, {5, 0, 0}}};
  for (const auto& k : cases) {
    move_.anim = &anim_;
    MoveMotion& m = manager_.motion;
    m.animRootCurrent = MoveRootSample{};
    m.animRootEnd = MoveRootSample{travel, Quat_Identity()};
    RootPositionBlender b(&move_);
    b.target = Vec3{5, 0, 0};
    b.duration = 1.0f;
    b.flags = kPosBlendTimed | kPosBlendSnap | (k.mode << kPosBlendModeShift);
    RootPositionBlend_Start(&b, Vec3{0, 0, 0});
    EXPECT_EQ(b.animRelativeMode, k.mode);
    Vec3 out;
    for (int i = 1; i <= 5; ++i) {
      m.animRootCurrent.position = Vec3_Scale(travel, i / 4.0f > 1.0f ? 1.0f : i / 4.0f);
      b.Step(0.25f, &out);
    }
    EXPECT_NEAR(out.x, k.end.x, 1e-4f) << k.mode;
    EXPECT_NEAR(out.z, k.end.z, 1e-4f) << k.mode;
    move_.anim = nullptr;
  }

  // Mode 2 rotation: the owner ends exactly at the target whatever the
  // animation turned; mode 1 ends offset by the animation's turn.
  const struct {
    uint32_t mode;
    float yaw;
  } turns[] = {{2, 1.0f}, {1, 1.5f}};
  for (const auto& k : turns) {
    move_.anim = &anim_;
    MoveMotion& m = manager_.motion;
    m.animRootCurrent = MoveRootSample{};
    m.animRootEnd = MoveRootSample{Vec3{0, 0, 0}, AboutY(0.5f)};
    RootRotationBlender r(&move_);
    r.target = AboutY(1.0f);
    r.duration = 1.0f;
    r.flags = kRotBlendTimed | kRotBlendSnap | (k.mode << kRotBlendModeShift);
    r.Begin(Quat_Identity());
    Quat out;
    for (int i = 1; i <= 5; ++i) {
      m.animRootCurrent.rotation = AboutY(0.5f * (i / 4.0f > 1.0f ? 1.0f : i / 4.0f));
      r.Step(0.25f, &out);
    }
    EXPECT_NEAR(YawOf(out), k.yaw, 1e-3f) << k.mode;
    move_.anim = nullptr;
  }
}

TEST_F(RootBlendTest, RootVelocityFollowsTheTimedBlend) {
  move_.anim = &anim_;
  RootPositionBlender b(&move_);
  b.target = Vec3{2, 0, 0};
  b.duration = 1.0f;
  b.flags = kPosBlendTimed;
  RootPositionBlend_Start(&b, Vec3{0, 0, 0});
  Vec3 v;
  EXPECT_TRUE(EngineMove_GetRootVelocity(&move_, &b, 0.5f, Matrix3_Identity(), &v));
  EXPECT_FLOAT_EQ(v.x, 2.0f);
  EXPECT_FLOAT_EQ(b.output.x, 1.0f);
  EXPECT_FALSE(EngineMove_GetRootVelocity(&move_, &b, 0.5f, Matrix3_Identity(), &v));
  // An animation-relative blend gives no velocity of its own.
  b.flags |= 1u << kPosBlendModeShift;
  EXPECT_FALSE(EngineMove_GetRootVelocity(&move_, &b, 0.1f, Matrix3_Identity(), &v));
  EXPECT_EQ(v.x, 0.0f);
  move_.anim = nullptr;
}
