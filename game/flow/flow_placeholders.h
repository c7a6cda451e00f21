// The least the game flow needs of its own modules not built yet: start-up loading,
// the leave state, level set-up and teardown, level lists, headers and
// descriptors, checkpoints, the profile and its operation queue, the
// benchmark and the pause rule. Each function keeps the name its real
// implementation will have and does the least the flow needs to run; the
// real modules replace them one by one.
#pragma once
#include <cstdint>

// Start-up loading: done at once.
bool StartupLoad_Update();
void StartupLoad_Finish();
void Language_Select();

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

// Level lists, headers and descriptors: no level is listed or described.
int32_t LevelList_IndexOf(uint32_t levelId, bool coop);
uint32_t LevelList_CampaignCount();
bool LevelHeader_FindGameMode(uint32_t levelId, uint32_t* mode);
bool LevelDesc_FindGameMode(uint32_t levelId, uint32_t* mode);
// The level path of a level id; empty when none is known.
const char* LevelPath_FromLevelId(uint32_t levelId);
void LevelLists_ClearAtShutdown();
void LevelHeaders_Clear();

// The world reset of a joiner's restart: nothing to reset.
void SaveGame_ResetWorld();
void DelayedMessages_Clear();

// The pause rule: false while a level end is pending; else the pause flag
// or a time scale that is not positive.
bool Game_IsPaused();
void InGamePage_RequestPause();

// Back to the start values (tests).
void FlowPlaceholders_Reset();
