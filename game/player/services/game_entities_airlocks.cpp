// The null default of the seam and the installed pointer.
#include "game/player/services/game_entities_airlocks.h"

namespace {
GameEntitiesAirlocks g_defaultGameEntitiesAirlocks;
GameEntitiesAirlocks* g_installedGameEntitiesAirlocks = &g_defaultGameEntitiesAirlocks;
}  // namespace

GameEntitiesAirlocks* GameEntitiesAirlocks_Get() { return g_installedGameEntitiesAirlocks; }
void GameEntitiesAirlocks_Install(GameEntitiesAirlocks* service) {
  g_installedGameEntitiesAirlocks = service ? service : &g_defaultGameEntitiesAirlocks;
}
