/*
 * Checks evaluation of a sound curve, the x at which it settles, and the insertion of points into
 * its fixed array.
 */
#include <gtest/gtest.h>

#include "resources/sound/sound_curve.h"

namespace {

// Appends in the order given, without sorting or a bounds check: pass points by rising x, at most
// kSoundCurveMaxPoints.
SoundCurve CurveOf(std::initializer_list<SoundCurvePoint> points) {
  SoundCurve c;
  for (const SoundCurvePoint& p : points) c.points[c.count++] = p;
  return c;
}

TEST(SoundCurveTest, EvaluateClampsAndInterpolates) {
  const SoundCurve c = CurveOf({{0, 1}, {10, 0.5f}, {20, 0}, {30, 0}});
  const struct {
    float x, y;
  } cases[] = {{-5, 1}, {0, 1}, {5, 0.75f}, {10, 0.5f}, {15, 0.25f}, {25, 0}, {99, 0}};
  // Outside the points the end values hold; x = 5 lies halfway between 1 and 0.5, hence 0.75.
  for (const auto& t : cases) EXPECT_FLOAT_EQ(SoundCurve_Evaluate(&c, t.x), t.y) << t.x;
  EXPECT_FLOAT_EQ(SoundCurve_SettledX(&c), 20.0f);
  const SoundCurve one = CurveOf({{3, 0.4f}});
  EXPECT_FLOAT_EQ(SoundCurve_Evaluate(&one, -100), 0.4f);
  EXPECT_FLOAT_EQ(SoundCurve_Evaluate(&one, 100), 0.4f);
  EXPECT_FLOAT_EQ(SoundCurve_SettledX(&one), 0.0f);
  const SoundCurve none;
  EXPECT_FLOAT_EQ(SoundCurve_Evaluate(&none, 1), 0.0f);
  const SoundCurve flat = CurveOf({{0, 1}, {5, 1}, {9, 1}});
  // A flat curve settles at its second point, not at 0.
  EXPECT_FLOAT_EQ(SoundCurve_SettledX(&flat), 5.0f);
}

TEST(SoundCurveTest, PointsStaySortedAndBounded) {
  SoundCurve c;
  EXPECT_NE(SoundCurve_AddPoint(&c, 10, 1), nullptr);
  SoundCurve_AddPoint(&c, 0, 2);
  SoundCurve_AddPoint(&c, 5, 3);
  ASSERT_EQ(c.count, 3u);
  EXPECT_FLOAT_EQ(c.points[0].x, 0);
  EXPECT_FLOAT_EQ(c.points[1].y, 3);
  EXPECT_FLOAT_EQ(c.points[2].x, 10);
  EXPECT_EQ(SoundCurve_InsertPoint(&c, 4, {1, 1}), nullptr);  // beyond the count
  // Index 3 equals the count and appends; 4 would leave a gap.
  ASSERT_NE(SoundCurve_InsertPoint(&c, 3, {20, 4}), nullptr);
  while (c.count < kSoundCurveMaxPoints) SoundCurve_AddPoint(&c, 30, 0);
  const SoundCurve full = c;
  // A full curve refuses points and stays unchanged.
  EXPECT_EQ(SoundCurve_AddPoint(&c, -1, 9), nullptr);
  EXPECT_EQ(SoundCurve_InsertPoint(&c, 0, {-1, 9}), nullptr);
  EXPECT_EQ(c.count, kSoundCurveMaxPoints);
  EXPECT_FLOAT_EQ(c.points[0].x, full.points[0].x);
}

}  // namespace
