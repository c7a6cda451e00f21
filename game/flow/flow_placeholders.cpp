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
  uint8_t levelStartWritten = 0;
  uint32_t profileOpsQueued = 0;
  uint8_t profileOpsOff = 0;
  uint32_t currentLevel[2] = {};
  uint8_t invertedLook = 0;
};

FlowPlaceholderState g_flowPlaceholders;

}  // namespace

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

void Checkpoint_RequestRestart(int32_t reason) {
  GameFlowVars& v = GameFlow_Vars();
  if (reason == 1) {
    v.restoreFromCheckpoint = 1;
  } else {
    v.restartFromStart = 1;
  }
  GameState_Request(kGameStateRestartBegin);
}
void Checkpoint_RegisterConsoleNames() {}
void Checkpoint_UpdateExists() {}
void Checkpoint_ClearBuffer() {}
void Checkpoint_LateWork() {}
void Checkpoint_ResetLevelValues() {}
void Checkpoint_CheckHeader() {}
void LevelStart_Write() { g_flowPlaceholders.levelStartWritten = 1; }
bool SaveGame_RestoreBuffer(bool fromCheckpoint) { return !fromCheckpoint && g_flowPlaceholders.levelStartWritten; }
void SaveGame_ResetWorld() {}
void DelayedMessages_Clear() {}

void ProfileOp_RequestByKey(uint32_t) {}
void ProfileOp_Queue() {
  if (!g_flowPlaceholders.profileOpsOff) ++g_flowPlaceholders.profileOpsQueued;
}
uint32_t ProfileOp_QueuedCount() { return g_flowPlaceholders.profileOpsQueued; }
void ProfileOp_Update() {
  if (g_flowPlaceholders.profileOpsQueued > 0) --g_flowPlaceholders.profileOpsQueued;
}
void ProfileOp_DropFailed() {}
void ProfileOp_SwitchOff() { g_flowPlaceholders.profileOpsOff = 1; }
bool ProfileOp_SwitchedOff() { return g_flowPlaceholders.profileOpsOff != 0; }
int32_t Profile_PendingLoad() { return 0; }
uint32_t Profile_CurrentLevelId(bool coop) { return g_flowPlaceholders.currentLevel[coop ? 1 : 0]; }
void Profile_SetCurrentLevelId(bool coop, uint32_t levelId) { g_flowPlaceholders.currentLevel[coop ? 1 : 0] = levelId; }
void Profile_ToggleInvertedLook() { g_flowPlaceholders.invertedLook ^= 1; }
void Profile_RegisterCommands() {}
void Stats_Add(uint32_t, int32_t) {}

bool Game_IsPaused() {
  const GameFlowVars& v = GameFlow_Vars();
  if (v.levelEndPending) return false;
  return v.pauseFlag || !(Time_GetScale() > 0.0f);
}
void InGamePage_RequestPause() { GameFlow_Vars().pauseFlag = 1; }

void FlowPlaceholders_Reset() { g_flowPlaceholders = FlowPlaceholderState{}; }
