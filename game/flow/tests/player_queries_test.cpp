// The pause rule, the player queries over the network player records and
// the player-info store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "animation/services/game_characters_bodies.h"
#include "foundation/ids/entity_ids.h"
#include "game/flow/services/game_entities_player_info.h"
#include "game/flow/services/game_entities_net_players.h"
#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/player_queries.h"
#include "game/flow/services/game_player_records.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/tests/flow_test_support.h"

class QueriesTestRecords : public GameEntitiesPlayerInfo, public GameEntitiesNetPlayers {
 public:
  void NetPlayerRecords_BeginIteration() override { ++iterating; }
  void NetPlayerRecords_EndIteration() override {
    if (--iterating == 0) ++purges;
  }
  uint32_t NetPlayerRecords_Count() override { return uint32_t(records.size()); }
  bool NetPlayerRecords_At(uint32_t i, NetPlayerRecordView* out) override {
    if (i >= records.size()) return false;
    *out = records[i];
    return true;
  }
  PlayerInfoEntity* PlayerInfoRegistry_Find(uint32_t id) override { return id == liveId ? Fake(1) : nullptr; }
  PlayerInfoEntity* PlayerInfo_CreateFromRecord(const PlayerInfoRecord& r) override {
    made.push_back(r.id);
    return canCreate ? Fake(2) : nullptr;
  }
  void PlayerInfo_SetValueAndIndex(PlayerInfoEntity*, uint32_t value, uint32_t index) override {
    lastValue = value;
    lastIndex = index;
  }
  static PlayerInfoEntity* Fake(uintptr_t n) { return reinterpret_cast<PlayerInfoEntity*>(n * 16); }
  std::vector<NetPlayerRecordView> records;
  std::vector<uint32_t> made;
  int iterating = 0, purges = 0;
  uint32_t liveId = 0xFFFF;
  bool canCreate = true;
  uint32_t lastValue = 0, lastIndex = 0;
};

class QueriesTestKick : public FlowTestNet {
 public:
  void NetGame_KickPlayer(uint32_t id, int32_t reason) override { kicks.push_back({id, reason}); }
  std::vector<std::pair<uint32_t, int32_t>> kicks;
};

class QueriesTestActors : public GameCharactersBodies {
 public:
  bool EntitySet_DeferredRemoval() override { return deferred; }
  bool deferred = false;
};

class QueriesTestPlayer : public FlowTestPlayer, public GamePlayerLocal {
 public:
  uint32_t LocalPlayerEntityId() override { return 50; }
};

class QueriesTestHud : public HudAnswers {
 public:
  uint32_t InGamePage_CurrentPageId() override { return 0x1234; }
};

class QueriesTestGui : public GuiService {
 public:
  bool GUIMenu_IsPageOpen(uint32_t id) override { return open && id == 0x1234; }
  bool open = false;
};

class PlayerQueriesTest : public GameFlowTestBase {
 protected:
  void SetUp() override {
    GameFlowTestBase::SetUp();
    GameEntitiesPlayerInfo_Install(&records);
    GameEntitiesNetPlayers_Install(&records);
    NetService_Install(&net);
    GameCharactersBodies_Install(&actors);
    GamePlayerManager_Install(&player);
    GamePlayerRecords_Install(&player);
    GamePlayerLocal_Install(&player);
  }
  static NetPlayerRecordView Record(uint32_t entityId, bool paused = false, uint32_t pauseLevel = 0,
                                    bool removed = false) {
    NetPlayerRecordView r;
    r.entityId = entityId;
    r.paused = paused;
    r.pauseLevelId = pauseLevel;
    r.removed = removed;
    return r;
  }
  QueriesTestRecords records;
  QueriesTestKick net;
  QueriesTestActors actors;
  QueriesTestPlayer player;
};

TEST_F(PlayerQueriesTest, PauseRuleInSinglePlayerAndNetworkGames) {
  GameFlowVars& v = GameFlow_Vars();
  EXPECT_FALSE(Game_IsPaused());
  InGamePage_RequestPause();
  EXPECT_TRUE(Game_IsPaused());
  v.levelEndPending = 1;
  EXPECT_FALSE(Game_IsPaused());  // a pending level end runs the clock
  v.levelEndPending = 0;
  v.pauseFlag = 0;
  Time_SetScale(0.0f);
  EXPECT_TRUE(Game_IsPaused());
  Time_SetScale(1.0f);
  // Network games: the page of the current in-game page index.
  QueriesTestHud hud;
  QueriesTestGui gui;
  HudAnswers_Install(&hud);
  GuiService_Install(&gui);
  GameType_SetSinglePlayer(false);
  v.pauseFlag = 1;
  EXPECT_FALSE(Game_IsPaused());
  gui.open = true;
  EXPECT_TRUE(Game_IsPaused());
}

TEST_F(PlayerQueriesTest, RecordWalksSkipRemovedAndTakeNothingUnderDeferredRemoval) {
  EXPECT_EQ(Game_GetLocalPlayerId(), kEntityGuidNone);
  player.manager = true;
  EXPECT_EQ(Game_GetLocalPlayerId(), 50u);
  records.records = {Record(50)};
  EXPECT_EQ(Game_GetPartnerPlayerId(), kEntityGuidNone);  // only the local player
  records.records = {Record(50, true, 0), Record(60, false, 77), Record(61, true, 0, true), Record(62, false, 0)};
  EXPECT_EQ(Game_GetPartnerPlayerId(), 62u);
  EXPECT_TRUE(PlayerInfo_AnyPaused());
  EXPECT_FALSE(PlayerInfo_AnyOtherPaused());  // 61 is removed, 50 is the local player
  EXPECT_EQ(PlayerInfo_GetPauseLevelId(), 77u);
  EXPECT_EQ(records.iterating, 0);
  EXPECT_GT(records.purges, 0);
  actors.deferred = true;
  EXPECT_FALSE(PlayerInfo_AnyPaused());
  EXPECT_EQ(Game_GetPartnerPlayerId(), kEntityGuidNone);
}

TEST_F(PlayerQueriesTest, RestoreOrCreateAndTheStore) {
  records.liveId = 5;
  EXPECT_EQ(PlayerInfo_RestoreOrCreate(5, 1, 2), QueriesTestRecords::Fake(1));
  EXPECT_TRUE(records.made.empty());
  // A new record is stored and the entity made from it.
  EXPECT_EQ(PlayerInfo_RestoreOrCreate(6, 3, 4), QueriesTestRecords::Fake(2));
  EXPECT_EQ(records.lastValue, 3u);
  EXPECT_EQ(records.lastIndex, 4u);
  EXPECT_EQ(PlayerInfoStore_Count(), 1u);
  EXPECT_NE(PlayerInfoStore_Find(6), nullptr);
  // 999 only with the accept flag.
  EXPECT_EQ(PlayerInfo_RestoreOrCreate(kEntityGuidNone, 0, 0), nullptr);
  EXPECT_EQ(records.made.size(), 1u);
  PlayerInfoStore_SetAccept999(true);
  EXPECT_NE(PlayerInfo_RestoreOrCreate(kEntityGuidNone, 0, 0), nullptr);
  EXPECT_NE(PlayerInfoStore_Find(kEntityGuidNone), nullptr);
  PlayerInfoStore_SetAccept999(false);
  EXPECT_EQ(PlayerInfoStore_Find(kEntityGuidNone), nullptr);
  // An entity that cannot be made removes the player with reason 8.
  records.canCreate = false;
  EXPECT_EQ(PlayerInfo_RestoreOrCreate(7, 0, 0), nullptr);
  ASSERT_EQ(net.kicks.size(), 1u);
  EXPECT_EQ(net.kicks[0].first, 7u);
  EXPECT_EQ(net.kicks[0].second, 8);
  // A duplicate id is refused and handed back; Clear frees saved states.
  PlayerInfoRecord duplicate;
  duplicate.id = 6;
  EXPECT_FALSE(PlayerInfoStore_Insert(&duplicate));
  PlayerInfoStore_Find(6)->savedState = static_cast<uint8_t*>(std::malloc(32));
  PlayerInfoStore_Clear();
  EXPECT_EQ(PlayerInfoStore_Count(), 0u);
  EXPECT_EQ(PlayerInfoStore_Find(6), nullptr);
}
