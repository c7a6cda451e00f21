/*
 * Starts a named thread and checks its registration, its full and shortened names and its removal
 * after exit, then checks how Thread_SleepSeconds rounds and waits. Probe carries the handshake:
 * the thread fills in the names, sets entered, and blocks until the test signals release.
 */
#include "foundation/tasks/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "foundation/tasks/semaphore.h"
#include "platform/thread.h"
#include "platform/time.h"

namespace {

struct Probe {
  std::atomic<bool> entered{false};
  std::string fullName;
  char osName[32] = {};
  Semaphore release{0};
  Semaphore left{0};
};

void ProbeProc(void* arg) {
  Probe* p = static_cast<Probe*>(arg);
  // Both names are plain fields, so they must be written before entered is set; the test reads
  // them only after seeing that atomic flag.
  p->fullName = Thread_CurrentName();
  PlatThread_GetCurrentName(p->osName, sizeof(p->osName));
  p->entered = true;
  // Blocks immediately: the starter must still get control back.
  Semaphore_Wait(&p->release);
  Semaphore_Signal(&p->left);
}

TEST(Thread, StartIsConfirmedBeforeReturnAndNameIsKept) {
  Probe p;
  ASSERT_TRUE(Thread_StartNamed("Orvex_AsyncLoader Thread", &ProbeProc, &p));
  // The thread has begun, but may not have reached the probe yet.
  EXPECT_TRUE(Thread_IsRunning("Orvex_AsyncLoader Thread"));
  while (!p.entered.load()) PlatTime_Yield();
  EXPECT_EQ(p.fullName, "Orvex_AsyncLoader Thread");
  EXPECT_STREQ(p.osName, "Orvex_AsyncLoad");  // the OS keeps 15 characters
  EXPECT_STREQ(Thread_CurrentName(), "");
  Semaphore_Signal(&p.release);
  Semaphore_Wait(&p.left);
  // The thread signals left before its procedure returns, so its name may stay registered briefly.
  // The bounded loop turns a stuck entry into a failure instead of a hang.
  for (int i = 0; i < 100000 && Thread_IsRunning("Orvex_AsyncLoader Thread"); i++) PlatTime_Yield();
  EXPECT_FALSE(Thread_IsRunning("Orvex_AsyncLoader Thread"));
}

TEST(Thread, SleepSecondsTruncatesToWholeMilliseconds) {
  PlatTime_FakeEnable(true, 1000);
  // A tick is 100 ns, so 0.0019 s is cut to 1 ms, or 10000 ticks.
  struct Case {
    float seconds;
    int64_t ticks;
  } cases[] = {{0.0005f, 0}, {-1.0f, 0}, {0.0f, 0}, {0.25f, 2500000}, {0.0019f, 10000}};
  for (const Case& c : cases) {
    int64_t before = PlatTime_Counter();
    Thread_SleepSeconds(c.seconds);
    EXPECT_EQ(PlatTime_Counter() - before, c.ticks) << c.seconds;
  }
  PlatTime_FakeEnable(false);
}

TEST(Thread, SleepSecondsSleepsOnTheRealClock) {
  int64_t before = PlatTime_Counter();
  Thread_SleepSeconds(0.02f);
  // Only a lower bound is checked, since a real sleep may wake late.
  EXPECT_GE(PlatTime_Counter() - before, 20 * 10000);
}

}  // namespace
