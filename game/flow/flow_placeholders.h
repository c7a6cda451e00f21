// The least the game flow needs of its own modules not built yet: start-up loading,
// the leave state, level set-up and teardown, level lists, headers and
// descriptors, checkpoints, the profile and its operation queue, the
// benchmark and the pause rule. Each function keeps the name its real
// implementation will have and does the least the flow needs to run; the
// real modules replace them one by one.
#pragma once
#include <cstdint>

// The benchmark: never requested by these placeholders beyond the flags.
void Benchmark_Request(const char* settingsFile);
bool Benchmark_IsRequested();
bool Benchmark_IsRunning();
// Until the benchmark mode is built, only tests switch it on.
void Benchmark_SetRunning(bool running);
const char* Benchmark_SettingsFile();
void Benchmark_Start();
void Benchmark_FrameStep();
bool Benchmark_ShowsFrameRate();
void Benchmark_RegisterCommands();

// The leave state: returns to the front end (or, to go on, to the level
// transition) after 1 s.
void Leave_Enter();
void Leave_Update();

// Level set-up: start state 1, the send timer armed, the times zeroed.
void Level_Setup();
void Level_Teardown();

// Checkpoints: nothing is saved; the level-start buffer is "written" by the
// intro and restoring succeeds only from a buffer that was written.
void Checkpoint_RequestRestart(int32_t reason);
void Checkpoint_RegisterConsoleNames();
void Checkpoint_UpdateExists();
void Checkpoint_ClearBuffer();
void Checkpoint_LateWork();
void Checkpoint_ResetLevelValues();
void Checkpoint_CheckHeader();
void LevelStart_Write();
bool SaveGame_RestoreBuffer(bool fromCheckpoint);
void SaveGame_ResetWorld();
void DelayedMessages_Clear();

// The profile and its operation queue. Requests by key queue nothing; a
// queued operation is finished by one step.
void ProfileOp_RequestByKey(uint32_t key);
void ProfileOp_Queue();
uint32_t ProfileOp_QueuedCount();
void ProfileOp_Update();
void ProfileOp_DropFailed();
void ProfileOp_SwitchOff();
bool ProfileOp_SwitchedOff();
int32_t Profile_PendingLoad();
uint32_t Profile_CurrentLevelId(bool coop);
void Profile_SetCurrentLevelId(bool coop, uint32_t levelId);
void Profile_ToggleInvertedLook();
void Profile_RegisterCommands();
void Stats_Add(uint32_t stat, int32_t value);

// The pause rule: false while a level end is pending; else the pause flag
// or a time scale that is not positive.
bool Game_IsPaused();
void InGamePage_RequestPause();

// Back to the start values (tests).
void FlowPlaceholders_Reset();
