// The cutscene shot and the X-ray organ shot: their tuning, when a
// cutscene shot may run and what it sends, and the organ shot's choice of
// organs and damage times.
#include <gtest/gtest.h>

#include <vector>

#include "entity/engine_classes/presentation/cutscene_controller.h"
#include "foundation/containers/string.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/text/name_hash.h"
#include "game/cameras/bulletcam/bullet_cam_director.h"
#include "game/cameras/bulletcam/cutscene_shots.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_queries.h"
#include "game/flow/levels/delayed_messages.h"
#include "game/flow/levels/game_type.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace cutscene_shots_test {

// Runs both shot kinds against the local director and checks what they leave behind. The route
// given to NetGame_Begin copies each message into the list below, so a test can count them and
// read type, target and payload. The cutscene tests look at the controller id a shot finds and at
// that list; the organ tests look at the director's organ table and the times kept in the shot.
// List and director are global, so SetUp renews both for each test.
std::vector<NetMessage> g_cutsceneShotSent;
bool CutsceneShotRoute(NetMessage* m) {
  g_cutsceneShotSent.push_back(*m);
  return true;
}

class CutsceneShotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActorSets_Init();
    ASSERT_TRUE(NetGame_Begin(&CutsceneShotRoute));
    DelayedMessages_Reset();
    GameType_SetServer(false);
    g_cutsceneShotSent.clear();
    BulletCamDirector_CreateLocal();
    d = BulletCamDirector_Local();
  }
  void TearDown() override {
    BulletCamDirector_DestroyLocal();
    for (Actor* a : bodies) delete a;
    DelayedMessages_Clear();
    GameType_SetServer(false);
    NetGame_End();
  }
  // An X-ray shot of the director: hit at 1 s of 3, the vignette reaching
  // radius 2 by the end.
  XRayOrganShot Organ(float radius = 2.0f) {
    // With these values the vignette has 2 s (3 - 1) to reach radius 2, so it grows one unit a
    // second and a distance from the hit equals the delay in seconds. Asking for 10 organs leaves
    // distance as the limit for the short lists used here.
    XRayOrganShot s;
    s.director = d;
    s.duration = 3.0f;
    s.impactTime = 1.0f;
    s.useVignette = 1;
    s.vignetteMaxRadius = radius;
    s.organMin = s.organMax = 10;
    s.organMaxDistance = 1.0f;
    s.hitPoint = Vec3{0, 0, 40};
    return s;
  }
  std::vector<Actor*> bodies;
  BulletCamDirector* d = nullptr;
};

// The maximum is capped at 10 and the minimum at the resulting maximum: 2 and 20 give 2 and 10, 3
// and 1 give 1 and 1. A negative count acts like a very large one, so -1 as minimum ends at the
// maximum of 4 and -1 as maximum ends at 10.
TEST_F(CutsceneShotsTest, OrganCountsAreClampedAndTheImpactTuningRead) {
  struct Case {
    int32_t min, max;
    uint32_t wantMin, wantMax;
  } cases[] = {{3, 1, 1, 1}, {2, 20, 2, 10}, {-1, 4, 4, 4}, {0, -1, 0, 10}};
  for (const Case& c : cases) {
    BulletCamTestSet b;
    b.I(0xf486d62du, c.min).I(0xf486d53fu, c.max);
    XRayOrganShot s;
    XRayOrganShot_Load(&s, &b.set);
    EXPECT_EQ(s.organMin, c.wantMin) << c.min << " " << c.max;
    EXPECT_EQ(s.organMax, c.wantMax) << c.min << " " << c.max;
  }
  BulletCamTestSet b;
  b.F(NameHash_Compute("Camera.FieldOfView.Impact"), 90.0f).F(NameHash_Compute("Vignette.MaxRadius"), 0.5f);
  b.H(0x8af9f9e7u, 0x1234u);
  XRayOrganShot s;
  XRayOrganShot_Load(&s, &b.set);
  EXPECT_NEAR(s.fovImpact, 1.5707963f, 1e-5f);
  EXPECT_EQ(s.vignetteMaxRadius, 0.5f);
  EXPECT_EQ(s.impactBone, 0x1234u);
  BulletCamTestSet c;
  c.H(NameHash_Compute("CutsceneName"), NameHash_Compute("finale"));
  CutsceneShot cs;
  CutsceneShot_Load(&cs, &c.set);
  EXPECT_EQ(cs.cutsceneName, NameHash_Compute("finale"));
  EXPECT_EQ(cs.controllerId, 999u);
}

TEST_F(CutsceneShotsTest, WithoutItsControllerACutsceneShotRunsOnlyOnASharedClientAndSendsNothing) {
  CutsceneShot s;
  s.director = d;
  s.cutsceneName = NameHash_Compute("nowhere");
  s.duration = 2.0f;
  // No controller carries this name. On a client the same shot is accepted when the second
  // argument says it is shared and declined when it is the client's own.
  EXPECT_TRUE(CutsceneShot_Prepare(&s, true));
  EXPECT_FALSE(CutsceneShot_Prepare(&s, false));
  GameType_SetServer(true);
  EXPECT_FALSE(CutsceneShot_Prepare(&s, true)) << "the server has no one else's controller to rely on";
  GameType_SetServer(false);
  s.duration = 0.0f;
  EXPECT_FALSE(CutsceneShot_Prepare(&s, true));
  // Start is called although Prepare declined; with the id still at 999 there is no controller to
  // address, so nothing reaches the route.
  s.Start();
  EXPECT_TRUE(g_cutsceneShotSent.empty());
  EXPECT_EQ(s.controllerId, 999u);
}

TEST_F(CutsceneShotsTest, ACutsceneShotActivatesTheControllerOfItsCutscene) {
  CutsceneController* c = new CutsceneController(EntityGuid(950));
  ASSERT_TRUE(String_Assign(&c->cutsceneName, "finale"));
  CutsceneShot s;
  s.director = d;
  s.cutsceneName = NameHash_Compute("finale");
  s.duration = 2.0f;
  // The controller is found, but no cutscene with a camera is loaded.
  EXPECT_FALSE(CutsceneShot_Prepare(&s, true));
  // Prepare stores the id it found even when it returns false, and Start addresses its message
  // with that id.
  EXPECT_EQ(s.controllerId, 950u);
  s.Start();
  ASSERT_EQ(g_cutsceneShotSent.size(), 1u);
  EXPECT_EQ(g_cutsceneShotSent[0].type, 3u);
  EXPECT_EQ(g_cutsceneShotSent[0].target, 950u);
  EXPECT_EQ(g_cutsceneShotSent[0].payloadLength, 0u);
  delete c;
}

TEST_F(CutsceneShotsTest, OrgansAreChosenNearestFirstWithinReachAndDamagedAsTheVignetteReachesThem) {
  const XRayOrganPlacement organs[] = {{0xa1u, Vec3{0, 0.5f, 40}},
                                       {0xa2u, Vec3{0, 3.0f, 40}},  // beyond organMaxDistance
                                       {0xa3u, Vec3{0, 0, 40.25f}},
                                       {0xa4u, Vec3{0, 0, 41}}};
  d->woundCount = 2;
  XRayOrganShot s = Organ();
  s.damageLag = 0.25f;
  // Distances from the hit at z 40 are 0.5, 3, 0.25 and 1. The limit of 1 is inclusive, so the
  // last organ stays in, and sorting puts 0xa3 before 0xa1 before 0xa4. organTimes follows that
  // sorted order, not the order of the list passed in.
  XRayOrganShot_ChooseOrgans(&s, organs, 4, true);
  ASSERT_EQ(d->organCount, 3u);
  EXPECT_EQ(d->organs[0].nameHash, 0xa3u);
  EXPECT_EQ(d->organs[1].nameHash, 0xa1u);
  EXPECT_EQ(d->organs[2].nameHash, 0xa4u);
  EXPECT_EQ(d->selectingOrgans, 0);
  // impactTime + (distance + lag) / radius * (duration - impactTime)
  EXPECT_FLOAT_EQ(s.organTimes[0], 1.5f);
  // Traced for 0xa1: 1 + (0.5 + 0.25) / 2 * (3 - 1) = 1.75.
  EXPECT_FLOAT_EQ(s.organTimes[1], 1.75f);
  EXPECT_FLOAT_EQ(s.organTimes[2], 2.25f);
  // Wounds get the time of the hit itself; damageLag does not delay them.
  EXPECT_EQ(s.woundTimes[0], 1.0f);
  EXPECT_EQ(s.woundTimes[1], 1.0f);

  // No vignette radius: none chosen, the table untouched.
  d->organCount = 0;
  XRayOrganShot none = Organ(0.0f);
  XRayOrganShot_ChooseOrgans(&none, organs, 4, true);
  EXPECT_EQ(d->organCount, 0u);

  // organMin 1 of at most 1: exactly the nearest in reach.
  XRayOrganShot one = Organ();
  one.organMin = one.organMax = 1;
  XRayOrganShot_ChooseOrgans(&one, organs, 4, true);
  EXPECT_EQ(d->organCount, 1u);
}

TEST_F(CutsceneShotsTest, WithoutALiveTargetTheListedOrgansAreDamagedAtTheHit) {
  const XRayOrganPlacement organs[] = {{0xb1u, Vec3{0, 0, 40.1f}}};
  d->organCount = 2;
  d->organs[0].nameHash = 0x11u;
  d->organs[1].nameHash = 0x12u;
  XRayOrganShot s = Organ();
  // 9 lies past the shot's end at 3 s, so a time that was not replaced would show.
  s.organTimes[0] = s.organTimes[1] = 9.0f;
  XRayOrganShot_ChooseOrgans(&s, organs, 1, false);
  EXPECT_EQ(d->organCount, 2u) << "nothing is added without a target";
  EXPECT_EQ(s.organTimes[0], 1.0f);
  EXPECT_EQ(s.organTimes[1], 1.0f);
  // Start clears nothing and chooses nothing either.
  XRayOrganShot t = Organ();
  t.organTimes[0] = 9.0f;
  t.Start();
  EXPECT_EQ(d->organCount, 2u);
  EXPECT_EQ(t.organTimes[0], 1.0f);
}

TEST_F(CutsceneShotsTest, TheOrganShotsViewFieldAndVignetteFollowTheTwoSpans) {
  XRayOrganShot s = Organ();
  s.fovInitial = 1.0f;
  s.fovImpact = 0.5f;
  s.fovFinal = 0.3f;
  struct Case {
    float t, fov, strength;
  } cases[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 0.75f, 0.0f}, {1.0f, 0.5f, 0.0f}, {2.0f, 0.4f, 1.0f}, {3.0f, 0.3f, 2.0f}};
  for (const Case& c : cases) {
    // Both getters work from elapsed and the tuning, so the time is set directly, without Start or
    // Update. At 2 s, halfway through the second span, the view is midway between 0.5 and 0.3 and
    // the vignette at half of its radius 2.
    s.elapsed = c.t;
    EXPECT_NEAR(s.FieldOfView(), c.fov, 1e-5f) << c.t;
    Vec3 reference, focus;
    Matrix3 frame;
    float strength = -1.0f;
    s.GetXRayView(&reference, &focus, &frame, &strength);
    EXPECT_NEAR(strength, c.strength, 1e-5f) << c.t;
  }
  // No time after the hit: the final values at once, no division by zero.
  s.duration = 1.0f;
  s.elapsed = 1.0f;
  EXPECT_EQ(s.FieldOfView(), 0.3f);
  Vec3 reference, focus;
  Matrix3 frame;
  float strength = -1.0f;
  s.GetXRayView(&reference, &focus, &frame, &strength);
  EXPECT_EQ(strength, 2.0f);
}

}  // namespace cutscene_shots_test
