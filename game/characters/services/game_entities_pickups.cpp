// The null default of the seam and the installed pointer.
#include "game/characters/services/game_entities_pickups.h"

namespace {
GameEntitiesPickups g_defaultGameEntitiesPickups;
GameEntitiesPickups* g_installedGameEntitiesPickups = &g_defaultGameEntitiesPickups;
}  // namespace

GameEntitiesPickups* GameEntitiesPickups_Get() { return g_installedGameEntitiesPickups; }
void GameEntitiesPickups_Install(GameEntitiesPickups* service) {
  g_installedGameEntitiesPickups = service ? service : &g_defaultGameEntitiesPickups;
}
