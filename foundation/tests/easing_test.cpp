/*
 * Checks the easing curves and the direction blend at points whose results can be worked out by
 * hand. The blend tests set a current direction, start towards a target, then write the elapsed
 * time themselves instead of stepping it. The current direction must be set before the start,
 * because the turn begins there.
 */
#include "foundation/geometry/easing.h"

#include <cmath>

#include <gtest/gtest.h>

TEST(Ease, CurveTable) {
  struct Case {
    float x;
    int32_t type;
    float expect;
  };
  // Type 1 agrees with sqrt(x), so 0.25 gives 0.5, and type 2 with 1 - sqrt(1 - x), so 0.75 gives
  // 0.5. The unknown type 9 returns x unchanged, as type 0 does.
  const Case cases[] = {{0.25f, 1, 0.5f}, {0.75f, 2, 0.5f}, {0.5f, 3, 0.5f}, {0.3f, 0, 0.3f}, {0.3f, 9, 0.3f},
                        {0.0f, 3, 0.0f},  {1.0f, 3, 1.0f},  {0.0f, 2, 0.0f}, {1.0f, 1, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(Ease(c.x, c.type), c.expect, 1e-5f) << c.x << " type " << c.type;
}

TEST(Ease, InverseSmoothInvertsSmoothstep) {
  for (int k = 0; k <= 100; ++k) {
    const float x = float(k) / 100.0f;
    const float e = Ease(x, kEaseInverseSmooth);
    EXPECT_NEAR(3 * e * e - 2 * e * e * e, x, 2e-5f) << x;
  }
}

TEST(DirectionBlend, ProgressByCurveAndZeroDuration) {
  DirectionBlend b;
  b.current = {1, 0, 0};
  b.StartWithDuration({0, 1, 0}, 0.0f);
  Vec3 d = DirectionBlend_Current(&b);
  EXPECT_EQ(d.y, 1.0f);  // duration 0: the target at once
  EXPECT_EQ(DirectionBlend_Progress(&b), 1.0f);

  // Curve 1 gives 0.5 * 0.5 = 0.25 and curve 2 gives 1 - 0.25 = 0.75, undoing Ease types 1 and 2
  // at these points.
  const float expect[] = {0.5f, 0.25f, 0.75f, 0.5f};  // curves 0..3 at t = 0.5
  for (int32_t curve = 0; curve < 4; ++curve) {
    b.curve = curve;
    b.current = {1, 0, 0};
    b.StartWithDuration({0, 1, 0}, 1.0f);
    b.elapsed = 0.5f;
    EXPECT_FLOAT_EQ(DirectionBlend_Progress(&b), expect[curve]) << curve;
  }
}

TEST(DirectionBlend, TurnsAlongTheShortestArc) {
  DirectionBlend b;
  b.current = {1, 0, 0};
  b.StartWithDuration({0, 1, 0}, 2.0f);
  EXPECT_EQ(b.elapsed, 0.0f);
  b.elapsed = 1.0f;  // linear: half way, 45 degrees
  Vec3 d = DirectionBlend_Current(&b);
  EXPECT_NEAR(d.x, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(d.y, std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(d.z, 0.0f, 1e-6f);
  b.elapsed = 2.0f;
  d = DirectionBlend_Current(&b);
  EXPECT_NEAR(d.x, 0.0f, 1e-5f);
  EXPECT_NEAR(d.y, 1.0f, 1e-5f);
  // A new start turns from where the blend points now.
  b.StartWithDuration({0, 0, 1}, 1.0f);
  EXPECT_NEAR(b.start.y, 1.0f, 1e-5f);
}

TEST(DirectionBlend, StartBySpeed) {
  DirectionBlend b;
  b.current = {1, 0, 0};
  // The duration is the angle divided by the speed: pi/2 over pi/2 is 1. A zero speed gives
  // duration 0, which means arriving at once.
  DirectionBlend_StartBySpeed(&b, {0, 1, 0}, 3.14159265f / 2);
  EXPECT_NEAR(b.duration, 1.0f, 1e-5f);
  DirectionBlend_StartBySpeed(&b, {0, 1, 0}, 0.0f);
  EXPECT_EQ(b.duration, 0.0f);
  // A dot just above 1 from rounding gives a zero angle, not NaN.
  b.current = {1.0000001f, 0, 0};
  DirectionBlend_StartBySpeed(&b, {1.0000001f, 0, 0}, 1.0f);
  EXPECT_EQ(b.duration, 0.0f);
  b.current = {-1.0000001f, 0, 0};
  DirectionBlend_StartBySpeed(&b, {1.0000001f, 0, 0}, 1.0f);
  EXPECT_NEAR(b.duration, 3.14159265f, 1e-5f);
  b.elapsed = b.duration * 0.5f;
  Vec3 d = DirectionBlend_Current(&b);  // opposite: a half turn about a perpendicular axis
  // Many perpendicular axes would do for a half turn, so only x and the length are checked.
  EXPECT_NEAR(d.x, 0.0f, 1e-4f);
  EXPECT_NEAR(Vec3_Length(d), 1.0f, 1e-4f);
}

namespace {
struct DirectionBlendCounting : DirectionBlend {
  int starts = 0;
  void Start(const Vec3& t) override {
    ++starts;
    // Calls the free function because calling Start here would recurse without end.
    DirectionBlend_Start(this, t);
  }
};
}  // namespace

TEST(DirectionBlend, SetDurationCallsTheBlendsOwnStart) {
  DirectionBlendCounting b;
  b.elapsed = 4.0f;
  DirectionBlend_SetDuration(&b, {0, 0, 1}, 0.5f);
  EXPECT_EQ(b.starts, 1);
  EXPECT_EQ(b.elapsed, 0.0f);
  EXPECT_EQ(b.duration, 0.5f);
  EXPECT_EQ(b.target.z, 1.0f);
}
