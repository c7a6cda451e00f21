// Monotonic clock of the platform layer: a 10 MHz counter, sleeping, and a
// fake clock that tests drive by hand.
#pragma once
#include <cstdint>

// Ticks per second of PlatTime_Counter (the engine's performance counter).
constexpr int64_t kPlatTimeFrequency = 10000000;

// Current counter value in 100 ns ticks (CLOCK_MONOTONIC, or the fake clock).
int64_t PlatTime_Counter();
int64_t PlatTime_Frequency();
// Sleeps for the given milliseconds (0 yields). With the fake clock on, the
// fake clock advances instead and nothing sleeps.
void PlatTime_SleepMs(uint32_t ms);
// Sleeps until the counter reaches the given tick.
void PlatTime_SleepUntil(int64_t tick);
void PlatTime_Yield();
// Wall-clock date and time in local time, for file names and reports.
struct PlatDateTime {
  int year, month, day, hour, minute, second, millisecond;
};
PlatDateTime PlatTime_LocalNow();

// Fake clock for tests: when enabled, PlatTime_Counter returns the fake
// value, which only PlatTime_FakeAdvance and the sleeps move.
void PlatTime_FakeEnable(bool on, int64_t start = 0);
void PlatTime_FakeAdvance(int64_t ticks);
bool PlatTime_FakeEnabled();

// Fixed local date and time for tests (reports named by the time): when set,
// PlatTime_LocalNow answers it; null returns to the real clock.
void PlatTime_SetFakeLocalNow(const PlatDateTime* when);
