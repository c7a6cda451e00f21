// The row forms of the scene's pixel programs (the world fill, the tone
// map, the obscurance in vector lanes, four pixels at a time; the HDR
// quarter copies, a row's taps sampled together); each
// must give every pixel its pixel program's bits, whatever the row's length
// (the lanes past a row's end included) and for the awkward inputs: zero,
// axis and unnormalised normals, scene values past the clamp and below
// zero, bloom on and off, depths of 0, far and at the edges where taps fall
// outside the buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/math/mat44.h"
#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"
#include "render/scene/atmosphere/hdr.h"
#include "render/scene/atmosphere/hdr_programs.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/lighting/ssao.h"

namespace {

constexpr uint8_t kToneMap = 217;

class RowPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    WorldMesh_RegisterPrograms();
    SsaoProgram_Register();
    HdrPrograms_Register(208, 209, 213, 214, 215, 216, kToneMap);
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
  void Texture(uint32_t slot, uint32_t w, uint32_t h, const std::vector<float>& rgba) {
    gpu::TextureDesc t{w, h, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource,
                       0, 0};
    const gpu::SubresourceData init{rgba.data(), w * 16, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
    owned.push_back(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, slot, 1, &view);
  }
  void Constants(uint32_t slot, const void* data, uint32_t bytes) {
    gpu::BufferDesc bd{bytes, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{data, 0, 0};
    gpu::Resource* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
    owned.push_back(b);
    ctx->SetConstantBuffers(gpu::kStagePixel, slot, 1, &b);
  }
  // Runs program `number` over pixels[first, first + count) one by one and
  // as one row, and compares the bits of every colour and discard.
  void ExpectRowMatchesPixels(uint8_t number, const std::vector<gpu::RasterPixel>& pixels, const char* what) {
    const gpu::RasterPixelProgram ps = gpu::Raster_PixelProgram(number);
    const gpu::RasterRowProgram row = gpu::Raster_RowProgram(number);
    ASSERT_NE(ps, nullptr) << what;
    ASSERT_NE(row, nullptr) << what;
    const gpu::RasterEnv env{ctx};
    constexpr uint32_t kStride = 4 * gpu::kRasterTargets;
    for (const uint32_t count : {1u, 2u, 3u, 4u, 5u, 7u, 13u, gpu::kRasterRowMax}) {
      for (uint32_t first = 0; first + count <= pixels.size(); first += count) {
        std::vector<float> byRow(count * kStride), byPixel(count * kStride);
        bool keep[gpu::kRasterRowMax];
        for (uint32_t i = 0; i < count; ++i) {
          keep[i] = true;
          for (uint32_t k = 0; k < kStride; ++k) byRow[i * kStride + k] = byPixel[i * kStride + k] = k % 4 == 3 ? 1.0f : 0.0f;
        }
        row(env, pixels.data() + first, count, byRow.data(), keep);
        for (uint32_t i = 0; i < count; ++i) {
          const bool kept = ps(env, pixels[first + i], byPixel.data() + i * kStride);
          ASSERT_EQ(keep[i], kept) << what << ": pixel " << first + i << " of a row of " << count;
          if (!kept) continue;
          EXPECT_EQ(std::memcmp(byRow.data() + i * kStride, byPixel.data() + i * kStride, kStride * sizeof(float)), 0)
              << what << ": pixel " << first + i << " of a row of " << count << ", red " << byRow[i * kStride]
              << " against " << byPixel[i * kStride];
        }
      }
    }
  }

  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  std::vector<gpu::Object*> owned;
};

// A pixel at (x, y) with varyings v.
gpu::RasterPixel At(float x, float y, std::initializer_list<float> v) {
  gpu::RasterPixel p{};
  p.x = x, p.y = y;
  uint32_t k = 0;
  for (float f : v) p.v[k++] = f;
  return p;
}

TEST_F(RowPrograms, TheWorldFillsLanesGiveItsPixelsBits) {
  Texture(0, 1, 5, std::vector<float>(5 * 4, 0.5f));  // the materials texture: its height sets the row's v
  const float params[8] = {0.2f, 0.22f, 0.26f, 3.0f, 0.9f, 1.1f, 0.7f, 0};
  Constants(kWorldMeshFillParamsSlot, params, sizeof params);
  std::vector<gpu::RasterPixel> pixels;
  // Colour, normal, view distance, alpha: zero, axis and long normals, the
  // straight up and down ones whose encoding has no xy.
  const float normals[][3] = {{0, 0, 0},  {0, 0, 1},     {0, 0, -1},      {1, 0, 0},   {0, -3, 0},
                              {0.3f, -0.8f, 0.52f}, {-2, 5, 7}, {1e-20f, 0, -1}, {0, 1e-30f, 0}};
  for (uint32_t i = 0; pixels.size() < 80; ++i) {
    const float* n = normals[i % (sizeof normals / sizeof normals[0])];
    const float c = float(i) / 80.0f;
    pixels.push_back(At(float(i) + 0.5f, 0.5f, {c, 1.0f - c, 0.5f * c, n[0], n[1], n[2], 3.5f + float(i), 1}));
  }
  ExpectRowMatchesPixels(kWorldMeshFillPs, pixels, "world fill");
}

TEST_F(RowPrograms, TheToneMapsLanesGiveItsPixelsBitsWithAndWithoutBloom) {
  // The scene: a row of 16 texels from below zero past the clamp; the
  // adapted luminance; bloom and glow.
  std::vector<float> scene, bloom, glow;
  const float values[] = {-1.0f, 0.0f, 1e-6f, 0.18f, 1.0f, 4.0f, 31.875f, 90.0f};
  for (uint32_t x = 0; x < 16; ++x)
    for (uint32_t k = 0; k < 4; ++k) {
      scene.push_back(values[(x + k) % 8]);
      bloom.push_back(0.1f * float(x + k));
      glow.push_back(values[(x + 3 * k) % 8] * 0.01f);
    }
  Texture(0, 16, 1, scene);
  Texture(1, 1, 1, {0.4f, 0.4f, 0.4f, 1});
  Texture(2, 16, 1, bloom);
  Texture(3, 16, 1, glow);
  const float weights[4] = {1.0f, 0.6f, 0.3f, 0};
  Constants(2, weights, sizeof weights);
  std::vector<gpu::RasterPixel> pixels;
  for (uint32_t i = 0; i < 70; ++i) pixels.push_back(At(float(i) + 0.5f, 0.5f, {(float(i) + 0.3f) / 64.0f, 0.5f}));
  HdrSettings s;
  struct Case {
    bool bloom, glow, dynamic;
    const char* what;
  };
  const Case cases[] = {{false, false, false, "tone map"},
                        {true, false, true, "tone map with bloom"},
                        {true, true, true, "tone map with bloom and glow"}};
  for (const Case& c : cases) {
    HdrToneMapParams k = Hdr_ToneMapParams(s, c.bloom, c.glow);
    k.dynamicExposure = c.dynamic;
    Constants(1, &k, sizeof k);
    ExpectRowMatchesPixels(kToneMap, pixels, c.what);
  }
  // The quarter copies over the same targets: alone, with bloom, glow, both.
  for (uint8_t q = 0; q < 4; ++q) ExpectRowMatchesPixels(uint8_t(209 + q), pixels, "quarter copy");
}

TEST_F(RowPrograms, TheObscurancesLanesGiveItsPixelsBitsToTheBuffersEdges) {
  // A 160 x 64 normal buffer: encoded normals, view depths of a bumpy
  // surface near enough for its taps to count, a far step and holes of 0
  // (the sky); rows at the top, middle and bottom edges.
  constexpr uint32_t kW = 160, kH = 64;
  std::vector<float> normal;
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) {
      const float bump = 2.0f + 0.3f * std::sin(float(x) * 0.7f) + 0.2f * float(y % 3);
      const float depth = x % 37 == 5 ? 0.0f : (x < 120 ? bump : 14.0f + 0.5f * float(x % 4));
      normal.insert(normal.end(), {0.2f * float(x % 5) - 0.3f, 0.01f * float(y) - 0.3f, 0, depth});
    }
  Texture(1, kW, kH, normal);
  Mat44 view = Mat44_Identity();
  view.m[3][1] = 0.2f;
  view.m[0][1] = 0.3f;
  const SsaoConstants k = Ssao_BuildConstants(view, float(kW), float(kH), 0.6f, 1.7f, *Ssao_Vars());
  Constants(1, &k, sizeof k);
  std::vector<gpu::RasterPixel> pixels;
  for (const uint32_t y : {0u, 31u, kH - 1})
    for (uint32_t x = 0; x < kW; ++x) pixels.push_back(At(float(x) + 0.5f, float(y) + 0.5f, {}));
  // The rows are worth comparing: their obscurance is neither all open nor
  // all closed.
  const gpu::RasterEnv env{ctx};
  uint32_t between = 0;
  for (const gpu::RasterPixel& p : pixels) {
    float out[16];
    gpu::Raster_PixelProgram(uint8_t(kAtmosphereProgramBase + kShaderSsaoPs))(env, p, out);
    between += out[0] > 0.05f && out[0] < 0.95f;
  }
  EXPECT_GT(between, pixels.size() / 8);
  ExpectRowMatchesPixels(uint8_t(kAtmosphereProgramBase + kShaderSsaoPs), pixels, "obscurance");
}

}  // namespace
