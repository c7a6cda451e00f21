// The device-object wrappers: the release rule, target formats, the sRGB
// view of format 9, shaders without a blob, buffers the device refuses,
// uploads and the format tables.
#include <cstring>
#include <thread>

#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"

namespace {
TEST_F(RenderTest, ReleaseLeavesACountOfZeroAndDeletesOnTheLastReference) {
  Start();
  GpuConstantBuffer* b = GpuConstantBuffer_Create(64);
  ASSERT_NE(b, nullptr);
  // The count is taken after the buffer was created and later compared with itself, so buffers
  // made elsewhere do not disturb the test.
  const uint32_t buffers = gpu::LiveCount(gpu::kKindBuffer);
  GpuObject_AddRef(b);
  GpuObject_Release(b);
  EXPECT_EQ(b->refCount, 1u);
  // The count is forced to 0 by hand. A release that still subtracted would wrap the unsigned
  // count round or delete the object a second time.
  b->refCount = 0;
  GpuObject_Release(b);  // left alone: still there, still 0
  EXPECT_EQ(b->refCount, 0u);
  EXPECT_EQ(gpu::LiveCount(gpu::kKindBuffer), buffers);
  // The count is put back to 1 so that the next release is a true last one and frees the device
  // buffer.
  b->refCount = 1;
  GpuObject_Release(b);
  EXPECT_EQ(gpu::LiveCount(gpu::kKindBuffer), buffers - 1);
  GpuObject_Release(nullptr);
}

// Loader and streaming threads take and drop references beside the main
// thread: no change may be lost.
TEST_F(RenderTest, ReferencesTakenOnSeveralThreadsAreAllCounted) {
  Start();
  // A shader without code is enough here, since only its count is used.
  GpuShader* s = GpuShader_CreatePixel(nullptr, 0);
  // Each pass adds two references and drops one, so the count never reaches 0 while the threads
  // run and neither can delete the shader. Two threads of 100000 passes on top of the first
  // reference give 200001.
  auto churn = [s] {
    for (int i = 0; i < 100000; ++i) {
      GpuObject_AddRef(s);
      GpuObject_AddRef(s);
      GpuObject_Release(s);
    }
  };
  std::thread a(churn), b(churn);
  a.join();
  b.join();
  EXPECT_EQ(s->refCount, 200001u);
  // The surplus references have no owners, so the count is set back to 1 for a single release to
  // delete the shader.
  s->refCount = 1;
  GpuObject_Release(s);
}

TEST_F(RenderTest, RenderTargetsTakeTheTexturesOrTheResourcesFormat) {
  Start();
  GpuTexture* t = GpuTexture_Create2D(kGpuFormatRGBA8, kGpuBindShaderResource | kGpuBindRenderTarget, 32, 32, 0, 0,
                                      nullptr);
  ASSERT_NE(t, nullptr);
  // No format is given, so the view takes the texture's own, RGBA8.
  GpuRenderTarget* own = GpuRenderTarget_Create(t, kGpuFormatNone);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->view->Desc().format, uint32_t(gpu::kFmtR8G8B8A8Unorm));
  EXPECT_EQ(own->texture, t);
  EXPECT_EQ(t->refCount, 1u);  // the target holds no reference to its texture

  // The back buffer's texture has no engine format: its view takes the
  // resource's own.
  GpuTexture* back = RenderTargets_Get()->swapSrgb->texture;
  EXPECT_EQ(back->format, kGpuFormatNone);
  EXPECT_EQ(back->dimension, 3);
  GpuRenderTarget* second = GpuRenderTarget_Create(back, kGpuFormatNone);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->view->Desc().format, uint32_t(gpu::kFmtR8G8B8A8UnormSrgb));

  // A format the texture cannot be viewed in gives no target.
  EXPECT_EQ(GpuRenderTarget_Create(t, kGpuFormatRGBA32Float), nullptr);
  // The targets hold no reference to their textures, so `own` is released before `t`.
  GpuObject_Release(second);
  GpuObject_Release(own);
  GpuObject_Release(t);
}

TEST_F(RenderTest, TexturesRecordTheirShapeAndViews) {
  Start();
  GpuTexture* typeless = GpuTexture_Create2D(kGpuFormatRGBA8Typeless, kGpuBindShaderResource, 16, 8, 0, 0, nullptr);
  ASSERT_NE(typeless, nullptr);
  ASSERT_NE(typeless->shaderView, nullptr);
  // A typeless format cannot be sampled as it is, so the shader view needs a concrete one, and the
  // sRGB reading is chosen.
  EXPECT_EQ(typeless->shaderView->Desc().format, uint32_t(gpu::kFmtR8G8B8A8UnormSrgb));
  EXPECT_EQ(typeless->dimension, 1);
  EXPECT_EQ(GpuTexture_MemorySize(typeless), 16u * 8u * 4u);

  const uint8_t pixels[4 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // A8 takes one byte per texel, so the 4 x 4 upload is exactly these 16 bytes.
  GpuTexture* a8 = GpuTexture_Create2D(kGpuFormatA8, kGpuBindShaderResource, 4, 4, 0, 0, pixels);
  ASSERT_NE(a8, nullptr);
  EXPECT_EQ(std::memcmp(a8->resource->SubresourceMemory(0), pixels, 16), 0);

  // The new wrapper shares the resource and reads it in another format, here without the sRGB
  // conversion.
  GpuTexture* view = GpuTexture_CreateView(typeless, gpu::kFmtR8G8B8A8Unorm);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->resource, typeless->resource);
  EXPECT_EQ(view->unorderedView, nullptr);
  EXPECT_EQ(view->width, 16u);

  GpuTexture* volume = GpuTexture_Create3D(4, 4, 4, nullptr);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->dimension, 2);
  EXPECT_EQ(GpuTexture_MemorySize(volume), 4u * 4u * 4u * 4u);  // one level of 4 x 4, four deep
  GpuTexture* line = GpuTexture_Create1D();
  ASSERT_NE(line, nullptr);
  // The line texture takes no arguments: its size is fixed at 128 texels of 2 bytes.
  EXPECT_EQ(GpuTexture_MemorySize(line), 128u * 2u);

  GpuDepthTarget* depth = GpuDepthTarget_Create(0, true, 0, 64, 32);
  ASSERT_NE(depth, nullptr);
  ASSERT_NE(depth->readOnlyView, nullptr);
  depth->SetName("main depth");
  // The read-only wrapper carries the source's read-only view in its ordinary `depthView` slot, so
  // code that binds a depth target needs no special case. It copies the name and has no further
  // read-only view of its own.
  GpuDepthTarget* ro = GpuDepthTarget_CreateReadOnly(depth);
  EXPECT_EQ(ro->depthView, depth->readOnlyView);
  EXPECT_STREQ(ro->name, "main depth");
  EXPECT_EQ(ro->readOnlyView, nullptr);
  // The depth texture is released separately from its target. Its pointer is read while the list
  // is built, before any release runs, so `depth` is still alive at that point. The casts give the
  // list one element type.
  for (GpuObject* o : {static_cast<GpuObject*>(ro), static_cast<GpuObject*>(depth->texture),
                       static_cast<GpuObject*>(depth), static_cast<GpuObject*>(line), static_cast<GpuObject*>(volume),
                       static_cast<GpuObject*>(view), static_cast<GpuObject*>(a8), static_cast<GpuObject*>(typeless)})
    GpuObject_Release(o);
}

TEST_F(RenderTest, ShadersKeepTheirBlobEvenWithoutADeviceShader) {
  Start();
  static const uint8_t blob[16] = {'D', 'X', 'B', 'C', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  struct Case {
    const void* code;
    uint32_t size;
    bool deviceShader;
  };
  // A device shader needs both a pointer and a size. The wrapper comes back either way and keeps
  // the caller's pointer, not a copy, so the code must outlive the shader.
  const Case cases[] = {{blob, 16, true}, {nullptr, 16, false}, {blob, 0, false}};
  for (const Case& c : cases) {
    GpuShader* s = GpuShader_CreatePixel(c.code, c.size);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, kGpuPixelShader);
    EXPECT_EQ(s->code, c.code);
    EXPECT_EQ(s->codeSize, c.size);
    EXPECT_EQ(s->shader != nullptr, c.deviceShader);
    GpuObject_Release(s);
  }
  GpuShader* vs = GpuShader_CreateVertex(blob, 16);
  // The offset 4294967295 asks for the element to be placed right after the one before. The
  // position takes 12 bytes and the texture coordinate 8 more, giving the stride of 20.
  const GpuInputElement e[2] = {{"POSITION", 0, kGpuFormatRGB32Float, 0, 0, 0, 0},
                                {"TEXCOORD", 0, kGpuFormatRG32Float, 0, 4294967295u, 0, 0}};
  GpuInputLayout* layout = GpuInputLayout_Create(GpuInputElementList{e, 2}, vs, 0);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->layout->Stride(0), 20u);
  GpuObject_Release(layout);
  GpuObject_Release(vs);
}

TEST_F(RenderTest, BuffersComeBackEvenWhenTheDeviceRefusesThem) {
  Start();
  // A vertex buffer of size 0 is refused by the device, yet the caller gets a wrapper with a null
  // `buffer`. Code that maps one must therefore test the returned data pointer. Constant buffers
  // differ: there the wrapper itself is null.
  GpuBuffer* none = GpuBuffer_CreateVertex(0, nullptr, kGpuUsageDefault, kGpuCpuNone);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->buffer, nullptr);
  EXPECT_EQ(GpuBuffer_Map(none, kGpuMapDiscard).data, nullptr);
  GpuObject_Release(none);
  EXPECT_EQ(GpuConstantBuffer_Create(20), nullptr);  // not a multiple of 16

  GpuBuffer* dyn = GpuBuffer_CreateIndex(64, nullptr, kGpuUsageDynamic, kGpuCpuWrite);
  GpuMapped m = GpuBuffer_Map(dyn, kGpuMapDiscard);
  ASSERT_NE(m.data, nullptr);
  std::memset(m.data, 9, 64);
  GpuBuffer_Unmap(dyn);
  // Mapping without overwriting keeps the earlier contents, so the 9s written under the discard
  // are still there.
  m = GpuBuffer_Map(dyn, kGpuMapNoOverwrite);
  EXPECT_EQ(static_cast<uint8_t*>(m.data)[10], 9);
  GpuBuffer_Unmap(dyn);
  GpuObject_Release(dyn);

  GpuConstantBuffer* cb = GpuConstantBuffer_Create(32);
  const float values[4] = {1, 2, 3, 4};
  // Only 16 of the 32 bytes are given, so an update may be smaller than the buffer. It returns 0
  // on success.
  EXPECT_EQ(GpuConstantBuffer_Update(cb, sizeof values, values), 0);
  EXPECT_EQ(std::memcmp(cb->buffer->SubresourceMemory(0), values, sizeof values), 0);
  Render_BindConstantBuffer(kGpuStagePixel, 0, cb);
  EXPECT_EQ(RenderDevice_Get()->context->BoundConstantBuffer(kGpuStagePixel, 0), cb->buffer);
  Render_BindConstantBuffer(7, 0, nullptr);  // another stage binds nothing
  // Binding null clears the slot, which is done here before the buffer is released.
  Render_BindConstantBuffer(kGpuStagePixel, 0, nullptr);
  EXPECT_EQ(RenderDevice_Get()->context->BoundConstantBuffer(kGpuStagePixel, 0), nullptr);
  GpuObject_Release(cb);

  GpuStructuredBuffer* f4 = GpuStructuredBuffer_CreateFloat4();
  GpuStructuredBuffer* st = GpuStructuredBuffer_CreateStructured();
  ASSERT_NE(f4, nullptr);
  ASSERT_NE(st, nullptr);
  // 16368 bytes are 1023 elements of four floats. The structured buffer is three times that size.
  EXPECT_EQ(f4->buffer->Buffer().byteWidth, 16368u);
  EXPECT_EQ(st->buffer->Buffer().byteWidth, 49104u);
  EXPECT_NE(st->shaderView, nullptr);
  GpuObject_Release(f4);
  GpuObject_Release(st);
}

TEST_F(RenderTest, StatesKeepTheirDescriptionAndConvertCodes) {
  Start();
  GpuRasterizerDesc r;
  // A value is written before the init call to show that it resets the description and does not
  // merely leave fresh defaults in place.
  r.depthBias = 7;
  GpuRasterizerDesc_Init(&r);
  EXPECT_EQ(r.depthBias, 0);
  r.cullMode = 0;
  GpuRasterizerState* rs = GpuRasterizerState_Create(r);
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->state->Rasterizer().cullMode, 1u);  // none
  EXPECT_EQ(rs->state->Rasterizer().fillMode, 3u);
  GpuDepthStencilDesc d;
  // 99 is no known comparison, and unknown codes fall back to "always", the device's 8.
  d.depthComparison = 99;  // always
  d.depthWrite = 0;
  GpuDepthStencilState* ds = GpuDepthStencilState_Create(d);
  EXPECT_EQ(ds->state->DepthStencil().depthFunc, 8u);
  EXPECT_EQ(ds->state->DepthStencil().depthWriteMask, 0u);
  GpuSamplerDesc s;
  s.filter = 8;
  s.addressU = 0;
  GpuSamplerState* ss = GpuSamplerState_Create(s);
  EXPECT_EQ(ss->state->Sampler().filter, 0x55u);
  EXPECT_EQ(ss->state->Sampler().addressU, 1u);
  // Only `addressU` was changed, so `addressV` shows the description's default, 3.
  EXPECT_EQ(ss->state->Sampler().addressV, 3u);
  GpuBlendState* bs = GpuBlendState_Create(GpuBlendDesc());
  // The fourth target is checked to show that the settings reach beyond the first.
  EXPECT_EQ(bs->state->Blend().targets[3].src, 2u);
  EXPECT_EQ(bs->state->Blend().targets[3].writeMask, 15);
  for (GpuObject* o : {static_cast<GpuObject*>(rs), static_cast<GpuObject*>(ds), static_cast<GpuObject*>(ss),
                       static_cast<GpuObject*>(bs)})
    GpuObject_Release(o);
}

TEST(GpuFormats, TablesMatchTheDevicesNumbers) {
  struct FromCase {
    uint32_t dxgi;
    int32_t code;
  };
  // 22 is the answer for a device format without an engine code. The two tables are not inverses:
  // code 5 converts to 24 and code 20 to 49, but 24 and 49 both convert back to 22. A round trip
  // can therefore lose the format.
  const FromCase from[] = {{29, 10}, {91, 0}, {27, 9}, {24, 22}, {49, 22}, {0, 22}, {71, 22}, {200, 22}};
  for (const FromCase& c : from) EXPECT_EQ(GpuFormat_FromDxgi(c.dxgi), c.code) << c.dxgi;
  EXPECT_EQ(GpuFormat_ToDxgi(5), 24u);
  EXPECT_EQ(GpuFormat_ToDxgi(20), 49u);
  EXPECT_EQ(GpuFormat_ToDxgi(21), 0u);
  EXPECT_EQ(GpuFormat_ToDxgi(-1), 0u);

  struct SizeCase {
    uint32_t w, h, f, bytes;
  };
  // Compressed sizes round up to whole 4 x 4 blocks: 5 x 3 is two blocks, so 16 bytes at 8 per
  // block and 32 at 16. Format 66 has one bit per texel and pads each row to whole bytes, so 9 x 2
  // takes 2 * 2 = 4. Unknown formats give 0.
  const SizeCase sizes[] = {{5, 3, 71, 16}, {5, 3, 74, 32}, {4, 4, 28, 64}, {9, 2, 66, 4}, {3, 1, 2, 48},
                            {4, 4, 100, 0}, {4, 4, 0, 0}};
  for (const SizeCase& c : sizes) EXPECT_EQ(Dxgi_SurfaceSize(c.w, c.h, c.f), c.bytes) << c.f;
  EXPECT_EQ(Dxgi_ToSrgb(28), 29u);
  EXPECT_EQ(Dxgi_ToSrgb(70), 72u);
  EXPECT_EQ(Dxgi_ToSrgb(90), 91u);
  EXPECT_EQ(Dxgi_ToSrgb(97), 99u);
  // A format without an sRGB twin comes back unchanged, so the conversion can be applied to any
  // format.
  EXPECT_EQ(Dxgi_ToSrgb(61), 61u);
  EXPECT_EQ(Dxgi_BitsPerPixel(85), 16u);
  EXPECT_EQ(Dxgi_BitsPerPixel(87), 32u);
  EXPECT_EQ(GpuTopology_ToDevice(9), uint32_t(gpu::kTopologyTriangleList));
  EXPECT_EQ(GpuMapMode_ToDevice(0), uint32_t(gpu::kMapWriteDiscard));
  EXPECT_EQ(GpuFilter_ToDevice(9), 0x80u);
  EXPECT_EQ(GpuFilter_ToDevice(16), 0x95u);
  EXPECT_EQ(GpuBlendFactor_ToDevice(12), 1u);
}
}  // namespace
