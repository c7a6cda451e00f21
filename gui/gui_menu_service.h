// The GUI's answers to what the game flow asks of it (GuiService): pages,
// message boxes for the game's confirmation records, the menu step and
// drawing. The front end derives from it for the entries that are its own.
#pragma once
#include "game/flow/services/gui_service.h"

class GuiMenuService : public GuiService {
 public:
  bool MessageBox_Push(GameMessageBox* record) override;
  bool MessageBox_IsQueued(const GameMessageBox* record) override;
  void MessageBox_Show(GameMessageBox* record) override;
  void MessageBox_CloseAll() override;
  bool MessageBox_AnyQueued() override;
  int32_t MenuMovie_State(int32_t cacheId) override;
  void MessageBox_SetStyle(uint32_t style) override;
  void GUIMenu_OpenPage(uint32_t pageId, int32_t focus, int32_t value, bool backLink) override;
  void GUIMenu_ClosePage(uint32_t pageId, bool immediately) override;
  bool GUIMenu_IsPageOpen(uint32_t pageId) override;
  bool GUIMenu_IsPageClosing(uint32_t pageId) override;
  bool GUIMenu_IsPageLoaded(uint32_t pageId) override;
  uint32_t GUIMenu_GetTopPageId() override;
  void GUIMenu_CloseAll(bool immediately, bool /*keepPersistent*/) override;
  void GUIMenu_Update() override;
  void GUIMenu_Render() override;
  bool ConsoleWindow_IsOpen() override;
  void GuiScreen_OnRenderSizeChanged() override;
  void FullScreenMovie_Play(const char* name, uint8_t scaling, float skip, bool loop, uint32_t playerOption,
                            uint32_t mixSnapshot) override;
  void MovieFrameHook_Install(bool install) override;
  void FMV_Play(const char* name, uint32_t language, float value, uint32_t flags) override;
  bool Movie_IsPlaying() override;
  void DrawMovieAndConsole() override;
  // A cutscene shows (7) and hides (8) a page by message. NoticeBox_Push
  // keeps the default answer (false): the front end answers it.
  void Gui_SendPageMessage(uint32_t pageId, uint32_t message) override;
};
