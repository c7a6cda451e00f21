// The point, spot and sun light passes on the device stand-in: the light
// meshes and the constant layouts, the shader the shadow filtering picks,
// the widened cone, the constants of a light with and without its shadow
// cube, the draws of the stencil and depth techniques, the cached near-plane
// corner, and the sun's cascade draws by shadow detail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "animation/model/model_instance.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_draw_entry.h"
#include "render/scene/lighting/light_interaction.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/lights/light.h"
#include "render/scene/lights/light_volume.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace deferred_lights_test {

// The structs are copied into constant buffers as raw bytes, so a field that moves is read by the
// shader from the wrong place. Shader packing works in 16-byte registers that a vector may not
// straddle: lightPos starts at 16 and takes 12 bytes, and lightRadius at 28 fills the rest of that
// register.
TEST(DeferredLightsLayoutTest, ConstantFieldsSitAtTheirByteOffsets) {
  struct Field {
    size_t at, expected;
  };
  const Field fields[] = {
      {offsetof(PointParams, twoOverScreenDims), 8},   {offsetof(PointParams, lightPos), 16},
      {offsetof(PointParams, lightRadius), 28},        {offsetof(PointParams, lightOrientation), 32},
      {offsetof(PointParams, customVolumeMatrix), 96}, {offsetof(PointParams, lightDir), 160},
      {offsetof(PointParams, rcpLightRadius), 172},    {offsetof(PointParams, lightFalloffScale), 176},
      {offsetof(PointParams, rcpLightAngleRange), 188}, {offsetof(PointParams, lightColour), 192},
      {offsetof(PointParams, useLimitAngles), 204},    {offsetof(PointParams, arcCosLimitAngle), 208},
      {offsetof(PointParams, useDualProjCube), 220},   {offsetof(PointParams, depthProjection), 224},
      {offsetof(PointParams, lightMeshRadius), 232},   {offsetof(PointParams, shadowStrength), 236},
      {offsetof(SunlightParams, csmBlurKernel), 32},   {offsetof(SunlightParams, cameraTanHalfFov), 64},
      {offsetof(SunlightParams, csmStrength), 80},     {offsetof(SunlightParams, csmSize), 84},
      {offsetof(SunlightCascadeParamsPS, csmBlurKernelWeights), 128},
      {offsetof(SunlightCascadeParamsPS, blendArea), 136},
      {offsetof(SunlightCascadeParamsPS, mapIndex), 140},
  };
  for (const Field& f : fields) EXPECT_EQ(f.at, f.expected);
}

// A filtering value outside 1 to 3 falls back to the basic shader, shown here by 0 and 4. The cone
// function takes minus the cosine of the half angle, and its second argument is the mesh LOD.
TEST(DeferredLightsLayoutTest, FilteringPicksTheShaderAndTheConeWidensOnlyBelowARightAngle) {
  EXPECT_EQ(DeferredLights_PointShaderFor(0), kShaderPointBasicPs);
  EXPECT_EQ(DeferredLights_PointShaderFor(4), kShaderPointBasicPs);
  EXPECT_EQ(DeferredLights_PointShaderFor(1), kShaderPointFiltered1Ps);
  EXPECT_EQ(DeferredLights_PointShaderFor(3), kShaderPointFiltered3Ps);
  // A 60-degree half angle at LOD 3 (12 segments) grows to enclose the cone.
  const float a = 1.0471976f;
  // The flat sides of a 12-sided cone mesh lie cos(pi/12) = 0.966 of the way out to its corners,
  // so an unwidened mesh would cut into the round cone. For 60 degrees, tan is 1.732, divided by
  // 0.966 gives 1.793, and its arc tangent is about 1.062 against the 1.047 put in.
  const float widened = DeferredLights_WidenedConeAngle(-std::cos(a), 3);
  EXPECT_NEAR(widened, std::atan2(std::tan(a), std::cos(3.14159265f / 12.0f)), 1e-5f);
  EXPECT_GT(widened, a);
  // At or past 1.5607964 the angle is used as it is.
  EXPECT_NEAR(DeferredLights_WidenedConeAngle(-std::cos(2.0f), 0), 2.0f, 1e-5f);
  // An input of 1 gives acos(-1) = pi, the far end of the range. Past a right angle the tangent
  // turns negative, so the widening formula could not be applied to these angles.
  EXPECT_NEAR(DeferredLights_WidenedConeAngle(1.0f, 0), 3.14159265f, 1e-5f);
}

// Each test starts with a known camera at the origin, the lighting variables at their defaults and
// one enabled-by-default light 20 units along +z, held by an entry. The modules under test keep
// global state, so whatever SetUp creates is released again in TearDown.
class DeferredLightsTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderTest::SetUp();
    Start(800, 600);
    Render_InitFullscreenPass();
    Camera_Reset();
    Camera* c = Camera_Current();
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    // The second axis points along world -y, so for this camera a point with a negative world y
    // lies above the view axis. The projection test further down relies on it.
    Camera_SetOrientation(Matrix3{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}});
    c->nearClip = 0.1f;
    c->farClip = 1000.0f;
    LightView_Set(nullptr);
    *DeferredLighting_Vars() = DeferredLightingVars();
    GraphicsOptions_Get()->shadowDetail = 1;
    Shadows_CreateResources();
    Cascades_CreateTargets();
    DeferredLights_Init();
    Light_InitDefaults(&light);
    light.position = Vec3{0, 0, 20};
    light.radius = 4.0f;
    light.colour[0] = 1.0f;
    light.colour[1] = 0.5f;
    light.colour[2] = 0.25f;
    // An index of -1 means no projection texture; a test that wants one sets an index of its own.
    light.pointTexture0 = light.pointTexture1 = -1;
    // 0.5 is the entry's fade, which multiplies the light's colour, and 0.8 is the shadow factor
    // that later shows up as the shadow strength.
    LightDrawEntry_Init(&entry, &light, 0.5f, 0.8f);
    // The list head is global and outlives this fixture's entry, so it is emptied after the entry
    // has been initialised.
    LightDraw_Lists()->points = nullptr;
  }
  void TearDown() override {
    // A test sets a drawer that is a local of its own body and is already gone by now, so the
    // global pointer is dropped before anything else runs.
    ShadowMaps_SetCasterDrawer(nullptr);
    DeferredLights_Release();
    Shadows_ReleaseResources();
    Cascades_ReleaseTargets();
    LightView_Set(nullptr);
    Render_ReleaseFullscreenPass();
    // Checked after the releases and before the base class shuts down, so a misuse during the
    // releases is counted as well.
    EXPECT_EQ(gpu::ValidationErrors(), 0u) << "the device saw a misuse";
    RenderTest::TearDown();
  }
  // Reads back what the latest point light draw left in the constant buffer. A later draw
  // overwrites it, so call this straight after the draw of interest.
  static PointParams UploadedPointParams() {
    PointParams p;
    std::memcpy(&p, DeferredLights_Get()->pointParams->buffer->SubresourceMemory(0), sizeof p);
    return p;
  }
  // A missing shader hashes to 0, the same value a draw record holds for a stage with no shader
  // bound.
  static uint64_t Hash(DeferredShader s) {
    const GpuShader* shader = DeferredLights_Get()->shaders[s];
    return shader && shader->shader ? shader->shader->Hash() : 0;
  }
  // The entry refers to this light and does not copy it, so tests may change the light after
  // LightDrawEntry_Init and still see the change in the constants.
  Light light{};
  LightDrawEntry entry{};
};

TEST_F(DeferredLightsTest, InitBuildsTheLightMeshesAndReleaseDropsEverything) {
  const DeferredLightsModule* m = DeferredLights_Get();
  // The counts fit n segments with n * (n + 2) sphere indices, n * (n + 4) cone indices and n * (n
  // / 2 - 1) + 2 sphere vertices. At LOD 3, n = 12 gives 168, 192 and 62.
  const uint32_t sphere[4] = {1088, 440, 288, 168}, cone[4] = {1152, 480, 320, 192};
  const uint32_t sphereVerts[4] = {482, 182, 114, 62};
  for (uint32_t l = 0; l < 4; ++l) {
    EXPECT_EQ(m->sphereIndexCount[l], sphere[l]);
    EXPECT_EQ(m->coneIndexCount[l], cone[l]);
    ASSERT_NE(m->sphereVertices[l]->buffer, nullptr);
    // A sphere vertex takes 8 bytes, so the 62 vertices of LOD 3 need 496.
    EXPECT_EQ(m->sphereVertices[l]->buffer->Buffer().byteWidth, sphereVerts[l] * 8);
    // Flat facets sink below the round surface both around the sphere and from pole to pole, hence
    // the cosine squared. With 12 segments it is 0.933, so the mesh is scaled by 1.072 to enclose
    // the light's range.
    const float c = std::cos(3.14159265f / float(kLightMeshSegments[l]));
    EXPECT_FLOAT_EQ(m->radiusScale[l], 1.0f / (c * c));
  }
  const float* corners = reinterpret_cast<const float*>(m->cubeVertices->buffer->SubresourceMemory(0));
  // The value is 507/512, which a float holds exactly, so plain equality is right here. A corner
  // is three floats, which puts the x of corner 6 at index 18.
  EXPECT_EQ(corners[0], -0.990234375f);
  EXPECT_EQ(corners[18], 0.990234375f);  // corner 6 is (+, +, +)
  const uint16_t* cube = reinterpret_cast<const uint16_t*>(m->cubeIndices->buffer->SubresourceMemory(0));
  // The last of 36 indices: six faces of two triangles each.
  EXPECT_EQ(cube[35], 7u);
  // The module object itself stays after a release and just its pointers are cleared, so m can
  // still be read.
  DeferredLights_Release();
  EXPECT_EQ(m->pointParams, nullptr);
  EXPECT_EQ(m->sphereVertices[2], nullptr);
  DeferredLights_Release();  // absent objects are skipped
}

// The same entry is filled three times: as a spot light without a cube, with a rendered cube, and
// as a light with a custom volume. The bool says whether a cube was rendered; the entry's own
// shadow factor does not decide it.
TEST_F(DeferredLightsTest, PointParamsWithoutAndWithARenderedShadowCube) {
  light.flags |= kLightBitSpot;
  Light_SetSpotCone(&light, 0.5f, 1.0f);
  light.falloffScale = 2.0f;
  light.falloffExponent = 3.0f;
  light.pointTexture0 = 7;
  light.pointTextureScale = 0.25f;
  PointParams p;
  DeferredLights_FillPointParams(entry, 2, false, 800, 600, &p);
  EXPECT_FLOAT_EQ(p.lightColour[0], 1.0f);   // x 2 x the fade 0.5
  EXPECT_FLOAT_EQ(p.lightColour[2], 0.25f);
  EXPECT_EQ(p.useLimitAngles, 1u);
  // One texture index is set and the other is still -1, so the single cube is used and not the
  // dual one. The scale of 0.25 reaches the shader as its reciprocal, 4.
  EXPECT_EQ(p.useProjCube, 1u);
  EXPECT_EQ(p.useDualProjCube, 0u);
  EXPECT_FLOAT_EQ(p.rcpProjCubeLerpDist, 4.0f);
  EXPECT_FLOAT_EQ(p.lightDir[2], -1.0f) << "the negated forward axis";
  EXPECT_FLOAT_EQ(p.lightAngleOuter, light.spotCosOuter);
  EXPECT_FLOAT_EQ(p.twoOverScreenDims[0], 2.0f / 800.0f);
  EXPECT_FLOAT_EQ(p.lightMeshRadius, 4.0f * DeferredLights_Get()->radiusScale[2]);
  // The entry carries a shadow factor of 0.8, yet strength and depth projection are zero because
  // the call says no cube was rendered.
  EXPECT_EQ(p.shadowStrength, 0.0f);
  EXPECT_EQ(p.depthProjection[0], 0.0f);
  EXPECT_EQ(p.depthProjection[1], 0.0f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((&p.customVolumeMatrix[0][0])[i], 0.0f);

  entry.shadowFactor = 1.7f;
  DeferredLights_FillPointParams(entry, 2, true, 800, 600, &p);
  EXPECT_EQ(p.shadowStrength, 1.0f) << "clamped to 0..1";
  // These two terms turn a distance z along a cube face's axis into stored depth as k - k * near /
  // z, which gives 0 at the near distance and 1 at the far distance.
  const float k = entry.farDistance / (entry.farDistance - entry.nearDistance);
  EXPECT_FLOAT_EQ(p.depthProjection[0], k);
  EXPECT_FLOAT_EQ(p.depthProjection[1], -k * entry.nearDistance);

  // A custom volume: rows of half extents along the box's turned axes, and LOD 0.
  light.flags = kLightBitEnabled | kLightBitClipBox;
  // The box lists minimum and maximum per axis, so the half extents are 1, 2 and 3 and the centre
  // is (2, 2, 2). The half extents land on the diagonal and the centre in the last row.
  light.clipBox = Aabb{1, 3, 0, 4, -1, 5};
  light.clipBoxRotation = Quat_Identity();
  DeferredLights_FillPointParams(entry, 3, false, 800, 600, &p);
  EXPECT_EQ(p.customVolumeMatrix[0][0], 1.0f);
  EXPECT_EQ(p.customVolumeMatrix[1][1], 2.0f);
  EXPECT_EQ(p.customVolumeMatrix[2][2], 3.0f);
  EXPECT_EQ(p.customVolumeMatrix[3][0], 2.0f);
  EXPECT_EQ(p.customVolumeMatrix[3][2], 2.0f);
  // LOD 3 was asked for, but a custom volume takes the radius scale of LOD 0.
  EXPECT_FLOAT_EQ(p.lightMeshRadius, 4.0f * DeferredLights_Get()->radiusScale[0]);
}

// The stencil technique first marks the pixels inside the volume and then shades them, which takes
// two draws. The depth technique shades in one.
TEST_F(DeferredLightsTest, StencilTechniqueDrawsTheVolumeTwiceAndTheDepthTechniqueOnce) {
  DeferredLights_BeginPointLights();
  EXPECT_EQ(RenderFrame_Get()->blendIndex, 5);
  // Draws are counted from here, so whatever was drawn during set-up does not matter.
  const size_t before = Draws().size();
  DeferredLights_DrawPointLight(&entry);
  std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size(), before + 2);
  EXPECT_EQ(d[before].shaders[0], 0u) << "the stencil mark has no pixel shader";
  EXPECT_EQ(d[before + 1].shaders[0], Hash(kShaderPointBasicPs));
  EXPECT_EQ(d[before + 1].topology, uint32_t(gpu::kTopologyTriangleStrip));
  EXPECT_EQ(RenderDevice_Get()->context->Topology(), uint32_t(gpu::kTopologyTriangleList)) << "set back after a strip";
  EXPECT_EQ(UploadedPointParams().shadowStrength, 0.0f) << "no shadow flags, no cube";

  DeferredLighting_Vars()->useStencilBuffer = false;
  GraphicsOptions_Get()->shadowFiltering = 2;
  DeferredLights_BeginPointLights();
  DeferredLights_DrawPointLight(&entry);
  d = Draws();
  // The two stencil draws from above plus a single one for the depth technique.
  ASSERT_EQ(d.size(), before + 3);
  EXPECT_EQ(d.back().shaders[0], Hash(kShaderPointFiltered2Ps));
  // The options are global, so the filtering is put back for the tests that follow.
  GraphicsOptions_Get()->shadowFiltering = 0;
}

// Counts the calls and draws nothing, which is enough to tell whether a shadow cube was rendered.
class OneCaster final : public ShadowCasterDrawer {
 public:
  void DrawModel(ModelInstance*, const Mat44&) override { ++draws; }
  int draws = 0;
};

// Shadow flags alone are not enough: the strength stays 0 until a caster is linked to the entry.
// After that the cube is rendered inside DeferredLights_DrawPointLight, ahead of the light's own
// draws.
TEST_F(DeferredLightsTest, AShadowedLightRendersItsCubeFirstAndReadsItsStrength) {
  light.interaction.flags = kLightShadowDynamic;
  DeferredLights_BeginPointLights();
  DeferredLights_DrawPointLight(&entry);
  EXPECT_EQ(UploadedPointParams().shadowStrength, 0.0f) << "a light with no casters renders no cube";

  OneCaster caster;
  ShadowMaps_SetCasterDrawer(&caster);
  ModelInstance* model = ModelInstance_Construct(0);
  // The model is 2 units from the light along +z, well within its radius of 4. A sphere of radius
  // 0.5 there stays inside one cube face's 90-degree view, whose sides are 1.41 away, so the
  // drawer is called once.
  model->bounds.centre = Vec3{0, 0, 22};
  model->bounds.radius = 0.5f;
  RenderListEntry r{model, 4, 0, {}, {}};
  ASSERT_TRUE(LightInteraction_LinkModel(&r, &entry, 1.0f));
  DeferredLights_DrawPointLight(&entry);
  EXPECT_EQ(caster.draws, 1);
  const PointParams p = UploadedPointParams();
  EXPECT_FLOAT_EQ(p.shadowStrength, 0.8f);
  EXPECT_NE(p.depthProjection[0], 0.0f);
  // Rendering the cube switches the render targets. If they were not put back, the light would be
  // added to the wrong surface.
  EXPECT_EQ(RenderBindings_Get()->targets[0], RenderTargets_Get()->colourTarget);
  // Linking does not pass ownership, so the test deletes the model it constructed.
  delete model;
}

TEST_F(DeferredLightsTest, TheNearCornerIsRecomputedOnlyWhenTheNearDistanceChanges) {
  Camera* c = Camera_Current();
  const float first = DeferredLights_NearCornerDistance();
  const float n = c->nearClip;
  // The distance from the eye to a corner of the near plane: the near distance times the square
  // root of 1 + tanX squared + tanY squared.
  EXPECT_NEAR(first, std::sqrt(n * n * (1 + c->tanHalfFovX * c->tanHalfFovX + c->tanHalfFovY * c->tanHalfFovY)), 1e-6f);
  const uint32_t computed = DeferredLights_Get()->nearCornerComputations;
  // The near distance is the sole key of the cache. Doubling a field-of-view tangent would change
  // the formula's result, yet the stored value comes back and the counter stands still.
  c->tanHalfFovX *= 2.0f;
  EXPECT_EQ(DeferredLights_NearCornerDistance(), first);
  EXPECT_EQ(DeferredLights_Get()->nearCornerComputations, computed);
  c->nearClip = 0.5f;
  // The near distance grows fivefold and the wider view now counts too, so the result must be
  // larger, after exactly one more computation.
  EXPECT_GT(DeferredLights_NearCornerDistance(), first);
  EXPECT_EQ(DeferredLights_Get()->nearCornerComputations, computed + 1);
}

// There are four cascades. Below detail 2 each takes one draw; from 2 on, the first three take a
// plain and a blended draw and the last takes one, so 2 * 3 + 1 = 7.
TEST_F(DeferredLightsTest, TheSunDrawsOneVolumePerCascadeBelowDetailTwoAndTwoFromIt) {
  struct Row {
    int32_t detail;
    size_t draws;
  };
  for (const Row& row : {Row{0, 4}, Row{1, 4}, Row{2, 7}, Row{5, 7}}) {
    GraphicsOptions_Get()->shadowDetail = row.detail;
    RenderTargets* t = RenderTargets_Get();
    // Bound afresh for each row, so that the depth target checked at the end is known to have been
    // bound before the sun was drawn.
    Render_SetRenderTarget(t->colourTarget, t->depth);
    const size_t before = Draws().size();
    DeferredLights_DrawSun(&light);
    const std::vector<gpu::DrawRecord> d = Draws();
    ASSERT_EQ(d.size(), before + row.draws) << row.detail;
    EXPECT_EQ(d.back().count, 3u) << "the last cascade is one full-screen triangle";
    EXPECT_EQ(d.back().shaders[0], Hash(kShaderSunCascadePs));
    if (row.draws == 7) {
      EXPECT_EQ(d[before].shaders[0], Hash(kShaderSunCascadePs));
      EXPECT_EQ(d[before + 1].shaders[0], Hash(kShaderSunBlendedPs));
    }
    EXPECT_EQ(RenderBindings_Get()->depth, t->depth) << "the targets come back";
  }
  SunlightParams sp;
  std::memcpy(&sp, DeferredLights_Get()->sunParams->buffer->SubresourceMemory(0), sizeof sp);
  // The red of 1 is doubled. The fourth component is the mean of the undoubled colour, (1 + 0.5 +
  // 0.25) / 3 = 0.583.
  EXPECT_FLOAT_EQ(sp.lightColour[0], 2.0f);
  EXPECT_FLOAT_EQ(sp.lightColour[3], 1.75f * 0.33333334f);
  // The kernel offset is given in texels and divided by the map size, so it follows the size of
  // the shadow map.
  EXPECT_FLOAT_EQ(sp.csmBlurKernel[1][0], 1.366f / float(ShadowCascades_MapSize()));
  EXPECT_EQ(sp.csmSize, float(ShadowCascades_MapSize()));
}

TEST_F(DeferredLightsTest, TheSunPassCameraProjectsWhereTheFramesOwnMatricesDo) {
  // The cascade volumes must cover the pixels their cascades light: a point
  // above and right of the view's axis lands where the frame's view and
  // projection put it, not mirrored.
  Mat44 view = Mat44_Identity(), projection = Mat44_Identity();
  Camera_Matrix4View(&view);
  Camera_GetProjectionMatrix(&projection);
  const Mat44 frame = Mat44_Mul(view, projection), sun = DeferredLights_CameraViewProjection();
  const float p[4] = {1, -2, 10, 1};
  float a[4], b[4];
  for (int c = 0; c < 4; ++c) {
    // Points are row vectors multiplied from the left, so the translation sits in the matrix's
    // last row.
    a[c] = p[0] * frame.m[0][c] + p[1] * frame.m[1][c] + p[2] * frame.m[2][c] + p[3] * frame.m[3][c];
    b[c] = p[0] * sun.m[0][c] + p[1] * sun.m[1][c] + p[2] * sun.m[2][c] + p[3] * sun.m[3][c];
  }
  // Compared after the division by w, since the matrices need not agree in scale. For x just the
  // side is checked: the product is positive when both results have the same sign.
  EXPECT_NEAR(b[1] / b[3], a[1] / a[3], 1e-4f);
  EXPECT_NEAR(b[2] / b[3], a[2] / a[3], 1e-4f);
  EXPECT_GT(b[0] / b[3] * (a[0] / a[3]), 0.0f);
}

TEST_F(DeferredLightsTest, ACascadeVolumeCarriesShadowSpaceOntoTheCameraClipSpace) {
  // A shadow space that scales and shifts, and the camera's own.
  Mat44 shadow = Mat44_Identity();
  shadow.m[0][0] = 0.1f;
  shadow.m[1][1] = 0.2f;
  shadow.m[2][2] = 0.05f;
  shadow.m[3][0] = 0.3f;
  const Mat44 camera = DeferredLights_CameraViewProjection();
  // The result acts as the inverse of the shadow matrix followed by the camera matrix, so a volume
  // given in shadow space can be drawn from the camera. World (2, -1, 7) becomes (0.5, -0.2, 0.35)
  // in shadow space, and both routes must end at the same clip position.
  const Mat44 m = DeferredLights_CascadeVolumeMatrix(shadow, camera, false);
  const Vec3 world{2, -1, 7};
  auto apply = [](const Mat44& a, const float v[4], float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = v[0] * a.m[0][c] + v[1] * a.m[1][c] + v[2] * a.m[2][c] + v[3] * a.m[3][c];
  };
  const float w4[4] = {world.x, world.y, world.z, 1};
  float s[4], viaVolume[4], direct[4];
  apply(shadow, w4, s);
  apply(m, s, viaVolume);
  apply(camera, w4, direct);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(viaVolume[i], direct[i], 1e-3f);
  // The inner box: a corner of the unit cube lands on 85 per cent of it.
  const Mat44 inner = DeferredLights_CascadeVolumeMatrix(shadow, camera, true);
  const float corner[4] = {1, 1, 0.5f, 1}, scaled[4] = {0.85f, 0.85f, 0.5f, 1};
  float a[4], b[4];
  apply(inner, corner, a);
  apply(m, scaled, b);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f);
}

}  // namespace deferred_lights_test
