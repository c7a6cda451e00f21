// What the game asks of what the AI's combat tasks read of the current weapon;
// the weapons library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsCombat {
 public:
  virtual ~GameWeaponsCombat() = default;
  virtual bool WeaponItem_NeedsNoReload(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return true; }
  // ---- Combat tasks: what the shooting task reads of the current weapon:
  // its item category (0 firearms), item type (4 a turret's gun, 1 the
  // weapon that shows a scope glint), fire mode, rounds in the magazine
  // (the firearm's loaded rounds), whether it has an alternate fire, the
  // model in its attachment slot (null none), and stopping its fire. The
  // null default: a firearm of type 0 and mode 0 that never runs dry.
  virtual uint32_t WeaponItem_Category(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual uint32_t WeaponItem_Type(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual int32_t WeaponItem_FireMode(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual int32_t WeaponItem_MagazineCount(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 1; }
  virtual bool WeaponItem_HasAltFire(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual ModelInstance* WeaponItem_AttachedModel(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return nullptr; }
  // The point a firearm's bullets leave from, as its fire takes it (false
  // for an item that is no firearm): where a soldier's aimed shot starts.
  virtual bool WeaponItem_MuzzlePoint(WeaponHolder* /*holder*/, uint32_t /*itemId*/, Vec3* /*out*/) { return false; }
  virtual void WeaponItem_StopFiring(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
};

GameWeaponsCombat* GameWeaponsCombat_Get();
void GameWeaponsCombat_Install(GameWeaponsCombat* service);
