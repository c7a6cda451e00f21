// The null default of the seam and the installed pointer.
#include "game/flow/services/game_entities_ghosts.h"

namespace {
GameEntitiesGhosts g_defaultGameEntitiesGhosts;
GameEntitiesGhosts* g_installedGameEntitiesGhosts = &g_defaultGameEntitiesGhosts;
}  // namespace

GameEntitiesGhosts* GameEntitiesGhosts_Get() { return g_installedGameEntitiesGhosts; }
void GameEntitiesGhosts_Install(GameEntitiesGhosts* service) {
  g_installedGameEntitiesGhosts = service ? service : &g_defaultGameEntitiesGhosts;
}
