// The tests the player's steps make on the items a body holds: whether an
// item is in action (its state word), its mode nibble and its class.
#pragma once
#include <cstdint>

struct Actor;

constexpr uint32_t kNoItemClass = 0xFFFFFFFFu;

// State 5, 6 or 7 (bits 4-7), the transition of bits 17-20 at 0xc0000, or
// the one of bits 13-16 at 0xc000 while the state is neither 0 nor 3.
bool WeaponItem_IsInAction(uint32_t stateWord);
// The body's weapon item and its held item ("Item" group), in action.
bool PlayerWeapon_InAction(Actor* body);
bool PlayerItem_InAction(Actor* body);
// The weapon item's mode nibble (bits 0-3 of its second word).
uint32_t PlayerWeapon_Mode(Actor* body);
uint32_t PlayerWeapon_Class(Actor* body);
uint32_t PlayerItem_Class(Actor* body, uint32_t itemId);
