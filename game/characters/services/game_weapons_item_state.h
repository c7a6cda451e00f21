// What the game asks of an item's state words and modes; the weapons library
// answers it. The null default answers "absent" (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsItemState {
 public:
  virtual ~GameWeaponsItemState() = default;
  // An item's state word (the state in bits 4-7); 0 when unknown.
  virtual uint32_t WeaponItem_StateWord(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Busy: state 5..7, pending 6, or kind 6 in a state other than 0 and 3.
  virtual bool WeaponItem_IsBusy(WeaponHolder* /*holder*/, uint32_t /*itemId*/, bool /*strict*/) { return false; }
  // An item's second state word (the mode in bits 0-3); 0 when unknown.
  virtual uint32_t WeaponItem_ModeWord(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // Stops the item's action.
  virtual void WeaponItem_Stop(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*mode*/, int32_t /*argument*/) {}
  virtual int32_t WeaponItem_PollState(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*argument*/) {
    return 0;
  }
  virtual void WeaponItem_GetState(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*argument*/) {}
  // The item's attribute set (null none) and its stored clip size.
  virtual const AttribSet* WeaponItem_AttribSet(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return nullptr; }
  virtual int32_t WeaponItem_StoredClipSize(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  // The weapon's hand mode (1 or 2; 0 unknown) and its switch.
  virtual int32_t WeaponItem_HandMode(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual void WeaponItem_SetHandMode(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*mode*/) {}
  // The event flags of the weapon's animated sub-object this frame, and its
  // sight's state (false without a sight).
  virtual uint32_t WeaponItem_SubObjectEvents(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0; }
  virtual bool Sight_SetState(WeaponHolder* /*holder*/, uint32_t /*itemId*/, int32_t /*state*/, int32_t /*arg*/) {
    return false;
  }
  // The position of the object an item has put into the world (false: it
  // has none; the null default knows of none). The volume triggers that
  // look for trip mines test the local player's "Item" of kind 9 by it.
  virtual bool WeaponItem_WorldPosition(WeaponHolder* /*holder*/, uint32_t /*itemId*/, Vec3* /*out*/) { return false; }
  // ---- a body's damage reaction and death: an item's released byte and
  // its release request (a thrown item let go when its holder is hit), and
  // the death a damage record reports in a network game.
  virtual bool WeaponItem_IsReleased(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  virtual void WeaponItem_RequestRelease(WeaponHolder* /*holder*/, uint32_t /*itemId*/) {}
};

GameWeaponsItemState* GameWeaponsItemState_Get();
void GameWeaponsItemState_Install(GameWeaponsItemState* service);
