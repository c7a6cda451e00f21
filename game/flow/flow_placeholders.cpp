#include "game/flow/flow_placeholders.h"

#include <cstring>

#include "animation/services/net_service.h"
#include "animation/services/player_service.h"
#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/game_state.h"
#include "game/flow/services/gui_service.h"

namespace {

struct FlowPlaceholderState {
  uint8_t benchmarkRequested = 0;
  uint8_t benchmarkRunning = 0;
  char benchmarkFile[64] = {};
  float leaveTimer = 0.0f;
};

FlowPlaceholderState g_flowPlaceholders;

}  // namespace

bool StartupLoad_Update() { return true; }
void StartupLoad_Finish() {}
void Language_Select() {}

void Benchmark_Request(const char* settingsFile) {
  g_flowPlaceholders.benchmarkRequested = 1;
  g_flowPlaceholders.benchmarkFile[0] = 0;
  if (settingsFile) {
    std::strncpy(g_flowPlaceholders.benchmarkFile, settingsFile, sizeof(g_flowPlaceholders.benchmarkFile) - 1);
  }
}
bool Benchmark_IsRequested() { return g_flowPlaceholders.benchmarkRequested != 0; }
bool Benchmark_IsRunning() { return g_flowPlaceholders.benchmarkRunning != 0; }
void Benchmark_SetRunning(bool running) { g_flowPlaceholders.benchmarkRunning = running ? 1 : 0; }
const char* Benchmark_SettingsFile() { return g_flowPlaceholders.benchmarkFile; }
// The benchmark's own start requests mode 4 until it is built: a run that
// asked for it sits in the front end as without it.
void Benchmark_Start() { TopMode_Request(kTopModeFrontEnd); }
void Benchmark_FrameStep() {}
bool Benchmark_ShowsFrameRate() { return false; }
void Benchmark_RegisterCommands() {}

void Leave_Enter() {
  g_flowPlaceholders.leaveTimer = 1.0f;
  GameFlow_Trace("leaving with reason", GameFlow_Vars().leaveReason);
}
void Leave_Update() {
  g_flowPlaceholders.leaveTimer -= FrameClock_Get().frameDelta;
  if (g_flowPlaceholders.leaveTimer > 0.0f) return;
  GameFlowVars& v = GameFlow_Vars();
  if (v.continueToNextLevel && v.leaveReason == 0) {
    TopMode_Request(kTopModeTransition);
  } else {
    Game_ReturnToFrontEnd();
  }
}

void Level_Setup() {
  PlayerService_Get()->SetPlayerStartState(1);
  NetService_Get()->ArmSendTimer();
  GameFlowVars& v = GameFlow_Vars();
  v.gameUnpausedTime = 999.0f;
  v.gameStartTime = 0.0f;
  v.endTime = 0.0f;
}
void Level_Teardown() { Level_ResetLoadState(); }

int32_t LevelList_IndexOf(uint32_t, bool) { return -1; }
uint32_t LevelList_CampaignCount() { return 0; }
bool LevelHeader_FindGameMode(uint32_t, uint32_t*) { return false; }
bool LevelDesc_FindGameMode(uint32_t, uint32_t*) { return false; }
const char* LevelPath_FromLevelId(uint32_t) { return ""; }
void LevelLists_ClearAtShutdown() {}
void LevelHeaders_Clear() {}

void SaveGame_ResetWorld() {}
void DelayedMessages_Clear() {}


bool Game_IsPaused() {
  const GameFlowVars& v = GameFlow_Vars();
  if (v.levelEndPending) return false;
  return v.pauseFlag || !(Time_GetScale() > 0.0f);
}
void InGamePage_RequestPause() { GameFlow_Vars().pauseFlag = 1; }

void FlowPlaceholders_Reset() { g_flowPlaceholders = FlowPlaceholderState{}; }
