// The HUD object of the local player's body: the start-up registrations,
// made, destroyed and updated, suppressed after a bullet-camera shot and
// restored, its locks and overlays; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudPlayerObject {
 public:
  virtual ~HudPlayerObject() = default;
  // ---- the HUD object of the local player's body (null while the HUD is
  // absent) and the two flags that suppress the hit indicator.
  virtual void* Hud_Create(uint32_t /*bodyGuid*/) { return nullptr; }
  virtual void Hud_Destroy(void* /*hud*/) {}
  // The HUD object's frame update, once a frame from its body's update.
  virtual void Hud_Update(void* /*hud*/) {}
  // ---- start-up loading: the registrations of the end of start-up
  virtual void RegisterStateQueries() {}
  virtual void RegisterHud() {}
  virtual void RegisterMarkers() {}
  virtual void RegisterScopePages() {}
  // ---- the end of a bullet-camera shot: the HUD-suppression flag (set:
  // the HUD stays hidden after the shot), and the HUD's saved state given
  // back once the HUD is shown again.
  virtual bool Hud_SuppressedAfterShot() { return false; }
  virtual void Hud_RestoreSavedState() {}
  virtual bool HudOverlayLocked() { return false; }
  // Without a HUD nothing stands in the way of photo mode.
  virtual bool Hud_PhotoModeAllowed() { return true; }
  // The window losing the focus asks for the pause page: in a level,
  // outside photo mode, with no in-game page showing.
  virtual bool ShouldPauseOnFocusLoss() { return false; }
  // What the player manager's draw step draws of the local player's HUD:
  // the bullet-drop marker where the current firearm's round would land and
  // the damage-direction indicators.
  virtual void RenderPlayerOverlays() {}
  virtual void Hud_Reveal() {}
};

HudPlayerObject* HudPlayerObject_Get();
void HudPlayerObject_Install(HudPlayerObject* service);
