// What the game flow needs of the HUD: the in-game HUD pages, the inventory
// HUD and the current HUD screen. The null default has no HUD. Tests install
// recording doubles; null restores the default.
#pragma once
#include <cstdint>

class HudService {
 public:
  virtual ~HudService() = default;
  virtual void HideInGamePages() {}
  virtual void ClearInventory() {}
  virtual void HudScreen_CloseCurrent() {}
  // The end pages of a single-player level (success: mission complete,
  // page `pageId`; failure: game over) with their subtitle text key.
  virtual void ShowEndPage(uint32_t /*pageId*/, uint32_t /*subtitleKey*/) {}
  // The HUD's answer to "Frontend.IsCurrentMissionTutorial".
  virtual void SetTutorialLevel(bool /*tutorial*/) {}
  // ---- start-up loading: the registrations of the end of start-up
  virtual void RegisterStateQueries() {}
  virtual void RegisterHud() {}
  virtual void RegisterMarkers() {}
  virtual void RegisterScopePages() {}
};

HudService* HudService_Get();
void HudService_Install(HudService* service);
