// The HDR bloom and radial glow on the device stand-in: the quarter-size
// targets and what a resize clears, the passes of a frame and what they
// publish for the tone map, the constants' layout, and the shaders'
// arithmetic, and the shaders' programs on the rasteriser.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/effects/glow/hdr_bloom.h"

namespace hdr_bloom_test {

// Tests call StartBloom themselves instead of relying on SetUp. Bloom comes up after the blend
// states and the fullscreen pass and is released before them, in reverse order.
class HdrBloomTest : public RenderTest {
 protected:
  void StartBloom() {
    // The fixed 1280 x 720 size is what the inverse-size constants are checked against.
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
  // Identifies a target by its view, so a draw record can be matched to it. Indices 0 to 3 are the
  // images A, B, C and D of the frame test.
  static const gpu::View* View(uint32_t target) { return HdrBloom_Target(target)->target->view; }
  // The values differ from one another, so a constant written to the wrong place fails the layout
  // test. Each iteration costs two draws, one per blur direction.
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
  // The centre is off the middle in y only, so swapped coordinates would be caught.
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
  // The device's draw list keeps growing over the whole test, so the count taken before the render
  // marks where this frame's draws begin.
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
    // The shift divides by four and rounds down, so a width of 1280 gives 320.
    EXPECT_EQ(HdrBloom_Target(i)->texture->width, colour->width >> 2);
    EXPECT_EQ(HdrBloom_Target(i)->texture->height, colour->height >> 2);
    EXPECT_EQ(HdrBloom_Target(i)->texture->format, colour->format);
  }
  // A real frame first fills in the outputs. Without it the null checks after the resize would
  // pass even if the resize cleared nothing.
  HdrBloom_Render(Bloom(1), Radial());
  ASSERT_NE(HdrBloom_LastResult(), nullptr);
  EXPECT_TRUE(HdrBloom_Outputs()->bloomOn);
  // Published pointers and flags must go together, so that the tone map does not pick up an image
  // made before the resize.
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
  // Binds a known target first, since the render is expected to put back whatever it found bound.
  GpuRenderTarget* before = Render_GetFinalTarget();
  Render_SetRenderTarget(before, nullptr);
  const std::vector<gpu::DrawRecord> d = DrawsOf(Bloom(2), Radial());
  // One bright pass, two draws for each of the two iterations and two radial draws make 1 + 4 + 2
  // = 7. Every iteration ends in target 2, so the published bloom image is the same whatever the
  // iteration count.
  const uint32_t order[7] = {2, 3, 2, 3, 2, 0, 1};
  ASSERT_EQ(d.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(d[i].target0, View(order[i])) << i;
    EXPECT_EQ(d[i].targetCount, 1u) << "every pass draws into its target alone";
  }
  // Only the quarter-size passes after this one read each other's results; the bright pass reads
  // the full scene colour.
  EXPECT_EQ(d[0].pixelView0, RenderTargets_Get()->colour->shaderView);
  EXPECT_NE(d[1].shaders[gpu::kStagePixel], d[2].shaders[gpu::kStagePixel]) << "vertical, then horizontal";
  const HdrBloomOutputs* out = HdrBloom_Outputs();
  EXPECT_EQ(out->bloom, HdrBloom_Target(2)->texture);
  EXPECT_EQ(out->radial, HdrBloom_Target(1)->texture);
  // The intensity is the scale times 32, or 3.2, and the factor is 1 / 32. Their product is the
  // original scale of 0.1, so the two must change together.
  EXPECT_FLOAT_EQ(out->bloomIntensity, 0.1f * 32.0f);
  EXPECT_FLOAT_EQ(out->bloomFactor, 0.03125f);
  EXPECT_FLOAT_EQ(out->radialIntensity, 0.025f * 8.0f);
  EXPECT_EQ(RenderBindings_Get()->targets[0], before);
  // Targets 2 and 3 swap between source and destination from one draw to the next, so this also
  // covers binding an image for reading and writing at once.
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(HdrBloomTest, NoIterationsPublishTheBrightPassAndDisabledImagesNothing) {
  StartBloom();
  HdrRadialSettings off = Radial();
  off.enabled = 0;
  // With no iterations the bright pass is the one draw, and its unblurred image is published from
  // the same target as usual.
  std::vector<gpu::DrawRecord> d = DrawsOf(Bloom(0), off);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].target0, View(2));
  EXPECT_EQ(HdrBloom_Outputs()->bloom, HdrBloom_Target(2)->texture);
  EXPECT_EQ(HdrBloom_Outputs()->radial, nullptr);
  HdrBloomSettings noBloom = Bloom(3);
  noBloom.enabled = 0;
  // The previous call published a bloom image. A disabled frame must clear it, or the tone map
  // would go on adding the old one.
  d = DrawsOf(noBloom, off);
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(HdrBloom_Outputs()->bloom, nullptr);
  EXPECT_FALSE(HdrBloom_Outputs()->bloomOn);
}

TEST_F(HdrBloomTest, TheConstantsFollowTheirLayout) {
  StartBloom();
  const HdrBloomConstants k = HdrBloom_BuildConstants(Bloom(4), Radial());
  // At 320 x 180 the aspect is 1.778. The centre's x is scaled by it, 0.5 x 1.778 = 0.889, so that
  // x and y distances are in the same unit; the inverse aspect converts back.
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
  // The first inverse size comes from the quarter-size target and the last two from the full
  // screen. Mixing them up would make the taps four times too wide or too narrow.
  EXPECT_FLOAT_EQ(k.invSizes[0], 1.0f / float(HdrBloom_Target(2)->texture->width));
  EXPECT_FLOAT_EQ(k.invSizes[2], 1.0f / 1280.0f);
  EXPECT_FLOAT_EQ(k.invSizes[3], 1.0f / 720.0f);
}

TEST(HdrBloomArithmetic, WeightsAndTheBlur) {
  // The weight is the luminance minus the threshold, limited to 0 to 1: 2.5 - 2 = 0.5, while 1 - 2
  // and 9 - 2 hit the limits.
  EXPECT_FLOAT_EQ(HdrBloom_BrightWeight(1.0f, 2.0f), 0.0f);
  EXPECT_FLOAT_EQ(HdrBloom_BrightWeight(2.5f, 2.0f), 0.5f);
  EXPECT_FLOAT_EQ(HdrBloom_BrightWeight(9.0f, 2.0f), 1.0f);
  // The radial weight ramps from 0.75 t to t.
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(0.75f, 1.0f), 0.0f);
  // The ramp is (0.875 - 0.75) / 0.25 = 0.5. With a threshold of 0 its width is 0 too, so that
  // case has to be handled before dividing.
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(0.875f, 1.0f), 0.5f);
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(1.0f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(HdrBloom_RadialWeight(0.5f, 0.0f), 1.0f) << "a threshold of 0 divides by nothing";
  // The five taps sum to 1: a flat line stays flat, a step is smoothed.
  EXPECT_NEAR(kHdrBlurWeights[0] + 2 * kHdrBlurWeights[1] + 2 * kHdrBlurWeights[2], 1.0f, 1e-6f);
  const float flat[8] = {3, 3, 3, 3, 3, 3, 3, 3};
  EXPECT_NEAR(HdrBloom_BlurSample(flat, 8, 3.5f, 1.0f), 3.0f, 1e-5f);
  // The sample sits at the edge between the two levels. Loose bounds are enough here, because the
  // point is that the result lies clearly between 0 and 1.
  const float step[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  const float mid = HdrBloom_BlurSample(step, 8, 3.5f, 1.0f);
  EXPECT_GT(mid, 0.3f);
  EXPECT_LT(mid, 0.7f);
}

}  // namespace hdr_bloom_test

// The shaders' programs on the rasteriser, one pixel each over uniform
// 16 x 16 images: the bright passes' thresholds and scale, the radial bright
// pass's depth test, the blur's unit weight and the radial blur's 64
// weighted taps with its brightness.
namespace hdr_bloom_test {
// Runs on a bare device without the render fixture, so it creates and releases everything itself.
// Pixel programs are registered for the whole process, so the ones found at the start are saved
// and put back.
class BloomPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    // This must happen before the registration below, or the saved entries would be the new
    // programs. Programs are numbered from 1, which leaves entry 0 unused.
    for (uint32_t i = 1; i <= 5; ++i) before[i] = gpu::Raster_PixelProgram(HdrBloom_Program(i));
    HdrBloomPrograms_Register();
    gpu::SamplerDesc sd{};
    sd.filter = 0x15;  // linear
    sd.addressU = sd.addressV = sd.addressW = 3;
    sd.maxAnisotropy = 1;
    sd.comparison = 1;
    sd.maxLod = 3.4e38f;
    gpu::State* linear = nullptr;
    ASSERT_EQ(dev->CreateSamplerState(sd, &linear), gpu::kOk);
    owned.push_back(linear);
    // The sampler is bound once for all programs and stays bound through the test.
    ctx->SetSamplers(gpu::kStagePixel, 3, 1, &linear);
  }
  void TearDown() override {
    for (uint32_t i = 1; i <= 5; ++i) gpu::Raster_SetPixelProgram(HdrBloom_Program(i), before[i]);
    // Clearing the context drops its bindings before the objects behind them are released. The
    // context and the device go last, and the live count then proves that nothing leaked.
    ctx->ClearState();
    for (gpu::Object* o : owned) o->Release();
    ctx->Release();
    dev->Release();
    EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
    gpu::SetLineSink(nullptr);
    gpu::TestReset();
  }
  // A 16 x 16 image of one colour at pixel slot `slot`.
  void Image(uint32_t slot, const float colour[4]) {
    // With one colour throughout, a tap returns that colour wherever it lands, so the expected
    // values depend on weights and scales and not on sample positions.
    std::vector<float> texels(16 * 16 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = colour[i % 4];
    gpu::TextureDesc t{16, 16, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault,
                       gpu::kBindShaderResource, 0, 0};
    // The row pitch is 16 texels of 16 bytes each, 256 bytes.
    const gpu::SubresourceData init{texels.data(), 16 * 16, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
    // Handing each object to the owned list at once means TearDown still releases it if a later
    // assertion leaves this function.
    owned.push_back(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, slot, 1, &view);
  }
  // The buffer is filled when it is created and not updated afterwards, so different constants
  // need another call.
  void Constants(const HdrBloomConstants& k) {
    gpu::BufferDesc bd{sizeof k, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{&k, 0, 0};
    gpu::Resource* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
    owned.push_back(b);
    ctx->SetConstantBuffers(gpu::kStagePixel, 1, 1, &b);
  }
  // Program `which` at quarter pixel (1, 2) (texture coordinate (0.3, 0.4)).
  void Run(uint32_t which, float out[16]) {
    // A failed assertion here leaves only this helper, not the test that called it.
    const gpu::RasterPixelProgram program = gpu::Raster_PixelProgram(HdrBloom_Program(which));
    ASSERT_NE(program, nullptr);
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    px.x = 1.5f, px.y = 2.5f, px.v[0] = 0.3f, px.v[1] = 0.4f;
    // A channel the program does not write stays at -1, which matches none of the expected values.
    for (int i = 0; i < 16; ++i) out[i] = -1.0f;
    ASSERT_TRUE(program(env, px, out));
  }
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  gpu::RasterPixelProgram before[6] = {};
  // Holds the sampler, images, views and constant buffers until TearDown. Images replaced on a
  // slot by a later case stay alive here too.
  std::vector<gpu::Object*> owned;
};

// One set of constants serves every case; only the images change. The radial blur sums 1 - k / 64
// for k from 0 to 63, which is 64 - 31.5 = 32.5. A grey of 0.25 then gives 0.25 x 32.5 x 2 =
// 16.25.
TEST_F(BloomPrograms, EachPassComputesItsShadersArithmetic) {
  HdrBloomConstants k{};
  k.params1[0] = 2.0f, k.params1[1] = 0.5f, k.params1[2] = 2.0f;  // threshold, scale, spread
  k.params2[0] = 4.0f;                                             // radial threshold
  k.radialCentreAndAspect[0] = 0.5f, k.radialCentreAndAspect[1] = 0.5f, k.radialCentreAndAspect[2] = 1.0f;
  k.invAspectAndBrightness[0] = 1.0f, k.invAspectAndBrightness[2] = 2.0f;  // brightness 2
  k.invSizes[0] = k.invSizes[1] = k.invSizes[2] = k.invSizes[3] = 1.0f / 16.0f;
  Constants(k);
  struct Case {
    uint32_t which;
    float colour, depth;  // the uniform image's grey (slots 0, 1 and 2), the view depth
    float expected, alpha;
    const char* what;
  } cases[] = {
      // Luminance 3 over threshold 2: weight 1, four taps x 3 x 0.5 x 0.25.
      {1, 3.0f, 0.0f, 1.5f, 1.0f, "bright pass"},
      {1, 1.5f, 0.0f, 0.0f, 1.0f, "bright pass below its threshold"},
      // Luminance 3.5: weight saturate((3.5 - 3) / 1) = 0.5; four taps x 3.5 x 0.5 x 0.25.
      {2, 3.5f, 5000.0f, 1.75f, 1.0f, "radial bright pass of the sky"},
      {2, 3.5f, 100.0f, 0.0f, 0.0f, "radial bright pass of near scenery"},
      {3, 0.75f, 0.0f, 0.75f, 0.75f, "vertical blur"},
      {4, 0.75f, 0.0f, 0.75f, 0.75f, "horizontal blur"},
      // 64 taps weighted 1 - k / 64 sum to 32.5, times brightness 2.
      {5, 0.25f, 0.0f, 0.25f * 32.5f * 2.0f, 2.0f, "radial blur"},
  };
  for (const Case& c : cases) {
    // Equal channels make the luminance equal to the grey value itself, so the threshold cases can
    // be read directly.
    const float grey[4] = {c.colour, c.colour, c.colour, c.colour};
    Image(0, grey);
    Image(2, grey);
    const float normal[4] = {c.colour, c.colour, c.colour, c.depth};
    // The radial bright pass reads view depth from the alpha of slot 1. At 5000 the pixel counts
    // as sky and passes; at 100 both colour and alpha come out as 0.
    Image(1, c.which == 2 ? normal : grey);
    float out[16];
    Run(c.which, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expected, 1e-4f) << c.what;
    EXPECT_NEAR(out[3], c.alpha, 1e-4f) << c.what;
  }
}
}  // namespace hdr_bloom_test
