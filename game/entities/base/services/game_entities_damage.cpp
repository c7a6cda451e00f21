// The null default of the seam and the installed pointer.
#include "game/entities/base/services/game_entities_damage.h"

namespace {
GameEntitiesDamage g_defaultGameEntitiesDamage;
GameEntitiesDamage* g_installedGameEntitiesDamage = &g_defaultGameEntitiesDamage;
}  // namespace

GameEntitiesDamage* GameEntitiesDamage_Get() { return g_installedGameEntitiesDamage; }
void GameEntitiesDamage_Install(GameEntitiesDamage* service) {
  g_installedGameEntitiesDamage = service ? service : &g_defaultGameEntitiesDamage;
}
