// The last shot of the local player that killed, as the shot score shows
// it: its hit, kill count, shot and victim; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudLastShot {
 public:
  virtual ~HudLastShot() = default;
  // ---- the last shot of the local player that killed: its kind (1 a
  // headshot, 2 an upper-spine hit, 3 an item hit; -1 keeps the kind),
  // distance term and the victim's speed; the kill count of the shot; and
  // the shot shown with its score (the shooter's player id, the shot id).
  virtual void LastShot_SetHit(int32_t /*kind*/, float /*distanceTerm*/, float /*targetSpeed*/) {}
  virtual void LastShot_SetKillCount(uint32_t /*kills*/) {}
  virtual void LastShot_SetShot(uint32_t /*playerId*/, uint32_t /*shotId*/, float /*score*/) {}
  virtual void LastShot_SetVictim(uint32_t /*playerId*/, uint32_t /*taggerId*/) {}
  // The last shot's victim is a vehicle (its flag for the HUD).
  virtual void LastShot_SetVehicleVictim() {}
};

HudLastShot* HudLastShot_Get();
void HudLastShot_Install(HudLastShot* service);
