// The rasteriser's skin-effect and skinned forward programs on one pixel: the
// deferred program keeps or drops a pixel by the noise edge and the cut
// plane (a secondary look keeps it), and fills the geometry buffers with the
// material's albedo modifier; the forward programs light the albedo by the
// probe's SH rows and the sun with the material's opacity, the effect's one
// after the same effect part; the refraction programs read the scene copy
// at the pixel, rippled or frosted by the distortion type, and the noisy
// one lays the transition colour's band over it on both sides of the edge.
#include <gtest/gtest.h>

#include <cmath>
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
  // An 8 x 8 scene copy at slot 2, read by a point sampler that wraps at
  // slot 4, and frame constants of an 8 x 8 screen: texel (x, y) is
  // (x / 8, y / 8, 0.5), or, with bright set, black but for (2, 3).
  void Scene(bool bright) {
    std::vector<float> rgba(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        float* t = &rgba[size_t(4 * (8 * y + x))];
        const bool lit = x == 2 && y == 3;
        t[0] = bright ? (lit ? 1.0f : 0.0f) : float(x) / 8.0f;
        t[1] = bright ? (lit ? 1.0f : 0.0f) : float(y) / 8.0f;
        t[2] = bright ? (lit ? 1.0f : 0.0f) : 0.5f;
        t[3] = 1.0f;
      }
    gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource,
                       0, 0};
    const gpu::SubresourceData init{rgba.data(), 8 * 16, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
    owned.push_back(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, kSkinEffectSceneCopySlot, 1, &view);
    gpu::SamplerDesc sd{0, 1, 1, 1, 0.0f, 1, 0, {0, 0, 0, 0}, 0.0f, 1000.0f};
    gpu::State* point = nullptr;
    ASSERT_EQ(dev->CreateSamplerState(sd, &point), gpu::kOk);
    owned.push_back(point);
    ctx->SetSamplers(gpu::kStagePixel, kSkinEffectSceneSampler, 1, &point);
    std::vector<float> frame(416 / 4, 0.0f);
    frame[100] = frame[101] = 0.125f;
    Constants(gpu::kStagePixel, 0, frame.data(), 416);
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

// A pixel of the refraction vertex program at (2.5, 3.5): normal n and the
// point at the origin, the camera in object space at (0, 0, 5).
gpu::RasterPixel Refracting(float nx, float nz) {
  gpu::RasterPixel p{};
  p.x = 2.5f, p.y = 3.5f;
  p.v[0] = nx, p.v[2] = nz;
  return p;
}

SkinEffectParams Refraction(int32_t distortion, float time) {
  SkinEffectParams k = Params(0.0f, false, false, false);
  k.objectSpaceCamera[2] = 5.0f;
  k.objectSpaceCamera[3] = 1.0f;
  k.distortionType = distortion;
  k.currentTime = time;
  k.transitionColour[0] = 2.0f, k.transitionColour[1] = 1.0f, k.transitionColour[2] = 0.5f;
  k.transitionColour[3] = 0.75f;
  return k;
}

TEST_F(SkinEffectPrograms, TheRefractionReadsTheSceneCopyAtThePixelOrMovedByItsDistortion) {
  World(0.0f);
  const float pi = 3.14159265f;
  // The ripple's phase 10 N.U + 8 t with N.U = 1: t for 4 pi (no move, no
  // glint), 4.5 pi (moved 15000 / 8 pixels both ways: 1875, three texels
  // past a whole number of turns in x and y) and 5 pi (the full glint).
  auto at = [pi](float turns) { return (turns * pi - 10.0f) / 8.0f; };
  struct Case {
    const char* what;
    bool bright;
    int32_t distortion;
    float time, nx, nz;
    float want[3];
  } cases[] = {
      {"no distortion: the scene at the pixel", false, 0, 0.0f, 0, 1, {0.25f, 0.375f, 0.5f}},
      {"an unknown type reads it plain", false, 7, 0.0f, 0, 1, {0.25f, 0.375f, 0.5f}},
      {"ripple at rest: dimmed and tinted", false, 1, at(4.0f), 0, 1,
       {0.95f * 0.25f + 0.04f, 0.95f * 0.375f + 0.08f, 0.95f * 0.5f + 0.16f}},
      {"ripple at its crest: the texel three along each way", false, 1, at(4.5f), 0, 1,
       {0.95f * 0.625f + 0.04f, 0.95f * 0.75f + 0.08f, 0.95f * 0.5f + 0.16f}},
      {"ripple in its trough: the glint added", false, 1, at(5.0f), 0, 1,
       {0.95f * 0.25f + 0.54f, 0.95f * 0.375f + 0.58f, 0.95f * 0.5f + 0.66f}},
      {"frosted, facing the camera: the middle weight of a lone texel", true, 2, 0.0f, 0, 1,
       {0.106f, 0.106f, 0.106f}},
      {"frosted, edge on: the rim of the transition colour", true, 2, 0.0f, 1, 0,
       {0.106f + 0.8f, 0.106f + 0.4f, 0.106f + 0.2f}},
  };
  for (const Case& c : cases) {
    Scene(c.bright);
    const SkinEffectParams k = Refraction(c.distortion, c.time);
    Constants(gpu::kStagePixel, kSkinEffectParamsSlot, &k, sizeof k);
    float out[4 * gpu::kRasterTargets] = {};
    ASSERT_TRUE(Run(kMeshShaderSkinEffectRefractionPs, Refracting(c.nx, c.nz), out)) << c.what;
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(out[ch], c.want[ch], 1e-4f) << c.what << " channel " << ch;
    EXPECT_FLOAT_EQ(out[3], 0.75f) << c.what << ": the transition colour's alpha";
  }
}

TEST_F(SkinEffectPrograms, TheNoisyRefractionBandsTheEdgeOnBothSidesAndShowsTheSceneBeyondTheCut) {
  Scene(false);
  const float scene[3] = {0.25f, 0.375f, 0.5f}, band[3] = {2.0f, 1.0f, 0.5f};
  // A band half a unit wide; the noise grey g gives the edge
  // e = 2 (0.999 g) + offset.w - 1 with offset.w 0.
  struct Case {
    const char* what;
    bool noise, plane, secondary;
    float grey, z, dz;
    float fade, alpha;  // the band's share of the colour, the alpha
    bool blank;
  } cases[] = {
      {"kept side near the edge: faint band", true, false, false, 0.375375f, 0, 0, 1.0f / 32.0f, 0.75f / 32.0f, false},
      {"kept side far inside: nothing", true, false, false, 0.0f, 0, 0, 0.0f, 0.0f, false},
      {"taken side near the edge: the band over the scene, opaque", true, false, false, 0.625625f, 0, 0,
       1.0f / 32.0f, 0.75f, false},
      {"taken side far out: the scene alone", true, false, false, 1.0f, 0, 0, 0.0f, 0.75f, false},
      {"the secondary look draws nothing here", true, false, true, 1.0f, 0, 0, 0, 0, true},
      {"neither noise nor plane draws nothing", false, false, false, 1.0f, 0, 0, 0, 0, true},
      {"kept side of the plane near it: faint band", false, true, false, 0, 0.75f, 0, 1.0f / 32.0f, 0.75f / 32.0f,
       false},
      {"cut away: the scene, opaque", false, true, false, 0, 0.25f, 0, 0.0f, 1.0f, false},
      {"the world point meets the plane", false, true, false, 0, 0.25f, 0.5f, 1.0f / 32.0f, 0.75f / 32.0f, false},
  };
  for (const Case& c : cases) {
    Noise(c.grey);
    World(c.dz);
    SkinEffectParams k = Refraction(0, 0.0f);
    k.useNoise = c.noise, k.usePlane = c.plane, k.useSecondary = c.secondary;
    k.params[1] = 2.0f;
    Constants(gpu::kStagePixel, kSkinEffectParamsSlot, &k, sizeof k);
    gpu::RasterPixel in = Refracting(0, 1);
    in.v[5] = c.z;
    float out[4 * gpu::kRasterTargets] = {};
    ASSERT_TRUE(Run(kMeshShaderSkinEffectNoisyRefractionPs, in, out)) << c.what;
    for (int ch = 0; ch < 3; ++ch) {
      const float want = c.blank ? 0.0f : scene[ch] + c.fade * (band[ch] - scene[ch]);
      EXPECT_NEAR(out[ch], want, 1e-4f) << c.what << " channel " << ch;
    }
    EXPECT_NEAR(out[3], c.alpha, 1e-5f) << c.what << ": alpha";
  }
}

}  // namespace
