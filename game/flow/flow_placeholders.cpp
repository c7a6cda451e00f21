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
  uint8_t unused = 0;
};

FlowPlaceholderState g_flowPlaceholders;

}  // namespace

bool StartupLoad_Update() { return true; }
void StartupLoad_Finish() {}
void Language_Select() {}

int32_t LevelList_IndexOf(uint32_t, bool) { return -1; }
uint32_t LevelList_CampaignCount() { return 0; }
bool LevelHeader_FindGameMode(uint32_t, uint32_t*) { return false; }
bool LevelDesc_FindGameMode(uint32_t, uint32_t*) { return false; }
const char* LevelPath_FromLevelId(uint32_t) { return ""; }
void LevelLists_ClearAtShutdown() {}
void LevelHeaders_Clear() {}

void SaveGame_ResetWorld() {}

void FlowPlaceholders_Reset() { g_flowPlaceholders = FlowPlaceholderState{}; }
