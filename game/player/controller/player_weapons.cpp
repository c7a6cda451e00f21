/*
 * Finds the item a body has in hand and decodes its packed state, mode or class for the player
 * steps. Nothing is stored, so each answer reflects the moment of the call, and item id 0 means
 * nothing in hand.
 */
#include "game/player/controller/player_weapons.h"

#include "game/characters/services/game_weapons_item_state.h"
#include "game/characters/services/game_weapons_item_control.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"

bool WeaponItem_IsInAction(uint32_t w) {
  const uint32_t state = (w >> 4) & 0xFu;
  if (state == 5 || state == 6 || state == 7) return true;
  // For example, 0xC0030 has state 3 but still counts as in action through this field.
  if ((w & 0x1E0000u) == 0xC0000u) return true;
  return (w & 0x1E000u) == 0xC000u && state != 0 && state != 3;
}

bool PlayerWeapon_InAction(Actor* body) {
  const uint32_t item = Actor_GetWeaponItem(body);
  return item != 0 && WeaponItem_IsInAction(GameWeaponsItemState_Get()->WeaponItem_StateWord(body->weaponHolder, item));
}

bool PlayerItem_InAction(Actor* body) {
  const uint32_t item = Actor_GetHeldItem(body);
  return item != 0 && WeaponItem_IsInAction(GameWeaponsItemState_Get()->WeaponItem_StateWord(body->weaponHolder, item));
}

uint32_t PlayerWeapon_Mode(Actor* body) {
  const uint32_t item = Actor_GetWeaponItem(body);
  return item ? GameWeaponsItemState_Get()->WeaponItem_ModeWord(body->weaponHolder, item) & 0xFu : 0;
}

uint32_t PlayerWeapon_Class(Actor* body) { return PlayerItem_Class(body, Actor_GetWeaponItem(body)); }

uint32_t PlayerItem_Class(Actor* body, uint32_t itemId) {
  // No class number tested by the steps equals kNoItemClass, so their class checks simply fail.
  if (!itemId || !body->weaponHolder) return kNoItemClass;
  return GameWeaponsItemControl_Get()->WeaponItem_Class(body->weaponHolder, itemId);
}
