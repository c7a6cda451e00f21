// Headless window stand-in: no window opens. A window is a record (styles,
// window and client rectangles, foreground and minimised state) with a
// message queue that the program pumps like a real one; one monitor with its
// list of display modes; the system cursor; the keyboard's key state and the
// raw mouse input buffer.
//
// Posting queues a message; sending calls the window procedure at once, so a
// procedure that moves its own window or changes the display mode is
// re-entered as on a real desktop. Messages come from tests (the Inject
// calls), from the frame counter of -frames=N and from SIGINT and SIGTERM,
// which post a close message.
//
//   uint32_t w = PlatWindow_Create("Quillfen", -9999, -9999, kPlatStyleOverlapped, 0, &MyProc);
//   PlatWindow_InjectKey(0x41, true);     // WM_KEYDOWN 'A' is queued
//   PlatMsg m;
//   while (PlatWindow_Peek(&m)) PlatWindow_Dispatch(m);
#pragma once
#include <cstdint>

// Window message ids, as the engine computes with them.
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmEraseBkgnd = 0x0014;
constexpr uint32_t kWmEndSession = 0x0016;
constexpr uint32_t kWmGetMinMaxInfo = 0x0024;
constexpr uint32_t kWmInputLangChange = 0x0051;
constexpr uint32_t kWmDisplayChange = 0x007E;
constexpr uint32_t kWmNcActivate = 0x0086;
constexpr uint32_t kWmInput = 0x00FF;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDblClk = 0x0206;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmSizing = 0x0214;
constexpr uint32_t kWmDeviceChange = 0x0219;
constexpr uint32_t kWmExitSizeMove = 0x0232;
constexpr uint32_t kWmImeChar = 0x0286;

// WM_SYSCOMMAND codes.
constexpr uint32_t kScMinimize = 0xF020;
constexpr uint32_t kScMaximize = 0xF030;
constexpr uint32_t kScScreenSave = 0xF140;
constexpr uint32_t kScRestore = 0xF120;
constexpr uint32_t kScMonitorPower = 0xF170;

// Window styles.
constexpr uint32_t kPlatStyleOverlapped = 0x00CF0000;  // caption, frame, system menu, min and max boxes
constexpr uint32_t kPlatStylePopup = 0x80000000;
constexpr uint32_t kPlatStyleVisible = 0x10000000;
constexpr uint32_t kPlatExStyleTopmost = 0x00000008;
constexpr uint32_t kPlatExStyleAppWindow = 0x00040000;
// The frame an overlapped window adds around its client area.
constexpr int32_t kPlatFrameSide = 8;
constexpr int32_t kPlatFrameTop = 31;

// Process priority classes.
constexpr uint32_t kPlatPriorityIdle = 0x40;
constexpr uint32_t kPlatPriorityBelowNormal = 0x4000;
constexpr uint32_t kPlatPriorityNormal = 0x20;

struct PlatMsg {
  uint32_t window;  // window id, 0 for thread messages (quit)
  uint32_t message;
  uint64_t wparam;
  int64_t lparam;
};

struct PlatRect {
  int32_t left, top, right, bottom;
};

// WM_GETMINMAXINFO: lparam points to this record.
struct PlatMinMaxInfo {
  int32_t minTrackWidth, minTrackHeight;
};

using PlatWindowProc = int64_t (*)(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam);

// Creates a headless window at (x, y) with an empty client area (-9999 gives
// the monitor origin); returns its id (never 0). Posts nothing: the owner
// sizes it with PlatWindow_SetPos. A null procedure makes sent messages
// return 0.
uint32_t PlatWindow_Create(const char* title, int32_t x, int32_t y, uint32_t style, uint32_t exStyle,
                           PlatWindowProc proc);
void PlatWindow_Destroy(uint32_t window);
bool PlatWindow_Exists(uint32_t window);
// Client size.
bool PlatWindow_GetSize(uint32_t window, int32_t* width, int32_t* height);
uint32_t PlatWindow_Count();
// The first window made (0 none): the program's one window.
uint32_t PlatWindow_First();
// The procedure's answer; 0 for an unknown window.
int64_t PlatWindow_Send(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam);
// What a window procedure hands on: minimise and restore move the window's
// state (sending WM_SIZE), WM_PAINT and WM_ERASEBKGND answer 1, others 0.
int64_t PlatWindow_DefProc(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam);
// Calls the procedure of the message's window (DispatchMessage).
int64_t PlatWindow_Dispatch(const PlatMsg& m);

// Styles and rectangles. SetPos with a size sends WM_SIZE (and WM_MOVE when
// the position changed) to the procedure before it returns.
void PlatWindow_SetStyles(uint32_t window, uint32_t style, uint32_t exStyle);
uint32_t PlatWindow_Style(uint32_t window);
uint32_t PlatWindow_ExStyle(uint32_t window);
constexpr uint32_t kPlatSetPosNoSize = 1;
bool PlatWindow_SetPos(uint32_t window, bool topmost, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags);
bool PlatWindow_IsTopmost(uint32_t window);
bool PlatWindow_GetWindowRect(uint32_t window, PlatRect* out);
// Client area in screen coordinates.
bool PlatWindow_GetClientScreenRect(uint32_t window, PlatRect* out);
// Scripted input: the user puts the system cursor at client pixel (x, y)
// of the first window.
void PlatWindow_InjectCursorAt(int32_t x, int32_t y);
// The window rectangle that holds a client rectangle under the style.
PlatRect PlatWindow_AdjustRect(PlatRect client, uint32_t style);
bool PlatWindow_IsMinimised(uint32_t window);

// Focus: the foreground window (0 none).
uint32_t PlatWindow_Foreground();
void PlatWindow_SetForeground(uint32_t window);

// The queue: post appends, peek removes the oldest message (false when empty).
void PlatWindow_Post(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam);
void PlatWindow_PostQuit(int32_t code);
bool PlatWindow_Peek(PlatMsg* out);
// Empties the queue and forgets a termination signal with it (tests).
void PlatWindow_ClearQueue();
uint32_t PlatWindow_QueueLength();
// A message id registered by name (the same id for the same name), from 0xC000.
uint32_t PlatWindow_RegisterMessage(const char* name);

// -frames=N: after N calls of PlatWindow_FrameTick a close message is posted
// to the first window. 0 turns the limit off.
void PlatWindow_SetCloseAfterFrames(uint32_t frames);
void PlatWindow_FrameTick();
uint32_t PlatWindow_FramesTicked();
// The N of -frames=N (0 without one).
uint32_t PlatWindow_CloseAfterFrames();

// SIGINT and SIGTERM post a close message to the first window at the next
// peek (handlers only set a flag).
void PlatWindow_InstallSignalHandlers();

// ---- process priority ----------------------------------------------------------

uint32_t PlatProcess_PriorityClass();
void PlatProcess_SetPriorityClass(uint32_t priorityClass);

// ---- monitor and display modes -------------------------------------------------

// One monitor (id 1), 1920 x 1080 at 32 bits unless a test sets another. Its
// mode list starts as the common 32-bit modes from 640 x 480 up to the
// monitor size.
struct PlatDisplayMode {
  uint32_t bitsPerPixel;
  int32_t width, height;
  uint8_t interlaced;
  uint8_t defaultOutput;  // the mode reports the default fixed-output setting
};
constexpr uint32_t kPlatMonitorId = 1;
uint32_t PlatDisplay_MonitorOfWindow(uint32_t window);
// Number of monitors (the system metric): the stand-in has one.
uint32_t PlatDisplay_MonitorCount();
PlatRect PlatDisplay_MonitorRect(uint32_t monitor);
// Mode i of the monitor's list (EnumDisplaySettings); false past the end.
bool PlatDisplay_EnumMode(uint32_t monitor, uint32_t index, PlatDisplayMode* out);
// The mode stored in the registry (the desktop mode).
PlatDisplayMode PlatDisplay_RegistryMode(uint32_t monitor);
// Changes the monitor to mode `index` (ChangeDisplaySettingsEx with
// CDS_FULLSCREEN), or back to the registry mode for index -1. On success the
// monitor takes the mode's size and WM_DISPLAYCHANGE is sent to every window
// before the call returns. False, nothing changed, for a bad index or while
// failures are forced.
bool PlatDisplay_ChangeMode(uint32_t monitor, int32_t index);
// Tests: a monitor size and mode list (the registry mode becomes the mode of
// the monitor's size), and forced failures of ChangeMode.
void PlatDisplay_SetMonitor(int32_t width, int32_t height, const PlatDisplayMode* modes, uint32_t count);
void PlatDisplay_SetChangeFails(bool fails);
uint32_t PlatDisplay_ChangeCount();

// ---- cursor ------------------------------------------------------------------

// ShowCursor: the display counter moves by one; returns the new count (the
// cursor shows while it is >= 0).
int32_t PlatCursor_Show(bool show);
int32_t PlatCursor_ShowCount();
void PlatCursor_SetPos(int32_t x, int32_t y);
void PlatCursor_GetPos(int32_t* x, int32_t* y);
uint32_t PlatCursor_MoveCount();
// The system's swap-mouse-buttons setting.
bool PlatMouse_ButtonsSwapped();
void PlatMouse_SetButtonsSwapped(bool swapped);

// ---- keyboard ----------------------------------------------------------------

// Asynchronous key state: true while the key is held.
bool PlatKey_IsDown(uint32_t virtualKey);
// Tests: changes the key state without a message (a key-up the program
// missed).
void PlatKey_SetDown(uint32_t virtualKey, bool down);
// The character of a virtual key on the fixed US layout (MapVirtualKey
// MAPVK_VK_TO_CHAR): letters upper case, 192 the back quote; 0 when none.
uint16_t PlatKey_ToChar(uint32_t virtualKey);

// ---- raw mouse input -----------------------------------------------------------

// The raw input record layout: a 24-byte header (type u32: 0 mouse, 1
// keyboard; size u32: whole record; device u64; wparam u64) and, for a
// mouse, flags u16 (bit 0 absolute motion), 2 bytes padding, button flags
// u16 (down bit 2n, up bit 2n + 1 for buttons 0 to 4; 0x0400 wheel), button
// data i16 (the signed wheel delta), raw buttons u32, x i32, y i32, extra
// u32. Records in a buffer start at 8-byte aligned offsets.
constexpr uint32_t kPlatRawHeaderSize = 24;
constexpr uint32_t kPlatRawMouseRecordSize = 48;
constexpr uint32_t kPlatRawTypeMouse = 0;
constexpr uint32_t kPlatRawTypeKeyboard = 1;
constexpr uint16_t kPlatRawMouseAbsolute = 0x0001;
constexpr uint16_t kPlatRawWheel = 0x0400;
struct PlatRawMouse {
  uint16_t flags;
  uint16_t buttonFlags;
  int16_t wheelDelta;
  int32_t x, y;
};
// Registration for raw mouse input (usage page 1, usage 2); always succeeds.
bool PlatRawInput_RegisterMouse();
bool PlatRawInput_MouseRegistered();
// Queues a record: buffered (read by GetBuffer), or as a WM_INPUT message
// whose lparam is the handle that GetData reads. A keyboard record (type 1)
// can be buffered to test that readers skip it.
void PlatRawInput_InjectMouse(const PlatRawMouse& record, bool asMessage);
void PlatRawInput_InjectKeyboardRecord();
// The buffered size question: returns the size of the next record (0 when
// none), or -1 for a header size other than 24 or a forced error.
int32_t PlatRawInput_BufferSize(uint32_t headerSize);
// Moves as many whole buffered records as fit into the buffer (each at an
// 8-byte aligned offset); returns their count, -1 on error.
int32_t PlatRawInput_GetBuffer(uint8_t* buffer, uint32_t* bufferSize, uint32_t headerSize);
// The record of a WM_INPUT handle; returns its size, 0 for an unknown handle
// or a buffer too small, -1 for a bad header size.
int32_t PlatRawInput_GetData(int64_t handle, uint8_t* buffer, uint32_t bufferSize, uint32_t headerSize);
void PlatRawInput_SetBufferError(bool error);
// DefRawInputProc: counts the batches handed back.
void PlatRawInput_DefProc(uint32_t count);

// ---- injection (tests and scripts) ---------------------------------------------

// A key press or release: WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN /
// WM_SYSKEYUP while Alt is held or for Alt and F10 themselves (lparam bit 29
// while Alt is held, bit 30 when the key was down already, bit 31 on
// release). The key state follows.
void PlatWindow_InjectKey(uint32_t virtualKey, bool down);
// WM_CHAR with the character.
void PlatWindow_InjectChar(uint16_t character);
void PlatWindow_InjectDoubleClick(bool right);
// Focus change: WM_NCACTIVATE then WM_ACTIVATE; the foreground follows.
void PlatWindow_InjectActivate(bool active);
void PlatWindow_InjectClose();
// A programmatic resize of the client area (no minimum): WM_SIZE.
void PlatWindow_InjectResize(int32_t width, int32_t height);
// A drag of the window edge: the minimum tracking size the procedure gives
// for WM_GETMINMAXINFO bounds it, then WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE.
void PlatWindow_InjectDrag(int32_t width, int32_t height);
void PlatWindow_InjectMove(int32_t x, int32_t y);
// WM_SYSCOMMAND SC_MINIMIZE / SC_RESTORE.
void PlatWindow_InjectMinimise(bool minimise);
// The desktop's display settings changed: the monitor takes the size,
// WM_DISPLAYCHANGE.
void PlatWindow_InjectDisplayChange(int32_t width, int32_t height);
void PlatWindow_InjectDeviceChange();
void PlatWindow_InjectInputLanguageChange();
// Log-off: WM_ENDSESSION with wparam 1.
void PlatWindow_InjectEndSession();

// Back to the start state: no windows, empty queue, one 1920 x 1080 monitor,
// keys up, cursor count 0, no raw input, normal priority.
void PlatWindow_ResetAll();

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
// How many times PlatScreen_WaitForRefresh waited (pacing on) in this process.
uint32_t PlatScreen_RefreshWaits();
