// The HDR pipeline on the device stand-in: its targets and their rebuild on
// resize, the pass sequence of one frame with and without the bloom pass's
// outputs, the constants it leaves behind, and the shaders' arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/scene/atmosphere/hdr.h"

namespace hdr_test {

float FloatAt(GpuConstantBuffer* b, uint32_t offset) {
  float f;
  std::memcpy(&f, b->buffer->SubresourceMemory(0) + offset, 4);
  return f;
}

class HdrTest : public RenderTest {
 protected:
  void StartHdr() {
    Start(1280, 720);
    BlendStates_Create();
    Hdr_Init();
    *HdrBloom_Outputs() = HdrBloomOutputs();
  }
  void TearDown() override {
    Hdr_Release();
    BlendStates_Release();
    *HdrBloom_Outputs() = HdrBloomOutputs();
    RenderTest::TearDown();
  }
  static const gpu::View* View(const HdrTarget* t) { return t->target ? t->target->view : nullptr; }
  static uint64_t Hash(const gpu::DrawRecord& d) { return d.shaders[gpu::kStagePixel]; }
};

TEST_F(HdrTest, TargetsHaveTheirSizesAndTheMainOneFollowsTheScreen) {
  StartHdr();
  ASSERT_TRUE(Hdr_MainTarget()->texture);
  EXPECT_EQ(Hdr_MainTarget()->texture->width, 320u);
  EXPECT_EQ(Hdr_MainTarget()->texture->height, 180u);
  EXPECT_EQ(Hdr_MainTarget()->texture->format, kGpuFormatRGBA16Float);
  EXPECT_EQ(Hdr_Target64()->texture->width, 64u);
  EXPECT_EQ(Hdr_Target16()->texture->width, 16u);
  EXPECT_EQ(Hdr_Target16()->texture->format, kGpuFormatR32Float);
  for (uint32_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(Hdr_AdaptedTarget(i)->texture);
    EXPECT_EQ(Hdr_AdaptedTarget(i)->texture->width, 1u);
    float start = -1.0f;
    std::memcpy(&start, Hdr_AdaptedTarget(i)->texture->resource->SubresourceMemory(0), 4);
    EXPECT_EQ(start, 0.0f) << "adapted luminance starts at 0";
  }
  // A new screen size rebuilds "HDR Main" at a quarter of it (integer division).
  RenderDevice_Get()->renderWidth = 1001;
  RenderDevice_Get()->renderHeight = 603;
  Render_RunResizeCallbacks();
  EXPECT_EQ(Hdr_MainTarget()->texture->width, 250u);
  EXPECT_EQ(Hdr_MainTarget()->texture->height, 150u);
}

// Seven draws in their targets; the quarter pass's shader by the outputs
// present; the tone map's flags; the adapted pair flips every frame.
TEST_F(HdrTest, AFrameMeasuresAdaptsAndToneMapsInOrder) {
  StartHdr();
  GpuTexture* bloomImage = GpuTexture_Create2D(kGpuFormatRGBA16Float, kGpuBindShaderResource, 8, 8,
                                               kGpuUsageDefault, kGpuCpuNone, nullptr);
  uint64_t quarterShader[4] = {};
  for (int variant = 0; variant < 4; ++variant) {
    const size_t before = Draws().size();
    HdrBloomOutputs* out = HdrBloom_Outputs();
    *out = HdrBloomOutputs();
    out->bloomOn = (variant & 1) ? 1 : 0;
    out->radialOn = (variant & 2) ? 1 : 0;
    // A texture published without its flag is not used.
    out->bloom = bloomImage;
    out->radial = bloomImage;
    out->bloomIntensity = 3.2f;
    out->radialIntensity = 0.2f;
    const uint32_t index = Hdr_AdaptedIndex();
    Hdr_Render();
    const std::vector<gpu::DrawRecord> all = Draws();
    const std::vector<gpu::DrawRecord> d(all.begin() + long(before), all.end());
    ASSERT_EQ(d.size(), 7u) << variant;
    const gpu::View* targets[7] = {View(Hdr_MainTarget()),          View(Hdr_Target64()), View(Hdr_Target16()),
                                   View(Hdr_Target64()),            View(Hdr_Target16()),
                                   View(Hdr_AdaptedTarget(index)), Render_GetFinalTarget()->view};
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(d[i].target0, targets[i]) << variant << " draw " << i;
      EXPECT_EQ(d[i].count, 3u);
    }
    EXPECT_EQ(d[0].pixelView0, RenderTargets_Get()->colour->shaderView);
    quarterShader[variant] = Hash(d[0]);
    EXPECT_EQ(gpu::ValidationErrors(), 0u) << variant;
    EXPECT_EQ(Hdr_AdaptedIndex(), 1 - index);
  }
  // Four different quarter shaders; the plain copy without outputs.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_NE(quarterShader[a], quarterShader[b]);
  GpuObject_Release(bloomImage);
}

// The published glow is a target the next frame's radial pass draws into:
// the frame leaves none of its images bound as shader views.
TEST_F(HdrTest, TheFrameLeavesTheGlowUnboundForTheNextFramesGlowPass) {
  StartHdr();
  HdrTarget glow = HdrTarget_Create(kGpuFormatRGBA16Float, 8, 8, "HDR Radial B");
  ASSERT_NE(glow.target, nullptr);
  HdrBloomOutputs* out = HdrBloom_Outputs();
  *out = HdrBloomOutputs();
  out->bloomOn = out->radialOn = 1;
  out->bloom = out->radial = glow.texture;
  Hdr_Render();
  const uint32_t before = gpu::ValidationErrors();
  Render_SetRenderTarget(glow.target, nullptr);
  EXPECT_EQ(gpu::ValidationErrors(), before);
  Render_UnbindRenderTargets();
  *out = HdrBloomOutputs();
  HdrTarget_Release(&glow);
}

TEST_F(HdrTest, NothingIsDrawnBeforeTheRendererIsReady) {
  StartHdr();
  RenderDevice_Get()->ready = false;
  const size_t before = Draws().size();
  Hdr_Render();
  EXPECT_EQ(Draws().size(), before);
  RenderDevice_Get()->ready = true;
}

// The default region is the central 90 per cent vertically, and as wide in
// units of the half screen height.
TEST(HdrArithmetic, TheMeasurementRegionInTextureCoordinates) {
  const HdrSettings s;
  float uv[4];
  Hdr_RegionUv(s.region, 16.0f / 9.0f, uv);
  EXPECT_NEAR(uv[0], 0.9f * 9.0f / 16.0f, 1e-6f);
  EXPECT_NEAR(uv[1], 0.9f, 1e-6f);
  EXPECT_NEAR(uv[2], (-0.9f * 9.0f / 16.0f + 1.0f) / 2.0f, 1e-6f);
  EXPECT_NEAR(uv[3], 0.05f, 1e-6f);
  // The settings come from the camera's environment words.
  Camera c;
  Camera_Construct(&c);
  const HdrSettings fromCamera = HdrSettings_FromCamera(&c);
  EXPECT_FLOAT_EQ(fromCamera.keyValue, 0.18f);
  EXPECT_FLOAT_EQ(fromCamera.maxLuminance, 10.0f);
  EXPECT_EQ(fromCamera.dynamicExposure, 1);
}

TEST(HdrArithmetic, AdaptationSnapsAtARateTimesStepOfOneAndIsClamped) {
  EXPECT_FLOAT_EQ(Hdr_AdaptationFactor(0.5f, 0.1f), 0.05f);
  EXPECT_FLOAT_EQ(Hdr_AdaptationFactor(0.5f, 4.0f), 1.0f);
  EXPECT_FLOAT_EQ(Hdr_Adapt(0.0f, 5.0f, 1.0f, 0.2f, 10.0f), 5.0f);
  EXPECT_FLOAT_EQ(Hdr_Adapt(0.0f, 50.0f, 1.0f, 0.2f, 10.0f), 10.0f);
  EXPECT_FLOAT_EQ(Hdr_Adapt(0.0f, 0.01f, 1.0f, 0.2f, 10.0f), 0.2f) << "the first frame clamps up from 0";
  EXPECT_FLOAT_EQ(Hdr_Adapt(1.0f, 3.0f, 0.25f, 0.2f, 10.0f), 1.5f);
}

TEST(HdrArithmetic, SceneValuesAbove31875AreClampedBeforeMeasuringAndToneMapping) {
  const float bright[3] = {1000, 1000, 1000}, limit[3] = {31.875f, 31.875f, 31.875f};
  EXPECT_FLOAT_EQ(Hdr_LogLuminance(bright), Hdr_LogLuminance(limit));
  EXPECT_NEAR(Hdr_LogLuminance(limit), std::log(31.875f + 0.0001f), 1e-5f);
  const HdrToneMapParams k = Hdr_ToneMapParams(HdrSettings(), false, false);
  float a[4], b[4];
  Hdr_ToneMapPixel(k, bright, 1.0f, nullptr, 0, nullptr, 0, a);
  Hdr_ToneMapPixel(k, limit, 1.0f, nullptr, 0, nullptr, 0, b);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a[i], b[i]);
}

// The tone map: Reinhard with a white point; with dynamic exposure off the
// fixed luminance replaces the adapted one; the black point shifts and
// scales the input; bloom and glow add their weighted samples.
TEST(HdrArithmetic, ToneMapOfAPixel) {
  HdrSettings s;
  const float grey[3] = {0.18f, 0.18f, 0.18f};
  float out[4];
  HdrToneMapParams k = Hdr_ToneMapParams(s, false, false);
  EXPECT_FLOAT_EQ(k.whitePointSquared, 9.0f);
  EXPECT_FLOAT_EQ(k.scale[0], 1.0f);
  EXPECT_FLOAT_EQ(k.scale[1], 0.0f);
  Hdr_ToneMapPixel(k, grey, 0.18f, nullptr, 0, nullptr, 0, out);
  // L = 0.18, k L ~ 1: Ld = 1 (1 + 1/9) / 2.
  const float kl = 0.18f / (0.18f + 0.0001f) * 0.18f;
  const float ld = kl * (1 + kl / 9.0f) / (1 + kl);
  EXPECT_NEAR(out[0], 0.18f * ld / 0.18f, 1e-5f);
  EXPECT_NEAR(out[3], std::sqrt(out[0]), 1e-5f);
  // Fixed luminance: the adapted value is ignored.
  s.dynamicExposure = 0;
  s.fixedLuminance = 0.18f;
  float fixed[4];
  Hdr_ToneMapPixel(Hdr_ToneMapParams(s, false, false), grey, 5.0f, nullptr, 0, nullptr, 0, fixed);
  EXPECT_FLOAT_EQ(fixed[0], out[0]);
  // A black point of 1 with white 3 maps 1 to 0.
  s = HdrSettings();
  s.blackPoint = 1.0f;
  k = Hdr_ToneMapParams(s, false, false);
  EXPECT_FLOAT_EQ(k.scale[0], 1.5f);
  EXPECT_FLOAT_EQ(k.scale[1], -1.5f);
  const float one[3] = {1, 1, 1};
  Hdr_ToneMapPixel(k, one, 1.0f, nullptr, 0, nullptr, 0, out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  // Bloom adds wb x bloom, glow wg x glow, only with their flags.
  k = Hdr_ToneMapParams(HdrSettings(), true, true);
  const float black[3] = {0, 0, 0}, sample[3] = {1, 1, 1};
  float lit[4], unlit[4];
  Hdr_ToneMapPixel(k, black, 0.18f, sample, 0.5f, sample, 0.25f, lit);
  Hdr_ToneMapPixel(Hdr_ToneMapParams(HdrSettings(), false, false), black, 0.18f, sample, 0.5f, sample, 0.25f, unlit);
  EXPECT_GT(lit[0], 0.0f);
  EXPECT_FLOAT_EQ(unlit[0], 0.0f);
}

}  // namespace hdr_test
