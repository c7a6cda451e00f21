// Headless window stand-in: no window opens; a window is a record with a
// size and a message queue that the program pumps like a real one. Messages
// come from tests, from the frame counter of -frames=N and from SIGINT and
// SIGTERM, which post a close message.
#pragma once
#include <cstdint>

// Window message ids, as the engine computes with them.
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmEndSession = 0x0016;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmMouseMove = 0x0200;

struct PlatMsg {
  uint32_t window;  // window id, 0 for thread messages (quit)
  uint32_t message;
  uint64_t wparam;
  int64_t lparam;
};

// Creates a headless window; returns its id (never 0).
uint32_t PlatWindow_Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, bool fullscreen);
void PlatWindow_Destroy(uint32_t window);
bool PlatWindow_Exists(uint32_t window);
bool PlatWindow_GetSize(uint32_t window, int32_t* width, int32_t* height);
uint32_t PlatWindow_Count();

// Queue: post appends, peek removes the oldest message (false when empty).
void PlatWindow_Post(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam);
void PlatWindow_PostQuit(int32_t code);
bool PlatWindow_Peek(PlatMsg* out);
void PlatWindow_ClearQueue();

// -frames=N: after N calls of PlatWindow_FrameTick a close message is posted
// to the first window. 0 turns the limit off.
void PlatWindow_SetCloseAfterFrames(uint32_t frames);
void PlatWindow_FrameTick();
uint32_t PlatWindow_FramesTicked();

// SIGINT and SIGTERM post a close message to the first window at the next
// peek (handlers only set a flag).
void PlatWindow_InstallSignalHandlers();

// The screen stand-in: a display that refreshes kPlatScreenRefreshHz times a
// second on the monotonic clock, refreshes counted from the first wait. The
// windowed program waits for the display at the end of each frame; a
// headless run waits here, so an idle run sleeps instead of spinning a core.
constexpr uint32_t kPlatScreenRefreshHz = 60;
// Pacing on: PlatScreen_WaitForRefresh sleeps until the next refresh (the
// first one after now). Off (the default): it returns at once.
void PlatScreen_SetPacing(bool on);
bool PlatScreen_Pacing();
void PlatScreen_WaitForRefresh();
