#include "app/window.h"

#include "app/command_line.h"
#include "app/engine.h"
#include "platform/window.h"

namespace {
struct WindowState {
  uint32_t handle = 0;
  bool fullscreen = false;
  bool closeRequested = false;
  int32_t width = 1280, height = 720;
  int32_t x = -9999, y = -9999;
  WindowHookFn toggleHook = nullptr;
  WindowHookFn closeHook = nullptr;
  WindowHookFn endSessionHook = nullptr;
};
WindowState g_win;

int64_t WindowProc(const PlatMsg& m) {
  switch (m.message) {
    case kWmDestroy:
      PlatWindow_PostQuit(0);
      return 0;
    case kWmClose:
      if (g_win.closeHook) g_win.closeHook();
      return 0;  // the window stays until shutdown
    case kWmEndSession:
      if (g_win.endSessionHook) g_win.endSessionHook();
      return 0;
    default:
      return 0;
  }
}
}  // namespace

bool Window_Create(bool fullscreen) {
  int32_t size[2];
  if (CmdLine_GetIntValues("-winsize", 0, size) == 2) {
    g_win.width = size[0];
    g_win.height = size[1];
  }
  int32_t pos[2];
  if (CmdLine_GetIntValues("-winpos", 0, pos) == 2) {
    g_win.x = pos[0];
    g_win.y = pos[1];
  }
  g_win.fullscreen = fullscreen;
  g_win.closeRequested = false;
  g_win.handle = PlatWindow_Create("Quillfen", g_win.x, g_win.y, g_win.width, g_win.height, fullscreen);
  return g_win.handle != 0;
}

int32_t Window_PumpMessages() {
  PlatMsg m;
  while (PlatWindow_Peek(&m)) {
    if (m.message == kWmQuit) return 0;
    WindowProc(m);
  }
  return 1;
}

void Window_DestroyAll() {
  if (g_win.handle) PlatWindow_Destroy(g_win.handle);
  g_win.handle = 0;
}

void Cursor_RecentreOnFocus() {
  // The headless window has no system cursor to move.
}

uint32_t Window_Handle() { return g_win.handle; }
bool Window_IsFullscreen() { return g_win.fullscreen; }
bool Window_CloseRequested() { return g_win.closeRequested; }

void Window_SetHooks(WindowHookFn toggleDisplayMode, WindowHookFn close, WindowHookFn endSession) {
  g_win.toggleHook = toggleDisplayMode;
  g_win.closeHook = close;
  g_win.endSessionHook = endSession;
}

void Window_OnToggleDisplayMode() {}

void Window_OnClose() {
  g_win.closeRequested = true;
  App_CallQuitHook();
}

void Window_OnEndSession() { App_CallQuitHook(); }
