// The airlock: when it fires, what its runtime objects answer the player's
// movement, its records and who may send it messages.
#include <gtest/gtest.h>

#include "game/entities/game_entities_service.h"
#include "game/entities/tests/volume_trigger_test_support.h"
#include "game/entities/triggers/airlock.h"

namespace {

class AirlockTest : public GameTriggerTest {
 protected:
  Airlock* Make(uint8_t locked = 0, uint8_t fired = 0, uint32_t version = 1) {
    GameTriggerWriterAirlock w;
    w.version = version;
    w.engine.volume = Box();
    w.locked = locked;
    w.fired = fired;
    w.blockDirection[0] = 1;
    w.blockDirection[2] = 0;
    Airlock* a = Loaded(new Airlock(next_++), GameTriggerWriter_Airlock(w));
    a->ownState = a->inheritedState = 1;
    return a;
  }
  AirlockRuntime* Runtime(EntityGuid guid, uint32_t flags, uint8_t locked, uint8_t fired) {
    const float direction[3] = {1, 0, 0};
    std::vector<uint8_t> state = GameTriggerWriter_AirlockState(flags, Box(), direction, locked, fired);
    return static_cast<AirlockRuntime*>(Keep(AirlockRuntime_Create(Msg(153, guid, state.data(), uint32_t(state.size())))));
  }
  EntityGuid next_ = 9000;
};

TEST_F(AirlockTest, FiresOnceWhenEveryPlayerWithACharacterIsInside) {
  Airlock* a = Make();
  EXPECT_TRUE(a->IsReplicated());
  EXPECT_FALSE(a->DelegatesToRuntime());
  EXPECT_FALSE(Airlock_AllPlayersInside(a));  // nobody
  Player(1000, Placed(5000, {0, 0, 0}, true)->guid);
  Player(1001, 999);  // a partner between death and respawn
  EXPECT_TRUE(Airlock_AllPlayersInside(a));
  Player(1002, Placed(5001, {0, 0, 8}, true)->guid);
  EXPECT_FALSE(Airlock_AllPlayersInside(a));
  CharacterRegistry_Find(5001)->SetWorldPosition(Vec3{0, 0, 1});
  EXPECT_TRUE(Airlock_AllPlayersInside(a));
  // A locked one never fires.
  EXPECT_FALSE(Airlock_AllPlayersInside(Make(1)));

  LogMessages();
  a->Update();
  EXPECT_EQ(a->fired, 1);
  EXPECT_TRUE(a->IsTriggered());
  ASSERT_EQ(log.Count(5), 1u);
  EXPECT_EQ(log.sent[0].destination, uint32_t(kNetDestLocalObject));
  // 10 untriggers, but fired stays and it does not fire again.
  a->HandleMessage(Msg(10, a->guid, nullptr, 0, /*sender=*/7));
  EXPECT_FALSE(a->IsTriggered());
  EXPECT_EQ(log.Count(10), 1u);
  EXPECT_EQ(a->fired, 1);
  a->ownState = 1;
  a->Update();
  EXPECT_EQ(log.Count(5), 1u);
}

TEST_F(AirlockTest, RecordsReadLockedFromVersionOneAndFiredAlways) {
  Airlock* old = Make(1, 1, 0);
  EXPECT_EQ(old->locked, 0);  // version 0 has no locked byte: the byte read is fired
  EXPECT_EQ(old->fired, 1);
  Airlock* a = Make(1, 1);
  Airlock* again = Loaded(new Airlock(9100), Saved(a));
  EXPECT_EQ(again->locked, 1);
  EXPECT_EQ(again->fired, 1);
  EXPECT_FLOAT_EQ(again->blockDirection.x, 1.0f);
}

TEST_F(AirlockTest, RuntimeObjectsReverseTheDirectionOnceAndAnswerTheMovement) {
  AirlockRuntime* r = Runtime(9200, 0x8, 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->blockDirection.x, 1.0f);
  r->HandleMessage(Msg(5, 9200, nullptr, 0));
  EXPECT_FLOAT_EQ(r->blockDirection.x, -1.0f);
  r->HandleMessage(Msg(5, 9200, nullptr, 0));
  EXPECT_FLOAT_EQ(r->blockDirection.x, -1.0f);
  // A late runtime object of a fired airlock starts reversed.
  AirlockRuntime* late = Runtime(9201, 0x8, 1, 1);
  EXPECT_FLOAT_EQ(late->blockDirection.x, -1.0f);
  // A cut payload changes nothing of the airlock's fields.
  const float direction[3] = {0, 0, 5};
  std::vector<uint8_t> cut = GameTriggerWriter_AirlockState(0x8, Box(), direction, 0, 0);
  cut.resize(cut.size() - 1);
  late->HandleMessage(Msg(153, 9201, cut.data(), uint32_t(cut.size())));
  EXPECT_FLOAT_EQ(late->blockDirection.x, -1.0f);

  GameEntitiesService* s = GameEntities_Service();
  ASSERT_EQ(s->Airlock_Count(), 2u);
  AirlockView v;
  ASSERT_TRUE(s->Airlock_Get(0, &v));
  AirlockView w;
  ASSERT_TRUE(s->Airlock_Get(1, &w));
  EXPECT_TRUE(v.keepOut != w.keepOut);  // one locked, one not
  EXPECT_TRUE(v.open && w.open);
  EXPECT_TRUE(v.hasVolume);
  EXPECT_FALSE(s->Airlock_Get(2, &v));
  EXPECT_TRUE(s->Airlock_Contains(0, Vec3{1, 1, 1}));
  EXPECT_LT(s->Airlock_SignedDistance(0, Vec3{0, 0, 0}), 0.0f);
  Vec3 normal{0, 0, 0};
  EXPECT_NEAR(s->Airlock_RayCast(0, Vec3{-5, 0, 0}, Vec3{1, 0, 0}, &normal), 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(normal.x, -1.0f);
  EXPECT_TRUE(s->Airlock_IntersectsBox(0, Vec3{1.5f, 0, 0}, Vec3{3, 1, 1}));
  EXPECT_FALSE(s->Airlock_IntersectsBox(0, Vec3{2.5f, 0, 0}, Vec3{3, 1, 1}));
}

TEST_F(AirlockTest, OnlyTheHostTriggersOrAnnouncesAnyMemberMayUntrigger) {
  Airlock* a = Make();
  a->HandleMessage(Msg(5, a->guid, nullptr, 0, /*sender=*/7));
  EXPECT_EQ(a->fired, 0);
  a->HandleMessage(Msg(5, a->guid, nullptr, 0));
  EXPECT_EQ(a->fired, 1);
  AirlockRuntime* r = Runtime(9300, 0x9, 0, 0);
  r->HandleMessage(Msg(5, 9300, nullptr, 0, /*sender=*/7));
  EXPECT_EQ(r->fired, 0);
  // The runtime's untrigger goes to the host's entity when it was triggered.
  LogMessages();
  r->HandleMessage(Msg(10, 9300, nullptr, 0));
  ASSERT_EQ(log.Count(10), 1u);
  EXPECT_EQ(log.sent[0].destination, 9300u);
  r->HandleMessage(Msg(10, 9300, nullptr, 0));
  EXPECT_EQ(log.Count(10), 1u);
}

}  // namespace
