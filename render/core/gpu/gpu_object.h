// The reference-counted wrappers of every device object the renderer makes,
// their creation functions, the stage-indexed binds, buffer mapping and the
// DDS texture loader. Creation uses only the device and may run on any
// thread; binds, maps and uploads use the immediate context and run on the
// main thread or under the render mutex.
//
//   GpuTexture* t = GpuTexture_Create2D(kGpuFormatRGBA8, kGpuBindShaderResource, 64, 64, 0, 0, nullptr);
//   Render_BindShaderResource(kGpuStagePixel, 0, t);
//   GpuObject_Release(t);
//
// Release rule: a count of 0 is left alone; a count that falls from 1 to 0
// deletes the wrapper. Counts change atomically, since loader and streaming
// threads take and drop references too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/core/gpu/gpu_formats.h"

namespace gpu {
class Resource;
class View;
class State;
class Shader;
class InputLayout;
class SwapChain;
}  // namespace gpu

enum GpuObjectKind : uint8_t {
  kGpuTexture = 0,
  kGpuRenderTarget = 1,
  kGpuDepthTarget = 2,
  kGpuConstantBuffer = 3,
  kGpuPixelShader = 4,
  kGpuVertexShader = 5,
  kGpuComputeShader = 6,
  kGpuVertexBuffer = 7,
  kGpuIndexBuffer = 8,
  kGpuInputLayout = 9,
  kGpuDepthStencilState = 10,
  kGpuRasterizerState = 11,
  kGpuSamplerState = 12,
  kGpuBlendState = 13,
  kGpuStructuredBuffer = 14,
};

class GpuObject {
 public:
  explicit GpuObject(uint8_t k) : kind(k) {}
  // Does nothing except in GpuDepthTarget, which keeps the name.
  virtual void SetName(const char* /*name*/) {}
  virtual ~GpuObject() = default;
  // From the aligned heap (16 bytes).
  static void* operator new(size_t size);
  static void operator delete(void* block);

  uint32_t refCount = 1;
  uint8_t kind;
};
void GpuObject_AddRef(GpuObject* object);
// The release rule above; null is ignored.
void GpuObject_Release(GpuObject* object);
// Releases and forgets a module's pointer.
template <class T>
void GpuObject_Drop(T*& object) {
  GpuObject_Release(object);
  object = nullptr;
}

class GpuTexture : public GpuObject {
 public:
  GpuTexture() : GpuObject(kGpuTexture) {}
  ~GpuTexture() override;
  int32_t format = kGpuFormatNone;
  uint8_t dimension = 3;  // 0 one-dimensional, 1 two-dimensional, 2 volume, 3 not set
  uint32_t width = 0, height = 0, depth = 0;
  uint8_t flags0 = 0;
  uint8_t followsRenderScale = 0;
  gpu::Resource* resource = nullptr;
  gpu::View* shaderView = nullptr;
  gpu::View* unorderedView = nullptr;
};

class GpuRenderTarget : public GpuObject {
 public:
  GpuRenderTarget() : GpuObject(kGpuRenderTarget) {}
  ~GpuRenderTarget() override;
  GpuTexture* texture = nullptr;  // not owned
  gpu::View* view = nullptr;
};

class GpuDepthTarget : public GpuObject {
 public:
  GpuDepthTarget() : GpuObject(kGpuDepthTarget) {}
  ~GpuDepthTarget() override;
  void SetName(const char* name) override;
  GpuTexture* texture = nullptr;  // not owned
  int32_t unusedValue = 0;
  void* unusedPointer = nullptr;
  gpu::View* depthView = nullptr;
  gpu::View* readOnlyView = nullptr;
  char* name = nullptr;
};

class GpuConstantBuffer : public GpuObject {
 public:
  GpuConstantBuffer() : GpuObject(kGpuConstantBuffer) {}
  ~GpuConstantBuffer() override;
  int32_t byteSize = 0;
  gpu::Resource* buffer = nullptr;
};

class GpuShaderCode : public GpuObject {
 public:
  explicit GpuShaderCode(uint8_t k) : GpuObject(k) {}
  ~GpuShaderCode() override;
  char* name = nullptr;
  const void* code = nullptr;  // points into the program's blobs, never copied
  uint32_t codeSize = 0;
};
class GpuShader : public GpuShaderCode {
 public:
  explicit GpuShader(uint8_t k) : GpuShaderCode(k) {}
  ~GpuShader() override;
  gpu::Shader* shader = nullptr;
};

class GpuBuffer : public GpuObject {
 public:
  explicit GpuBuffer(uint8_t k) : GpuObject(k) {}
  ~GpuBuffer() override;
  gpu::Resource* buffer = nullptr;       // vertex and index buffers
  gpu::InputLayout* layout = nullptr;    // input layouts
};
using GpuInputLayout = GpuBuffer;

// ---- state descriptions -------------------------------------------------------
struct GpuRasterizerDesc {
  uint32_t solid = 1;
  uint32_t cullMode = 3;  // 0 none, 2 front, other back
  uint8_t frontCounterClockwise = 0;
  int32_t depthBias = 0;
  float depthBiasClamp = 0.0f;
  float slopeScaledDepthBias = 0.0f;
  uint8_t depthClip = 1, scissor = 0, multisample = 0, antialiasedLines = 0;
};
struct GpuStencilFaceDesc {
  uint32_t failOp = 1, depthFailOp = 1, passOp = 1, comparison = 8;
};
struct GpuDepthStencilDesc {
  uint32_t depthTest = 1;
  uint32_t depthWrite = 1;
  uint32_t depthComparison = 2;
  uint8_t stencilEnable = 0, stencilReadMask = 255, stencilWriteMask = 255;
  GpuStencilFaceDesc front, back;
};
struct GpuSamplerDesc {
  uint32_t filter = 7;
  uint32_t addressU = 2, addressV = 2, addressW = 2;
  float mipLodBias = 0.0f;
  uint32_t maxAnisotropy = 1;
  uint32_t comparison = 1;
  float border[4] = {1, 1, 1, 1};
  float minLod = -3.402823466e+38f, maxLod = 3.402823466e+38f;
};
struct GpuBlendTargetDesc {
  uint8_t enable = 0;
  uint32_t src = 2, dest = 1, op = 1, srcAlpha = 2, destAlpha = 1, opAlpha = 1;
  uint8_t writeMask = 15;
};
struct GpuBlendDesc {
  uint8_t alphaToCoverage = 0, independentBlend = 0;
  GpuBlendTargetDesc targets[8];
};
struct GpuInputElement {
  const char* semanticName;
  uint32_t semanticIndex;
  int32_t format;
  uint32_t inputSlot;
  uint32_t byteOffset;  // 4294967295: right after the previous element
  uint32_t perInstance;
  uint32_t stepRate;
};
struct GpuInputElementList {
  const GpuInputElement* elements;
  uint32_t count;
};

void GpuRasterizerDesc_Init(GpuRasterizerDesc* desc);

class GpuDepthStencilState : public GpuObject {
 public:
  GpuDepthStencilState() : GpuObject(kGpuDepthStencilState) {}
  ~GpuDepthStencilState() override;
  GpuDepthStencilDesc desc;
  gpu::State* state = nullptr;
};
class GpuRasterizerState : public GpuObject {
 public:
  GpuRasterizerState() : GpuObject(kGpuRasterizerState) {}
  ~GpuRasterizerState() override;
  GpuRasterizerDesc desc;
  gpu::State* state = nullptr;
};
class GpuSamplerState : public GpuObject {
 public:
  GpuSamplerState() : GpuObject(kGpuSamplerState) {}
  ~GpuSamplerState() override;
  GpuSamplerDesc desc;
  gpu::State* state = nullptr;
};
class GpuBlendState : public GpuObject {
 public:
  GpuBlendState() : GpuObject(kGpuBlendState) {}
  ~GpuBlendState() override;
  GpuBlendDesc desc;
  gpu::State* state = nullptr;
};

class GpuStructuredBuffer : public GpuObject {
 public:
  GpuStructuredBuffer() : GpuObject(kGpuStructuredBuffer) {}
  ~GpuStructuredBuffer() override;
  gpu::Resource* buffer = nullptr;
  gpu::View* shaderView = nullptr;
};

// ---- creation -----------------------------------------------------------------
GpuTexture* GpuTexture_Create2D(int32_t format, uint32_t bindBits, uint32_t width, uint32_t height, uint32_t usage,
                                uint32_t cpuAccess, const void* initialPixels);
GpuTexture* GpuTexture_Create1D();
GpuTexture* GpuTexture_Create3D(uint32_t width, uint32_t height, uint32_t depth, const void* initialTexels);
// format 0: the texture's own.
GpuTexture* GpuTexture_CreateView(GpuTexture* texture, uint32_t dxgiFormat);
// A DDS file image of `bytes` bytes; maxSize 0 means no limit. Null on any
// failure (a console message names what was wrong with the image).
GpuTexture* GpuTexture_CreateFromDds(const void* image, uint64_t bytes, bool makeSrgb, uint32_t maxSize);
// format 22: the texture's own.
GpuRenderTarget* GpuRenderTarget_Create(GpuTexture* texture, int32_t format);
GpuRenderTarget* GpuRenderTarget_CreateFromSwapChain(gpu::SwapChain* swapChain, int32_t format);
GpuDepthTarget* GpuDepthTarget_Create(uint32_t depthType, bool withReadOnly, uint32_t ignored, uint32_t width,
                                      uint32_t height);
GpuDepthTarget* GpuDepthTarget_CreateReadOnly(GpuDepthTarget* source);
GpuConstantBuffer* GpuConstantBuffer_Create(uint32_t byteSize);
// Returned even when the device refuses the buffer (buffer then null).
GpuBuffer* GpuBuffer_CreateVertex(uint32_t byteSize, const void* initial, uint32_t usage, uint32_t cpuAccess);
GpuBuffer* GpuBuffer_CreateIndex(uint32_t byteSize, const void* initial, uint32_t usage, uint32_t cpuAccess);
GpuStructuredBuffer* GpuStructuredBuffer_CreateFloat4();
GpuStructuredBuffer* GpuStructuredBuffer_CreateStructured();
GpuShader* GpuShader_CreateVertex(const void* code, uint32_t size);
GpuShader* GpuShader_CreatePixel(const void* code, uint32_t size);
GpuShader* GpuShader_CreateCompute(const void* code, uint32_t size);
GpuInputLayout* GpuInputLayout_Create(const GpuInputElementList& elements, GpuShader* vertexShader, uint32_t ignored);
GpuRasterizerState* GpuRasterizerState_Create(const GpuRasterizerDesc& desc);
GpuDepthStencilState* GpuDepthStencilState_Create(const GpuDepthStencilDesc& desc);
GpuSamplerState* GpuSamplerState_Create(const GpuSamplerDesc& desc);
GpuBlendState* GpuBlendState_Create(const GpuBlendDesc& desc);

// ---- use ----------------------------------------------------------------------
void Render_BindShaderResource(uint32_t stage, uint32_t slot, GpuTexture* texture);
void Render_BindConstantBuffer(uint32_t stage, uint32_t slot, GpuConstantBuffer* buffer);
void Render_BindSampler(uint32_t stage, uint32_t slot, GpuSamplerState* sampler);
void Render_BindVertexBuffer(GpuBuffer* buffer, uint32_t stride, uint32_t offset, uint32_t slot);
void Render_SetTopology(uint32_t topology);
// 0 on success, else the mapping's failure code (nothing copied).
int32_t GpuConstantBuffer_Update(GpuConstantBuffer* buffer, uint32_t bytes, const void* source);
struct GpuMapped {
  void* data;
  uint32_t rowPitch;
  uint32_t depthPitch;
};
// Subresource 0; all zero when mapping fails. The caller unmaps.
GpuMapped GpuBuffer_Map(GpuBuffer* buffer, uint32_t mode);
void GpuBuffer_Unmap(GpuBuffer* buffer);
void Render_ClearBindings();
uint64_t GpuTexture_MemorySize(const GpuTexture* texture);
