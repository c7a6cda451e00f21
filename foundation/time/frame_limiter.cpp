#include "foundation/time/frame_limiter.h"

#include "foundation/time/clock.h"
#include "platform/time.h"

#include <chrono>

namespace {
double g_waitedSeconds = 0.0;  // main thread only, as the frame is
}

double FrameLimiter_WaitedSeconds() { return g_waitedSeconds; }

void FrameLimiter_WaitCoarse(int64_t deadline) {
  // Waking early and yielding the rest keeps the deadline within the
  // scheduler's granularity.
  int64_t early = PlatTime_Frequency() / 1000;
  if (PlatTime_Counter() < deadline - early) PlatTime_SleepUntil(deadline - early);
}

void FrameLimiter_Wait() {
  const FrameClock& c = FrameClock_Get();
  if (c.maxFrameRate > 0.0f && c.frequency > 0.0f) {
    int64_t deadline = c.lastCounter + int64_t(double(c.frequency) / double(c.maxFrameRate));
    const auto waitStart = std::chrono::steady_clock::now();
    FrameLimiter_WaitCoarse(deadline);
    while (PlatTime_Counter() < deadline) {
      if (PlatTime_FakeEnabled())
        PlatTime_SleepUntil(deadline);  // a fake clock only moves when told
      else
        PlatTime_Yield();
    }
    g_waitedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - waitStart).count();
  }
  Time_EndFrame();
}
