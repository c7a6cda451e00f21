/*
 * Keeps a windowing system in memory: windows, one monitor, cursor, keys, raw input and a message
 * queue are plain state with no real display behind them. Messages travel two ways. Posted ones
 * wait in the queue until Peek takes the oldest and Dispatch passes it to the window's procedure,
 * while Send calls the procedure at once, before the caller goes on. Injected window events go to
 * the oldest window still alive. Since a procedure may create or destroy windows, code here holds
 * ids, not record pointers, across a Send.
 */
#include "platform/window.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/time.h"

// The queue is locked (signal flags and other threads may post); windows,
// the monitor, the cursor and the keys belong to the main thread.
namespace {
// The id is the outside handle for a record. The topmost flag is separate from exStyle after
// creation: SetPos changes only the flag and SetStyles only the style bits.
struct StandInWindow {
  uint32_t id;
  std::string title;
  uint32_t style, exStyle;
  PlatRect rect;  // window rectangle, screen coordinates
  bool topmost;
  bool minimised;
  PlatWindowProc proc;
};

// The mouse part counts only for mouse records; a keyboard record leaves it zeroed.
struct RawRecord {
  uint32_t type;
  PlatRawMouse mouse;
};

// The state that ResetAll restores by assigning a fresh value. The frame counters, signal flags
// and pacing lie outside it and survive a reset.
struct StandInState {
  std::vector<StandInWindow> windows;
  // Ids start at 1, so 0 can mean no window.
  uint32_t nextId = 1;
  uint32_t foreground = 0;
  uint32_t priority = kPlatPriorityNormal;
  // monitor
  int32_t monitorWidth = 1920, monitorHeight = 1080;
  std::vector<PlatDisplayMode> modes;
  // The mode that ChangeMode goes back to when given a negative index.
  PlatDisplayMode registryMode{32, 1920, 1080, 0, 1};
  bool changeFails = false;
  uint32_t changeCount = 0;
  // cursor and keys
  int32_t cursorCount = 0;
  int32_t cursorX = 0, cursorY = 0;
  uint32_t cursorMoves = 0;
  bool buttonsSwapped = false;
  uint8_t keys[256] = {};
  // raw input
  bool mouseRegistered = false;
  std::deque<RawRecord> buffered;
  // Records stay here after they are read, so a handle remains valid until ResetAll.
  std::vector<RawRecord> messageRecords;  // handle = index + 1
  bool bufferError = false;
  uint32_t defProcBatches = 0;
};
StandInState g_st;

// Registered message names; a function-local static, since message ids are
// registered by static initialisers of other files.
std::vector<std::string>& PlatWindowRegistered() {
  static std::vector<std::string> names;
  return names;
}

// Guards the queue, the registered names, the frame counters and g_signalHandled. It is not
// recursive: code that holds it must append with PlatWindowPostLocked, as PlatWindow_Post would
// lock it again.
std::mutex g_lock;
std::deque<PlatMsg> g_queue;
// Zero means no automatic close.
uint32_t g_closeAfter = 0;
uint32_t g_frames = 0;
bool g_frameClosePosted = false;
// Set by the SIGINT/SIGTERM handler, which runs on whichever thread the
// signal lands on (a task worker as often as the main thread): a lock-free
// atomic, safe in a handler and between threads, where a volatile flag is
// safe only within one thread.
std::atomic<int> g_signalled{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal flag must be lock-free");
// The screen stand-in's pacing: on or off, and the refreshes waited for
// since the process began.
struct ScreenPacing {
  std::atomic<bool> on{false};
  std::atomic<uint32_t> waits{0};
};
ScreenPacing g_pacing;
bool g_refreshEpochSet = false;  // main thread only, like the frame loop
int64_t g_refreshEpoch = 0;
// Set once Peek has turned the signal flag into a close message; further signals add no second one
// until ClearQueue resets both flags.
bool g_signalHandled = false;

// Only stores a flag, because locking a mutex or growing a deque is not allowed in a signal
// handler. Peek makes the message later.
void PlatWindowOnSignal(int) { g_signalled.store(1, std::memory_order_relaxed); }

// The pointer leads into the vector, so it holds only until a window is created or destroyed or
// the state is reset. Look the id up again after running a procedure.
StandInWindow* PlatWindowFind(uint32_t id) {
  for (auto& w : g_st.windows)
    if (w.id == id) return &w;
  return nullptr;
}

uint32_t PlatWindowFirst() { return g_st.windows.empty() ? 0 : g_st.windows.front().id; }

// The popup bit rules out a frame whatever the other bits say; without it, either bit of
// 0x00C00000 is enough.
bool PlatWindowHasFrame(uint32_t style) { return (style & kPlatStylePopup) == 0 && (style & 0x00C00000) != 0; }

PlatRect PlatWindowClientOf(const StandInWindow& w) {
  PlatRect r = w.rect;
  if (PlatWindowHasFrame(w.style)) {
    r.left += kPlatFrameSide;
    r.right -= kPlatFrameSide;
    r.top += kPlatFrameTop;
    r.bottom -= kPlatFrameSide;
    // A window smaller than its frame gets an empty client area, not a negative one. This is the
    // case for a framed window just created, whose rectangle has no size yet.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
  }
  return r;
}

void PlatWindowDefaultModes() {
  static const int32_t kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720},  {1280, 1024},
                                      {1366, 768},  {1600, 900},  {1680, 1050}, {1920, 1080}, {2560, 1440}};
  g_st.modes.clear();
  for (auto& s : kSizes) {
    // A mode must fit in both directions: a 1366x768 monitor keeps 1280x720 but loses 1280x1024
    // for its height.
    if (s[0] > g_st.monitorWidth || s[1] > g_st.monitorHeight) continue;
    g_st.modes.push_back(PlatDisplayMode{32, s[0], s[1], 0, 1});
  }
}

// The caller must hold g_lock.
void PlatWindowPostLocked(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  g_queue.push_back(PlatMsg{window, message, wparam, lparam});
}

// Width goes in the low 16 bits and height in the high 16: 800x600 gives 600 * 65536 + 800 =
// 39322400. Masking keeps a negative coordinate in its own half, and the unsigned step stops a set
// top bit from spreading when widened to 64 bits.
int64_t PlatWindowPackSize(int32_t w, int32_t h) { return int64_t(uint32_t(w & 0xFFFF) | (uint32_t(h & 0xFFFF) << 16)); }
}  // namespace

uint32_t PlatWindow_Create(const char* title, int32_t x, int32_t y, uint32_t style, uint32_t exStyle,
                           PlatWindowProc proc) {
  if (g_st.modes.empty()) PlatWindowDefaultModes();
  if (x == -9999) x = 0;
  if (y == -9999) y = 0;
  // The window starts with no width or height and receives no message; a size comes later, from
  // SetPos for example.
  StandInWindow w{g_st.nextId++, title ? title : "", style, exStyle, PlatRect{x, y, x, y},
                  (exStyle & kPlatExStyleTopmost) != 0, false, proc};
  g_st.windows.push_back(w);
  return w.id;
}

void PlatWindow_Destroy(uint32_t window) {
  for (size_t i = 0; i < g_st.windows.size(); ++i) {
    if (g_st.windows[i].id == window) {
      g_st.windows.erase(g_st.windows.begin() + long(i));
      // The foreground must not name a window that is gone. The procedure is not told of the
      // removal, and messages still queued for this id do nothing when dispatched, since Send no
      // longer finds it.
      if (g_st.foreground == window) g_st.foreground = 0;
      return;
    }
  }
}

bool PlatWindow_Exists(uint32_t window) { return PlatWindowFind(window) != nullptr; }

bool PlatWindow_GetSize(uint32_t window, int32_t* width, int32_t* height) {
  StandInWindow* w = PlatWindowFind(window);
  if (!w) return false;
  PlatRect c = PlatWindowClientOf(*w);
  // Minimising leaves rect untouched and only reports a size of zero, so restoring needs no saved
  // size.
  if (w->minimised) c.right = c.left, c.bottom = c.top;
  if (width) *width = c.right - c.left;
  if (height) *height = c.bottom - c.top;
  return true;
}

uint32_t PlatWindow_First() { return PlatWindowFirst(); }
uint32_t PlatWindow_Count() { return uint32_t(g_st.windows.size()); }

int64_t PlatWindow_Send(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  StandInWindow* w = PlatWindowFind(window);
  if (!w || !w->proc) return 0;
  PlatWindowProc proc = w->proc;  // the procedure may destroy or move the record
  return proc(window, message, wparam, lparam);
}

int64_t PlatWindow_DefProc(uint32_t window, uint32_t message, uint64_t wparam, int64_t /*lparam*/) {
  StandInWindow* w = PlatWindowFind(window);
  if (!w) return 0;
  switch (message) {
    case kWmPaint:
    case kWmEraseBkgnd:
      return 1;
    case kWmSysCommand: {
      // The low four bits are dropped before comparing, as Windows reserves them in system
      // commands: 0xF012 counts as 0xF010.
      uint32_t cmd = uint32_t(wparam & 0xFFF0);
      if (cmd == kScMinimize && !w->minimised) {
        // The flag changes before the message goes out, so a procedure that asks for the size
        // already gets zero. A second minimise sends nothing.
        w->minimised = true;
        PlatWindow_Send(window, kWmSize, 1, 0);
      } else if ((cmd == kScRestore || cmd == kScMaximize) && w->minimised) {
        // Maximise only undoes a minimise here; on a window that is not minimised it has no
        // effect.
        w->minimised = false;
        int32_t cw = 0, ch = 0;
        PlatWindow_GetSize(window, &cw, &ch);
        PlatWindow_Send(window, kWmSize, 0, PlatWindowPackSize(cw, ch));
      }
      return 0;
    }
    default:
      return 0;
  }
}

int64_t PlatWindow_Dispatch(const PlatMsg& m) { return PlatWindow_Send(m.window, m.message, m.wparam, m.lparam); }

void PlatWindow_SetStyles(uint32_t window, uint32_t style, uint32_t exStyle) {
  if (StandInWindow* w = PlatWindowFind(window)) {
    // The rectangle stays as it is and no message is sent, so gaining or losing a frame silently
    // changes the client size.
    w->style = style;
    w->exStyle = exStyle;
  }
}

uint32_t PlatWindow_Style(uint32_t window) {
  StandInWindow* w = PlatWindowFind(window);
  return w ? w->style : 0;
}

uint32_t PlatWindow_ExStyle(uint32_t window) {
  StandInWindow* w = PlatWindowFind(window);
  return w ? w->exStyle : 0;
}

bool PlatWindow_SetPos(uint32_t window, bool topmost, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags) {
  StandInWindow* w = PlatWindowFind(window);
  if (!w) return false;
  w->topmost = topmost;
  // Compared here because the old corner is overwritten below.
  bool moved = x != w->rect.left || y != w->rect.top;
  int32_t oldW = w->rect.right - w->rect.left, oldH = w->rect.bottom - w->rect.top;
  if (flags & kPlatSetPosNoSize) {
    width = oldW;
    height = oldH;
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  w->rect = PlatRect{x, y, x + width, y + height};
  // Settled before the first Send, since that procedure may move or destroy the window; from there
  // on only the id is used, never w.
  bool sized = width != oldW || height != oldH;
  if (moved) PlatWindow_Send(window, kWmMove, 0, PlatWindowPackSize(x, y));
  if (sized) {
    int32_t cw = 0, ch = 0;
    PlatWindow_GetSize(window, &cw, &ch);
    // The size given to SetPos is that of the whole window, but the message carries the client
    // size, which is smaller when there is a frame.
    PlatWindow_Send(window, kWmSize, 0, PlatWindowPackSize(cw, ch));
  }
  return true;
}

bool PlatWindow_IsTopmost(uint32_t window) {
  StandInWindow* w = PlatWindowFind(window);
  return w && w->topmost;
}

bool PlatWindow_GetWindowRect(uint32_t window, PlatRect* out) {
  StandInWindow* w = PlatWindowFind(window);
  if (!w) return false;
  if (out) *out = w->rect;
  return true;
}

bool PlatWindow_GetClientScreenRect(uint32_t window, PlatRect* out) {
  StandInWindow* w = PlatWindowFind(window);
  if (!w) return false;
  if (out) *out = PlatWindowClientOf(*w);
  return true;
}

// The reverse of PlatWindowClientOf: an 800 wide client becomes 800 + 2 * kPlatFrameSide wide, and
// its corner moves up and left by the frame.
PlatRect PlatWindow_AdjustRect(PlatRect client, uint32_t style) {
  if (PlatWindowHasFrame(style)) {
    client.left -= kPlatFrameSide;
    client.right += kPlatFrameSide;
    client.top -= kPlatFrameTop;
    client.bottom += kPlatFrameSide;
  }
  return client;
}

bool PlatWindow_IsMinimised(uint32_t window) {
  StandInWindow* w = PlatWindowFind(window);
  return w && w->minimised;
}

uint32_t PlatWindow_Foreground() { return g_st.foreground; }
void PlatWindow_SetForeground(uint32_t window) {
  // Zero clears the foreground and an unknown id is ignored. No activation message results;
  // InjectActivate posts those.
  if (window == 0 || PlatWindowFind(window)) g_st.foreground = window;
}

void PlatWindow_Post(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  std::lock_guard<std::mutex> l(g_lock);
  PlatWindowPostLocked(window, message, wparam, lparam);
}

// The code is sign-extended, so -1 survives the trip through the unsigned field. No window has id
// 0, so dispatching this message reaches no procedure and the message loop must look for kWmQuit
// itself.
void PlatWindow_PostQuit(int32_t code) { PlatWindow_Post(0, kWmQuit, uint64_t(int64_t(code)), 0); }

bool PlatWindow_Peek(PlatMsg* out) {
  std::lock_guard<std::mutex> l(g_lock);
  // A pending signal becomes one close message, placed behind what is already waiting. It is
  // posted before the empty test, so an otherwise empty queue delivers it in this same call.
  if (g_signalled.load(std::memory_order_relaxed) && !g_signalHandled) {
    g_signalHandled = true;
    PlatWindowPostLocked(PlatWindowFirst(), kWmClose, 0, 0);
  }
  if (g_queue.empty()) return false;
  // With a null out the oldest message is still removed, and so discarded.
  if (out) *out = g_queue.front();
  g_queue.pop_front();
  return true;
}

void PlatWindow_ClearQueue() {
  std::lock_guard<std::mutex> l(g_lock);
  g_queue.clear();
  g_signalled.store(0, std::memory_order_relaxed);  // a signal's close goes with the queue
  g_signalHandled = false;
}

uint32_t PlatWindow_QueueLength() {
  std::lock_guard<std::mutex> l(g_lock);
  return uint32_t(g_queue.size());
}

uint32_t PlatWindow_RegisterMessage(const char* name) {
  std::lock_guard<std::mutex> l(g_lock);
  std::vector<std::string>& names = PlatWindowRegistered();
  std::string n = name ? name : "";
  // A name seen before gets its old id back; otherwise ids follow the order of registration:
  // 0xC000, then 0xC001. A null name counts as the empty one.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == n) return uint32_t(0xC000 + i);
  names.push_back(n);
  return uint32_t(0xC000 + names.size() - 1);
}

void PlatWindow_SetCloseAfterFrames(uint32_t frames) {
  std::lock_guard<std::mutex> l(g_lock);
  g_closeAfter = frames;
  // Counting starts afresh, so the limit is measured from this call and a close can be posted
  // again.
  g_frames = 0;
  g_frameClosePosted = false;
}

void PlatWindow_FrameTick() {
  std::lock_guard<std::mutex> l(g_lock);
  ++g_frames;
  // With a limit of 3 the third tick posts the close, and the flag keeps later ticks from
  // repeating it.
  if (g_closeAfter && !g_frameClosePosted && g_frames >= g_closeAfter) {
    g_frameClosePosted = true;
    PlatWindowPostLocked(PlatWindowFirst(), kWmClose, 0, 0);
  }
}

uint32_t PlatWindow_CloseAfterFrames() {
  std::lock_guard<std::mutex> l(g_lock);
  return g_closeAfter;
}

uint32_t PlatWindow_FramesTicked() {
  std::lock_guard<std::mutex> l(g_lock);
  return g_frames;
}

void PlatWindow_InstallSignalHandlers() {
  // Zeroed flags leave SA_RESTART off, so a signal can make a blocking call return early.
  struct sigaction sa {};
  sa.sa_handler = PlatWindowOnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// ---- process priority ----------------------------------------------------------

uint32_t PlatProcess_PriorityClass() { return g_st.priority; }
// The value is only stored for reading back; the real process priority does not change.
void PlatProcess_SetPriorityClass(uint32_t priorityClass) { g_st.priority = priorityClass; }

// ---- monitor -----------------------------------------------------------------

uint32_t PlatDisplay_MonitorOfWindow(uint32_t window) { return PlatWindowFind(window) ? kPlatMonitorId : 0; }

uint32_t PlatDisplay_MonitorCount() { return 1; }

PlatRect PlatDisplay_MonitorRect(uint32_t /*monitor*/) { return PlatRect{0, 0, g_st.monitorWidth, g_st.monitorHeight}; }

bool PlatDisplay_EnumMode(uint32_t /*monitor*/, uint32_t index, PlatDisplayMode* out) {
  // The list is built on first need, so modes can be listed before any window exists.
  if (g_st.modes.empty()) PlatWindowDefaultModes();
  if (index >= g_st.modes.size()) return false;
  if (out) *out = g_st.modes[index];
  return true;
}

PlatDisplayMode PlatDisplay_RegistryMode(uint32_t /*monitor*/) { return g_st.registryMode; }

bool PlatDisplay_ChangeMode(uint32_t /*monitor*/, int32_t index) {
  // Both failures, this one and an index past the end, return before the monitor size or the
  // change count is touched.
  if (g_st.changeFails) return false;
  if (g_st.modes.empty()) PlatWindowDefaultModes();
  PlatDisplayMode m = g_st.registryMode;
  if (index >= 0) {
    if (uint32_t(index) >= g_st.modes.size()) return false;
    m = g_st.modes[uint32_t(index)];
  }
  g_st.changeCount++;
  g_st.monitorWidth = m.width;
  g_st.monitorHeight = m.height;
  // Ids are copied first because a procedure may create or destroy windows, which would break a
  // walk over the vector. Send skips a window destroyed meanwhile.
  std::vector<uint32_t> ids;
  for (auto& w : g_st.windows) ids.push_back(w.id);
  for (uint32_t id : ids) PlatWindow_Send(id, kWmDisplayChange, m.bitsPerPixel, PlatWindowPackSize(m.width, m.height));
  return true;
}

void PlatDisplay_SetMonitor(int32_t width, int32_t height, const PlatDisplayMode* modes, uint32_t count) {
  // The size must be stored before the default list is built, as that list is filtered by it.
  g_st.monitorWidth = width;
  g_st.monitorHeight = height;
  if (modes && count) {
    g_st.modes.assign(modes, modes + count);
  } else {
    PlatWindowDefaultModes();
  }
  // The registry mode follows the new size too, so a later ChangeMode with a negative index
  // returns to it. Windows get no message.
  g_st.registryMode = PlatDisplayMode{32, width, height, 0, 1};
}

void PlatDisplay_SetChangeFails(bool fails) { g_st.changeFails = fails; }
uint32_t PlatDisplay_ChangeCount() { return g_st.changeCount; }

// ---- cursor ------------------------------------------------------------------

int32_t PlatCursor_Show(bool show) { return g_st.cursorCount += show ? 1 : -1; }
int32_t PlatCursor_ShowCount() { return g_st.cursorCount; }
void PlatCursor_SetPos(int32_t x, int32_t y) {
  g_st.cursorX = x;
  g_st.cursorY = y;
  // Counts only moves made through this call; InjectCursorAt sets the same position without
  // counting.
  g_st.cursorMoves++;
}
void PlatCursor_GetPos(int32_t* x, int32_t* y) {
  if (x) *x = g_st.cursorX;
  if (y) *y = g_st.cursorY;
}
uint32_t PlatCursor_MoveCount() { return g_st.cursorMoves; }
bool PlatMouse_ButtonsSwapped() { return g_st.buttonsSwapped; }
void PlatMouse_SetButtonsSwapped(bool swapped) { g_st.buttonsSwapped = swapped; }

// ---- keyboard ----------------------------------------------------------------

bool PlatKey_IsDown(uint32_t virtualKey) { return virtualKey < 256 && g_st.keys[virtualKey] != 0; }

// Sets just this one entry: no message is posted, and the left, right and generic forms of a key
// are not kept in step as InjectKey does.
void PlatKey_SetDown(uint32_t virtualKey, bool down) {
  if (virtualKey < 256) g_st.keys[virtualKey] = down ? 1 : 0;
}

// Ignores the Shift state: letters come back in upper case and punctuation as on an unshifted US
// keyboard. Zero means the key has no character.
uint16_t PlatKey_ToChar(uint32_t vk) {
  if (vk >= '0' && vk <= '9') return uint16_t(vk);
  if (vk >= 'A' && vk <= 'Z') return uint16_t(vk);
  if (vk >= 0x60 && vk <= 0x69) return uint16_t('0' + (vk - 0x60));  // number pad
  switch (vk) {
    case 0x08: return 8;     // backspace
    case 0x09: return 9;     // tab
    case 0x0D: return 13;    // enter
    case 0x1B: return 27;    // escape
    case 0x20: return ' ';
    case 0x6A: return '*';
    case 0x6B: return '+';
    case 0x6D: return '-';
    case 0x6E: return '.';
    case 0x6F: return '/';
    case 0xBA: return ';';
    case 0xBB: return '=';
    case 0xBC: return ',';
    case 0xBD: return '-';
    case 0xBE: return '.';
    case 0xBF: return '/';
    case 0xC0: return '`';
    case 0xDB: return '[';
    case 0xDC: return '\\';
    case 0xDD: return ']';
    case 0xDE: return '\'';
    default: return 0;
  }
}

// ---- raw input -----------------------------------------------------------------

namespace {
uint32_t PlatRawRecordSize(const RawRecord& r) { return r.type == kPlatRawTypeMouse ? kPlatRawMouseRecordSize : 40; }

// The buffer must hold PlatRawRecordSize(r) bytes. Each field is copied with memcpy, so it needs
// no alignment.
void PlatRawWrite(const RawRecord& r, uint8_t* out) {
  uint32_t size = PlatRawRecordSize(r);
  // Clearing first gives the bytes that no field covers a fixed value, and leaves a keyboard
  // record zero after its type and size.
  std::memset(out, 0, size);
  std::memcpy(out, &r.type, 4);
  std::memcpy(out + 4, &size, 4);
  if (r.type != kPlatRawTypeMouse) return;
  uint8_t* m = out + kPlatRawHeaderSize;
  // The offsets match the Windows RAWMOUSE layout; the gaps after flags and before x stay zero.
  std::memcpy(m, &r.mouse.flags, 2);
  std::memcpy(m + 4, &r.mouse.buttonFlags, 2);
  std::memcpy(m + 6, &r.mouse.wheelDelta, 2);
  std::memcpy(m + 12, &r.mouse.x, 4);
  std::memcpy(m + 16, &r.mouse.y, 4);
}
}  // namespace

bool PlatRawInput_RegisterMouse() {
  g_st.mouseRegistered = true;
  return true;
}
bool PlatRawInput_MouseRegistered() { return g_st.mouseRegistered; }

void PlatWindow_InjectCursorAt(int32_t x, int32_t y) {
  PlatRect client{};
  // Without a window the rectangle stays zero, so x and y then count as screen coordinates.
  PlatWindow_GetClientScreenRect(PlatWindowFirst(), &client);
  g_st.cursorX = client.left + x;
  g_st.cursorY = client.top + y;
}

void PlatRawInput_InjectMouse(const PlatRawMouse& record, bool asMessage) {
  RawRecord r{kPlatRawTypeMouse, record};
  if (asMessage) {
    g_st.messageRecords.push_back(r);
    // The size after the push is the new record's handle: the first gets 1, and 0 is never valid.
    PlatWindow_Post(PlatWindowFirst(), kWmInput, 0, int64_t(g_st.messageRecords.size()));
  } else {
    g_st.buffered.push_back(r);
  }
}

void PlatRawInput_InjectKeyboardRecord() { g_st.buffered.push_back(RawRecord{kPlatRawTypeKeyboard, {}}); }

int32_t PlatRawInput_BufferSize(uint32_t headerSize) {
  if (headerSize != kPlatRawHeaderSize || g_st.bufferError) return -1;
  // This is the size of the oldest record alone, not of everything waiting.
  return g_st.buffered.empty() ? 0 : int32_t(PlatRawRecordSize(g_st.buffered.front()));
}

int32_t PlatRawInput_GetBuffer(uint8_t* buffer, uint32_t* bufferSize, uint32_t headerSize) {
  if (headerSize != kPlatRawHeaderSize || g_st.bufferError || !bufferSize) return -1;
  uint32_t offset = 0;
  int32_t count = 0;
  while (!g_st.buffered.empty()) {
    uint32_t size = PlatRawRecordSize(g_st.buffered.front());
    // Reading stops at the first record that does not fit, which stays queued for the next call.
    // Two 40-byte records fit an 80-byte buffer exactly; with 79 bytes only the first is taken. A
    // null buffer removes nothing and gives 0.
    if (!buffer || offset + size > *bufferSize) break;
    PlatRawWrite(g_st.buffered.front(), buffer + offset);
    g_st.buffered.pop_front();
    // The next record starts on a multiple of 8: an end at 44 moves to 48, while 40 stays.
    offset = (offset + size + 7u) & ~7u;
    ++count;
  }
  return count;
}

int32_t PlatRawInput_GetData(int64_t handle, uint8_t* buffer, uint32_t bufferSize, uint32_t headerSize) {
  if (headerSize != kPlatRawHeaderSize) return -1;
  // Handles count from 1. An unknown handle or a short buffer gives 0, and only a wrong header
  // size gives -1. Reading does not remove the record, so it can be read again.
  if (handle <= 0 || uint64_t(handle) > g_st.messageRecords.size()) return 0;
  const RawRecord& r = g_st.messageRecords[size_t(handle - 1)];
  uint32_t size = PlatRawRecordSize(r);
  if (!buffer || bufferSize < size) return 0;
  PlatRawWrite(r, buffer);
  return int32_t(size);
}

void PlatRawInput_SetBufferError(bool error) { g_st.bufferError = error; }
void PlatRawInput_DefProc(uint32_t count) { g_st.defProcBatches += count ? 1 : 0; }

// ---- injection -----------------------------------------------------------------

void PlatWindow_InjectKey(uint32_t vk, bool down) {
  if (vk == 0 || vk > 255) return;
  // Shift, Control and Alt arrive as the generic key; the key state keeps
  // both sides and the generic key. A generic key stands for its left side.
  uint32_t side = vk, message = vk;
  // The generic codes 0x10, 0x11 and 0x12 map to the left keys 0xA0, 0xA2 and 0xA4. Going back,
  // 0xA3 gives 0x10 + 3 / 2 = 0x11.
  if (vk >= 0x10 && vk <= 0x12) side = 0xA0 + (vk - 0x10) * 2;
  if (side >= 0xA0 && side <= 0xA5) message = 0x10 + (side - 0xA0) / 2;
  // Must be read before the key table changes, as it goes into bit 30 below.
  bool wasDown = g_st.keys[message] != 0;
  g_st.keys[side] = down ? 1 : 0;
  if (side != message) {
    uint32_t left = 0xA0 + (message - 0x10) * 2;
    // The generic key stays down while either side is held: letting go of the right key with the
    // left one still pressed posts a key-up but leaves this entry at 1.
    g_st.keys[message] = (g_st.keys[left] || g_st.keys[left + 1]) ? 1 : 0;
  }
  bool alt = g_st.keys[0x12] != 0;
  // Releasing the last Alt has already cleared alt, so the test for 0x12 is what keeps that
  // release a system message. 0x79 is a system key with or without Alt.
  bool sys = alt || message == 0x12 || message == 0x79;
  uint32_t msg = down ? (sys ? kWmSysKeyDown : kWmKeyDown) : (sys ? kWmSysKeyUp : kWmKeyUp);
  // The low bits hold a repeat count of 1. A first press without Alt sends 1, and its release adds
  // bits 30 and 31 for 0xC0000001.
  uint64_t l = 1;
  if (alt) l |= 1ull << 29;
  if (wasDown) l |= 1ull << 30;
  if (!down) l |= 1ull << 31;
  PlatWindow_Post(PlatWindowFirst(), msg, message, int64_t(l));
}

void PlatWindow_InjectChar(uint16_t character) { PlatWindow_Post(PlatWindowFirst(), kWmChar, character, 1); }

void PlatWindow_InjectDoubleClick(bool right) {
  PlatWindow_Post(PlatWindowFirst(), right ? kWmRButtonDblClk : kWmLButtonDblClk, 0, 0);
}

void PlatWindow_InjectActivate(bool active) {
  uint32_t w = PlatWindowFirst();
  // The foreground changes at once while the messages wait, so a procedure handling them already
  // sees the new state.
  g_st.foreground = active ? w : 0;
  PlatWindow_Post(w, kWmNcActivate, active ? 1 : 0, 0);
  PlatWindow_Post(w, kWmActivate, active ? 1 : 0, 0);
}

void PlatWindow_InjectClose() { PlatWindow_Post(PlatWindowFirst(), kWmClose, 0, 0); }

void PlatWindow_InjectResize(int32_t width, int32_t height) {
  StandInWindow* w = PlatWindowFind(PlatWindowFirst());
  if (!w) return;
  PlatRect c = PlatWindowClientOf(*w);
  // The given size is the client's. The frame is added around the present client corner, so the
  // window's own corner does not move.
  PlatRect r = PlatWindow_AdjustRect(PlatRect{c.left, c.top, c.left + width, c.top + height}, w->style);
  w->rect = r;
  PlatWindow_Post(w->id, kWmSize, 0, PlatWindowPackSize(width, height));
}

void PlatWindow_InjectDrag(int32_t width, int32_t height) {
  uint32_t id = PlatWindowFirst();
  if (!PlatWindowFind(id)) return;
  PlatMinMaxInfo info{0, 0};
  // The message carries the address of info, a local, which works because Send returns only after
  // the procedure has finished. Left at zero, it sets no minimum.
  PlatWindow_Send(id, kWmGetMinMaxInfo, 0, int64_t(reinterpret_cast<intptr_t>(&info)));
  // Looked up again, since the procedure may have destroyed the window or moved its record.
  StandInWindow* w = PlatWindowFind(id);
  if (!w) return;
  // The minimum tracking size bounds the window rectangle.
  PlatRect c = PlatWindowClientOf(*w);
  PlatRect r = PlatWindow_AdjustRect(PlatRect{c.left, c.top, c.left + width, c.top + height}, w->style);
  // Growth goes right and down, so the top left corner holds still.
  if (r.right - r.left < info.minTrackWidth) r.right = r.left + info.minTrackWidth;
  if (r.bottom - r.top < info.minTrackHeight) r.bottom = r.top + info.minTrackHeight;
  w->rect = r;
  int32_t cw = 0, ch = 0;
  // Read back from the rectangle because the minimum may have made the client larger than asked.
  PlatWindow_GetSize(id, &cw, &ch);
  PlatWindow_Post(id, kWmSizing, 0, 0);
  PlatWindow_Post(id, kWmSize, 0, PlatWindowPackSize(cw, ch));
  PlatWindow_Post(id, kWmExitSizeMove, 0, 0);
}

void PlatWindow_InjectMove(int32_t x, int32_t y) {
  StandInWindow* w = PlatWindowFind(PlatWindowFirst());
  if (!w) return;
  int32_t dx = x - w->rect.left, dy = y - w->rect.top;
  // Both far edges shift by the same amount, which keeps the size: a window from 10 to 110 moved
  // to 50 ends at 150.
  w->rect = PlatRect{x, y, w->rect.right + dx, w->rect.bottom + dy};
  PlatWindow_Post(w->id, kWmMove, 0, PlatWindowPackSize(x, y));
}

void PlatWindow_InjectMinimise(bool minimise) {
  // Nothing is minimised yet: the state changes only when the message is dispatched and the
  // window's procedure passes it to PlatWindow_DefProc.
  PlatWindow_Post(PlatWindowFirst(), kWmSysCommand, minimise ? kScMinimize : kScRestore, 0);
}

void PlatWindow_InjectDisplayChange(int32_t width, int32_t height) {
  g_st.monitorWidth = width;
  g_st.monitorHeight = height;
  // Unlike ChangeMode, this moves the registry mode along with the monitor. The mode list and the
  // change count stay as they were, and only the first window hears of it.
  g_st.registryMode.width = width;
  g_st.registryMode.height = height;
  PlatWindow_Post(PlatWindowFirst(), kWmDisplayChange, 32, PlatWindowPackSize(width, height));
}

void PlatWindow_InjectDeviceChange() { PlatWindow_Post(PlatWindowFirst(), kWmDeviceChange, 7, 0); }
void PlatWindow_InjectInputLanguageChange() { PlatWindow_Post(PlatWindowFirst(), kWmInputLangChange, 0, 0x0409); }
void PlatWindow_InjectEndSession() { PlatWindow_Post(PlatWindowFirst(), kWmEndSession, 1, 0); }

void PlatWindow_ResetAll() {
  {
    std::lock_guard<std::mutex> l(g_lock);
    g_queue.clear();
  }
  // Window ids start from 1 again, so an id kept from before may name a new window.
  g_st = StandInState{};  // registered message ids stay for the process
  PlatWindowDefaultModes();
}

void PlatScreen_SetPacing(bool on) {
  g_pacing.on.store(on);
  // The next wait then starts a new series of refreshes from its own time.
  g_refreshEpochSet = false;
}

bool PlatScreen_Pacing() { return g_pacing.on.load(); }

uint32_t PlatScreen_RefreshWaits() { return g_pacing.waits.load(); }

void PlatScreen_WaitForRefresh() {
  // With pacing off the call returns at once and is not counted.
  if (!g_pacing.on.load()) return;
  g_pacing.waits.fetch_add(1, std::memory_order_relaxed);
  const int64_t now = PlatTime_Counter();
  if (!g_refreshEpochSet) {
    g_refreshEpochSet = true;
    // The first wait sets the epoch to now, so it lasts one whole period.
    g_refreshEpoch = now;
  }
  // Refresh k is at epoch + k / rate; wait for the first one after now.
  const double period = double(PlatTime_Frequency()) / double(kPlatScreenRefreshHz);
  // At 60 Hz, for example, a period is about 166666.67 ticks; 400000 ticks after the epoch k is 2
  // + 1 = 3, due at 500000. Working from the epoch each time keeps rounding errors from adding up.
  const int64_t k = int64_t(double(now - g_refreshEpoch) / period) + 1;
  int64_t due = g_refreshEpoch + int64_t(double(k) * period + 0.5);
  // Rounding can put the refresh at or before now: at 333333 ticks k is 2, which is due at 333333
  // too, so the third at 500000 is taken.
  if (due <= now) due = g_refreshEpoch + int64_t(double(k + 1) * period + 0.5);
  PlatTime_SleepUntil(due);
}
