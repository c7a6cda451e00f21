/*
 * Tests how team rosters rank, freeze and purge their players, how scores and sides are read back,
 * and which teammates get ID markers. One fixture fills team 0's roster from three lobby members;
 * the other takes team 1's roster and answers the marker code through fake view callbacks. The
 * tests change lobby data or fake positions first, run an update, and then read the roster.
 */
#include "game/multiplayer/rules/team_roster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "foundation/text/name_hash.h"

#include "animation/services/game_player_local.h"
#include "animation/services/game_player_manager.h"
#include "game/entities/players/player_record.h"
#include "game/flow/player_queries.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/multiplayer_service.h"
#include "game/multiplayer/rules/tests/mp_rules_test_support.h"
#include "game/flow/services/game_multiplayer_answers.h"

namespace {

TeamRosterEntry Entry(uint32_t id, int32_t score, int32_t kills, int32_t deaths, float shot) {
  TeamRosterEntry e;
  e.PlayerId = id;
  e.Score = score;
  e.Kills = kills;
  e.Deaths = deaths;
  e.LongestShot = shot;
  return e;
}

// Each row's first entry must rank ahead of its second. The second entry holds better values in
// the keys after the one named, so consulting a later key too early fails the row. Comparing both
// ways round shows that the sign flips with the arguments.
TEST(TeamRosterOrder, ScoreThenKillsThenFewerDeathsThenShotThenHigherId) {
  struct Row {
    const char* why;
    TeamRosterEntry first, second;
  };
  const Row rows[] = {
      {"score", Entry(1, 5, 0, 9, 0), Entry(2, 4, 9, 0, 9)},
      {"kills", Entry(1, 5, 3, 9, 0), Entry(2, 5, 2, 0, 9)},
      {"fewer deaths", Entry(1, 5, 3, 1, 0), Entry(2, 5, 3, 2, 9)},
      {"longest shot", Entry(1, 5, 3, 1, 8.5f), Entry(2, 5, 3, 1, 8.0f)},
      {"higher id", Entry(1001, 5, 3, 1, 8), Entry(1000, 5, 3, 1, 8)},
      {"a shot that is no number last", Entry(1, 5, 3, 1, 0), Entry(2, 5, 3, 1, std::nanf(""))},
      {"departed last", Entry(1, -1, -1, -1, -1), Entry(999, -999, -1, -999, -1)},
  };
  for (const Row& r : rows) {
    EXPECT_LT(TeamRosterEntry_Compare(r.first, r.second), 0) << r.why;
    EXPECT_GT(TeamRosterEntry_Compare(r.second, r.first), 0) << r.why;
  }
  RankEntry a{1001, 7, 0, 0}, b{1000, 7, 0, 0}, c{1002, 6, 0, 0};
  EXPECT_LT(RankEntry_Compare(a, b), 0) << "equal scores: the higher id first";
  // 1002 is the highest id but has the lower score, so the id may only break ties.
  EXPECT_LT(RankEntry_Compare(b, c), 0);
}

class TeamRosterTest : public MpRulesTest {
 protected:
  void SetUp() override {
    // The members are added first so that they are already present when the base SetUp installs
    // the lobby and begins the match.
    lobby.Add(1000, 0, true);
    lobby.Add(1001, 0);
    lobby.Add(1002, 0);
    MpRulesTest::SetUp();
    SetType(5);
    roster = TeamRoster_Get(0);
    ASSERT_NE(roster, nullptr);
    for (uint32_t id : {1000u, 1001u, 1002u}) TeamRoster_AddPlayer(roster, id);
  }
  // Writes to the member's lobby data, not to the roster, which picks the values up on an update.
  // Everyone scored here gets the same longest shot, so it cannot decide the order.
  void Score(uint32_t id, uint32_t score, uint32_t kills) {
    MpPlayerStats s = lobby.Stats(id);
    s.Score = score;
    s.Kills = kills;
    s.LongestShotTenths = 123;
    lobby.SetStats(id, s);
  }
  // Reads through the roster's accessors rather than Live, so after a match has ended it shows the
  // frozen list.
  std::vector<uint32_t> Shown() {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < TeamRoster_GetCount(roster); ++i) ids.push_back(TeamRoster_GetPlayerAt(roster, i));
    return ids;
  }
  TeamRoster* roster = nullptr;
};

TEST_F(TeamRosterTest, TheLiveListFollowsTheLobbyAndADepartedPlayerSinks) {
  Score(1000, 2, 1);
  Score(1001, 2, 1);
  Score(1002, 5, 0);
  TeamRoster_Update(roster);
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{1002, 1001, 1000})) << "the tie goes to the higher id";
  // The 123 tenths written by Score read back as 12.3.
  EXPECT_FLOAT_EQ(roster->Live[0].LongestShot, 12.3f);
  EXPECT_EQ(roster->Live[0].Name[0], u'P');
  EXPECT_EQ(roster->Ranks[0].PlayerId, 1002u);
  EXPECT_EQ(roster->Ranks[1].PlayerId, 1001u);

  lobby.members.erase(lobby.members.begin() + 2);  // 1002 leaves the lobby
  TeamRoster_Update(roster);
  ASSERT_EQ(TeamRoster_GetCount(roster), 3u);
  EXPECT_EQ(roster->Live[2].Score, -999) << "listed at the end until removed";
  EXPECT_EQ(roster->Live[2].PlayerId, 999u);
  // The order before this is 1001, 1000 and the departed entry, so removing 1001 moves 1000 up to
  // row 0.
  TeamRoster_RemovePlayer(roster, 1001);
  EXPECT_EQ(roster->LiveCount, 2u);
  EXPECT_EQ(TeamRoster_GetPlayerAt(roster, 0), 1000u);
}

TEST_F(TeamRosterTest, TheSnapshotStaysUntilDepartedPlayersArePurged) {
  Score(1000, 1, 0);
  Score(1001, 3, 0);
  Score(1002, 2, 0);
  TeamRoster_Update(roster);
  MpRules_EndMatch(false);  // freezes the scoreboards of an adversarial match
  EXPECT_FALSE(MpRules_State().MatchActive);
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{1001, 1002, 1000}));
  // A score of 9 would put 1000 first in a live list, so an unchanged order proves that the
  // snapshot is being read.
  Score(1000, 9, 0);
  TeamRoster_Update(roster);
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{1001, 1002, 1000})) << "frozen";
  lobby.members.erase(lobby.members.begin() + 1);  // 1001 leaves
  // Leaving the lobby does not shorten the snapshot by itself; the purge below does.
  EXPECT_EQ(TeamRoster_GetCount(roster), 3u);
  TeamRoster_PurgeDeparted(roster);
  EXPECT_EQ(Shown(), (std::vector<uint32_t>{1002, 1000}));
  EXPECT_EQ(roster->Display[1].Name[0], u'P') << "names move with their entries";
  lobby.members.clear();
  TeamRoster_PurgeDeparted(roster);
  EXPECT_EQ(TeamRoster_GetCount(roster), 0u);
}

TEST_F(TeamRosterTest, AFullRosterIgnoresMorePlayers) {
  // With the three players from SetUp these twenty ids are enough to fill the roster, and the
  // count has to stop at the capacity.
  for (uint32_t id = 2000; id < 2020; ++id) TeamRoster_AddPlayer(roster, id);
  EXPECT_EQ(roster->LiveCount, kTeamRosterCapacity);
  // 4242 is not on the roster, so removing it must not lower the count.
  TeamRoster_RemovePlayer(roster, 4242);
  EXPECT_EQ(roster->LiveCount, kTeamRosterCapacity);
}

TEST_F(TeamRosterTest, ScoreRecordsReadAndWriteTheMembersData) {
  MultiplayerService mp;
  MpScoreRecord r;
  ASSERT_TRUE(mp.ScoreRecord_Get(1001, &r));
  r.score = 4;
  r.kills = 2;
  r.bestDistance = 315;
  r.teamTotals[0] = 6;
  mp.ScoreRecord_Put(r);
  EXPECT_EQ(lobby.Stats(1001).Score, 4u);
  EXPECT_EQ(lobby.Stats(1001).LongestShotTenths, 315u);
  // Team totals are kept in every member's own data, so one call has to write the 6 to all three
  // members.
  mp.ScoreRecords_SetTeamTotal(0, 6);
  for (uint32_t id : {1000u, 1001u, 1002u}) EXPECT_EQ(lobby.Stats(id).Team0Points, 6u) << id;
  EXPECT_FALSE(mp.ScoreRecord_Get(4242, &r));
  lobby.exists = false;
  EXPECT_FALSE(mp.ScoreRecord_Get(1001, &r)) << "without a lobby no scores are kept";
}

// A player's side is the team of its record in the player-record table:
// a record without a team answers 4, no record (or the "no player" id)
// answers nothing and leaves the caller's value.
TEST_F(TeamRosterTest, APlayersSideIsItsRecordsTeam) {
  MultiplayerService mp;
  SetType(13);
  struct Row {
    uint32_t id;
    int32_t team;  // -1: no record
    bool found;
    uint8_t side;
  };
  // 77 is the value put in before each call. Where no record is found the call must fail and leave
  // it as it was, which shows that nothing was written.
  const Row rows[] = {{1000, 0, true, 0}, {1001, 1, true, 1}, {1002, 4, true, 4}, {1003, -1, false, 77},
                      {999, -1, false, 77}};
  for (const Row& r : rows)
    if (r.team >= 0) PlayerRecord_SetTeam(PlayerRecordTable_FindOrCreate(r.id), uint32_t(r.team));
  for (const Row& r : rows) {
    uint8_t side = 77;
    EXPECT_EQ(mp.PlayerList_Side(r.id, &side), r.found) << r.id;
    EXPECT_EQ(side, r.side) << r.id;
  }
  // The side follows a later team change.
  PlayerRecord_SetTeam(PlayerRecordTable_Find(1001), 0);
  // 1001 was on team 1 in the loop above, so a remembered side would fail here.
  uint8_t side = 77;
  ASSERT_TRUE(mp.PlayerList_Side(1001, &side));
  EXPECT_EQ(side, 0u);
  // The record table is not part of the fixture, so the test empties it to keep these teams from
  // reaching later tests.
  PlayerRecordTable_Clear();
}

// The end page's winning team is the team the rules see leading, and a
// draw is no one's victory.
TEST_F(TeamRosterTest, TheWinningTeamIsTheLeadingOne) {
  MultiplayerService mp;
  SetType(4);
  for (uint32_t leading : {0u, 1u, 4u}) {
    MpRules_State().LeadingTeam = leading;
    EXPECT_EQ(mp.Rules_WinningTeam(), leading);
  }
  SetType(13);
  // LeadingTeam is still 4 from the loop, so the 0 expected next cannot be left over from it.
  MpRules_UpdateTeamStanding();
  EXPECT_EQ(mp.Rules_WinningTeam(), 0u) << "game type 13's team 0 leads throughout";
}

TEST_F(TeamRosterTest, TagsAreBankedByTheHandLimitAndTheFlagWaitsItsRespawn) {
  MultiplayerService mp;
  SetType(9);
  ServerSettings_Active()->TagHarvestHandLimit = 4;
  EXPECT_EQ(mp.Rules_ScoreItemThreshold(), 4u);
  // A negative limit has to come out as 0 rather than wrap round to a huge threshold.
  ServerSettings_Active()->TagHarvestHandLimit = -2;
  EXPECT_EQ(mp.Rules_ScoreItemThreshold(), 0u) << "no banking";
  // The hand limit is still -2 here, so the 1 comes from single player and not from the setting.
  GameType_SetSinglePlayer(true);
  EXPECT_EQ(mp.Rules_ScoreItemThreshold(), 1u);
  EXPECT_EQ(mp.Rules_FlagCarryLimit(), 10) << "the game flow's default without its variable";
  SetType(12);
  // At 0.125 s a frame, 0.3 s leaves 0.175 after the first frame, 0.05 after the second and
  // nothing after the third.
  mp.Flag_SetTimer(0.3f);
  Frame();
  EXPECT_GT(MpRules_State().FlagRespawnCountdown, 0.0f) << "type 12 waits out the countdown";
  Frame();
  Frame();
  EXPECT_EQ(MpRules_State().FlagRespawnCountdown, 0.0f);
  SetType(8);
  // Five seconds would take 40 frames to run down, so 0 after one frame shows that type 8 does not
  // wait.
  mp.Flag_SetTimer(5.0f);
  Frame();
  EXPECT_EQ(MpRules_State().FlagRespawnCountdown, 0.0f) << "type 8 places the flag on the first frame";
}

// Installed together with LocalPlayer: this one answers that a local player manager exists, the
// other supplies the player's id.
struct LocalManager : GamePlayerManager {
  bool LocalPlayerManagerExists() override { return true; }
};
struct LocalPlayer : GamePlayerLocal {
  explicit LocalPlayer(uint32_t id) : id(id) {}
  uint32_t LocalPlayerEntityId() override { return id; }
  uint32_t id;
};

// Keeps the ids in the order of dispatch, so a test can demand exactly one event or none.
struct AchievementRecorder : GameMultiplayerAnswers {
  void AchievementEvent_Dispatch(uint32_t id, int32_t, float) override { ids.push_back(id); }
  std::vector<uint32_t> ids;
};

TEST_F(TeamRosterTest, KillsByTheLocalPlayerAloneRaiseTheSoleScorerEvent) {
  AchievementRecorder recorder;
  LocalManager manager;
  LocalPlayer local(1000);
  GameMultiplayerAnswers_Install(&recorder);
  GamePlayerManager_Install(&manager);
  GamePlayerLocal_Install(&local);
  SetType(5);
  Score(1000, 2, 2);  // the local member
  Frame();
  // The whole list is compared, so a second event in the same frame would fail as well.
  EXPECT_EQ(recorder.ids, std::vector<uint32_t>{0x07F8360Eu});
  Score(1001, 1, 1);
  recorder.ids.clear();
  Frame();
  EXPECT_TRUE(recorder.ids.empty()) << "another player killed too";
  // The installed services point at objects on this test's stack, so they have to be taken out
  // before it returns.
  GameMultiplayerAnswers_Install(nullptr);
  GamePlayerManager_Install(nullptr);
  GamePlayerLocal_Install(nullptr);
}

// ---- ID markers --------------------------------------------------------------------

struct Fake {
  std::map<uint32_t, float> screenX;  // players with a living body
  uint32_t offScreen = 0;
  uint32_t localTeam = 1;
  uint32_t missingWidget = 0;  // the rank number whose widget the page lacks
  std::vector<uint32_t> placed;
};
Fake g_fake;

// The callbacks capture nothing and share their state through g_fake. The body callback stores the
// player's id as the x coordinate, and the view and projection callbacks turn it back into the id:
// 2001 becomes 2001.0 and then 2001 again.
const MarkerView kFakeView = {
    [](uint32_t id, float out[3]) {
      if (!g_fake.screenX.count(id)) return false;
      out[0] = float(id);
      out[1] = out[2] = 0.0f;
      return true;
    },
    [](const float c[3], float r) { return r == 0.25f && uint32_t(c[0]) != g_fake.offScreen; },
    [](const float p[3], float* x, float* y) {
      *x = g_fake.screenX[uint32_t(p[0])];
      *y = 300.0f;
      return true;
    },
    [] { return int32_t(1000); },
    [] { return g_fake.localTeam; },
    [](uint32_t team, uint32_t rank, float, float) {
      // Packs team and rank into one number, so team 2, rank 3 is 203. The request is recorded
      // before the answer is worked out, so a missing widget's request is listed too.
      g_fake.placed.push_back(team * 100 + rank);
      return team != 2 || rank != g_fake.missingWidget;
    },
};

class MarkerTest : public MpRulesTest {
 protected:
  void SetUp() override {
    MpRulesTest::SetUp();
    SetType(4);
    roster = TeamRoster_Get(1);
    // A fresh Fake puts the local player on team 1, the side of the roster under test, and drops
    // the positions of the test before.
    g_fake = Fake{};
    TeamRoster_SetMarkerView(&kFakeView);
  }
  void TearDown() override {
    TeamRoster_SetMarkerView(nullptr);
    MpRulesTest::TearDown();
  }
  TeamRoster* roster = nullptr;
};

TEST_F(MarkerTest, OnlyTeammatesInViewGetMarkersAndTheCentreBandIsOpen) {
  // Screen 1000 px wide: centre 500, band half-width 200, edges excluded.
  struct Row {
    uint32_t id;
    float x;
    uint8_t visible, lookedAt;
  };
  // 300 and 700 lie exactly on the band's edges and are not looked at, while 300.5 and 699.5 are
  // just inside. 2006 stands in the centre but is out of view, so it gets neither flag.
  const Row rows[] = {{2001, 500.0f, 1, 1}, {2002, 300.0f, 1, 0}, {2003, 700.0f, 1, 0},
                      {2004, 300.5f, 1, 1}, {2005, 699.5f, 1, 1}, {2006, 500.0f, 0, 0}};
  g_fake.offScreen = 2006;
  g_fake.missingWidget = 6;
  for (const Row& r : rows) {
    g_fake.screenX[r.id] = r.x;
    TeamRoster_AddPlayer(roster, r.id);
  }
  TeamRoster_UpdateMarkers(roster);
  for (uint32_t i = 0; i < roster->LiveCount; ++i) {
    const RankEntry& rank = roster->Ranks[i];
    for (const Row& r : rows) {
      // Ranks are matched to rows by id, so the check does not depend on the roster's order.
      if (r.id != rank.PlayerId) continue;
      EXPECT_EQ(rank.MarkerVisible, r.visible) << r.id;
      EXPECT_EQ(rank.LookedAt, r.lookedAt) << r.id;
    }
  }
  EXPECT_EQ(g_fake.placed, (std::vector<uint32_t>{201, 202, 203, 204, 205})) << "team 2's widgets by rank";
  // Players and positions stay the same, so the team change alone has to clear the flags set by
  // the first update.
  g_fake.localTeam = 0;  // the other team's roster: no markers
  TeamRoster_UpdateMarkers(roster);
  for (uint32_t i = 0; i < roster->LiveCount; ++i) EXPECT_EQ(roster->Ranks[i].MarkerVisible, 0) << i;
}


TEST_F(MarkerTest, AMarkerWithoutItsWidgetIsNotLookedAt) {
  g_fake.screenX[2001] = 500.0f;
  g_fake.missingWidget = 1;
  TeamRoster_AddPlayer(roster, 2001);
  TeamRoster_UpdateMarkers(roster);
  EXPECT_EQ(roster->Ranks[0].MarkerVisible, 1);
  // 500 is the centre of the band, so only the failed placement can be the reason.
  EXPECT_EQ(roster->Ranks[0].LookedAt, 0);
  // Team and player count from 1 in the widget's path, so roster 1's first rank is Team2_Player1.
  EXPECT_EQ(TeamRoster_MarkerWidgetId(2, 1), NameHash_Compute("IDMarkers/IDMarker_Team2_Player1"));
}

TEST_F(MarkerTest, TheLocalPlayerAndTheDeadHaveNone) {
  LocalManager manager;
  LocalPlayer local(2003);
  GamePlayerManager_Install(&manager);
  GamePlayerLocal_Install(&local);
  ASSERT_EQ(Game_GetLocalPlayerId(), 2003u);
  g_fake.screenX[2001] = 500.0f;
  TeamRoster_AddPlayer(roster, 2001);
  TeamRoster_AddPlayer(roster, 2002);  // no living body
  TeamRoster_AddPlayer(roster, Game_GetLocalPlayerId());
  // The local player gets a living body in the centre, so only its id can keep the marker away.
  g_fake.screenX[Game_GetLocalPlayerId()] = 500.0f;
  TeamRoster_UpdateMarkers(roster);
  // No TeamRoster_Update has run, so the ranks are still in the order of adding: 2001, 2002, 2003.
  EXPECT_EQ(roster->Ranks[0].MarkerVisible, 1);
  EXPECT_EQ(roster->Ranks[1].MarkerVisible, 0);
  EXPECT_EQ(roster->Ranks[2].MarkerVisible, 0);
  GamePlayerManager_Install(nullptr);
  GamePlayerLocal_Install(nullptr);
}

}  // namespace
