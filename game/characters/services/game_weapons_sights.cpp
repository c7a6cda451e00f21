// The null default of the seam and the installed pointer.
#include "game/characters/services/game_weapons_sights.h"

namespace {
GameWeaponsSights g_defaultGameWeaponsSights;
GameWeaponsSights* g_installedGameWeaponsSights = &g_defaultGameWeaponsSights;
}  // namespace

GameWeaponsSights* GameWeaponsSights_Get() { return g_installedGameWeaponsSights; }
void GameWeaponsSights_Install(GameWeaponsSights* service) {
  g_installedGameWeaponsSights = service ? service : &g_defaultGameWeaponsSights;
}
