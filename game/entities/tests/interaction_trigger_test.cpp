// The interaction trigger: the offer to the local player (occupancy,
// facing, prompt), the stand-up before firing, the records, and who may
// send its requests.
#include <gtest/gtest.h>

#include <cmath>

#include "game/characters/actor/actor.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/tests/volume_trigger_test_support.h"
#include "game/entities/triggers/interaction_trigger.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/player/manager/local_player_manager.h"
#include "network/base/net_game.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kTable = 77;
constexpr uint32_t kKey = 0x1234;

class PromptLog final : public HudAnswers {
 public:
  void HudPrompt_Queue(uint32_t prompt, const char16_t*, uint32_t value, uint32_t entity) override {
    queued.push_back({prompt, value, entity});
  }
  void HudPrompt_Remove(uint32_t prompt, uint32_t entity) override { removed.push_back({prompt, 0, entity}); }
  bool HudPrompt_IsActionEnabled(uint32_t action) override { return action != disabled; }
  struct Call {
    uint32_t prompt, value, entity;
  };
  std::vector<Call> queued, removed;
  uint32_t disabled = 0;
};

class InteractionTriggerTest : public GameTriggerTest {
 protected:
  void SetUp() override {
    GameTriggerTest::SetUp();
    HudAnswers_Install(&hud);
    TextTable* table = TextTable_Create(kTable, 1, 64);
    ASSERT_NE(table, nullptr);
    TextTable_AddEntry(table, kKey, u"Open");
    LocalPlayerManager_Create();
    actor_ = Keep(new Actor(5000));
    actor_->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());  // facing +z
    LocalPlayerManager_Get()->bodyId = 5000;
  }
  void TearDown() override {
    LocalPlayerManager_Destroy();
    TextTableRegistry_Clear();
    HudAnswers_Install(nullptr);
    GameTriggerTest::TearDown();
  }
  // A runtime object from an announce: flags (bit 3 replicated, bit 2
  // invert), the facing fields and the text.
  InteractionTriggerRuntime* Runtime(uint32_t flags, uint8_t facing, float angle, Vec3 direction, uint32_t key = kKey) {
    std::vector<uint8_t> s = EngineClassWriter_VolumeTriggerState({}, flags, 999, -1.0f, Box());
    GameTriggerWriter_InteractionFields(s, facing, angle, direction.x, direction.y, direction.z, kTable, key);
    return static_cast<InteractionTriggerRuntime*>(
        Keep(InteractionTriggerRuntime_Create(Msg(153, next_++, s.data(), uint32_t(s.size())))));
  }
  PromptLog hud;
  Actor* actor_ = nullptr;
  EntityGuid next_ = 9000;
};

TEST_F(InteractionTriggerTest, TheOfferNeedsThePlayerInsideFacingTheWayAndTheTextForThePrompt) {
  InteractionTriggerRuntime* r = Runtime(0x8, 0, 0, {0, 0, 0});
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(InteractionTriggerRuntime_Offer(r));
  ASSERT_EQ(hud.queued.size(), 1u);
  EXPECT_EQ(hud.queued[0].prompt, 62u);
  EXPECT_EQ(hud.queued[0].value, 999u);
  // Outside: no offer, unless inverted.
  actor_->SetTransform(Vec3{0, 0, 9}, Matrix3_Identity());
  EXPECT_FALSE(InteractionTriggerRuntime_Offer(r));
  EXPECT_TRUE(InteractionTriggerRuntime_Offer(Runtime(0xC, 0, 0, {0, 0, 0})));
  actor_->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
  // No text, or the action disabled: the offer holds but nothing is queued.
  hud.queued.clear();
  EXPECT_TRUE(InteractionTriggerRuntime_Offer(Runtime(0x8, 0, 0, {0, 0, 0}, 0x999)));
  hud.disabled = 45;
  EXPECT_TRUE(InteractionTriggerRuntime_Offer(r));
  EXPECT_TRUE(hud.queued.empty());
}

TEST_F(InteractionTriggerTest, FacingUsesTheStoredDirectionAndIsStrictlyAboveTheCosine) {
  {
    // Looking straight down: no horizontal facing, the test fails (the
    // body samples its orientation once a frame: this comes first).
    Matrix3 down = Matrix3_Identity();
    down.m[1][2] = 1.0f;
    down.m[2][2] = 0.0f;
    actor_->SetTransform(Vec3{0, 0, 0}, down);
    EXPECT_FALSE(InteractionTriggerRuntime_Offer(Runtime(0x8, 1, 180, {0, 0, 1})));
    actor_->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
  }
  struct Case {
    float angle;
    Vec3 direction;
    bool ok;
  } cases[] = {
      {10, {0, 0, 1}, true},        {10, {1, 0, 0}, false},
      {10, {0, 0, 0.5f}, false},    // not normalised: 0.5 is below cos 10
      {0, {0, 0, 1}, false},        // dot 1 against cos 0 = 1: not above
      {60, {0, 0, 0.6f}, true},     // 0.6 > 0.5
  };
  for (const Case& c : cases)
    EXPECT_EQ(InteractionTriggerRuntime_Offer(Runtime(0x8, 1, c.angle, c.direction)), c.ok) << c.angle;
}

TEST_F(InteractionTriggerTest, AKneelingPlayerStandsUpFirstAndTheRequestFollowsWithoutASecondPress) {
  InteractionTriggerRuntime* r = Runtime(0x8, 0, 0, {0, 0, 0});
  LogMessages();
  actor_->stance = 1;
  EXPECT_TRUE(GameEntities_Service()->InteractionTriggers_Update(actor_, true));
  EXPECT_EQ(r->requested, 1);
  r->Update();
  EXPECT_EQ(r->waitingForStance, 1);
  EXPECT_EQ(actor_->interacting, 1);
  EXPECT_EQ(log.Count(5), 0u);
  actor_->stance = 1;  // still changing
  r->Update();
  EXPECT_EQ(log.Count(5), 0u);
  actor_->stance = 0;
  r->Update();
  ASSERT_EQ(log.Count(5), 1u);
  EXPECT_EQ(log.sent.back().destination, r->guid);  // to the host's entity
  ASSERT_EQ(log.sent.back().payload.size(), 4u);
  EXPECT_EQ(r->interactor, 5000u);
  EXPECT_EQ(r->requested, 0);
}

TEST_F(InteractionTriggerTest, RecordsDropTheTextOfLegacyPromptsAboveEighty) {
  for (uint32_t legacy : {80u, 81u}) {
    std::vector<uint8_t> body = GameTriggerWriter_InteractionRecord(1, Box(), 1, 30.0f, kTable, kKey, legacy);
    InteractionTrigger* t = Loaded(new InteractionTrigger(next_++), body);
    EXPECT_EQ(t->promptTextKey, legacy == 80 ? kKey : 0u) << legacy;
    EXPECT_TRUE(t->IsReplicated());
    InteractionTrigger* again = Loaded(new InteractionTrigger(next_++), Saved(t));
    EXPECT_EQ(again->promptTextTable, t->promptTextTable);
    EXPECT_FLOAT_EQ(again->maxAngle, 30.0f);
  }
}

TEST_F(InteractionTriggerTest, RequestsAreTakenFromTheActorsMachineAndTheInteractorsOnly) {
  InteractionTrigger* t = Loaded(new InteractionTrigger(next_++), GameTriggerWriter_InteractionRecord(2, Box(), 0, 0, kTable, kKey, 0));
  t->ownState = t->inheritedState = 1;
  t->flags &= ~kVolumeTriggerOnce;
  NetGame_Get()->localPlayerId = 1000;
  NetGame_Get()->hostPlayerId = 1000;
  const EntityGuid actor = 5000;  // owned by the host (no owner query)
  struct Case {
    uint32_t sender;
    uint32_t length;
    bool fires;
  } cases[] = {
      {7, 4, false},     // a stranger naming the host's actor
      {7, 0, false},     // a stranger without an actor
      {1000, 3, false},  // a cut payload
      {1000, 4, true},
  };
  for (const Case& c : cases) {
    t->HandleMessage(Msg(5, t->guid, &actor, c.length, c.sender));
    EXPECT_EQ(t->IsTriggered(), c.fires) << c.sender << " " << c.length;
  }
  EXPECT_EQ(t->interactor, actor);
  t->HandleMessage(Msg(10, t->guid, nullptr, 0, 7));
  EXPECT_TRUE(t->IsTriggered());
  t->HandleMessage(Msg(10, t->guid, nullptr, 0, 1000));
  EXPECT_FALSE(t->IsTriggered());
  EXPECT_EQ(t->interactor, 999u);
  // The runtime objects take the entity's word only from the host.
  InteractionTriggerRuntime* r = Runtime(0x8, 0, 0, {0, 0, 0});
  r->HandleMessage(Msg(5, r->guid, nullptr, 0, 7));
  EXPECT_FALSE(r->flags & kVolumeTriggerTriggered);
  EXPECT_EQ(InteractionTrigger_Find(t->guid), t);
}

// The runtime objects take the entity's word from the host only, so a
// network client's copy of the level's trigger announces none (its own
// word would be dropped there, or undo the host's); the host's announces
// them as it comes up.
TEST_F(InteractionTriggerTest, OnlyTheHostsCopyAnnouncesTheRuntimeObjects) {
  LogMessages();
  struct Case {
    bool networked, host;
    uint32_t announced;
  } cases[] = {{true, false, 0}, {true, true, 1}, {false, true, 1}};
  for (const Case& c : cases) {
    InteractionTrigger* t =
        Loaded(new InteractionTrigger(next_++), GameTriggerWriter_InteractionRecord(2, Box(), 0, 0, kTable, kKey, 0));
    NetGame_Get()->networked = c.networked;
    NetGame_Get()->host = c.host;
    log.sent.clear();
    t->SendInitialState(1);
    EXPECT_EQ(log.Count(153), c.announced) << c.networked << " " << c.host;
  }
  NetGame_Get()->networked = false;
}

}  // namespace
