#include "foundation/time/frame_limiter.h"

#include "foundation/time/clock.h"
#include "platform/time.h"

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
    FrameLimiter_WaitCoarse(deadline);
    while (PlatTime_Counter() < deadline) {
      if (PlatTime_FakeEnabled())
        PlatTime_SleepUntil(deadline);  // a fake clock only moves when told
      else
        PlatTime_Yield();
    }
  }
  Time_EndFrame();
}
