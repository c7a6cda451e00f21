// The sun's cascades on a fixture view: the split table, the map sizes, the
// dark sun, empty cascades, texel snapping, and the caster classes (in the
// view, behind the camera inside the swept hull, outside it) with the hull
// test held against a brute-force separating-axis test; on the device
// stand-in, the maps and the frame's gathered models drawn into the
// cascades they reach, their spheres widening those cascades' depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "animation/model/model_instance.h"
#include "entity/core/entity_set.h"
#include "entity/objects/game_object.h"
#include "entity/placed/placed_object.h"
#include "platform/gpu.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/instances/instances.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light.h"
#include "render/scene/scene_switches.h"
#include "render/scene/shadows/shadow_cascades.h"

namespace {

// The camera at `eye` looking along +z with a 90-degree view.
ShadowView FixtureView(Vec3 eye = Vec3{0, 0, 0}) {
  ShadowView v;
  v.position = eye;
  v.orientation = Matrix3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  v.nearClip = 0.1f;
  v.tanX = v.tanY = 1.0f;
  v.halfFovX = 0.785398f;
  const float s = std::sqrt(0.5f);
  const Vec3 normals[5] = {{0, 0, -1}, {-s, 0, -s}, {s, 0, -s}, {0, s, -s}, {0, -s, -s}};
  for (int i = 0; i < 5; ++i) {
    const float d = Vec3_Dot(normals[i], eye) + (i == 0 ? -0.1f : 0.0f);
    v.planes[i] = ViewPlane_Make(normals[i], d);
  }
  return v;
}

const Vec3 kSun = Vec3_Normalized(Vec3{0, -1, 1});  // shining forward and down

void BeginFrame(const ShadowView& v, Vec3 dir = kSun) {
  ShadowLight_SetDirection(dir, 1.0f, 1.0f, 200.0f);
  ShadowCascades_BeginWith(v);
}

class ShadowCascadesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Instances_Init();
    ShadowCascades_Init();
    ShadowCascades_SetMapSize(1024);
  }
  void TearDown() override {
    ShadowCasters_SetEnvironmentItems(nullptr, 0);  // a test's own list
    ShadowCasters_Reset();  // the sun shadow state is the module's, not the test's
    ShadowCascades_Finish();
    Instances_Shutdown();
  }
};

TEST_F(ShadowCascadesTest, SplitDistancesFollowTheFieldOfView) {
  struct Row {
    float fov;
    float split[3];
  } rows[] = {
      {0.7f, {2.66f, 9.0f, 19.0f}},
      {1.2f, {2.66f, 9.0f, 19.0f}},
      {0.35f, {6.66f, 17.75f, 27.395f}},  // t = 0.5147 rounds to 15/30
      {0.0001f, {10.66f, 26.5f, 35.79f}},
  };
  for (const Row& r : rows)
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(ShadowCascade_SplitDistanceFor(i, r.fov * 0.5f), r.split[i], 1e-4f) << r.fov;
  BeginFrame(FixtureView());
  EXPECT_FLOAT_EQ(ShadowCascade_SplitDistanceFor(3, 0.5f), 150.0f);
}

TEST_F(ShadowCascadesTest, MapSizeAndSmallCasterThresholds) {
  struct Row {
    uint32_t base, size;
    float radius, slot2;
  } rows[] = {{1024, 2048, 0.6f, 0.36f}, {2048, 4096, 0.1f, 0.01f}, {4096, 4096, 0.1f, 0.01f}, {512, 1024, 0.6f, 0.36f}};
  for (const Row& r : rows) {
    ShadowCascades_SetMapSize(r.base);
    EXPECT_EQ(ShadowCascades_MapSize(), r.size);
    EXPECT_EQ(ShadowCascades_SmallCasterRadius(), r.radius);
    EXPECT_EQ(ShadowCascades_SmallSlotSize2(), r.slot2);
  }
}

TEST_F(ShadowCascadesTest, ADarkSunLeavesTheFrameWithoutShadows) {
  Light sun{};
  sun.orientation = Matrix3_Identity();
  sun.colour[0] = sun.colour[1] = sun.colour[2] = 0.003f;
  ShadowLight_Set(&sun, 1.0f, 200.0f);
  ShadowCascades_BeginWith(FixtureView());
  EXPECT_FALSE(ShadowCascades_SunActive());
  sun.colour[0] = 0.02f;
  ShadowLight_Set(&sun, 1.0f, 200.0f);
  ShadowCascades_BeginWith(FixtureView());
  EXPECT_TRUE(ShadowCascades_SunActive());
  // The sun counts for one frame only.
  ShadowCascades_BeginWith(FixtureView());
  EXPECT_FALSE(ShadowCascades_SunActive());
}

TEST_F(ShadowCascadesTest, CascadesGrowAlongTheViewAndEmptyOnesEndBeforeTheirFar) {
  BeginFrame(FixtureView());
  ShadowCascades_Finish();
  float lastFar = 0.0f;
  for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
    const ShadowCascade* c = ShadowCascades_Get(j);
    EXPECT_GT(c->farDistance, lastFar);
    lastFar = c->farDistance;
    EXPECT_FLOAT_EQ(c->halfExtents.z, 1.5f * c->halfExtents.x + 250.0f);
    EXPECT_FLOAT_EQ(c->nearValue, c->farValue - 0.1f);
    EXPECT_NEAR(c->farFinal, 0.1f * 1.01f + c->nearValue, 1e-3f);
  }
  // A caster lowers its cascades' near values.
  std::vector<ShadowCasterItem> items = {{Aabb{-1, 1, -1, 1, 4, 6}, 0, 0}};
  ShadowCasters_SetEnvironmentItems(items.data(), 1);
  BeginFrame(FixtureView());
  ShadowCascades_Finish();
  EXPECT_EQ(items[0].cascadeMask & 1u, 1u);
  EXPECT_LT(ShadowCascades_Get(0)->nearValue, ShadowCascades_Get(0)->farValue - 0.1f);
  // The list is the level's: the next frame culls it again.
  items[0].cascadeMask = 0;
  BeginFrame(FixtureView());
  ShadowCascades_Finish();
  EXPECT_EQ(items[0].cascadeMask & 1u, 1u);
  EXPECT_LT(ShadowCascades_Get(0)->nearValue, ShadowCascades_Get(0)->farValue - 0.1f);
  // And after a reset (a resize, a restore) as well.
  ShadowCasters_Reset();
  items[0].cascadeMask = 0;
  BeginFrame(FixtureView());
  ShadowCascades_Finish();
  EXPECT_EQ(items[0].cascadeMask & 1u, 1u);
}

TEST_F(ShadowCascadesTest, TexelSnappingHoldsUnderSubTexelMoves) {
  const float N = 2048.0f;
  std::vector<float> previous;
  for (int step = 0; step < 20; ++step) {
    BeginFrame(FixtureView(Vec3{step * 0.0007f, 0, 0}));
    ShadowCascades_Finish();
    const float* m = ShadowCascades_GetMatrices();
    for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
      for (int r = 0; r < 2; ++r) {
        const float o = m[j * 16 + r * 4 + 3] * N * 0.5f;
        EXPECT_NEAR(o - std::floor(o), 0.5f, 2e-2f);  // the centre of a texel
      }
    }
    // A move of well under a texel changes the translation by 0 or one
    // texel, and the scale not at all.
    for (uint32_t j = 0; j < kShadowCascadeCount && !previous.empty(); ++j) {
      for (int r = 0; r < 2; ++r) {
        const float d = std::fabs(m[j * 16 + r * 4 + 3] - previous[j * 16 + r * 4 + 3]) * N * 0.5f;
        EXPECT_TRUE(d < 1e-2f || std::fabs(d - 1.0f) < 2e-2f) << d;
        EXPECT_EQ(m[j * 16 + r * 4], previous[j * 16 + r * 4]);
      }
    }
    previous.assign(m, m + 64);
  }
}

// The hull as ten points; a box and the hull are apart when some axis among
// the box axes, every face normal of the points and every edge cross box
// axis separates them.
bool BruteHullIntersects(const Vec3& c, const Vec3& h) {
  Vec3 p[5], e, in;
  ShadowViewHull_Get(p, &e, &in);
  std::vector<Vec3> pts(p, p + 5);
  for (int i = 0; i < 5; ++i) pts.push_back(Vec3_Add(p[i], e));
  std::vector<Vec3> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (size_t a = 0; a < pts.size(); ++a)
    for (size_t b = a + 1; b < pts.size(); ++b) {
      const Vec3 edge = Vec3_Sub(pts[b], pts[a]);
      for (const Vec3& w : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) axes.push_back(Vec3_Cross(edge, w));
      for (size_t k = b + 1; k < pts.size(); ++k) axes.push_back(Vec3_Cross(edge, Vec3_Sub(pts[k], pts[a])));
    }
  for (const Vec3& ax : axes) {
    if (Vec3_LengthSq(ax) < 1e-8f) continue;
    float lo = 1e30f, hi = -1e30f;
    for (const Vec3& q : pts) lo = std::min(lo, Vec3_Dot(q, ax)), hi = std::max(hi, Vec3_Dot(q, ax));
    const float cc = Vec3_Dot(c, ax);
    const float r = std::fabs(ax.x) * h.x + std::fabs(ax.y) * h.y + std::fabs(ax.z) * h.z;
    if (cc - r > hi || cc + r < lo) return false;
  }
  return true;
}

TEST_F(ShadowCascadesTest, CastersInTheViewOrBetweenViewAndSunCastOthersDoNot) {
  BeginFrame(FixtureView());
  struct Row {
    const char* what;
    Vec3 centre;
    bool casts;
  } rows[] = {
      {"inside the view", {0, 0, 8}, true},
      {"behind the camera, towards the sun", {0, 20, -20}, true},
      {"behind the camera, away from the sun", {0, -30, -30}, false},
      {"far to the side and behind", {-150, 0, -40}, false},
  };
  const Vec3 half{0.5f, 0.5f, 0.5f};
  for (const Row& r : rows) {
    float depth = 0.0f;
    const uint32_t mask = ShadowCasters_TestBox(r.centre, half, &depth, 4);
    EXPECT_EQ(mask != 0, r.casts) << r.what;
    const Aabb box{r.centre.x - 0.5f, r.centre.x + 0.5f, r.centre.y - 0.5f, r.centre.y + 0.5f, r.centre.z - 0.5f,
                   r.centre.z + 0.5f};
    EXPECT_EQ(ShadowCasters_TestAabb(box, &depth) != 0, r.casts) << r.what;
    if (mask) {
      EXPECT_NEAR(depth, Vec3_Dot(r.centre, kSun) - 0.5f * (std::fabs(kSun.y) + std::fabs(kSun.z)), 1e-4f);
    }
  }
  // The portal refinement agrees with the brute-force test wherever the
  // answer is not within half a metre of the hull's surface.
  uint32_t seed = 99;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  int compared = 0, inside = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 c{rnd() * 600 - 300, rnd() * 600 - 300, rnd() * 600 - 300};
    const Vec3 h{rnd() * 20 + 0.6f, rnd() * 20 + 0.6f, rnd() * 20 + 0.6f};
    const bool grown = BruteHullIntersects(c, Vec3_Add(h, Vec3{0.5f, 0.5f, 0.5f}));
    const bool shrunk = BruteHullIntersects(c, Vec3_Sub(h, Vec3{0.5f, 0.5f, 0.5f}));
    if (grown != shrunk) continue;
    EXPECT_EQ(ShadowViewHull_IntersectsBox(c, h), shrunk) << c.x << " " << c.y << " " << c.z;
    ++compared;
    inside += shrunk ? 1 : 0;
  }
  EXPECT_GT(compared, 1500);
  EXPECT_GT(inside, 50);
}

TEST_F(ShadowCascadesTest, SpheresFlagTheirCascadesAndSmallOnesSkipTheLast) {
  BeginFrame(FixtureView());
  ShadowSphere spheres[] = {{{0, 0, 3}, 1.0f, 0}, {{0, 0, 60}, 0.3f, 0}, {{0, 0, 60}, 1.0f, 0}, {{900, 0, 0}, 1.0f, 0}};
  ShadowCascades_TestSpheres(spheres, 4);
  EXPECT_NE(spheres[0].cascadeFlags & 1u, 0u);
  EXPECT_EQ(spheres[1].cascadeFlags & 8u, 0u);
  EXPECT_NE(spheres[2].cascadeFlags & 8u, 0u);
  EXPECT_EQ(spheres[3].cascadeFlags, 0u);
  OrientedBox box = ShadowCascades_Box(0);
  EXPECT_TRUE(OrientedBox_TouchesSphere(box, Vec4_XYZ(box.centre), 0.0f));
}

// A render-model owner of the level: the frame's gather asks it for its model.
constexpr uint16_t kModelOwnerClass = 0x7A02;
class ModelOwner final : public PlacedObject {
 public:
  ModelOwner(EntityGuid guid, ModelInstance* m) : EntityCore(kModelOwnerClass, guid), PlacedObject(guid), model(m) {}
  void SubmitForRender() override { RenderList_Submit(model, kSubmitNoRenderList); }
  ModelInstance* model;
};

// The cascades' depth maps on the device stand-in: four of N x N made with
// the cascade set-up, made again at each change of map size and kept while
// the size stays; a sun frame makes none of its own.
class ShadowMapsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    std::copy(std::begin(RenderSwitches), std::end(RenderSwitches), switches_);
    for (uint8_t& s : RenderSwitches) s = 1;  // object shadows on
    GraphicsOptions_Reset();
  }
  void TearDown() override {
    for (auto& o : owners_) EntitySet_RemoveRuntimeBoth(EntitySets_RenderModelOwners(), o.get());
    owners_.clear();
    ShadowCasters_SetEnvironmentItems(nullptr, 0);  // a test's own list
    ShadowCasters_Reset();  // the sun shadow state is the module's, not the test's
    ShadowMaps_SetCasterDrawer(nullptr);
    RenderList_Clear();
    GraphicsOptions_Reset();
    std::copy(std::begin(switches_), std::end(switches_), RenderSwitches);
    ShadowCascades_SetMapSize(2048);
    Shadows_ReleaseResources();
    Cascades_ReleaseTargets();
    Instances_Shutdown();
    RenderTest::TearDown();
  }
  static uint32_t Textures() { return gpu::LiveCount(gpu::kKindTexture2D); }
  static void SunFrame() {
    BeginFrame(FixtureView());
    ShadowCascades_Finish();
  }
  // A model at centre with radius, owned by a render-model owner.
  ModelInstance* AddModel(Vec3 centre, float radius) {
    models_.emplace_back(ModelInstance_Construct(0));
    ModelInstance* m = models_.back().get();
    m->bounds.centre = centre;
    m->bounds.radius = radius;
    owners_.emplace_back(new ModelOwner(EntityGuid(0x52000 + owners_.size()), m));
    EntitySet_InsertRuntime(EntitySets_RenderModelOwners(), owners_.back().get());
    return m;
  }
  // A sun frame in its order: the cascades begin, the lighting frame
  // gathers the models, the light drawing finishes the cascades.
  static void GatheredSunFrame() {
    BeginFrame(FixtureView());
    RenderModels_GatherFrame(0.016f);
    ShadowCascades_Finish();
  }
  uint8_t switches_[sizeof RenderSwitches];
  std::vector<std::unique_ptr<ModelInstance>> models_;
  std::vector<std::unique_ptr<ModelOwner>> owners_;
};

TEST_F(ShadowMapsTest, CascadeMapsAreMadeAtInitAndFollowTheMapSize) {
  Start();
  Instances_Init();
  ShadowCascades_SetMapSize(1024);
  Cascades_ReleaseTargets();  // a size change on a device makes them at once
  const uint32_t base = Textures();
  ShadowCascades_Init();
  EXPECT_EQ(Textures(), base + 4);
  for (uint32_t j = 0; j < kShadowCascadeCount; ++j) {
    GpuDepthTarget* map = ShadowCascades_MapTarget(j);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->texture->width, 2048u);
    EXPECT_EQ(map->texture->height, 2048u);
  }
  EXPECT_EQ(ShadowCascades_MapTarget(4), nullptr);
  SunFrame();
  SunFrame();
  EXPECT_EQ(Textures(), base + 4) << "the maps are made once";

  ShadowCascades_SetMapSize(2048);
  EXPECT_EQ(Textures(), base + 4);
  GpuDepthTarget* map = ShadowCascades_MapTarget(2);
  EXPECT_EQ(map->texture->width, 4096u);
  ShadowCascades_SetMapSize(4096);  // still 4096: the maps stay
  EXPECT_EQ(ShadowCascades_MapTarget(2), map);
  Cascades_ReleaseTargets();
  EXPECT_EQ(Textures(), base);
  EXPECT_EQ(ShadowCascades_MapTarget(0), nullptr);
}

// The sun's model casters of the frame go into the cascades their spheres
// reach, with each cascade's own matrix; a model beyond every cascade into none.
class CascadeCasterNotes final : public ShadowCasterDrawer {
 public:
  void DrawModel(ModelInstance* model, const Mat44& vp) override { draws.push_back({model, vp}); }
  struct Draw {
    ModelInstance* model;
    Mat44 viewProjection;
  };
  // Whether the model was drawn with cascade j's matrix.
  bool DrewInto(const ModelInstance* model, uint32_t j) const {
    const Mat44 vp = Cascades_ViewProjection(j);
    for (const Draw& d : draws)
      if (d.model == model && std::equal(&d.viewProjection.m[0][0], &d.viewProjection.m[0][0] + 16, &vp.m[0][0]))
        return true;
    return false;
  }
  std::vector<Draw> draws;
};

TEST_F(ShadowMapsTest, TheSunsModelCastersDrawIntoTheCascadesTheirSpheresReach) {
  Start();
  Instances_Init();
  ShadowCascades_Init();
  CascadeCasterNotes notes;
  ShadowMaps_SetCasterDrawer(&notes);
  ModelInstance* near = AddModel(Vec3{0, 0, 3}, 1.0f);
  AddModel(Vec3{900, 0, 0}, 1.0f);  // beyond every cascade
  GatheredSunFrame();
  ASSERT_EQ(RenderList_Get()->sunCasterCount, 2u);
  ASSERT_FALSE(notes.draws.empty());
  for (const CascadeCasterNotes::Draw& d : notes.draws) EXPECT_EQ(d.model, near);
  EXPECT_TRUE(notes.DrewInto(near, 0));
  const Mat44 first = Cascades_ViewProjection(0);
  EXPECT_TRUE(std::equal(&first.m[0][0], &first.m[0][0] + 16, &notes.draws[0].viewProjection.m[0][0]))
      << "cascade 0 first, with its matrix";
}

// A model nearer the sun than the only environment caster of its cascade
// widens that cascade's depth range to its sphere, so its map holds the
// model's shadow: the model's sunward point lies inside the map's depth.
TEST_F(ShadowMapsTest, AModelNearerTheSunThanTheEnvironmentWidensItsCascadesDepth) {
  Start();
  Instances_Init();
  ShadowCascades_Init();
  CascadeCasterNotes notes;
  ShadowMaps_SetCasterDrawer(&notes);
  // The floor under the view, sunlit from above and behind; the model stands
  // a metre and a half above it, between it and the sun.
  std::vector<ShadowCasterItem> floor = {{Aabb{-1, 1, -2.1f, -2.0f, 2, 4}, 0, 0}};
  ShadowCasters_SetEnvironmentItems(floor.data(), 1);
  const Vec3 centre{0, 0, 3};
  const float radius = 0.5f;
  ModelInstance* model = AddModel(centre, radius);
  GatheredSunFrame();
  ASSERT_NE(floor[0].cascadeMask & 1u, 0u) << "the floor casts into cascade 0";
  EXPECT_TRUE(notes.DrewInto(model, 0));

  const ShadowCascade* c = ShadowCascades_Get(0);
  const Vec3 dir = ShadowCascades_LightDirection();
  const float sphereNear = Vec3_Dot(dir, centre) - radius - Vec3_Dot(dir, c->centre);
  float floorDepth = 0.0f;
  ShadowCasters_TestAabb(floor[0].box, &floorDepth);
  ASSERT_LT(sphereNear, floorDepth - Vec3_Dot(dir, c->centre) - 1.0f) << "the model lies nearer the sun";
  EXPECT_NEAR(c->nearValue, sphereNear, 1e-4f);
  // The map's depth of the model's sunward point (row vectors: p x M).
  const Vec3 sunward = Vec3_Sub(centre, Vec3_Scale(dir, radius));
  const Mat44 vp = Cascades_ViewProjection(0);
  const float depth = sunward.x * vp.m[0][2] + sunward.y * vp.m[1][2] + sunward.z * vp.m[2][2] + vp.m[3][2];
  EXPECT_GE(depth, -1e-5f);
  EXPECT_LE(depth, 1.0f);
}

}  // namespace
