// The render device stand-in: memory by format, the map modes, boxed
// updates and read-back, the validation it reports, the live-object report,
// the swap chain's resize rule, the written textures' memory committed at
// their creation or on asking and the test controls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "platform/window.h"

#include <sys/mman.h>

namespace {
// Capture has no object to write into, so the reported lines gather in this global, in the order
// they arrive. SetUp empties it for each fixture test.
std::vector<std::string> g_lines;
void Capture(const char* line) { g_lines.push_back(line); }

// Every test starts with its own device and context. A test must release whatever else it creates,
// because TearDown expects no live objects, and one that releases dev or ctx itself must set the
// pointer to null.
class GpuStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the creation because the test controls can cap the feature level or
    // force a creation result, and a setting left over would decide what CreateDevice answers
    // here.
    gpu::TestReset();
    g_lines.clear();
    gpu::SetLineSink(&Capture);
    const int32_t level = gpu::kLevel11_0;
    ASSERT_EQ(gpu::CreateDevice(&level, 1, &dev, nullptr, &ctx), gpu::kOk);
  }
  void TearDown() override {
    // The null checks serve a test that has already released these itself and a SetUp that failed
    // before creating them.
    if (ctx) ctx->Release();
    if (dev) dev->Release();
    EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
    // The sink stays in place until the device is gone, since the device reports lines as it is
    // released.
    gpu::SetLineSink(nullptr);
    gpu::TestReset();
    // The tests that create windows never destroy them one by one; they are left to this call.
    PlatWindow_ResetAll();
  }
  // The caller owns the returned reference. A failure is only an EXPECT because the fatal ASSERT
  // forms cannot be used in a function that returns a value; the test then goes on with whatever r
  // holds.
  gpu::Resource* Buffer(uint32_t bytes, uint32_t usage, uint32_t bind, uint32_t cpu) {
    gpu::Resource* r = nullptr;
    gpu::BufferDesc d{bytes, usage, bind, cpu, 0, 0};
    EXPECT_EQ(dev->CreateBuffer(d, nullptr, &r), gpu::kOk);
    return r;
  }
  // Creates the texture without initial data, so its bytes start at zero, which the boxed update
  // test relies on. The caller owns the reference.
  gpu::Resource* Texture(uint32_t w, uint32_t h, uint32_t format, uint32_t usage, uint32_t bind, uint32_t cpu,
                         uint32_t mips = 1) {
    gpu::TextureDesc t{w, h, 1, mips, 1, format, 1, 0, usage, bind, cpu, 0};
    gpu::Resource* r = nullptr;
    EXPECT_EQ(dev->CreateTexture(2, t, nullptr, &r), gpu::kOk);
    return r;
  }
  gpu::Device* dev = nullptr;
  gpu::Context* ctx = nullptr;
};

TEST_F(GpuStandIn, TexturesHoldTheMemoryTheirFormatNeeds) {
  // The number of levels also picks the level for the second check: last is the size of level mips
  // - 1.
  struct Case {
    uint32_t format, w, h, mips;
    uint64_t level0, last;
  };
  // Each side halves per level and stops at 1, so 16 x 8 with five levels ends at 1 x 1, four
  // bytes. Block formats round up to whole 4 x 4 blocks: 5 x 3 takes two blocks of 8 bytes, and a
  // 1 x 1 level of BC3 still takes a full block of 16. The 3 x 3 float texture has a 1 x 1 second
  // level, one pixel of 16 bytes.
  const Case cases[] = {
      {gpu::kFmtR8G8B8A8Unorm, 16, 8, 5, 16 * 8 * 4, 1 * 1 * 4},
      {gpu::kFmtBC1Unorm, 5, 3, 1, 2 * 8, 2 * 8},  // two blocks by one
      {gpu::kFmtBC3Unorm, 16, 16, 5, 16 * 16, 16},
      {gpu::kFmtR32G32B32A32Float, 3, 3, 2, 3 * 3 * 16, 16},
  };
  for (const Case& c : cases) {
    gpu::Resource* r = Texture(c.w, c.h, c.format, gpu::kUsageDefault, gpu::kBindShaderResource, 0, c.mips);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SubresourceBytes(0), c.level0) << c.format;
    EXPECT_EQ(r->SubresourceBytes(c.mips - 1), c.last) << c.format;
    r->Release();
  }
}

#if defined(__SANITIZE_ADDRESS__)
// One compiler family defines a macro for the address checker and the other answers through
// __has_feature. That query sits in a nested #if because a preprocessor that lacks it could not
// parse the call, even behind a defined() in the same condition.
constexpr bool kAddressChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressChecked = true;
#else
constexpr bool kAddressChecked = false;
#endif
#else
constexpr bool kAddressChecked = false;
#endif

// Whether every page of [p, p + bytes) is in memory now.
bool Resident(const uint8_t* p, uint64_t bytes) {
  // mincore takes only a page-aligned address, so the range is widened to whole pages of 4096
  // bytes. With p at 0x1010 and 4096 bytes, first is 0x1000 and the 4112 bytes from there round up
  // to two pages.
  const uint64_t page = 4096, first = uint64_t(reinterpret_cast<uintptr_t>(p)) / page * page;
  const uint64_t pages = (uint64_t(reinterpret_cast<uintptr_t>(p)) + bytes - first + page - 1) / page;
  std::vector<unsigned char> in(pages);
  // A failed call, for example on a range that is not mapped, counts as not resident.
  if (mincore(reinterpret_cast<void*>(first), size_t(pages * page), in.data()) != 0) return false;
  // Only the lowest bit of each byte tells residency; the other bits are reserved and must be
  // masked off.
  for (unsigned char c : in)
    if (!(c & 1)) return false;
  return true;
}

TEST_F(GpuStandIn, WrittenTexturesUpToTheScreenAreCommittedAtCreationAndReadZeroOrTheirData) {
  // The screen: a back buffer of 2048 x 1024.
  const uint32_t window = PlatWindow_Create("t", 0, 0, kPlatStylePopup, 0, nullptr);
  gpu::Adapter* a = dev->GetAdapter();
  gpu::Factory* f = a->GetFactory();
  gpu::SwapChainDesc d{};
  // At four bytes a pixel this back buffer is 8 MiB. The chain is created before the textures and
  // kept until the end, because its size is the limit the cases are measured against.
  d.mode = gpu::ModeDesc{2048, 1024, 60, 1, gpu::kFmtR8G8B8A8UnormSrgb, 0, 0};
  d.sampleCount = 1;
  d.bufferCount = 1;
  d.window = window;
  d.windowed = 1;
  gpu::SwapChain* sc = nullptr;
  ASSERT_EQ(f->CreateSwapChain(dev, d, &sc), gpu::kOk);
  // initial says whether the texture is created with data, and committed whether all its pages
  // must be in memory straight after creation.
  struct Case {
    uint32_t w, h, bind;
    bool initial, committed;
  };
  const Case cases[] = {
      {2048, 1024, gpu::kBindRenderTarget | gpu::kBindShaderResource, false, true},  // mapped in huge pages
      {2048, 1024, gpu::kBindDepthStencil, true, true},
      {300, 200, gpu::kBindRenderTarget, false, true},  // from the heap
      {2048, 2048, gpu::kBindDepthStencil, false, false},  // larger than the screen: a shadow map's
      {2048, 1024, gpu::kBindShaderResource, true, false},  // the device never writes it
  };
  gpu::SetCommitWrittenTextures(true);
  for (const Case& c : cases) {
    // Both formats take four bytes a pixel, so the same byte count and row pitch fit either one.
    const uint32_t format = c.bind & gpu::kBindDepthStencil ? gpu::kFmtR32Typeless : gpu::kFmtR8G8B8A8Unorm;
    std::vector<uint8_t> bytes(uint64_t(c.w) * c.h * 4);
    // The pattern runs 1, 8, 15 and so on modulo 256, so data that was lost and left as zero
    // memory fails the comparison below.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    const gpu::SubresourceData data{bytes.data(), c.w * 4, 0};
    gpu::TextureDesc t{c.w, c.h, 1, 1, 1, format, 1, 0, gpu::kUsageDefault, c.bind, 0, 0};
    gpu::Resource* r = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, c.initial ? &data : nullptr, &r), gpu::kOk);
    // The pointer is into the texture's own memory and is good only until the Release at the end
    // of the loop.
    const uint8_t* mem = r->SubresourceMemory(0);
    // (Heap memory may be in memory already; a mapping is not until written.)
    // (The address checker's allocator hands back pages it already touched,
    // so only the committed ones are looked at under it.)
    if (c.committed || (!kAddressChecked && !c.initial && bytes.size() >= (8u << 20))) {
      // This has to come before the memcmp, because reading an untouched page can bring it into
      // memory. Of the two uncommitted cases only the 16 MiB one without data is looked at; the
      // one with data had its pages written by the copy.
      EXPECT_EQ(Resident(mem, bytes.size()), c.committed) << c.w << "x" << c.h << " " << c.bind;
    }
    // A texture made without data must read as zero, so the pattern is replaced by the expected
    // zeros.
    if (!c.initial) std::fill(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(std::memcmp(mem, bytes.data(), bytes.size()), 0) << c.w << "x" << c.h << " " << c.bind;
    r->Release();
  }
  // The swap chain is still alive and the next texture has exactly its size, so only the switch
  // can account for its pages staying out of memory.
  gpu::SetCommitWrittenTextures(false);
  gpu::Resource* later = Texture(2048, 1024, gpu::kFmtR8G8B8A8Unorm, gpu::kUsageDefault, gpu::kBindRenderTarget, 0);
  if (!kAddressChecked)  // its pages come with its first writes
    EXPECT_FALSE(Resident(later->SubresourceMemory(0), 2048 * 1024 * 4));
  later->Release();
  sc->Release();
  f->Release();
  a->Release();
}

TEST_F(GpuStandIn, ALargerWrittenTextureIsCommittedOnAskingOnlyWhileWrittenTexturesAreCommitted) {
  // No back buffer: nothing written is committed at its creation.
  struct Case {
    uint32_t w, h;
    bool committing, initial, resident;
  };
  const Case cases[] = {
      {2048, 2048, true, false, true},    // a mapping: every page given, zero
      {2048, 2048, true, true, true},     // its data kept
      {2048, 2048, false, false, false},  // not in a run that commits
      {300, 200, true, true, true},       // from the heap: its data kept
  };
  for (const Case& c : cases) {
    // Set before the texture is created and still in force at CommitTexture, so each case runs
    // wholly under one setting.
    gpu::SetCommitWrittenTextures(c.committing);
    std::vector<uint8_t> bytes(uint64_t(c.w) * c.h * 4);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
    const gpu::SubresourceData data{bytes.data(), c.w * 4, 0};
    gpu::TextureDesc t{c.w, c.h, 1, 1, 1, gpu::kFmtR32Typeless, 1, 0, gpu::kUsageDefault,
                       gpu::kBindDepthStencil | gpu::kBindShaderResource, 0, 0};
    gpu::Resource* r = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, t, c.initial ? &data : nullptr, &r), gpu::kOk);
    const uint8_t* mem = r->SubresourceMemory(0);
    // 2048 x 2048 takes 16 MiB and counts as a mapping; 300 x 200 takes 240,000 bytes and comes
    // from the heap, where residency proves nothing.
    const bool mapped = bytes.size() >= (8u << 20);
    // Shows that creation alone left the pages out, so that their presence later is owed to
    // CommitTexture. Textures with data are passed over because the copy has already written them.
    if (mapped && !c.initial && !kAddressChecked) {
      EXPECT_FALSE(Resident(mem, bytes.size())) << c.w << "x" << c.h;
    }
    gpu::CommitTexture(r);
    if (mapped && (c.resident || !kAddressChecked)) {
      EXPECT_EQ(Resident(mem, bytes.size()), c.resident) << c.w << "x" << c.h << " " << c.committing;
    }
    // Committing must not alter the contents: zeros stay zeros and initial data survives.
    if (!c.initial) std::fill(bytes.begin(), bytes.end(), 0);
    EXPECT_EQ(std::memcmp(mem, bytes.data(), bytes.size()), 0) << c.w << "x" << c.h << " " << c.committing;
    r->Release();
  }
  gpu::SetCommitWrittenTextures(false);
  gpu::CommitTexture(nullptr);  // nothing to give
}

TEST_F(GpuStandIn, DiscardPoisonsNoOverwriteKeepsAndStagingReadsBack) {
  gpu::Resource* b = Buffer(64, gpu::kUsageDynamic, gpu::kBindVertexBuffer, gpu::kCpuWrite);
  gpu::Mapped m{};
  // Without the rasteriser nothing reads the bytes and a discard leaves them.
  ASSERT_EQ(ctx->Map(b, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
  std::memset(m.data, 5, 64);
  ctx->Unmap(b, 0);
  // The second discard shows whether the fives written through the first mapping survive it; the
  // last byte stands for the whole buffer.
  ASSERT_EQ(ctx->Map(b, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
  EXPECT_EQ(static_cast<uint8_t*>(m.data)[63], 5);
  ctx->Unmap(b, 0);
  // The rasteriser is on only around the Map call, since that is when the poison is written.
  gpu::Raster_Enable(true);
  ASSERT_EQ(ctx->Map(b, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
  gpu::Raster_Enable(false);
  EXPECT_EQ(static_cast<uint8_t*>(m.data)[63], gpu::kDiscardPoison);
  // Overwrites the poison with a value of its own, which the no-overwrite map further down must
  // find again.
  std::memset(m.data, 7, 64);
  ctx->Unmap(b, 0);
  // Constants are poisoned whether or not the rasteriser is on.
  gpu::Resource* k = Buffer(64, gpu::kUsageDynamic, gpu::kBindConstantBuffer, gpu::kCpuWrite);
  // The second round finds the buffer full of nines, so it proves that every discard poisons anew
  // and not just the first.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ctx->Map(k, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
    EXPECT_EQ(static_cast<uint8_t*>(m.data)[63], gpu::kDiscardPoison);
    std::memset(m.data, 9, 64);
    ctx->Unmap(k, 0);
  }
  k->Release();
  ASSERT_EQ(ctx->Map(b, 0, gpu::kMapWriteNoOverwrite, &m), gpu::kOk);
  EXPECT_EQ(static_cast<uint8_t*>(m.data)[63], 7);
  ctx->Unmap(b, 0);
  b->Release();

  // A boxed update of a default texture, copied to a staging one and read.
  gpu::Resource* t = Texture(8, 8, gpu::kFmtR8G8B8A8Unorm, gpu::kUsageDefault, gpu::kBindShaderResource, 0);
  gpu::Resource* s = Texture(8, 8, gpu::kFmtR8G8B8A8Unorm, gpu::kUsageStaging, 0, gpu::kCpuRead);
  const uint32_t pixels[2] = {0x11223344, 0x55667788};
  // The far edges are exclusive: x runs from 3 up to 5 and y from 5 up to 6, which is two pixels
  // of row 5, or the 8 bytes given as the source pitch.
  const gpu::Box box{3, 5, 0, 5, 6, 1};
  ctx->UpdateSubresource(t, 0, &box, pixels, 8, 8);
  ctx->CopyResource(s, t);
  ASSERT_EQ(ctx->Map(s, 0, gpu::kMapRead, &m), gpu::kOk);
  // Rows are stepped by the pitch that Map returned, which need not equal the 32 bytes of eight
  // pixels.
  const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(m.data) + 5 * m.rowPitch);
  EXPECT_EQ(row[3], 0x11223344u);
  EXPECT_EQ(row[4], 0x55667788u);
  // The pixel just left of the box keeps the zero it was created with.
  EXPECT_EQ(row[2], 0u);
  ctx->Unmap(s, 0);
  t->Release();
  s->Release();
  EXPECT_EQ(gpu::ValidationErrors(), 0u);
}

TEST_F(GpuStandIn, MisuseIsReportedAndRefused) {
  gpu::Resource* plain = Buffer(64, gpu::kUsageDefault, gpu::kBindVertexBuffer, 0);
  gpu::Mapped m{};
  // Error codes are negative, so a refusal is tested as less than zero without fixing which code
  // it is.
  EXPECT_LT(ctx->Map(plain, 0, gpu::kMapWriteDiscard, &m), 0);  // not dynamic, no CPU access
  EXPECT_EQ(m.data, nullptr);

  // A texture's initial row shorter than a row of pixels.
  uint8_t data[16] = {};
  // Four pixels of four bytes need a row of 16 bytes; the pitch given is 8.
  gpu::SubresourceData init{data, 8, 0};
  gpu::TextureDesc t{4, 4, 1, 1, 1, gpu::kFmtR8G8B8A8Unorm, 1, 0, 0, gpu::kBindShaderResource, 0, 0};
  gpu::Resource* r = nullptr;
  EXPECT_LT(dev->CreateTexture(2, t, &init, &r), 0);
  EXPECT_EQ(r, nullptr);

  // A draw that reads past its vertex buffer.
  const gpu::InputElementDesc e{"POSITION", 0, gpu::kFmtR32G32B32A32Float, 0, 0, 0, 0};
  // Arbitrary bytes will do as shader code here; the layout and the shader are both created from
  // them.
  const uint8_t blob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  gpu::InputLayout* layout = nullptr;
  gpu::Shader* vs = nullptr;
  ASSERT_EQ(dev->CreateInputLayout(&e, 1, blob, 8, &layout), gpu::kOk);
  ASSERT_EQ(dev->CreateShader(gpu::kStageVertex, blob, 8, &vs), gpu::kOk);
  ctx->SetInputLayout(layout);
  ctx->SetShader(gpu::kStageVertex, vs);
  const uint32_t stride = 16, offset = 0;
  ctx->SetVertexBuffers(0, 1, &plain, &stride, &offset);
  // The refusals above may have raised the count already, so the checks below are relative to this
  // point.
  const uint32_t before = gpu::ValidationErrors();
  // The buffer's 64 bytes hold four vertices at a stride of 16. Four are read exactly to the end;
  // a fifth would reach byte 80.
  ctx->Draw(4, 0);
  EXPECT_EQ(gpu::ValidationErrors(), before);
  ctx->Draw(5, 0);
  EXPECT_EQ(gpu::ValidationErrors(), before + 1);

  // A released object bound again is refused.
  gpu::Resource* gone = Buffer(16, gpu::kUsageDynamic, gpu::kBindConstantBuffer, gpu::kCpuWrite);
  gone->Release();
  // The pointer's last reference is gone and only its value is passed on, so the bind has to
  // recognise it as dead and leave the slot empty.
  ctx->SetConstantBuffers(gpu::kStagePixel, 0, 1, &gone);
  EXPECT_EQ(ctx->BoundConstantBuffer(gpu::kStagePixel, 0), nullptr);
  EXPECT_EQ(gpu::ValidationErrors(), before + 2);
  ctx->ClearState();
  layout->Release();
  vs->Release();
  plain->Release();
}

TEST_F(GpuStandIn, BindingATargetUnbindsShaderViewsOfItsTexture) {
  gpu::Resource* t = Texture(8, 8, gpu::kFmtR8G8B8A8Unorm, gpu::kUsageDefault,
                             gpu::kBindShaderResource | gpu::kBindRenderTarget, 0);
  gpu::View* srv = nullptr;
  gpu::View* rtv = nullptr;
  ASSERT_EQ(dev->CreateShaderView(t, nullptr, &srv), gpu::kOk);
  ASSERT_EQ(dev->CreateTargetView(t, nullptr, &rtv), gpu::kOk);
  // Low and high slots of every stage, a bind after the state was cleared,
  // and the resource's own unbinding.
  const struct {
    uint32_t stage, slot;
  } kSlots[] = {{gpu::kStagePixel, 3}, {gpu::kStageVertex, 127}, {gpu::kStageCompute, 64}};
  for (const auto& b : kSlots) ctx->SetShaderResources(b.stage, b.slot, 1, &srv);
  // Binding the target must clear the texture from all three stages at once, whichever slot it is
  // in.
  ctx->SetRenderTargets(1, &rtv, nullptr);
  for (const auto& b : kSlots) EXPECT_EQ(ctx->BoundShaderView(b.stage, b.slot), nullptr) << b.stage << " " << b.slot;
  EXPECT_EQ(ctx->BoundTarget(0), rtv);
  ctx->ClearState();
  ctx->SetShaderResources(gpu::kStagePixel, 1, 1, &srv);
  ctx->SetShaderResources(gpu::kStagePixel, 120, 1, &srv);
  ctx->UnbindViewsOf(t);
  EXPECT_EQ(ctx->BoundShaderView(gpu::kStagePixel, 1), nullptr);
  EXPECT_EQ(ctx->BoundShaderView(gpu::kStagePixel, 120), nullptr);
  // Binds once more after an explicit unbind, to show that the next target bind still finds the
  // view.
  ctx->SetShaderResources(gpu::kStagePixel, 120, 1, &srv);
  ctx->SetRenderTargets(1, &rtv, nullptr);
  EXPECT_EQ(ctx->BoundShaderView(gpu::kStagePixel, 120), nullptr);
  EXPECT_EQ(ctx->BoundTarget(0), rtv);
  const float blue[4] = {0, 0, 1, 1};
  ctx->ClearRenderTarget(rtv, blue);
  uint32_t n = 0;
  const gpu::DrawRecord* rec = ctx->Records(&n, false);
  // Guards the n - 1 index below, which would wrap round with no records.
  ASSERT_GE(n, 1u);
  EXPECT_EQ(rec[n - 1].op, gpu::kRecClear);
  // The clear colour is recorded as one packed word with alpha in the top byte, then red, green
  // and blue: {0, 0, 1, 1} gives 0xFF0000FF.
  EXPECT_EQ(rec[n - 1].count, 0xFF0000FFu);
  ctx->ClearState();
  srv->Release();
  rtv->Release();
  t->Release();
}

TEST_F(GpuStandIn, AMappedVertexBufferStaysMappedUntilADrawReadsIt) {
  // Workers write a mapped dynamic buffer while the frame draws from
  // another one; only a draw from the mapped buffer is an error.
  gpu::Resource* mapped = Buffer(64, gpu::kUsageDynamic, gpu::kBindVertexBuffer, gpu::kCpuWrite);
  gpu::Resource* other = Buffer(64, gpu::kUsageDynamic, gpu::kBindVertexBuffer, gpu::kCpuWrite);
  gpu::Mapped m{};
  ASSERT_EQ(ctx->Map(mapped, 0, gpu::kMapWriteDiscard, &m), gpu::kOk);
  const gpu::InputElementDesc e{"POSITION", 0, gpu::kFmtR32G32B32A32Float, 0, 0, 0, 0};
  const uint8_t blob[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  gpu::InputLayout* layout = nullptr;
  gpu::Shader* vs = nullptr;
  ASSERT_EQ(dev->CreateInputLayout(&e, 1, blob, 8, &layout), gpu::kOk);
  ASSERT_EQ(dev->CreateShader(gpu::kStageVertex, blob, 8, &vs), gpu::kOk);
  ctx->SetInputLayout(layout);
  ctx->SetShader(gpu::kStageVertex, vs);
  const uint32_t stride = 16, offset = 0;
  const uint32_t before = gpu::ValidationErrors();
  ctx->SetVertexBuffers(0, 1, &other, &stride, &offset);
  // Three vertices at a stride of 16 read 48 of the 64 bytes, so the range check stays quiet and
  // only the mapping can cause an error in this test.
  ctx->Draw(3, 0);
  // Writes through the mapping after a draw from the other buffer; the pointer must still be good.
  std::memset(m.data, 0, 64);
  EXPECT_EQ(gpu::ValidationErrors(), before);
  ctx->SetVertexBuffers(0, 1, &mapped, &stride, &offset);
  ctx->Draw(3, 0);
  EXPECT_EQ(gpu::ValidationErrors(), before + 1) << "drawing from the mapped buffer";
  ctx->Unmap(mapped, 0);
  // The binding is unchanged, yet the draw passes now that the buffer is unmapped, so the count
  // stays where it was.
  ctx->Draw(3, 0);
  EXPECT_EQ(gpu::ValidationErrors(), before + 1);

  // A read-only depth view of one depth texture beside a shader view of it.
  gpu::Resource* depth = Texture(8, 8, gpu::kFmtR32Typeless, gpu::kUsageDefault,
                                 gpu::kBindShaderResource | gpu::kBindDepthStencil, 0);
  gpu::ViewDesc sd{};
  // The texture's format is typeless, so each view names its own: a plain float for the shader and
  // a depth format for the depth views.
  sd.format = gpu::kFmtR32Float;
  sd.mipLevels = 0xFFFFFFFFu;
  gpu::ViewDesc dd{};
  dd.format = gpu::kFmtD32Float;
  gpu::View* srv = nullptr;
  gpu::View* dsv = nullptr;
  gpu::View* readOnly = nullptr;
  ASSERT_EQ(dev->CreateShaderView(depth, &sd, &srv), gpu::kOk);
  ASSERT_EQ(dev->CreateDepthView(depth, &dd, &dsv), gpu::kOk);
  // The description is reused with only the flag added, so the two depth views differ in nothing
  // else.
  dd.flags = gpu::kViewReadOnlyDepth;
  ASSERT_EQ(dev->CreateDepthView(depth, &dd, &readOnly), gpu::kOk);
  ctx->SetShaderResources(gpu::kStagePixel, 1, 1, &srv);
  ctx->SetRenderTargets(0, nullptr, readOnly);
  EXPECT_EQ(ctx->BoundShaderView(gpu::kStagePixel, 1), srv);
  EXPECT_EQ(ctx->BoundDepth(), readOnly);
  ctx->SetRenderTargets(0, nullptr, dsv);
  EXPECT_EQ(ctx->BoundShaderView(gpu::kStagePixel, 1), nullptr) << "a writable depth view unbinds it";
  ctx->ClearState();
  srv->Release();
  dsv->Release();
  readOnly->Release();
  depth->Release();
  layout->Release();
  vs->Release();
  mapped->Release();
  other->Release();
}

TEST_F(GpuStandIn, DispatchesRecordTheirGroupsAndUnorderedViewsTakeOnlyThoseViews) {
  gpu::Resource* t = Texture(8, 8, gpu::kFmtR32Float, gpu::kUsageDefault,
                             gpu::kBindShaderResource | gpu::kBindUnorderedAccess, 0);
  gpu::View* uav = nullptr;
  gpu::View* srv = nullptr;
  ASSERT_EQ(dev->CreateUnorderedView(t, nullptr, &uav), gpu::kOk);
  ASSERT_EQ(dev->CreateShaderView(t, nullptr, &srv), gpu::kOk);
  const uint32_t before = gpu::ValidationErrors();
  ctx->SetUnorderedViews(0, 1, &srv);  // not an unordered-access view
  EXPECT_EQ(ctx->BoundUnorderedView(0), nullptr);
  // Together with the refused view above this makes the two errors counted next.
  ctx->Dispatch(1, 1, 1);  // no compute shader
  EXPECT_EQ(gpu::ValidationErrors(), before + 2);
  ctx->SetUnorderedViews(0, 1, &uav);
  // No compute shader is bound here either, and the dispatch is still recorded with its groups;
  // the error count is not looked at again.
  ctx->Dispatch(3, 2, 1);
  uint32_t n = 0;
  const gpu::DrawRecord* rec = ctx->Records(&n, false);
  ASSERT_GE(n, 1u);
  EXPECT_EQ(rec[n - 1].op, gpu::kRecDispatch);
  EXPECT_EQ(rec[n - 1].groups[0], 3u);
  EXPECT_EQ(rec[n - 1].groups[1], 2u);
  EXPECT_EQ(rec[n - 1].unorderedView0, uav);
  EXPECT_EQ(ctx->DrawCount(), 0u) << "a dispatch is not a draw";
  ctx->ClearState();
  EXPECT_EQ(ctx->BoundUnorderedView(0), nullptr);
  uav->Release();
  srv->Release();
  t->Release();
}

TEST_F(GpuStandIn, TheDeviceReportsWhatIsStillAliveWhenItGoes) {
  gpu::Resource* leak = Buffer(32, gpu::kUsageDynamic, gpu::kBindVertexBuffer, gpu::kCpuWrite);
  leak->SetName("leaked vertices");
  ctx->Release();
  // Set to null so that TearDown does not release it a second time; the same goes for dev below.
  ctx = nullptr;
  // Drops whatever was reported earlier, so that the two lines checked come from the device's
  // release alone.
  g_lines.clear();
  dev->Release();
  dev = nullptr;
  // One line for each live object and then the total. The size is asserted first because both
  // entries are indexed below.
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_NE(g_lines[0].find("buffer \"leaked vertices\""), std::string::npos);
  EXPECT_EQ(g_lines[1], "gpu: device released, 1 live objects");
  // The buffer outlives its device and can still be released; TearDown's live count reaches zero
  // only after this.
  leak->Release();
}

TEST_F(GpuStandIn, SwapChainResizesOnlyWithoutOutsideBackBufferReferences) {
  const uint32_t window = PlatWindow_Create("t", 0, 0, kPlatStylePopup, 0, nullptr);
  gpu::Adapter* a = dev->GetAdapter();
  gpu::Factory* f = a->GetFactory();
  gpu::SwapChainDesc d{};
  d.mode = gpu::ModeDesc{640, 360, 60, 1, gpu::kFmtR8G8B8A8UnormSrgb, 0, 0};
  d.sampleCount = 1;
  d.usage = 0x30;
  d.bufferCount = 2;
  d.window = window;
  d.windowed = 1;
  gpu::SwapChain* sc = nullptr;
  ASSERT_EQ(f->CreateSwapChain(dev, d, &sc), gpu::kOk);
  gpu::Resource* back = nullptr;
  // GetBuffer hands out a reference that the caller must release, and while it is held the resize
  // is refused.
  ASSERT_EQ(sc->GetBuffer(0, &back), gpu::kOk);
  EXPECT_EQ(sc->ResizeBuffers(2, 800, 600, 0, 0), gpu::kErrInvalidCall);
  back->Release();
  EXPECT_EQ(sc->ResizeBuffers(2, 800, 600, 0, 0), gpu::kOk);
  // Overwrites the local description with the chain's own, so the width read next is the resized
  // 800 and not the 640 set above.
  sc->GetDesc(&d);
  EXPECT_EQ(d.mode.width, 800u);
  // The window keeps its place and takes the mode's client size.
  PlatWindow_SetStyles(window, kPlatStyleOverlapped, 0);
  PlatWindow_SetPos(window, false, 40, 30, 300, 200, 0);
  ASSERT_EQ(sc->ResizeTarget(gpu::ModeDesc{1024, 576, 60, 1, 0, 0, 0}), gpu::kOk);
  int32_t cw = 0, ch = 0;
  PlatWindow_GetSize(window, &cw, &ch);
  EXPECT_EQ(cw, 1024);
  EXPECT_EQ(ch, 576);
  PlatRect at{};
  PlatWindow_GetWindowRect(window, &at);
  EXPECT_EQ(at.left, 40);
  EXPECT_EQ(at.top, 30);

  // Present answers what the test set; the device then names its reason.
  EXPECT_EQ(sc->Present(0, 0), gpu::kOk);
  // The first code is what Present returns, the second what RemovedReason gives as the cause.
  gpu::TestSetPresentResult(gpu::kErrDeviceRemoved, gpu::kErrDeviceHung);
  EXPECT_EQ(sc->Present(0, 0), gpu::kErrDeviceRemoved);
  EXPECT_EQ(dev->RemovedReason(), gpu::kErrDeviceHung);
  gpu::TestSetFullscreenFails(true);
  EXPECT_LT(sc->SetFullscreenState(true, nullptr), 0);
  sc->Release();
  f->Release();
  a->Release();
}

TEST_F(GpuStandIn, QueriesStayBusyAsOftenAsTheTestSays) {
  gpu::Query* q = nullptr;
  ASSERT_EQ(dev->CreateQuery(gpu::kQueryEvent, &q), gpu::kOk);
  // Two polls answer kFalse, and the third succeeds and writes 1 into done.
  gpu::TestSetQueryBusy(2);
  ctx->End(q);
  uint32_t done = 0;
  EXPECT_EQ(ctx->GetData(q, &done), gpu::kFalse);
  EXPECT_EQ(ctx->GetData(q, &done), gpu::kFalse);
  EXPECT_EQ(ctx->GetData(q, &done), gpu::kOk);
  EXPECT_EQ(done, 1u);
  q->Release();
}

TEST_F(GpuStandIn, OutputModesComeFromTheMonitorOrTheTest) {
  const PlatDisplayMode monitor[3] = {{32, 1280, 720, 0, 0}, {32, 1920, 1080, 1, 0}, {16, 800, 600, 0, 0}};
  PlatDisplay_SetMonitor(1920, 1080, monitor, 3);
  gpu::Adapter* a = dev->GetAdapter();
  gpu::Output* o = nullptr;
  ASSERT_EQ(a->EnumOutputs(0, &o), gpu::kOk);
  uint32_t count = 0;
  // A null array asks only for the count; a later call with an array fetches the modes themselves.
  ASSERT_EQ(o->GetDisplayModeList(gpu::kFmtR8G8B8A8Unorm, 0, &count, nullptr), gpu::kOk);
  EXPECT_EQ(count, 1u);  // the interlaced mode needs the flag; 16-bit modes are not listed
  ASSERT_EQ(o->GetDisplayModeList(gpu::kFmtR8G8B8A8Unorm, gpu::kEnumInterlaced, &count, nullptr), gpu::kOk);
  // Asserted because modes below has room for just two entries and count is passed along with it.
  ASSERT_EQ(count, 2u);
  gpu::ModeDesc modes[2];
  ASSERT_EQ(o->GetDisplayModeList(gpu::kFmtR8G8B8A8Unorm, gpu::kEnumInterlaced, &count, modes), gpu::kOk);
  EXPECT_EQ(modes[1].scanlineOrdering, 2u);
  // None of the monitor's modes above contains a 60, so the rate is supplied by the listing.
  EXPECT_EQ(modes[0].refreshNumerator, 60u);

  // The mode names no format, and it is listed with whichever format the caller asked for. Its
  // last two values are the scanline order and the scaling.
  const gpu::ModeDesc own{1024, 768, 75, 1, 0, 1, 2};
  gpu::TestSetModes(&own, 1, false);
  ASSERT_EQ(o->GetDisplayModeList(gpu::kFmtR8G8B8A8UnormSrgb, 0, &count, modes), gpu::kOk);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(modes[0].scaling, 2u);
  EXPECT_EQ(modes[0].format, uint32_t(gpu::kFmtR8G8B8A8UnormSrgb));
  // The last argument makes the listing itself fail, which is different from an empty list.
  gpu::TestSetModes(nullptr, 0, true);
  EXPECT_LT(o->GetDisplayModeList(gpu::kFmtR8G8B8A8Unorm, 0, &count, nullptr), 0);
  o->Release();
  a->Release();
}

// The frame code installs a check that the render mutex is held; a context
// call without it stops the program at once.
TEST_F(GpuStandIn, ContextCallsAssertTheLockCheck) {
  gpu::Context::SetLockCheck([] { return true; });
  ctx->Flush();
  // The statement runs in a child process, so the check that answers false is installed only there
  // and this process keeps the one that answers true.
  EXPECT_DEATH(
      {
        gpu::Context::SetLockCheck([] { return false; });
        ctx->Flush();
      },
      "");
  // The check belongs to the class and not to one context, so it would otherwise stay in force for
  // the tests that follow.
  gpu::Context::SetLockCheck(nullptr);
}

// A plain test without the fixture, because it has to set the controls before a device is created;
// it therefore does its own resets.
TEST(GpuStandInCreation, LevelsFailuresAndDevicelessSuccess) {
  gpu::TestReset();
  const int32_t levels[3] = {gpu::kLevel11_0, gpu::kLevel10_1, gpu::kLevel10_0};
  gpu::Device* d = nullptr;
  gpu::Context* c = nullptr;
  int32_t level = 0;
  // The levels are listed best first. With the device capped at 10_1 the request for 11_0 is
  // passed over and the second entry is chosen.
  gpu::TestSetFeatureLevel(gpu::kLevel10_1);
  ASSERT_EQ(gpu::CreateDevice(levels, 3, &d, &level, &c), gpu::kOk);
  EXPECT_EQ(level, gpu::kLevel10_1);
  c->Release();
  gpu::SetLineSink(&Capture);
  d->Release();
  gpu::SetLineSink(nullptr);
  EXPECT_EQ(gpu::CreateDevice(levels, 1, &d, &level, &c), gpu::kErrFail);  // 11_0 only
  // The same three levels succeeded above, so this failure comes from the forced result alone.
  gpu::TestSetCreateResult(gpu::kErrOutOfMemory, false);
  EXPECT_EQ(gpu::CreateDevice(levels, 3, &d, &level, &c), gpu::kErrOutOfMemory);
  // The second argument makes creation report success without handing out a device or a context,
  // so callers cannot rely on the result code alone.
  gpu::TestSetCreateResult(gpu::kOk, true);
  EXPECT_EQ(gpu::CreateDevice(levels, 3, &d, &level, &c), gpu::kOk);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(c, nullptr);
  // Takes the cap and the forced result away again before the final count.
  gpu::TestReset();
  EXPECT_EQ(gpu::LiveCount(gpu::kKindCount), 0u);
}
}  // namespace
