// The weapons library's start-up installation: its weapon service.
#include "game/weapons/game_weapons.h"

#include "game/weapons/damage/area_damage.h"
#include "game/weapons/firing/scope_glint.h"

namespace {
GameWeaponService g_weaponService;
}  // namespace

GameWeaponService* Weapons_Service() { return &g_weaponService; }

void Weapons_Install() {
  WeaponService_Install(&g_weaponService);
  // The engine's area-damage call becomes the game's explosion.
  AreaDamage_InstallEngineHook();
  // The scope glint's brightness variables.
  ScopeGlint_RegisterVariables();
}
