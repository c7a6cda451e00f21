// The null default of the body hooks the weapon classes call.
#include "game/weapons/items/weapon_actor_ops.h"

#include "game/characters/character/character_methods.h"

namespace {
WeaponActorOps g_nullOps;
WeaponActorOps* g_ops = &g_nullOps;
}  // namespace

void WeaponActorOps::DropWeapon(Character* character, uint32_t weaponId, bool keysDiffer, bool wasCurrent) {
  if (character) Character_DropItem(character, weaponId, keysDiffer, wasCurrent);
}

WeaponActorOps* WeaponActorOps_Get() { return g_ops; }
void WeaponActorOps_Install(WeaponActorOps* ops) { g_ops = ops ? ops : &g_nullOps; }
