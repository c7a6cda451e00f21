// What the game asks of the firearm's zoom, scope and aim point as the cameras
// read them; the weapons library answers it. The null default answers "absent"
// (see docs/seams.md).
#pragma once
#include "animation/services/game_weapons_records.h"

class GameWeaponsSights {
 public:
  virtual ~GameWeaponsSights() = default;
  // The zoom of a scoped weapon or the binoculars: a step in or out and a
  // signed change (true when the zoom changed), the current zoom, the reset
  // to the default (current, blend start and end, blend time 0; answers the
  // default), the scope's field-of-view value and the no-scope flag; and a
  // group's put-away of its current item.
  virtual bool Firearm_ZoomStep(WeaponHolder* /*holder*/, uint32_t /*itemId*/, bool /*in*/, bool /*out*/) {
    return false;
  }
  virtual bool Firearm_ZoomBy(WeaponHolder* /*holder*/, uint32_t /*itemId*/, float /*value*/) { return false; }
  virtual float Firearm_CurrentZoom(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0.0f; }
  virtual float Firearm_ResetZoom(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0.0f; }
  virtual float Firearm_ScopeFov(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return 0.0f; }
  virtual bool Firearm_NoScope(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  // ---- what the player camera reads of the item in hand: its fields of
  // view and camera offsets (false: the item has none), and its aim point
  // refreshed for this frame (false: no aim point).
  virtual bool WeaponItem_CameraFields(WeaponHolder* /*holder*/, uint32_t /*itemId*/, WeaponCameraFields* /*out*/) {
    return false;
  }
  virtual bool Firearm_UpdateAimPoint(WeaponHolder* /*holder*/, uint32_t /*itemId*/, float* /*outXyz*/) {
    return false;
  }
  // The scope test of a spotting player's weapon: the weapon is aimed
  // through its scope (null: not).
  virtual bool WeaponItem_ScopeSpots(WeaponHolder* /*holder*/, uint32_t /*itemId*/) { return false; }
  // ---- an AI soldier's scope glint: triggers the glint of the current
  // weapon of the holder when that weapon is in state 1; false when none
  // was triggered (the default: no weapon glints).
  virtual bool Weapon_TriggerScopeGlint(WeaponHolder* /*holder*/) { return false; }
};

GameWeaponsSights* GameWeaponsSights_Get();
void GameWeaponsSights_Install(GameWeaponsSights* service);
