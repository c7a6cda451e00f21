// The `weapon` slot: a WeaponSlot of kind 0 with flag bit 1 that holds
// firearms. It gives a weapon by definition hash (a new weapon replaces
// the one of its class, the clip takes the rounds and the reserve the
// rest), selects by the weapons' skip flags, plays the draw animation and
// fires the trigger of a type-11 weapon held by a level entity.
//
//   WeaponSlot* s = WeaponSlot_Create(holder, kWeaponGroupWeapon, 0, true);
//   int32_t rounds = 90;  s->GiveNewItem(rifleId, &rounds, true);
//   WeaponSlot_SelectNext(s, true, false);
#pragma once
#include <cstdint>

#include "game/weapons/items/weapon_holder.h"

constexpr uint32_t kWeaponTypeTriggerKey = 0x9DDECD73u;  // a kind-11 weapon is current

class WeaponSlotWeapon : public WeaponSlot {
 public:
  WeaponSlotWeapon(WeaponHolder* holder, uint32_t slotId);
  void SwitchStep() override;
  int32_t GetItemCount(uint32_t itemId) override;
  int32_t SecondCount(uint32_t itemId) override;
  bool CanSelect(uint32_t itemId, bool forced) override;
  bool GiveNewItem(uint32_t itemId, int32_t* inOutCount, bool dropOld) override;
  void OnStateChange(uint32_t oldState, uint32_t newState) override;
  WeaponItem* CreateItem(uint32_t kind, uint32_t itemId) override;
};

// Selection over the slot's order (priority, then id).
bool WeaponSlot_SelectPreviousItem(WeaponSlot* s);
bool WeaponSlot_SelectNext(WeaponSlot* s, bool wrap, bool forced);
bool WeaponSlot_SelectPrevious(WeaponSlot* s, bool wrap, bool forced);
// The first item, in snapshot order, whose ammunition key is the key.
WeaponItem* WeaponSlot_FindItemByDefinition(WeaponSlot* s, uint32_t key);
// The first item, in snapshot order, of the weapon type.
WeaponItem* WeaponSlot_FindItemByWeaponType(WeaponSlot* s, int32_t type);
