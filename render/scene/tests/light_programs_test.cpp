// The sun's one-cascade program as the software rasteriser runs it, one
// pixel at a time over one-texel geometry buffers: the world position from
// the scene depth, the response through a Lambert material row, the cascade
// comparison and its strength, a point outside the cascade, and the far
// plane's pixels left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_programs.h"

namespace {

class SunProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    LightPrograms_Register();
    program = gpu::Raster_PixelProgram(kLightProgramSunOneCascadePs);
    ASSERT_NE(program, nullptr);
    // Materials: one 256-texel row of max(cosine, 0) / 2 (used doubled).
    std::vector<float> row(256 * 4, 0.0f);
    for (uint32_t x = 0; x < 252; ++x) {
      const float c = (float(x) - 125.5f) / 125.5f;
      for (uint32_t k = 0; k < 4; ++k) row[x * 4 + k] = c > 0.0f ? 0.5f * c : 0.0f;
    }
    Texture(0, 256, gpu::kFmtR32G32B32A32Float, row.data());
    // Frame constants: projection with positive scales at 64, the camera's
    // world matrix (identity: at the origin looking along +z) at 192, the
    // depth unpack (near 1, far 2) at 408.
    uint8_t fc[416] = {};
    const float one = 1.0f, two = 2.0f;
    std::memcpy(fc + 64, &one, 4);
    std::memcpy(fc + 64 + 20, &one, 4);
    for (int i = 0; i < 4; ++i) std::memcpy(fc + 192 + 20 * i, &one, 4);
    std::memcpy(fc + 408, &two, 4);
    std::memcpy(fc + 412, &two, 4);
    Constants(gpu::kStageVertex, 0, fc, sizeof fc);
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
  void Texture(uint32_t slot, uint32_t width, uint32_t format, const void* data) {
    const uint32_t bytes = format == gpu::kFmtR32Float ? 4 : 16;
    gpu::TextureDesc t{width, 1, 1, 1, 1, format, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource, 0, 0};
    const gpu::SubresourceData init{data, width * bytes, 0};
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
  // One pixel at the centre of a 1 x 1 render: depth, normal buffer (the
  // normal (0, 0, -1) encodes as (0, 0)), albedo with row 0.5, the cascade
  // map's stored depth and the cascade's matrix offset in x.
  bool Shade(float depth, float mapDepth, float shadowOffsetX, float out[16]) {
    const float normal[4] = {0, 0, 0, 1.3f}, albedo[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Texture(28, 1, gpu::kFmtR32Float, &depth);
    Texture(24, 1, gpu::kFmtR32G32B32A32Float, normal);
    Texture(25, 1, gpu::kFmtR32G32B32A32Float, albedo);
    Texture(26, 1, gpu::kFmtR32Float, &mapDepth);
    SunlightParams sp{};
    sp.lightDir[2] = -1.0f;  // towards the camera, which the surface faces
    sp.lightColour[0] = 2.0f, sp.lightColour[1] = 1.0f, sp.lightColour[2] = 0.5f, sp.lightColour[3] = 1.1655f;
    sp.cameraTanHalfFov[0] = sp.cameraTanHalfFov[1] = 1.0f;
    sp.twoOverScreenDims[0] = sp.twoOverScreenDims[1] = 2.0f;
    sp.csmStrength = 0.8f;
    sp.csmSize = 1.0f;
    Constants(gpu::kStagePixel, 4, &sp, sizeof sp);
    SunlightCascadeParamsPS cp{};
    // Shadow space: (x + offset, y, z / 2).
    cp.shadowViewProj[0][0] = 1.0f, cp.shadowViewProj[0][5] = 1.0f, cp.shadowViewProj[0][10] = 0.5f;
    cp.shadowViewProj[0][15] = 1.0f, cp.shadowViewProj[0][12] = shadowOffsetX;
    cp.csmBlurKernelWeights[0] = 1.0f;
    Constants(gpu::kStagePixel, 5, &cp, sizeof cp);
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    px.x = px.y = 0.5f;
    for (int k = 0; k < 16; ++k) out[k] = -1.0f;
    return program(env, px, out);
  }

  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  gpu::RasterPixelProgram program = nullptr;
  std::vector<gpu::Object*> owned;
};

TEST_F(SunProgram, ShadesThePixelFromItsBuffersAndTheCascade) {
  // Depth 0.5: view z = 2 / (2 - 0.5) = 4/3, the point (0, 0, 4/3) facing
  // the sun head on: colour = NdotL x C x albedo; in shadow space z = 2/3.
  struct Case {
    const char* what;
    float mapDepth, offsetX, alpha;
  } cases[] = {
      {"the map lies behind the point: lit", 1.0f, 0.0f, 1.0f},
      {"the map lies in front: all 13 samples shadowed", 0.1f, 0.0f, 1.0f - 0.8f},
      {"outside the cascade: no shadow", 0.1f, 5.0f, 1.0f},
  };
  for (const Case& c : cases) {
    float out[16];
    ASSERT_TRUE(Shade(0.5f, c.mapDepth, c.offsetX, out)) << c.what;
    EXPECT_NEAR(out[0], 1.0f, 1e-4f) << c.what;
    EXPECT_NEAR(out[1], 0.5f, 1e-4f) << c.what;
    EXPECT_NEAR(out[2], 0.25f, 1e-4f) << c.what;
    EXPECT_NEAR(out[3], c.alpha, 1e-5f) << c.what;
  }
}

TEST_F(SunProgram, LeavesTheFarPlanesPixels) {
  float out[16];
  EXPECT_FALSE(Shade(1.0f, 1.0f, 0.0f, out));
}

}  // namespace
