/*
 * Runs the clock trigger on a faked local time in frames of 0.1 s and checks the scripts it
 * starts, its chimes and the turning of its hands. A clock acts on the change between two
 * readings, so a test sets an earlier time, makes the clock, then moves the time on and waits for
 * the next reading with Tick. Scripts empties its record for a GUID when asked, so a check sees
 * what came since the one before.
 */
#include "entity/engine_classes/logic/clock_trigger.h"

#include <cmath>

#include "entity/engine_classes/tests/logic_test_support.h"
#include "entity/objects/physical/physical_object.h"
#include "platform/time.h"
#include "tools/engine_class_writer.h"

namespace {
// A physical object that keeps the rotation it is given (no physics body).
class HandObject : public PhysicalObject {
 public:
  explicit HandObject(EntityGuid guid) : PhysicalObject(kPhysicalObjectClassId, guid) {}
  Matrix3 GetOrientation() override { return rotation; }
  void SetOrientation(const Matrix3& m) override {
    rotation = m;
    // Counts writes, so a hand left alone is told from one set to the angle it had.
    ++turns;
  }
  Matrix3 rotation = Matrix3_Identity();
  int turns = 0;
};

class ClockTriggerTest : public LogicClassTest {
 protected:
  void TearDown() override {
    // The fake time is shared by the whole program and must not outlive the test.
    PlatTime_SetFakeLocalNow(nullptr);
    LogicClassTest::TearDown();
  }
  static void SetClock(int hour, int minute, int second) {
    const PlatDateTime when{2026, 3, 14, hour, minute, second, 0};
    PlatTime_SetFakeLocalNow(&when);
  }
  // Frames of 0.1 s until the clock has read the time again (once a second).
  static void Tick(ClockTrigger* c) {
    // tickTimer counts down and jumps up on a reading, so a rise marks it. Eleven frames make 1.1
    // s, one frame more than the second between readings.
    for (int i = 0; i < 11; ++i) {
      const float before = c->tickTimer;
      Frame(0.1f);
      if (c->tickTimer > before) return;
    }
    ADD_FAILURE() << "the clock did not read the time";
  }
  // Scripts 0 to 4 for the quarters, the hour and the chime; the alarm runs
  // script 0 as well (the fixture's table holds five).
  ClockTrigger* Clock(EntityGuid guid, uint32_t flags, bool chimes = false, float interval = 0.0f) {
    EngineClassWriterClockTrigger w;
    w.flags = flags;
    w.chimeEnabled = chimes ? 1 : 0;
    w.chimeInterval = interval;
    w.alarm[0] = 7;
    w.alarm[1] = 30;
    w.alarm[2] = 0;
    w.hourHand = 8790;
    w.minuteHand = 8791;
    const uint16_t scripts[6] = {0, 1, 2, 3, 4, 0};
    std::memcpy(w.scripts, scripts, sizeof scripts);
    auto* c = Bare<ClockTrigger>(guid);
    LoadWhole(c, EngineClassWriter_ClockTrigger(w));
    return c;
  }
};
}  // namespace

TEST_F(ClockTriggerTest, TheHourRunsItsScriptAndChimesTheDialHour) {
  SetClock(14, 59, 59);
  ClockTrigger* c = Clock(8700, kClockHour, true, 0.5f);
  Frame(0.1f);
  EXPECT_TRUE(Scripts(8700).empty());
  SetClock(15, 0, 0);
  Tick(c);
  EXPECT_EQ(Scripts(8700), std::vector<int>{3});
  EXPECT_EQ(c->chimesLeft, 3);
  std::vector<float> chimeTimes;
  float t = 0.1f;  // the reading frame counts down the chime too
  // Three chimes take 1.5 s; the 3 s waited leave room for a fourth to show.
  for (int i = 0; i < 30; ++i) {
    Frame(0.1f);
    t += 0.1f;
    for (int s : Scripts(8700))
      if (s == 4) chimeTimes.push_back(t);
  }
  ASSERT_EQ(chimeTimes.size(), 3u) << "three chimes at 15:00";
  // Within a frame of the interval: the timer counts whole frames down.
  EXPECT_NEAR(chimeTimes[0], 0.5f, 0.101f) << "the first one interval after the hour";
  EXPECT_NEAR(chimeTimes[1] - chimeTimes[0], 0.5f, 0.101f);
  EXPECT_NEAR(chimeTimes[2] - chimeTimes[1], 0.5f, 0.101f);
  EXPECT_EQ(c->chimeState, 0);

  for (int hour : {0, 12}) {
    // The date stays the same, so midnight is a step back from 23:59:59 to 0:00:00. Hours 0 and 12
    // both give 12 on the dial, as 15 gives 3 above.
    SetClock(hour == 0 ? 23 : 11, 59, 59);
    ClockTrigger* d = Clock(EntityGuid(8701 + hour), kClockHour, true, 0.5f);
    Frame(0.1f);
    SetClock(hour, 0, 0);
    Tick(d);
    EXPECT_EQ(d->chimesLeft, 12) << "hour " << hour;
  }
}

TEST_F(ClockTriggerTest, QuartersFireOnlyOnAForwardCrossing) {
  SetClock(10, 16, 0);
  ClockTrigger* c = Clock(8710, kClockQuarterPast | kClockHalfPast | kClockQuarterTo);
  Frame(0.1f);
  SetClock(10, 14, 0);
  Tick(c);
  EXPECT_TRUE(Scripts(8710).empty()) << "10:16 back to 10:14";
  SetClock(10, 15, 0);
  Tick(c);
  Tick(c);
  EXPECT_EQ(Scripts(8710), std::vector<int>{0}) << "10:14 to 10:15 once";
  SetClock(10, 29, 59);
  Tick(c);
  SetClock(10, 30, 0);
  // Half a second after a reading: 10:30 has come, but the next reading is still due.
  for (int i = 0; i < 5; ++i) Frame(0.1f);
  EXPECT_TRUE(Scripts(8710).empty()) << "read once a second";
  Tick(c);
  EXPECT_EQ(Scripts(8710), std::vector<int>{1});
}

TEST_F(ClockTriggerTest, TheAlarmNeedsTheExactSecond) {
  SetClock(7, 29, 59);
  ClockTrigger* c = Clock(8720, kClockAlarm);
  Frame(0.1f);
  SetClock(7, 30, 0);
  Tick(c);
  Tick(c);
  EXPECT_EQ(Scripts(8720), std::vector<int>{0});
  SetClock(7, 29, 59);
  Tick(c);
  SetClock(7, 30, 0);
  Tick(c);
  EXPECT_EQ(Scripts(8720), std::vector<int>{0}) << "again on the next crossing";

  SetClock(7, 29, 59);
  ClockTrigger* skipped = Clock(8721, kClockAlarm);
  Frame(0.1f);
  SetClock(7, 30, 2);  // the next reading comes after the alarm second
  Tick(skipped);
  EXPECT_TRUE(Scripts(8721).empty()) << "a long frame skipped the alarm second";
}

TEST_F(ClockTriggerTest, HandsTurnToTheHourAndTheMinute) {
  auto* hour = new HandObject(8790);
  auto* minute = new HandObject(8791);
  made_.push_back(hour);
  made_.push_back(minute);
  SetClock(14, 59, 0);
  // No script flag is set; the hands turn without one.
  ClockTrigger* c = Clock(8730, 0);
  Frame(0.1f);
  EXPECT_EQ(hour->turns + minute->turns, 0) << "nothing changed since construction";
  SetClock(15, 20, 0);
  Tick(c);
  // 3 * 0.5236 is a quarter turn, 90 degrees: at 15:20 the hour hand points at 3 itself and does
  // not creep with the minutes. The minute hand stands at 120 degrees.
  EXPECT_NEAR(Matrix3_ToEuler(hour->rotation).z, 3 * 0.5235988f, 1e-4f);
  EXPECT_NEAR(Matrix3_ToEuler(minute->rotation).z, 20 * 0.104719765f, 1e-4f);
  // A hand of 999 or of a GUID with no live object is left alone.
  EngineClassWriterClockTrigger w;
  w.version = 0;
  w.flags = 0x1F;
  auto* old = Bare<ClockTrigger>(8731);
  LoadWhole(old, EngineClassWriter_ClockTrigger(w));
  EXPECT_EQ(old->hourHand, 999u);
  EXPECT_EQ(old->scripts[3], 0xFFFF);
  old->minuteHand = 8799;
  // c ticks in the same frames as old, so its hands are taken off too; otherwise it would turn
  // them to 16:21 and spoil the counts.
  c->hourHand = c->minuteHand = 999;
  SetClock(16, 21, 0);
  Tick(old);
  EXPECT_EQ(hour->turns, 1);
  EXPECT_EQ(minute->turns, 1);
  auto* back = Bare<ClockTrigger>(8732);
  ClockTrigger* saved = Clock(8733, kClockHour, true, 2.0f);
  LoadWhole(back, Saved(saved));
  EXPECT_EQ(back->chimeInterval, 2.0f);
  EXPECT_EQ(back->minuteHand, 8791u);
  EXPECT_EQ(back->scripts[4], 4);
}
