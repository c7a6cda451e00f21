// The null default of the seam and the installed pointer.
#include "animation/services/game_entities_plane_probes.h"

namespace {
GameEntitiesPlaneProbes g_defaultGameEntitiesPlaneProbes;
GameEntitiesPlaneProbes* g_installedGameEntitiesPlaneProbes = &g_defaultGameEntitiesPlaneProbes;
}  // namespace

GameEntitiesPlaneProbes* GameEntitiesPlaneProbes_Get() { return g_installedGameEntitiesPlaneProbes; }
void GameEntitiesPlaneProbes_Install(GameEntitiesPlaneProbes* service) {
  g_installedGameEntitiesPlaneProbes = service ? service : &g_defaultGameEntitiesPlaneProbes;
}
