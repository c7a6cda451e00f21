// What the game asks of a holder's slots and the items they hold; the weapons
// library answers it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsSlots {
 public:
  virtual ~GameWeaponsSlots() = default;
  virtual void WeaponSlot_Construct(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*value*/,
                                    bool /*weaponSlot*/) {}
  // A weapon of the key in the weapon slot; false when it cannot be made.
  virtual bool Weapon_Create(WeaponHolder* /*holder*/, uint32_t /*key*/) { return false; }
  // Ammunition of a weapon's definition in the holder's cache: negative
  // marks it unlimited.
  virtual void WeaponDef_SetAmmunition(WeaponHolder* /*holder*/, uint32_t /*key*/, int32_t /*ammunition*/) {}
  // An item of a slot with its count (negative: unlimited).
  virtual void WeaponSlot_AddItem(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*id*/, int32_t /*count*/) {}
  virtual uint32_t WeaponSlot_FindItemIdByClass(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*flags*/) {
    return 0;
  }
  virtual uint32_t WeaponSlot_FirstItem(WeaponHolder* /*holder*/, uint32_t /*slot*/) { return 0; }
  virtual uint32_t WeaponSlot_CurrentItem(WeaponHolder* /*holder*/, uint32_t /*slot*/) { return 0; }
  virtual void WeaponSlot_Select(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*id*/, bool /*on*/) {}
  // ---- the groups and items in a body's hands (the characters' queries).
  // A group's slot state and whether a change is pending; false without
  // the group.
  virtual bool WeaponSlot_State(WeaponHolder* /*holder*/, uint32_t /*slot*/, int32_t* /*state*/, bool* /*pending*/) {
    return false;
  }
  // The ids of a group's items, walked through a snapshot of its map that
  // is released before the answer; the count written (at most max).
  virtual uint32_t WeaponSlot_ItemIds(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t* /*out*/,
                                      uint32_t /*max*/) {
    return 0;
  }
  virtual uint32_t WeaponSlot_StepSelectable(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*fromId*/,
                                             bool /*forward*/, bool /*flag*/) {
    return 0;
  }
  virtual void WeaponSlot_PutAway(WeaponHolder* /*holder*/, uint32_t /*slot*/) {}
  // ---- the actor brain's tasks: switching a slot's current item with the
  // answer of the switch (instant: at once, else through the change
  // animation). The default switches as if at once.
  virtual bool WeaponSlot_SelectItem(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*id*/, bool /*instant*/) {
    return true;
  }
  // The kind of a holder's child by id: kWeaponGroupKind for a slot group,
  // 0 for none (the null default: no holder has groups).
  virtual uint32_t WeaponSlot_GroupKind(WeaponHolder* /*holder*/, uint32_t /*slot*/) { return 0; }
};

GameWeaponsSlots* GameWeaponsSlots_Get();
void GameWeaponsSlots_Install(GameWeaponsSlots* service);
