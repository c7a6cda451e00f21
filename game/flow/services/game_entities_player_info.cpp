// The null default of the seam and the installed pointer.
#include "game/flow/services/game_entities_player_info.h"

namespace {
GameEntitiesPlayerInfo g_defaultGameEntitiesPlayerInfo;
GameEntitiesPlayerInfo* g_installedGameEntitiesPlayerInfo = &g_defaultGameEntitiesPlayerInfo;
}  // namespace

GameEntitiesPlayerInfo* GameEntitiesPlayerInfo_Get() { return g_installedGameEntitiesPlayerInfo; }
void GameEntitiesPlayerInfo_Install(GameEntitiesPlayerInfo* service) {
  g_installedGameEntitiesPlayerInfo = service ? service : &g_defaultGameEntitiesPlayerInfo;
}
