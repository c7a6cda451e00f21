// Walking a spline by arc length: the point and the tangent at a distance.
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>

#include "foundation/spatial/spline.h"

namespace {
void DistanceFill(Spline* s, std::initializer_list<Vec3> pts, std::initializer_list<uint8_t> flags) {
  ASSERT_TRUE(Array_Reserve(s->points, uint32_t(pts.size())));
  ASSERT_TRUE(Array_Reserve(s->flags, uint32_t(pts.size())));
  for (const Vec3& p : pts) Array_Append(s->points, p);
  for (uint8_t f : flags) Array_Append(s->flags, f);
  s->controlPointCount = uint32_t(pts.size());
  ASSERT_TRUE(Spline_ComputeLengths(s));
}
void DistanceExpectNear(Vec3 a, Vec3 b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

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
    DistanceExpectNear(p, r.expected, 1e-4f);
  }
  // The point half-way along the length table lies at the knot where the
  // first segment ends when both segments are as long.
  Spline line;
  const Vec3 straight[3] = {{0, 0, 0}, {0, 0, 8}, {0, 0, 16}};
  ASSERT_TRUE(Spline_SetPoints(&line, 3, straight));
  Vec3 p;
  Spline_PointAtDistance(&line, 12.0f, &p);
  DistanceExpectNear(p, Vec3{0, 0, 12}, 1e-4f);
}

TEST(SplineDistance, ASegmentWithoutLengthIsReadAtItsStart) {
  // Segment 0 is a straight piece from a point to itself: its cumulative
  // length does not grow, so distance 0 reads it at t = 0 and anything
  // beyond lies on segment 1.
  Spline s;
  DistanceFill(&s, {{0, 0, -4}, {0, 0, 0}, {0, 0, 0}, {0, 0, 4}, {0, 0, 8}}, {1, 0, 0, 0, 0});
  ASSERT_EQ(s.lengths[1], 0.0f);
  Vec3 p, tangent;
  Spline_PointAtDistance(&s, 0.0f, &p);
  DistanceExpectNear(p, Vec3{0, 0, 0}, 1e-6f);
  Spline_TangentAtDistance(&s, 0.0f, &tangent);
  DistanceExpectNear(tangent, Vec3{0, 0, 0}, 1e-6f);
  Spline_PointAtDistance(&s, 2.0f, &p);
  EXPECT_GT(p.z, 0.0f) << "segment 1";
  Spline_TangentAtDistance(&s, 2.0f, &tangent);
  EXPECT_GT(tangent.z, 0.0f);
}

TEST(SplineDistance, TangentIsTheSegmentsDerivativeForEveryCornerPattern) {
  const uint8_t patterns[][6] = {{0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0}};
  for (const auto& f : patterns) {
    Spline s;
    DistanceFill(&s, {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 3, 0}, {7, 7, 7}},
                 {f[0], f[1], f[2], f[3], f[4], f[5]});
    // A distance inside segment 1, and the parameter it falls on.
    const float d = s.lengths[1] + 0.37f * (s.lengths[2] - s.lengths[1]);
    Vec3 tangent, a, b;
    Spline_TangentAtDistance(&s, d, &tangent);
    const float h = 1e-3f;
    Spline_EvaluateSegment(&s, 1, 0.37f + h, &a);
    Spline_EvaluateSegment(&s, 1, 0.37f - h, &b);
    DistanceExpectNear(tangent, Vec3_Scale(Vec3_Sub(a, b), 0.5f / h), 2e-2f);
    Vec3 p, q;
    Spline_PointAtDistance(&s, d, &p);
    Spline_EvaluateSegment(&s, 1, 0.37f, &q);
    DistanceExpectNear(p, q, 1e-5f);
  }
}

TEST(SplineDistance, AStraightSegmentsTangentIsItsChordEverywhere) {
  Spline s;
  DistanceFill(&s, {{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {4, 4, 2}, {6, 3, 0}}, {0, 1, 0, 0, 0});
  for (float k : {0.01f, 0.3f, 0.99f}) {
    Vec3 tangent;
    Spline_TangentAtDistance(&s, s.lengths[1] + k * (s.lengths[2] - s.lengths[1]), &tangent);
    DistanceExpectNear(tangent, Vec3{1, 3, 1}, 1e-6f);
  }
}

TEST(SplineDistance, ACurveWithoutSegmentsGivesItsFirstPointAndNoTangent) {
  Spline empty;
  Vec3 p{5, 5, 5}, t{5, 5, 5};
  Spline_PointAtDistance(&empty, 3.0f, &p);
  Spline_TangentAtDistance(&empty, 3.0f, &t);
  DistanceExpectNear(p, Vec3{0, 0, 0}, 0.0f);
  DistanceExpectNear(t, Vec3{0, 0, 0}, 0.0f);
}
