// The weapon service calls of the actor brain's tasks.
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_holder.h"

bool GameWeaponService::WeaponSlot_SelectItem(WeaponHolder* holder, uint32_t slot, uint32_t id, bool instant) {
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, slot) : nullptr;
  return s && ::WeaponSlot_Select(s, id, instant);
}
