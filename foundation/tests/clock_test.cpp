#include "foundation/time/clock.h"
#include "foundation/time/frame_limiter.h"

#include <gtest/gtest.h>

#include "platform/time.h"

namespace {

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatTime_FakeEnable(true, 5000000);
    Time_SetMaxFrameRate(0);
    Time_SetFixedStep(0);
    Time_ResetCounters();
    Time_Init();
  }
  void TearDown() override {
    Time_SetMaxFrameRate(0);
    Time_SetFixedStep(0);
    Time_SetPaused(false);
    Time_SetIgnoreTimeScale(false);
    PlatTime_FakeEnable(false);
  }
  static void Frame(int64_t ticks) {
    PlatTime_FakeAdvance(ticks);
    FrameLimiter_Wait();
  }
};

TEST_F(ClockTest, StartsAtSixtyFramesPerSecond) {
  const FrameClock& c = FrameClock_Get();
  EXPECT_FLOAT_EQ(c.fps, 60.0f);
  EXPECT_FLOAT_EQ(c.frameDelta, 1.0f / 60.0f);
  EXPECT_FLOAT_EQ(c.fpsAverage, 60.0f);
  EXPECT_FLOAT_EQ(Time_GetScale(), 1.0f);
  EXPECT_EQ(c.frameCounter, 0u);
}

TEST_F(ClockTest, MillisecondsCarryTheMicrosecondRemainder) {
  const FrameClock& c = FrameClock_Get();
  Frame(333333);
  EXPECT_NEAR(c.fps, 30.00003f, 1e-4);
  EXPECT_EQ(c.milliseconds, 33);
  EXPECT_EQ(c.microRemainder, 333u);
  Frame(333333);
  Frame(333333);
  EXPECT_EQ(c.milliseconds, 99);
  EXPECT_EQ(c.microRemainder, 999u);
  Frame(333333);  // the fourth frame carries a whole millisecond
  EXPECT_EQ(c.milliseconds, 133);
  EXPECT_EQ(c.microRemainder, 332u);
  EXPECT_EQ(c.frameCounter, 4u);
  PlatTime_FakeAdvance(25000);  // 2.5 ms into the next frame
  EXPECT_EQ(Time_GetMilliseconds(), 135);
  EXPECT_FLOAT_EQ(Time_GetFrameElapsed(), 0.0025f);
}

// A level unload initialises the clock again: the game time starts over,
// the millisecond and frame counters run on (times stamped before stay in
// the past, as the connections' silence checks need).
TEST_F(ClockTest, ReinitialisingKeepsTheMillisecondAndFrameCounters) {
  const FrameClock& c = FrameClock_Get();
  for (int i = 0; i < 3; ++i) Frame(333333);
  Time_SetScale(0.5f);
  Frame(333333);
  ASSERT_EQ(c.milliseconds, 133);
  const float before = c.gameTotal;
  EXPECT_GT(before, 0.0f);
  Time_Init();
  EXPECT_EQ(c.milliseconds, 133);
  EXPECT_EQ(c.microRemainder, 332u);
  EXPECT_EQ(c.frameCounter, 4u);
  EXPECT_FLOAT_EQ(c.gameTotal, 0.0f);
  EXPECT_FLOAT_EQ(c.realTotal, 0.0f);
  EXPECT_FLOAT_EQ(Time_GetScale(), 1.0f);
  Frame(333333);
  EXPECT_EQ(c.milliseconds, 166);
  EXPECT_EQ(c.frameCounter, 5u);
  Time_ResetCounters();
  EXPECT_EQ(c.milliseconds, 0);
  EXPECT_EQ(c.frameCounter, 0u);
}

TEST_F(ClockTest, LongAndEmptyFramesAreClamped) {
  const FrameClock& c = FrameClock_Get();
  Frame(5000000);  // 0.5 s
  EXPECT_FLOAT_EQ(c.fps, 5.0f);
  EXPECT_FLOAT_EQ(c.frameDelta, 0.2f);
  EXPECT_FLOAT_EQ(c.gameDelta, 0.2f);
  Frame(0);  // the counter did not move
  EXPECT_FLOAT_EQ(c.fps, 60.0f);
  EXPECT_FLOAT_EQ(c.frameDelta, 1.0f / 60.0f);
  PlatTime_FakeAdvance(30000000);
  EXPECT_FLOAT_EQ(Time_GetFrameElapsed(), 0.2f);
}

// A frame of more than 2^32 counts (about 429 s) must not wrap.
TEST_F(ClockTest, LongGapsDoNotWrap) {
  const FrameClock& c = FrameClock_Get();
  Frame(int64_t(4295) * 10000000 + 333333);
  EXPECT_FLOAT_EQ(c.fps, 5.0f);
  EXPECT_EQ(c.milliseconds, 4295033);
  EXPECT_EQ(Time_GetMilliseconds(), 4295033);
}

TEST_F(ClockTest, FrameCapEndsTheFrameAtTheDeadline) {
  const FrameClock& c = FrameClock_Get();
  int64_t start = PlatTime_Counter();
  Time_SetMaxFrameRate(20);
  Frame(100000);  // the frame's work took 10 ms
  EXPECT_EQ(PlatTime_Counter() - start, 500000);
  EXPECT_FLOAT_EQ(c.fps, 20.0f);
  EXPECT_FLOAT_EQ(c.frameDelta, 0.05f);
  Frame(700000);  // already late: no wait
  EXPECT_EQ(PlatTime_Counter() - start, 1200000);
}

TEST_F(ClockTest, ScalePauseAndIgnoreScale) {
  const FrameClock& c = FrameClock_Get();
  Time_SetScale(0.5f);
  Frame(1000000);
  EXPECT_FLOAT_EQ(c.gameDelta, 0.05f);
  Time_SetIgnoreTimeScale(true);
  Frame(1000000);
  EXPECT_FLOAT_EQ(c.gameDelta, 0.1f);
  Time_SetPaused(true);
  float total = c.gameTotal;
  Frame(1000000);
  EXPECT_FLOAT_EQ(c.gameDelta, 0.0f);
  EXPECT_FLOAT_EQ(c.gameTotal, total);
  EXPECT_FLOAT_EQ(c.realTotal, 0.3f);
  Time_SetScale(-1.0f);  // refused
  EXPECT_FLOAT_EQ(Time_GetScale(), 0.5f);
}

TEST_F(ClockTest, FixedStepIgnoresRealFrameLengths) {
  const FrameClock& c = FrameClock_Get();
  EXPECT_FALSE(Time_SetFixedStep(0.5f));
  EXPECT_FALSE(Time_SetFixedStep(-0.01f));
  ASSERT_TRUE(Time_SetFixedStep(0.02f));
  const int64_t lengths[] = {10, 3000000, 0, 123456};
  for (int64_t t : lengths) {
    Frame(t);
    EXPECT_FLOAT_EQ(c.frameDelta, 0.02f);
    EXPECT_FLOAT_EQ(Time_GetFrameElapsed(), 0.0f);
  }
  EXPECT_EQ(c.milliseconds, 80);
  EXPECT_EQ(Time_GetMilliseconds(), 80);
  EXPECT_NEAR(c.gameTotal, 0.08f, 1e-6);
}

TEST_F(ClockTest, SyncClockResetsSlewsAndJumps) {
  SyncClock_AddSample(10.0f, true);
  EXPECT_FLOAT_EQ(SyncClock_Get().value, 10.0f);
  EXPECT_EQ(SyncClock_Get().enabled, 1);

  // Samples 0.5 s behind the clock: the error is positive, the clock slews
  // back at most 0.99 x the game delta per frame, and does not jump.
  for (int i = 0; i < 30; i++) SyncClock_AddSample(9.5f, false);
  EXPECT_NEAR(SyncClock_Get().error, 0.5f, 1e-4);
  Frame(1000000);  // 0.1 s
  EXPECT_NEAR(SyncClock_Get().value, 10.0f + 0.1f - 0.099f, 1e-4);
  EXPECT_NEAR(SyncClock_Get().error, 0.5f - 0.099f, 1e-4);

  // Thirty samples agreeing 5 s ahead: the clock jumps to their mean.
  for (int i = 0; i < 29; i++) SyncClock_AddSample(15.0f, false);
  EXPECT_LT(SyncClock_Get().value, 11.0f);
  SyncClock_AddSample(15.0f, false);
  EXPECT_FLOAT_EQ(SyncClock_Get().value, 15.0f);
  EXPECT_FLOAT_EQ(SyncClock_Get().error, 0.0f);
}

// The host's time: the synchronised clock on a networked client once it
// runs, the game time anywhere else.
TEST_F(ClockTest, HostTimeIsTheSynchronisedClockOnlyOnAClientWhoseClockRuns) {
  struct Case {
    bool follows, enabled;
    float expected;
  } cases[] = {{true, true, 40.0f}, {true, false, 7.0f}, {false, true, 7.0f}, {false, false, 7.0f}};
  for (const Case& k : cases) {
    FrameClock c;
    FrameClock_Copy(&c);
    c.gameTotal = 7.0f;
    c.sync.value = 40.0f;
    c.sync.enabled = k.enabled ? 1 : 0;
    c.followsHost = k.follows ? 1 : 0;
    FrameClock_ReadFrom(&c);
    EXPECT_FLOAT_EQ(GameClock_HostTime(), k.expected) << k.follows << k.enabled;
    FrameClock_ReadFrom(nullptr);
  }
  // A networked client's level load keeps following the host.
  GameClock_SetShared(true);
  GameClock_SetFollowsHost(true);
  Time_Init();
  EXPECT_EQ(FrameClock_Get().followsHost, 1);
  GameClock_SetShared(false);
  Time_Init();
  EXPECT_EQ(FrameClock_Get().followsHost, 0);
}

TEST(LocalDateTime, FieldsAreInRange) {
  const LocalDateTime& d = Time_GetLocalDateTime();
  EXPECT_GE(d.year, 2020);
  EXPECT_LE(d.month, 11);
  EXPECT_LE(d.day, 30);
  EXPECT_LE(d.dayOfWeek, 6);
  EXPECT_LE(d.hour, 23);
}

}  // namespace
