// The end of every frame: waits for the frame deadline when a maximum frame
// rate is set (Time_SetMaxFrameRate), then advances the frame clock.
#pragma once
#include <cstdint>

// Sleeps on the monotonic clock until about 1 ms before the deadline (last
// frame end + 1 / maximum rate), yields until the deadline, then calls
// Time_EndFrame. Without a maximum rate it only advances the clock.
void FrameLimiter_Wait();
// The sleeping half: when the counter is more than 1 ms before `deadline`
// (a counter value), sleeps until 1 ms before it.
void FrameLimiter_WaitCoarse(int64_t deadline);
// Real (steady-clock) seconds spent waiting for deadlines since the process
// started: a frame's work is its wall time less what this grew by in it.
double FrameLimiter_WaitedSeconds();
