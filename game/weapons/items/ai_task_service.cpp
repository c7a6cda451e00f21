// The weapon service calls of the actor brain's tasks.
#include "game/weapons/game_weapons.h"
#include "game/weapons/items/weapon_holder.h"

bool GameWeaponService::WeaponSlot_SelectItem(WeaponHolder* holder, uint32_t slot, uint32_t id, bool instant) {
  WeaponSlot* s = holder ? WeaponHolder_FindSlot(holder, slot) : nullptr;
  return s && ::WeaponSlot_Select(s, id, instant);
}

bool GameWeaponService::WeaponItem_RequestAction(WeaponHolder* holder, uint32_t itemId, uint32_t action,
                                                 uint32_t argument) {
  WeaponItem* i = holder && itemId ? WeaponHolder_FindItem(holder, itemId) : nullptr;
  return i && ::WeaponItem_RequestAction(i, action, argument);
}

uint32_t GameWeaponService::WeaponSlot_GroupKind(WeaponHolder* holder, uint32_t slot) {
  return holder && WeaponHolder_FindSlot(holder, slot) ? kWeaponGroupKind : 0;
}
