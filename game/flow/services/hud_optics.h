// The sniper scope and binoculars pages: closed, their hints, zoom, overlay
// and stance display; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudOptics {
 public:
  virtual ~HudOptics() = default;
  // ---- photo mode: the sniper-scope and binoculars pages closed (the HUD
  // page reopened when asked and possible).
  virtual void HudScope_Close(bool /*reopenHud*/) {}
  virtual void HudBinoculars_Close(bool /*reopenHud*/) {}
  virtual void Hud_HideScopeHint() {}
  virtual void Hud_BinocularZoomChanged() {}
  virtual void Hud_ScopeZoomIndicator(bool /*raised*/) {}
  // ---- a replicated player body: the scope overlay of its HUD object (the
  // scope byte, the scope fade 1.0 with prompt 4 shown at once, or 0.0), and
  // the game-mode notice of a body placed as a corpse or raised again (dead,
  // two zero words, the player id, the time, a zero word).
  virtual void Hud_SetScopeOverlay(void* /*hud*/, bool /*on*/) {}
  // ---- the scope's stance display restarted by a stance change while the
  // player looks through the scope: "Qel.HUD.Scope.DisplayStanceIcons" on
  // with its timer at the scope display time, and the ammunition display's
  // timer too while "Qel.HUD.Scope.DisplayAmmo" is on.
  virtual void Hud_RestartScopeStanceDisplay() {}
};

HudOptics* HudOptics_Get();
void HudOptics_Install(HudOptics* service);
