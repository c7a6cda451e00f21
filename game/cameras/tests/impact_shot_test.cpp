// The impact shots' timeline over a director whose path runs from the
// muzzle into the target at 40 and out of it at 41, and the clear-arc
// search in open space.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/time/random.h"
#include "game/cameras/bulletcam/bullet_cam_clear_arc.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/impact_shot.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/flow/levels/delayed_messages.h"
#include "network/base/net_game.h"

namespace impact_shot_test {

// The smallest concrete shot: the camera stays at the origin, looks along +z and has an identity
// basis, so the timeline results depend on the times and distances alone.
class TestImpact : public ImpactShot {
 public:
  uint32_t TypeHash() const override { return 0x5eed0301u; }
  void ComputeCamera(Vec3* bp, Vec3* bd, Vec3* cp, Matrix3* basis) override {
    *bp = *cp = Vec3{0, 0, 0};
    *bd = Vec3{0, 0, 1};
    *basis = Matrix3_Identity();
  }
};

// Ignores the message and reports success, so NetGame_Begin has a route without anything being
// sent.
bool ImpactRoute(NetMessage*) { return true; }

class ImpactShotTest : public ::testing::Test {
 protected:
  // The director is created last, after the sets, the net game and the message queue exist. If the
  // assertion fails, the test body is skipped but TearDown still runs, with d left null.
  void SetUp() override {
    ActorSets_Init();
    ASSERT_TRUE(NetGame_Begin(&ImpactRoute));
    DelayedMessages_Reset();
    BulletCamDirector_CreateLocal();
    d = BulletCamDirector_Local();
  }
  // Undoes SetUp in reverse: the director goes first, while the message queue and net game are
  // still there.
  void TearDown() override {
    BulletCamDirector_DestroyLocal();
    DelayedMessages_Clear();
    NetGame_End();
  }
  // Points lie on the z axis, so z alone is the distance along the path and a difference of two z
  // values is a passage length.
  static BulletPathEvent Point(uint32_t kind, float z, uint32_t guid = 0, uint32_t extra = 0) {
    return BulletCamTest_Point(kind, Vec3{0, 0, z}, guid, extra);
  }
  // The path into the target (and out of it with exit set); the first
  // segment built and the target's wounds in place.
  void Path(bool exit = true) {
    std::vector<BulletPathEvent> p = {Point(kBulletPathMuzzle, 0),
                                      Point(kBulletPathEntityEntry, 40, 7200, kBulletPathTargetBit)};
    if (exit) p.push_back(Point(kBulletPathEntityExit, 41, 7200));
    BulletCamDirector_SetPath(d, p.data(), uint32_t(p.size()));
    // The events need their own destroy call, which the vector would not make. The director is
    // used after this, so the path it works with must not depend on these events.
    for (BulletPathEvent& e : p) BulletPathEvent_Destroy(&e);
    // A failed assertion returns from this helper only; the target is then not set although the
    // calling test goes on.
    ASSERT_TRUE(BulletCamDirector_BuildSegment(d));
    BulletCamDirector_SetTarget(d, 7200);
  }
  // A shot of the director with the timeline's fields.
  TestImpact Shot(float impact, float exitTime, float pathStart, float pathEnd, float duration = 4.0f) {
    // The shot only borrows the fixture's director. Start and then ComputeTimeline still have to
    // be called before its derived times mean anything.
    TestImpact s;
    s.director = d;
    s.impactTime = impact;
    s.exitTime = exitTime;
    s.pathStart = pathStart;
    s.pathEnd = pathEnd;
    s.duration = duration;
    return s;
  }
  BulletCamDirector* d = nullptr;
};

// Rejects infinities as well as NaN, since a division by a zero span can give either.
static bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(ImpactShotTest, TimesAreLinearInTheDistanceFromTheHitPoint) {
  Path();
  ASSERT_EQ(d->woundCount, 2u);
  TestImpact s = Shot(1.0f, 2.0f, -1.0f, 3.0f);
  s.useVignette = 1;
  d->organCount = 2;
  // With the hit at 40 and time 1, and the exit at 41 and time 2, an organ at 40.25 is a quarter
  // of the way through: 1 + 0.25 * (2 - 1) = 1.25. The one at 40.75 gives 1.75.
  d->organs[0].position = Vec3{0.5f, 0, 40.25f};
  d->organs[1].position = Vec3{0.5f, 0, 40.75f};
  ImpactShot_Start(&s);
  ImpactShot_ComputeTimeline(&s);
  EXPECT_FLOAT_EQ(s.exitDistance, 1.0f);
  EXPECT_FLOAT_EQ(s.woundTimes[0], 1.0f);
  EXPECT_FLOAT_EQ(s.woundTimes[1], 2.0f) << "the exit wound at the exit time";
  EXPECT_FLOAT_EQ(s.organTimes[0], 1.25f);
  EXPECT_FLOAT_EQ(s.organTimes[1], 1.75f);
  // The line shifted by the organs' mean offset; its points at the hit and
  // at the exit.
  EXPECT_FLOAT_EQ(s.trackStart.x, 0.5f);
  // On the path span from -1 to 3, impact time 1 is halfway and exit time 2 is three quarters
  // along, which puts the two track points 1 apart.
  EXPECT_FLOAT_EQ(s.trackOrigin.z, 40.0f);
  EXPECT_FLOAT_EQ(s.trackExit.z, 41.0f);
  // Recomputing replaces the earlier results, so the exit wound goes from 2.0 to 2.5.
  s.timelineOffset = 0.5f;
  ImpactShot_ComputeTimeline(&s);
  EXPECT_FLOAT_EQ(s.woundTimes[1], 2.5f) << "the offset moves every projected time";
}

TEST_F(ImpactShotTest, SpansOfZeroGiveTheStartAndTheImpactTimeNeverNaN) {
  Path(false);  // no exit point: no passage to measure by
  TestImpact s = Shot(1.5f, 3.0f, 0.0f, 0.0f);
  // The copy keeps the wound's other fields valid. Moved to 40.5, it has a distance from the hit
  // but no passage length to divide by, so it must fall back to the impact time.
  d->wounds[1] = d->wounds[0];
  d->wounds[1].position = Vec3{0, 0, 40.5f};
  d->woundCount = 2;
  ImpactShot_Start(&s);
  EXPECT_EQ(s.exitTime, 1.5f) << "no exit: exitTime collapses to impactTime";
  ImpactShot_ComputeTimeline(&s);
  EXPECT_EQ(s.woundTimes[1], 1.5f);
  EXPECT_TRUE(Finite(s.trackOrigin));
  EXPECT_TRUE(Finite(s.trackExit));
  EXPECT_FLOAT_EQ(s.trackOrigin.z, 40.0f) << "pathStart == pathEnd: the start point";
  EXPECT_FLOAT_EQ(s.trackExit.z, 40.0f);
}

TEST_F(ImpactShotTest, AShotShorterThanTheImpactTimeStillHitsAndEventsFireInOneStep) {
  Path();
  TestImpact s = Shot(1.0f, 2.0f, -1.0f, 3.0f, 0.5f);
  ImpactShot_Start(&s);
  ImpactShot_ComputeTimeline(&s);
  // 0.75 is past the duration of 0.5 but short of the impact time of 1.0, so only the end of the
  // shot can apply the hit.
  float step = 0.75f;
  EXPECT_FALSE(s.Update(&step));
  EXPECT_TRUE(s.impactDone) << "applied in the update that ends the shot";
  EXPECT_EQ(d->segmentCounter, 1u);
  // A step over the hit, the pass and both wounds does them all at once.
  Path();
  TestImpact t = Shot(1.0f, 2.0f, -1.0f, 3.0f);
  ImpactShot_Start(&t);
  ImpactShot_ComputeTimeline(&t);
  step = 0.5f;
  EXPECT_TRUE(t.Update(&step));
  EXPECT_FALSE(t.impactDone);
  EXPECT_EQ(t.nextWound, 0u);
  // The shot has now run 2.5 in total: past the impact at 1 and the exit at 2, yet under the
  // duration of 4, so Update still returns true.
  step = 2.0f;
  EXPECT_TRUE(t.Update(&step));
  EXPECT_TRUE(t.impactDone);
  EXPECT_EQ(t.nextWound, 2u);
  EXPECT_EQ(t.nextOrgan, 0u) << "no organs: nothing to damage";
}

TEST_F(ImpactShotTest, ExitTimeIsRaisedAndThePostHitScaleIsTheLastShotsOnly) {
  TestImpact a, b;
  a.director = b.director = d;
  ImpactShot_Load(&a, nullptr);
  a.impactTime = 2.0f;
  a.exitTime = 1.0f;
  // The first load comes before the times are assigned, so it cannot overwrite them. This one
  // finds an exit time of 1.0 before the impact at 2.0 and raises it.
  ImpactShot_Load(&a, nullptr);
  EXPECT_EQ(a.exitTime, 2.0f);
  for (TestImpact* s : {&a, &b}) {
    s->timeScale = 0.1f;
    s->postHitTimeScale = 0.5f;
    s->impactDone = 1;
  }
  // Links are given as previous, then next. Having a next shot is what keeps a at 0.1 although its
  // hit is done.
  a.Link(nullptr, &b);
  b.Link(&a, nullptr);
  EXPECT_EQ(a.TimeScale(), 0.1f);
  EXPECT_EQ(b.TimeScale(), 0.5f);
  b.impactDone = 0;
  EXPECT_EQ(b.TimeScale(), 0.1f) << "before the hit";
}

// ---- clear arcs

class ClearArcTest : public ::testing::Test {
 protected:
  // The arc lists and the chosen side are shared state that would otherwise carry over into the
  // next test.
  void TearDown() override { BulletCamClearArc_Clear(); }
};

TEST_F(ClearArcTest, ASweepSamplesEveryStepAndItsEnd) {
  float samples[8];
  // The sign gives only the direction; samples are magnitudes. Steps of 0.05 give 0, 0.05 and
  // 0.10, and the end at 0.12 is added although it is less than a step away.
  const uint32_t n = BulletCamClearArc_Samples(-0.12f, samples, 8);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(samples[0], 0.0f);
  EXPECT_FLOAT_EQ(samples[1], 0.05f);
  EXPECT_FLOAT_EQ(samples[2], 0.10f);
  EXPECT_FLOAT_EQ(samples[3], 0.12f);
  EXPECT_EQ(BulletCamClearArc_Samples(0.0f, samples, 8), 1u);
  EXPECT_EQ(BulletCamClearArc_Samples(1e30f, samples, 8), 8u) << "bounded by the caller's room";
}

TEST_F(ClearArcTest, OpenSpaceGivesOneArcASideAndATieIsTheGenerators) {
  EXPECT_EQ(BulletCamClearArc_Widest(), nullptr) << "no side chosen";
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    BulletCamClearArc_Clear();
    Random_Seed(seed, 11u);
    // Stepping a copy predicts the draw without advancing the global generator. The reseed below
    // then starts the probe from the same state, and bit 1 of the draw decides the side.
    Random copy = *Random_Global();
    const bool negative = (Random_Step(&copy) & 2u) != 0;
    Random_Seed(seed, 11u);
    BulletCamClearArc_Probe(Vec3{0, 0, 0}, Vec3{0, 0, -1}, -0.12f, 3.0f, 6.0f, 999, true, true);
    for (bool positive : {true, false}) {
      const BulletCamClearArcList& side = BulletCamClearArc_Side(positive);
      ASSERT_EQ(side.count, 1u);
      EXPECT_EQ(side.arcs[0].startAngle, 0.0f);
      EXPECT_FLOAT_EQ(side.arcs[0].endAngle, 0.12f);
      EXPECT_EQ(side.arcs[0].startDistance, 3.0f);
      EXPECT_FLOAT_EQ(side.arcs[0].endDistance, 6.0f);
      EXPECT_EQ(side.arcs[0].sampleCount, 5u);
    }
    // Both arcs are equally wide, so the draw decides. The comparison is by address: the result
    // points into the side's own list.
    EXPECT_EQ(BulletCamClearArc_Widest(), &BulletCamClearArc_Side(!negative).arcs[0]) << seed;
  }
  BulletCamClearArc_Clear();
  BulletCamClearArc_PickSide();
  EXPECT_EQ(BulletCamClearArc_Widest(), nullptr) << "both lists empty";
}

}  // namespace impact_shot_test
