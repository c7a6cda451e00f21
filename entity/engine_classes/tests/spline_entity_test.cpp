/*
 * Builds splines from bodies written in memory and checks what the loader and the distance and
 * fraction queries make of them. Every test goes through Load, which also wants the body read to
 * its last byte. The loaded curve carries one extra control point at each end, so five written
 * points become seven. Reading Keys also empties it, so a check sees just the scripts run since
 * the read before.
 */
#include <cmath>

#include "entity/engine_classes/nodes/spline_entity.h"
#include "entity/engine_classes/tests/engine_class_test_support.h"
#include "tools/engine_class_writer.h"

namespace {
class SplineEntityTest : public EngineClassTest {
 protected:
  SplineEntity* Load(const EngineClassWriterSpline& w, EntityGuid guid = 7000) {
    auto* s = new SplineEntity(guid);
    made_.push_back(s);
    const std::vector<uint8_t> body = EngineClassWriter_Spline(w);
    MemReadStream m(body.data(), uint32_t(body.size()));
    ChunkReader_EnterBody(&m, uint32_t(body.size()));
    s->Load(&m);
    // A reader that takes too few or too many bytes for some version fails here, even if the
    // fields it filled look right.
    EXPECT_EQ(m.position, body.size()) << "the body reads whole";
    return s;
  }
  // Five points on a bent path, with the given straight flags.
  static EngineClassWriterSpline Bent(std::vector<uint8_t> straight) {
    EngineClassWriterSpline w;
    w.points = {0, 0, 0, 4, 0, 1, 7, 2, 5, 9, 0, 9, 14, 1, 10};
    // Five points make four segments, so a full list holds four flags, one for each segment.
    w.straight = std::move(straight);
    return w;
  }
  static void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
  }
};
}  // namespace

TEST_F(SplineEntityTest, TangentsAreTheDerivativeForEveryStraightnessOfTheNeighbours) {
  // Segment 1's neighbours: flag 0 is the one before, flag 2 the one after.
  const std::vector<uint8_t> rows[] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}};
  for (const std::vector<uint8_t>& flags : rows) {
    SplineEntity* s = Load(Bent(flags));
    const Spline& c = s->curve;
    // lengths is a running total: segment 1 covers the distances from lengths[1] to lengths[2].
    const float l0 = c.lengths[1], l1 = c.lengths[2];
    for (float t : {0.2f, 0.5f, 0.8f}) {
      Vec3 tangent, a, b;
      EXPECT_EQ(Spline_TangentAtDistance(&c, l0 + t * (l1 - l0), &tangent), l0 + t * (l1 - l0));
      const float h = 1e-3f;
      Spline_EvaluateSegment(&c, 1, t - h, &a);
      Spline_EvaluateSegment(&c, 1, t + h, &b);
      // The tangent is the derivative by the segment's parameter, not by distance, so it is
      // compared with the central difference (b - a) / 2h and is not of unit length.
      ExpectNear(tangent, Vec3_Scale(Vec3_Sub(b, a), 0.5f / h), 2e-2f, "numeric derivative");
    }
  }
  SplineEntity* straight = Load(Bent({0, 1, 0, 0}));
  const Spline& c = straight->curve;
  for (float t : {0.1f, 0.9f}) {
    Vec3 tangent;
    Spline_TangentAtDistance(&c, c.lengths[1] + t * (c.lengths[2] - c.lengths[1]), &tangent);
    // Segment 1 joins control points 2 and 3, here (4, 0, 1) and (7, 2, 5), so the tangent is the
    // whole chord (3, 2, 4) at both values of t.
    ExpectNear(tangent, Vec3_Sub(c.points[3], c.points[2]), 1e-5f, "a straight segment's chord");
  }
}

TEST_F(SplineEntityTest, DistancesAreClampedToBothEndsAndAFlatSegmentSitsAtItsStart) {
  SplineEntity* s = Load(Bent({}));
  Vec3 p;
  Spline_PointAtDistance(&s->curve, -5.0f, &p);
  ExpectNear(p, Vec3{0, 0, 0}, 1e-5f, "before the start");
  Spline_PointAtDistance(&s->curve, 1e6f, &p);
  ExpectNear(p, Vec3{14, 1, 10}, 1e-4f, "past the end");

  EngineClassWriterSpline flat;
  // Points 1 and 2 coincide, so segment 1 starts and ends at (3, 0, 0).
  flat.points = {0, 0, 0, 3, 0, 0, 3, 0, 0, 6, 0, 0};
  SplineEntity* f = Load(flat, 7001);
  Spline_PointAtDistance(&f->curve, f->curve.lengths[2], &p);
  ExpectNear(p, Vec3{3, 0, 0}, 1e-4f, "a segment of no length evaluates at t = 0");
}

TEST_F(SplineEntityTest, AZeroLengthSplineIsSampledByParameterWhenAnOrientationIsAsked) {
  EngineClassWriterSpline w;
  w.points = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  const float r = std::sqrt(0.5f);
  // Two identity keys, then two of 90 degrees about y. The keys get no extra entries at the ends,
  // so there are 4 of them against 6 control points.
  w.orientations = {0, 0, 0, 1, 0, 0, 0, 1, 0, r, 0, r, 0, r, 0, r};
  SplineEntity* s = Load(w);
  ASSERT_EQ(s->curve.controlPointCount, 6u);
  ASSERT_EQ(s->curve.keys.count, 4u);
  Vec3 p;
  Quat q;
  // With no distance to divide, the fraction is spread over the three segments: 0.5 * 3 = 1.5,
  // which is segment 1 at t = 0.5, halfway between keys 1 and 2.
  s->SampleAtFraction(0.5f, &p, &q);
  Quat expect;
  Quat_Slerp(&expect, s->curve.keys[1], s->curve.keys[2], 0.5f);
  EXPECT_NEAR(q.y, expect.y, 1e-5f) << "segment 1 at t = 0.5";
  EXPECT_NEAR(q.w, expect.w, 1e-5f);
  s->SampleAtFraction(0.5f, &p, nullptr);
  ExpectNear(p, Vec3{1, 2, 3}, 1e-5f, "the start point");
}

TEST_F(SplineEntityTest, TooFewPointsAnswerThePositionAndAZeroTangent) {
  EngineClassWriterSpline w;
  w.node.position[0] = 5.0f;
  w.points = {};
  SplineEntity* s = Load(w);
  // Both start at 9 so that an output left unwritten fails the checks below.
  Vec3 p{9, 9, 9}, t{9, 9, 9};
  Quat q;
  s->SampleAtFraction(0.5f, &p, &q);
  ExpectNear(p, Vec3{5, 0, 0}, 0.0f, "no segment: the spline's position");
  Spline_TangentAtDistance(&s->curve, 1.0f, &t);
  ExpectNear(t, Vec3{0, 0, 0}, 0.0f, "and no direction");
}

TEST_F(SplineEntityTest, EventsKeepTheirScriptFromVersion7AndRunIt) {
  EngineClassWriterSpline w = Bent({});
  w.startNode = 11;
  w.endNode = 12;
  w.events = {{1.0f, 1, 1}, {2.0f, 0xFFFF, 0}, {3.0f, 40, 0}};
  for (uint32_t version : {5u, 6u, 7u}) {
    w.version = version;
    SplineEntity* s = Load(w, 7100 + version);
    ASSERT_EQ(s->eventCount, 3u);
    EXPECT_EQ(s->endNode, 12u);
    // The script index is read from version 7 on and the event flags from version 6 on, so version
    // 5 gives neither and version 6 the flags alone.
    EXPECT_EQ(s->events[0].script, version >= 7 ? 1 : 0xFFFF) << version;
    EXPECT_EQ(s->events[0].eventFlags, version >= 6 ? 1u : 0u) << version;
  }
  w.version = 7;
  SplineEntity* s = Load(w, 7200);
  const std::vector<uint8_t> saved = Saved(s);
  EXPECT_EQ(saved.size() % 4, 0u) << "padded to a multiple of 4";
  EXPECT_EQ(saved, EngineClassWriter_Spline(w));
  Spline_RunEventScript(s, 0);
  EXPECT_EQ(Keys(7200), std::vector<uint16_t>{1});
  for (uint32_t none : {1u, 2u, 3u}) Spline_RunEventScript(s, none);
  EXPECT_TRUE(Keys(7200).empty()) << "no script, a script past the table, an event past the list";

  w.version = 3;
  SplineEntity* old = Load(w, 7201);
  // Version 3 yields no events although the writer was given three, while the points still load.
  EXPECT_EQ(old->eventCount, 0u);
  EXPECT_EQ(old->curve.controlPointCount, 7u);
}
