// The stand-in's software rasteriser: culling by winding, the top-left rule
// on shared edges, the scissor, sRGB by the target's view, discards that
// keep depth, the stencil of each face, the blend rows, sampling (point, linear, BC1 blocks, volumes), indexed
// and instanced draws, the float and wide target formats and 16-bit depth; several
// targets at once, the near-plane cut, perspective varyings, the wide and
// depth clears, depth bias and the viewport's depth range, and the same
// pixels for any worker count; clears that wait in tiles until drawn or
// read, and depth-only draws alike in either depth format.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"

namespace {
// Test vertices: pixel position (x, y) on an 8 x 8 target, depth, colour,
// texture coordinate.
struct TestVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
};
constexpr float kSize = 8.0f;

void TestVs(const gpu::RasterEnv&, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  TestVertex t;
  std::memcpy(&t, vertex, sizeof t);
  out->pos[0] = t.x / kSize * 2.0f - 1.0f;
  out->pos[1] = 1.0f - t.y / kSize * 2.0f;
  out->pos[2] = t.z;
  out->pos[3] = 1.0f;
  const float v[6] = {t.r, t.g, t.b, t.a, t.u, t.v};
  std::memcpy(out->v, v, sizeof v);
}
bool ColourPs(const gpu::RasterEnv&, const gpu::RasterPixel& in, float out[4]) {
  std::memcpy(out, in.v, 16);
  return true;
}
// Discards where the colour's alpha is 0.
bool DiscardPs(const gpu::RasterEnv&, const gpu::RasterPixel& in, float out[4]) {
  std::memcpy(out, in.v, 16);
  return in.v[3] > 0.0f;
}
bool TexturePs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  env.Sample(0, 0, in.v[4], in.v[5], in.ddx[4], in.ddx[5], in.ddy[4], in.ddy[5], out);
  return true;
}
enum : uint32_t { kVs = 40, kColourPs = 41, kDiscardPs = 42, kTexturePs = 43 };

class Raster : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    gpu::Raster_SetVertexProgram(kVs, TestVs);
    gpu::Raster_SetPixelProgram(kColourPs, ColourPs);
    gpu::Raster_SetPixelProgram(kDiscardPs, DiscardPs);
    gpu::Raster_SetPixelProgram(kTexturePs, TexturePs);
    gpu::Raster_Enable(true);
    vs = MakeShader(gpu::kStageVertex, kVs);
    ps = MakeShader(gpu::kStagePixel, kColourPs);
    gpu::BufferDesc bd{64 * sizeof(TestVertex), gpu::kUsageDynamic, gpu::kBindVertexBuffer, gpu::kCpuWrite, 0, 0};
    ASSERT_EQ(dev->CreateBuffer(bd, nullptr, &vb), gpu::kOk);
    const uint32_t stride = sizeof(TestVertex), offset = 0;
    ctx->SetVertexBuffers(0, 1, &vb, &stride, &offset);
    ctx->SetShader(gpu::kStageVertex, vs);
    ctx->SetShader(gpu::kStagePixel, ps);
    ctx->SetTopology(gpu::kTopologyTriangleList);
    UseTarget(gpu::kFmtR8G8B8A8Unorm);
  }
  void TearDown() override {
    gpu::Raster_Enable(false);
    ctx->ClearState();
    for (gpu::Object* o : owned)
      if (o) o->Release();
    if (vb) vb->Release();
    if (vs) vs->Release();
    if (ps) ps->Release();
    ctx->Release();
    dev->Release();
    EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
    gpu::SetLineSink(nullptr);
    gpu::TestReset();
  }
  gpu::Shader* MakeShader(uint32_t stage, uint32_t program) {
    const uint8_t blob[8] = {'O', 'V', 'S', 'H', uint8_t(program), 0, 0, 0};
    gpu::Shader* s = nullptr;
    EXPECT_EQ(dev->CreateShader(stage, blob, sizeof blob, &s), gpu::kOk);
    return s;
  }
  template <class T>
  T* Own(T* o) {
    owned.push_back(o);
    return o;
  }
  // An 8 x 8 target cleared to (0, 0, 0, 0), viewed in `viewFormat`.
  void UseTarget(uint32_t viewFormat) {
    gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtR8G8B8A8Typeless, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget, 0, 0};
    ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &target), gpu::kOk);
    Own(target);
    gpu::ViewDesc vd{};
    vd.format = viewFormat;
    vd.mipLevels = 0xFFFFFFFFu;
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateTargetView(target, &vd, &view), gpu::kOk);
    Own(view);
    ctx->SetRenderTargets(1, &view, nullptr);
    const gpu::Viewport vp{0, 0, kSize, kSize, 0, 1};
    ctx->SetViewports(1, &vp);
  }
  void Draw(const TestVertex* v, uint32_t n) {
    gpu::Mapped m{};
    ASSERT_EQ(ctx->Map(vb, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
    std::memcpy(m.data, v, n * sizeof(TestVertex));
    ctx->Unmap(vb, 0);
    ctx->Draw(n, 0);
  }
  // A clockwise rectangle (two triangles sharing the diagonal).
  void Rect(float l, float t, float r, float b, const float c[4], float z = 0.5f) {
    const TestVertex tl{l, t, z, c[0], c[1], c[2], c[3], 0, 0}, tr{r, t, z, c[0], c[1], c[2], c[3], 1, 0};
    const TestVertex br{r, b, z, c[0], c[1], c[2], c[3], 1, 1}, bl{l, b, z, c[0], c[1], c[2], c[3], 0, 1};
    const TestVertex v[6] = {tl, tr, br, br, bl, tl};
    Draw(v, 6);
  }
  // A one-level texture of the given rows bound as pixel-shader view 0.
  void BindTexture(uint32_t w, uint32_t h, uint32_t format, const void* data, uint32_t rowPitch) {
    gpu::TextureDesc t{w, h, 1, 1, 1, format, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource, 0, 0};
    const gpu::SubresourceData init{data, rowPitch, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, &init, &tex), gpu::kOk);
    Own(tex);
    gpu::View* sv = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &sv), gpu::kOk);
    Own(sv);
    ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &sv);
  }
  const uint8_t* Pixel(int x, int y) { return target->SubresourceMemory(0) + y * 32 + x * 4; }
  // A w x h target of `format` and its target view (and a shader view
  // of it into *shaderView when asked).
  gpu::View* MakeTarget(uint32_t w, uint32_t h, uint32_t format, gpu::Resource** texture,
                        gpu::View** shaderView = nullptr) {
    const uint32_t bind = gpu::kBindRenderTarget | (shaderView ? gpu::kBindShaderResource : 0u);
    gpu::TextureDesc t{w, h, 1, 1, 1, format, 1, 0, gpu::kUsageDefault, bind, 0, 0};
    EXPECT_EQ(dev->CreateTexture(2, t, nullptr, texture), gpu::kOk);
    Own(*texture);
    if (shaderView) {
      *shaderView = nullptr;
      EXPECT_EQ(dev->CreateShaderView(*texture, nullptr, shaderView), gpu::kOk);
      Own(*shaderView);
    }
    gpu::View* view = nullptr;
    EXPECT_EQ(dev->CreateTargetView(*texture, nullptr, &view), gpu::kOk);
    return Own(view);
  }
  gpu::State* Blend(uint32_t src, uint32_t dest, uint32_t op) {
    gpu::BlendDesc d{};
    for (gpu::BlendTargetDesc& t : d.targets) t = {1, src, dest, op, src, dest, op, 15};
    gpu::State* s = nullptr;
    EXPECT_EQ(dev->CreateBlendState(d, &s), gpu::kOk);
    return Own(s);
  }

  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  gpu::Resource* vb = nullptr;
  gpu::Resource* target = nullptr;
  gpu::Shader* vs = nullptr;
  gpu::Shader* ps = nullptr;
  std::vector<gpu::Object*> owned;
};

const float kWhite[4] = {1, 1, 1, 1};

TEST_F(Raster, CounterClockwiseTrianglesAreCulledAndSharedEdgesFillOnce) {
  // Counter-clockwise on screen: the back face, culled by default.
  const TestVertex ccw[3] = {{0, 0, 0, 1, 1, 1, 1, 0, 0}, {0, 8, 0, 1, 1, 1, 1, 0, 0}, {8, 0, 0, 1, 1, 1, 1, 0, 0}};
  Draw(ccw, 3);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Pixel(i % 8, i / 8)[0], 0) << i;
  // Additive quarter-grey twice over the diagonal: every pixel of the full
  // quad once, none twice, none left out.
  ctx->SetBlendState(Blend(2, 2, 1), nullptr, 0xFFFFFFFFu);
  const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  Rect(0, 0, 8, 8, quarter);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Pixel(i % 8, i / 8)[0], 64) << i;
  // Two rectangles meeting at x = 4 share their edge without overlap.
  Rect(0, 0, 4, 8, quarter);
  Rect(4, 0, 8, 8, quarter);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Pixel(i % 8, i / 8)[0], 128) << i;
}

TEST_F(Raster, AStripKeepsItsFirstTrianglesWindingAndDegenerateTrianglesDrawNothing) {
  // Top-left, top-right, bottom-left, bottom-right: the second triangle
  // (tr, bl, br) is counter-clockwise as written and drawn swapped, so the
  // back-culled strip fills the whole square once; the repeated vertex
  // before it adds only empty triangles.
  ctx->SetTopology(gpu::kTopologyTriangleStrip);
  ctx->SetBlendState(Blend(2, 2, 1), nullptr, 0xFFFFFFFFu);
  const TestVertex tl{0, 0, 0.5f, 0.25f, 0.25f, 0.25f, 1, 0, 0}, tr{8, 0, 0.5f, 0.25f, 0.25f, 0.25f, 1, 0, 0};
  const TestVertex bl{0, 8, 0.5f, 0.25f, 0.25f, 0.25f, 1, 0, 0}, br{8, 8, 0.5f, 0.25f, 0.25f, 0.25f, 1, 0, 0};
  const TestVertex strip[6] = {tl, tl, tl, tr, bl, br};
  Draw(strip, 6);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Pixel(i % 8, i / 8)[0], 64) << i;
  // The same strip begun counter-clockwise is all back faces.
  const TestVertex backwards[4] = {tl, bl, tr, br};
  Draw(backwards, 4);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(Pixel(i % 8, i / 8)[0], 64) << i;
}

TEST_F(Raster, ADrawWithoutPixelProgramWritesDepthAndNoColour) {
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtD32Float, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &depth), gpu::kOk);
  Own(depth);
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
  Own(dv);
  float* z = reinterpret_cast<float*>(depth->SubresourceMemory(0));
  for (int i = 0; i < 64; ++i) z[i] = 1.0f;
  gpu::View* tv = ctx->BoundTarget(0);
  ctx->SetRenderTargets(1, &tv, dv);
  Rect(0, 0, 8, 8, kWhite, 0.75f);
  ctx->SetShader(gpu::kStagePixel, nullptr);
  Rect(0, 0, 8, 8, kWhite, 0.25f);
  EXPECT_EQ(Pixel(4, 4)[0], 255);  // the colour stays
  EXPECT_FLOAT_EQ(z[36], 0.25f);
}

TEST_F(Raster, TheStencilTestAndItsOperationsFollowEachFaceThroughTheMasks) {
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtD32FloatS8X24Uint, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &depth), gpu::kOk);
  Own(depth);
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
  Own(dv);
  gpu::View* tv = ctx->BoundTarget(0);
  ctx->SetRenderTargets(1, &tv, dv);
  ctx->ClearDepthStencil(dv, 3, 0.5f, 0);
  const uint32_t pitch = depth->SubresourceRowPitch(0);
  auto stencil = [&](int x, int y) { return depth->SubresourceMemory(0)[y * pitch + x * 8 + 4]; };
  gpu::RasterizerDesc none{3, 1, 0, 0, 0, 0, 1, 0, 0, 0};
  gpu::State* noCull = nullptr;
  ASSERT_EQ(dev->CreateRasterizerState(none, &noCull), gpu::kOk);
  ctx->SetRasterizerState(Own(noCull));
  auto state = [&](uint32_t depthFunc, uint8_t readMask, uint8_t writeMask, gpu::StencilFaceDesc front,
                   gpu::StencilFaceDesc back) {
    gpu::State* s = nullptr;
    EXPECT_EQ(dev->CreateDepthStencilState(gpu::DepthStencilDesc{1, 0, depthFunc, 1, readMask, writeMask, front, back}, &s),
              gpu::kOk);
    return Own(s);
  };
  // Keep 1, zero 2, replace 3, add one saturating 4, invert 6; functions
  // never 1, equal 3, greater 5, always 8.
  // A mark without a pixel program: the left half passes the depth test
  // (0.75 > 0.5) and replaces its stencil with the reference through the
  // write mask (3 & 1).
  ctx->SetShader(gpu::kStagePixel, nullptr);
  ctx->SetDepthStencilState(state(5, 0xFF, 1, {1, 1, 3, 8}, {1, 1, 3, 8}), 3);
  Rect(0, 0, 4, 8, kWhite, 0.75f);
  // The top half drawn as back faces: only the back face's operation runs.
  ctx->SetDepthStencilState(state(5, 0xFF, 0xFF, {1, 1, 2, 8}, {1, 1, 4, 8}), 0);
  const TestVertex tl{0, 0, 0.75f, 1, 1, 1, 1, 0, 0}, tr{8, 0, 0.75f, 1, 1, 1, 1, 0, 0};
  const TestVertex bl{0, 4, 0.75f, 1, 1, 1, 1, 0, 0}, br{8, 4, 0.75f, 1, 1, 1, 1, 0, 0};
  const TestVertex back[6] = {tl, bl, br, br, tr, tl};
  Draw(back, 6);
  // The bottom right fails the depth test (0.75 < 0.5 is false): its
  // depth-fail operation inverts.
  ctx->SetDepthStencilState(state(2, 0xFF, 0xFF, {1, 6, 1, 8}, {1, 6, 1, 8}), 0);
  Rect(4, 4, 8, 8, kWhite, 0.75f);
  EXPECT_EQ(stencil(1, 1), 2);    // marked, then one added
  EXPECT_EQ(stencil(6, 1), 1);    // one added
  EXPECT_EQ(stencil(1, 6), 1);    // marked
  EXPECT_EQ(stencil(6, 6), 255);  // inverted
  // Colour where (reference & read mask) equals (stored & read mask): 2 and
  // 6 through 3 match the top left only, which keeps its stencil; the
  // others fail, and their fail operation zeroes theirs.
  ctx->SetShader(gpu::kStagePixel, ps);
  ctx->SetDepthStencilState(state(8, 3, 0xFF, {2, 1, 1, 3}, {2, 1, 1, 3}), 6);
  Rect(0, 0, 8, 8, kWhite, 0.25f);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, y)[0], (x < 4 && y < 4) ? 255 : 0) << x << "," << y;
  EXPECT_EQ(stencil(1, 1), 2);
  EXPECT_EQ(stencil(6, 1), 0);
  EXPECT_EQ(stencil(6, 6), 0);
}

TEST_F(Raster, TheScissorClipsWhenTheRasterizerStateAsks) {
  gpu::RasterizerDesc rd{3, 3, 0, 0, 0, 0, 1, 1, 0, 0};
  gpu::State* rs = nullptr;
  ASSERT_EQ(dev->CreateRasterizerState(rd, &rs), gpu::kOk);
  Own(rs);
  ctx->SetRasterizerState(rs);
  const gpu::ScissorRect s{2, 3, 5, 6};
  ctx->SetScissorRects(1, &s);
  Rect(0, 0, 8, 8, kWhite);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, y)[0], (x >= 2 && x < 5 && y >= 3 && y < 6) ? 255 : 0) << x << "," << y;
}

TEST_F(Raster, AnSrgbViewEncodesWhatALinearViewStoresAsItIs) {
  const float half[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  Rect(0, 0, 8, 8, half);
  EXPECT_EQ(Pixel(3, 3)[0], 128);
  UseTarget(gpu::kFmtR8G8B8A8UnormSrgb);
  Rect(0, 0, 8, 8, half);
  EXPECT_EQ(Pixel(3, 3)[0], 188);  // linear 0.5 in sRGB
  EXPECT_EQ(Pixel(3, 3)[3], 255);  // alpha is never encoded
  // Colours past either end, and one that is not a number, store clamped
  // in both views (a NaN as 0, as the linear view's conversion gives it).
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in;
    uint8_t linear, srgb;
  } cases[] = {{-1.0f, 0, 0}, {2.0f, 255, 255}, {nan, 0, 0}};
  for (const Case& c : cases) {
    const float colour[4] = {c.in, c.in, c.in, 1.0f};
    UseTarget(gpu::kFmtR8G8B8A8Unorm);
    Rect(0, 0, 8, 8, colour);
    EXPECT_EQ(Pixel(3, 3)[1], c.linear) << c.in;
    UseTarget(gpu::kFmtR8G8B8A8UnormSrgb);
    Rect(0, 0, 8, 8, colour);
    EXPECT_EQ(Pixel(3, 3)[1], c.srgb) << c.in;
  }
}

TEST_F(Raster, ADiscardedPixelLeavesColourAndDepthAlone) {
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtD32Float, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &depth), gpu::kOk);
  Own(depth);
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
  Own(dv);
  float* z = reinterpret_cast<float*>(depth->SubresourceMemory(0));
  for (int i = 0; i < 64; ++i) z[i] = 1.0f;
  gpu::View* tv = ctx->BoundTarget(0);
  ctx->SetRenderTargets(1, &tv, dv);
  gpu::Shader* discard = Own(MakeShader(gpu::kStagePixel, kDiscardPs));
  ctx->SetShader(gpu::kStagePixel, discard);
  const float clear[4] = {1, 1, 1, 0};
  Rect(0, 0, 8, 8, clear, 0.25f);
  EXPECT_EQ(Pixel(4, 4)[0], 0);
  EXPECT_EQ(z[36], 1.0f);
  // Drawn pixels pass LESS and write their depth; a farther one then fails.
  Rect(0, 0, 8, 8, kWhite, 0.25f);
  EXPECT_EQ(Pixel(4, 4)[0], 255);
  EXPECT_FLOAT_EQ(z[36], 0.25f);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  Rect(0, 0, 8, 8, grey, 0.75f);
  EXPECT_EQ(Pixel(4, 4)[0], 255);
}

TEST_F(Raster, BlendRowsCombineSourceAndTargetAsTheirFactorsSay) {
  // Target (0.5, 0.5, 0.5, 0.5) and source (0.25, 0.25, 0.25, 0.75) in
  // linear 8-bit steps.
  struct Case {
    uint32_t src, dest, op;
    int red, alpha;
  };
  const Case cases[] = {
      {5, 6, 1, 80, 175},   // alpha blending: 0.25 * 0.75 + 0.5 * 0.25; alpha 0.75^2 + 0.5 * 0.25
      {5, 2, 1, 176, 255},  // additive with source alpha
      {2, 2, 4, 64, 128},   // minimum
      {1, 4, 1, 96, 32},    // target times one minus the source (its alpha for alpha)
      {9, 1, 1, 32, 96},    // modulate
  };
  const float target[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const float source[4] = {0.25f, 0.25f, 0.25f, 0.75f};
  for (const Case& c : cases) {
    ctx->SetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    Rect(0, 0, 8, 8, target);
    ctx->SetBlendState(Blend(c.src, c.dest, c.op), nullptr, 0xFFFFFFFFu);
    Rect(0, 0, 8, 8, source);
    EXPECT_NEAR(Pixel(2, 2)[0], c.red, 1) << c.src << " " << c.dest << " " << c.op;
    EXPECT_NEAR(Pixel(2, 2)[3], c.alpha, 1) << c.src << " " << c.dest << " " << c.op;
  }
}

TEST_F(Raster, SamplingReadsPointLinearAndBlockCompressedTexels) {
  // A 2 x 1 texture, black then white, stretched over the target.
  const uint8_t texels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
  BindTexture(2, 1, gpu::kFmtR8G8B8A8Unorm, texels, 8);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kTexturePs)));
  gpu::SamplerDesc point{0x00, 3, 3, 3, 0, 1, 1, {}, 0, 1000};
  gpu::State* ps0 = nullptr;
  ASSERT_EQ(dev->CreateSamplerState(point, &ps0), gpu::kOk);
  Own(ps0);
  ctx->SetSamplers(gpu::kStagePixel, 0, 1, &ps0);
  Rect(0, 0, 8, 8, kWhite);
  EXPECT_EQ(Pixel(3, 0)[0], 0);
  EXPECT_EQ(Pixel(4, 0)[0], 255);
  gpu::SamplerDesc linear{0x15, 3, 3, 3, 0, 1, 1, {}, 0, 1000};
  gpu::State* ls = nullptr;
  ASSERT_EQ(dev->CreateSamplerState(linear, &ls), gpu::kOk);
  Own(ls);
  ctx->SetSamplers(gpu::kStagePixel, 0, 1, &ls);
  Rect(0, 0, 8, 8, kWhite);
  EXPECT_EQ(Pixel(0, 0)[0], 0);      // clamped at the edge
  EXPECT_NEAR(Pixel(3, 0)[0], 96, 1);  // 3/8 of the way from texel 0 to texel 1
  EXPECT_EQ(Pixel(7, 0)[0], 255);

  // A BC1 block: colour 0 pure red, colour 1 pure blue, index 1 (blue) for
  // the left half and 0 (red) for the right.
  uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
  for (int row = 0; row < 4; ++row) block[4 + row] = 0x05;  // pixels 0 and 1: index 1
  BindTexture(4, 4, gpu::kFmtBC1Unorm, block, 8);
  ctx->SetSamplers(gpu::kStagePixel, 0, 1, &ps0);
  Rect(0, 0, 8, 8, kWhite);
  EXPECT_EQ(Pixel(1, 1)[2], 255);  // blue on the left
  EXPECT_EQ(Pixel(1, 1)[0], 0);
  EXPECT_EQ(Pixel(6, 1)[0], 255);  // red on the right
  EXPECT_EQ(Pixel(6, 1)[2], 0);
}

// A bilinear sample inside a texture of each format read four texels at a
// time: the four texels as the one-texel reader gives them, weighed by hand
// (the rasteriser's own order of products and sums), bit for bit, over
// 4 x 4 texels of uneven bytes so that every channel and weight differs.
TEST_F(Raster, BilinearSamplesWeighTheTexelsTheReaderGives) {
  struct Format {
    uint32_t format, bytes;
  } formats[] = {{gpu::kFmtR16G16B16A16Unorm, 8}, {gpu::kFmtR16G16B16A16Float, 8}, {gpu::kFmtR11G11B10Float, 4},
                 {gpu::kFmtR32Float, 4},          {gpu::kFmtR16G16Float, 4},        {gpu::kFmtR16Unorm, 2}};
  for (const Format& f : formats) {
    std::vector<uint8_t> bytes(4 * 4 * f.bytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 89 + 17) % 251);
    if (f.format == gpu::kFmtR32Float)  // floats of moderate size, not NaNs
      for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = uint8_t(0x3C + i % 5);
    if (f.format == gpu::kFmtR16G16B16A16Float || f.format == gpu::kFmtR16G16Float)
      for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] = uint8_t(0x30 + i % 13);
    BindTexture(4, 4, f.format, bytes.data(), 4 * f.bytes);
    const gpu::RasterEnv env{ctx};
    for (const auto& uv : {std::array<float, 2>{0.3f, 0.45f}, {0.61f, 0.2f}, {0.2f, 0.7f}}) {
      float got[4];
      env.Sample(0, 0, uv[0], uv[1], 0, 0, 0, 0, got);
      const float sx = uv[0] * 4.0f - 0.5f, sy = uv[1] * 4.0f - 0.5f;
      const int32_t x0 = int32_t(std::floor(sx)), y0 = int32_t(std::floor(sy));
      const float tx = sx - float(x0), ty = sy - float(y0);
      float c[4][4];
      for (uint32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(gpu::Raster_ReadTexel(bytes.data(), f.format, 4 * f.bytes, uint32_t(x0) + (i & 1),
                                          uint32_t(y0) + (i >> 1), c[i]));
      for (int k = 0; k < 4; ++k) {
        const float top = c[0][k] * (1 - tx) + c[1][k] * tx, bottom = c[2][k] * (1 - tx) + c[3][k] * tx;
        const float want = top * (1 - ty) + bottom * ty;
        EXPECT_EQ(std::memcmp(&got[k], &want, 4), 0) << "format " << f.format << " at " << uv[0] << ", " << uv[1]
                                                     << ", channel " << k << ": " << got[k] << " against " << want;
      }
    }
  }
}

// A volume's samples against hand-computed ones: a 2 x 2 x 2 volume whose
// red is 10 + 20 x + 40 y + 80 z at texel (x, y, z), so a trilinear sample is
// that sum at the texel coordinate (u, v, w) x 2 - 0.5 clamped (or wrapped)
// per axis; the nearest texel with a point sampler; sRGB bytes decode before
// they blend; a 2D view answers nothing.
TEST_F(Raster, AVolumeSamplesTrilinearNearestAndWrappedAsHandComputed) {
  std::vector<uint8_t> texels;
  for (int z = 0; z < 2; ++z)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) texels.insert(texels.end(), {uint8_t(10 + 20 * x + 40 * y + 80 * z), 0, 0, 255});
  auto volume = [&](uint32_t format, const uint8_t* data) {
    gpu::TextureDesc t{2, 2, 2, 1, 1, format, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource, 0, 0};
    const gpu::SubresourceData init{data, 8, 16};
    gpu::Resource* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(3, t, &init, &tex), gpu::kOk);
    Own(tex);
    gpu::View* sv = nullptr;
    EXPECT_EQ(dev->CreateShaderView(tex, nullptr, &sv), gpu::kOk);
    ctx->SetShaderResources(gpu::kStagePixel, 1, 1, &sv);
    return Own(sv);
  };
  auto sampler = [&](uint32_t filter, uint32_t address) {
    gpu::SamplerDesc d{filter, address, address, address, 0, 1, 1, {}, 0, 1000};
    gpu::State* s = nullptr;
    EXPECT_EQ(dev->CreateSamplerState(d, &s), gpu::kOk);
    ctx->SetSamplers(gpu::kStagePixel, 2, 1, &s);
    return Own(s);
  };
  volume(gpu::kFmtR8G8B8A8Unorm, texels.data());
  const gpu::RasterEnv env{ctx};
  auto red = [&](float u, float v, float w) {
    const float uvw[3] = {u, v, w};
    float out[4];
    env.SampleVolume(1, 2, uvw, out);
    return out[0] * 255.0f;
  };
  auto sum = [](float fx, float fy, float fz) { return 10.0f + 20.0f * fx + 40.0f * fy + 80.0f * fz; };
  struct Case {
    float u, v, w, expected;
  };
  sampler(0x15, 3);  // linear, clamped
  for (const Case& c : {Case{0.25f, 0.25f, 0.25f, sum(0, 0, 0)}, Case{0.75f, 0.75f, 0.75f, sum(1, 1, 1)},
                        Case{0.5f, 0.5f, 0.5f, sum(0.5f, 0.5f, 0.5f)}, Case{0.375f, 0.25f, 0.75f, sum(0.25f, 0, 1)},
                        Case{0.6f, 0.45f, 0.3f, sum(0.7f, 0.4f, 0.1f)}, Case{0.0f, 1.0f, -3.0f, sum(0, 1, 0)}})
    EXPECT_NEAR(red(c.u, c.v, c.w), c.expected, 0.01f) << c.u << " " << c.v << " " << c.w;
  sampler(0x15, 1);  // linear, wrapped: half of the far texel across the edge
  EXPECT_NEAR(red(0.0f, 0.25f, 0.25f), sum(0.5f, 0, 0), 0.01f);
  EXPECT_NEAR(red(0.25f, 0.25f, 1.0f), sum(0, 0, 0.5f), 0.01f);
  sampler(0x00, 3);  // point
  EXPECT_NEAR(red(0.6f, 0.1f, 0.9f), sum(1, 0, 1), 0.01f);
  EXPECT_NEAR(red(0.49f, 0.51f, 0.2f), sum(0, 1, 0), 0.01f);
  // sRGB: black and white along x decode to 0 and 1, so the middle is a
  // half in linear terms, not the decoded middle byte.
  std::vector<uint8_t> bw;
  for (int i = 0; i < 8; ++i) bw.insert(bw.end(), {uint8_t(i % 2 ? 255 : 0), uint8_t(i % 2 ? 255 : 0), 0, 255});
  volume(gpu::kFmtB8G8R8A8UnormSrgb, bw.data());
  sampler(0x15, 3);
  const float middle[3] = {0.5f, 0.5f, 0.5f};
  float out[4];
  env.SampleVolume(1, 2, middle, out);
  EXPECT_NEAR(out[1], 0.5f, 1e-4f);
  EXPECT_NEAR(out[2], 0.5f, 1e-4f);
  EXPECT_EQ(out[0], 0.0f) << "bytes B, G, R: red is the third, 0 here";
  // A row of lookups gives each point's own, bit for bit, in and past the volume.
  float uvw[3 * 7], row[4 * 7];
  for (int i = 0; i < 21; ++i) uvw[i] = -0.3f + 0.071f * float(i);
  env.SampleVolumeRow(1, 2, uvw, 7, row);
  for (int i = 0; i < 7; ++i) {
    env.SampleVolume(1, 2, uvw + 3 * i, out);
    EXPECT_EQ(std::memcmp(out, row + 4 * i, sizeof out), 0) << i;
  }
  // A 2D view is no volume.
  const uint8_t flat[4] = {255, 255, 255, 255};
  BindTexture(1, 1, gpu::kFmtR8G8B8A8Unorm, flat, 4);
  env.SampleVolume(0, 2, middle, out);
  EXPECT_EQ(out[0] + out[1] + out[2] + out[3], 0.0f);
  ctx->ClearState();
}

// Inside a draw a bound volume is read from its texels decoded for the
// draw: each pixel compares its lookups, one at a time and as a row, with
// those of an environment made by hand (which reads the volume itself) and
// writes white only where every one is the same bit for bit.
bool VolumeTableSamePs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  const gpu::RasterEnv byHand{env.context};
  float uvw[3 * 9];
  for (int i = 0; i < 9; ++i) {
    uvw[3 * i] = in.x * 0.21f - 0.4f + 0.13f * float(i);
    uvw[3 * i + 1] = in.y * 0.17f - 0.3f + 0.07f * float(i);
    uvw[3 * i + 2] = 0.09f * float(i) - 0.2f + in.x * 0.05f;
  }
  float a[4 * 9], b[4 * 9];
  env.SampleVolumeRow(1, 2, uvw, 9, a);
  byHand.SampleVolumeRow(1, 2, uvw, 9, b);
  bool same = std::memcmp(a, b, sizeof a) == 0;
  for (int i = 0; i < 9; ++i) {
    env.SampleVolume(1, 2, uvw + 3 * i, a);
    byHand.SampleVolume(1, 2, uvw + 3 * i, b);
    same = same && std::memcmp(a, b, 4 * sizeof(float)) == 0;
  }
  out[0] = out[1] = out[2] = same ? 1.0f : 0.0f;
  out[3] = 1.0f;
  return true;
}

TEST_F(Raster, ADrawReadsAVolumeAsTheVolumeItselfGivesIt) {
  constexpr uint32_t kVolumeTablePs = 45;
  gpu::Raster_SetPixelProgram(kVolumeTablePs, VolumeTableSamePs);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kVolumeTablePs)));
  // 5 x 3 x 4 texels of uneven bytes (or halves), so that every texel and
  // weight differs.
  struct Format {
    uint32_t format, bytes;
  };
  for (const Format f : {Format{gpu::kFmtR8G8B8A8Unorm, 4}, Format{gpu::kFmtB8G8R8A8UnormSrgb, 4},
                         Format{gpu::kFmtR16G16B16A16Float, 8}}) {
    std::vector<uint8_t> texels(5 * 3 * 4 * f.bytes);
    for (size_t i = 0; i < texels.size(); ++i)
      texels[i] = f.bytes == 8 && i % 2 ? uint8_t(0x38 + i % 7) : uint8_t(i * 37 + 11);
    gpu::TextureDesc t{5, 3, 4, 1, 1, f.format, 1, 0, gpu::kUsageDefault, gpu::kBindShaderResource, 0, 0};
    const gpu::SubresourceData init{texels.data(), 5 * f.bytes, 15 * f.bytes};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(3, t, &init, &tex), gpu::kOk);
    Own(tex);
    gpu::View* sv = nullptr;
    ASSERT_EQ(dev->CreateShaderView(tex, nullptr, &sv), gpu::kOk);
    Own(sv);
    ctx->SetShaderResources(gpu::kStagePixel, 1, 1, &sv);
    // Linear and point, clamped and wrapped; new bytes in the volume before
    // the last draw.
    for (const uint32_t filter : {0x15u, 0x00u})
      for (const uint32_t address : {3u, 1u}) {
        if (filter == 0 && address == 1) {
          for (uint8_t& b : texels) b = uint8_t(b ^ 0x5A);
          ctx->UpdateSubresource(tex, 0, nullptr, texels.data(), 5 * f.bytes, 15 * f.bytes);
        }
        gpu::SamplerDesc d{filter, address, address, address, 0, 1, 1, {}, 0, 1000};
        gpu::State* st = nullptr;
        ASSERT_EQ(dev->CreateSamplerState(d, &st), gpu::kOk);
        Own(st);
        ctx->SetSamplers(gpu::kStagePixel, 2, 1, &st);
        const float clear[4] = {0, 0, 0, 0};
        ctx->ClearRenderTarget(ctx->BoundTarget(0), clear);
        Rect(0, 0, 8, 8, kWhite);
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Pixel(x, y)[0], 255) << f.format << " filter " << filter << " address " << address << " at "
                                           << x << ", " << y;
      }
  }
  gpu::Raster_SetPixelProgram(kVolumeTablePs, nullptr);
  ctx->ClearState();
}

TEST_F(Raster, IndexedDrawsFetchTheirVerticesThroughTheIndices) {
  // Four corners at vertices 2..5; the indices count from 0 with a base of 2.
  const TestVertex corners[6] = {{}, {}, {1, 1, 0.5f, 1, 1, 1, 1, 0, 0}, {5, 1, 0.5f, 1, 1, 1, 1, 0, 0},
                                 {5, 5, 0.5f, 1, 1, 1, 1, 0, 0}, {1, 5, 0.5f, 1, 1, 1, 1, 0, 0}};
  gpu::Mapped m{};
  ASSERT_EQ(ctx->Map(vb, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
  std::memcpy(m.data, corners, sizeof corners);
  ctx->Unmap(vb, 0);
  struct Case {
    uint32_t format, size;
  } cases[] = {{0, 2}, {gpu::kFmtR32Uint, 4}};
  for (const Case& c : cases) {
    const float clear[4] = {0, 0, 0, 0};
    ctx->ClearRenderTarget(ctx->BoundTarget(0), clear);
    uint8_t indices[32] = {};
    const uint32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (uint32_t i = 0; i < 6; ++i) std::memcpy(indices + i * c.size, &order[i], c.size);
    gpu::BufferDesc bd{sizeof indices, gpu::kUsageDefault, gpu::kBindIndexBuffer, 0, 0, 0};
    const gpu::SubresourceData init{indices, 0, 0};
    gpu::Resource* ib = nullptr;
    ASSERT_EQ(dev->CreateBuffer(bd, &init, &ib), gpu::kOk);
    Own(ib);
    ctx->SetIndexBuffer(ib, c.format, 0);
    ctx->DrawIndexed(6, 0, 2);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Pixel(x, y)[0], (x >= 1 && x < 5 && y >= 1 && y < 5) ? 255 : 0) << c.size << ": " << x << "," << y;
  }
  // Indices past the buffer and vertices before the first stop the draw.
  const float clear[4] = {0, 0, 0, 0};
  ctx->ClearRenderTarget(ctx->BoundTarget(0), clear);
  ctx->DrawIndexed(6, 6, 2);
  ctx->DrawIndexed(6, 0, -8);
  EXPECT_EQ(Pixel(2, 2)[0], 0) << "triangles past the eight indices and below vertex 0 draw nothing";
}

// Instanced: each instance's record (an x shift and a red) moves and tints
// the vertices it draws.
void InstanceVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t index, gpu::RasterVertex* out) {
  TestVs(env, vertex, index, out);
  const uint8_t* record = env.context ? env.context->InstanceRecord(1) : nullptr;
  float shift[2] = {0, 0};
  if (record) std::memcpy(shift, record, 8);
  out->pos[0] += shift[0] / kSize * 2.0f;
  out->v[0] = shift[1];
}

TEST_F(Raster, InstancedDrawsRunOncePerInstanceWithItsRecord) {
  gpu::Raster_SetVertexProgram(44, InstanceVs);
  gpu::Shader* ivs = Own(MakeShader(gpu::kStageVertex, 44));
  ctx->SetShader(gpu::kStageVertex, ivs);
  // A 2 x 2 square at the left edge, drawn through its indices.
  const TestVertex corners[4] = {{0, 0, 0.5f, 0, 1, 1, 1, 0, 0}, {2, 0, 0.5f, 0, 1, 1, 1, 0, 0},
                                 {2, 2, 0.5f, 0, 1, 1, 1, 0, 0}, {0, 2, 0.5f, 0, 1, 1, 1, 0, 0}};
  gpu::Mapped m{};
  ASSERT_EQ(ctx->Map(vb, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
  std::memcpy(m.data, corners, sizeof corners);
  ctx->Unmap(vb, 0);
  const uint16_t order[6] = {0, 1, 2, 2, 3, 0};
  const gpu::BufferDesc ibd{sizeof order, gpu::kUsageDefault, gpu::kBindIndexBuffer, 0, 0, 0};
  const gpu::SubresourceData iinit{order, 0, 0};
  gpu::Resource* ib = nullptr;
  ASSERT_EQ(dev->CreateBuffer(ibd, &iinit, &ib), gpu::kOk);
  Own(ib);
  ctx->SetIndexBuffer(ib, 0, 0);
  // Records: (shift, red) for 0, 2, 4 and 6 pixels.
  const float records[8] = {0, 0.25f, 2, 0.5f, 4, 0.75f, 6, 1.0f};
  const gpu::BufferDesc rbd{sizeof records, gpu::kUsageDefault, gpu::kBindVertexBuffer, 0, 0, 0};
  const gpu::SubresourceData rinit{records, 0, 0};
  gpu::Resource* rb = nullptr;
  ASSERT_EQ(dev->CreateBuffer(rbd, &rinit, &rb), gpu::kOk);
  Own(rb);
  const uint32_t stride = 8, offset = 0;
  ctx->SetVertexBuffers(1, 1, &rb, &stride, &offset);
  struct Case {
    uint32_t stepRate, instances, first;
    uint8_t red[4];  // at x = 0, 2, 4 and 6
  } cases[] = {
      {1, 3, 1, {0, 128, 191, 255}},  // from the second record, one record each
      {2, 4, 0, {64, 128, 0, 0}},     // two instances on each record
      {0, 3, 2, {0, 0, 191, 0}},      // every instance on the first record
  };
  for (const Case& c : cases) {
    const gpu::InputElementDesc e[2] = {{"POSITION", 0, gpu::kFmtR32G32B32A32Float, 0, 0, 0, 0},
                                        {"TEXCOORD", 0, gpu::kFmtR32G32Float, 1, 0, 1, c.stepRate}};
    const uint8_t blob[8] = {'O', 'V', 'S', 'H', 44, 0, 0, 0};
    gpu::InputLayout* layout = nullptr;
    ASSERT_EQ(dev->CreateInputLayout(e, 2, blob, sizeof blob, &layout), gpu::kOk);
    Own(layout);
    ctx->SetInputLayout(layout);
    const float clear[4] = {0, 0, 0, 0};
    ctx->ClearRenderTarget(ctx->BoundTarget(0), clear);
    ctx->DrawIndexedInstanced(6, c.instances, 0, 0, c.first);
    for (int x = 0; x < 8; ++x) {
      EXPECT_NEAR(Pixel(x, 1)[0], c.red[x / 2], 1) << "step " << c.stepRate << ", x " << x;
      EXPECT_EQ(Pixel(x, 3)[0], 0) << "below the square";
    }
  }
  EXPECT_EQ(ctx->InstanceRecord(0), nullptr) << "a per-vertex slot holds no instance records";
}

TEST_F(Raster, WideTargetsStoreTheirFormats) {
  // Colour (0.25, 0.5, 2.0, 1.0): floats keep 2.0, unorm channels clamp it.
  const float colour[4] = {0.25f, 0.5f, 2.0f, 1.0f};
  struct Case {
    uint32_t format, bytes;
    std::vector<uint8_t> stored;
  } cases[] = {
      {gpu::kFmtR16G16B16A16Float, 8, {0x00, 0x34, 0x00, 0x38, 0x00, 0x40, 0x00, 0x3C}},
      {gpu::kFmtR16G16B16A16Unorm, 8, {0x00, 0x40, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}},
      // 0.25 = 0x340 and 0.5 = 0x380 in 11 bits, 2.0 = 0x200 in 10 bits.
      {gpu::kFmtR11G11B10Float, 4, {0x40, 0x03, 0x1C, 0x80}},
      {gpu::kFmtR32Float, 4, {0x00, 0x00, 0x80, 0x3E}},
      // 256 | 512 << 10 | 1023 << 20 | 3 << 30
      {gpu::kFmtR10G10B10A2Unorm, 4, {0x00, 0x01, 0xF8, 0xFF}},
      {gpu::kFmtR8G8Unorm, 2, {64, 128}},
  };
  for (const Case& c : cases) {
    gpu::TextureDesc t{8, 8, 1, 1, 1, c.format, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget, 0, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &tex), gpu::kOk);
    Own(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateTargetView(tex, nullptr, &view), gpu::kOk);
    Own(view);
    ctx->SetRenderTargets(1, &view, nullptr);
    Rect(2, 2, 4, 4, colour);
    const uint8_t* at = tex->SubresourceMemory(0) + 3 * tex->SubresourceRowPitch(0) + 3 * c.bytes;
    EXPECT_EQ(std::vector<uint8_t>(at, at + c.stored.size()), c.stored) << c.format;
    const uint8_t* outside = tex->SubresourceMemory(0);
    EXPECT_EQ(outside[0], 0) << c.format;
  }
  // Additive blending in a float target goes past 1.
  ctx->SetBlendState(Blend(2, 2, 1), nullptr, 0xFFFFFFFFu);
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget, 0, 0};
  gpu::Resource* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &tex), gpu::kOk);
  Own(tex);
  gpu::View* view = nullptr;
  ASSERT_EQ(dev->CreateTargetView(tex, nullptr, &view), gpu::kOk);
  Own(view);
  ctx->SetRenderTargets(1, &view, nullptr);
  Rect(2, 2, 4, 4, colour);
  Rect(2, 2, 4, 4, colour);
  const uint8_t* last = tex->SubresourceMemory(0) + 3 * tex->SubresourceRowPitch(0) + 3 * 16;
  float sum[4];
  std::memcpy(sum, last, sizeof sum);
  EXPECT_FLOAT_EQ(sum[0], 0.5f);
  EXPECT_FLOAT_EQ(sum[2], 4.0f);
  // A float target reads back as a texture in the same values.
  ctx->SetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
  UseTarget(gpu::kFmtR8G8B8A8Unorm);
  const uint16_t halfTexel[4] = {0x3800, 0x3400, 0x0000, 0x3C00};  // 0.5, 0.25, 0, 1
  BindTexture(1, 1, gpu::kFmtR16G16B16A16Float, halfTexel, 8);
  gpu::Shader* tps = Own(MakeShader(gpu::kStagePixel, kTexturePs));
  ctx->SetShader(gpu::kStagePixel, tps);
  Rect(0, 0, 8, 8, kWhite);
  EXPECT_EQ(Pixel(4, 4)[0], 128);
  EXPECT_EQ(Pixel(4, 4)[1], 64);
}

namespace {
// Copies texel (x, y) of view 0 to the pixel (x, y).
bool CopyTexelPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  env.Load(0, int32_t(in.x), int32_t(in.y), out);
  return true;
}
enum : uint32_t { kCopyTexelPs = 47, kQuarterPs = 49 };
// Samples view 0 linearly a quarter texel right of and below the pixel's
// own texel's centre (a 64 x 32 texture).
bool QuarterPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  const float u = (in.x + 0.25f) / 64.0f, v = (in.y + 0.25f) / 32.0f;
  env.SampleRow(0, 0, &u, &v, 1, out);
  return true;
}
}  // namespace

// How many of one channel's reads four texels at a time, over the texels
// and a border outside them, differ from the whole texels' reads (0
// outside).
uint32_t ChannelReadsDiffering(const gpu::RasterTexels& texels) {
  const int32_t w = int32_t(texels.width), h = int32_t(texels.height);
  uint32_t wrong = 0;
  for (int32_t y = -1; y <= h; ++y)
    for (int32_t x0 = -4; x0 <= w + 2; x0 += 4) {
      const int32_t xs[4] = {x0, x0 + 1, x0 + 2, x0 + 3}, ys[4] = {y, y, y, y};
      for (uint32_t k = 0; k < 4; ++k) {
        float got[4];
        texels.LoadChannelInside(xs, ys, 4, k, got);
        for (uint32_t i = 0; i < 4; ++i) {
          float want[4] = {0, 0, 0, 0};
          if (xs[i] >= 0 && xs[i] < w && y >= 0 && y < h) texels.Load(xs[i], y, want);
          wrong += std::memcmp(&got[i], &want[k], 4) != 0;
        }
      }
    }
  return wrong;
}

TEST_F(Raster, EveryHalfReadsAndStoresBackExactly) {
  // A 64 x 256 RGBA16 float texture holds each of the 65536 halves once;
  // copied texel by texel into a float target it reads as the halves'
  // floats bit for bit (denormals, signed zeros, infinities; a NaN as the
  // quiet NaN of its sign), and into an RGBA16 float target it stores the
  // same halves, every NaN made 0x7E00 with its sign.
  std::vector<uint16_t> halves(65536);
  for (uint32_t h = 0; h < 65536; ++h) halves[h] = uint16_t(h);
  BindTexture(64, 256, gpu::kFmtR16G16B16A16Float, halves.data(), 64 * 8);
  {
    // One channel of each texel read alone gives the texel's read of it,
    // and 0 outside the texture.
    const gpu::RasterEnv byHand{ctx};
    gpu::RasterTexelsScratch scratch;
    const gpu::RasterTexels texels = byHand.Texels(0, &scratch);
    ASSERT_EQ(texels.width, 64u);
    EXPECT_EQ(ChannelReadsDiffering(texels), 0u);
  }
  gpu::Raster_SetPixelProgram(kCopyTexelPs, CopyTexelPs);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kCopyTexelPs)));
  const gpu::Viewport vp{0, 0, 64, 256, 0, 1};
  for (uint32_t format : {gpu::kFmtR32G32B32A32Float, gpu::kFmtR16G16B16A16Float}) {
    gpu::TextureDesc t{64, 256, 1, 1, 1, format, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget, 0, 0};
    gpu::Resource* tex = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &tex), gpu::kOk);
    Own(tex);
    gpu::View* view = nullptr;
    ASSERT_EQ(dev->CreateTargetView(tex, nullptr, &view), gpu::kOk);
    Own(view);
    ctx->SetRenderTargets(1, &view, nullptr);
    ctx->SetViewports(1, &vp);
    Rect(0, 0, 8, 8, kWhite);
    const uint8_t* mem = tex->SubresourceMemory(0);
    const uint32_t pitch = tex->SubresourceRowPitch(0);
    uint32_t wrong = 0;
    for (uint32_t h = 0; h < 65536 && wrong < 8; ++h) {
      const uint32_t x = (h / 4) % 64, y = h / 256, k = h % 4;
      const bool nan = (h & 0x7C00u) == 0x7C00u && (h & 0x3FFu);
      if (format == gpu::kFmtR32G32B32A32Float) {
        const float want = gpu::Raster_HalfToFloat(h);
        uint32_t got = 0, bits = 0;
        std::memcpy(&got, mem + y * pitch + x * 16 + k * 4, 4);
        std::memcpy(&bits, &want, 4);
        if (got != bits) ++wrong, ADD_FAILURE() << "half " << std::hex << h << " read as " << got << ", not " << bits;
      } else {
        uint16_t got = 0;
        std::memcpy(&got, mem + y * pitch + x * 8 + k * 2, 2);
        const uint16_t want = nan ? uint16_t((h & 0x8000u) | 0x7E00u) : uint16_t(h);
        if (got != want) ++wrong, ADD_FAILURE() << "half " << std::hex << h << " stored as " << got << ", not " << want;
      }
    }
  }
}

TEST_F(Raster, OneChannelOfAHalfTargetReadsItsWaitingClear) {
  // A 130 x 40 RGBA16 float target cleared, then drawn at its top left
  // 17 x 5 texels: one channel read alone gives each texel's read, the
  // clear's where its tile still waits, 0 outside.
  gpu::Resource* tex = nullptr;
  gpu::View* sv = nullptr;
  gpu::View* tv = MakeTarget(130, 40, gpu::kFmtR16G16B16A16Float, &tex, &sv);
  ASSERT_TRUE(tv && sv);
  const float clear[4] = {0.5f, -2.0f, 65504.0f, 0.25f};
  ctx->ClearRenderTarget(tv, clear);
  ctx->SetRenderTargets(1, &tv, nullptr);
  const gpu::Viewport vp{0, 0, 130, 40, 0, 1};
  ctx->SetViewports(1, &vp);
  const float colour[4] = {0.125f, 3.0f, -0.0f, 1.0f};
  Rect(0, 0, 1, 1, colour);
  UseTarget(gpu::kFmtR8G8B8A8Unorm);
  ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &sv);
  const gpu::RasterEnv byHand{ctx};
  gpu::RasterTexelsScratch scratch;
  const gpu::RasterTexels texels = byHand.Texels(0, &scratch);
  ASSERT_EQ(texels.width, 130u);
  EXPECT_EQ(ChannelReadsDiffering(texels), 0u);
  float drawn[4], waiting[4];
  texels.Load(3, 2, drawn);
  texels.Load(100, 30, waiting);
  EXPECT_EQ(drawn[1], 3.0f);
  EXPECT_EQ(waiting[1], -2.0f);
}

TEST_F(Raster, AnR11G11B10TargetStoresEveryElevenAndTenBitFloatBack) {
  // Texel i of a 64 x 32 float texture holds the float of the 11-bit code i
  // in red, the midpoint between codes i and i + 1 in green, and in blue the
  // float of the 10-bit code i (below 1024) or the midpoint between codes
  // i - 1024 and the next; copied into an R11G11B10 target each
  // stores its own code, a midpoint the code above (infinity past the
  // largest), an infinity the format's and a NaN 0. The last row holds the
  // floats the format has no code for.
  auto value = [](uint32_t code, uint32_t shift) { return gpu::Raster_HalfToFloat(code << shift); };
  std::vector<float> texels(64 * 32 * 4, 0.0f);
  for (uint32_t i = 0; i < 2048 - 64; ++i) {
    texels[4 * i] = value(i, 4);
    texels[4 * i + 1] = i < 0x7C0u ? gpu::Raster_HalfToFloat((i << 4) + 8) : 0.0f;
    const uint32_t j = i & 0x3FFu;
    texels[4 * i + 2] = i < 1024 ? value(j, 5) : j < 0x3E0u ? gpu::Raster_HalfToFloat((j << 5) + 16) : 0.0f;
  }
  const float kNan = std::nanf("");
  const float odd[][3] = {{-1.0f, -0.0f, -1e-30f}, {1e-30f, 1e10f, INFINITY}, {-INFINITY, kNan, 65520.0f}};
  const uint32_t oddCodes[][3] = {{0, 0, 0}, {0, 0x7C0, 0x3E0}, {0, 0, 0x3E0}};
  for (uint32_t k = 0; k < 3; ++k)
    for (uint32_t c = 0; c < 3; ++c) texels[4 * (2048 - 64 + k) + c] = odd[k][c];
  BindTexture(64, 32, gpu::kFmtR32G32B32A32Float, texels.data(), 64 * 16);
  gpu::Raster_SetPixelProgram(kCopyTexelPs, CopyTexelPs);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kCopyTexelPs)));
  gpu::Resource* tex = nullptr;
  gpu::View* view = MakeTarget(64, 32, gpu::kFmtR11G11B10Float, &tex);
  ctx->SetRenderTargets(1, &view, nullptr);
  const gpu::Viewport vp{0, 0, 64, 32, 0, 1};
  ctx->SetViewports(1, &vp);
  Rect(0, 0, 8, 8, kWhite);
  const uint8_t* mem = tex->SubresourceMemory(0);
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < 2048 - 61 && wrong < 8; ++i) {
    uint32_t want[3];
    if (i < 2048 - 64) {
      const uint32_t j = i & 0x3FFu;
      want[0] = i > 0x7C0u ? 0 : i;  // the codes past infinity are NaNs
      want[1] = i < 0x7C0u ? i + 1 : 0;
      want[2] = i < 1024 ? (j > 0x3E0u ? 0 : j) : j < 0x3E0u ? j + 1 : 0;
    } else {
      for (uint32_t c = 0; c < 3; ++c) want[c] = oddCodes[i - (2048 - 64)][c];
    }
    uint32_t got = 0;
    std::memcpy(&got, mem + (i / 64) * tex->SubresourceRowPitch(0) + (i % 64) * 4, 4);
    const uint32_t codes[3] = {got & 0x7FFu, (got >> 11) & 0x7FFu, got >> 22};
    for (uint32_t c = 0; c < 3; ++c)
      if (codes[c] != want[c]) ++wrong, ADD_FAILURE() << "texel " << i << " channel " << c << ": " << codes[c];
  }
}

TEST_F(Raster, EveryElevenAndTenBitFloatReadsExactly) {
  // Texel i of a 64 x 32 R11G11B10 float texture holds i in red and green
  // and its low ten bits in blue: each channel reads as the half of its
  // bits (the 11-bit floats shifted by 4, the 10-bit ones by 5), alpha 1.
  std::vector<uint32_t> texels(2048);
  for (uint32_t i = 0; i < 2048; ++i) texels[i] = i | i << 11 | (i & 0x3FFu) << 22;
  BindTexture(64, 32, gpu::kFmtR11G11B10Float, texels.data(), 64 * 4);
  gpu::Raster_SetPixelProgram(kCopyTexelPs, CopyTexelPs);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kCopyTexelPs)));
  gpu::TextureDesc t{64, 32, 1, 1, 1, gpu::kFmtR32G32B32A32Float, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget,
                     0, 0};
  gpu::Resource* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &tex), gpu::kOk);
  Own(tex);
  gpu::View* view = nullptr;
  ASSERT_EQ(dev->CreateTargetView(tex, nullptr, &view), gpu::kOk);
  Own(view);
  ctx->SetRenderTargets(1, &view, nullptr);
  const gpu::Viewport vp{0, 0, 64, 32, 0, 1};
  ctx->SetViewports(1, &vp);
  Rect(0, 0, 8, 8, kWhite);
  const uint8_t* mem = tex->SubresourceMemory(0);
  uint32_t wrong = 0;
  for (uint32_t i = 0; i < 2048 && wrong < 8; ++i) {
    const float want[4] = {gpu::Raster_HalfToFloat(i << 4), gpu::Raster_HalfToFloat(i << 4),
                           gpu::Raster_HalfToFloat((i & 0x3FFu) << 5), 1.0f};
    const uint8_t* got = mem + (i / 64) * tex->SubresourceRowPitch(0) + (i % 64) * 16;
    if (std::memcmp(got, want, 16) != 0) ++wrong, ADD_FAILURE() << "texel " << i;
  }
  // A linear sample a quarter texel right of and below each centre blends
  // its four texels as their reads give them (a NaN for a NaN or an
  // infinity times 0 anywhere among them).
  gpu::SamplerDesc linear{0x15, 3, 3, 3, 0, 1, 1, {}, 0, 1000};
  gpu::State* ls = nullptr;
  ASSERT_EQ(dev->CreateSamplerState(linear, &ls), gpu::kOk);
  Own(ls);
  ctx->SetSamplers(gpu::kStagePixel, 0, 1, &ls);
  gpu::Raster_SetPixelProgram(kQuarterPs, QuarterPs);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kQuarterPs)));
  Rect(0, 0, 8, 8, kWhite);
  mem = tex->SubresourceMemory(0);  // the draw may still wait to fill until the memory is asked for
  auto texel = [&](uint32_t x, uint32_t y, uint32_t k) {
    const uint32_t i = (y < 31 ? y : 31) * 64 + (x < 63 ? x : 63);
    const float f = k == 3 ? 1.0f : gpu::Raster_HalfToFloat(k == 2 ? (i & 0x3FFu) << 5 : i << 4);
    return f != f ? std::nanf("") : f;
  };
  wrong = 0;
  for (uint32_t y = 0; y < 31 && wrong < 8; ++y)
    for (uint32_t x = 0; x < 63 && wrong < 8; ++x)
      for (uint32_t k = 0; k < 4; ++k) {
        const float want = (texel(x, y, k) * 0.75f + texel(x + 1, y, k) * 0.25f) * 0.75f +
                           (texel(x, y + 1, k) * 0.75f + texel(x + 1, y + 1, k) * 0.25f) * 0.25f;
        float got;
        std::memcpy(&got, mem + y * tex->SubresourceRowPitch(0) + x * 16 + 4 * k, 4);
        if (!(got == want || (got != got && want != want)))
          ++wrong, ADD_FAILURE() << "sample at " << x << ", " << y << " channel " << k << ": " << got << ", not " << want;
      }
  gpu::Raster_SetPixelProgram(kQuarterPs, nullptr);
}

namespace {
// Row form of a texture one texel high: every pixel samples view 0 through
// sampler 0 once by the row's SampleRow and once alone by Sample, and is
// white where the two answer the same bits (black where not). Even rows
// sample texel centres, odd ones points between and beyond the texels, at
// a v of the row's (inside, on the edges and outside the one row).
constexpr uint32_t kOneRowSamplesPs = 53;
bool OneRowSamplesPs(const gpu::RasterEnv&, const gpu::RasterPixel&, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  return true;
}
void OneRowSamplesRow(const gpu::RasterEnv& env, const gpu::RasterPixel* in, uint32_t count, float* out, bool*) {
  static const float kV[8] = {0.5f, 0.0f, 1.0f, -2.0f, 3.7f, 0.25f, 0.75f, 0.5f};
  float u[gpu::kRasterRowMax] = {}, v[gpu::kRasterRowMax] = {}, row[4 * gpu::kRasterRowMax];
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t x = int32_t(in[i].x), y = int32_t(in[i].y);
    u[i] = y % 2 ? (float(x) * 2.3f - 1.7f) / 16.0f : (float(x) + 0.5f) / 16.0f;
    v[i] = kV[y & 7];
  }
  env.SampleRow(0, 0, u, v, count, row);
  for (uint32_t i = 0; i < count; ++i) {
    float one[4];
    env.Sample(0, 0, u[i], v[i], 0, 0, 0, 0, one);
    const float c = std::memcmp(one, row + 4 * i, sizeof one) == 0 ? 1.0f : 0.0f;
    float* o = out + 4 * gpu::kRasterTargets * i;
    o[0] = o[1] = o[2] = c, o[3] = 1.0f;
  }
}
}  // namespace

TEST_F(Raster, LinearRowSamplesOfATextureOneTexelHighAreTheSingleSamples) {
  struct Case {
    uint32_t format, bytes;
  };
  const Case cases[] = {{gpu::kFmtR16Unorm, 2}, {gpu::kFmtR8G8B8A8Unorm, 4}, {gpu::kFmtR11G11B10Float, 4},
                        {gpu::kFmtR16G16B16A16Float, 8}};
  std::vector<uint8_t> bytes(16 * 8);
  for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
  gpu::Raster_SetPixelProgram(kOneRowSamplesPs, OneRowSamplesPs);
  gpu::Raster_SetRowProgram(kOneRowSamplesPs, OneRowSamplesRow);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kOneRowSamplesPs)));
  for (const uint32_t address : {3u, 1u}) {  // clamped, wrapped
    const gpu::SamplerDesc linear{0x15, address, address, address, 0, 1, 1, {}, 0, 1000};
    gpu::State* ls = nullptr;
    ASSERT_EQ(dev->CreateSamplerState(linear, &ls), gpu::kOk);
    Own(ls);
    ctx->SetSamplers(gpu::kStagePixel, 0, 1, &ls);
    for (const Case& c : cases) {
      BindTexture(16, 1, c.format, bytes.data(), 16 * c.bytes);
      Rect(0, 0, 8, 8, kWhite);
      uint32_t wrong = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          if (Pixel(x, y)[0] != 255) ++wrong;
      EXPECT_EQ(wrong, 0u) << "format " << c.format << ", address " << address;
    }
  }
  gpu::Raster_SetPixelProgram(kOneRowSamplesPs, nullptr);
}

TEST_F(Raster, SixteenBitDepthComparesAndStores) {
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtD16Unorm, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &depth), gpu::kOk);
  Own(depth);
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
  Own(dv);
  ctx->ClearDepthStencil(dv, 1, 1.0f, 0);
  std::memset(depth->SubresourceMemory(0), 0xFF, depth->SubresourceBytes(0));  // depth 1.0
  gpu::View* colour = ctx->BoundTarget(0);
  ctx->SetRenderTargets(1, &colour, dv);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  Rect(0, 0, 8, 8, grey, 0.5f);
  Rect(0, 0, 8, 8, kWhite, 0.75f);  // behind: fails LESS
  EXPECT_EQ(Pixel(3, 3)[0], 128);
  uint16_t stored = 0;
  std::memcpy(&stored, depth->SubresourceMemory(0) + 3 * depth->SubresourceRowPitch(0) + 6, 2);
  EXPECT_EQ(stored, 32768);
}

// The row form of DiscardPs, also discarding odd columns (so that the
// row's pixels are not all kept), counting its calls and widest row.
uint32_t g_rowCalls = 0, g_rowWidest = 0;
bool StripePs(const gpu::RasterEnv&, const gpu::RasterPixel& in, float out[4]) {
  std::memcpy(out, in.v, 16);
  return in.v[3] > 0.0f && (int(in.x) & 1) == 0;
}
void StripeRow(const gpu::RasterEnv& env, const gpu::RasterPixel* in, uint32_t count, float* out, bool* keep) {
  ++g_rowCalls;
  if (count > g_rowWidest) g_rowWidest = count;
  for (uint32_t i = 0; i < count; ++i) keep[i] = StripePs(env, in[i], out + 4 * gpu::kRasterTargets * i);
}

TEST_F(Raster, ARowProgramDrawsThePixelsItsPixelProgramDraws) {
  constexpr uint32_t kStripe = 44;
  gpu::Raster_SetPixelProgram(kStripe, StripePs);
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtD32Float, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
  gpu::Resource* depth = Own([&] {
    gpu::Resource* r = nullptr;
    EXPECT_EQ(dev->CreateTexture(2, t, nullptr, &r), gpu::kOk);
    return r;
  }());
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
  Own(dv);
  gpu::View* tv = ctx->BoundTarget(0);
  ctx->SetRenderTargets(1, &tv, dv);
  gpu::Shader* stripe = Own(MakeShader(gpu::kStagePixel, kStripe));
  gpu::State* add = Blend(2, 2, 1);  // one, one, add
  // The scene: a near square, then a wide triangle behind and in front of
  // it blended on, half of it without alpha (discarded).
  auto scene = [&](std::vector<uint8_t>* colour, std::vector<float>* z) {
    ctx->ClearDepthStencil(dv, 1, 1.0f, 0);
    const float black[4] = {0, 0, 0, 0};
    ctx->ClearRenderTarget(tv, black);
    ctx->SetShader(gpu::kStagePixel, stripe);
    ctx->SetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
    const float dim[4] = {0.25f, 0.5f, 0.125f, 1};
    Rect(2, 2, 6, 6, dim, 0.5f);
    ctx->SetBlendState(add, nullptr, 0xFFFFFFFFu);
    const TestVertex a{0, 0, 0.25f, 0.5f, 0.25f, 0.5f, 1, 0, 0}, b{8, 0, 0.75f, 0.5f, 0.25f, 0.5f, 1, 0, 0},
        c{0, 8, 0.75f, 0.5f, 0.25f, 0.5f, 0, 0, 0};
    const TestVertex tri[3] = {a, b, c};
    Draw(tri, 3);
    colour->assign(target->SubresourceMemory(0), target->SubresourceMemory(0) + 8 * 32);
    const float* d = reinterpret_cast<const float*>(depth->SubresourceMemory(0));
    z->assign(d, d + 64);
  };
  std::vector<uint8_t> byPixel, byRow;
  std::vector<float> zPixel, zRow;
  scene(&byPixel, &zPixel);
  EXPECT_EQ(g_rowCalls, 0u);
  gpu::Raster_SetRowProgram(kStripe, StripeRow);
  EXPECT_EQ(gpu::Raster_RowProgram(kStripe), StripeRow);
  scene(&byRow, &zRow);
  EXPECT_GT(g_rowCalls, 0u);
  EXPECT_GT(g_rowWidest, 1u);
  EXPECT_EQ(byRow, byPixel);
  EXPECT_EQ(zRow, zPixel);
  EXPECT_NE(Pixel(0, 0)[0], 0);  // drawn
  EXPECT_EQ(Pixel(1, 0)[0], 0);  // an odd column, discarded
  // Another pixel program under the number drops the row form.
  gpu::Raster_SetPixelProgram(kStripe, DiscardPs);
  EXPECT_EQ(gpu::Raster_RowProgram(kStripe), nullptr);
  gpu::Raster_SetPixelProgram(kStripe, nullptr);
  g_rowCalls = g_rowWidest = 0;
}

// ColourPs's row form, for the blends of a row on each target format.
void ColourRow(const gpu::RasterEnv& env, const gpu::RasterPixel* in, uint32_t count, float* out, bool*) {
  for (uint32_t i = 0; i < count; ++i) ColourPs(env, in[i], out + 4 * gpu::kRasterTargets * i);
}

TEST_F(Raster, ARowBlendsAsItsPixelsBlendOnEveryTargetFormat) {
  constexpr uint32_t kRowColour = 48;
  gpu::Raster_SetPixelProgram(kRowColour, ColourPs);
  gpu::Shader* colourPs = Own(MakeShader(gpu::kStagePixel, kRowColour));
  const uint32_t formats[] = {gpu::kFmtR8G8B8A8Unorm, gpu::kFmtR8G8B8A8UnormSrgb, gpu::kFmtB8G8R8A8Unorm,
                              gpu::kFmtR11G11B10Float, gpu::kFmtR16G16B16A16Float, gpu::kFmtR32G32B32A32Float};
  // Source alpha over, source alpha added, one and one, the target's
  // colour times the source (SSAO's), a subtraction and one with other
  // alpha factors (the general path).
  struct BlendCase {
    uint32_t src, dest, op, srcAlpha, destAlpha;
  } blends[] = {{5, 6, 1, 5, 6}, {5, 2, 1, 2, 2}, {2, 2, 1, 2, 2}, {9, 1, 1, 9, 1}, {5, 2, 2, 5, 2}, {5, 6, 1, 2, 1}};
  for (const uint32_t format : formats) {
    for (const BlendCase& bc : blends) {
      gpu::Resource* tex = nullptr;
      gpu::View* view = MakeTarget(8, 8, format, &tex);
      ASSERT_TRUE(view);
      ctx->SetRenderTargets(1, &view, nullptr);
      gpu::BlendDesc d{};
      for (gpu::BlendTargetDesc& bt : d.targets) bt = {1, bc.src, bc.dest, bc.op, bc.srcAlpha, bc.destAlpha, 1, 15};
      gpu::State* blend = nullptr;
      ASSERT_EQ(dev->CreateBlendState(d, &blend), gpu::kOk);
      Own(blend);
      // A target of varied colours past 1 (clamped in 8 bits), then a
      // triangle over it whose colour and alpha change along its rows.
      auto scene = [&] {
        ctx->SetShader(gpu::kStagePixel, colourPs);
        ctx->SetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
        const TestVertex a{0, 0, 0.5f, 0.0f, 2.5f, 0.75f, 0.25f, 0, 0}, b{8, 0, 0.5f, 3.0f, 0.125f, 0.5f, 1, 0, 0},
            c{0, 8, 0.5f, 0.5f, 0.25f, 6.0f, 0.5f, 0, 0}, e{8, 8, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0};
        const TestVertex under[6] = {a, b, e, e, c, a};
        Draw(under, 6);
        ctx->SetBlendState(blend, nullptr, 0xFFFFFFFFu);
        const TestVertex p{0.5f, 0.25f, 0.5f, 0.25f, 1.5f, 0.0625f, 0.0f, 0, 0},
            q{7.75f, 1.5f, 0.5f, 0.75f, 0.5f, 2.0f, 1.0f, 0, 0}, r{1.25f, 7.5f, 0.5f, 4.0f, 0.0f, 0.5f, 0.5f, 0, 0};
        const TestVertex over[3] = {p, q, r};
        Draw(over, 3);
        const uint8_t* m = tex->SubresourceMemory(0);
        return std::vector<uint8_t>(m, m + tex->SubresourceBytes(0));
      };
      gpu::Raster_SetRowProgram(kRowColour, nullptr);
      const std::vector<uint8_t> byPixel = scene();
      gpu::Raster_SetRowProgram(kRowColour, ColourRow);
      const std::vector<uint8_t> byRow = scene();
      EXPECT_EQ(byRow, byPixel) << "format " << format << ", blend " << bc.src << " " << bc.dest << " " << bc.op;
      EXPECT_NE(byPixel, std::vector<uint8_t>(byPixel.size(), 0)) << format;
    }
  }
  gpu::Raster_SetPixelProgram(kRowColour, nullptr);
}

TEST_F(Raster, NothingIsDrawnWhileTheRasteriserIsOff) {
  gpu::Raster_Enable(false);
  Rect(0, 0, 8, 8, kWhite);
  EXPECT_EQ(Pixel(4, 4)[0], 0);
  EXPECT_EQ(ctx->DrawCount(), 1u);  // the draw is still recorded
}

TEST_F(Raster, DrawsItCannotRunAreCountedByTheirPrograms) {
  Rect(0, 0, 8, 8, kWhite);  // runs: not counted
  gpu::Shader* unknownPs = Own(MakeShader(gpu::kStagePixel, 0xEE));
  const uint8_t untagged[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  gpu::Shader* plainVs = nullptr;
  ASSERT_EQ(dev->CreateShader(gpu::kStageVertex, untagged, sizeof untagged, &plainVs), gpu::kOk);
  Own(plainVs);
  ctx->SetShader(gpu::kStagePixel, unknownPs);
  Rect(0, 0, 8, 8, kWhite);
  Rect(0, 0, 4, 4, kWhite);
  ctx->SetShader(gpu::kStageVertex, plainVs);
  Rect(0, 0, 8, 8, kWhite);
  ctx->SetShader(gpu::kStageVertex, vs);
  ctx->SetShader(gpu::kStagePixel, ps);
  ctx->SetTopology(gpu::kTopologyPointList);
  Rect(0, 0, 8, 8, kWhite);
  ctx->SetTopology(gpu::kTopologyTriangleList);
  EXPECT_EQ(Pixel(4, 4)[0], 255);  // only the first draw wrote
  gpu::RasterSkippedDraw rows[8];
  ASSERT_EQ(gpu::Raster_SkippedDraws(rows, 8), 3u);
  EXPECT_EQ(rows[0].kind, uint32_t(gpu::kRasterSkipPixel));
  EXPECT_EQ(rows[0].first, kVs);
  EXPECT_EQ(rows[0].second, 0xEEu);
  EXPECT_EQ(rows[0].draws, 2u);
  EXPECT_EQ(rows[1].kind, uint32_t(gpu::kRasterSkipVertex));
  EXPECT_EQ(rows[1].first, gpu::kRasterPrograms);  // a blob without a number
  EXPECT_EQ(rows[1].second, 0xEEu);
  EXPECT_EQ(rows[2].kind, uint32_t(gpu::kRasterSkipTopology));
  EXPECT_EQ(rows[2].draws, 1u);
  gpu::Raster_ForgetSkippedDraws();
  EXPECT_EQ(gpu::Raster_SkippedDraws(rows, 8), 0u);
}
}  // namespace

// ---- several targets, clipping, perspective, clears, bias, workers ----------

namespace {
// Clip-space vertices: position (x, y, z, w) and four varyings.
struct ClipVertex {
  float pos[4];
  float v[4];
};
void ClipVs(const gpu::RasterEnv&, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  ClipVertex c;
  std::memcpy(&c, vertex, sizeof c);
  std::memcpy(out->pos, c.pos, 16);
  std::memcpy(out->v, c.v, 16);
}
// Target 0 takes the varyings, target 1 one minus them.
bool TwoTargetsPs(const gpu::RasterEnv&, const gpu::RasterPixel& in, float out[]) {
  for (int k = 0; k < 4; ++k) out[k] = in.v[k], out[4 + k] = 1.0f - in.v[k];
  return true;
}
enum : uint32_t { kClipVs = 44, kTwoTargetsPs = 45 };
}  // namespace

class RasterClip : public Raster {
 protected:
  void SetUp() override {
    Raster::SetUp();
    gpu::Raster_SetVertexProgram(kClipVs, ClipVs);
    gpu::Raster_SetPixelProgram(kTwoTargetsPs, TwoTargetsPs);
    ctx->SetShader(gpu::kStageVertex, Own(MakeShader(gpu::kStageVertex, kClipVs)));
    const uint32_t stride = sizeof(ClipVertex), offset = 0;
    ctx->SetVertexBuffers(0, 1, &vb, &stride, &offset);
  }
  void DrawClip(const ClipVertex* v, uint32_t n) {
    gpu::Mapped m{};
    ASSERT_EQ(ctx->Map(vb, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
    std::memcpy(m.data, v, n * sizeof(ClipVertex));
    ctx->Unmap(vb, 0);
    ctx->Draw(n, 0);
  }
  gpu::View* MakeDepth(uint32_t w, uint32_t h, gpu::Resource** texture) {
    gpu::TextureDesc t{w, h, 1, 1, 1, gpu::kFmtD32Float, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
    EXPECT_EQ(dev->CreateTexture(2, t, nullptr, texture), gpu::kOk);
    Own(*texture);
    gpu::View* view = nullptr;
    EXPECT_EQ(dev->CreateDepthView(*texture, nullptr, &view), gpu::kOk);
    return Own(view);
  }
  gpu::State* NoCull(int32_t bias = 0, float slope = 0.0f) {
    gpu::RasterizerDesc rd{3, 1, 0, bias, 0, slope, 1, 0, 0, 0};
    gpu::State* rs = nullptr;
    EXPECT_EQ(dev->CreateRasterizerState(rd, &rs), gpu::kOk);
    return Own(rs);
  }
};

TEST_F(RasterClip, EachBoundTargetTakesItsOwnColour) {
  gpu::Resource* second = nullptr;
  gpu::View* views[2] = {ctx->BoundTarget(0), MakeTarget(8, 8, gpu::kFmtR8G8B8A8Unorm, &second)};
  ctx->SetRenderTargets(2, views, nullptr);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kTwoTargetsPs)));
  ctx->SetRasterizerState(NoCull());
  const ClipVertex v[3] = {{{-1, 1, 0, 1}, {0.25f, 0.5f, 1, 1}}, {{3, 1, 0, 1}, {0.25f, 0.5f, 1, 1}},
                           {{-1, -3, 0, 1}, {0.25f, 0.5f, 1, 1}}};
  DrawClip(v, 3);
  const uint8_t* b = second->SubresourceMemory(0) + 3 * 32 + 5 * 4;
  EXPECT_EQ(Pixel(5, 3)[0], 64);
  EXPECT_EQ(Pixel(5, 3)[1], 128);
  EXPECT_EQ(b[0], 191);
  EXPECT_EQ(b[1], 128);
  EXPECT_EQ(b[2], 0);
}

TEST_F(RasterClip, TrianglesAreCutAtTheNearPlane) {
  ctx->SetRasterizerState(NoCull());
  // Depth runs from 0.5 at the bottom edge to -0.5 at the apex on top: the
  // half above the screen's middle lies behind the near plane.
  const ClipVertex v[3] = {{{-1, -1, 0.5f, 1}, {1, 1, 1, 1}}, {{1, -1, 0.5f, 1}, {1, 1, 1, 1}},
                           {{0, 1, -0.5f, 1}, {1, 1, 1, 1}}};
  DrawClip(v, 3);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(Pixel(4, y)[0], y < 4 ? 0 : 255) << y;
}

TEST_F(RasterClip, VaryingsFollowThePerspective) {
  ctx->SetRasterizerState(NoCull());
  // The left edge at w = 1, the right at w = 3, v from 0 to 1: at a screen
  // fraction t the varying is (t / 3) / ((1 - t) + t / 3), not t.
  const ClipVertex v[6] = {{{-1, 1, 0, 1}, {0, 0, 0, 1}}, {{3, 3, 0, 3}, {1, 0, 0, 1}}, {{3, -3, 0, 3}, {1, 0, 0, 1}},
                           {{3, -3, 0, 3}, {1, 0, 0, 1}}, {{-1, -1, 0, 1}, {0, 0, 0, 1}}, {{-1, 1, 0, 1}, {0, 0, 0, 1}}};
  DrawClip(v, 6);
  for (int x = 0; x < 8; ++x) {
    const float t = (float(x) + 0.5f) / 8.0f;
    const float expected = (t / 3.0f) / ((1.0f - t) + t / 3.0f);
    EXPECT_NEAR(Pixel(x, 4)[0], expected * 255.0f, 1.0f) << x;
  }
}

namespace {
// TwoTargetsPs's row form, noting the largest varying and derivative it
// is given; its pixels' colours are their varyings only where it reads them.
float g_rowVarying = 0.0f, g_rowDerivative = 0.0f;
void TwoTargetsRow(const gpu::RasterEnv& env, const gpu::RasterPixel* in, uint32_t count, float* out, bool*) {
  for (uint32_t i = 0; i < count; ++i) {
    for (uint32_t k = 0; k < gpu::kRasterVaryings; ++k) {
      g_rowVarying = std::fmax(g_rowVarying, std::fabs(in[i].v[k]));
      g_rowDerivative = std::fmax(g_rowDerivative, std::fmax(std::fabs(in[i].ddx[k]), std::fabs(in[i].ddy[k])));
    }
    TwoTargetsPs(env, in[i], out + 4 * gpu::kRasterTargets * i);
  }
}
}  // namespace

TEST_F(RasterClip, ARowFormGivenLessOfItsPixelsGetsZeroForTheRest) {
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kTwoTargetsPs)));
  ctx->SetRasterizerState(NoCull());
  // Perspective (w from 1 to 3) and screen-space planes (every w 1): the
  // screen-space derivatives are the triangle's, which a row form that
  // reads the varyings is given as they are.
  const ClipVertex perspective[6] = {
      {{-1, 1, 0, 1}, {0, 0.2f, 1, 1}},  {{3, 3, 0, 3}, {1, 0.6f, 0, 1}},   {{3, -3, 0, 3}, {1, 0.9f, 0.5f, 1}},
      {{3, -3, 0, 3}, {1, 0.9f, 0.5f, 1}}, {{-1, -1, 0, 1}, {0, 0.1f, 0.3f, 1}}, {{-1, 1, 0, 1}, {0, 0.2f, 1, 1}}};
  const ClipVertex flat[3] = {{{-1, 1, 0, 1}, {0, 0.3f, 1, 1}}, {{3, 1, 0, 1}, {1, 0.7f, 0, 1}},
                              {{-1, -3, 0, 1}, {0.5f, 1, 0.2f, 1}}};
  auto picture = [&](const ClipVertex* v, uint32_t n) {
    const float clear[4] = {0, 0, 0, 0};
    ctx->ClearRenderTarget(ctx->BoundTarget(0), clear);
    DrawClip(v, n);
    return std::vector<uint8_t>(target->SubresourceMemory(0), target->SubresourceMemory(0) + 8 * 32);
  };
  const std::vector<uint8_t> byPixel = picture(perspective, 6), flatByPixel = picture(flat, 3);
  // Varyings 0 draw what a pixel whose varyings are 0 gives: 0 in every
  // channel, alpha too.
  const std::vector<uint8_t> black(8 * 32, 0);
  struct Case {
    gpu::RasterRowReads reads;
    bool perspective;
    bool varyings, derivatives;  // given to the row form
  };
  const Case cases[] = {
      {gpu::kRasterRowReadsAll, true, true, true},
      {gpu::kRasterRowReadsVaryings, true, true, false},
      {gpu::kRasterRowReadsVaryings, false, true, true},  // screen space: the triangle's derivatives cost nothing
      {gpu::kRasterRowReadsPosition, true, false, false},
      {gpu::kRasterRowReadsPosition, false, false, false},
  };
  for (const Case& c : cases) {
    gpu::Raster_SetRowProgram(kTwoTargetsPs, TwoTargetsRow, c.reads);
    g_rowVarying = g_rowDerivative = 0.0f;
    const std::vector<uint8_t> drawn = c.perspective ? picture(perspective, 6) : picture(flat, 3);
    const std::vector<uint8_t>& want = !c.varyings ? black : c.perspective ? byPixel : flatByPixel;
    EXPECT_EQ(drawn, want) << int(c.reads) << " " << c.perspective;
    EXPECT_EQ(g_rowVarying > 0.0f, c.varyings) << int(c.reads) << " " << c.perspective;
    EXPECT_EQ(g_rowDerivative > 0.0f, c.derivatives) << int(c.reads) << " " << c.perspective;
    gpu::Raster_SetRowProgram(kTwoTargetsPs, nullptr);
  }
  g_rowVarying = g_rowDerivative = 0.0f;
}

namespace {
// A wide pair: the vertex program writes the clip vertex's four varyings
// into the last four of the further ones as well (the others 0.75),
// and the pixel program shows those.
void WideClipVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t id, gpu::RasterVertex* out) {
  ClipVs(env, vertex, id, out);
  auto* wide = static_cast<gpu::RasterWideVertex*>(out);
  for (float& m : wide->more) m = 0.75f;
  std::memcpy(wide->more + gpu::kRasterMoreVaryings - 4, out->v, 16);
}
bool WidePs(const gpu::RasterEnv&, const gpu::RasterPixel& in, float out[]) {
  const auto& wide = static_cast<const gpu::RasterWidePixel&>(in);
  for (int k = 0; k < 4; ++k) out[k] = wide.more[gpu::kRasterMoreVaryings - 4 + k];
  return true;
}
enum : uint32_t { kWideClipVs = 46, kWidePs = 47 };
}  // namespace

TEST_F(RasterClip, AWideDrawCarriesItsFurtherVaryingsAsItCarriesTheEight) {
  gpu::Raster_SetWideVertexProgram(kWideClipVs, WideClipVs);
  gpu::Raster_SetWidePixelProgram(kWidePs, WidePs);
  gpu::Shader* plainVs = Own(MakeShader(gpu::kStageVertex, kClipVs));
  gpu::Shader* wideVs = Own(MakeShader(gpu::kStageVertex, kWideClipVs));
  gpu::Shader* plainPs = Own(MakeShader(gpu::kStagePixel, kTwoTargetsPs));
  gpu::Shader* widePs = Own(MakeShader(gpu::kStagePixel, kWidePs));
  ctx->SetRasterizerState(NoCull());
  // Perspective (w from 1 to 3), screen-space planes (every w 1), and a
  // triangle whose apex lies behind the near plane (the cut's new vertices
  // take interpolated varyings); each varying different at each vertex.
  struct Case {
    const char* what;
    ClipVertex v[6];
    uint32_t n;
  };
  const Case cases[] = {
      {"perspective",
       {{{-1, 1, 0, 1}, {0, 0.2f, 1, 1}},
        {{3, 3, 0, 3}, {1, 0.6f, 0, 1}},
        {{3, -3, 0, 3}, {1, 0.9f, 0.5f, 1}},
        {{3, -3, 0, 3}, {1, 0.9f, 0.5f, 1}},
        {{-1, -1, 0, 1}, {0, 0.1f, 0.3f, 1}},
        {{-1, 1, 0, 1}, {0, 0.2f, 1, 1}}},
       6},
      {"screen space", {{{-1, 1, 0, 1}, {0, 0.3f, 1, 1}}, {{1, 1, 0, 1}, {1, 0.7f, 0, 1}}, {{-1, -1, 0, 1}, {0.5f, 1, 0.2f, 1}}}, 3},
      {"cut at the near plane",
       {{{-1, -1, 0.5f, 1}, {1, 0, 0.2f, 1}}, {{1, -1, 0.5f, 1}, {0, 1, 0.4f, 1}}, {{0, 1, -0.5f, 1}, {0.5f, 0.5f, 1, 1}}},
       3},
  };
  auto draw = [&](const Case& c, gpu::Shader* vs, gpu::Shader* ps) {
    const float clear[4] = {0, 0, 0, 0};
    ctx->ClearRenderTarget(ctx->BoundTarget(0), clear);
    ctx->SetShader(gpu::kStageVertex, vs);
    ctx->SetShader(gpu::kStagePixel, ps);
    DrawClip(c.v, c.n);
    return std::vector<uint8_t>(target->SubresourceMemory(0), target->SubresourceMemory(0) + 8 * 8 * 4);
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> plain = draw(c, plainVs, plainPs), wide = draw(c, wideVs, widePs);
    EXPECT_EQ(plain, wide) << c.what;
    uint32_t lit = 0;
    for (size_t i = 0; i < plain.size(); i += 4) lit += plain[i + 3] != 0;
    EXPECT_GT(lit, 8u) << c.what << ": the triangle covers pixels";
    // After a plain vertex program the further varyings read zero.
    const std::vector<uint8_t> zero = draw(c, plainVs, widePs);
    for (size_t i = 0; i < zero.size(); i += 4)
      if (plain[i + 3]) {
        EXPECT_EQ(zero[i] + zero[i + 1] + zero[i + 2] + zero[i + 3], 0) << c.what << " texel " << i / 4;
      }
  }
  gpu::Raster_SetVertexProgram(kWideClipVs, nullptr);
  gpu::Raster_SetPixelProgram(kWidePs, nullptr);
}

TEST_F(RasterClip, ClearsFillWideColourAndDepth) {
  gpu::Resource* wide = nullptr;
  gpu::Resource* depth = nullptr;
  gpu::View* wv = MakeTarget(4, 4, gpu::kFmtR16G16B16A16Float, &wide);
  gpu::View* dv = MakeDepth(4, 4, &depth);
  const float colour[4] = {0.25f, 0.5f, 2.0f, 1.0f};
  ctx->ClearRenderTarget(wv, colour);
  ctx->ClearDepthStencil(dv, 1, 0.75f, 0);
  const uint8_t half[8] = {0x00, 0x34, 0x00, 0x38, 0x00, 0x40, 0x00, 0x3C};
  EXPECT_EQ(std::memcmp(wide->SubresourceMemory(0) + 15 * 8, half, 8), 0);
  float z;
  std::memcpy(&z, depth->SubresourceMemory(0) + 15 * 4, 4);
  EXPECT_EQ(z, 0.75f);
}

TEST_F(RasterClip, DepthBiasAndTheViewportRangeShiftAndClampDepth) {
  gpu::Resource* depth = nullptr;
  gpu::View* dv = MakeDepth(8, 8, &depth);
  gpu::View* tv = ctx->BoundTarget(0);
  ctx->SetRenderTargets(1, &tv, dv);
  struct Case {
    int32_t bias;
    float z, minDepth, maxDepth, stored;
  } cases[] = {
      {0, 0.25f, 0, 1, 0.25f},
      {838861, 0.25f, 0, 1, 0.25f + 838861.0f / 8388608.0f},  // 0.1 in units of 2^-23
      {0, 1.5f, 0, 1, 1.0f},                                   // past the far end: clamped
      {0, 1.5f, 0.2f, 0.4f, 0.4f},                             // the viewport's range, then its clamp
  };
  for (const Case& c : cases) {
    ctx->ClearDepthStencil(dv, 1, 0.0f, 0);
    ctx->SetRasterizerState(NoCull(c.bias));
    const gpu::Viewport vp{0, 0, kSize, kSize, c.minDepth, c.maxDepth};
    ctx->SetViewports(1, &vp);
    gpu::State* always = nullptr;
    gpu::DepthStencilDesc dd{1, 1, 8, 0, 0xFF, 0xFF, {}, {}};
    ASSERT_EQ(dev->CreateDepthStencilState(dd, &always), gpu::kOk);
    ctx->SetDepthStencilState(Own(always), 0);
    const ClipVertex v[3] = {{{-1, 1, c.z, 1}, {1, 1, 1, 1}}, {{3, 1, c.z, 1}, {1, 1, 1, 1}},
                             {{-1, -3, c.z, 1}, {1, 1, 1, 1}}};
    DrawClip(v, 3);
    float z;
    std::memcpy(&z, depth->SubresourceMemory(0) + 4 * 32 + 4 * 4, 4);
    EXPECT_NEAR(z, c.stored, 1e-6f) << c.bias << " " << c.z;
  }
}

TEST_F(RasterClip, AnyWorkerCountDrawsTheSamePixels) {
  // Many triangles over a narrow 8-bit target, and a few over a wide float
  // target whose clear waits in tiles (its draw is cut into columns too).
  struct Case {
    uint32_t w, h, format;
    int triangles;
    std::vector<uint8_t> clear;  // the texel of the clear (0, 0, 0.25, 0)
    bool cornersClear;           // the triangles leave the corners
  } cases[] = {{256, 200, gpu::kFmtR8G8B8A8Unorm, 24, {0, 0, 64, 0}, false},
               {700, 120, gpu::kFmtR16G16B16A16Float, 5, {0, 0, 0, 0, 0x00, 0x34, 0, 0}, true}};
  const uint32_t before = gpu::Raster_Workers();
  for (const Case& c : cases) {
    gpu::Resource* big = nullptr;
    gpu::View* view = MakeTarget(c.w, c.h, c.format, &big);
    ctx->SetRenderTargets(1, &view, nullptr);
    const gpu::Viewport vp{0, 0, float(c.w), float(c.h), 0, 1};
    ctx->SetViewports(1, &vp);
    ctx->SetRasterizerState(NoCull());
    ctx->SetBlendState(Blend(5, 6, 1), nullptr, 0xFFFFFFFFu);  // alpha blending: the order shows
    std::vector<ClipVertex> tris;
    for (int i = 0; i < c.triangles; ++i) {
      const float a = float(i) * 0.7f, r = 0.2f + 0.03f * float(i);
      const float col[4] = {float(i % 3) / 2.0f, float(i % 5) / 4.0f, float(i % 7) / 6.0f, 0.6f};
      for (int k = 0; k < 3; ++k) {
        const float t = a + float(k) * 2.1f;
        tris.push_back({{std::cos(t) * r * 3.0f, std::sin(t) * r * 3.0f, 0, 1}, {col[0], col[1], col[2], col[3]}});
      }
    }
    std::vector<uint8_t> first;
    for (uint32_t workers : {1u, 3u, 7u}) {
      gpu::Raster_SetWorkers(workers);
      const float clear[4] = {0, 0, 0.25f, 0};
      ctx->ClearRenderTarget(view, clear);
      DrawClip(tris.data(), uint32_t(tris.size()));
      gpu::Raster_SettleClears(big);
      const uint8_t* mem = big->SubresourceMemory(0);
      std::vector<uint8_t> pixels(mem, mem + size_t(c.w) * c.h * c.clear.size());
      if (first.empty()) first = pixels;
      else EXPECT_TRUE(pixels == first) << c.w << " wide, " << workers << " workers";
    }
    gpu::Raster_SetWorkers(before);
    // Many pixels drawn; those no triangle reaches keep the clear.
    size_t kept = 0;
    for (size_t i = 0; i < first.size(); i += c.clear.size())
      kept += std::equal(c.clear.begin(), c.clear.end(), first.begin() + ptrdiff_t(i));
    EXPECT_LT(kept, size_t(c.w) * c.h * 7 / 8) << c.w << " wide";
    if (c.cornersClear) {
      EXPECT_TRUE(std::equal(c.clear.begin(), c.clear.end(), first.begin())) << c.w << " wide";
    }
  }
}

namespace {
// Reads texel (16 x, 5 y) of view 0 for pixel (x, y).
bool SpreadLoadPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  env.Load(0, int32_t(in.x) * 16, int32_t(in.y) * 5, out);
  return true;
}
// The same reads through the view resolved once.
bool SpreadTexelsPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  gpu::RasterTexelsScratch scratch;
  env.Texels(0, &scratch).Load(int32_t(in.x) * 16, int32_t(in.y) * 5, out);
  return true;
}
enum : uint32_t { kSpreadLoadPs = 46, kSpreadTexelsPs = 47 };
// The pixel's own texel of slot 0 through the view resolved once, and of
// slot 1 by a plain load.
bool OwnTexelsPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  gpu::RasterTexelsScratch scratch;
  out[0] = env.Texels(0, &scratch).First(int32_t(in.x), int32_t(in.y));
  float t[4];
  env.Load(1, int32_t(in.x), int32_t(in.y), t);
  out[1] = t[0];
  return true;
}
constexpr uint32_t kOwnTexelsPs = 50;
float FloatAt(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
}  // namespace

TEST_F(RasterClip, AClearShowsItsValueWhereNoDrawWroteToReadsAndToTheMemory) {
  // 130 x 40 texels: three tile columns and three tile rows; the draws
  // write the 8 x 8 texels at the top left corner.
  gpu::TextureDesc t{130, 40, 1, 1, 1, gpu::kFmtR32Float, 1, 0, gpu::kUsageDefault,
                     gpu::kBindRenderTarget | gpu::kBindShaderResource, 0, 0};
  gpu::Resource* wide = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &wide), gpu::kOk);
  Own(wide);
  gpu::View *wv = nullptr, *sv = nullptr;
  ASSERT_EQ(dev->CreateTargetView(wide, nullptr, &wv), gpu::kOk);
  ASSERT_EQ(dev->CreateShaderView(wide, nullptr, &sv), gpu::kOk);
  Own(wv), Own(sv);
  gpu::TextureDesc dt{130, 40, 1, 1, 1, gpu::kFmtD32FloatS8X24Uint, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil,
                      0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, dt, nullptr, &depth), gpu::kOk);
  Own(depth);
  gpu::View* dv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
  Own(dv);
  gpu::State* always = nullptr;
  gpu::DepthStencilDesc dd{1, 1, 8, 0, 0xFF, 0xFF, {}, {}};
  ASSERT_EQ(dev->CreateDepthStencilState(dd, &always), gpu::kOk);
  ctx->SetDepthStencilState(Own(always), 0);
  ctx->SetRasterizerState(NoCull());
  const float clear[4] = {0.5f, 0, 0, 1};
  ctx->ClearRenderTarget(wv, clear);
  ctx->ClearDepthStencil(dv, 3, 1.0f, 5);
  const gpu::Viewport vp{0, 0, 130, 40, 0, 1};
  ctx->SetViewports(1, &vp);
  ctx->SetRenderTargets(1, &wv, dv);
  const float r = -1.0f + 16.0f / 130.0f, b = 1.0f - 16.0f / 40.0f;
  const ClipVertex corner[6] = {{{-1, 1, 0.25f, 1}, {0.25f, 0, 0, 1}}, {{r, 1, 0.25f, 1}, {0.25f, 0, 0, 1}},
                                {{r, b, 0.25f, 1}, {0.25f, 0, 0, 1}},  {{r, b, 0.25f, 1}, {0.25f, 0, 0, 1}},
                                {{-1, b, 0.25f, 1}, {0.25f, 0, 0, 1}}, {{-1, 1, 0.25f, 1}, {0.25f, 0, 0, 1}}};
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kTwoTargetsPs)));
  DrawClip(corner, 6);
  // Depth alone over the same corner, then a clear of the stencil alone.
  ctx->SetShader(gpu::kStagePixel, nullptr);
  ClipVertex nearer[6];
  for (int k = 0; k < 6; ++k) nearer[k] = corner[k], nearer[k].pos[2] = 0.125f;
  DrawClip(nearer, 6);
  ctx->ClearDepthStencil(dv, 2, 0.0f, 9);
  // A program reads the colour target: drawn at texel (0, 0), the clear's
  // value in the waiting tiles at (64, 0) and (112, 35).
  gpu::Raster_SetPixelProgram(kSpreadLoadPs, SpreadLoadPs);
  gpu::Resource* eight = nullptr;
  gpu::View* ev = MakeTarget(8, 8, gpu::kFmtR8G8B8A8Unorm, &eight);
  ctx->SetRenderTargets(1, &ev, nullptr);
  const gpu::Viewport ep{0, 0, 8, 8, 0, 1};
  ctx->SetViewports(1, &ep);
  ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &sv);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kSpreadLoadPs)));
  const ClipVertex screen[3] = {{{-1, 1, 0, 1}, {0, 0, 0, 1}}, {{3, 1, 0, 1}, {0, 0, 0, 1}},
                                {{-1, -3, 0, 1}, {0, 0, 0, 1}}};
  DrawClip(screen, 3);
  const uint8_t* e = eight->SubresourceMemory(0);
  EXPECT_EQ(e[0], 64);                   // pixel (0, 0): texel (0, 0), drawn
  EXPECT_EQ(e[4 * 4], 128);              // pixel (4, 0): texel (64, 0), waiting
  EXPECT_EQ(e[7 * 32 + 7 * 4], 128);     // pixel (7, 7): texel (112, 35), waiting
  // The view resolved once for many loads reads the same, in a draw and in
  // an environment made by hand (past the edge: clamped).
  gpu::Raster_SetPixelProgram(kSpreadTexelsPs, SpreadTexelsPs);
  gpu::Resource* again = nullptr;
  gpu::View* av = MakeTarget(8, 8, gpu::kFmtR8G8B8A8Unorm, &again);
  ctx->SetRenderTargets(1, &av, nullptr);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kSpreadTexelsPs)));
  DrawClip(screen, 3);
  EXPECT_EQ(std::memcmp(again->SubresourceMemory(0), e, 8 * 8 * 4), 0);
  const gpu::RasterEnv byHand{ctx};
  gpu::RasterTexelsScratch scratch;
  const gpu::RasterTexels texels = byHand.Texels(0, &scratch);
  EXPECT_EQ(texels.width, 130u);
  EXPECT_EQ(texels.height, 40u);
  for (const auto& xy : {std::array<int32_t, 2>{0, 0}, {64, 0}, {112, 35}, {500, -3}}) {
    float a[4], b[4];
    byHand.Load(0, xy[0], xy[1], a);
    texels.Load(xy[0], xy[1], b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << xy[0] << ", " << xy[1];
  }
  // Its first channel read inline, drawn, waiting and clamped alike.
  ASSERT_NE(texels.floats, nullptr);
  for (int32_t y = -2; y < 43; y += 3)
    for (int32_t x = -2; x < 133; ++x) {
      float a[4];
      texels.Load(x, y, a);
      const float f = texels.First(x, y);
      ASSERT_EQ(std::memcmp(&f, a, 4), 0) << x << ", " << y;
    }
  // A row across drawn and waiting tiles and past both edges.
  for (const int32_t y : {0, 35, 41}) {
    float row[140 * 4];
    texels.LoadRow(-3, y, 140, row);
    for (int32_t i = 0; i < 140; ++i) {
      float a[4];
      texels.Load(i - 3, y, a);
      ASSERT_EQ(std::memcmp(a, row + 4 * i, sizeof a), 0) << i - 3 << ", " << y;
    }
  }
  gpu::View* none = nullptr;
  ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &none);
  // The memory holds every texel's value once it is asked for.
  const uint8_t* w = wide->SubresourceMemory(0);
  const uint8_t* d = depth->SubresourceMemory(0);
  const uint32_t wp = wide->SubresourceRowPitch(0), dp = depth->SubresourceRowPitch(0);
  int wrong = 0;
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 130; ++x) {
      const bool drawn = x < 8 && y < 8;
      const uint8_t* at = d + y * dp + x * 8;
      wrong += std::fabs(FloatAt(w + y * wp + x * 4) - (drawn ? 0.25f : 0.5f)) > 1e-6f;
      wrong += std::fabs(FloatAt(at) - (drawn ? 0.125f : 1.0f)) > 1e-6f;
      wrong += at[4] != 9;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(RasterClip, AFullScreenReadOfATextureStillWaitingForItsClearReadsItsTexels) {
  // A 130 x 40 map cleared to 0.5, its top left 8 x 8 drawn at 0.25, then
  // read texel for texel by a pass as large as it (which writes its waiting
  // tiles out first): each pixel reads what the map holds. So does its
  // read of a depth buffer cleared to 0.75 that is the pass's own depth
  // target too (tested, not written), as the scene depth is under the sun.
  // Four workers write the waiting tiles out, their rows side by side.
  struct Workers {
    uint32_t before = gpu::Raster_Workers();
    Workers() { gpu::Raster_SetWorkers(4); }
    ~Workers() { gpu::Raster_SetWorkers(before); }
  } workers;
  gpu::TextureDesc t{130, 40, 1, 1, 1, gpu::kFmtR32Float, 1, 0, gpu::kUsageDefault,
                     gpu::kBindRenderTarget | gpu::kBindShaderResource, 0, 0};
  gpu::Resource* map = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &map), gpu::kOk);
  Own(map);
  gpu::View *mv = nullptr, *sv = nullptr;
  ASSERT_EQ(dev->CreateTargetView(map, nullptr, &mv), gpu::kOk);
  ASSERT_EQ(dev->CreateShaderView(map, nullptr, &sv), gpu::kOk);
  Own(mv), Own(sv);
  ctx->SetRasterizerState(NoCull());
  const float clear[4] = {0.5f, 0, 0, 1};
  ctx->ClearRenderTarget(mv, clear);
  const gpu::Viewport vp{0, 0, 130, 40, 0, 1};
  ctx->SetViewports(1, &vp);
  ctx->SetRenderTargets(1, &mv, nullptr);
  const float r = -1.0f + 16.0f / 130.0f, b = 1.0f - 16.0f / 40.0f;
  const ClipVertex corner[6] = {{{-1, 1, 0, 1}, {0.25f, 0, 0, 1}}, {{r, 1, 0, 1}, {0.25f, 0, 0, 1}},
                                {{r, b, 0, 1}, {0.25f, 0, 0, 1}},  {{r, b, 0, 1}, {0.25f, 0, 0, 1}},
                                {{-1, b, 0, 1}, {0.25f, 0, 0, 1}}, {{-1, 1, 0, 1}, {0.25f, 0, 0, 1}}};
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kTwoTargetsPs)));
  DrawClip(corner, 6);
  gpu::TextureDesc dt{130, 40, 1, 1, 1, gpu::kFmtR32Typeless, 1, 0, gpu::kUsageDefault,
                      gpu::kBindDepthStencil | gpu::kBindShaderResource, 0, 0};
  gpu::Resource* depth = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, dt, nullptr, &depth), gpu::kOk);
  Own(depth);
  gpu::ViewDesc dd{};
  dd.format = gpu::kFmtD32Float;
  gpu::View *dv = nullptr, *dsv = nullptr;
  ASSERT_EQ(dev->CreateDepthView(depth, &dd, &dv), gpu::kOk);
  Own(dv);
  dd.format = gpu::kFmtR32Float;
  dd.mipLevels = 1;
  ASSERT_EQ(dev->CreateShaderView(depth, &dd, &dsv), gpu::kOk);
  Own(dsv);
  ctx->ClearDepthStencil(dv, 1, 0.75f, 0);
  gpu::State* tested = nullptr;
  const gpu::DepthStencilDesc ds{1, 0, 8, 0, 0xFF, 0xFF, {}, {}};
  ASSERT_EQ(dev->CreateDepthStencilState(ds, &tested), gpu::kOk);
  ctx->SetDepthStencilState(Own(tested), 0);
  gpu::Raster_SetPixelProgram(kOwnTexelsPs, OwnTexelsPs);
  gpu::Resource* out = nullptr;
  gpu::View* ov = MakeTarget(130, 40, gpu::kFmtR32G32B32A32Float, &out);
  ctx->SetRenderTargets(1, &ov, dv);
  gpu::View* both[2] = {sv, dsv};
  ctx->SetShaderResources(gpu::kStagePixel, 0, 2, both);
  ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kOwnTexelsPs)));
  const ClipVertex screen[3] = {{{-1, 1, 0, 1}, {0, 0, 0, 1}}, {{3, 1, 0, 1}, {0, 0, 0, 1}},
                                {{-1, -3, 0, 1}, {0, 0, 0, 1}}};
  DrawClip(screen, 3);
  gpu::View* none[2] = {nullptr, nullptr};
  ctx->SetShaderResources(gpu::kStagePixel, 0, 2, none);
  const uint8_t* o = out->SubresourceMemory(0);
  const uint32_t pitch = out->SubresourceRowPitch(0);
  int wrong = 0;
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 130; ++x) {
      const float want = x < 8 && y < 8 ? 0.25f : 0.5f;
      wrong += std::fabs(FloatAt(o + y * pitch + x * 16) - want) > 1e-6f;
      wrong += FloatAt(o + y * pitch + x * 16 + 4) != 0.75f;
    }
  EXPECT_EQ(wrong, 0);
}

TEST_F(RasterClip, DepthOnlyDrawsStoreTheSameDepthInEitherDepthFormat) {
  // Float depth alone takes its own fill; with stencil beside it the
  // general one runs: both cover and store alike for each comparison.
  std::vector<ClipVertex> tris;
  for (int i = 0; i < 20; ++i) {  // 66 vertices: the fixture's buffer holds 72
    const float a = float(i) * 0.9f, r = 0.3f + 0.035f * float(i), z = 0.1f + 0.04f * float(i);
    for (int k = 0; k < 3; ++k) {
      const float t = a + float(k) * 2.0f;
      tris.push_back({{std::cos(t) * r * 2.5f, std::sin(t) * r * 2.5f, z + 0.1f * float(k), 1}, {0, 0, 0, 1}});
    }
  }
  // Two triangles of different depths sharing an edge through the pixel
  // centres of column 50 (clip x 0 on 101 columns): one of them takes it.
  const ClipVertex shared[6] = {{{0, 0.9f, 0.05f, 1}, {}}, {{0.8f, 0, 0.05f, 1}, {}}, {{0, -0.9f, 0.05f, 1}, {}},
                                {{0, -0.9f, 0.03f, 1}, {}}, {{-0.8f, 0, 0.03f, 1}, {}}, {{0, 0.9f, 0.03f, 1}, {}}};
  tris.insert(tris.end(), shared, shared + 6);
  ctx->SetShader(gpu::kStagePixel, nullptr);
  ctx->SetRasterizerState(NoCull());
  const gpu::Viewport vp{0, 0, 101, 67, 0, 1};
  for (uint32_t func : {2u, 4u, 5u, 7u, 8u}) {
    std::vector<float> planes[2];
    const uint32_t formats[2] = {gpu::kFmtD32Float, gpu::kFmtD32FloatS8X24Uint};
    for (int f = 0; f < 2; ++f) {
      gpu::TextureDesc dt{101, 67, 1, 1, 1, formats[f], 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
      gpu::Resource* depth = nullptr;
      ASSERT_EQ(dev->CreateTexture(2, dt, nullptr, &depth), gpu::kOk);
      Own(depth);
      gpu::View* dv = nullptr;
      ASSERT_EQ(dev->CreateDepthView(depth, nullptr, &dv), gpu::kOk);
      Own(dv);
      gpu::State* state = nullptr;
      gpu::DepthStencilDesc dd{1, 1, func, 0, 0xFF, 0xFF, {}, {}};
      ASSERT_EQ(dev->CreateDepthStencilState(dd, &state), gpu::kOk);
      ctx->SetDepthStencilState(Own(state), 0);
      ctx->SetRenderTargets(0, nullptr, dv);
      ctx->SetViewports(1, &vp);
      ctx->ClearDepthStencil(dv, 3, func == 5 || func == 7 ? 0.0f : 1.0f, 0);
      DrawClip(tris.data(), uint32_t(tris.size()));
      const uint8_t* mem = depth->SubresourceMemory(0);
      const uint32_t pitch = depth->SubresourceRowPitch(0), stride = f ? 8 : 4;
      for (uint32_t y = 0; y < 67; ++y)
        for (uint32_t x = 0; x < 101; ++x) planes[f].push_back(FloatAt(mem + y * pitch + x * stride));
    }
    EXPECT_TRUE(planes[0] == planes[1]) << "comparison " << func;
    const float cleared = func == 5 || func == 7 ? 0.0f : 1.0f;
    EXPECT_GT(std::count_if(planes[0].begin(), planes[0].end(), [&](float z) { return z != cleared; }), 2000)
        << "comparison " << func;
  }
}

TEST_F(RasterClip, WaitingDepthOnlyDrawsFillBeforeWhatComesNext) {
  // With workers, depth-only draws wait and fill together: whatever comes
  // next (a read of the memory, a copy, a depth-tested draw, a clear, the
  // release of another buffer they write, a read of the wide colour target
  // bound beside A, its clear still waiting) sees the depth each draw
  // left, as one worker, which fills every draw at once, leaves it.
  std::vector<ClipVertex> near, far;
  for (int i = 0; i < 20; ++i) {
    const float a = float(i) * 0.9f, r = 0.3f + 0.035f * float(i), z = 0.1f + 0.04f * float(i);
    for (int k = 0; k < 3; ++k) {
      const float t = a + float(k) * 2.0f;
      far.push_back({{std::cos(t) * r * 2.5f, std::sin(t) * r * 2.5f, z + 0.1f * float(k), 1}, {1, 1, 1, 1}});
      near.push_back({{std::sin(t) * r * 2.0f, std::cos(t) * r * 2.0f, 0.5f * z, 1}, {1, 1, 1, 1}});
    }
  }
  const ClipVertex screen[3] = {{{-1, 1, 0.25f, 1}, {0.5f, 1, 0.25f, 1}}, {{3, 1, 0.25f, 1}, {0.5f, 1, 0.25f, 1}},
                                {{-1, -3, 0.25f, 1}, {0.5f, 1, 0.25f, 1}}};
  auto bytes = [](gpu::Resource* r) {
    const uint8_t* mem = r->SubresourceMemory(0);
    return std::vector<uint8_t>(mem, mem + r->SubresourceBytes(0));
  };
  enum Then { kMemory, kCopy, kTestedDraw, kClear, kReleaseOther, kTargetMemory };
  const uint32_t before = gpu::Raster_Workers();
  for (Then then : {kMemory, kCopy, kTestedDraw, kClear, kReleaseOther, kTargetMemory}) {
    std::vector<uint8_t> first;
    for (uint32_t workers : {1u, 2u, 7u}) {
      gpu::Raster_SetWorkers(workers);
      gpu::Resource *a = nullptr, *b = nullptr, *colour = nullptr;
      gpu::View* av = MakeDepth(101, 67, &a);
      gpu::View* cv = MakeTarget(101, 67, gpu::kFmtR8G8B8A8Unorm, &colour);
      gpu::Resource* wide = nullptr;
      gpu::View* wv = MakeTarget(101, 67, gpu::kFmtR16G16B16A16Float, &wide);
      const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
      ctx->ClearRenderTarget(wv, half);
      gpu::TextureDesc bt{40, 90, 1, 1, 1, gpu::kFmtD32Float, 1, 0, gpu::kUsageDefault, gpu::kBindDepthStencil, 0, 0};
      ASSERT_EQ(dev->CreateTexture(2, bt, nullptr, &b), gpu::kOk);
      gpu::View* bv = nullptr;
      ASSERT_EQ(dev->CreateDepthView(b, nullptr, &bv), gpu::kOk);
      ctx->SetShader(gpu::kStagePixel, nullptr);
      ctx->SetRasterizerState(NoCull());
      gpu::State* less = nullptr;
      ASSERT_EQ(dev->CreateDepthStencilState(gpu::DepthStencilDesc{1, 1, 2, 0, 0xFF, 0xFF, {}, {}}, &less), gpu::kOk);
      ctx->SetDepthStencilState(Own(less), 0);
      // A, then B, then A again over what A holds: the order shows.
      const gpu::Viewport va{0, 0, 101, 67, 0, 1}, vb2{0, 0, 40, 90, 0, 1};
      ctx->ClearDepthStencil(av, 1, 1.0f, 0);
      ctx->ClearDepthStencil(bv, 1, 1.0f, 0);
      ctx->SetRenderTargets(1, &wv, av);
      ctx->SetViewports(1, &va);
      DrawClip(far.data(), uint32_t(far.size()));
      ctx->SetRenderTargets(0, nullptr, bv);
      ctx->SetViewports(1, &vb2);
      DrawClip(near.data(), uint32_t(near.size()));
      ctx->SetRenderTargets(1, &wv, av);
      ctx->SetViewports(1, &va);
      DrawClip(near.data(), uint32_t(near.size()));
      std::vector<uint8_t> got;
      if (then == kMemory) {
        got = bytes(a);
        const std::vector<uint8_t> other = bytes(b);
        got.insert(got.end(), other.begin(), other.end());
      } else if (then == kCopy) {
        gpu::Resource* copy = nullptr;
        gpu::View* unused = MakeDepth(101, 67, &copy);
        (void)unused;
        ctx->CopyResource(copy, a);
        got = bytes(copy);
      } else if (then == kTestedDraw) {
        // The screen at depth 0.25, tested against A and not writing it.
        gpu::State* test = nullptr;
        ASSERT_EQ(dev->CreateDepthStencilState(gpu::DepthStencilDesc{1, 0, 2, 0, 0xFF, 0xFF, {}, {}}, &test), gpu::kOk);
        ctx->SetDepthStencilState(Own(test), 0);
        ctx->SetShader(gpu::kStagePixel, Own(MakeShader(gpu::kStagePixel, kTwoTargetsPs)));
        ctx->SetRenderTargets(1, &cv, av);
        DrawClip(screen, 3);
        got = bytes(colour);
        size_t shown = 0;
        for (size_t i = 3; i < got.size(); i += 4) shown += got[i] == 255;
        EXPECT_GT(shown, 500u) << "beyond the depth drawn, and where none was";
        EXPECT_LT(shown, 101u * 67u - 500u) << "hidden by the nearer depth";
      } else if (then == kTargetMemory) {
        got = bytes(wide);
        for (size_t i = 0; i < got.size(); i += 2) ASSERT_EQ(got[i] | got[i + 1] << 8, 0x3800) << workers;
      } else if (then == kClear) {
        ctx->ClearDepthStencil(av, 1, 0.25f, 0);
        got = bytes(a);
        for (size_t i = 0; i < got.size(); i += 4) ASSERT_EQ(FloatAt(got.data() + i), 0.25f) << workers;
      }
      ctx->SetRenderTargets(0, nullptr, nullptr);
      bv->Release();
      b->Release();  // with A's last draw still waiting, for kReleaseOther
      if (then == kReleaseOther) got = bytes(a);
      if (first.empty()) {
        first = got;
        size_t drawn = 0;
        for (size_t i = 0; i < first.size(); i += 4) drawn += FloatAt(first.data() + i) != 1.0f;
        if (then != kTestedDraw && then != kClear && then != kTargetMemory) {
          EXPECT_GT(drawn, 2000u) << then;
        }
      } else {
        EXPECT_TRUE(got == first) << "case " << then << ", " << workers << " workers";
      }
    }
  }
  gpu::Raster_SetWorkers(before);
}

namespace {
// The first four floats of the pixel stage's constant buffer 0.
bool ConstantColourPs(const gpu::RasterEnv& env, const gpu::RasterPixel&, float out[4]) {
  const uint8_t* k = env.Constants(gpu::kStagePixel, 0, 16);
  if (!k) return false;
  std::memcpy(out, k, 16);
  return true;
}
// The pixel's own texel of view 0, its green the draw's first varying
// (a whole number).
bool ViewAndVaryingPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  env.Load(0, int32_t(in.x), int32_t(in.y), out);
  out[1] = std::round(in.v[0]);
  return true;
}
enum : uint32_t { kConstantColourPs = 51, kViewAndVaryingPs = 52 };
}  // namespace

TEST_F(RasterClip, QueuedDrawsReadWhatWasBoundAtTheirDrawAndWhatEarlierDrawsWrote) {
  // With workers, draws with pixel programs wait and fill together. Each
  // still reads its constants as they were at its draw (the buffer is
  // written again before the next), the view bound at its draw (the slot is
  // bound again after it), what earlier draws wrote into the texture it
  // samples and not what a later draw writes there: the texels each step's
  // order gives, at 1, 2 and 7 workers.
  gpu::Raster_SetPixelProgram(kConstantColourPs, ConstantColourPs);
  gpu::Raster_SetPixelProgram(kViewAndVaryingPs, ViewAndVaryingPs);
  gpu::Shader* constantPs = Own(MakeShader(gpu::kStagePixel, kConstantColourPs));
  gpu::Shader* viewPs = Own(MakeShader(gpu::kStagePixel, kViewAndVaryingPs));
  ctx->SetRasterizerState(NoCull());
  gpu::BufferDesc cd{16, gpu::kUsageDynamic, gpu::kBindConstantBuffer, gpu::kCpuWrite, 0, 0};
  gpu::Resource* cb = nullptr;
  ASSERT_EQ(dev->CreateBuffer(cd, nullptr, &cb), gpu::kOk);
  Own(cb);
  ctx->SetConstantBuffers(gpu::kStagePixel, 0, 1, &cb);
  auto colour = [&](float red) {
    gpu::Mapped m{};
    ASSERT_EQ(ctx->Map(cb, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
    const float c[4] = {red, 0, 0, 1};
    std::memcpy(m.data, c, 16);
    ctx->Unmap(cb, 0);
  };
  // The pixel columns [l, r) of a 130 x 40 target, every row.
  auto columns = [&](float l, float r, float varying) {
    const float x0 = l / 65.0f - 1.0f, x1 = r / 65.0f - 1.0f;
    const ClipVertex v[6] = {{{x0, 1, 0, 1}, {varying, 0, 0, 0}},  {{x1, 1, 0, 1}, {varying, 0, 0, 0}},
                             {{x1, -1, 0, 1}, {varying, 0, 0, 0}}, {{x1, -1, 0, 1}, {varying, 0, 0, 0}},
                             {{x0, -1, 0, 1}, {varying, 0, 0, 0}}, {{x0, 1, 0, 1}, {varying, 0, 0, 0}}};
    DrawClip(v, 6);
  };
  auto texels = [](gpu::Resource* r) {
    const uint8_t* mem = r->SubresourceMemory(0);
    std::vector<float> f(130 * 40 * 4);
    for (uint32_t y = 0; y < 40; ++y) std::memcpy(&f[y * 130 * 4], mem + y * r->SubresourceRowPitch(0), 130 * 16);
    return f;
  };
  const uint32_t before = gpu::Raster_Workers();
  for (uint32_t workers : {1u, 2u, 7u}) {
    gpu::Raster_SetWorkers(workers);
    gpu::Resource *t = nullptr, *o = nullptr, *u = nullptr;
    gpu::View *ts = nullptr, *us = nullptr;
    gpu::View* tv = MakeTarget(130, 40, gpu::kFmtR32G32B32A32Float, &t, &ts);
    gpu::View* ov = MakeTarget(130, 40, gpu::kFmtR32G32B32A32Float, &o);
    gpu::View* uv = MakeTarget(130, 40, gpu::kFmtR32G32B32A32Float, &u, &us);
    const gpu::Viewport vp{0, 0, 130, 40, 0, 1};
    ctx->SetViewports(1, &vp);
    const float eighth[4] = {0.125f, 0, 0, 1};
    ctx->ClearRenderTarget(uv, eighth);
    // T: 0.25 everywhere, then 0.5 over its first 64 columns.
    ctx->SetRenderTargets(1, &tv, nullptr);
    ctx->SetShader(gpu::kStagePixel, constantPs);
    colour(0.25f);
    columns(0, 130, 0);
    colour(0.5f);
    columns(0, 64, 0);
    // O: T's texels over its first 100 columns, U's over the rest (the
    // slot bound to T again after that draw).
    ctx->SetRenderTargets(1, &ov, nullptr);
    ctx->SetShader(gpu::kStagePixel, viewPs);
    ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &ts);
    columns(0, 100, 1.0f);
    ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &us);
    columns(100, 130, 2.0f);
    ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &ts);
    // T written again: O keeps what T held when O read it.
    gpu::View* none = nullptr;
    ctx->SetShaderResources(gpu::kStagePixel, 0, 1, &none);
    ctx->SetRenderTargets(1, &tv, nullptr);
    ctx->SetShader(gpu::kStagePixel, constantPs);
    colour(0.75f);
    columns(0, 130, 0);
    const std::vector<float> got = texels(o), again = texels(t);
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < 40; ++y)
      for (uint32_t x = 0; x < 130; ++x) {
        const float want[4] = {x < 64 ? 0.5f : x < 100 ? 0.25f : 0.125f, x < 100 ? 1.0f : 2.0f, 0, 1};
        const float* at = &got[(y * 130 + x) * 4];
        const float* later = &again[(y * 130 + x) * 4];
        if (std::memcmp(at, want, 16) != 0 && wrong++ < 4)
          ADD_FAILURE() << workers << " workers, O at " << x << "," << y << ": " << at[0] << " " << at[1];
        if (later[0] != 0.75f && wrong++ < 4) ADD_FAILURE() << workers << " workers, T at " << x << "," << y;
      }
    EXPECT_EQ(wrong, 0u) << workers << " workers";
    ctx->SetRenderTargets(0, nullptr, nullptr);
  }
  gpu::Raster_SetWorkers(before);
  gpu::Raster_SetPixelProgram(kConstantColourPs, nullptr);
  gpu::Raster_SetPixelProgram(kViewAndVaryingPs, nullptr);
}
