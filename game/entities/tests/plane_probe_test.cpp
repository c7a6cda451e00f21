// The dissolve controller: timed rise and fall, the bone effect's window,
// the plane cut, and the skin-effect draw queue with its second pass.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "animation/model/model_instance.h"
#include "animation/services/camera_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/entities/effects/bone_effect.h"
#include "game/entities/effects/plane_probe.h"
#include "game/entities/game_entities_service.h"

namespace {

class RecordingScene : public SceneService {
 public:
  void PlaneEffect_Render(ModelInstance* model, PlaneProbe* probe) override {
    draws.push_back({model, probe});
    if (secondPass) ++secondPassDraws;
  }
  bool SkinEffect_SpecialView() override { return specialView; }
  void SkinEffect_SetSecondPass(bool on) override { secondPass = on; }
  std::vector<std::pair<ModelInstance*, PlaneProbe*>> draws;
  bool specialView = false, secondPass = false;
  int secondPassDraws = 0;
};

// Camera with a fixed identity orientation that always reports success. Tests move only its
// position, which is what decides whether a model is near enough to be queued.
class FixedCamera : public CameraService {
 public:
  bool CurrentCameraTransform(Vec3* position, Matrix3* orientation) override {
    *position = at;
    *orientation = Matrix3_Identity();
    return true;
  }
  Vec3 at{0, 0, 0};
};

class PlaneProbeTest : public ::testing::Test {
 protected:
  // The services receive pointers to members of this fixture, so they are valid only while the
  // fixture lives, and TearDown has to uninstall them.
  void SetUp() override {
    SceneService_Install(&scene);
    CameraService_Install(&camera);
    Fx_SetEnabled(true);
    model = ModelInstance_Construct(0);
    SetBox(model, Aabb{-0.1f, 0.1f, -0.1f, 0.1f, -1.0f, 1.0f});
  }
  void TearDown() override {
    // Probes go before the models because each may still point at one. Stopping comes before
    // destroying, since the stop works on the probe's own fields, such as its bone effect id.
    for (PlaneProbe* p : probes) {
      PlaneEffect_Stop(p);
      PlaneProbe_Destroy(p);
    }
    for (ModelInstance* m : extraModels) delete m;
    delete model;
    Fx_ClearDirectEffects();
    SceneService_Install(nullptr);
    CameraService_Install(nullptr);
  }
  static void SetBox(ModelInstance* m, const Aabb& box) {
    m->bounds.box = box;
    m->bounds.radius = -1.0f;  // the sphere is worked out again from the box
  }
  // Builds a probe from float attributes plus one integer attribute for the mode; the extra
  // reserved slot is for that mode entry. The probe sits on the fixture's model unless another is
  // given, and is registered for TearDown. A failed creation returns null and is not registered.
  PlaneProbe* Make(std::vector<std::pair<uint32_t, float>> floats, int32_t mode = 0, ModelInstance* on = nullptr) {
    AttribSet set;
    AttribSet_Reserve(&set, uint32_t(floats.size() + 1));
    for (auto& [key, value] : floats) {
      AttribEntry e{};
      e.key = key;
      AttribValue_SetFloat(&e.value, value);
      AttribSet_AddEntry(&set, &e);
    }
    AttribEntry m{};
    m.key = 0x87ab6833;
    AttribValue_SetInt(&m.value, mode);
    AttribSet_AddEntry(&set, &m);
    PlaneProbe* p = PlaneProbe_Create(&set, on ? on : model);
    if (p) probes.push_back(p);
    return p;
  }
  // A test that destroys a probe itself must call this as well, or TearDown would stop and destroy
  // the same pointer again.
  void Forget(PlaneProbe* p) { std::erase(probes, p); }
  RecordingScene scene;
  FixedCamera camera;
  ModelInstance* model = nullptr;
  std::vector<ModelInstance*> extraModels;
  std::vector<PlaneProbe*> probes;
};

// A full rise takes 2 x fade time / speed scale seconds; the fall back the same.
TEST_F(PlaneProbeTest, RiseAndFallTakeTwiceTheFadeTimeOverTheSpeedScale) {
  struct Case {
    float speed;
    // With the default fade time of 2.5, a speed of 1 gives 2 x 2.5 / 1 = 5 seconds and a speed of
    // 8 gives 5 / 8 = 0.625.
    float seconds;
  } cases[] = {{1.0f, 5.0f}, {8.0f, 0.625f}};
  for (const Case& c : cases) {
    PlaneProbe* p = Make({});
    EXPECT_EQ(p->state, kPlaneProbeSolid);
    EXPECT_FLOAT_EQ(p->fadeTime, 2.5f);
    EXPECT_FLOAT_EQ(model->renderValue, 0.9999f);
    // A power of two is exact in binary, so the step itself adds no rounding error to the timing.
    const float dt = 1.0f / 256.0f;
    // Adding 0.5 rounds to the nearest whole frame: 5 seconds is 1280 frames and 0.625 seconds is
    // 160.
    const int frames = int(c.seconds / dt + 0.5f);
    ASSERT_TRUE(PlaneProbe_BeginRise(p, c.speed, true));
    EXPECT_TRUE(PlaneProbe_Check(p));
    // Stops two frames short, where the rise must still be running. The three updates that follow
    // end one frame past the nominal time, so the finish is pinned to within a frame or so without
    // depending on float rounding.
    for (int i = 0; i < frames - 2; ++i) PlaneProbe_UpdateBy(p, dt);
    EXPECT_EQ(p->state, kPlaneProbeRising) << c.speed;
    for (int i = 0; i < 3; ++i) PlaneProbe_UpdateBy(p, dt);
    EXPECT_EQ(p->state, kPlaneProbeDissolved) << c.speed;
    EXPECT_EQ(p->amount, 1.0f);
    EXPECT_TRUE(PlaneProbe_IsAtRest(p));

    ASSERT_TRUE(PlaneProbe_BeginFall(p, c.speed, true));
    for (int i = 0; i < frames - 2; ++i) PlaneProbe_UpdateBy(p, dt);
    EXPECT_EQ(p->state, kPlaneProbeFalling) << c.speed;
    for (int i = 0; i < 3; ++i) PlaneProbe_UpdateBy(p, dt);
    EXPECT_EQ(p->state, kPlaneProbeSolid) << c.speed;
    EXPECT_FALSE(PlaneProbe_Check(p));
  }
}

TEST_F(PlaneProbeTest, RequestsAtTheirOwnRestChangeNothing) {
  PlaneProbe* p = Make({});
  EXPECT_TRUE(PlaneProbe_BeginFall(p, 3.0f, false));
  EXPECT_EQ(p->state, kPlaneProbeSolid) << "a fall while solid";
  // The ignored request must not store its speed either: the scale stays 1 although 3 was passed.
  EXPECT_EQ(p->speedScale, 1.0f);
  // The state is written directly to reach the dissolved rest without playing a rise.
  p->state = kPlaneProbeDissolved;
  EXPECT_TRUE(PlaneProbe_BeginRise(p, 3.0f, false));
  EXPECT_EQ(p->state, kPlaneProbeDissolved);
  EXPECT_FALSE(PlaneProbe_Finish(p));
}

TEST_F(PlaneProbeTest, BoneEffectPlaysOnlyInsideItsThresholdWindow) {
  // The two keys given 0.5 come out as threshold1 and the two given 0.75 as threshold2. Equal
  // values within a pair make each threshold exact.
  PlaneProbe* p = Make({{0x9b852d1a, 0.5f}, {0x9b852c2c, 0.5f}, {0x43fd9213, 0.75f}, {0x43fd9125, 0.75f}});
  ASSERT_NE(p->boneEffectId, 0u);
  EffectInstance* fx = Fx_FindDirectEffect(p->boneEffectId);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->state, kEffectHeld);
  EXPECT_EQ(p->threshold1, 0.5f);
  EXPECT_EQ(p->threshold2, 0.75f);
  PlaneProbe_BeginRise(p, 1.0f, true);
  const float dt = 1.0f / 64.0f;
  // The loop ends only when the probe leaves the rising state by itself, so a rise that never
  // finishes would hang the test.
  while (p->state == kPlaneProbeRising) {
    PlaneProbe_UpdateBy(p, dt);
    // The edge passed first is excluded and the edge passed last is included: rising, the effect
    // is still off at exactly 0.5 and still on at exactly 0.75.
    const bool inside = p->amount > 0.5f && p->amount <= 0.75f;
    EXPECT_EQ(fx->state == kEffectActive, inside) << "rising at " << p->amount;
  }
  PlaneProbe_BeginFall(p, 1.0f, true);
  while (p->state == kPlaneProbeFalling) {
    PlaneProbe_UpdateBy(p, dt);
    // The mirror of the rising window: falling, the effect is off at exactly 0.75 and still on at
    // exactly 0.5.
    const bool inside = p->amount >= 0.5f && p->amount < 0.75f;
    EXPECT_EQ(fx->state == kEffectActive, inside) << "falling at " << p->amount;
  }
  // Effects off: the window stays dark.
  PlaneProbe_BeginRise(p, 1.0f, false);
  while (p->state == kPlaneProbeRising) {
    PlaneProbe_UpdateBy(p, dt);
    EXPECT_NE(fx->state, kEffectActive);
  }
}

TEST_F(PlaneProbeTest, ShaderValuesAndTheTwoDivisions) {
  PlaneProbe* p = Make({{0x6da94f71, 1.0f}});
  p->amount = 0.25f;
  // At an amount of 0.25 the value is half of its full depth: -(1 + 1.0001) x 0.5 = -1.00005.
  EXPECT_FLOAT_EQ(PlaneProbe_DissolveValue(p), -(1.0f + 1.0001f) * 0.5f);
  p->amount = -3.0f;
  // An amount below 0 does not push the value any further: -3 gives the full depth, -(1 + 1.0001)
  // = -2.0001.
  EXPECT_FLOAT_EQ(PlaneProbe_DissolveValue(p), -2.0001f);
  SkinEffectValues v;
  PlaneProbe_GetShaderValues(p, 0.0f, &v);
  EXPECT_EQ(v.marginReciprocal, 1.0f);
  EXPECT_EQ(v.waves[0], 0.0f);
  EXPECT_EQ(v.waves[1], 1.0f);
  // Only the range is checked, so any variant from 0 to 7 passes.
  EXPECT_LT(v.variant, 8u);

  // A margin of 0 passes 0 for its reciprocal; a fade time of 0 ends the
  // rise and the fall in the update that runs them.
  PlaneProbe* zero = Make({{0x6da94f71, 0.0f}, {0x87ab2bc6, 0.0f}});
  PlaneProbe_GetShaderValues(zero, 1.0f, &v);
  EXPECT_EQ(v.marginReciprocal, 0.0f);
  PlaneProbe_BeginRise(zero, 1.0f, true);
  PlaneProbe_UpdateBy(zero, 0.016f);
  EXPECT_EQ(zero->state, kPlaneProbeDissolved);
  EXPECT_EQ(zero->value, 1.0001f);
  PlaneProbe_BeginFall(zero, 1.0f, true);
  PlaneProbe_UpdateBy(zero, 0.016f);
  EXPECT_EQ(zero->state, kPlaneProbeSolid);
}

TEST_F(PlaneProbeTest, PlaneCutFollowsTheModelsCornersAndBoneOnlyModeNeverDraws) {
  // Plane z = 0 (normal (0, 0, 1)): a corner lies behind it where z < 0.
  PlaneProbe* p = Make({}, 2);
  struct Case {
    const char* what;
    // The last two numbers are the z range, which alone decides the case here: -1 to 1 has corners
    // on both sides of the plane, 5 to 7 none behind it, and -10 to -8 all behind it.
    Aabb box;
    uint32_t state;
    bool drawn, atRest;
  } cases[] = {
      {"straddling", {-0.1f, 0.1f, -0.1f, 0.1f, -1.0f, 1.0f}, kPlaneProbeRising, true, false},
      {"wholly in front", {-0.1f, 0.1f, -0.1f, 0.1f, 5.0f, 7.0f}, kPlaneProbeSolid, false, false},
      {"wholly behind", {-0.1f, 0.1f, -0.1f, 0.1f, -10.0f, -8.0f}, kPlaneProbeDissolved, true, true},
  };
  // One probe runs through all the cases with no begin call between them, so its state must be
  // worked out afresh from the corners on each update. It goes from rising to solid and then
  // straight to dissolved.
  for (const Case& c : cases) {
    SetBox(model, c.box);
    EXPECT_EQ(PlaneProbe_UpdatePlaneMode(p), c.drawn) << c.what;
    EXPECT_EQ(p->state, c.state) << c.what;
    EXPECT_EQ(PlaneProbe_IsAtRest(p), c.atRest) << c.what;
  }

  PlaneProbe* bones = Make({}, 3);
  PlaneProbe_BeginRise(bones, 1.0f, true);
  EXPECT_EQ(Fx_FindDirectEffect(bones->boneEffectId)->state, kEffectActive) << "mode 3 restarts the bone effect";
  EXPECT_FALSE(PlaneProbe_UpdatePlaneMode(bones));
  // Putting the effect back to held by hand imitates its ending, which the next update must notice
  // and answer by returning the probe to solid.
  Fx_FindDirectEffect(bones->boneEffectId)->state = kEffectHeld;
  PlaneProbe_UpdatePlaneMode(bones);
  EXPECT_EQ(bones->state, kPlaneProbeSolid) << "its bone effect ended";
}

TEST_F(PlaneProbeTest, QueueTakesAHundredModelsForTheSecondPass) {
  PlaneProbe* p = Make({});
  PlaneProbe_BeginRise(p, 1.0f, true);
  // Starts a new frame, so that records left from an earlier one cannot count towards the
  // capacity.
  Time_EndFrame();
  for (int i = 0; i < 101; ++i) {
    ModelInstance* m = ModelInstance_Construct(0);
    SetBox(m, Aabb{-0.1f, 0.1f, -0.1f, 0.1f, -1.0f, 1.0f});
    extraModels.push_back(m);
    PlaneProbe_QueueDraw(p, m);
  }
  // A full queue costs a model only its second pass: all 101 are drawn at once, while 100 are
  // recorded.
  EXPECT_EQ(scene.draws.size(), 101u) << "every model drawn at once";
  EXPECT_EQ(SkinEffectQueue_Count(), kSkinEffectQueueCapacity);
  // Dropping the immediate draws leaves only the replayed ones for the checks after the flush.
  scene.draws.clear();
  SkinEffectQueue_Flush();
  EXPECT_EQ(scene.secondPassDraws, 100);
  EXPECT_NE(scene.draws.back().first, extraModels.back()) << "the 101st is left out of the second pass";
  // The flush must lower the flag again, or later ordinary draws would count as second-pass ones.
  EXPECT_FALSE(scene.secondPass);
  EXPECT_EQ(SkinEffectQueue_Count(), 0u);

  // Too far from the camera, or the special view: drawn, not queued.
  camera.at = Vec3{1000, 0, 0};
  PlaneProbe_QueueDraw(p, model);
  camera.at = Vec3{0, 0, 0};
  // The camera is back at the origin by now, so only the special view can keep this model out of
  // the queue.
  scene.specialView = true;
  PlaneProbe_QueueDraw(p, model);
  EXPECT_EQ(SkinEffectQueue_Count(), 0u);
}

TEST_F(PlaneProbeTest, FreedProbeAndSkippedPassLeaveNoRecordsBehind) {
  PlaneProbe* kept = Make({});
  PlaneProbe* freed = Make({});
  PlaneProbe_BeginRise(kept, 1.0f, true);
  PlaneProbe_BeginRise(freed, 1.0f, true);
  Time_EndFrame();
  PlaneProbe_QueueDraw(kept, model);
  PlaneProbe_QueueDraw(freed, model);
  // The same probe and model are queued twice on purpose: destroying the probe must remove both
  // records, taking the count from 3 to 1.
  PlaneProbe_QueueDraw(freed, model);
  Forget(freed);
  PlaneEffect_Stop(freed);
  EXPECT_EQ(freed->boneEffectId, 0u) << "its bone effect removed";
  PlaneProbe_Destroy(freed);
  EXPECT_EQ(SkinEffectQueue_Count(), 1u);
  scene.draws.clear();
  SkinEffectQueue_Flush();
  ASSERT_EQ(scene.draws.size(), 1u);
  EXPECT_EQ(scene.draws[0].second, kept);

  // A frame whose second pass did not run: its records go with the next frame.
  PlaneProbe_QueueDraw(kept, model);
  // The frame ends without a flush. The next queued draw must replace the stale record, so the
  // count is 1 and not 2.
  Time_EndFrame();
  PlaneProbe_QueueDraw(kept, model);
  EXPECT_EQ(SkinEffectQueue_Count(), 1u);
}

TEST(TrailRenderHook, StartsWithItsSettings) {
  TrailRenderHook* hook = TrailRenderHook_Create();
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->Kind(), 1u);
  EXPECT_EQ(hook->firstFlags[1], 1);
  EXPECT_EQ(hook->settings[0], 0.25f);
  EXPECT_EQ(hook->settings[1], 0.075f);
  delete hook;
}

// The X-ray state a cutscene character drives goes through the game
// entities' service: made for a model only, its points, values, frame and
// model landing in the probe.
TEST_F(PlaneProbeTest, TheCutscenesXRayStateIsMadeForAModelAndSetThroughTheService) {
  GameEntitiesService service;
  EXPECT_EQ(service.PlaneProbe_CreateForModel(nullptr), nullptr);
  PlaneProbe* p = service.PlaneProbe_CreateForModel(model);
  ASSERT_NE(p, nullptr);
  // This probe did not come from Make, so it is registered by hand for TearDown to destroy.
  probes.push_back(p);
  EXPECT_EQ(p->model, model);
  service.PlaneProbe_SetOrigin(p, Vec3{1, 2, 3});
  service.PlaneProbe_SetFirstPoint(p, Vec3{1, 2, 3});
  service.PlaneProbe_SetDirectionPoint(p, Vec3{4, 5, 6});
  // Differs from the direction point only in z, 7 against 6, so the later z check would catch the
  // two being mixed up.
  service.PlaneProbe_SetSecondPoint(p, Vec3{4, 5, 7});
  service.PlaneProbe_SetFirstValue(p, 0.25f);
  service.PlaneProbe_SetSecondValue(p, 0.5f);
  service.PlaneProbe_SetActive(p, true);
  Matrix3 turned = Matrix3_Identity();
  // One changed element makes the matrix differ from the identity, so the check proves that the
  // given matrix arrived.
  turned.m[0][0] = -1.0f;
  service.PlaneProbe_SetRotation(p, turned);
  EXPECT_EQ(p->origin.z, 3.0f);
  EXPECT_EQ(p->firstPoint.y, 2.0f);
  EXPECT_EQ(p->directionPoint.x, 4.0f);
  EXPECT_EQ(p->secondPoint.z, 7.0f);
  EXPECT_EQ(p->firstValue, 0.25f);
  EXPECT_EQ(p->secondValue, 0.5f);
  EXPECT_EQ(p->active, 1);
  EXPECT_EQ(p->rotation.m[0][0], -1.0f);
  // The probe stays registered, so TearDown goes on to stop and destroy it with no model attached.
  service.PlaneProbe_SetModel(p, nullptr);
  EXPECT_EQ(p->model, nullptr);
  // A missing probe is ignored.
  service.PlaneProbe_SetFirstValue(nullptr, 1.0f);
}

}  // namespace
