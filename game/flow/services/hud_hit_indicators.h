// The bodies' HUD calls: team calls, hit indicators and damage directions,
// and the footstep flag; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudHitIndicators {
 public:
  virtual ~HudHitIndicators() = default;
  // ---- the bodies' HUD calls: a team call (force, flag, player id)
  virtual void TeamCall_Post(bool /*force*/, bool /*flag*/, uint32_t /*playerId*/) {}
  // Raises the hit indicator of the local player's HUD unless one of the
  // HUD's suppression flags is set.
  virtual void HitIndicator_Raise() {}
  // Lowers it ("Qel.HUD.IsPlayerHit"): the player manager's pre-update, each
  // frame, so the flag says the player was hit since the last frame.
  virtual void HitIndicator_Clear() {}
  virtual bool HitIndicator_Suppressed() { return false; }
  virtual void ShowDamageDirection(uint32_t /*bodyId*/, uint32_t /*attackerId*/) {}
  // Raises the global footstep flag for this frame.
  virtual void RaiseFootstepFlag() {}
};

HudHitIndicators* HudHitIndicators_Get();
void HudHitIndicators_Install(HudHitIndicators* service);
