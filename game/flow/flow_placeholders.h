// The least the game flow needs of its own modules not built yet: start-up
// loading, level lists, headers and descriptors, the joiner's world reset
// and the profile's operation queue. Each function keeps the name its real
// implementation will have and does the least the flow needs to run; the
// real modules replace them one by one.
#pragma once
#include <cstdint>

// Start-up loading: done at once.
bool StartupLoad_Update();
void StartupLoad_Finish();
void Language_Select();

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
void Profile_RegisterCommands();

// Back to the start values (tests).
void FlowPlaceholders_Reset();
