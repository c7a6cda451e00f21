// The HUD's feedback workers: damage directions by attacker (refresh, the
// 17th, the angle's quadrants, ageing), the mode-notice queue's times and
// its one zone notice, the health effect's blend and the marker slots.
#include <cmath>
#include <vector>

#include "foundation/math/matrix3.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_vars.h"

namespace {

class HudFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HudState_Reset();
    ActorSets_Init();
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
    player = Body(100, Vec3{0, 0, 0});
    hud = HudObject_Create(player);
    ASSERT_NE(hud, nullptr);
  }
  void TearDown() override {
    HudObject_Delete(hud);
    for (Actor* a : bodies) delete a;
    Time_SetFixedStep(0.0f);
    HudState_Reset();
  }
  Actor* Body(uint32_t guid, Vec3 at) {
    Actor* a = new Actor(guid);
    a->health = a->maxHealth = 100.0f;
    a->SetTransform(at, Matrix3_Identity());
    bodies.push_back(a);
    return a;
  }
  static void Frame() { Time_EndFrame(); }
  std::vector<Actor*> bodies;
  Actor* player = nullptr;
  HudObject* hud = nullptr;
};

TEST_F(HudFeedbackTest, AnAttackerIsListedOnceAndRefreshed) {
  Body(200, Vec3{5, 0, 0});
  HudDamageIndicator_Add(hud, 200);
  ASSERT_EQ(hud->damageDirectionCount, 1u);
  EXPECT_TRUE(Hud_Vars().isPlayerHit);
  EXPECT_TRUE(Hud_Vars().isPlayerHitScope);
  Frame();
  HudDamageIndicator_Update();
  EXPECT_NEAR(hud->damageDirections[0].secondsLeft, 0.9f, 1e-5f);
  // The same attacker again: its time restarts, the hit flag is not raised.
  Hud_Vars().isPlayerHit = false;
  HudDamageIndicator_Add(hud, 200);
  EXPECT_EQ(hud->damageDirectionCount, 1u);
  EXPECT_FLOAT_EQ(hud->damageDirections[0].secondsLeft, 1.0f);
  EXPECT_FALSE(Hud_Vars().isPlayerHit);
  // One second on the entry runs out and the scope flag goes.
  for (int i = 0; i < 12; ++i) {
    Frame();
    HudDamageIndicator_Update();
  }
  EXPECT_EQ(hud->damageDirectionCount, 0u);
  EXPECT_FALSE(Hud_Vars().isPlayerHitScope);
}

TEST_F(HudFeedbackTest, TheSeventeenthAttackerOnlyRaisesTheHit) {
  for (uint32_t i = 0; i < 17; ++i) Body(300 + i, Vec3{float(i) + 1, 0, 1});
  for (uint32_t i = 0; i < 16; ++i) HudDamageIndicator_Add(hud, 300 + i);
  Hud_Vars().isPlayerHit = false;
  HudDamageIndicator_Add(hud, 316);
  EXPECT_EQ(hud->damageDirectionCount, 16u);
  EXPECT_TRUE(Hud_Vars().isPlayerHit);
  // The player's own damage lists nothing.
  HudDamageIndicator_Add(hud, 100);
  EXPECT_EQ(hud->damageDirectionCount, 16u);
}

TEST_F(HudFeedbackTest, TheAngleFollowsTheAttackersSide) {
  // atan2(-ahead, right) of the attacker's direction in the player's frame.
  const Vec3 places[] = {{0, 0, 4}, {0, 0, -4}, {4, 0, 0}, {-4, 0, 0}, {3, 2, 3}};
  uint32_t guid = 400;
  std::vector<float> angles;
  for (const Vec3& at : places) {
    Body(guid, at);
    angles.push_back(HudDamageIndicator_ComputeAngle(hud, guid++, 100));
  }
  // Ahead and behind are opposite, the sides a quarter turn from them, the
  // height of the attacker does not count.
  // Straight ahead is atan2(-1, 0).
  EXPECT_NEAR(angles[0], -1.5707963f, 1e-4f);
  EXPECT_NEAR(std::fabs(angles[0] - angles[1]), 3.14159265f, 1e-4f);
  EXPECT_NEAR(std::fabs(std::remainder(angles[2] - angles[0], 6.2831853f)), 1.5707963f, 1e-4f);
  EXPECT_NEAR(std::fabs(std::remainder(angles[3] - angles[0], 6.2831853f)), 1.5707963f, 1e-4f);
  EXPECT_NEAR(std::fabs(std::remainder(angles[2] - angles[3], 6.2831853f)), 3.14159265f, 1e-4f);
  EXPECT_NEAR(std::remainder(angles[4] - (angles[0] + angles[2]) * 0.5f, 6.2831853f), 0.0f, 1e-4f);
  EXPECT_EQ(HudDamageIndicator_ComputeAngle(hud, 999, 100), 0.0f);
}

TEST_F(HudFeedbackTest, NoticesAppearThenShowFiveSecondsOrThreeWithMoreQueued) {
  HudNotice_PostZoneStatus(1);  // no queue yet: nothing
  EXPECT_EQ(HudNoticeQueue_Count(), 0u);
  HudNoticeQueue_Create();
  HudNotice_PostZoneStatus(1);
  HudNotice_PostZoneStatus(2);  // one zone notice at a time
  ASSERT_EQ(HudNoticeQueue_Count(), 1u);
  EXPECT_EQ(HudNoticeQueue_At(0)->kind, 7u);
  EXPECT_EQ(HudNoticeQueue_At(0)->type, 3u);
  auto framesUntilGone = [&](uint32_t start) {
    int frames = 0;
    while (HudNoticeQueue_Count() == start && frames < 200) {
      Frame();
      HudNoticeQueue_Step();
      ++frames;
      if (frames == 15) {
        EXPECT_TRUE(Hud_Vars().dogTagStatusChanged);
      }
    }
    return frames;
  };
  // Alone: 1 s appearing, shown past 5 s.
  const int alone = framesUntilGone(1);
  EXPECT_GE(alone, 60);
  EXPECT_LE(alone, 63);
  EXPECT_FALSE(Hud_Vars().dogTagStatusChanged);
  // Two queued: the head is shown past 3 s.
  HudNotice_PostDogTag(true, false, 7);
  HudNotice_PostDogTag(false, true, 8);
  ASSERT_EQ(HudNoticeQueue_Count(), 2u);
  EXPECT_EQ(HudNoticeQueue_At(1)->variant, 2u);
  const int crowded = framesUntilGone(2);
  EXPECT_GE(crowded, 40);
  EXPECT_LE(crowded, 43);
  // Full: the fifth is dropped; inserting past the end is refused.
  for (int i = 0; i < 4; ++i) HudNotice_PostDogTag(true, false, 9);
  EXPECT_EQ(HudNoticeQueue_Count(), 4u);
  EXPECT_FALSE(HudNoticeQueue_InsertAt(0, HudNoticeEntry{}));
}

TEST_F(HudFeedbackTest, HealthEffectBlendsBelowItsThreshold) {
  struct Case {
    float ratio, strength;
  };
  const Case cases[] = {{0.6f, -1.0f}, {0.5f, 0.2f}, {0.25f, 0.5f}, {0.0f, 0.8f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(HudHealthEffect_Strength(c.ratio, 0.5f, 0.2f, 0.8f), c.strength, 1e-5f) << c.ratio;
  }
  hud->healthEffect[0] = 0.5f, hud->healthEffect[2] = 0.2f, hud->healthEffect[4] = 0.8f;
  player->health = 25.0f;
  HudHealthEffect_Update(hud);
  EXPECT_TRUE(HudHealthEffect_State().on);
  EXPECT_NEAR(HudHealthEffect_State().strength, 0.5f, 1e-5f);
  EXPECT_EQ(HudHealthEffect_State().weight, 1.0f);
  player->health = 90.0f;
  HudHealthEffect_Update(hud);
  EXPECT_FALSE(HudHealthEffect_State().on);
}

TEST_F(HudFeedbackTest, MarkersTakeTheirSlots) {
  struct Case {
    uint32_t type;
    HudMarkerChoice choice;
    bool info;
    uint32_t slot;
  };
  const Case cases[] = {
      {0, {}, false, 28},           {0, {}, true, 27},           {0, {true, true, true}, true, 29},
      {0, {true, true, false}, true, 89}, {0, {true, true, true}, false, 89}, {0, {true, false, false}, true, 27},
      {1, {}, false, 32},           {5, {}, false, 36},          {11, {}, true, 42},
      {12, {}, false, 89},
  };
  for (const Case& c : cases) {
    Hud_State().infoShown = c.info ? 1 : 0;
    EXPECT_EQ(HudObjectiveMarker_GetElementSlot(c.type, c.choice), c.slot) << c.type;
  }
}

}  // namespace
