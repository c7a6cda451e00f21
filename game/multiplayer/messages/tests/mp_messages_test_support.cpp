/*
 * Builds a hosted network game around each test and lets the message handler run against recorders
 * in place of real routing, GUI and lobby services. SetUp brings up console, clock and session
 * before it hooks the recorders in. TearDown unhooks them before it ends the session, because they
 * are members of the fixture and the globals would otherwise point at dead objects. Tests feed
 * requests in through Receive and read the outcome from the recorders, the spawn list or the
 * console ring.
 */
#include "game/multiplayer/messages/tests/mp_messages_test_support.h"

#include <cstring>

#include "app/console.h"
#include "foundation/time/clock.h"
#include "game/entities/players/player_record.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/multiplayer/base/server_settings.h"
#include "game/multiplayer/messages/join_list.h"
#include "game/multiplayer/messages/mp_game_messages.h"
#include "game/multiplayer/messages/spawn_choice.h"
#include "game/multiplayer/rules/mp_rules.h"
#include "network/base/net_game.h"
#include "platform/time.h"

namespace {
std::vector<SpawnCall> g_spawns;
// The hook is a plain function, so its calls go to a file-level list that SetUp empties; the null
// result hands the caller no actor.
Actor* RecordSpawn(uint32_t player, bool force) {
  g_spawns.push_back({player, force});
  return nullptr;
}
bool QuietSystem(NetMessage*) { return true; }
}  // namespace

std::vector<SpawnCall>& Spawns() { return g_spawns; }

void MpMessagesTest::SetUp() {
  EntityFrameworkTest::SetUp();
  Console_Init();
  g_spawns.clear();
  PlatTime_FakeEnable(true, 1000);
  Time_Init();
  // Eight frames make one second, and 0.125 is exact in binary, so summed frames do not drift.
  ASSERT_TRUE(Time_SetFixedStep(0.125f));
  Time_EndFrame();
  NetGameSetup setup;
  setup.networked = true;
  setup.host = true;
  setup.localPlayers = 1;
  setup.capacity = 4;
  ASSERT_TRUE(NetGame_BeginWith(setup, &QuietSystem));
  const uint32_t one = 1001, two = 1002;
  // The returned indices are pinned because tests name machines 1 and 2 by number.
  ASSERT_EQ(NetGame_AddMachine(&one, 1, nullptr), 1);
  ASSERT_EQ(NetGame_AddMachine(&two, 1, nullptr), 2);
  NetMessage_SetRouteHooks(&routes);
  NetDeliveryHooks_Install(&routes);
  GuiService_Install(&gui);
  GameEntitiesPlayerInfo_Install(&partner);
  NetService_Install(&lobby);
  MpGame_SetSpawnHook(&RecordSpawn);
  MpGame_InstallHandler();
  SetType(3);
  GameFlow_Vars().state.current = kGameStatePlaying;
  consoleSeen = Console_RingLineCount();
}

void MpMessagesTest::TearDown() {
  // The entities hold pointers to player records, so they go before the record table is cleared.
  for (PlayerInfoEntity* e : players) delete e;
  players.clear();
  PlayerRecordTable_Clear();
  JoinList_Clear();
  MpHostPlayers_Clear();
  MpGame_RestartRequest() = MpRestartRequest{};
  MpRules_State() = MpRulesState{};
  MpGame_SetSpawnHook(nullptr);
  NetService_Install(nullptr);
  GameEntitiesPlayerInfo_Install(nullptr);
  GuiService_Install(nullptr);
  NetDeliveryHooks_Install(nullptr);
  NetMessage_SetRouteHooks(nullptr);
  NetGame_End();
  GameFlow_Vars() = GameFlowVars{};
  GameType_Reset();
  *ServerSettings_Active() = ServerSettings{};
  Time_SetFixedStep(0.0f);
  PlatTime_FakeEnable(false);
  Console_Shutdown();
  EntityFrameworkTest::TearDown();
}

// Bypasses the router and calls the handler directly; a negative machine becomes kNetMachineLocal,
// the mark of a message made here.
void MpMessagesTest::Receive(uint16_t type, uint32_t target, int32_t machine, const std::vector<uint8_t>& payload) {
  NetMessage* m = NetMessage_Alloc(type, uint32_t(payload.size()), 0, payload.empty() ? nullptr : payload.data());
  ASSERT_NE(m, nullptr);
  if (payload.empty()) m->payload = nullptr, m->payloadLength = 0;
  m->destination = kNetDestServer;
  m->target = target;
  m->sender = machine < 0 ? kNetMachineLocal : uint32_t(machine);
  MpGame_HandleServerMessage(m);
  NetMessage_Free(m);
}

PlayerInfoEntity* MpMessagesTest::Player(uint32_t id, uint32_t character) {
  PlayerInfoEntity* e = PlayerInfoEntity_Construct(id);
  if (!e) return nullptr;
  e->playerId = character;
  players.push_back(e);
  return e;
}

std::vector<RoutedCopy> MpMessagesTest::Copies(uint32_t type) const {
  std::vector<RoutedCopy> out;
  for (const RoutedCopy& c : routes.copies)
    if (c.type == type) out.push_back(c);
  return out;
}

// Scans the whole ring, then clears it whether or not the text was found, so two texts from one
// step cannot be checked with two calls. Printed("") drops old lines before a step.
bool MpMessagesTest::Printed(const std::string& text) {
  bool found = false;
  const uint32_t n = Console_RingLineCount();
  for (uint32_t i = 0; i < n; ++i) {
    std::string line;
    for (const char16_t* c = Console_RingLine(i); c && *c; ++c) line += char(*c);
    if (line.find(text) != std::string::npos) found = true;
  }
  Console_Execute(u"Clear", 0, 0, nullptr, nullptr, kConsoleSourceProgram);
  return found;
}

void MpMessagesTest::Frame() { Time_EndFrame(); }

// A multiplayer type goes to both the game type and the server settings, so the two agree; the
// single-player branch leaves the settings alone.
void MpMessagesTest::SetType(int32_t type) {
  if (type < 0) {
    GameType_SetSinglePlayer(true);
    GameType_ApplyFlags(14);
    return;
  }
  GameType_SetSinglePlayer(false);
  GameType_Set(uint32_t(type));
  ServerSettings_SetGameType(ServerSettings_Active(), type);
  GameType_ApplyFlags(uint32_t(type));
}
