// What a body holds and what holds it: the item in hand and its "Item"
// child, the weapon's state, the vehicle or turret it rides, its attachment
// slots, carrying and linked controllers. The characters answer it; the null
// default holds nothing and rides nothing.
//
//   if (GameCharactersBodyItems_Get()->Actor_IsItemInHand(body)) ...
#pragma once
#include <cstdint>

struct Actor;

class GameCharactersBodyItems {
 public:
  virtual ~GameCharactersBodyItems() = default;
  virtual bool Actor_IsItemInHand(Actor* /*actor*/) { return false; }
  virtual bool Actor_IsWeaponBusy(Actor* /*actor*/) { return false; }
  // The requested stance of the "Item" child, 4 when none.
  virtual int32_t Actor_ItemStance(Actor* /*actor*/) { return 4; }
  // The current item of the actor's "Item" child: its state and kind word;
  // false when there is no such child or item.
  virtual bool Actor_ItemChildCurrent(Actor* /*actor*/, int32_t* /*state*/, uint32_t* /*kind*/) { return false; }
  // The owner's item suppresses the arm IK; the weapon-state answer.
  virtual bool Actor_WeaponStateBlocksIk(Actor* /*actor*/) { return false; }
  // Vehicle or turret id, 999 none.
  virtual uint32_t Actor_VehicleId(Actor* /*actor*/) { return 999; }
  virtual bool Actor_IsAttached(Actor* /*actor*/) { return false; }
  // 0 none, 1 carrying a body, 2 being carried.
  virtual int32_t Actor_CarryState(Actor* /*actor*/) { return 0; }
  // The state of the first of the actor's attachment (facing) slots whose
  // state is not 0; 0 when all are empty.
  virtual int32_t Actor_ActiveAttachSlotState(Actor* /*actor*/) { return 0; }
  virtual bool Actor_HasLinkedController(Actor* /*actor*/) { return false; }
};

GameCharactersBodyItems* GameCharactersBodyItems_Get();
void GameCharactersBodyItems_Install(GameCharactersBodyItems* service);
