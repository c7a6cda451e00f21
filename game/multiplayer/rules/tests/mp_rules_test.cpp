/*
 * Drives the match rules through a fake lobby and checks the outcome in the rules' state, the
 * rosters, the members' stats and the messages and events gathered in Rules_Record(). The usual
 * path is to pick a game type, put scores or settings in place, advance time with Frame or RunFor,
 * and compare. Those two return true when the end of the match is decided during the call and
 * false once it has been decided before. The derived fixtures add entities, a tied time limit or a
 * placed flag on top of the base set-up, and the flag fixture builds on the LAN one, where a score
 * table stands in for the lobby.
 */
#include "game/multiplayer/rules/mp_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/characters/character/character.h"
#include "game/entities/players/player_info.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_message_kinds.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/hud_notices.h"
#include "game/multiplayer/messages/flag_placement.h"
#include "game/multiplayer/rules/tests/mp_rules_test_support.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "network/online/online_services.h"
#include "tools/testsupport/scoped_install.h"

namespace {

// Reads the four bytes from offset 8, where an end message carries its reason. The copy avoids
// reading a uint32_t through a byte pointer that may be misaligned; the payload must hold at least
// 12 bytes.
uint32_t ReasonOf(const std::vector<uint8_t>& payload) {
  uint32_t r;
  std::memcpy(&r, payload.data() + 8, 4);
  return r;
}

// ---- the end of a match -------------------------------------------------------

struct EndCase {
  const char* name;
  int32_t type;
  // A plain function pointer, so the lambdas in the table cannot capture; what they need comes
  // through the lobby argument or the global accessors.
  void (*arrange)(RulesLobby& lobby);
  // Time to the expected end. A value above 1 is split in two runs, so that the last quarter
  // second can be shown to matter.
  float seconds;
  uint32_t reason;
  // Expected first byte of the message: 1 when a time or score limit ended the match, 0 for a
  // requested end.
  uint8_t limitFlag;
};

TEST_F(MpRulesTest, EachRuleEndsTheMatchWithItsReasonAndOneMessage) {
  const EndCase cases[] = {
      {"requested", 4, [](RulesLobby&) { MpRules_State().EndRequested = true; }, 0.125f, kMatchEndRequested, 0},
      {"time", 4, [](RulesLobby&) { ServerSettings_Active()->TimeLimitMins = 1; }, 60.0f, kMatchEndTimeLimit, 1},
      {"score, free-for-all", 5,
       [](RulesLobby& l) {
         ServerSettings_Active()->ScoreLimit = 3;
         l.SetScore(1001, 3);
       },
       0.125f, kMatchEndScoreLimit, 1},
      {"score, team", 4,
       [](RulesLobby& l) {
         ServerSettings_Active()->ScoreLimit = 5;
         l.SetTeamPoints(2, 5);
       },
       0.125f, kMatchEndScoreLimit, 1},
  };
  for (const EndCase& c : cases) {
    // gtest has already run SetUp once, so a case starts by undoing the match before it and
    // setting up a new one. The last case is left for gtest's own TearDown, which keeps the calls
    // paired.
    TearDown();
    lobby = RulesLobby{};
    lobby.Add(1000, 0, true);
    lobby.Add(1001, 1);
    SetUp();
    SetType(c.type);
    c.arrange(lobby);
    // Nothing ends a frame early.
    if (c.seconds > 1.0f) {
      EXPECT_FALSE(RunFor(c.seconds - 0.25f)) << c.name;
    }
    // The time case runs 59.75 seconds above without an end and gets its last 0.25 here, which
    // makes the 60 of a one-minute limit. The other cases have a single run of 0.125 seconds.
    EXPECT_TRUE(RunFor(c.seconds > 1.0f ? 0.25f : c.seconds)) << c.name;
    EXPECT_EQ(MpRules_State().EndReason, c.reason) << c.name;
    // Two more seconds with the cause still in place: the decision must not be reported again, and
    // the count below shows that no second message went out.
    EXPECT_FALSE(RunFor(2.0f)) << c.name << ": decided once";
    ASSERT_EQ(Rules_Record().matchEnds.size(), 1u) << c.name;
    const std::vector<uint8_t>& m = Rules_Record().matchEnds[0];
    ASSERT_EQ(m.size(), kMatchEndMessageSize) << c.name;
    EXPECT_EQ(m[0], c.limitFlag) << c.name;
    EXPECT_EQ(ReasonOf(m), c.reason) << c.name;
  }
}

TEST_F(MpRulesTest, AScoreLimitOfZeroNeverEndsAndLeavesTheRemainderAlone) {
  SetType(5);
  lobby.Add(1000, 0, true);
  lobby.SetScore(1000, 500);
  MpRules_State().RemainingHostileEnemies = 7;
  EXPECT_FALSE(RunFor(2.0f));
  // The 7 is a marker value: with a score limit of 0 the rules must not write this field at all,
  // however high the score.
  EXPECT_EQ(MpRules_State().RemainingHostileEnemies, 7);
  ServerSettings_Active()->ScoreLimit = 600;
  EXPECT_FALSE(RunFor(0.125f));
  // With a limit the field is worked out afresh as limit less score, 600 - 500 = 100, and replaces
  // the 7.
  EXPECT_EQ(MpRules_State().RemainingHostileEnemies, 100);
}

TEST_F(MpRulesTest, AClientNeverDecidesTheEnd) {
  BeginGame(false);
  // Two causes are armed together, the request and a one-minute limit, and the run of 61 seconds
  // passes both; on the host either would end the match.
  MpRules_State().EndRequested = true;
  ServerSettings_Active()->TimeLimitMins = 1;
  EXPECT_FALSE(RunFor(61.0f));
  EXPECT_TRUE(Rules_Record().matchEnds.empty());
}

TEST_F(MpRulesTest, AnEndWithoutAFreeMessageIsSentOnceOneIsFree) {
  // Takes messages until the allocator returns null, so that the end of the match finds none. They
  // are kept here because the test has to give them back later.
  std::vector<NetMessage*> held;
  while (NetMessage* m = NetMessage_Alloc(60000, 0, 0, nullptr)) held.push_back(m);
  ASSERT_FALSE(held.empty());
  MpRules_State().EndRequested = true;
  EXPECT_TRUE(Frame());
  // The flag is set with the decision although nothing has gone out yet, as the empty matchEnds
  // below shows. It does not prove that a message was delivered.
  EXPECT_TRUE(MpRules_State().EndMessageSent);
  EXPECT_FALSE(RunFor(1.0f));
  EXPECT_TRUE(Rules_Record().matchEnds.empty()) << "no message to be had";
  // With messages free again the next frame sends the end it still owes. That frame returns false,
  // because sending late is not deciding anew.
  for (NetMessage* m : held) NetMessage_Free(m);
  EXPECT_FALSE(Frame()) << "the end was decided before";
  ASSERT_EQ(Rules_Record().matchEnds.size(), 1u);
  EXPECT_EQ(ReasonOf(Rules_Record().matchEnds[0]), kMatchEndRequested);
  // The retry has to stop after its first success, so another second adds no message.
  EXPECT_FALSE(RunFor(1.0f));
  EXPECT_EQ(Rules_Record().matchEnds.size(), 1u);
}

// Two players' records in the level: the presence latch counts them.
class PresentPlayersTest : public MpRulesTest {
 protected:
  // A failed ASSERT here makes gtest skip the test body but still run TearDown, which then deletes
  // just the entities already pushed.
  void SetUp() override {
    lobby.Add(1000, 0, true);
    lobby.Add(1001, 1);
    MpRulesTest::SetUp();
    for (uint32_t id : {1000u, 1001u}) {
      PlayerInfoEntity* e = PlayerInfoEntity_Create(id);
      ASSERT_NE(e, nullptr);
      entities.push_back(e);
    }
  }
  // Runs the set-up backwards. The entities go before the table is cleared because an entity holds
  // a pointer to its player's record.
  void TearDown() override {
    for (PlayerInfoEntity* e : entities) delete e;
    PlayerRecordTable_Clear();
    MpRulesTest::TearDown();
  }
  // Owned raw pointers. A test that deletes one early must also take it out of the vector, or
  // TearDown would delete it a second time.
  std::vector<PlayerInfoEntity*> entities;
};

TEST_F(PresentPlayersTest, TooFewPlayersEndTheMatchOnlyOnceAllWerePresent) {
  SetType(8);  // two players at least
  lobby.Add(1002, 0);  // a third member whose record has not come yet
  // Leaves the record of player 1000 alone against the members 1000, 1001 and 1002. One player is
  // below the minimum of two, yet the match must not end while members are still expected.
  delete entities.back();
  entities.pop_back();
  EXPECT_FALSE(RunFor(1.0f)) << "one record of three members: not all are present yet";
  EXPECT_FALSE(MpRules_State().AllPlayersPresent);
  lobby.members.resize(1);  // the others leave: the one left is all
  // One record now matches one member, so the latch closes, and the same frame finds 1 player
  // where type 8 needs 2. Both happen in a single frame.
  EXPECT_TRUE(Frame());
  EXPECT_TRUE(MpRules_State().AllPlayersPresent);
  EXPECT_EQ(MpRules_State().EndReason, kMatchEndTooFewPlayers);
  ASSERT_EQ(Rules_Record().matchEnds.size(), 1u);
  EXPECT_EQ(Rules_Record().matchEnds[0][0], 0) << "no limit flag for reason 3";
}

TEST_F(PresentPlayersTest, ACoopPlayerWithoutACharacterEndsTheMatch) {
  SetType(0);
  ASSERT_FALSE(GameType_IsAdversarial());
  // The set-up made player entities but no Character, so the co-op rule finds a player without one
  // in the first frame.
  EXPECT_TRUE(Frame());
  EXPECT_EQ(MpRules_State().EndReason, kMatchEndCoopPlayerLost);
  SetType(4);  // the same players in an adversarial match: no co-op rule
  // Clears the end decided above. Without it the run below would return false just because the
  // match was already over, and would prove nothing about the adversarial type.
  MpRules_BeginMatch();
  EXPECT_FALSE(RunFor(1.0f));
}

// ---- sudden death ---------------------------------------------------------------

class SuddenDeathTest : public MpRulesTest {
 protected:
  void SetUp() override {
    lobby.Add(1000, 0, true);
    lobby.Add(1001, 1);
    MpRulesTest::SetUp();
    // A limit of one minute, so the tests reach the tied time limit by running past 60 seconds.
    ServerSettings_Active()->TimeLimitMins = 1;
    ServerSettings_Active()->SuddenDeath = true;
  }
};

TEST_F(SuddenDeathTest, ATiedTimeLimitWaitsForThirtySecondsOfOneLead) {
  lobby.SetTeamPoints(2, 2);
  // The limit passes at 60 seconds with the score 2:2; the remaining 15 seconds show that the
  // match goes on and that the start of sudden death is announced once.
  EXPECT_FALSE(RunFor(75.0f)) << "tied: no end by time";
  EXPECT_TRUE(MpRules_State().SuddenDeathActive);
  EXPECT_EQ(Rules_Record().events, std::vector<uint16_t>{10015});
  lobby.SetTeamPoints(3, 2);
  EXPECT_FALSE(RunFor(15.0f));
  lobby.SetTeamPoints(3, 3);  // back to a tie: the deadline moves on
  // Five seconds of a tie, up to second 95. If the deadline still counted from the lead taken at
  // second 75, the match would end at 105, inside the next run.
  EXPECT_FALSE(RunFor(5.0f));
  lobby.SetTeamPoints(3, 4);
  // The new lead starts at second 95 and must last 30 seconds, to about 125. This run stops at
  // 124.5, the next at 125.5, so the end has to fall between them.
  EXPECT_FALSE(RunFor(29.5f));
  EXPECT_TRUE(RunFor(1.0f));
  EXPECT_EQ(MpRules_State().EndReason, kMatchEndTimeLimit);
  // Five events for the five turns, in order: sudden death, the lead at 3:2, the tie at 3:3, the
  // other side's lead at 3:4, and the end.
  EXPECT_EQ(Rules_Record().events, (std::vector<uint16_t>{10015, 10017, 10019, 10018, 10016}));
}

TEST_F(SuddenDeathTest, CaptureTheFlagEndsOnTheFirstLedFrame) {
  SetType(8);
  lobby.SetTeamPoints(1, 1);
  EXPECT_FALSE(RunFor(70.0f));
  lobby.SetTeamPoints(1, 2);
  // Type 8 has no thirty seconds to wait: the time limit passed at 60 seconds, so the first lead
  // after it ends the match within this quarter second.
  EXPECT_TRUE(RunFor(0.25f));
  EXPECT_EQ(MpRules_State().EndReason, kMatchEndTimeLimit);
  EXPECT_EQ(Rules_Record().events, (std::vector<uint16_t>{10015, 10016})) << "no lead events in type 8";
}

TEST_F(SuddenDeathTest, ANewMatchStartsWithoutSuddenDeath) {
  lobby.SetTeamPoints(0, 0);
  // Runs past the one-minute limit at 0:0 so that sudden death is really active; otherwise the
  // checks after BeginMatch would hold without anything having been cleared.
  EXPECT_FALSE(RunFor(61.0f));
  EXPECT_TRUE(MpRules_State().SuddenDeathActive);
  MpRules_BeginMatch();
  EXPECT_FALSE(MpRules_State().SuddenDeathActive);
  EXPECT_EQ(MpRules_State().SuddenDeathDeadline, 0.0f);
  EXPECT_EQ(MpRules_State().EndReason, kMatchEndNone);
}

// ---- standings and scoring --------------------------------------------------------

std::vector<uint32_t> g_leaders;
// A free function cannot reach the fixture, so the ids go to a vector outside it, which the test
// has to clear before it installs the hook.
void NoteLeader(uint32_t id) { g_leaders.push_back(id); }

TEST_F(MpRulesTest, AFreeForAllLeaderMustScoreStrictlyMore) {
  SetType(5);
  lobby.Add(1000, 0, true);
  lobby.Add(1001, 0);
  g_leaders.clear();
  MpRules_Hooks().leaderPlayerChanged = &NoteLeader;
  lobby.SetScore(1001, 2);
  lobby.SetScore(1000, 2);
  Frame();
  // Player 1001's score was written first, yet 1000 leads: with no leader so far, the order of the
  // members settles a tie, not the order of the writes.
  EXPECT_EQ(MpRules_State().LeaderPlayerId, 1000u) << "a tie keeps the earlier member";
  lobby.SetScore(1001, 3);
  Frame();
  // Makes it 3:3 with 1001 in the lead. The sitting leader is kept although 1000 comes earlier in
  // the list, so the hook is not called and g_leaders stays at two ids.
  lobby.SetScore(1000, 3);
  Frame();
  EXPECT_EQ(MpRules_State().LeaderPlayerId, 1001u);
  EXPECT_EQ(MpRules_State().LeaderScore, 3u);
  EXPECT_EQ(g_leaders, (std::vector<uint32_t>{1000, 1001}));
  // Index 1 is player 1001. The next frame must not hold on to a leader who is no longer a member,
  // even though the one left had merely equalled his score.
  lobby.members.erase(lobby.members.begin() + 1);  // the leader leaves
  Frame();
  EXPECT_EQ(MpRules_State().LeaderPlayerId, 1000u);
}

TEST_F(MpRulesTest, TeamStandingsFollowTheLobbysPoints) {
  lobby.Add(1000, 0, true);
  lobby.Add(1001, 1);
  struct Row {
    int32_t type;
    uint32_t t0, t1, leading;
  };
  // The last column is the expected leader, with 4 for a tie. The state carries over between rows,
  // so 5:5 after 3:5 shows that a team, unlike a free-for-all leader, loses the lead on a tie. In
  // type 13 team 0 leads even at 0:9.
  const Row rows[] = {{4, 0, 0, 4}, {4, 3, 1, 0}, {4, 3, 5, 1}, {4, 5, 5, 4}, {13, 0, 9, 0}};
  for (const Row& r : rows) {
    SetType(r.type);
    lobby.SetTeamPoints(r.t0, r.t1);
    Frame();
    EXPECT_EQ(MpRules_State().LeadingTeam, r.leading) << r.type << " " << r.t0 << ":" << r.t1;
    EXPECT_EQ(TeamRoster_GetTeamPoints(0), r.type == 13 ? r.t0 : r.t0);
    EXPECT_FALSE(MpRules_State().LocalTeamLeads) << "without a player record no team is local";
  }
}

TEST_F(MpRulesTest, APlayersPointIsCopiedIntoEveryMembersTeamPoints) {
  lobby.Add(1000, 0, true);
  lobby.Add(1001, 1);
  lobby.Add(1002, 1);
  lobby.Add(1003, 7);  // no team
  lobby.SetTeamPoints(4, 6);
  // Player 1001 is on team 1, so 4:6 becomes 4:7 in the stats of all four members, including 1003,
  // who has no team. His own score rises from 0 to 1.
  MpRules_AddPlayerPoint(1001);
  for (uint32_t id : {1000u, 1001u, 1002u, 1003u}) {
    EXPECT_EQ(lobby.Stats(id).Team1Points, 7u) << id;
    EXPECT_EQ(lobby.Stats(id).Team0Points, 4u) << id;
  }
  EXPECT_EQ(lobby.Stats(1001).Score, 1u);
  // The team byte 7 names neither team: the player's score still counts, but the team points stay
  // at 4:7.
  MpRules_AddPlayerPoint(1003);
  EXPECT_EQ(lobby.Stats(1003).Score, 1u);
  EXPECT_EQ(lobby.Stats(1000).Team1Points, 7u) << "a team byte above 1 changes no team's points";
  MpRules_AddTeamPoint(0);
  EXPECT_EQ(lobby.Stats(1002).Team0Points, 5u);
  // Counts the writes to the lobby rather than comparing values, so an unknown id must cause no
  // write at all, not even one that changes nothing.
  const int before = lobby.writes;
  MpRules_AddPlayerPoint(4242);  // not a member
  EXPECT_EQ(lobby.writes, before);
  SetType(5);  // free-for-all: only the score
  MpRules_AddPlayerPoint(1000);
  EXPECT_EQ(lobby.Stats(1002).Team0Points, 5u);
  EXPECT_EQ(lobby.Stats(1000).Score, 1u);
}

// Tag Harvest: collected tags fill the hand; every whole hand of the limit
// goes into the score (none lost past the limit) and, in the team type,
// into the team's points of every record; a death banks what is in hand.
TEST_F(MpRulesTest, TagsFillTheHandAndWholeHandsAreBanked) {
  lobby.Add(1000, 0, true);
  lobby.Add(1001, 1);
  lobby.Add(1002, 1);
  SetType(10);
  ServerSettings_Active()->TagHarvestHandLimit = 3;
  // Starts at 99 so that the 0 expected below must have been written by the call.
  uint32_t n = 99;
  ASSERT_TRUE(MpRules_AddTags(1001, 2, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(lobby.Stats(1001).TagsInHand, 2u);
  EXPECT_EQ(lobby.Stats(1001).Score, 0u);
  // The hand holds 2, and 5 more make 7: two whole hands of 3 are banked as 6 points and 1 tag
  // stays. TagsCollected counts all 7, banked or not.
  ASSERT_TRUE(MpRules_AddTags(1001, 5, &n));
  EXPECT_EQ(n, 6u) << "two whole hands of 3";
  EXPECT_EQ(lobby.Stats(1001).TagsCollected, 7u);
  EXPECT_EQ(lobby.Stats(1001).TagsInHand, 1u);
  EXPECT_EQ(lobby.Stats(1001).Score, 6u);
  for (uint32_t id : {1000u, 1001u, 1002u}) EXPECT_EQ(lobby.Stats(id).Team1Points, 6u) << id;
  // Banking on request takes a hand that is not full: the single tag left brings the score and the
  // team's points from 6 to 7.
  ASSERT_TRUE(MpRules_BankTags(1001, &n));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(lobby.Stats(1001).TagsInHand, 0u);
  EXPECT_EQ(lobby.Stats(1001).Score, 7u);
  EXPECT_EQ(lobby.Stats(1002).Team1Points, 7u);
  EXPECT_EQ(lobby.Stats(1000).Team0Points, 0u);
  EXPECT_FALSE(MpRules_AddTags(4242, 1, &n)) << "not a member";
  EXPECT_FALSE(MpRules_BankTags(4242, &n));
  // Free-for-all: the score alone; without a limit nothing is banked.
  SetType(9);
  // Three tags are exactly one hand at the limit of 3, so all are banked and the hand is empty
  // again. No team's points move in this type.
  ASSERT_TRUE(MpRules_AddTags(1000, 3, &n));
  EXPECT_EQ(lobby.Stats(1000).Score, 3u);
  EXPECT_EQ(lobby.Stats(1002).Team0Points, 0u);
  // With a limit of 0 no hand is ever whole, so the 4 tags stay in hand and the banked count is 0.
  ServerSettings_Active()->TagHarvestHandLimit = 0;
  ASSERT_TRUE(MpRules_AddTags(1000, 4, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(lobby.Stats(1000).TagsInHand, 4u);
}

TEST_F(MpRulesTest, ALevelResetLeavesEveryMemberAtZero) {
  lobby.Add(1000, 0, true);
  lobby.SetScore(1000, 9);
  MpRules_State().LongestShot = 5.0f;
  TeamRoster_AddPlayer(TeamRoster_Get(0), 1000);
  // Together with the score and the longest shot this gives the reset something to clear in three
  // places: the member's stats, the rules' state and the roster. The roster's list of players is
  // the part that must survive.
  TeamRoster_Get(0)->Points = 4;
  MpRules_ResetForLevel();
  EXPECT_EQ(TeamRoster_Get(0)->LiveCount, 1u) << "a player already in the level stays listed";
  EXPECT_EQ(TeamRoster_Get(0)->Points, 0u);
  EXPECT_EQ(lobby.Stats(1000).Score, 0u);
  EXPECT_EQ(MpRules_State().LongestShot, 0.0f);
  EXPECT_EQ(MpRules_State().RemainingHostileEnemies, -1);
  EXPECT_NE(TeamRoster_Get(0), nullptr);
  EXPECT_NE(TeamRoster_Get(1), nullptr);
}

// The level's players may be told their teams before its set-up makes the
// rosters (the last level's went with its end): the new rosters list them,
// each once however often its team is told.
TEST_F(MpRulesTest, RostersMadeAfterThePlayersTeamsListThem) {
  // Takes the rosters away, so the teams below are set while there is no roster to list the
  // players in.
  MpRules_Shutdown();
  ASSERT_EQ(TeamRoster_Get(0), nullptr);
  PlayerRecord* a = PlayerRecordTable_FindOrCreate(1000);
  PlayerRecord* b = PlayerRecordTable_FindOrCreate(1001);
  PlayerRecord* c = PlayerRecordTable_FindOrCreate(1002);
  ASSERT_TRUE(a && b && c);
  PlayerRecord_SetTeam(a, 0);
  PlayerRecord_SetTeam(b, 1);  // c has no team
  MpRules_ResetForLevel();
  ASSERT_NE(TeamRoster_Get(0), nullptr);
  ASSERT_NE(TeamRoster_Get(1), nullptr);
  // Runs after the reset has made and filled the rosters. The counts of 1 below show that the two
  // steps together do not list a player twice.
  MpRules_BeginMatch();
  EXPECT_EQ(TeamRoster_GetCount(TeamRoster_Get(0)), 1u);
  EXPECT_EQ(TeamRoster_GetPlayerAt(TeamRoster_Get(0), 0), 1000u);
  EXPECT_EQ(TeamRoster_GetCount(TeamRoster_Get(1)), 1u);
  EXPECT_EQ(TeamRoster_GetPlayerAt(TeamRoster_Get(1), 0), 1001u);
  TeamRoster_AddPlayer(TeamRoster_Get(1), 1001);
  EXPECT_EQ(TeamRoster_GetCount(TeamRoster_Get(1)), 1u) << "listed twice";
  // The records were made by hand in this test, so it removes them itself, as the derived fixtures
  // do in their TearDown.
  PlayerRecordTable_Clear();
}

// The index counts 32-bit words, so word 4 starts at byte 16 of the block. There is no range
// check; the caller keeps the index inside the block.
void SetWord(RulesLobby& l, uint32_t i, uint32_t v) { std::memcpy(l.block + 4 * i, &v, 4); }
uint32_t BlockWord(const RulesLobby& l, uint32_t i) {
  uint32_t w;
  std::memcpy(&w, l.block + 4 * i, 4);
  return w;
}

TEST_F(MpRulesTest, CoopScoreWordsFollowTheGamesCounterAndAreStoredOnlyWhenChanged) {
  StatsBlock& stats = Stats_ProfileBlock(kStatsCoop);
  // The block is reached by reference and outlives the test, so it is copied here and put back at
  // the end. The checks in between are all EXPECT, which do not return early, so the restore is
  // reached even when one fails.
  const StatsBlock kept = stats;
  SetType(3);
  stats.counters[0] = 40;
  std::memset(lobby.block + 16, 0xFF, 4);  // word 4: type 3 has no third code
  MpRules_UpdateCoopScoreWords();
  EXPECT_EQ(BlockWord(lobby, 1), 40u);
  EXPECT_EQ(BlockWord(lobby, 4), 0u);
  EXPECT_EQ(MpRules_State().CoopScoreHigh, 40u);
  // The words are the same on the second update, so the store counter must stand still; comparing
  // the words alone would not show a needless send.
  const int stores = lobby.blockStores;
  MpRules_UpdateCoopScoreWords();
  EXPECT_EQ(lobby.blockStores, stores) << "nothing changed, nothing sent";
  // The counter falls from 40 to 10. Word 1 follows it down, while CoopScoreHigh keeps the 40.
  stats.counters[0] = 10;
  MpRules_UpdateCoopScoreWords();
  EXPECT_EQ(BlockWord(lobby, 1), 10u);
  EXPECT_EQ(MpRules_State().CoopScoreHigh, 40u) << "the highest word ever seen";
  // A pending reset wins over the counter: word 1 becomes 0 although the test left the counter at
  // 10. The update also uses up the flag.
  MpRules_State().StatsResetPending = true;
  MpRules_UpdateCoopScoreWords();
  EXPECT_EQ(BlockWord(lobby, 1), 0u);
  EXPECT_FALSE(MpRules_State().StatsResetPending);
  SetType(4);  // adversarial: word 1 keeps its value
  // Writes 77 straight into the block, a value that differs from the counter's 5, so it is plain
  // whether the update touched the word.
  SetWord(lobby, 1, 77);
  stats.counters[0] = 5;
  MpRules_UpdateCoopScoreWords();
  EXPECT_EQ(BlockWord(lobby, 1), 77u);
  MpRules_ClearCoopScoreWords();
  for (uint32_t w = 1; w <= 5; ++w) EXPECT_EQ(BlockWord(lobby, w), 0u) << w;
  stats = kept;
  MpRules_State().CoopScoreHigh = 0;
}

TEST(MpRulesTables, UnknownTypesReadAsTheCampaign) {
  struct Row {
    int32_t type;
    uint32_t scale, minimum;
  };
  // Types 14, 15, 99 and -3 must all give scale 0 and minimum 2, so values past the end and below
  // zero have to be caught before a table is indexed.
  const Row rows[] = {{4, 200, 1}, {8, 50, 2}, {13, 100, 2}, {14, 0, 2}, {15, 0, 2}, {99, 0, 2}, {-3, 0, 2}};
  for (const Row& r : rows) {
    EXPECT_EQ(MpRules_ScoreScale(r.type), r.scale) << r.type;
    EXPECT_EQ(MpRules_MinimumPlayers(r.type), r.minimum) << r.type;
  }
}

}  // namespace

// ---- a match without a lobby (LAN) -------------------------------------------

// Two players' records, 1000 on team 0 and 1001 on team 1, and no lobby:
// the host keeps the players' score records and sends them whole.
class LanScoresTest : public MpRulesTest {
 protected:
  void SetUp() override {
    // Comes before the base set-up, so the match begins without a lobby and the scores are kept in
    // the LAN table.
    lobby.exists = false;
    MpRulesTest::SetUp();
    for (uint32_t id : {1000u, 1001u}) {
      PlayerInfoEntity* e = PlayerInfoEntity_Create(id);
      ASSERT_NE(e, nullptr);
      ASSERT_NE(e->record, nullptr);
      // The team is taken from the id: 1000 gives team 0 and 1001 gives team 1.
      PlayerRecord_SetTeam(e->record, id - 1000);
      entities.push_back(e);
    }
    // With a limit of 1 the first team point ends the match.
    ServerSettings_Active()->ScoreLimit = 1;
  }
  void TearDown() override {
    for (PlayerInfoEntity* e : entities) delete e;
    PlayerRecordTable_Clear();
    MpRulesTest::TearDown();
  }
  std::vector<PlayerInfoEntity*> entities;
};

TEST_F(LanScoresTest, TheHostKeepsTheTeamPointsSendsThemAndTheScoreLimitEndsTheMatch) {
  ASSERT_TRUE(MpLobby_IsLanTable());
  EXPECT_FALSE(Frame());
  ASSERT_EQ(Rules_Record().lanTables.size(), 1u) << "the new members go out at once";
  // This reference holds until the next table is recorded, because a growing vector may move its
  // elements. It is not used after the checks of size and count.
  const std::vector<uint8_t>& first = Rules_Record().lanTables[0];
  // Four bytes at the front, with the number of records in the first, then one entry for either
  // player.
  ASSERT_EQ(first.size(), 4u + 2 * kMpLanScoreEntryBytes);
  EXPECT_EQ(first[0], 2);
  EXPECT_EQ(MpLobby_MemberCount(), 2u);
  uint8_t team = 9;
  ASSERT_TRUE(MpLobby_Team(1001, &team));
  EXPECT_EQ(team, 1);
  EXPECT_FALSE(Frame());
  EXPECT_EQ(Rules_Record().lanTables.size(), 1u) << "nothing changed, nothing sent";
  // Player 1001 scores: its team's points in every record, sent, and the
  // limit of 1 ends the match.
  MpRules_AddPlayerPoint(1001);
  EXPECT_TRUE(Frame());
  EXPECT_EQ(MpRules_State().EndReason, kMatchEndScoreLimit);
  EXPECT_EQ(TeamRoster_GetTeamPoints(1), 1u);
  EXPECT_EQ(TeamRoster_GetTeamPoints(0), 0u);
  ASSERT_EQ(Rules_Record().lanTables.size(), 2u);
  MpPlayerStats st;
  // Player 1000 did not score and is on team 0, yet his record carries team 1's point: the points
  // are repeated in the members' records, while the score belongs to one player.
  ASSERT_TRUE(MpLobby_Stats(1000, &st));
  EXPECT_EQ(st.Team1Points, 1u);
  EXPECT_EQ(st.Score, 0u);
  // A player who leaves leaves the table.
  delete entities.back();
  // Keeps TearDown from deleting the entity again. The next frame finds no record for 1001 and
  // drops him from the table.
  entities.pop_back();
  Frame();
  EXPECT_EQ(MpLobby_MemberCount(), 1u);
  EXPECT_FALSE(MpLobby_HasMember(1001));
}

TEST_F(LanScoresTest, AClientShowsTheHostsTableAndWritesNone) {
  // The fixture starts as the host, so this frame yields a genuine table to alter. Later the game
  // is begun again as a client, which receives it.
  Frame();
  ASSERT_EQ(Rules_Record().lanTables.size(), 1u);
  // A copy, so the recorded table stays as it was. Offset 16 of an entry is the low byte of
  // Team1Points, which is why the client reads back 1.
  std::vector<uint8_t> table = Rules_Record().lanTables[0];
  // Team 1's point in both records, as the host would send it.
  for (uint32_t i = 0; i < 2; ++i) table[4 + i * kMpLanScoreEntryBytes + 8 + 8] = 1;
  BeginGame(false);
  EXPECT_TRUE(MpLobby_ReceiveLanTable(table.data(), uint32_t(table.size())));
  EXPECT_EQ(MpLobby_MemberCount(), 2u);
  MpPlayerStats st;
  ASSERT_TRUE(MpLobby_Stats(1001, &st));
  EXPECT_EQ(st.Team1Points, 1u);
  st.Score = 7;
  EXPECT_FALSE(MpLobby_PutStats(1001, st)) << "a client writes no record";
  // The local copy was set to 7 above, so it is read again from the table; the score must still be
  // 0 after the refused write.
  ASSERT_TRUE(MpLobby_Stats(1001, &st));
  EXPECT_EQ(st.Score, 0u);
  Frame();
  EXPECT_EQ(TeamRoster_GetTeamPoints(1), 1u) << "the client's rosters show the host's points";
  // Tables that do not hold whole records change nothing.
  std::vector<uint8_t> cut(table.begin(), table.end() - 1), many(4 + 17 * kMpLanScoreEntryBytes, 0);
  // Three kinds of bad table: one byte short, too many records, and a count of 3 over the bytes of
  // 2. This one agrees with itself, 17 records and a count of 17, so it has to be refused for its
  // number.
  many[0] = 17;
  std::vector<uint8_t> claims = table;
  claims[0] = 3;
  for (const std::vector<uint8_t>* bad : {&cut, &many, &claims})
    EXPECT_FALSE(MpLobby_ReceiveLanTable(bad->data(), uint32_t(bad->size())));
  EXPECT_FALSE(MpLobby_ReceiveLanTable(nullptr, 0));
  EXPECT_EQ(MpLobby_MemberCount(), 2u);
}

// A player whose play starts while the match runs gets the score table
// again on his machine alone; once the match has ended, its end as well.
// The host's own player gets nothing over the wire.
TEST_F(LanScoresTest, APlayerWhosePlayStartsLateGetsTheTableAndTheEndOnHisMachine) {
  // Stands in for the wire and keeps what is sent. Messages may travel packed in a batch, which is
  // taken apart so that the test can count single messages.
  struct Wire : NetWireSink {
    bool SendWire(uint32_t machine, const NetWireHeader& h, const uint8_t* payload, bool reliable) override {
      // The top bit of the length field is not part of the byte count, so it is masked off here
      // and in the other places that use a length.
      const uint32_t length = h.length & 0x7FFFFFFFu;
      if (h.type != kNetBatchType) {
        Keep(machine, h, payload, reliable);
        return true;
      }
      // Walks the batch: a header of the size the unpacker reports, then its payload. A 6-byte
      // header with 20 bytes of payload would move the position by 26. A header that cannot be
      // unpacked reports 0 and stops the loop, which would otherwise stay in place.
      for (uint32_t at = 0; at < length;) {
        NetWireHeader e;
        uint32_t packed = 0;
        const uint32_t bytes = NetMessage_UnpackHeader(payload + at, length - at, false, &e, &packed);
        if (bytes == 0) break;
        Keep(machine, e, payload + at + bytes, reliable);
        at += bytes + (e.length & 0x7FFFFFFFu);
      }
      return true;
    }
    void Keep(uint32_t machine, const NetWireHeader& h, const uint8_t* payload, bool reliable) {
      // The values must stand in the order of the fields in Sent, because the struct is filled by
      // position. The payload is copied, so it can be read after the sender's buffer is gone.
      sent.push_back({machine, h.type, h.destination, h.target, reliable,
                      std::vector<uint8_t>(payload, payload + (h.length & 0x7FFFFFFFu))});
    }
    struct Sent {
      uint32_t machine;
      uint16_t type;
      uint32_t destination, target;
      bool reliable;
      std::vector<uint8_t> payload;
    };
    std::vector<Sent> sent;
  } wire;
  NetWireSink_Install(&wire);
  const uint32_t joiner = 1001;
  // The result 1 is the number of the joiner's machine, the one the recorded messages are compared
  // with below.
  ASSERT_EQ(NetGame_AddMachine(&joiner, 1, nullptr), 1);
  Frame();
  // Sends out what the first frame queued, such as the table for the new members, and then forgets
  // it, so the checks see the catch-up alone.
  NetGame_FlushChannels();
  wire.sent.clear();

  MpRules_CatchUpJoiner(joiner);
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 1u) << "a running match: the table alone";
  EXPECT_EQ(wire.sent[0].type, kGameMsgLanScores);
  EXPECT_EQ(wire.sent[0].machine, 1u);
  EXPECT_EQ(wire.sent[0].destination, uint32_t(kNetDestSystem)) << "its system handler takes it";
  EXPECT_EQ(wire.sent[0].target, joiner);
  EXPECT_TRUE(wire.sent[0].reliable);

  // One point meets the score limit of 1, so the next frame ends the match and the catch-up has an
  // end to tell.
  MpRules_AddPlayerPoint(1000);
  ASSERT_TRUE(Frame());
  NetGame_FlushChannels();
  wire.sent.clear();
  MpRules_CatchUpJoiner(joiner);
  // Player 1000 is the host's own. The total of two messages, both for machine 1, shows that this
  // call put nothing on the wire.
  MpRules_CatchUpJoiner(1000);
  NetGame_FlushChannels();
  ASSERT_EQ(wire.sent.size(), 2u) << "an ended match: the table, then the end";
  EXPECT_EQ(wire.sent[0].type, kGameMsgLanScores);
  EXPECT_EQ(wire.sent[0].payload.size(), 4u + 2 * kMpLanScoreEntryBytes);
  EXPECT_EQ(wire.sent[1].type, kMatchEndMessageType);
  EXPECT_EQ(wire.sent[1].target, joiner);
  ASSERT_EQ(wire.sent[1].payload.size(), size_t(kMatchEndMessageSize));
  uint32_t reason = 0;
  std::memcpy(&reason, wire.sent[1].payload.data() + 8, 4);
  EXPECT_EQ(reason, uint32_t(kMatchEndScoreLimit));
  for (const Wire::Sent& s : wire.sent) EXPECT_EQ(s.machine, 1u) << "nothing for the host's own player";
  NetWireSink_Install(nullptr);
}

// ---- the one flag's defence (game type 12) -------------------------------------

// Team 1's flag placed at the start of play, nobody near it; the HUD's
// defence notices recorded.
class FlagDefenceTest : public LanScoresTest {
 protected:
  struct Notices : HudNotices {
    void Notice_PostModeEvent(bool dead, uint32_t a, uint32_t b, uint32_t playerId, float time, uint32_t c) override {
      // Keeps the one form of the event that tells of a defence: nobody dead, the three numbers 0
      // and no player named. Other calls are ignored, so the size of the vector is the number of
      // defences.
      if (!dead && !a && !b && !c && playerId == kMpPlayerNone) defences.push_back(time);
    }
    void Notice_SetOneFlagTime(float time) override { noticeTime = time; }
    std::vector<float> defences;
    float noticeTime = 0.0f;
  };
  void SetUp() override {
    LanScoresTest::SetUp();
    // The LAN fixture's limit of 1 would end the match with the defence's point, and the tests
    // that run on afterwards would then show nothing.
    ServerSettings_Active()->ScoreLimit = 0;
    SetType(12);
    MpFlags_SetPlacementSide(1);
    MpFlags_SetPlacementTime(GameClock_Time());
    // Remembers the placement time, which the rules set to 0 once the defence has scored.
    placed = GameClock_Time();
  }
  void TearDown() override {
    MpFlags_Reset();
    LanScoresTest::TearDown();
  }
  Notices notices;
  // Must stay below notices: members are built in order and destroyed in reverse, so the recorder
  // exists for as long as this object refers to it.
  ScopedInstall<HudNotices> install{&HudNotices_Get, &HudNotices_Install, &notices};
  float placed = 0.0f;
};

TEST_F(FlagDefenceTest, AFlagThatStandsItsTimeScoresItsSideOnceAndComesBackLater) {
  RunFor(float(GameType_FlagDefenceTime()) - 1.0f);
  EXPECT_TRUE(notices.defences.empty());
  EXPECT_EQ(TeamRoster_GetTeamPoints(1), 0u);
  // Adds up to a quarter second past the defence time, after the first run stopped one second
  // short of it.
  RunFor(1.25f);
  ASSERT_EQ(notices.defences.size(), 1u);
  // The notice carries the moment the defence was due, not the slightly later time of the frame
  // that noticed it.
  EXPECT_FLOAT_EQ(notices.defences[0], placed + float(GameType_FlagDefenceTime()));
  EXPECT_EQ(MpFlags_PlacementTime(), 0.0f) << "the defended placement is over";
  Frame();
  EXPECT_EQ(TeamRoster_GetTeamPoints(1), 1u);
  EXPECT_EQ(TeamRoster_GetTeamPoints(0), 0u);
  EXPECT_GT(MpRules_State().FlagRespawnCountdown, 0.0f) << "the flag comes back after its respawn time";
  // Longer than another whole defence time. With the placement time at 0 nothing is being
  // defended, so neither a notice nor a point may follow.
  RunFor(float(GameType_FlagDefenceTime()) + 1.0f);
  EXPECT_EQ(notices.defences.size(), 1u) << "one defence, one point";
  EXPECT_EQ(TeamRoster_GetTeamPoints(1), 1u);
}

TEST_F(FlagDefenceTest, ATakenFlagAnEndedMatchOrAnEndedTimeScoreNoDefence) {
  struct Case {
    const char* name;
    void (*arrange)();
  } cases[] = {
      {"taken", [] { MpFlags_MarkTaken(); }},
      {"ended", [] { MpRules_State().EndRequested = true; }},
      {"time up", [] { ServerSettings_Active()->TimeLimitMins = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have ended its match or taken the flag, so the rules, the start time,
    // the flag and the time limit are all put back before the next cause is arranged.
    MpRules_ResetForLevel();
    MpRules_BeginMatch();
    // The clock runs on through the cases; without a new start time the one-minute limit would
    // count from an earlier match.
    GameFlow_Vars().gameStartTime = GameClock_Time();
    MpFlags_Reset();
    MpFlags_SetPlacementSide(1);
    MpFlags_SetPlacementTime(GameClock_Time());
    ServerSettings_Active()->TimeLimitMins = 0;
    notices.defences.clear();
    c.arrange();
    // Runs two seconds past the moment the flag would score. The time case depends on a defence
    // time above 60 seconds, so that the limit comes first.
    RunFor(float(GameType_FlagDefenceTime()) + 2.0f);
    EXPECT_TRUE(notices.defences.empty());
    EXPECT_EQ(TeamRoster_GetTeamPoints(1), 0u);
  }
  EXPECT_EQ(notices.noticeTime, -1.0f) << "an ended match puts the HUD's notice time back";
}

TEST_F(FlagDefenceTest, AClientTellsTheDefenceOnceAndScoresNothing) {
  BeginGame(false);
  RunFor(float(GameType_FlagDefenceTime()) + 3.0f);
  ASSERT_EQ(notices.defences.size(), 1u);
  // The client leaves the placement time as it was, so the flag still looks due in the three
  // seconds after. The single notice shows that the client remembers having told it.
  EXPECT_EQ(MpFlags_PlacementTime(), placed) << "the host ends the placement";
  EXPECT_EQ(TeamRoster_GetTeamPoints(1), 0u);
}

// A point of the one-flag game marks the Characters then alive, on the host
// only: the defence's team point and a player's point alike.
TEST_F(FlagDefenceTest, APointMarksTheLivingCharactersOnTheHostOnly) {
  struct Case {
    const char* name;
    int32_t type;
    bool host;
    void (*score)();
    bool marks;
  } cases[] = {
      {"defence", 12, true, [] { MpRules_AddTeamPoint(1); }, true},
      {"player point", 12, true, [] { MpRules_AddPlayerPoint(1001); }, true},
      {"scorer unknown", 12, true, [] { MpRules_AddPlayerPoint(1999); }, true},
      {"two flags", 8, true, [] { MpRules_AddPlayerPoint(1001); }, false},
      {"client", 12, false, [] { MpRules_AddTeamPoint(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetType(c.type);
    BeginGame(c.host);
    // Made inside the loop and destroyed at its end, so a mark from one case cannot show up in the
    // next. One of the two gets health 0 to count as dead.
    std::unique_ptr<Character> alive(new Character(7101)), dead(new Character(7102));
    dead->health = 0.0f;
    c.score();
    // The case with the unknown id 1999 expects a mark too: marking depends on the type and on
    // being host, not on finding the scorer.
    EXPECT_EQ((alive->modeFlags & kCharModeMarkedLive) != 0, c.marks);
    EXPECT_EQ(dead->modeFlags & kCharModeMarkedLive, 0u) << "the dead stay unmarked";
  }
}

// ---- completed matches -----------------------------------------------------------

// The lobby's match ends by a rule or not, in co-op and adversarial types,
// over a full link or not: only a rule's end of a co-op match (or one whose
// level is left) over a full link counts, in the unranked record of an
// unranked lobby; the lobby's game ends whatever the link.
TEST_F(MpRulesTest, AMatchARuleEndedOverAFullLinkCountsAsCompleted) {
  struct Config final : OnlineConfigService {
    uint32_t BackendId() const override { return 0; }
  } config;
  // The service is a local object, so it is taken out again at the end of the test, before it goes
  // out of scope.
  OnlineServices_SetCurrent(kOnlineConfig, &config);
  struct Case {
    const char* name;
    int32_t type;
    bool leaveLevel;
    uint32_t reason;
    int32_t linkLevel;
    uint32_t counted;
    int endGames;
  } cases[] = {
      {"co-op by its time limit", 2, false, kMatchEndTimeLimit, 1, 1, 1},
      {"waves, the level left", 1, true, kMatchEndCoopAllDown, 1, 1, 1},
      {"no rule ended it", 2, false, kMatchEndNone, 1, 0, 1},
      {"a basic link", 2, false, kMatchEndTimeLimit, 0, 0, 1},
      {"team deathmatch, level kept", 4, false, kMatchEndTimeLimit, 1, 0, 0},
      {"team deathmatch, level left", 4, true, kMatchEndScoreLimit, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Index 0 counts ranked matches and index 1 unranked ones. Both are cleared, because the
    // expected number is that of a single case.
    config.progress[0] = config.progress[1] = {};
    lobby.endGames = 0;
    lobby.linkLevel = c.linkLevel;
    SetType(c.type);
    MpRules_BeginMatch();
    // Written after BeginMatch, which puts the reason back to none; the other way round every case
    // would look like a match that no rule ended.
    MpRules_State().EndReason = c.reason;
    // For team deathmatch the argument decides: with the level kept neither the count nor the
    // lobby's game moves, with the level left both go up by one. The co-op case by its time limit
    // counts without leaving.
    MpRules_EndMatch(c.leaveLevel);
    EXPECT_EQ(config.progress[1].stepsDone, c.counted);
    EXPECT_EQ(config.progress[0].stepsDone, 0u) << "the lobby is not ranked";
    EXPECT_EQ(lobby.endGames, c.endGames);
  }
  OnlineServices_SetCurrent(kOnlineConfig, nullptr);
}
