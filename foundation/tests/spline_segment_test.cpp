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
void SplineDistanceNear(Vec3 a, Vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}
void SplineExpectNear(Vec3 a, Vec3 b) { SplineDistanceNear(a, b, 1e-5f); }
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

// ---- walking by arc length: the point and the tangent at a distance

TEST(SplineDistance, DistancesOutsideTheCurveClampToItsEnds) {
  Spline s;
  const Vec3 pts[3] = {{0, 0, 0}, {10, 0, 0}, {20, 5, 0}};
  ASSERT_TRUE(Spline_SetPoints(&s, 3, pts));
  const float total = Spline_TotalLength(&s);
  ASSERT_GT(total, 20.0f);
  struct Row {
    float distance;
    Vec3 expected;
  };
  const Row rows[] = {{-3.0f, pts[0]}, {0.0f, pts[0]}, {total, pts[2]}, {total + 50.0f, pts[2]}, {NAN, pts[0]}};
  for (const Row& r : rows) {
    Vec3 p{-1, -1, -1};
    EXPECT_EQ(std::isnan(r.distance) ? 1 : 0, std::isnan(Spline_PointAtDistance(&s, r.distance, &p)) ? 1 : 0)
        << "the distance comes back as given";
    SplineDistanceNear(p, r.expected, 1e-4f);
  }
  // The point half-way along the length table lies at the knot where the
  // first segment ends when both segments are as long.
  Spline line;
  const Vec3 straight[3] = {{0, 0, 0}, {0, 0, 8}, {0, 0, 16}};
  ASSERT_TRUE(Spline_SetPoints(&line, 3, straight));
  Vec3 p;
  Spline_PointAtDistance(&line, 12.0f, &p);
  SplineDistanceNear(p, Vec3{0, 0, 12}, 1e-4f);
}

TEST(SplineDistance, ASegmentWithoutLengthIsReadAtItsStart) {
  // Segment 0 is a straight piece from a point to itself: its cumulative
  // length does not grow, so distance 0 reads it at t = 0 and anything
  // beyond lies on segment 1.
  Spline s;
  SplineFill(&s, {{0, 0, -4}, {0, 0, 0}, {0, 0, 0}, {0, 0, 4}, {0, 0, 8}}, {1, 0, 0, 0, 0});
  ASSERT_TRUE(Spline_ComputeLengths(&s));
  ASSERT_EQ(s.lengths[1], 0.0f);
  Vec3 p, tangent;
  Spline_PointAtDistance(&s, 0.0f, &p);
  SplineDistanceNear(p, Vec3{0, 0, 0}, 1e-6f);
  Spline_TangentAtDistance(&s, 0.0f, &tangent);
  SplineDistanceNear(tangent, Vec3{0, 0, 0}, 1e-6f);
  Spline_PointAtDistance(&s, 2.0f, &p);
  EXPECT_GT(p.z, 0.0f) << "segment 1";
  Spline_TangentAtDistance(&s, 2.0f, &tangent);
  EXPECT_GT(tangent.z, 0.0f);
}

TEST(SplineDistance, TangentIsTheSegmentsDerivativeForEveryCornerPattern) {
  const uint8_t patterns[][6] = {{0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}};
  for (const auto& f : patterns) {
    Spline s;
    SplineFill(&s, {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 3, 0}, {7, 7, 7}},
               {f[0], f[1], f[2], f[3], f[4], f[5]});
    ASSERT_TRUE(Spline_ComputeLengths(&s));
    // A distance inside segment 1, and the parameter it falls on.
    const float d = s.lengths[1] + 0.37f * (s.lengths[2] - s.lengths[1]);
    Vec3 tangent, a, b;
    Spline_TangentAtDistance(&s, d, &tangent);
    const float h = 1e-3f;
    Spline_EvaluateSegment(&s, 1, 0.37f + h, &a);
    Spline_EvaluateSegment(&s, 1, 0.37f - h, &b);
    SplineDistanceNear(tangent, Vec3_Scale(Vec3_Sub(a, b), 0.5f / h), 2e-2f);
    Vec3 p, q;
    Spline_PointAtDistance(&s, d, &p);
    Spline_EvaluateSegment(&s, 1, 0.37f, &q);
    SplineDistanceNear(p, q, 1e-5f);
  }
}

TEST(SplineDistance, AStraightSegmentsTangentIsItsChordEverywhere) {
  Spline s;
  SplineFill(&s, {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 3, 0}}, {0, 1, 0, 0, 0});
  ASSERT_TRUE(Spline_ComputeLengths(&s));
  for (float k : {0.01f, 0.3f, 0.99f}) {
    Vec3 tangent;
    Spline_TangentAtDistance(&s, s.lengths[1] + k * (s.lengths[2] - s.lengths[1]), &tangent);
    SplineDistanceNear(tangent, Vec3{1, 3, 1}, 1e-6f);
  }
}

TEST(SplineDistance, ACurveWithoutSegmentsGivesItsFirstPointAndNoTangent) {
  Spline empty;
  Vec3 p{5, 5, 5}, t{5, 5, 5};
  Spline_PointAtDistance(&empty, 3.0f, &p);
  Spline_TangentAtDistance(&empty, 3.0f, &t);
  SplineDistanceNear(p, Vec3{0, 0, 0}, 0.0f);
  SplineDistanceNear(t, Vec3{0, 0, 0}, 0.0f);
}
