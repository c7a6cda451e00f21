// Two pairs of the scene's programs as the software rasteriser runs them,
// one vertex and one pixel at a time (the vertex program's varyings are the
// pixel's): the skinned models' alpha-tested casters, their texture
// coordinates moved by the material's texture animation and discarded where
// the transparency map is clear; and the decals on a scenery instance, the
// mesh placed by the instance's record into the decal's box, cut to the box
// and to faces turned towards the decal, its texels taken from the atlas
// rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/meshes/instancing.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/skin_renderer.h"

namespace {

uint16_t Half(float f) {
  // Small exact values only: sign, exponent and the top mantissa bits.
  uint32_t b;
  std::memcpy(&b, &f, 4);
  if ((b & 0x7FFFFFFFu) == 0) return uint16_t(b >> 16);
  return uint16_t((b >> 16 & 0x8000u) | (((b >> 23 & 255) - 112) << 10) | (b >> 13 & 1023));
}

uint32_t PackedNormal(const float n[3]) {
  uint32_t packed = 0;
  for (int c = 0; c < 3; ++c) packed |= uint32_t((n[c] * 0.5f + 0.5f) * 1023.0f + 0.5f) << (10 * c);
  return packed;
}

class CasterDecalPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    SkinPrograms_Register();
    Instancing_RegisterPrograms();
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
  // A row of texels (RGBA floats) at pixel slot `slot`.
  void Texture(uint32_t slot, const std::vector<float>& texels) {
    const uint32_t width = uint32_t(texels.size() / 4);
    gpu::TextureDesc t{width, 1, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault,
                       gpu::kBindShaderResource, 0, 0};
    const gpu::SubresourceData init{texels.data(), width * 16, 0};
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
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  std::vector<gpu::Object*> owned;
};

TEST_F(CasterDecalPrograms, SkinnedAlphaTestedCastersDiscardWhereTheTransparencyMapIsClear) {
  const gpu::RasterVertexProgram vs = gpu::Raster_VertexProgram(kMeshProgramBase + kMeshShaderAlphaShadowVs);
  const gpu::RasterPixelProgram ps = gpu::Raster_PixelProgram(kMeshProgramBase + kMeshShaderAlphaShadowPs);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  // One identity bone; the caster's view-projection doubles x; the texture
  // animation moves u by a quarter.
  SkinConstants k{};
  k.world[0] = k.world[5] = k.world[10] = k.world[15] = 1.0f;
  k.worldViewProj[0] = 2.0f, k.worldViewProj[5] = k.worldViewProj[10] = k.worldViewProj[15] = 1.0f;
  k.bones[0][0] = k.bones[0][5] = 1.0f;
  Constants(gpu::kStageVertex, kSkinConstantsSlot, &k, sizeof k);
  const float anim[4] = {0.25f, 0.0f, 0.0f, 0.0f};
  Constants(gpu::kStageVertex, kSkinTexAnimConstantsSlot, anim, sizeof anim);
  uint8_t vertex[36] = {};
  const uint16_t h[6] = {Half(1.5f), Half(2.0f), Half(3.0f), 0};
  std::memcpy(vertex, h, 8);
  const uint16_t uv[2] = {Half(0.125f), Half(0.5f)};
  std::memcpy(vertex + 20, uv, 4);
  vertex[28] = 255;
  gpu::RasterEnv env{ctx};
  gpu::RasterVertex v{};
  vs(env, vertex, 0, &v);
  EXPECT_FLOAT_EQ(v.pos[0], 3.0f);
  EXPECT_FLOAT_EQ(v.pos[1], 2.0f);
  EXPECT_FLOAT_EQ(v.pos[2], 3.0f);
  EXPECT_FLOAT_EQ(v.pos[3], 1.0f);
  EXPECT_FLOAT_EQ(v.v[0], 0.375f);
  EXPECT_FLOAT_EQ(v.v[1], 0.5f);
  // A transparency map of four texels: opaque, the threshold, just below
  // it, clear (read by the nearest texel without a sampler).
  Texture(kSkinAlphaTextureSlot, {1, 1, 1, 1, 1, 1, 1, 0.05f, 1, 1, 1, 0.049f, 1, 1, 1, 0});
  const bool kept[4] = {true, true, false, false};
  for (uint32_t i = 0; i < 4; ++i) {
    gpu::RasterPixel px{};
    px.v[0] = (float(i) + 0.5f) / 4.0f;
    px.v[1] = 0.5f;
    float out[4 * gpu::kRasterTargets] = {};
    EXPECT_EQ(ps(env, px, out), kept[i]) << "texel " << i;
    if (kept[i]) {
      EXPECT_EQ(out[0], 1.0f) << "texel " << i;
    }
  }
}

// The decal: centred on the instance's origin (10, 0, 0) lying on the floor,
// its normal up (-y) with alpha 0.5, U along x and V along z over a unit
// square, 1 m deep either way (w = 1 / 2).
class InstanceDecalPrograms : public CasterDecalPrograms {
 protected:
  void SetUp() override {
    CasterDecalPrograms::SetUp();
    const float single[16] = {10, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    Constants(gpu::kStageVertex, kInstancingSingleSlot, single, sizeof single);
    float pass[20] = {};
    pass[0] = pass[5] = pass[10] = pass[15] = 1.0f;  // the view-projection
    Constants(gpu::kStageVertex, kInstancingParamsSlot, pass, sizeof pass);
    const float decal[16] = {10, 0, 0, 0, 0, -1, 0, 0.5f, 1, 0, 0, 0, 0, 0, 1, 0.5f};
    Constants(gpu::kStageVertex, kInstancingPerDecalSlot, decal, sizeof decal);
  }
  // "InstanceDecalPSParams": the atlas's scale and offset, blending into the
  // albedo or not.
  void PixelParams(const float rect[4], bool blendIntoAlbedo) {
    uint8_t p[80] = {};
    std::memcpy(p, rect, 16);
    const uint32_t on = blendIntoAlbedo ? 1u : 0u;
    std::memcpy(p + 64, &on, 4);
    Constants(gpu::kStagePixel, kInstancingDecalPsSlot, p, sizeof p);
  }
  // The mesh vertex p (format 1: position halves, texture coordinates,
  // packed normal up) through the decal's vertex program.
  gpu::RasterWideVertex Place(const float p[3]) {
    uint8_t vertex[16] = {};
    const uint16_t h[4] = {Half(p[0]), Half(p[1]), Half(p[2]), 0};
    std::memcpy(vertex, h, 8);
    const float up[3] = {0, -1, 0};
    const uint32_t n = PackedNormal(up);
    std::memcpy(vertex + 12, &n, 4);
    gpu::RasterEnv env{ctx};
    gpu::RasterWideVertex v{};
    gpu::Raster_VertexProgram(kInstancingDecalProgram)(env, vertex, 0, &v);
    return v;
  }
  bool Shade(float u, float v, float w, float facing, float out[]) {
    gpu::RasterWidePixel px{};
    px.v[0] = u, px.v[1] = v, px.v[2] = w;
    px.v[4] = -1.0f;  // the normal, up
    px.v[6] = 7.0f;   // the view depth
    px.v[7] = facing;
    px.more[0] = 0.5f;
    gpu::RasterEnv env{ctx};
    return gpu::Raster_PixelProgram(kInstancingDecalPsProgram)(env, px, out);
  }
};

TEST_F(InstanceDecalPrograms, TheVertexLandsInTheDecalsBoxSlidAlongTheSurface) {
  ASSERT_NE(gpu::Raster_VertexProgram(kInstancingDecalProgram), nullptr);
  const float onFloor[3] = {0.25f, 0.0f, 0.125f};
  gpu::RasterWideVertex a = Place(onFloor);
  EXPECT_FLOAT_EQ(a.pos[0], 10.25f);
  EXPECT_FLOAT_EQ(a.pos[2], 0.125f);
  EXPECT_FLOAT_EQ(a.pos[3], 1.0f);
  EXPECT_FLOAT_EQ(a.v[0], 0.75f);
  EXPECT_FLOAT_EQ(a.v[1], 0.625f);
  EXPECT_FLOAT_EQ(a.v[2], 0.5f);
  EXPECT_NEAR(a.v[7], 1.0f, 1e-5f);  // turned towards the decal
  EXPECT_FLOAT_EQ(a.more[0], 0.5f);  // the decal's alpha
  // Half a metre above the centre: slid back along the surface normal onto
  // the centre, its height in w (within the packed normal's tilt).
  const float above[3] = {0.0f, -0.5f, 0.0f};
  gpu::RasterWideVertex b = Place(above);
  EXPECT_NEAR(b.v[0], 0.5f, 2e-3f);
  EXPECT_NEAR(b.v[1], 0.5f, 2e-3f);
  EXPECT_NEAR(b.v[2], 0.75f, 2e-3f);
}

TEST_F(InstanceDecalPrograms, PixelsOutsideTheBoxOrTurnedAwayOrClearAreDiscarded) {
  // A two-texel atlas: its left half clear, its right half a brown opaque
  // mark; the rectangle (scale 0.5, offset 0.5) picks the right half.
  Texture(4, {1, 1, 1, 0, 0.5f, 0.25f, 0.125f, 1});
  const float right[4] = {0.5f, 1.0f, 0.5f, 0.0f}, left[4] = {0.5f, 1.0f, 0.0f, 0.0f};
  struct Case {
    const char* what;
    float u, v, w, facing;
    const float* rect;
    bool kept;
  } cases[] = {
      {"inside the box", 0.5f, 0.5f, 0.5f, 1.0f, right, true},
      {"on the box's edges", 0.5f, 1.0f, 0.0f, 0.0f, right, true},
      {"past u", 1.01f, 0.5f, 0.5f, 1.0f, right, false},
      {"below v", 0.5f, -0.01f, 0.5f, 1.0f, right, false},
      {"too deep", 0.5f, 0.5f, 1.2f, 1.0f, right, false},
      {"a face turned away", 0.5f, 0.5f, 0.5f, -0.1f, right, false},
      {"the atlas's clear texel", 0.5f, 0.5f, 0.5f, 1.0f, left, false},
  };
  for (const Case& c : cases) {
    PixelParams(c.rect, false);
    float out[4 * gpu::kRasterTargets] = {};
    EXPECT_EQ(Shade(c.u, c.v, c.w, c.facing, out), c.kept) << c.what;
  }
  float out[4 * gpu::kRasterTargets] = {};
  PixelParams(right, false);
  ASSERT_TRUE(Shade(0.5f, 0.5f, 0.5f, 1.0f, out));
  EXPECT_FLOAT_EQ(out[3], 0.5f) << "the texel's alpha times the decal's";
  EXPECT_FLOAT_EQ(out[8], 0.5f);
  EXPECT_FLOAT_EQ(out[9], 0.25f);
  EXPECT_FLOAT_EQ(out[10], 0.125f);
  EXPECT_FLOAT_EQ(out[7], 7.0f) << "the view depth";
  PixelParams(right, true);
  ASSERT_TRUE(Shade(0.5f, 0.5f, 0.5f, 1.0f, out));
  EXPECT_FLOAT_EQ(out[7], 0.5f) << "blended into the albedo: the alpha in place of the depth";
  EXPECT_FLOAT_EQ(out[11], 0.5f) << "blended into the albedo: the alpha in place of the row";
}

}  // namespace
