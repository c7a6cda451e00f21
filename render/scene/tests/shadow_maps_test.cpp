// The shadow maps on the device stand-in: the sizes of each shadow detail,
// the targets, states and samplers made for it, the LOD of a light, a point
// light's cube atlas rendered face by face (viewports, view-projections at
// vertex slot 11, face masks of the casters, the scene's targets restored)
// and the cascades' maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "platform/gpu.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/instances/instances.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_volume.h"
#include "render/scene/shadows/shadow_cascades.h"

namespace shadow_maps_test {

// The base is 256 shifted left by the detail, the cube face is the base held at 4096, and a
// cascade is twice the base held at 4096. Detail 3 gives 2048, 2048 and 4096. Detail 5 is the
// first row where the base, 8192, passes the cube face.
TEST(ShadowMapSizesTest, EachDetailGivesItsBaseCubeAndCascadeSizes) {
  struct Row {
    int32_t detail;
    uint32_t base, cube, cascade;
  };
  const Row rows[] = {{0, 256, 256, 512},    {1, 512, 512, 1024},   {2, 1024, 1024, 2048},
                      {3, 2048, 2048, 4096}, {4, 4096, 4096, 4096}, {5, 8192, 4096, 4096}};
  for (const Row& r : rows) {
    const ShadowMapSizes s = ShadowMaps_SizesFor(r.detail);
    EXPECT_EQ(s.base, r.base) << r.detail;
    EXPECT_EQ(s.cubeFace, r.cube) << r.detail;
    EXPECT_EQ(s.cascade, r.cascade) << r.detail;
  }
  // The read constants of the smallest LOD of detail 5: a / 8 and b / 8.
  const ShadowReadConstants c = ShadowMaps_ReadConstantsFor(8192, 4096, 3);
  // LOD 3 divides both sizes by 8, so 8192 gives a filter step of 1 / 1024 and 4096 one of 1 /
  // 512.
  EXPECT_FLOAT_EQ(c.filter2DSize, 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(c.cubeFilterSize, 1.0f / 512.0f);
  // The clamp is half a texel of the 512 face.
  EXPECT_FLOAT_EQ(c.cubeClampWidth, 0.5f / 512.0f);
  EXPECT_EQ(c.sunWidth, 3.0f);
}

TEST(ShadowMapSizesTest, CubeFaceProjectionMapsNearAndFarToDepthZeroAndOneAndFlipsY) {
  // Face 4 looks along +z with x right and y up, from a light at (1, 2, 3).
  LightDrawEntry e{};
  Light l{};
  l.position = Vec3{1, 2, 3};
  e.light = &l;
  Mat44 view;
  LightDrawEntry_CubeFaceView(&e, 4, &view);
  const Mat44 vp = ShadowMaps_CubeFaceViewProjection(view, 0.5f, 10.0f);
  // Multiplies a row vector by the matrix and divides by w, so the results can be compared as
  // normalised device coordinates.
  auto clip = [&](Vec3 p) {
    float out[4];
    for (int c = 0; c < 4; ++c) out[c] = p.x * vp.m[0][c] + p.y * vp.m[1][c] + p.z * vp.m[2][c] + vp.m[3][c];
    return std::vector<float>{out[0] / out[3], out[1] / out[3], out[2] / out[3]};
  };
  // Depth counts from the light at z = 3: the far distance 10 lies at z = 13 and the near distance
  // 0.5 at z = 3.5.
  EXPECT_NEAR(clip(Vec3{1, 2, 13})[2], 1.0f, 1e-5f);
  EXPECT_NEAR(clip(Vec3{1, 2, 3.5f})[2], 0.0f, 1e-5f);
  // The point is 2 above the axis and 4 along it. A 90-degree face gives 2 / 4 = 0.5, and the flip
  // of y makes that -0.5.
  const std::vector<float> up = clip(Vec3{1, 4, 7});  // above the axis, 4 along it
  EXPECT_NEAR(up[0], 0.0f, 1e-5f);
  EXPECT_NEAR(up[1], -0.5f, 1e-5f);
}

// A caster drawer that notes each model draw with the viewport and the
// view-projection bound at vertex slot 11 at the time.
class NoteDrawer final : public ShadowCasterDrawer {
 public:
  struct Draw {
    ModelInstance* model;
    gpu::Viewport viewport;
    float slot11[16];
  };
  // The matrix argument is left out on purpose: the matrix is read back from the constant buffer
  // bound for the vertex stage, which is what a shader would see. It is copied at once, so a later
  // write to the buffer can't change what was noted. With nothing bound, slot11 stays all zero.
  void DrawModel(ModelInstance* model, const Mat44&) override {
    Draw d{model, RenderBindings_Get()->viewport, {}};
    gpu::Resource* b = RenderDevice_Get()->context->BoundConstantBuffer(gpu::kStageVertex, kShadowCasterVertexSlot);
    if (b) std::memcpy(d.slot11, b->SubresourceMemory(0), 64);
    draws.push_back(d);
  }
  std::vector<Draw> draws;
};

class ShadowMapsDeviceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start(640, 360);
    LightView_Set(nullptr);
    Cascades_CreateTargets();
  }
  // A test's drawer is a local that is already gone when this runs, so the pointer to it is
  // cleared first. The validation count is read after the releases, so that a misuse during them
  // fails the test too, and before the base fixture is torn down.
  void TearDown() override {
    ShadowMaps_SetCasterDrawer(nullptr);
    ShadowCascades_SetMapSize(2048);  // the start-up size again
    Shadows_ReleaseResources();
    Cascades_ReleaseTargets();
    LightView_Set(nullptr);
    EXPECT_EQ(gpu::ValidationErrors(), 0u) << "the device saw a misuse";
    RenderTest::TearDown();
  }
  // The option is stored before the cascades are told, so whatever that call reads from the
  // options already has the new detail.
  static void SetDetail(int32_t detail) {
    GraphicsOptions_Get()->shadowDetail = detail;
    ShadowCascades_SetDetail(detail);
  }
  // A missing target or texture reads as 0, so a size check fails instead of crashing.
  static uint32_t Width(GpuDepthTarget* d) { return d && d->texture ? d->texture->width : 0; }
  static uint32_t Height(GpuDepthTarget* d) { return d && d->texture ? d->texture->height : 0; }
};

TEST_F(ShadowMapsDeviceTest, ResourcesFollowTheShadowDetail) {
  SetDetail(5);
  const ShadowMapResources* m = ShadowMaps_Get();
  // The atlas is two faces wide and three high: faces of 4096 make 8192 x 12288. LOD 3 has faces
  // of 512, hence 1024 x 1536.
  EXPECT_EQ(Width(m->cube[0]), 8192u);
  EXPECT_EQ(Height(m->cube[0]), 12288u);
  EXPECT_EQ(Width(m->cube[3]), 1024u);
  EXPECT_EQ(Height(m->cube[3]), 1536u);
  EXPECT_EQ(Width(m->projector[0]), 8192u);
  EXPECT_EQ(Width(m->projector[3]), 1024u);
  EXPECT_EQ(Width(m->cascade[0]), 4096u);
  EXPECT_STREQ(m->cube[0]->name, "CSM Cube DST");
  EXPECT_STREQ(m->projector[1]->name, "CSM 2D DST");
  EXPECT_STREQ(m->cascade[2]->name, "CSM DST");
  ASSERT_NE(m->cmpGreater, nullptr);
  EXPECT_EQ(m->cmpGreater->desc.comparison, 5u);
  EXPECT_EQ(m->cmpLessEqual->desc.comparison, 4u);
  EXPECT_EQ(m->cmpGreater->desc.filter, 15u);
  EXPECT_EQ(m->lightRasterizer->desc.depthBias, 320);
  EXPECT_EQ(m->lightRasterizer->desc.slopeScaledDepthBias, 3.0f);
  // The last cascade of a 4096 map takes the constant bias.
  EXPECT_EQ(m->cascadeRasterizer[3]->desc.depthBias, 5000);
  EXPECT_EQ(m->cascadeRasterizer[3]->desc.slopeScaledDepthBias, 1.2f);
  EXPECT_EQ(m->cascadeRasterizer[0]->desc.slopeScaledDepthBias, 6.0f);

  SetDetail(1);
  // The same pointer is read after the change of detail, so the resource struct has to stay in
  // place while its targets are replaced. Detail 1 has faces of 512, and so an atlas of 1024 x
  // 1536.
  EXPECT_EQ(Width(m->cube[0]), 1024u);
  EXPECT_EQ(Height(m->cube[0]), 1536u);
  EXPECT_EQ(Width(m->cascade[0]), 1024u);
  // With maps of 1024 the last cascade has no constant bias and a steeper slope bias instead.
  EXPECT_EQ(m->cascadeRasterizer[3]->desc.depthBias, 0);
  EXPECT_EQ(m->cascadeRasterizer[3]->desc.slopeScaledDepthBias, 2.0f);

  Shadows_BindReadConstants(2);
  gpu::Resource* read = RenderDevice_Get()->context->BoundConstantBuffer(gpu::kStagePixel, kShadowReadPixelSlot);
  ASSERT_NE(read, nullptr);
  ShadowReadConstants c;
  std::memcpy(&c, read->SubresourceMemory(0), sizeof c);
  // Detail 1 has 512 for both base and cube face, and LOD 2 divides by 4, so both steps are 1 /
  // 128.
  EXPECT_FLOAT_EQ(c.filter2DSize, 1.0f / 128.0f);
  EXPECT_FLOAT_EQ(c.cubeFilterSize, 1.0f / 128.0f);
}

TEST_F(ShadowMapsDeviceTest, ALargeLightTakesAFinerLodThanItsDistanceAlone) {
  struct Row {
    float distance, radius;
    uint32_t lod;
  };
  // d = distance - 0.4 x half the box diagonal (radius x sqrt 3).
  const Row rows[] = {{10, 1, 0}, {20, 1, 1}, {50, 1, 2}, {50, 10, 1}, {100, 1, 3}, {65, 10, 2}};
  for (const Row& r : rows) {
    Light l{};
    Light_InitDefaults(&l);
    l.position = Vec3{0, 0, r.distance};
    l.radius = r.radius;
    // Marked stale so that the selection has to work out the bounds itself, which the last check
    // of the loop confirms.
    l.boundsValid = 0;
    LightDrawEntry e{};
    e.light = &l;
    EXPECT_EQ(LightDrawItem_SelectShadowLod(&e), r.lod) << r.distance << " " << r.radius;
    EXPECT_TRUE(l.boundsValid);
  }
}

TEST_F(ShadowMapsDeviceTest, TheCubeAtlasIsRenderedFaceByFaceForTheCastersOfEachFace) {
  SetDetail(2);  // faces of 1024, LOD 1: 512
  NoteDrawer drawer;
  ShadowMaps_SetCasterDrawer(&drawer);
  Light l{};
  Light_InitDefaults(&l);
  l.position = Vec3{0, 0, 10};
  l.radius = 5;
  LightDrawEntry e{};
  LightDrawEntry_Init(&e, &l, 1.0f, 1.0f);
  LightDraw_Lists()->points = nullptr;
  EXPECT_FALSE(LightDrawItem_RenderShadowCube(&e, 1)) << "no casters, no cube";

  ModelInstance* a = ModelInstance_Construct(0);
  ModelInstance* b = ModelInstance_Construct(0);
  // Each sphere lies wholly within one face's 90-degree pyramid: this one is 2 x 0.707 = 1.41 from
  // the nearest side plane, more than its radius of 0.5. Two casters therefore give two draws over
  // the six faces.
  a->bounds.centre = Vec3{2, 0, 10};  // +x of the light: face 0
  a->bounds.radius = 0.5f;
  b->bounds.centre = Vec3{0, 0, 14};  // +z: face 4
  b->bounds.radius = 0.5f;
  RenderListEntry ra{a, 4, 0, {}, {}}, rb{b, 4, 0, {}, {}};
  ASSERT_TRUE(LightInteraction_LinkModel(&ra, &e, 1.0f));
  ASSERT_TRUE(LightInteraction_LinkModel(&rb, &e, 1.0f));

  RenderTargets* t = RenderTargets_Get();
  ASSERT_TRUE(LightDrawItem_RenderShadowCube(&e, 1));
  ASSERT_EQ(drawer.draws.size(), 2u);
  EXPECT_EQ(drawer.draws[0].model, a);
  EXPECT_EQ(drawer.draws[0].viewport.x, 0.0f);
  EXPECT_EQ(drawer.draws[0].viewport.y, 0.0f);
  EXPECT_EQ(drawer.draws[0].viewport.width, 512.0f);
  EXPECT_EQ(drawer.draws[1].model, b);
  EXPECT_EQ(drawer.draws[1].viewport.x, 0.0f);
  // Face 4 is in column 4 % 2 = 0 and row 4 / 2 = 2, so its viewport starts at y = 2 x 512 = 1024.
  EXPECT_EQ(drawer.draws[1].viewport.y, 1024.0f) << "face 4: second column 0, third row";
  Mat44 view;
  LightDrawEntry_CubeFaceView(&e, 4, &view);
  const Mat44 vp = ShadowMaps_CubeFaceViewProjection(view, e.nearDistance, e.farDistance);
  // An exact comparison works because the expected matrix comes from the same functions and the
  // entry's own near and far distances.
  EXPECT_EQ(std::memcmp(drawer.draws[1].slot11, vp.m, 64), 0);
  // Back on the scene's targets over the whole screen.
  EXPECT_EQ(RenderBindings_Get()->targets[0], t->colourTarget);
  EXPECT_EQ(RenderBindings_Get()->depth, t->depth);
  EXPECT_EQ(RenderBindings_Get()->viewport.width, 640.0f);

  drawer.draws.clear();
  // The casters linked for the cube serve again here, so the links must outlive the cube's
  // rendering. LOD 3 of a 1024 map is 128 wide.
  ASSERT_TRUE(LightDrawItem_RenderProjectorShadow(&e, 3));
  EXPECT_EQ(drawer.draws.size(), 2u) << "projectors draw every caster once";
  EXPECT_EQ(drawer.draws[0].viewport.width, 128.0f);
  delete a;
  delete b;
}

TEST_F(ShadowMapsDeviceTest, CascadeMapsTakeTheirMatricesAndTheTargetsComeBack) {
  ShadowCascades_Init();
  ShadowCascades_SetMapSize(512);  // maps of 1024
  const ShadowMapResources* m = ShadowMaps_Get();
  EXPECT_EQ(Width(m->cascade[0]), 1024u);
  GpuDepthTarget* before = m->cascade[1];
  ShadowCascades_SetMapSize(512);
  EXPECT_EQ(m->cascade[1], before) << "the same size keeps the maps";
  EXPECT_EQ(ShadowCascades_MapTarget(1), before);

  RenderTargets* t = RenderTargets_Get();
  // Binds a known state first, which the checks after the rendering expect to find again.
  Render_SetRenderTarget(t->colourTarget, t->depth);
  Render_SetViewport(0, 0, 640, 360);
  Cascades_RenderShadowMaps();
  for (uint32_t j = 0; j < 4; ++j) {
    const Mat44 vp = Cascades_ViewProjection(j);
    // The cascade matrices lie one after another, 16 floats each, with the translation in the
    // fourth column. Cascades_ViewProjection gives the row-vector form, so element 3 turns up at
    // m[3][0], and that form is what the constant buffer must hold.
    const float* row = ShadowCascades_GetMatrices() + 16 * j;
    EXPECT_EQ(vp.m[3][0], row[3]) << "the translation column becomes the last row";
    EXPECT_EQ(std::memcmp(m->cascadeConstants[j]->buffer->SubresourceMemory(0), vp.m, 64), 0) << j;
  }
  EXPECT_EQ(RenderBindings_Get()->targets[0], t->colourTarget);
  EXPECT_EQ(RenderBindings_Get()->depth, t->depth);
  EXPECT_EQ(RenderBindings_Get()->viewport.width, 640.0f);
  Instances_Shutdown();
}

}  // namespace shadow_maps_test
