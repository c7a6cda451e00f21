// The least the game flow needs of its own modules not built yet: start-up
// loading, level lists, headers and descriptors and the joiner's world
// reset. Each function keeps the name its real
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

// Back to the start values (tests).
void FlowPlaceholders_Reset();
