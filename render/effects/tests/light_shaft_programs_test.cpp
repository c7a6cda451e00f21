// The light shafts' programs as the software rasteriser runs them: a cone
// vertex between its rings with its texture coordinates, facing terms and
// diameter; the cone's pixel (two textures, the ring colour, the fade near
// the camera, the silhouette and the soft edge against the scene) in a
// table of cases; the glow's vertex and its pixel fading near the scene.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/effects/glow/glow_shaders.h"
#include "render/effects/glow/light_shaft_renderer.h"

namespace {

class LightShaftPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    LightShaft_RegisterPrograms();
    shaftVs = gpu::Raster_VertexProgram(kGlowShaftVs);
    shaftPs = gpu::Raster_PixelProgram(kGlowShaftPs);
    glowVs = gpu::Raster_VertexProgram(kGlowShaftGlowVs);
    glowPs = gpu::Raster_PixelProgram(kGlowShaftGlowPs);
    ASSERT_TRUE(shaftVs && shaftPs && glowVs && glowPs);
    // The cone: apex at the origin along +z, radius 1 at 0 m and 3 at 4 m.
    k.posOrient[0] = k.posOrient[5] = k.posOrient[10] = k.posOrient[15] = 1.0f;
    const float geometry[4] = {1, 3, 0, 4}, nearColour[4] = {1, 1, 1, 1}, farColour[4] = {0, 0, 0, 1},
                texture[4] = {2, 3, 0.1f, 0.2f};
    std::memcpy(k.coneGeometry, geometry, 16);
    std::memcpy(k.nearColour, nearColour, 16);
    std::memcpy(k.farColour, farColour, 16);
    std::memcpy(k.textureParams, texture, 16);
    Constants(gpu::kStageVertex, kLightShaftConstantsSlot, &k, sizeof k);
    Constants(gpu::kStagePixel, kLightShaftConstantsSlot, &k, sizeof k);
    // The frame: a view-projection that keeps x, y, z with w = z, the eye
    // at (10, 0, 2), and a depth unpack where view depth = 2 / (2 - depth).
    uint8_t fc[416] = {};
    const float viewProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, eye[3] = {10, 0, 2},
                unpack[4] = {0, 0, 2, 2};
    std::memcpy(fc + 128, viewProj, sizeof viewProj);
    std::memcpy(fc + 384, eye, sizeof eye);
    std::memcpy(fc + 400, unpack, sizeof unpack);
    Constants(gpu::kStageVertex, 0, fc, sizeof fc);
    const float a[4] = {0.5f, 1.0f, 0.25f, 0.8f}, b[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    Texture(0, gpu::kFmtR32G32B32A32Float, a);
    Texture(1, gpu::kFmtR32G32B32A32Float, b);
    SceneDepth(12.0f);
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
  // The scene's depth at every pixel, given as its view depth.
  void SceneDepth(float viewDepth) {
    const float depth = 2.0f - 2.0f / viewDepth;
    Texture(kLightShaftDepthSlot, gpu::kFmtR32Float, &depth);
  }
  void Constants(uint32_t stage, uint32_t slot, const void* data, uint32_t bytes) {
    gpu::BufferDesc bd{bytes, gpu::kUsageDefault, gpu::kBindConstantBuffer, 0, 0, 0};
    const gpu::SubresourceData init{data, 0, 0};
    gpu::Resource* buffer = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &buffer), gpu::kOk);
    owned.push_back(buffer);
    ctx->SetConstantBuffers(stage, slot, 1, &buffer);
  }
  // A cone pixel at ring position t, clip w, silhouette term k and facing
  // term e (the diameter as the vertex gives it).
  gpu::RasterPixel ShaftPixel(float t, float clipW, float kTerm, float e) const {
    gpu::RasterPixel p{};
    p.x = p.y = 0.5f;
    p.v[0] = 0.3f, p.v[1] = t, p.v[2] = 0.6f, p.v[3] = t;
    p.v[4] = clipW, p.v[5] = kTerm, p.v[6] = e, p.v[7] = 2.0f * (1.0f + 2.0f * t);
    return p;
  }
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  std::vector<gpu::Object*> owned;
  LightshaftConstants k{};
  gpu::RasterVertexProgram shaftVs = nullptr, glowVs = nullptr;
  gpu::RasterPixelProgram shaftPs = nullptr, glowPs = nullptr;
};

TEST_F(LightShaftPrograms, AConeVertexLiesBetweenItsRingsWithItsTermsAndCoordinates) {
  const struct {
    float x, y, t;
    float pos[4];
    float kTerm, e, diameter;
  } cases[] = {
      // Halfway: radius 2 at 2 m. Facing the eye across the axis: e = 1.
      {1, 0, 0.5f, {2, 0, 2, 2}, 0.2f, 1.0f, 4.0f},
      // The side turned from the eye: e held at 0.
      {-1, 0, 0.5f, {-2, 0, 2, 2}, 0.2f, 0.0f, 4.0f},
      // The near ring, a quarter turn round: e = 0 (the eye lies along x).
      {0, 1, 0.0f, {0, 1, 0, 0}, 0.20744f, 0.0f, 2.0f},
  };
  const gpu::RasterEnv env{ctx};
  for (const auto& c : cases) {
    const float vertex[7] = {c.x, c.y, 0, 0.25f, c.t, 1.0f - c.t, c.t};
    gpu::RasterVertex out{};
    shaftVs(env, reinterpret_cast<const uint8_t*>(vertex), 0, &out);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(out.pos[j], c.pos[j], 1e-5f) << c.t << " " << j;
    EXPECT_NEAR(out.v[0], 0.25f * 2 + 0.1f, 1e-6f);
    EXPECT_NEAR(out.v[1], c.t, 1e-6f);
    EXPECT_NEAR(out.v[2], 0.25f * 3 + 0.2f, 1e-6f);
    EXPECT_NEAR(out.v[4], c.pos[3], 1e-5f);
    EXPECT_NEAR(out.v[5], c.kTerm, 1e-4f) << c.t;
    EXPECT_NEAR(out.v[6], c.e, 1e-5f) << c.x << " " << c.y;
    EXPECT_NEAR(out.v[7], c.diameter, 1e-5f);
  }
  // Turned to run down +y (the orientation's third column), seen from the
  // side: the vertex at (2, 2, 0), the eye 2 m above it and 8 m off.
  LightshaftConstants turned = k;
  const float rows[12] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0};
  std::memcpy(turned.posOrient, rows, sizeof rows);
  Constants(gpu::kStageVertex, kLightShaftConstantsSlot, &turned, sizeof turned);
  {
    const float vertex[7] = {1, 0, 0, 0.25f, 0.5f, 0.5f, 0.5f};
    gpu::RasterVertex out{};
    shaftVs(env, reinterpret_cast<const uint8_t*>(vertex), 0, &out);
    const float pos[4] = {2, 2, 0, 0};
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(out.pos[j], pos[j], 1e-5f) << j;
    EXPECT_NEAR(out.v[5], 0.21309f, 1e-4f);  // |-2 / sqrt(72)|^3 + 0.2
    EXPECT_NEAR(out.v[6], 0.97014f, 1e-4f);  // 8 / sqrt(68)
  }
  Constants(gpu::kStageVertex, kLightShaftConstantsSlot, &k, sizeof k);
  // Looking nearly down the axis from beyond the far end: k = 0.9939^3 + 0.2.
  uint8_t fc[416] = {};
  const float viewProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}, eye[3] = {0, 0, 20};
  std::memcpy(fc + 128, viewProj, sizeof viewProj);
  std::memcpy(fc + 384, eye, sizeof eye);
  Constants(gpu::kStageVertex, 0, fc, sizeof fc);
  const float vertex[7] = {1, 0, 0, 0, 0.5f, 0.5f, 0.5f};
  gpu::RasterVertex out{};
  shaftVs(env, reinterpret_cast<const uint8_t*>(vertex), 0, &out);
  EXPECT_NEAR(out.v[5], 1.18175f, 1e-4f);
}

TEST_F(LightShaftPrograms, AConePixelIsTexturedColouredAndFadedAtItsEdges) {
  // Textures: (0.5, 1, 0.25, 0.8) x (1, 0.5, 1, 1); the colour runs from
  // white at the near ring to black (alpha 1) at the far one; 2 x beyond
  // 4.5 units from the camera. Scene at view depth 12.
  const struct {
    float t, clipW, kTerm, e;
    bool drawn;
    float rgb[3], alpha;
  } cases[] = {
      // Facing the eye, 2 before the scene over a diameter of 2: soft 1;
      // (1 - 0.2)^2 = 0.64 of alpha 0.8 x 2.
      {0, 10, 0.2f, 1.0f, true, {1.0f, 1.0f, 0.5f}, 1.6f * 0.64f},
      // Halfway along: half the colour, diameter 4, soft 0.5.
      {0.5f, 10, 0.2f, 1.0f, true, {0.5f, 0.5f, 0.25f}, 1.6f * 0.64f * 0.5f},
      // Nearer the silhouette: e = 0.8 gives (0.6 - 0.2)^2 = 0.16, soft 1.
      {0, 10, 0.2f, 0.8f, true, {1.0f, 1.0f, 0.5f}, 1.6f * 0.16f},
      // 3.5 units from the camera: 2 x 0.75 of the colour.
      {0, 3.5f, 0.2f, 1.0f, true, {0.75f, 0.75f, 0.375f}, 1.2f * 0.64f},
      {0, 10, 0.2f, 0.6f, false, {}, 0},   // at the silhouette
      {0, 10, 1.2f, 1.0f, false, {}, 0},   // seen along its axis
      {0, 0.4f, 0.2f, 1.0f, false, {}, 0},  // at the camera
      {0, 13, 0.2f, 1.0f, false, {}, 0},   // behind the scene's surface
  };
  const gpu::RasterEnv env{ctx};
  for (const auto& c : cases) {
    float out[16];
    ASSERT_EQ(shaftPs(env, ShaftPixel(c.t, c.clipW, c.kTerm, c.e), out), c.drawn) << c.t << " " << c.clipW;
    if (!c.drawn) continue;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(out[j], c.rgb[j], 1e-5f) << c.t << " " << c.clipW << " " << j;
    EXPECT_NEAR(out[3], c.alpha, 1e-5f) << c.t << " " << c.clipW;
  }
}

TEST_F(LightShaftPrograms, TheGlowSpriteDoublesItsColourAndFadesNearTheScene) {
  k.posOrient[12] = 1.0f;  // moved 1 m along x
  Constants(gpu::kStageVertex, kLightShaftConstantsSlot, &k, sizeof k);
  const LightShaftGlowVertex v{{0.5f, -0.5f, 6.0f}, {0.25f, 0.5f, 1.0f, 0.5f}, {1.0f, 0.0f, 2.0f, 0.0f}};
  gpu::RasterVertex out{};
  const gpu::RasterEnv env{ctx};
  glowVs(env, reinterpret_cast<const uint8_t*>(&v), 0, &out);
  const float pos[4] = {1.5f, -0.5f, 6.0f, 6.0f}, varyings[8] = {1, 0, 2, 6, 0.5f, 1, 2, 1};
  for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(out.pos[j], pos[j]) << j;
  for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(out.v[j], varyings[j]) << j;
  // The pixel: texture 0 (alpha 0.8) x colour; alpha x min(|12 - clip w| / length, 1).
  const struct {
    float length, clipW, alpha;
  } cases[] = {{2, 6, 0.8f * 0.5f}, {2, 11, 0.8f * 0.25f}, {2, 13, 0.8f * 0.25f}, {0, 12, 0.8f * 0.5f}};
  for (const auto& c : cases) {
    gpu::RasterPixel p{};
    p.x = p.y = 0.5f;
    p.v[2] = c.length, p.v[3] = c.clipW;
    p.v[4] = 2.0f, p.v[5] = 1.0f, p.v[6] = 0.5f, p.v[7] = 0.5f;
    float o[16];
    ASSERT_TRUE(glowPs(env, p, o)) << c.clipW;
    EXPECT_NEAR(o[0], 1.0f, 1e-6f);
    EXPECT_NEAR(o[3], c.alpha, 1e-5f) << c.length << " " << c.clipW;
  }
  // At the scene's surface the glow is gone.
  gpu::RasterPixel p{};
  p.v[2] = 2, p.v[3] = 12, p.v[7] = 1;
  float o[16];
  EXPECT_FALSE(glowPs(env, p, o));
}

}  // namespace
