// The light programs as the software rasteriser runs them, one pixel at a
// time over one-texel geometry buffers. The sun's one-cascade program: the
// world position from the scene depth, the response through a Lambert
// material row, the cascade comparison and its strength, a point outside
// the cascade, and the far plane's pixels left alone. The point-light
// program: the position from the normal buffer's view distance, the
// attenuation, the spot cone, the discard, the colour clamp and the cube
// atlas shadow (one comparison, and the filtered shaders' soft shadow over
// their face); the volume vertex programs place the sphere, the cone and
// the custom box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_programs.h"
#include "render/scene/lighting/light_shading.h"
#include "render/scene/lighting/projectors.h"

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
    return RunBoth(kLightProgramSunOneCascadePs, env, px, out);
  }

  // Runs program `number` on the pixel, and its row form (where it has one)
  // on a row of that pixel alone, which must keep or discard it alike and
  // give the same bits.
  bool RunBoth(uint8_t number, const gpu::RasterEnv& env, const gpu::RasterPixel& px, float out[16]) {
    float row[16];
    std::memcpy(row, out, sizeof row);
    const bool drawn = gpu::Raster_PixelProgram(number)(env, px, out);
    if (const gpu::RasterRowProgram form = gpu::Raster_RowProgram(number)) {
      bool keep = true;
      form(env, &px, 1, row, &keep);
      EXPECT_EQ(keep, drawn) << "the row form of program " << int(number);
      if (keep && drawn) {
        EXPECT_EQ(std::memcmp(row, out, sizeof row), 0) << "the row form of program " << int(number);
      }
    }
    return drawn;
  }

  // A materials row with a specular response (colourise, power and rim
  // set) over the Lambert graph, so that every term of the response shows.
  void SpecularMaterials() {
    std::vector<float> row(256 * 4, 0.0f);
    for (uint32_t x = 0; x < 252; ++x) {
      const float c = (float(x) - 125.5f) / 125.5f;
      for (uint32_t k = 0; k < 4; ++k) row[x * 4 + k] = c > 0.0f ? 0.5f * c : 0.0f;
    }
    row[254 * 4 + 3] = 0.3f;                           // colourise
    row[255 * 4 + 0] = 0.02f, row[255 * 4 + 3] = 0.4f;  // power term, rim intensity
    Texture(0, 256, gpu::kFmtR32G32B32A32Float, row.data());
  }
  // An R32 float map of width x 1 at pixel slot `slot` whose whole clear to
  // `value` still waits (the rasteriser on while it clears).
  void WaitingMap(uint32_t slot, uint32_t width, float value) {
    gpu::TextureDesc t{width, 1, 1, 1, 1, gpu::kFmtR32Float, 1, 0, gpu::kUsageDefault,
                       gpu::kBindRenderTarget | gpu::kBindShaderResource, 0, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &tex), gpu::kOk);
    owned.push_back(tex);
    gpu::View* target = nullptr;
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateTargetView(tex, nullptr, &target), gpu::kOk);
    owned.push_back(target);
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    const bool was = gpu::Raster_On();
    gpu::Raster_Enable(true);
    const float colour[4] = {value, 0, 0, 0};
    ctx->ClearRenderTarget(target, colour);
    gpu::Raster_Enable(was);
    ctx->SetShaderResources(gpu::kStagePixel, slot, 1, &view);
  }
  // Row program `number` over the row px[0 .. count) against its pixel
  // program pixel by pixel: the same pixels kept, with the same bits;
  // answers the number drawn.
  uint32_t RowAgainstPixels(uint8_t number, const gpu::RasterEnv& env, const gpu::RasterPixel* px, uint32_t count) {
    constexpr uint32_t kStride = 4 * gpu::kRasterTargets;
    const gpu::RasterRowProgram row = gpu::Raster_RowProgram(number);
    EXPECT_NE(row, nullptr) << int(number);
    if (!row) return 0;
    std::vector<float> byRow(count * kStride, 0.0f), byPixel(count * kStride, 0.0f);
    bool keep[gpu::kRasterRowMax];
    for (bool& k : keep) k = true;
    row(env, px, count, byRow.data(), keep);
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const bool shaded = gpu::Raster_PixelProgram(number)(env, px[i], byPixel.data() + i * kStride);
      EXPECT_EQ(keep[i], shaded) << "program " << int(number) << ", pixel " << i;
      if (!shaded || !keep[i]) continue;
      ++drawn;
      EXPECT_EQ(std::memcmp(byRow.data() + i * kStride, byPixel.data() + i * kStride, 4 * sizeof(float)), 0)
          << "program " << int(number) << ", pixel " << i;
    }
    return drawn;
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

// ---- the point lights

TEST_F(SunProgram, TheBlendedCascadesRowFormGivesItsPixelsBits) {
  // The cascade pair over one map each; points inside the first cascade,
  // in its blend band and outside both.
  const float normal[4] = {0, 0, 0, 1.3f}, albedo[4] = {0.5f, 0.5f, 0.5f, 0.5f}, depth = 0.25f;
  Texture(28, 1, gpu::kFmtR32Float, &depth);
  Texture(24, 1, gpu::kFmtR32G32B32A32Float, normal);
  Texture(25, 1, gpu::kFmtR32G32B32A32Float, albedo);
  const float near = 0.1f, far = 0.9f;
  Texture(26, 1, gpu::kFmtR32Float, &near);
  Texture(27, 1, gpu::kFmtR32Float, &far);
  for (const float offset : {0.0f, 0.45f, 0.9f, 3.0f}) {
    SunlightParams sp{};
    sp.lightDir[2] = -1.0f;
    sp.lightColour[0] = 2.0f, sp.lightColour[1] = 1.0f, sp.lightColour[2] = 0.5f, sp.lightColour[3] = 1.1655f;
    sp.cameraTanHalfFov[0] = sp.cameraTanHalfFov[1] = 1.0f;
    sp.twoOverScreenDims[0] = sp.twoOverScreenDims[1] = 2.0f;
    sp.csmStrength = 0.8f;
    sp.csmSize = 1.0f;
    sp.csmBlurKernel[0][0] = 0.5f, sp.csmBlurKernel[1][1] = 0.5f, sp.csmBlurKernel[2][0] = -0.5f;
    Constants(gpu::kStagePixel, 4, &sp, sizeof sp);
    SunlightCascadeParamsPS cp{};
    for (int c = 0; c < 2; ++c) {
      cp.shadowViewProj[c][0] = c ? 0.5f : 1.0f, cp.shadowViewProj[c][5] = 1.0f, cp.shadowViewProj[c][10] = 0.5f;
      cp.shadowViewProj[c][15] = 1.0f, cp.shadowViewProj[c][12] = offset * (c ? 0.5f : 1.0f);
    }
    cp.csmBlurKernelWeights[0] = 0.6f, cp.csmBlurKernelWeights[1] = 0.4f;
    cp.blendArea = 0.2f;
    Constants(gpu::kStagePixel, 5, &cp, sizeof cp);
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    px.x = px.y = 0.5f;
    float out[16] = {};
    EXPECT_TRUE(RunBoth(kLightProgramSunBlendedPs, env, px, out)) << offset;
  }
}

TEST_F(SunProgram, RowFormsGiveEachPixelOfAMixedRowItsBits) {
  // A row of eight pixels over 8 x 1 buffers: normals turned every way (so
  // each pixel's NdotL reads another texel of the graph), two pixels on
  // the far plane that both forms leave, and a map that shadows some.
  constexpr uint32_t kWidth = 8;
  float depth[kWidth], normal[4 * kWidth], albedo[4 * kWidth], map[kWidth];
  for (uint32_t i = 0; i < kWidth; ++i) {
    depth[i] = i == 2 || i == 5 ? 1.0f : 0.2f + 0.07f * float(i);
    const float e[4] = {0.1f * float(i) - 0.35f, 0.3f - 0.08f * float(i), 0.25f * float(i % 3), 1.0f};
    std::memcpy(normal + 4 * i, e, sizeof e);
    for (uint32_t k = 0; k < 4; ++k) albedo[4 * i + k] = k == 3 ? 0.5f : 0.2f + 0.1f * float((i + k) % 5);
    map[i] = i % 3 == 0 ? 0.05f : 0.9f;
  }
  Texture(28, kWidth, gpu::kFmtR32Float, depth);
  Texture(24, kWidth, gpu::kFmtR32G32B32A32Float, normal);
  Texture(25, kWidth, gpu::kFmtR32G32B32A32Float, albedo);
  Texture(26, kWidth, gpu::kFmtR32Float, map);
  Texture(27, kWidth, gpu::kFmtR32Float, map);
  SpecularMaterials();
  SunlightParams sp{};
  const float dir[3] = {0.3f, -0.4f, -0.866f};
  std::memcpy(sp.lightDir, dir, sizeof dir);
  sp.lightColour[0] = 2.0f, sp.lightColour[1] = 1.0f, sp.lightColour[2] = 0.5f, sp.lightColour[3] = 1.1655f;
  sp.cameraTanHalfFov[0] = sp.cameraTanHalfFov[1] = 1.0f;
  sp.twoOverScreenDims[0] = 2.0f / float(kWidth), sp.twoOverScreenDims[1] = 2.0f;
  sp.csmStrength = 0.8f;
  sp.csmSize = float(kWidth);
  sp.csmBlurKernel[0][0] = 0.5f, sp.csmBlurKernel[1][1] = 0.5f, sp.csmBlurKernel[2][0] = -0.5f;
  Constants(gpu::kStagePixel, 4, &sp, sizeof sp);
  SunlightCascadeParamsPS cp{};
  for (int c = 0; c < 2; ++c) {
    cp.shadowViewProj[c][0] = 0.5f, cp.shadowViewProj[c][5] = 1.0f, cp.shadowViewProj[c][10] = 0.5f;
    cp.shadowViewProj[c][15] = 1.0f, cp.shadowViewProj[c][12] = 0.5f;
  }
  cp.csmBlurKernelWeights[0] = 0.6f, cp.csmBlurKernelWeights[1] = 0.4f;
  cp.blendArea = 0.2f;
  Constants(gpu::kStagePixel, 5, &cp, sizeof cp);
  const gpu::RasterEnv env{ctx};
  gpu::RasterPixel px[kWidth] = {};
  for (uint32_t i = 0; i < kWidth; ++i) px[i].x = float(i) + 0.5f, px[i].y = 0.5f;
  constexpr uint32_t kStride = 4 * gpu::kRasterTargets;
  for (const uint8_t number : {kLightProgramSunOneCascadePs, kLightProgramSunBlendedPs}) {
    const gpu::RasterRowProgram row = gpu::Raster_RowProgram(number);
    ASSERT_NE(row, nullptr) << int(number);
    float byRow[kWidth * kStride] = {}, byPixel[kWidth * kStride] = {};
    bool keep[kWidth];
    for (bool& k : keep) k = true;
    row(env, px, kWidth, byRow, keep);
    for (uint32_t i = 0; i < kWidth; ++i) {
      const bool drawn = gpu::Raster_PixelProgram(number)(env, px[i], byPixel + i * kStride);
      EXPECT_EQ(drawn, i != 2 && i != 5) << "program " << int(number) << ", pixel " << i;
      ASSERT_EQ(keep[i], drawn) << "program " << int(number) << ", pixel " << i;
      if (drawn) {
        EXPECT_EQ(std::memcmp(byRow + i * kStride, byPixel + i * kStride, 4 * sizeof(float)), 0)
            << "program " << int(number) << ", pixel " << i;
      }
    }
  }
}

TEST_F(SunProgram, RowFormsReadAMapWhoseClearStillWaits) {
  // Eleven pixels (two groups of four and a part) over cascade maps whose
  // clear to a far depth still waits: every tap answers the clear's value
  // in both forms (the memory below holds zeros, which would shadow).
  constexpr uint32_t kWidth = 11;
  float depth[kWidth], normal[4 * kWidth], albedo[4 * kWidth];
  for (uint32_t i = 0; i < kWidth; ++i) {
    depth[i] = i == 4 ? 1.0f : 0.15f + 0.05f * float(i);
    const float e[4] = {0.05f * float(i) - 0.3f, 0.2f - 0.03f * float(i), 0.5f, 1.0f};
    std::memcpy(normal + 4 * i, e, sizeof e);
    for (uint32_t k = 0; k < 4; ++k) albedo[4 * i + k] = k == 3 ? 0.5f : 0.3f + 0.05f * float((i + k) % 7);
  }
  Texture(28, kWidth, gpu::kFmtR32Float, depth);
  Texture(24, kWidth, gpu::kFmtR32G32B32A32Float, normal);
  Texture(25, kWidth, gpu::kFmtR32G32B32A32Float, albedo);
  WaitingMap(26, kWidth, 5.0f);
  WaitingMap(27, kWidth, 5.0f);
  SpecularMaterials();
  SunlightParams sp{};
  sp.lightDir[2] = -1.0f;
  sp.lightColour[0] = 2.0f, sp.lightColour[1] = 1.0f, sp.lightColour[2] = 0.5f, sp.lightColour[3] = 1.1655f;
  sp.cameraTanHalfFov[0] = sp.cameraTanHalfFov[1] = 1.0f;
  sp.twoOverScreenDims[0] = 2.0f / float(kWidth), sp.twoOverScreenDims[1] = 2.0f;
  sp.csmStrength = 0.8f;
  sp.csmSize = float(kWidth);
  sp.csmBlurKernel[0][0] = 0.5f, sp.csmBlurKernel[1][1] = 0.5f, sp.csmBlurKernel[2][0] = -0.5f;
  Constants(gpu::kStagePixel, 4, &sp, sizeof sp);
  SunlightCascadeParamsPS cp{};
  for (int c = 0; c < 2; ++c) {
    cp.shadowViewProj[c][0] = 0.5f, cp.shadowViewProj[c][5] = 1.0f, cp.shadowViewProj[c][10] = 0.5f;
    cp.shadowViewProj[c][15] = 1.0f, cp.shadowViewProj[c][12] = 0.5f;
  }
  cp.csmBlurKernelWeights[0] = 0.6f, cp.csmBlurKernelWeights[1] = 0.4f;
  cp.blendArea = 0.2f;
  Constants(gpu::kStagePixel, 5, &cp, sizeof cp);
  const gpu::RasterEnv env{ctx};
  gpu::RasterPixel px[kWidth] = {};
  for (uint32_t i = 0; i < kWidth; ++i) px[i].x = float(i) + 0.5f, px[i].y = 0.5f;
  gpu::RasterTexelsScratch scratch;
  ASSERT_NE(env.Texels(26, &scratch).waiting, nullptr);
  for (const uint8_t number : {kLightProgramSunOneCascadePs, kLightProgramSunBlendedPs})
    EXPECT_EQ(RowAgainstPixels(number, env, px, kWidth), kWidth - 1) << int(number);
  float shaded[16] = {};
  ASSERT_TRUE(program(env, px[0], shaded));
  EXPECT_EQ(shaded[3], 1.0f) << "the waiting clear's far depth leaves the pixel lit";
}

TEST_F(SunProgram, RowFormsGiveTheZerosOfUnseenHighlightsTheirBits) {
  // The lanes leave out a power whose factor is a zero (a surface facing
  // away, one beyond the rim's reach, a zero rim term or specular mask);
  // each case must still give the pixel program's bits, signed zeros and
  // all. The materials table: power term (its square by 256 past 65536 at
  // 1.5) and rim intensity, each over one row of normals and masks.
  struct Material {
    float power, rim;
  };
  const Material kMaterials[] = {{0.02f, 0.4f}, {0.02f, 0.0f}, {0.02f, -0.0f}, {0.02f, -0.25f},
                                 {1.5f, 0.4f},  {0.0f, 0.4f},  {1.5f, 0.0f}};
  // Normals facing the light, across it, away within the rim's reach and
  // away past it, and two across the view (the rim's edge term near 1,
  // so that a negative rim outweighs the lobe); masks of +0, -0 and lit.
  const float kEncoded[][2] = {{0.0f, 0.0f}, {0.8f, 0.0f}, {0.9f, 0.0f}, {0.7071f, 0.0f},
                               {-0.9f, 0.0f}, {1.0f, 0.0f}, {0.3f, 0.2f}, {0.0f, 0.7071f}};
  const float kMasks[] = {0.0f, -0.0f, 0.5f, 0.0f, 0.0f, -0.0f, 1.0f, 0.0f};
  constexpr uint32_t kWidth = 8;
  float depth[kWidth], normal[4 * kWidth], albedo[4 * kWidth], map[kWidth];
  for (uint32_t i = 0; i < kWidth; ++i) {
    depth[i] = 0.2f + 0.07f * float(i);
    const float e[4] = {kEncoded[i][0], kEncoded[i][1], kMasks[i], 1.0f};
    std::memcpy(normal + 4 * i, e, sizeof e);
    // A black albedo of -0 (pixels 3 and 7): the diffuse term is then -0,
    // and the sign of the specular zero shows in the colour.
    for (uint32_t k = 0; k < 4; ++k)
      albedo[4 * i + k] = k == 3 ? 0.5f : i % 4 == 3 ? -0.0f : 0.2f + 0.1f * float((i + k) % 5);
    map[i] = i % 3 == 0 ? 0.05f : 0.9f;
  }
  Texture(28, kWidth, gpu::kFmtR32Float, depth);
  Texture(24, kWidth, gpu::kFmtR32G32B32A32Float, normal);
  Texture(25, kWidth, gpu::kFmtR32G32B32A32Float, albedo);
  Texture(26, kWidth, gpu::kFmtR32Float, map);
  Texture(27, kWidth, gpu::kFmtR32Float, map);
  SunlightParams sp{};
  const float dir[3] = {0.3f, -0.4f, -0.866f};
  std::memcpy(sp.lightDir, dir, sizeof dir);
  sp.lightColour[0] = 2.0f, sp.lightColour[1] = 1.0f, sp.lightColour[2] = 0.5f, sp.lightColour[3] = 1.1655f;
  sp.cameraTanHalfFov[0] = sp.cameraTanHalfFov[1] = 1.0f;
  sp.twoOverScreenDims[0] = 2.0f / float(kWidth), sp.twoOverScreenDims[1] = 2.0f;
  sp.csmStrength = 0.8f;
  sp.csmSize = float(kWidth);
  Constants(gpu::kStagePixel, 4, &sp, sizeof sp);
  SunlightCascadeParamsPS cp{};
  for (int c = 0; c < 2; ++c) {
    cp.shadowViewProj[c][0] = 0.5f, cp.shadowViewProj[c][5] = 1.0f, cp.shadowViewProj[c][10] = 0.5f;
    cp.shadowViewProj[c][15] = 1.0f, cp.shadowViewProj[c][12] = 0.5f;
  }
  cp.csmBlurKernelWeights[0] = 0.6f, cp.csmBlurKernelWeights[1] = 0.4f;
  cp.blendArea = 0.2f;
  Constants(gpu::kStagePixel, 5, &cp, sizeof cp);
  const gpu::RasterEnv env{ctx};
  gpu::RasterPixel px[kWidth] = {};
  for (uint32_t i = 0; i < kWidth; ++i) px[i].x = float(i) + 0.5f, px[i].y = 0.5f;
  for (const Material& m : kMaterials) {
    std::vector<float> row(256 * 4, 0.0f);
    for (uint32_t x = 0; x < 252; ++x) {
      const float c = (float(x) - 125.5f) / 125.5f;
      for (uint32_t k = 0; k < 4; ++k) row[x * 4 + k] = c > 0.0f ? 0.5f * c : 0.0f;
    }
    row[254 * 4 + 3] = 0.3f;
    row[255 * 4 + 0] = m.power, row[255 * 4 + 3] = m.rim;
    Texture(0, 256, gpu::kFmtR32G32B32A32Float, row.data());
    for (const uint8_t number : {kLightProgramSunOneCascadePs, kLightProgramSunBlendedPs})
      EXPECT_EQ(RowAgainstPixels(number, env, px, kWidth), kWidth)
          << "program " << int(number) << ", power " << m.power << ", rim " << m.rim;
  }
}

class PointProgram : public SunProgram {
 protected:
  // The surface at view distance 2 straight ahead of the camera, facing
  // it; a light on the axis at z = lightZ.
  bool ShadePoint(const PointParams& pp, float mapDepth, float out[16]) {
    const float normal[4] = {0, 0, 0, 2.0f}, albedo[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    Texture(24, 1, gpu::kFmtR32G32B32A32Float, normal);
    Texture(25, 1, gpu::kFmtR32G32B32A32Float, albedo);
    Texture(28, 1, gpu::kFmtR32Float, &mapDepth);
    Constants(gpu::kStagePixel, 4, &pp, sizeof pp);
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    px.x = px.y = 0.5f;
    for (int k = 0; k < 16; ++k) out[k] = -1.0f;
    return RunBoth(kLightProgramPointPs, env, px, out);
  }
  static PointParams Light(float lightZ, float radius, float r, float g, float b) {
    PointParams pp{};
    pp.cameraTanHalfFov[0] = pp.cameraTanHalfFov[1] = 1.0f;
    pp.twoOverScreenDims[0] = pp.twoOverScreenDims[1] = 2.0f;
    pp.lightPos[2] = lightZ;
    pp.lightRadius = radius;
    pp.rcpLightRadius = 1.0f / radius;
    pp.lightFalloffScale = 1.0f;
    pp.lightFalloffPower = 1.0f;
    pp.lightColour[0] = r, pp.lightColour[1] = g, pp.lightColour[2] = b;
    pp.lightDir[2] = -1.0f;  // the spot shines along +z, at the surface
    return pp;
  }
};

TEST_F(PointProgram, TheRowFormGivesEachPixelOfAMixedRowItsBits) {
  // Nine pixels at view distances that the light reaches or not (and one
  // no surface covers), normals turned every way and two material rows,
  // under the basic shadow's atlas that shadows some of them.
  constexpr uint32_t kWidth = 9;
  float normal[4 * kWidth], albedo[4 * kWidth], atlas[6 * kWidth];
  for (uint32_t i = 0; i < kWidth; ++i) {
    const float e[4] = {0.08f * float(i) - 0.3f, 0.25f - 0.05f * float(i), 0.1f * float(i % 4),
                        i == 3 ? 0.0f : 1.0f + 0.6f * float(i)};
    std::memcpy(normal + 4 * i, e, sizeof e);
    for (uint32_t k = 0; k < 4; ++k) albedo[4 * i + k] = k == 3 ? (i % 2 ? 0.5f : 0.25f) : 0.2f + 0.1f * float((i + k) % 6);
  }
  for (uint32_t i = 0; i < 6 * kWidth; ++i) atlas[i] = i % 3 == 0 ? 0.01f : 5.0f;
  Texture(24, kWidth, gpu::kFmtR32G32B32A32Float, normal);
  Texture(25, kWidth, gpu::kFmtR32G32B32A32Float, albedo);
  Texture(28, 6 * kWidth, gpu::kFmtR32Float, atlas);
  SpecularMaterials();
  PointParams pp = Light(1.0f, 4.0f, 3.0f, 2.0f, 1.0f);
  pp.twoOverScreenDims[0] = 2.0f / float(kWidth);
  pp.lightPos[0] = 0.4f, pp.lightPos[1] = -0.3f;
  pp.shadowStrength = 0.7f;
  pp.depthProjection[0] = 0.5f, pp.depthProjection[1] = 0.1f;
  Constants(gpu::kStagePixel, 4, &pp, sizeof pp);
  const gpu::RasterEnv env{ctx};
  gpu::RasterPixel px[kWidth] = {};
  for (uint32_t i = 0; i < kWidth; ++i) px[i].x = float(i) + 0.5f, px[i].y = 0.5f;
  const uint32_t drawn = RowAgainstPixels(kLightProgramPointPs, env, px, kWidth);
  EXPECT_GT(drawn, 2u);
  EXPECT_LT(drawn, kWidth) << "the uncovered pixel and those past the radius are left";
}

TEST_F(PointProgram, ShadesByAttenuationConeAndShadowAndClampsItsColour) {
  // The light 1 m before the surface: r = 1, L = -z = the normal, NdotL = 1;
  // a = 1 - r / radius, colour = a x C x albedo, the specular mask 0.
  struct Case {
    const char* what;
    PointParams pp;
    float mapDepth;
    bool drawn;
    float colour[3], alpha;
  };
  PointParams spot = Light(1.0f, 4.0f, 2.0f, 1.0f, 0.5f);
  spot.useLimitAngles = 1, spot.lightAngleOuter = -0.5f, spot.rcpLightAngleRange = 1.0f;  // cone factor 0.5
  PointParams aside = spot;
  aside.lightDir[2] = 0.0f, aside.lightDir[0] = 1.0f;  // the surface lies outside the cone
  PointParams bright = Light(1.0f, 4.0f, 100.0f, 1.0f, 0.5f);
  PointParams shadowed = Light(1.0f, 4.0f, 2.0f, 1.0f, 0.5f);
  shadowed.shadowStrength = 0.6f;
  shadowed.depthProjection[0] = 1.0f, shadowed.depthProjection[1] = -0.5f;  // compare depth 0.5 at m = 1
  PointParams strengthless = shadowed;
  strengthless.shadowStrength = 0.0f;
  const Case cases[] = {
      {"a quarter of the radius away", Light(1.0f, 4.0f, 2.0f, 1.0f, 0.5f), 1.0f, true, {0.75f, 0.375f, 0.1875f}, 1.0f},
      {"beyond the radius: discarded", Light(-3.0f, 4.0f, 2.0f, 1.0f, 0.5f), 1.0f, false, {}, 0.0f},
      {"inside the cone's edge: half", spot, 1.0f, true, {0.375f, 0.1875f, 0.09375f}, 1.0f},
      {"outside the cone: discarded", aside, 1.0f, false, {}, 0.0f},
      {"clamped to 31.875", bright, 1.0f, true, {31.875f, 0.375f, 0.1875f}, 1.0f},
      {"the atlas holds a nearer depth: shadowed", shadowed, 0.1f, true, {0.75f, 0.375f, 0.1875f}, 0.4f},
      {"the atlas lies behind: lit", shadowed, 0.9f, true, {0.75f, 0.375f, 0.1875f}, 1.0f},
      {"shadow strength 0: no shadow", strengthless, 0.1f, true, {0.75f, 0.375f, 0.1875f}, 1.0f},
  };
  for (const Case& c : cases) {
    float out[16];
    ASSERT_EQ(ShadePoint(c.pp, c.mapDepth, out), c.drawn) << c.what;
    if (!c.drawn) continue;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.colour[k], 1e-4f) << c.what << " channel " << k;
    EXPECT_NEAR(out[3], c.alpha, 1e-5f) << c.what;
  }
}

TEST_F(PointProgram, ProjectionCubesTintTheLightInItsFrameAndBlendByDistance) {
  // Two 1 x 1 cubes at slots 26 and 27, a colour a face: the light 1 m
  // before the surface (L = -z) reads the -z face, or with the light's
  // frame turned (its first row (0, 0, -1)) the +x face.
  auto cube = [&](uint32_t slot, const float (&faces)[6][4]) {
    gpu::TextureDesc t{1, 1, 1, 1, 6, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource,
                       0, gpu::kMiscTextureCube};
    gpu::SubresourceData init[6];
    for (int f = 0; f < 6; ++f) init[f] = {faces[f], 16, 16};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, init, &tex), gpu::kOk);
    owned.push_back(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
    owned.push_back(view);
    ctx->SetShaderResources(gpu::kStagePixel, slot, 1, &view);
  };
  const float first[6][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {0.5f, 1, 0.25f, 1}};
  const float second[6][4] = {{0, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0.75f, 1}};
  cube(26, first);
  cube(27, second);
  struct Case {
    const char* what;
    bool dual;
    float rcpLerpDistance;
    bool turned;
    float tint[3];
  };
  const Case cases[] = {
      {"one cube: its -z face", false, 0.0f, false, {0.5f, 1, 0.25f}},
      {"two cubes halfway: r / radius x 2 = 0.5", true, 2.0f, false, {0.75f, 0.5f, 0.5f}},
      {"two cubes past the blend distance: the second", true, 8.0f, false, {1, 0, 0.75f}},
      {"the light's frame turned: the +x face", false, 0.0f, true, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    PointParams pp = Light(1.0f, 4.0f, 2.0f, 1.0f, 0.5f);
    pp.useProjCube = 1;
    pp.useDualProjCube = c.dual ? 1u : 0u;
    pp.rcpProjCubeLerpDist = c.rcpLerpDistance;
    for (int k = 0; k < 3; ++k) pp.lightOrientation[k][k] = 1.0f;
    if (c.turned) pp.lightOrientation[0][0] = 0.0f, pp.lightOrientation[0][2] = -1.0f;
    float out[16];
    ASSERT_TRUE(ShadePoint(pp, 1.0f, out)) << c.what;
    const float untinted[3] = {0.75f, 0.375f, 0.1875f};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], untinted[k] * c.tint[k], 1e-4f) << c.what << " channel " << k;
  }
}

TEST_F(PointProgram, ProjectorsLightWhatTheirMatrixTakesIntoTheirTextureWithFalloffTextureAndShadow) {
  // The surface 2 m ahead (view (0, 0, 2)); the projector 1 m before it
  // looking along +z; its matrix takes a view point to
  // (0.5 + 0.25 x + shift, 0.5 + 0.25 y, z / 4 - behind, 1).
  const float normal[4] = {0, 0, 0, 2.0f}, albedo[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  Texture(24, 1, gpu::kFmtR32G32B32A32Float, normal);
  Texture(25, 1, gpu::kFmtR32G32B32A32Float, albedo);
  const float texel[4] = {0.5f, 1.0f, 0.25f, 1.0f};
  Texture(1, 1, gpu::kFmtR32G32B32A32Float, texel);
  const float read[4] = {0.01f, 0, 0, 0};
  Constants(gpu::kStagePixel, 5, read, sizeof read);
  struct Case {
    const char* what;
    float shift, behind;
    uint32_t useTexture;
    bool textured;
    float strength, mapDepth;
    bool drawn;
    float colour[3], alpha;
  };
  const Case cases[] = {
      {"a quarter of the range away: 0.75 of the light", 0, 0, 0, true, 0, 1, true, {0.75f, 0.375f, 0.1875f}, 1},
      {"outside the texture: discarded", 0.6f, 0, 0, true, 0, 1, false, {}, 0},
      {"behind the projector: discarded", 0, 1.0f, 0, true, 0, 1, false, {}, 0},
      {"the projected texture tints", 0, 0, 1, true, 0, 1, true, {0.375f, 0.375f, 0.046875f}, 1},
      {"the untextured shader does not", 0, 0, 1, false, 0, 1, true, {0.75f, 0.375f, 0.1875f}, 1},
      {"a nearer depth in the map: shadowed", 0, 0, 0, true, 0.6f, 0.1f, true, {0.75f, 0.375f, 0.1875f}, 0.4f},
      {"the map lies behind: lit", 0, 0, 0, true, 0.6f, 0.9f, true, {0.75f, 0.375f, 0.1875f}, 1},
  };
  for (const Case& c : cases) {
    Texture(3, 1, gpu::kFmtR32Float, &c.mapDepth);
    ProjectorParams pj{};
    pj.cameraTanHalfFov[0] = pj.cameraTanHalfFov[1] = 1.0f;
    pj.twoOverScreenDims[0] = pj.twoOverScreenDims[1] = 2.0f;
    pj.projectorMatrix[0] = 0.25f, pj.projectorMatrix[5] = 0.25f, pj.projectorMatrix[10] = 0.25f;
    pj.projectorMatrix[12] = 0.5f + c.shift, pj.projectorMatrix[13] = 0.5f, pj.projectorMatrix[14] = -c.behind;
    pj.projectorMatrix[15] = 1.0f;
    pj.projectionDirection[2] = 1.0f;
    pj.projectorPos[2] = 1.0f;
    pj.useTexture = c.useTexture;
    pj.lightColour[0] = 2.0f, pj.lightColour[1] = 1.0f, pj.lightColour[2] = 0.5f;
    pj.distanceFade = 1.0f;
    pj.lightFalloffScale = pj.lightFalloffPower = 1.0f;
    pj.angularFalloffScale = 1.0f;
    pj.rcpRange = 0.25f;
    pj.shadowStrength = c.strength;
    Constants(gpu::kStagePixel, 4, &pj, sizeof pj);
    const uint32_t program = kProjectorProgramBase + (c.textured ? kProjectorTexturedPs0 : kProjectorUntexturedPs0);
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    px.x = px.y = 0.5f;
    float out[16];
    ASSERT_EQ(RunBoth(program, env, px, out), c.drawn) << c.what;
    if (!c.drawn) continue;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.colour[k], 1e-4f) << c.what << " channel " << k;
    EXPECT_NEAR(out[3], c.alpha, 1e-5f) << c.what;
  }
}

TEST_F(PointProgram, FilteredShadersReadTheSoftShadowOfTheirFaceOfTheAtlas) {
  // An atlas of 8-texel faces (16 x 24); the pixel's lookup lands in the
  // middle of the +z face (row 2, column 0) with compare depth 0.5. The
  // face's left half holds blockers at 0.3; every other face is blocked
  // outright, so a read outside the face would darken the shadow.
  constexpr uint32_t n = 8;
  std::vector<float> atlas(2 * n * 3 * n, 0.1f), face(n * n);
  for (uint32_t y = 0; y < n; ++y)
    for (uint32_t x = 0; x < n; ++x) {
      face[y * n + x] = x < n / 2 ? 0.3f : 1.0f;
      atlas[(2 * n + y) * 2 * n + x] = face[y * n + x];
    }
  gpu::TextureDesc t{2 * n, 3 * n, 1, 1, 1, gpu::kFmtR32Float, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource, 0, 0};
  const gpu::SubresourceData init{atlas.data(), 2 * n * 4, 0};
  gpu::Resource* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
  owned.push_back(tex);
  gpu::View* view = nullptr;
  ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &view), gpu::kOk);
  owned.push_back(view);
  const float normal[4] = {0, 0, 0, 2.0f}, albedo[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  Texture(24, 1, gpu::kFmtR32G32B32A32Float, normal);
  Texture(25, 1, gpu::kFmtR32G32B32A32Float, albedo);
  ctx->SetShaderResources(gpu::kStagePixel, 28, 1, &view);
  const float read[4] = {1.0f / n, 1.0f / n, 0.5f / n, 3.0f};
  Constants(gpu::kStagePixel, 5, read, sizeof read);
  PointParams pp = Light(1.0f, 4.0f, 2.0f, 1.0f, 0.5f);
  pp.shadowStrength = 0.6f;
  pp.depthProjection[0] = 1.0f, pp.depthProjection[1] = -0.5f;
  Constants(gpu::kStagePixel, 4, &pp, sizeof pp);
  const uint8_t programs[3] = {kLightProgramPointFiltered1Ps, kLightProgramPointFiltered2Ps,
                               kLightProgramPointFiltered3Ps};
  for (uint32_t q = 1; q <= 3; ++q) {
    const float lit = CubeShadow_FilteredLit(face.data(), n, 0.5f, 0.5f, 0.5f, q, 0.5f / n, 3.0f);
    ASSERT_GT(lit, 0.0f) << q;
    ASSERT_LT(lit, 1.0f) << q;
    gpu::RasterEnv env{ctx};
    gpu::RasterPixel px{};
    px.x = px.y = 0.5f;
    float out[16];
    ASSERT_TRUE(RunBoth(programs[q - 1], env, px, out)) << q;
    EXPECT_NEAR(out[0], 0.75f, 1e-4f) << q;
    EXPECT_NEAR(out[3], 1.0f - 0.6f * (1.0f - lit), 1e-5f) << "quality " << q;
  }
}

TEST_F(PointProgram, LeavesPixelsNoSurfaceCovers) {
  const float normal[4] = {0, 0, 0, 0};
  Texture(24, 1, gpu::kFmtR32G32B32A32Float, normal);
  const PointParams pp = Light(1.0f, 4.0f, 1.0f, 1.0f, 1.0f);
  Constants(gpu::kStagePixel, 4, &pp, sizeof pp);
  gpu::RasterEnv env{ctx};
  gpu::RasterPixel px{};
  px.x = px.y = 0.5f;
  float out[16];
  EXPECT_FALSE(RunBoth(kLightProgramPointPs, env, px, out));
}

TEST_F(PointProgram, TheVolumesVertexProgramsPlaceTheirMeshes) {
  // An identity view-projection: clip = world.
  uint8_t fc[416] = {};
  const float one = 1.0f;
  for (int i = 0; i < 4; ++i) std::memcpy(fc + 128 + 20 * i, &one, 4);
  Constants(gpu::kStageVertex, 0, fc, sizeof fc);
  PointParams pp{};
  pp.lightPos[0] = 1.0f, pp.lightPos[1] = 2.0f, pp.lightPos[2] = 3.0f;
  pp.lightMeshRadius = 2.0f;
  pp.arcCosLimitAngle = 0.5f;
  // Rows: local x to world y, local y to world z, local z to world x.
  pp.lightOrientation[0][1] = pp.lightOrientation[1][2] = pp.lightOrientation[2][0] = 1.0f;
  pp.customVolumeMatrix[0][0] = 2.0f, pp.customVolumeMatrix[1][1] = 3.0f, pp.customVolumeMatrix[2][2] = 4.0f;
  pp.customVolumeMatrix[3][0] = 10.0f, pp.customVolumeMatrix[3][3] = 1.0f;
  Constants(gpu::kStageVertex, 4, &pp, sizeof pp);
  const float kHalfPi = 1.5707964f;
  struct Case {
    const char* what;
    uint8_t program;
    float data[3];
    float at[3];
  } cases[] = {
      {"sphere pole (polar angle 0): +z", kLightProgramSphereVs, {0, 0, 0}, {1, 2, 5}},
      {"sphere equator at azimuth pi/2: +y", kLightProgramSphereVs, {kHalfPi, kHalfPi, 0}, {1, 4, 3}},
      {"cone apex: the light", kLightProgramConeVs, {0, 1, 0}, {1, 2, 3}},
      {"cone cap on its axis", kLightProgramConeVs, {0, 0, 1}, {3, 2, 3}},
      {"cone cap's rim at azimuth 0",
       kLightProgramConeVs,
       {0, 1, 1},
       {1 + 2 * std::cos(0.5f), 2 + 2 * std::sin(0.5f), 3}},
      {"custom box corner", kLightProgramBoxVs, {1, -1, 1}, {12, -3, 4}},
  };
  for (const Case& c : cases) {
    gpu::RasterEnv env{ctx};
    gpu::RasterVertex v{};
    uint8_t bytes[12];
    std::memcpy(bytes, c.data, 12);
    gpu::Raster_VertexProgram(c.program)(env, bytes, 0, &v);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.pos[k], c.at[k], 1e-5f) << c.what << " axis " << k;
    EXPECT_NEAR(v.pos[3], 1.0f, 1e-6f) << c.what;
  }
}

}  // namespace
