// The staged impact shot: stage keys and inheritance, the stages found on
// the path, the side, the windows, the stage change and the vignette.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "game/cameras/bulletcam/bullet_cam_clear_arc.h"
#include "game/cameras/bulletcam/staged_impact_shot.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "network/base/net_game.h"

namespace staged_impact_shot_test {

using Set = BulletCamTestSet;

// Ignores the message and returns true. It exists because NetGame_Begin takes a route.
bool StagedRoute(NetMessage*) { return true; }

// Fixture with a running net game and a local director. It owns the actors made through Body,
// while the director is reached through d and belongs to the director module.
class StagedShotTest : public ::testing::Test {
 protected:
  // The net game is begun before the director is created, and TearDown ends it after the director
  // is destroyed. A failed ASSERT here still leads to TearDown.
  void SetUp() override {
    ActorSets_Init();
    ASSERT_TRUE(NetGame_Begin(&StagedRoute));
    BulletCamDirector_CreateLocal();
    d = BulletCamDirector_Local();
  }
  // The director goes first, while the actors still exist, and the actors go before the net game
  // ends. The last line undoes the fixed step one of the tests sets, so it can't leak into later
  // tests.
  void TearDown() override {
    BulletCamDirector_DestroyLocal();
    BulletCamClearArc_Clear();
    for (Actor* a : bodies) delete a;
    NetGame_End();
    Time_SetFixedStep(0.0f);
  }
  // Every event lies on the z axis, so the distance between two events is the difference of their
  // z values.
  static BulletPathEvent Point(uint32_t kind, float z, uint32_t guid = 0, uint32_t extra = 0) {
    return BulletCamTest_Point(kind, Vec3{0, 0, z}, guid, extra);
  }
  // Makes an actor for a guid that path events name; TearDown deletes it.
  void Body(uint32_t guid) { bodies.push_back(new Actor(guid)); }
  std::vector<Actor*> bodies;
  BulletCamDirector* d = nullptr;
};

TEST_F(StagedShotTest, OnlyFirstStageKeysGiveStagesThatHoldItsFinalValues) {
  Set b;
  b.F(StagedShot_StageKey(1, "Camera.Angle.Initial"), 10.0f).F(StagedShot_StageKey(1, "Camera.Angle.Final"), 20.0f);
  b.F(StagedShot_StageKey(1, "Camera.Offset.Final"), 3.0f).F(StagedShot_StageKey(1, "TimeScale.PreHit"), 0.25f);
  b.F(StagedShot_StageKey(1, "Duration"), 2.0f).F(StagedShot_StageKey(1, "Duration.ImpactTime"), 0.5f);
  b.F(NameHash_Compute("Duration.ImpactTime"), 9.0f);
  StagedImpactShot s;
  StagedImpactShot_Load(&s, &b.set);
  EXPECT_EQ(s.impactTime, 9.0f) << "the unprefixed keys are read too";
  EXPECT_FALSE(s.stages[0].inheritCamera);
  // Later stages start where stage 1 ends: its angle runs from 10 to 20 degrees, so theirs is 20
  // at both ends. Timing is inherited as it stands, and the stage's impact time stays 0.5 although
  // the unprefixed key set the shot's own to 9.
  for (uint32_t k = 1; k < 4; ++k) {
    EXPECT_FLOAT_EQ(s.stages[k].angleInitial, 20.0f * kShotDegreesToRadians) << k;
    EXPECT_FLOAT_EQ(s.stages[k].angleFinal, 20.0f * kShotDegreesToRadians);
    EXPECT_EQ(s.stages[k].offsetInitial, 3.0f);
    EXPECT_EQ(s.stages[k].timeScalePreHit, 0.25f);
    EXPECT_EQ(s.stages[k].duration, 2.0f);
    EXPECT_EQ(s.stages[k].impactTime, 0.5f);
  }
  // A stage 2 that inherits no camera and has no camera keys of its own.
  b.B(StagedShot_StageKey(2, "InheritCamera"), false);
  // A fresh shot, so nothing from the first load can pass for a default.
  StagedImpactShot t;
  StagedImpactShot_Load(&t, &b.set);
  EXPECT_EQ(t.stages[1].angleInitial, 0.0f);
  EXPECT_EQ(t.stages[1].offsetFinal, 0.0f);
  EXPECT_FLOAT_EQ(t.stages[1].fovInitial, 46.7f * kShotDegreesToRadians);
  EXPECT_TRUE(t.stages[1].lookAtBullet && t.stages[1].trackBullet);
  EXPECT_EQ(t.stages[2].angleInitial, 0.0f) << "stage 3 holds stage 2's camera";
}

TEST_F(StagedShotTest, StagesStartAtTheTargetAndTakeTheSideAndWindows) {
  for (uint32_t g : {8001u, 8002u, 8003u}) Body(g);
  std::vector<BulletPathEvent> p = {Point(kBulletPathMuzzle, 0), Point(kBulletPathEntityEntry, 20, 8001),
                                    Point(kBulletPathEntityEntry, 40, 8002, kBulletPathTargetBit),
                                    Point(kBulletPathEntityEntry, 45, 8003)};
  StagedImpactShot s;
  s.director = d;
  for (StagedShotStage& st : s.stages) st.duration = 1.0f;
  s.stages[0].angleInitial = 0.0f;
  s.stages[0].angleFinal = -0.5f;
  s.stages[1].angleInitial = 0.2f;
  s.pathStart = -5.0f;
  s.pathEnd = 5.0f;
  // The last argument is the index of the last event and is included: entry 3 becomes the second
  // stage. Prepare writes its results into the shot, flipping the sign of the angles in place.
  ASSERT_TRUE(StagedImpactShot_Prepare(&s, p.data(), 0, 3));
  ASSERT_EQ(s.stageCount, 2u) << "the entry before the target is skipped";
  EXPECT_EQ(s.state[0].entry, 2u);
  EXPECT_EQ(s.state[1].entry, 3u);
  EXPECT_EQ(s.duration, 2.0f);
  EXPECT_EQ(s.state[1].startTime, 1.0f);
  EXPECT_EQ(s.stages[0].angleFinal, 0.5f) << "the director's side is not mirrored";
  EXPECT_EQ(s.stages[1].angleInitial, -0.2f);
  // Entries 5 apart with a window of 10: the first window ends halfway.
  EXPECT_FLOAT_EQ(s.state[0].windowEnd, 2.5f);
  // Windows are measured from each stage's own entry. The entries at 40 and 45 share the gap, so
  // the first window ends at 40 + 2.5 and the second starts at 45 - 2.5, both 42.5. The last one
  // keeps the full pathEnd of 5.
  EXPECT_FLOAT_EQ(s.state[1].windowStart, -2.5f);
  EXPECT_FLOAT_EQ(s.state[1].windowEnd, 5.0f);
  // No window before the entry, or none at all: the shot cannot play.
  s.pathStart = s.pathEnd = 0.0f;
  EXPECT_FALSE(StagedImpactShot_Prepare(&s, p.data(), 0, 3));
  for (BulletPathEvent& e : p) BulletPathEvent_Destroy(&e);
}

TEST_F(StagedShotTest, TheStageChangesInsideTheStepAndTheVignetteFadesOverASecond) {
  // An eighth of a second is exact in binary, so eight fades add up to exactly one second and the
  // final comparison with 0 can be exact.
  ASSERT_TRUE(Time_SetFixedStep(0.125f));
  Time_Init();
  Time_SetScale(1.0f);
  Time_EndFrame();
  StagedImpactShot s;
  s.director = d;
  s.stageCount = 2;
  s.duration = 4.0f;
  s.stages[0].duration = 1.0f;
  s.stages[1].duration = 3.0f;
  s.stages[1].impactTime = 1.0f;
  s.stages[1].timeScalePreHit = 0.3f;
  s.stages[0].timeScalePostExit = 0.9f;
  s.state[1].startTime = 1.0f;
  s.elapsed = 0.9f;
  EXPECT_EQ(s.TimeScale(), 0.9f);
  float step = 0.2f;
  // 0.9 + 0.2 = 1.1 passes the second stage's start at 1.0. Its impact lies at 1.0 + 1.0 = 2.0 in
  // shot time, still ahead, hence the pre-hit scale.
  EXPECT_TRUE(s.Update(&step));
  EXPECT_EQ(s.currentStage, 1u);
  EXPECT_EQ(s.TimeScale(), 0.3f) << "the new stage's pre-hit scale";
  EXPECT_FLOAT_EQ(s.impactTime, 2.0f) << "the stage's times in shot time";
  EXPECT_FLOAT_EQ(s.xrayFade, 0.875f) << "one frame of real time";
  // The shot's step is zero here, yet the fade goes on, because it runs on the clock's frame time:
  // 0.875 - 6 * 0.125 = 0.125.
  for (int i = 0; i < 6; ++i) {
    step = 0.0f;
    s.Update(&step);
  }
  EXPECT_FLOAT_EQ(s.xrayFade, 0.125f);
  step = 0.0f;
  s.Update(&step);
  EXPECT_EQ(s.xrayFade, 0.0f) << "gone after one second";
  Vec3 a, b;
  Matrix3 frame;
  // Starts at 1 so that the 0 checked below must come from the call.
  float strength = 1.0f;
  s.GetXRayView(&a, &b, &frame, &strength);
  EXPECT_EQ(strength, 0.0f);
}

}  // namespace staged_impact_shot_test

// ---- the ride beyond the entry, in a written world


namespace staged_impact_shot_test {

// A square wall of half size 1 across the bullet's line (both faces) at z,
// centred on x.
void StagedWorld(float x, float z) {
  PhenWriterLevel level;
  for (int side = 0; side < 2; ++side) {
    // Each face gets its own four vertices, so the second face's indices start at 4.
    const uint32_t v = uint32_t(level.vertices.size());
    level.vertices.push_back(Vec3{x - 1, 1, z});
    level.vertices.push_back(Vec3{x + 1, 1, z});
    level.vertices.push_back(Vec3{x + 1, -1, z});
    level.vertices.push_back(Vec3{x - 1, -1, z});
    PhenWriterRecord r;
    // The second face lists the same corners in reverse order, which turns it the other way.
    if (side == 0) r.a = v, r.b = v + 1, r.c = v + 2, r.d = v + 3;
    else r.a = v, r.b = v + 3, r.c = v + 2, r.d = v + 1;
    level.records.push_back(r);
  }
  // ASSERT_TRUE needs a function returning void, and a failure leaves just this function; the
  // calling test carries on.
  ASSERT_TRUE(BulletCamTest_LoadWorld(level));
}

TEST_F(StagedShotTest, ARideBlockedBeyondTheEntryOrbitsInstead) {
  // The camera rides 3 units beside the bullet (a quarter turn) from 5
  // before the target's entry at 40 to 5 beyond it; the path ends at 60.
  Body(8002);
  std::vector<BulletPathEvent> p = {Point(kBulletPathMuzzle, 0),
                                    Point(kBulletPathEntityEntry, 40, 8002, kBulletPathTargetBit),
                                    Point(kBulletPathSurfaceHit, 60)};
  // The ride ends at 45. A wall at 47 lies beyond it and tracking stays on; one at 43 stands
  // between the entry and that end, so tracking is switched off.
  struct Row {
    float wallZ;
    bool tracks;
  } rows[] = {{47.0f, true}, {43.0f, false}};
  for (const Row& row : rows) {
    // Centred on x = -3, the wall spans -4 to -2: it crosses the camera's ride and leaves the
    // bullet's line at x = 0 open.
    StagedWorld(-3.0f, row.wallZ);
    // Prepare may clear trackBullet in the shot itself, so each row needs a new one.
    StagedImpactShot s;
    s.director = d;
    s.stages[0].duration = 1.0f;
    s.stages[0].impactTime = 0.5f;
    s.stages[0].angleInitial = s.stages[0].angleFinal = 1.5707964f;
    s.stages[0].offsetInitial = s.stages[0].offsetFinal = 3.0f;
    s.stages[0].trackBullet = 1;
    s.pathStart = -5.0f;
    s.pathEnd = 5.0f;
    StagedImpactShot_Prepare(&s, p.data(), 0, 2);
    EXPECT_EQ(s.stages[0].trackBullet != 0, row.tracks) << "a wall at " << row.wallZ;
  }
  // The loaded world is global and TearDown doesn't free it, so it is released here before other
  // tests run.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  for (BulletPathEvent& e : p) BulletPathEvent_Destroy(&e);
}

}  // namespace staged_impact_shot_test
