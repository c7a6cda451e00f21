// Team changes: who may switch, the host's handling of a change request
// (its sender, its team byte, the 30 s rule), the balance warning and the
// move on a death, the one special player of game type 13, and the local
// player's team chat channels.
#include <cstring>

#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_flow.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/mp_teams.h"
#include "network/base/net_game.h"

namespace {

// Notices handed to the local sink, kept apart from lobby.broadcasts, which holds what went out to
// the other members.
std::vector<std::vector<uint8_t>> g_chatLog;
void RecordNotice(const uint8_t* notice, uint32_t size) { g_chatLog.emplace_back(notice, notice + size); }

// Runs a team game (type 4) with an active match and two teams. A player's team is held twice, in
// lobby.teams and in the player record; Member sets both, while a move through the lobby recorder
// changes only lobby.teams, which is why the tests read the result there.
class MpTeamChangeTest : public MpMessagesTest {
 protected:
  void SetUp() override {
    MpMessagesTest::SetUp();
    // Taken after the base SetUp, so the copy already holds the settings for type 3.
    saved = *ServerSettings_Active();
    SetType(4);
    MpRules_State().MatchActive = true;
    lobby.teamCount = 2;
    g_chatLog.clear();
    MpTeams_SetNoticeSink(&RecordNotice);
  }
  void TearDown() override {
    // These objects share the entities' records, so they are deleted before the base TearDown
    // deletes the entities and clears the record table.
    for (PlayerInfo* r : records) delete r;
    records.clear();
    MpTeams_SetNoticeSink(nullptr);
    GameFlow_Vars().gameStartTime = 0.0f;
    *ServerSettings_Active() = saved;
    MpMessagesTest::TearDown();
  }
  // A lobby member in a team; players 1000..1002 also get their records
  // and entities (character 5000 + id).
  void Member(uint32_t id, uint8_t team) {
    lobby.ids.push_back(id);
    lobby.teams[id] = team;
    // Higher ids only fill up the team sizes: the lobby counts them, but they have no record,
    // entity or character.
    if (id > 1002) return;
    PlayerInfoEntity* e = Player(id, 5000 + id);
    ASSERT_NE(e, nullptr);
    e->record->team = team;
    PlayerInfo* info = new PlayerInfo(id);
    // Entity and info share one record, so a team set through either is seen by both.
    info->record = e->record;
    records.push_back(info);
  }
  // Teams of the sizes given: players 1000.. first, then others.
  void Teams(uint32_t zero, uint32_t one, uint8_t teamOf1001 = 0) {
    uint32_t extra = 2000;
    Member(1000, 0);
    Member(1001, teamOf1001);
    Member(1002, 1);
    // Counts who is already placed: 1000 in team 0, 1002 in team 1, and 1001 in one or the other.
    // Teams(3, 1) starts at 2 and 1 and adds only 2000 to team 0; Teams(2, 3, 1) starts at 1 and 2
    // and adds 2000 to team 0 and 2001 to team 1. Sizes below the starting counts cannot be had.
    uint32_t n0 = 1 + (teamOf1001 == 0), n1 = 2 - (teamOf1001 == 0);
    for (; n0 < zero; ++n0) Member(extra++, 0);
    for (; n1 < one; ++n1) Member(extra++, 1);
  }
  // The clock moves only through Frame, so this stops on the first frame at or past the end: 6 s
  // takes 48 frames.
  void RunFor(float seconds) {
    const float end = GameClock_Time() + seconds;
    while (GameClock_Time() < end) Frame();
  }
  PlayerInfo* Record(uint32_t id) { return PlayerInfo_FindById(id); }
  std::vector<PlayerInfo*> records;
  ServerSettings saved;
};

TEST_F(MpTeamChangeTest, SwitchNeedsARunningTeamMatchASmallerTeamAndThirtySeconds) {
  struct Case {
    const char* what;
    uint32_t zero, one;
    uint8_t teamOf1001;
    // The rows at 30 and 31 fix the edge: exactly 30 s is still too soon.
    float changedAgo;  // < 0: never
    int32_t type;
    bool active;
    uint32_t asked;
    bool ok;
  } cases[] = {
      {"larger team", 3, 2, 0, -1, 4, true, kMpTeamNone, true},
      {"equal teams", 2, 2, 0, -1, 4, true, kMpTeamNone, false},
      {"own team smaller", 2, 3, 1, -1, 4, true, 1, true},
      {"own team smaller, asked for the other", 2, 3, 1, -1, 4, true, 0, false},
      {"changed 10 s ago", 3, 1, 0, 10, 4, true, kMpTeamNone, false},
      {"changed 30 s ago", 3, 1, 0, 30, 4, true, kMpTeamNone, false},
      {"changed 31 s ago", 3, 1, 0, 31, 4, true, kMpTeamNone, true},
      {"match not running", 3, 1, 0, -1, 4, false, kMpTeamNone, false},
      {"not a team game", 3, 1, 0, -1, 5, true, kMpTeamNone, false},
      {"no such team", 3, 1, 0, -1, 4, true, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Teams(c.zero, c.one, c.teamOf1001);
    SetType(c.type);
    MpRules_State().MatchActive = c.active;
    // Gives the clock enough of a past that even the oldest change, 31 s ago, is stored as a time
    // above zero.
    RunFor(40.0f);
    if (c.changedAgo >= 0) Record(1001)->teamChangeTime = GameClock_Time() - c.changedAgo;
    EXPECT_EQ(MpTeams_CanSwitchTeam(1001, c.asked), c.ok);
    // Without a record, never.
    EXPECT_FALSE(MpTeams_CanSwitchTeam(1999, c.asked));
    // The rows share one test body, so entities, records and clock are rebuilt by hand. The order
    // matters: gtest calls TearDown once more at the end, and the last SetUp here is its partner.
    TearDown();
    SetUp();
  }
}

TEST_F(MpTeamChangeTest, HostMovesARequesterFromItsOwnMachineOnceInThirtySeconds) {
  Teams(3, 1);
  MpHostPlayer_Get(1001);
  // 0xFF names no team and leaves the choice to the host. Player 1001 is on machine 1, so the
  // sender is accepted, and the move turns 3 against 1 into 2 against 2.
  Receive(32871, 1001, 1, {0xFF});
  EXPECT_EQ(lobby.teams[1001], 1);
  EXPECT_EQ(MpHostPlayer_Get(1001)->TeamChanged, 1);
  // The lobby now holds 2 and 2: and the 30 s have not passed anyway.
  lobby.teams[1001] = 0;
  // With 1001 put back, the sizes are 3 and 1 again, so they are no ground for refusal; no frame
  // has run since the first move, so the waiting time is.
  Receive(32871, 1001, 1, {0xFF});
  EXPECT_EQ(lobby.teams[1001], 0);

  struct Refused {
    const char* what;
    uint32_t target;
    int32_t machine;
    std::vector<uint8_t> payload;
    const char* printed;
  } refused[] = {
      {"another machine's player", 1002, 1, {0xFF}, "refused"},
      {"no payload", 1000, -1, {}, "bytes"},
      {"a team the game has not", 1000, -1, {5}, "no such team"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    // Drops the lines of earlier rows, so the text found below must come from this request.
    Printed("");
    // The whole map is compared, so a refused request that moved some other member would show too.
    const auto before = lobby.teams;
    Receive(32871, r.target, r.machine, r.payload);
    EXPECT_EQ(lobby.teams, before);
    EXPECT_TRUE(Printed(r.printed));
  }
}

TEST_F(MpTeamChangeTest, ChangeCommandAsksWithTheBoxAndTheBoxSendsNextTeam) {
  Teams(3, 1);
  MpTeams_RegisterConsoleNames();
  MpTeams_RequestChangeTeam();  // the local player (1000) is in the larger team
  ASSERT_NE(gui.last, nullptr);
  EXPECT_EQ(gui.last->textKey, kMpTeamsChangeBoxText);
  EXPECT_EQ(gui.last->style, 8u);
  EXPECT_TRUE(MpRules_State().ChangeTeamPending);
  routes.copies.clear();
  // Stands in for the user's answer. The pending flag set by the request has to last until this
  // call and be gone after it.
  gui.last->onConfirm();
  EXPECT_FALSE(MpRules_State().ChangeTeamPending);
  // On the host the request reaches its own handler: the next team.
  EXPECT_EQ(lobby.teams[1000], 1);
  EXPECT_EQ(MpHostPlayer_Get(1000)->TeamChanged, 1);

  // Now 2 against 2: no box.
  gui.last = nullptr;
  // Uses the registered console name this time, which also checks that the name leads to the same
  // request.
  Console_Execute(u"Corvane.Multiplayer.ChangeTeam", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  EXPECT_EQ(gui.last, nullptr);
}

TEST_F(MpTeamChangeTest, FiveAgainstThreeWarnsAfterTenMatchSecondsAndTheNextDeathMoves) {
  ServerSettings_Active()->AutoBalanceTeams = true;
  ServerSettings_Active()->TimeLimitMins = 10;
  // Team 0 gets 1000, 1001 and 2000 to 2002; team 1 gets 1002, 2003 and 2004.
  Teams(5, 3);
  // Twenty seconds of game time before the match starts: the deadline is
  // match time, and a death must not be judged by game time.
  RunFor(20.0f);
  // Match time is counted from here, so it is 0 now while game time has already run 20 s. The
  // deadline is therefore 0 + 10 = 10, and a death judged by game time would wrongly be past it.
  GameFlow_Vars().gameStartTime = GameClock_Time();
  MpTeams_CheckBalance();
  EXPECT_FLOAT_EQ(MpRules_State().BalanceDeadline, 10.0f);
  // Characters are numbered 5000 + id, so 6001 is the body of player 1001, in the larger team.
  MpTeams_BalanceOnDeath(6001);
  EXPECT_EQ(lobby.teams[1001], 0) << "moved before the warning";
  EXPECT_FLOAT_EQ(MpRules_State().BalanceDeadline, 10.0f);
  // The checks fall at 6 s and 12 s of match time, one on each side of the deadline at 10.
  for (int i = 0; i < 2; ++i) {
    RunFor(6.0f);
    MpTeams_CheckBalance();
  }
  // The warning, once.
  for (int i = 0; i < 3; ++i) MpTeams_CheckBalance();
  ASSERT_EQ(lobby.broadcasts.size(), 1u);
  EXPECT_EQ(lobby.broadcasts[0].first, kTeamChangeNoticeKind);
  ASSERT_EQ(lobby.broadcasts[0].second.size(), kTeamChangeNoticeBytes);
  EXPECT_EQ(lobby.broadcasts[0].second[0], kTeamNoticeBalanceWarning);
  EXPECT_EQ(g_chatLog.size(), 1u);
  // A death in the smaller team moves nobody but uses up the deadline.
  MpTeams_BalanceOnDeath(6002);
  EXPECT_EQ(lobby.teams[1002], 1);
  EXPECT_EQ(MpRules_State().BalanceDeadline, 0.0f);
  // A new deadline; past it the larger team's death moves that member.
  MpTeams_CheckBalance();
  // The new deadline is 12 + 10 = 22 and this ends at 22.5. No balance check runs in between, so
  // the second broadcast has to be the move itself.
  RunFor(10.5f);
  MpTeams_BalanceOnDeath(6001);
  EXPECT_EQ(lobby.teams[1001], 1);
  ASSERT_EQ(lobby.broadcasts.size(), 2u);
  TeamChangeNotice n;
  ASSERT_TRUE(TeamChangeNotice_Read(lobby.broadcasts[1].second.data(), uint32_t(lobby.broadcasts[1].second.size()), &n));
  EXPECT_EQ(n.kind, kTeamNoticeMoved);
  EXPECT_EQ(n.playerId, 1001u);
  EXPECT_EQ(n.team, 1);
  EXPECT_EQ(g_chatLog.size(), 2u);
}

// Each row takes away one condition for balancing: enough time left, the setting, being the
// lobby's host, or a gap of more than one player.
TEST_F(MpTeamChangeTest, NoBalanceDeadlineWhenItCannotOrNeedNot) {
  struct Case {
    const char* what;
    uint32_t zero, one, limitMins;
    bool autoBalance, host;
  } cases[] = {
      {"60 s left", 5, 3, 1, true, true},
      {"balancing off", 5, 3, 0, false, true},
      {"not the lobby's host", 5, 3, 0, true, false},
      {"one apart", 4, 3, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerSettings_Active()->AutoBalanceTeams = c.autoBalance;
    ServerSettings_Active()->TimeLimitMins = c.limitMins;
    lobby.host = c.host;
    Teams(c.zero, c.one);
    // Puts the match at its very start, so a limit of one minute leaves exactly 60 s, which is not
    // enough.
    GameFlow_Vars().gameStartTime = GameClock_Time();
    MpTeams_CheckBalance();
    EXPECT_EQ(MpRules_State().BalanceDeadline, 0.0f);
    // Outlasts the 10 s a deadline would run, so a wrongly started one would also show up as a
    // warning.
    RunFor(11.0f);
    MpTeams_CheckBalance();
    EXPECT_TRUE(lobby.broadcasts.empty());
    TearDown();
    SetUp();
  }
}

TEST_F(MpTeamChangeTest, RifleVersusMachineGunDealsOneSpecialPlayerAndSwapsAnnounced) {
  SetType(13);
  Member(1000, 0);
  // A lone player is dealt the special place, team 1.
  MpTeams_AssignRifleVsMgTeams();
  EXPECT_EQ(lobby.teams[1000], 1);
  Member(1001, 0);
  Member(1002, 0);
  // Now 1000 and 2000 are both in team 1, so the first deal must also take a surplus special
  // player out, not just add one.
  Member(2000, 1);
  // Repeated because each deal starts from the result of the last one; the count must hold whoever
  // is picked.
  for (int round = 0; round < 4; ++round) {
    MpTeams_AssignRifleVsMgTeams();
    uint32_t special = 0;
    for (const auto& [id, team] : lobby.teams) special += team == 1;
    EXPECT_EQ(special, 1u);
  }
  // The deal may have picked 1001, so it is put back in team 0 to give the swap a known start.
  lobby.teams[1001] = 0;
  MpTeams_SwapPlayerTeam(6001);
  EXPECT_EQ(lobby.teams[1001], 1);
  ASSERT_EQ(lobby.broadcasts.size(), 1u);
  EXPECT_EQ(lobby.broadcasts[0].second[8], 1);
  MpTeams_SwapPlayerTeam(7777);  // no player's body
  EXPECT_EQ(lobby.broadcasts.size(), 1u);
}

TEST_F(MpTeamChangeTest, ChatFollowsTheLocalTeam) {
  using C = TeamLobby::ChatCall;
  // Nine calls in all: the shared channel, then channels 1 to 4 in both chat types. They are
  // expected whatever the team, since the old channel is not asked for.
  std::vector<C> left = {{'-', 0, 0}};  // the shared voice channel first
  for (int32_t ch = 1; ch <= 4; ++ch) {
    left.push_back({'-', 1, ch});
    left.push_back({'-', 0, ch});
  }
  struct Case {
    int32_t type;
    int localTeam;  // < 0: not in the lobby
    int32_t channel;
  } cases[] = {{4, 1, 2}, {4, 0, 1}, {4, -1, 0}, {5, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.localTeam);
    SetType(c.type);
    lobby.chat.clear();
    lobby.ids = {1000};
    lobby.teams.clear();
    if (c.localTeam >= 0) lobby.teams[1000] = uint8_t(c.localTeam);
    MpTeams_SetTeamChatChannels();
    std::vector<C> want;
    if (c.channel >= 0) {
      want = left;
      for (char op : {'+', '*'}) {
        want.push_back({op, 1, c.channel});
        want.push_back({op, 0, c.channel});
      }
    }
    // Compares the full sequence, so order counts: all channels are left first, then both types
    // are subscribed, then both made active.
    EXPECT_EQ(lobby.chat, want);
  }
}

}  // namespace

// Game type 13: who kills the machine gunner takes its place, unless it
// holds a machine gun already; anything missing swaps nothing.
TEST(MpRifleVsMgKill, OnlyAPlayerWithoutAMachineGunKillingTheGunnerSwaps) {
  struct Case {
    const char* name;
    RifleVsMgKill kill;
    bool swaps;
  };
  // The one combination that swaps; the last field, killerHoldsMg, is the only one that must be
  // false. Each other row flips a single field, so a failure points at one condition.
  const RifleVsMgKill all{true, true, true, true, true, true, false};
  auto with = [&](bool RifleVsMgKill::*field, bool value) {
    RifleVsMgKill k = all;
    k.*field = value;
    return k;
  };
  const Case cases[] = {
      {"a rifleman kills the gunner", all, true},
      {"the killer holds a machine gun already", with(&RifleVsMgKill::killerHoldsMg, true), false},
      {"another game type", with(&RifleVsMgKill::rifleVsMg, false), false},
      {"no killer character", with(&RifleVsMgKill::killer, false), false},
      {"no victim body", with(&RifleVsMgKill::victim, false), false},
      {"the victim is no player's body", with(&RifleVsMgKill::victimPlayerBody, false), false},
      {"the killer is no player", with(&RifleVsMgKill::killerPlayer, false), false},
      {"the victim holds no machine gun", with(&RifleVsMgKill::victimHoldsMg, false), false},
  };
  for (const Case& c : cases) EXPECT_EQ(MpTeams_RifleVsMgKillSwaps(c.kill), c.swaps) << c.name;
}

TEST_F(MpTeamChangeTest, ARifleVersusMachineGunKillWithoutItsCharactersMovesNobody) {
  SetType(13);
  Member(1001, 0);
  Member(1002, 1);
  // The ids belong to players in the right teams, but the fixture creates no character behind
  // them, so what they hold cannot be looked up.
  MpTeams_OnRifleVsMgKill(6001, 6002);
  EXPECT_EQ(lobby.teams[1001], 0);
  EXPECT_EQ(lobby.teams[1002], 1);
  EXPECT_TRUE(lobby.broadcasts.empty());
}
