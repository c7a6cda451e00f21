// The HDR bloom and radial glow on the device stand-in: the quarter-size
// targets and what a resize clears, the passes of a frame and what they
// publish for the tone map, the constants' layout, and the shaders'
// arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/glow/hdr_bloom.h"

namespace hdr_bloom_test {

class HdrBloomTest : public RenderTest {
 protected:
  void StartBloom() {
    Start(1280, 720);
    BlendStates_Create();
    Render_InitFullscreenPass();
    HdrBloom_Init();
  }
  void TearDown() override {
    HdrBloom_Release();
    Render_ReleaseFullscreenPass();
    BlendStates_Release();
    RenderTest::TearDown();
  }
  static const gpu::View* View(uint32_t target) { return HdrBloom_Target(target)->target->view; }
  static HdrBloomSettings Bloom(int32_t iterations) {
    HdrBloomSettings b;
    b.enabled = 1;
    b.threshold = 2.0f;
    b.scale = 0.1f;
    b.spread = 2.1f;
    b.iterations = iterations;
    b.fourth = 0.85f;
    return b;
  }
  static HdrRadialSettings Radial() {
    HdrRadialSettings r;
    r.enabled = 1;
    r.threshold = 0.05f;
    r.intensity = 0.025f;
    r.centreX = 0.5f;
    r.centreY = 0.25f;
    r.brightness = 0.015625f;
    return r;
  }
  std::vector<gpu::DrawRecord> DrawsOf(const HdrBloomSettings& b, const HdrRadialSettings& r) {
    const size_t before = Draws().size();
    HdrBloom_Render(b, r);
    const std::vector<gpu::DrawRecord> all = Draws();
    return std::vector<gpu::DrawRecord>(all.begin() + long(before), all.end());
  }
};

TEST_F(HdrBloomTest, TargetsAreAQuarterOfTheSceneColourAndAResizeClearsTheResult) {
  StartBloom();
  const GpuTexture* colour = RenderTargets_Get()->colour;
  for (uint32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(HdrBloom_Target(i)->texture) << i;
    EXPECT_EQ(HdrBloom_Target(i)->texture->width, colour->width >> 2);
    EXPECT_EQ(HdrBloom_Target(i)->texture->height, colour->height >> 2);
    EXPECT_EQ(HdrBloom_Target(i)->texture->format, colour->format);
  }
  HdrBloom_Render(Bloom(1), Radial());
  ASSERT_NE(HdrBloom_LastResult(), nullptr);
  EXPECT_TRUE(HdrBloom_Outputs()->bloomOn);
  Render_RunResizeCallbacks();
  EXPECT_EQ(HdrBloom_LastResult(), nullptr);
  EXPECT_EQ(HdrBloom_Outputs()->bloom, nullptr);
  EXPECT_EQ(HdrBloom_Outputs()->radial, nullptr);
  EXPECT_FALSE(HdrBloom_Outputs()->bloomOn);
  EXPECT_FALSE(HdrBloom_Outputs()->radialOn);
}

// Bright pass into C, each iteration C -> D -> C, then the radial bright
// pass into A and its blur into B; the published images and intensities;
// the targets found at the start are bound again.
TEST_F(HdrBloomTest, AFrameDrawsBothImagesAndPublishesThem) {
  StartBloom();
  GpuRenderTarget* before = Render_GetFinalTarget();
  Render_SetRenderTarget(before, nullptr);
  const std::vector<gpu::DrawRecord> d = DrawsOf(Bloom(2), Radial());
  const uint32_t order[7] = {2, 3, 2, 3, 2, 0, 1};
  ASSERT_EQ(d.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(d[i].target0, View(order[i])) << i;
    EXPECT_EQ(d[i].targetCount, 1u) << "every pass draws into its target alone";
  }
  EXPECT_EQ(d[0].pixelView0, RenderTargets_Get()->colour->shaderView);
  EXPECT_NE(d[1].shaders[gpu::kStagePixel], d[2].shaders[gpu::kStagePixel]) << "vertical, then horizontal";
  const HdrBloomOutputs* out = HdrBloom_Outputs();
  EXPECT_EQ(out->bloom, HdrBloom_Target(2)->texture);
  EXPECT_EQ(out->radial, HdrBloom_Target(1)->texture);
  EXPECT_FLOAT_EQ(out->bloomIntensity, 0.1f * 32.0f);
  EXPECT_FLOAT_EQ(out->bloomFactor, 0.03125f);
  EXPECT_FLOAT_EQ(out->radialIntensity, 0.025f * 8.0f);
  EXPECT_EQ(RenderBindings_Get()->targets[0], before);
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(HdrBloomTest, NoIterationsPublishTheBrightPassAndDisabledImagesNothing) {
  StartBloom();
  HdrRadialSettings off = Radial();
  off.enabled = 0;
  std::vector<gpu::DrawRecord> d = DrawsOf(Bloom(0), off);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].target0, View(2));
  EXPECT_EQ(HdrBloom_Outputs()->bloom, HdrBloom_Target(2)->texture);
  EXPECT_EQ(HdrBloom_Outputs()->radial, nullptr);
  HdrBloomSettings noBloom = Bloom(3);
  noBloom.enabled = 0;
  d = DrawsOf(noBloom, off);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(HdrBloom_Outputs()->bloom, nullptr);
  EXPECT_FALSE(HdrBloom_Outputs()->bloomOn);
}

TEST_F(HdrBloomTest, TheConstantsFollowTheirLayout) {
  StartBloom();
  const HdrBloomConstants k = HdrBloom_BuildConstants(Bloom(4), Radial());
  const float aspect = float(HdrBloom_Target(1)->texture->width) / float(HdrBloom_Target(1)->texture->height);
  EXPECT_FLOAT_EQ(k.radialCentreAndAspect[0], 0.5f * aspect);
  EXPECT_FLOAT_EQ(k.radialCentreAndAspect[1], 0.25f);
  EXPECT_FLOAT_EQ(k.radialCentreAndAspect[2], aspect);
  EXPECT_FLOAT_EQ(k.invAspectAndBrightness[0], 1.0f / aspect);
  EXPECT_FLOAT_EQ(k.invAspectAndBrightness[2], 0.015625f);
  EXPECT_FLOAT_EQ(k.params1[0], 2.0f);
  EXPECT_FLOAT_EQ(k.params1[2], 2.1f);
  EXPECT_FLOAT_EQ(k.params1[3], 0.85f);
  EXPECT_FLOAT_EQ(k.params2[0], 0.05f);
  EXPECT_FLOAT_EQ(k.invSizes[0], 1.0f / float(HdrBloom_Target(2)->texture->width));
  EXPECT_FLOAT_EQ(k.invSizes[2], 1.0f / 1280.0f);
  EXPECT_FLOAT_EQ(k.invSizes[3], 1.0f / 720.0f);
}

TEST(HdrBloomArithmetic, WeightsAndTheBlur) {
  EXPECT_FLOAT_EQ(HdrBloom_BrightWeight(1.0f, 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(HdrBloom_BrightWeight(2.5f, 2.0f), 0.5f);
  EXPECT_FLOAT_EQ(HdrBloom_BrightWeight(9.0f, 2.0f), 1.0f);
  // The radial weight ramps from 0.75 t to t.
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(0.75f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(0.875f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(1.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(0.5f, 0.0f), 1.0f) << "a threshold of 0 divides by nothing";
  // The five taps sum to 1: a flat line stays flat, a step is smoothed.
  EXPECT_NEAR(kHdrBlurWeights[0] + 2 * kHdrBlurWeights[1] + 2 * kHdrBlurWeights[2], 1.0f, 1e-6f);
  const float flat[8] = {3, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_NEAR(HdrBloom_BlurSample(flat, 8, 3.5f, 1.0f), 3.0f, 1e-5f);
  const float step[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  const float mid = HdrBloom_BlurSample(step, 8, 3.5f, 1.0f);
  EXPECT_GT(mid, 0.3f);
  EXPECT_LT(mid, 0.7f);
}

}  // namespace hdr_bloom_test
