// The null default of the seam and the installed pointer.
#include "game/weapons/services/game_weapons_combat.h"

namespace {
GameWeaponsCombat g_defaultGameWeaponsCombat;
GameWeaponsCombat* g_installedGameWeaponsCombat = &g_defaultGameWeaponsCombat;
}  // namespace

GameWeaponsCombat* GameWeaponsCombat_Get() { return g_installedGameWeaponsCombat; }
void GameWeaponsCombat_Install(GameWeaponsCombat* service) {
  g_installedGameWeaponsCombat = service ? service : &g_defaultGameWeaponsCombat;
}
