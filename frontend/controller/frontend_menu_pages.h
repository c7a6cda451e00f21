// The GUI's menu pages as the front end opens, closes, asks and goes back
// through them.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendMenuPages {
 public:
  virtual ~FrontendMenuPages() = default;
  // ---- the GUI
  virtual bool Gui_Initialised();
  virtual void GUIMenu_OpenPage(uint32_t pageId, uint32_t focus, bool takeFocus, bool backLink);
  virtual void GUIMenu_ClosePage(uint32_t pageId, bool immediately);
  virtual bool GUIMenu_IsPageOpen(uint32_t pageId);
  // The page has an entry in the open-page list whose shown flag is clear.
  virtual bool GUIMenu_IsPageOpenUnshown(uint32_t pageId);
  virtual bool GUIMenu_IsPageLoaded(uint32_t pageId);
  // Closes every open page that is not already closing, one by one.
  virtual void GUIMenu_CloseAllOpen();
  // ---- what the multiplayer status popups and the records pages ask
  virtual bool GUIMenu_IsPageClosing(uint32_t pageId);
  // Goes back from the page along its back links (nothing when not loaded).
  virtual void GUIMenu_GoBack(uint32_t pageId);
  // The focused page (0: none) and a loaded page's state (0x2000 open; 0
  // when not loaded).
  virtual uint32_t GUIMenu_CurrentPageId();
  virtual uint32_t GUIMenu_PageState(uint32_t pageId);
  virtual void GUIMenu_SetBackLink(uint32_t pageId, uint32_t backPage, uint32_t backFocus);
  virtual uint32_t MenuPage_GetReturnPageId(uint32_t pageId);
  // The page the menu header names: the focused page, or the one focused
  // when the message box opened (0: none).
  virtual uint32_t GUIMenu_HeaderPage();
};

FrontendMenuPages* FrontendMenuPages_Get();
void FrontendMenuPages_Install(FrontendMenuPages* service);
