// The projector lights: the constant layout and the depth-stencil defaults,
// the shader a light and the shadow filtering pick, the projector matrix
// and the shaders' common part carrying a world point seen by the camera
// into the projector's texture space, the filtering-0 shadow sum, and the
// draws on the device stand-in (stencil and depth techniques, the camera
// inside and outside, the box written, a rendered shadow map).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/projectors.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_volume.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace projectors_test {

TEST(ProjectorsLayoutTest, ParamsSitAtTheirOffsetsAndTheDepthDefaultsAreTheDeviceOnes) {
  const size_t offsets[][2] = {
      {offsetof(ProjectorParams, twoOverScreenDims), 8},     {offsetof(ProjectorParams, projectorMatrix), 16},
      {offsetof(ProjectorParams, projectionDirection), 80},  {offsetof(ProjectorParams, detailOffsetScale), 96},
      {offsetof(ProjectorParams, causticOffsets), 112},      {offsetof(ProjectorParams, causticOffsets2), 128},
      {offsetof(ProjectorParams, projectorPos), 144},        {offsetof(ProjectorParams, useTexture), 156},
      {offsetof(ProjectorParams, lightColour), 160},         {offsetof(ProjectorParams, distanceFade), 172},
      {offsetof(ProjectorParams, lightFalloffScale), 176},   {offsetof(ProjectorParams, angularFalloffOfs), 184},
      {offsetof(ProjectorParams, angularFalloffScale), 188}, {offsetof(ProjectorParams, minRange), 192},
      {offsetof(ProjectorParams, rcpRange), 196},            {offsetof(ProjectorParams, shadowStrength), 200},
      {offsetof(ProjectorParams, useDetailTexture), 204},
  };
  for (const auto& o : offsets) EXPECT_EQ(o[0], o[1]);

  GpuDepthStencilDesc d;
  d.depthComparison = 7;
  d.depthWrite = 0;
  d.stencilEnable = 1;
  d.stencilReadMask = 1;
  d.back.depthFailOp = 3;
  d.front.comparison = 3;
  DepthStencilDesc_SetDefaults(&d);
  EXPECT_EQ(d.depthTest, 1u);
  EXPECT_EQ(d.depthWrite, 1u);
  EXPECT_EQ(d.depthComparison, 2u);
  EXPECT_EQ(d.stencilEnable, 0u);
  EXPECT_EQ(d.stencilReadMask, 0xFFu);
  EXPECT_EQ(d.stencilWriteMask, 0xFFu);
  for (const GpuStencilFaceDesc& f : {d.front, d.back}) {
    EXPECT_EQ(f.failOp, 1u);
    EXPECT_EQ(f.depthFailOp, 1u);
    EXPECT_EQ(f.passOp, 1u);
    EXPECT_EQ(f.comparison, 8u);
  }
}

TEST(ProjectorsLayoutTest, TheLightAndTheFilteringPickTheShader) {
  Light l{};
  Light_InitDefaults(&l);
  l.flags |= kLightBitProjector;
  struct Row {
    uint32_t flags;
    uint8_t caustics;
    int32_t texture;
    int32_t filtering;
    ProjectorShader shader;
  } rows[] = {
      {0, 0, 5, 0, kProjectorTexturedPs0},
      {0, 0, 5, 3, kProjectorTexturedPs3},
      {0, 0, 5, 4, kProjectorTexturedPs0},  // out of 1..3 counts as 0
      {0, 0, 5, -1, kProjectorTexturedPs0},
      {kLightBitRoundProjector, 0, 5, 2, kProjectorUntexturedPs2},  // untextured whatever the texture
      {kLightBitRoundProjector, 0, -1, 1, kProjectorUntexturedPs1},
      {kLightBitRoundProjector, 1, 5, 1, kProjectorCausticsPs},
  };
  for (const Row& r : rows) {
    l.flags = kLightBitEnabled | kLightBitProjector | r.flags;
    l.volumetric = r.caustics;
    l.projectorTexture = r.texture;
    EXPECT_EQ(Projector_ShaderFor(&l, r.filtering), r.shader) << r.flags << " " << r.filtering;
  }
}

// Counts the taps left of a vertical edge at u = 0.5.
float LeftOfEdge(float u, float, void*) { return u < 0.5f ? 1.0f : 0.0f; }
float Lit(float, float, void*) { return 0.0f; }

TEST(ProjectorsLayoutTest, TheBasicShadowAveragesTwelveTapsScaledByTheStrength) {
  // Six of the twelve offsets lie left of the centre.
  EXPECT_FLOAT_EQ(Projector_ShadowAlphaBasic(0.5f, 0.5f, 0.01f, 1.0f, &LeftOfEdge, nullptr), 0.5f);
  EXPECT_FLOAT_EQ(Projector_ShadowAlphaBasic(0.5f, 0.5f, 0.01f, 0.5f, &LeftOfEdge, nullptr), 0.75f);
  // The taps reach at most one filter size: moved 1.1 sizes right of the
  // edge all are lit, 1.1 sizes left all are shadowed.
  EXPECT_FLOAT_EQ(Projector_ShadowAlphaBasic(0.511f, 0.5f, 0.01f, 1.0f, &LeftOfEdge, nullptr), 1.0f);
  EXPECT_FLOAT_EQ(Projector_ShadowAlphaBasic(0.489f, 0.5f, 0.01f, 1.0f, &LeftOfEdge, nullptr), 0.0f);
  EXPECT_FLOAT_EQ(Projector_ShadowAlphaBasic(0.5f, 0.5f, 0.01f, 1.0f, &Lit, nullptr), 1.0f);
  EXPECT_FLOAT_EQ(Projector_ShadowAlphaBasic(0.4f, 0.5f, 0.01f, 0.0f, &LeftOfEdge, nullptr), 1.0f) << "no strength";
}

// A map of 32 x 32 texels whose left half holds a blocker at depth 0.2
// (the right half is far, 1.0).
float HalfBlocked(int32_t x, int32_t, void*) { return x < 16 ? 0.2f : 1.0f; }
float Far(int32_t, int32_t, void*) { return 1.0f; }

TEST(ProjectorsLayoutTest, TheFilteredShadowsSoftenTheEdgeByTheirKernel) {
  for (uint32_t quality = 1; quality <= 3; ++quality) {
    SCOPED_TRACE(quality);
    // Deep in the blocker's half: shadowed; deep in the open half: lit.
    EXPECT_NEAR(Projector_ShadowAlphaFiltered(&HalfBlocked, nullptr, 32, 0.1f, 0.5f, 0.5f, quality, 1.0f, 3.0f), 0.0f, 1e-5f);
    EXPECT_NEAR(Projector_ShadowAlphaFiltered(&HalfBlocked, nullptr, 32, 0.9f, 0.5f, 0.5f, quality, 1.0f, 3.0f), 1.0f, 1e-5f);
    // At the edge a part of the kernel is lit, scaled by the strength.
    const float edge = Projector_ShadowAlphaFiltered(&HalfBlocked, nullptr, 32, 0.5f, 0.5f, 0.5f, quality, 1.0f, 3.0f);
    EXPECT_GT(edge, 0.05f);
    EXPECT_LT(edge, 0.95f);
    EXPECT_NEAR(Projector_ShadowAlphaFiltered(&HalfBlocked, nullptr, 32, 0.5f, 0.5f, 0.5f, quality, 0.5f, 3.0f),
                1.0f - 0.5f * (1.0f - edge), 1e-5f);
    EXPECT_FLOAT_EQ(Projector_ShadowAlphaFiltered(&Far, nullptr, 32, 0.5f, 0.5f, 0.5f, quality, 1.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(Projector_ShadowAlphaFiltered(&HalfBlocked, nullptr, 32, 0.1f, 0.5f, 0.5f, quality, 0.0f, 3.0f), 1.0f)
        << "no strength";
  }
  // A larger kernel reaches farther from the edge.
  const float at = 0.5f + 4.0f / 32.0f;
  EXPECT_FLOAT_EQ(Projector_ShadowAlphaFiltered(&HalfBlocked, nullptr, 32, at, 0.5f, 0.5f, 1, 1.0f, 3.0f), 1.0f);
  EXPECT_LT(Projector_ShadowAlphaFiltered(&HalfBlocked, nullptr, 32, at, 0.5f, 0.5f, 3, 1.0f, 3.0f), 1.0f);
}

// The caustics texture's alpha: the point's u, so each layer tells where it read.
float AlphaIsU(float u, float, void*) { return u; }
float AlphaIsV(float, float v, void*) { return v; }

TEST(ProjectorsLayoutTest, TheCausticsMultiplyTwoDriftingLayersOverTheirFloor) {
  ProjectorParams p{};
  p.causticOffsets[2] = 0.25f;  // four tiles across
  p.causticOffsets2[0] = 0.1f;
  p.causticOffsets2[2] = 1.0f;
  // At rest: the first layer reads (4u, 4v), the second (4v, 4(1 - u)), wrapped.
  EXPECT_FLOAT_EQ(Projector_CausticsFactor(p, 0.1f, 0.2f, &AlphaIsU, nullptr), 0.1f + 0.4f * 0.8f);
  EXPECT_FLOAT_EQ(Projector_CausticsFactor(p, 0.1f, 0.2f, &AlphaIsV, nullptr), 0.1f + 0.8f * 0.6f);
  // Past a tile the lookups wrap: a tile on, the same factor.
  EXPECT_NEAR(Projector_CausticsFactor(p, 0.35f, 0.45f, &AlphaIsU, nullptr),
              Projector_CausticsFactor(p, 0.1f, 0.2f, &AlphaIsU, nullptr), 1e-5f);
  // With time the layers drift against each other: the first by the
  // offsets, the second the other way.
  p.causticOffsets[0] = 0.05f;
  EXPECT_FLOAT_EQ(Projector_CausticsFactor(p, 0.1f, 0.2f, &AlphaIsU, nullptr), 0.1f + 0.45f * 0.8f);
  EXPECT_NEAR(Projector_CausticsFactor(p, 0.1f, 0.2f, &AlphaIsV, nullptr), 0.1f + 0.8f * 0.55f, 1e-5f);
  // No scale counts as one tile; the floor and gain are the second offsets'.
  ProjectorParams q{};
  q.causticOffsets2[0] = 0.5f;
  q.causticOffsets2[2] = 2.0f;
  EXPECT_FLOAT_EQ(Projector_CausticsFactor(q, 0.25f, 0.5f, &AlphaIsU, nullptr), 0.5f + 2.0f * 0.25f * 0.5f);
}

class ProjectorsTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  static constexpr float kWidth = 800, kHeight = 600;
  void SetUp() override {
    RenderTest::SetUp();
    Start(int32_t(kWidth), int32_t(kHeight));
    Camera_Reset();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}});
    Camera_Current()->nearClip = 0.1f;
    LightView_Set(nullptr);
    *DeferredLighting_Vars() = DeferredLightingVars();
    GraphicsOptions_Get()->shadowDetail = 1;
    Shadows_CreateResources();
    Projectors_Init();
    // A projector above and in front of the camera pointing down: x stays
    // x, its y axis is world +z, its projection axis world -y.
    Light_InitDefaults(&light);
    light.flags |= kLightBitProjector;
    light.position = Vec3{1, 6, 12};
    light.orientation = Matrix3{{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}};
    light.nearDistance = 0.5f;
    light.radius = 10.0f;
    light.fieldOfView = 1.0f;
    light.aspect = 1.5f;
    light.colour[0] = 2.0f;
    light.projectorIntensity = 0.5f;
    Light_UpdateProjectorFrustum(&light);
    LightDrawEntry_Init(&entry, &light, 0.25f, 0.6f);
    LightDraw_Lists()->projectors = nullptr;
  }
  void TearDown() override {
    ShadowMaps_SetCasterDrawer(nullptr);
    Projectors_Release();
    Shadows_ReleaseResources();
    EXPECT_EQ(gpu::ValidationErrors(), 0u) << "the device saw a misuse";
    RenderTest::TearDown();
  }
  static ProjectorParams Uploaded() {
    ProjectorParams p;
    std::memcpy(&p, Projectors_Get()->params->buffer->SubresourceMemory(0), sizeof p);
    return p;
  }
  static uint64_t Hash(ProjectorShader s) { return Projectors_Get()->shaders[s]->shader->Hash(); }
  // The camera's pixel and view depth of a world point.
  static void ToScreen(const Vec3& w, float* px, float* py, float* depth) {
    const Camera* c = Camera_Current();
    const Vec3 d = Vec3_Sub(w, c->position);
    const float x = Vec3_Dot(d, Matrix3_Column(c->orientation, 0)), y = Vec3_Dot(d, Matrix3_Column(c->orientation, 1));
    *depth = Vec3_Dot(d, Matrix3_Column(c->orientation, 2));
    *px = (x / (c->tanHalfFovX * *depth) + 1.0f) * kWidth * 0.5f;
    *py = (y / (c->tanHalfFovY * *depth) + 1.0f) * kHeight * 0.5f;
  }
  Light light{};
  LightDrawEntry entry{};
};

TEST_F(ProjectorsTest, AWorldPointSeenByTheCameraLandsOnTheProjectorsTexture) {
  for (const bool ortho : {false, true}) {
    light.flags = kLightBitEnabled | kLightBitProjector | (ortho ? kLightBitOrthographic : 0u);
    light.orthoHalfSize = 2.0f;
    Light_UpdateProjectorFrustum(&light);
    ProjectorParams p;
    Projector_FillParams(entry, false, kWidth, kHeight, 0.0f, &p);
    float px, py, d, uvz[3];
    // The frustum's corners are the texture's: near face at depth 0, far at 1.
    const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int i = 0; i < 8; ++i) {
      ToScreen(light.frustumCorners[i], &px, &py, &d);
      Projector_ProjectPixel(p, px, py, d, uvz);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(uvz[k], corner[i][k], 2e-3f) << ortho << " corner " << i << " " << k;
    }
    // A point on the axis is the texture's centre and is kept.
    ToScreen(Vec3{1, 1, 12}, &px, &py, &d);
    ASSERT_TRUE(Projector_ProjectPixel(p, px, py, d, uvz)) << ortho;
    EXPECT_NEAR(uvz[0], 0.5f, 1e-3f);
    EXPECT_NEAR(uvz[1], 0.5f, 1e-3f);
    // Beside the frustum, and behind the projector (depth below 0): dropped.
    ToScreen(Vec3{9, 1, 12}, &px, &py, &d);
    EXPECT_FALSE(Projector_ProjectPixel(p, px, py, d, uvz)) << ortho;
    ToScreen(Vec3{1, 7, 12}, &px, &py, &d);
    EXPECT_FALSE(Projector_ProjectPixel(p, px, py, d, uvz)) << ortho;
  }
}

TEST_F(ProjectorsTest, ParamsCarryTheLightsTexturesRangesAndShadow) {
  light.projectorTexture = -1;
  light.projectorTexture2 = -1;
  light.offsetU = 0.25f;
  light.offsetV = 0.5f;
  light.noiseRateU = 2.0f;
  ProjectorParams p;
  Projector_FillParams(entry, false, kWidth, kHeight, 3.0f, &p);
  EXPECT_EQ(p.useTexture, 0u);
  EXPECT_EQ(p.useDetailTexture, 0u);
  EXPECT_FLOAT_EQ(p.rcpRange, 1.0f / 9.5f);
  EXPECT_FLOAT_EQ(p.minRange, 0.5f);
  EXPECT_FLOAT_EQ(p.lightColour[0], 1.0f) << "colour x intensity";
  EXPECT_FLOAT_EQ(p.distanceFade, 0.5f) << "twice the entry's fade";
  EXPECT_FLOAT_EQ(p.projectionDirection[1], -1.0f);
  EXPECT_FLOAT_EQ(p.detailOffsetScale[1], -0.5f) << "v negated";
  EXPECT_FLOAT_EQ(p.detailOffsetScale[2], light.textureTilingU);
  EXPECT_FLOAT_EQ(p.causticOffsets[0], 6.0f);
  EXPECT_FLOAT_EQ(p.causticOffsets[3], 3.0f);
  EXPECT_FLOAT_EQ(p.causticOffsets2[0], 0.1f);
  EXPECT_FLOAT_EQ(p.causticOffsets2[2], 1.0f);
  EXPECT_FLOAT_EQ(p.twoOverScreenDims[1], 2.0f / kHeight);
  EXPECT_EQ(p.shadowStrength, 0.0f) << "no map bound";

  light.projectorTexture = 3;
  light.projectorTexture2 = 4;
  light.nearDistance = light.radius;  // a frustum of no depth
  entry.shadowFactor = 1.5f;
  Projector_FillParams(entry, true, kWidth, kHeight, 0.0f, &p);
  EXPECT_EQ(p.useTexture, 1u);
  EXPECT_EQ(p.useDetailTexture, 1u);
  EXPECT_EQ(p.rcpRange, 0.0f);
  EXPECT_EQ(p.shadowStrength, 1.0f) << "clamped to 0..1";
  for (float v : p.projectorMatrix) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ProjectorsTest, InitMakesTheBoxAndReleaseDropsEverything) {
  const ProjectorsModule* m = Projectors_Get();
  ASSERT_NE(m->indices, nullptr);
  const uint16_t* idx = reinterpret_cast<const uint16_t*>(m->indices->buffer->SubresourceMemory(0));
  EXPECT_EQ(std::vector<uint16_t>(idx, idx + 36), std::vector<uint16_t>(kProjectorBoxIndices, kProjectorBoxIndices + 36));
  EXPECT_EQ(idx[6], 0u);
  EXPECT_EQ(idx[35], 6u);
  EXPECT_EQ(m->vertices->buffer->Buffer().byteWidth, 96u);
  EXPECT_EQ(m->params->buffer->Buffer().byteWidth, 208u);
  EXPECT_EQ(m->depthStates[kProjectorDepthStencilMark]->desc.front.depthFailOp, 2u);
  EXPECT_EQ(m->depthStates[kProjectorDepthStencilMark]->desc.stencilWriteMask, 1u);
  EXPECT_EQ(m->depthStates[kProjectorDepthStencilInside]->desc.depthComparison, 5u);
  EXPECT_EQ(m->depthStates[kProjectorDepthOutside]->desc.depthWrite, 0u);
  Projectors_Release();
  EXPECT_EQ(m->params, nullptr);
  EXPECT_EQ(m->shaders[kProjectorCausticsPs], nullptr);
  Projectors_Release();  // absent objects are skipped
}

TEST_F(ProjectorsTest, TheTechniquesDrawByStencilAndCameraPlace) {
  // The camera at the origin lies outside; on the frustum's side plane
  // moved out by exactly one unit it still counts as inside.
  const Vec3 outside{0, 0, 0};
  // Plane 2 is the +x side (corners 1, 5, 6): one unit out from its middle.
  const Vec3 normal = light.frustumPlaneNormals[2];
  ASSERT_GT(normal.x, 0.5f);
  const Vec3 middle = Vec3_Scale(Vec3_Add(light.frustumCorners[1], light.frustumCorners[6]), 0.5f);
  const Vec3 edge = Vec3_Add(middle, normal);
  ASSERT_NEAR(Vec3_Dot(normal, edge) + light.frustumPlaneDistances[2], 1.0f, 1e-4f);
  EXPECT_TRUE(Projector_CameraInside(&light, edge, 0.0f));
  EXPECT_FALSE(Projector_CameraInside(&light, Vec3_Add(edge, Vec3{0.1f, 0, 0}), 0.0f));
  const ProjectorsModule* m = Projectors_Get();
  struct Row {
    bool stencil;
    Vec3 camera;
    size_t draws;
    ProjectorDepthState state;
    uint32_t reference;
    bool cullFront;
  } rows[] = {
      {true, outside, 2, kProjectorDepthStencilOutside, 1, false},
      {true, edge, 2, kProjectorDepthStencilInside, 1, true},
      {false, outside, 1, kProjectorDepthOutside, 0, false},
      {false, edge, 1, kProjectorDepthInside, 0, true},
  };
  for (const Row& r : rows) {
    DeferredLighting_Vars()->useStencilBuffer = r.stencil;
    Camera_SetPosition(r.camera, true);
    Projectors_Begin();
    EXPECT_EQ(RenderFrame_Get()->blendIndex, 5);
    const size_t before = Draws().size();
    Projector_Draw(&entry);
    const std::vector<gpu::DrawRecord> d = Draws();
    ASSERT_EQ(d.size(), before + r.draws);
    if (r.stencil) {
      EXPECT_EQ(d[before].shaders[0], 0u) << "the stencil mark has no pixel shader";
      EXPECT_EQ(d[before].depthState, m->depthStates[kProjectorDepthStencilMark]->state);
    }
    EXPECT_EQ(d.back().count, 36u);
    EXPECT_EQ(d.back().shaders[0], Hash(kProjectorTexturedPs0));
    EXPECT_EQ(d.back().shaders[1], Hash(kProjectorVs));
    EXPECT_EQ(d.back().depthState, m->depthStates[r.state]->state) << r.stencil;
    EXPECT_EQ(d.back().stencilRef, r.reference);
    const gpu::State* cull = (r.cullFront ? m->cullFront : m->cullBack)->state;
    EXPECT_EQ(RenderDevice_Get()->context->BoundRasterizer(), cull) << r.stencil;
  }
  // The frustum corners went into the box buffer.
  const float* v = reinterpret_cast<const float*>(m->vertices->buffer->SubresourceMemory(0));
  EXPECT_FLOAT_EQ(v[6 * 3 + 0], light.frustumCorners[6].x);
  EXPECT_FLOAT_EQ(v[6 * 3 + 1], light.frustumCorners[6].y);
  // Filtering 2 picks the second pair at the next frame's begin.
  GraphicsOptions_Get()->shadowFiltering = 2;
  light.flags |= kLightBitRoundProjector;
  Projectors_Begin();
  Projector_Draw(&entry);
  EXPECT_EQ(Draws().back().shaders[0], Hash(kProjectorUntexturedPs2));
  GraphicsOptions_Get()->shadowFiltering = 0;
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 1), nullptr) << "t1 to t3 unbound";
}

TEST_F(ProjectorsTest, ABoxVolumeDrawsItsBoxAndTestsTheCameraWithTheNearCorner) {
  light.flags |= kLightBitClipBox;
  light.clipBox = Aabb{-1, 1, -1, 1, 4, 6};
  light.clipBoxRotation = Quat_Identity();
  Vec3 corners[8];
  Light_GetClipBoxCorners(&light, corners);
  const float margin = DeferredLights_NearCornerDistance();
  // Just inside the grown box (camera at z 4 - margin / 2), and just past it.
  EXPECT_TRUE(Projector_CameraInside(&light, Vec3{0, 0, 4.0f - margin * 0.5f}, margin));
  EXPECT_FALSE(Projector_CameraInside(&light, Vec3{0, 0, 4.0f - margin * 1.5f}, margin));
  DeferredLighting_Vars()->useStencilBuffer = false;
  Camera_SetPosition(Vec3{0, 0, 4.0f - margin * 0.5f}, true);
  Projectors_Begin();
  Projector_Draw(&entry);
  EXPECT_EQ(Draws().back().depthState, Projectors_Get()->depthStates[kProjectorDepthInside]->state);
  const float* v = reinterpret_cast<const float*>(Projectors_Get()->vertices->buffer->SubresourceMemory(0));
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v[i * 3 + 0], corners[i].x);
    EXPECT_EQ(v[i * 3 + 2], corners[i].z);
  }
}

class OneCaster final : public ShadowCasterDrawer {
 public:
  void DrawModel(ModelInstance*, const Mat44&) override { ++draws; }
  int draws = 0;
};

TEST_F(ProjectorsTest, AShadowedProjectorRendersItsMapFirstAndDrawsWithItsOwnPipeline) {
  light.interaction.flags = kLightShadowDynamic;
  Projectors_Begin();
  Projector_Draw(&entry);
  EXPECT_EQ(Uploaded().shadowStrength, 0.0f) << "no casters, no map";
  const uint32_t maps = Projectors_Get()->shadowMaps;

  OneCaster caster;
  ShadowMaps_SetCasterDrawer(&caster);
  ModelInstance* model = ModelInstance_Construct(0);
  model->bounds.centre = Vec3{1, 1, 12};
  model->bounds.radius = 0.5f;
  RenderListEntry r{model, 4, 0, {}, {}};
  ASSERT_TRUE(LightInteraction_LinkModel(&r, &entry, 1.0f));
  const size_t before = Draws().size();
  Projector_Draw(&entry);
  EXPECT_EQ(caster.draws, 1);
  EXPECT_EQ(Projectors_Get()->shadowMaps, maps + 1);
  EXPECT_FLOAT_EQ(Uploaded().shadowStrength, 0.6f);
  const gpu::DrawRecord last = Draws().back();
  EXPECT_GT(Draws().size(), before);
  EXPECT_EQ(last.shaders[1], Hash(kProjectorVs)) << "the box pipeline is bound again after the shadow render";
  EXPECT_EQ(RenderDevice_Get()->context->Topology(), uint32_t(gpu::kTopologyTriangleList));
  EXPECT_EQ(RenderBindings_Get()->targets[0], RenderTargets_Get()->colourTarget);
  delete model;
}

}  // namespace projectors_test
