// SSAO and obscurance fields: the mode command's stepping, the constants at
// their byte offsets, the shaders' arithmetic on small fixtures and the SSAO
// shader's program on the rasteriser, the passes'
// draws and dispatch on the device stand-in (blend by mode, bindings undone,
// the field buffers' contents), and the lighting frame running obscurance,
// SSAO and fog in that order and only under their switches.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/mat44.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/atmosphere/fog.h"
#include "render/scene/lighting/deferred_lighting.h"
#include "render/scene/lighting/obscurance.h"
#include "render/scene/lighting/ssao.h"
#include "render/scene/lights/light_tree.h"
#include "render/scene/queue/occluders.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "resources/effects/fog_settings.h"
#include "game/cameras/tests/camera_snapshot.h"

namespace ambient_obscurance_test {

// Reads a constant the way a shader sees it, by byte offset. The copy avoids alignment and
// aliasing trouble on raw buffer memory.
float FloatAt(const uint8_t* b, uint32_t offset) {
  float f;
  std::memcpy(&f, b + offset, 4);
  return f;
}
int32_t IntAt(const uint8_t* b, uint32_t offset) {
  int32_t v;
  std::memcpy(&v, b + offset, 4);
  return v;
}

// Stepping is circular over 0, 1 and 2: minus from 0 gives 2 and plus from 2 gives 0. The other
// two rows are plain steps from the middle.
TEST(SsaoMode, StepsAndWrapsOverTheThreeModes) {
  SsaoVars* v = Ssao_Vars();
  struct Row {
    int32_t from;
    bool plus;
    int32_t to;
  } rows[] = {{0, false, 2}, {2, true, 0}, {1, true, 2}, {1, false, 0}};
  for (const Row& r : rows) {
    // Each row writes its own starting mode, so no row depends on the result of the one before.
    v->mode = r.from;
    EXPECT_TRUE(Ssao_ModeCommand(r.plus, false, false));
    EXPECT_EQ(v->mode, r.to) << r.from << (r.plus ? "+" : "-");
  }
  // A query changes nothing.
  EXPECT_TRUE(Ssao_ModeCommand(true, true, false));
  // The last row left mode 0. The query was sent with plus set, so a command that stepped anyway
  // would show 1 here.
  EXPECT_EQ(v->mode, 0);
  EXPECT_STREQ(Ssao_ModeName(2), "SSAO_OPAQUE");
  // The variables are shared by the whole process, so the mode goes back to on for the tests that
  // follow.
  v->mode = kSsaoOn;
}

// Checks the reference arithmetic without a device: an unoccluded plane, an occluded hollow, then
// the radius and normal decoding on their own. A result of 1 means fully open and 0 fully
// occluded.
TEST(SsaoShader, OcclusionComesFromTapsInFrontOfTheSurface) {
  SsaoVars vars;
  vars.distanceBiasMul = 1.0f;
  vars.distanceBiasAdd = 0.0f;
  // A narrow view (tan 0.01, aspect 2): neighbouring pixels lie close in
  // view space.
  const SsaoConstants k = Ssao_BuildConstants(Mat44_Identity(), 64.0f, 64.0f, 0.01f, 2.0f, vars);
  // The horizontal tangent is the vertical one times the aspect, 0.01 x 2 = 0.02.
  EXPECT_FLOAT_EQ(k.tanHalfFov[0], 0.02f);
  EXPECT_FLOAT_EQ(k.tanHalfFov[1], 0.01f);
  EXPECT_EQ(k.twoOverScreen[0], 2.0f / 64.0f);

  // A flat wall at depth 5 facing the camera: every tap lies in its plane.
  std::vector<float> depths(64 * 64, 5.0f);
  const float towardsCamera[3] = {0.0f, 0.0f, -1.0f};
  EXPECT_FLOAT_EQ(Ssao_PixelAo(k, depths.data(), 64, 64, 32, 32, towardsCamera), 1.0f);
  // A ridge of nearer depths around the pixel occludes it.
  for (int y = 20; y < 44; ++y)
    for (int x = 20; x < 44; ++x)
      if (std::abs(x - 32) > 2 || std::abs(y - 32) > 2) depths[y * 64 + x] = 4.8f;
  // The ridge covers pixels 20 to 43 on both axes at depth 4.8, except the 5 x 5 patch from 30 to
  // 34, which stays at 5. Pixel 32 therefore sits in a hollow 0.2 deep.
  const float ao = Ssao_PixelAo(k, depths.data(), 64, 64, 32, 32, towardsCamera);
  EXPECT_LT(ao, 0.5f);
  EXPECT_GE(ao, 0.0f);

  // The sampling radius shrinks with view depth, from 12 at depth 5 down to 2 at depth 110.
  EXPECT_FLOAT_EQ(Ssao_Radius(5.0f), 12.0f);
  EXPECT_FLOAT_EQ(Ssao_Radius(110.0f), 2.0f);
  float n[3];
  Ssao_DecodeNormal(0.0f, 0.0f, n);  // |e| = 0: straight down, no NaN
  EXPECT_EQ(n[2], -1.0f);
  EXPECT_EQ(n[0], 0.0f);
  // With a squared length of 0.5 the encoded pair lies halfway between straight down (0) and
  // straight up (1), so z must be 0 and the whole normal lies along x.
  Ssao_DecodeNormal(std::sqrt(0.5f), 0.0f, n);
  EXPECT_NEAR(n[0], 1.0f, 1e-6f);
  EXPECT_NEAR(n[2], 0.0f, 1e-6f);
}

// One unit-sphere field of radius 1 at (0, 0, 3).
OccluderShape SphereField() {
  OccluderShape f{};
  f.centre[2] = 3.0f;
  // Elements 0, 4 and 8 are the diagonal of the 3 x 3 axes, so the field is unrotated and
  // unscaled. The rest of the shape stays zero from the initialiser.
  f.scaledAxes[0] = f.scaledAxes[4] = f.scaledAxes[8] = 1.0f;
  // The reach is separate from the sphere's radius of 1. It sets how far the field can darken
  // anything, and its square, 256, is what the cull entry must hold.
  f.reach = 16.0f;
  return f;
}

// Follows one field through the shader's steps: cull entry, packed rows, occlusion at a point, the
// visibility of a texel and the composite.
TEST(ObscuranceShader, AFieldDarkensTheSurfaceThatFacesIt) {
  const OccluderShape f = SphereField();
  float cull[4], rows[12];
  Obscurance_CullEntry(f, cull);
  EXPECT_EQ(cull[3], 256.0f) << "radius squared";
  Obscurance_FieldRows(f, rows);
  EXPECT_EQ(rows[11], 3.0f) << "dot(centre, a2)";
  const float p[3] = {0.0f, 0.0f, 0.0f};
  const float facing[3] = {0.0f, 0.0f, 1.0f}, away[3] = {0.0f, 0.0f, -1.0f};
  // d^2 = 9: saturate(247/156) / 9 x 1 = 1/9.
  EXPECT_NEAR(Obscurance_FieldOcclusion(rows, p, facing), 1.0f / 9.0f, 1e-6f);
  // A surface turned away gets exactly zero rather than a negative amount, which would brighten
  // it.
  EXPECT_EQ(Obscurance_FieldOcclusion(rows, p, away), 0.0f);
  // A texel is the open share raised to the eighth power: (1 - 1/9)^8 is about 0.39. With no
  // fields, as checked next, it stays at 1.
  EXPECT_NEAR(Obscurance_Texel(rows, 1, p, facing), std::pow(8.0f / 9.0f, 8.0f), 1e-5f);
  EXPECT_EQ(Obscurance_Texel(rows, 0, p, facing), 1.0f);
  // This point is 23 units from the field's centre, so its squared distance of 529 is past the 256
  // of the reach and the falloff ends at zero.
  const float far[3] = {0.0f, 0.0f, -20.0f};
  EXPECT_EQ(Obscurance_FieldOcclusion(rows, far, facing), 0.0f) << "beyond 16 units";
  // Both values fit a doubling clamped at 1: 0.7 would be 1.4 and gives 1, and 0.25 gives 0.5.
  EXPECT_EQ(Obscurance_Composite(0.7f), 1.0f);
  EXPECT_EQ(Obscurance_Composite(0.25f), 0.5f);
}

// Pins the block's byte layout as well as its values, since the compute shader finds its fields by
// offset. A reordered or resized struct fails here.
TEST(ObscuranceConstantsLayout, FollowTheProjectionAndTheScreen) {
  Mat44 p = Mat44_Identity();
  p.m[0][0] = 2.0f;
  p.m[1][1] = 4.0f;
  const float scale[2] = {1.0f, 0.5f}, offset[2] = {0.25f, 0.0f}, tangents[2] = {0.5f, 0.25f};
  const ObscuranceConstants k = Obscurance_BuildConstants(p, 640, 320, scale, offset, tangents, 7);
  // The divisors are half the number of 16-pixel tiles. 640 pixels make 40 tiles, so c = 1 / (2 x
  // 20) = 0.025; 320 make 20, so d = -1 / (4 x 10) = -0.025, negative because rows run down the
  // screen.
  const float c = 1.0f / (2.0f * 20.0f), d = -1.0f / (4.0f * 10.0f);
  uint8_t b[96];
  std::memcpy(b, &k, 96);
  EXPECT_FLOAT_EQ(FloatAt(b, 0), c);
  EXPECT_FLOAT_EQ(FloatAt(b, 4), d);
  EXPECT_FLOAT_EQ(FloatAt(b, 16), -21.0f * c);
  EXPECT_FLOAT_EQ(FloatAt(b, 28), -9.0f * d);
  EXPECT_EQ(IntAt(b, 32), 7);
  EXPECT_EQ(IntAt(b, 36), 0);
  // The last valid pixel of each axis, not the size, so 640 x 320 gives 639 and 319.
  EXPECT_EQ(IntAt(b, 56), 639);
  EXPECT_EQ(IntAt(b, 60), 319);
  // 160 is the height of 320 times its scale of 0.5, so the value is 2 / 160 = 0.0125.
  EXPECT_FLOAT_EQ(FloatAt(b, 68), 2.0f / 160.0f);
  EXPECT_FLOAT_EQ(FloatAt(b, 72), -160.0f);
  EXPECT_FLOAT_EQ(FloatAt(b, 84), 0.25f);
}

// Gives each device test the same start: all render switches on, default SSAO variables, no queued
// fields and a reset camera. The tests call Init themselves, because the lighting test has to set
// up its own systems before it.
class AmbientDeviceTest : public RenderTest {
 protected:
  CameraSnapshot cameras_;  // put back after TearDown
  void SetUp() override {
    RenderTest::SetUp();
    for (uint8_t& s : RenderSwitches) s = 1;
    *Ssao_Vars() = SsaoVars();
    *Obscurance_EnableSwitch() = true;
    Occluders_Reset();
    Camera_Reset();
  }
  void TearDown() override {
    // The field queue is emptied and the passes release their resources before the base class
    // takes down what its own SetUp made.
    Occluders_Reset();
    Ssao_Release();
    Obscurance_Release();
    Fog_Release();
    *Ssao_Vars() = SsaoVars();
    RenderTest::TearDown();
  }
  void Init() {
    Start(200, 100);
    Render_InitFullscreenPass();
    BlendStates_Create();
    Render_SetBlendState(kBlendKeep);  // no index recorded yet
    Ssao_Init();
    Obscurance_Init();
    Fog_Init();
    // The scene's colour and depth are bound as they would be in mid-frame, which gives a pass
    // something to put back when it is done.
    Render_SetRenderTarget(RenderTargets_Get()->colourTarget, RenderTargets_Get()->depth);
  }
  // Counts all the dispatches recorded so far, not just those of the latest call, so the tests
  // compare running totals. The optional record receives the last one.
  static uint32_t Dispatches(gpu::DrawRecord* last = nullptr) {
    uint32_t n = 0, count = 0;
    const gpu::DrawRecord* r = RenderDevice_Get()->context->Records(&n, false);
    for (uint32_t i = 0; i < n; ++i)
      if (r[i].op == gpu::kRecDispatch) {
        ++count;
        if (last) *last = r[i];
      }
    return count;
  }
};

TEST_F(AmbientDeviceTest, SsaoMultipliesOrReplacesTheSceneAndUndoesItsBindings) {
  Init();
  gpu::Context* c = RenderDevice_Get()->context;
  EXPECT_NE(Console_FindCommand(u"Render.SSAO.Mode"), nullptr);
  EXPECT_NE(Console_FindVariable(u"Render.SSAO.SSAODistanceBiasAdd"), nullptr);
  // A value other than the default, so that finding 0.5 at byte 96 below proves the console
  // variable reaches the constants.
  Ssao_Vars()->distanceBiasMul = 0.5f;
  struct Row {
    int32_t mode;
    int32_t blend;
  } rows[] = {{kSsaoOn, 3}, {kSsaoOpaque, 0}};
  for (const Row& r : rows) {
    Ssao_Vars()->mode = r.mode;
    // Draw records pile up over both rows, so the pass is judged by the one draw it adds.
    const size_t before = Draws().size();
    Ssao_Render();
    const std::vector<gpu::DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), before + 1);
    // On mode uses blend 3 to multiply the scene by the occlusion; opaque mode uses blend 0, so
    // the occlusion replaces the scene.
    EXPECT_EQ(draws.back().blend, BlendState_Get(r.blend)->state) << r.mode;
    EXPECT_EQ(draws.back().count, 3u);
    gpu::Resource* cb = c->BoundConstantBuffer(gpu::kStagePixel, 1);
    ASSERT_NE(cb, nullptr);
    // One buffer serves both stages at slot 1, so either shader can read the values checked below.
    EXPECT_EQ(c->BoundConstantBuffer(gpu::kStageCompute, 1), cb);
    const uint8_t* b = cb->SubresourceMemory(0);
    EXPECT_EQ(FloatAt(b, 64), 200.0f);
    EXPECT_EQ(FloatAt(b, 88), 3.0f);
    EXPECT_EQ(FloatAt(b, 92), 0.4f);
    EXPECT_EQ(FloatAt(b, 96), 0.5f);
    EXPECT_EQ(FloatAt(b, 100), 0.001f);
    // Inputs left bound would clash with the next pass that renders into the same textures.
    for (uint32_t slot : {0u, 1u, 2u}) EXPECT_EQ(c->BoundShaderView(gpu::kStagePixel, slot), nullptr) << slot;
    EXPECT_EQ(c->BoundDepth(), RenderTargets_Get()->depth->depthView) << "depth target back";
  }
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(AmbientDeviceTest, ObscuranceDispatchesOverTilesAndCompositesTheFields) {
  Init();
  OccluderList* list = Occluders_Get();
  list->shapes[0] = SphereField();
  list->shapes[1] = SphereField();
  list->shapes[1].centre[0] = 5.0f;
  list->count = 2;

  // Compute shaders off: nothing, whatever the enable switch says.
  GraphicsOptions_Get()->computeShaders = false;
  // Obscurance is still enabled here, so the compute option alone must stop both the dispatch and
  // the composite.
  Obscurance_Render();
  EXPECT_EQ(Dispatches(), 0u);
  EXPECT_TRUE(Draws().empty());

  GraphicsOptions_Get()->computeShaders = true;
  Obscurance_Render();
  gpu::DrawRecord d{};
  ASSERT_EQ(Dispatches(&d), 1u);
  EXPECT_EQ(d.groups[0], 13u) << "ceil(200 / 16)";
  EXPECT_EQ(d.groups[1], 7u) << "ceil(100 / 16)";
  EXPECT_EQ(d.groups[2], 1u);
  ASSERT_NE(d.unorderedView0, nullptr);
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].blend, BlendState_Get(3)->state) << "multiply";
  // The composite draws with the multiply state but must leave the recorded index at kBlendKeep,
  // so it does not pass its blend on.
  EXPECT_EQ(RenderFrame_Get()->blendIndex, kBlendKeep);
  gpu::Context* c = RenderDevice_Get()->context;
  for (uint32_t slot : {1u, 2u, 3u}) EXPECT_EQ(c->BoundShaderView(gpu::kStageCompute, slot), nullptr);
  // The compute output has to be unbound before the composite can read the same texture as a pixel
  // input.
  EXPECT_EQ(c->BoundUnorderedView(0), nullptr);
  // The pixel view 0 of the composite is the obscurance texture, 200 x 100.
  ASSERT_NE(draws[0].pixelView0, nullptr);
  uint32_t w = 0, h = 0, depth = 0;
  draws[0].pixelView0->GetResource()->LevelSize(0, &w, &h, &depth);
  EXPECT_EQ(w, 200u);
  EXPECT_EQ(h, 100u);
  gpu::Resource* cb = c->BoundConstantBuffer(gpu::kStageCompute, 1);
  ASSERT_NE(cb, nullptr);
  // The integer at byte 32 is the number of fields, here the two queued above.
  EXPECT_EQ(IntAt(cb->SubresourceMemory(0), 32), 2);

  // A resize makes the texture again at the new size.
  RenderDevice_Get()->renderWidth = 100;
  RenderDevice_Get()->renderHeight = 50;
  // 100 x 50 gives 6.25 and 3.125 tiles, rounded up to 7 and 4. The dispatch total becomes 2
  // because the first one is still on record.
  Render_RunResizeCallbacks();
  Obscurance_Render();
  ASSERT_EQ(Dispatches(&d), 2u);
  EXPECT_EQ(d.groups[0], 7u);
  EXPECT_EQ(d.groups[1], 4u);

  // Disabled by its console variable.
  *Obscurance_EnableSwitch() = false;
  Obscurance_Render();
  // Still 2: the switch stops the pass although compute shaders are on and the fields are still
  // queued.
  EXPECT_EQ(Dispatches(), 2u);
}

// On the rasteriser the dispatch computes the texture tile by tile: a wall
// 5 m ahead facing the camera under a field 3 m ahead takes the field's
// occlusion at the point each pixel rebuilds, and a pixel facing away none.
TEST_F(AmbientDeviceTest, TheRasterisedDispatchWritesEachPixelsVisibility) {
  Init();
  // With the camera at the origin and unrotated, view space equals world space, so the field at z
  // = 3 lies straight between the camera and the wall at z = 5.
  Camera* cam = Camera_Current();
  cam->position = Vec3{0, 0, 0};
  cam->orientation = Matrix3_Identity();
  // The frame constants are refreshed after the camera moves; the shader rebuilds each pixel's
  // position from them and would otherwise use the old view.
  Render_UpdateViewConstants();
  Render_BindConstantBuffer(kGpuStagePixel, 0, RenderFrame_Get()->frameConstants);
  // The registered programs are process-wide, so both are remembered here and put back at the end.
  const gpu::RasterComputeProgram before = gpu::Raster_ComputeProgram(kAtmosphereProgramBase + kShaderObscuranceCs);
  const gpu::RasterPixelProgram composite =
      gpu::Raster_PixelProgram(kAtmosphereProgramBase + kShaderObscuranceCompositePs);
  Obscurance_RegisterPrograms();
  GraphicsOptions_Get()->computeShaders = true;
  gpu::Raster_Enable(true);
  gpu::Context* c = RenderDevice_Get()->context;
  // The wall: normal (0, 0, -1) encodes as (0, 0); the right half faces away
  // ((0, 0, 1) encodes as (1, 0)).
  const float wall[4] = {0, 0, 0, 5}, white[4] = {1, 1, 1, 1};
  // One clear fills the whole buffer: the encoded normal goes in x and y, and the view depth of 5
  // in w.
  c->ClearRenderTarget(RenderTargets_Get()->normalTarget->view, wall);
  c->ClearRenderTarget(RenderTargets_Get()->colourTarget->view, white);
  OccluderList* list = Occluders_Get();
  list->shapes[0] = SphereField();
  list->count = 1;
  Obscurance_Render();
  gpu::Raster_Enable(false);
  const std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  gpu::Resource* tex = draws[0].pixelView0->GetResource();
  // Rows are addressed by the byte pitch, which may be larger than width x 4, and each texel is a
  // single float.
  auto texel = [&](uint32_t x, uint32_t y) {
    float v;
    std::memcpy(&v, tex->SubresourceMemory(0) + y * tex->SubresourceRowPitch(0) + x * 4, 4);
    return v;
  };
  // The centre pixel rebuilds (almost) (0, 0, 5): d^2 = 4, occlusion 1/4.
  float rows[12];
  Obscurance_FieldRows(list->shapes[0], rows);
  const float p[3] = {0, 0, 5}, n[3] = {0, 0, -1};
  EXPECT_NEAR(texel(100, 50), Obscurance_Texel(rows, 1, p, n), 0.01f);
  // The field adds 1/4, so visibility is 0.75^8, about 0.1. The tolerance covers the centre of
  // pixel (100, 50), which lies half a pixel off the axis.
  EXPECT_NEAR(texel(100, 50), std::pow(0.75f, 8.0f), 0.01f);
  EXPECT_GT(texel(0, 0), texel(100, 50)) << "the wall's corner lies further from the field";
  EXPECT_LT(texel(0, 0), 1.0f);

  // Facing away: no occlusion.
  const float away[4] = {1, 0, 0, 5};
  gpu::Raster_Enable(true);
  c->ClearRenderTarget(RenderTargets_Get()->normalTarget->view, away);
  // The field stays queued, so full visibility must come from the flipped normal and not from an
  // empty list.
  list->count = 1;
  Obscurance_Render();
  gpu::Raster_Enable(false);
  // The lambda still reads the texture taken from the first draw, which relies on the second
  // render at the same size writing into that texture.
  EXPECT_EQ(texel(100, 50), 1.0f);
  gpu::Raster_SetComputeProgram(kAtmosphereProgramBase + kShaderObscuranceCs, nullptr);
  gpu::Raster_SetComputeProgram(kAtmosphereProgramBase + kShaderObscuranceCs, before);
  gpu::Raster_SetPixelProgram(kAtmosphereProgramBase + kShaderObscuranceCompositePs, nullptr);
  gpu::Raster_SetPixelProgram(kAtmosphereProgramBase + kShaderObscuranceCompositePs, composite);
  GraphicsOptions_Get()->computeShaders = false;
}

// Order is read from the blend states of the draws: two multiplies, then the fog's blend 1. The
// single dispatch belongs to the first multiply, the obscurance composite.
TEST_F(AmbientDeviceTest, TheLightingFrameRunsObscuranceSsaoAndFogInOrder) {
  LightSystem_Init();
  ShadowCascades_Init();
  DeferredLighting_Init();
  Init();
  GraphicsOptions_Get()->computeShaders = true;
  GraphicsOptions_Get()->ambientOcclusion = true;
  Occluders_Get()->shapes[0] = SphereField();
  Occluders_Get()->count = 1;
  Fog_SetLevelEnabled(true);
  // The fog settings outlive the test, so the level's density is kept and written back at the end.
  const float savedDensity = CurrentFog()->maxDensity;
  CurrentFog()->maxDensity = 0.5f;
  LightView view;
  view.screenSizeFactor = 1.0f;

  DeferredLighting_PrepareWith(view);
  DeferredLighting_DrawLights();
  std::vector<gpu::DrawRecord> draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(Dispatches(), 1u);
  EXPECT_EQ(draws[0].blend, BlendState_Get(3)->state) << "obscurance composite";
  EXPECT_EQ(draws[1].blend, BlendState_Get(3)->state) << "SSAO";
  EXPECT_EQ(draws[2].blend, BlendState_Get(1)->state) << "fog";
  EXPECT_EQ(Occluders_Get()->count, 0u) << "the field queue is emptied";

  // Next frame: no fields, SSAO mode 0, no fog density: nothing drawn.
  Ssao_Vars()->mode = kSsaoOff;
  CurrentFog()->maxDensity = 0.0f;
  DeferredLighting_PrepareWith(view);
  DeferredLighting_DrawLights();
  // The totals still include the first frame, so an unchanged 3 draws and 1 dispatch mean that the
  // second frame added nothing.
  EXPECT_EQ(Draws().size(), 3u);
  EXPECT_EQ(Dispatches(), 1u);

  CurrentFog()->maxDensity = savedDensity;
  Fog_SetLevelEnabled(false);
  DeferredLighting_ClearLists();
  LightView_Set(nullptr);
  LightSystem_Shutdown();
}

}  // namespace ambient_obscurance_test

// The SSAO shader's program on the rasteriser: pixel by pixel what the
// reference arithmetic gives over the normal buffer's view depths, with the
// taps past the texture's edge reading 0, and the AO in red, green and blue.
namespace ambient_obscurance_test {
// Runs the registered pixel program directly, without a draw, on a device of its own. The same
// constants and depths go to the program and to Ssao_PixelAo, so any difference comes from the
// program's own reads and arithmetic.
TEST(SsaoProgram, EachPixelIsTheReferenceOverTheNormalBuffersDepths) {
  gpu::TestReset();
  gpu::SetLineSink([](const char*) {});
  const int32_t level = gpu::kLevel11_0;
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
  const gpu::RasterPixelProgram before = gpu::Raster_PixelProgram(kAtmosphereProgramBase + kShaderSsaoPs);
  SsaoProgram_Register();
  const gpu::RasterPixelProgram program = gpu::Raster_PixelProgram(kAtmosphereProgramBase + kShaderSsaoPs);
  ASSERT_NE(program, nullptr);
  // 24 x 24: a wall at depth 5 facing the camera (normal (0, 0, -1), encoded
  // (0, 0)) with a nearer ridge round the middle.
  constexpr int32_t kSide = 24;
  std::vector<float> depths(kSide * kSide, 5.0f), texels(kSide * kSide * 4, 0.0f);
  for (int32_t y = 6; y < 18; ++y)
    for (int32_t x = 6; x < 18; ++x)
      if (std::abs(x - 12) > 1 || std::abs(y - 12) > 1) depths[y * kSide + x] = 4.8f;
  // Depth goes into the fourth channel. The first two stay zero, which decodes to the normal (0,
  // 0, -1) that the reference is given as towardsCamera.
  for (int32_t i = 0; i < kSide * kSide; ++i) texels[i * 4 + 3] = depths[i];
  gpu::TextureDesc t{kSide, kSide, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault,
                     gpu::kBindShaderResource, 0, 0};
  // The row pitch is in bytes: 24 texels of four floats make 24 x 16 = 384.
  const gpu::SubresourceData init{texels.data(), kSide * 16, 0};
  gpu::Resource* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
  gpu::View* view = nullptr;
  ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
  // The program reads its texture and its constants from slot 1, so both are bound there by hand,
  // as no pass does it here.
  ctx->SetShaderResources(gpu::kStagePixel, 1, 1, &view);
  SsaoVars vars;
  vars.distanceBiasMul = 1.0f;
  vars.distanceBiasAdd = 0.0f;
  const SsaoConstants k = Ssao_BuildConstants(Mat44_Identity(), float(kSide), float(kSide), 0.01f, 1.0f, vars);
  gpu::BufferDesc bd{kSsaoConstantsBytes, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
  const gpu::SubresourceData kinit{&k, 0, 0};
  gpu::Resource* constants = nullptr;
  ASSERT_EQ(dev->CreateBuffer(bd, &kinit, &constants), gpu::kOk);
  ctx->SetConstantBuffers(gpu::kStagePixel, 1, 1, &constants);
  const float towardsCamera[3] = {0.0f, 0.0f, -1.0f};
  struct Case {
    int32_t x, y;
    const char* what;
  } cases[] = {{12, 12, "inside the ridge"}, {3, 20, "on the wall, taps past the edge"}, {12, 6, "on the ridge"}};
  for (const Case& c : cases) {
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    // Pixel positions name centres, so column 12 is passed as 12.5.
    px.x = float(c.x) + 0.5f, px.y = float(c.y) + 0.5f;
    float out[16];
    ASSERT_TRUE(program(env, px, out)) << c.what;
    const float expected = Ssao_PixelAo(k, depths.data(), kSide, kSide, c.x, c.y, towardsCamera);
    // Compared exactly, not within a tolerance: the program has to do the same operations as the
    // reference, so a reordered sum in only one of them can fail here.
    EXPECT_EQ(out[0], expected) << c.what;
    EXPECT_EQ(out[1], expected) << c.what;
    EXPECT_EQ(out[2], expected) << c.what;
    EXPECT_EQ(out[3], 1.0f) << c.what;
  }
  gpu::RasterEnv env{ctx};
  gpu::RasterPixel px{};
  px.x = px.y = 12.5f;
  float ridge[16];
  program(env, px, ridge);
  // Guards against a hollow pass: if program and reference both returned 1 everywhere, the cases
  // above would still agree.
  EXPECT_LT(ridge[0], 0.9f);  // the ridge occludes the pixel inside it
  gpu::Raster_SetPixelProgram(kAtmosphereProgramBase + kShaderSsaoPs, before);
  // The context's bindings are dropped first, so the releases below can bring the live object
  // count to zero.
  ctx->ClearState();
  view->Release();
  tex->Release();
  constants->Release();
  ctx->Release();
  dev->Release();
  EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
  gpu::SetLineSink(nullptr);
  gpu::TestReset();
}
}  // namespace ambient_obscurance_test
