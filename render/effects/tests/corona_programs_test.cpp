// The coronas' programs as the software rasteriser runs them, one vertex
// and one pixel at a time: the corner through "CoronasConstants"' matrix
// with its varyings, the plain sprite's texture times colour, and the soft
// sprite's alpha fading with the distance between its depth and the
// scene's view depth (a table), which discards without frame constants.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/effects/glow/corona_renderer.h"
#include "render/effects/glow/glow_shaders.h"

namespace {

class CoronaPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    Corona_RegisterPrograms();
    vs = gpu::Raster_VertexProgram(kGlowCoronaVs);
    plain = gpu::Raster_PixelProgram(kGlowCoronaPlainPs);
    soft = gpu::Raster_PixelProgram(kGlowCoronaSoftPs);
    ASSERT_TRUE(vs && plain && soft);
    const float texel[4] = {0.5f, 1.0f, 0.25f, 0.8f};
    Texture(0, gpu::kFmtR32G32B32A32Float, texel);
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
  void Texture(uint32_t slot, uint32_t format, const void* data) {
    const uint32_t bytes = format == gpu::kFmtR32Float ? 4 : 16;
    gpu::TextureDesc t{1, 1, 1, 1, 1, format, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource, 0, 0};
    const gpu::SubresourceData init{data, bytes, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
    owned.push_back(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, slot, 1, &view);
  }
  void Constants(uint32_t stage, uint32_t slot, const void* data, uint32_t bytes) {
    gpu::BufferDesc bd{bytes, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{data, 0, 0};
    gpu::Resource* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
    owned.push_back(b);
    ctx->SetConstantBuffers(stage, slot, 1, &b);
  }
  // A pixel of the sprite: texture coordinates (0.5, 0.5), fade distance,
  // clip w and the colour (2, 1, 0.5) with alpha 1.
  static gpu::RasterPixel Pixel(float fade, float clipW) {
    gpu::RasterPixel p{};
    p.x = p.y = 0.5f;
    p.v[0] = p.v[1] = 0.5f, p.v[2] = fade, p.v[3] = clipW;
    p.v[4] = 2.0f, p.v[5] = 1.0f, p.v[6] = 0.5f, p.v[7] = 1.0f;
    return p;
  }
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  std::vector<gpu::Object*> owned;
  gpu::RasterVertexProgram vs = nullptr;
  gpu::RasterPixelProgram plain = nullptr, soft = nullptr;
};

TEST_F(CoronaPrograms, TheCornerGoesThroughTheMatrixWithItsTextureFadeAndColour) {
  CoronasConstants k{};
  // Row vectors: x doubled, y kept, z kept, w = z (a projection's last column).
  k.viewProjection[0] = 2.0f, k.viewProjection[5] = 1.0f, k.viewProjection[10] = 1.0f, k.viewProjection[11] = 1.0f;
  Constants(gpu::kStageVertex, kCoronaConstantsSlot, &k, sizeof k);
  CoronaVertex v{{1.0f, -2.0f, 4.0f}, {}, {0.25f, 0.5f, 0.75f}, {1.0f, 0.0f, 0.6f, 0.0f}};
  gpu::RasterVertex out{};
  const gpu::RasterEnv env{ctx};
  vs(env, reinterpret_cast<const uint8_t*>(&v), 0, &out);
  const float pos[4] = {2.0f, -2.0f, 4.0f, 4.0f}, varyings[8] = {1.0f, 0.0f, 0.6f, 4.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  for (int k2 = 0; k2 < 4; ++k2) EXPECT_FLOAT_EQ(out.pos[k2], pos[k2]) << k2;
  for (int k2 = 0; k2 < 8; ++k2) EXPECT_FLOAT_EQ(out.v[k2], varyings[k2]) << k2;
}

TEST_F(CoronaPrograms, ThePlainSpriteIsTextureTimesColour) {
  const gpu::RasterEnv env{ctx};
  float out[16];
  ASSERT_TRUE(plain(env, Pixel(0.0f, 5.0f), out));
  const float want[4] = {1.0f, 1.0f, 0.125f, 0.8f};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], want[k], 1e-6f) << k;
}

TEST_F(CoronaPrograms, TheSoftSpriteFadesNearTheScenesSurface) {
  const gpu::RasterEnv env{ctx};
  float out[16];
  EXPECT_FALSE(soft(env, Pixel(1.0f, 5.0f), out));  // no frame constants
  // Unpack (near 1, far 2 kind): view depth = 2 / (2 - depth); depth 1.6
  // is a view depth of 5.
  uint8_t fc[416] = {};
  const float unpack[4] = {0.0f, 0.0f, 2.0f, 2.0f};
  std::memcpy(fc + 400, unpack, sizeof unpack);
  Constants(gpu::kStageVertex, 0, fc, sizeof fc);
  const float depth = 1.6f;
  Texture(kCoronaDepthSlot, gpu::kFmtR32Float, &depth);
  const struct {
    float fade, clipW, alpha;
  } cases[] = {
      {1.0f, 3.0f, 0.8f},   // 2 m before the surface: past the fade distance
      {1.0f, 4.5f, 0.4f},   // half the fade distance
      {1.0f, 5.0f, 0.0f},   // at the surface
      {1.0f, 5.25f, 0.2f},  // behind it, a quarter of the distance
      {0.0f, 5.0f, 0.8f},   // no fade distance: no fade
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(soft(env, Pixel(c.fade, c.clipW), out));
    EXPECT_NEAR(out[3], c.alpha, 1e-5f) << c.clipW;
    EXPECT_NEAR(out[0], 1.0f, 1e-6f);  // the colour is left as the plain sprite's
  }
}

}  // namespace
