// Pickup and loot notices: the pickup and ammunition flags, weapon and item
// notices, full and empty finds, crate weapons and the weapon choice; the
// HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudPickupNotices {
 public:
  virtual ~HudPickupNotices() = default;
  // ---- pickup and loot notices: the pickup flag, a weapon's notice with a
  // count and prompt (63 taken, 64 full), an item's notice on a notice line
  // (66..70), an item's full notice, nothing found, and the damage
  // direction of the player's body from an attacker.
  virtual void RaisePickupFlag() {}
  virtual void ShowWeaponNotice(int32_t /*count*/, uint32_t /*weaponId*/, uint32_t /*prompt*/) {}
  virtual void ShowItemNotice(int32_t /*count*/, uint32_t /*line*/, uint32_t /*key*/) {}
  virtual void ShowItemFull(uint32_t /*key*/) {}
  virtual void ShowNothingFound() {}
  virtual void ShowWeaponUnavailable(uint32_t /*weaponId*/) {}
  // The player's pending weapon choice, each frame it is pending: the
  // weapons display wakes and the choice's place on the wheel is lit; in a
  // frame without one the two weapon-choice indicators clear.
  virtual void Hud_HighlightWeaponSlot(uint32_t /*itemId*/) {}
  virtual void Hud_ClearWeaponChoice() {}
  virtual void ShowCrateWeapon(uint32_t /*weaponId*/) {}
  virtual void RaiseAmmunitionFlag() {}
};

HudPickupNotices* HudPickupNotices_Get();
void HudPickupNotices_Install(HudPickupNotices* service);
