// The null default of the seam and the installed pointer.
#include "game/cameras/services/game_entities_x_ray.h"

namespace {
GameEntitiesXRay g_defaultGameEntitiesXRay;
GameEntitiesXRay* g_installedGameEntitiesXRay = &g_defaultGameEntitiesXRay;
}  // namespace

GameEntitiesXRay* GameEntitiesXRay_Get() { return g_installedGameEntitiesXRay; }
void GameEntitiesXRay_Install(GameEntitiesXRay* service) {
  g_installedGameEntitiesXRay = service ? service : &g_defaultGameEntitiesXRay;
}
