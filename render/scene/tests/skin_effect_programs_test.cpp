// The rasteriser's skin-effect and skinned forward programs on one pixel: the
// deferred program keeps or drops a pixel by the noise edge and the cut
// plane (a secondary look keeps it), and fills the geometry buffers with the
// material's albedo modifier; the forward programs light the albedo by the
// probe's SH rows and the sun with the material's opacity, the effect's one
// after the same effect part.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/core/materials/material_draw.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_effect.h"
#include "render/scene/meshes/skin_effect_programs.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/skin_renderer.h"

namespace {

class SkinEffectPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    SkinEffectPrograms_Register();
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
  // A 2 x 2 noise texture of one grey at the noise slot.
  void Noise(float grey) {
    const std::vector<float> rgba = {grey, grey, grey, 1, grey, grey, grey, 1, grey, grey, grey, 1, grey, grey, grey, 1};
    gpu::TextureDesc t{2, 2, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource,
                       0, 0};
    const gpu::SubresourceData init{rgba.data(), 2 * 16, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
    owned.push_back(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, kSkinEffectNoiseSlot, 1, &view);
  }
  void Constants(uint32_t stage, uint32_t slot, const void* data, uint32_t bytes) {
    gpu::BufferDesc bd{bytes, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{data, 0, 0};
    gpu::Resource* b = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &b), gpu::kOk);
    owned.push_back(b);
    ctx->SetConstantBuffers(stage, slot, 1, &b);
  }
  // "PrimitiveConstants": SH rows with only their constant terms, and the
  // albedo modifier.
  void Primitive(float constant, const float albedo[3]) {
    std::vector<float> k(kPrimitiveConstantsBytes / 4, 0.0f);
    k[3] = k[7] = k[11] = constant;
    for (int c = 0; c < 3; ++c) k[16 + c] = albedo[c];
    Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, k.data(), kPrimitiveConstantsBytes);
  }
  // "SkinConstants" with a world matrix that moves by (0, 0, dz).
  void World(float dz) {
    std::vector<uint8_t> k(kSkinConstantsBytes, 0);
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, dz, 1};
    std::memcpy(k.data(), m, sizeof m);
    Constants(gpu::kStageVertex, kSkinConstantsSlot, k.data(), kSkinConstantsBytes);
  }
  bool Run(MeshShaderId id, const gpu::RasterPixel& in, float out[4 * gpu::kRasterTargets]) {
    const gpu::RasterPixelProgram ps = gpu::Raster_PixelProgram(kMeshProgramBase + id);
    EXPECT_NE(ps, nullptr);
    const gpu::RasterEnv env{ctx};
    return ps && ps(env, in, out);
  }

  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  std::vector<gpu::Object*> owned;
};

// A pixel of the lit vertex program: normal up the z axis, object point p.
gpu::RasterPixel Lit(float px, float py, float pz) {
  gpu::RasterPixel p{};
  p.v[2] = 1.0f;
  p.v[3] = px, p.v[4] = py, p.v[5] = pz;
  p.v[6] = 7.0f;
  return p;
}

SkinEffectParams Params(float offsetW, bool noise, bool plane, bool secondary) {
  SkinEffectParams k{};
  k.offset[3] = offsetW;
  k.params[0] = 1.0f;
  k.plane[2] = 1.0f, k.plane[3] = 0.5f;
  k.useNoise = noise;
  k.usePlane = plane;
  k.useSecondary = secondary;
  return k;
}

TEST_F(SkinEffectPrograms, TheDeferredDrawKeepsByTheNoiseEdgeAndThePlaneAndFillsTheBuffers) {
  const float albedo[3] = {0.2f, 0.6f, 0.4f};
  Primitive(0.0f, albedo);
  struct Case {
    const char* what;
    float grey, offsetW, z, dz;
    bool noise, plane, secondary, kept;
  } cases[] = {
      {"solid: the brightest noise kept", 1.0f, -2.0001f, 0, 0, true, false, false, true},
      {"dissolved: the darkest noise dropped", 0.0f, 2.0001f, 0, 0, true, false, false, false},
      {"halfway: darker noise kept", 0.4f, 0.0f, 0, 0, true, false, false, true},
      {"halfway: brighter noise dropped", 0.6f, 0.0f, 0, 0, true, false, false, false},
      {"a secondary look keeps what the noise passed", 0.6f, 0.0f, 0, 0, true, false, true, true},
      {"without the noise the edge is not read", 1.0f, 2.0001f, 0, 0, false, false, false, true},
      {"below the plane's 0.5 dropped", 0.0f, -2.0001f, 0.4f, 0, false, true, false, false},
      {"above it kept", 0.0f, -2.0001f, 0.6f, 0, false, true, false, true},
      {"the world point, not the object point, meets the plane", 0.0f, -2.0001f, 0.4f, 0.2f, false, true, false, true},
  };
  for (const Case& c : cases) {
    Noise(c.grey);
    World(c.dz);
    const SkinEffectParams k = Params(c.offsetW, c.noise, c.plane, c.secondary);
    Constants(gpu::kStagePixel, kSkinEffectParamsSlot, &k, sizeof k);
    float out[4 * gpu::kRasterTargets] = {};
    ASSERT_EQ(Run(kMeshShaderSkinEffectDeferredPs, Lit(0.25f, 0.5f, c.z), out), c.kept) << c.what;
    if (!c.kept) continue;
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_FLOAT_EQ(out[8 + ch], albedo[ch]) << c.what;
      EXPECT_FLOAT_EQ(out[ch], albedo[ch] * kWorldMeshAmbient[ch]) << c.what;
    }
    EXPECT_FLOAT_EQ(out[7], 7.0f) << c.what << ": the view distance";
  }
}

TEST_F(SkinEffectPrograms, TheForwardProgramsLightByTheProbeAndTheSunWithTheMaterialsOpacity) {
  const float albedo[3] = {0.5f, 0.25f, 1.0f};
  Primitive(0.1f, albedo);
  World(0.0f);
  // The sun straight above the normal's tip at 60 degrees: N.L 0.5.
  const float forward[8] = {0.0f, 0.8660254f, 0.5f, 0.3f, 2.0f, 1.0f, 0.0f, 0.0f};
  Constants(gpu::kStagePixel, kSkinForwardParamsSlot, forward, sizeof forward);
  float want[3];
  for (int c = 0; c < 3; ++c) want[c] = albedo[c] * (2.0f * 0.1f + forward[4 + c] * 0.5f);
  // The skinned renderer's: the skin program's white colour, normal in 3-5.
  gpu::RasterPixel skinned{};
  skinned.v[0] = skinned.v[1] = skinned.v[2] = 1.0f;
  skinned.v[5] = 2.0f;  // unnormalised
  float out[4 * gpu::kRasterTargets] = {};
  ASSERT_TRUE(Run(kMeshShaderSkinForwardPs, skinned, out));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], want[c], 1e-5f) << c;
  EXPECT_FLOAT_EQ(out[3], 0.3f);
  // The effect's: the same light where the effect keeps the pixel.
  Noise(0.4f);
  SkinEffectParams k = Params(0.0f, true, false, false);
  Constants(gpu::kStagePixel, kSkinEffectParamsSlot, &k, sizeof k);
  std::memset(out, 0, sizeof out);
  ASSERT_TRUE(Run(kMeshShaderSkinEffectForwardPs, Lit(0, 0, 0), out));
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], want[c], 1e-5f) << c;
  EXPECT_FLOAT_EQ(out[3], 0.3f);
  Noise(0.6f);
  EXPECT_FALSE(Run(kMeshShaderSkinEffectForwardPs, Lit(0, 0, 0), out)) << "dropped as the deferred draw drops it";
}

}  // namespace
