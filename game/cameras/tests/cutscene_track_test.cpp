// The cutscene transform track: holds, straight and curved neighbours,
// looping time, blending into the next track, a single key, eased speed
// and arc lengths.
#include <gtest/gtest.h>

#include <cmath>

#include "game/cameras/cutscene/transform_track.h"

namespace {

// Builds small tracks from literal keys and compares positions, speeds, rotations and lengths with
// values worked out by hand or by fine sampling. Make turns a list of these keys into a finished
// track, At reads a position from it, and DistanceAt turns a time into path length through the
// track's arc table. The tests share no state: each track is a local value, complete once Make has
// returned.
struct Key {
  Vec3 p;
  float time;
  int32_t segment = 0;
  float hold = 0.0f;
};

CutsceneTransformTrack Make(std::initializer_list<Key> keys, uint8_t flags) {
  CutsceneTransformTrack t;
  CutsceneTransformTrack_SetKeys(&t, uint32_t(keys.size()));
  t.flags = flags;
  uint32_t i = 0;
  for (const Key& k : keys) {
    // With several keys the points are shifted by one, because slot 0 holds an outer point that
    // shapes the start of the curve; key 0 goes to points[1]. A single key has one point and no
    // outer ones. Times, flags and holds are not shifted.
    t.points[keys.size() == 1 ? 0 : i + 1] = k.p;
    t.times[i] = k.time;
    t.segmentFlags[i] = k.segment;
    t.holds[i] = k.hold;
    ++i;
  }
  // Must come last: the arc lengths, samples and speeds the tests read are derived from the keys
  // and flags set above.
  CutsceneTransformTrack_Precompute(&t);
  return t;
}

Vec3 At(const CutsceneTransformTrack& t, float time, const CutsceneTransformTrack* next = nullptr) {
  Vec3 p;
  CutsceneTransformTrack_GetPosition(&t, time, &p, next);
  return p;
}

// Path length run at a time (the fraction as positions use it).
float DistanceAt(const CutsceneTransformTrack& t, float time) {
  int32_t s;
  float u;
  // Passing kTrackArcLength gives u as a fraction of the segment's length, which fits the linear
  // step between two arc entries. With 0, as in the arc length test, u is the curve parameter for
  // EvaluateSegment.
  CutsceneTransformTrack_FindSegment(&t, time, kTrackArcLength, &s, &u);
  return t.arc[uint32_t(s)] + (t.arc[uint32_t(s) + 1] - t.arc[uint32_t(s)]) * u;
}

TEST(CutsceneTrackTest, HoldKeepsTheFirstKeyThenMovesAtTheRemainingSpan) {
  for (int32_t segment : {0, kSegmentStraight}) {
    const CutsceneTransformTrack t = Make({{{0, 0, 0}, 0.0f, segment, 1.0f}, {{10, 0, 0}, 2.0f}}, 0);
    EXPECT_FLOAT_EQ(At(t, 0.5f).x, 0.0f);
    EXPECT_FLOAT_EQ(At(t, 1.0f).x, 0.0f);
    // The hold uses up the first of the two seconds, so the 10 units are covered in the one left:
    // 5 at 1.5 s, at a speed of 10.
    EXPECT_NEAR(At(t, 1.5f).x, 5.0f, 1e-4f) << segment;
    EXPECT_FLOAT_EQ(At(t, 2.0f).x, 10.0f);
    EXPECT_FLOAT_EQ(CutsceneTransformTrack_GetSpeed(&t, 0.5f), 0.0f);
    EXPECT_NEAR(CutsceneTransformTrack_GetSpeed(&t, 1.5f), 10.0f, 1e-3f);
    EXPECT_FLOAT_EQ(CutsceneTransformTrack_GetSpeed(&t, 2.0f), 0.0f);  // on the last key
  }
}

TEST(CutsceneTrackTest, CurveNextToAStraightSegmentLeavesAlongTheLine) {
  const CutsceneTransformTrack t =
      Make({{{0, 0, 0}, 0.0f, kSegmentStraight}, {{10, 0, 0}, 1.0f}, {{15, 0, 10}, 2.0f}, {{15, 0, 20}, 3.0f}}, 0);
  const Vec3 a = CutsceneTransformTrack_EvaluateSegment(&t, 1, 0.0f);
  // A tiny step of the curve parameter stands in for the tangent at the joint.
  const Vec3 b = CutsceneTransformTrack_EvaluateSegment(&t, 1, 1e-3f);
  Vec3 d = Vec3_Sub(b, a);
  Vec3_Normalize(&d);
  // Without the bent outer point the curve would leave towards (15, 0, 10).
  EXPECT_NEAR(d.x, 1.0f, 1e-3f);
  EXPECT_NEAR(d.z, 0.0f, 0.01f);
  EXPECT_FLOAT_EQ(a.x, 10.0f);
}

TEST(CutsceneTrackTest, LoopingTimeWrapsOverTheSpan) {
  const CutsceneTransformTrack t = Make({{{0, 0, 0}, 2.0f, kSegmentStraight}, {{8, 0, 0}, 6.0f}}, kTrackLoop);
  // The span is 6 - 2 = 4 s; 11 is 9 past the first key, and 9 modulo 4 leaves 1, so the time is 2
  // + 1 = 3.
  EXPECT_FLOAT_EQ(CutsceneTransformTrack_WrapTime(&t, 2.0f + 9.0f), 3.0f);
  EXPECT_FLOAT_EQ(At(t, 11.0f).x, At(t, 3.0f).x);
  // A time before the first key is clamped to it, not wrapped, which would give 4.
  EXPECT_FLOAT_EQ(CutsceneTransformTrack_WrapTime(&t, 0.0f), 2.0f);
  const CutsceneTransformTrack once = Make({{{0, 0, 0}, 2.0f, kSegmentStraight}, {{8, 0, 0}, 6.0f}}, 0);
  EXPECT_FLOAT_EQ(CutsceneTransformTrack_WrapTime(&once, 11.0f), 6.0f);
}

TEST(CutsceneTrackTest, BlendsIntoTheNextTrackAfterItsEnd) {
  const CutsceneTransformTrack a = Make({{{0, 0, 0}, 0.0f, kSegmentStraight}, {{10, 0, 0}, 1.0f}}, kTrackBlendToNext);
  const CutsceneTransformTrack b = Make({{{20, 0, 0}, 3.0f, kSegmentStraight}, {{30, 0, 0}, 4.0f}}, 0);
  EXPECT_NEAR(At(a, 2.0f, &b).x, 15.0f, 1e-4f);  // halfway, 1 s past the end
  // The blend aims at the next track's first key: at 3.5 s that track has itself moved on to 25,
  // yet the result stays at 20.
  EXPECT_NEAR(At(a, 3.5f, &b).x, 20.0f, 1e-4f);  // the weight stops at 1
  EXPECT_NEAR(At(a, 0.5f, &b).x, 5.0f, 1e-4f);   // before the end: no blend
  const CutsceneTransformTrack plain = Make({{{0, 0, 0}, 0.0f, kSegmentStraight}, {{10, 0, 0}, 1.0f}}, 0);
  EXPECT_NEAR(At(plain, 2.0f, &b).x, 10.0f, 1e-4f);
}

TEST(CutsceneTrackTest, SingleKeyKeepsItsPointAndRotation) {
  CutsceneTransformTrack t = Make({{{3, 4, 5}, 1.0f}}, kTrackKeyRotation);
  // One radian about y, as the quaternion holds the sine and cosine of half the angle.
  t.rotations[0] = Quat{0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f)};
  ASSERT_EQ(t.points.size(), 1u);
  EXPECT_EQ(t.times.size(), 1u);
  EXPECT_EQ(t.holds.size(), 1u);
  EXPECT_EQ(t.rotations.size(), 1u);
  for (float time : {0.0f, 1.0f, 7.0f}) {
    const Vec3 p = At(t, time);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 5.0f);
    EXPECT_FLOAT_EQ(CutsceneTransformTrack_GetSpeed(&t, time), 0.0f);
  }
  Matrix3 m;
  CutsceneTransformTrack_GetRotation(&t, 2.0f, &m, nullptr);
  Matrix3 want;
  Quat_ToMatrix3(t.rotations[0], &want);
  EXPECT_TRUE(Matrix3_NearlyEqual(m, want));
}

TEST(CutsceneTrackTest, EasedSpeedIsTheDerivativeOfTheDistance) {
  const CutsceneTransformTrack t =
      Make({{{0, 0, 0}, 0.0f}, {{4, 0, 3}, 1.0f}, {{10, 0, 3}, 3.0f, 0, 0.5f}, {{12, 0, 9}, 4.0f}}, kTrackEased);
  ASSERT_EQ(t.speeds.size(), 4u);
  const float h = 1e-3f;
  // These times keep clear of the keys and of the hold's end at 3.5 s, where the speed may jump
  // and a central difference would mix both sides.
  for (float time : {0.2f, 0.7f, 1.4f, 2.2f, 2.9f, 3.6f}) {
    const float numeric = (DistanceAt(t, time + h) - DistanceAt(t, time - h)) / (2 * h);
    EXPECT_NEAR(CutsceneTransformTrack_GetSpeed(&t, time), numeric, 0.02f * std::fabs(numeric) + 0.05f) << time;
  }
  // The path starts and ends at the keys whatever the easing.
  EXPECT_NEAR(DistanceAt(t, 3.0f), t.arc[2], 1e-3f);
}

TEST(CutsceneTrackTest, ArcLengthsMatchFineSampling) {
  const CutsceneTransformTrack t =
      Make({{{0, 0, 0}, 0.0f}, {{5, 0, 5}, 1.0f}, {{10, -3, 0}, 2.0f}, {{16, 0, 4}, 3.0f}}, kTrackArcLength);
  float fine = 0.0f;
  for (int32_t s = 0; s < 3; ++s) {
    Vec3 prev = CutsceneTransformTrack_EvaluateSegment(&t, s, 0.0f);
    for (int i = 1; i <= 2000; ++i) {
      const Vec3 p = CutsceneTransformTrack_EvaluateSegment(&t, s, float(i) / 2000.0f);
      // The sum runs on across segments, since arc[s + 1] is the length from the start of the
      // path.
      fine += Vec3_Length(Vec3_Sub(p, prev));
      prev = p;
    }
    EXPECT_NEAR(t.arc[uint32_t(s) + 1], fine, 0.005f * fine) << s;
  }
  EXPECT_FLOAT_EQ(t.samples.back(), t.totalLength);
  // With arc-length spacing half the time of a segment covers half its length.
  int32_t s;
  float u;
  CutsceneTransformTrack_FindSegment(&t, 1.5f, 0, &s, &u);
  ASSERT_EQ(s, 1);
  const float half = (t.arc[1] + t.arc[2]) * 0.5f;
  float run = t.arc[1];
  Vec3 prev = CutsceneTransformTrack_EvaluateSegment(&t, 1, 0.0f);
  // Adds up chords as far as u, so run is the path length at 1.5 s.
  for (int i = 1; i <= 1000 && float(i) / 1000.0f <= u; ++i) {
    const Vec3 p = CutsceneTransformTrack_EvaluateSegment(&t, 1, float(i) / 1000.0f);
    run += Vec3_Length(Vec3_Sub(p, prev));
    prev = p;
  }
  EXPECT_NEAR(run, half, 0.02f * (t.arc[2] - t.arc[1]));
}

TEST(CutsceneTrackTest, PathRotationLooksAlongTheFlattenedPath) {
  const CutsceneTransformTrack t = Make({{{0, 0, 0}, 0.0f, kSegmentStraight}, {{0, -5, 10}, 1.0f}}, 0);
  Matrix3 m;
  CutsceneTransformTrack_GetRotation(&t, 0.5f, &m, nullptr);
  const Vec3 forward = Matrix3_Column(m, 2);
  EXPECT_NEAR(forward.z, 1.0f, 1e-4f);  // the climb is flattened away
  EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
  CutsceneTransformTrack pitched = Make({{{0, 0, 0}, 0.0f, kSegmentStraight}, {{0, -5, 10}, 1.0f}}, kTrackKeepPitch);
  CutsceneTransformTrack_GetRotation(&pitched, 0.5f, &m, nullptr);
  // The unflattened direction has y = -5 / sqrt(125), about -0.45.
  EXPECT_LT(Matrix3_Column(m, 2).y, -0.3f);
}

}  // namespace
