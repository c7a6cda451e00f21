// Render device stand-in: a device whose resources hold real memory, whose
// immediate context keeps the bound pipeline and records each frame's binds,
// clears and draws, a swap chain over the headless window, and the adapter
// and output that report the monitor's display modes. No display is needed.
//
// Numbers are the ones the renderer computes with: result codes, pixel
// formats, usages, bind and access flags, feature levels. Objects are counted
// references (AddRef / Release, 1 after creation); every live object is
// listed by kind and name when the device is released.
//
//   gpu::Device* dev = nullptr; gpu::Context* ctx = nullptr; int32_t level = 0;
//   const int32_t levels[] = {gpu::kLevel11_0};
//   if (gpu::CreateDevice(levels, 1, &dev, &level, &ctx) >= 0) { ... }
//   ctx->Release(); dev->Release();   // prints the live-object report
//
// Tests steer the stand-in through the Test* calls at the end: the feature
// level, failing or deviceless creation, Present's results, full-screen
// failures, queries that stay busy, adapter memory and the mode list.
#pragma once
#include <cstdint>

namespace gpu {

// ---- result codes ----------------------------------------------------------------
constexpr int32_t kOk = 0;
constexpr int32_t kFalse = 1;  // a query whose answer is not ready
constexpr int32_t kErrFail = int32_t(0x80004005u);
constexpr int32_t kErrInvalidArg = int32_t(0x80070057u);
constexpr int32_t kErrOutOfMemory = int32_t(0x8007000Eu);
constexpr int32_t kErrInvalidCall = int32_t(0x887A0001u);
constexpr int32_t kErrNotFound = int32_t(0x887A0002u);
constexpr int32_t kErrDeviceRemoved = int32_t(0x887A0005u);
constexpr int32_t kErrDeviceHung = int32_t(0x887A0006u);
constexpr int32_t kErrDeviceReset = int32_t(0x887A0007u);
constexpr int32_t kErrDriverDeviceRemoved = int32_t(0x88760870u);

// The largest width and height of a 1D or 2D texture (and so of a back
// buffer); a 3D texture's sides stop at 2048.
constexpr uint32_t kMaxTextureSize2D = 16384;

// ---- feature levels --------------------------------------------------------------
constexpr int32_t kLevel10_0 = 0xa000;
constexpr int32_t kLevel10_1 = 0xa100;
constexpr int32_t kLevel11_0 = 0xb000;

// ---- pixel formats (the numbers the renderer's tables use) -----------------------
enum Format : uint32_t {
  kFmtUnknown = 0,
  kFmtR32G32B32A32Float = 2,
  kFmtR32G32B32Float = 6,
  kFmtR16G16B16A16Float = 10,
  kFmtR16G16B16A16Unorm = 11,
  kFmtR16G16B16A16Snorm = 13,
  kFmtR32G32Float = 16,
  kFmtR32G8X24Typeless = 19,
  kFmtD32FloatS8X24Uint = 20,
  kFmtR32FloatX8X24Typeless = 21,
  kFmtR10G10B10A2Unorm = 24,
  kFmtR11G11B10Float = 26,
  kFmtR8G8B8A8Typeless = 27,
  kFmtR8G8B8A8Unorm = 28,
  kFmtR8G8B8A8UnormSrgb = 29,
  kFmtR8G8B8A8Uint = 30,
  kFmtR8G8B8A8Snorm = 31,
  kFmtR8G8B8A8Sint = 32,
  kFmtR16G16Float = 34,
  kFmtR16G16Unorm = 35,
  kFmtR32Typeless = 39,
  kFmtD32Float = 40,
  kFmtR32Float = 41,
  kFmtR32Uint = 42,
  kFmtR8G8Unorm = 49,
  kFmtR16Typeless = 53,
  kFmtR16Float = 54,
  kFmtD16Unorm = 55,
  kFmtR16Unorm = 56,
  kFmtR8Unorm = 61,
  kFmtA8Unorm = 65,
  kFmtR1Unorm = 66,
  kFmtR8G8B8G8Unorm = 68,
  kFmtG8R8G8B8Unorm = 69,
  kFmtBC1Typeless = 70,
  kFmtBC1Unorm = 71,
  kFmtBC1UnormSrgb = 72,
  kFmtBC2Typeless = 73,
  kFmtBC2Unorm = 74,
  kFmtBC2UnormSrgb = 75,
  kFmtBC3Typeless = 76,
  kFmtBC3Unorm = 77,
  kFmtBC3UnormSrgb = 78,
  kFmtBC4Unorm = 80,
  kFmtBC5Unorm = 83,
  kFmtB5G6R5Unorm = 85,
  kFmtB5G5R5A1Unorm = 86,
  kFmtB8G8R8A8Unorm = 87,
  kFmtB8G8R8A8Typeless = 90,
  kFmtB8G8R8A8UnormSrgb = 91,
  kFmtBC7Typeless = 97,
  kFmtBC7Unorm = 98,
  kFmtBC7UnormSrgb = 99,
};
// Bytes of one element (a pixel, or a 4 x 4 block when *blockDim is 4); 0
// for a format the stand-in cannot hold. The one-bit format reports 1 byte
// per 8 pixels through *blockDim = 8 along x only.
uint32_t Format_ElementBytes(uint32_t format, uint32_t* blockDim);
// Bytes of one row of `width` pixels and the number of such rows in
// `height` pixel rows (block rows for compressed formats).
uint32_t Format_RowBytes(uint32_t format, uint32_t width);
uint32_t Format_RowCount(uint32_t format, uint32_t height);

// ---- usages, bind and access flags -------------------------------------------------
constexpr uint32_t kUsageDefault = 0, kUsageImmutable = 1, kUsageDynamic = 2, kUsageStaging = 3;
constexpr uint32_t kBindVertexBuffer = 0x1, kBindIndexBuffer = 0x2, kBindConstantBuffer = 0x4,
                   kBindShaderResource = 0x8, kBindRenderTarget = 0x20, kBindDepthStencil = 0x40,
                   kBindUnorderedAccess = 0x80;
constexpr uint32_t kCpuWrite = 0x10000, kCpuRead = 0x20000;
constexpr uint32_t kMiscTextureCube = 0x4, kMiscBufferStructured = 0x40;
constexpr uint32_t kMapRead = 1, kMapWrite = 2, kMapReadWrite = 3, kMapWriteDiscard = 4, kMapWriteNoOverwrite = 5;
// Memory handed out by a discarding map is filled with this byte; a vertex
// or index buffer's only while the rasteriser is on (the frames whose draws
// read them), otherwise it keeps the bytes last written.
constexpr uint8_t kDiscardPoison = 0xCD;

// ---- object kinds (the live-object report names them) ------------------------------
enum Kind : uint8_t {
  kKindDevice,
  kKindContext,
  kKindAdapter,
  kKindFactory,
  kKindOutput,
  kKindSwapChain,
  kKindBuffer,
  kKindTexture1D,
  kKindTexture2D,
  kKindTexture3D,
  kKindShaderView,
  kKindTargetView,
  kKindDepthView,
  kKindUnorderedView,
  kKindRasterizerState,
  kKindDepthStencilState,
  kKindBlendState,
  kKindSamplerState,
  kKindVertexShader,
  kKindPixelShader,
  kKindComputeShader,
  kKindInputLayout,
  kKindQuery,
  kKindCount,
};
const char* Kind_Name(uint32_t kind);

class Object {
 public:
  uint32_t AddRef();
  // Drops one reference; the object is destroyed when the count reaches 0.
  uint32_t Release();
  uint32_t RefCount() const;
  Kind ObjectKind() const { return kind_; }
  void SetName(const char* name);
  const char* Name() const { return name_; }

 protected:
  explicit Object(Kind kind);
  virtual ~Object();

 private:
  friend struct Registry;
  Kind kind_;
  uint32_t refs_;
  char name_[64];
  Object* prev_;
  Object* next_;
};

// ---- resources -------------------------------------------------------------------
struct RasterClears;
struct SubresourceData {
  const void* data;
  uint32_t rowPitch;
  uint32_t slicePitch;
};
struct BufferDesc {
  uint32_t byteWidth;
  uint32_t usage;
  uint32_t bindFlags;
  uint32_t cpuAccess;
  uint32_t miscFlags;
  uint32_t structureStride;
};
// One description for one-, two- and three-dimensional textures (depth 1
// outside volumes, height 1 for one-dimensional ones).
struct TextureDesc {
  uint32_t width, height, depth;
  uint32_t mipLevels;  // 0: the full chain
  uint32_t arraySize;
  uint32_t format;
  uint32_t sampleCount, sampleQuality;
  uint32_t usage, bindFlags, cpuAccess, miscFlags;
};
struct Box {
  uint32_t left, top, front, right, bottom, back;
};
struct Mapped {
  void* data;
  uint32_t rowPitch;
  uint32_t depthPitch;
};

class Resource : public Object {
 public:
  bool IsBuffer() const { return dimension_ == 0; }
  // 0 buffer, 1, 2, 3 texture dimensions.
  uint32_t Dimension() const { return dimension_; }
  const BufferDesc& Buffer() const { return buffer_; }
  const TextureDesc& Texture() const { return texture_; }
  uint32_t SubresourceCount() const;
  // Width, height, depth of a mip level; row pitch and size of a subresource.
  void LevelSize(uint32_t mip, uint32_t* w, uint32_t* h, uint32_t* d) const;
  uint32_t SubresourceRowPitch(uint32_t sub) const;
  uint64_t SubresourceBytes(uint32_t sub) const;
  // The memory of a subresource (tests read what uploads wrote), with the
  // rasteriser's pending clears written out first.
  uint8_t* SubresourceMemory(uint32_t sub);
  uint64_t MemoryBytes() const { return bytes_; }
  // With a device backend (SetDeviceBackend): how often the memory was
  // handed out for writing (a backend copy older than this is stale), and
  // whether the backend holds newer pixels than the memory.
  uint64_t Changes() const { return changes_; }
  bool BackendNewer() const { return backendNewer_; }
  void SetBackendNewer(bool newer) { backendNewer_ = newer; }
  void* BackendData() const { return backendData_; }
  void SetBackendData(void* data) { backendData_ = data; }
  // The memory of a subresource for a backend's upload: pending clears
  // written out, not counted as a change.
  const uint8_t* MemoryForUpload(uint32_t sub);
  // The backend's newer pixels into the memory (nothing when it has none).
  void FetchFromBackend();
  void MarkChanged() { ++changes_; }

 private:
  friend class Device;
  friend class Context;
  friend class SwapChain;
  friend struct Raster;
  friend struct BackendAccess;
  friend void CommitTexture(Resource* r);
  Resource(Kind kind, uint32_t dimension);
  ~Resource() override;
  uint32_t dimension_;
  BufferDesc buffer_{};
  TextureDesc texture_{};
  uint8_t* memory_ = nullptr;
  uint64_t mappedBytes_ = 0;  // memory_ is a mapping of this many bytes (0: from the heap)
  uint64_t bytes_ = 0;
  uint64_t* offsets_ = nullptr;  // one per subresource
  uint32_t mappedMask_ = 0;      // bit 0: some subresource is mapped
  // The rasteriser's clear of one subresource that waits, tile by tile, for
  // the first write or read of its pixels (null: none).
  RasterClears* clears_ = nullptr;
  uint64_t changes_ = 1;
  bool backendNewer_ = false;
  void* backendData_ = nullptr;
};

// View dimensions.
constexpr uint32_t kViewBuffer = 1, kViewTexture1D = 2, kViewTexture2D = 4, kViewTexture2DArray = 5,
                   kViewTexture3D = 8, kViewTextureCube = 9, kViewBufferEx = 11;
constexpr uint32_t kViewReadOnlyDepth = 0x1;
struct ViewDesc {
  uint32_t format;     // 0: the resource's own
  uint32_t dimension;  // 0: from the resource
  uint32_t mostDetailedMip;
  uint32_t mipLevels;  // 0xFFFFFFFF: all from the first
  uint32_t firstSlice, sliceCount;
  uint32_t firstElement, elementCount;
  uint32_t flags;
};

class View : public Object {
 public:
  Resource* GetResource() const { return resource_; }  // no reference added
  const ViewDesc& Desc() const { return desc_; }

 private:
  friend class Device;
  friend struct ViewMaker;
  View(Kind kind, Resource* resource, const ViewDesc& desc);
  ~View() override;
  Resource* resource_;
  ViewDesc desc_;
};

// ---- fixed-function states (numbers as the renderer's tables produce them) -------
struct RasterizerDesc {
  uint32_t fillMode;  // 2 wireframe, 3 solid
  uint32_t cullMode;  // 1 none, 2 front, 3 back
  int32_t frontCounterClockwise;
  int32_t depthBias;
  float depthBiasClamp;
  float slopeScaledDepthBias;
  int32_t depthClip, scissor, multisample, antialiasedLines;
};
struct StencilFaceDesc {
  uint32_t failOp, depthFailOp, passOp, func;
};
struct DepthStencilDesc {
  int32_t depthEnable;
  uint32_t depthWriteMask;  // 0 zero, 1 all
  uint32_t depthFunc;       // 1 never .. 8 always
  int32_t stencilEnable;
  uint8_t stencilReadMask, stencilWriteMask;
  StencilFaceDesc front, back;
};
struct BlendTargetDesc {
  int32_t enable;
  uint32_t src, dest, op, srcAlpha, destAlpha, opAlpha;
  uint8_t writeMask;
};
struct BlendDesc {
  int32_t alphaToCoverage, independentBlend;
  BlendTargetDesc targets[8];
};
struct SamplerDesc {
  uint32_t filter;
  uint32_t addressU, addressV, addressW;  // 1 wrap .. 5 mirror once
  float mipLodBias;
  uint32_t maxAnisotropy;
  uint32_t comparison;
  float border[4];
  float minLod, maxLod;
};

class State : public Object {
 public:
  const RasterizerDesc& Rasterizer() const { return u_.rasterizer; }
  const DepthStencilDesc& DepthStencil() const { return u_.depth; }
  const BlendDesc& Blend() const { return u_.blend; }
  const SamplerDesc& Sampler() const { return u_.sampler; }

 private:
  friend class Device;
  explicit State(Kind kind) : Object(kind) {}
  union {
    RasterizerDesc rasterizer;
    DepthStencilDesc depth;
    BlendDesc blend;
    SamplerDesc sampler;
  } u_{};
};

// Shaders are the compiled blobs the program carries, known by a hash of
// their bytes. A blob that opens with "OVSH" names in its fifth byte the
// program the software rasteriser (gpu_raster.h) runs for it.
class Shader : public Object {
 public:
  uint64_t Hash() const { return hash_; }
  uint32_t Size() const { return size_; }
  // The program number, or 0xFFFFFFFF for a blob without the tag.
  uint32_t Program() const { return program_; }

 private:
  friend class Device;
  friend struct BackendAccess;
  Shader(Kind kind, uint64_t hash, uint32_t size) : Object(kind), hash_(hash), size_(size) {}
  uint64_t hash_;
  uint32_t size_;
  uint32_t program_ = 0xFFFFFFFFu;
};

struct InputElementDesc {
  const char* semanticName;
  uint32_t semanticIndex;
  uint32_t format;
  uint32_t inputSlot;
  uint32_t byteOffset;  // 0xFFFFFFFF: right after the previous element
  uint32_t perInstance;
  uint32_t stepRate;
};
class InputLayout : public Object {
 public:
  uint32_t ElementCount() const { return count_; }
  uint32_t Stride(uint32_t slot) const { return slot < 16 ? strides_[slot] : 0; }
  // Slots whose elements step per instance, and their step rate (0: every
  // instance reads the first record).
  bool PerInstance(uint32_t slot) const { return slot < 16 && perInstance_[slot]; }
  uint32_t StepRate(uint32_t slot) const { return slot < 16 ? stepRates_[slot] : 0; }

 private:
  friend class Device;
  friend struct BackendAccess;
  InputLayout() : Object(kKindInputLayout) {}
  uint32_t count_ = 0;
  uint32_t strides_[16] = {};
  bool perInstance_[16] = {};
  uint32_t stepRates_[16] = {};
};

constexpr uint32_t kQueryEvent = 0;
class Query : public Object {
 private:
  friend class Device;
  friend class Context;
  Query() : Object(kKindQuery) {}
  bool issued_ = false;
  uint32_t busyLeft_ = 0;
};

// ---- the immediate context -------------------------------------------------------
class Device;
class Context;
int32_t CreateDevice(const int32_t* levels, uint32_t levelCount, Device** device, int32_t* level,
                     Context** context);
enum Stage : uint32_t { kStagePixel = 0, kStageVertex = 1, kStageCompute = 2, kStageCount = 3 };
constexpr uint32_t kShaderViewSlots = 128, kConstantSlots = 14, kSamplerSlots = 16, kTargetSlots = 8,
                   kVertexSlots = 16, kUnorderedSlots = 8;
constexpr uint32_t kTopologyPointList = 1, kTopologyLineList = 2, kTopologyTriangleList = 4,
                   kTopologyTriangleStrip = 5;

struct Viewport {
  float x, y, width, height, minDepth, maxDepth;
};
struct ScissorRect {
  int32_t left, top, right, bottom;
};

// One recorded operation of a frame.
enum RecordOp : uint8_t { kRecBind, kRecClear, kRecDraw, kRecDispatch };
struct DrawRecord {
  RecordOp op;
  uint8_t stage;        // binds
  uint16_t slot;        // binds
  uint32_t count;       // draws: vertex or index count; clears: the colour as 0xAARRGGBB
  uint32_t start;       // draws: first vertex or index
  uint64_t shaders[3];  // pixel, vertex, compute hashes at the draw
  uint32_t targetCount;
  uint32_t topology;
  // The first pixel and vertex constant buffers' bytes at the draw (up to
  // 256 each).
  uint32_t constantBytes[2];
  uint8_t constants[2][256];
  // Draws: the first target, the blend state and pixel-shader view 0 bound
  // at the draw (compared only; they may be gone since).
  const View* target0;
  const State* blend;
  const View* pixelView0;
  // Draws: the depth-stencil state and stencil reference; dispatches: the
  // thread-group counts and unordered-access view 0.
  const State* depthState;
  uint32_t stencilRef;
  uint32_t groups[3];
  const View* unorderedView0;
  // Draws: the instance count (1 for draws that are not instanced) and the
  // byte offset of the first per-instance vertex slot.
  uint32_t instances;
  uint32_t instanceOffset;
};

class Context : public Object {
 public:
  void SetShaderResources(uint32_t stage, uint32_t slot, uint32_t count, View* const* views);
  // Takes every shader view of the resource off the slots (before the
  // resource is drawn into).
  void UnbindViewsOf(Resource* resource);
  void SetConstantBuffers(uint32_t stage, uint32_t slot, uint32_t count, Resource* const* buffers);
  void SetSamplers(uint32_t stage, uint32_t slot, uint32_t count, State* const* samplers);
  void SetShader(uint32_t stage, Shader* shader);
  void SetVertexBuffers(uint32_t slot, uint32_t count, Resource* const* buffers, const uint32_t* strides,
                        const uint32_t* offsets);
  void SetIndexBuffer(Resource* buffer, uint32_t format, uint32_t offset);
  void SetInputLayout(InputLayout* layout);
  void SetTopology(uint32_t topology);
  void SetRasterizerState(State* state);
  void SetBlendState(State* state, const float* factor, uint32_t sampleMask);
  void SetDepthStencilState(State* state, uint32_t stencilRef);
  void SetViewports(uint32_t count, const Viewport* viewports);
  void SetScissorRects(uint32_t count, const ScissorRect* rects);
  // Binding a target unbinds shader views of the same resource (a hazard
  // the validation reports); a read-only depth view leaves the shader views
  // of its texture bound.
  void SetRenderTargets(uint32_t count, View* const* targets, View* depth);
  void ClearRenderTarget(View* target, const float colour[4]);
  void ClearDepthStencil(View* depth, uint32_t flags, float depthValue, uint8_t stencil);
  // A draw from a vertex buffer that is still mapped is reported (other
  // draws may run while a buffer is mapped).
  void Draw(uint32_t vertexCount, uint32_t start);
  // Compute: unordered-access views of the compute stage and a dispatch of
  // the bound compute program (recorded, not run).
  void SetUnorderedViews(uint32_t slot, uint32_t count, View* const* views);
  void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ);
  void DrawIndexed(uint32_t indexCount, uint32_t start, int32_t baseVertex);
  // The per-instance slots of the layout must hold the instances read from
  // their offsets (by their step rates); recorded with the instance count.
  void DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t start, int32_t baseVertex,
                            uint32_t startInstance);
  // The byte offset bound at a vertex slot (tests).
  uint32_t BoundVertexOffset(uint32_t slot) const { return slot < kVertexSlots ? offsets_[slot] : 0; }
  // While the software rasteriser runs an instanced draw (one pass per
  // instance): the instance's number in the draw (from 0) and the bytes of
  // its record in a per-instance vertex slot, by the slot's step rate from
  // the draw's first instance (null for other slots and past the buffer).
  uint32_t RasterInstance() const { return rasterInstance_; }
  const uint8_t* InstanceRecord(uint32_t slot) const;
  int32_t Map(Resource* resource, uint32_t sub, uint32_t mode, Mapped* out);
  void Unmap(Resource* resource, uint32_t sub);
  void UpdateSubresource(Resource* resource, uint32_t sub, const Box* box, const void* data, uint32_t rowPitch,
                         uint32_t depthPitch);
  void CopyResource(Resource* dest, Resource* source);
  void CopySubresourceRegion(Resource* dest, uint32_t destSub, uint32_t x, uint32_t y, uint32_t z, Resource* source,
                             uint32_t sourceSub, const Box* box);
  void End(Query* query);
  // kOk with *done = 1 when the query's work is done, kFalse while it is not.
  int32_t GetData(Query* query, uint32_t* done);
  // Unbinds everything and resets the states.
  void ClearState();
  void Flush();

  // What is bound (tests).
  View* BoundShaderView(uint32_t stage, uint32_t slot) const;
  Resource* BoundConstantBuffer(uint32_t stage, uint32_t slot) const;
  View* BoundTarget(uint32_t slot) const;
  View* BoundDepth() const { return depth_; }
  View* BoundUnorderedView(uint32_t slot) const { return slot < kUnorderedSlots ? unordered_[slot] : nullptr; }
  State* BoundRasterizer() const { return rasterizer_; }
  State* BoundDepthState() const { return depthState_; }
  uint32_t StencilRef() const { return stencilRef_; }
  uint32_t Topology() const { return topology_; }
  // The frame recorded so far and the last presented one.
  const DrawRecord* Records(uint32_t* count, bool lastFrame) const;
  uint32_t DrawCount() const { return draws_; }

  // Every call asserts that this answers true (the render mutex is held).
  using LockCheck = bool (*)();
  static void SetLockCheck(LockCheck check);

 private:
  friend class Device;
  friend class SwapChain;
  friend struct Raster;
  friend struct BackendAccess;
  friend int32_t CreateDevice(const int32_t*, uint32_t, Device**, int32_t*, Context**);
  Context();
  // Before the software rasteriser runs a draw or dispatch beside a
  // backend: every bound resource's newer pixels fetched; after it, the
  // targets' backend copies marked stale.
  void FetchBound();
  void TouchTargets();
  bool BackendDraw(bool indexed, uint32_t count, uint32_t start, int32_t baseVertex, uint32_t instances,
                   uint32_t startInstance);
  ~Context() override;
  void EndFrame();
  void ClearAll();
  void Record(const DrawRecord& r);
  // The frame's next record, zeroed, filled in place (null once the frame
  // holds its most).
  DrawRecord* NewRecord();
  // The checks and the record of a draw, without running it.
  void RecordDraw(uint32_t vertexCount, uint32_t start);
  void Unhazard(Resource* target);
  View* views_[kStageCount][kShaderViewSlots] = {};
  // One past the highest slot of a stage a view was bound at since the last
  // ClearAll: the slots from it on are empty, and the walks stop there.
  uint32_t viewsEnd_[kStageCount] = {};
  Resource* constants_[kStageCount][kConstantSlots] = {};
  State* samplers_[kStageCount][kSamplerSlots] = {};
  Shader* shaders_[kStageCount] = {};
  Resource* vertex_[kVertexSlots] = {};
  uint32_t strides_[kVertexSlots] = {};
  uint32_t offsets_[kVertexSlots] = {};
  Resource* index_ = nullptr;
  uint32_t indexFormat_ = 0, indexOffset_ = 0;
  InputLayout* layout_ = nullptr;
  uint32_t topology_ = 0;
  State* rasterizer_ = nullptr;
  State* blend_ = nullptr;
  State* depthState_ = nullptr;
  View* targets_[kTargetSlots] = {};
  View* depth_ = nullptr;
  View* unordered_[kUnorderedSlots] = {};
  uint32_t stencilRef_ = 0;
  Viewport viewports_[16] = {};
  uint32_t viewportCount_ = 0;
  uint32_t draws_ = 0;
  uint32_t rasterInstance_ = 0;
  uint32_t rasterStart_ = 0;
  struct Frames;
  // The software rasteriser's share: the first scissor rectangle and the
  // stencil reference (gpu_raster.cpp).
  ScissorRect scissor_{0, 0, 0, 0};
  uint32_t scissorCount_ = 0;
  Frames* frames_;
};

// ---- device ----------------------------------------------------------------------
class Adapter;
class Device : public Object {
 public:
  int32_t CreateBuffer(const BufferDesc& desc, const SubresourceData* initial, Resource** out);
  // dimension 1, 2 or 3; initial data: one record per subresource.
  int32_t CreateTexture(uint32_t dimension, const TextureDesc& desc, const SubresourceData* initial,
                        Resource** out);
  int32_t CreateShaderView(Resource* resource, const ViewDesc* desc, View** out);
  int32_t CreateTargetView(Resource* resource, const ViewDesc* desc, View** out);
  int32_t CreateDepthView(Resource* resource, const ViewDesc* desc, View** out);
  int32_t CreateUnorderedView(Resource* resource, const ViewDesc* desc, View** out);
  int32_t CreateRasterizerState(const RasterizerDesc& desc, State** out);
  int32_t CreateDepthStencilState(const DepthStencilDesc& desc, State** out);
  int32_t CreateBlendState(const BlendDesc& desc, State** out);
  int32_t CreateSamplerState(const SamplerDesc& desc, State** out);
  // stage as in Stage; a blob shorter than 4 bytes is refused.
  int32_t CreateShader(uint32_t stage, const void* code, uint32_t size, Shader** out);
  int32_t CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* code, uint32_t size,
                            InputLayout** out);
  int32_t CreateQuery(uint32_t type, Query** out);
  int32_t FeatureLevel() const { return level_; }
  // kOk, or the reason the device was removed.
  int32_t RemovedReason() const;
  // The adapter that owns the device (one reference added).
  Adapter* GetAdapter();
  Context* ImmediateContext() const { return context_; }

 private:
  friend int32_t CreateDevice(const int32_t*, uint32_t, Device**, int32_t*, Context**);
  Device();
  ~Device() override;
  int32_t level_ = 0;
  Context* context_ = nullptr;
};

// ---- adapter, output, factory and swap chain -----------------------------------
// A display mode, 28 bytes as the renderer stores them.
struct ModeDesc {
  uint32_t width, height;
  uint32_t refreshNumerator, refreshDenominator;
  uint32_t format;
  uint32_t scanlineOrdering;  // 0 unspecified, 1 progressive, 2 and 3 interlaced
  uint32_t scaling;           // 0 unspecified, 1 centred, 2 stretched
};
constexpr uint32_t kEnumInterlaced = 1;

class Output : public Object {
 public:
  // With out null: *count receives the number of modes. Else at most *count
  // modes are written and *count is set to the number written.
  int32_t GetDisplayModeList(uint32_t format, uint32_t flags, uint32_t* count, ModeDesc* out);

 private:
  friend class Adapter;
  friend class SwapChain;
  Output() : Object(kKindOutput) {}
};

struct AdapterDesc {
  char16_t description[128];
  uint32_t vendorId, deviceId, subSysId, revision;
  uint64_t dedicatedVideoMemory, dedicatedSystemMemory, sharedSystemMemory;
};
class Factory;
class Adapter : public Object {
 public:
  AdapterDesc Desc() const;
  // Output 0 only; kErrNotFound past it.
  int32_t EnumOutputs(uint32_t index, Output** out);
  // The driver version, as the interface-support query answers it.
  int32_t DriverVersion(uint64_t* version) const;
  Factory* GetFactory();

 private:
  friend class Device;
  Adapter() : Object(kKindAdapter) {}
};

struct SwapChainDesc {
  ModeDesc mode;
  uint32_t sampleCount, sampleQuality;
  uint32_t usage;  // 0x20 shader input, 0x10 render-target output
  uint32_t bufferCount;
  uint32_t window;
  int32_t windowed;
  uint32_t swapEffect;
  uint32_t flags;
};
class SwapChain : public Object {
 public:
  int32_t GetDesc(SwapChainDesc* out) const;
  // Back buffer `index` (0 only), one reference added.
  int32_t GetBuffer(uint32_t index, Resource** out);
  // The stand-in's result for this present (kOk unless a test set one).
  int32_t Present(uint32_t syncInterval, uint32_t flags);
  // Fails with kErrInvalidCall while anything but the swap chain holds a
  // reference to the back buffer.
  int32_t ResizeBuffers(uint32_t count, uint32_t width, uint32_t height, uint32_t format, uint32_t flags);
  int32_t ResizeTarget(const ModeDesc& mode);
  int32_t SetFullscreenState(bool fullscreen, Output* output);
  int32_t GetFullscreenState(bool* fullscreen) const;
  int32_t GetContainingOutput(Output** out);
  uint32_t PresentCount() const { return presents_; }

 private:
  friend class Factory;
  SwapChain(Device* device, const SwapChainDesc& desc);
  ~SwapChain() override;
  bool MakeBackBuffer();
  Device* device_;
  SwapChainDesc desc_;
  Resource* back_ = nullptr;
  uint32_t presents_ = 0;
};

class Factory : public Object {
 public:
  int32_t CreateSwapChain(Device* device, const SwapChainDesc& desc, SwapChain** out);

 private:
  friend class Adapter;
  Factory() : Object(kKindFactory) {}
};

// Creates the device at the first of the requested levels the stand-in
// reaches (kErrFail when none), with its immediate context.
int32_t CreateDevice(const int32_t* levels, uint32_t levelCount, Device** device, int32_t* level,
                     Context** context);

// Objects alive now, of one kind or (kKindCount) of every kind.
uint32_t LiveCount(uint32_t kind);
// Where the live-object report and validation messages go, one line each
// (standard output by default; null restores it).
using LineSink = void (*)(const char* line);
void SetLineSink(LineSink sink);
// Validation findings since the last reset (misuse that a debug device
// reports: bad usage, sizes, formats, hazards, draws past buffers, short
// initial data, released objects bound).
uint32_t ValidationErrors();

// Where presented frames go besides the back buffer (the desktop window):
// while the rasteriser is on, each Present reads the back buffer's pixels
// (RGBA, 8 bits a channel, rows `pitch` bytes apart) and hands them to the
// sink on the presenting thread before it returns. Null: none (the default).
using PresentSink = void (*)(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t pitch);
void SetPresentSink(PresentSink sink);

// Whether a texture the device writes (a render target, depth or
// unordered-access texture) of at most the last back buffer's texels has
// its memory committed when it is created, as a card's memory is, instead
// of page by page at its first writes. A run that rasterises one frame
// after hundreds only recorded (-shot) turns it on, so that frame's draws
// do not fault in their screen-sized targets' fresh pages; the larger
// written textures (shadow maps, written only where their draws reach) then
// take small pages, each first written tile faulting in a few kilobytes,
// not a huge page. Off by default: a recording run never writes most of
// that memory. It holds for the textures created after it is set.
void SetCommitWrittenTextures(bool on);
bool CommitWrittenTextures();
// While written textures are committed, gives a texture all its memory now
// (its texels keep their values), as the written ones of at most the
// screen's texels get theirs at creation: for a larger one that the
// device writes nearly whole every frame all the same (the sun's cascade
// maps). Nothing while they are not committed.
void CommitTexture(Resource* r);

// ---- a device on the graphics card ------------------------------------------------
// While the rasteriser is on, a backend may take the clears and draws; what
// it declines the software rasteriser does, over memory the backend's newer
// pixels are fetched into first. Resources keep their memory either way:
// uploads, maps, copies and reads see the same bytes as without a backend.
struct BackendDrawArgs {
  bool indexed;
  uint32_t count, start;
  int32_t baseVertex;
  uint32_t instances, startInstance;
};
struct DeviceBackend {
  // Each answers false to leave the work to the software rasteriser.
  bool (*clearTarget)(View* target, const float colour[4]);
  bool (*clearDepth)(View* depth, bool clearDepth, float value, bool clearStencil, uint8_t stencil);
  bool (*draw)(Context* context, const BackendDrawArgs& args);
  // Writes the backend's newer pixels of the resource into its memory.
  void (*fetch)(Resource* r);
  // The resource is being destroyed (its backend data with it).
  void (*forget)(Resource* r);
  // A dispatch of the bound compute program (null: none taken).
  bool (*dispatch)(Context* context, const uint32_t groups[3]);
};
// Null: none (the default).
void SetDeviceBackend(const DeviceBackend* backend);
const DeviceBackend* GetDeviceBackend();

// ---- test controls ---------------------------------------------------------------
// The highest feature level the stand-in reaches (default 11_0). The
// environment variable QUILLFEN_GPU_FEATURE_LEVEL ("10_0", "10_1", "11_0")
// sets it for a run.
void TestSetFeatureLevel(int32_t level);
// CreateDevice returns this result (kOk: normal); `deviceless` makes it
// succeed without a device and context.
void TestSetCreateResult(int32_t result, bool deviceless);
// The next presents return `result` (kOk to stop); the device then reports
// `removedReason`.
void TestSetPresentResult(int32_t result, int32_t removedReason);
void TestSetFullscreenFails(bool fails);
// Event queries answer kFalse this many times before they are done.
void TestSetQueryBusy(uint32_t times);
void TestSetAdapterMemory(uint64_t dedicatedVideoBytes);
// The output's modes (null: derived from the window stand-in's monitor, 60/1
// progressive, in its order); `enumerationFails` makes the list query fail.
void TestSetModes(const ModeDesc* modes, uint32_t count, bool enumerationFails);
// Back to the defaults (does not touch live objects).
void TestReset();

}  // namespace gpu
