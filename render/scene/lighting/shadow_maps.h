// The depth maps lights read their shadows from, and the draws of the
// shadow casters into them: four sun cascade maps ("CSM DST"), four cube-face
// atlases for point lights ("CSM Cube DST") and four square maps for
// projectors ("CSM 2D DST"), one per shadow level of detail, shared by every
// light and re-rendered for each shadowed light just before it is drawn; the
// comparison samplers and "ShadowReadConstants" every shadow-reading shader
// uses. Main thread, inside the render mutex.
//
//   Shadows_CreateResources();                    // second engine start-up
//   Cascades_CreateTargets();                     // with the cascade set-up
//   uint32_t lod = LightDrawItem_SelectShadowLod(entry);
//   Shadows_BindReadConstants(lod);
//   if (LightDrawItem_RenderShadowCube(entry, lod)) ... bind the atlas ...
//
// The LightDrawItem_ operations work on the frame's LightDrawEntry records.
// Every caster shader reads its view-projection from vertex constant slot 11.
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"

struct LightDrawEntry;
class ModelInstance;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuDepthTarget;
class GpuRasterizerState;
class GpuSamplerState;

constexpr uint32_t kShadowLodCount = 4;
constexpr float kShadowLodScale[kShadowLodCount] = {1.0f, 0.5f, 0.25f, 0.125f};
// World distances below which a light takes LOD 0, 1, 2; beyond the last, 3.
constexpr float kShadowLodThresholds[kShadowLodCount] = {15.0f, 45.0f, 60.0f, 90.0f};
constexpr uint32_t kShadowCasterVertexSlot = 11;
constexpr uint32_t kShadowReadPixelSlot = 5;
constexpr uint32_t kShadowCmpSamplerSlot = 8;
constexpr uint32_t kShadowCmpLessEqualSamplerSlot = 9;
constexpr float kShadowSunWidth = 3.0f;

// The map sizes of a shadow detail (0..5): base a = 256 << detail (at most
// 16384), cube face b = a halved while 3 b exceeds 16384, cascade map
// s = min(2 a, 4096).
struct ShadowMapSizes {
  uint32_t base;
  uint32_t cubeFace;
  uint32_t cascade;
};
ShadowMapSizes ShadowMaps_SizesFor(int32_t detail);
// A size scaled by a LOD's factor, computed in floating point and truncated.
uint32_t ShadowMaps_LodSize(uint32_t size, uint32_t lod);

// "ShadowReadConstants" (16 bytes, pixel slot 5).
struct ShadowReadConstants {
  float filter2DSize;    // 1 / trunc(a f)
  float cubeFilterSize;  // 1 / trunc(b f)
  float cubeClampWidth;  // half the cube filter size
  float sunWidth;        // 3.0
};
static_assert(sizeof(ShadowReadConstants) == 16, "ShadowReadConstants is 16 bytes");
ShadowReadConstants ShadowMaps_ReadConstantsFor(uint32_t baseSize, uint32_t cubeSize, uint32_t lod);

// What the module holds (tests read it).
struct ShadowMapResources {
  uint32_t baseSize = 0;
  uint32_t cubeSize = 0;
  GpuDepthTarget* cube[kShadowLodCount] = {};
  GpuDepthTarget* projector[kShadowLodCount] = {};
  GpuConstantBuffer* createConstants = nullptr;  // "ShadowCreateConstants"
  GpuConstantBuffer* readConstants = nullptr;    // "ShadowReadConstants"
  GpuRasterizerState* lightRasterizer = nullptr;
  GpuSamplerState* cmpGreater = nullptr;     // g_xShadowCmpSampler
  GpuSamplerState* cmpLessEqual = nullptr;   // g_xShadowCmpSamplerLessEqual
  GpuDepthStencilState* lightDepth = nullptr;
  // The cascades' share.
  uint32_t cascadeSize = 0;
  GpuDepthTarget* cascade[4] = {};
  GpuRasterizerState* cascadeRasterizer[4] = {};
  GpuConstantBuffer* cascadeConstants[4] = {};  // "CSM_CreateEnvShadowConstants"
  GpuDepthStencilState* cascadeDepth = nullptr;
};
const ShadowMapResources* ShadowMaps_Get();

// The draws of the casters that belong to other renderers: models, and instanced scenery records (begun once per map in
// light-shadow mode 2). The default draws nothing; the renderers that own
// those casters install theirs.
class ShadowCasterDrawer {
 public:
  virtual ~ShadowCasterDrawer() = default;
  virtual void DrawModel(ModelInstance* /*model*/, const Mat44& /*viewProjection*/) {}
  virtual void BeginInstanced(uint32_t /*mode*/, const Mat44& /*viewProjection*/) {}
  virtual void DrawInstanced(uint32_t /*record*/) {}
};
// Null restores the default.
void ShadowMaps_SetCasterDrawer(ShadowCasterDrawer* drawer);

// ---- life
void Shadows_CreateResources();
void Shadows_ReleaseResources();
// The cascade targets at the cascade set-up's map size; false without an
// initialised renderer.
bool Cascades_CreateTargets();
bool Cascades_ReleaseTargets();
// Cascade j's "CSM DST" target (null when absent).
GpuDepthTarget* Cascades_Target(uint32_t cascade);

// ---- the frame
// The four cascade maps: the world casters of each cascade, the sun's
// queued model casters whose spheres reach it, its instanced scenery.
void Cascades_RenderShadowMaps();
uint32_t LightDrawItem_SelectShadowLod(LightDrawEntry* entry);
bool LightDrawItem_RenderShadowCube(LightDrawEntry* entry, uint32_t lod);
bool LightDrawItem_RenderProjectorShadow(LightDrawEntry* entry, uint32_t lod);
void Shadows_BeginProjectorMap(uint32_t lod);
void Shadows_BindReadConstants(uint32_t lod);

// A cube face's view-projection from its view V: each row (x, y, z, w)
// becomes (x, -y, z k - w k n, z) with k = far / (far - near): a 90-degree
// perspective with the y axis flipped.
Mat44 ShadowMaps_CubeFaceViewProjection(const Mat44& view, float nearDistance, float farDistance);
// Cascade j's view-projection for row vectors (p x M).
Mat44 Cascades_ViewProjection(uint32_t cascade);
