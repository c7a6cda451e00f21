/*
 * Runs the Network.Lan.Host and Network.Lan.Join console lines and checks what they leave in the
 * game-flow variables and the current level. The fixture writes a level file under a test root,
 * installs a substitute NetService and puts the mode at the front end, so an accepted line finds
 * what it needs. Exec passes one line to the console and returns what was printed. The variables,
 * the level and the service are global, so set-up and tear-down both reset them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/files.h"
#include "app/tests/console_test_support.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "network/lan/lan_commands.h"
#include "tools/testsupport/test_roots.h"

namespace {

class LobbyNet : public NetService {
 public:
  bool LobbyActive() override { return lobby; }
  bool lobby = false;
};

class LanCommandsTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    ASSERT_TRUE(Files_SetWorkingFolder());
    GameFlow_ResetVars();
    Level_ClearCurrent();
    LanCommands_Register();
    NetService_Install(&net);
    ASSERT_TRUE(roots.WriteGameFile("Envs/Farm/Farm.pc", std::string("level")));
    GameFlow_Vars().mode = TopMode{kTopModeFrontEnd, kTopModeFrontEnd};
  }
  void TearDown() override {
    // `net` is a member of the fixture, so the global service pointer must let go of it before the
    // fixture is destroyed.
    NetService_Install(nullptr);
    GameFlow_ResetVars();
    Level_ClearCurrent();
    ConsoleFixture::TearDown();
  }
  std::vector<std::string> Exec(const char16_t* line) {
    // Emptying the ring first means the returned lines belong to this command alone.
    ClearRing();
    Console_Execute(line, 0, 0, nullptr, nullptr, kConsoleSourceProgram);
    return Ring();
  }
  TestRoots roots;
  LobbyNet net;
};

TEST_F(LanCommandsTest, HostAndJoinStartANetworkedGame) {
  Exec(u"Network.Lan.Host Farm/Farm");
  GameFlowVars& v = GameFlow_Vars();
  EXPECT_EQ(v.mode.requested, kTopModeInGame);
  EXPECT_EQ(v.networked, 1);
  EXPECT_EQ(v.host, 1);
  EXPECT_EQ(v.playerCapacity, kLanGamePlayers);
  EXPECT_STREQ(v.hostAddress, "");
  // Host left networked at 1 and the mode at in-game. After the reset, the checks below prove what
  // Join itself set.
  GameFlow_ResetVars();
  v.mode = TopMode{kTopModeFrontEnd, kTopModeFrontEnd};
  Exec(u"Network.Lan.Join  127.0.0.11:27016  Farm/Farm");
  EXPECT_EQ(v.mode.requested, kTopModeInGame);
  EXPECT_EQ(v.networked, 1);
  EXPECT_EQ(v.host, 0);
  EXPECT_STREQ(v.hostAddress, "127.0.0.11:27016");
  EXPECT_STREQ(Level_CurrentPath(), "Envs/Farm\\Farm.pc");
}

// Each refusal prints one line saying why and starts nothing.
TEST_F(LanCommandsTest, RefusalsSayWhyAndStartNothing) {
  struct Row {
    const char16_t* line;
    int32_t mode;
    bool lobby;
    const char* said;
  };
  // The long address has 39 characters, 8 for "127.0.0." and 31 digits, so it meets the length
  // limit before any question of its form.
  const Row rows[] = {
      {u"Network.Lan.Host", kTopModeFrontEnd, false, "Network.Lan.Host: no level name given"},
      {u"Network.Lan.Host ..\\..\\etc\\passwd", kTopModeFrontEnd, false, "not a plain data path"},
      {u"Network.Lan.Host Nowhere", kTopModeFrontEnd, false, "Envs/Nowhere.pc is absent"},
      {u"Network.Lan.Host Farm/Farm", kTopModeInGame, false, "a game starts only from the front end"},
      {u"Network.Lan.Host Farm/Farm", kTopModeFrontEnd, true, "refused while the lobby system runs"},
      {u"Network.Lan.Join", kTopModeFrontEnd, false, "give the host's address and the level name"},
      {u"Network.Lan.Join 127.0.0.11", kTopModeFrontEnd, false, "Network.Lan.Join: no level name given"},
      {u"Network.Lan.Join nowhere Farm/Farm", kTopModeFrontEnd, false, "\"nowhere\" is no IPv4 address"},
      {u"Network.Lan.Join 300.1.1.1 Farm/Farm", kTopModeFrontEnd, false, "is no IPv4 address"},
      {u"Network.Lan.Join 127.0.0.1234567890123456789012345678901 Farm/Farm", kTopModeFrontEnd, false,
       "the address is longer than 31 characters"},
      {u"Network.Lan.Join 127.0.0.11 Farm/Farm", kTopModeStartup, false, "a game starts only from the front end"},
      {u"Network.Lan.Join 127.0.0.11 Farm/Farm", kTopModeFrontEnd, true, "refused while the lobby system runs"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(U8(r.line)));
    GameFlow_ResetVars();
    // Both fields start equal, so a refused command that still asked for a game would show as a
    // changed `requested`.
    GameFlow_Vars().mode = TopMode{r.mode, r.mode};
    net.lobby = r.lobby;
    const std::vector<std::string> out = Exec(r.line);
    bool said = false;
    for (const std::string& l : out) said = said || l.find(r.said) != std::string::npos;
    EXPECT_TRUE(said) << (out.empty() ? "(nothing)" : out.back());
    EXPECT_EQ(GameFlow_Vars().mode.requested, r.mode);
    EXPECT_EQ(GameFlow_Vars().networked, 0);
  }
}

}  // namespace
