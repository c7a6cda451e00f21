// The HUD's screens and in-game pages as the player controller and the game
// flow drive them: requests, updates, the current screen and page, pauses
// and the end page; the HUD answers it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/hud_service.h"

class HudScreens {
 public:
  virtual ~HudScreens() = default;
  virtual void HudScreen_CloseCurrent() {}
  // ---- what the player controller asks of the HUD: the screen requests
  // flushed each frame, the HUD revealed, an in-game page requested, the
  // prompts (active, pushed), the multiplayer overlay locked, whether the
  // HUD state lets photo mode toggle (above 4, no blocking overlay), and the
  // scope and binocular notices (the scope hint hidden once the zoom is in,
  // the binocular zoom timer reset, the scope zoom indicator raised or
  // lowered).
  virtual void HudScreen_FlushRequests() {}
  // The current HUD screen's per-frame tracking (its pause and resume), and
  // the pause screen requested; without a HUD the request sets the game
  // flow's pause flag.
  virtual void HudScreen_Update() {}
  virtual void InGamePage_RequestPause();
  // The in-game page index of the HUD screen that is up (-1 none), and
  // whether an in-game page holds the element of a slot.
  virtual int32_t HudScreen_CurrentIndex() { return -1; }
  virtual bool InGamePage_HasElement(uint32_t /*pageIndex*/, uint32_t /*slot*/) { return false; }
  virtual void InGamePage_Request(uint32_t /*page*/, int32_t /*argument*/) {}
  // The page id of the current in-game page index; 0 without one.
  virtual uint32_t InGamePage_CurrentPageId() { return 0; }
  // The end pages of a single-player level (success: mission complete,
  // page `pageId`; failure: game over) with their subtitle text key.
  virtual void ShowEndPage(uint32_t /*pageId*/, uint32_t /*subtitleKey*/) {}
  // Whether the end page shown is left to its player (its continue moves
  // the game on); a HUD without its end pages yet answers false, and the
  // won level then moves on by itself as without a HUD.
  virtual bool EndPage_LeftToPlayer() { return true; }
};

HudScreens* HudScreens_Get();
void HudScreens_Install(HudScreens* service);
