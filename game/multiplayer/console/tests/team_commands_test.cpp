/*
 * Checks the scoreboard commands of both team rosters from the console line down to the printed
 * text and result. The fixture sets up a scripted lobby, a recorder for opened pages and two
 * rosters with known players; creating a roster is what makes its commands available. Values come
 * from different places: kills, deaths and score from the roster entries, latency from the lobby
 * member or, without a lobby, from the host's ping table. The tests change one of these sources at
 * a time and ask again. Rosters, services and rules state are global, so the teardown undoes them.
 */
#include "game/multiplayer/console/team_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/lobby_view.h"
#include "animation/services/net_service.h"
#include "app/console_registry.h"
#include "app/tests/console_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/gui_service.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "game/multiplayer/rules/team_roster.h"
#include "network/base/net_game.h"

namespace {

// The existence flag, the link type and the view can be changed between two commands, so one test
// can cover several network situations. A profile is available for platform user 77 alone, which
// the fixture gives to player 1001.
class CommandsLobby : public NetService {
 public:
  bool LobbyExists() override { return exists; }
  bool Lobby_Read(LobbyView* out) override {
    *out = view;
    return exists;
  }
  int32_t NetLink_Type() override { return linkType; }
  bool LobbyMember_ProfileAvailable(uint64_t user) override { return user == 77; }
  bool exists = true;
  int32_t linkType = 0;
  LobbyView view;
};

// Keeps the ids of opened pages in call order; an empty vector proves that a refused command
// opened nothing.
class PageRecord : public GuiService {
 public:
  void GUIMenu_OpenPage(uint32_t id, int32_t, int32_t, bool) override { opened.push_back(id); }
  std::vector<uint32_t> opened;
};

class TeamCommandsTest : public ConsoleFixture {
 protected:
  // The services go in first, then the rosters, then their players. Roster 0 holds Wren at row 0
  // and Ash at row 1, roster 1 holds Birch at row 0; the expected answers below rest on this
  // order.
  void SetUp() override {
    ConsoleFixture::SetUp();
    NetService_Install(&lobby);
    GuiService_Install(&pages);
    saved = MpRules_State();
    // With the match active the commands read the live list, which is the one filled here.
    MpRules_State().MatchActive = true;
    AddMember(1000, 0, -1, kLobbyMemberLocal, 10);
    AddMember(1001, 0, 42, 0, 77);
    AddMember(1002, 1, 300, 0, 78);
    for (uint32_t team = 0; team < 2; ++team) TeamRoster_Get(team) = TeamRoster_Create(team, kTeamRosterCapacity);
    Live(0, 1000, u"Wren", 7, 3);
    Live(0, 1001, u"Ash", 4, 5);
    Live(1, 1002, u"Birch", 2, 1);
  }
  // Each slot is cleared after its roster is destroyed, so no later test can reach a freed roster
  // through it.
  void TearDown() override {
    for (uint32_t team = 0; team < 2; ++team) {
      TeamRoster_Destroy(TeamRoster_Get(team));
      TeamRoster_Get(team) = nullptr;
    }
    MpRules_State() = saved;
    GuiService_Install(nullptr);
    NetService_Install(nullptr);
    ConsoleFixture::TearDown();
  }
  void AddMember(uint32_t player, uint8_t team, int16_t latency, uint8_t flags, uint64_t user) {
    LobbyMemberView& m = lobby.view.members[lobby.view.memberCount++];
    m.playerId = player;
    m.team = team;
    m.latency = latency;
    m.flags = flags;
    m.platformUser = user;
  }
  // Relies on the added player being the last live entry, so the add has to succeed before the
  // entry is written. The score is ten times the kills: Wren's 7 kills give the 70 expected below.
  void Live(uint32_t team, uint32_t player, const char16_t* name, int32_t kills, int32_t deaths) {
    TeamRoster* r = TeamRoster_Get(team);
    TeamRoster_AddPlayer(r, player);
    TeamRosterEntry& e = r->Live[r->LiveCount - 1];
    TeamRosterEntry_SetName(&e, name);
    e.Kills = kills;
    e.Deaths = deaths;
    e.Score = kills * 10;
  }
  // What a line printed (one string, lines joined by '|') and its result.
  std::pair<std::string, bool> Ask(const std::u16string& line) {
    Run r = Capture(line.c_str());
    EXPECT_TRUE(r.handled) << U8(line.c_str());
    std::string text;
    for (const std::string& l : r.lines) text += (text.empty() ? "" : "|") + l;
    return {text, r.result != 0};
  }
  CommandsLobby lobby;
  PageRecord pages;
  MpRulesState saved;
};

using Answer = std::pair<std::string, bool>;

TEST_F(TeamCommandsTest, RowCommandsAnswerUpToTheShownCountThenFalse) {
  // Each case pairs a line with its text and result. Roster 0 shows two players, so rows 0 and 1
  // answer and row 2 is the first past the end. Player 1000's latency of -1 comes out as 999. The
  // last three lines leave out the row or ask for help text, and print a description with a true
  // result.
  const struct {
    const char16_t* line;
    Answer answer;
  } cases[] = {
      {u"Corvane.MP.Team1.GetTeamSize 0", {"2", true}},
      {u"Corvane.MP.Team1.GetTeamSize 1", {"", false}},
      {u"Corvane.MP.Team2.GetTeamSize 0", {"1", true}},
      {u"Corvane.MP.Team1.GetTeamPoints 0", {"0", true}},
      {u"Corvane.MP.Team1.GetTeamPoints 1", {"", false}},
      {u"Corvane.MP.Team1.GetPlayerName 0", {"Wren", true}},
      {u"Corvane.MP.Team1.GetPlayerName 1", {"Ash", true}},
      {u"Corvane.MP.Team1.GetPlayerName 2", {"", false}},
      {u"Corvane.MP.Team1.GetPlayerKills 1", {"4", true}},
      {u"Corvane.MP.Team1.GetPlayerDeaths 1", {"5", true}},
      {u"Corvane.MP.Team1.GetPlayerScore 0", {"70", true}},
      {u"Corvane.MP.Team1.GetPlayerKills 2", {"", false}},
      {u"Corvane.MP.Team2.GetPlayerKills 0", {"2", true}},
      {u"Corvane.MP.Team2.GetPlayerKills 1", {"", false}},
      {u"Corvane.MP.Team1.GetPlayerLongestShot 0", {"0.0", true}},
      {u"Corvane.MP.Team1.GetPlayerLatency 0", {"999", true}},  // not yet measured
      {u"Corvane.MP.Team1.GetPlayerLatency 1", {"42", true}},
      {u"Corvane.MP.Team2.GetPlayerLatency 0", {"300", true}},
      {u"Corvane.MP.Team1.IsLocalPlayerTeam", {"1", true}},
      {u"Corvane.MP.Team2.IsLocalPlayerTeam", {"0", true}},
      {u"Corvane.MP.Team1.IsPlayerMarkerInScreen 0", {"0", true}},
      {u"Corvane.MP.Team1.ScoreboardTemplateLookup 5", {"0", true}},
      {u"Corvane.MP.Team1.GetTeamSize", {"List team0 size.", true}},
      {u"Corvane.MP.Team2.GetPlayerKills", {"List player kills in team1 of current game", true}},
      {u"Corvane.MP.Team1.IsMicAttached", {"Visibility function to return true if players mic is attached.", true}},
  };
  for (const auto& c : cases) EXPECT_EQ(Ask(c.line), c.answer) << U8(c.line);
}

TEST_F(TeamCommandsTest, AfterTheMatchTheFrozenListIsShown) {
  TeamRoster* r = TeamRoster_Get(0);
  TeamRoster_Snapshot(r);
  // Written to the frozen list alone, so reading 3 back proves which list the command used.
  r->Display[0].TagsLost = 3;
  MpRules_State().MatchActive = false;
  // The live list moves on; the scoreboard does not.
  r->Live[0].Kills = 99;
  const uint32_t shown = TeamRoster_GetCount(r);
  // Row 0 has to exist, or the two checks on it would say nothing about the frozen list.
  ASSERT_GT(shown, 0u);
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.GetPlayerTagsLost 0"), Answer("3", true));
  EXPECT_NE(Ask(u"Corvane.MP.Team1.GetPlayerKills 0").first, "99");
  // The row is built as a single digit, which works for counts up to 9: a count of 2 asks for row
  // 2, the first past the end.
  EXPECT_FALSE(Ask(u"Corvane.MP.Team1.GetPlayerKills " + std::u16string(1, char16_t(u'0' + shown))).second);
}

TEST_F(TeamCommandsTest, ThePlayerCardOpensOnlyOnTheInternetLinkForAnotherMember) {
  lobby.linkType = 2;  // the local network
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.ScoreboardPlayerCardOpen 1"), Answer("", false));
  EXPECT_TRUE(pages.opened.empty());
  lobby.linkType = 0;
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.ScoreboardPlayerCardOpen 0"), Answer("", false)) << "the local player's own row";
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.ScoreboardPlayerCardOpen 1"), Answer("", true));
  // Exactly one page in the record also shows that the refused row 0 opened none.
  ASSERT_EQ(pages.opened, std::vector<uint32_t>{kPlayerCardPage});
  EXPECT_EQ(MpRules_State().CardPlayerId, 1001u);
  // True because player 1001 carries platform user 77.
  EXPECT_TRUE(MpRules_State().CanViewProfile);
  lobby.exists = false;
  EXPECT_EQ(Ask(u"Corvane.MP.Team2.ScoreboardPlayerCardOpen 0"), Answer("", false));
}

TEST_F(TeamCommandsTest, WithoutRosterOrLobbyTheCommandsAnswerAsTheScoreboardExpects) {
  lobby.exists = false;
  // Without a lobby or a network game there is no latency to show: the text is empty, but the row
  // exists, so the result stays true.
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.GetPlayerLatency 1"), Answer("", true));
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.IsLocalPlayerTeam"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.IsPlayerDead 0"), Answer("", true));
  TeamRoster* r = TeamRoster_Get(1);
  // The slot is emptied before the roster is destroyed, so nothing can look up a roster that is
  // going away.
  TeamRoster_Get(1) = nullptr;
  // The commands live with their roster: the family goes with it.
  TeamRoster_Destroy(r);
  EXPECT_EQ(Console_FindCommand(u"Corvane.MP.Team2.GetTeamSize"), nullptr);
  EXPECT_NE(Console_FindCommand(u"Corvane.MP.Team1.GetTeamSize"), nullptr);
  // The slot is filled again so that the teardown finds a roster to destroy. The new roster starts
  // empty: its size row prints 0, while name row 0 is already past the end.
  TeamRoster_Get(1) = TeamRoster_Create(1, kTeamRosterCapacity);
  EXPECT_EQ(Ask(u"Corvane.MP.Team2.GetTeamSize 0"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.MP.Team2.GetPlayerName 0"), Answer("", false));
}

// A match without a lobby (on a LAN) shows each player's round trip as the
// host's last ping table gave it; a player the table does not list shows
// nothing, and a table's entries past its room or of player 999 are left out.
TEST_F(TeamCommandsTest, OnALanTheLatencyIsTheHostsMeasuredRoundTrip) {
  lobby.exists = false;
  GameType_SetSinglePlayer(false);
  NetGameSetup setup;
  setup.networked = true;
  setup.capacity = 4;
  ASSERT_TRUE(NetGame_BeginWith(setup, nullptr));
  std::vector<uint8_t> table;
  // Appends one 8-byte entry: the player id in four bytes and the time in two, low byte first,
  // then two zero bytes. Player 1002 at 163 ms becomes EA 03 00 00 A3 00 00 00.
  auto entry = [&](uint32_t player, uint16_t ms) {
    for (int i = 0; i < 4; ++i) table.push_back(uint8_t(player >> (8 * i)));
    table.push_back(uint8_t(ms));
    table.push_back(uint8_t(ms >> 8));
    table.push_back(0);
    table.push_back(0);
  };
  entry(1000, 0);
  entry(999, 5);
  entry(1002, 163);
  table.push_back(0xEE);  // a torn entry
  NetGame_TakePingTable(table.data(), uint32_t(table.size()));
  // A measured time of 0 is printed as 0, unlike a player without an entry, who prints nothing.
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.GetPlayerLatency 0"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.MP.Team1.GetPlayerLatency 1"), Answer("", true)) << "1001 is not listed";
  EXPECT_EQ(Ask(u"Corvane.MP.Team2.GetPlayerLatency 0"), Answer("163", true));
  std::vector<uint8_t> many;
  // Swapping with an empty vector clears the table, and the lambda keeps appending to the same
  // variable because it captures by reference.
  table.swap(many);
  for (uint32_t i = 0; i < 200; ++i) entry(2000 + i, uint16_t(i));
  NetGame_TakePingTable(table.data(), uint32_t(table.size()));
  EXPECT_EQ(Ask(u"Corvane.MP.Team2.GetPlayerLatency 0"), Answer("", true)) << "a new table replaces the old";
  uint32_t ms = 0;
  EXPECT_TRUE(NetGame_PlayerPingMs(2000, &ms));
  // Ids 2000 to 2199 were sent, so this is the first one beyond the table's room. The check tests
  // the limit as long as that room is below 200 entries.
  EXPECT_FALSE(NetGame_PlayerPingMs(2000 + kNetMaxMachines * kNetMaxPlayersPerMachine, &ms));
  NetGame_End();
  EXPECT_FALSE(NetGame_PlayerPingMs(2000, &ms));
  GameType_SetSinglePlayer(true);
}

}  // namespace
