// The skinned mesh renderer: draws the meshes bound in a model instance's
// three skeleton slots, skinned on the GPU with a palette of at most 128
// bones ("SkinConstants", vertex slot 5). Four ways of drawing a model:
// the colour draw of one model in the opaque or the translucent pass, the
// batched draw of a run of instances of one model (submesh-major, one
// palette buffer per instance), the depth-only shadow draw, and the context
// draw that the X-ray view and the skin effect use with their own
// per-submesh state.
//
//   SkinRenderer_Init();                              // renderer start-up
//   SkinRenderer_DrawModel(instance, viewMask);       // from the skinning hand-off
//   SkinRenderer_DrawShadow(instance, viewProjection);
//   SkinRenderer_Release();                           // engine shutdown
//
// Main thread, between frame begin and frame end; every draw does nothing
// while the renderer is inactive.
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"

class ChunkReader;
class GpuBlendState;
class GpuBuffer;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuShader;
using GpuInputLayout = GpuBuffer;
class ModelInstance;
struct Camera;
struct MaterialRecord;
struct PosePalette;
struct SkinMesh;
struct SkinSubmesh;
struct SkinnedModel;

constexpr uint32_t kSkinMaxBones = 128;
constexpr uint32_t kSkinConstantsBytes = 6304;
constexpr uint32_t kSkinPalettePoolSize = 512;
constexpr uint32_t kSkinConstantsSlot = 5;       // vertex
constexpr uint32_t kSkinPSConstantsSlot = 4;     // pixel
constexpr uint32_t kSkinTexAnimConstantsSlot = 12;  // vertex
constexpr uint32_t kSkinAlphaTextureSlot = 7;    // pixel
constexpr uint32_t kSkinSceneCopySlot = 2, kSkinSceneDepthSlot = 3;  // pixel, refraction
// The cached material-state value meaning "nothing cached".
constexpr int32_t kMaterialStateNone = 10;

// "SkinConstants": the layout the skin vertex shaders read.
struct SkinConstants {
  float world[16];          // g_xWorld, offset 0
  float worldViewProj[16];  // g_xWorldViewProj, offset 64
  float shadowFrustum[4];   // g_xShadowFrustum, offset 128 (no draw writes it)
  float lightPos[4];        // g_xLightPos, offset 144 (no draw writes it)
  float bones[kSkinMaxBones][12];  // g_axBoneMatrices, offset 160: three rows per bone
};
static_assert(sizeof(SkinConstants) == kSkinConstantsBytes, "SkinConstants is 6304 bytes");

struct SkinRendererObjects {
  GpuShader* skinVs = nullptr;
  GpuShader* shadowVs = nullptr;
  GpuShader* alphaShadowVs = nullptr;
  GpuShader* alphaShadowPs = nullptr;
  GpuInputLayout* layout = nullptr;
  GpuDepthStencilState* depthOnly = nullptr;
  GpuBlendState* noColour = nullptr;
  GpuConstantBuffer* constants = nullptr;      // "SkinConstants" of single draws
  GpuConstantBuffer* psConstants = nullptr;    // "SkinPSConstants"
  GpuConstantBuffer* texAnimConstants = nullptr;  // "SkinTexAnimConstants"
  GpuConstantBuffer* palettePool[kSkinPalettePoolSize] = {};
  GpuRasterizerState* standard = nullptr;
  GpuRasterizerState* overlay = nullptr;
  GpuShader* forwardPs = nullptr;              // the translucent pass's lit colour
  GpuConstantBuffer* forwardParams = nullptr;  // "SkinForwardParams"
};
SkinRendererObjects* SkinRenderer_Objects();
// "SkinForwardParams" at pixel slot 9 (32 bytes), read by the forward
// lighting of the translucent pass (the skinned renderer's and the skin
// effect's): the direction towards the sun at 0 (xyz) and the material's
// opacity at 12, the sun's colour at 16 (rgb; zero without a sun).
constexpr uint32_t kSkinForwardParamsSlot = 9;
constexpr uint32_t kSkinForwardParamsBytes = 32;
// Fills and binds "SkinForwardParams" for a submesh's material (its albedo
// modifier's fourth value as the opacity, 1 without a material).
void SkinRenderer_BindForwardParams(const MaterialRecord* material);

// The batched mode's values, set by the render queue around a run of
// instances of one model (active while it batches).
struct SkinBatchState {
  bool active = false;
  uint32_t runLength = 0;
  uint32_t submeshCount = 0;
  uint32_t instanceIndex = 0;  // 0..511 within the run
  uint32_t submeshIndex = 0;
  int32_t viewBitIndex = 0;
  bool fresh = false;          // set by the queue at the start of each submesh index
  // Kept between calls.
  uint32_t lastMeshId = 0;
  bool haveLastMesh = false;
  const MaterialRecord* materials[2] = {};
};
SkinBatchState* SkinRenderer_Batch();

// The module's frame state: the pass (the render queue's translucent flush,
// or set here by a caller drawing outside the queue), the cached
// material-state key, the frame counter of the last scene copy and the
// triangles drawn through the context draw.
struct SkinFrameState {
  bool translucentOverride = false;
  int32_t materialStateKey = kMaterialStateNone;
  uint32_t lastCopyFrame = 0xFFFFFFFFu;
  uint32_t triangles = 0;
  // "Render.Skin.Trace": every colour draw of a mesh prints its id and how
  // many of its submeshes it drew.
  bool trace = false;
};
SkinFrameState* SkinRenderer_FrameState();
bool SkinRenderer_TranslucentPass();

// The skinning hand-off's switches: skinning on, drawn at once.
struct SkinningSwitches;
SkinningSwitches* SkinRenderer_Switches();
// A mesh resource item: a new mesh reads itself (false when it is refused);
// a registered one only gains the current context and answers false.
bool SkinRenderer_ReadMeshResource(uint32_t meshId, ChunkReader* stream);

// ---- set-up ----------------------------------------------------------------
void SkinRenderer_Init();
void SkinRenderer_Release();

// ---- constants ---------------------------------------------------------------
// Rows (c/a, 0, 0, 0), (0, -c, 0, 0), (0, 0, f/(f-n), 1), (0, 0, -n f/(f-n), 0)
// with c = tan(pi/2 - half vertical field of view).
Mat44 SkinRenderer_Projection(const Camera& camera);
// View x projection of the current camera (identity without one).
Mat44 SkinRenderer_ViewProjection();
void SkinConstants_SetTransforms(SkinConstants* constants, const Mat44& world);
void SkinConstants_SetTransformsWith(SkinConstants* constants, const Mat44& world, const Mat44& viewProjection);
// Entry i from bone matrix i for i below the bone count (at most 128): rows
// (m00, m10, m20, tx), (m01, m11, m21, ty), (m02, m12, 1 - b, tz), b the
// instance's blend value i (0 past its blend values).
void SkinConstants_SetBones(SkinConstants* constants, const Mat44* bones, uint32_t boneCount,
                            const ModelInstance* model);
// Both, uploaded whole into the single "SkinConstants" and bound at slot 5.
void SkinRenderer_UploadConstants(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose,
                                  const Mat44* bones);

// ---- materials -------------------------------------------------------------------
bool Material_IsHiddenInColour(const MaterialRecord* material);
bool Material_IsHiddenInShadow(const MaterialRecord* material);
bool Material_IsTranslucent(const MaterialRecord* material);
bool Material_IsOverlay(const MaterialRecord* material);
// The pair's pixel-shader key: first | ((second & 0xFFFFF | 0x8000000) << 1).
uint64_t SkinRenderer_PairShaderKey(const MaterialRecord* first, const MaterialRecord* second);
// Whether submesh s of the model shows: no visibility bytes, a negative slot,
// a slot past the bytes, or a non-zero byte.
bool SkinRenderer_SubmeshVisible(const ModelInstance* model, const SkinSubmesh& submesh);

// ---- drawing -------------------------------------------------------------------
void SkinRenderer_DrawModel(ModelInstance* model, uint32_t viewMask);
void SkinRenderer_DrawModelBound(ModelInstance* model);
void SkinRenderer_DrawLod(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose, const Mat44* bones);
void SkinRenderer_DrawLodBatched(ModelInstance* model, const SkinnedModel* lod, const PosePalette* pose,
                                 const Mat44* bones);
void SkinRenderer_BeginSubmesh(const MaterialRecord* material);
void SkinRenderer_DrawSubmesh(const SkinSubmesh& submesh, ModelInstance* model, uint32_t startIndex, bool depthOnly,
                              bool remap);
void SkinRenderer_DrawSubmeshCached(const SkinSubmesh& submesh, ModelInstance* model, uint32_t startIndex);
void SkinRenderer_DrawShadow(ModelInstance* model, const Mat44& viewProjection);
void SkinRenderer_DrawShadowLod(ModelInstance* model, const SkinnedModel* resource, const PosePalette* pose,
                                const Mat44& viewProjection, const Mat44* bones);
// The slot's LOD for the model's distance from the current camera (null:
// not drawn).
const SkinnedModel* SkinRenderer_SelectLod(const ModelInstance* model, const SkinnedModel* resource);

// ---- the context draw ---------------------------------------------------------------
// The material cache of the context draw: per remap bit an id and its
// resolved material (id 0, the default material).
struct SkinMaterialCache {
  uint32_t ids[2][2] = {};
  const MaterialRecord* materials[2][2] = {};
};
SkinMaterialCache* SkinRenderer_GetMaterialCache();
void SkinMaterialCache_Reset(SkinMaterialCache* cache);
const MaterialRecord* SkinMaterialCache_Find(SkinMaterialCache* cache, uint32_t id, bool remap, uint32_t which);

struct SkinDrawContext {
  ModelInstance* model = nullptr;
  const SkinnedModel* lod = nullptr;
  uint8_t matricesRequested = 0, matricesBuilt = 0, bonesBuilt = 0;
  bool builtSkinning = false;
  Mat44 matrices[kSkinMaxBones];
  const Mat44* world = nullptr;
  const Mat44* bones = nullptr;
};
// The per-walk state: a begun flag and the current shader choice; the bound
// material pair of the context draw lives in it too.
struct SkinContextDrawState {
  bool begun = false;
  uint8_t shaderChoice = 0;
  const MaterialRecord* bound[2] = {};
};
void SkinDrawContext_Init(SkinDrawContext* context, ModelInstance* model);
bool SkinDrawContext_SetTransforms(SkinConstants* staging, const Mat44& world);
bool SkinDrawContext_SetBones(SkinDrawContext* context, SkinConstants* staging, const Mat44* bones, uint32_t boneCount,
                              const ModelInstance* model);
// The per-submesh operations the walk uses; the X-ray view supplies its own.
class SkinContextWalker {
 public:
  virtual ~SkinContextWalker() = default;
  virtual bool IsDrawable(ModelInstance* model, const SkinSubmesh& submesh) = 0;
  virtual void Begin() = 0;
  virtual void Bind(ModelInstance* model, const SkinSubmesh& submesh) = 0;
};
// The shared submesh walk over the context's current LOD.
void SkinRenderer_WalkContextLod(SkinContextDrawState* state, SkinDrawContext* context, SkinContextWalker* walker);
void SkinRenderer_DrawContextSlots(SkinContextDrawState* state, SkinDrawContext* context, uint32_t slotCount);
void SkinRenderer_DrawContextLod(SkinContextDrawState* state, SkinDrawContext* context);
// The context draw of slots 0..slotCount-1 of a model (a context built here).
void SkinRenderer_DrawModelThroughContext(SkinContextDrawState* state, ModelInstance* model, uint32_t slotCount);
bool SkinRenderer_IsContextSubmeshDrawable(ModelInstance* model, const SkinSubmesh& submesh);
void SkinRenderer_BindContextSubmesh(SkinContextDrawState* state, ModelInstance* model, const SkinSubmesh& submesh);
void SkinRenderer_BeginContextDraw(SkinContextDrawState* state);
void SkinRenderer_EndContextDraw(SkinContextDrawState* state);
// Triangle lists and the skin vertex shader (the state after every walk).
void SkinRenderer_RestoreDefaults();
