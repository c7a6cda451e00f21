// The anti-aliasing pass through the frame: the scene copy (a small
// picture of a flat area and a staircase edge) filtered by the software
// rasteriser into the final image, read back from the back buffer.
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gpu_raster.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/fxaa_programs.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/frame/shader_programs.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_answers.h"

namespace {

constexpr uint32_t kW = 40, kH = 16;
constexpr uint8_t kDark[3] = {40, 44, 52}, kBright[3] = {230, 200, 150};

// Columns 0-9 flat dark; from column 12 a staircase edge falling one row
// every four columns, bright below it; column 10-11 dark.
bool BrightAt(uint32_t x, uint32_t y) { return x >= 12 && y >= 3 + (x - 12) / 4; }

class SceneCopy final : public RenderEffectsAnswers {
 public:
  GpuTexture* FSFX_CopySceneToPingPong() override { return copy; }
  GpuTexture* copy = nullptr;
};

class FxaaTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    holdsMutex = false;
    RenderShaders_RegisterPrograms();
    gpu::Raster_Enable(true);
    RenderEffectsAnswers_Install(&scene_);
    Start(int32_t(kW), int32_t(kH));
    Render_InitFullscreenPass();
    BlendStates_Create();
    QuadRenderer_Init();
    Texture_CreateBlank();
    Fxaa_Init();
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        const uint8_t* c = BrightAt(x, y) ? kBright : kDark;
        uint8_t* p = &picture_[(y * kW + x) * 4];
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
      }
    // Uploaded as blue, green, red, alpha (the wrappers' sRGB format with
    // initial texels).
    std::vector<uint8_t> bgra(picture_);
    for (uint32_t i = 0; i < kW * kH; ++i) std::swap(bgra[i * 4], bgra[i * 4 + 2]);
    scene_.copy = GpuTexture_Create2D(kGpuFormatBGRA8Srgb, kGpuBindShaderResource, kW, kH, kGpuUsageDefault,
                                      kGpuCpuNone, bgra.data());
    ASSERT_NE(scene_.copy, nullptr);
  }
  void TearDown() override {
    GpuObject_Release(scene_.copy);
    RenderEffectsAnswers_Install(nullptr);
    gpu::Raster_Enable(false);
    Fxaa_Release();
    QuadRenderer_Release();
    BlendStates_Release();
    Texture_ReleaseAll();
    Render_ReleaseFullscreenPass();
    RenderTest::TearDown();
  }
  // A frame filled with magenta, then the pass; the back buffer's bytes.
  std::vector<uint8_t> Frame(int32_t quality) {
    Render_SetAntiAliasing(quality);
    Render_BeginFrame();
    Render_FillScreen(0xFFFF00FFu);
    Fxaa_Apply();
    Render_EndFrame();
    RenderReadBack rb;
    std::vector<uint8_t> out;
    if (!Render_ReadBackBuffer(&rb)) return out;
    for (uint32_t y = 0; y < rb.height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(rb.pixels) + uint64_t(y) * rb.pitch;
      out.insert(out.end(), row, row + rb.width * 4);
    }
    AlignedFree(rb.pixels);
    return out;
  }
  const uint8_t* Source(uint32_t x, uint32_t y) const { return &picture_[(y * kW + x) * 4]; }
  SceneCopy scene_;
  std::vector<uint8_t> picture_ = std::vector<uint8_t>(kW * kH * 4);
};

// How far pixel p has moved from the dark colour towards the bright one
// (0 dark, 1 bright), by its red channel.
float Towards(const uint8_t* p) { return float(p[0] - kDark[0]) / float(kBright[0] - kDark[0]); }

TEST_F(FxaaTest, AStaircaseBlendsIntoARampAndFlatAreasKeepTheirBytes) {
  for (const int32_t quality : {1, 2, 3}) {
    const std::vector<uint8_t> img = Frame(quality);
    ASSERT_EQ(img.size(), size_t(kW * kH * 4)) << "quality " << quality;
    auto at = [&](uint32_t x, uint32_t y) { return &img[(y * kW + x) * 4]; };
    // Far from the edge every byte is the scene copy's (no round-off).
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < 10; ++x)
        ASSERT_EQ(std::memcmp(at(x, y), Source(x, y), 3), 0) << "quality " << quality << " at " << x << "," << y;
    uint32_t blended = 0;
    for (uint32_t y = 0; y < kH; ++y)
      for (uint32_t x = 0; x < kW; ++x) {
        const float t = Towards(at(x, y));
        EXPECT_GE(t, 0.0f) << x << "," << y;
        EXPECT_LE(t, 1.0f) << x << "," << y;
        if (std::memcmp(at(x, y), Source(x, y), 3) != 0) ++blended;
      }
    EXPECT_GT(blended, 8u) << "quality " << quality;
    // Row 5 is bright in columns 16 to 23 and row 4 from column 19 leftwards:
    // the dark run above it (columns 20 to 23) meets the step up at its left
    // end, where the walking qualities give the pixel the most of the bright
    // side, ramping down towards the run's middle; the bright run's pixel
    // at the step down (column 23) takes some dark.
    if (quality >= 2) {
      EXPECT_GT(Towards(at(20, 4)), 0.2f) << "quality " << quality;
      EXPECT_GT(Towards(at(20, 4)), Towards(at(21, 4))) << "quality " << quality;
      EXPECT_GT(Towards(at(21, 4)), Towards(at(22, 4)) - 0.001f) << "quality " << quality;
      EXPECT_LT(Towards(at(23, 5)), 0.8f) << "quality " << quality;
    }
  }
}

TEST_F(FxaaTest, QualityZeroLeavesTheImageTheFrameDrew) {
  const std::vector<uint8_t> off = Frame(0);
  ASSERT_EQ(off.size(), size_t(kW * kH * 4));
  for (uint32_t i = 0; i < kW * kH; ++i) {
    EXPECT_EQ(off[i * 4], 255u);
    EXPECT_EQ(off[i * 4 + 1], 0u);
    EXPECT_EQ(off[i * 4 + 2], 255u);
  }
  // Switched on again, the filtered picture replaces the fill.
  const std::vector<uint8_t> on = Frame(2);
  ASSERT_EQ(on.size(), off.size());
  EXPECT_EQ(std::memcmp(&on[0], Source(0, 0), 3), 0);
}

// The row forms test the edge four pixels at a time and filter only the
// pixels on an edge: every pixel of rows of any length, on and off the
// picture's borders, gets its pixel program's bits.
TEST_F(FxaaTest, RowFormsGiveTheirPixelProgramsBits) {
  gpu::Context* ctx = RenderDevice_Get()->context;
  ASSERT_NE(ctx, nullptr);
  RenderMutex_Lock();
  Render_BindShaderResource(kGpuStagePixel, 0, scene_.copy);
  const gpu::RasterEnv env{ctx};
  constexpr uint32_t kStride = 4 * gpu::kRasterTargets;
  for (const uint32_t number : {uint32_t(kShaderFxaa1Ps), uint32_t(kShaderFxaa2Ps), uint32_t(kShaderFxaa3Ps)}) {
    const gpu::RasterPixelProgram ps = gpu::Raster_PixelProgram(number);
    const gpu::RasterRowProgram row = gpu::Raster_RowProgram(number);
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(row, nullptr);
    for (const uint32_t count : {1u, 3u, 4u, 7u, kW}) {
      for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t first = 0; first + count <= kW; first += count) {
          std::vector<gpu::RasterPixel> in(count);
          for (uint32_t i = 0; i < count; ++i) {
            in[i] = gpu::RasterPixel{};
            in[i].x = float(first + i) + 0.5f, in[i].y = float(y) + 0.5f;
            in[i].v[0] = in[i].x / float(kW), in[i].v[1] = in[i].y / float(kH);
          }
          std::vector<float> byRow(count * kStride, 0.5f), byPixel(count * kStride, 0.5f);
          bool keep[gpu::kRasterRowMax];
          for (uint32_t i = 0; i < count; ++i) keep[i] = true;
          row(env, in.data(), count, byRow.data(), keep);
          for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(keep[i], ps(env, in[i], byPixel.data() + i * kStride));
            ASSERT_EQ(std::memcmp(byRow.data() + i * kStride, byPixel.data() + i * kStride, 4 * sizeof(float)), 0)
                << "program " << number << ": pixel " << first + i << "," << y << " of a row of " << count;
          }
        }
      }
    }
  }
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  RenderMutex_Unlock();
}

TEST(FxaaEdgeTest, TheEdgeTestTakesClearStepsOnly) {
  struct Case {
    float c, n, s, w, e;
    bool edge;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, false},  // flat
      {0.5f, 0.5f, 0.5f, 0.5f, 0.56f, false},  // under an eighth of the brightest
      {0.5f, 0.5f, 0.5f, 0.5f, 0.58f, true},
      {0.05f, 0.05f, 0.08f, 0.05f, 0.05f, false},  // dark: under the floor
      {0.05f, 0.05f, 0.10f, 0.05f, 0.05f, true},
      {0.9f, 0.1f, 0.9f, 0.9f, 0.9f, true},  // one neighbour
  };
  for (const Case& k : cases) EXPECT_EQ(Fxaa_IsEdge(k.c, k.n, k.s, k.w, k.e), k.edge) << k.c << " " << k.e << " " << k.s;
  const float grey[3] = {0.25f, 0.25f, 0.25f};
  EXPECT_FLOAT_EQ(Fxaa_Luma(grey), 0.5f);
}

}  // namespace
