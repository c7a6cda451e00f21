/*
 * Serves two clocks through the same functions: CLOCK_MONOTONIC in 100 ns ticks, and an atomic
 * count moved by hand. Counter reads and sleeps test the fake flag first, so callers need not know
 * which clock runs. The local date has a separate override.
 */
#include "platform/time.h"

#include <atomic>
#include <ctime>
#include <sched.h>
#include <sys/time.h>

namespace {
std::atomic<bool> g_fake{false};
std::atomic<int64_t> g_fakeNow{0};

int64_t RealCounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // 2 s and 500 ns give 20000000 + 5 = 20000005 ticks.
  return int64_t(ts.tv_sec) * kPlatTimeFrequency + ts.tv_nsec / 100;
}
}  // namespace

int64_t PlatTime_Counter() {
  if (g_fake.load(std::memory_order_relaxed)) return g_fakeNow.load();
  return RealCounter();
}

int64_t PlatTime_Frequency() { return kPlatTimeFrequency; }

void PlatTime_SleepMs(uint32_t ms) {
  if (g_fake.load()) {
    g_fakeNow += int64_t(ms) * (kPlatTimeFrequency / 1000);
    return;
  }
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  // A signal can end nanosleep early; it then writes the time left into ts, and the loop sleeps on
  // for that.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void PlatTime_SleepUntil(int64_t tick) {
  if (g_fake.load()) {
    int64_t now = g_fakeNow.load();
    // A tick already past changes nothing, so sleeping never turns the fake clock back.
    if (tick > now) g_fakeNow = tick;
    return;
  }
  int64_t now = RealCounter();
  if (tick <= now) return;
  int64_t d = tick - now;
  // 12345678 ticks split into 1 s and 2345678 * 100 = 234567800 ns.
  timespec ts{time_t(d / kPlatTimeFrequency), long(d % kPlatTimeFrequency) * 100L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void PlatTime_Yield() { sched_yield(); }

namespace {
std::atomic<bool> g_fakeLocalSet{false};
PlatDateTime g_fakeLocal{};
}  // namespace

void PlatTime_SetFakeLocalNow(const PlatDateTime* when) {
  if (when) g_fakeLocal = *when;
  g_fakeLocalSet = when != nullptr;
}

PlatDateTime PlatTime_LocalNow() {
  if (g_fakeLocalSet.load()) return g_fakeLocal;
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm t;
  time_t s = tv.tv_sec;
  localtime_r(&s, &t);
  return PlatDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                      t.tm_min,         t.tm_sec,     int(tv.tv_usec / 1000)};
}

void PlatTime_FakeEnable(bool on, int64_t start) {
  g_fakeNow = start;
  g_fake = on;
}

void PlatTime_FakeAdvance(int64_t ticks) { g_fakeNow += ticks; }

bool PlatTime_FakeEnabled() { return g_fake.load(); }
