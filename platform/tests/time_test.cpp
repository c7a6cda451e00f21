#include "platform/time.h"

#include <gtest/gtest.h>

namespace {
class PlatTimeTest : public ::testing::Test {
 protected:
  void TearDown() override { PlatTime_FakeEnable(false); }
};
}  // namespace

TEST_F(PlatTimeTest, FakeClockMovesOnlyWhenTold) {
  PlatTime_FakeEnable(true, 1000);
  EXPECT_TRUE(PlatTime_FakeEnabled());
  EXPECT_EQ(PlatTime_Counter(), 1000);
  EXPECT_EQ(PlatTime_Counter(), 1000);
  PlatTime_FakeAdvance(250);
  EXPECT_EQ(PlatTime_Counter(), 1250);
  // Sleeping advances the fake clock instead of waiting.
  PlatTime_SleepMs(3);
  EXPECT_EQ(PlatTime_Counter(), 1250 + 3 * 10000);
  PlatTime_SleepUntil(50000);
  EXPECT_EQ(PlatTime_Counter(), 50000);
  PlatTime_SleepUntil(100);  // a tick in the past never moves the clock back
  EXPECT_EQ(PlatTime_Counter(), 50000);
  PlatTime_FakeEnable(false);
  EXPECT_FALSE(PlatTime_FakeEnabled());
}

TEST_F(PlatTimeTest, RealCounterIsMonotonicAtTenMegahertz) {
  EXPECT_EQ(PlatTime_Frequency(), 10000000);
  int64_t a = PlatTime_Counter();
  PlatTime_SleepMs(2);
  int64_t b = PlatTime_Counter();
  EXPECT_GE(b - a, 2 * 10000);  // at least the time slept, in 100 ns ticks
  PlatTime_SleepUntil(b + 10000);
  EXPECT_GE(PlatTime_Counter(), b + 10000);
  PlatTime_SleepUntil(0);  // already passed: returns at once
}
