/*
 * Runs the game's one main window: creates it, turns its messages into input, focus, sound,
 * priority and display mode changes, and keeps the system cursor in step with the game.
 * Window_PumpMessages takes messages from the queue and dispatches them, and WindowProc records
 * the results in the shared g_win or calls the installed hooks. Rendering, sound and settings are
 * reached through the replaceable WindowServices object. Work that cannot be done at once is
 * parked in g_win: a resize waits for a countdown of pump passes, and a mode change asked for
 * while minimised waits for a later activation.
 */
#include "app/window.h"

#include <functional>
#include <thread>

#include "app/command_line.h"
#include "app/engine.h"
#include "app/input/input_device.h"
#include "foundation/time/clock.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace {
// Characters past the hundredth in one pump pass are dropped.
constexpr uint32_t kWindowTypedCapacity = 100;
// Each size message in windowed mode restarts this countdown, so a run of them ends in one
// renderer resize. A message dispatched in one pass is acted on at the end of the fifth, that pass
// included.
constexpr int32_t kWindowResizePasses = 5;
// Applies to each side: a client area of 640 by 90 leaves the back buffers as they are.
constexpr int32_t kWindowMinResize = 100;

// Window_Create replaces the whole state except the four hooks, so any new field that must outlive
// a window has to be copied there as well.
struct WindowState {
  uint32_t handle = 0;
  bool created = false;
  bool fullscreen = false;
  bool closeRequested = false;
  int32_t x = -9999, y = -9999;
  int32_t restoreX = -9999, restoreY = -9999;
  bool positionGiven = false;
  int32_t clientWidth = 0, clientHeight = 0;
  int32_t backBufferWidth = 1280, backBufferHeight = 720;
  bool active = false;
  bool minimised = false;
  // Set when the desktop's display settings change while the window is minimised; taken up by
  // kWmActivate.
  bool pendingDisplayChange = false;
  // Set when Window_ChangeDisplayMode is called while minimised; it is replayed with keepSize
  // true, so the chosen resolution is kept.
  bool pendingModeSwitch = false;
  // True only around PlatDisplay_ChangeMode, so that a kWmDisplayChange arriving during the call
  // does not start another mode change.
  bool displayChangeInProgress = false;
  // True while the fullscreen branch rearranges the window; size messages handled meanwhile are
  // not taken for a resize by the user.
  bool modeSwitchInProgress = false;
  int32_t resizeCountdown = 0;
  // The priority class to return to when the window is active or restored; it is never idle or
  // below normal.
  uint32_t normalPriority = kPlatPriorityNormal;
  uint64_t mainThreadId = 0;
  bool muted = false;
  int32_t lastFullscreenWidth = 0, lastFullscreenHeight = 0;
  bool cursorShown = true;
  bool cursorCaptured = false;
  char16_t typed[kWindowTypedCapacity] = {};
  uint32_t typedCount = 0;
  WindowHookFn toggleHook = nullptr;
  WindowHookFn closeHook = nullptr;
  WindowHookFn endSessionHook = nullptr;
  WindowHookFn minimiseHook = nullptr;
};
WindowState g_win;
WindowServices g_defaultWindowServices;
WindowServices* g_windowServices = &g_defaultWindowServices;

// The registered wheel message, obtained at static initialisation.
const uint32_t g_wheelMessage = PlatWindow_RegisterMessage("MSWHEEL_ROLLMSG");

// The test against 0 matters before creation, when the stored handle is itself 0 and would
// otherwise match.
bool WindowIsMain(uint32_t window) { return window != 0 && window == g_win.handle; }

void WindowStoreClient() {
  int32_t w = 0, h = 0;
  PlatWindow_GetSize(g_win.handle, &w, &h);
  g_win.clientWidth = w;
  g_win.clientHeight = h;
}

void WindowStorePosition() {
  PlatRect r{};
  if (PlatWindow_GetWindowRect(g_win.handle, &r)) {
    g_win.x = r.left;
    g_win.y = r.top;
  }
}

// A network game must keep running at full pace for the other players, so it is not lowered to
// idle.
uint32_t WindowBackgroundPriority() {
  return WindowServices_Get().NetworkGameRunning() ? g_win.normalPriority : kPlatPriorityIdle;
}

// ANSI characters of the stand-in's code page map one to one onto the
// first 256 UTF-16 code points.
void WindowAppendTyped(uint32_t byte) {
  if (g_win.typedCount < kWindowTypedCapacity) g_win.typed[g_win.typedCount++] = char16_t(byte & 0xFF);
}

void WindowQueueKey(uint32_t vk) {
  // Generic Shift, Control and Alt: the generic key, then the side key, for
  // each side that is held.
  if (vk >= 0x10 && vk <= 0x12) {
    // Maps a generic key to its left and right codes: 0x11 gives 0xA0 + 1 * 2 = 0xA2, and the loop
    // then tries 0xA2 and 0xA3. If neither is held, nothing is queued.
    const uint32_t left = 0xA0 + (vk - 0x10) * 2;
    for (uint32_t side = left; side <= left + 1; ++side) {
      if (PlatKey_IsDown(side)) {
        Input_QueueKeyDown(vk);
        Input_QueueKeyDown(side);
      }
    }
    return;
  }
  Input_QueueKeyDown(vk);
}

void WindowResizeRenderer() {
  WindowStoreClient();
  if (g_win.clientWidth >= kWindowMinResize && g_win.clientHeight >= kWindowMinResize) {
    WindowServices_Get().Render_ResizeBackBuffers(g_win.clientWidth, g_win.clientHeight);
    WindowServices_Get().Display_SetWindowSize(g_win.clientWidth, g_win.clientHeight);
  }
}
}  // namespace

// Null puts the default services back. Only the pointer is kept, so the object must outlive its
// installation.
void WindowServices_Install(WindowServices* services) {
  g_windowServices = services ? services : &g_defaultWindowServices;
}
WindowServices& WindowServices_Get() { return *g_windowServices; }

namespace {
// The thread that made the window (a hash of its id; 0: no window).
uint64_t g_windowOwnerThread = 0;
}  // namespace

// On failure the state has already been reset and `created` stays false. The fullscreen flag and
// the position must be stored before Window_RegisterAndCreate, which reads both.
bool Window_Create(bool fullscreen) {
  // A fresh window state; the hooks set at start-up stay.
  WindowState fresh;
  fresh.toggleHook = g_win.toggleHook;
  fresh.closeHook = g_win.closeHook;
  fresh.endSessionHook = g_win.endSessionHook;
  fresh.minimiseHook = g_win.minimiseHook;
  g_win = fresh;
  g_win.cursorShown = PlatCursor_ShowCount() >= 0;
  PlatRect screen = PlatDisplay_MonitorRect(kPlatMonitorId);
  int32_t size[2];
  // Both numbers are needed; a single one counts as none, and the back buffer then takes the size
  // of the monitor.
  if (CmdLine_GetIntValues("-winsize", 0, size) == 2) {
    g_win.backBufferWidth = size[0];
    g_win.backBufferHeight = size[1];
  } else {
    g_win.backBufferWidth = screen.right - screen.left;
    g_win.backBufferHeight = screen.bottom - screen.top;
  }
  int32_t pos[2];
  if (CmdLine_GetIntValues("-winpos", 0, pos) == 2) {
    g_win.x = g_win.restoreX = pos[0];
    g_win.y = g_win.restoreY = pos[1];
    g_win.positionGiven = true;
  }
  g_win.fullscreen = fullscreen;
  uint32_t priority = PlatProcess_PriorityClass();
  // A process started at low priority would otherwise return to that priority on each activation.
  if (priority == kPlatPriorityIdle || priority == kPlatPriorityBelowNormal) priority = kPlatPriorityNormal;
  g_win.normalPriority = priority;
  if (!Window_RegisterAndCreate()) return false;
  // kWmNcActivate acts only on a change from this value, so it has to start out matching the real
  // focus.
  g_win.active = PlatWindow_Foreground() == g_win.handle;
  g_win.mainThreadId = PlatThread_CurrentId();
  g_win.created = true;
  return true;
}

uint64_t Window_OwnerThreadId() { return g_windowOwnerThread; }

bool Window_RegisterAndCreate() {
  // The stand-in has no window classes: the class "Quillfen" with its icon
  // and arrow cursor is implied by the procedure passed below.
  uint32_t style = g_win.fullscreen ? (kPlatStylePopup | kPlatStyleVisible) : (kPlatStyleOverlapped | kPlatStyleVisible);
  uint32_t exStyle = g_win.fullscreen ? kPlatExStyleTopmost : 0;
  g_win.handle = PlatWindow_Create("Quillfen", g_win.x, g_win.y, style, exStyle, &WindowProc);
  if (!g_win.handle) return false;
  g_windowOwnerThread = uint64_t(std::hash<std::thread::id>{}(std::this_thread::get_id()));
  PlatWindow_SetForeground(g_win.handle);  // a shown window takes the focus
  return true;
}

// Cases that return have dealt with the message completely; cases that break also pass it to
// PlatWindow_DefProc for the default handling.
int64_t WindowProc(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  WindowServices& sv = WindowServices_Get();
  if (message == g_wheelMessage) return 0;  // as WM_MOUSEWHEEL: the wheel comes through raw input
  switch (message) {
    case kWmDestroy:
      PlatWindow_PostQuit(0);
      return 0;
    case kWmMove:
      // Fullscreen moves are not recorded, so the restore position remains that of the window.
      if (!g_win.fullscreen) {
        WindowStorePosition();
        g_win.restoreX = g_win.x;
        g_win.restoreY = g_win.y;
      }
      break;
    case kWmSize:
      // Only mode 2 is a resizable window. The renderer is not touched here; the countdown leaves
      // that to Window_PumpMessages.
      if (sv.DisplayMode() == 2 && !g_win.modeSwitchInProgress) {
        WindowStorePosition();
        WindowStoreClient();
        g_win.resizeCountdown = kWindowResizePasses;
      }
      break;
    case kWmActivate:
      if (!WindowIsMain(window)) break;
      if ((wparam & 0xFFFF) != 0) {
        // With -mute on the command line, gaining the focus must not turn the sound back on.
        if (!CmdLine_HasOption("-mute", nullptr, nullptr)) {
          g_win.muted = false;
          sv.SetSoundMuted(false);
        }
      } else {
        if (!g_win.muted) {
          g_win.muted = true;
          sv.SetSoundMuted(true);
        }
        if (sv.ShouldPauseOnFocusLoss()) sv.InGamePage_RequestPause();
      }
      if (g_win.fullscreen) {
        // Fullscreen goes through the kWmSysCommand case below, which sets or clears `minimised`.
        // That comes before the pending changes, because Window_ChangeDisplayMode only postpones
        // itself while the flag is set.
        PlatWindow_Send(window, kWmSysCommand, (wparam & 0xFFFF) != 0 ? kScRestore : kScMinimize, 0);
        if (sv.RendererUp()) {
          bool change = g_win.pendingDisplayChange, sw = g_win.pendingModeSwitch;
          // Cleared before the call, since Window_ChangeDisplayMode may set pendingModeSwitch
          // again. When both were pending, the display change wins and the monitor's size is used.
          g_win.pendingDisplayChange = g_win.pendingModeSwitch = false;
          if (change) Window_ChangeDisplayMode(false);
          else if (sw) Window_ChangeDisplayMode(true);
        }
      }
      return 0;
    case kWmPaint:
      return 1;
    case kWmClose:
      if (g_win.closeHook) g_win.closeHook();
      return 0;  // the window stays until shutdown
    case kWmEraseBkgnd:
      return 1;
    case kWmEndSession:
      if (g_win.endSessionHook) g_win.endSessionHook();
      break;
    case kWmGetMinMaxInfo:
      if (lparam) {
        PlatMinMaxInfo* info = reinterpret_cast<PlatMinMaxInfo*>(static_cast<intptr_t>(lparam));
        info->minTrackWidth = 800;
        info->minTrackHeight = 480;
      }
      return 0;
    case kWmInputLangChange:
      Input_ResetKeyChars();
      break;
    case kWmDisplayChange:
      if (g_win.displayChangeInProgress) break;
      if (g_win.minimised) g_win.pendingDisplayChange = true;
      else Window_ChangeDisplayMode(false);
      break;
    case kWmNcActivate: {
      if (!WindowIsMain(window)) break;
      bool active = wparam != 0;
      if (active == g_win.active) break;
      g_win.active = active;
      if (active) {
        Input_OnWindowActivated();
        PlatProcess_SetPriorityClass(g_win.normalPriority);
      } else {
        Input_SetWindowActive(false);
        // A window that merely loses the focus keeps its normal priority; only fullscreen is
        // lowered here.
        if (g_win.fullscreen) PlatProcess_SetPriorityClass(WindowBackgroundPriority());
      }
      break;
    }
    case kWmInput:
      Mouse_ReadRawInputMessage(lparam);
      break;
    case kWmKeyDown:
      WindowQueueKey(uint32_t(wparam & 0xFF));
      break;
    case kWmSysKeyDown:
      // Alt+Enter: bit 29 says that Alt is held, and bit 30 that the key was already down, so
      // holding the keys toggles once and does not flicker between modes.
      if ((wparam & 0xFF) == 0x0D && (lparam & (1ll << 29)) && !(lparam & (1ll << 30))) {
        if (g_win.toggleHook) g_win.toggleHook();
        return 0;
      }
      WindowQueueKey(uint32_t(wparam & 0xFF));
      break;
    case kWmKeyUp:
    case kWmSysKeyUp:
      return 0;
    case kWmChar:
      WindowAppendTyped(uint32_t(wparam));
      return 0;
    case kWmImeChar:
      // A double-byte character arrives in one message, lead byte first: 0x82A0 is appended as
      // 0x82 and then 0xA0.
      if (wparam & 0xFF00) WindowAppendTyped(uint32_t(wparam >> 8));
      WindowAppendTyped(uint32_t(wparam));
      return 0;
    case kWmSysChar:
      if (PlatKey_IsDown(0x0D)) return 0;  // silences Alt+Enter
      break;
    case kWmSysCommand: {
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing.
      uint32_t cmd = uint32_t(wparam & 0xFFF0);
      if (cmd == kScMinimize) {
        g_win.minimised = true;
        if (g_win.minimiseHook) g_win.minimiseHook();
        PlatProcess_SetPriorityClass(WindowBackgroundPriority());
        if (!sv.NetworkGameRunning()) Time_SetMaxFrameRate(20.0f);
      } else if (cmd == kScMaximize || cmd == kScRestore) {
        g_win.minimised = false;
        PlatProcess_SetPriorityClass(g_win.normalPriority);
        Time_SetMaxFrameRate(0.0f);
      } else if (cmd == kScScreenSave || cmd == kScMonitorPower) {
        // Swallowing the command, without the default handling, keeps the screen saver and monitor
        // power-down from starting.
        return 0;
      }
      break;
    }
    case kWmLButtonDblClk:
    case kWmRButtonDblClk:
      Input_SetDoubleClick(message == kWmRButtonDblClk);
      return 0;
    case kWmMouseWheel:
      return 0;
    case kWmSizing:
      // While the user drags the border, the renderer follows at once instead of waiting for the
      // countdown.
      if (g_win.fullscreen || g_win.modeSwitchInProgress) return 1;
      WindowStorePosition();
      WindowResizeRenderer();
      return 1;
    case kWmDeviceChange:
      Input_RequestReprobe();
      break;
    case kWmExitSizeMove:
      if (g_win.positionGiven) {
        WindowStorePosition();
        g_win.restoreX = g_win.x;
        g_win.restoreY = g_win.y;
      }
      break;
    default:
      break;
  }
  return PlatWindow_DefProc(window, message, wparam, lparam);
}

// Returns 0 once the quit message is met, leaving later messages in the queue, and 1 otherwise.
// Typed characters are cleared first, so they belong to the latest pass only and must be read
// before the next.
int32_t Window_PumpMessages() {
  g_win.typedCount = 0;
  Input_BeginPumpPass();
  PlatMsg m;
  while (PlatWindow_Peek(&m)) {
    if (m.message == kWmQuit) return 0;
    PlatWindow_Dispatch(m);  // translation adds nothing: characters arrive as their own messages
  }
  if (g_win.resizeCountdown > 0) {
    if (--g_win.resizeCountdown == 0) WindowResizeRenderer();
  }
  return 1;
}

void Window_DestroyAll() {
  if (g_win.handle) PlatWindow_Destroy(g_win.handle);
  g_win.handle = 0;
  g_win.created = false;
  g_windowOwnerThread = 0;
  Display_FreeMonitorModes();
}

void Cursor_UpdateVisibility() {
  bool show = WindowServices_Get().GameWantsCursor();
  if (!g_win.fullscreen && !show) {
    PlatRect client{};
    int32_t cx = 0, cy = 0;
    PlatCursor_GetPos(&cx, &cy);
    Window_GetClientScreenRect(&client);
    // The right and bottom edges are exclusive: with a client area from 0 to 1280, x = 1280 is
    // already outside.
    bool outside = cx < client.left || cy < client.top || cx >= client.right || cy >= client.bottom;
    show = outside || PlatWindow_Foreground() != g_win.handle;
  }
  // Showing and hiding are counted by the system, so repeating the same request would unbalance
  // the count; only changes are passed on.
  if (show != g_win.cursorShown) {
    g_win.cursorShown = show;
    PlatCursor_Show(show);
  }
}

void Cursor_RecentreOnFocus() {
  WindowServices& sv = WindowServices_Get();
  bool captured = (!sv.GameWantsCursor() || g_win.fullscreen) && g_win.active;
  bool released = g_win.cursorCaptured && !captured;
  // Stored ahead of the early returns, so a release is noticed once even when the cursor is not
  // moved.
  g_win.cursorCaptured = captured;
  if (!released || PlatWindow_Foreground() != g_win.handle || !g_win.handle) return;
  float vx = 0, vy = 0;
  if (!sv.VirtualCursor(&vx, &vy)) return;
  PlatRect client{};
  Window_GetClientScreenRect(&client);
  int32_t w = 0, h = 0;
  sv.Resolution(&w, &h);
  // The virtual cursor is a fraction of the resolution: 0.5 of a width of 1280, with the client
  // area starting at 100, gives x = 740.
  PlatCursor_SetPos(client.left + int32_t(vx * float(w)), client.top + int32_t(vy * float(h)));
}

void Window_GetClientScreenRect(PlatRect* out) {
  if (!out) return;
  *out = PlatRect{0, 0, 0, 0};
  PlatWindow_GetClientScreenRect(g_win.handle, out);
}

uint32_t Window_GetMonitor() { return g_win.handle ? PlatDisplay_MonitorOfWindow(g_win.handle) : kPlatMonitorId; }

// Brings the window into line with the mode held by the services: 1 is borderless, 2 a window,
// anything else fullscreen. With keepSize the resolution setting is respected in modes other than
// 1; without it, a window gets 1280 by 720 and fullscreen the monitor's size.
void Window_ChangeDisplayMode(bool keepSize) {
  if (g_win.minimised) {
    g_win.pendingModeSwitch = true;
    return;
  }
  // A resize still counting down belongs to the old layout and must not reach the renderer after
  // the switch.
  g_win.resizeCountdown = 0;
  WindowServices& sv = WindowServices_Get();
  const uint32_t monitor = Window_GetMonitor();
  const PlatRect mon = PlatDisplay_MonitorRect(monitor);
  const int32_t monW = mon.right - mon.left, monH = mon.bottom - mon.top;
  const int32_t mode = sv.DisplayMode();
  if (mode == 1) {
    g_win.fullscreen = false;
    sv.SetResolution(monW, monH);
    g_win.x = mon.left;
    g_win.y = mon.top;
    PlatWindow_SetStyles(g_win.handle, kPlatStylePopup | kPlatStyleVisible, kPlatExStyleAppWindow);
    sv.Display_SetResolution(monW, monH);
    PlatRect r = PlatWindow_AdjustRect(PlatRect{0, 0, monW, monH}, kPlatStylePopup);
    PlatWindow_SetPos(g_win.handle, false, g_win.x, g_win.y, r.right - r.left, r.bottom - r.top, 0);
  } else if (mode == 2) {
    g_win.fullscreen = false;
    if (!keepSize) sv.SetResolution(1280, 720);
    int32_t w = 0, h = 0;
    sv.Resolution(&w, &h);
    PlatWindow_SetStyles(g_win.handle, kPlatStyleOverlapped | kPlatStyleVisible, 0);
    // Centres on the monitor, whose left edge need not be 0: from 0 and 1920 wide, a width of 1280
    // gives 0 + 960 - 640 = 320.
    g_win.x = mon.left + monW / 2 - w / 2;
    g_win.y = mon.top + monH / 2 - h / 2;
    sv.Display_SetResolution(w, h);
    // The outer rectangle includes border and title, so that the client area comes out at exactly
    // w by h.
    PlatRect r = PlatWindow_AdjustRect(PlatRect{0, 0, w, h}, kPlatStyleOverlapped);
    PlatWindow_SetPos(g_win.handle, false, g_win.x, g_win.y, r.right - r.left, r.bottom - r.top, 0);
  } else {
    g_win.fullscreen = true;
    int32_t w = 0, h = 0;
    sv.Resolution(&w, &h);
    const int32_t oldW = w, oldH = h;
    // Nothing to do when the size to apply is the one applied last: the
    // setting's with keepSize, else the monitor's (so that a change of the
    // desktop's display settings is still followed).
    const int32_t wantW = keepSize ? w : monW, wantH = keepSize ? h : monH;
    if (wantW == g_win.lastFullscreenWidth && wantH == g_win.lastFullscreenHeight) return;
    g_win.modeSwitchInProgress = true;
    if (keepSize) {
      g_win.lastFullscreenWidth = w;
      g_win.lastFullscreenHeight = h;
      if (!Display_SetMonitorResolution(w, h)) {
        // This early exit has to clear the flag itself, or later size messages would go on being
        // ignored.
        g_win.modeSwitchInProgress = false;
        sv.Render_SetDisplayMode(1, false);  // the monitor lacks the mode: borderless
        return;
      }
    } else {
      w = monW;
      h = monH;
      sv.SetResolution(w, h);
      g_win.lastFullscreenWidth = w;
      g_win.lastFullscreenHeight = h;
      Display_FreeMonitorModes();
      Display_FindMonitorMode(w, h);
    }
    PlatWindow_SetStyles(g_win.handle, kPlatStylePopup | kPlatStyleVisible, kPlatExStyleTopmost);
    // Read again, because the mode change above may have altered the monitor's rectangle.
    const PlatRect now = PlatDisplay_MonitorRect(Window_GetMonitor());
    g_win.x = now.left;
    g_win.y = now.top;
    if (w != oldW || h != oldH) sv.Display_SetResolution(w, h);
    PlatWindow_SetPos(g_win.handle, true, g_win.x, g_win.y, 0, 0, kPlatSetPosNoSize);
    sv.SelectResolutionInOptions(Display_FindMonitorMode(w, h));
    g_win.modeSwitchInProgress = false;
  }
  PlatWindow_SetForeground(g_win.handle);
}

// In mode 0 with a real size, switches the monitor to the matching mode and fits the window to it.
// In other cases it requests mode index -1 and leaves the window alone.
bool Display_SetMonitorResolution(int32_t width, int32_t height) {
  const uint32_t monitor = Window_GetMonitor();
  if (WindowServices_Get().DisplayMode() == 0 && width != 0 && height != 0) {
    int32_t index = Display_FindMonitorMode(width, height);
    // A size missing from the monitor's list is refused before anything has changed.
    if (index < 0) return false;
    g_win.displayChangeInProgress = true;
    bool ok = PlatDisplay_ChangeMode(monitor, index);
    g_win.displayChangeInProgress = false;
    if (!ok) return false;
    PlatRect mon = PlatDisplay_MonitorRect(monitor);
    PlatWindow_SetPos(g_win.handle, true, mon.left, mon.top, width, height, 0);
    return true;
  }
  g_win.displayChangeInProgress = true;
  bool ok = PlatDisplay_ChangeMode(monitor, -1);
  g_win.displayChangeInProgress = false;
  return ok;
}

// True only on the press itself: a control must be down now and not have been down before, so a
// key held from an earlier screen skips nothing. Device 0 is tried first, then the pads in slots 1
// to 4.
bool Input_IsSkipPressed() {
  auto pressedOn = [](uint32_t control) {
    const InputDevice* d = Input_Device(0);
    return d && InputDevice_IsControlDown(d, control) && !InputDevice_WasControlDown(d, control);
  };
  if (pressedOn(0x1B) || pressedOn(0x20) || Input_IsControlJustPressed(0, kMousePrimary) ||
      Input_IsControlJustPressed(0, 0x0D))
    return true;
  for (uint32_t slot = 1; slot <= 4; ++slot)
    if (Input_IsControlJustPressed(slot, kPadStart) || Input_IsControlJustPressed(slot, kPadA)) return true;
  return false;
}

uint32_t Window_Handle() { return g_win.handle; }
bool Window_IsFullscreen() { return g_win.fullscreen; }
bool Window_IsActive() { return g_win.active; }
bool Window_IsMinimised() { return g_win.minimised; }
bool Window_CloseRequested() { return g_win.closeRequested; }
bool Window_CursorCaptured() { return g_win.cursorCaptured; }
int32_t Window_ResizeCountdown() { return g_win.resizeCountdown; }
// Points into the window state and has no terminating NUL, so callers must go by the count.
const char16_t* Window_TypedChars(uint32_t* count) {
  if (count) *count = g_win.typedCount;
  return g_win.typed;
}
// The size chosen by Window_Create; later resizes do not update it.
void Window_GetBackBufferSize(int32_t* width, int32_t* height) {
  if (width) *width = g_win.backBufferWidth;
  if (height) *height = g_win.backBufferHeight;
}
void Window_GetPosition(int32_t* x, int32_t* y) {
  if (x) *x = g_win.x;
  if (y) *y = g_win.y;
}

// Replaces all three together, so a null clears that hook, and its message then calls nothing.
void Window_SetHooks(WindowHookFn toggleDisplayMode, WindowHookFn close, WindowHookFn endSession) {
  g_win.toggleHook = toggleDisplayMode;
  g_win.closeHook = close;
  g_win.endSessionHook = endSession;
}
void WindowMinimiseHook_Install(WindowHookFn minimise) { g_win.minimiseHook = minimise; }

void Window_OnToggleDisplayMode() {
  WindowServices& sv = WindowServices_Get();
  // Mode 2 becomes 1 and any other mode becomes 2, so toggling out of fullscreen never leads back
  // to it. The setting is stored first because Window_ChangeDisplayMode reads it.
  sv.SetDisplayMode(sv.DisplayMode() == 2 ? 1 : 2);
  Window_ChangeDisplayMode(false);
}

void Window_OnClose() {
  // Set before the hook runs, so code called from there already sees the request.
  g_win.closeRequested = true;
  App_CallQuitHook();
}

void Window_OnEndSession() { App_CallQuitHook(); }
