// The in-game pages: the one table naming them (16 page ids) and the HUD
// elements inside them (89 element ids by slot), the admission of page
// requests, the queue that opens them once a frame, the current HUD screen
// (the pause page, or the in-game movie page) with its pause and resume,
// the closing operations, the single-player end pages and the element
// cache.
//
//   InGamePage_Request(2, 0);      // the scope, while the optic is raised
//   HudScreen_FlushRequests();     // end of the player controller's update
//   HudScreen_Update();            // once a frame, beside the pause step
//   MenuElement* e = InGamePage_GetCachedElement(28, 8, true);
//
// Main thread only.
#pragma once
#include <cstdint>

struct MenuElement;

constexpr uint32_t kInGamePageCount = 16;
constexpr uint32_t kInGameElementSlots = 89;
constexpr uint32_t kInGamePageQueueCapacity = 16;
// Page ids 0..15, then the element id of slot s at 16 + s.
extern const uint32_t InGamePageTable[kInGamePageCount + kInGameElementSlots];
// The table's page id of an index and element id of a slot (0 outside it).
uint32_t InGamePageTable_PageId(uint32_t pageIndex);
uint32_t InGamePageTable_ElementId(uint32_t slot);

constexpr uint32_t kInGamePageChat = 0x8AD3AF4Au;
constexpr uint32_t kInGamePageMpOverlay = 0x881555E2u;
constexpr uint32_t kEndPageFailed = 0x25AF8B28u;
constexpr uint32_t kEndPageComplete = 0x95F5FC00u;
constexpr uint32_t kEndPageFinal = 0x30CFC51Cu;
constexpr uint32_t kEndPageCoop = 0xCAD7D594u;

struct InGamePageRequest {
  uint32_t pageIndex;
  uint8_t value;
};

// The current HUD screen and the end values (process-wide).
struct HudScreenState {
  uint32_t current = 3;
  uint8_t open = 0, closing = 0, shown = 0;
  uint8_t hudOpenAtPause = 0;
  uint8_t pausePhotoRequest = 0;
  uint8_t lastLevel = 0;
  uint32_t successValue = 0, failureValue = 0;
};
HudScreenState& HudScreen_State();
// The screen state, the queue and the element cache back to their start
// values (tests).
void InGamePages_Reset();
// The screen (which page, open, closing, shown, the pause's notes) and the
// queued requests back to their start values, as a level starts and ends;
// the end pages' values, the tutorial flag and a queued "hud" request stay.
void InGamePages_ResetScreen();

// The four in-game queries ("Frontend.IsCurrentMissionTutorial",
// "Frontend.InGame.IsInCutscene", "Frontend.InGame.IsInBulletCam",
// "Frontend.InGame.IsInBinoculars"); a name already registered stays with
// its owner.
void InGamePages_RegisterQueries();
void InGamePages_SetTutorialMission(bool tutorial);

// Requests by page index: 0, 2, 3 (the pause), 4, 6 and 14 are handled,
// any other index is ignored; value keeps its low byte.
void InGamePage_Request(uint32_t pageIndex, int32_t value);
void InGamePage_RequestHud(uint8_t value);
void InGamePage_RequestScope(uint8_t value);
void InGamePage_RequestMapObjectives(uint8_t value);
void InGamePage_RequestBinoculars(uint8_t value);
// The pause screen's request (the game flow's InGamePage_RequestPause and
// HudScreens::InGamePage_RequestPause reach it).
void InGamePages_RequestPause();
// The pause page's resume and deinit answers while its own commands are
// absent ("Frontend.InGame.Pause.OnBackRequest", ".OnDeInit").
void PausePage_RegisterCommands();
// The queued requests (tests and photo mode).
uint32_t InGamePage_QueueCount();
const InGamePageRequest* InGamePage_QueueAt(uint32_t index);

void HudScreen_FlushRequests();
void HudScreen_Update();
void HudScreen_CloseCurrent(bool immediate);
bool HudScreen_IsUp(bool excludeClosing, bool requireShown);
bool EndPage_IsShown();
// The page id of the current HUD screen.
inline uint32_t InGamePage_CurrentPageId() { return InGamePageTable[HudScreen_State().current]; }

void InGamePage_CloseScope(bool reopenHud);
void InGamePage_CloseBinoculars(bool reopenHud);
void InGamePage_CloseLoadingPages();
void MissionEndPage_Open(bool success, uint32_t value, uint32_t reason);

// The element of `slot` inside page `pageIndex`, resolved once and cached
// until looked up again with refresh; null for a slot of 89 or more, a
// page index of 16 or more, or an element not found.
MenuElement* InGamePage_GetCachedElement(uint32_t slot, uint32_t pageIndex, bool refresh);
// Drops every cached element (the pages they live in are unloading).
void InGamePage_ClearElementCache();
