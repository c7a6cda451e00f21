// The null default of the seam and the installed pointer.
#include "ai/actors/tasks/services/game_entities_sniper_points.h"

namespace {
GameEntitiesSniperPoints g_defaultGameEntitiesSniperPoints;
GameEntitiesSniperPoints* g_installedGameEntitiesSniperPoints = &g_defaultGameEntitiesSniperPoints;
}  // namespace

GameEntitiesSniperPoints* GameEntitiesSniperPoints_Get() { return g_installedGameEntitiesSniperPoints; }
void GameEntitiesSniperPoints_Install(GameEntitiesSniperPoints* service) {
  g_installedGameEntitiesSniperPoints = service ? service : &g_defaultGameEntitiesSniperPoints;
}
