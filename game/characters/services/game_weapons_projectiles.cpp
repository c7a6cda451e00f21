// The null default of the seam and the installed pointer.
#include "game/characters/services/game_weapons_projectiles.h"

namespace {
GameWeaponsProjectiles g_defaultGameWeaponsProjectiles;
GameWeaponsProjectiles* g_installedGameWeaponsProjectiles = &g_defaultGameWeaponsProjectiles;
}  // namespace

GameWeaponsProjectiles* GameWeaponsProjectiles_Get() { return g_installedGameWeaponsProjectiles; }
void GameWeaponsProjectiles_Install(GameWeaponsProjectiles* service) {
  g_installedGameWeaponsProjectiles = service ? service : &g_defaultGameWeaponsProjectiles;
}
