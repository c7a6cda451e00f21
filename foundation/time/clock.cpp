/*
 * Keeps one live clock record that the main thread rewrites at each frame's end, while readers go
 * through View(), which picks that record or the copy set for the calling thread. Time_Init must
 * run first, since it supplies the frequency the conversions divide by. Time_EndFrame then turns a
 * counter difference into milliseconds, frame and game time, and last into the synchronised clock,
 * whose error SyncClock_AddSample refreshes. Setters write the live record even on a thread that
 * reads a copy.
 */
#include "foundation/time/clock.h"

#include <cmath>

#include "platform/time.h"

namespace {

FrameClock g_clock = {};
// The clock this thread reads: the live one (written by the main thread's
// frames), or a copy the main thread took for it.
thread_local const FrameClock* t_view = nullptr;
// Kept outside g_clock so that the reset in Time_Init can still consult it.
bool g_gameClockShared = false;
LocalDateTime g_date = {};

constexpr float kMaxFrameSeconds = 0.2f;

// Counts this frame stands for: the fixed step, or the real difference in
// 64 bits (a 32-bit difference wraps after about 429 s at 10 MHz).
int64_t FrameCounts(int64_t now) {
  if (g_clock.fixedStep > 0.0f) return int64_t(std::llround(double(g_clock.fixedStep) * g_clock.frequency));
  int64_t d = now - g_clock.lastCounter;
  return d > 0 ? d : 0;
}

const FrameClock& View() { return t_view ? *t_view : g_clock; }

double RealElapsed() {
  const FrameClock& c = View();
  if (!(c.frequency > 0.0f)) return 0.0;
  int64_t d = PlatTime_Counter() - c.lastCounter;
  return d > 0 ? double(d) / c.frequency : 0.0;
}

// Moves the synchronised clock by one frame, bending its speed to work the error off gradually.
// With raw and gameDelta both 0.016 and an error of 0.05, m is 0.01584: the clock gains just
// 0.00016 s and 0.03416 s of error remain. While gameDelta is 0, nothing is corrected.
void AdvanceSync(float raw) {
  SyncClock& s = g_clock.sync;
  if (s.enabled) {
    // Old samples age with the clock, so they stay comparable with a time that arrives now.
    for (float& w : s.window) w += raw;
    float e = s.error;
    if (e > 0.01f) {
      float m = std::fmin(0.99f * g_clock.gameDelta, e);
      e -= m;
      raw -= m;
    } else if (e < -0.01f) {
      float m = std::fmin(1.01f * g_clock.gameDelta, -e);
      e += m;
      raw += m;
    }
    s.error = e;
  }
  s.value += raw;
}

}  // namespace

const FrameClock& FrameClock_Get() { return View(); }

void FrameClock_Copy(FrameClock* out) { *out = g_clock; }

void FrameClock_ReadFrom(const FrameClock* copy) { t_view = copy; }

void GameClock_SetShared(bool shared) { g_gameClockShared = shared; }
bool GameClock_IsShared() { return g_gameClockShared; }

void GameClock_SetFollowsHost(bool follows) { g_clock.followsHost = follows ? 1 : 0; }

float GameClock_HostTime() {
  const FrameClock& c = View();
  return (c.followsHost && c.sync.enabled) ? c.sync.value : c.gameTotal;
}

void Time_ResetCounters() {
  g_clock.frameCounter = 0;
  g_clock.milliseconds = 0;
  g_clock.microRemainder = 0;
  g_clock.tickCounter = 0;
}

void Time_Init() {
  // The frame and millisecond counters run on across a re-initialisation
  // (every level unload does one): what was stamped with them, such as a
  // connection's last receive time, stays in the past.
  const FrameClock kept = g_clock;
  // Clears whatever is not copied back below, including the pause, the ignore flag and the real
  // total.
  g_clock = FrameClock{};
  if (g_gameClockShared) {
    g_clock.gameTotal = kept.gameTotal;
    g_clock.sync = kept.sync;
    g_clock.followsHost = kept.followsHost;
  }
  g_clock.maxFrameRate = kept.maxFrameRate;
  g_clock.fixedStep = kept.fixedStep;
  g_clock.frameCounter = kept.frameCounter;
  g_clock.milliseconds = kept.milliseconds;
  g_clock.microRemainder = kept.microRemainder;
  g_clock.tickCounter = kept.tickCounter;
  g_clock.frequency = float(PlatTime_Frequency());
  g_clock.countsPerMs = g_clock.frequency * 0.001f;
  g_clock.countsPerUs = g_clock.frequency * 0.000001f;
  g_clock.lastCounter = PlatTime_Counter();
  g_clock.fps = 60.0f;
  g_clock.frameDelta = 1.0f / 60.0f;
  g_clock.timeScale = 1.0f;
  for (float& h : g_clock.fpsHistory) h = 60.0f;
  g_clock.fpsAverage = 60.0f;
}

void Time_EndFrame() {
  FrameClock& c = g_clock;
  int64_t now = PlatTime_Counter();
  int64_t counts = FrameCounts(now);
  c.lastCounter = now;

  uint32_t whole = 0;
  if (c.countsPerMs > 0.0f) {
    double ms = double(counts) / c.countsPerMs;
    double us = double(counts) / c.countsPerUs;
    // Whole milliseconds and leftover microseconds are kept apart so that fractions add up over
    // many frames: 16.6667 ms adds 16 and leaves 666, and the next such frame brings the remainder
    // to 1332, which yields one extra millisecond and leaves 332.
    whole = uint32_t(std::fmin(ms, 4.0e9));
    int64_t micro = int64_t(std::fmin(us, 9.0e15)) - int64_t(whole) * 1000;
    micro = micro < 0 ? 0 : (micro > 999 ? 999 : micro);
    c.microRemainder += uint32_t(micro);
    if (c.microRemainder >= 1000) {
      c.microRemainder -= 1000;
      whole++;
    }
  }
  c.milliseconds = int32_t(uint32_t(c.milliseconds) + whole);
  c.tickCounter += whole;

  if (counts == 0) {
    c.fps = 60.0f;
  } else {
    c.fps = float(double(c.frequency) / double(counts));
    // This floor is what caps a frame at 0.2 s. After a 1 s stall frameDelta is 0.2, while the
    // millisecond counters take the full second.
    if (c.fps < 5.0f) c.fps = 5.0f;
  }
  c.frameDelta = 1.0f / c.fps;
  c.realTotal += c.frameDelta;

  float scale = c.ignoreTimeScale ? 1.0f : c.timeScale;
  c.gameDelta = c.paused ? 0.0f : scale * c.frameDelta;
  c.gameTotal += c.gameDelta;
  c.frameCounter++;

  c.fpsHistory[c.fpsHistoryIndex] = c.fps;
  c.fpsHistoryIndex = (c.fpsHistoryIndex + 1) % kFpsHistory;
  float sum = 0.0f;
  for (float h : c.fpsHistory) sum += h;
  // The factor is 1 / kFpsHistory and has to change with it.
  c.fpsAverage = sum * 0.1f;

  // Comes last because the correction is limited by this frame's gameDelta.
  AdvanceSync(c.frequency > 0.0f ? float(double(counts) / c.frequency) : 0.0f);
}

float Time_GetFrameElapsed() {
  if (View().fixedStep > 0.0f) return 0.0f;
  double e = RealElapsed();
  return float(e < kMaxFrameSeconds ? e : kMaxFrameSeconds);
}

int32_t Time_GetMilliseconds() {
  const FrameClock& c = View();
  if (c.fixedStep > 0.0f || !(c.frequency > 0.0f)) return c.milliseconds;
  int64_t d = PlatTime_Counter() - c.lastCounter;
  uint32_t extra = d > 0 ? uint32_t(double(d) / c.countsPerMs) : 0;
  return int32_t(uint32_t(c.milliseconds) + extra);
}

float Time_GetScale() { return View().timeScale; }

void Time_SetScale(float scale) {
  if (std::isfinite(scale) && scale >= 0.0f) g_clock.timeScale = scale;
}

void Time_SetMaxFrameRate(float fps) { g_clock.maxFrameRate = (std::isfinite(fps) && fps > 0.0f) ? fps : 0.0f; }

void Time_SetPaused(bool paused) { g_clock.paused = paused ? 1 : 0; }

void Time_SetIgnoreTimeScale(bool ignore) { g_clock.ignoreTimeScale = ignore ? 1 : 0; }

bool Time_SetFixedStep(float seconds) {
  if (seconds == 0.0f) {
    g_clock.fixedStep = 0.0f;
    return true;
  }
  if (!(seconds > 0.0f && seconds <= kMaxFrameSeconds)) return false;
  g_clock.fixedStep = seconds;
  return true;
}

const LocalDateTime& Time_GetLocalDateTime() {
  PlatDateTime t = PlatTime_LocalNow();
  g_date.year = uint16_t(t.year);
  g_date.month = uint8_t(t.month - 1);
  g_date.day = uint8_t(t.day - 1);
  // Day of the week from the civil date (Sakamoto's method), 0 = Sunday.
  static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so that a leap day takes effect from March.
  // For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
  int y = t.year - (t.month < 3 ? 1 : 0);
  int m = (t.month >= 1 && t.month <= 12) ? t.month : 1;
  g_date.dayOfWeek = uint8_t((y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + t.day) % 7);
  g_date.hour = uint8_t(t.hour);
  g_date.minute = uint8_t(t.minute);
  g_date.second = uint8_t(t.second);
  return g_date;
}

void GameClock_SetTime(float seconds) {
  if (!std::isfinite(seconds)) return;
  g_clock.gameTotal = seconds;
  g_clock.microRemainder = 0;
}

void SyncClock_AddSample(float time, bool reset) {
  SyncClock& s = g_clock.sync;
  if (reset || !s.enabled) {
    s.value = time;
    s.enabled = 1;
    s.error = 0.0f;
    for (float& w : s.window) w = time;
    return;
  }
  s.window[s.index] = time;
  s.index = (s.index + 1) % kSyncClockWindow;
  float u = s.window[0], v = s.window[0], sum = 0.0f;
  for (float x : s.window) {
    u = std::fmax(u, x);
    v = std::fmin(v, x);
    sum += x;
  }
  float w = sum / float(kSyncClockWindow);
  float a = std::fmax(std::fabs(u - w), std::fabs(v - w));
  if (a > 0.0f) {
    float wsum = 0.0f, acc = 0.0f;
    for (float x : s.window) {
      // The weight falls from 1 at the mean to 0 at the farthest sample, so a lone late arrival is
      // ignored: with 29 samples at 10.0 and one at 10.3, the mean 10.01 becomes 10.0.
      float weight = 1.0f - std::fabs(x - w) / a;
      wsum += weight;
      acc += weight * x;
    }
    // If every sample lies equally far from the mean, all weights are 0 and the plain mean stays.
    if (wsum > 0.0f) w = acc / wsum;
  }
  s.error = s.value - w;
  // Jumps only when the clock is over 1 s off and the samples agree within 0.1 s; a window still
  // mixing old and new host times leaves the gap to AdvanceSync.
  if (std::fabs(s.value - w) > 1.0f && u - v < 0.1f) {
    s.value = w;
    s.error = 0.0f;
  }
}

const SyncClock& SyncClock_Get() { return View().sync; }

void SyncClock_Restore(const SyncClock& state) { g_clock.sync = state; }
