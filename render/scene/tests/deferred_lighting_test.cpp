// The deferred lighting frame on recording passes: which lights become
// entries and with what fades and shadow factors, the fixed order of the
// light passes in one frame, the projector test against the view pyramid,
// the light-space matrices and meshes against hand values, and the light
// jobs' collected casters on one, two and eight workers.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/spatial/aabb_tree.h"
#include "foundation/spatial/bvh4.h"
#include "platform/thread.h"
#include "render/core/device/render_device.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/scene_passes.h"
#include "render/scene/lights/light_tree.h"
#include "render/scene/queue/occluders.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/effects/fog_settings.h"

namespace deferred_lighting_test {

// The camera at the origin looking along +z with a 90-degree view; one unit
// at distance 1 is one screen unit.
LightView FrontView() {
  LightView v;
  v.screenSizeFactor = 1.0f;
  return v;
}

class DeferredLightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint8_t& s : RenderSwitches) s = 1;
    GraphicsOptions_Reset();
    LightSystem_Init();
    ShadowCascades_Init();
    DeferredLighting_Init();
    *DeferredLighting_Vars() = DeferredLightingVars();
    Occluders_Reset();
    Fog_SetLevelEnabled(false);
    ScenePasses_SetRecording(true);
    ScenePasses_ClearCalls();
  }
  void TearDown() override {
    ShadowCasters_Reset();  // the sun shadow state is the module's, not the test's
    DeferredLighting_ClearLists();
    DeferredLighting_SetGathers(nullptr, nullptr);
    ScenePasses_SetRecording(false);
    ScenePasses_ClearCalls();
    LightView_Set(nullptr);
    LightSystem_Shutdown();
  }
  Light* Point(Vec3 at, float radius) {
    Light* l = Light_Create();
    l->position = at;
    l->radius = radius;
    return l;
  }
  Light* Projector(Vec3 at, const Matrix3& orientation, float radius) {
    Light* l = Light_Create();
    l->flags |= kLightBitProjector;
    l->position = at;
    l->orientation = orientation;
    l->radius = radius;
    l->nearDistance = 0.5f;
    l->fieldOfView = 1.0f;
    // Projectors always fade with distance; these only far away.
    l->fadeStart = 1000.0f;
    l->fadeLength = 10.0f;
    Light_UpdateProjectorFrustum(l);
    return l;
  }
  // Prepares a frame on the view and gathers the light alone; the entry
  // made, or null.
  LightDrawEntry* GatherOne(Light* l, const LightView& view = FrontView()) {
    DeferredLighting_PrepareWith(view);
    DeferredLighting_GatherLight(l, 0);
    LightDrawLists* lists = LightDraw_Lists();
    return lists->projectors ? lists->projectors : lists->points;
  }
  std::vector<std::string> Calls() {
    uint32_t n = 0;
    const ScenePassCall* c = ScenePasses_Calls(&n);
    std::vector<std::string> out;
    for (uint32_t i = 0; i < n; ++i) out.emplace_back(c[i].name);
    return out;
  }
};

class BlackeningOwner : public LightOwner {
 public:
  void UpdateLight(Light* light) override {
    ++updates;
    light->colour[0] = light->colour[1] = light->colour[2] = 0.0f;
  }
  int updates = 0;
};

TEST_F(DeferredLightingTest, GatherTableOfFadesShadowsAndRefusals) {
  struct Row {
    const char* what;
    float radius;
    float distance;
    uint8_t fadeEnabled;
    float fadeStart, fadeLength;
    uint32_t shadowFlags;
    bool drawn;
    float fade;
    float shadow;
  } rows[] = {
      {"radius at the limit", 0.001f, 5, 0, 0, 0, 0, false, 0, 0},
      {"radius just above", 0.0011f, 5, 0, 0, 0, 0, true, 1, 0},
      {"inside the fade start", 2, 8, 1, 10, 10, 0, true, 1, 0},
      {"half way through the fade", 2, 15, 1, 10, 10, 0, true, 0.5f, 0},
      {"at the fade end", 2, 20, 1, 10, 10, 0, false, 0, 0},
      {"fade off ignores the distance", 2, 50, 0, 10, 10, 0, true, 1, 0},
      {"zero fade length past the start", 2, 11, 1, 10, 0, 0, false, 0, 0},
      // s = radius / distance: 0.125 is the fade end, 0.25 the start.
      {"shadow at the fade end", 1, 8, 0, 0, 0, kLightShadowDynamic, true, 1, 0},
      {"shadow half faded", 3, 16, 0, 0, 0, kLightShadowDynamic, true, 1, 0.5f},
      {"shadow at the fade start", 1, 4, 0, 0, 0, kLightShadowStatic, true, 1, 1},
      {"shadow beyond the start", 2, 4, 0, 0, 0, kLightShadowDynamic, true, 1, 1},
      {"no shadow flag", 2, 4, 0, 0, 0, 0x01, true, 1, 0},
  };
  for (const Row& r : rows) {
    Light* l = Point(Vec3{0, 0, r.distance}, r.radius);
    l->fadeEnabled = r.fadeEnabled;
    l->fadeStart = r.fadeStart;
    l->fadeLength = r.fadeLength;
    l->interaction.flags = r.shadowFlags;
    LightDrawEntry* e = GatherOne(l);
    ASSERT_EQ(e != nullptr, r.drawn) << r.what;
    if (e) {
      EXPECT_EQ(e->light, l) << r.what;
      EXPECT_NEAR(e->distanceFade, r.fade, 1e-5f) << r.what;
      EXPECT_NEAR(e->shadowFactor, r.shadow, 1e-5f) << r.what;
    }
    Light_Release(l);
  }
}

TEST_F(DeferredLightingTest, ShadowsNeedTheSwitchTheDetailAndAnOrdinaryLight) {
  Light* l = Point(Vec3{0, 0, 4}, 2);
  l->interaction.flags = kLightShadowDynamic;
  l->interaction.values[0] = 0.6f;
  EXPECT_NEAR(GatherOne(l)->shadowFactor, 0.6f, 1e-6f);
  RenderSwitches[kSwitchDynamicShadows] = 0;
  EXPECT_EQ(GatherOne(l)->shadowFactor, 0.0f);
  RenderSwitches[kSwitchDynamicShadows] = 1;
  GraphicsOptions_Get()->shadowDetail = 0;
  EXPECT_EQ(GatherOne(l)->shadowFactor, 0.0f);
  GraphicsOptions_Get()->shadowDetail = 3;
  l->flags |= kLightBitCameraBox;
  EXPECT_EQ(GatherOne(l)->shadowFactor, 0.0f);
  // A strength that fades below 0.01 casts nothing.
  l->flags &= ~kLightBitCameraBox;
  l->interaction.values[0] = 0.009f;
  EXPECT_EQ(GatherOne(l)->shadowFactor, 0.0f);
}

TEST_F(DeferredLightingTest, RefusedLightsMakeNoEntry) {
  Light* l = Point(Vec3{0, 0, 5}, 2);
  l->flags &= ~kLightBitEnabled;
  EXPECT_EQ(GatherOne(l), nullptr);
  l->flags |= kLightBitEnabled;
  RenderSwitches[kSwitchPointLights] = 0;
  EXPECT_EQ(GatherOne(l), nullptr);
  RenderSwitches[kSwitchPointLights] = 1;
  Light* behind = Point(Vec3{0, 0, -30}, 2);
  EXPECT_EQ(GatherOne(behind), nullptr);
  // The owner runs first and may turn its light black: then no entry.
  BlackeningOwner owner;
  l->owner = &owner;
  EXPECT_EQ(GatherOne(l), nullptr);
  EXPECT_EQ(owner.updates, 1);
  l->owner = nullptr;
}

TEST_F(DeferredLightingTest, EntriesCarryTheirShape) {
  Light* p = Point(Vec3{0, 0, 5}, 10);
  LightDrawEntry* e = GatherOne(p);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->nearDistance, 0.015f);
  EXPECT_FLOAT_EQ(e->farDistance, 10.0f);
  EXPECT_FLOAT_EQ(e->tanHalfWidth, 0.5f);
  EXPECT_FLOAT_EQ(e->tanHalfHeight, 0.5f);
  Light* q = Projector(Vec3{0, 0, 5}, Matrix3_Identity(), 10);
  q->nearDistance = 0.05f;
  q->aspect = 2.0f;
  e = GatherOne(q);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->nearDistance, 0.1f);
  EXPECT_NEAR(e->tanHalfHeight, std::tan(0.5f), 1e-6f);
  EXPECT_NEAR(e->tanHalfWidth, 2.0f * std::tan(0.5f), 1e-6f);
  EXPECT_EQ(LightDraw_Lists()->points, nullptr);
}

TEST_F(DeferredLightingTest, ShadowFadeEndStaysBelowTheStart) {
  DeferredLighting_Vars()->shadowFadeEnd = 0.3f;
  DeferredLighting_PrepareWith(FrontView());
  EXPECT_FLOAT_EQ(DeferredLighting_Vars()->shadowFadeStart, 0.25f);
  EXPECT_FLOAT_EQ(DeferredLighting_Vars()->shadowFadeEnd, 0.249f);
}

TEST_F(DeferredLightingTest, LightsComeFromTheTreeOnlyWhenTheSetIsSettled) {
  Point(Vec3{0, 0, 5}, 2);
  Point(Vec3{1, 0, 6}, 2);
  ASSERT_TRUE(LightTree_Build(Light_Tree(), false));
  LightSet_ClearChanged();
  uint32_t points = 0, projectors = 0;
  DeferredLighting_PrepareWith(FrontView());
  DeferredLighting_EntryCounts(&points, &projectors);
  EXPECT_EQ(points, 2u);
  LightSet_MarkChanged();
  DeferredLighting_PrepareWith(FrontView());
  DeferredLighting_EntryCounts(&points, &projectors);
  EXPECT_EQ(points, 0u);
  EXPECT_EQ(LightDraw_Lists()->points, nullptr);
}

TEST_F(DeferredLightingTest, OneFrameRunsThePassesInTheirOrder) {
  Point(Vec3{0, 0, 5}, 2);
  Projector(Vec3{0, 0, 3}, Matrix3_Identity(), 10);
  Light* camera = Light_Create();
  camera->flags |= kLightBitCameraBox;
  ASSERT_TRUE(LightTree_Build(Light_Tree(), true));
  LightSet_ClearChanged();
  ASSERT_EQ(Light_CameraLight(), camera);
  ShadowLight_SetDirection(Vec3_Normalized(Vec3{0, -1, 1}), 1.0f, 1.0f, 200.0f);
  ShadowView sv;
  ShadowCascades_BeginWith(sv);
  ASSERT_TRUE(ShadowCascades_SunActive());
  Occluders_Get()->count = 3;
  Fog_SetLevelEnabled(true);
  CurrentFog()->maxDensity = 0.5f;
  ScenePasses_ClearCalls();

  DeferredLighting_PrepareWith(FrontView());
  DeferredLighting_DrawLights();
  const std::vector<std::string> expected = {
      "RenderModels_GatherFrame", "LightInteraction_GatherPoint", "LightInteraction_GatherProjector",
      "DeferredLights_BeginPointLights", "DeferredLights_DrawPointLight", "Projectors_Begin",
      "Projector_Draw",       "DeferredLights_DrawSun"};
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(Occluders_Get()->count, 0u);
  EXPECT_EQ(LightDraw_Lists()->points, nullptr);
  EXPECT_EQ(LightDraw_Lists()->projectors, nullptr);

  // Nothing queued, no sun, no fog, occlusion off: only the lights.
  ScenePasses_ClearCalls();
  ShadowLight_SetDirection(Vec3{0, -1, 0}, 0.0f, 1.0f, 200.0f);
  ShadowCascades_BeginWith(sv);
  CurrentFog()->maxDensity = 0.0f;
  DeferredLighting_PrepareWith(FrontView());
  DeferredLighting_DrawLights();
  const std::vector<std::string> lightsOnly = {
      "RenderModels_GatherFrame", "LightInteraction_GatherPoint", "LightInteraction_GatherProjector",
      "DeferredLights_BeginPointLights", "DeferredLights_DrawPointLight", "Projectors_Begin",
      "Projector_Draw"};
  EXPECT_EQ(Calls(), lightsOnly);
  Fog_SetLevelEnabled(false);
}

TEST_F(DeferredLightingTest, AProjectorBehindTheCameraIsNotDrawn) {
  // Its box reaches past the camera into the view's side, but the frustum
  // itself points away.
  Matrix3 back = Matrix3_Identity();
  back.m[0][0] = -1;
  back.m[2][2] = -1;
  Light* behind = Projector(Vec3{0, 0, -1}, back, 30);
  EXPECT_EQ(GatherOne(behind), nullptr);
  // Projectors fade even without the fade switch: a fade length of 0 hides
  // every one past its start.
  Light* near = Projector(Vec3{0, 0, 5}, Matrix3_Identity(), 30);
  near->fadeStart = 4.0f;
  near->fadeLength = 0.0f;
  EXPECT_EQ(GatherOne(near), nullptr);
  Light* ahead = Projector(Vec3{0, 0, -1}, Matrix3_Identity(), 30);
  EXPECT_NE(GatherOne(ahead), nullptr);
}

TEST(ViewPyramidTest, HullsAgainstThePyramid) {
  ViewPyramid p;
  ViewPyramid_Build(&p, 1.0f, 1.0f, Vec3{0, 0, 0}, Matrix3_Identity());
  auto cube = [](Vec3 c, float h, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
      out[i] = Vec3{c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)};
  };
  struct Row {
    Vec3 centre;
    float half;
    bool meets;
  } rows[] = {
      {{0, 0, 50}, 1, true},       // inside
      {{0, 0, 0}, 0.5f, true},     // around the apex
      {{0, 0, -10}, 1, false},     // behind
      {{60, 0, 50}, 1, false},     // beside, outside the 45-degree side
      {{50, 0, 50}, 1.5f, true},   // across the side plane
      {{0, 0, 1990}, 50, true},    // across the far end
      {{0, 0, 2100}, 50, false},   // past the far end
  };
  for (const Row& r : rows) {
    Vec3 corners[8];
    cube(r.centre, r.half, corners);
    ConvexHullPoints hull;
    ConvexHullPoints_Init(&hull, corners);
    EXPECT_EQ(ViewPyramid_IntersectsHull(&p, &hull), r.meets) << r.centre.x << " " << r.centre.z;
  }
}

TEST(LightEntryGeometryTest, CubeFaceMasks) {
  Light l{};
  l.position = Vec3{1, 2, 3};
  LightDrawEntry e{};
  e.light = &l;
  EXPECT_EQ(LightDrawEntry_CubeFaceMask(&e, Aabb{0, 2, 1, 3, 2, 4}), 0x3Fu);
  EXPECT_EQ(LightDrawEntry_CubeFaceMask(&e, Aabb{11, 13, 1, 3, 2, 4}), 0x01u);
  EXPECT_EQ(LightDrawEntry_CubeFaceMask(&e, Aabb{0, 2, -13, -11, 2, 4}), 0x04u);
  EXPECT_EQ(LightDrawEntry_CubeFaceMask(&e, Aabb{0, 2, 1, 3, -20, -18}), 0x20u);
  // Along the diagonal between +X and +Z both faces may hold it.
  EXPECT_EQ(LightDrawEntry_CubeFaceMask(&e, Aabb{10, 11, 1.5f, 2.5f, 12, 13}), 0x11u);
}

TEST(LightEntryGeometryTest, MatricesAgainstHandValues) {
  Light l{};
  l.position = Vec3{1, 2, 3};
  l.orientation = Matrix3_Identity();
  l.flags = kLightBitEnabled | kLightBitProjector;
  l.radius = 10;
  l.nearDistance = 0.5f;
  l.fieldOfView = 1.5707964f;
  l.aspect = 2.0f;
  l.orthoHalfSize = 4.0f;
  LightDrawEntry e{};
  LightDrawEntry* saved = LightDraw_Lists()->projectors;
  LightDrawEntry_Init(&e, &l, 1, 0);
  LightDraw_Lists()->projectors = saved;

  Mat44 m;
  LightDrawEntry_View(&e, &m);
  const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.m[i][j], view[i][j]) << i << j;
  LightDrawEntry_Projection(&e, &m);
  const float f = 10.0f / 9.5f;
  const float perspective[4][4] = {{0.5f, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, f, 1}, {0, 0, -0.5f * f, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], perspective[i][j], 1e-5f) << i << j;
  l.flags |= kLightBitOrthographic;
  LightDrawEntry_Projection(&e, &m);
  const float ortho[4][4] = {{0.125f, 0, 0, 0}, {0, -0.25f, 0, 0}, {0, 0, 1 / 9.5f, 0}, {0, 0, -0.5f / 9.5f, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], ortho[i][j], 1e-6f) << i << j;

  // Face 2 looks down -Y with +X right and +Z up: a point 5 below the light
  // lies 5 ahead; one unit along +Z lies one up.
  LightDrawEntry_CubeFaceView(&e, 2, &m);
  const float face[4][4] = {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {-1, -3, 2, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.m[i][j], face[i][j]) << i << j;
  const Vec3 p{1, -2, 4};
  const float viewX = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
  const float viewY = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
  const float viewZ = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
  EXPECT_FLOAT_EQ(viewX, 0.0f);
  EXPECT_FLOAT_EQ(viewY, 1.0f);
  EXPECT_FLOAT_EQ(viewZ, 4.0f);
}

TEST(LightEntryGeometryTest, CursorsStopAtTheCounts) {
  LightDrawEntry e{};
  e.envCount = 2;
  e.envItems[0] = {7, 1};
  e.envItems[1] = {9, 2};
  e.modelCount = 1;
  e.models[0][1] = 44;
  ASSERT_NE(LightDrawEntry_CurrentEnvItem(&e), nullptr);
  EXPECT_EQ(LightDrawEntry_CurrentEnvItem(&e)->item, 7);
  e.envCursor = 2;
  EXPECT_EQ(LightDrawEntry_CurrentEnvItem(&e), nullptr);
  EXPECT_EQ(*LightDrawEntry_CurrentModel(&e), 44u);
  EXPECT_EQ(LightDrawEntry_CurrentInstance(&e), nullptr);
  // A count past the array still stops at its end.
  e.envCount = 1000;
  e.envCursor = kLightEntryEnvItems;
  EXPECT_EQ(LightDrawEntry_CurrentEnvItem(&e), nullptr);
}

TEST(LightVolumeMeshTest, CountsOfAllFourLevelsAndTheirStrips) {
  struct Row {
    uint32_t s, n, sphereVertices, sphereIndices, coneVertices, coneIndices;
  } rows[] = {{32, 16, 482, 1088, 514, 1152},
              {20, 10, 182, 440, 202, 480},
              {16, 8, 114, 288, 130, 320},
              {12, 6, 62, 168, 74, 192}};
  for (const Row& r : rows) {
    std::vector<float> v;
    std::vector<uint16_t> ix;
    LightVolume_BuildSphereMesh(&v, &ix, r.s, r.n);
    EXPECT_EQ(v.size() / 2, r.sphereVertices);
    EXPECT_EQ(ix.size(), r.sphereIndices);
    for (uint16_t i : ix) ASSERT_LT(i, r.sphereVertices);
    EXPECT_FLOAT_EQ(v[1], 3.14159265f);  // vertex 0: the lower pole
    EXPECT_FLOAT_EQ(v[3], 0.0f);         // vertex 1: the upper pole
    EXPECT_EQ(ix[0], 1);
    EXPECT_EQ(ix[2], 2);
    EXPECT_EQ(ix[3], 3);
    LightVolume_BuildConeMesh(&v, &ix, r.s, r.n);
    EXPECT_EQ(v.size() / 3, r.coneVertices);
    EXPECT_EQ(ix.size(), r.coneIndices);
    for (uint16_t i : ix) ASSERT_LT(i, r.coneVertices);
    EXPECT_FLOAT_EQ(v[v.size() - 2], 1.0f);  // the last ring is the cone's end
  }
}

// ---- the light jobs on workers ---------------------------------------------------------

struct CasterField {
  Bvh4 tree;
  std::vector<Aabb> boxes;
};
CasterField g_field;
std::atomic<uint32_t> g_gathered[64];
// Each light's collected items (index << 8 | face mask) by light handle:
// every entry is taken by one runner, so each slot has one writer.
std::vector<std::vector<uint32_t>> g_collected(64);

void CollectFromField(LightDrawEntry* e) {
  const uint32_t slot = uint32_t(e->light->handle) % 64;
  g_gathered[slot].fetch_add(1);
  const Light* l = e->light;
  const Aabb bounds{l->position.x - l->radius, l->position.x + l->radius, l->position.y - l->radius,
                    l->position.y + l->radius, l->position.z - l->radius, l->position.z + l->radius};
  Bvh4_QueryBox(
      &g_field.tree, bounds,
      [](uint32_t item, void* c) {
        LightDrawEntry* entry = static_cast<LightDrawEntry*>(c);
        if (entry->envCount >= kLightEntryEnvItems) return;
        const uint32_t mask = LightDrawEntry_CubeFaceMask(entry, g_field.boxes[item]);
        entry->envItems[entry->envCount++] = {uint16_t(item), uint16_t(mask)};
      },
      e);
  for (uint32_t i = 0; i < e->envCount; ++i)
    g_collected[slot].push_back(uint32_t(e->envItems[i].item) << 8 | e->envItems[i].faceMask);
}

// The lights' gathers on `workers` workers; the jobs the frame posted to
// them in *posted.
std::vector<std::vector<uint32_t>> RunOnWorkers(uint32_t workers, int lights = 40, uint64_t* posted = nullptr) {
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(workers + 1);
  TaskSystem_Init();
  LightSystem_Init();
  DeferredLighting_Shutdown();
  DeferredLighting_Init();
  for (auto& g : g_gathered) g.store(0);
  for (auto& c : g_collected) c.clear();
  for (int i = 0; i < lights; ++i) {
    Light* l = Light_Create();
    l->position = Vec3{float(i % 8) * 3 - 12, float(i / 8) - 2, 10.0f + float(i % 5)};
    l->radius = 4.0f;
    l->interaction.flags = kLightShadowStatic;
    if (i % 4 == 0) {
      l->flags |= kLightBitProjector;
      l->fadeStart = 1000.0f;
      Light_UpdateProjectorFrustum(l);
    }
  }
  EXPECT_TRUE(LightTree_Build(Light_Tree(), false));
  LightSet_ClearChanged();
  DeferredLighting_SetGathers(&CollectFromField, &CollectFromField);
  LightView view;
  view.screenSizeFactor = 1.0f;
  const uint64_t jobsBefore = TaskSystem_Counters().jobs;
  DeferredLighting_PrepareWith(view);
  DeferredLighting_DrawLights();  // waits for both jobs
  if (posted) *posted = TaskSystem_Counters().jobs - jobsBefore;
  std::vector<std::vector<uint32_t>> seen = g_collected;
  for (auto& g : g_gathered) EXPECT_LE(g.load(), 1u);
  DeferredLighting_SetGathers(nullptr, nullptr);
  LightSystem_Shutdown();
  // The later tests run their jobs inline again.
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  PlatThread_OverrideHardwareThreads(0);
  DeferredLighting_Shutdown();
  DeferredLighting_Init();
  return seen;
}

TEST(LightJobsTest, CollectedCastersMatchOnOneTwoAndEightWorkers) {
  for (uint8_t& s : RenderSwitches) s = 1;  // as after start-up, also when run alone
  std::vector<AabbTreeItem> items;
  for (uint32_t i = 0; i < 600; ++i) {
    const float x = float(i % 30) * 2 - 30, y = float((i / 30) % 4) - 2, z = float(i / 120) * 4 + 4;
    g_field.boxes.push_back(Aabb{x, x + 1.5f, y, y + 1, z, z + 1.5f});
    items.push_back({Vec3{x + 0.75f, y + 0.5f, z + 0.75f}, i, g_field.boxes.back()});
  }
  std::vector<uint32_t> order(items.size());
  ASSERT_TRUE(AabbTree_Build(&g_field.tree, items.data(), uint32_t(items.size()), order.data()));
  const auto one = RunOnWorkers(1);
  const auto two = RunOnWorkers(2);
  uint64_t posted = 0;
  const auto eight = RunOnWorkers(8, 40, &posted);
  EXPECT_EQ(posted, 2u);  // the point and the projector gathers, shared
  // A single light (a projector, as light 0 is), or two projectors and
  // three points, have too little to share: they are gathered where they
  // are submitted, as on one worker.
  for (int few : {1, 5}) {
    const auto lone = RunOnWorkers(1, few);
    EXPECT_EQ(RunOnWorkers(8, few, &posted), lone) << few;
    EXPECT_EQ(posted, 0u) << few;
    EXPECT_TRUE(std::any_of(lone.begin(), lone.end(), [](const std::vector<uint32_t>& v) { return !v.empty(); }));
  }
  uint32_t total = 0, lights = 0;
  for (const auto& v : one) {
    total += uint32_t(v.size());
    lights += !v.empty();
  }
  EXPECT_GT(lights, 10u);
  EXPECT_GT(total, 100u);
  EXPECT_EQ(one, two);
  EXPECT_EQ(one, eight);
  Bvh4_Free(&g_field.tree);
}

}  // namespace deferred_lighting_test
