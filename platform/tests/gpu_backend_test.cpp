// A device backend beside the software rasteriser: draws, clears and
// dispatches it takes stay on its side until the memory is read (a copy, a
// map), those it declines are rasterised over the memory its newer pixels
// were fetched into, CPU writes count as changes its copies must follow, and released
// resources are forgotten.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"

namespace {
// The backend's pixels: every draw or clear it takes fills the target with
// this colour on its side.
struct Fake {
  // All three default to false, so a fresh Fake declines everything and each test switches on just
  // the kind of work it wants taken.
  bool takeDraws = false, takeClears = false, takeDispatches = false;
  // The first four count calls of the hooks below. rasterDispatches is raised by WhiteCs instead,
  // so a test can tell which side ran a dispatch.
  uint32_t draws = 0, fetches = 0, forgets = 0, dispatches = 0, rasterDispatches = 0;
  uint8_t colour[4] = {10, 20, 30, 40};
};
// Global because the hooks are plain functions with no state of their own; SetUp resets it so
// counts do not leak between tests.
Fake g_fake;

// Stands in for finished device work: it writes no pixels, it flags the memory as stale and
// attaches a non-null pointer that FakeForget later clears. The colour arrives only when FakeFetch
// runs.
void MarkNewer(gpu::Resource* r) {
  r->SetBackendNewer(true);
  r->SetBackendData(&g_fake);
}
// The requested colour is ignored on purpose of the checks: a target cleared to 0 that reads back
// as 10, 20, 30, 40 must have come through the fetch.
bool FakeClear(gpu::View* target, const float*) {
  if (!g_fake.takeClears) return false;
  MarkNewer(target->GetResource());
  return true;
}
// Returns before counting when it declines, so draws holds taken draws only. A taken draw needs a
// target bound in slot 0.
bool FakeDraw(gpu::Context* c, const gpu::BackendDrawArgs&) {
  if (!g_fake.takeDraws) return false;
  ++g_fake.draws;
  MarkNewer(c->BoundTarget(0)->GetResource());
  return true;
}
bool FakeDispatch(gpu::Context* c, const uint32_t*) {
  if (!g_fake.takeDispatches) return false;
  ++g_fake.dispatches;
  MarkNewer(c->BoundUnorderedView(0)->GetResource());
  return true;
}
// Fills subresource 0 four bytes at a time, 64 copies for an 8 x 8 target of 4-byte texels. It
// leaves the newer flag alone, yet the declined-draw test expects the flag down afterwards, so
// lowering it is the caller's part.
void FakeFetch(gpu::Resource* r) {
  ++g_fake.fetches;
  // MemoryForUpload is used because asking for it does not raise Changes(), which the last test
  // checks.
  uint8_t* mem = const_cast<uint8_t*>(r->MemoryForUpload(0));
  for (uint64_t i = 0; i + 4 <= r->SubresourceBytes(0); i += 4) std::memcpy(mem + i, g_fake.colour, 4);
}
void FakeForget(gpu::Resource* r) {
  ++g_fake.forgets;
  r->SetBackendData(nullptr);
}
// The entries are positional, so their order must follow DeviceBackend's fields; the second hook
// is left null.
const gpu::DeviceBackend kFake{&FakeClear, nullptr, &FakeDraw, &FakeFetch, &FakeForget, &FakeDispatch};

void FillVs(const gpu::RasterEnv&, const uint8_t*, uint32_t id, gpu::RasterVertex* out) {
  // A triangle over the whole target.
  const float u = float((id << 1) & 2), v = float(id & 2);
  // Ids 0, 1 and 2 give (u, v) = (0, 0), (2, 0), (0, 2), hence corners (-1, 1), (3, 1), (-1, -3):
  // one clockwise triangle reaching past the viewport, with no vertex buffer needed.
  out->pos[0] = u * 2.0f - 1.0f, out->pos[1] = 1.0f - v * 2.0f, out->pos[2] = 0.0f, out->pos[3] = 1.0f;
}
// The rasteriser's compute program: the group's 8 x 8 texels 1.
void WhiteCs(const gpu::RasterEnv& env, const uint32_t*) {
  ++g_fake.rasterDispatches;
  const float white[4] = {1, 1, 1, 1};
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) env.StoreUnordered(0, x, y, white);
}
// The left half white, the right half untouched.
bool HalfPs(const gpu::RasterEnv&, const gpu::RasterPixel& in, float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 1.0f;
  // Returning false discards the pixel, so columns 4 to 7 keep whatever the target held before the
  // draw.
  return in.x < 4.0f;
}

class Backend : public ::testing::Test {
 protected:
  void SetUp() override {
    gpu::TestReset();
    gpu::SetLineSink([](const char*) {});
    g_fake = Fake{};
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
    gpu::Raster_SetVertexProgram(90, FillVs);
    gpu::Raster_SetPixelProgram(91, HalfPs);
    gpu::Raster_SetComputeProgram(92, WhiteCs);
    gpu::Raster_Enable(true);
    gpu::SetDeviceBackend(&kFake);
    for (uint32_t stage : {uint32_t(gpu::kStageVertex), uint32_t(gpu::kStagePixel)}) {
      // The fifth byte carries the program number, which must match the 90 and 91 registered above
      // for the rasteriser to find FillVs and HalfPs.
      const uint8_t blob[8] = {'O', 'V', 'S', 'H', uint8_t(stage == gpu::kStageVertex ? 90 : 91), 0, 0, 0};
      gpu::Shader* s = nullptr;
      ASSERT_EQ(dev->CreateShader(stage, blob, sizeof blob, &s), gpu::kOk);
      ctx->SetShader(stage, s);
      s->Release();
    }
    ctx->SetTopology(gpu::kTopologyTriangleList);
    gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtR8G8B8A8Unorm, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget, 0, 0};
    ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &target), gpu::kOk);
    ASSERT_EQ(dev->CreateTargetView(target, nullptr, &view), gpu::kOk);
    ctx->SetRenderTargets(1, &view, nullptr);
    const gpu::Viewport vp{0, 0, 8, 8, 0, 1};
    ctx->SetViewports(1, &vp);
    // Reuses the target's description so size and format match for CopyResource; only usage,
    // binding and CPU access differ.
    t.usage = gpu::kUsageStaging, t.bindFlags = 0, t.cpuAccess = gpu::kCpuRead;
    ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &staging), gpu::kOk);
  }
  void TearDown() override {
    gpu::SetDeviceBackend(nullptr);
    gpu::Raster_Enable(false);
    // Drops the context's bindings before the releases, since anything still held would show in
    // the live count below.
    ctx->ClearState();
    staging->Release();
    view->Release();
    if (target) target->Release();
    ctx->Release();
    dev->Release();
    EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
    gpu::Raster_SetVertexProgram(90, nullptr);
    gpu::Raster_SetPixelProgram(91, nullptr);
    gpu::Raster_SetComputeProgram(92, nullptr);
    gpu::SetLineSink(nullptr);
    gpu::TestReset();
  }
  // Pixel (x, y) of the target as a reader sees it, through the staging copy.
  std::vector<uint8_t> Read(uint32_t x, uint32_t y, gpu::Resource* from = nullptr) {
    // The copy is the read that makes a newer backend fetch its pixels into memory; mapping
    // staging then shows the result. The bytes are copied out before Unmap because the mapped
    // pointer is not valid after it.
    ctx->CopyResource(staging, from ? from : target);
    gpu::Mapped m{};
    EXPECT_EQ(ctx->Map(staging, 0, gpu::kMapRead, &m), gpu::kOk);
    const uint8_t* p = static_cast<const uint8_t*>(m.data) + y * m.rowPitch + x * 4;
    std::vector<uint8_t> out(p, p + 4);
    ctx->Unmap(staging, 0);
    return out;
  }
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
  gpu::Resource* target = nullptr;
  gpu::Resource* staging = nullptr;
  gpu::View* view = nullptr;
};

TEST_F(Backend, TakenDrawsReachTheMemoryOnceWhenItIsRead) {
  g_fake.takeDraws = true;
  ctx->Draw(3, 0);
  ctx->Draw(3, 0);
  EXPECT_EQ(g_fake.draws, 2u);
  EXPECT_EQ(g_fake.fetches, 0u) << "nothing read the target yet";
  EXPECT_EQ(Read(6, 1), (std::vector<uint8_t>{10, 20, 30, 40})) << "the rasteriser drew a taken draw";
  EXPECT_EQ(Read(1, 6), (std::vector<uint8_t>{10, 20, 30, 40}));
  EXPECT_EQ(g_fake.fetches, 1u) << "the second read fetched again";
  EXPECT_EQ(ctx->DrawCount(), 2u) << "taken draws are recorded as any";
}

TEST_F(Backend, DeclinedDrawsAreRasterisedOverTheFetchedPixels) {
  g_fake.takeClears = true;
  const float black[4] = {0, 0, 0, 0};
  ctx->ClearRenderTarget(view, black);
  EXPECT_TRUE(target->BackendNewer());
  const uint64_t before = target->Changes();
  ctx->Draw(3, 0);
  // Checked before any Read, so the one fetch can only come from the declined draw itself.
  EXPECT_EQ(g_fake.fetches, 1u) << "the declined draw's target was not fetched first";
  EXPECT_FALSE(target->BackendNewer());
  EXPECT_GT(target->Changes(), before) << "the backend's copy of the drawn target would count as current";
  EXPECT_EQ(Read(1, 1), (std::vector<uint8_t>{255, 255, 255, 255})) << "the rasteriser's half";
  EXPECT_EQ(Read(6, 6), (std::vector<uint8_t>{10, 20, 30, 40})) << "the backend's clear under the untouched half";
}

// A dispatch the backend takes leaves its unordered target newer on its
// side (no rasteriser store, no change count that would send the memory's
// stale texels over it); one it declines stores through the rasteriser.
TEST_F(Backend, TakenDispatchesStayOnTheBackendsSideDeclinedOnesAreRasterised) {
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtR32Float, 1, 0, gpu::kUsageDefault, gpu::kBindUnorderedAccess, 0, 0};
  gpu::Resource* store = nullptr;
  gpu::View* unordered = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &store), gpu::kOk);
  ASSERT_EQ(dev->CreateUnorderedView(store, nullptr, &unordered), gpu::kOk);
  const uint8_t blob[8] = {'O', 'V', 'S', 'H', 92, 0, 0, 0};
  gpu::Shader* cs = nullptr;
  ASSERT_EQ(dev->CreateShader(gpu::kStageCompute, blob, sizeof blob, &cs), gpu::kOk);
  ctx->SetShader(gpu::kStageCompute, cs);
  ctx->SetUnorderedViews(0, 1, &unordered);
  g_fake.takeDispatches = true;
  const uint64_t before = store->Changes();
  // One group covers 8 x 8 texels, the whole texture, so texel (3, 3) is written whichever side
  // takes the dispatch.
  ctx->Dispatch(1, 1, 1);
  EXPECT_EQ(g_fake.dispatches, 1u);
  EXPECT_EQ(g_fake.rasterDispatches, 0u) << "the rasteriser ran a taken dispatch";
  EXPECT_TRUE(store->BackendNewer());
  EXPECT_EQ(store->Changes(), before) << "the memory's texels would count as newer than the backend's";
  // The staging texture is RGBA8 and the store R32 float, but both use 4 bytes a texel, so Read
  // returns the float's raw bytes. Below, 1.0 is 0x3F800000, lowest byte first: 0, 0, 0x80, 0x3F.
  EXPECT_EQ(Read(3, 3, store), (std::vector<uint8_t>{10, 20, 30, 40}));
  g_fake.takeDispatches = false;
  ctx->Dispatch(1, 1, 1);
  EXPECT_EQ(g_fake.rasterDispatches, 1u);
  EXPECT_EQ(Read(3, 3, store), (std::vector<uint8_t>{0, 0, 0x80, 0x3F})) << "1.0 stored by the rasteriser";
  ctx->SetUnorderedViews(0, 1, nullptr);
  ctx->SetShader(gpu::kStageCompute, nullptr);
  cs->Release();
  unordered->Release();
  store->Release();
}

TEST_F(Backend, WritesCountAsChangesAndReleasedResourcesAreForgotten) {
  const uint64_t start = target->Changes();
  const uint8_t texels[8 * 8 * 4] = {};
  ctx->UpdateSubresource(target, 0, nullptr, texels, 32, 0);
  EXPECT_GT(target->Changes(), start);
  const uint64_t updated = target->Changes();
  EXPECT_NE(target->MemoryForUpload(0), nullptr);
  EXPECT_EQ(target->Changes(), updated) << "an upload's read is not a change";
  g_fake.takeClears = true;
  const float white[4] = {1, 1, 1, 1};
  ctx->ClearRenderTarget(view, white);
  // Unbinding and releasing the view come first, so that the target's own Release can be the last
  // one and trigger the forget.
  ctx->SetRenderTargets(0, nullptr, nullptr);
  view->Release();
  view = nullptr;
  target->Release();
  target = nullptr;
  EXPECT_EQ(g_fake.forgets, 1u);
  // TearDown releases view without a null check, so the test hands it a fresh target and view.
  gpu::TextureDesc t{8, 8, 1, 1, 1, gpu::kFmtR8G8B8A8Unorm, 1, 0, gpu::kUsageDefault, gpu::kBindRenderTarget, 0, 0};
  ASSERT_EQ(dev->CreateTexture(2, t, nullptr, &target), gpu::kOk);
  ASSERT_EQ(dev->CreateTargetView(target, nullptr, &view), gpu::kOk);
}
}  // namespace
