// Lights and the models they shadow: what the render list and the sun's
// caster list take, the four light slots of a model (the weakest replaced
// only by a stronger light, and dropped from its list), the relevance test
// (screen size, lights on and off the screen, a light inside the model), and
// a point light's gather over the render list with face masks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "animation/model/model_instance.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_tree.h"
#include "render/scene/lights/light_volume.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace light_interaction_test {

// Puts the camera at the origin and starts each test with empty lists and no sun. The helpers make
// models, lights and entries that the fixture owns, so tests can pass raw pointers about freely
// until the end.
class LightInteractionTest : public ::testing::Test {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    for (uint8_t& s : RenderSwitches) s = 1;
    GraphicsOptions_Reset();
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}});
    LightSystem_Init();
    DeferredLighting_PrepareWith(LightView());  // the view pyramid along +z
    RenderList_Clear();
    // No sun until a test sets one (a frame begins without it twice over).
    ShadowCascades_BeginWith(ShadowView());
    ShadowCascades_BeginWith(ShadowView());
  }
  void TearDown() override {
    ShadowCasters_Reset();  // the sun shadow state is the module's, not the test's
    RenderList_Clear();
    DeferredLighting_ClearLists();
    LightView_Set(nullptr);
    LightSystem_Shutdown();
  }
  // Only the bounds are filled in, since these tests place models by centre and radius alone.
  ModelInstance* Model(Vec3 centre, float radius) {
    models.emplace_back(ModelInstance_Construct(0));
    ModelInstance* m = models.back().get();
    m->bounds.centre = centre;
    m->bounds.radius = radius;
    return m;
  }
  // Makes a light and its draw entry together. The entry refers to the light through its light
  // pointer, so a test can still change the light afterwards.
  LightDrawEntry* Entry(Vec3 at, float radius) {
    lights.emplace_back(new Light{});
    Light* l = lights.back().get();
    Light_InitDefaults(l);
    l->position = at;
    l->radius = radius;
    // A gather over models needs kInteractModels; the last test swaps these flags to show that.
    l->interaction.flags = kLightShadowDynamic | kInteractModels;
    entries.emplace_back(new LightDrawEntry{});
    LightDrawEntry* e = entries.back().get();
    LightDrawEntry_Init(e, l, 1.0f, 1.0f);
    // The global list must not keep a pointer to an entry that the fixture will free.
    LightDraw_Lists()->points = nullptr;
    return e;
  }
  std::vector<std::unique_ptr<ModelInstance>> models;
  std::vector<std::unique_ptr<Light>> lights;
  // Members are destroyed in reverse order, so the entries go before the lights they point to.
  // TearDown has emptied the render list by then.
  std::vector<std::unique_ptr<LightDrawEntry>> entries;
};

TEST_F(LightInteractionTest, SubmissionsFillTheRenderListAndTheSunListByTheirFlags) {
  RenderList* list = RenderList_Get();
  RenderList_Submit(nullptr, 0);
  RenderList_Submit(Model(Vec3{0, 0, 5}, 0.0f), 0);  // no radius: never submitted
  EXPECT_EQ(list->count, 0u);
  ModelInstance* m = Model(Vec3{0, 0, 5}, 1.0f);
  RenderList_Submit(m, kSubmitNoRenderList);
  EXPECT_EQ(list->count, 0u);
  EXPECT_EQ(list->sunCasterCount, 0u) << "no sun this frame";
  ShadowLight_SetDirection(Vec3_Normalized(Vec3{0, -1, 1}), 1.0f, 1.0f, 200.0f);
  // The cascades have to begin again after the direction is set, before the sun counts as active
  // for the submissions below.
  ShadowCascades_BeginWith(ShadowView());
  ASSERT_TRUE(ShadowCascades_SunActive());
  // The first call reaches both lists, the second the render list alone, hence one sun caster and
  // two entries. The same model submitted twice takes two entries.
  RenderList_Submit(m, 0);
  RenderList_Submit(m, kSubmitNoSunShadow);
  EXPECT_EQ(list->sunCasterCount, 1u);
  ASSERT_EQ(list->count, 2u);
  EXPECT_EQ(list->entries[0].model, m);
  EXPECT_EQ(list->entries[0].lightCapacity, 4u);
  EXPECT_EQ(list->entries[0].lightCount, 0u);
  // Two entries are in already and kRenderListCapacity + 3 more are submitted, so five find no
  // room.
  for (uint32_t i = 2; i < kRenderListCapacity + 5; ++i) RenderList_Submit(m, kSubmitNoSunShadow);
  EXPECT_EQ(list->count, kRenderListCapacity) << "a full list drops the rest";
  // The fixture registers no owner, so the gather empties the list and nothing refills it.
  RenderModels_GatherFrame(0.016f);
  EXPECT_EQ(list->count, 0u);
}

TEST_F(LightInteractionTest, AFifthLightReplacesTheWeakestOnlyWhenStrictlyStronger) {
  ModelInstance* m = Model(Vec3{0, 0, 5}, 1.0f);
  ModelInstance* other = Model(Vec3{1, 0, 5}, 1.0f);
  RenderListEntry e{m, 4, 0, {}, {}};
  RenderListEntry o{other, 4, 0, {}, {}};
  // Slots fill in this order, so slot i holds l[i]. Slots 1 and 3 tie as the weakest at 0.2.
  const float weights[4] = {0.5f, 0.2f, 0.9f, 0.2f};
  std::vector<LightDrawEntry*> l;
  for (float w : weights) {
    l.push_back(Entry(Vec3{0, 0, 0}, 10));
    ASSERT_TRUE(LightInteraction_LinkModel(&e, l.back(), w));
  }
  ASSERT_TRUE(LightInteraction_LinkModel(&o, l[1], 1.0f));  // light 1 holds two models
  EXPECT_EQ(e.lightCount, 4u);
  LightDrawEntry* equal = Entry(Vec3{0, 0, 0}, 10);
  EXPECT_FALSE(LightInteraction_LinkModel(&e, equal, 0.2f)) << "equal is not stronger";
  // A refused link must leave neither side changed, so the light has not recorded the model
  // either.
  EXPECT_EQ(equal->modelCount, 0u);
  LightDrawEntry* strong = Entry(Vec3{0, 0, 0}, 10);
  // 0.3 beats the 0.2 of slots 1 and 3, and slot 1 is taken as the first of them.
  ASSERT_TRUE(LightInteraction_LinkModel(&e, strong, 0.3f));
  EXPECT_EQ(e.lights[1], strong) << "the first of the two weakest goes";
  EXPECT_EQ(e.lightWeights[1], 0.3f);
  // Light 1 held m and then other. Losing m moves other from index 1 to index 0, so an index into
  // a light's models does not survive a replacement.
  ASSERT_EQ(l[1]->modelCount, 1u);
  EXPECT_EQ(LightDrawEntry_ModelAt(l[1], 0, nullptr), other) << "the last model moved into its place";
  EXPECT_EQ(l[3]->modelCount, 1u);
  uint32_t mask = 0;
  EXPECT_EQ(LightDrawEntry_ModelAt(strong, 0, &mask), m);
  // The model is 5 away with radius 1. The planes between neighbouring faces pass 5 / sqrt(2),
  // about 3.5, from its centre, so it touches one face and sets one bit.
  EXPECT_EQ(mask, 0x10u) << "the model lies along +z of the light";
  // The lock is balanced after links that were accepted, refused and replaced.
  EXPECT_EQ(LightLinkLock_Depth(), 0u);
}

TEST_F(LightInteractionTest, ModelsMatterOnScreenOrWhenTheirShadowCanReachTheView) {
  struct Row {
    const char* what;
    Vec3 light;
    Vec3 model;
    float radius;
    bool relevant;
  };
  // All rows use a range of 30. The tiny model is only 10 from its light, so size rules it out,
  // not range. The model around the light has its centre slightly farther from the view, like the
  // row before it, yet counts because 0.05 is less than its radius of 1. The last model is 50
  // away, beyond the range plus its radius.
  const Row rows[] = {
      {"light and model in view", {0, 0, 10}, {0, 0, 12}, 1, true},
      {"light in view, model behind the camera", {0, 0, 2}, {0, 0, -3}, 1, false},
      {"far and tiny", {0, 0, 90}, {0, 0, 100}, 0.05f, false},
      {"light behind, model toward the view", {0, 0, -10}, {0, 0, -5}, 1, true},
      {"light behind, model farther behind", {0, 0, -10}, {0, 0, -20}, 1, false},
      {"light inside the model", {0, 0, -10}, {0, 0, -10.05f}, 1, true},
      {"out of range", {0, 0, -10}, {40, 0, -40}, 1, false},
  };
  for (const Row& r : rows) {
    // A new entry for each row, with no lights linked, so no row affects the next.
    RenderListEntry e{Model(r.model, r.radius), 4, 0, {}, {}};
    EXPECT_EQ(LightInteraction_TestModel(e, r.light, 30.0f), r.relevant) << r.what;
  }
}

TEST_F(LightInteractionTest, APointLightGathersTheModelsItReachesWithTheirFaces) {
  ModelInstance* near = Model(Vec3{3, 0, 10}, 1.0f);   // +x of the light
  ModelInstance* below = Model(Vec3{0, -3, 10}, 1.0f);  // -y
  // It is 20 from the light, and even its nearest point at 19 is outside the radius of 6.
  Model(Vec3{0, 0, 30}, 1.0f);                          // beyond the range
  // The gather keeps the order of submission, which is why near is expected at index 0 and below
  // at index 1.
  for (const auto& m : models) RenderList_Submit(m.get(), 0);
  LightDrawEntry* e = Entry(Vec3{0, 0, 10}, 6.0f);
  LightInteraction_GatherPoint(e);
  ASSERT_EQ(e->modelCount, 2u);
  uint32_t mask = 0;
  EXPECT_EQ(LightDrawEntry_ModelAt(e, 0, &mask), near);
  // The model's offset is (3, 0, 0). The neighbouring faces' planes are 3 / sqrt(2), about 2.1,
  // from its centre, more than its radius of 1, so only the +x bit is set.
  EXPECT_EQ(mask, 0x01u);
  EXPECT_EQ(LightDrawEntry_ModelAt(e, 1, &mask), below);
  EXPECT_EQ(mask, 0x04u);
  // The link is recorded on both sides: the entry lists the model, and the model's render list
  // entry lists the light with its weight.
  EXPECT_EQ(RenderList_Get()->entries[0].lightCount, 1u);
  EXPECT_GT(RenderList_Get()->entries[0].lightWeights[0], 0.0f);

  // No shadow this frame, or no model flag: nothing gathered.
  LightDrawEntry* dark = Entry(Vec3{0, 0, 10}, 6.0f);
  // Place and radius match the light that gathered two models, and their entries still have free
  // slots, so the shadow factor alone makes the difference.
  dark->shadowFactor = 0.0f;
  LightInteraction_GatherPoint(dark);
  EXPECT_EQ(dark->modelCount, 0u);
  LightDrawEntry* sceneryOnly = Entry(Vec3{0, 0, 10}, 6.0f);
  // The assignment replaces the flags that Entry set, so kInteractModels is gone while the models
  // are still in reach.
  sceneryOnly->light->interaction.flags = kInteractScenery;
  LightInteraction_GatherPoint(sceneryOnly);
  EXPECT_EQ(sceneryOnly->modelCount, 0u);
}

}  // namespace light_interaction_test
