// What the game flow needs of the GUI menus and movies: pages by id, message
// boxes, the menu step and drawing. The loading page stays the loader's
// (LoaderServices). The null default has no pages: nothing opens, no page is
// open or closing, no box is pushed. Tests install recording doubles; null
// restores the default.
#pragma once
#include <cstdint>

// The game's confirmation box: text key, value, style, button word and two
// callbacks (confirm, close), with the millisecond time it was last shown.
struct GameMessageBox {
  uint32_t textKey = 0;
  int32_t value = 0;
  uint32_t style = 0;
  uint32_t buttons = 0;
  void (*onConfirm)() = nullptr;
  void (*onClose)() = nullptr;
  int32_t shownAtMs = 0;
  uint8_t shown = 0;
  // ---- players: the box's title text key (0: none).
  uint32_t titleKey = 0;
};

class GuiService {
 public:
  virtual ~GuiService() = default;
  virtual void GUIMenu_OpenPage(uint32_t /*pageId*/, int32_t /*focus*/, int32_t /*value*/, bool /*backLink*/) {}
  virtual void GUIMenu_ClosePage(uint32_t /*pageId*/, bool /*immediately*/) {}
  virtual bool GUIMenu_IsPageOpen(uint32_t /*pageId*/) { return false; }
  // The number of open full-screen pages (0 when none).
  virtual uint32_t GUIMenu_FullScreenPageCount() { return 0; }
  virtual bool GUIMenu_IsPageClosing(uint32_t /*pageId*/) { return false; }
  virtual bool GUIMenu_IsPageLoaded(uint32_t /*pageId*/) { return false; }
  // A GUI message to a page (7 shown by a cutscene, 8 hidden again).
  virtual void Gui_SendPageMessage(uint32_t /*pageId*/, uint32_t /*message*/) {}
  // 0 when no page is open.
  virtual uint32_t GUIMenu_GetTopPageId() { return 0; }
  // Closes every open page that is not closing already (`keepPersistent`:
  // leaves pages marked persistent).
  virtual void GUIMenu_CloseAll(bool /*immediately*/, bool /*keepPersistent*/) {}
  virtual void GUIMenu_Update() {}
  virtual void GUIMenu_Render() {}
  // The GUI manager's end-of-frame operation (when its flag and object are
  // set).
  virtual void EndOfFrame() {}
  // Pushes the box; false when it cannot be queued.
  virtual bool MessageBox_Push(GameMessageBox* /*box*/) { return false; }
  virtual bool MessageBox_IsQueued(const GameMessageBox* /*box*/) { return false; }
  // Shows a pushed box.
  virtual void MessageBox_Show(GameMessageBox* /*box*/) {}
  virtual void MessageBox_CloseAll() {}
  // Whether any message box is queued or open.
  virtual bool MessageBox_AnyQueued() { return false; }
  // The state of the menus' movie of a movie element's cache id (6
  // finished, 8 failed); -1 when no movie plays under the id.
  virtual int32_t MenuMovie_State(int32_t /*cacheId*/) { return -1; }
  // The movie player's frame and the console window drawn over full-screen
  // pages.
  virtual void DrawMovieAndConsole() {}
  // The console window: open, and closing it.
  virtual bool ConsoleWindow_IsOpen() { return false; }
  virtual void ConsoleWindow_Close() {}
  // The movie player's frame hook of a level (installed or removed).
  virtual void MovieFrameHook_Install(bool /*install*/) {}
  // ---- start-up loading: the movie player (null: no movie plays)
  virtual bool Movie_IsPlaying() { return false; }
  // Plays the movie (language index, start value, flags).
  virtual void FMV_Play(const char* /*name*/, uint32_t /*language*/, float /*value*/, uint32_t /*flags*/) {}
  // System message 212: the movie played full screen on this machine until
  // it ends or is skipped (scaling 0 stretch, 1 letterbox, 2 crop; the mix
  // snapshot held while it plays). The null default plays nothing.
  virtual void FullScreenMovie_Play(const char* /*name*/, uint8_t /*scaling*/, float /*skip*/, bool /*loop*/,
                                    uint32_t /*playerOption*/, uint32_t /*mixSnapshot*/) {}
  virtual void Movie_SetStartParameter(int32_t /*value*/) {}
  // ---- the renderer's resize: the GUI re-lays out its elements after the
  // render-area size may have changed.
  virtual void GuiScreen_OnRenderSizeChanged() {}
  // ---- players: the style of the next box (1: one confirm button), and a
  // queued notice box with its code byte, float parameter and start time.
  virtual void MessageBox_SetStyle(uint32_t /*style*/) {}
  virtual bool NoticeBox_Push(uint8_t /*code*/, float /*parameter*/, float /*startTime*/) { return false; }
};

GuiService* GuiService_Get();
void GuiService_Install(GuiService* service);
