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
  virtual void RefreshIcons() {}
  virtual void ClearLevelByte() {}
  virtual void ClearPendingMarker() {}
  virtual void ClearInGamePageTables() {}
  // The page id of the current in-game page index; 0 without one.
  virtual uint32_t InGamePage_CurrentPageId() { return 0; }
  // The HUD's handlers of system messages 32910 and 32911.
  virtual void HandleMessageA(const void* /*payload*/, uint32_t /*size*/) {}
  virtual void HandleMessageB(const void* /*payload*/, uint32_t /*size*/) {}
  // The objective notices.
  virtual void ObjectiveNoticeA(uint32_t /*a*/, uint32_t /*b*/) {}
  virtual void ObjectiveNoticeB(uint32_t /*a*/, uint32_t /*b*/) {}
};

HudService* HudService_Get();
void HudService_Install(HudService* service);
