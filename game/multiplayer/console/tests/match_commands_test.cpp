/*
 * Runs console lines for the match standings, the end-of-match countdown and the player card, and
 * checks both the printed text and the result of each. The fixture installs a scripted lobby as
 * the net service, so a kick or a mute ends up as an entry in a vector that the test can read. The
 * rules state and the game type are shared by the whole process: the tests write them directly
 * before asking, and the teardown puts the saved values back.
 */
#include "game/multiplayer/console/match_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/lobby_view.h"
#include "animation/services/net_service.h"
#include "app/tests/console_test_support.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/rules/mp_rules.h"

namespace {

// Records removals and mutes without applying them to the view, so member indexes stay the same
// for the whole test.
class CardLobby : public NetService {
 public:
  bool LobbyExists() override { return true; }
  bool Lobby_Read(LobbyView* out) override {
    *out = view;
    return true;
  }
  bool Lobby_IsHost() override { return host; }
  void Lobby_RemovePlayer(uint32_t index) override { removed.push_back(index); }
  void LobbyMember_SetMuted(uint32_t index, bool muted) override { muteCalls.push_back({index, muted}); }
  bool host = false;
  LobbyView view;
  std::vector<uint32_t> removed;
  std::vector<std::pair<uint32_t, bool>> muteCalls;
};

class MatchCommandsTest : public ConsoleFixture {
 protected:
  // State is saved before a test can change it. The order of the members matters: player 1000
  // takes index 0 and player 1001 index 1, which is the index the recorded calls are compared
  // with.
  void SetUp() override {
    ConsoleFixture::SetUp();
    saved = MpRules_State();
    savedType = GameType_Current();
    NetService_Install(&lobby);
    MatchCommands_Register();
    LobbyMemberView& local = lobby.view.members[lobby.view.memberCount++];
    local.playerId = 1000;
    local.flags = kLobbyMemberLocal;
    LobbyMemberView& other = lobby.view.members[lobby.view.memberCount++];
    other.playerId = 1001;
    other.name[0] = u'A';
  }
  // The lobby is a member of the fixture, so it must stop being the installed service before the
  // fixture is destroyed.
  void TearDown() override {
    NetService_Install(nullptr);
    GameType_Set(savedType);
    MpRules_State() = saved;
    ConsoleFixture::TearDown();
  }
  // Joins the printed lines with '|', so an empty text means that nothing was printed. An unknown
  // command fails the test here through the handled flag.
  std::pair<std::string, bool> Ask(const char16_t* line) {
    Run r = Capture(line);
    EXPECT_TRUE(r.handled) << U8(line);
    std::string text;
    for (const std::string& l : r.lines) text += (text.empty() ? "" : "|") + l;
    return {text, r.result != 0};
  }
  CardLobby lobby;
  MpRulesState saved;
  uint32_t savedType = 0;
};
using Answer = std::pair<std::string, bool>;

TEST_F(MatchCommandsTest, StandingsAndTheEndOfMatchCountdown) {
  GameType_Set(4);  // team deathmatch
  MpRulesState& s = MpRules_State();
  s.LocalTeamLeads = true;  // 0 : 0, nobody leads alone
  s.LeadingTeam = kMpTeamNone;
  s.LocalScore = 3;
  s.LocalKills = 7;
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.Vis.IsLocalDrawing"), Answer("1", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.Vis.IsLocalWinning"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.Vis.IsLocalLosing"), Answer("0", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.TDM.CMD.LocalScore 4"), Answer("3", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.MatchEndTimeOutRemaining 0"), Answer("30", true));
  // The countdown is a list of one row: row 0 prints the seconds, row 1 is past the end and
  // answers false. With no row given it prints nothing and still answers true.
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.MatchEndTimeOutRemaining 1"), Answer("", false));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.MatchEndTimeOutRemaining"), Answer("", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.MatchEndTimeOutSkip"), Answer("", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.MatchEndTimeOutRemaining 0"), Answer("0", true));
  GameType_Set(5);  // deathmatch: the local kills
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.TDM.CMD.LocalScore 0"), Answer("7", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.MatchEndResultsMessage 0"), Answer("", true));
}

TEST_F(MatchCommandsTest, ThePlayerCardActsOnAnotherMemberAndKicksOnlyOnTheHost) {
  MpRulesState& s = MpRules_State();
  s.CardPlayerId = 1000;  // the local member's own card: nothing happens
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.PlayerCard.Kick"), Answer("", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.PlayerCard.Mute"), Answer("", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.PlayerCard.IsMuted"), Answer("0", true));
  EXPECT_TRUE(lobby.removed.empty());
  EXPECT_TRUE(lobby.muteCalls.empty());
  s.CardPlayerId = 1001;
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.PlayerCard.PopulateName"), Answer("A", true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.PlayerCard.Mute"), Answer("", true));
  ASSERT_EQ(lobby.muteCalls.size(), 1u);
  // Index 1 is player 1001's place in the lobby view, not his player id.
  EXPECT_EQ(lobby.muteCalls[0], std::make_pair(1u, true));
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.PlayerCard.Kick"),
            Answer("Corvane.Multiplayer.PlayerCard.Kick: refused: only the lobby's host removes a player", false));
  // The refusal must come before the service call, so nothing may have been recorded yet.
  EXPECT_TRUE(lobby.removed.empty());
  lobby.host = true;
  EXPECT_EQ(Ask(u"Corvane.Multiplayer.PlayerCard.Kick"), Answer("", true));
  EXPECT_EQ(lobby.removed, std::vector<uint32_t>{1});
}

}  // namespace
