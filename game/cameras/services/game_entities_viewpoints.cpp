// The null default of the seam and the installed pointer.
#include "game/cameras/services/game_entities_viewpoints.h"

namespace {
GameEntitiesViewpoints g_defaultGameEntitiesViewpoints;
GameEntitiesViewpoints* g_installedGameEntitiesViewpoints = &g_defaultGameEntitiesViewpoints;
}  // namespace

GameEntitiesViewpoints* GameEntitiesViewpoints_Get() { return g_installedGameEntitiesViewpoints; }
void GameEntitiesViewpoints_Install(GameEntitiesViewpoints* service) {
  g_installedGameEntitiesViewpoints = service ? service : &g_defaultGameEntitiesViewpoints;
}
