// What the game asks of the weapons module's level steps and its blueprint
// questions; the weapons library answers it. The null default answers "absent"
// (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsModule {
 public:
  virtual ~GameWeaponsModule() = default;
  // The level's firearms: reset, the game's object pointer and count
  // cleared, the scope glints reset and the local player's entity id.
  virtual void Firearms_Reset() {}
  virtual void Firearms_ClearObjects() {}
  virtual void ScopeGlints_Reset() {}
  virtual void SetLocalPlayerId(uint32_t /*entityId*/) {}
  // The weapons' update step 0xC243E4F4.
  virtual void Weapons_Step() {}
  // The display name (wide) of a weapon or item blueprint id; null when
  // neither blueprint has the entry or its name.
  virtual const char16_t* Weapon_DisplayName(uint32_t /*id*/) { return nullptr; }
  // ---- a body's weapons at rest and on show: the model of a weapon
  // definition (blueprint 0x9372777F) attached to a body's model; the
  // holder's parent-holder word; an item's attached mark and key (its show
  // operation is WeaponItem_Show above); the value the item reports against
  // its stored reference (false: the item has none, or its holder no owner).
  virtual void WeaponDef_AttachModel(ObjectModel* /*model*/, uint32_t /*definitionKey*/) {}
  // ---- the profile statistics and the characters: whether a blueprint key
  // is a weapon kind (by itself or its class in the weapon or projectile
  // blueprints).
  virtual bool BlueprintClass_IsWeaponKind(uint32_t /*key*/) { return false; }
  // ---- pickups: whether this game allows the weapon a definition key
  // names (a restricted weapon may be barred by the game's rules).
  virtual bool WeaponDef_IsAllowed(uint32_t /*definitionKey*/) { return true; }
};

GameWeaponsModule* GameWeaponsModule_Get();
void GameWeaponsModule_Install(GameWeaponsModule* service);
