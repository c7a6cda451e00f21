// The water's programs as the software rasteriser runs them, one pixel of
// one vertex (the vertex program's varyings are the pixel's): seen from
// straight above, with no refraction colour, the pixel shows the Fresnel
// part (0.3 x 2) of the reflection cube's face that the view, reflected off
// the surface normal bent by the normal map through the vertex's tangent
// frame, points to (its y negated); the transparency map scales the alpha.
// Beside them the masked items' casters: their texture coordinates moved by
// the texture animation, discarded where the transparency map is clear.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/meshes/world_passes.h"

namespace {

class WaterPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    Water_RegisterPrograms();
    // Frame constants: a view-projection that puts every point 10 m away
    // (clip w 10) and the camera 10 m above the origin (up is -y).
    uint8_t fc[416] = {};  // 408 read, in whole 16-byte rows
    const float ten = 10.0f, above = -10.0f;
    std::memcpy(fc + 128 + 60, &ten, 4);
    std::memcpy(fc + 384 + 4, &above, 4);
    Constants(gpu::kStageVertex, 0, fc, sizeof fc);
    Constants(gpu::kStagePixel, 0, fc, sizeof fc);
    // The scene 10 m behind the water, black.
    const float behind[4] = {0, 0, 0, 20.0f}, black[4] = {0, 0, 0, 1};
    Texture(0, gpu::kFmtR32G32B32A32Float, behind);
    Texture(1, gpu::kFmtR32G32B32A32Float, black);
    // The reflection cube: one colour a face (+x -x +y -y +z -z).
    gpu::TextureDesc t{1, 1, 1, 1, 6, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource,
                       0, gpu::kMiscTextureCube};
    gpu::SubresourceData init[6];
    for (int f = 0; f < 6; ++f) init[f] = {kFaces[f], 16, 16};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, init, &tex), gpu::kOk);
    owned.push_back(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, 2, 1, &view);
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
  void Texture(uint32_t slot, uint32_t format, const float texel[4]) {
    gpu::TextureDesc t{1, 1, 1, 1, 1, format, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource, 0, 0};
    const gpu::SubresourceData init{texel, 16, 0};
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
  // "WaterParams": no scroll (scale 1), the reflection colour white, no
  // refraction colour or fog, volumetric depth 0.5 m, the ripple scale and
  // the normal and transparency maps' flags.
  void Params(float ripple, bool normalMap, bool transparencyMap) {
    uint8_t wp[kWaterParamsBytes] = {};
    auto put = [&](uint32_t at, float f) { std::memcpy(wp + at, &f, 4); };
    put(8, 1.0f), put(24, 1.0f);
    for (uint32_t k = 0; k < 4; ++k) put(48 + 4 * k, 1.0f);
    put(84, 5.0f / 0.5f);
    put(88, ripple);
    const uint32_t on = 1;
    if (normalMap) std::memcpy(wp + 108, &on, 4);
    if (transparencyMap) std::memcpy(wp + 128, &on, 4);
    Constants(gpu::kStageVertex, kWaterParamsSlot, wp, sizeof wp);
    Constants(gpu::kStagePixel, kWaterParamsSlot, wp, sizeof wp);
  }
  // The water's vertex at the origin facing up (-y), its tangent along +x
  // and binormal along +z (w -1), lit white by the constant of texture
  // coordinates 1; the pixel its vertex program makes.
  bool Shade(float out[16]) {
    uint8_t v[72] = {};
    std::memset(v + 12, 255, 4);
    const int16_t normal[4] = {0, -32767, 0, 32767}, tangent[4] = {32767, 0, 0, -32767};
    std::memcpy(v + 16, normal, 8);
    std::memcpy(v + 24, tangent, 8);
    const float uv[4] = {0.25f, 0.25f, 0, 0}, light[4] = {0, 0, 0, 1};
    std::memcpy(v + 40, uv, 16);
    std::memcpy(v + 56, light, 16);
    const gpu::RasterEnv env{ctx};
    gpu::RasterWideVertex vertex{};
    gpu::Raster_VertexProgram(kWaterProgramVs)(env, v, 0, &vertex);
    EXPECT_FLOAT_EQ(vertex.pos[3], 10.0f);
    gpu::RasterWidePixel px{};
    px.x = px.y = 0.5f;
    std::memcpy(px.v, vertex.v, sizeof px.v);
    std::memcpy(px.more, vertex.more, sizeof px.more);
    for (int k = 0; k < 16; ++k) out[k] = -1.0f;
    return gpu::Raster_PixelProgram(kWaterProgramPs)(env, px, out);
  }
  static constexpr float kFaces[6][4] = {{1, 0, 0, 1},       {0, 1, 0, 1},    {0, 0, 1, 1},
                                         {1, 1, 0, 1},       {0, 1, 1, 1},    {1, 0, 1, 1}};
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  std::vector<gpu::Object*> owned;
};

TEST_F(WaterPrograms, TheViewReflectsOffTheRippledNormalIntoItsFaceOfTheCube) {
  // A normal-map texel (green, alpha) of (0.5, 0.75) tilts the normal by
  // tangent-space x 0.5 (towards +x), (0.25, 0.5) by y 0.5 (towards the
  // binormal, +z): the view from above then reflects 60 degrees from
  // straight up, past the diagonal into a side face.
  struct Case {
    const char* what;
    bool map;
    float green, alpha, ripple;
    int face;
  };
  const Case cases[] = {
      {"no normal map: straight up, the cube's +y", false, 0.5f, 0.5f, 1.0f, 2},
      {"tilted towards the tangent: +x", true, 0.5f, 0.75f, 1.0f, 0},
      {"tilted away from the tangent: -x", true, 0.5f, 0.25f, 1.0f, 1},
      {"tilted towards the binormal: +z", true, 0.25f, 0.5f, 1.0f, 4},
      {"tilted away from the binormal: -z", true, 0.75f, 0.5f, 1.0f, 5},
      {"a ripple scale of 0 keeps the vertex normal", true, 0.5f, 0.75f, 0.0f, 2},
  };
  for (const Case& c : cases) {
    const float texel[4] = {0.5f, c.green, 1.0f, c.alpha};
    Texture(3, gpu::kFmtR32G32B32A32Float, texel);
    Params(c.ripple, c.map, false);
    float out[16];
    ASSERT_TRUE(Shade(out)) << c.what;
    // The Fresnel term looking straight down is 0.3, doubled.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], 0.6f * kFaces[c.face][k], 1e-4f) << c.what << " channel " << k;
    EXPECT_FLOAT_EQ(out[3], 1.0f) << c.what << ": opaque 10 m deep";
  }
}

TEST_F(WaterPrograms, TheTransparencyMapScalesTheDepthsAlpha) {
  const float quarter[4] = {1, 1, 1, 0.25f};
  Texture(5, gpu::kFmtR32G32B32A32Float, quarter);
  float out[16];
  Params(1.0f, false, false);
  ASSERT_TRUE(Shade(out));
  EXPECT_FLOAT_EQ(out[3], 1.0f);
  Params(1.0f, false, true);
  ASSERT_TRUE(Shade(out));
  EXPECT_FLOAT_EQ(out[3], 0.25f);
}

TEST_F(WaterPrograms, AlphaTestedCastersDiscardWhereTheTransparencyMapIsClear) {
  WorldMesh_RegisterPrograms();
  const gpu::RasterVertexProgram vs = gpu::Raster_VertexProgram(kWorldMeshAlphaCasterVs);
  const gpu::RasterPixelProgram ps = gpu::Raster_PixelProgram(kWorldMeshAlphaCasterPs);
  ASSERT_NE(vs, nullptr);
  ASSERT_NE(ps, nullptr);
  // The caster's view-projection: identity but x doubled; the texture
  // animation moves u by a quarter.
  float vp[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Constants(gpu::kStageVertex, 11, vp, sizeof vp);
  const float anim[4] = {0.25f, 0.0f, 0.0f, 0.0f};
  Constants(gpu::kStageVertex, 12, anim, sizeof anim);
  uint8_t vertex[72] = {};
  const float p[3] = {1.5f, 2.0f, 3.0f}, uv[2] = {0.125f, 0.5f};
  std::memcpy(vertex, p, 12);
  std::memcpy(vertex + 40, uv, 8);
  gpu::RasterEnv env{ctx};
  gpu::RasterVertex v{};
  vs(env, vertex, 0, &v);
  EXPECT_FLOAT_EQ(v.pos[0], 3.0f);
  EXPECT_FLOAT_EQ(v.pos[1], 2.0f);
  EXPECT_FLOAT_EQ(v.pos[3], 1.0f);
  EXPECT_FLOAT_EQ(v.v[0], 0.375f);
  EXPECT_FLOAT_EQ(v.v[1], 0.5f);
  // A transparency map of four texels: opaque, the threshold, just below
  // it, clear (read by the nearest texel without a sampler).
  const float texels[16] = {1, 1, 1, 1, 1, 1, 1, 0.05f, 1, 1, 1, 0.049f, 1, 1, 1, 0};
  gpu::TextureDesc t{4, 1, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource,
                     0, 0};
  const gpu::SubresourceData init{texels, 64, 0};
  gpu::Resource* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
  owned.push_back(tex);
  gpu::View* view = nullptr;
  ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
  owned.push_back(view);
  ctx->SetShaderResources(gpu::kStagePixel, kWorldMeshCasterAlphaSlot, 1, &view);
  const bool kept[4] = {true, true, false, false};
  for (uint32_t i = 0; i < 4; ++i) {
    gpu::RasterPixel px{};
    px.v[0] = (float(i) + 0.5f) / 4.0f;
    px.v[1] = 0.5f;
    float out[16] = {};
    EXPECT_EQ(ps(env, px, out), kept[i]) << "texel " << i;
    if (kept[i]) {
      EXPECT_EQ(out[0], 1.0f);
    }
  }
}

}  // namespace
