#include "entity/placed/transform_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "physics/geometry/box_volume.h"

TransformHistoryClock g_transformHistoryTestClock{0.0f, 1.0f, false};
static TransformHistoryClock TransformHistoryTest_Clock() { return g_transformHistoryTestClock; }

std::vector<TransformSweep> g_transformHistoryTestSweeps;
static void TransformHistoryTest_Sweep(const TransformSweep& s, Vec3* reached) {
  g_transformHistoryTestSweeps.push_back(s);
  *reached = Vec3_Add(s.start, Vec3_Scale(s.motion, 0.5f));  // stopped halfway
}

class TransformHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_transformHistoryTestClock = TransformHistoryClock{0.0f, 1.0f, false};
    g_transformHistoryTestSweeps.clear();
    TransformHistory_SetClock(&TransformHistoryTest_Clock);
    TransformHistory_SetSweep(nullptr);
    ASSERT_TRUE(TransformHistory_Construct(&h));
  }
  void TearDown() override {
    TransformHistory_Free(&h);
    TransformHistory_SetClock(nullptr);
    TransformHistory_SetSweep(nullptr);
    NetGame_End();
  }
  void Add(float x, float time, const Vec3* v = nullptr) {
    TransformHistory_AddSample(&h, Vec3{x, 0, 0}, Quat_Identity(), time, v);
  }
  Vec3 At(float t, Vec3* velocity = nullptr) {
    g_transformHistoryTestClock.gameTime = t;
    Vec3 p, v;
    TransformHistory_SamplePosition(&h, &p, &v);
    if (velocity) *velocity = v;
    return p;
  }
  TransformHistory h;
};

TEST_F(TransformHistoryTest, StartsEmptyWithTwoSlots) {
  EXPECT_EQ(h.capacity, 2u);
  EXPECT_EQ(h.newest, -2);
  EXPECT_EQ(h.reserved, -1);
  EXPECT_EQ(h.mode, 1);
  EXPECT_FLOAT_EQ(h.delay, 0.1f);
  EXPECT_TRUE(TransformHistory_IsMoving(&h));
  EXPECT_EQ(TransformHistory_LatestRotation(&h).w, 1.0f);
  Vec3 v;
  EXPECT_EQ(At(3.0f, &v).x, 0.0f);
}

// Adding a sample makes the cached sampling stale even at game time 0.
TEST_F(TransformHistoryTest, SampleAddedAtTimeZeroIsRead) {
  EXPECT_EQ(At(0.0f).x, 0.0f);
  Add(5.0f, 0.0f);
  EXPECT_FLOAT_EQ(At(0.0f).x, 5.0f);
  TransformHistory_AddSample(&h, Vec3{5, 0, 0}, Quat{0, 1, 0, 0}, 0.1f, nullptr);
  g_transformHistoryTestClock.gameTime = 0.0f;
  EXPECT_EQ(TransformHistory_SampleRotation(&h).w, 1.0f);
  g_transformHistoryTestClock.gameTime = 5.0f;
  // The half turn about y: q and -q are the same rotation, and the slerp
  // may hand back either sign of it (the two samples are a dot product of 0
  // apart).
  EXPECT_EQ(std::fabs(TransformHistory_SampleRotation(&h).y), 1.0f);
}

TEST_F(TransformHistoryTest, OneSampleHoldsAtAnyTime) {
  Add(5.0f, 1.0f);
  EXPECT_EQ(h.newest, -1);
  Vec3 v;
  EXPECT_FLOAT_EQ(At(0.2f, &v).x, 5.0f);
  EXPECT_FLOAT_EQ(At(9.0f, &v).x, 5.0f);
  EXPECT_EQ(v.x, 0.0f);
  // With velocities the sample's own, per real second.
  TransformHistory_Free(&h);
  ASSERT_TRUE(TransformHistory_Construct(&h));
  ASSERT_TRUE(TransformHistory_EnableVelocities(&h));
  const Vec3 vel{4, 0, 0};
  Add(5.0f, 1.0f, &vel);
  g_transformHistoryTestClock.timeScale = 0.5f;
  At(2.0f, &v);
  EXPECT_FLOAT_EQ(v.x, 8.0f);
}

// Samples x = 0 at 1.0 and x = 2 at 1.2 (stored at 1.1 and 1.3).
TEST_F(TransformHistoryTest, PositionTable) {
  struct Case {
    const char* name;
    float t;
    float timeScale;
    bool paused;
    float x, vx;
  };
  const Case cases[] = {
      {"halfway", 1.2f, 1.0f, false, 1.0f, 10.0f},
      {"at the older sample", 1.1f, 1.0f, false, 0.0f, 10.0f},
      {"extrapolation clamped to u = 0.5", 1.45f, 1.0f, false, 3.0f, 10.0f},
      {"a little ahead", 1.35f, 1.0f, false, 2.5f, 10.0f},
      {"backwards", 1.0f, 1.0f, false, -1.0f, 10.0f},
      {"slow motion doubles the velocity", 1.2f, 0.5f, false, 1.0f, 20.0f},
      {"paused: no velocity", 1.2f, 1.0f, true, 1.0f, 0.0f},
      {"a scale below 0.001: no velocity", 1.2f, 0.0005f, false, 1.0f, 0.0f},
  };
  Add(0.0f, 1.0f);
  Add(2.0f, 1.2f);
  for (const Case& c : cases) {
    g_transformHistoryTestClock.timeScale = c.timeScale;
    g_transformHistoryTestClock.paused = c.paused;
    h.positionTime = -1.0f;  // sample afresh
    Vec3 v;
    const Vec3 p = At(c.t, &v);
    EXPECT_NEAR(p.x, c.x, 1e-4f) << c.name;
    EXPECT_NEAR(v.x, c.vx, 1e-3f) << c.name;
  }
}

TEST_F(TransformHistoryTest, GapsSnapAndOldSamplesAreIgnored) {
  Add(0.0f, 1.0f);
  Add(2.0f, 1.6f);  // 0.6 s apart
  Vec3 v;
  EXPECT_FLOAT_EQ(At(1.4f, &v).x, 2.0f);
  EXPECT_EQ(v.x, 0.0f);
  const int32_t newest = h.newest;
  Add(7.0f, 1.5f);  // older than the newest
  Add(7.0f, 1.6f);  // not later
  EXPECT_EQ(h.newest, newest);
  h.positionTime = -1.0f;
  EXPECT_FLOAT_EQ(At(1.4f).x, 2.0f);
  // A second sample not later than the first is ignored too.
  TransformHistory_Free(&h);
  ASSERT_TRUE(TransformHistory_Construct(&h));
  Add(1.0f, 2.0f);
  Add(3.0f, 2.0f);
  EXPECT_EQ(h.newest, -1);
}

TEST_F(TransformHistoryTest, LongExtrapolationInNetworkPlay) {
  Add(0.0f, 1.0f);
  Add(2.0f, 1.2f);
  ASSERT_TRUE(NetGame_Begin(nullptr));
  NetGame_Get()->networked = true;
  NetGame_Get()->longExtrapolation = true;
  EXPECT_NEAR(At(1.45f).x, 3.0f, 1e-4f);  // mode 1 without bounds: 0.1 s
  h.mode = 2;
  h.positionTime = -1.0f;
  EXPECT_NEAR(At(1.45f).x, 3.5f, 1e-4f);  // 0.15 s ahead, u = 0.75
  NetGame_Get()->longExtrapolation = false;
  h.positionTime = -1.0f;
  EXPECT_NEAR(At(1.45f).x, 3.0f, 1e-4f);
}

TEST_F(TransformHistoryTest, HermiteWithVelocities) {
  ASSERT_TRUE(TransformHistory_EnableVelocities(&h));
  const Vec3 v10{10, 0, 0};
  Add(0.0f, 1.0f, &v10);
  Add(2.0f, 1.2f, &v10);
  Vec3 v;
  EXPECT_NEAR(At(1.15f, &v).x, 0.5f, 1e-4f);  // constant speed stays linear
  EXPECT_NEAR(v.x, 10.0f, 1e-3f);
  // Tangents of zero ease in and out: the midpoint is still halfway, the
  // speed there 1.5 times the average.
  TransformHistory_Free(&h);
  ASSERT_TRUE(TransformHistory_Construct(&h));
  ASSERT_TRUE(TransformHistory_EnableVelocities(&h));
  const Vec3 zero{0, 0, 0};
  Add(0.0f, 1.0f, &zero);
  Add(2.0f, 1.2f, &zero);
  EXPECT_NEAR(At(1.2f, &v).x, 1.0f, 1e-4f);
  EXPECT_NEAR(v.x, 15.0f, 1e-2f);
  EXPECT_NEAR(At(1.15f).x, 2.0f * (3 * 0.0625f - 2 * 0.015625f), 1e-4f);
  // Forward: the newest velocity carries it on.
  EXPECT_NEAR(At(1.35f, &v).x, 2.0f, 1e-4f);
  EXPECT_EQ(v.x, 0.0f);
  // Without a given velocity a sample's velocity is its step from the last.
  TransformHistory_Free(&h);
  ASSERT_TRUE(TransformHistory_Construct(&h));
  ASSERT_TRUE(TransformHistory_EnableVelocities(&h));
  Add(0.0f, 1.0f);
  Add(2.0f, 1.2f);
  EXPECT_NEAR(h.velocities[1].x, 10.0f, 1e-3f);
}

TEST_F(TransformHistoryTest, RingWrapsAndBrackets) {
  ASSERT_TRUE(TransformHistory_SetCapacity(&h, 4));
  for (int k = 0; k < 5; ++k) Add(10.0f * (1.0f + 0.1f * k), 1.0f + 0.1f * k);
  EXPECT_EQ(h.wrapped, 1);
  EXPECT_EQ(h.newest, 0);
  EXPECT_NEAR(At(1.25f).x, 11.5f, 1e-3f);
  EXPECT_NEAR(At(1.45f).x, 13.5f, 1e-3f);
  // A new ring forgets the wrap: with two fresh samples an early time
  // extrapolates backwards from them instead of reading unwritten slots.
  ASSERT_TRUE(TransformHistory_SetCapacity(&h, 4));
  EXPECT_EQ(h.wrapped, 0);
  EXPECT_EQ(h.newest, -2);
  Add(100.0f, 5.0f);
  Add(102.0f, 5.2f);
  EXPECT_NEAR(At(5.0f).x, 99.0f, 1e-3f);
  ASSERT_TRUE(TransformHistory_SetCapacity(&h, 0));
  EXPECT_EQ(h.capacity, 2u);
}

TEST_F(TransformHistoryTest, RotationSlerpsAndNeverExtrapolates) {
  Quat half;
  Quat_FromEuler(&half, Vec3{0, 1.0f, 0});
  TransformHistory_AddSample(&h, Vec3{0, 0, 0}, Quat_Identity(), 1.0f, nullptr);
  TransformHistory_AddSample(&h, Vec3{0, 0, 0}, half, 1.2f, nullptr);
  g_transformHistoryTestClock.gameTime = 2.0f;  // after the newest
  Quat r = TransformHistory_SampleRotation(&h);
  EXPECT_NEAR(r.y, half.y, 1e-5f);
  EXPECT_NEAR(r.w, half.w, 1e-5f);
  g_transformHistoryTestClock.gameTime = 1.2f;  // halfway: half the angle
  r = TransformHistory_SampleRotation(&h);
  Quat expect;
  Quat_FromEuler(&expect, Vec3{0, 0.5f, 0});
  EXPECT_NEAR(r.y, expect.y, 1e-4f);
  g_transformHistoryTestClock.gameTime = 0.5f;  // before both: the older
  r = TransformHistory_SampleRotation(&h);
  EXPECT_NEAR(r.w, 1.0f, 1e-5f);
  EXPECT_NEAR(TransformHistory_LatestRotation(&h).y, half.y, 1e-6f);
  EXPECT_TRUE(TransformHistory_IsMoving(&h));  // turned
}

TEST_F(TransformHistoryTest, IsMovingAndRestarts) {
  Add(1.0f, 1.0f);
  Add(1.0f, 1.1f);
  EXPECT_FALSE(TransformHistory_IsMoving(&h));
  Add(1.01f, 1.2f);
  EXPECT_TRUE(TransformHistory_IsMoving(&h));

  g_transformHistoryTestClock.gameTime = 4.0f;
  Matrix3 m = Matrix3_Identity();
  TransformHistory_Restart(&h, Vec3{3, 4, 5}, m);
  EXPECT_EQ(h.newest, -1);
  EXPECT_EQ(h.wrapped, 0);
  EXPECT_FLOAT_EQ(h.samples[0].time, 4.1f);
  EXPECT_FLOAT_EQ(At(4.0f).y, 4.0f);

  g_transformHistoryTestClock.timeScale = 0.5f;
  const Vec3 vel{10, 0, 0};
  ASSERT_TRUE(TransformHistory_EnableVelocities(&h));
  TransformHistory_RestartMoving(&h, Vec3{5, 0, 0}, Quat_Identity(), vel, 6.0f);
  EXPECT_EQ(h.newest, 1);
  EXPECT_FLOAT_EQ(h.samples[0].position.x, 4.5f);
  EXPECT_FLOAT_EQ(h.samples[0].time, 6.0f);
  EXPECT_FLOAT_EQ(h.samples[1].time, 6.1f);
  EXPECT_FLOAT_EQ(h.velocities[1].x, 5.0f);  // given velocity x time scale
}

TEST_F(TransformHistoryTest, ExtrapolationWithABoxIsSwept) {
  BoxVolume box;
  BoxVolume_Construct(&box, Aabb{-1, 1, -2, 0, -1, 1});
  h.bounds = &box;
  Add(0.0f, 1.0f);
  Add(2.0f, 1.2f);
  // Without a sweep the whole offset.
  EXPECT_NEAR(At(1.45f).x, 3.0f, 1e-4f);
  TransformHistory_SetSweep(&TransformHistoryTest_Sweep);
  h.positionTime = -1.0f;
  EXPECT_NEAR(At(1.45f).x, 2.5f, 1e-4f);
  ASSERT_EQ(g_transformHistoryTestSweeps.size(), 1u);
  const TransformSweep& s = g_transformHistoryTestSweeps[0];
  EXPECT_FLOAT_EQ(s.start.x, 2.0f);
  EXPECT_NEAR(s.motion.x, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(s.halfExtents.y, 1.0f);
  EXPECT_FLOAT_EQ(s.centreOffset.y, -1.0f);
  EXPECT_FLOAT_EQ(s.rotation.m[0][0], 1.0f);
  // Inside the bracket no sweep.
  EXPECT_NEAR(At(1.2f).x, 1.0f, 1e-4f);
  EXPECT_EQ(g_transformHistoryTestSweeps.size(), 1u);
  // Pivot mode sweeps the box centre from the newest pivot.
  h.pivotMode = 1;
  EXPECT_NEAR(At(1.45f).x, 2.5f, 1e-4f);
  ASSERT_EQ(g_transformHistoryTestSweeps.size(), 2u);
  EXPECT_FLOAT_EQ(g_transformHistoryTestSweeps[1].start.y, -1.0f);
  EXPECT_FLOAT_EQ(g_transformHistoryTestSweeps[1].centreOffset.y, 0.0f);
  EXPECT_NEAR(At(1.45f).y, 0.0f, 1e-5f);
}

// Samples sent at another machine's time land on this clock by the lag of
// their arrival: an early arrival takes its lag at once (on the clock,
// never ahead of it), a late one moves the lag only by a share, a sample
// sent again keeps its place, one that would come a moment after the last
// is passed over (the last time again), and a clock set a second or more
// starts the samples and the history again.
// A copy of the host's object on a networked client: its history is read at
// the host's time (the synchronised clock), whatever the game time, and
// holds four samples, so a clock a latency behind the newest sample still
// lies between two (with two it would lie before both).
TEST(TransformHistoryHostClock, ReadsTheHostsTimeBetweenTheSamplesItHolds) {
  TransformHistory h;
  ASSERT_TRUE(TransformHistory_Construct(&h));
  TransformHistory_AddSample(&h, Vec3{9, 0, 0}, Quat_Identity(), 1.0f, nullptr);
  ASSERT_TRUE(TransformHistory_SetHostClock(&h, true));
  EXPECT_EQ(h.newest, kTransformHistoryEmpty) << "samples on the other clock go";
  EXPECT_EQ(h.capacity, kTransformHistoryHostSamples);
  FrameClock c;
  FrameClock_Copy(&c);
  c.gameTotal = 3.0f;  // lost 17 s to long frames
  c.sync.value = 20.0f;
  c.sync.enabled = 1;
  c.followsHost = 1;
  c.paused = 0;
  c.timeScale = 1.0f;
  FrameClock_ReadFrom(&c);
  // The host's states every 0.1 s, the newest 0.07 s ahead of the clock.
  for (int i = 0; i < 4; ++i)
    TransformHistory_AddSample(&h, Vec3{float(i), 0, 0}, Quat_Identity(), 19.77f + 0.1f * float(i), nullptr);
  Vec3 p, v;
  TransformHistory_SamplePosition(&h, &p, &v);
  // Drawn at 20.0 - 0.1: 0.13 s past the state at 19.77 (x 0), toward x 1.
  EXPECT_NEAR(p.x, 1.3f, 1e-3f);
  EXPECT_NEAR(v.x, 10.0f, 1e-2f);
  EXPECT_FLOAT_EQ(TransformHistory_Now(&h), 20.0f);
  // Back on this machine's clock: empty again, read at the game time.
  ASSERT_TRUE(TransformHistory_SetHostClock(&h, false));
  EXPECT_EQ(h.newest, kTransformHistoryEmpty);
  EXPECT_FLOAT_EQ(TransformHistory_Now(&h), 3.0f);
  FrameClock_ReadFrom(nullptr);
  TransformHistory_Free(&h);
}

TEST(TransformSampleClock, TakesTheEarliestLagAndKeepsTheSpacing) {
  TransformSampleClock clock;
  bool restart = true;
  EXPECT_FLOAT_EQ(TransformSampleClock_Map(&clock, 10.0f, 10.2f, &restart), 10.2f);
  EXPECT_FALSE(restart);
  const float late = TransformSampleClock_Map(&clock, 10.1f, 10.4f);  // lag 0.3 against 0.2
  EXPECT_NEAR(late, 10.1f + 0.2f + 0.05f * 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(TransformSampleClock_Map(&clock, 10.1f, 10.6f), late) << "sent again: the same place";
  EXPECT_NEAR(TransformSampleClock_Map(&clock, 10.2f, 10.36f), 10.36f, 1e-5f) << "early: on the clock";
  // 0.08 s lost here: the next sample would come 0.02 s after the last.
  EXPECT_NEAR(TransformSampleClock_Map(&clock, 10.3f, 10.38f), 10.36f, 1e-5f) << "passed over";
  EXPECT_NEAR(TransformSampleClock_Map(&clock, 10.4f, 10.48f), 10.48f, 1e-5f);
  // Arrivals up to 0.05 s late by turns: the samples stay 0.1 s apart and
  // none lands after its arrival.
  float last = 10.48f;
  for (int k = 5; k < 25; ++k) {
    const float sent = 10.0f + 0.1f * float(k);
    const float arrival = sent + 0.08f + (k % 2 ? 0.05f : 0.0f);
    const float at = TransformSampleClock_Map(&clock, sent, arrival);
    EXPECT_NEAR(at - last, 0.1f, 0.01f) << k;
    EXPECT_LE(at, arrival + 1e-4f) << k;
    last = at;
  }
  // A clock set a minute back (a machine took the host's time): the next
  // sample starts again on the clock and says that the history must too.
  EXPECT_FLOAT_EQ(TransformSampleClock_Map(&clock, 20.0f, 20.0f - 60.0f, &restart), -40.0f);
  EXPECT_TRUE(restart);
  EXPECT_NEAR(TransformSampleClock_Map(&clock, 20.1f, 20.1f - 60.0f, &restart), -39.9f, 1e-4f);
  EXPECT_FALSE(restart);
}
