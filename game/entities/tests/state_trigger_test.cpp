// The state trigger: one test per activation over the game mode, game type,
// difficulties and settings.
#include <gtest/gtest.h>

#include "foundation/streams/attrib_set.h"
#include "game/entities/tests/volume_trigger_test_support.h"
#include "game/entities/triggers/state_trigger.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {

// Asks StateTrigger_Test one condition mask at a time and checks two separate results: whether the
// condition holds, and whether the trigger is still running afterwards. The fixture installs one
// stub for the multiplayer answers and one for the front end's choice, and tests change their
// public fields between questions. Test loads a fresh trigger for each question, because a
// finished test stops the trigger it ran on. Game type and single-player mode are global, so they
// are reset after each test.
class Difficulties final : public GameMultiplayerAnswers {
 public:
  const AttribSet* Difficulty_GetWeaponBlueprint() override { return weapon; }
  const AttribSet* Difficulty_GetAIBlueprint() override { return ai; }
  const AttribSet* Difficulty_GetTacticalBlueprint() override { return tactical; }
  bool ServerSettings_BulletDrop() override { return bulletDrop; }
  bool GameSettings_TeamSpawn() override { return teamSpawn; }
  const AttribSet* weapon = nullptr;
  const AttribSet* ai = nullptr;
  const AttribSet* tactical = nullptr;
  bool bulletDrop = true;
  bool teamSpawn = false;
};

class YesNo final : public FrontEndService {
 public:
  bool FrontEnd_YesNoChoice() override { return yes; }
  bool yes = false;
};

class StateTriggerTest : public GameTriggerTest {
 protected:
  void SetUp() override {
    GameTriggerTest::SetUp();
    GameMultiplayerAnswers_Install(&mp);
    FrontEndService_Install(&frontEnd);
  }
  void TearDown() override {
    // Both stubs are members of the fixture, so the installed pointers have to be cleared before
    // the fixture is destroyed.
    FrontEndService_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    GameType_Reset();
    GameTriggerTest::TearDown();
  }
  StateTrigger* Make(uint32_t mask) {
    GameTriggerWriterStateTrigger w;
    w.conditionMask = mask;
    StateTrigger* t = Loaded(new StateTrigger(next_++), GameTriggerWriter_StateTrigger(w));
    // Both states are set to 1 so that the trigger counts as running; without that, a later check
    // that it stopped would prove nothing.
    t->ownState = t->inheritedState = 1;
    return t;
  }
  // The test's answer; *active whether the trigger is still running after.
  bool Test(uint32_t mask, bool* active = nullptr) {
    StateTrigger* t = Make(mask);
    const bool result = StateTrigger_Test(t);
    if (active) *active = EntityCore_IsRunning(t);
    return result;
  }
  static void Online(uint32_t type) {
    GameType_SetSinglePlayer(false);
    GameType_Set(type);
  }
  Difficulties mp;
  YesNo frontEnd;
  EntityGuid next_ = 9000;
};

TEST_F(StateTriggerTest, AnEmptyMaskFiresOnceEachActivation) {
  StateTrigger* t = Make(0);
  EXPECT_TRUE(StateTrigger_Test(t));
  EXPECT_FALSE(EntityCore_IsRunning(t));
  t = Make(0);
  t->Update();  // the engine's poll: the test, then nothing more this activation
  EXPECT_FALSE(EntityCore_IsRunning(t));
  // 0x8005 sets bits 0, 2 and 15, so a mask cut to its low byte on the way through the saved
  // record would show.
  EXPECT_EQ(Loaded(new StateTrigger(9100), Saved(Make(0x8005)))->conditionMask, 0x8005u);
}

TEST_F(StateTriggerTest, ModeAndTypeBits) {
  // Set bits are joined with and: bit 0 holds offline and bit 1 online with type 0, so 0x3 fails
  // even though each bit can hold alone. Bit 15 accepts types 4 and 13 but not 14.
  struct Case {
    bool online;
    uint32_t type;
    uint32_t mask;
    bool holds;
  } cases[] = {
      {false, 14, 0x1, true},      {true, 0, 0x1, false},     {false, 14, 0x3, false} /* 0 and 1 */,
      {true, 0, 0x8001, false} /* 0 and 15 */, {true, 0, 0x2, true}, {true, 5, 0x2, false},
      {true, 3, 0x4, false},       {true, 2, 0x4, true},      {true, 3, 0x8, true},
      {true, 4, 0x8000, true},     {true, 13, 0x8000, true},  {true, 14, 0x8000, false},
      {true, 11, 0x20000, true},   {true, 4, 0x10000, false} /* no team spawns */,
  };
  for (const Case& c : cases) {
    // An online row clears single-player mode, and an offline row does not set it back, so each
    // row starts from the reset state.
    GameType_Reset();
    if (c.online) Online(c.type);
    else GameType_Set(c.type);
    bool active = true;
    EXPECT_EQ(Test(c.mask, &active), c.holds) << c.mask << " type " << c.type;
    // A condition that fails ends the activation just as one that holds does.
    EXPECT_FALSE(active);
  }
  mp.teamSpawn = true;
  Online(6);
  EXPECT_TRUE(Test(0x10000));
  EXPECT_FALSE(Test(0x10));
  frontEnd.yes = true;
  EXPECT_TRUE(Test(0x10));
}

TEST_F(StateTriggerTest, DifficultiesMatchTheBlueprintIdsAndAMissingOneKeepsTesting) {
  AttribSet medium;
  medium.key = kStateTriggerDifficultyIds[1];
  bool active = false;
  // No AI blueprint yet: false, and the trigger stays active.
  EXPECT_FALSE(Test(0x200, &active));
  EXPECT_TRUE(active);
  mp.ai = &medium;
  EXPECT_TRUE(Test(0x200, &active));
  EXPECT_FALSE(active);
  // The AI blueprint carries the id at index 1, which bit 9 asks for; bit 8 asks for another id
  // and fails against the same blueprint.
  EXPECT_FALSE(Test(0x100));
  mp.weapon = &medium;
  mp.tactical = &medium;
  // 0x1240 is bits 6, 9 and 12, which hold together once all three blueprints carry the medium id.
  EXPECT_TRUE(Test(0x1240));
  // Bits 5 and 6 together never hold, but the test is over.
  EXPECT_FALSE(Test(0x60, &active));
  EXPECT_FALSE(active);
  // Bullet drop: the setting, and no blueprint counts as on.
  mp.weapon = nullptr;
  EXPECT_TRUE(Test(0x4000));
  mp.bulletDrop = false;
  EXPECT_FALSE(Test(0x4000));
}

TEST_F(StateTriggerTest, MessagesFromOtherMachinesThanTheHostAreDropped) {
  StateTrigger* t = Make(0);
  // Sender 7 is not the host, so the same message 2 that stops the trigger below leaves it running
  // here.
  t->HandleMessage(Msg(2, t->guid, nullptr, 0, /*sender=*/7));
  EXPECT_TRUE(EntityCore_IsRunning(t));
  t->HandleMessage(Msg(2, t->guid, nullptr, 0));
  EXPECT_FALSE(EntityCore_IsRunning(t));
}

}  // namespace
