// The weapon and state tasks: reload, the brain's property, the Character's
// mark, the sniper point, the behaviour tag and the named move's stop.
#include "ai/actors/tasks/actor_state_tasks.h"
#include "ai/actors/tasks/tests/ai_actor_fixture.h"

namespace {

class ActorStateTasksTest : public AIActorTasksTest {
 protected:
  void SetUp() override {
    AIActorTasksTest::SetUp();
    character->weaponHolder = reinterpret_cast<WeaponHolder*>(&weapons);  // never read: the service answers
    character->health = 100.0f;
  }
  void TearDown() override {
    character->weaponHolder = nullptr;
    AIActorTasksTest::TearDown();
  }
};

TEST_F(ActorStateTasksTest, ReloadWaitsForAnIdleWeaponAndSaysItsLineEachUpdate) {
  weapons.full = true;
  BTNode* full = Task(1003);
  EXPECT_TRUE(full->Start());
  EXPECT_TRUE(Done(full) && !Failed(full));
  EXPECT_TRUE(full->CanInterrupt());

  weapons.full = false;
  weapons.stateWord = 0x60050;  // busy
  BTNode* n = Task(1003);
  EXPECT_TRUE(n->Start());
  EXPECT_FALSE(n->CanInterrupt());
  brain.reactingToGrenade = 1;
  EXPECT_TRUE(n->CanInterrupt());
  brain.reactingToGrenade = 0;
  for (int i = 0; i < 2; ++i) {
    character->lastDialogueLine = 48;
    n->Update(0.1f);
    EXPECT_EQ(character->lastDialogueLine, 36u) << i;
  }
  EXPECT_TRUE(weapons.actions.empty());
  weapons.stateWord = 0x60030;
  n->Update(0.1f);
  ASSERT_EQ(weapons.actions.size(), 1u);
  EXPECT_EQ(weapons.actions[0], 501u);  // item 5, action 1
  n->Update(0.1f);  // idle again: done on the next update
  EXPECT_TRUE(n->CanInterrupt());
  EXPECT_FALSE(Done(n));
  n->Update(0.1f);
  EXPECT_TRUE(Done(n) && !Failed(n));

  // The weapon gone mid-reload fails it.
  BTNode* lost = Task(1003);
  EXPECT_TRUE(lost->Start());
  weapons.currentItem = 0;
  lost->Update(0.1f);
  EXPECT_TRUE(Failed(lost));
  // No weapon at start: refused, left to the parent.
  BTNode* none = Task(1003);
  EXPECT_FALSE(none->Start());
  EXPECT_FALSE(Done(none));
}

TEST_F(ActorStateTasksTest, StateWordsAndTheMarkReachBrainAndCharacter) {
  BTNode* mark = Task(1023);
  EXPECT_TRUE(mark->Start());
  mark->Update(0.1f);
  EXPECT_FALSE(Done(mark));
  EXPECT_NE(character->stateFlags & 0x400u, 0u);

  auto* tagDef = static_cast<BTSetBehaviourTagDef*>(BTDefNode_Create(1032, 1032));
  tagDef->word = 7;
  BTNode* tag = Task(1032, tagDef);
  EXPECT_TRUE(tag->Start());
  EXPECT_EQ(brain.behaviourTag, 7);

  auto sniper = [&](bool asId) {
    auto* d = static_cast<BTSetSniperPointDef*>(BTDefNode_Create(1025, 1025));
    BTParam_Destruct(&d->param);
    BTParam_Init(&d->param);
    d->param.kind = kBTParamConstant;
    if (asId) VariantPtr_SetUInt32(&d->param.value, 88);
    else VariantPtr_SetFloat(&d->param.value, 88.0f);
    return Task(1025, d);
  };
  BTNode* point = sniper(true);
  EXPECT_TRUE(point->Start());
  EXPECT_EQ(brain.sniperPointId, 88u);
  brain.sniperPointId = 999;
  BTNode* wrong = sniper(false);
  EXPECT_FALSE(wrong->Start());
  EXPECT_TRUE(Failed(wrong));
  EXPECT_EQ(brain.sniperPointId, 999u);

  BTNode* property = Task(1011);  // its default binding gives no value
  EXPECT_FALSE(property->Start());
  EXPECT_TRUE(Failed(property));
}

TEST_F(ActorStateTasksTest, StopMovePostsTheStopOnlyForTheRunningMove) {
  auto* d = static_cast<BTStopMoveDef*>(BTDefNode_Create(1035, 1035));
  d->word = 0xABCD;
  BTNode* other = Task(1035, d);
  brain.currentMove = 0x1234;
  EXPECT_TRUE(other->Start());
  EXPECT_TRUE(brain.sent.empty());
  auto* d2 = static_cast<BTStopMoveDef*>(BTDefNode_Create(1035, 1035));
  d2->word = 0xABCD;
  BTNode* running = Task(1035, d2);
  brain.currentMove = 0xABCD;
  EXPECT_TRUE(running->Start());
  EXPECT_TRUE(Done(running) && !Failed(running));
  ASSERT_EQ(brain.sent.size(), 1u);
  EXPECT_EQ(brain.sent[0].type, 187);
  EXPECT_EQ(brain.sent[0].payload, (std::vector<uint8_t>{0xCD, 0xAB, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
