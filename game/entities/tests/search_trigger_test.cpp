// The search trigger: one searcher, the held search running to its time,
// the parts, and who may start and stop a search.
#include <gtest/gtest.h>

#include "foundation/streams/variant.h"
#include "foundation/time/clock.h"
#include "game/characters/actor/actor.h"
#include "game/entities/game_entities_service.h"
#include "game/entities/tests/volume_trigger_test_support.h"
#include "game/entities/triggers/search_trigger.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/player/manager/local_player_manager.h"

namespace {

class SearchHud final : public HudAnswers {
 public:
  void HudSearch_Progress(bool shown, float progress, bool) override {
    barShown = shown;
    lastProgress = progress;
  }
  void HudSearch_PlacePartWarning() override { ++warnings; }
  void HudSearch_PartCollected(bool shown, bool local) override {
    collected = shown;
    collectedLocal = local;
  }
  bool barShown = false;
  float lastProgress = -1.0f;
  int warnings = 0;
  bool collected = false;
  bool collectedLocal = false;
};

class SearchTriggerTest : public GameTriggerTest {
 protected:
  void SetUp() override {
    GameTriggerTest::SetUp();
    // The search counts the frame clock's steps: a fresh clock steps 0, so
    // the tests set the time they need themselves.
    Time_SetFixedStep(0.0f);
    Time_Init();
    HudAnswers_Install(&hud);
    LocalPlayerManager_Create();
    actor_ = Keep(new Actor(5000));
    actor_->SetTransform(Vec3{0, 0, 0}, Matrix3_Identity());
    LocalPlayerManager_Get()->bodyId = 5000;
  }
  void TearDown() override {
    LocalPlayerManager_Destroy();
    HudAnswers_Install(nullptr);
    GameTriggerTest::TearDown();
  }
  SearchTriggerRuntime* Runtime(uint8_t gives, uint8_t needs) {
    std::vector<uint8_t> s = EngineClassWriter_VolumeTriggerState({}, 0x8, 999, -1.0f, Box());
    GameTriggerWriter_InteractionFields(s, 0, 0, 0, 0, 1, 0, 0);
    GameTriggerWriter_SearchFields(s, 2.0f, gives, needs);
    return static_cast<SearchTriggerRuntime*>(
        Keep(SearchTriggerRuntime_Create(Msg(153, next_++, s.data(), uint32_t(s.size())))));
  }
  SearchHud hud;
  Actor* actor_ = nullptr;
  EntityGuid next_ = 9000;
};

TEST_F(SearchTriggerTest, AHeldSearchRunsToItsTimeAndReleasingEarlyStartsOver) {
  SearchTriggerRuntime* r = Runtime(1, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->searchTime, 2.0f);
  LogMessages();
  EXPECT_TRUE(GameEntities_Service()->SearchTriggers_Update(actor_, true));
  EXPECT_TRUE(r->searching);
  EXPECT_EQ(r->searcher, 5000u);
  ASSERT_EQ(log.Count(kSearchStartMessage), 1u);
  EXPECT_EQ(log.sent.back().payload.size(), 4u);
  // Released one frame before the time: the search ends and starts over.
  r->elapsed = 1.9f;
  EXPECT_TRUE(SearchTriggerRuntime_Update(r, true));
  EXPECT_NEAR(hud.lastProgress, 0.95f, 1e-5f);  // published before the frame's time
  EXPECT_FALSE(r->requested);
  SearchTriggerRuntime_Update(r, false);
  EXPECT_FALSE(r->searching);
  EXPECT_EQ(r->elapsed, 0.0f);
  EXPECT_EQ(log.Count(kSearchStopMessage), 1u);
  EXPECT_FALSE(hud.barShown);
  // Held to the end: requested, and the next poll asks the host to fire.
  SearchTriggerRuntime_Update(r, true);
  r->elapsed = 2.0f;
  SearchTriggerRuntime_Update(r, true);
  EXPECT_TRUE(r->requested);
  r->Update();
  EXPECT_EQ(log.Count(5), 1u);
  EXPECT_EQ(actor_->carryingPart, 1);  // the place gives a part
  EXPECT_TRUE(hud.collected && hud.collectedLocal);
}

TEST_F(SearchTriggerTest, ACarrierGetsTheWarningAtAGivingPlaceAndASecondPlayerWaits) {
  SearchTriggerRuntime* r = Runtime(1, 0);
  actor_->carryingPart = 1;
  EXPECT_TRUE(SearchTriggerRuntime_Update(r, true));
  EXPECT_EQ(hud.warnings, 1);
  EXPECT_FALSE(r->searching);
  // A place that needs a part: without one no search starts.
  SearchTriggerRuntime* placing = Runtime(0, 1);
  actor_->carryingPart = 0;
  SearchTriggerRuntime_Update(placing, true);
  EXPECT_FALSE(placing->searching);
  // Another player searches: no prompt, no progress here.
  SearchTriggerRuntime_BeginSearch(r, 6000, false);
  EXPECT_FALSE(SearchTriggerRuntime_Update(r, true));
  EXPECT_EQ(r->searcher, 6000u);
}

TEST_F(SearchTriggerTest, TheHostStartsASearchForTheActorsMachineOnly) {
  std::vector<uint8_t> body = GameTriggerWriter_SearchRecord(Box(), 2.0f, 1, 0);
  SearchTrigger* t = Loaded(new SearchTrigger(next_++), body);
  t->ownState = t->inheritedState = 1;
  EXPECT_FLOAT_EQ(t->searchTime, 2.0f);
  EXPECT_EQ(t->givesPart, 1);
  Character* c = Placed(5000, {0, 0, 0}, true);
  NetGame_Get()->localPlayerId = NetGame_Get()->hostPlayerId = 1000;
  const EntityGuid actor = 5000;
  t->HandleMessage(Msg(kSearchStartMessage, t->guid, &actor, 4, 7));
  EXPECT_FALSE(t->searching);
  t->HandleMessage(Msg(kSearchStartMessage, t->guid, &actor, 4, 1000));
  EXPECT_TRUE(t->searching);
  EXPECT_EQ(c->searching, 1);
  VariantPtr v{nullptr};
  ASSERT_TRUE(t->GetProperty(kSearchPropSearcher, &v, nullptr));
  ASSERT_NE(Variant_Cast<VariantInt>(v.value), nullptr);
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 5000);
  ASSERT_TRUE(t->GetProperty(kSearchPropNotSearched, &v, nullptr));
  ASSERT_NE(Variant_Cast<VariantBool>(v.value), nullptr);
  EXPECT_EQ(Variant_Cast<VariantBool>(v.value)->payload, 0);
  VariantPtr_Release(&v);
  t->HandleMessage(Msg(kSearchStopMessage, t->guid, nullptr, 0, 7));
  EXPECT_TRUE(t->searching);
  // The request to fire: the searcher's character carries the part.
  t->HandleMessage(Msg(5, t->guid, &actor, 4, 1000));
  EXPECT_TRUE(t->IsTriggered());
  EXPECT_FALSE(t->searching);
  EXPECT_EQ(c->searching, 0);
  EXPECT_EQ(c->carriesPart, 1);
  EXPECT_EQ(Loaded(new SearchTrigger(next_++), Saved(t))->searchTime, 2.0f);
}

}  // namespace
