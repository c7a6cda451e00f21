/*
 * Sets up and steps the multiplayer rules under test on a fake clock, against a lobby double and
 * as host of a type 4 match. System messages and rule events are gathered in one file-wide record,
 * which SetUp empties so that no test sees another's. Frame and RunFor then advance the rules one
 * fixed step at a time.
 */
#include "game/multiplayer/rules/tests/mp_rules_test_support.h"
#include "game/flow/game_message_kinds.h"

namespace {
RulesRecord g_record;

bool RecordSystem(NetMessage* m) {
  if (m->type == kMatchEndMessageType) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    g_record.matchEnds.emplace_back(p, p + m->payloadLength);
  }
  if (m->type == kGameMsgLanScores) {
    const uint8_t* p = static_cast<const uint8_t*>(m->payload);
    g_record.lanTables.emplace_back(p, p + m->payloadLength);
  }
  return true;
}
void RecordEvent(uint16_t key) { g_record.events.push_back(key); }
}  // namespace

RulesRecord& Rules_Record() { return g_record; }

void MpRulesTest::SetUp() {
  g_record = RulesRecord{};
  saved = *ServerSettings_Active();
  PlatTime_FakeEnable(true, 1000);
  Time_Init();
  ASSERT_TRUE(Time_SetFixedStep(0.125f));
  Time_EndFrame();
  NetService_Install(&lobby);
  MpRules_SetEventSink(&RecordEvent);
  BeginGame(true);
  SetType(4);
  MpRules_ResetForLevel();
  MpRules_BeginMatch();
  GameFlow_Vars().gameStartTime = GameClock_Time();
}

void MpRulesTest::TearDown() {
  MpRules_Shutdown();
  MpRules_State() = MpRulesState{};
  MpRules_SetEventSink(nullptr);
  NetGame_End();
  NetService_Install(nullptr);
  GameType_Reset();
  *ServerSettings_Active() = saved;
  GameFlow_Vars().gameStartTime = 0.0f;
  Time_SetFixedStep(0.0f);
  PlatTime_FakeEnable(false);
}

void MpRulesTest::BeginGame(bool host) {
  NetGame_End();
  NetGameSetup setup;
  setup.networked = true;
  setup.host = host;
  setup.localPlayers = 1;
  setup.capacity = 4;
  ASSERT_TRUE(NetGame_BeginWith(setup, &RecordSystem));
}

void MpRulesTest::SetType(int32_t type) {
  GameType_SetSinglePlayer(false);
  ServerSettings_SetGameType(ServerSettings_Active(), type);
  GameType_ApplyFlags(uint32_t(type));
}

bool MpRulesTest::Frame() {
  Time_EndFrame();
  MpRules_Update();
  MpRules_UpdateFlagRespawn();
  return MpRules_CheckMatchEnd();
}

bool MpRulesTest::RunFor(float seconds) {
  bool ended = false;
  // Rounds to the nearest whole step: 1.0 s gives int(8.5), so 8 frames. The divisor has to match
  // the fixed step set in SetUp.
  const int frames = int(seconds / 0.125f + 0.5f);
  // Frame() stands left of the ||, so the remaining frames still run after one has ended the
  // match.
  for (int i = 0; i < frames; ++i) ended = Frame() || ended;
  return ended;
}
