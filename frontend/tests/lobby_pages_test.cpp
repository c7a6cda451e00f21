// The lobby pages and the multiplayer root, driven through their console
// names over a lobby double: the link commands, quick match, the tuning,
// the player lists' rows, readiness and the host's countdown on a fake
// clock, lobby creation and the search filters.
#include <gtest/gtest.h>

#include "animation/services/net_link_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "animation/services/lobby_quick_match.h"
#include "animation/services/net_service.h"
#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "frontend/controller/front_end_world.h"
#include "frontend/controller/frontend_answers.h"
#include "frontend/lobby/lobby_game_data.h"
#include "frontend/lobby/lobby_menus.h"
#include "frontend/multiplayer/lobby_menus_hooks.h"
#include "frontend/multiplayer/multiplayer_root.h"
#include "frontend/multiplayer/server_browser.h"
#include "frontend/multiplayer/server_settings_page.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/levels/level_desc.h"
#include "game/flow/levels/level_lists.h"
#include "game/flow/player_queries.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/multiplayer/base/server_settings.h"
#include "physics/characters/character_services.h"
#include "resources/blueprint.h"
#include "resources/text/text_table.h"
#include "resources/tests/model_test_support.h"
#include "tools/blueprint_writer.h"
#include "tools/testsupport/test_roots.h"

namespace lobby_pages_test {

// Each unit is cut down to one byte, which is exact for the plain ASCII texts used here. A null
// text gives an empty string.
std::string Narrow(const char16_t* text) {
  std::string s;
  for (const char16_t* p = text; p && *p; ++p) s.push_back(char(*p));
  return s;
}
// Copies byte by byte without decoding, so command lines must stay plain ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

struct Ran {
  bool result = false;
  std::vector<std::string> lines;
  std::string Text() const { return lines.empty() ? std::string("<none>") : lines.back(); }
  std::string All() const {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
  }
};
// Runs the line through the real console. The print callback captures nothing and so converts to a
// plain function pointer; it reaches the record through the context pointer. The result byte
// starts at 0 and counts as a failure unless the console sets it.
Ran Exec(const std::string& line) {
  Ran r;
  uint8_t ok = 0;
  const std::u16string wide = Wide(line);
  Console_Execute(
      wide.c_str(), 0, 0, &ok,
      [](const char16_t* text, void* context) {
        static_cast<Ran*>(context)->lines.push_back(Narrow(text ? text : u""));
      },
      kConsoleSourceProgram, &r);
  r.result = ok != 0;
  return r;
}

// Copies at most kLobbyViewNameLength - 1 characters, so the terminator written after the loop
// still fits into the array.
void SetName(char16_t* out, const char* name) {
  uint32_t i = 0;
  for (; name[i] && i + 1 < kLobbyViewNameLength; ++i) out[i] = char16_t(name[i]);
  out[i] = 0;
}

// The lobby, the link and their data as plain fields that a test sets before it runs a command.
// Calls that would change something outside are written to log as short texts, and tests compare
// these exactly, so a changed wording here changes the expectations below.
class LobbyNet : public NetService {
 public:
  LobbyView lobby;
  // present decides whether there is a lobby at all: without it Lobby_Read fails and the team
  // count is 0. host is independent of the lobby's hostMemberId, so a test that needs both to
  // agree must set both.
  bool present = false, host = false, system = true, canStart = true, platform = true;
  int32_t state = 2, status = 0, level = 0;
  bool basicFlags = false;
  std::vector<std::string> log;
  uint8_t block[28] = {};
  bool haveBlock = false;

  bool LobbyActive() override { return system; }
  bool LobbyExists() override { return present; }
  int32_t LobbyState() override { return state; }
  bool Lobby_IsHost() override { return host; }
  bool Lobby_Read(LobbyView* out) override {
    if (!present) return false;
    *out = lobby;
    return true;
  }
  bool Lobby_CanStartGame() override { return canStart; }
  void Lobby_StartGame() override { log.push_back("start"); }
  void Lobby_SetTeamName(uint32_t team, const char16_t*) override { log.push_back("team name " + std::to_string(team)); }
  uint32_t Lobby_TeamCount() override { return present ? lobby.teamCount : 0; }
  void Lobby_Create(uint32_t maxPlayers, uint32_t privateSlots, uint32_t teams, const uint8_t*,
                    const uint8_t*) override {
    log.push_back("create " + std::to_string(maxPlayers) + " " + std::to_string(privateSlots) + " " +
                  std::to_string(teams));
  }
  void Lobby_SetDescription(const char16_t* text) override { log.push_back("description " + Narrow(text)); }
  void StoreLobby_SetDescription(const char16_t* text) override { log.push_back("store " + Narrow(text)); }
  void Lobby_Leave(int32_t reason) override { log.push_back("leave " + std::to_string(reason)); }
  int32_t NetLink_Status() override { return status; }
  int32_t NetLink_Level() override { return level; }
  bool NetLink_BasicLinkFlags() override { return basicFlags; }
  bool NetLink_Connect(int32_t type) override {
    log.push_back("connect " + std::to_string(type));
    return true;
  }
  void NetLink_DropWithError(int32_t code, bool keep) override {
    log.push_back("drop " + std::to_string(code) + (keep ? " keep" : ""));
  }
  bool NetPlatform_Active() override { return platform; }
  uint32_t NetPlatform_Kind() override { return kind; }
  // Reads back the block that was last stored and fails until one has been, so a test sees the
  // same 28 bytes the pages sent.
  bool LobbyReadStateBlock(uint8_t* out) override {
    if (!haveBlock) return false;
    std::memcpy(out, block, 28);
    return true;
  }
  void LobbyStoreStateBlock(const uint8_t* in) override {
    std::memcpy(block, in, 28);
    haveBlock = true;
    log.push_back("send");
  }
  uint32_t kind = 0x12345678u;
  int32_t linkType = 0;
  uint32_t measured = 0, errorBits = 0;
  uint32_t MeasuredBandwidth() override { return measured; }
  uint32_t MinimumHostBandwidth() override { return 128000; }
  uint32_t NetLink_ErrorBits() override { return errorBits; }
  void Network_Shutdown() override { log.push_back("network down"); }
  int32_t NetLink_Type() override { return linkType; }
  // Besides logging, the flag is changed in the lobby itself, so the next read sees the member as
  // muted. An index past the member count is logged but touches no member.
  void LobbyMember_SetMuted(uint32_t index, bool muted) override {
    log.push_back((muted ? "mute " : "unmute ") + std::to_string(index));
    if (index < lobby.memberCount)
      lobby.members[index].flags = uint8_t(muted ? lobby.members[index].flags | kLobbyMemberMuted
                                                 : lobby.members[index].flags & ~kLobbyMemberMuted);
  }
  void Lobby_RemovePlayer(uint32_t index) override { log.push_back("remove " + std::to_string(index)); }
  void NetGame_KickPlayer(uint32_t playerId, int32_t reason) override {
    log.push_back("kick " + std::to_string(playerId) + " " + std::to_string(reason));
  }
  std::vector<std::vector<uint8_t>> customData;
  // The bytes are copied because the caller's buffer need not live longer than the call.
  void LobbyPlayer_SetCustomData(uint32_t playerId, const uint8_t* data) override {
    log.push_back("custom " + std::to_string(playerId));
    customData.emplace_back(data, data + kLobbyMemberDataSize);
  }
  uint8_t gameData[52] = {};
  bool haveGameData = false;
  std::vector<float> sent14;
  // A store sets both the bytes and haveGameData. A test can also fill gameData by hand, but must
  // then set the flag as well or the read fails.
  bool Lobby_ReadGameData(uint8_t* out) override {
    if (!haveGameData) return false;
    std::memcpy(out, gameData, 52);
    return true;
  }
  void Lobby_StoreGameData(const uint8_t* in) override {
    std::memcpy(gameData, in, 52);
    haveGameData = true;
    log.push_back("store game data");
  }
  // Each send adds one entry, so the size of sent14 tells how many messages went out. The seconds
  // are taken over for type 14 with a body of 4 bytes; another type or size adds 0.
  void Lobby_SendData(uint32_t type, const void* data, uint32_t size) override {
    float v = 0.0f;
    if (type == 14 && size == 4) std::memcpy(&v, data, 4);
    sent14.push_back(v);
  }

  uint8_t flagsByte = 0;
  int32_t joinInProgressByte = -1;
  uint32_t connectionCheck = 0;
  uint8_t Lobby_FlagsByte() override { return flagsByte; }
  // The other seven bits stay: 0x83 becomes 0x03.
  void Lobby_ClearFlagsBit7() override {
    flagsByte = uint8_t(flagsByte & 0x7F);
    log.push_back("clear bit 7");
  }
  int32_t Lobby_JoinInProgressByte() override { return joinInProgressByte; }
  void Lobby_JoinInProgressChanged(bool allowed) override { log.push_back(std::string("join in progress ") + (allowed ? "1" : "0")); }
  uint32_t LobbyMember_ConnectionCheck(uint32_t) override { return connectionCheck; }
  void LobbyPlayer_SetTeamById(uint32_t playerId, uint8_t team) override {
    log.push_back("team " + std::to_string(playerId) + " " + std::to_string(team));
  }

  // Members 0..count-1 in team (i % teams), the first local.
  void Fill(uint32_t count, uint32_t maxPlayers, uint32_t teams) {
    present = true;
    // The lobby is built from an empty one, so nothing a previous Fill or test step wrote into a
    // member or a team survives.
    lobby = LobbyView{};
    lobby.memberCount = count;
    lobby.maxPlayers = uint8_t(maxPlayers);
    lobby.teamCount = uint8_t(teams);
    // This is the member id of member 0, who is also the local one. Whether this machine acts as
    // the host is set apart from it, through the host field.
    lobby.hostMemberId = 100;
    for (uint32_t i = 0; i < count; ++i) {
      LobbyMemberView& m = lobby.members[i];
      // The three ids use different ranges, so a mix-up shows in the log: member 2 is member id
      // 102, player id 1002 and platform user 5002.
      m.memberId = 100 + i;
      m.playerId = 1000 + i;
      m.platformUser = 5000 + i;
      SetName(m.name, ("P" + std::to_string(i)).c_str());
      m.flags = i == 0 ? kLobbyMemberLocal : 0;
      m.latency = int16_t(20 + i);
      // Zero teams would divide by zero, so everyone is put on team 0 then. With three members and
      // two teams, team 0 lists members 0 and 2 and team 1 lists member 1.
      const uint32_t team = teams ? i % teams : 0;
      m.team = uint8_t(team);
      LobbyTeamView& t = lobby.teams[team];
      t.members[t.count++] = uint8_t(i);
    }
    for (uint32_t t = 0; t < kLobbyViewTeams; ++t) SetName(lobby.teams[t].name, ("T" + std::to_string(t)).c_str());
  }
  // Makes the first count members ready. The local member's readiness lives in the lobby system's
  // record and the others' in the lobby: Ready(5) sets localReady and members 1 to 4. Call it
  // after Fill, which clears the members.
  void Ready(uint32_t count) {
    LobbySystem_Record()->localReady = count > 0;
    for (uint32_t i = 1; i < lobby.memberCount; ++i) lobby.members[i].ready = i < count ? 1 : 0;
  }
};

// The front end around the pages: popups, open pages, profile saves and the network game. Popups
// are logged with their text key in hex and their style, because the tests expect them in that
// form.
class PageWorld : public FrontendAnswers {
 public:
  std::vector<std::string> log;
  std::set<uint32_t> open;
  bool multiplayerFrontEnd = false;
  void FrontEndPopup_Open(uint32_t text, uint32_t, int32_t, void (*)(), void (*)(), uint32_t style) override {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "popup %08X %u", text, style);
    log.push_back(buffer);
  }
  // Only the pages a test puts into open count as open, and closing one removes it, so the set
  // left at the end shows which pages survived.
  bool GUIMenu_IsPageOpen(uint32_t id) override { return open.count(id) != 0; }
  void GUIMenu_ClosePage(uint32_t id, bool) override {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "close %08X", id);
    log.push_back(buffer);
    open.erase(id);
  }
  void GameSettings_SetMultiplayerFrontEnd() override { multiplayerFrontEnd = true; }
  void ProfileOp_RequestSave() override { log.push_back("profile"); }
  bool netGame = false;
  int32_t disconnect = 0;
  bool NetGame_Exists() override { return netGame; }
  void NetGame_End() override {
    log.push_back("end net game");
    netGame = false;
  }
  // Creating and ending change netGame as well as the log, so code that asks NetGame_Exists later
  // in the same call gets the new answer.
  void NetGame_Create() override {
    log.push_back("net game");
    netGame = true;
  }
  int32_t Game_DisconnectReason() override { return disconnect; }
};

// Time stands still unless a test moves it. It starts at 100 and not at 0 because a start time of
// 0 means that no countdown runs, and times set relative to the clock must not fall on that value.
float g_clock = 100.0f;
float FakeClock() { return g_clock; }

// Runs the pages over the two doubles and the fake clock. The pages, the settings and the console
// registry are global, so SetUp notes what is there and TearDown removes what was added and
// restores the rest.
class LobbyPagesTest : public ::testing::Test {
 protected:
  LobbyNet net;
  PageWorld world;
  GameMultiplayerAnswers mp;
  std::set<std::u16string> commands, variables;
  ServerSettings savedFrontend, savedActive;
  ProfileDifficulty savedCoopDifficulty = {};

  void SetUp() override {
    savedCoopDifficulty = Profile_Get().progress.coopDifficulty;
    // The names must be collected before the pages register theirs: TearDown treats every name
    // that is not in these sets as added by the test.
    for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next) commands.insert(c->name);
    for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next) variables.insert(v->name);
    ServerSettings_Copy(&savedFrontend, ServerSettings_Frontend());
    ServerSettings_Copy(&savedActive, ServerSettings_Active());
    // The active settings' game type is saved by an assignment of its own beside the copy, and
    // TearDown puts it back through the setter after copying.
    savedActive.GameType = ServerSettings_Active()->GameType;
    NetService_Install(&net);
    GameMultiplayerAnswers_Install(&mp);
    FrontendAnswers_Install(&world);
    g_clock = 100.0f;
    // The clock is in place before the pages register and run, so no time of theirs comes from
    // another clock.
    LobbyMenus_SetClock(&FakeClock);
    LobbyMenus_Register();
    FrontendMP_Register();
    QuickMatch_Register();
    SearchingGame_Register();
    GameType_SetSinglePlayer(false);
    GameType_SetFrontEndAdversarial(false);
  }
  void TearDown() override {
    // The names are gathered first and unregistered afterwards, because unregistering changes the
    // very lists these loops walk. This also catches commands that a single test or a derived
    // fixture registers.
    std::vector<std::u16string> newCommands, newVariables;
    for (ConsoleCommand* c = Console_FirstCommand(); c; c = c->next)
      if (!commands.count(c->name)) newCommands.push_back(c->name);
    for (ConsoleVariable* v = Console_FirstVariable(); v; v = v->next)
      if (!variables.count(v->name)) newVariables.push_back(v->name);
    for (const std::u16string& n : newCommands) Console_UnregisterCommand(Console_FindCommand(n.c_str()));
    for (const std::u16string& n : newVariables) Console_UnregisterVariable(n.c_str());
    LobbyMenus_Reset();
    LobbyCollisionTestSwitch_Set(0);
    MultiplayerRoot_Reset();
    LobbyMenus_SetClock(nullptr);
    ServerBrowser_Reset();
    // The page's state is replaced whole by a default one, so a field added to it later is covered
    // as well.
    ServerSettingsPage_State() = ServerSettingsPageState();
    ServerSettings_Copy(ServerSettings_Frontend(), &savedFrontend);
    ServerSettings_Copy(ServerSettings_Active(), &savedActive);
    ServerSettings_SetGameType(ServerSettings_Active(), savedActive.GameType);
    Profile_Get().progress.coopDifficulty = savedCoopDifficulty;
    std::memset(GameFlow_Vars().lobbyBlock, 0, sizeof GameFlow_Vars().lobbyBlock);
    GameFlow_Vars().lobbyBlockDirty = 0;
    // The hooks and services go last, after the resets, which may still call them. The doubles are
    // members of this fixture and must not stay installed once it is destroyed.
    LobbyMenusHooks_Install(nullptr);
    FrontendAnswers_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    NetService_Install(nullptr);
    GameType_Reset();
  }
  static void Adversarial() { GameType_SetFrontEndAdversarial(true); }
  // Goes through the setter and not the field, for the active settings only; the page's own copy
  // keeps its type.
  static void SetType(int32_t type) { ServerSettings_SetGameType(ServerSettings_Active(), type); }
  std::string Answer(const std::string& line) { return Exec(line).Text(); }
};


// ---------------------------------------------------------------- the link

// A valid type always starts the internet link (type 0) unless the link is
// fully up; types above 4, negative ones too, are refused with a line.
TEST_F(LobbyPagesTest, ConnectStartsTheInternetLinkOrRefusesTheType) {
  struct Case {
    const char* line;
    int32_t status, level;
    bool result;
    std::string printed, logged;
  };
  // The rows pair the type with the link's status and level. Types 1 and 4 both log "connect 0",
  // since the type asked for is checked but not passed on. With status 2 and level 1 nothing is
  // started, yet the command succeeds.
  const Case cases[] = {
      {"Corvane.NetLink.Connect 1", 0, 0, true, "<none>", "connect 0"},
      {"Corvane.NetLink.Connect 4", 2, 0, true, "<none>", "connect 0"},
      {"Corvane.NetLink.Connect 1", 2, 1, true, "<none>", ""},
      {"Corvane.NetLink.Connect 5", 0, 0, false, "Invalid NetLink type", ""},
      {"Corvane.NetLink.Connect -1", 0, 0, false, "Invalid NetLink type", ""},
  };
  for (const Case& c : cases) {
    net.log.clear();
    world.multiplayerFrontEnd = false;
    net.status = c.status, net.level = c.level;
    const Ran r = Exec(c.line);
    EXPECT_EQ(r.result, c.result) << c.line;
    EXPECT_EQ(r.Text(), c.printed) << c.line;
    EXPECT_EQ(net.log.empty() ? std::string() : net.log[0], c.logged) << c.line;
    // The multiplayer front end is switched on exactly when the type was accepted, also when the
    // link was already up and no connect was made.
    EXPECT_EQ(world.multiplayerFrontEnd, c.result) << c.line;
  }
}

TEST_F(LobbyPagesTest, IsConnectedFollowsStatusLevelAndBasicLinkFlags) {
  struct Case {
    int32_t status, level;
    bool flags;
    const char* connected;
    const char* full;
  };
  // Status 2 is connected at any level. Status 1 or 5 needs level 1, and status 4 needs level 1
  // and the basic link flags together. The full connection is narrower: only status 2 with level 1
  // has it.
  const Case cases[] = {
      {2, 0, false, "1", "0"}, {2, 1, false, "1", "1"}, {1, 1, false, "1", "0"}, {5, 1, false, "1", "0"},
      {1, 0, false, "0", "0"}, {4, 1, false, "0", "0"}, {4, 1, true, "1", "0"},  {4, 0, true, "0", "0"},
      {0, 0, false, "0", "0"},
  };
  for (const Case& c : cases) {
    net.status = c.status, net.level = c.level, net.basicFlags = c.flags;
    EXPECT_EQ(Answer("Corvane.NetLink.IsConnected"), c.connected) << c.status << "/" << c.level << "/" << c.flags;
    EXPECT_EQ(Answer("Corvane.NetLink.IsConnectedFull"), c.full) << c.status << "/" << c.level;
  }
}

// ---------------------------------------------------------------- quick match

// A new game type always resets the map; past the unlocked campaign levels
// (1 without a profile) the index wraps to 0 after a map, and to the last
// unlocked one from "any map"; a map needs a game type.
TEST_F(LobbyPagesTest, QuickMatchMapIndexResetsAndWraps) {
  MultiplayerRootState& q = MultiplayerRoot_State();
  ASSERT_TRUE(Exec("FrontEnd.QuickMatch.OnInit").result);
  EXPECT_EQ(q.gameType, -1);
  EXPECT_EQ(q.mapFilter, -1);
  // The console's index counts from 1 and keeps 0 for "any", so index 1 gives game type 0 and
  // index 0 gives -1. The variables are only requests; nothing changes before OnUpdate takes them.
  Exec("Frontend.QuickMatch.GameTypeIndex 1");
  Exec("Frontend.QuickMatch.MapIndex 3");
  ASSERT_TRUE(Exec("FrontEnd.QuickMatch.OnUpdate").result);
  EXPECT_EQ(q.gameType, 0);
  EXPECT_EQ(q.mapIndex, 0) << "the type change resets the map in the same update";
  // The current index decides which way a value past the end wraps: 2 becomes 1 when it comes from
  // 0, and becomes 0 when it comes from 1, as the second half of this sequence shows.
  Exec("Frontend.QuickMatch.MapIndex 2");
  Exec("FrontEnd.QuickMatch.OnUpdate");
  EXPECT_EQ(q.mapIndex, 1) << "stepping from any map lands on the last unlocked level";
  EXPECT_EQ(q.mapFilter, 0) << "no level at that position";
  Exec("Frontend.QuickMatch.MapIndex 2");
  Exec("FrontEnd.QuickMatch.OnUpdate");
  EXPECT_EQ(q.mapIndex, 0) << "past the last level after a map: back to any map";
  EXPECT_EQ(q.mapFilter, -1);
  Exec("Frontend.QuickMatch.GameTypeIndex 0");
  Exec("FrontEnd.QuickMatch.OnUpdate");
  Exec("Frontend.QuickMatch.MapIndex 1");
  Exec("FrontEnd.QuickMatch.OnUpdate");
  EXPECT_EQ(q.mapIndex, 0) << "a map needs a game type";
  EXPECT_EQ(q.gameType, -1);
}

TEST_F(LobbyPagesTest, QuickMatchIsCoopOnlyAndTheSearchNeedsAPlatform) {
  Adversarial();
  // An arbitrary mark: OnInit would reset it in co-op, so finding 7 afterwards shows that the
  // adversarial menus skip the set-up while the command still succeeds.
  MultiplayerRoot_State().mapIndex = 7;
  EXPECT_TRUE(Exec("FrontEnd.QuickMatch.OnInit").result);
  EXPECT_EQ(MultiplayerRoot_State().mapIndex, 7);
  GameType_SetFrontEndAdversarial(false);
  net.platform = false;
  // The link is fully up, so the platform is the only reason left for the refusal.
  net.status = 2, net.level = 1;
  EXPECT_FALSE(Exec("FrontEnd.SearchingGame.OnInit").result);
  EXPECT_EQ(net.log, std::vector<std::string>{"drop 512 keep"});
  EXPECT_FALSE(LobbyMenus_State().initialised);
  net.platform = true;
  net.log.clear();
  Exec("Frontend.QuickMatch.GameType 2");
  MultiplayerRoot_State().mapFilter = 0x1234;
  EXPECT_TRUE(Exec("FrontEnd.SearchingGame.OnInit").result);
  EXPECT_TRUE(LobbyMenus_State().initialised);
  // The search takes over the quick match's choice: the game type goes to key 1 and the map filter
  // to key 4.
  EXPECT_EQ(net.LobbySearch_Slots()->keys[1], 2);
  EXPECT_EQ(net.LobbySearch_Slots()->keys[4], 0x1234);
  EXPECT_TRUE(Exec("FrontEnd.SearchingGame.OnBack").result);
  EXPECT_FALSE(LobbyMenus_State().initialised);
}

TEST_F(LobbyPagesTest, GameTypeFilterNamesTheFourCoopKinds) {
  // The names are counted from 1, so 4 is the last kind. Index 5 prints an empty line and fails,
  // which differs from printing nothing.
  EXPECT_EQ(Answer("Frontend.QuickMatch.PopulateGameTypeFilterName 1"), "COOP");
  EXPECT_EQ(Answer("Frontend.QuickMatch.PopulateGameTypeFilterName 4"), "OVRW");
  const Ran past = Exec("Frontend.QuickMatch.PopulateGameTypeFilterName 5");
  EXPECT_FALSE(past.result);
  EXPECT_EQ(past.Text(), "");
}

// ---------------------------------------------------------------- tuning

// Values that fail their test leave the previous value: an interval of 10,
// 600 results, a ping band whose low end is not below its high end. The
// load happens once per run.
TEST_F(LobbyPagesTest, MatchmakingTuningAcceptsOnlyValuesThatPassTheirTest) {
  BlueprintWriterBlueprint group;
  group.key = 0xBDAD96AEu;
  BlueprintWriterProperty& bw = group.properties.emplace_back();
  bw.key = bw.set.key = 0x8AD4C0B1u;
  bw.set.entries.push_back(AttribWriterEntry::Make(0xB0A95B8Eu, AttribWriterValue::Int(64000)));
  BlueprintWriterProperty& mm = group.properties.emplace_back();
  // Good and bad values are mixed in one property, so the test also shows that a refused value
  // does not stop the ones after it from being read.
  mm.key = mm.set.key = 0x8D5C1130u;
  mm.set.entries.push_back(AttribWriterEntry::Make(0xD9E3F52Eu, AttribWriterValue::Float(10.0f)));
  mm.set.entries.push_back(AttribWriterEntry::Make(0x5F88FEC9u, AttribWriterValue::Float(45.0f)));
  mm.set.entries.push_back(AttribWriterEntry::Make(0x2011583Cu, AttribWriterValue::Int(600)));
  mm.set.entries.push_back(AttribWriterEntry::Make(0x2428F791u, AttribWriterValue::Int(100)));
  mm.set.entries.push_back(AttribWriterEntry::Make(0xCC821E43u, AttribWriterValue::Int(300)));
  mm.set.entries.push_back(AttribWriterEntry::Make(0xC4EE1FFCu, AttribWriterValue::Int(200)));
  mm.set.entries.push_back(AttribWriterEntry::Make(0x18213FC1u, AttribWriterValue::Int(7)));
  mm.set.entries.push_back(AttribWriterEntry::Make(0x9FA16232u, AttribWriterValue::Float(1.5f)));
  ChunkBuilder b;
  BlueprintWriter_WriteChunk(b, 3, false, {group});
  ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
  FrontendMP_LoadMatchmakingTuning();
  const MatchmakingTuning& t = *net.Matchmaking_Tuning();
  // The accepted values are 64000, 45, 100 and 7, the last of them turned from seconds into 7000
  // ms. The interval of 10, the 600 results, the ping band from 300 to 200 and the fraction of 1.5
  // are refused, and 30, 20, 50 to 250 and 0.8 stay.
  EXPECT_EQ(t.minimumHostBandwidth, 64000u);
  EXPECT_FLOAT_EQ(t.intervals[0], 30.0f);
  EXPECT_FLOAT_EQ(t.intervals[1], 45.0f);
  EXPECT_EQ(t.maxResults, 20);
  EXPECT_EQ(t.countLimit, 100);
  EXPECT_EQ(t.pingLow, 50);
  EXPECT_EQ(t.pingHigh, 250);
  EXPECT_EQ(t.searchTimeoutMs, 7000);
  EXPECT_FLOAT_EQ(t.fractions[0], 0.8f);
  // t refers to the live tuning, so the value set here is what a second load would overwrite with
  // 100 if it read the blueprint again.
  net.Matchmaking_Tuning()->countLimit = 3;
  FrontendMP_LoadMatchmakingTuning();
  EXPECT_EQ(t.countLimit, 3) << "loaded once per run";
  Blueprints_ReleaseAll();
}

// ---------------------------------------------------------------- the lists

// Rows of the combined list: headers per team block, member rows, the end.
TEST_F(LobbyPagesTest, CombinedListRowsDecodeByTeamBlocks) {
  struct Case {
    uint32_t players, teams, members;
    uint32_t row;
    const char* templ;   // TemplateLookup
    const char* detail;  // Pop.PlayerDetails
    bool inRange;
  };
  // With 16 players in 2 teams a block is a header and 8 seats: headers at rows 0 and 9, and 18
  // rows in all. 10 players in 3 teams give 4 seats a block, rounded up, with headers at 0, 5 and
  // 10; the last block is cut to 2 seats, because 10 seats and 3 headers make 13 rows. A single
  // team has no header, so its rows are the seats themselves.
  const Case cases[] = {
      {16, 2, 4, 0, "1", "", true},    {16, 2, 4, 1, "0", "P0", true},  {16, 2, 4, 2, "0", "P2", true},
      {16, 2, 4, 9, "1", "", true},    {16, 2, 4, 10, "0", "P1", true}, {16, 2, 4, 17, "0", "", true},
      {16, 2, 4, 18, "0", "", false},  {10, 3, 6, 0, "1", "", true},    {10, 3, 6, 5, "1", "", true},
      {10, 3, 6, 10, "1", "", true},   {10, 3, 6, 11, "0", "P2", true}, {10, 3, 6, 12, "0", "P5", true},
      {10, 3, 6, 13, "0", "", false},  {4, 1, 3, 0, "0", "P0", true},   {4, 1, 3, 3, "0", "", true},
      {4, 1, 3, 4, "0", "", false},
  };
  for (const Case& c : cases) {
    net.Fill(c.members, c.players, c.teams);
    const std::string row = " " + std::to_string(c.row);
    const Ran t = Exec("Frontend.Lobby.TemplateLookup" + row);
    const Ran d = Exec("Frontend.Lobby.Pop.PlayerDetails" + row);
    const std::string where = std::to_string(c.players) + "/" + std::to_string(c.teams) + " row" + row;
    // An empty seat and a row past the end print the same two texts. Only the result tells them
    // apart, so it is checked for both commands.
    EXPECT_EQ(t.Text(), c.templ) << where;
    EXPECT_EQ(d.Text(), c.detail) << where;
    EXPECT_EQ(t.result, c.inRange) << where;
    EXPECT_EQ(d.result, c.inRange) << where;
  }
}

// The host's counts are not trusted: seven teams are taken as four, a list
// entry naming a member past the member count is an empty position.
TEST_F(LobbyPagesTest, HostCountsAreClampedAndStrayIndicesSkipped) {
  net.Fill(4, 16, 2);
  // The counts are changed after Fill, which would write consistent ones again.
  net.lobby.teamCount = 7;
  net.lobby.teams[0].members[1] = 9;  // no such member
  net.lobby.teams[1].count = 200;
  EXPECT_EQ(Answer("Frontend.Lobby.TemplateLookup 0"), "1");
  // 4 teams of 4 rows: the last block starts at row 15.
  EXPECT_EQ(Answer("Frontend.Lobby.TemplateLookup 15"), "1");
  // Four blocks of a header and 4 seats make 20 rows, 0 to 19.
  EXPECT_FALSE(Exec("Frontend.Lobby.TemplateLookup 20").result);
  // Row 2 is the second seat of team 0, whose entry names member 9 of 4. The seat shows as free,
  // and asking for its player's name fails.
  EXPECT_EQ(Answer("Frontend.Lobby.Vis.IsNoPlayerInSlot 2"), "1");
  EXPECT_FALSE(Exec("Frontend.Lobby.Team1.GetPlayerName 1").result);
  EXPECT_EQ(Answer("Frontend.Lobby.Team1.GetPlayerName 0"), "P0");
  // 150 is below the count of 200 that the team claims, so a check against that count alone would
  // let it through.
  Ran far = Exec("Frontend.Lobby.Team2.GetPlayerName 150");
  EXPECT_FALSE(far.result);
  // Nothing is printed for a fifth team, not even an empty line.
  EXPECT_EQ(Answer("Frontend.Lobby.Team5.GetPlayerName 0"), "<none>");
}

TEST_F(LobbyPagesTest, TeamFamiliesAndMemberQueries) {
  // Team 0 holds members 0 and 2 and team 1 holds member 1. The commands number the teams from 1,
  // so Team1 with index 1 is member 2.
  net.Fill(3, 8, 2);
  // Two latencies without a text that are not the same answer: 0 succeeds with an empty line, and
  // -1 fails with one.
  net.lobby.members[2].latency = 0;
  net.lobby.members[1].latency = -1;
  EXPECT_EQ(Answer("Frontend.Lobby.Team1.GetTeamName 0"), "T0");
  EXPECT_EQ(Answer("Frontend.Lobby.Team1.GetPlayerLatency 0"), "20 ms");
  const Ran unknown = Exec("Frontend.Lobby.Team2.GetPlayerLatency 0");
  EXPECT_FALSE(unknown.result);
  EXPECT_EQ(unknown.Text(), "");
  const Ran zero = Exec("Frontend.Lobby.Team1.GetPlayerLatency 1");
  EXPECT_TRUE(zero.result);
  EXPECT_EQ(zero.Text(), "");
  EXPECT_EQ(Answer("Frontend.Lobby.Team1.IsPlayerHost 0"), "1");
  EXPECT_EQ(Answer("Frontend.Lobby.Team1.IsPlayerHost 1"), "0");
  EXPECT_FALSE(Exec("Frontend.Lobby.Team1.IsPlayerHost 2").result);
  EXPECT_EQ(Answer("Frontend.Lobby.GetPlayerName 2"), "P2");
  EXPECT_EQ(Answer("Frontend.Lobby.GetPlayerName 3"), "");
  EXPECT_EQ(Answer("Frontend.Lobby.GetLocalPlayerIndex"), "0");
  // These take rows of the combined list. 8 players in 2 teams make blocks of 5 rows, so row 0 is
  // the header of the local team and row 5 the header of the other one.
  EXPECT_EQ(Answer("Frontend.Lobby.Vis.TeamIsLocal 0"), "1");
  EXPECT_EQ(Answer("Frontend.Lobby.Vis.TeamIsLocal 5"), "0");
  EXPECT_EQ(Answer("Frontend.Lobby.Vis.TeamIsRemote 1"), "1") << "member rows answer 1";
  EXPECT_EQ(Answer("Frontend.Lobby.GetPlayerRole 1"), "0");
  EXPECT_FALSE(Exec("Frontend.Lobby.GetPlayerRole 5").result);
  net.present = false;
  EXPECT_FALSE(Exec("Frontend.Lobby.GetLocalPlayerIndex").result);
  // Without a lobby the command still prints "0", so a caller that reads only the text sees "not
  // ready"; the failure is in the result.
  const Ran none = Exec("Frontend.Lobby.Vis.PlayerReady 1");
  EXPECT_FALSE(none.result);
  EXPECT_EQ(none.Text(), "0");
}

// ---------------------------------------------------------------- readiness

TEST_F(LobbyPagesTest, FinishingMembersAndReadinessMajority) {
  SetType(0);
  // One member in a lobby for two: the roles are valid, as no one else can hold the same one, but
  // that is not a ready majority.
  net.Fill(1, 2, 1);
  EXPECT_TRUE(LobbyMenus_AreRolesValid());
  EXPECT_FALSE(LobbyMenus_IsMostlyReady());
  EXPECT_EQ(Answer("Frontend.Lobby.IsFinishingGame"), "0");
  // Byte 27 of a member's data marks the member as still finishing a game.
  net.lobby.members[0].gameData[27] = 1;
  EXPECT_EQ(Answer("Frontend.Lobby.IsFinishingGame"), "1");
}

TEST_F(LobbyPagesTest, ToggleSlotFlipsTheRoleUnlessReady) {
  net.Fill(2, 2, 1);
  ASSERT_TRUE(Exec("Frontend.Lobby.ToggleLocalPlayerSlot").result);
  // Byte 0 of the local state block is the role, and each toggle swaps it between 0 and 1. Once
  // the player is ready the command fails, so a role can't change after it was agreed to.
  EXPECT_EQ(net.block[0], 1);
  ASSERT_TRUE(Exec("Frontend.Lobby.ToggleLocalPlayerSlot").result);
  EXPECT_EQ(net.block[0], 0);
  net.LobbySystem_Record()->localReady = true;
  EXPECT_FALSE(Exec("Frontend.Lobby.ToggleLocalPlayerSlot").result);
  EXPECT_EQ(net.block[0], 0);
}

TEST_F(LobbyPagesTest, JoinTeamRequestsOnlyAnOpenTeamInTheWaitingState) {
  net.Fill(3, 4, 2);  // team 0: P0, P2 (full at 2 rows); team 1: P1
  // A requested team of 4 means no request: the teams are 0 to 3.
  LobbySystemRecord* sys = net.LobbySystem_Record();
  // The argument is a row. 4 seats in 2 teams make blocks of 3 rows, so row 1 belongs to team 0
  // and row 4 to team 1, and row 6 is past the list. A full team or the wrong state is ignored and
  // the command succeeds; only a row outside the list fails.
  EXPECT_TRUE(Exec("Frontend.Lobby.JoinTeam 1").result);
  EXPECT_EQ(sys->requestedTeam, 4) << "team 0 is full";
  net.state = 3;
  EXPECT_TRUE(Exec("Frontend.Lobby.JoinTeam 4").result);
  EXPECT_EQ(sys->requestedTeam, 4) << "outside lobby state 2";
  net.state = 2;
  EXPECT_TRUE(Exec("Frontend.Lobby.JoinTeam 4").result);
  EXPECT_EQ(sys->requestedTeam, 1);
  EXPECT_FALSE(Exec("Frontend.Lobby.JoinTeam 6").result);
  // The request is put back to none, so the 1 below can only come from ChangeTeam, which looks for
  // an open team by itself.
  sys->requestedTeam = 4;
  EXPECT_TRUE(Exec("Frontend.Lobby.ChangeTeam").result);
  EXPECT_EQ(sys->requestedTeam, 1);
}

// The host's countdown on a fake clock, over three listed levels: a co-op
// level, an adversarial one and a role level (game mode 3).
constexpr uint32_t kCdBlueprint = 0xB1C1D1E1u;
constexpr uint32_t kCdCoop = 0x0C00Au, kCdArena = 0x0A0Au, kCdRole = 0x0B0Bu;

// Adds three playable levels to the lobby tests and makes this machine the host. The test that
// needs another level than the co-op one sets both the game type and the level id.
class LobbyCountdownTest : public LobbyPagesTest {
 protected:
  TestRoots roots;
  void SetUp() override {
    LobbyPagesTest::SetUp();
    net.host = true;
    BlueprintWriterBlueprint bp;
    bp.key = kCdBlueprint;
    bp.name = "levels";
    struct Level {
      uint32_t key;
      const char* mission;
      int32_t mode;
    };
    const Level levels[] = {{kCdCoop, "Harbour", 0}, {kCdArena, "Arena", 5}, {kCdRole, "Ridge", 3}};
    for (const Level& l : levels) {
      BlueprintWriterProperty& p = bp.properties.emplace_back();
      p.key = p.set.key = l.key;
      p.set.entries.push_back(AttribWriterEntry::Make(kLevelPropMission, AttribWriterValue::Str(l.mission)));
      p.set.entries.push_back(AttribWriterEntry::Make(kLevelPropEnvironment, AttribWriterValue::Str("Test")));
      p.set.entries.push_back(AttribWriterEntry::Make(kLevelPropGameMode, AttribWriterValue::Int(l.mode)));
      // Each level gets a small file under its environment, named after its mission. The files,
      // the blueprint and the descriptors all have to be there before the lists are built.
      ASSERT_TRUE(roots.WriteGameFile(std::string("Envs/Test/") + l.mission + ".pc", "x"));
    }
    ChunkBuilder b;
    BlueprintWriter_WriteChunk(b, 3, true, {bp});
    ASSERT_TRUE(LoadBuilt(b, [](const ChunkHeader& h, ChunkReader* r) { return Blueprint_HandleChunk(h, r); }));
    uint32_t text = 500;
    for (const Level& l : levels) {
      // Allocated here, registered in the level list and remembered in descs, so that TearDown can
      // destroy each one.
      LevelDesc* d = new LevelDesc;
      d->textKey = text++;
      d->blueprintKey = kCdBlueprint;
      d->levelKey = l.key;
      ASSERT_TRUE(LevelDescList_Register(d));
      descs.push_back(d);
    }
    LevelLists_Build();
    // The set-up stops here when the lists came out empty. Otherwise the countdown tests would
    // fail later for a reason that has nothing to do with the countdown.
    ASSERT_GT(LevelList_Count(3), 0u);
    ASSERT_GT(LevelList_Count(7), 0u);
    // A level is named in the settings by the hash of its mission name.
    ServerSettings_Active()->LevelId = NameHash_Compute("Harbour");
  }
  void TearDown() override {
    // The descriptors go first and the lists are built again at once, so that they hold no pointer
    // to a destroyed one. The blueprints follow, and the base fixture's clean-up comes last.
    for (LevelDesc* d : descs) LevelDesc_Destroy(d);
    LevelLists_Build();
    Blueprints_ReleaseAll();
    LobbyPagesTest::TearDown();
  }
  // The seconds until the start by the fake clock, negative once the time has passed. 0 means no
  // countdown and would otherwise come out as minus the clock.
  float Left() {
    const float d = LobbyMenus_State().matchStartTime;
    return d == 0.0f ? 0.0f : d - g_clock;
  }
  // Moves the clock first and runs one countdown update after that, so a step of 5.5 s is seen by
  // the code as a single long frame.
  void Step(float seconds) {
    g_clock += seconds;
    LobbyMenus_UpdateCountdown();
  }
  int Starts() const { return int(std::count(net.log.begin(), net.log.end(), std::string("start"))); }
  std::vector<LevelDesc*> descs;
};

TEST_F(LobbyCountdownTest, CoopCountsDownOnlyWhenBothAreReady) {
  SetType(0);
  net.Fill(2, 2, 1);
  // One of two is ready. The game could be started by hand, which CanStartGame answers, but the
  // countdown does not begin by itself.
  net.Ready(1);
  EXPECT_EQ(Answer("Frontend.Lobby.CanStartGame"), "1");
  Step(0.1f);
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f);
  net.Ready(2);
  Step(0.1f);
  EXPECT_FLOAT_EQ(Left(), 5.0f);
  // 4.0 s of the 5 are used up and nothing starts; 1.5 s more pass the start time, and the game is
  // started once.
  Step(4.0f);
  EXPECT_EQ(Starts(), 0);
  Step(1.5f);
  EXPECT_EQ(Starts(), 1);
  // A co-op automatch keeps no 90 s countdown unless everyone is ready.
  net.log.clear();
  // The reached countdown is cleared by hand, so a value found after the next step must have been
  // set by that step.
  LobbyMenus_State().matchStartTime = 0.0f;
  net.LobbySystem_Record()->automatch = true;
  net.Ready(1);
  Step(0.1f);
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f);
}

TEST_F(LobbyCountdownTest, AdversarialMajorityWaitsForTheMajorityAndTheJoinGrace) {
  Adversarial();
  SetType(5);
  ServerSettings_Active()->LevelId = NameHash_Compute("Arena");
  // Ten members with 8 ready are a majority; 5 of 10, as set further down, are not.
  net.Fill(10, 16, 1);
  net.Ready(8);
  ASSERT_TRUE(LobbyMenus_IsMostlyReady());
  // The clock is at 100, so the grace ends at 110. The steps reach 100.1, where the majority is
  // first seen, 105.6, where its 5 s are over but the grace is not, and 110.6, where the 30 s
  // countdown may begin.
  LobbyMenus_State().joinGraceTime = g_clock + 10.0f;  // a member has just joined
  Step(0.1f);
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f) << "the 5 s majority wait";
  Step(5.5f);
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f) << "inside the 10 s join grace";
  Step(5.0f);
  EXPECT_FLOAT_EQ(Left(), 30.0f);
  net.Ready(5);  // the majority is lost
  Step(0.1f);
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f);
  // The time of the majority is cleared as well, so a majority reached again has to wait its 5 s
  // from the start.
  EXPECT_EQ(LobbyMenus_State().readyMajorityTime, 0.0f);
}

TEST_F(LobbyCountdownTest, AutomatchSetsNinetySecondsCutToThirty) {
  Adversarial();
  SetType(5);
  ServerSettings_Active()->LevelId = NameHash_Compute("Arena");
  net.LobbySystem_Record()->automatch = true;
  net.Fill(10, 16, 1);
  net.Ready(8);
  // An automatch starts its long countdown in the first update, without the majority wait. Once
  // the majority has held for more than 5 s, the next step shortens it to 30 s. Losing the
  // majority cancels the countdown altogether.
  Step(0.1f);
  EXPECT_FLOAT_EQ(Left(), 90.0f);
  Step(5.5f);
  EXPECT_FLOAT_EQ(Left(), 30.0f);
  net.Ready(2);
  Step(0.1f);
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f);
}

TEST_F(LobbyCountdownTest, ReachedCountdownStartsOutsideStatesEightAndElevenToFifteen) {
  SetType(0);
  net.Fill(2, 2, 1);
  net.Ready(2);
  for (int32_t state : {8, 12, 2}) {
    net.state = state;
    net.log.clear();
    // The start time is 0.05 s ahead and the step is 0.1 s, so each round reaches it in one update
    // and only the state decides.
    LobbyMenus_State().matchStartTime = g_clock + 0.05f;
    Step(0.1f);
    EXPECT_EQ(Starts(), state == 2 ? 1 : 0) << state;
  }
}

TEST_F(LobbyCountdownTest, TwoMembersOfOneRoleCannotStartARoleLevel) {
  SetType(3);
  ServerSettings_Active()->LevelId = NameHash_Compute("Ridge");
  // Fill leaves both members' data at 0, so both hold role 0. Byte 0 of a member's data is the
  // role, and setting one of them to 1 resolves the conflict.
  net.Fill(2, 2, 1);
  EXPECT_EQ(Answer("Frontend.Lobby.CanSelectRole"), "1");
  EXPECT_EQ(Answer("Frontend.Lobby.InvalidRoleSelection"), "1");
  EXPECT_EQ(Answer("Frontend.Lobby.CanStartGame"), "0");
  net.lobby.members[1].gameData[0] = 1;
  EXPECT_EQ(Answer("Frontend.Lobby.InvalidRoleSelection"), "0");
  EXPECT_EQ(Answer("Frontend.Lobby.CanStartGame"), "1");
}

// ---------------------------------------------------------------- create

TEST_F(LobbyPagesTest, CreateUsesTheSettingsSlotsTeamsAndDescription) {
  struct Case {
    bool adversarial;
    int32_t type, players;
    uint32_t kind;
    std::string create, description;
  };
  // The logged numbers are the player limit, the private slots and the teams. The co-op lobby
  // makes both seats private and the adversarial ones none; type 4 has two teams and type 5 one.
  // The platform's kind decides where the description goes: to the lobby, to the store with an
  // empty text, or nowhere.
  const Case cases[] = {
      {false, 0, 2, 0x12345678u, "create 2 2 1", "description Ours"},
      {true, 4, 8, 0x12345678u, "create 8 0 2", "description Ours"},
      {true, 5, 8, 0xA842A57Fu, "create 8 0 1", "store "},
      {true, 5, 8, 0xA2DAA650u, "create 8 0 1", ""},
  };
  for (const Case& c : cases) {
    GameType_SetFrontEndAdversarial(c.adversarial);
    net.log.clear();
    net.kind = c.kind;
    SetType(c.type);
    ServerSettings_Active()->MaxPlayers = c.players;
    // The sizes are in bytes and include the terminator: 5 characters of 2 bytes here, and 8 of
    // them for the password.
    std::memcpy(ServerSettings_Frontend()->LobbyName, u"Ours", 10);
    std::memcpy(ServerSettings_Frontend()->LobbyPassword, u"hunter7", 16);
    // The output is captured so that the test can check that the password never gets printed,
    // while it does reach the lobby system's record.
    testing::internal::CaptureStdout();
    LobbyMenus_CreateLobby();
    const std::string out = testing::internal::GetCapturedStdout();
    std::string description, create;
    for (const std::string& l : net.log) {
      // rfind with position 0 looks at the start of the text only, so this tests for a prefix.
      if (l.rfind("create", 0) == 0) create = l;
      else if (l.rfind("description", 0) == 0 || l.rfind("store", 0) == 0) description = l;
    }
    EXPECT_EQ(create, c.create) << c.type;
    EXPECT_EQ(description, c.description) << c.type;
    EXPECT_EQ(Narrow(net.LobbySystem_Record()->password), "hunter7");
    EXPECT_EQ(out.find("hunter7"), std::string::npos);
  }
}

TEST_F(LobbyPagesTest, CreateCommandRefusesWithoutAPlatformAndWarnsOfBandwidth) {
  net.platform = false;
  // The link is fully up, which leaves the platform as the only reason for the refusal.
  net.status = 2, net.level = 1;
  EXPECT_FALSE(Exec("Frontend.Lobby.CreateGame").result);
  EXPECT_EQ(net.log, std::vector<std::string>{"drop 512 keep"});
  net.log.clear();
  // The platform is still off here, and the private game's command succeeds all the same. It marks
  // the settings as friends only and brings the lobby menus up.
  ASSERT_TRUE(Exec("Frontend.Lobby.CreatePrivateGame").result);
  EXPECT_TRUE(ServerSettings_Frontend()->FriendsOnly);
  EXPECT_TRUE(LobbyMenus_State().initialised);
}

TEST_F(LobbyPagesTest, SearchFiltersCarryTheProtocolKeyAndTheSetKeys) {
  LobbySearchFilter f[5];
  int32_t* keys = net.LobbySearch_Slots()->keys;
  keys[1] = 3, keys[2] = 7, keys[4] = 99;
  // The first filter is the protocol key, and one follows for each set slot: 1, 2 and 4 give four
  // filters in all. The slot numbers become the filters' keys, so f[2] has key 2.
  ASSERT_EQ(LobbyMenus_BuildSearchFilters(f, 5), 4u);
  EXPECT_EQ(f[0].value, 1551);
  EXPECT_EQ(f[2].key, 2);
  net.LobbySystem_Record()->automatchState = 3;
  net.LobbySystem_Record()->ranked = true;
  Adversarial();
  // For the ranked automatch in the adversarial menus slot 2 is left out although it still holds
  // 7, which makes three filters, and the protocol value gains bits 16 and 17.
  ASSERT_EQ(LobbyMenus_BuildSearchFilters(f, 5), 3u);
  EXPECT_EQ(f[0].value, 1551 | (1 << 17) | (1 << 16));
  EXPECT_EQ(f[1].key, 1);
  EXPECT_EQ(f[2].key, 4);
}

// The quick match's lobby goes up with the settings it chose: its game data
// is published at once (the lobby step publishes nothing while the
// automatch runs) and marked as a matchmaking lobby's, its seats are all
// public, and the page's edited settings follow the choice so the later
// settings sync keeps it. The lobby pages hand the automatch its hooks.
TEST_F(LobbyPagesTest, AQuickMatchLobbyGoesUpWithTheSettingsItChose) {
  ASSERT_TRUE(Exec("Frontend.Lobby.Initialise").result);
  LobbySystemRecord* r = net.LobbySystem_Record();
  // A reference to the live hooks and not a copy, which is why the last check can see the shutdown
  // clear them.
  const LobbyQuickMatchHooks& quick = LobbyQuickMatch_Hooks();
  EXPECT_EQ(quick.create, &LobbyMenus_CreateFromMatchmaking);
  EXPECT_EQ(quick.searchFilters, &LobbyMenus_BuildSearchFilters);
  EXPECT_EQ(quick.statusLine, &LobbyMessages_Print);
  r->automatchState = 7;
  // Both are needed: a lobby must be there to be read, and only its host publishes game data.
  net.present = net.host = true;
  net.log.clear();
  quick.create();
  EXPECT_NE(std::find(net.log.begin(), net.log.end(), "create 2 0 1"), net.log.end());
  EXPECT_NE(std::find(net.log.begin(), net.log.end(), "store game data"), net.log.end());
  // The record's first word is stored low byte first. The top byte is left out, so the comparison
  // covers the protocol value 1551 and bit 17.
  const uint32_t word0 = uint32_t(net.gameData[0]) | uint32_t(net.gameData[1]) << 8 | uint32_t(net.gameData[2]) << 16;
  EXPECT_EQ(word0, 1551u | 1u << 17);
  EXPECT_EQ(ServerSettings_Frontend()->LevelId, ServerSettings_Active()->LevelId);
  EXPECT_EQ(ServerSettings_Frontend()->MaxPlayers, 2);
  ASSERT_TRUE(Exec("Frontend.Lobby.Shutdown").result);
  EXPECT_EQ(quick.create, nullptr);
}

// ---------------------------------------------------------------- life cycle

TEST_F(LobbyPagesTest, InitialiseEnterAndShutdownWithQuit) {
  ASSERT_TRUE(Exec("Frontend.Lobby.Initialise").result);
  EXPECT_TRUE(LobbyMenus_State().initialised);
  EXPECT_TRUE(net.LobbySystem_Record()->menusActive);
  EXPECT_EQ(net.LobbySystem_Record()->automatchMin, 2);
  EXPECT_EQ(LobbyCollisionTestSwitch_Get(), 1);
  ASSERT_NE(LobbyMenus_State().history, nullptr);
  // Notice 8 is shown by EnterLobby as a popup and then cleared, so it appears once. Notice 5,
  // tried next, has to stay pending.
  LobbyMenus_State().pendingNotice = 8;
  ASSERT_TRUE(Exec("Frontend.Lobby.EnterLobby").result);
  EXPECT_EQ(net.block[24], 255);
  EXPECT_EQ(net.block[25], 255);
  EXPECT_EQ(LobbyMenus_State().pendingNotice, kLobbyNoticeNone);
  ASSERT_FALSE(world.log.empty());
  EXPECT_EQ(world.log.back(), "popup EBE4CC86 0");
  LobbyMenus_State().pendingNotice = 5;
  Exec("Frontend.Lobby.EnterLobby");
  EXPECT_EQ(LobbyMenus_State().pendingNotice, 5) << "other notices survive";
  // The link is up when the menus close. The shutdown then frees the history, turns the collision
  // test switch off again and asks for a profile save as its last call.
  net.status = 2;
  ASSERT_TRUE(Exec("Frontend.Lobby.Shutdown").result);
  EXPECT_FALSE(LobbyMenus_State().initialised);
  EXPECT_EQ(LobbyMenus_State().history, nullptr);
  EXPECT_EQ(LobbyCollisionTestSwitch_Get(), 0);
  EXPECT_EQ(world.log.back(), "profile");
}

// The lobby double has no lobby here, so the choice of the page to keep rests on the game type and
// the menus alone. Of the three open pages, type 0 keeps the co-op one.
TEST_F(LobbyPagesTest, UpdateLobbyClosesTheOtherVariantsAlsoWithoutALobby) {
  SetType(0);
  world.open = {kLobbyPageCoop, kLobbyPageTeams, kLobbyPageVariantB};
  ASSERT_TRUE(Exec("Frontend.Lobby.UpdateLobby").result);
  EXPECT_EQ(world.open, std::set<uint32_t>{kLobbyPageCoop});
}

TEST_F(LobbyPagesTest, CountdownTextRoundsUp) {
  // 4.2 s are shown as "05", rounded up and with two digits, so the display reaches "00" only when
  // the time is up. After 5 s more the start time is 0.8 s past, and the text stays at "00"
  // instead of going negative.
  LobbyMenus_State().matchStartTime = g_clock + 4.2f;
  EXPECT_EQ(Answer("Frontend.Lobby.PopulateCountdownTime 0"), "05");
  EXPECT_EQ(Answer("Frontend.Lobby.IsMatchLaunching"), "1");
  g_clock += 5.0f;
  EXPECT_EQ(Answer("Frontend.Lobby.PopulateCountdownTime 0"), "00");
  EXPECT_FALSE(Exec("Frontend.Lobby.PopulateCountdownTime 1").result);
  net.LobbySystem_Record()->sameRound = true;
  EXPECT_EQ(Answer("Frontend.Lobby.IsMatchLaunching"), "0");
}

// The end page's team flags: the local player's side against the rules'
// winning team, only in team games and only with a record of the player.
TEST_F(LobbyPagesTest, TheEndPageAsksTheLocalPlayersSideOfTheWinningTeam) {
  struct EndMp : public GameMultiplayerAnswers {
    bool PlayerList_Side(uint32_t id, uint8_t* side) override {
      // The id is noted before the record check, so the test can tell who was asked for also when
      // there is no record.
      asked = id;
      if (!hasRecord) return false;
      *side = mine;
      return true;
    }
    uint32_t Rules_WinningTeam() override { return winner; }
    bool hasRecord = true;
    uint8_t mine = 0;
    uint32_t winner = 4, asked = 0;
  } end;
  GameMultiplayerAnswers_Install(&end);
  struct Row {
    int32_t type;
    bool record;
    uint8_t side;
    uint32_t winner;
    const char* victorious;  // "<none>": no answer
    const char* draw;
  };
  // Types 4 and 13 are team games. A winner of 4 is no team and means a draw, and it wins over the
  // side: even side 4 is not victorious then. Without a record the victory question gets no
  // answer, but the draw does not depend on the player and is still answered.
  const Row rows[] = {
      {4, true, 0, 0, "1", "0"},         {4, true, 1, 0, "0", "0"},   {13, true, 1, 1, "1", "0"},
      {4, true, 0, 4, "0", "1"},         {4, true, 4, 4, "0", "1"},   // a draw is no one's victory
      {4, false, 0, 0, "<none>", "0"},   {5, true, 0, 0, "<none>", "<none>"},  // free for all: no teams
  };
  for (const Row& r : rows) {
    SetType(r.type);
    end.hasRecord = r.record;
    end.mine = r.side;
    end.winner = r.winner;
    end.asked = 0;
    const std::string at = std::to_string(r.type) + " " + std::to_string(r.side) + " " + std::to_string(r.winner);
    EXPECT_EQ(Answer("Frontend.MP.IsTeamVictorious"), r.victorious) << at;
    EXPECT_EQ(Answer("Frontend.MP.IsTeamMatchADraw"), r.draw) << at;
    if (r.type != 5) {
      EXPECT_EQ(end.asked, Game_GetLocalPlayerId()) << at;
    }
  }
  // end is a local and goes away with this test, while TearDown still runs after it; the fixture's
  // own answers have to be back by then.
  GameMultiplayerAnswers_Install(&mp);
}

// ---------------------------------------------------------------- game data

uint32_t Word(const LobbyGameData& r, uint32_t at) {
  // Words in the record are stored low byte first whatever the machine: 0x060F at offset 0 is the
  // bytes 0F 06 00 00.
  return uint32_t(r.bytes[at]) | uint32_t(r.bytes[at + 1]) << 8 | uint32_t(r.bytes[at + 2]) << 16 |
         uint32_t(r.bytes[at + 3]) << 24;
}
void PutWord(LobbyGameData& r, uint32_t at, uint32_t v) {
  // The inverse of Word, so a value put at an offset reads back the same.
  for (uint32_t i = 0; i < 4; ++i) r.bytes[at + i] = uint8_t(v >> (8 * i));
}

// The host's record read back on a member: the domination values of type
// 11, the wind left to the level, the flags and the automatch-lobby and
// launched bits.
TEST_F(LobbyCountdownTest, GameDataRoundTrip) {
  // The test plays both sides on one machine: it builds the record from the live settings, changes
  // these, and applies the record as a member would.
  ServerSettings* live = ServerSettings_Active();
  SetType(11);
  live->MaxPlayers = 12;
  live->LevelId = NameHash_Compute("Arena");
  // -1 leaves the wind to the level and has to survive the record as it is, not as a large
  // unsigned value.
  live->WindStrength = -1;
  live->DominationZoneMaxScore = 300;
  live->DominationCaptureTime = 7;
  live->FriendlyFire = true;
  LobbyMenus_State().automatchLobby = 1;
  LobbyMenus_State().launched = 0;
  LobbyMenus_State().matchmaking = 1;
  net.LobbySearch_Slots()->keys[1] = 0;
  net.LobbySearch_Slots()->keys[4] = 3;
  LobbyGameData record;
  LobbyMenus_BuildGameData(&record);
  EXPECT_EQ(Word(record, 0), 0x060Fu | 1u << 17);
  EXPECT_EQ(Word(record, 8), 1u << 24 | 3u);
  EXPECT_EQ(Word(record, 48) & 3u, 1u);
  // A member with other settings takes the host's.
  SetType(4);
  // Each value compared later is first changed to something else, so a field that the record
  // failed to carry would keep this one and show.
  live->MaxPlayers = 4;
  live->DominationZoneMaxScore = 100;
  live->FriendlyFire = false;
  LobbyMenus_State().automatchLobby = 0;
  LobbyMenus_State().matchmaking = 0;
  ASSERT_TRUE(LobbyMenus_ApplyGameData(record));
  EXPECT_EQ(live->GameType, 11);
  EXPECT_EQ(live->MaxPlayers, 12);
  EXPECT_EQ(live->DominationZoneMaxScore, 300);
  EXPECT_EQ(live->DominationCaptureTime, 7);
  EXPECT_EQ(ServerSettings_WindStrength(live), -1);
  EXPECT_TRUE(live->FriendlyFire);
  EXPECT_EQ(LobbyMenus_State().automatchLobby, 1);
  EXPECT_EQ(LobbyMenus_State().matchmaking, 1);
  EXPECT_EQ(LobbyMenus_State().settingsKnown, 1);
  // The page's settings too: taking the lobby over later publishes these.
  EXPECT_EQ(ServerSettings_Frontend()->GameType, 11);
  EXPECT_EQ(ServerSettings_Frontend()->MaxPlayers, 12);
  EXPECT_EQ(ServerSettings_Frontend()->DominationZoneMaxScore, 300);
  // A member of a team game's lobby names its teams from its own texts (a
  // notice of a move names the team); outside the team games it does not.
  const auto named = [&] {
    return std::count_if(net.log.begin(), net.log.end(), [](const std::string& l) { return l.rfind("team name", 0) == 0; });
  };
  net.Fill(2, 4, 2);
  net.log.clear();
  ASSERT_TRUE(LobbyMenus_ApplyGameData(record));
  EXPECT_EQ(named(), 4);
  // The member's lobby step takes the record every frame: the same record
  // names nothing again; a changed one (another level), a lobby of more
  // teams, or the same record in the next lobby joined name them afresh.
  net.log.clear();
  for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(LobbyMenus_ApplyGameData(record));
  EXPECT_EQ(named(), 0);
  LobbyGameData other = record;
  // One changed byte, with content that is still accepted, is enough to make this another record.
  other.bytes[12] = 13;
  ASSERT_TRUE(LobbyMenus_ApplyGameData(other));
  EXPECT_EQ(named(), 4);
  // The first record is applied once more before the log is cleared, so that in the next step only
  // the number of teams has changed and not the record as well.
  ASSERT_TRUE(LobbyMenus_ApplyGameData(record));
  net.log.clear();
  net.Fill(2, 4, 4);
  ASSERT_TRUE(LobbyMenus_ApplyGameData(record));
  EXPECT_EQ(named(), 4);
  // A settings sync made as the host drops the memory of the record taken last. After it the same
  // bytes count as new and the teams are named again.
  net.host = true;
  LobbyMenus_SyncSettings();
  net.host = false;
  net.log.clear();
  ASSERT_TRUE(LobbyMenus_ApplyGameData(record));
  EXPECT_EQ(named(), 4);
  // Type 5 is a game without teams. Its record is new too, so the 0 below comes from the type and
  // not from the repetition.
  SetType(5);
  LobbyMenus_BuildGameData(&record);
  net.log.clear();
  ASSERT_TRUE(LobbyMenus_ApplyGameData(record));
  EXPECT_EQ(named(), 0);
}

// The lobby's game ending under a running match (state 7) marks the match
// interrupted, ends the network game and takes the lobby's settings; in
// the lobby the settings are taken all the same and the match stays
// uninterrupted; a hostile record changes nothing.
TEST_F(LobbyCountdownTest, LobbyGameEndTakesTheLobbySettingsAndInterruptsAMatch) {
  // The cases write the running mode and the events change more of these variables, so all of them
  // are copied here and put back at the end.
  const GameFlowVars saved = GameFlow_Vars();
  ServerSettings* live = ServerSettings_Active();
  SetType(5);
  live->MaxPlayers = 8;
  live->LevelId = NameHash_Compute("Arena");
  LobbyGameData record;
  // The record is built from type 5 with 8 players, and each case then puts the live settings to
  // type 4 with 6. What the settings hold after the event shows whether the record was taken.
  LobbyMenus_BuildGameData(&record);
  std::memcpy(net.gameData, record.bytes, sizeof record.bytes);
  net.haveGameData = true;
  net.Fill(2, 8, 2);
  net.state = 7;
  struct Case {
    const char* name;
    bool host, playing, hostile;
    int32_t type;  // the live game type afterwards
    bool interrupted;
    uint8_t known;
  };
  const Case cases[] = {{"client in the match", false, true, false, 5, true, 0},
                        {"host in the lobby", true, false, false, 5, false, 1},
                        {"hostile record", false, false, true, 4, false, 0}};
  for (const Case& c : cases) {
    SetType(4);
    live->MaxPlayers = 6;
    MultiplayerRoot_State().matchInterrupted = false;
    world.netGame = true;
    world.log.clear();
    net.host = c.host;
    // Byte 4 is the low byte of the game type. 15 is one past the highest type, 14, so the whole
    // record is refused.
    net.gameData[4] = c.hostile ? 15 : 5;
    // Mode 1 is a running match; with 4 the machine is still in the lobby.
    GameFlow_Vars().mode.current = c.playing ? 1 : 4;
    testing::internal::CaptureStdout();
    LobbyMenus_OnLobbyEvent(0, 2, nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(live->GameType, c.type) << c.name;
    EXPECT_EQ(live->MaxPlayers, c.hostile ? 6 : 8) << c.name;
    EXPECT_EQ(MultiplayerRoot_State().matchInterrupted, c.interrupted) << c.name;
    // The network game is ended only together with a match that gets interrupted.
    EXPECT_EQ(world.netGame, !c.interrupted) << c.name;
    EXPECT_EQ(LobbyMenus_State().settingsKnown, c.known) << c.name;
  }
  GameFlow_Vars() = saved;
}

// Records no host of this protocol sends change nothing; a level this
// machine lacks leaves the lobby instead of launching an empty path.
TEST_F(LobbyCountdownTest, HostileGameDataIsRefused) {
  ServerSettings* live = ServerSettings_Active();
  SetType(5);
  live->MaxPlayers = 8;
  live->LevelId = NameHash_Compute("Arena");
  LobbyGameData good;
  LobbyMenus_BuildGameData(&good);
  struct Case {
    uint32_t at, value;
  };
  // Each case spoils one word of a good record: the protocol value is one too high, the type is
  // just past the end, or the player count is below 2 or above 16.
  const Case cases[] = {{0, 0x0610u}, {4, 15u}, {4, 16u}, {12, 1u}, {12, 17u}};
  for (const Case& c : cases) {
    LobbyGameData bad = good;
    PutWord(bad, c.at, c.value);
    SetType(4);
    live->MaxPlayers = 6;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LobbyMenus_ApplyGameData(bad)) << c.at << " " << c.value;
    // The refusals print lines; capturing them keeps them out of the test's own output.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(live->GameType, 4) << c.at << " " << c.value;
    EXPECT_EQ(live->MaxPlayers, 6) << c.at << " " << c.value;
  }
  LobbyGameData unknown = good;
  // The word at 16 is the level. An id that matches none of the three levels here can't be
  // launched, so the member leaves with reason 1; level 0, tried next, leaves the lobby untouched.
  PutWord(unknown, 16, 0xDEADBEEFu);
  net.present = true;
  net.state = 2;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(LobbyMenus_ApplyGameData(unknown));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(net.log.back(), "leave 1");
  // Level 0 is a host that has not chosen one yet: the member waits.
  LobbyGameData none = good;
  PutWord(none, 16, 0u);
  net.log.clear();
  EXPECT_FALSE(LobbyMenus_ApplyGameData(none));
  EXPECT_TRUE(net.log.empty());
}

// A dirty host publishes at most every 0.25 s, each time with message 14
// carrying the seconds left; a member whose clock is 100 s off counts the
// same seconds.
TEST_F(LobbyCountdownTest, PublishingIsPacedAndTheStartTimeTravelsAsSecondsLeft) {
  SetType(0);
  net.status = 2, net.level = 1;
  net.Fill(2, 2, 1);
  net.Ready(2);
  // The settings page's copy holds the same settings: nothing to sync.
  ServerSettings_Copy(ServerSettings_Frontend(), ServerSettings_Active());
  ServerSettings_SetGameType(ServerSettings_Frontend(), 0);
  // The pacing counts from now, at 100. The updates come at 100.1 to 100.6, and the first one more
  // than 0.25 s later is at 100.3; the next is at 100.6, which makes two publishes out of six
  // dirty frames.
  LobbyMenus_State().lastPublishTime = g_clock;
  for (int i = 0; i < 6; ++i) {
    g_clock += 0.1f;
    // A publish clears the flag, so it is set in each round to keep the pacing as the only limit.
    LobbyMenus_State().gameDataDirty = 1;
    EXPECT_FALSE(LobbyMenus_Update());
  }
  ASSERT_EQ(net.sent14.size(), 2u);
  // The countdown of 5 s begins in the first update at 100.1 and ends at 105.1, which leaves 4.8 s
  // at 100.3 and 4.5 s at 100.6.
  EXPECT_NEAR(net.sent14[0], 4.8f, 0.01f);
  EXPECT_NEAR(net.sent14[1], 4.5f, 0.01f);
  EXPECT_TRUE(net.haveGameData);
  // The same machine now takes its own message with a clock 100 s ahead. Only the seconds left
  // travel, so the start is set 4.5 s after the new time.
  g_clock += 100.0f;
  uint8_t body[4];
  std::memcpy(body, &net.sent14[1], 4);
  ASSERT_TRUE(LobbyMenus_ReceiveStartTime(body, 4));
  EXPECT_NEAR(LobbyMenus_State().matchStartTime - g_clock, 4.5f, 0.01f);
  EXPECT_FALSE(LobbyMenus_ReceiveStartTime(body, 3));
  // A start time that is not a number would compare false with every clock value, so it has to be
  // refused when it arrives.
  const float nan = std::nanf("");
  std::memcpy(body, &nan, 4);
  EXPECT_FALSE(LobbyMenus_ReceiveStartTime(body, 4));
  // The link down: the lobby pages are to be left.
  net.status = 0;
  EXPECT_TRUE(LobbyMenus_Update());
  EXPECT_EQ(LobbyMenus_State().quitRequested, 1);
}

// ---------------------------------------------------------------- the launch

// Once the lobby's session runs the launch waits: a client whose session
// is still not in play after 25 s gives up and leaves with reason 11;
// enough members end the wait and the pages are left; a recorded leave
// reason or a disconnect fails it at once, the lobby kept.
TEST_F(LobbyCountdownTest, TheLaunchWaitsForTheSessionAndGivesUpAfterTwentyFiveSeconds) {
  const GameFlowVars saved = GameFlow_Vars();
  SetType(0);
  ServerSettings_Active()->MaxPlayers = 2;
  ServerSettings_Copy(ServerSettings_Frontend(), ServerSettings_Active());
  ServerSettings_SetGameType(ServerSettings_Frontend(), 0);
  struct Case {
    const char* name;
    bool host;
    uint32_t members;
    int32_t inPlay;  // the lobby's state once the launch began
    int32_t leaveReason, disconnect;
    float wait;
    bool left;  // the pages are left with the game running
    const char* leave;  // what the lobby is left with, "" when it is kept
  };
  // Each row begins the same launch and then differs in the state and the time that follow.
  // Someone who already left the lobby has no leave call logged; a disconnect passes its own
  // reason on.
  const Case cases[] = {
      {"slow session", false, 2, 13, 0, 0, 26.0f, false, "leave 11"},
      {"not yet", false, 2, 13, 0, 0, 20.0f, false, ""},
      {"both in play", true, 2, 14, 0, 0, 0.5f, true, ""},
      {"left the lobby", false, 2, 14, 3, 0, 0.5f, false, ""},
      {"disconnected", false, 2, 14, 0, 7, 0.5f, false, "leave 7"},
  };
  // The team rules at the set-up: every machine takes the lobby's teams
  // as the launch begins; the host deals the sides once, as the pages are
  // left, before it publishes the launched flag.
  struct TeamRulesMp : GameMultiplayerAnswers {
    std::vector<std::string>* log = nullptr;
    void TeamRules_ApplyLobbyTeams() override { log->push_back("apply teams"); }
    void TeamRules_PickRandomSide() override {
      // The text depends on whether the launched flag is set at that moment, so the log also tells
      // a deal that came too early. The log is shared with the lobby double, and each entry is
      // counted by its exact text.
      log->push_back(LobbyMenus_State().launched ? "deal sides" : "deal sides unlaunched");
    }
  } rules;
  rules.log = &net.log;
  GameMultiplayerAnswers_Install(&rules);
  const auto count = [&](const char* what) { return std::count(net.log.begin(), net.log.end(), std::string(what)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The menus keep the launch's state between frames, so every case has to begin from a reset
    // one, with a fresh lobby system record further down.
    LobbyMenus_Reset();
    net.log.clear(), world.log.clear();
    net.host = c.host;
    net.status = 2, net.level = 1;
    net.Fill(c.members, 2, 1);
    net.state = 13;
    LobbySystemRecord* sys = net.LobbySystem_Record();
    *sys = LobbySystemRecord{};
    sys->sessionReady = true;
    sys->stateSeconds = 2.0f;
    // The first update begins the launch but answers false: the pages stay up while it waits for
    // the session.
    EXPECT_FALSE(LobbyMenus_Update());
    ASSERT_EQ(LobbyMenus_State().launchPending, 1);
    EXPECT_EQ(GameFlow_Vars().networked, 1);
    EXPECT_EQ(count("apply teams"), 1);
    net.state = c.inPlay;
    sys->leaveReason = c.leaveReason;
    world.disconnect = c.disconnect;
    // The wait passes in one step, so the second update alone decides between waiting, giving up
    // and going on. 26 s are past the limit of 25, and 20 s are not.
    g_clock += c.wait;
    EXPECT_FALSE(LobbyMenus_Update());
    // Go by the value and not by the name: the field is set here when the pages are to be left
    // with the game running, and stays 0 when the launch failed or still waits.
    EXPECT_EQ(LobbyMenus_State().launchAbort != 0, c.left);
    const bool waiting = std::string(c.name) == "not yet";
    EXPECT_EQ(LobbyMenus_State().launchPending, waiting ? 1 : 0);
    // The game counts as networked as long as the launch waits or has gone through; a failed one
    // takes the mark back.
    EXPECT_EQ(GameFlow_Vars().networked, c.left || waiting ? 1 : 0);
    std::string leave;
    for (const std::string& l : net.log)
      if (l.rfind("leave", 0) == 0) leave += l;
    EXPECT_EQ(leave, c.leave);
    EXPECT_EQ(world.log.back(), "net game") << "the network game is rebuilt on launch and on failure";
    if (c.left) {
      // The next frame leaves the pages with the launched flag published,
      // the launch not started again.
      world.log.clear();
      EXPECT_TRUE(LobbyMenus_Update());
      EXPECT_EQ(LobbyMenus_State().launched, 1);
      EXPECT_EQ(LobbyMenus_State().launchPending, 0);
      EXPECT_TRUE(world.log.empty()) << ::testing::PrintToString(world.log);
      // A frame more before the game takes over deals nothing again.
      EXPECT_TRUE(LobbyMenus_Update());
      EXPECT_EQ(count("deal sides"), c.host ? 1 : 0);
    }
    EXPECT_EQ(count("deal sides unlaunched"), 0);
    if (!c.left) {
      EXPECT_EQ(count("deal sides"), 0);
    }
    EXPECT_EQ(count("apply teams"), 1);
    // The next case starts its launch with an update of its own, and a disconnect reason left over
    // from this one would fail that launch.
    world.disconnect = 0;
  }
  GameMultiplayerAnswers_Install(&mp);
  GameFlow_Vars() = saved;
}

// A host whose measured bandwidth is below the hosting minimum is told and
// leaves the lobby; no measure, an ending lobby or link errors skip it.
TEST_F(LobbyPagesTest, LowHostBandwidthLeavesTheLobbyWithAPopup) {
  struct Case {
    uint32_t measured;
    int32_t state;
    uint32_t errorBits;
    bool kept;
  };
  // The double's minimum is 128000. 50000 is below it and leaves the lobby; 0 means that nothing
  // was measured and not that the line is slow; 200000 is enough. State 8 and the error bits each
  // skip the check for the same 50000.
  const Case cases[] = {{50000, 2, 0, false}, {0, 2, 0, true}, {200000, 2, 0, true},
                        {50000, 8, 0, true},  {50000, 2, 0x200, true}};
  net.Fill(2, 4, 1);
  net.host = true;
  for (const Case& c : cases) {
    net.log.clear(), world.log.clear();
    net.measured = c.measured, net.state = c.state, net.errorBits = c.errorBits;
    EXPECT_EQ(LobbyMenus_CheckHostBandwidth(), c.kept) << c.measured << " " << c.state;
    EXPECT_EQ(world.log, c.kept ? std::vector<std::string>{} : std::vector<std::string>{"popup BDDEC948 0"});
    EXPECT_EQ(net.log, c.kept ? std::vector<std::string>{} : std::vector<std::string>{"leave 27"});
  }
  net.present = false;
  // Without a lobby there is nothing to leave, and the check answers that all is well.
  EXPECT_TRUE(LobbyMenus_CheckHostBandwidth());
}

// ---------------------------------------------------------------- card and mute

TEST_F(LobbyPagesTest, MuteByNameTakesTheFirstContainingName) {
  net.Fill(3, 4, 1);
  // "bo" is contained in both names when case is ignored. Member 1 comes first, so the order of
  // the members decides and not the closeness of the match.
  SetName(net.lobby.members[1].name, "Bob");
  SetName(net.lobby.members[2].name, "Bobby");
  const Ran part = Exec("Voice.Mute bo");
  EXPECT_TRUE(part.result);
  EXPECT_EQ(part.Text(), "Matched 'bo' to player Bob");
  EXPECT_EQ(net.log, std::vector<std::string>{"mute 1"});
  net.log.clear();
  // A full name, here in another case, needs no explanation, so the line that tells which player
  // was matched is left out.
  const Ran whole = Exec("Voice.UnMute BOB");
  EXPECT_EQ(whole.Text(), "<none>");
  EXPECT_EQ(net.log, std::vector<std::string>{"unmute 1"});
  net.log.clear();
  net.present = false;
  EXPECT_TRUE(Exec("Voice.Mute bo").result);
  EXPECT_TRUE(net.log.empty());
}

// The card opens only for a remote member on an internet link; a header
// row resolves to no one; the host kicks by the card's member id, a client
// does nothing; the own row's mute is refused.
TEST_F(LobbyPagesTest, PlayerCardSelectionKickAndMute) {
  net.Fill(3, 4, 2);  // rows: 0 header, 1 P0 (local), 2 P2, 3 header, 4 P1
  // The selected row is kept between commands, so each command below works on the row chosen last.
  Exec("FrontEnd.PlayerList.GetSelectedEntry 0");
  EXPECT_TRUE(Exec("Frontend.Lobby.OpenPlayerCard").result);
  // A card id of 0 means that no card is open; Fill gives the members ids from 100 up.
  EXPECT_EQ(LobbyMenus_State().cardMemberId, 0u);
  Exec("FrontEnd.PlayerList.GetSelectedEntry 4");
  net.linkType = 2;
  EXPECT_FALSE(Exec("Frontend.Lobby.OpenPlayerCard").result);
  net.linkType = 0;
  EXPECT_TRUE(Exec("Frontend.Lobby.OpenPlayerCard").result);
  EXPECT_EQ(LobbyMenus_State().cardMemberId, 101u);
  Exec("Frontend.Lobby.PlayerCard.KickPlayer");
  EXPECT_TRUE(std::find(net.log.begin(), net.log.end(), "remove 1") == net.log.end()) << "a client kicks no one";
  net.host = true;
  Exec("Frontend.Lobby.PlayerCard.KickPlayer");
  // The card stores the member id, 101, while the lobby removes by index. The index is looked up
  // at the time of the kick, so a change in the order of the members would not hit someone else.
  EXPECT_EQ(net.log.back(), "remove 1");
  EXPECT_EQ(Answer("Frontend.Lobby.PlayerCard.PopulatePlayerName"), "P1");
  net.log.clear();
  Exec("FrontEnd.PlayerList.GetSelectedEntry 1");
  EXPECT_EQ(LobbyMenus_State().cardMemberId, 0u) << "another row closes the card";
  EXPECT_TRUE(Exec("Frontend.Lobby.Cmd.TogglePlayerMute 0").result);
  EXPECT_TRUE(net.log.empty()) << "the own row is not muted";
  // Row 2 is the second seat of team 0, which is member 2 and not member 1.
  Exec("FrontEnd.PlayerList.GetSelectedEntry 2");
  EXPECT_TRUE(Exec("Frontend.Lobby.Cmd.TogglePlayerMute 0").result);
  EXPECT_EQ(net.log, std::vector<std::string>{"mute 2"});
  Exec("FrontEnd.PlayerList.GetSelectedEntry 20");
  // The own row succeeds without doing anything, and a row past the list is a failure.
  EXPECT_FALSE(Exec("Frontend.Lobby.Cmd.TogglePlayerMute 0").result);
}

// ---------------------------------------------------------------- co-op and invite

TEST_F(LobbyPagesTest, CoopBackLeavesTheMultiplayerMenusAndInviteIsClosed) {
  // The status the front end writes after the shutdown.
  struct Link : NetLinkService {
    int32_t written = -1;
    void NetLink_SetStatus(int32_t s) override { written = s; }
  } link;
  NetLinkService_Install(&link);
  // This page is not among those the fixture registers. Its names are still removed in TearDown,
  // which drops every name that was not there before the test.
  CoopPage_Register();
  ASSERT_TRUE(Exec("Frontend.Lobby.Initialise").result);
  net.status = 2;
  EXPECT_TRUE(Exec("FrontEnd.Coop.OnBack").result);
  // link is a local, so the service is cleared before anything that could call it later.
  NetLinkService_Install(nullptr);
  EXPECT_FALSE(LobbyMenus_State().initialised);
  EXPECT_EQ(net.log.back(), "network down");
  EXPECT_EQ(link.written, 4) << "the link is disconnecting";
  EXPECT_EQ(Answer("Frontend.InviteFriends.IsOpen"), "0");
  EXPECT_FALSE(Exec("Frontend.InviteFriends.Populate 0").result);
}

// ---------------------------------------------------------------- events and history

constexpr uint32_t kEvLine = 0x70000001u, kEvJoined = 0xC41F1554u;

// Makes a history line readable through the console, whose print callback is how these tests
// collect text. The help call succeeds without printing a line.
bool PrintHistory(uint32_t index, bool help, bool) { return help || LobbyMessages_Print(index); }

// Adds a history and the texts it prints to the lobby pages. The history exists only after
// Initialise, so that command runs last in SetUp.
class LobbyEventsTest : public LobbyPagesTest {
 protected:
  void SetUp() override {
    LobbyPagesTest::SetUp();
    TextTable* t = TextTable_Create(0x0033155Fu, 8, 512);
    ASSERT_NE(t, nullptr);
    // The reason texts are found by the hash of a composed name. Only reasons 1 and 7 have one,
    // and 7 also has the match variant, which is what the fallback test relies on.
    for (auto [key, text] : {std::pair<uint32_t, const char16_t*>{kEvLine, u"Line %i"},
                             {kEvJoined, u"%s joined"},
                             {NameHash_Compute("Lobby_NDR_1"), u"Lost"},
                             {NameHash_Compute("Lobby_NDR_7"), u"Kicked"},
                             {NameHash_Compute("Lobby_NDR_AMP_7"), u"Kicked from the match"}})
      ASSERT_TRUE(TextTable_AddEntry(t, key, text));
    Console_RegisterNewCommand(u"LobbyTest.PrintHistory",
                               ConsoleCommand_InitUIntArg(new ConsoleCommand, u"LobbyTest.PrintHistory", &PrintHistory));
    ASSERT_TRUE(Exec("Frontend.Lobby.Initialise").result);
  }
  void TearDown() override {
    // The texts go before the base fixture resets the pages and removes the commands, this test
    // command among them.
    TextTableRegistry_Clear();
    LobbyPagesTest::TearDown();
  }
  Ran Print(uint32_t index) { return Exec("LobbyTest.PrintHistory " + std::to_string(index)); }
};

// Ten slots keep the newest lines, oldest first; only the newest carries
// the progress dots; a missing text adds nothing; the search's reset
// empties the history.
TEST_F(LobbyEventsTest, HistoryKeepsTheTenNewestAndDotsOnlyTheLast) {
  for (int i = 1; i <= 11; ++i) ASSERT_TRUE(LobbyMessages_Add(kEvLine, i));
  EXPECT_FALSE(LobbyMessages_Add(0x70000002u, 1));
  EXPECT_FALSE(LobbyMessages_Add(0u));
  EXPECT_EQ(Print(0).Text(), "Line 2");
  EXPECT_EQ(Print(8).Text(), "Line 10");
  const std::string last = Print(9).Text();
  ASSERT_EQ(last.rfind("Line 11", 0), 0u) << last;
  EXPECT_LE(last.size(), std::string("Line 11...").size());
  EXPECT_EQ(last.find_first_not_of('.', 7), std::string::npos) << last;
  EXPECT_FALSE(Print(10).result);
  LobbyMenus_OnAutomatchEvent(3, 0);
  EXPECT_FALSE(Print(0).result);
}

// A remote member joining during the search is told in the history and
// is sent the time left; outside the search nothing is added.
TEST_F(LobbyEventsTest, AJoiningMemberIsAnnouncedDuringTheSearchAndSentTheTime) {
  net.Fill(2, 4, 1);
  // No search runs yet, so nothing goes into the history, but the time is sent all the same. The
  // two are independent, and the second call adds both.
  LobbyMenus_OnLobbyEvent(3, 0, &net.lobby.members[1]);
  EXPECT_FALSE(Print(0).result);
  EXPECT_EQ(net.sent14.size(), 1u);
  net.LobbySystem_Record()->automatchState = 2;
  LobbyMenus_OnLobbyEvent(3, 0, &net.lobby.members[1]);
  // The newest line carries the progress dots of the moment it is printed.
  const std::string joined = Print(0).Text();
  EXPECT_EQ(joined.substr(0, joined.find_last_not_of('.') + 1), "P1 joined") << joined;
  EXPECT_LE(joined.size(), std::string("P1 joined...").size());
  EXPECT_EQ(net.sent14.size(), 2u);
}

// The match variant of a leave reason wins in the adversarial menus; an
// unknown reason falls back to reason 1; -1 reads the recorded reason.
TEST_F(LobbyEventsTest, ReasonTextsPreferTheMatchVariantAndFallBackToOne) {
  struct Case {
    int32_t reason;
    bool adversarial;
    const char* key;
    const char* text;
  };
  // Reason 9 has neither a match variant nor a text of its own, so it ends at reason 1 although
  // the adversarial menus are on. -1 takes the 7 recorded in the line below.
  const Case cases[] = {{7, false, "Lobby_NDR_7", "Kicked"},
                        {7, true, "Lobby_NDR_AMP_7", "Kicked from the match"},
                        {9, true, "Lobby_NDR_1", "Lost"},
                        {-1, false, "Lobby_NDR_7", "Kicked"}};
  net.LobbySystem_Record()->leaveReason = 7;
  for (const Case& c : cases) {
    GameType_SetFrontEndAdversarial(c.adversarial);
    const char16_t* text = nullptr;
    EXPECT_EQ(LobbyMessages_FindReasonText(c.reason, &text), NameHash_Compute(c.key)) << c.reason;
    EXPECT_EQ(Narrow(text), c.text) << c.reason;
  }
}

// The start time and the level's end are taken from the lobby's host
// alone, and a short body is dropped; other types are not this page's.
TEST_F(LobbyEventsTest, PeerMessagesAreTakenFromTheHostOnly) {
  net.Fill(2, 2, 1);  // host member 100
  const float left = 5.0f;
  uint8_t body[4];
  std::memcpy(body, &left, 4);
  // True means that the message type belongs to this page, not that the message was used. The
  // start time shows whether it was; only an unknown type such as 5 answers false.
  EXPECT_TRUE(LobbyMenus_OnPeerMessage(101, 14, body, 4));
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f) << "a stranger's start time";
  EXPECT_TRUE(LobbyMenus_OnPeerMessage(100, 14, body, 3));
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f) << "a short body";
  EXPECT_TRUE(LobbyMenus_OnPeerMessage(100, 14, body, 4));
  EXPECT_NEAR(LobbyMenus_State().matchStartTime - g_clock, 5.0f, 0.01f);
  const GameFlowVars before = GameFlow_Vars();
  // The level's end is ignored in the same two ways: first from a member who is not the host, then
  // from the host with an empty body. Neither may ask for a restart or a checkpoint.
  EXPECT_TRUE(LobbyMenus_OnPeerMessage(101, 13, body, 1));
  EXPECT_TRUE(LobbyMenus_OnPeerMessage(100, 13, body, 0));
  EXPECT_EQ(GameFlow_Vars().restartFromStart, before.restartFromStart);
  EXPECT_EQ(GameFlow_Vars().restoreFromCheckpoint, before.restoreFromCheckpoint);
  EXPECT_FALSE(LobbyMenus_OnPeerMessage(100, 5, body, 4));
  net.present = false;
  LobbyMenus_State().matchStartTime = 0.0f;
  EXPECT_TRUE(LobbyMenus_OnPeerMessage(100, 14, body, 4));
  EXPECT_EQ(LobbyMenus_State().matchStartTime, 0.0f) << "no lobby, no host";
}

// A lobby ended with a leave reason tells it in the history; a member
// leaving closes its card and is kicked from the host's network game; a
// member joining the running match gets the first member's round values
// from the host (a client sends nothing).
TEST_F(LobbyEventsTest, EventsByKindOnHostAndClient) {
  net.Fill(3, 4, 1);
  // Bytes 32 to 39 of the first member's data are the round values. Distinct numbers show later
  // that they arrive complete and in order.
  for (uint32_t i = 0; i < 8; ++i) net.lobby.members[0].gameData[32 + i] = uint8_t(0xA0 + i);
  net.state = 19;
  net.LobbySystem_Record()->leaveReason = 7;
  LobbyMenus_OnLobbyEvent(0, 2, nullptr);
  EXPECT_EQ(Print(0).Text().rfind("Kicked", 0), 0u);
  uint8_t local[28];
  LobbyLocalData_Read(local);
  // Byte 1 of the local record is the lobby's state at the time of the event.
  EXPECT_EQ(local[1], 19) << "the local record carries the lobby's state";
  net.state = 2;

  struct Case {
    const char* name;
    bool host, netGame;
    uint8_t phase;
    int32_t kind;
    const char* log;  // the lobby system's calls, joined by '|'
  };
  // The member concerned is member 2, player 1002. Only a host with a network game acts, and phase
  // 6 is the running match. The client rows have the same state as the host rows, so the host flag
  // alone makes the difference.
  const Case cases[] = {{"host, joined in the match", true, true, 6, 3, "custom 1002|"},
                        {"client, joined in the match", false, true, 6, 3, ""},
                        {"host, joined in the lobby", true, false, 2, 3, ""},
                        {"host, left the match", true, true, 6, 4, "kick 1002 1|"},
                        {"client, left the match", false, true, 6, 4, ""}};
  for (const Case& c : cases) {
    net.host = c.host;
    world.netGame = c.netGame;
    net.LobbySystem_Record()->gamePhase = c.phase;
    net.log.clear();
    net.customData.clear();
    // The card is opened for this very member in every case, so it closes when the member leaves
    // and stays open when the member joins.
    LobbyMenus_State().cardMemberId = 102;
    LobbyMenus_OnLobbyEvent(c.kind, 0, &net.lobby.members[2]);
    std::string calls;
    for (const std::string& l : net.log)
      if (l != "send") calls += l + "|";
    EXPECT_EQ(calls, c.log) << c.name;
    EXPECT_EQ(LobbyMenus_State().cardMemberId, c.kind == 4 ? 0u : 102u) << c.name;
    if (!net.customData.empty()) {
      const std::vector<uint8_t>& d = net.customData[0];
      // The values land at bytes 4 to 11 of the new member's 44 bytes. 8 are set and the other 36
      // stay 0.
      EXPECT_EQ(d[4], 0xA0) << c.name;
      EXPECT_EQ(d[11], 0xA7) << c.name;
      EXPECT_EQ(std::count(d.begin(), d.end(), 0), 36) << c.name;
    }
  }
  // The first member joining the match itself takes nothing from itself.
  net.host = true;
  net.customData.clear();
  world.netGame = true;
  net.LobbySystem_Record()->gamePhase = 6;
  LobbyMenus_OnLobbyEvent(3, 0, &net.lobby.members[0]);
  // The data is still sent, but all 44 bytes are 0.
  ASSERT_EQ(net.customData.size(), 1u);
  EXPECT_EQ(std::count(net.customData[0].begin(), net.customData[0].end(), 0), 44);
}

// State 7 (the lobby's game ended, or a migration began): the lobby's busy
// bit is cleared, its join-in-progress byte becomes the lobby system's
// flag; under a running match the rules start their round again, and the
// migration's end leaves the level with failure 8 and the notice for the
// next lobby entry.
TEST_F(LobbyEventsTest, StateSevenTakesTheLobbysFlagsAndAMigrationEndsTheLevel) {
  struct RoundMp : GameMultiplayerAnswers {
    int resets = 0;
    void Rules_ResetRoundState() override { ++resets; }
  } rules;
  GameMultiplayerAnswers_Install(&rules);
  const GameFlowVars saved = GameFlow_Vars();
  net.Fill(2, 4, 1);
  net.state = 7;
  // Bit 7 is the busy bit. The two low bits are set as well, to show that clearing it leaves them
  // alone.
  net.flagsByte = 0x83;
  net.joinInProgressByte = 1;
  // The record says no and the lobby's byte says yes, so the event has a change to carry over and
  // to tell.
  net.LobbySystem_Record()->joinInProgress = false;
  LobbyMenus_OnLobbyEvent(0, 2, nullptr);
  EXPECT_EQ(net.flagsByte, 0x03);
  EXPECT_TRUE(net.LobbySystem_Record()->joinInProgress);
  EXPECT_EQ(std::count(net.log.begin(), net.log.end(), "join in progress 1"), 1);
  EXPECT_EQ(rules.resets, 0) << "no match runs";
  net.log.clear();
  LobbyMenus_OnLobbyEvent(0, 2, nullptr);
  EXPECT_EQ(std::count(net.log.begin(), net.log.end(), "clear bit 7"), 0) << "a clear bit stays as it is";
  EXPECT_EQ(std::count(net.log.begin(), net.log.end(), "join in progress 1"), 0) << "only a change is told";

  // Mode 1 is a running match. The same event that reset nothing before now makes the rules start
  // their round again.
  GameFlow_Vars().mode.current = 1;
  LobbyMenus_OnLobbyEvent(0, 2, nullptr);
  EXPECT_EQ(rules.resets, 1);
  EXPECT_EQ(GameFlow_Vars().networkFailure.code, 0) << "only the end of a migration fails the level";
  net.state = 13;
  // The earlier calls passed 2 as the second value. Now it is 7 with the lobby already at 13,
  // which is a migration that has ended.
  LobbyMenus_OnLobbyEvent(0, 7, nullptr);
  EXPECT_EQ(GameFlow_Vars().networkFailure.code, 8);
  EXPECT_EQ(GameFlow_Vars().leaveReason, 8);
  EXPECT_EQ(GameFlow_Vars().state.requested, kGameStateLeave);
  EXPECT_EQ(LobbyMenus_State().pendingNotice, 8);
  // The level was asked to end through these variables; putting them back keeps that request out
  // of the tests that follow.
  GameFlow_Vars() = saved;
  GameMultiplayerAnswers_Install(&mp);
}

// A member joining: the host whose own connection is of the most
// restricted kind is warned once a lobby; a client never. In type 13 a
// member joining the running match starts on team 0.
TEST_F(LobbyEventsTest, JoinsWarnARestrictedHostAndPutType13JoinersOnTeamZero) {
  net.Fill(3, 4, 2);
  net.connectionCheck = 3;
  // The client goes first on purpose: the warning is given once a lobby, so had the client's round
  // used it up, the host's round would show none.
  for (bool host : {false, true}) {
    world.log.clear();
    net.host = host;
    LobbyMenus_OnLobbyEvent(3, 0, &net.lobby.members[0]);
    LobbyMenus_OnLobbyEvent(3, 0, &net.lobby.members[0]);
    const auto warned = std::count(world.log.begin(), world.log.end(), "popup 059032B4 3");
    EXPECT_EQ(warned, host ? 1 : 0) << host;
  }
  // State 0 is no lobby, and passing through it lets the next lobby warn again. host is still true
  // from the last round of the loop.
  net.state = 0;
  LobbyMenus_OnLobbyEvent(0, 2, nullptr);
  world.log.clear();
  LobbyMenus_OnLobbyEvent(3, 0, &net.lobby.members[0]);
  EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "popup 059032B4 3"), 1) << "a new lobby warns again";

  world.netGame = true;
  net.LobbySystem_Record()->gamePhase = 6;
  for (int32_t type : {4, 13}) {
    ServerSettings_SetGameType(ServerSettings_Active(), type);
    net.log.clear();
    // Member 1 is player 1001 and was put on team 1 by Fill, so a move to team 0 is a real change.
    LobbyMenus_OnLobbyEvent(3, 0, &net.lobby.members[1]);
    EXPECT_EQ(std::count(net.log.begin(), net.log.end(), "team 1001 0"), type == 13 ? 1 : 0) << type;
  }
}

// The host's hook: the level's end and the start time are the host's own
// (handled, nothing done); the vote requests of any member go to the
// rules with their sender; anything below 13 or unknown is not handled.
TEST_F(LobbyEventsTest, HostHookHandsTheVotesOnWithTheirSender) {
  struct VoteMp : GameMultiplayerAnswers {
    std::vector<std::string> votes;
    // Keeps sender, type and size of each request, so the test sees that the hook passes them on
    // unchanged.
    void Vote_OnLobbyMessage(uint32_t sender, uint32_t type, const uint8_t*, uint32_t size) override {
      votes.push_back(std::to_string(sender) + " " + std::to_string(type) + " " + std::to_string(size));
    }
  } votes;
  GameMultiplayerAnswers_Install(&votes);
  const uint8_t body[8] = {};
  const struct {
    uint32_t type;
    bool handled;
  } cases[] = {{5, false}, {12, false}, {13, true}, {14, true}, {32906, true}, {32907, false}, {32908, true}};
  // Types 13 and 14 are handled but leave no vote behind, and 32907, which lies between the two
  // vote types, is not handled at all.
  for (const auto& c : cases) EXPECT_EQ(LobbyMenus_OnHostMessage(105, c.type, body, 2), c.handled) << c.type;
  EXPECT_EQ(votes.votes, (std::vector<std::string>{"105 32906 2", "105 32908 2"}));
  GameMultiplayerAnswers_Install(&mp);
}

// Bytes from the lobby, as any host or member may send them: records and
// messages of every length and content are refused or taken without a
// fault, and a refused record leaves the settings as they were.
TEST_F(LobbyEventsTest, HostileRecordsAndMessagesOfAnyShape) {
  net.Fill(2, 4, 1);
  // A fixed seed gives the same bytes in each run, so a failure can be repeated. It must not be 0,
  // because this generator would then yield nothing but zeros.
  uint32_t seed = 0x2545F491u;
  auto next = [&seed]() {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed;
  };
  const uint32_t types[] = {13, 14, 32906, 32907, 32908, 32909, 32912, 0, 65535};
  const GameFlowVars saved = GameFlow_Vars();
  testing::internal::CaptureStdout();
  for (int i = 0; i < 2000; ++i) {
    LobbyGameData record;
    for (uint8_t& b : record.bytes) b = uint8_t(next());
    // Random bytes alone would nearly always fail at the first word, so some records are made to
    // pass further. i = 2 is left random, i = 3 gets the right protocol value, i = 5 also a valid
    // type from 0 to 14, and i = 9 also a player count from 2 to 16.
    if (i % 2) record.bytes[0] = 0x0F, record.bytes[1] = 0x06, record.bytes[2] = record.bytes[3] = 0;
    if (i % 4 == 1) record.bytes[4] = uint8_t(next() % 15), std::memset(record.bytes + 5, 0, 3);
    if (i % 8 == 1) record.bytes[12] = uint8_t(2 + next() % 15), std::memset(record.bytes + 13, 0, 3);
    const int32_t type0 = ServerSettings_Active()->GameType, players0 = ServerSettings_Active()->MaxPlayers;
    // Works out on its own whether the first two words must lead to a refusal. A record refused
    // for another reason, such as its level, is not compared.
    const bool refused = (record.bytes[0] | record.bytes[1] << 8) != 0x060F || record.bytes[4] > 14 ||
                         record.bytes[5] || record.bytes[6] || record.bytes[7];
    if (!LobbyMenus_ApplyGameData(record) && refused) {
      EXPECT_EQ(ServerSettings_Active()->GameType, type0);
      EXPECT_EQ(ServerSettings_Active()->MaxPlayers, players0);
    }
    // Holds after every record, taken or refused: the game type stays within 0 to 14, as other
    // code may use it as an index.
    EXPECT_GE(ServerSettings_Active()->GameType, 0);
    EXPECT_LE(ServerSettings_Active()->GameType, 14);
    uint8_t body[64];
    for (uint8_t& b : body) b = uint8_t(next());
    const uint32_t type = types[next() % 9];
    // Sizes run from 0 to 64, and an empty message comes with a null body, so neither hook may
    // look at the body before the size.
    const uint32_t size = next() % 65;
    // 100 is the host, 101 the other member and 99 no member of the lobby.
    const uint32_t sender = 99 + next() % 3;
    LobbyMenus_OnPeerMessage(sender, type, size ? body : nullptr, size);
    LobbyMenus_OnHostMessage(sender, type, size ? body : nullptr, size);
    EXPECT_TRUE(std::isfinite(LobbyMenus_State().matchStartTime));
    // A message from the host may ask for a level restart; the variables go back each round, so
    // that no round depends on the ones before it.
    GameFlow_Vars() = saved;
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace lobby_pages_test
