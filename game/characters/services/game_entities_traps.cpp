// The null default of the seam and the installed pointer.
#include "game/characters/services/game_entities_traps.h"

namespace {
GameEntitiesTraps g_defaultGameEntitiesTraps;
GameEntitiesTraps* g_installedGameEntitiesTraps = &g_defaultGameEntitiesTraps;
}  // namespace

GameEntitiesTraps* GameEntitiesTraps_Get() { return g_installedGameEntitiesTraps; }
void GameEntitiesTraps_Install(GameEntitiesTraps* service) {
  g_installedGameEntitiesTraps = service ? service : &g_defaultGameEntitiesTraps;
}
