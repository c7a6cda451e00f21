// The turret animation controller: arcs, following the user's aim, the
// return after dismounting and the pose switch.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/character/turret_anim_ctrl.h"
#include "animation/services/vehicle_service.h"
#include "animation/tests/char_extras_support.h"

class TurretTestVehicles : public VehicleService {
 public:
  uint32_t Turret_UserId(TurretBody*) override { return user; }
  float Turret_YawArc(TurretBody*) override { return yawArc; }
  float Turret_PitchArc(TurretBody*) override { return pitchArc; }
  ModelInstance* Turret_Model(TurretBody*) override { return model; }
  uint32_t Turret_Guid(TurretBody*) override { return 77; }
  uint32_t user = 999;
  float yawArc = 2.0f * 3.14159265f / 3.0f, pitchArc = 3.14159265f / 3.0f;
  ModelInstance* model = nullptr;
};

class TurretAnimCtrlTest : public CharRagdollTest {
 protected:
  void SetUp() override {
    CharRagdollTest::SetUp();
    VehicleService_Install(&vehicles);
  }
  void TearDown() override {
    VehicleService_Install(nullptr);
    CharRagdollTest::TearDown();
  }
  TurretTestVehicles vehicles;
};

TEST_F(TurretAnimCtrlTest, ArcsLimitTheFractions) {
  const float pi = 3.14159265f;
  EXPECT_NEAR(TurretAnimCtrl_YawFraction(std::sin(-pi / 3), std::cos(-pi / 3), 2 * pi / 3), 1.0f, 1e-5f);
  EXPECT_NEAR(TurretAnimCtrl_YawFraction(std::sin(pi / 3), std::cos(pi / 3), 2 * pi / 3), 0.0f, 1e-5f);
  EXPECT_NEAR(TurretAnimCtrl_YawFraction(1.0f, 0.0f, pi / 3), 0.25f, 1e-5f);
  EXPECT_NEAR(TurretAnimCtrl_YawFraction(-1.0f, 0.0f, pi / 3), 0.75f, 1e-5f);
  EXPECT_NEAR(TurretAnimCtrl_PitchFraction(0.0f, pi / 3), 0.5f, 1e-6f);
  EXPECT_NEAR(TurretAnimCtrl_PitchFraction(1.0f, pi / 6), 0.25f, 1e-5f);
}

TEST_F(TurretAnimCtrlTest, FollowsItsUserAndReturnsAfterDismount) {
  AddSkeleton("turretskel", 2);
  for (const char* n : {"tIdle", "tManned", "tYaw", "tPitch"}) AddTurnClip(n, 2, 0.1f);
  ModelInstance* m = ModelInstance_Construct(Hash("turretskel"));
  vehicles.model = m;
  TurretAnimCtrl t(reinterpret_cast<TurretBody*>(&vehicles));
  t.idlePose = Hash("tIdle");
  t.mannedPose = Hash("tManned");
  t.yawAnim = Hash("tYaw");
  t.pitchAnim = Hash("tPitch");
  TurretAnimCtrl_SetUp(&t);
  EXPECT_EQ(m->ownerGuid, 77u);
  ASSERT_NE(t.yawGroupId, 0u);
  ASSERT_NE(t.poseAnimId, 0u);
  // Manned: the gun follows the user's aim, the manned pose plays.
  vehicles.user = 4242;
  actor.vehicle = 77;
  actor.aim = Vec3{std::sin(0.5f), 0, std::cos(0.5f)};
  TurretAnimCtrl_Update(&t, 0.1f);
  EXPECT_NEAR(t.yawFraction, 0.5f - 0.5f / (2.0f * 3.14159265f / 3.0f), 1e-5f);
  AnimInstance* yaw = AnimSet_FindInstance(&m->animSet, t.yawAnimId);
  ASSERT_NE(yaw, nullptr);
  EXPECT_NEAR(yaw->time, t.yawFraction, 1e-6f);
  EXPECT_EQ(AnimSet_FindInstance(&m->animSet, t.poseAnimId)->clipHash, Hash("tManned"));
  // Dismounted: 90 % of the distance to the centre remains each frame.
  vehicles.user = 999;
  const float d0 = t.yawFraction - 0.5f;
  TurretAnimCtrl_Update(&t, 0.1f);
  EXPECT_NEAR(t.yawFraction - 0.5f, 0.9f * d0, 1e-5f);
  TurretAnimCtrl_Update(&t, 0.1f);
  EXPECT_NEAR(t.yawFraction - 0.5f, 0.81f * d0, 1e-5f);
  EXPECT_EQ(AnimSet_FindInstance(&m->animSet, t.poseAnimId)->clipHash, Hash("tIdle"));
  EXPECT_FLOAT_EQ(t.pitchFraction, 0.5f);
  delete m;
}
