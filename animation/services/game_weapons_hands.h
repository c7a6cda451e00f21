// What the game asks of the item in a body's hands as its animation reads it;
// the weapons library answers it. The null default answers "absent" (see
// docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsHands {
 public:
  virtual ~GameWeaponsHands() = default;
  // The owner's current item: held, kind and carry codes, grid id.
  virtual bool Item_InHand(Actor* /*actor*/) { return false; }
  virtual uint32_t Item_KindCode(Actor* /*actor*/) { return 0; }
  virtual uint32_t Item_CarryCode(Actor* /*actor*/) { return 0; }
  virtual uint32_t Item_GridId(Actor* /*actor*/) { return 0; }
  virtual bool Weapon_IsBusy(Actor* /*actor*/) { return false; }
  // 1 or another mode of the current item.
  virtual int32_t Weapon_Mode(Actor* /*actor*/) { return 0; }
  // The weapon's current action animation and its phase; 0 none.
  virtual uint32_t Weapon_ActionAnim(Actor* /*actor*/, float* /*phase*/) { return 0; }
  // Notice of a non-fatal hit on a player-controlled carrier.
  virtual void Weapon_HitNotice(Actor* /*actor*/) {}
  // The sight of the current weapon: kind code (0 none), own animation by
  // number, and playing the sight's animation for its kind.
  virtual int32_t Sight_Kind(Actor* /*actor*/) { return 0; }
  virtual uint32_t Sight_Animation(Actor* /*actor*/, int32_t /*number*/) { return 0; }
  virtual void Sight_PlayAnimation(Actor* /*actor*/, int32_t /*kind*/, float /*startTime*/) {}
  // The bone hash of the current item's grip (0 none) and whether the item
  // suppresses the arm IK.
  virtual uint32_t Item_GripBone(Actor* /*actor*/) { return 0; }
  virtual bool Item_SuppressesIk(Actor* /*actor*/) { return false; }
};

GameWeaponsHands* GameWeaponsHands_Get();
void GameWeaponsHands_Install(GameWeaponsHands* service);
