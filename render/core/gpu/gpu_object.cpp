/*
 * Wraps device objects in reference-counted engine objects and forwards binds, maps and uploads to
 * the device context. A creation function translates its description through the gpu_formats
 * functions, calls the device and stores the result in a wrapper, whose destructor gives the
 * device reference back. The device and context are fetched from RenderDevice_Get() at the time of
 * the call, so calls made without them do no device work. Most creators then return null, but
 * shaders and vertex or index buffers still return a wrapper with no device object in it.
 */
#include "render/core/gpu/gpu_object.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"

namespace {
// Gives back one device reference and clears the pointer, so a second call on the same member does
// nothing. Null is accepted, which lets the destructors run on partly filled wrappers.
template <class T>
void GpuDropRef(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Returns a heap copy that the owner frees with Heap_Free, or null for a null name or a failed
// allocation. The extra byte carries the terminator.
char* CopyName(const char* name) {
  if (!name) return nullptr;
  const size_t n = std::strlen(name);
  char* s = static_cast<char*>(Heap_Alloc(n + 1));
  if (s) std::memcpy(s, name, n + 1);
  return s;
}

gpu::Device* Dev() { return RenderDevice_Get()->device; }
gpu::Context* Ctx() { return RenderDevice_Get()->context; }
}  // namespace

// Wrappers come from the engine heap; the matching operator delete must stay paired with it, since
// GpuObject_Release ends in a plain delete.
void* GpuObject::operator new(size_t size) { return Heap_Alloc(size); }
void GpuObject::operator delete(void* block) { Heap_Free(block); }

void GpuObject_AddRef(GpuObject* o) {
  if (o) __atomic_add_fetch(&o->refCount, 1, __ATOMIC_ACQ_REL);
}

// Uses a compare-and-swap loop instead of a plain decrement, because a decrement at 0 would wrap
// the unsigned count to its maximum.
void GpuObject_Release(GpuObject* o) {
  if (!o) return;
  uint32_t n = __atomic_load_n(&o->refCount, __ATOMIC_ACQUIRE);
  for (;;) {
    if (n == 0) return;  // a count of 0 is left alone
    // When another thread changed the count first, the exchange loads the current value into n and
    // the loop tests it again. On success n holds the count from just before this decrement.
    if (__atomic_compare_exchange_n(&o->refCount, &n, n - 1, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) break;
  }
  // Only the thread that took the count from 1 to 0 sees 1 here, so the object is deleted once.
  if (n == 1) delete o;
}

// Members may be null: the DDS loader sets only the shader view, and the unordered view exists
// only when its bind bit was requested.
GpuTexture::~GpuTexture() {
  GpuDropRef(resource);
  GpuDropRef(shaderView);
  GpuDropRef(unorderedView);
}
GpuRenderTarget::~GpuRenderTarget() { GpuDropRef(view); }
GpuDepthTarget::~GpuDepthTarget() {
  GpuDropRef(depthView);
  GpuDropRef(readOnlyView);
  Heap_Free(name);
}
void GpuDepthTarget::SetName(const char* n) {
  // The old name is freed before the new one is copied, so the argument must not point into this
  // object's current name.
  Heap_Free(name);
  name = CopyName(n);
}
GpuConstantBuffer::~GpuConstantBuffer() { GpuDropRef(buffer); }
GpuShaderCode::~GpuShaderCode() { Heap_Free(name); }
GpuShader::~GpuShader() { GpuDropRef(shader); }
GpuBuffer::~GpuBuffer() {
  GpuDropRef(buffer);
  GpuDropRef(layout);
}
GpuDepthStencilState::~GpuDepthStencilState() { GpuDropRef(state); }
GpuRasterizerState::~GpuRasterizerState() { GpuDropRef(state); }
GpuSamplerState::~GpuSamplerState() { GpuDropRef(state); }
GpuBlendState::~GpuBlendState() { GpuDropRef(state); }
GpuStructuredBuffer::~GpuStructuredBuffer() {
  GpuDropRef(buffer);
  GpuDropRef(shaderView);
}

void GpuRasterizerDesc_Init(GpuRasterizerDesc* desc) { *desc = GpuRasterizerDesc(); }

// ---- textures -----------------------------------------------------------------
namespace {
// Fills the parts the creators share: one mip level, one slice, one sample. Format, bind, usage
// and CPU access must already be device values; callers holding engine codes translate them first.
gpu::TextureDesc TextureDesc(uint32_t w, uint32_t h, uint32_t d, uint32_t format, uint32_t bind, uint32_t usage,
                             uint32_t cpu) {
  gpu::TextureDesc t{};
  t.width = w;
  t.height = h;
  t.depth = d;
  t.mipLevels = 1;
  t.arraySize = 1;
  t.format = format;
  t.sampleCount = 1;
  t.usage = usage;
  t.bindFlags = bind;
  t.cpuAccess = cpu;
  return t;
}

// Bytes per pixel of the formats whose initial pixels creation accepts.
uint32_t InitialPixelBytes(int32_t format) {
  switch (format) {
    case kGpuFormatBGRA8Srgb:
    case kGpuFormatR32Float: return 4;
    case kGpuFormatRG8: return 2;
    case kGpuFormatA8:
    case kGpuFormatR8: return 1;
    // 0 makes GpuTexture_Create2D ignore the pixels it was given and create the texture without
    // contents.
    default: return 0;
  }
}
}  // namespace

// Takes engine codes for format, binds, usage and access. It returns null when there is no device
// or the texture is refused, but a failed view does not fail the call, so the views need their own
// check.
GpuTexture* GpuTexture_Create2D(int32_t format, uint32_t bindBits, uint32_t width, uint32_t height, uint32_t usage,
                                uint32_t cpuAccess, const void* initialPixels) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  const uint32_t dxgi = GpuFormat_ToDxgi(format);
  gpu::TextureDesc t = TextureDesc(width, height, 1, dxgi, GpuTextureBind_ToDevice(bindBits), GpuUsage_ToDevice(usage),
                                   GpuCpuAccess_ToDevice(cpuAccess));
  // Rows are assumed to be packed without padding: a 256-pixel BGRA8 sRGB row has a pitch of 1024
  // bytes.
  gpu::SubresourceData init{initialPixels, width * InitialPixelBytes(format), 0};
  const bool withData = initialPixels && InitialPixelBytes(format);
  gpu::Resource* r = nullptr;
  if (dev->CreateTexture(2, t, withData ? &init : nullptr, &r) < 0) return nullptr;
  GpuTexture* tex = new GpuTexture();
  tex->resource = r;
  tex->format = format;
  tex->dimension = 1;
  tex->width = width;
  tex->height = height;
  if (bindBits & kGpuBindShaderResource) {
    gpu::ViewDesc v{};
    // A typeless texture needs a concrete format to be sampled, and here it is read as sRGB. Other
    // textures are viewed in their own format.
    v.format = dxgi == gpu::kFmtR8G8B8A8Typeless ? gpu::kFmtR8G8B8A8UnormSrgb : dxgi;
    v.dimension = gpu::kViewTexture2D;
    // All bits set means every level from the first one down.
    v.mipLevels = 0xFFFFFFFFu;
    dev->CreateShaderView(r, &v, &tex->shaderView);
  }
  // No description means a view of the whole resource in its own format.
  if (bindBits & kGpuBindUnorderedAccess) dev->CreateUnorderedView(r, nullptr, &tex->unorderedView);
  return tex;
}

// Creates a fixed strip of 128 16-bit texels without initial contents, readable by shaders.
GpuTexture* GpuTexture_Create1D() {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  gpu::TextureDesc t = TextureDesc(128, 1, 1, GpuFormat_ToDxgi(kGpuFormatR16Unorm), gpu::kBindShaderResource, 0, 0);
  gpu::Resource* r = nullptr;
  if (dev->CreateTexture(1, t, nullptr, &r) < 0) return nullptr;
  GpuTexture* tex = new GpuTexture();
  tex->resource = r;
  tex->format = kGpuFormatR16Unorm;
  // The wrapper's dimension is an engine code, not the number passed to CreateTexture: 0 for 1D, 1
  // for 2D, 2 for 3D and 3 for a swap-chain buffer.
  tex->dimension = 0;
  tex->width = 128;
  dev->CreateShaderView(r, nullptr, &tex->shaderView);
  return tex;
}

GpuTexture* GpuTexture_Create3D(uint32_t width, uint32_t height, uint32_t depth, const void* initialTexels) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  gpu::TextureDesc t = TextureDesc(width, height, depth, GpuFormat_ToDxgi(kGpuFormatBGRA8Srgb),
                                   gpu::kBindShaderResource, 0, 0);
  // Texels are packed at 4 bytes each, slice after slice. A 32 x 32 slice has a row pitch of 128
  // and a slice pitch of 4096.
  gpu::SubresourceData init{initialTexels, width * 4, width * 4 * height};
  gpu::Resource* r = nullptr;
  if (dev->CreateTexture(3, t, initialTexels ? &init : nullptr, &r) < 0) return nullptr;
  GpuTexture* tex = new GpuTexture();
  tex->resource = r;
  tex->format = kGpuFormatBGRA8Srgb;
  tex->dimension = 2;
  tex->width = width;
  tex->height = height;
  tex->depth = depth;
  gpu::ViewDesc v{};
  v.dimension = gpu::kViewTexture3D;
  v.mipLevels = 0xFFFFFFFFu;
  dev->CreateShaderView(r, &v, &tex->shaderView);
  return tex;
}

// Makes a second wrapper over the same device texture, seen through another device format. It
// needs the source's resource member, so a texture made by GpuTexture_CreateFromDds gives null.
GpuTexture* GpuTexture_CreateView(GpuTexture* texture, uint32_t dxgiFormat) {
  gpu::Device* dev = Dev();
  if (!dev || !texture || !texture->resource) return nullptr;
  GpuTexture* tex = new GpuTexture();
  // The new wrapper releases this reference in its destructor; without the extra count the two
  // wrappers would release the texture once too often.
  texture->resource->AddRef();
  tex->resource = texture->resource;
  // The engine code stays that of the source, even when the view reads the texels in a different
  // format.
  tex->format = texture->format;
  tex->dimension = texture->dimension;
  tex->width = texture->width;
  tex->height = texture->height;
  tex->depth = texture->depth;
  tex->flags0 = texture->flags0;
  tex->followsRenderScale = texture->followsRenderScale;
  gpu::ViewDesc v{};
  v.format = dxgiFormat;
  v.dimension = gpu::kViewTexture2D;
  v.mipLevels = 0xFFFFFFFFu;
  dev->CreateShaderView(tex->resource, &v, &tex->shaderView);
  return tex;
}

// ---- targets ------------------------------------------------------------------
GpuRenderTarget* GpuRenderTarget_Create(GpuTexture* texture, int32_t format) {
  gpu::Device* dev = Dev();
  if (!dev || !texture || !texture->resource) return nullptr;
  // Must happen before the translation below, so that the view gets the texture's own code. If
  // that code is also kGpuFormatNone, the format passed on is unknown.
  if (format == kGpuFormatNone) format = texture->format;
  gpu::ViewDesc v{};
  v.format = GpuFormat_ToDxgi(format);  // unknown: the resource's own
  v.dimension = gpu::kViewTexture2D;
  // The target covers only the top level.
  v.mipLevels = 1;
  gpu::View* view = nullptr;
  if (dev->CreateTargetView(texture->resource, &v, &view) < 0) return nullptr;
  GpuRenderTarget* t = new GpuRenderTarget();
  t->texture = texture;
  t->view = view;
  return t;
}

// Wraps the swap chain's first buffer as a texture and a target view over it. The texture wrapper
// holds a reference to that buffer, and it must be gone before the swap chain can resize its
// buffers.
GpuRenderTarget* GpuRenderTarget_CreateFromSwapChain(gpu::SwapChain* swapChain, int32_t format) {
  gpu::Device* dev = Dev();
  if (!dev || !swapChain) return nullptr;
  gpu::Resource* back = nullptr;
  if (swapChain->GetBuffer(0, &back) < 0) return nullptr;
  gpu::ViewDesc v{};
  v.format = GpuFormat_ToDxgi(format);
  v.dimension = gpu::kViewTexture2D;
  v.mipLevels = 1;
  gpu::View* view = nullptr;
  if (dev->CreateTargetView(back, &v, &view) < 0) {
    // GetBuffer handed over a reference and no wrapper owns it yet, so this path has to give it
    // back.
    back->Release();
    return nullptr;
  }
  gpu::SwapChainDesc sd{};
  swapChain->GetDesc(&sd);
  GpuTexture* tex = new GpuTexture();
  tex->resource = back;
  // The format is left as none although the view was given one, so code that reads it cannot learn
  // the buffer's real format here.
  tex->format = kGpuFormatNone;
  tex->dimension = 3;
  tex->width = sd.mode.width;
  tex->height = sd.mode.height;
  GpuRenderTarget* t = new GpuRenderTarget();
  t->texture = tex;
  t->view = view;
  return t;
}

GpuDepthTarget* GpuDepthTarget_Create(uint32_t depthType, bool withReadOnly, uint32_t, uint32_t width,
                                      uint32_t height) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  // A row holds the three formats of one depth type: the typeless storage, the form shaders read
  // and the form the depth test writes. The storage has to be typeless so that both kinds of view
  // can share it. Type 0 carries a stencil, types 1 and 2 are depth only at 32 and 16 bits.
  static const uint32_t kFormats[3][3] = {
      {gpu::kFmtR32G8X24Typeless, gpu::kFmtR32FloatX8X24Typeless, gpu::kFmtD32FloatS8X24Uint},
      {gpu::kFmtR32Typeless, gpu::kFmtR32Float, gpu::kFmtD32Float},
      {gpu::kFmtR16Typeless, gpu::kFmtR16Unorm, gpu::kFmtD16Unorm},
  };
  // Must come before the table is indexed.
  if (depthType > 2) return nullptr;
  const uint32_t* f = kFormats[depthType];
  gpu::TextureDesc t = TextureDesc(width, height, 1, f[0], gpu::kBindDepthStencil | gpu::kBindShaderResource, 0, 0);
  gpu::Resource* r = nullptr;
  if (dev->CreateTexture(2, t, nullptr, &r) < 0) return nullptr;
  GpuTexture* tex = new GpuTexture();
  tex->resource = r;
  tex->dimension = 1;
  tex->width = width;
  tex->height = height;
  gpu::ViewDesc sv{};
  sv.format = f[1];
  sv.dimension = gpu::kViewTexture2D;
  sv.mipLevels = 1;
  dev->CreateShaderView(r, &sv, &tex->shaderView);
  GpuDepthTarget* d = new GpuDepthTarget();
  d->texture = tex;
  gpu::ViewDesc dv{};
  dv.format = f[2];
  dv.dimension = gpu::kViewTexture2D;
  dv.mipLevels = 1;
  dev->CreateDepthView(r, &dv, &d->depthView);
  if (withReadOnly) {
    // Reuses the description with only the flag added, so both depth views cover the same level in
    // the same format. GpuDepthTarget_CreateReadOnly depends on this second view.
    dv.flags = gpu::kViewReadOnlyDepth;
    dev->CreateDepthView(r, &dv, &d->readOnlyView);
  }
  return d;
}

// Builds a target whose ordinary depth view is the source's read-only one, so code that binds
// depthView needs no special case. The texture is shared, not copied. A source created without the
// read-only view yields a target with a null depthView.
GpuDepthTarget* GpuDepthTarget_CreateReadOnly(GpuDepthTarget* source) {
  if (!source) return nullptr;
  GpuDepthTarget* d = new GpuDepthTarget();
  d->texture = source->texture;
  d->name = CopyName(source->name);
  d->depthView = source->readOnlyView;
  // Both targets release the view when destroyed, so the new one needs its own reference.
  if (d->depthView) d->depthView->AddRef();
  return d;
}

// ---- buffers ------------------------------------------------------------------
GpuConstantBuffer* GpuConstantBuffer_Create(uint32_t byteSize) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  // Dynamic usage with CPU write access is what allows GpuConstantBuffer_Update to map the buffer
  // with discard. The size is passed on unrounded, and the device expects a multiple of 16, such
  // as the 32 bytes of StereovisionConsts.
  gpu::BufferDesc b{byteSize, gpu::kUsageDynamic, gpu::kBindConstantBuffer, gpu::kCpuWrite, 0, 0};
  gpu::Resource* r = nullptr;
  if (dev->CreateBuffer(b, nullptr, &r) < 0) return nullptr;
  GpuConstantBuffer* c = new GpuConstantBuffer();
  c->buffer = r;
  return c;
}

namespace {
// Returns a wrapper even without a device or when the device refuses the buffer. Callers must look
// at the wrapper's buffer member to learn whether creation worked.
GpuBuffer* MakeBuffer(uint8_t kind, uint32_t bind, uint32_t byteSize, const void* initial, uint32_t usage,
                      uint32_t cpu) {
  GpuBuffer* b = new GpuBuffer(kind);
  gpu::Device* dev = Dev();
  if (dev) {
    gpu::BufferDesc d{byteSize, GpuUsage_ToDevice(usage), bind, GpuCpuAccess_ToDevice(cpu), 0, 0};
    // The pitches stay 0 because a buffer has no rows or slices.
    gpu::SubresourceData init{initial, 0, 0};
    dev->CreateBuffer(d, initial ? &init : nullptr, &b->buffer);
  }
  return b;
}

// Creates a CPU-writable buffer of 1023 elements and a shader view over all of them. A nonzero
// misc makes it a structured buffer that carries its stride; otherwise the stride is 0 and the
// view's format defines the element. The two callers get 16368 and 49104 bytes.
GpuStructuredBuffer* MakeStructured(uint32_t stride, uint32_t misc, uint32_t viewFormat, uint32_t viewDimension) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  gpu::BufferDesc d{1023 * stride, gpu::kUsageDynamic, gpu::kBindShaderResource, gpu::kCpuWrite, misc,
                    misc ? stride : 0};
  gpu::Resource* r = nullptr;
  if (dev->CreateBuffer(d, nullptr, &r) < 0) return nullptr;
  GpuStructuredBuffer* s = new GpuStructuredBuffer();
  s->buffer = r;
  gpu::ViewDesc v{};
  v.format = viewFormat;
  v.dimension = viewDimension;
  // Must equal the count used for the byte size above, or the view would not match the buffer.
  v.elementCount = 1023;
  dev->CreateShaderView(r, &v, &s->shaderView);
  return s;
}
}  // namespace

GpuBuffer* GpuBuffer_CreateVertex(uint32_t byteSize, const void* initial, uint32_t usage, uint32_t cpuAccess) {
  return MakeBuffer(kGpuVertexBuffer, gpu::kBindVertexBuffer, byteSize, initial, usage, cpuAccess);
}
GpuBuffer* GpuBuffer_CreateIndex(uint32_t byteSize, const void* initial, uint32_t usage, uint32_t cpuAccess) {
  return MakeBuffer(kGpuIndexBuffer, gpu::kBindIndexBuffer, byteSize, initial, usage, cpuAccess);
}
GpuStructuredBuffer* GpuStructuredBuffer_CreateFloat4() {
  return MakeStructured(16, 0, gpu::kFmtR32G32B32A32Float, gpu::kViewBuffer);
}
GpuStructuredBuffer* GpuStructuredBuffer_CreateStructured() {
  // A structured view takes its element layout from the stride, so its format has to be unknown.
  return MakeStructured(48, gpu::kMiscBufferStructured, gpu::kFmtUnknown, gpu::kViewBufferEx);
}

// ---- shaders and layouts -------------------------------------------------------
namespace {
// Returns a wrapper even when no device shader could be made. With needsSize, which only pixel
// shaders set, a size of 0 skips the device call; the other kinds are passed on whatever their
// size.
GpuShader* MakeShader(uint8_t kind, uint32_t stage, const void* code, uint32_t size, bool needsSize) {
  GpuShader* s = new GpuShader(kind);
  s->name = CopyName("");
  // The code bytes are referenced, not copied. They must outlive the wrapper, since
  // GpuInputLayout_Create reads them again from the vertex shader.
  s->code = code;
  s->codeSize = size;
  gpu::Device* dev = Dev();
  if (dev && code && (!needsSize || size)) dev->CreateShader(stage, code, size, &s->shader);
  return s;
}
}  // namespace

GpuShader* GpuShader_CreateVertex(const void* code, uint32_t size) {
  return MakeShader(kGpuVertexShader, gpu::kStageVertex, code, size, false);
}
GpuShader* GpuShader_CreatePixel(const void* code, uint32_t size) {
  return MakeShader(kGpuPixelShader, gpu::kStagePixel, code, size, true);
}
GpuShader* GpuShader_CreateCompute(const void* code, uint32_t size) {
  return MakeShader(kGpuComputeShader, gpu::kStageCompute, code, size, false);
}

GpuInputLayout* GpuInputLayout_Create(const GpuInputElementList& list, GpuShader* vs, uint32_t) {
  gpu::Device* dev = Dev();
  // The limit matches the fixed array below, which a longer list would overrun.
  if (!dev || !vs || list.count > 32) return nullptr;
  gpu::InputElementDesc elements[32];
  for (uint32_t i = 0; i < list.count; ++i) {
    const GpuInputElement& e = list.elements[i];
    elements[i] = gpu::InputElementDesc{e.semanticName, e.semanticIndex, GpuFormat_ToDxgi(e.format), e.inputSlot,
                                        e.byteOffset,   e.perInstance ? 1u : 0u, e.stepRate};
  }
  gpu::InputLayout* layout = nullptr;
  // The device checks the elements against the input signature in the vertex shader's code, so the
  // layout fits shaders with matching inputs. No wrapper exists yet if this fails.
  if (dev->CreateInputLayout(elements, list.count, vs->code, vs->codeSize, &layout) < 0) return nullptr;
  GpuInputLayout* l = new GpuInputLayout(kGpuInputLayout);
  l->layout = layout;
  return l;
}

// ---- states -------------------------------------------------------------------
GpuRasterizerState* GpuRasterizerState_Create(const GpuRasterizerDesc& desc) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  gpu::RasterizerDesc d{};
  // The device's fill modes are 2 for wireframe and 3 for solid.
  d.fillMode = desc.solid ? 3 : 2;
  // Engine mode 0 culls nothing (1), mode 2 culls front faces (2) and other values cull back faces
  // (3).
  d.cullMode = desc.cullMode == 0 ? 1 : desc.cullMode == 2 ? 2 : 3;
  d.frontCounterClockwise = desc.frontCounterClockwise;
  d.depthBias = desc.depthBias;
  d.depthBiasClamp = desc.depthBiasClamp;
  d.slopeScaledDepthBias = desc.slopeScaledDepthBias;
  d.depthClip = desc.depthClip;
  d.scissor = desc.scissor;
  d.multisample = desc.multisample;
  d.antialiasedLines = desc.antialiasedLines;
  gpu::State* s = nullptr;
  if (dev->CreateRasterizerState(d, &s) < 0) return nullptr;
  GpuRasterizerState* w = new GpuRasterizerState();
  // The wrapper keeps the description in engine codes, as it was before translation, next to the
  // device state.
  w->desc = desc;
  w->state = s;
  return w;
}

GpuDepthStencilState* GpuDepthStencilState_Create(const GpuDepthStencilDesc& desc) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  // Translates one face; front and back share it so their defaults agree. A face with zero codes
  // becomes keep for the three operations and always for the comparison, so it leaves the stencil
  // alone.
  auto face = [](const GpuStencilFaceDesc& f) {
    return gpu::StencilFaceDesc{GpuStencilOp_ToDevice(f.failOp), GpuStencilOp_ToDevice(f.depthFailOp),
                                GpuStencilOp_ToDevice(f.passOp), GpuComparison_ToDevice(f.comparison)};
  };
  gpu::DepthStencilDesc d{};
  d.depthEnable = desc.depthTest ? 1 : 0;
  // The write mask knows only two values: 1 writes depth, 0 leaves it untouched.
  d.depthWriteMask = desc.depthWrite ? 1 : 0;
  d.depthFunc = GpuComparison_ToDevice(desc.depthComparison);
  d.stencilEnable = desc.stencilEnable;
  d.stencilReadMask = desc.stencilReadMask;
  d.stencilWriteMask = desc.stencilWriteMask;
  d.front = face(desc.front);
  d.back = face(desc.back);
  gpu::State* s = nullptr;
  if (dev->CreateDepthStencilState(d, &s) < 0) return nullptr;
  GpuDepthStencilState* w = new GpuDepthStencilState();
  w->desc = desc;
  w->state = s;
  return w;
}

GpuSamplerState* GpuSamplerState_Create(const GpuSamplerDesc& desc) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  gpu::SamplerDesc d{};
  // Filter, address modes and comparison are translated, with defaults for unlisted codes. The
  // bias, anisotropy, border and level limits are handed on unchanged, so they must already be in
  // the device's range.
  d.filter = GpuFilter_ToDevice(desc.filter);
  d.addressU = GpuAddress_ToDevice(desc.addressU);
  d.addressV = GpuAddress_ToDevice(desc.addressV);
  d.addressW = GpuAddress_ToDevice(desc.addressW);
  d.mipLodBias = desc.mipLodBias;
  d.maxAnisotropy = desc.maxAnisotropy;
  d.comparison = GpuComparison_ToDevice(desc.comparison);
  for (int i = 0; i < 4; ++i) d.border[i] = desc.border[i];
  d.minLod = desc.minLod;
  d.maxLod = desc.maxLod;
  gpu::State* s = nullptr;
  if (dev->CreateSamplerState(d, &s) < 0) return nullptr;
  GpuSamplerState* w = new GpuSamplerState();
  w->desc = desc;
  w->state = s;
  return w;
}

GpuBlendState* GpuBlendState_Create(const GpuBlendDesc& desc) {
  gpu::Device* dev = Dev();
  if (!dev) return nullptr;
  gpu::BlendDesc d{};
  d.alphaToCoverage = desc.alphaToCoverage;
  d.independentBlend = desc.independentBlend;
  // All eight entries are translated even when independentBlend is off; the device then applies
  // entry 0 to every target.
  for (int i = 0; i < 8; ++i) {
    const GpuBlendTargetDesc& t = desc.targets[i];
    // The values are matched by position: colour source, destination and operation come first,
    // then the same three for alpha.
    d.targets[i] = gpu::BlendTargetDesc{t.enable,
                                        GpuBlendFactor_ToDevice(t.src),
                                        GpuBlendFactor_ToDevice(t.dest),
                                        GpuBlendOp_ToDevice(t.op),
                                        GpuBlendFactor_ToDevice(t.srcAlpha),
                                        GpuBlendFactor_ToDevice(t.destAlpha),
                                        GpuBlendOp_ToDevice(t.opAlpha),
                                        t.writeMask};
  }
  gpu::State* s = nullptr;
  if (dev->CreateBlendState(d, &s) < 0) return nullptr;
  GpuBlendState* w = new GpuBlendState();
  w->desc = desc;
  w->state = s;
  return w;
}

// ---- binds, maps, uploads ------------------------------------------------------
void Render_BindShaderResource(uint32_t stage, uint32_t slot, GpuTexture* texture) {
  gpu::Context* c = Ctx();
  // The stage number goes straight to the context, so values past compute are dropped here.
  if (!c || stage > kGpuStageCompute) return;
  // A null texture clears the slot: the context still receives an array of one entry, and that
  // entry is null.
  gpu::View* v = texture ? texture->shaderView : nullptr;
  c->SetShaderResources(stage, slot, 1, &v);
}
void Render_BindConstantBuffer(uint32_t stage, uint32_t slot, GpuConstantBuffer* buffer) {
  gpu::Context* c = Ctx();
  if (!c || stage > kGpuStageCompute) return;
  // As with textures, a null buffer empties the slot instead of leaving the old binding in place.
  gpu::Resource* b = buffer ? buffer->buffer : nullptr;
  c->SetConstantBuffers(stage, slot, 1, &b);
}
void Render_BindSampler(uint32_t stage, uint32_t slot, GpuSamplerState* sampler) {
  gpu::Context* c = Ctx();
  if (!c || stage > kGpuStageCompute) return;
  gpu::State* s = sampler ? sampler->state : nullptr;
  c->SetSamplers(stage, slot, 1, &s);
}
void Render_BindVertexBuffer(GpuBuffer* buffer, uint32_t stride, uint32_t offset, uint32_t slot) {
  gpu::Context* c = Ctx();
  if (!c) return;
  // A null buffer unbinds the slot; stride and offset are still passed because the context reads
  // one of each per buffer.
  gpu::Resource* b = buffer ? buffer->buffer : nullptr;
  c->SetVertexBuffers(slot, 1, &b, &stride, &offset);
}
void Render_SetTopology(uint32_t topology) {
  if (gpu::Context* c = Ctx()) c->SetTopology(GpuTopology_ToDevice(topology));
}

// Replaces the contents of a buffer made by GpuConstantBuffer_Create. It returns 0 on success and
// otherwise a negative code, in which case nothing was written.
int32_t GpuConstantBuffer_Update(GpuConstantBuffer* buffer, uint32_t bytes, const void* source) {
  gpu::Context* c = Ctx();
  if (!c || !buffer || !buffer->buffer) return gpu::kErrInvalidCall;
  gpu::Mapped m{};
  const int32_t hr = c->Map(buffer->buffer, 0, gpu::kMapWriteDiscard, &m);
  if (hr < 0) return hr;
  const uint32_t size = buffer->buffer->Buffer().byteWidth;
  // The copy is cut to the buffer's size, so 48 bytes sent to a 32-byte buffer write 32. A shorter
  // copy leaves the rest undefined, because discard gave up the old contents; pass the whole
  // structure each time.
  std::memcpy(m.data, source, bytes < size ? bytes : size);
  c->Unmap(buffer->buffer, 0);
  return 0;
}

// Returns an empty GpuMapped on failure, so callers must test the data pointer before writing. A
// successful map needs a GpuBuffer_Unmap before the device uses the buffer. The mode has to suit
// the usage and CPU access the buffer was created with.
GpuMapped GpuBuffer_Map(GpuBuffer* buffer, uint32_t mode) {
  gpu::Context* c = Ctx();
  if (!c || !buffer || !buffer->buffer) return GpuMapped{};
  gpu::Mapped m{};
  if (c->Map(buffer->buffer, 0, GpuMapMode_ToDevice(mode), &m) < 0) return GpuMapped{};
  return GpuMapped{m.data, m.rowPitch, m.depthPitch};
}
void GpuBuffer_Unmap(GpuBuffer* buffer) {
  gpu::Context* c = Ctx();
  if (c && buffer && buffer->buffer) c->Unmap(buffer->buffer, 0);
}

// Empties the shader-resource slots of the three stages and returns the fixed states to the device
// defaults. A texture still bound for reading conflicts with binding it as a target, which
// clearing the slots avoids. Constant buffers, samplers and vertex buffers stay bound.
void Render_ClearBindings() {
  gpu::Context* c = Ctx();
  if (!c) return;
  gpu::View* none[128] = {};
  // 128 is the number of shader-resource slots the device has per stage.
  for (uint32_t s = 0; s < 3; ++s) c->SetShaderResources(s, 0, 128, none);
  c->SetRasterizerState(nullptr);
  // The mask with all bits set leaves every sample enabled.
  c->SetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
  c->SetDepthStencilState(nullptr, 0);
}

uint64_t GpuTexture_MemorySize(const GpuTexture* texture) {
  if (!texture || !texture->shaderView) return 0;
  // Goes through the view rather than the resource member, so textures from the DDS loader are
  // measured too. A texture without a shader view counts as 0.
  const gpu::Resource* r = texture->shaderView->GetResource();
  if (r->IsBuffer()) return 0;
  const gpu::TextureDesc& t = r->Texture();
  uint64_t sum = 0;
  for (uint32_t m = 0; m < t.mipLevels; ++m) {
    // A side halves per level but never falls below 1, as the device does it. An 8 x 8 BC1 texture
    // with two levels adds 32 and 8 bytes.
    const uint32_t w = t.width >> m ? t.width >> m : 1;
    const uint32_t h = r->Dimension() == 1 ? 1 : (t.height >> m ? t.height >> m : 1);
    sum += Dxgi_SurfaceSize(w, h, t.format);
  }
  // Multiplies the finished sum by the full depth, which is exact for the single level
  // GpuTexture_Create3D makes.
  if (r->Dimension() == 3) sum *= t.depth;
  return sum;
}
