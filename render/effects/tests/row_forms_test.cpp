// The row forms of the bloom's bright pass and blurs, of the frame's copy,
// of the colour table and of the lens flare's sprite sample every tap for a
// whole row; each must give every pixel its
// pixel program's bits, for rows of any length, over images whose texels
// differ so that the bilinear taps matter, and (the copy) points that are
// not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_passes.h"
#include "render/effects/glow/glow_shaders.h"
#include "render/effects/glow/hdr_bloom.h"
#include "render/effects/glow/lens_flare.h"

namespace {

class RowForms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    HdrBloomPrograms_Register();
    FSFX_RegisterPassPrograms();
    LensFlare_RegisterPrograms();
    // A 16 x 16 image of differing texels at slots 0 to 2, some past the
    // bright pass's clamp.
    std::vector<float> texels;
    for (uint32_t i = 0; i < 16 * 16 * 4; ++i) texels.push_back(float((i * 37) % 101) * 0.4f - 2.0f);
    for (uint32_t slot = 0; slot < 3; ++slot) {
      gpu::TextureDesc t{16, 16, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault,
                         gpu::kBindShaderResource, 0, 0};
      const gpu::SubresourceData init{texels.data(), 16 * 16, 0};
      gpu::Resource* tex = nullptr;
      ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
      owned.push_back(tex);
      gpu::View* view = nullptr;
      ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
      owned.push_back(view);
      ctx->SetShaderResources(gpu::kStagePixel, slot, 1, &view);
    }
    HdrBloomConstants k{};
    k.params1[0] = 2.0f, k.params1[1] = 0.5f, k.params1[2] = 1.5f;
    k.invSizes[0] = k.invSizes[1] = 1.0f / 16.0f, k.invSizes[2] = k.invSizes[3] = 1.0f / 64.0f;
    gpu::BufferDesc bd{sizeof k, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{&k, 0, 0};
    gpu::Resource* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
    owned.push_back(b);
    ctx->SetConstantBuffers(gpu::kStagePixel, 1, 1, &b);
  }
  void TearDown() override {
    ctx->ClearState();
    for (gpu::Object* o : owned) o->Release();
    ctx->Release();
    dev->Release();
    EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
    gpu::SetLineSink(nullptr);
    gpu::TestReset();
  }
  void ExpectRowMatchesPixels(uint8_t number, const std::vector<gpu::RasterPixel>& pixels, const char* what) {
    const gpu::RasterPixelProgram ps = gpu::Raster_PixelProgram(number);
    const gpu::RasterRowProgram row = gpu::Raster_RowProgram(number);
    ASSERT_NE(ps, nullptr) << what;
    ASSERT_NE(row, nullptr) << what;
    const gpu::RasterEnv env{ctx};
    constexpr uint32_t kStride = 4 * gpu::kRasterTargets;
    for (const uint32_t count : {1u, 3u, 4u, 7u, gpu::kRasterRowMax}) {
      for (uint32_t first = 0; first + count <= pixels.size(); first += count) {
        std::vector<float> byRow(count * kStride, 0.5f), byPixel(count * kStride, 0.5f);
        bool keep[gpu::kRasterRowMax];
        for (uint32_t i = 0; i < count; ++i) keep[i] = true;
        row(env, pixels.data() + first, count, byRow.data(), keep);
        for (uint32_t i = 0; i < count; ++i) {
          ASSERT_EQ(keep[i], ps(env, pixels[first + i], byPixel.data() + i * kStride)) << what;
          EXPECT_EQ(std::memcmp(byRow.data() + i * kStride, byPixel.data() + i * kStride, kStride * sizeof(float)), 0)
              << what << ": pixel " << first + i << " of a row of " << count;
        }
      }
    }
  }
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  std::vector<gpu::Object*> owned;
};

TEST_F(RowForms, BloomAndCopyRowsGiveTheirPixelsBits) {
  std::vector<gpu::RasterPixel> pixels;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (uint32_t i = 0; i < 72; ++i) {
    gpu::RasterPixel p{};
    p.x = float(i % 16) + 0.5f, p.y = float(i / 16) + 0.5f;
    p.v[0] = float(i) * 0.0173f - 0.1f, p.v[1] = 0.3f + float(i % 5) * 0.11f;
    if (i % 23 == 7) p.v[0] = nan;
    if (i % 31 == 11) p.v[1] = inf;
    pixels.push_back(p);
  }
  ExpectRowMatchesPixels(HdrBloom_Program(1), pixels, "bright pass");
  ExpectRowMatchesPixels(HdrBloom_Program(3), pixels, "vertical blur");
  ExpectRowMatchesPixels(HdrBloom_Program(4), pixels, "horizontal blur");
  ExpectRowMatchesPixels(kFsfxProgramCopy, pixels, "copy");
}

TEST_F(RowForms, TheColourTableRowGivesItsPixelsBitsWithAndWithoutPointsNotFinite) {
  // The table: 16 entries an axis of differing colours at slot 1, its
  // weight at slot 2. The image's colours (some below 0 and past 1) land
  // between entries and past the ends. Rows wholly of finite points take
  // the samples' colours straight; the others put black where a point is
  // not finite.
  std::vector<float> table;
  for (uint32_t i = 0; i < 16 * 16 * 16; ++i)
    table.insert(table.end(), {float((i * 29) % 97) / 96.0f, float((i * 53) % 89) / 88.0f,
                               float((i * 71) % 83) / 82.0f, 1.0f});
  gpu::TextureDesc t{16, 16, 16, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault,
                     gpu::kBindShaderResource, 0, 0};
  const gpu::SubresourceData init{table.data(), 16 * 16, 16 * 16 * 16};
  gpu::Resource* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(3, t, &init, &tex), gpu::kOk);
  owned.push_back(tex);
  gpu::View* view = nullptr;
  ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
  owned.push_back(view);
  ctx->SetShaderResources(gpu::kStagePixel, 1, 1, &view);
  FsfxIntensityConstants k{};
  k.intensity = 0.625f;
  gpu::BufferDesc bd{sizeof k, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
  const gpu::SubresourceData constants{&k, 0, 0};
  gpu::Resource* b = nullptr;
  ASSERT_EQ(dev->CreateBuffer(bd, &constants, &b), gpu::kOk);
  owned.push_back(b);
  ctx->SetConstantBuffers(gpu::kStagePixel, 2, 1, &b);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const bool finite : {true, false}) {
    std::vector<gpu::RasterPixel> pixels;
    for (uint32_t i = 0; i < 72; ++i) {
      gpu::RasterPixel p{};
      p.x = float(i % 16) + 0.5f, p.y = float(i / 16) + 0.5f;
      p.v[0] = float(i) * 0.0137f + 0.01f, p.v[1] = 0.2f + float(i % 7) * 0.09f;
      if (!finite && i % 13 == 5) p.v[0] = nan;
      if (!finite && i % 17 == 3) p.v[1] = -inf;
      pixels.push_back(p);
    }
    ExpectRowMatchesPixels(kFsfxProgramColourCorrection, pixels, finite ? "colour table" : "colour table, not finite");
  }
}

TEST_F(RowForms, TheLensFlareSpriteRowGivesItsPixelsBits) {
  // The sprite's own constants at the same slot: its tint, and the
  // varying alpha limit crossing the mask's and the texture's alphas.
  AnamorphicConstants k{};
  k.colour[0] = 1.5f, k.colour[1] = 0.75f, k.colour[2] = 0.25f;
  gpu::BufferDesc bd{sizeof k, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
  const gpu::SubresourceData init{&k, 0, 0};
  gpu::Resource* b = nullptr;
  ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
  owned.push_back(b);
  ctx->SetConstantBuffers(gpu::kStagePixel, kLensFlareConstantsSlot, 1, &b);
  std::vector<gpu::RasterPixel> pixels;
  for (uint32_t i = 0; i < 72; ++i) {
    gpu::RasterPixel p{};
    p.x = float(i % 16) + 0.5f, p.y = float(i / 16) + 0.5f;
    p.v[0] = float(i) * 0.0137f, p.v[1] = 1.0f - float(i % 7) * 0.13f, p.v[2] = float(i % 9) * 0.3f - 0.6f;
    pixels.push_back(p);
  }
  ExpectRowMatchesPixels(kGlowFlareSpritePs, pixels, "lens flare sprite");
}

}  // namespace
