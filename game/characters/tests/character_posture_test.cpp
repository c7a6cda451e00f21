// Revive, regeneration and the duck timer, stepped by a fixed frame clock.
#include "foundation/time/clock.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_posture.h"
#include "game/characters/tests/characters_test_support.h"

namespace {

class CharacterPostureTest : public CharactersTest {
 protected:
  void SetUp() override {
    CharactersTest::SetUp();
    Time_Init();
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_EndFrame();
  }
  void TearDown() override {
    Time_SetFixedStep(0.0f);
    CharactersTest::TearDown();
  }
  static void Frames(int n, Character* c, void (*step)(Character*)) {
    for (int i = 0; i < n; ++i) {
      Time_EndFrame();
      step(c);
    }
  }
};

TEST_F(CharacterPostureTest, RegenerationWaitsWhileHealthDrops) {
  Character* c = MakeCharacter(6100);
  c->maxHealth = 100.0f;
  c->health = c->lastHealth = 60.0f;
  for (int i = 0; i < 80; ++i) {
    Time_EndFrame();
    c->health -= 0.01f;  // dropping every frame
    Character_UpdateRegeneration(c);
  }
  EXPECT_LT(c->health, 60.0f);
  EXPECT_EQ(c->regenTimer, 0.0f);
  const float before = c->health;
  Frames(49, c, &Character_UpdateRegeneration);  // 4.9 s: the delay is 5 s
  EXPECT_EQ(c->health, before);
  Frames(11, c, &Character_UpdateRegeneration);
  EXPECT_NEAR(c->health, before + 1.0f, 0.15f);
}

TEST_F(CharacterPostureTest, ReviveEndsThenStandsUpAfterTheDelay) {
  Character* c = MakeCharacter(6101);
  c->maxHealth = 100.0f;
  c->health = 10.0f;
  c->postureType = 3;
  c->resuscitationTime = 0.5f;
  c->stateFlags |= 1u << 8;
  Character_StartRevive(c, 6200, false, 0.0f);
  EXPECT_EQ(c->reviveTimer, 0.5f);
  Frames(6, c, &Character_UpdateRevive);
  EXPECT_EQ(c->reviverId, kEntityGuidNone);
  EXPECT_EQ(c->reviveRepost, kReviveStandUpDelay);
  EXPECT_EQ(c->postureType, 3u);
  Frames(7, c, &Character_UpdateRevive);
  EXPECT_EQ(c->postureType, 0u);
  EXPECT_EQ(c->health, 100.0f);
  EXPECT_EQ(c->stateFlags & (1u << 8), 0u);
}

TEST_F(CharacterPostureTest, DuckOnlyWhileStandingAndStandsUpAfterTheWait) {
  Character* c = MakeCharacter(6102);
  c->noiseLevel = 1;
  c->postureType = 0;  // not standing: never ducks
  c->coverHoldLeft = 4.0f;
  c->coverRetryLeft = 0.05f;
  Frames(3, c, &Character_UpdateDuck);
  EXPECT_EQ(c->reactionLatch, 0);
  c->postureType = 2;
  c->coverHoldLeft = 4.0f;
  Frames(1, c, &Character_UpdateDuck);
  EXPECT_EQ(c->postureType, 0u);
  EXPECT_EQ(c->reactionLatch, 1);
  c->noiseLevel = 0;
  Frames(76, c, &Character_UpdateDuck);
  EXPECT_EQ(c->postureType, 2u);
  EXPECT_EQ(c->reactionLatch, 0);
}

}  // namespace
