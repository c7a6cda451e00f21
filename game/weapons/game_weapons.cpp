// The weapons library's start-up installation: its weapon service.
#include "game/weapons/game_weapons.h"

#include "app/engine.h"
#include "game/entities/base/game_entity_classes.h"
#include "game/weapons/combat_trace.h"
#include "game/weapons/damage/area_damage.h"
#include "game/weapons/game_weapon_hosts.h"
#include "game/weapons/firing/firearm_handling.h"
#include "game/weapons/projectiles/projectile_body.h"
#include "game/weapons/projectiles/projectile_def.h"
#include "game/weapons/firing/bullet_targets.h"
#include "game/weapons/firing/scope_glint.h"
#include "game/weapons/items/weapon_test_hooks.h"
#include "animation/services/game_weapons_hands.h"
#include "game/flow/services/game_weapons_module.h"
#include "game/flow/services/game_weapons_damage_records.h"
#include "animation/services/game_weapons_holders.h"
#include "game/characters/services/game_weapons_slots.h"
#include "game/characters/services/game_weapons_pickups.h"
#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/services/game_weapons_sights.h"
#include "game/characters/services/game_weapons_item_bodies.h"
#include "game/weapons/services/game_weapons_combat.h"
#include "game/characters/services/game_weapons_projectiles.h"

namespace {
GameWeaponService g_weaponService;
}  // namespace

GameWeaponService* Weapons_Service() { return &g_weaponService; }

void Weapons_Install() {
  GameWeaponsHands_Install(&g_weaponService);
  GameWeaponsModule_Install(&g_weaponService);
  GameWeaponsDamageRecords_Install(&g_weaponService);
  GameWeaponsHolders_Install(&g_weaponService);
  GameWeaponsSlots_Install(&g_weaponService);
  GameWeaponsPickups_Install(&g_weaponService);
  GameWeaponsItemState_Install(&g_weaponService);
  GameWeaponsItemControl_Install(&g_weaponService);
  GameWeaponsSights_Install(&g_weaponService);
  GameWeaponsItemBodies_Install(&g_weaponService);
  GameWeaponsCombat_Install(&g_weaponService);
  GameWeaponsProjectiles_Install(&g_weaponService);
  // The bodies' side of the weapons: the actor's animation lookups and the
  // presentation's bones, animations and locality.
  WeaponActorOps_Install(Weapons_ActorOps());
  WeaponFxHost_Install(Weapons_FxHost());
  // The engine's area-damage call becomes the game's explosion.
  AreaDamage_InstallEngineHook();
  // The explosion module's set: made at start-up, emptied at shutdown.
  Engine_AddStep(kEnginePhaseInitSecond, 12080, "AreaDamageSet_Init", &AreaDamageSet_Init);
  Engine_AddStep(kEnginePhaseShutdown, 7020, "AreaDamageSet_Clear", &AreaDamageSet_Clear);
  // The weapon module's console variables (bullet paths, the bullet camera).
  WeaponDebug_RegisterVariables();
  // The combat trace (shots, hits, deaths, bullet-camera shots).
  CombatTrace_RegisterVariable();
  // ---- projectiles: the level's definitions go with the level and at shutdown.
  Engine_AddStep(kEnginePhaseUnloadLevel, 0, "ProjectileDefCache_Clear", &ProjectileDefCache_Clear);
  Engine_AddStep(kEnginePhaseShutdown, 0, "ProjectileDefCache_Release", &ProjectileDefCache_Clear);
  // The projectile class row (32779): its body and its replicated record.
  CorvaneEntityClasses_AddRows(&Projectiles_RegisterClasses);
  // The scope glint's brightness variables.
  ScopeGlint_RegisterVariables();
  // The bodies a bullet meets: the runtime set's game-entity bodies.
  BulletTargets_InstallGame();
  // The end-to-end runs' clip hook.
  WeaponTestHooks_Register();
}
