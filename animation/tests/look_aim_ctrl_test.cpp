// The look and aim controller on a writer-made character: turn choice, aim
// fractions, the network direction history and the blink.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/character/look_aim_ctrl.h"
#include "animation/tests/char_extras_support.h"
#include "foundation/time/random.h"

class LookAimTest : public CharRagdollTest {
 protected:
  void Make() {
    for (const char* n : {"turnL", "turnR", "halfL", "halfR", "aroundL", "aroundR", "aimPitch", "aimHoriz"})
      AddTurnClip(n, 4, 0.1f, 1.0f);
    MakeCharacter(4);
    look = ctrl->lookAim;
    ASSERT_NE(look, nullptr);
    look->turnNeg = Hash("turnL");
    look->turnPos = Hash("turnR");
    look->turnHalfNeg = Hash("halfL");
    look->turnHalfPos = Hash("halfR");
    look->turnAroundNeg = Hash("aroundL");
    look->turnAroundPos = Hash("aroundR");
    actor.flagBits = 3;
    look->locked = true;
  }
  uint32_t TurnHash() {
    AnimInstance* a = look->turnAnimId ? AnimSet_FindInstance(&ctrl->model->animSet, look->turnAnimId) : nullptr;
    return a ? a->clipHash : 0;
  }
  LookAimCtrl* look = nullptr;
};

TEST_F(LookAimTest, ConstructionMakesTheGroupsAndFacesForward) {
  actor.yaw = 0.5f;
  Make();
  EXPECT_NE(AnimSet_FindBlendNode(&ctrl->model->animSet, look->horizGroupId), nullptr);
  EXPECT_NE(AnimSet_FindBlendNode(&ctrl->model->animSet, look->pitchGroupId), nullptr);
  EXPECT_NE(AnimSet_FindBlendNode(&ctrl->model->animSet, look->torsoGroupId), nullptr);
  EXPECT_NEAR(look->lookDir.x, std::sin(0.5f), 1e-5f);
  EXPECT_FLOAT_EQ(look->blinkTimer, 20.0f);
  EXPECT_NE(look->history, nullptr);  // not the local player
  EXPECT_FLOAT_EQ(look->yawRange, 3.14159265f / 3.0f);
}

TEST_F(LookAimTest, DirectionBehindAPlayerStartsTheTurnAround) {
  Make();
  actor.player = true;
  look->lookDir = Vec3{0.1f, 0, -1};  // behind, slightly to the right
  LookAimCtrl_TurnUpdate(look, 0.1f);
  EXPECT_EQ(TurnHash(), Hash("aroundR"));
  EXPECT_FLOAT_EQ(look->turnAngle, 3.14159265f);
  // Without the turn-around the full turn plays.
  AnimSet_RemoveById(&ctrl->model->animSet, look->turnAnimId);
  look->turnAnimId = 0;
  look->turnAroundPos = 0;
  look->locked = true;
  LookAimCtrl_TurnUpdate(look, 0.1f);
  EXPECT_EQ(TurnHash(), Hash("turnR"));
  EXPECT_FLOAT_EQ(look->turnAngle, look->yawRange);
}

TEST_F(LookAimTest, HalfTurnsWaitForTheIdleSecond) {
  Make();
  LookAimCtrl_AddNetSample(look, 1.0f, Vec3{0, 0, 1});  // the AI's look comes from its history
  const float a = -0.7f * look->yawRange;  // between 0.6 and 0.9 of the range, negative
  LookAimCtrl_AddNetSample(look, 1000.0f, Vec3{std::sin(a), 0, std::cos(a)});
  LookAimCtrl_AddNetSample(look, 1000.001f, Vec3{std::sin(a), 0, std::cos(a)});
  look->history->lastFrame = 0xFFFFFFFFu;  // evaluated once per frame: let this frame see the samples
  LookAimCtrl_TurnUpdate(look, 0.5f);
  EXPECT_EQ(look->turnAnimId, 0u);
  LookAimCtrl_TurnUpdate(look, 0.6f);
  EXPECT_EQ(TurnHash(), Hash("halfL"));
  EXPECT_FLOAT_EQ(look->turnAngle, -look->yawRange / 2.0f);
  // TurnBy picks by size: from 3pi/4 the turn-around.
  AnimSet_RemoveById(&ctrl->model->animSet, look->turnAnimId);
  LookAimCtrl_TurnBy(look, 2.5f);
  EXPECT_EQ(TurnHash(), Hash("aroundR"));
}

TEST_F(LookAimTest, VehicleTurnIsAMessageToSelf) {
  Make();
  actor.vehicle = 5;
  LookAimCtrl_TurnBy(look, -1.5f);
  EXPECT_EQ(actor.sentType, 186u);
  ASSERT_EQ(actor.sent.size(), 60u);
  LookVehicleTurnMessage m;
  std::memcpy(&m, actor.sent.data(), sizeof m);
  EXPECT_EQ(m.kind, 0x3449EA9Au);
  EXPECT_EQ(m.animHash, Hash("turnL"));
  EXPECT_EQ(m.zeroByte, 0u);
  EXPECT_EQ(look->turnAnimId, 0u);
}

TEST_F(LookAimTest, AimFractions) {
  EXPECT_FLOAT_EQ(LookAimCtrl_YawFraction(Vec3{1, 0, 0}, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(LookAimCtrl_PitchFraction(Vec3{0, 1, 0}, 0.0f), 0.5f);
  EXPECT_FLOAT_EQ(LookAimCtrl_YawFraction(Vec3{0, 0, 1}, 1.0f), 0.5f);
  EXPECT_NEAR(LookAimCtrl_YawFraction(Vec3{std::sin(0.5f), 0, std::cos(0.5f)}, 1.0f), 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(LookAimCtrl_PitchFraction(Vec3{0, 1, 0}, 3.14159265f / 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(LookAimCtrl_YawFraction(Vec3{-1, 0, -0.01f}, 1.0f), 1.0f);
  Make();
  // Players' fractions move at most 1.5 x dt per frame.
  actor.player = true;
  look->lookDir = Vec3{0, 0.5f, 0.866f};
  LookAimCtrl_AimUpdate(look, 0.1f);
  EXPECT_NEAR(look->pitchFraction, 0.35f, 1e-4f);
  // Aim layers follow the fractions as normalised time.
  LookAimCtrl_SetAimAnims(look, Hash("aimPitch"), Hash("aimHoriz"), 0, 0.2f);
  ASSERT_NE(look->pitchAnimId, 0u);
  LookAimCtrl_AimUpdate(look, 0.1f);
  AnimInstance* p = AnimSet_FindInstance(&ctrl->model->animSet, look->pitchAnimId);
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->time, look->pitchFraction);
}

TEST_F(LookAimTest, NetworkHistory) {
  RotationalDirectionHistory h;
  h.AddSample(1.0f, Vec3{0, 0, 1});
  h.AddSample(2.0f, Vec3{1, 0, 0});
  h.AddSample(1.5f, Vec3{0, 1, 0});  // older than the newest: ignored
  Vec3 d = h.Evaluate(2.5f, 1);
  EXPECT_NEAR(d.x, std::sin(3.14159265f / 4.0f), 1e-4f);
  EXPECT_NEAR(d.y, 0.0f, 1e-6f);
  d = h.Evaluate(9.0f, 1);  // same frame: cached
  EXPECT_NEAR(d.z, std::cos(3.14159265f / 4.0f), 1e-4f);
  d = h.Evaluate(7.5f, 2);  // 5.5 s old: the newest
  EXPECT_FLOAT_EQ(d.x, 1.0f);
  DirectionHistory lin;
  lin.AddSample(0.0f, Vec3{0, 0, 1});
  lin.AddSample(1.0f, Vec3{1, 0, 0});
  d = lin.Evaluate(1.5f, 1);
  EXPECT_FLOAT_EQ(d.x, 0.5f);
  Make();
  const float before = look->history->times[look->history->nextSlot ^ 1u];
  LookAimCtrl_AddNetSample(look, NAN, Vec3{1, 0, 0});
  LookAimCtrl_AddNetSample(look, 50.0f, Vec3{INFINITY, 0, 0});
  EXPECT_EQ(look->history->times[look->history->nextSlot ^ 1u], before);
  LookAimCtrl_AddNetSample(look, 50.0f, Vec3{1, 0, 0});
  EXPECT_EQ(look->history->times[look->history->nextSlot ^ 1u], 50.0f);
}

TEST_F(LookAimTest, BlinkTimes) {
  Make();
  Random_Seed(7, 11);
  look->openValue = 0.2f;
  float t = 0.0f;
  while (look->blinkState == 0 && t < 30.0f) {
    LookAimCtrl_Blink(look, 0.01f);
    t += 0.01f;
  }
  EXPECT_NEAR(t, 20.0f, 0.02f);
  EXPECT_EQ(look->blinkState, 1);
  LookAimCtrl_Blink(look, 0.0375f);
  EXPECT_NEAR(look->blinkValue, 0.6f, 1e-4f);
  LookAimCtrl_Blink(look, 0.04f);
  EXPECT_EQ(look->blinkState, 2);
  LookAimCtrl_Blink(look, 0.08f);
  EXPECT_EQ(look->blinkState, 0);
  for (int i = 0; i < 50; ++i) {
    look->blinkState = 2;
    look->blinkTimer = 0.001f;
    LookAimCtrl_Blink(look, 0.01f);
    EXPECT_GE(look->blinkTimer, 12.0f);
    EXPECT_LT(look->blinkTimer, 30.0f);
  }
}
