// The null default of the seam and the installed pointer.
#include "animation/services/game_entities_phys_objects.h"

namespace {
GameEntitiesPhysObjects g_defaultGameEntitiesPhysObjects;
GameEntitiesPhysObjects* g_installedGameEntitiesPhysObjects = &g_defaultGameEntitiesPhysObjects;
}  // namespace

GameEntitiesPhysObjects* GameEntitiesPhysObjects_Get() { return g_installedGameEntitiesPhysObjects; }
void GameEntitiesPhysObjects_Install(GameEntitiesPhysObjects* service) {
  g_installedGameEntitiesPhysObjects = service ? service : &g_defaultGameEntitiesPhysObjects;
}
