// What the game asks of a body's weapons at rest and on show, and items that
// follow the body's drawing; the weapons library answers it. The null default
// answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsItemBodies {
 public:
  virtual ~GameWeaponsItemBodies() = default;
  virtual bool WeaponItem_IsAttached(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  // The key of the child object that carries the item's model on its body.
  virtual uint32_t WeaponItem_Key(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Whether a busy item in hand lets its body turn towards the facing.
  virtual bool WeaponItem_TurnsBody(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return true; }
  virtual bool WeaponItem_RestValues(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t* /*reported*/,
                                     uint32_t* /*reference*/) {
    return false;
  }
  // The animation an item asks its body to play as it comes back into the
  // hand: a key and its companion value (the key's ".Delta"); 0 for none.
  virtual uint32_t WeaponItem_AnimRequest(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t* value) {
    *value = 0;
    return 0;
  }
  // ---- an item in a body's hand that follows its body's drawing: whether
  // it takes the body's steps, its step while the body is drawn, and the
  // body's model events passed on (null: no item takes them).
  virtual bool WeaponItem_TakesBodySteps(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_BodyStep(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
  virtual void WeaponItem_BodyModelEvent(WeaponHolder* /*holder*/, uint32_t /*itemId*/, uint32_t /*event*/) {}
};

GameWeaponsItemBodies* GameWeaponsItemBodies_Get();
void GameWeaponsItemBodies_Install(GameWeaponsItemBodies* service);
