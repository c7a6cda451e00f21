// The server settings page, the server browser and the lobby filters,
// driven through their console names over a lobby-search double.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/streams/memory_stream.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_answers.h"
#include "frontend/multiplayer/lobby_filters.h"
#include "frontend/multiplayer/lobby_menus_hooks.h"
#include "frontend/multiplayer/server_browser.h"
#include "frontend/multiplayer/server_settings_page.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/multiplayer/base/server_settings.h"
#include "gui/manager/message_box.h"
#include "gui/widgets/menu_slider.h"

namespace {

std::string Narrow(const char16_t* text) {
  std::string s;
  for (const char16_t* p = text; p && *p; ++p) s.push_back(char(*p));
  return s;
}
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Runs a console line; `out` gets what it printed, one line per entry.
struct Ran {
  bool result = false;
  std::vector<std::string> lines;
  std::string Text() const { return lines.empty() ? std::string("<none>") : lines.back(); }
};
Ran Exec(const std::string& line, uint8_t echo = 0, uint8_t history = 0) {
  Ran r;
  uint8_t ok = 0;
  const std::u16string wide = Wide(line);
  Console_Execute(
      wide.c_str(), echo, history, &ok,
      [](const char16_t* text, void* context) {
        static_cast<Ran*>(context)->lines.push_back(Narrow(text ? text : u""));
      },
      kConsoleSourceProgram, &r);
  r.result = ok != 0;
  return r;
}
std::string Answer(const std::string& line) { return Exec(line).Text(); }

class SearchNet : public NetService {
 public:
  std::vector<LobbySearchResult> results;
  std::vector<std::string> log;
  bool lobbySystem = true, lobbyExists = false;
  int32_t lobbyState = 0;
  uint32_t bandwidth = 0, minimum = 0;
  std::string passwordAtJoin;

  bool LobbyActive() override { return lobbySystem; }
  bool LobbyExists() override { return lobbyExists; }
  int32_t LobbyState() override { return lobbyState; }
  uint32_t LobbySearch_ResultCount() override { return uint32_t(results.size()); }
  LobbySearchResult* LobbySearch_Result(uint32_t i) override { return i < results.size() ? &results[i] : nullptr; }
  void LobbySearch_Start(const LobbySearchFilter*, uint32_t count) override {
    log.push_back("start " + std::to_string(count));
    lobbySearch_.state = 1;
  }
  void LobbySearch_Cancel() override { log.push_back("cancel"); }
  void LobbySearch_JoinResult(uint32_t index) override {
    log.push_back("join " + std::to_string(index));
    passwordAtJoin = Narrow(lobbySearch_.join.joinPassword);
  }
  uint32_t MeasuredBandwidth() override { return bandwidth; }
  uint32_t MinimumHostBandwidth() override { return minimum; }
};

class VoteMp : public GameMultiplayerAnswers {
 public:
  int votesReset = 0;
  void ResetVote() override { ++votesReset; }
};

class PopupWorld : public FrontendAnswers {
 public:
  uint32_t text = 0, style = 0;
  void (*yes)() = nullptr;
  void FrontEndPopup_Open(uint32_t t, uint32_t, int32_t, void (*y)(), void (*)(), uint32_t s) override {
    text = t, yes = y, style = s;
  }
};

class Lobby : public LobbyMenusHooks {
 public:
  uint32_t levels = 3;
  int created = 0;
  uint32_t LobbyMenus_GetLobbyLevelCount() override { return levels; }
  void LobbyMenus_ResetServerSettings() override {}
  void LobbyMenus_CreateLobby() override { ++created; }
};

uint32_t g_now = 1000;
uint32_t FakeNow() { return g_now; }

LobbySearchResult Result(const char* name, int32_t type, int16_t ping, int32_t players = 2, int32_t max = 8) {
  LobbySearchResult r;
  for (uint32_t i = 0; name[i] && i + 1 < kLobbyResultNameLength; ++i) r.lobbyName[i] = char16_t(name[i]);
  r.gameType = type;
  r.ping = ping;
  r.currentPlayers = players;
  r.maxPlayers = max;
  return r;
}

// Registers the pages' names over the doubles and takes every new name
// away again afterwards; the records and the game-type flags come back as
// they were.
class MultiplayerPagesTest : public ::testing::Test {
 protected:
  SearchNet net;
  VoteMp mp;
  PopupWorld world;
  Lobby lobby;
  std::set<std::u16string> commands, variables;
  ServerSettings savedFrontend, savedActive;

  void SetUp() override {
    for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next) commands.insert(c->name);
    for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next) variables.insert(v->name);
    ServerSettings_Copy(&savedFrontend, ServerSettings_Frontend());
    ServerSettings_Copy(&savedActive, ServerSettings_Active());
    savedFrontend.GameType = ServerSettings_Frontend()->GameType;
    NetService_Install(&net);
    GameMultiplayerAnswers_Install(&mp);
    FrontendAnswers_Install(&world);
    LobbyMenusHooks_Install(&lobby);
    ServerBrowser_SetClock(&FakeNow);
    g_now = 1000;
    ServerSettingsPage_Register();
    ServerBrowser_Register();
  }
  void TearDown() override {
    ServerBrowser_Reset();
    ServerBrowser_SetClock(nullptr);
    std::vector<std::u16string> newCommands, newVariables;
    for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next)
      if (!commands.count(c->name)) newCommands.push_back(c->name);
    for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next)
      if (!variables.count(v->name)) newVariables.push_back(v->name);
    for (const std::u16string& n : newCommands) Console_UnregisterCommand(Console_FindCommand(n.c_str()));
    for (const std::u16string& n : newVariables) Console_UnregisterVariable(n.c_str());
    ServerSettings_Copy(ServerSettings_Frontend(), &savedFrontend);
    ServerSettings_Copy(ServerSettings_Active(), &savedActive);
    LobbyFilter_SetDefaults(LobbyFilter_Live());
    LobbyFilter_SetDefaults(LobbyFilter_Backup());
    ServerSettingsPage_State() = ServerSettingsPageState();
    LobbyMenusHooks_Install(nullptr);
    FrontendAnswers_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    NetService_Install(nullptr);
    GameType_Reset();
  }
  static void Adversarial() {
    GameType_SetSinglePlayer(false);
    GameType_SetFrontEndAdversarial(true);
  }
  static void Coop() {
    GameType_SetSinglePlayer(false);
    GameType_SetFrontEndAdversarial(false);
  }
  void BrowserWith(std::vector<LobbySearchResult> results) {
    net.results = std::move(results);
    ASSERT_TRUE(Exec("Frontend.Browse.Init").result);
  }
};

ServerSettings* Edit() { return ServerSettings_Frontend(); }

// ---------------------------------------------------------------- settings

// Every game-type change takes that type's score limit and maximum, the
// respawn time and the fixed rules of the one-flag and rifle types; the
// player count is clamped into 2..16.
TEST_F(MultiplayerPagesTest, GameTypeChangesBringTheirLimits) {
  Adversarial();
  ServerSettings_Apply(Edit());
  struct Case {
    int32_t index, score, maximum, respawn;
  };
  const Case cases[] = {{1, 25, 200, 5}, {8, 10, 50, 10}, {2, 10000, 20000, 5}, {4, 10, 50, 10}, {9, 50, 100, 5}};
  for (const Case& c : cases) {
    Edit()->FixedFlags = Edit()->Tagging = true;
    Edit()->TimeLimitMins = 20;
    Edit()->MaxPlayers = 40;
    EXPECT_TRUE(Exec("Frontend.ServerSettings.GameTypeIndex " + std::to_string(c.index)).result);
    EXPECT_TRUE(Exec("Frontend.ServerSettings.Update").result);
    const int32_t type = c.index + 4;
    SCOPED_TRACE(type);
    EXPECT_EQ(Edit()->GameType, type);
    EXPECT_EQ(Edit()->ScoreLimit, c.score);
    EXPECT_EQ(Console_FindVariable(u"Frontend.ServerSettings.ScoreLimit")->desc.max.i, c.maximum);
    EXPECT_EQ(Edit()->RespawnTimeSecs, c.respawn);
    EXPECT_EQ(Edit()->MaxPlayers, 16);
    EXPECT_EQ(Edit()->FixedFlags, type != 12);
    EXPECT_EQ(Edit()->TimeLimitMins, type == 12 ? 0 : 20);
    EXPECT_EQ(Edit()->Tagging, type != 13);
    EXPECT_EQ(ServerSettingsPage_State().isKtf, type == 8);
  }
  EXPECT_EQ(ServerSettings_ScoreLimits(14).maximum, 0);
  EXPECT_EQ(ServerSettings_ScoreLimits(7).step, 100);
}

// The settings variables the page edits: the player range, the one flag
// behind "Items" and "Grenades", and a slider stepping by a game type's
// score step.
TEST_F(MultiplayerPagesTest, SettingsVariablesAndSliderSteps) {
  const ConsoleVariable* players = Console_FindVariable(u"Frontend.ServerSettings.MaxPlayers");
  ASSERT_NE(players, nullptr);
  EXPECT_EQ(players->desc.min.i, 2);
  EXPECT_EQ(players->desc.max.i, 16);
  Exec("Frontend.ServerSettings.Items 1");
  Exec("Frontend.ServerSettings.Grenades 0");
  EXPECT_FALSE(Edit()->Items);
  EXPECT_TRUE(Exec("Frontend.ServerSettings.MaxPlayers 17").lines.size() > 0);
  EXPECT_LE(Edit()->MaxPlayers, 16);
  MenuSlider slider;
  slider.rangeMin = 0, slider.rangeMax = 200;
  MenuSlider_SetStep(&slider, float(ServerSettings_ScoreLimits(5).step));
  EXPECT_EQ(slider.steps, 40u);
  MenuSlider_SetStep(&slider, 0);
  EXPECT_EQ(slider.steps, 0u);
  MenuSlider_SetStep(&slider, 500);  // wider than the range: continuous
  EXPECT_EQ(slider.steps, 0u);
}

// Applying a record keeps a score limit within the type's maximum and
// replaces one above it (compared unsigned) by the default.
TEST_F(MultiplayerPagesTest, ApplyKeepsOrReplacesTheScoreLimit) {
  Adversarial();
  ServerSettings record;
  ServerSettings_SetGameType(&record, 4);
  for (auto [given, kept] : {std::pair{150, 150}, {300, 100}, {-1, 100}, {200, 200}}) {
    record.ScoreLimit = given;
    ServerSettings_Apply(&record);
    EXPECT_EQ(Edit()->ScoreLimit, kept) << given;
    EXPECT_EQ(ServerSettingsPage_State().gameTypeIndex, 0);
  }
  // A co-op record in adversarial play takes the index 4.
  ServerSettings_SetGameType(&record, 1);
  ServerSettings_Apply(&record);
  EXPECT_EQ(ServerSettingsPage_State().gameTypeIndex, 4);
}

// With three campaign levels reached, stepping past the last map wraps to
// the first and stepping back from the first wraps to the last.
TEST_F(MultiplayerPagesTest, CoopMapIndexWrapsAtTheLobbyLevelCount) {
  Coop();
  ServerSettings_SetGameType(Edit(), 0);
  ServerSettingsPageState& s = ServerSettingsPage_State();
  s.previousMapIndex = 2;
  Exec("Frontend.ServerSettings.MapIndex 3");
  EXPECT_EQ(ServerSettingsPage_ApplyIndexChanges(), 0);
  Exec("Frontend.ServerSettings.MapIndex 100");  // the list's step back from 0
  EXPECT_EQ(ServerSettingsPage_ApplyIndexChanges(), 2);
  Exec("Frontend.ServerSettings.MapIndex 1");
  EXPECT_EQ(ServerSettingsPage_ApplyIndexChanges(), 1);
  // Nothing changed: nothing moves.
  s.mapIndex = 7;
  EXPECT_EQ(ServerSettingsPage_ApplyIndexChanges(), 7);
}

// Creation keeps "NoCross" only for the types that allow it, refuses a
// slow connection with the popup, and copies the edits into the live
// record.
TEST_F(MultiplayerPagesTest, CreateAppliesTheNoCrossRuleAndTheBandwidthCheck) {
  Adversarial();
  for (auto [type, kept] : {std::pair{5, false}, {4, true}, {6, true}, {13, false}}) {
    ServerSettings_SetGameType(Edit(), type);
    Edit()->NoCross = true;
    EXPECT_TRUE(Exec("Frontend.ServerSettings.Create").result);
    EXPECT_EQ(ServerSettings_Active()->NoCross, kept) << type;
    EXPECT_EQ(Answer("Frontend.ServerSettings.IsNoCrossAllowed"), kept ? "1" : "0");
  }
  EXPECT_EQ(lobby.created, 4);
  net.bandwidth = 10, net.minimum = 64;
  Edit()->MaxPlayers = 9;
  Exec("Frontend.ServerSettings.Create");
  EXPECT_EQ(world.text, kServerSettingsBandwidthText);
  EXPECT_EQ(lobby.created, 4);
  EXPECT_NE(ServerSettings_Active()->MaxPlayers, 9);
}

// Names and passwords are stored as their first 127 characters; the
// password's variable, command and text box never show it.
TEST_F(MultiplayerPagesTest, LobbyTextsAreCutAndThePasswordStaysSecret) {
  MessageBox_RegisterConsole();
  const std::string name(200, 'n');
  const std::u16string wide = Wide(name);
  ConsoleCommand* accept = Console_FindCommand(u"Frontend.ServerSettings.AcceptLobbyName");
  ASSERT_NE(accept, nullptr);
  EXPECT_TRUE(accept->Execute(wide.c_str(), false));
  EXPECT_EQ(Narrow(Edit()->LobbyName), name.substr(0, 127));
  Ran set = Exec("Frontend.ServerSettings.AcceptLobbyPassword hunter2", 1, 1);
  EXPECT_EQ(Narrow(Edit()->LobbyPassword), "hunter2");
  Ran typed = Exec("GUIMenu.Messagebox.TextInput hunter3", 1, 1);
  Ran shown = Exec("Frontend.ServerSettings.LobbyPassword", 1, 1);
  for (const Ran* r : {&set, &typed, &shown})
    for (const std::string& line : r->lines) EXPECT_EQ(line.find("hunter"), std::string::npos) << line;
  EXPECT_EQ(shown.Text(), "Frontend.ServerSettings.LobbyPassword: (set)");
  EXPECT_EQ(set.lines.front(), "> Frontend.ServerSettings.AcceptLobbyPassword ****");
  for (uint32_t i = 0; i < Console_HistoryCount(); ++i)
    EXPECT_EQ(Narrow(Console_HistoryLine(i)).find("hunter"), std::string::npos);
  MessageBox_UnregisterConsole();
}

// The lists: co-op play names types 0..3, adversarial play rows 0..9
// without row 7; single-player mode names none.
TEST_F(MultiplayerPagesTest, GameTypeListRows) {
  Adversarial();
  EXPECT_FALSE(Exec("Frontend.ServerSettings.PopulateGameTypeList 7").result);
  EXPECT_TRUE(Exec("Frontend.ServerSettings.PopulateGameTypeList 8").result);  // 1CTF's literal name
  EXPECT_EQ(Answer("Frontend.ServerSettings.PopulateGameTypeList 8"), "Attack - Defend");
  EXPECT_FALSE(Exec("Frontend.ServerSettings.PopulateGameTypeList 10").result);
  Coop();
  EXPECT_TRUE(Exec("Frontend.ServerSettings.PopulateGameTypeList 3").result);
  EXPECT_FALSE(Exec("Frontend.ServerSettings.PopulateGameTypeList 4").result);
  GameType_SetSinglePlayer(true);
  EXPECT_FALSE(Exec("Frontend.ServerSettings.PopulateGameTypeList 0").result);
}

// ---------------------------------------------------------------- browser

// The same key toggles the direction, another starts ascending; each key
// orders by its field.
TEST_F(MultiplayerPagesTest, SortKeysAndDirections) {
  std::vector<LobbySearchResult> results = {Result("bravo", 6, 90, 5), Result("Alpha", 9, 30, 1),
                                            Result("charlie", 4, -2, 3)};
  results[0].optionBits = 2;
  BrowserWith(results);
  const auto order = [this] {
    std::string s;
    for (uint32_t row = 0; row < 3; ++row) s += char(Narrow(ServerBrowser_GetResult(row)->lobbyName)[0]);
    return s;
  };
  Exec("Frontend.Browse.SortServerName");
  EXPECT_EQ(order(), "Abc");
  Exec("Frontend.Browse.SortServerName");
  EXPECT_EQ(order(), "cbA");
  Exec("Frontend.Browse.SortLatency");  // another key: ascending, unmeasured first
  EXPECT_EQ(order(), "cAb");
  Exec("Frontend.Browse.SortGametype");
  EXPECT_EQ(order(), "cbA");
  Exec("Frontend.Browse.SortPlayers");
  EXPECT_EQ(order(), "Acb");
  Exec("Frontend.Browse.SortProgress");
  EXPECT_EQ(order()[2], 'b');
  // An order entry past the count shows result 0.
  net.LobbySearch_Slots()->order[1] = 400;
  EXPECT_EQ(ServerBrowser_GetResult(1), &net.results[0]);
}

// The bars a ping earns fill 200 ms apart from the stamp; unstamped rows
// walk one bar and take their stamp when the walk is at bar 0.
TEST_F(MultiplayerPagesTest, PingBarsOnAFakeClock) {
  BrowserWith({Result("a", 4, 399), Result("b", 4, 400), Result("c", 4, 39), Result("d", 4, 20), Result("e", 4, -2)});
  net.results[3].excluded = 1;
  const auto bars = [](uint32_t row) {
    int lit = 0;
    for (uint32_t bar = 0; bar < 5; ++bar) lit += ServerBrowser_IsPingBarLit(row, bar);
    return lit;
  };
  // The walk: at t = now / 200 = 6 one bar is lit and no row is stamped;
  // at t = 5 the walk is at bar 0 and every known ping takes its stamp.
  g_now = 1200;
  EXPECT_EQ(bars(0), 1);
  EXPECT_TRUE(ServerBrowser_IsPingBarLit(0, 1));
  g_now = 1000;
  for (uint32_t row = 0; row < 4; ++row) EXPECT_FALSE(ServerBrowser_IsPingBarLit(row, 0));
  EXPECT_TRUE(ServerBrowser_IsPingBarLit(4, 0));
  EXPECT_EQ(ServerBrowser_State().pingStamps[0], 1000u);
  EXPECT_EQ(ServerBrowser_State().pingStamps[4], 0u);  // unmeasured: still walking
  g_now = 1001;
  EXPECT_EQ(bars(2), 1);
  g_now = 1201;
  EXPECT_EQ(bars(2), 2);
  g_now = 2000;
  EXPECT_EQ(bars(0), 2);
  EXPECT_EQ(bars(1), 1);
  EXPECT_EQ(bars(2), 5);
  EXPECT_EQ(bars(3), 0);
  EXPECT_EQ(Answer("Frontend.Browse.Pop.PingRange 0"), "0.400000");
  EXPECT_EQ(Answer("Frontend.Browse.Pop.PingRange 3"), "0.000000");
  EXPECT_EQ(Answer("Frontend.Browse.Vis.PingB 0"), "1");
  EXPECT_EQ(Answer("Frontend.Browse.Vis.PingC 0"), "0");
  EXPECT_EQ(Answer("Frontend.Browse.Pop.PingActual 0"), "399");
  EXPECT_EQ(Answer("Frontend.Browse.Pop.PingActual 4"), " ");
  EXPECT_FALSE(Exec("Frontend.Browse.Pop.PingRange 9").result);
}

// Row texts and the update gate.
TEST_F(MultiplayerPagesTest, RowTextsAndTheUpdateGate) {
  BrowserWith({Result(std::string(60, 'x').c_str(), 5, 50, 3, 12), Result("coop", 2, 50)});
  EXPECT_EQ(Answer("Frontend.Browse.Pop.Desc 0"), std::string(39, 'x'));
  EXPECT_EQ(Answer("Frontend.Browse.Pop.GameType 0"), "DM");
  EXPECT_EQ(Answer("Frontend.Browse.Vis.NumPlayers 0"), "3/12");
  EXPECT_FALSE(Exec("Frontend.Browse.Vis.NumPlayers 1").result);
  EXPECT_EQ(Answer("Frontend.Browse.Pop.PingActual 1"), " ");
  EXPECT_FALSE(Exec("Frontend.Browse.Pop.Desc 2").result);
  EXPECT_EQ(Answer("Frontend.Browse.ServerListAllowUpdate"), "1");
  g_now += 30;
  EXPECT_EQ(Answer("Frontend.Browse.ServerListAllowUpdate"), "0");
  g_now += 1;
  EXPECT_EQ(Answer("Frontend.Browse.ServerListAllowUpdate"), "1");
}

// A refresh is refused before Init, for help, in ranked play, without the
// lobby system and while a search runs; otherwise it starts one with the
// server kinds of the filters.
TEST_F(MultiplayerPagesTest, RefreshRefusalsAndTheKindMask) {
  EXPECT_TRUE(ServerBrowser_Refresh(false));  // not initialised
  EXPECT_TRUE(net.log.empty());
  BrowserWith({});
  EXPECT_TRUE(ServerBrowser_Refresh(true));
  bool ranked = true;
  Console_RegisterVariable(u"Network.Lobby.UseRankedMatch", kConsoleVarBool, ConsoleVarDesc_Bool(&ranked));
  Exec("Frontend.Browse.Refresh");
  ranked = false;
  net.lobbySystem = false;
  Exec("Frontend.Browse.Refresh");
  EXPECT_TRUE(net.log.empty());
  net.lobbySystem = true;
  Exec("Frontend.Lobby.Filter.ShowPlayerHosted 0");
  ServerBrowser_State().selectedRow = 3;
  EXPECT_EQ(Answer("Frontend.Browse.CanRefresh"), "1");
  Exec("Frontend.Browse.Refresh");
  EXPECT_EQ(net.log, (std::vector<std::string>{"cancel", "start 0"}));
  EXPECT_EQ(net.LobbySearch_Slots()->kindMask, 6u);
  EXPECT_EQ(net.LobbySearch_Slots()->filter, &LobbyFilter_Matches);
  EXPECT_EQ(ServerBrowser_State().selectedRow, 0);
  EXPECT_EQ(Answer("Frontend.Browse.IsRefreshing"), "1");
  EXPECT_EQ(Answer("Frontend.Browse.CanRefresh"), "0");
  Exec("Frontend.Browse.Refresh");  // searching
  EXPECT_EQ(net.log.size(), 2u);
  Exec("Frontend.Browse.CancelRefresh");
  EXPECT_EQ(net.LobbySearch_Slots()->state, 0);
  EXPECT_EQ(Answer("Frontend.Browse.NoResults"), "1");
}

// A passworded lobby: JoinLobby opens the prompt, its confirmation takes
// the typed text, the next update joins with it, and neither password stays
// behind; the vote state is reset for the new game.
TEST_F(MultiplayerPagesTest, PasswordJoinSpansTwoFrames) {
  MessageBox_RegisterConsole();
  BrowserWith({Result("open", 4, 30), Result("locked", 4, 30)});
  net.results[1].hasPassword = 1;
  Exec("Frontend.Browse.SelectedGame 1");
  Exec("Frontend.Browse.JoinLobby");
  EXPECT_EQ(world.text, kServerBrowserPasswordText);
  EXPECT_EQ(world.style, 0x24u);
  ASSERT_NE(world.yes, nullptr);
  EXPECT_TRUE(net.log.empty());
  Exec("GUIMenu.Messagebox.TextInput secret9");
  world.yes();
  EXPECT_STREQ(Narrow(MessageBox_Variables().textInput).c_str(), "");
  EXPECT_TRUE(net.log.empty());
  Exec("Frontend.Browse.Update");
  EXPECT_EQ(net.log, (std::vector<std::string>{"join 1"}));
  EXPECT_EQ(net.passwordAtJoin, "secret9");
  EXPECT_EQ(mp.votesReset, 1);
  const LobbyJoinTexts& join = net.LobbySearch_Slots()->join;
  EXPECT_EQ(Narrow(join.joinPassword), "");
  EXPECT_EQ(Narrow(join.typedPassword), "");
  EXPECT_EQ(Narrow(join.joinedName), "locked");
  // An open lobby joins at once.
  Exec("Frontend.Browse.SelectedGame 0");
  Exec("Frontend.Browse.JoinLobby");
  EXPECT_EQ(net.log.back(), "join 0");
  MessageBox_UnregisterConsole();
}

// A negative selected row selects nothing.
TEST_F(MultiplayerPagesTest, NegativeSelectedRowSelectsNothing) {
  BrowserWith({Result("only", 4, 30)});
  net.results[0].timeLimitMins = 15;
  EXPECT_EQ(Answer("Frontend.Browse.Pop.Selected.TimeLimit"), "15");
  Exec("Frontend.Browse.SelectedGame -1");
  EXPECT_EQ(ServerBrowser_State().selectedRow, -1);
  EXPECT_FALSE(Exec("Frontend.Browse.Vis.Selected").result);
  EXPECT_FALSE(Exec("Frontend.Browse.Pop.Selected.TimeLimit").result);
  Exec("Frontend.Browse.JoinLobby");
  Exec("Frontend.Browse.DoListAction");
  EXPECT_TRUE(net.log.empty());
  Exec("Frontend.Browse.SelectedGame -2147483648");
  EXPECT_FALSE(Exec("Frontend.Browse.Vis.Selected.IsDedicated").result);
}

// ---------------------------------------------------------------- filters

TEST_F(MultiplayerPagesTest, FilterMatchTable) {
  LobbySearchResult base = Result("r", 4, 30, 3, 8);
  struct Case {
    const char* setting;  // a console line, or empty
    LobbySearchResult result;
    bool matches;
  };
  LobbySearchResult full = base, empty = base, locked = base, coop = base, closed = base, drop = base, windy = base;
  full.currentPlayers = 8;
  empty.currentPlayers = 0;
  locked.hasPassword = 1;
  coop.gameType = 3;
  closed.maxPlayers = 0;
  closed.currentPlayers = 0;
  drop.optionBits = 1u << 15;
  windy.windStrength = 2;
  const Case cases[] = {
      {"", base, true},
      {"", coop, false},
      {"", closed, false},
      {"Frontend.Lobby.Filter.ShowFull 0", full, false},
      {"Frontend.Lobby.Filter.ShowEmpty 0", empty, false},
      {"Frontend.Lobby.Filter.ShowPassworded 0", locked, false},
      {"Frontend.Lobby.Filter.Mode.TDM 0", base, false},
      {"Frontend.Lobby.Filter.Mode.DM 0", base, true},
      {"Frontend.Lobby.Filter.BulletDrop 2", drop, false},
      {"Frontend.Lobby.Filter.BulletDrop 2", base, true},
      {"Frontend.Lobby.Filter.BulletDrop 1", base, false},
      {"Frontend.Lobby.Filter.BulletDrop 1", drop, true},
      {"Frontend.Lobby.Filter.Items 1", base, true},
      {"Frontend.Lobby.Filter.Items 2", base, true},
      {"Frontend.Lobby.Filter.Wind 1", windy, true},
      {"Frontend.Lobby.Filter.Wind 2", windy, false},
      {"Frontend.Lobby.Filter.Wind 1", base, false},
  };
  for (const Case& c : cases) {
    LobbyFilter_SetDefaults(LobbyFilter_Live());
    if (c.setting[0]) Exec(c.setting);
    EXPECT_EQ(LobbyFilter_Matches(&c.result), c.matches) << c.setting;
  }
  // Each word tests its own bit.
  const int32_t bits[23] = {18, 24, 20, 22, 17, 25, 14, 8, 9, -1, 23, 5, 4, 16, 15, -2, 21, 26, 27, 10, 12, 11, 13};
  for (uint32_t w = 0; w < 23; ++w) {
    if (bits[w] < 0) continue;
    LobbyFilter_SetDefaults(LobbyFilter_Live());
    LobbyFilter_Live()->words[w] = 1;
    LobbySearchResult on = base;
    on.optionBits = 1u << bits[w];
    EXPECT_TRUE(LobbyFilter_Matches(&on)) << w;
    EXPECT_FALSE(LobbyFilter_Matches(&base)) << w;
  }
  // Filters off: only the set-aside rules count.
  LobbyFilter_SetDefaults(LobbyFilter_Live());
  Exec("Frontend.Lobby.Filter.UseGameFilters 0");
  Exec("Frontend.Lobby.Filter.Mode.TDM 0");
  Exec("Frontend.Lobby.Filter.BulletDrop 1");
  EXPECT_TRUE(LobbyFilter_Matches(&base));
  EXPECT_FALSE(LobbyFilter_Matches(&coop));
}

// Switching one server kind off while the other is off is undone on the
// next update; reset keeps the passworded switch; cancel restores the
// record as it was when editing began.
TEST_F(MultiplayerPagesTest, ServerKindRuleResetAndCancel) {
  LobbyFilterRecord* f = LobbyFilter_Live();
  Exec("Frontend.Lobby.Filter.ShowPlayerHosted 0");
  ServerBrowser_UpdateFilters();
  Exec("Frontend.Lobby.Filter.ShowDedicated 0");
  ServerBrowser_UpdateFilters();
  EXPECT_TRUE(f->switches[0]);
  EXPECT_FALSE(f->switches[1]);
  Exec("Frontend.Lobby.Filter.ShowPlayerHosted 1");
  ServerBrowser_UpdateFilters();
  Exec("Frontend.Lobby.Filter.ShowDedicated 0");
  ServerBrowser_UpdateFilters();
  Exec("Frontend.Lobby.Filter.ShowPlayerHosted 0");
  ServerBrowser_UpdateFilters();
  EXPECT_TRUE(f->switches[1]);
  EXPECT_FALSE(f->switches[0]);

  Exec("Frontend.Lobby.Filter.ShowPassworded 0");
  Exec("Frontend.Lobby.Filter.Tagging 2");
  Exec("Frontend.Lobby.FiltersReset");
  EXPECT_FALSE(f->switches[4]);
  EXPECT_TRUE(f->switches[0]);
  EXPECT_EQ(f->words[1], 0);
  Exec("Frontend.Lobby.FilterBeginEditing");
  const LobbyFilterRecord before = *f;
  Exec("Frontend.Lobby.Filter.TNT 1");
  Exec("Frontend.Lobby.Filter.Mode.RVM 0");
  Exec("Frontend.Lobby.FiltersCancel");
  EXPECT_EQ(std::memcmp(&before, f, sizeof before), 0);
}

// The profile block: version 4 round trips; older versions are consumed
// whole and leave the defaults; a newer one stops after its version; wrong
// counts and cut blocks end with the defaults, never past the block.
TEST_F(MultiplayerPagesTest, ProfileBlockVersions) {
  const auto block = [](const std::vector<uint32_t>& words, const std::vector<uint8_t>& tail = {}) {
    std::vector<uint8_t> b;
    for (uint32_t w : words)
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  const auto read = [](const std::vector<uint8_t>& data, LobbyFilterRecord* record) {
    MemReadStream s(data.data(), uint32_t(data.size()));
    LobbyFilter_Read(record, &s);
    return uint32_t(ChunkReader_BytesAvailable(&s));
  };
  LobbyFilterRecord written;
  LobbyFilter_SetDefaults(&written);
  written.switches[4] = false;
  written.words[14] = 2;
  {
    MemReadStream* w = MemReadStream_Create(64, true);
    ASSERT_NE(w, nullptr);
    LobbyFilter_Write(&written, w);
    std::vector<uint8_t> data(w->data, w->data + w->position);
    delete w;
    EXPECT_EQ(data.size(), 4u + 4 + 16 + 4 + 92);
    LobbyFilterRecord back;
    LobbyFilter_SetDefaults(&back);
    back.words[0] = 1;
    EXPECT_EQ(read(data, &back), 0u);
    EXPECT_EQ(std::memcmp(&back, &written, sizeof back), 0);
    // Cut anywhere: the defaults, and nothing read past the end.
    for (size_t cut = 0; cut < data.size(); cut += 7) {
      std::vector<uint8_t> part(data.begin(), data.begin() + cut);
      LobbyFilterRecord r = written;
      EXPECT_LT(read(part, &r), 4u);
      EXPECT_TRUE(r.switches[4]) << cut;
    }
  }
  // A word outside 0..2 reads as 0 ("any"), never as a value the variable
  // refuses.
  {
    std::vector<uint8_t> data = block({4, 16});
    data.insert(data.end(), 16, 1);
    std::vector<uint8_t> tail = block({23, 7, 2});
    tail.resize(tail.size() + 21 * 4, 0);
    data.insert(data.end(), tail.begin(), tail.end());
    LobbyFilterRecord r = written;
    EXPECT_EQ(read(data, &r), 0u);
    EXPECT_EQ(r.words[0], 0);
    EXPECT_EQ(r.words[1], 2);
  }
  struct Old {
    uint32_t version, switches, words;
  };
  for (const Old& o : {Old{0, 10, 15}, Old{1, 10, 17}, Old{2, 10, 18}, Old{3, 15, 22}}) {
    std::vector<uint8_t> data = block({o.version});
    data.insert(data.end(), o.switches, 0);
    data.insert(data.end(), size_t(o.words) * 4, 1);
    data.push_back(0xEE);  // the next field of the profile
    LobbyFilterRecord r = written;
    EXPECT_EQ(read(data, &r), 1u) << o.version;
    EXPECT_TRUE(r.switches[4]);
    EXPECT_EQ(r.words[14], 0);
  }
  LobbyFilterRecord r = written;
  EXPECT_EQ(read(block({5, 16}), &r), 4u);
  EXPECT_EQ(std::memcmp(&r, &written, sizeof r), 0);
  // A switch count other than 16 is skipped and the words still read, but
  // the record ends at the defaults.
  r = written;
  std::vector<uint8_t> wrong = block({4, 3}, {0, 0, 0});
  std::vector<uint8_t> words = block({23});
  words.resize(words.size() + 92, 0);
  wrong.insert(wrong.end(), words.begin(), words.end());
  EXPECT_EQ(read(wrong, &r), 0u);
  EXPECT_TRUE(r.switches[4]);
  // Counts larger than what is left.
  for (const std::vector<uint8_t>& data :
       {block({4, 0xFFFFFFF0u}), block({4, 16}, std::vector<uint8_t>(16, 1)), block({4, 16, 0, 0, 0, 0, 0x40000000u})}) {
    r = written;
    EXPECT_EQ(read(data, &r), 0u);
    EXPECT_TRUE(r.switches[4]);
    EXPECT_EQ(r.words[14], 0);
  }
  // The null front end's block (a count of 0) reads as version 0.
  r = written;
  EXPECT_EQ(read(block({0}), &r), 0u);
  EXPECT_TRUE(r.switches[4]);
}

}  // namespace
