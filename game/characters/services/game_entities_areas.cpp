// The null default of the seam and the installed pointer.
#include "game/characters/services/game_entities_areas.h"

namespace {
GameEntitiesAreas g_defaultGameEntitiesAreas;
GameEntitiesAreas* g_installedGameEntitiesAreas = &g_defaultGameEntitiesAreas;
}  // namespace

GameEntitiesAreas* GameEntitiesAreas_Get() { return g_installedGameEntitiesAreas; }
void GameEntitiesAreas_Install(GameEntitiesAreas* service) {
  g_installedGameEntitiesAreas = service ? service : &g_defaultGameEntitiesAreas;
}
