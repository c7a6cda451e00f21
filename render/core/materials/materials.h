// The material module's shared GPU objects: the materials data texture (one
// 256-texel row of response graphs per material), the shared constant
// buffers of material drawing and its render states, made when the renderer
// starts and released at its shutdown.
#pragma once
#include <cstdint>

class GpuTexture;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuBlendState;
struct GpuBlendDesc;

constexpr uint32_t kMaterialsTextureWidth = 256;
constexpr uint32_t kMaterialsTextureRows = 1024;

// The decal blend states in the order of Material_ApplyBlendAndDepth: opaque,
// additive, alpha, each plain then with render target 1 keeping all but B.
enum MaterialDecalBlend : uint32_t {
  kDecalOpaque,
  kDecalOpaqueNormalKept,
  kDecalAdditive,
  kDecalAdditiveNormalKept,
  kDecalAlpha,
  kDecalAlphaNormalKept,
  kDecalBlendCount,
};

struct MaterialModule {
  GpuTexture* materialsTexture = nullptr;
  GpuConstantBuffer* primitiveConstants = nullptr;
  GpuConstantBuffer* tessellationParams = nullptr;
  GpuConstantBuffer* flagsConstants = nullptr;
  GpuDepthStencilState* depthWrite = nullptr;
  GpuDepthStencilState* depthRead = nullptr;
  GpuBlendState* decalBlend[kDecalBlendCount] = {};
  // The first row the next material-row resource fills.
  uint32_t nextRow = 0;
};
MaterialModule* Materials_Get();

// Nothing while the renderer is not ready.
void Materials_Init();
void Materials_Shutdown();
// The next free row of the materials texture; reset when the level's
// materials go.
uint32_t MaterialRows_NextRow();
void MaterialRows_Reset();
// Alpha-to-coverage and independent blending off; every target unblended,
// ONE/ZERO/ADD for colour and alpha, write mask 0xF.
void GpuBlendDesc_InitDefault(GpuBlendDesc* desc);
