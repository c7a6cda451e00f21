#include "foundation/spatial/spline.h"

#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

namespace {
void SplineFill(Spline* s, std::initializer_list<Vec3> pts, std::initializer_list<uint8_t> flags) {
  ASSERT_TRUE(Array_Reserve(s->points, uint32_t(pts.size())));
  ASSERT_TRUE(Array_Reserve(s->flags, uint32_t(pts.size())));
  for (const Vec3& p : pts) Array_Append(s->points, p);
  for (uint8_t f : flags) Array_Append(s->flags, f);
  s->controlPointCount = uint32_t(pts.size());
}
void SplineExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}
}  // namespace

TEST(SplineSegment, EndsAtItsInnerPointsForEveryCornerPattern) {
  // Flags of points i-1, i, i+1 around segment 1 of a 6-point spline:
  // none, next, prev, both. t = 0 gives P1 and t = 1 gives P2 in every case.
  const uint8_t patterns[][6] = {{0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}};
  for (const auto& f : patterns) {
    Spline s;
    SplineFill(&s, {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 3, 0}, {7, 7, 7}}, {f[0], f[1], f[2], f[3], f[4], f[5]});
    Vec3 p;
    ASSERT_TRUE(Spline_EvaluateSegment(&s, 1, 0.0f, &p));
    SplineExpectNear(p, {3, 1, 1});
    ASSERT_TRUE(Spline_EvaluateSegment(&s, 1, 1.0f, &p));
    SplineExpectNear(p, {4, 4, 2});
  }
}

TEST(SplineSegment, CatmullRomMidpointAndCornerWeights) {
  Spline s;
  SplineFill(&s, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}}, {0, 0, 0, 0});
  Vec3 p;
  ASSERT_TRUE(Spline_EvaluateSegment(&s, 0, 0.5f, &p));
  // Uniform Catmull-Rom at 0.5: (-P0 + 9 P1 + 9 P2 - P3) / 16.
  SplineExpectNear(p, {1.5f, 0.5f, 0});
  // Next is a corner (point 1): w1 = 2t3 - 3t2 + 1, w2 = -2t3 + 2.5t2 + 0.5t at 0.5.
  s.flags.items[1] = 1;
  ASSERT_TRUE(Spline_EvaluateSegment(&s, 0, 0.5f, &p));
  const float w0 = -0.0625f, w1 = 0.5f, w2 = 0.625f, w3 = -0.0625f;
  SplineExpectNear(p, {w1 * 1 + w2 * 2 + w3 * 3, w2 * 1 + w3 * 1, 0});
  (void)w0;
  // A segment starting at a corner is the straight line P1 -> P2.
  s.flags.items[0] = 1;
  ASSERT_TRUE(Spline_EvaluateSegment(&s, 0, 0.25f, &p));
  SplineExpectNear(p, {1.25f, 0.25f, 0});
  // Segments the spline does not have.
  EXPECT_FALSE(Spline_EvaluateSegment(&s, 1, 0.0f, &p));
  EXPECT_FALSE(Spline_EvaluateSegment(&s, -1, 0.0f, &p));
  s.controlPointCount = 40;  // a count above the stored points is bounded by them
  EXPECT_FALSE(Spline_EvaluateSegment(&s, 2, 0.0f, &p));
}

TEST(SplineSegment, ArcLengths) {
  Spline s;
  SplineFill(&s, {{-1, 0, 0}, {0, 0, 0}, {3, 4, 0}, {4, 4, 0}}, {1, 0, 0, 0});
  ASSERT_TRUE(Spline_ComputeLengths(&s));
  ASSERT_EQ(s.lengths.count, 2u);
  EXPECT_EQ(s.lengths.items[0], 0.0f);
  EXPECT_EQ(s.lengths.items[1], 5.0f);  // the corner segment's exact straight length
  EXPECT_FLOAT_EQ(s.inverseLength, 0.2f);

  // Collinear evenly spaced points: the cubic is the straight line, so the
  // sampled length of each segment is its chord.
  Spline line;
  SplineFill(&line, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {0, 0, 0, 0, 0});
  ASSERT_TRUE(Spline_ComputeLengths(&line));
  ASSERT_EQ(line.lengths.count, 3u);
  EXPECT_NEAR(line.lengths.items[1], 1.0f, 1e-5f);
  EXPECT_NEAR(line.lengths.items[2], 2.0f, 1e-5f);
  ASSERT_TRUE(Spline_ComputeLengths(&line));  // recomputing replaces the table
  EXPECT_EQ(line.lengths.count, 3u);

  Spline dot;
  SplineFill(&dot, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {});
  ASSERT_TRUE(Spline_ComputeLengths(&dot));
  EXPECT_EQ(dot.inverseLength, 0.0f);

  Spline three;
  SplineFill(&three, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {});
  ASSERT_TRUE(Spline_ComputeLengths(&three));
  EXPECT_EQ(three.lengths.count, 0u);
}
