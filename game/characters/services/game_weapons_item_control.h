// What the game asks of what the player controller asks and tells of the item
// in hand; the weapons library answers it. The null default answers "absent"
// (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"
#include "foundation/math/vec.h"

class GameWeaponsItemControl {
 public:
  virtual ~GameWeaponsItemControl() = default;
  // ---- what the player controller asks of the items in hand
  // (game/player/): the item's class (kNoItemClass without one), the stance
  // value its operation answers (4: the body's own), the gait limit its
  // virtual leaves, the firearm's fire flag and loaded rounds (the
  // firearm reads the reload, fire and alt slots itself), and the
  // next or previous selectable item of a group (0 when none).
  virtual uint32_t WeaponItem_Class(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0xFFFFFFFFu; }
  virtual uint32_t WeaponItem_StanceValue(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 4; }
  virtual uint32_t WeaponItem_GaitLimit(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t limit) { return limit; }
  virtual bool Firearm_GetFireFlag(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual int32_t Firearm_GetLoadedRounds(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Shows or hides an item's model (the local player's own weapon is hidden
  // when the body becomes the local player's).
  virtual void WeaponItem_Show(WeaponHolder* /*holder*/, uint32_t /*itemId*/, bool /*show*/) {}
  // The item operations of the player's item step: its use test, whether it
  // is empty, its action request, the stop, release and cancel tests and its
  // change operation (mode 0 stop, 2 cancel; the release passes 0 and 1).
  virtual bool WeaponItem_CanUse(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return true; }
  virtual bool WeaponItem_IsEmpty(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_RequestAction(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
  virtual bool WeaponItem_CanStop(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual bool WeaponItem_CanRelease(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*a*/, int32_t /*b*/) {
    return true;
  }
  virtual bool WeaponItem_CanCancel(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_Change(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*mode*/, int32_t /*b*/) {}
  // ---- the cover driver: the item's no-interaction byte (an item that
  // keeps the body from cover posture requests while idle).
  virtual bool WeaponItem_NoInteraction(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  // An item's action request (false: refused) and whether a weapon needs no
  // reload (the default: a full weapon, any request accepted).
  virtual bool WeaponItem_RequestAction(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t /*action*/,
                                        uint32_t /*argument*/) {
    return true;
  }
  // A soldier's aim for the next throw of a thrown item: the throw is to
  // land on `target`; null target lets go of the aim. False when the item
  // is no thrown item or the target lies beyond its reach; otherwise
  // *landing is where the throw would come down and *blastRadius how far
  // its blast reaches (both always given). The default knows no item and keeps no aim: every
  // target is in reach, lands where aimed and hurts no one.
  virtual bool WeaponItem_AimThrow(WeaponHolder* /*holder*/, uint32_t /*itemId*/, const Vec3* target, Vec3* landing,
                                   float* blastRadius) {
    if (target) *landing = *target;
    *blastRadius = 0.0f;
    return true;
  }
};

GameWeaponsItemControl* GameWeaponsItemControl_Get();
void GameWeaponsItemControl_Install(GameWeaponsItemControl* service);
