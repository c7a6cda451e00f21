// The heavier full-screen passes on the device stand-in: what each draws,
// into which targets with which blend, the constants it uploads, and the
// kernels' arithmetic.
#include <cmath>
#include <cstring>
#include <vector>

#include "app/console_registry.h"
#include "foundation/time/clock.h"
#include "foundation/math/matrix3.h"
#include "game/cameras/view/camera.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/shader_programs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "platform/gpu_raster.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"
#include "render/effects/fullscreen/fsfx_passes.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "render/effects/render_effects.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_post_passes.h"

namespace {

// Base for the tests that inspect recorded draws. A derived fixture that wants another screen size
// has to set width_ and height_ before it calls this SetUp, because Start reads them.
class FsfxPassTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start(width_, height_);
    Render_InitFullscreenPass();
    BlendStates_Create();
    // An index that belongs to no blend state, so the recorded state differs from 0 and the next
    // call has a real change to make.
    RenderFrame_Get()->blendIndex = -1;
    Render_SetBlendState(0);
    Texture_CreateBlank();
    RenderEffects_Install();
    FSFX_Init();
    fx = FsfxFrame_Get();
    ASSERT_TRUE(fx->initialised);
    Camera_Reset();
    Camera_SetNearClip(0.1f);
    Camera_SetFarClip(1000.0f);
    // A fixed pose at the origin gives every test the same starting view; the motion blur tests
    // measure their slides and turns from it.
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_SetOrientation(Matrix3_Identity());
    // The scene was drawn elsewhere: the scene colour is free to be read.
    Render_SetRenderTarget(Render_GetFinalTarget(), nullptr);
    FSFX_BeginFrame();
  }
  void TearDown() override {
    // The console variables hold pointers into an effect's values, so they go first, while the
    // effect module and the console are still up.
    MotionBlur_UnregisterVariables();
    FSFX_Release();
    Texture_ReleaseBlank();
    RenderTest::TearDown();
  }
  // Null in gives null out, so a missing target shows up as a failed comparison with a draw's view
  // instead of a crash. A render target yields the view that is written, the texture overload
  // below the view that is sampled.
  static const gpu::View* View(GpuRenderTarget* t) { return t ? t->view : nullptr; }
  static const gpu::View* View(GpuTexture* t) { return t ? t->shaderView : nullptr; }
  static const gpu::State* Blend(int32_t index) { return BlendState_Get(index)->state; }
  // Draw records identify shaders by hash. In the checks below shaders[0] is compared with pixel
  // shaders and shaders[1] with a vertex shader.
  static uint64_t Hash(GpuShader* s) { return s->shader->Hash(); }
  template <class K>
  static K Memory(GpuConstantBuffer* c) {
    K k;
    // Reads back the bytes of the latest upload, so a test sees the constants of the last draw
    // that mapped this buffer and not those of earlier steps. The buffer has to hold at least
    // sizeof K bytes.
    std::memcpy(&k, c->buffer->SubresourceMemory(0), sizeof k);
    return k;
  }
  // The draws since `before`.
  static std::vector<gpu::DrawRecord> Since(size_t before) {
    std::vector<gpu::DrawRecord> d = Draws();
    // The list is a copy, so trimming it leaves the device's record alone. `before` must be a
    // count taken earlier in the same test; a larger value would move the iterator past the end.
    d.erase(d.begin(), d.begin() + long(before));
    return d;
  }
  // A pass has to leave its inputs unbound: a texture still bound for reading cannot serve as the
  // target of the next pass.
  static bool SlotEmpty(uint32_t slot) {
    return RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, slot) == nullptr;
  }
  FsfxFrame* fx = nullptr;
  int32_t width_ = 1280, height_ = 720;
};

// ---- the pattern ---------------------------------------------------------------------------
TEST_F(FsfxPassTest, NoPassDrawsWithoutADeviceAndOnlyTheLensAndBokehDrawAtWeightZero) {
  FSFXAdvancedBloom bloom;
  FSFXGaussianDof dof;
  FSFXFishEye fish;
  FSFXRadialBlur radial;
  // A clear strength, so that it is the weight of 0 and not a weak setting that keeps this pass
  // from drawing.
  radial.v[kRbStrength] = 50.0f;
  FSFXBokehDof bokeh;
  FSFXMotionBlur blur;
  FSFXEffect* passes[] = {&bloom, &dof, &fish, &radial, &bokeh, &blur};
  struct Case {
    bool device;
    float weight;
    size_t minDraws;  // fish-eye and bokeh draw at weight 0
  } cases[] = {{false, 1.0f, 0}, {false, 0.0f, 0}, {true, 0.0f, 1}};
  // Without a device neither weight may draw. With one, weight 0 separates the two effects that
  // still draw from the four that return early.
  for (const Case& c : cases) {
    RenderDevice_Get()->ready = c.device;
    for (FSFXEffect* e : passes) {
      const size_t before = Draws().size();
      e->Render(c.weight);
      const size_t drawn = Draws().size() - before;
      const bool drawsAtZero = e == &fish || e == &bokeh;
      // Zero draws are expected unless both conditions hold: the device is ready and the effect is
      // one of the two that draw at weight 0.
      if (!c.device || !drawsAtZero) EXPECT_EQ(drawn, 0u) << e->GetTypeId() << " device " << c.device;
      else EXPECT_GE(drawn, c.minDraws) << e->GetTypeId();
    }
  }
  RenderDevice_Get()->ready = true;
  // The scaled sizes are recomputed even when nothing is drawn.
  EXPECT_FLOAT_EQ(AdvancedBloom_Get()->half[0], 640.0f);
  // Entry 3 of the full-size vector is the reciprocal of the screen height, entry 0 of the
  // half-size one a width in pixels: 1280 x 0.5 = 640.
  EXPECT_FLOAT_EQ(AdvancedBloom_Get()->full[3], 1.0f / 720.0f);
}

TEST_F(FsfxPassTest, BloomThresholdsAccumulatesBlursAndBlendsOntoTheImage) {
  RenderTargets* t = RenderTargets_Get();
  AdvancedBloomModule* m = AdvancedBloom_Get();
  // Target 2 takes the threshold; targets 1 and 0 take the two halves of a blur pair. buffers[i]
  // is the texture behind targets[i].
  ASSERT_NE(m->targets[2], nullptr);
  EXPECT_EQ(m->buffers[2]->width, 640u);  // trunc((1280 + 1) x 0.5)
  // Rounded like the width: (720 + 1) x 0.5 = 360.5, truncated to 360.
  EXPECT_EQ(m->buffers[2]->height, 360u);
  struct Case {
    int32_t iterations;
    bool accumulate;
    int32_t secondBlend;
  } cases[] = {{0, true, 14}, {2, false, 1}};
  // The first case has no blur, so the composite must read the threshold's own buffer. The second
  // has two blur pairs and does not accumulate, so its second frame uses a different blend state
  // from the first case's.
  for (const Case& c : cases) {
    AdvancedBloom_CreateTargets();  // a resize: the accumulation starts over
    FSFXAdvancedBloom e;
    e.iterations = c.iterations;
    e.accumulate = c.accumulate;
    // Two frames are needed to see the accumulation: the first finds fresh targets and overwrites
    // them with state 0, the second blends onto what the first left.
    for (int frame = 0; frame < 2; ++frame) {
      const size_t before = Draws().size();
      e.Render(0.5f);
      const std::vector<gpu::DrawRecord> d = Since(before);
      // One threshold, two draws for a blur pair and one composite: 0 iterations give 2 draws, 2
      // iterations give 6. It is an ASSERT because the indexing below relies on the count.
      ASSERT_EQ(d.size(), size_t(2 + 2 * c.iterations)) << c.iterations;
      EXPECT_EQ(d[0].target0, View(m->targets[2]));
      EXPECT_EQ(d[0].pixelView0, View(t->colour));
      EXPECT_EQ(d[0].blend, Blend(frame == 0 ? 0 : c.secondBlend)) << "frame " << frame;
      EXPECT_EQ(d[0].shaders[0], Hash(m->threshold));
      // The pairs alternate between targets 1 and 0. With 2 iterations, draws 1 and 3 go to target
      // 1 and draws 2 and 4 to target 0, so the blurred result ends in buffer 0. These draws
      // overwrite, as a blend would mix in the previous step.
      for (int i = 0; i < c.iterations; ++i) {
        EXPECT_EQ(d[1 + 2 * i].target0, View(m->targets[1]));
        EXPECT_EQ(d[2 + 2 * i].target0, View(m->targets[0]));
        EXPECT_EQ(d[1 + 2 * i].blend, Blend(0));
      }
      const gpu::DrawRecord& composite = d.back();
      EXPECT_EQ(composite.target0, View(t->colourTarget)) << "blends onto the unchanged image";
      // With no blur pair nothing was written to buffer 0, so the threshold in buffer 2 is
      // composited directly.
      EXPECT_EQ(composite.pixelView0, View(m->buffers[c.iterations == 0 ? 2 : 0]));
      EXPECT_EQ(composite.blend, Blend(5));
      // The composite blends in place, so the image has not moved to the ping-pong texture and the
      // scene colour is still the current one.
      EXPECT_FALSE(fx->latestInPingPong);
      EXPECT_TRUE(SlotEmpty(0));
      EXPECT_EQ(RenderBindings_Get()->targets[0], t->colourTarget);
    }
  }
  // A resize makes the targets again: the next threshold writes, not blends.
  EXPECT_TRUE(m->accumFilled);
  // The callbacks go through the same path as a real resize. accumFilled has to drop with the old
  // targets, or the next threshold would blend onto contents that were never drawn.
  Render_RunResizeCallbacks();
  EXPECT_FALSE(m->accumFilled);
  ASSERT_NE(m->targets[2], nullptr);
  // The last upload: the vertical step, colour x weight, fade 1 - decay.
  const auto k = Memory<AdvancedBloomConstants>(m->constants);
  EXPECT_FLOAT_EQ(k.uvOffset[0], 0.0f);
  // Two texels of the half-height buffer, in texture coordinates. The horizontal entry is 0
  // because the last blur draw moves along y alone.
  EXPECT_FLOAT_EQ(k.uvOffset[1], 2.0f / 360.0f);
  EXPECT_FLOAT_EQ(k.outputColour[1], 0.3f);
  // The weight of 0.5 scales the colour channels but not this fourth one, which stays 1.
  EXPECT_FLOAT_EQ(k.outputColour[3], 1.0f);
  EXPECT_FLOAT_EQ(k.accumFade, 0.7f);
  EXPECT_FLOAT_EQ(k.blurSize[2], 1.0f / 640.0f);
  // The stand-in fills a discarded map with 0xCD: the last four bytes were
  // not written.
  EXPECT_EQ(std::memcmp(&k.pad, "\xCD\xCD\xCD\xCD", 4), 0) << "92 bytes are uploaded";
}

TEST_F(FsfxPassTest, ARegionOnHalfTheScreenReadsThroughACopyAndKeepsItsScissor) {
  // The scene colour is bound as target here, unlike after SetUp, so the pass has to leave it
  // before it can sample the image.
  Render_SetRenderTarget(RenderTargets_Get()->colourTarget, RenderTargets_Get()->depth);
  Render_SetViewport(0.0f, 0.0f, 1280.0f, 720.0f);
  // Left, top, width and height as fractions of the screen: 0.5 x 1280 = 640 for the left edge and
  // (0.5 + 0.5) x 1280 = 1280 for the right.
  FSFX_SetRegion(0.5f, 0.0f, 0.5f, 1.0f);
  EXPECT_EQ(fx->scissor[0], 640);
  EXPECT_EQ(fx->scissor[2], 1280);
  FSFXAdvancedBloom e;
  e.iterations = 1;
  const size_t before = Draws().size();
  e.Render(1.0f);
  const std::vector<gpu::DrawRecord> d = Since(before);
  // A copy for each flip around the threshold, blur pair and composite.
  ASSERT_EQ(d.size(), 6u);
  // The copies do not change where the result ends up: the last draw still blends onto the scene
  // colour with the full-screen composite's state.
  EXPECT_EQ(d.back().target0, View(RenderTargets_Get()->colourTarget));
  EXPECT_EQ(d.back().blend, Blend(5));
  const gpu::Viewport& v = RenderBindings_Get()->viewport;
  EXPECT_EQ(v.width, 1280.0f) << "the image's viewport is restored";
  EXPECT_EQ(v.height, 720.0f);
  // The region is held in the frame's state beyond this draw, so the full screen is put back.
  FSFX_SetRegion(0.0f, 0.0f, 1.0f, 1.0f);
}

// ---- bokeh -------------------------------------------------------------------------------------
TEST_F(FsfxPassTest, BokehCircleOfConfusionAndDirections) {
  // The four distances make two ramps: blur falls from 1 to 0 between d0 and d1, stays 0 up to d2
  // and rises to 1 at d3. With {0, 10, 20, 30}, depth 5 gives (10 - 5) / 10 = 0.5. With d1 = d0 =
  // 5 the ramp is 0.01 wide, so 5.005 gives 0.5; with d3 = d2 = 20, depth 20.02 would give 2 and
  // is clamped to 1.
  struct Case {
    float d[4];
    float depth, coc;
  } cases[] = {
      {{5, 5, 20, 30}, 5.0f, 1.0f},      // d1 = d0: a 0.01 ramp, no division by zero
      {{5, 5, 20, 30}, 5.005f, 0.5f},
      {{0, 10, 20, 30}, 15.0f, 0.0f},    // in focus
      {{0, 10, 20, 20}, 20.0f, 0.0f},    // d3 = d2
      {{0, 10, 20, 20}, 20.02f, 1.0f},
      {{0, 10, 20, 30}, 5.0f, 0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(BokehDof_CircleOfConfusion(c.depth, c.d), c.coc, 1e-4f) << c.depth;
  float dir[2];
  // At rotation 0, direction 0 points along -y and direction 1 lies 120 degrees from it. The
  // comparison needs a tolerance because the cosine of a right angle does not come out as an exact
  // 0 in floats.
  BokehDof_Direction(0.0f, 0, dir);
  EXPECT_NEAR(dir[0], 0.0f, 1e-6f);
  EXPECT_NEAR(dir[1], -1.0f, 1e-6f);
  BokehDof_Direction(0.0f, 1, dir);
  EXPECT_NEAR(dir[0], -0.8660254f, 1e-5f);
  EXPECT_NEAR(dir[1], 0.5f, 1e-5f);
}

TEST_F(FsfxPassTest, BokehDrawsFiveStepsAndCombinesOverTheImageAtAnyWeight) {
  BokehDofModule* m = BokehDof_Get();
  ASSERT_NE(m->targets[4], nullptr);
  // A quarter of the screen width: 1280 / 4 = 320. Texture 0 keeps the full width, as the resize
  // at the end of this test shows.
  EXPECT_EQ(m->textures[1]->width, 320u);
  FSFXBokehDof e;
  e.v[kBkRotation] = 0.0f;
  e.v[kBkBlurSize] = 3.0f;
  const size_t before = Draws().size();
  // Weight 0 on purpose: the full chain of draws has to run all the same.
  e.Render(0.0f);
  const std::vector<gpu::DrawRecord> d = Since(before);
  ASSERT_EQ(d.size(), 5u);
  EXPECT_EQ(d[0].target0, View(m->targets[0]));
  EXPECT_EQ(d[1].target0, View(m->targets[1]));
  EXPECT_EQ(d[1].pixelView0, View(RenderTargets_Get()->colour));
  // Both outputs come from one draw, so the second blur can read two differently blurred images
  // and merge them into target 4.
  EXPECT_EQ(d[2].targetCount, 2u) << "the first blur writes both temporaries";
  EXPECT_EQ(d[3].target0, View(m->targets[4]));
  EXPECT_EQ(d[4].target0, View(RenderTargets_Get()->colourTarget));
  EXPECT_EQ(d[4].pixelView0, View(m->textures[4]));
  // The combine blends over the image with state 1 and so does not need a copy of the scene; where
  // its alpha is 0 the image stays as it was.
  EXPECT_EQ(d[4].blend, Blend(1));
  for (uint32_t slot : {0u, 1u}) EXPECT_TRUE(SlotEmpty(slot));
  // The second blur's directions: dir1 and dir2 at s = 1.
  float k[6];
  std::memcpy(k, m->bokehConstants->buffer->SubresourceMemory(0), sizeof k);
  EXPECT_NEAR(k[0], -0.8660254f, 1e-5f);
  EXPECT_NEAR(k[3], 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(k[4], 1.0f / 320.0f);
  float bright[3];
  std::memcpy(bright, m->brightConstants->buffer->SubresourceMemory(0), sizeof bright);
  // 1 / 10^0.4 is about 0.398.
  EXPECT_NEAR(bright[2], 1.0f / std::pow(10.0f, 0.4f), 1e-6f);
  // The renderer's resize asks the effect service: the bokeh targets follow.
  RenderDevice_Get()->renderWidth = 640;
  // Both sizes are derived again from the render width: 640 gives a quarter texture of 160 and a
  // full one of 640. The call goes through the service interface, the way the renderer reaches the
  // effects.
  RenderEffectsPostPasses_Get()->FSFX_RecreateTargets();
  EXPECT_EQ(m->textures[1]->width, 160u);
  EXPECT_EQ(m->textures[0]->width, 640u);
  RenderDevice_Get()->renderWidth = 1280;
}

// ---- gaussian ------------------------------------------------------------------------------------
TEST_F(FsfxPassTest, GaussianBlurAmountHoldsItsRampsAndKeepsTheFocalRangeSharp) {
  // The same shape of two ramps around a sharp range. With {0, 10, 50, 60}, depth 5 gives (10 - 5)
  // / 10 = 0.5 and depth 70 is clamped to 1. With f1 = f0 = 10 the ramp is 0.01 wide and 10.005
  // lies in its middle.
  struct Case {
    float f[4];
    float depth, amount;
  } cases[] = {
      {{0, 10, 50, 60}, 30.0f, 0.0f},  // between f1 and f2
      {{0, 10, 50, 60}, 5.0f, 0.5f},
      {{0, 10, 50, 60}, 70.0f, 1.0f},
      {{10, 10, 50, 50}, 10.005f, 0.5f},  // f1 = f0: a 0.01 ramp
      {{10, 10, 50, 50}, 50.02f, 1.0f},   // f3 = f2
  };
  for (const Case& c : cases) {
    const float a = GaussianDof_BlurAmount(c.depth, c.f);
    // A ramp of zero width would divide by zero; this check names that failure before the value is
    // compared.
    EXPECT_TRUE(std::isfinite(a));
    EXPECT_NEAR(a, c.amount, 1e-4f) << c.depth;
  }
  const float f[4] = {3, 3, 20, 30};
  const GaussianDofConstants k = GaussianDof_BuildConstants(f, 1.0f, 1.25f, 1.0f, 0, 0);
  // f1 - f0 is 0 here. The shader divides by this constant, so the builder has to raise it to 0.01
  // like the function above.
  EXPECT_FLOAT_EQ(k.yMinusX, 0.01f);
  struct Sat {
    float saturation;
    uint32_t flag;
  } sats[] = {{0.99999f, 0u}, {1.0f, 0u}, {0.5f, 1u}};
  // The flag chooses between the plain and the desaturating downsample. A saturation within a hair
  // of 1 counts as full, so rounding in 1 - desaturation does not switch on the longer path.
  for (const Sat& s : sats) EXPECT_EQ(GaussianDof_BuildConstants(f, 1, 1, s.saturation, 0, 0).desaturate, s.flag);
}

TEST_F(FsfxPassTest, GaussianDownsamplesBlursAndCompositesThroughTheMask) {
  GaussianDofModule* m = GaussianDof_Get();
  ASSERT_NE(m->targets[1], nullptr);
  EXPECT_EQ(m->buffers[0]->width, 640u);  // trunc(1280 x 0.5 + 0.5)
  // With 0 iterations the downsample is composited as it is; with 2, each pair ends where it
  // began. In both cases the composite finds its input in buffer 0.
  for (int32_t iterations : {0, 2}) {
    FSFXGaussianDof e;
    e.iterations = iterations;
    e.desaturation = 0.00001f;  // saturation 0.99999: the plain downsample
    const size_t before = Draws().size();
    e.Render(1.0f);
    const std::vector<gpu::DrawRecord> d = Since(before);
    ASSERT_EQ(d.size(), size_t(2 + 2 * iterations));
    EXPECT_EQ(d[0].shaders[0], Hash(m->downsample));
    EXPECT_EQ(d[0].target0, View(m->targets[0]));
    const gpu::DrawRecord& composite = d.back();
    EXPECT_EQ(composite.pixelView0, View(m->buffers[0]));
    EXPECT_EQ(composite.target0, View(RenderTargets_Get()->colourTarget));
    // State 1 lets the blur amount act as the coverage: pixels in focus keep the image beneath.
    EXPECT_EQ(composite.blend, Blend(1));
    EXPECT_EQ(composite.shaders[0], Hash(m->composite)) << "no mask";
    // The vertex shader that transforms mask coordinates is used even without a mask; the identity
    // rows checked below make it neutral.
    EXPECT_EQ(composite.shaders[1], Hash(m->maskVs));
    // The composite has more than one input, so all three slots have to be released, not just the
    // first.
    for (uint32_t slot : {0u, 1u, 2u}) EXPECT_TRUE(SlotEmpty(slot));
  }
  const FsfxMaskRows rows = Memory<FsfxMaskRows>(m->constantsVs);
  const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  // No mask was set, so the uploaded transform must be exactly the identity; a byte comparison is
  // enough because 0 and 1 are exact in floats.
  EXPECT_EQ(std::memcmp(rows.rows, identity, sizeof identity), 0);
  const auto k = Memory<GaussianDofConstants>(m->constants);
  EXPECT_EQ(k.desaturate, 0u);
  // Two texels of the half-height buffer again, left by the last vertical blur of the run with 2
  // iterations.
  EXPECT_FLOAT_EQ(k.uvOffset[1], 2.0f / 360.0f);
  EXPECT_EQ(std::memcmp(&k.pad[0], "\xCD\xCD\xCD\xCD", 4), 0) << "84 bytes are uploaded";
  // A mask with aspect correction: scale x by 1280 / 720.
  FsfxMask mask;
  mask.slot = 3;
  mask.scaleX = 2.0f;
  mask.offsetY = 0.25f;
  mask.aspect = true;
  // The aspect ratio goes into the x scale: 2 x 1280 / 720 is about 3.556. The offset enters with
  // its sign reversed, so moving the mask by +0.25 shifts the lookup by -0.25.
  const FsfxMaskRows masked = FSFX_MaskRows(mask, 1280.0f / 720.0f);
  EXPECT_FLOAT_EQ(masked.rows[0][0], 2.0f * 1280.0f / 720.0f);
  EXPECT_FLOAT_EQ(masked.rows[2][1], -0.25f);
}

// ---- fish-eye and radial blur ------------------------------------------------------------------
TEST_F(FsfxPassTest, FishEyeProjectionsPulseAndAnIndexOutOfRange) {
  FishEyeModule* m = FishEye_Get();
  FSFXFishEye e;
  // Indices 0 and 3 select their own shader. 7 and -1 lie outside the table on either side and
  // fall back to projection 0, the one that leaves the image as it is.
  struct Case {
    int32_t index;
    uint32_t drawn;
  } cases[] = {{0, 0}, {3, 3}, {7, 0}, {-1, 0}};
  for (const Case& c : cases) {
    e.projection = c.index;
    const size_t before = Draws().size();
    e.Render(1.0f);
    const std::vector<gpu::DrawRecord> d = Since(before);
    ASSERT_EQ(d.size(), 1u);
    // This pass draws four vertices.
    EXPECT_EQ(d[0].count, 4u);
    EXPECT_EQ(d[0].shaders[0], Hash(m->projections[c.drawn])) << c.index;
  }
  // Projection 0 reproduces the image whatever the strength.
  e.strength = 3.0f;
  const FishEyeConstants k = FishEye_BuildConstants(e, 1.0f);
  // Points on both sides of the centre and the centre itself, where the angle and the radius are
  // both 0 and a division by the radius would break. The strength of 3 must not show in the
  // result.
  for (float p : {-0.7f, -0.2f, 0.0f, 0.4f}) {
    const float lens[2] = {p, -p * 0.5f};
    float uv[2];
    FishEye_SourceUv(k, 0, lens, 1.0f, uv);
    // The lens coordinate is scaled by kFishEyeK and moved to the middle of the texture, so p = 0
    // lands on 0.5. y is treated alike, with no flip.
    EXPECT_FLOAT_EQ(uv[0], p * kFishEyeK + 0.5f);
    EXPECT_FLOAT_EQ(uv[1], -p * 0.5f * kFishEyeK + 0.5f);
  }
  // Projection 1 pulls the corners (radius 1) in: theta = r a.
  EXPECT_FLOAT_EQ(FishEye_Theta(1, 1.0f, 0.5f), 0.5f);
  // At radius 1, projection 3 meets the same angle as projection 1; the small tolerance allows for
  // a less direct calculation.
  EXPECT_NEAR(FishEye_Theta(3, 1.0f, 0.5f), 0.5f, 1e-6f);
  // A threshold of 1 divides by 1.
  e.pulseThreshold = 1.0f;
  e.pulseLow = 0.2f;
  e.pulseHigh = 0.8f;
  // The wave cannot rise above a threshold of 1, so the factor rests at pulseLow whatever the
  // time. The finite check guards the division by 1 - threshold, which would be 0.
  for (float time : {0.0f, 1.0f, 2.5f}) {
    const float f = FishEye_PulseFactor(e, time);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_FLOAT_EQ(f, 0.2f);
  }
  e.pulseThreshold = 0.0f;
  // Halfway between the limits: 0.2 + 0.5 x (0.8 - 0.2) = 0.5.
  EXPECT_FLOAT_EQ(FishEye_PulseFactor(e, 0.0f), 0.5f);  // h = 0.5
}

TEST_F(FsfxPassTest, RadialBlurWeightsTapsFromTheHeightAndTwoPasses) {
  float w[4];
  // With no strength the centre tap takes the full weight, so the pass reduces to a copy. A pixel
  // test below relies on this.
  RadialBlur_Weights(1.0f, 0.0f, w);
  EXPECT_EQ(w[0], 1.0f);
  EXPECT_EQ(w[1] + w[2] + w[3], 0.0f);
  RadialBlur_Weights(0.5f, 40.0f, w);  // s = 0.15
  // 0.5 x 40 / 100 = 0.2, and three quarters of that is 0.15. The centre keeps 1 - 0.15; tap 1
  // gets 0.375 of the 0.15 and tap 3 a quarter of it.
  EXPECT_FLOAT_EQ(w[0], 0.85f);
  EXPECT_FLOAT_EQ(w[1], 0.05625f);
  EXPECT_FLOAT_EQ(w[3], 0.0375f);
  // 2 x 5 x 0.25 / 360 is about 0.00694, so the scale is about 0.99306. 360 is half the screen
  // height.
  EXPECT_FLOAT_EQ(RadialBlur_TapScale(3, 2.0f, 720.0f), 1.0f - 2.0f * 5.0f * 0.25f / 360.0f);
  // Tap 2 of each pass: u = 0.5 + 0.5 (g x + h), v = 0.5 - 0.5 g y + 0.5 h.
  const float v[5] = {2.0f, 40.0f, 0.0f, 10.0f, -20.0f};
  for (bool vertical : {false, true}) {
    const RadialBlurConstants k = RadialBlur_BuildConstants(v, 1.0f, 720.0f, vertical);
    const float g = RadialBlur_TapScale(2, 2.0f, 720.0f);
    // A row-vector layout: rows 0 and 1 scale x and y, and row 3 holds the shift.
    const float (*m)[4] = k.transforms[2];
    const float x = 0.6f, y = -0.4f;
    // One pass scales one axis and leaves the other at 1 with no shift. The shift (1 - g) x centre
    // keeps the centre point fixed while the rest moves towards it.
    const float gx = vertical ? 1.0f : g, gy = vertical ? g : 1.0f;
    const float hx = vertical ? 0.0f : (1.0f - g) * 0.1f, hy = vertical ? (1.0f - g) * -0.2f : 0.0f;
    EXPECT_NEAR(x * m[0][0] + y * m[1][0] + m[3][0], 0.5f + 0.5f * (gx * x + hx), 1e-6f);
    // The y term is subtracted because clip space points up and texture coordinates point down.
    EXPECT_NEAR(x * m[0][1] + y * m[1][1] + m[3][1], 0.5f - 0.5f * gy * y + 0.5f * hy, 1e-6f);
  }
  FSFXRadialBlur e;
  e.v[kRbStrength] = 40.0f;
  const size_t before = Draws().size();
  e.Render(1.0f);
  const std::vector<gpu::DrawRecord> d = Since(before);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].target0, View(fx->pingPongTarget));
  // Two flips cancel out: the horizontal pass writes the ping-pong target and the vertical one
  // writes back to the scene colour.
  EXPECT_EQ(d[1].target0, View(RenderTargets_Get()->colourTarget));
  EXPECT_EQ(d[1].pixelView0, View(fx->pingPong)) << "the vertical pass reads the horizontal result";
  // The taps follow the screen height only: a narrower screen uploads the same.
  RadialBlurConstants wide;
  std::memcpy(&wide, RadialBlur_Get()->constants->buffer->SubresourceMemory(0), sizeof wide);
  RenderDevice_Get()->renderWidth = 640;
  e.Render(1.0f);
  RenderDevice_Get()->renderWidth = 1280;
  RadialBlurConstants narrow;
  std::memcpy(&narrow, RadialBlur_Get()->constants->buffer->SubresourceMemory(0), sizeof narrow);
  // Compared as raw bytes, so any constant that took in the width would show, whichever member it
  // sits in.
  EXPECT_EQ(std::memcmp(&wide, &narrow, sizeof wide), 0);
}

TEST_F(FsfxPassTest, GammaOfZeroIsTakenAsAHundredth) {
  // An exponent of 1 / gamma cannot be formed at 0, and a negative gamma has no meaning here. Both
  // have to yield exactly the curve of 0.01, in all four rows.
  for (float g : {0.0f, -1.0f}) {
    const FsfxGammaConstants k = FSFX_GammaCurve(g, 1.0f, g);
    const FsfxGammaConstants ref = FSFX_GammaCurve(0.01f, 1.0f, 0.01f);
    for (int r = 0; r < 4; ++r) {
      EXPECT_TRUE(std::isfinite(k.rows[r][0]));
      EXPECT_FLOAT_EQ(k.rows[r][0], ref.rows[r][0]);
    }
  }
  FSFXGamma gamma;
  gamma.v[0] = 0.0f;
  const size_t before = Draws().size();
  // The clamped curve must not turn into a skipped pass: the effect still draws once.
  gamma.Render(1.0f);
  ASSERT_EQ(Draws().size(), before + 1);
}

// ---- motion blur -----------------------------------------------------------------------------------
Matrix3 Yaw(float degrees) {
  // A rotation about the y axis; the camera cut checks below use it to turn the view by a known
  // angle.
  const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
  return Matrix3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}

// The draw record outlives the device (an earlier test may have drawn): a test
// that starts from "never drawn" clears it and puts back what it found.
struct MotionBlurDrawRecord {
  // The old values are copied in the initialiser list, before the body clears the module.
  explicit MotionBlurDrawRecord(MotionBlurModule* m) : m(m), drawn(m->drawn), lastFrame(m->lastFrame) {
    m->drawn = false;
    m->lastFrame = 0;
  }
  // Restoring in the destructor also covers an ASSERT that leaves the test early.
  ~MotionBlurDrawRecord() {
    m->drawn = drawn;
    m->lastFrame = lastFrame;
  }
  MotionBlurModule* m;
  bool drawn;
  uint32_t lastFrame;
};

TEST_F(FsfxPassTest, MotionBlurCutsOnATurnOrAJumpAndDrawsOnlyWhenVisible) {
  MotionBlurModule* m = MotionBlur_Get();
  MotionBlurDrawRecord record(m);
  FSFXMotionBlur e;
  e.v[kMbBlurAmount] = 20.0f;
  // A still camera: the history equals the view, nothing is visible.
  for (int frame = 0; frame < 2; ++frame) {
    // The first frame has no history and takes the current view as its own; the second compares
    // two equal views. Neither has any motion to show, so no draw is spent.
    const size_t before = Draws().size();
    e.Render(1.0f);
    EXPECT_EQ(Draws().size(), before) << frame;
  }
  EXPECT_TRUE(m->historyValid);
  uint32_t last = 0;
  EXPECT_FALSE(MotionBlur_LastFrame(&last));
  EXPECT_FALSE(RenderEffectsPostPasses_Get()->MotionBlur_LastFrame(&last)) << "never drawn: the anti-aliasing runs";
  struct Cut {
    float yaw, move;
    bool cut;
  } cuts[] = {{52.0f, 0.0f, true}, {51.0f, 0.0f, false}, {0.0f, 3.1f, true}, {0.0f, 2.9f, false}};
  for (const Cut& c : cuts) {
    Camera_SetOrientation(Matrix3_Identity());
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    // Records the resting pose as the previous one. This return from the last case's pose may
    // itself count as a cut, so historyValid is set again afterwards and the next call alone
    // decides the result.
    MotionBlur_DetectCameraCut();
    m->historyValid = true;
    Camera_SetOrientation(Yaw(c.yaw));
    Camera_SetPosition(Vec3{c.move, 0, 0}, true);
    MotionBlur_DetectCameraCut();
    EXPECT_EQ(m->historyValid, !c.cut) << c.yaw << " " << c.move;
  }
  // A slide of 2 units under a slow history: visible, drawn.
  Camera_SetOrientation(Matrix3_Identity());
  Camera_SetPosition(Vec3{0, 0, 0}, true);
  e.Render(1.0f);
  // 2 units is below the distance that counts as a jump, so the history survives and the movement
  // becomes blur.
  Camera_SetPosition(Vec3{2.0f, 0, 0}, true);
  const size_t before = Draws().size();
  e.Render(1.0f);
  const std::vector<gpu::DrawRecord> d = Since(before);
  ASSERT_EQ(d.size(), 6u) << "velocity, half copy, three iterations, composite";
  // Velocity goes to target 2 and the copy of the scene to target 1. The first iteration then
  // reads that copy and writes target 0, and the composite leaves the image in the ping-pong
  // texture.
  EXPECT_EQ(d[0].target0, View(m->targets[2]));
  EXPECT_EQ(d[1].target0, View(m->targets[1]));
  EXPECT_EQ(d[2].target0, View(m->targets[0]));
  EXPECT_EQ(d[5].target0, View(fx->pingPongTarget));
  for (uint32_t slot : {1u, 2u, 3u, 4u}) EXPECT_TRUE(SlotEmpty(slot));
  ASSERT_TRUE(RenderEffectsPostPasses_Get()->MotionBlur_LastFrame(&last));
  // The anti-aliasing can compare this number with the current frame to tell whether the blur ran.
  EXPECT_EQ(last, FrameClock_Get().frameCounter);
  float it[2];
  std::memcpy(it, m->iterationConstants->buffer->SubresourceMemory(0), sizeof it);
  // The last of three iterations, counted from 0.
  EXPECT_EQ(it[0], 2.0f);
  EXPECT_EQ(it[1], 0.25f);
  // Off by its variable, or by the graphics option.
  Camera_SetPosition(Vec3{4.0f, 0, 0}, true);
  bool ok = false;
  ASSERT_TRUE(Console_SetVariableFromText(u"Render.MotionBlur.Enabled", u"0", &ok));
  // The count is taken once and compared twice, as neither switch may add a draw.
  size_t n = Draws().size();
  e.Render(1.0f);
  EXPECT_EQ(Draws().size(), n);
  // Back on, so that from here the graphics option is the switch that is off.
  m->enabled = true;
  GraphicsOptions_Get()->motionBlur = false;
  e.Render(1.0f);
  EXPECT_EQ(Draws().size(), n);
}

TEST_F(FsfxPassTest, MotionBlurRateAndFactor) {
  // Amount 0 gives a very large finite rate instead of a division by zero.
  EXPECT_FLOAT_EQ(MotionBlur_Rate(0.0f), 2000000.0f);
  // The factor is 1 - exp(-dt x rate) with dt = 1 / 60. Here the exponent is about -33333, so the
  // factor is 1 and the history catches up with the view at once.
  EXPECT_NEAR(MotionBlur_Factor(60.0f, MotionBlur_Rate(0.0f)), 1.0f, 1e-6f) << "amount 0: almost no blur";
  EXPECT_FLOAT_EQ(MotionBlur_Factor(60.0f, 1.0f), 1.0f - std::exp(-1.0f / 60.0f));
  // 5 frames a second would make dt 0.2; capped at 0.05 the factor is about 0.049, so a slow frame
  // does not make the history leap.
  EXPECT_FLOAT_EQ(MotionBlur_Factor(5.0f, 1.0f), 1.0f - std::exp(-0.05f)) << "dt at most 0.05";
}

TEST_F(FsfxPassTest, MotionBlurVariablesFollowTheEffectDrawnAndGoWithIt) {
  // On the heap, so that the test decides when each destructor runs.
  FSFXMotionBlur* a = new FSFXMotionBlur;
  FSFXMotionBlur* b = new FSFXMotionBlur;
  a->Render(1.0f);
  ConsoleVariable* v = Console_FindVariable(u"Render.MotionBlur.BlurAmount");
  ASSERT_NE(v, nullptr);
  // The variable writes straight into the effect that drew last, so its lifetime is tied to that
  // effect. Drawing b moves the storage over, and deleting a afterwards must then leave the
  // variables alone.
  EXPECT_EQ(v->desc.storage, &a->v[kMbBlurAmount]);
  EXPECT_FLOAT_EQ(v->desc.max.f, 20.0f);
  EXPECT_FLOAT_EQ(Console_FindVariable(u"Render.MotionBlur.DepthCutoffTo")->desc.max.f, 100.0f);
  b->Render(1.0f);
  EXPECT_EQ(Console_FindVariable(u"Render.MotionBlur.BlurAmount")->desc.storage, &b->v[kMbBlurAmount]);
  delete a;  // not the one the variables write
  EXPECT_NE(Console_FindVariable(u"Render.MotionBlur.BlurAmount"), nullptr);
  delete b;
  EXPECT_EQ(Console_FindVariable(u"Render.MotionBlur.BlurAmount"), nullptr);
  EXPECT_EQ(Console_FindVariable(u"Render.MotionBlur.Enabled"), nullptr);
  bool ok = true;
  // With the variable gone the write is refused, so nothing reaches the memory of the deleted
  // effect.
  EXPECT_FALSE(Console_SetVariableFromText(u"Render.MotionBlur.BlurAmount", u"3", &ok));
  // A preset drawn with its motion blur, then destroyed with it.
  FSFXPreset* preset = FSFXPreset_Create();
  ASSERT_NE(preset, nullptr);
  // The preset takes ownership: destroying it deletes the effect, and with that the variables have
  // to disappear.
  preset->effects.push_back(new FSFXMotionBlur);
  FSFXPreset_RenderEffects(preset, 1.0f);
  ASSERT_NE(Console_FindVariable(u"Render.MotionBlur.DepthCutoffFrom"), nullptr);
  FSFXPreset_Destroy(preset);
  EXPECT_EQ(Console_FindVariable(u"Render.MotionBlur.DepthCutoffFrom"), nullptr);
  // The level reset takes them away as well, and the next draw brings them back.
  FSFXMotionBlur c;
  c.Render(1.0f);
  FSFX_Reset();
  EXPECT_EQ(Console_FindVariable(u"Render.MotionBlur.BlurAmount"), nullptr);
  c.Render(1.0f);
  EXPECT_NE(Console_FindVariable(u"Render.MotionBlur.BlurAmount"), nullptr);
}

// ---- pixels on the raster stand-in ------------------------------------------------------------
// Blocks of 4 x 4 pixels in colours that vary along both axes.
bool PatternPs(const gpu::RasterEnv&, const gpu::RasterPixel& in, float out[4]) {
  // Block indices; 4 divides both sides of the 64 x 32 image, giving 16 x 8 blocks. Pixel (20, 9)
  // lies in block (5, 2) and gets red 5/8, green 2/4 and blue 1/3.
  const int bx = int(in.x) / 4, by = int(in.y) / 4;
  // The highest values are 0.875, 0.75 and 0.667. The bloom test depends on every channel staying
  // below 1.
  out[0] = float(bx % 8) / 8.0f;
  out[1] = float(by % 4) / 4.0f;
  out[2] = float((bx + by) % 3) / 3.0f;
  out[3] = 1.0f;
  return true;
}

// A channel of the scene colour's packed float format (6 or 5 bits of
// mantissa, 5 of exponent).
float SmallFloat(uint32_t bits, uint32_t mantissaBits) {
  // The mantissa sits in the low bits and the exponent above it. With 6 mantissa bits, 0x3A0 has e
  // = 14 and m = 32, so the value is 1.5 x 2^-1 = 0.75.
  const uint32_t m = bits & ((1u << mantissaBits) - 1), e = bits >> mantissaBits;
  const float f = float(m) / float(1u << mantissaBits);
  // Exponent 0 marks zero and the denormals: they have no implied leading 1 and share the scale
  // 2^-14.
  return e == 0 ? std::ldexp(f, -14) : std::ldexp(1.0f + f, int(e) - 15);
}
// The largest channel difference between two images of the scene colour
// (a - b), and the most negative one.
float LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, float* lowest = nullptr) {
  float worst = 0.0f, low = 0.0f;
  // Four bytes make one pixel. The loop ends with the shorter image, so callers should pass images
  // of equal size.
  for (size_t i = 0; i + 4 <= a.size() && i + 4 <= b.size(); i += 4) {
    uint32_t pa, pb;
    std::memcpy(&pa, &a[i], 4);
    std::memcpy(&pb, &b[i], 4);
    // Red takes bits 0 to 10, green 11 to 21 and blue the top ten, with one mantissa bit fewer;
    // blue is therefore the coarsest channel and sets the tolerances.
    const float ca[3] = {SmallFloat(pa & 0x7FF, 6), SmallFloat((pa >> 11) & 0x7FF, 6), SmallFloat(pa >> 22, 5)};
    const float cb[3] = {SmallFloat(pb & 0x7FF, 6), SmallFloat((pb >> 11) & 0x7FF, 6), SmallFloat(pb >> 22, 5)};
    for (int k = 0; k < 3; ++k) {
      worst = std::fmax(worst, std::fabs(ca[k] - cb[k]));
      // Starts at 0 and can only fall, so a result near 0 means that no channel of a is darker
      // than in b.
      low = std::fmin(low, ca[k] - cb[k]);
    }
  }
  if (lowest) *lowest = low;
  return worst;
}

// Runs the passes on real pixels: a known pattern is painted into the scene colour, and tests
// compare the result with the copy in before_.
class FsfxPassPixelTest : public FsfxPassTest {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp, which creates the targets at this size. 2048 pixels keep the
    // software raster quick.
    width_ = 64;
    height_ = 32;
    FsfxPassTest::SetUp();
    RenderShaders_RegisterPrograms();
    FSFX_RegisterPassPrograms();
    gpu::Raster_SetPixelProgram(kFsfxProgramTest, PatternPs);
    // Rasterising starts here; the base fixture's tests work from draw records alone.
    gpu::Raster_Enable(true);
    pattern_ = FSFX_CreatePixelShader("test pattern", kFsfxProgramTest);
    ASSERT_NE(pattern_, nullptr);
    // Paint the scene colour, then leave it to the passes.
    RenderTargets* t = RenderTargets_Get();
    // Slot 0 may still hold the scene colour from an earlier draw, and it is about to become the
    // target.
    Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
    Render_SetRenderTarget(t->colourTarget, nullptr);
    Render_SetViewport(0, 0, float(width_), float(height_));
    FSFX_BindPassStates(nullptr, fx->depthOff);
    // State 0 overwrites, so the pattern does not mix with what the target held before.
    FSFX_SelectBlend(0);
    FSFX_BindPixelShader(pattern_);
    FSFX_BeginPass(true);
    FSFX_DrawTriangle();
    // Unbinds the scene colour so that the passes can sample it, as in the base fixture.
    Render_SetRenderTarget(Render_GetFinalTarget(), nullptr);
    FSFX_BeginFrame();
    // The reference for each test, read after the pattern and before any effect.
    before_ = Colour();
  }
  void TearDown() override {
    gpu::Raster_Enable(false);
    gpu::Raster_SetPixelProgram(kFsfxProgramTest, nullptr);
    GpuObject_Drop(pattern_);
    FsfxPassTest::TearDown();
  }
  std::vector<uint8_t> Colour() const {
    GpuTexture* c = RenderTargets_Get()->colour;
    const uint8_t* p = c->resource->SubresourceMemory(0);
    return std::vector<uint8_t>(p, p + size_t(width_) * size_t(height_) * 4);
  }
  GpuShader* pattern_ = nullptr;
  std::vector<uint8_t> before_;
};

TEST_F(FsfxPassPixelTest, RadialBlurAtStrengthZeroCopiesTheImage) {
  // Without this check a blank scene would pass as a perfect copy.
  ASSERT_NE(std::vector<uint8_t>(before_.size(), 0), before_) << "the pattern was drawn";
  FSFXRadialBlur e;
  // A strong zoom spreads the taps far apart, so the equality rests on their weights being 0.
  e.v[kRbZoom] = 8.0f;
  e.v[kRbStrength] = 0.0f;
  e.Render(1.0f);
  EXPECT_FALSE(fx->latestInPingPong);
  // Compared byte for byte, with no tolerance: the centre tap has weight 1 and the others add
  // nothing.
  EXPECT_EQ(Colour(), before_);
  // With strength the zoomed taps change it.
  e.v[kRbStrength] = 100.0f;
  e.Render(1.0f);
  EXPECT_NE(Colour(), before_);
}

TEST_F(FsfxPassPixelTest, BloomAddsTheBrightPartAndNothingWhenAllIsBelowItsThreshold) {
  FSFXAdvancedBloom e;
  e.iterations = 1;
  for (float& t : e.threshold) t = 1.0f;  // the pattern stays below 1
  e.Render(1.0f);
  // 0.02 leaves room for rounding in the packed format.
  EXPECT_LT(LargestDifference(Colour(), before_), 0.02f);
  for (float& t : e.threshold) t = 0.1f;
  // Drops what the first render accumulated, so the second one starts from its own threshold
  // result.
  AdvancedBloom_CreateTargets();
  e.Render(1.0f);
  float lowest = 0.0f;
  EXPECT_GT(LargestDifference(Colour(), before_, &lowest), 0.05f) << "the bloom shows";
  EXPECT_GT(lowest, -0.02f) << "it only adds";
}

TEST_F(FsfxPassPixelTest, FishEyeProjectionZeroIsTheIdentity) {
  FSFXFishEye e;
  e.projection = 0;
  e.strength = 1.0f;
  FSFX_BindPassStates(nullptr, fx->depthOff);
  // One render is a single flip, so two bring the result back into the scene colour, where Colour
  // reads it.
  for (int pass = 0; pass < 2; ++pass) e.Render(1.0f);  // there and back
  EXPECT_FALSE(fx->latestInPingPong);
  EXPECT_LT(LargestDifference(Colour(), before_), 0.02f);
  e.projection = 1;
  for (int pass = 0; pass < 2; ++pass) e.Render(1.0f);
  EXPECT_GT(LargestDifference(Colour(), before_), 0.1f) << "a lens projection moves pixels";
  // A preset's zero scale and angle give coordinates that are no numbers:
  // those pixels read black instead of sampling at them.
  e.scaleX = 0.0f;
  e.angle = 0.0f;
  for (int pass = 0; pass < 2; ++pass) e.Render(1.0f);
  EXPECT_FALSE(fx->latestInPingPong);
}

// The scene depth is 0 here (the normal-and-depth texture is clear): a
// focal range around it keeps the image, one beyond it blurs all of it.
TEST_F(FsfxPassPixelTest, GaussianKeepsWhatIsInFocusAndBlursWhatIsNot) {
  FSFXGaussianDof e;
  // Depth 0 lies between -10 and 50, where the blur amount is 0.
  const float inFocus[4] = {-20.0f, -10.0f, 50.0f, 60.0f};
  for (int i = 0; i < 4; ++i) e.focus[i] = inFocus[i];
  e.Render(1.0f);
  FSFX_EndFrame();
  EXPECT_LT(LargestDifference(Colour(), before_), 0.02f) << "in focus";
  // Now depth 0 sits at the near end of the first ramp: (10 - 0) / 10 = 1, the full blur.
  const float nearOnly[4] = {0.0f, 10.0f, 50.0f, 60.0f};
  for (int i = 0; i < 4; ++i) e.focus[i] = nearOnly[i];
  FSFX_BeginFrame();
  e.Render(1.0f);
  FSFX_EndFrame();
  EXPECT_GT(LargestDifference(Colour(), before_), 0.1f) << "out of focus the blocks run together";
}

// Bokeh at scene depth 0: in focus the combine blends with alpha 0 and
// keeps the image; in front of the focal range the hexagon replaces it.
TEST_F(FsfxPassPixelTest, BokehKeepsWhatIsInFocusAndBlursWhatIsNot) {
  FSFXBokehDof e;
  e.v[kBkBlurSize] = 6.0f;
  // In the second set depth 0 is nearer than the 10 where the ramp begins, so the circle of
  // confusion is 1 everywhere.
  const float inFocus[4] = {-20.0f, -10.0f, 50.0f, 60.0f}, behind[4] = {10.0f, 20.0f, 50.0f, 60.0f};
  for (int i = 0; i < 4; ++i) e.v[kBkDepth0 + i] = inFocus[i];
  e.Render(1.0f);
  FSFX_EndFrame();
  EXPECT_FALSE(fx->latestInPingPong);
  EXPECT_LT(LargestDifference(Colour(), before_), 0.02f) << "in focus";
  for (int i = 0; i < 4; ++i) e.v[kBkDepth0 + i] = behind[i];
  FSFX_BeginFrame();
  e.Render(1.0f);
  FSFX_EndFrame();
  EXPECT_GT(LargestDifference(Colour(), before_), 0.1f) << "out of focus";
}

// The scene stands 40 units away; a slide of the camera blurs it, a still
// camera leaves it as it was.
TEST_F(FsfxPassPixelTest, MotionBlurSmearsTheImageWhenTheCameraSlides) {
  // The distance goes into the fourth channel, the normal into the other three.
  const float far[4] = {0.0f, 0.0f, 0.0f, 40.0f};
  RenderDevice_Get()->context->ClearRenderTarget(RenderTargets_Get()->normalTarget->view, far);
  FSFXMotionBlur e;
  e.v[kMbBlurAmount] = 20.0f;
  e.v[kMbDepthCutoffFrom] = 0.0f;
  // Both cutoff distances are nearer than the scene's 40 units, so they do not hold the blur back.
  e.v[kMbDepthCutoffTo] = 10.0f;
  e.Render(1.0f);
  FSFX_EndFrame();
  EXPECT_LT(LargestDifference(Colour(), before_), 0.02f) << "still";
  // Two units in one frame: enough to be seen, and short of the jump that would discard the
  // history.
  Camera_SetPosition(Vec3{2.0f, 0, 0}, true);
  FSFX_BeginFrame();
  e.Render(1.0f);
  FSFX_EndFrame();
  EXPECT_GT(LargestDifference(Colour(), before_), 0.05f) << "sliding";
}

// The texture blend over the image with the white blank texture: at a
// blend amount of 0 it leaves the image, at 1 with alpha blending it covers
// it; the noise of a white texture at intensity 0 multiplies by one.
TEST_F(FsfxPassPixelTest, TextureBlendAndNoiseDrawTheirTextureOverTheImage) {
  // Neither flips: they draw into the bound target, the image's own.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Render_SetRenderTarget(Render_GetSceneColourTarget(), nullptr);
  FSFXTextureBlend blend;
  blend.textureSlot = 0;
  blend.blendMode = 0;  // alpha blending
  blend.blendAmount = 0.0f;
  blend.Render(1.0f);
  EXPECT_LT(LargestDifference(Colour(), before_), 0.02f) << "amount 0";
  FSFXNoise noise;
  noise.textureSlot = 0;
  // These neutral draws come first and leave the pattern in place, so the full noise below still
  // starts from it.
  noise.Render(0.0f);
  EXPECT_LT(LargestDifference(Colour(), before_), 0.02f) << "noise at intensity 0";
  noise.Render(1.0f);
  float lowest = 0.0f;
  // White noise at full intensity multiplies by 2, so a channel grows by its own value, at most
  // 0.875.
  EXPECT_GT(LargestDifference(Colour(), before_, &lowest), 0.1f) << "white noise doubles the image";
  EXPECT_GT(lowest, -0.02f);
  blend.blendAmount = 1.0f;
  blend.Render(1.0f);
  const std::vector<uint8_t> covered = Colour();
  // Every fifth pixel, 20 bytes apart. 5 does not divide the width of 64, so the samples shift
  // column from row to row.
  for (size_t i = 0; i + 4 <= covered.size(); i += 4 * 5) {
    uint32_t p;
    std::memcpy(&p, &covered[i], 4);
    EXPECT_NEAR(SmallFloat(p & 0x7FF, 6), 1.0f, 0.02f) << "pixel " << i / 4;
    EXPECT_NEAR(SmallFloat(p >> 22, 5), 1.0f, 0.02f) << "pixel " << i / 4;
  }
}

// The custom filters: neutral settings keep the pattern; the opaque red
// filter covers it, and a doubled exposure brightens it.
TEST_F(FsfxPassPixelTest, CustomFiltersMixTheirResultByTheIntensity) {
  struct Case {
    int32_t filter;
    float saturation, exposure, weight;
    float red, blue;  // expected channels of every pixel, or -1: the pattern's
  };
  const Case cases[] = {
      {3, 1.0f, 0.0f, 0.0f, -1, -1},  // intensity 0
      {4, 1.0f, 0.0f, 1.0f, -1, -1},  // saturation 1
      {5, 1.0f, 0.0f, 1.0f, -1, -1},  // exposure 0
      {3, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f},
  };
  // The pattern is not repainted between cases, so the order matters: the three neutral ones leave
  // it whole and the red filter, which destroys it, comes last.
  for (const Case& c : cases) {
    FSFXCustomFilter e;
    e.filters[c.filter] = true;
    e.saturation = c.saturation;
    e.exposure = c.exposure;
    FSFX_BeginFrame();
    e.Render(c.weight);
    FSFX_EndFrame();
    if (c.red < 0.0f) {
      EXPECT_LT(LargestDifference(Colour(), before_), 0.02f) << "filter " << c.filter;
      continue;
    }
    const std::vector<uint8_t> after = Colour();
    // Every ninth pixel; as 9 shares no factor with the width, the samples wander over the
    // columns.
    for (size_t i = 0; i + 4 <= after.size(); i += 4 * 9) {
      uint32_t p;
      std::memcpy(&p, &after[i], 4);
      EXPECT_NEAR(SmallFloat(p & 0x7FF, 6), c.red, 0.02f) << "filter " << c.filter << " pixel " << i / 4;
      EXPECT_NEAR(SmallFloat(p >> 22, 5), c.blue, 0.02f) << "filter " << c.filter << " pixel " << i / 4;
    }
  }
  // Exposure 1 doubles the light.
  FSFXCustomFilter e;
  e.filters[5] = true;
  e.exposure = 1.0f;
  // The red filter has covered the image, so the pattern is painted again before the exposure is
  // tried.
  FSFX_BindPassStates(nullptr, fx->depthOff);
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Render_SetRenderTarget(RenderTargets_Get()->colourTarget, nullptr);
  FSFX_SelectBlend(0);
  FSFX_BindPixelShader(pattern_);
  FSFX_BeginPass(true);
  FSFX_DrawTriangle();
  Render_SetRenderTarget(Render_GetFinalTarget(), nullptr);
  FSFX_BeginFrame();
  e.Render(1.0f);
  FSFX_EndFrame();
  float lowest = 0.0f;
  // Doubling adds each channel's own value, so the brightest blocks gain well over 0.3.
  EXPECT_GT(LargestDifference(Colour(), before_, &lowest), 0.3f);
  EXPECT_GT(lowest, -0.02f);
}

// The colour passes rewrite the image through the ping-pong pair; the frame's
// end copies an odd pass's result back. Neutral settings keep the image;
// the others change it as their formulas say.
TEST_F(FsfxPassPixelTest, ColourPassesRewriteTheImageAndTheFrameEndCopiesItBack) {
  struct Case {
    const char* name;
    uint32_t type;
    float v[4];
    bool changes;
  };
  const Case cases[] = {
      {"brightness and contrast 0", kFsfxBrightnessContrast, {0, 0, 0, 0}, false},
      {"brightness 40", kFsfxBrightnessContrast, {40, 0, 0, 0}, true},
      {"gamma 1", kFsfxGamma, {1, 0, 0, 0}, false},
      {"gamma 2", kFsfxGamma, {2, 0, 0, 0}, true},
      {"desaturate at strength 0", kFsfxDesaturateTint, {0, 100, 100, 100}, false},  // strength, tint
  };
  for (const Case& c : cases) {
    float v[16] = {};
    for (int i = 0; i < 4; ++i) v[i] = c.v[i];
    FSFX_BeginFrame();
    FSFX_RenderFloatEffect(c.type, v, 1.0f);
    // A single pass is an odd number of flips, so the result waits in the ping-pong texture until
    // the frame's end.
    EXPECT_TRUE(fx->latestInPingPong) << c.name;
    FSFX_EndFrame();
    EXPECT_FALSE(fx->latestInPingPong) << c.name;
    float lowest = 0.0f;
    const float d = LargestDifference(Colour(), before_, &lowest);
    if (c.changes) {
      // Gamma 2 raises values below 1: 0.25 becomes 0.5. The darkest blocks stay near 0, so the
      // largest difference is tested and not an average.
      EXPECT_GT(d, 0.05f) << c.name;
      EXPECT_GT(lowest, -0.02f) << c.name << ": both only brighten the pattern";
    } else {
      EXPECT_LT(d, 0.02f) << c.name;
    }
    // Back to the pattern for the next case.
    Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
    Render_SetRenderTarget(RenderTargets_Get()->colourTarget, nullptr);
    FSFX_BindPassStates(nullptr, fx->depthOff);
    FSFX_SelectBlend(0);
    FSFX_BindPixelShader(pattern_);
    FSFX_BeginPass(true);
    FSFX_DrawTriangle();
    Render_SetRenderTarget(Render_GetFinalTarget(), nullptr);
  }
  // Full desaturation with a white tint leaves grey: three equal channels.
  float v[16] = {};
  v[kDtStrength] = 100.0f;
  v[kDtTintR] = v[kDtTintG] = v[kDtTintB] = 100.0f;
  FSFX_BeginFrame();
  FSFX_RenderFloatEffect(kFsfxDesaturateTint, v, 1.0f);
  FSFX_EndFrame();
  const std::vector<uint8_t> grey = Colour();
  for (size_t i = 0; i + 4 <= grey.size(); i += 4 * 7) {
    uint32_t p;
    std::memcpy(&p, &grey[i], 4);
    // Green and blue have different mantissa widths, so equal greys are stored slightly apart;
    // hence the tolerance of 0.03.
    const float r = SmallFloat(p & 0x7FF, 6), g = SmallFloat((p >> 11) & 0x7FF, 6), b = SmallFloat(p >> 22, 5);
    EXPECT_NEAR(r, g, 0.03f) << "pixel " << i / 4;
    EXPECT_NEAR(g, b, 0.03f) << "pixel " << i / 4;
  }
}

// Once the HDR stage has tone-mapped the frame, the passes work on the
// final image and leave the scene colour alone.
TEST_F(FsfxPassPixelTest, AfterTheHdrStageThePassesWorkOnTheFinalImage) {
  RenderDevice* rd = RenderDevice_Get();
  // This flag moves the getters for the scene colour from the HDR target to the final image, and
  // the passes follow them.
  rd->hdrPhase = false;
  RenderTargets* t = RenderTargets_Get();
  EXPECT_EQ(Render_GetSceneColourTarget(), t->finalTarget);
  EXPECT_EQ(Render_GetSceneColourTexture(), t->finalView);
  // The pattern goes into the final image this time, as that is what the passes are to read and
  // rewrite.
  Render_SetRenderTarget(t->finalTarget, nullptr);
  FSFX_BindPassStates(nullptr, fx->depthOff);
  FSFX_SelectBlend(0);
  FSFX_BindPixelShader(pattern_);
  FSFX_BeginPass(true);
  FSFX_DrawTriangle();
  const size_t bytes = size_t(width_) * size_t(height_) * 4;
  const uint8_t* finalMemory = t->mainBackBuffer->resource->SubresourceMemory(0);
  // A copy is taken because the pointer shows live memory that the next draws change.
  const std::vector<uint8_t> finalBefore(finalMemory, finalMemory + bytes);
  float v[16] = {};
  v[kBcBrightness] = 30.0f;
  FSFX_BeginFrame();
  FSFX_RenderFloatEffect(kFsfxBrightnessContrast, v, 1.0f);
  FSFX_EndFrame();
  finalMemory = t->mainBackBuffer->resource->SubresourceMemory(0);  // the passes' draws fill when it is asked for
  const std::vector<uint8_t> finalAfter(finalMemory, finalMemory + bytes);
  EXPECT_EQ(Colour(), before_) << "the scene colour is not touched";
  int brighter = 0, darker = 0;
  for (size_t i = 0; i < bytes; ++i) {
    // The fourth byte of a pixel is alpha, which the brightness does not concern.
    if (i % 4 == 3) continue;
    if (finalAfter[i] > finalBefore[i]) ++brighter;
    // A fall of one step is accepted as rounding; anything larger counts as darker.
    if (finalAfter[i] + 1 < finalBefore[i]) ++darker;
  }
  // 2048 pixels have 6144 colour channels, so more than a third of them must have risen.
  EXPECT_GT(brighter, width_ * height_) << "the final image took the brightness";
  EXPECT_EQ(darker, 0);
  // The device's phase is put back before teardown.
  rd->hdrPhase = true;
}

}  // namespace
