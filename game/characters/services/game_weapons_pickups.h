// What the game asks of what pickups, corpse loot and the damage reactions ask
// of a holder; the weapons library answers it. The null default answers
// "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsPickups {
 public:
  virtual ~GameWeaponsPickups() = default;
  virtual bool WeaponSlot_TakePickup(WeaponHolder* /*holder*/, uint32_t /*slot*/, uint32_t /*kind*/, uint32_t /*key*/,
                                     int32_t /*count*/, bool /*forced*/) {
    return true;
  }
  // ---- what pickups, corpse loot and the damage reactions ask of a
  // holder's groups: a group exists; a definition or item can be added
  // (flags 1: also when only ammunition fits); adding one with an in/out
  // count (the count actually added comes back; 0 when nothing fitted); the
  // item of a definition key (0 none); an item's definition key; the
  // remaining quantity of a definition in the holder's cache (-1 unknown);
  // the hit-reaction strength of an item (1.0 without one).
  virtual bool WeaponHolder_HasGroup(WeaponHolder* /*holder*/, uint32_t /*group*/) { return false; }
  virtual bool WeaponSlot_CanAdd(WeaponHolder* /*holder*/, uint32_t /*group*/, uint32_t /*id*/, uint32_t /*flags*/) {
    return false;
  }
  virtual void WeaponSlot_Add(WeaponHolder* /*holder*/, uint32_t /*group*/, uint32_t /*id*/, int32_t* count,
                              uint32_t /*flagA*/, uint32_t /*flagB*/) {
    *count = 0;
  }
  virtual uint32_t WeaponSlot_FindItemByDefKey(WeaponHolder* /*holder*/, uint32_t /*group*/, uint32_t /*key*/) {
    return 0;
  }
  virtual uint32_t WeaponItem_DefinitionKey(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual int32_t WeaponDef_Remaining(WeaponHolder* /*holder*/, uint32_t /*key*/) { return -1; }
  virtual float WeaponItem_HitReactionStrength(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 1.0f; }
};

GameWeaponsPickups* GameWeaponsPickups_Get();
void GameWeaponsPickups_Install(GameWeaponsPickups* service);
