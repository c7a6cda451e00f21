// What the game asks of the weapon holders of characters, vehicles and turrets;
// the weapons library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsHolders {
 public:
  virtual ~GameWeaponsHolders() = default;
  // ---- weapon holders. Without weapons no holder is made: the owners
  // keep none, and a stored holder block is its version word alone.
  virtual WeaponHolder* WeaponHolder_Create(uint32_t /*ownerGuid*/) { return nullptr; }
  virtual void WeaponHolder_Destroy(WeaponHolder* /*holder*/) {}
  // The holder's checkpoint block: the default reads the version word and
  // takes only version 0 (an empty holder); false for anything else, which
  // it cannot read. Save writes version 0.
  virtual bool WeaponHolder_Load(WeaponHolder* holder, ChunkReader* reader);
  virtual void WeaponHolder_Save(WeaponHolder* holder, ChunkWriter* writer);
  virtual bool WeaponHolder_HandleMessage(WeaponHolder* /*holder*/, NetMessage* /*message*/) { return false; }
  virtual void WeaponHolder_Update(WeaponHolder* /*holder*/) {}
  virtual void WeaponHolder_CallSlotsEvent(WeaponHolder* /*holder*/, uint32_t /*event*/) {}
  virtual void WeaponHolder_SetLocallyOwned(WeaponHolder* /*holder*/, bool /*on*/) {}
  // Equipping (the loadout): slots, weapons, definitions and items.
  virtual void WeaponHolder_DeleteAllSlots(WeaponHolder* /*holder*/) {}
  virtual void WeaponDefTable_Clear(WeaponHolder* /*holder*/) {}
  // Slots event 4 of every slot (the drop of a body's weapons).
  virtual void WeaponHolder_CallSlotsEvent4(WeaponHolder* /*holder*/, bool /*adversarial*/) {}
  // ---- the holder made for its owner: a Character (its level entity) or
  // its Actor body, one of them given. Without weapons, none.
  virtual WeaponHolder* WeaponHolder_CreateFor(uint32_t /*ownerGuid*/, Actor* /*actor*/, Character* /*character*/) {
    return nullptr;
  }
  virtual bool WeaponHolder_HasParent(WeaponHolder* /*holder*/) { return false; }
  // The holder's own part of a body's replicated state, after the body's
  // bit block (null: nothing written, nothing read).
  virtual void WeaponHolder_WriteNetState(WeaponHolder* /*holder*/, ChunkWriter* /*writer*/) {}
  virtual bool WeaponHolder_ReadNetState(WeaponHolder* /*holder*/, ChunkReader* /*reader*/) { return true; }
};

GameWeaponsHolders* GameWeaponsHolders_Get();
void GameWeaponsHolders_Install(GameWeaponsHolders* service);
