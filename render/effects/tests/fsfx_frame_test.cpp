// The full-screen effect frame on the device stand-in: the ping-pong flips
// and the closing copy, the region's scissor and copy, the colour passes'
// shaders, blend states, bindings and constant bytes, whole mixes drawn in
// priority order, and the arithmetic each colour pass's program computes.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/time/random.h"
#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_mix.h"
#include "render/effects/fullscreen/fsfx_passes.h"
#include "render/effects/fullscreen/fsfx_preset.h"
#include "render/effects/render_effects.h"
#include "resources/services/render_service.h"

namespace {

// Each test here drives passes between FSFX_BeginFrame and FSFX_EndFrame, or through a call that
// runs the frame itself, then checks the recorded draws, bound views and constant memory. The
// helpers turn frame objects into the hashes, views and states that a draw record stores, so
// expectations can name a shader or a texture. SetUp must run in its order, because the fullscreen
// pass and the blend states need the device that Start makes, and fx is only fetched after
// FSFX_Init.
class FsfxFrameTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    Start(1280, 720);
    // The renderer's full-screen vertex program and blend table, as its
    // start-up makes them after the device.
    Render_InitFullscreenPass();
    BlendStates_Create();
    // The table starts at index 0 with the device's default state: bind
    // its row so the draws record it.
    RenderFrame_Get()->blendIndex = -1;
    Render_SetBlendState(0);
    RenderEffects_Install();
    FSFX_Init();
    fx = FsfxFrame_Get();
    ASSERT_TRUE(fx->initialised);
    ASSERT_NE(fx->pingPong, nullptr);
  }
  // The loop asks for the first mix again each time, so it ends only because destroying a mix
  // takes it out of the list. The effects are released before the base class tears down what they
  // were built on.
  void TearDown() override {
    while (FSFXPresetMix* m = FSFXPresetMix_First()) FSFXPresetMix_Destroy(m);
    FSFXPresetTable_Clear(FSFXPresetTable_Get());
    FSFX_SetCutscenePreset(nullptr, 0.0f);
    FSFX_Release();
    RenderTest::TearDown();
  }
  // A draw record keeps program hashes, with the pixel shader in shaders[0] and the vertex shader
  // in shaders[1], so shaders are compared by hash and not by pointer.
  uint64_t PixelShader(uint32_t id) const { return fx->pixelShaders[id]->shader->Hash(); }
  static const gpu::View* TargetView(GpuRenderTarget* t) { return t->view; }
  // A null texture gives a null view, which lets a missing texture be compared with an empty slot.
  static const gpu::View* TextureView(GpuTexture* t) { return t ? t->shaderView : nullptr; }
  static const gpu::State* Blend(int32_t index) { return BlendState_Get(index)->state; }
  // Reads back what a pass last wrote to its constant buffer. K must be the plain struct that
  // belongs to the id, since the bytes are copied without a check. The result is a copy, so later
  // passes do not change it.
  template <class K>
  K Uploaded(FsfxConstantId id) const {
    K k;
    std::memcpy(&k, fx->constants[id]->buffer->SubresourceMemory(0), sizeof k);
    return k;
  }
  // Borrowed from FsfxFrame_Get; the fixture never frees it directly.
  FsfxFrame* fx = nullptr;
};

TEST_F(FsfxFrameTest, AnOddNumberOfPassesEndsWithOneCopyBack) {
  RenderTargets* t = RenderTargets_Get();
  FSFXBrightnessContrast bc;
  bc.v[kBcContrast] = 50;
  // The expected draws are the passes plus one copy when their number is odd: 1 gives 2, 2 gives
  // 2, 3 gives 4.
  struct Case {
    int passes;
    size_t draws;
  } cases[] = {{1, 2}, {2, 2}, {3, 4}};
  for (const Case& c : cases) {
    // The scene was drawn elsewhere: the scene colour is free to be read.
    Render_SetRenderTarget(Render_GetFinalTarget(), nullptr);
    // Draws() keeps growing over the whole test, so counts and indices are taken relative to this
    // size.
    const size_t before = Draws().size();
    FSFX_BeginFrame();
    EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 0), TextureView(t->colour));
    for (int i = 0; i < c.passes; ++i) bc.Render(1.0f);
    FSFX_EndFrame();
    const std::vector<gpu::DrawRecord> d = Draws();
    ASSERT_EQ(d.size() - before, c.draws) << c.passes;
    // Passes alternate: scene colour to ping-pong, then back.
    EXPECT_EQ(d[before].target0, TargetView(fx->pingPongTarget));
    EXPECT_EQ(d[before].pixelView0, TextureView(t->colour));
    EXPECT_EQ(d[before].shaders[0], PixelShader(kFsfxShaderBrightnessContrast));
    const gpu::DrawRecord& last = d.back();
    EXPECT_EQ(last.target0, TargetView(t->colourTarget)) << "the scene colour holds the result";
    // Both sides are booleans: the last draw is the copy exactly when the number of passes is odd.
    // With an even number, the last pass has already landed in the scene colour.
    EXPECT_EQ(last.shaders[0] == PixelShader(kFsfxShaderCopy), c.passes % 2 == 1) << c.passes;
    EXPECT_FALSE(fx->latestInPingPong);
    // The end of the frame empties slot 0, so the scene colour is not still bound for reading when
    // it is next drawn to.
    EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 0), nullptr);
  }
  // Contrast 50 at weight 1: c = 0.5, coefficients (-0.25, 1.5).
  const auto k = Uploaded<FsfxBrightnessContrastConstants>(kFsfxConstBrightnessContrast);
  // The pass computes x * coefficients[1] + coefficients[0], so contrast turns about mid-grey: 0.5
  // x 1.5 - 0.25 = 0.5, while 0 goes to -0.25 and 1 to 1.25.
  EXPECT_FLOAT_EQ(k.coefficients[0], -0.25f);
  EXPECT_FLOAT_EQ(k.coefficients[1], 1.5f);
  const uint8_t* global = fx->constants[kFsfxConstGlobal]->buffer->SubresourceMemory(0);
  EXPECT_EQ(std::vector<uint8_t>(global, global + 16), std::vector<uint8_t>(16, 0));
}

TEST_F(FsfxFrameTest, ARegionPassWritesInsideItsScissorOverAnUnchangedCopy) {
  RenderTargets* t = RenderTargets_Get();
  Render_SetRenderTarget(t->colourTarget, t->depth);
  FSFX_BeginFrame();
  // The region is x, y, width and height as fractions of the screen, but the scissor is left, top,
  // right and bottom in pixels. Here left is 0.5 x 1280 = 640 and right is (0.5 + 0.5) x 1280 =
  // 1280.
  FSFX_SetRegion(0.5f, 0.0f, 0.5f, 1.0f);
  EXPECT_EQ(fx->scissor[0], 640);
  EXPECT_EQ(fx->scissor[1], 0);
  EXPECT_EQ(fx->scissor[2], 1280);
  EXPECT_EQ(fx->scissor[3], 720);
  // A scissored pass cannot simply flip, because the pixels outside its scissor would be missing
  // from the other target. It copies the whole image first and then writes over part of the
  // original.
  EXPECT_TRUE(fx->scissorRegion && fx->copyRegion);
  const size_t before = Draws().size();
  FSFXDesaturateTint tint;
  tint.Render(1.0f);
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size() - before, 2u);
  // The copy of the whole image into the ping-pong, then the pass over the
  // scene colour reading that copy.
  EXPECT_EQ(d[before].target0, TargetView(fx->pingPongTarget));
  EXPECT_EQ(d[before].pixelView0, TextureView(t->colour));
  EXPECT_EQ(d[before].shaders[0], PixelShader(kFsfxShaderCopy));
  EXPECT_EQ(d[before + 1].target0, TargetView(t->colourTarget));
  EXPECT_EQ(d[before + 1].pixelView0, TextureView(fx->pingPong));
  EXPECT_EQ(d[before + 1].shaders[0], PixelShader(kFsfxShaderDesaturateTint));
  EXPECT_EQ(RenderBindings_Get()->depth, t->depth) << "the copy restores the bound depth target";
  EXPECT_FALSE(fx->latestInPingPong);
  // Whole screen again: no scissor, no copy.
  FSFX_SetRegion(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_FALSE(fx->scissorRegion || fx->copyRegion);
  FSFX_EndFrame();
  // A region pass leaves its result in the scene colour, so the end of the frame has nothing to
  // copy back and the count stays where it was.
  EXPECT_EQ(Draws().size(), d.size()) << "nothing left in the ping-pong";
  // Desaturate: tint (1, 1, 1), strength 0.5.
  const auto k = Uploaded<FsfxDesaturateTintConstants>(kFsfxConstDesaturateTint);
  // The effect was drawn with its default values, so these are the defaults as uploaded at weight
  // 1.
  EXPECT_FLOAT_EQ(k.tint[0], 1.0f);
  EXPECT_FLOAT_EQ(k.strength, 0.5f);
}

TEST_F(FsfxFrameTest, GammaIsTheIdentityAtOneAndAtWeightZero) {
  // The curve is a polynomial per channel, with the channel as the column. rows[1] holds the
  // factor of x and the later rows the higher powers, so the identity needs 1 there and 0 in rows
  // 2 and 3.
  const FsfxGammaConstants one = FSFX_GammaCurve(1.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(one.rows[1][0], 1.0f) << "lo";
  EXPECT_NEAR(one.rows[2][0], 0.0f, 1e-6f);
  EXPECT_NEAR(one.rows[3][0], 0.0f, 1e-6f);
  for (float x : {0.0f, 0.3f, 1.0f}) EXPECT_NEAR(FSFX_GammaApply(one, 0, x), x, 1e-6f);
  // Any gamma runs from (0, 0) to (1, 1), above the line for gamma > 1.
  const FsfxGammaConstants bright = FSFX_GammaCurve(2.2f, 1.0f, 0.5f);
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_NEAR(FSFX_GammaApply(bright, c, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(FSFX_GammaApply(bright, c, 1.0f), 1.0f, 1e-5f);
  }
  EXPECT_GT(FSFX_GammaApply(bright, 0, 0.5f), 0.5f);
  EXPECT_LT(FSFX_GammaApply(bright, 2, 0.5f), 0.5f);
  // A gamma of 3 at weight 0 uploads the identity rows; per channel at
  // weight 0.5 each channel moves half-way to 1.
  FSFXGamma g;
  g.v[0] = 3.0f;
  FSFX_BeginFrame();
  // The weight moves the gamma from 1 towards its value, so weight 0 gives 1 + (3 - 1) x 0 = 1.
  g.Render(0.0f);
  auto k = Uploaded<FsfxGammaConstants>(kFsfxConstGamma);
  EXPECT_FLOAT_EQ(k.rows[1][1], 1.0f);
  EXPECT_FLOAT_EQ(k.rows[0][3], 1.0f);
  FSFXGammaRgb rgb;
  rgb.v[0] = 3.0f;
  rgb.Render(0.5f);
  k = Uploaded<FsfxGammaConstants>(kFsfxConstGamma);
  // Red at weight 0.5 is 1 + (3 - 1) x 0.5 = 2, so the upload must match a curve built for gamma
  // 2. Green was left at its default and keeps the identity factor.
  const FsfxGammaConstants two = FSFX_GammaCurve(2.0f, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(k.rows[1][0], two.rows[1][0]);
  EXPECT_FLOAT_EQ(k.rows[1][1], 1.0f);
  FSFX_EndFrame();
}

TEST_F(FsfxFrameTest, ColourCorrectionReplacesAtOneBlendsBelowAndSkipsZero) {
  RenderTargets* t = RenderTargets_Get();
  FSFXColourTable table;
  Render_SetRenderTarget(t->colourTarget, t->depth);
  FSFX_BeginFrame();
  size_t before = Draws().size();
  table.Render(0.0f);
  EXPECT_EQ(Draws().size(), before);
  // Full weight uses blend row 0 and replaces the image. Any lower weight tested here uses row 1,
  // which mixes the result with the scene already in the target.
  struct Case {
    float weight;
    int32_t blend;
  } cases[] = {{1.0f, 0}, {0.5f, 1}};
  for (const Case& c : cases) {
    before = Draws().size();
    table.Render(c.weight);
    const std::vector<gpu::DrawRecord> d = Draws();
    ASSERT_EQ(d.size() - before, 2u);
    EXPECT_EQ(d[before].target0, TargetView(fx->pingPongTarget)) << "the copy of the scene";
    EXPECT_EQ(d[before + 1].target0, TargetView(t->colourTarget));
    EXPECT_EQ(d[before + 1].pixelView0, TextureView(fx->pingPong));
    EXPECT_EQ(d[before + 1].blend, Blend(c.blend));
    EXPECT_EQ(d[before + 1].shaders[0], PixelShader(kFsfxShaderColourCorrection));
    // The comparison is exact because the weight is uploaded unchanged.
    EXPECT_EQ(Uploaded<FsfxIntensityConstants>(kFsfxConstColourCorrection).intensity, c.weight);
  }
  // After a flip the image first comes back into the scene colour.
  FSFXBrightnessContrast bc;
  bc.Render(1.0f);
  ASSERT_TRUE(fx->latestInPingPong);
  before = Draws().size();
  table.Render(1.0f);
  const std::vector<gpu::DrawRecord> d = Draws();
  // Three draws: the flipped image goes back to the scene colour, is copied into the ping-pong
  // again, and the table pass then reads that copy. The pass needs the current image in its target
  // too, since at lower weights it blends over it.
  ASSERT_EQ(d.size() - before, 3u);
  EXPECT_EQ(d[before].target0, TargetView(t->colourTarget));
  EXPECT_EQ(d[before].pixelView0, TextureView(fx->pingPong));
  EXPECT_FALSE(fx->latestInPingPong);
  FSFX_EndFrame();
}

TEST_F(FsfxFrameTest, CustomFiltersNoiseAndColourMapBindWhatTheyRead) {
  RenderTargets* t = RenderTargets_Get();
  Render_SetRenderTarget(t->colourTarget, t->depth);
  FSFX_BeginFrame();
  size_t before = Draws().size();
  FSFXCustomFilter none;
  none.Render(1.0f);
  EXPECT_EQ(Draws().size(), before) << "no switch, no pass";

  FSFXCustomFilter depth;
  // Two switches are on, yet only one pass is drawn, and the lowest index wins. The expected
  // shader is found by adding that index to kFsfxShaderCustomFilter0, so the filter ids must stay
  // consecutive.
  depth.filters[2] = depth.filters[4] = true;
  depth.exposure = 2.0f;
  depth.Render(0.75f);
  std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size() - before, 1u);
  EXPECT_EQ(d.back().shaders[0], PixelShader(kFsfxShaderCustomFilter0 + 2)) << "the first switched-on filter";
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 3), TextureView(t->normal));
  const auto k = Uploaded<FsfxCustomFilterConstants>(kFsfxConstCustomFilters);
  EXPECT_FLOAT_EQ(k.rcp[0], 1.0f / 1280.0f);
  EXPECT_FLOAT_EQ(k.rcp[2], 0.65f);
  EXPECT_FLOAT_EQ(k.rcp2[0], 150.0f);
  EXPECT_FLOAT_EQ(k.saturate[0], 1.2f);
  // This is the exposure set above, while the intensity further down is the weight given to
  // Render.
  EXPECT_FLOAT_EQ(k.saturate[1], 2.0f);
  EXPECT_FLOAT_EQ(k.intensity, 0.75f);

  // Noise: four draws of the global generator, blend 9, no flip.
  Random_Seed(12345u, 678u);
  // Stepping a copy predicts the numbers without advancing the global generator. The prediction
  // holds only if nothing else draws from the global one before Render and the pass uses its
  // numbers in the same order.
  Random copy = *Random_Global();
  uint32_t draws[4];
  for (uint32_t& v : draws) v = Random_Step(&copy);
  FSFXNoise noise;
  noise.repeatX = 16;
  const bool latest = fx->latestInPingPong;
  noise.Render(0.4f);
  d = Draws();
  EXPECT_EQ(d.back().blend, Blend(9));
  // Noise is blended straight onto the current image, so the frame must not treat it as a pass
  // that moved the image to the other texture.
  EXPECT_EQ(fx->latestInPingPong, latest);
  const auto n = Uploaded<FsfxNoiseConstants>(kFsfxConstNoise);
  // Only repeatX was set; the 32 is the default vertical repeat.
  const FsfxNoiseConstants expected = FSFX_NoiseFromDraws(draws, 16, 32, 0.4f);
  EXPECT_EQ(n.uvFrom[0], expected.uvFrom[0]);
  EXPECT_EQ(n.uvMult[0], expected.uvMult[0]);
  // The sign may depend on the random draws, so only the size of the repeat is checked here.
  EXPECT_EQ(std::fabs(n.uvMult[1]), 32.0f);
  EXPECT_EQ(n.intensity, 0.4f);
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 1), nullptr) << "no noise texture";

  // A colour map without a texture reads none and takes the weight.
  FSFXColourMap map;
  map.Render(0.3f);
  EXPECT_EQ(Draws().back().shaders[0], PixelShader(kFsfxShaderColourMap));
  EXPECT_EQ(RenderDevice_Get()->context->BoundShaderView(gpu::kStagePixel, 1), nullptr);
  EXPECT_FLOAT_EQ(Uploaded<FsfxIntensityConstants>(kFsfxConstColourMap).intensity, 0.3f);
  FSFX_EndFrame();
}

TEST_F(FsfxFrameTest, TextureBlendDrawsItsOwnTriangleWithTheModeBlend) {
  const uint8_t* vb = fx->textureBlendVertices->buffer->SubresourceMemory(0);
  float verts[18];
  std::memcpy(verts, vb, sizeof verts);
  // Three vertices of six floats: a texture coordinate pair, then a clip position. The corners
  // (-1, 1), (3, 1) and (-1, -3) make one triangle that covers the screen, and coordinates up to 2
  // make the visible part run from 0 to 1.
  const float expectedVerts[18] = {0, 0, -1, 1, 0, 1, 2, 0, 3, 1, 0, 1, 0, 2, -1, -3, 0, 1};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(verts[i], expectedVerts[i]) << i;
  // Modes 0 to 3 pick blend rows 1, 2, 3 and 5, and the out-of-range mode -1 lands on the same row
  // as mode 3. Only modes 1 and 2 set the colour adjustment.
  struct Case {
    int32_t mode;
    int32_t blend;
    float adjust;
  } cases[] = {{0, 1, 0.0f}, {1, 2, 1.0f}, {2, 3, 1.0f}, {3, 5, 0.0f}, {-1, 5, 0.0f}};
  FSFX_BeginFrame();
  for (const Case& c : cases) {
    FSFXTextureBlend e;
    e.blendMode = c.mode;
    // Clamping is on for mode 1 only, so the loop covers both the clamp and the wrap shader.
    e.clamp = c.mode == 1;
    e.rotation = 90.0f;
    e.scaleX = 2.0f;
    e.aspect = true;
    e.offsetX = 0.25f;
    e.Render(0.5f);
    const gpu::DrawRecord d = Draws().back();  // a copy: the list is a temporary
    EXPECT_EQ(d.blend, Blend(c.blend)) << c.mode;
    EXPECT_EQ(d.shaders[0], PixelShader(c.mode == 1 ? kFsfxShaderTextureBlendClamp : kFsfxShaderTextureBlendWrap));
    EXPECT_EQ(d.shaders[1], fx->textureBlendVs->shader->Hash());
    const auto ps = Uploaded<FsfxTextureBlendPsConstants>(kFsfxConstTextureBlendPs);
    EXPECT_EQ(ps.colourModeAdjust, c.adjust) << c.mode;
    EXPECT_EQ(ps.intensity, 0.5f);
    EXPECT_EQ(ps.clampTexture, e.clamp ? 1.0f : 0.0f);
  }
  EXPECT_FALSE(fx->latestInPingPong) << "texture blend draws over the image in place";
  // Rotation 90 and the aspect-scaled width 2 x 1280 / 720.
  const auto vs = Uploaded<FsfxTextureBlendVsConstants>(kFsfxConstTextureBlendVs);
  // The sine of 90 degrees is 1 and the cosine 0, so rows[0] starts with 0 and -1, and rows[1][0]
  // is the scaled width alone, about 3.556.
  const float sx = 2.0f * 1280.0f / 720.0f;
  EXPECT_NEAR(vs.rows[0][0], 0.0f, 1e-5f);
  EXPECT_NEAR(vs.rows[0][1], -1.0f, 1e-5f);
  EXPECT_NEAR(vs.rows[1][0], sx, 1e-4f);
  // The offset is stored negated: 0.25 becomes -0.25.
  EXPECT_EQ(vs.rows[2][0], -0.25f);
  EXPECT_EQ(vs.rows[2][2], 1.0f);
  EXPECT_EQ(RenderDevice_Get()->context->BoundConstantBuffer(gpu::kStageVertex, 3),
            fx->constants[kFsfxConstTextureBlendVs]->buffer);
  FSFX_EndFrame();
}

TEST_F(FsfxFrameTest, DoubleVisionShrinksTheImageByItsLargestOffset) {
  float v[12] = {};
  v[kDvOffsetX1] = 10.0f;
  v[kDvOffsetX2] = -4.0f;
  v[kDvOffsetY2] = 20.0f;
  const FsfxDoubleVisionConstants k = FSFX_DoubleVision(v, 0.5f, 0.0f, 1280.0f, 720.0f);
  // Offsets are percentages scaled by the weight: 10 x 0.01 x 0.5 = 0.05. The sign is kept, so -4
  // gives -0.02.
  EXPECT_FLOAT_EQ(k.xOffset1, 0.05f);
  EXPECT_FLOAT_EQ(k.xOffset2, -0.02f);
  EXPECT_FLOAT_EQ(k.yOffset2, 0.1f);
  // Each axis uses its largest weighted offset by magnitude: 5 over 2 for x and 10 over 0 for y.
  // That gives scales of 1 / 1.05 and 1 / 1.1.
  const float sx = 1.0f / (0.01f * 5.0f + 1.0f), sy = 1.0f / (0.01f * 10.0f + 1.0f);
  EXPECT_FLOAT_EQ(k.xAdd, (1.0f - sx) / 1280.0f);
  EXPECT_FLOAT_EQ(k.xMul, (2.0f * sx - 1.0f) / 1280.0f);
  EXPECT_FLOAT_EQ(k.yMul, (2.0f * sy - 1.0f) / 720.0f);
  // The wobble follows the game time.
  v[kDvWobbleX1] = 2.0f;
  v[kDvFrequency1] = 1.0f;
  // A quarter turn at frequency 1 puts the sine at its peak of 1, so the whole wobble of 2 is
  // added to the offset of 10: 12 x 0.01 = 0.12 at full weight.
  const FsfxDoubleVisionConstants w = FSFX_DoubleVision(v, 1.0f, 3.14159265f / 2.0f, 1280.0f, 720.0f);
  EXPECT_NEAR(w.xOffset1, (2.0f + 10.0f) * 0.01f, 1e-6f);
}

TEST_F(FsfxFrameTest, MixesDrawInPriorityOrderWithTheirRegions) {
  // Preset 1 (priority 7): gamma; preset 2 (priority 2, right half):
  // brightness; preset 3 (priority 1, left quarter) at weight 0; a disabled
  // effect in preset 2 draws nothing.
  auto make = [](uint32_t id, int32_t priority, bool exclusive, float x, float w) {
    FSFXPreset* p = FSFXPreset_Create();
    p->id = id;
    p->priority = priority;
    p->exclusive = exclusive;
    p->regionX = x;
    p->regionW = w;
    FSFXPresetTable_Add(FSFXPresetTable_Get(), id, p);
    return p;
  };
  make(1, 7, false, 0.0f, 1.0f)->effects.push_back(FSFXEffect_Create(kFsfxGamma));
  FSFXPreset* p2 = make(2, 2, false, 0.5f, 0.5f);
  p2->effects.push_back(FSFXEffect_Create(kFsfxBrightnessContrast));
  p2->effects.push_back(FSFXEffect_Create(kFsfxDesaturateTint));
  // These flags make this the disabled effect. If it were drawn, its shader would show up in the
  // expected list below.
  p2->effects.back()->flags = 0x7E;
  make(3, 1, false, 0.0f, 0.25f)->effects.push_back(FSFXEffect_Create(kFsfxDesaturateTint));
  FSFXPresetMix* engine = FSFXPresetMix_Create(kFsfxEngineMixKey);
  // No preset is activated in this mix, so drawing also has to cope with an empty one.
  FSFXPresetMix* game = FSFXPresetMix_Create(kFsfxGameMixKey);
  FSFXPresetMix_Activate(engine, 1, 1.0f, 0.0f);
  FSFXPresetMix_Activate(engine, 2, 1.0f, 0.0f);
  // Priority 1 would draw first of all, so a zero weight that was not skipped would show at the
  // front of the list.
  FSFXPresetMix_Activate(engine, 3, 0.0f, 0.0f);
  FSFXPresetMix_AdvanceAll(engine);
  FSFXPresetMix_AdvanceAll(game);
  RenderTargets* t = RenderTargets_Get();
  Render_SetRenderTarget(t->colourTarget, t->depth);
  const size_t before = Draws().size();
  // Called without FSFX_BeginFrame or FSFX_EndFrame around it: the closing copy in the expected
  // list belongs to this call.
  FSFX_RenderMixes();
  const std::vector<gpu::DrawRecord> d = Draws();
  // Preset 2 (region copy + pass), then preset 1 full screen (flip), then
  // the copy back.
  std::vector<uint64_t> shaders;
  for (size_t i = before; i < d.size(); ++i) shaders.push_back(d[i].shaders[0]);
  // The lower priority number draws first, so preset 2 comes before preset 1 although it was
  // activated later.
  const std::vector<uint64_t> expected = {PixelShader(kFsfxShaderCopy), PixelShader(kFsfxShaderBrightnessContrast),
                                          PixelShader(kFsfxShaderGamma), PixelShader(kFsfxShaderCopy)};
  EXPECT_EQ(shaders, expected);
  // The right-half region of preset 2 must not leak into what is drawn next, so region and scissor
  // are back to the whole screen.
  EXPECT_EQ(fx->region[0], 0.0f);
  EXPECT_EQ(fx->region[2], 1.0f);
  EXPECT_EQ(fx->scissor[2], 1280);
  EXPECT_FALSE(fx->latestInPingPong);

  // The cutscene's preset draws through the same rules before the mixes.
  FSFX_SetCutscenePreset(FSFX_FindPreset(2), 0.5f);
  const size_t cut = Draws().size();
  // Unlike the mixes, the cutscene preset is drawn inside a frame that the caller opens and
  // closes.
  FSFX_BeginFrame();
  FSFX_RenderCutscenePreset();
  EXPECT_EQ(Draws().size() - cut, 2u) << "a region pass: copy and brightness";
  EXPECT_EQ(fx->region[0], 0.0f) << "back to the whole screen";
  FSFX_EndFrame();
}

TEST_F(FsfxFrameTest, TheSceneCopyOfTheRendererUsesThePingPong) {
  RenderTargets* t = RenderTargets_Get();
  Render_SetRenderTarget(t->colourTarget, t->depth);
  RenderFrame_Get()->plainCopy = false;
  const size_t before = Draws().size();
  ASSERT_TRUE(Render_CopySceneColour());
  // The scene copy is the ping-pong texture itself, not a separate one, so a later pass that draws
  // into the ping-pong overwrites it.
  EXPECT_EQ(RenderFrame_Get()->sceneCopy, fx->pingPong);
  const std::vector<gpu::DrawRecord> d = Draws();
  ASSERT_EQ(d.size() - before, 1u);
  EXPECT_EQ(d.back().target0, TargetView(fx->pingPongTarget));
  EXPECT_EQ(RenderBindings_Get()->targets[0], t->colourTarget) << "the bound targets are kept";
  // A resize rebuilds the ping-pong at the new render size.
  ASSERT_TRUE(Render_SetResolution(1024, 768));
  ASSERT_NE(fx->pingPong, nullptr);
  // The pointer is read from fx again after the resize, and the width is checked against the
  // device's render width, not against the 1024 asked for.
  EXPECT_EQ(fx->pingPong->width, uint32_t(RenderDevice_Get()->renderWidth));
}

}  // namespace

// The colour passes' programs on the rasteriser, one pixel each over a 4 x 4
// image of one colour: each pass's arithmetic on its constants (slot 2) and
// the colour map's texture or the colour table's volume (slot 1).
namespace {
// Works without the fixture: it makes a bare device, binds the inputs by hand and calls each
// program directly for one pixel, with no draw. Everything global that it changes is put back at
// the end.
TEST(FsfxPrograms, EachColourPassComputesItsShadersArithmetic) {
  gpu::TestReset();
  gpu::SetLineSink([](const char*) {});
  const int32_t level = gpu::kLevel11_0;
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
  // Registering the pass programs replaces whatever the rasteriser held for these shaders, so the
  // earlier entries are saved here and restored at the end.
  gpu::RasterPixelProgram before[kFsfxShaderPixelCount];
  for (uint32_t i = 0; i < kFsfxShaderPixelCount; ++i) before[i] = gpu::Raster_PixelProgram(FSFX_PixelShaderProgram(i));
  FSFX_RegisterPassPrograms();
  std::vector<gpu::Object*> owned;
  // Fills a w x 4 float texture with one colour and binds it to a pixel slot; a row is w texels of
  // 16 bytes. An ASSERT inside a lambda leaves only the lambda, so the test itself goes on after a
  // failure here.
  auto image = [&](uint32_t slot, uint32_t w, const float c[4]) {
    std::vector<float> texels(w * 4 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = c[i % 4];
    gpu::TextureDesc t{w, 4, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource,
                       0, 0};
    const gpu::SubresourceData init{texels.data(), w * 16, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(tex), owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, slot, 1, &view);
  };
  // Makes a new buffer on each call and binds it to slot 2 in place of the previous one. The old
  // buffers stay in owned until the end.
  auto constants = [&](const void* k, uint32_t bytes) {
    gpu::BufferDesc bd{bytes, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{k, 0, 0};
    gpu::Resource* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
    owned.push_back(b);
    ctx->SetConstantBuffers(gpu::kStagePixel, 2, 1, &b);
  };
  const float pixel[4] = {0.8f, 0.4f, 0.0f, 0.5f}, map[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  image(0, 4, pixel);
  image(1, 4, map);
  FsfxBrightnessContrastConstants bc{};
  // Red 0.8 x 1.5 + 0.1 = 1.3, green 0.7 and blue 0.1: the result is not clamped to 1, and alpha
  // passes through.
  bc.coefficients[0] = 0.1f, bc.coefficients[1] = 1.5f;
  FsfxDesaturateTintConstants dt{};
  // Grey is the plain mean of the channels, (0.8 + 0.4 + 0) / 3 = 0.4, which the tint then scales
  // to 0.4, 0.2 and 0.1.
  dt.tint[0] = 1.0f, dt.tint[1] = 0.5f, dt.tint[2] = 0.25f, dt.strength = 1.0f;
  FsfxGammaConstants gm{};
  // Red becomes 0.8 + 0.64 = 1.44 and green 0.4 + 0.16 = 0.56.
  for (int i = 0; i < 3; ++i) gm.rows[1][i] = 1.0f, gm.rows[2][i] = 1.0f;  // x + x^2
  FsfxIntensityConstants cm{};
  // Halfway between image and map is (0.8 + 0.2) / 2 = 0.5 for red, then 0.4 and 0.3. Alpha is not
  // averaged, which would give 0.75, but comes out as 1.
  cm.intensity = 0.5f;
  FsfxDoubleVisionConstants dv{};
  // With one colour everywhere, each sample reads the same value, so this case checks that the
  // sample weights add up to 1 and not where the samples fall. The factor 0.25 is one over the
  // image size of 4.
  dv.xOffset1 = dv.xOffset2 = 0.1f, dv.xMul = dv.yMul = 0.25f;
  struct Case {
    uint32_t shader;
    const void* k;
    uint32_t bytes;
    float expected[4];
    const char* what;
  } cases[] = {
      {kFsfxShaderCopy, &bc, sizeof bc, {0.8f, 0.4f, 0.0f, 0.5f}, "copy"},
      {kFsfxShaderBrightnessContrast, &bc, sizeof bc, {1.3f, 0.7f, 0.1f, 0.5f}, "brightness and contrast"},
      // grey 0.4 tinted (1, 0.5, 0.25) at full strength.
      {kFsfxShaderDesaturateTint, &dt, sizeof dt, {0.4f, 0.2f, 0.1f, 0.5f}, "desaturate and tint"},
      {kFsfxShaderGamma, &gm, sizeof gm, {1.44f, 0.56f, 0.0f, 0.5f}, "gamma's cubic"},
      {kFsfxShaderColourMap, &cm, sizeof cm, {0.5f, 0.4f, 0.3f, 1.0f}, "colour map halfway"},
      {kFsfxShaderDoubleVision, &dv, sizeof dv, {0.8f, 0.4f, 0.0f, 1.0f}, "double vision of one colour"},
  };
  for (const Case& c : cases) {
    constants(c.k, c.bytes);
    const gpu::RasterPixelProgram program = gpu::Raster_PixelProgram(FSFX_PixelShaderProgram(c.shader));
    ASSERT_NE(program, nullptr) << c.what;
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    // The centre of the pixel in column 1, row 2.
    px.x = 1.5f, px.y = 2.5f;
    float out[16] = {};
    ASSERT_TRUE(program(env, px, out)) << c.what;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-5f) << c.what << " channel " << i;
  }
  // The colour table: a 16-per-axis volume at slot 1 whose entry (r, g, b)
  // holds (g, b, r), so the image's colour must land on the entries at
  // rgb x 15 for the answer to be the colour turned round; its weight is the
  // alpha.
  {
    // Red is the innermost loop because x is the fastest axis in a volume. The test colour falls
    // on whole entries, 0.8 x 15 = 12, 0.4 x 15 = 6 and 0, so filtering adds no error beyond
    // rounding.
    std::vector<float> table;
    for (int b = 0; b < 16; ++b)
      for (int g = 0; g < 16; ++g)
        for (int r = 0; r < 16; ++r) table.insert(table.end(), {g / 15.0f, b / 15.0f, r / 15.0f, 1.0f});
    gpu::TextureDesc t{16, 16, 16, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault,
                       gpu::kBindShaderResource, 0, 0};
    // A row is 16 texels of 16 bytes, 256 in all, and a slice is 16 such rows, 4096 bytes.
    const gpu::SubresourceData init{table.data(), 16 * 16, 16 * 16 * 16};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(3, t, &init, &tex), gpu::kOk);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(tex), owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, 1, 1, &view);
    // The loop above left the double vision constants in slot 2, so the intensity of 0.5 has to be
    // bound again.
    constants(&cm, sizeof cm);
    const gpu::RasterPixelProgram program = gpu::Raster_PixelProgram(FSFX_PixelShaderProgram(kFsfxShaderColourCorrection));
    ASSERT_NE(program, nullptr);
    gpu::RasterPixel px{};
    float out[16] = {};
    ASSERT_TRUE(program(gpu::RasterEnv{ctx}, px, out));
    // (0.8, 0.4, 0) turned round is (0.4, 0, 0.8). Alpha is the intensity 0.5, not the 1 stored in
    // the table.
    const float expected[4] = {0.4f, 0.0f, 0.8f, 0.5f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], 1e-5f) << "colour table channel " << i;
  }
  for (uint32_t i = 0; i < kFsfxShaderPixelCount; ++i) gpu::Raster_SetPixelProgram(FSFX_PixelShaderProgram(i), before[i]);
  // Unbinding first lets go of the context's hold on the views and buffers, so the releases below
  // can bring the live count to zero.
  ctx->ClearState();
  for (gpu::Object* o : owned) o->Release();
  ctx->Release();
  dev->Release();
  EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
  gpu::SetLineSink(nullptr);
  gpu::TestReset();
}
}  // namespace
