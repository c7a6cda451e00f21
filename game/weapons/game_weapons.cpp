// The weapons library's start-up installation: its weapon service.
#include "game/weapons/game_weapons.h"

#include "app/engine.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/firing/firearm_handling.h"

namespace {
GameWeaponService g_weaponService;
}  // namespace

GameWeaponService* Weapons_Service() { return &g_weaponService; }

void Weapons_Install() {
  WeaponService_Install(&g_weaponService);
  // The engine's area-damage call becomes the game's explosion.
  AreaDamage_InstallEngineHook();
  // The explosion module's set: made at start-up, emptied at shutdown.
  Engine_AddStep(kEnginePhaseInitSecond, 12080, "AreaDamageSet_Init", &AreaDamageSet_Init);
  Engine_AddStep(kEnginePhaseShutdown, 7020, "AreaDamageSet_Clear", &AreaDamageSet_Clear);
  // The weapon module's console variables (bullet paths, the bullet camera).
  WeaponDebug_RegisterVariables();
}
