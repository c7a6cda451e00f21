#include "platform/window.h"

#include <atomic>
#include <csignal>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/time.h"

namespace {
struct Window {
  uint32_t id;
  std::string title;
  int32_t x, y, w, h;
  bool fullscreen;
};
std::mutex g_lock;
std::vector<Window> g_windows;
std::deque<PlatMsg> g_queue;
uint32_t g_nextId = 1;
uint32_t g_closeAfter = 0;
uint32_t g_frames = 0;
bool g_frameClosePosted = false;
volatile std::sig_atomic_t g_signalled = 0;
std::atomic<bool> g_pacing{false};
bool g_refreshEpochSet = false;  // main thread only, like the frame loop
int64_t g_refreshEpoch = 0;
bool g_signalHandled = false;

uint32_t FirstWindowLocked() { return g_windows.empty() ? 0 : g_windows.front().id; }

void OnSignal(int) { g_signalled = 1; }
}  // namespace

uint32_t PlatWindow_Create(const char* title, int32_t x, int32_t y, int32_t width, int32_t height, bool fullscreen) {
  std::lock_guard<std::mutex> l(g_lock);
  Window w{g_nextId++, title ? title : "", x, y, width, height, fullscreen};
  g_windows.push_back(w);
  return w.id;
}

void PlatWindow_Destroy(uint32_t window) {
  std::lock_guard<std::mutex> l(g_lock);
  for (size_t i = 0; i < g_windows.size(); ++i) {
    if (g_windows[i].id == window) {
      g_windows.erase(g_windows.begin() + long(i));
      return;
    }
  }
}

bool PlatWindow_Exists(uint32_t window) {
  std::lock_guard<std::mutex> l(g_lock);
  for (auto& w : g_windows)
    if (w.id == window) return true;
  return false;
}

bool PlatWindow_GetSize(uint32_t window, int32_t* width, int32_t* height) {
  std::lock_guard<std::mutex> l(g_lock);
  for (auto& w : g_windows) {
    if (w.id == window) {
      if (width) *width = w.w;
      if (height) *height = w.h;
      return true;
    }
  }
  return false;
}

uint32_t PlatWindow_Count() {
  std::lock_guard<std::mutex> l(g_lock);
  return uint32_t(g_windows.size());
}

void PlatWindow_Post(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  std::lock_guard<std::mutex> l(g_lock);
  g_queue.push_back(PlatMsg{window, message, wparam, lparam});
}

void PlatWindow_PostQuit(int32_t code) { PlatWindow_Post(0, kWmQuit, uint64_t(int64_t(code)), 0); }

bool PlatWindow_Peek(PlatMsg* out) {
  std::lock_guard<std::mutex> l(g_lock);
  if (g_signalled && !g_signalHandled) {
    g_signalHandled = true;
    g_queue.push_back(PlatMsg{FirstWindowLocked(), kWmClose, 0, 0});
  }
  if (g_queue.empty()) return false;
  if (out) *out = g_queue.front();
  g_queue.pop_front();
  return true;
}

void PlatWindow_ClearQueue() {
  std::lock_guard<std::mutex> l(g_lock);
  g_queue.clear();
}

void PlatWindow_SetCloseAfterFrames(uint32_t frames) {
  std::lock_guard<std::mutex> l(g_lock);
  g_closeAfter = frames;
  g_frames = 0;
  g_frameClosePosted = false;
}

void PlatWindow_FrameTick() {
  std::lock_guard<std::mutex> l(g_lock);
  ++g_frames;
  if (g_closeAfter && !g_frameClosePosted && g_frames >= g_closeAfter) {
    g_frameClosePosted = true;
    g_queue.push_back(PlatMsg{FirstWindowLocked(), kWmClose, 0, 0});
  }
}

uint32_t PlatWindow_FramesTicked() {
  std::lock_guard<std::mutex> l(g_lock);
  return g_frames;
}

void PlatWindow_InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void PlatScreen_SetPacing(bool on) {
  g_pacing.store(on);
  g_refreshEpochSet = false;
}

bool PlatScreen_Pacing() { return g_pacing.load(); }

void PlatScreen_WaitForRefresh() {
  if (!g_pacing.load()) return;
  const int64_t now = PlatTime_Counter();
  if (!g_refreshEpochSet) {
    g_refreshEpochSet = true;
    g_refreshEpoch = now;
  }
  // Refresh k is at epoch + k / rate; wait for the first one after now.
  const double period = double(PlatTime_Frequency()) / double(kPlatScreenRefreshHz);
  const int64_t k = int64_t(double(now - g_refreshEpoch) / period) + 1;
  int64_t due = g_refreshEpoch + int64_t(double(k) * period + 0.5);
  if (due <= now) due = g_refreshEpoch + int64_t(double(k + 1) * period + 0.5);
  PlatTime_SleepUntil(due);
}
