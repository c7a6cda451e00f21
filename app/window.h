// The program's one window over the headless window stand-in: creation, the
// window procedure and the message pump, the three display modes (0 full
// screen with a mode change, 1 borderless window over the monitor, 2
// ordinary window), the resize countdown, the monitor's full-screen mode
// list, the cursor and the process priority while minimised or in the
// background.
//
//   Window_Create(fullscreen);                 // App_InitPlatform
//   for (;;) { Window_PumpMessages(); Cursor_RecentreOnFocus(); ... }
//   Window_DestroyAll();                       // shutdown
//
// Calls into subsystems built later (renderer, sound, pause page, network
// game, the display settings and the pointer) go through WindowServices,
// whose default answers "absent" and keeps the display mode and resolution
// itself until the display settings install their own.
#pragma once
#include <cstdint>

struct PlatRect;

// What the window needs of later subsystems. Every operation has a null
// default; the owners install an implementation at start-up, tests a double.
class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // Display settings: the display mode (0 full screen, 1 borderless, 2
  // windowed) and the resolution setting. The default keeps them here.
  virtual int32_t DisplayMode() { return displayMode_; }
  virtual void SetDisplayMode(int32_t mode) { displayMode_ = mode; }
  virtual void Resolution(int32_t* width, int32_t* height) {
    *width = resolutionWidth_;
    *height = resolutionHeight_;
  }
  virtual void SetResolution(int32_t width, int32_t height) {
    resolutionWidth_ = width;
    resolutionHeight_ = height;
  }
  // Display_SetResolution: resize the renderer to the resolution; false when
  // absent.
  virtual bool Display_SetResolution(int32_t /*width*/, int32_t /*height*/) { return false; }
  // Display_SetWindowSize: record and save a size the user gave the window.
  virtual void Display_SetWindowSize(int32_t /*width*/, int32_t /*height*/) {}

  // Renderer.
  virtual bool RendererUp() { return false; }
  virtual bool Render_ResizeBackBuffers(int32_t /*width*/, int32_t /*height*/) { return false; }
  // Render_SetDisplayMode: the renderer's switch of display mode (the
  // full-screen fallback asks for mode 1).
  virtual void Render_SetDisplayMode(int32_t /*mode*/, bool /*keepSize*/) {}
  // Whether the renderer's output offers a full-screen mode of that size.
  // Without a renderer every mode counts as offered.
  virtual bool RendererOffersMode(int32_t /*width*/, int32_t /*height*/) { return true; }

  // Sound: the mute byte of the mixer (set while the window is in the
  // background), marking the mixer changed.
  virtual void SetSoundMuted(bool /*muted*/) {}
  // Game: whether losing the focus asks for the pause page (in a level,
  // outside photo mode, no in-game page showing), and the request itself.
  virtual bool ShouldPauseOnFocusLoss() { return false; }
  virtual void InGamePage_RequestPause() {}
  virtual bool NetworkGameRunning() { return false; }
  // Whether the game wants a visible cursor this frame.
  virtual bool GameWantsCursor() { return false; }
  // The game's virtual cursor, fractions 0 to 1 of the screen; false when
  // the pointer is absent.
  virtual bool VirtualCursor(float* /*x*/, float* /*y*/) { return false; }
  // An options page with the resolution list is open: select the entry.
  virtual void SelectResolutionInOptions(int32_t /*modeIndex*/) {}

 protected:
  int32_t displayMode_ = 1;
  int32_t resolutionWidth_ = 1280;
  int32_t resolutionHeight_ = 720;
};

// Installs the services (null restores the default). Not owned.
void WindowServices_Install(WindowServices* services);
WindowServices& WindowServices_Get();

// Creates the window (entry 0 of the window table). The back-buffer size is
// "-winsize" when given, else the primary screen size; the position is
// "-winpos" when given.
bool Window_Create(bool fullscreen);
bool Window_RegisterAndCreate();
// The window procedure.
int64_t WindowProc(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam);
// Drains the message queue; stops at a quit message (returns 0 then, else 1).
// Then runs the resize countdown.
int32_t Window_PumpMessages();
// Destroys the window and frees the monitor mode list.
void Window_DestroyAll();
void Cursor_RecentreOnFocus();
// Shows or hides the system cursor (the mouse device, every frame).
void Cursor_UpdateVisibility();

void Window_GetClientScreenRect(PlatRect* out);
uint32_t Window_GetMonitor();
// Applies the display-mode setting; keepSize keeps the resolution setting.
void Window_ChangeDisplayMode(bool keepSize);

// The monitor's full-screen modes (at least 640 x 480, offered by the
// renderer, not interlaced, one per size, sorted by width then height).
struct MonitorMode {
  uint32_t bitsPerPixel;
  int32_t width, height;
  uint32_t modeIndex;  // for the mode enumeration
  uint8_t defaultOutput;
};
// Mode index of the size, or -1; rebuilds the list when the window's
// monitor changed or there is none yet.
int32_t Display_FindMonitorMode(int32_t width, int32_t height);
// The list as last built (count 0 when none).
uint32_t Display_MonitorModeCount();
const MonitorMode* Display_MonitorModeAt(uint32_t index);
// Full screen with a size: changes the monitor to the mode (false when it
// has none or the change fails). Otherwise restores the desktop mode.
bool Display_SetMonitorResolution(int32_t width, int32_t height);
void Display_FreeMonitorModes();

// Escape or Space, the left button or Enter, or START or A of a pad went
// down this frame.
bool Input_IsSkipPressed();

// Id of the stand-in window, 0 when none.
uint32_t Window_Handle();
// The thread that made the window (a hash of its id), 0 before it exists.
uint64_t Window_OwnerThreadId();
bool Window_IsFullscreen();
bool Window_IsActive();
bool Window_IsMinimised();
bool Window_CloseRequested();
// The window holds the mouse: the cursor is hidden or the window is full
// screen, while active (as of the last Cursor_RecentreOnFocus).
bool Window_CursorCaptured();
// Pump passes left before a pending resize is applied (0 none).
int32_t Window_ResizeCountdown();
// The characters typed during the current pump pass (at most 100).
const char16_t* Window_TypedChars(uint32_t* count);
void Window_GetBackBufferSize(int32_t* width, int32_t* height);
void Window_GetPosition(int32_t* x, int32_t* y);

using WindowHookFn = void (*)();
void Window_SetHooks(WindowHookFn toggleDisplayMode, WindowHookFn close, WindowHookFn endSession);
// Set by the platform glue to a function that asks the game to pause.
void WindowMinimiseHook_Install(WindowHookFn minimise);
// Switches the display mode 2 -> 1 and any other -> 2, then applies it.
void Window_OnToggleDisplayMode();
// Sets the close-requested flag, then calls the quit hook.
void Window_OnClose();
void Window_OnEndSession();
