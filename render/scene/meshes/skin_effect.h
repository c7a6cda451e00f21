// The skin effect: a skinned model redrawn with a transition look. Driven by
// a model's dissolve controller (PlaneProbe, game/entities/effects/), the
// model dissolves through animated three-dimensional noise or is cut by a
// plane, showing a secondary appearance or a band of colour where it
// changes; fully transformed it is drawn as a refracting shape that bends
// the scene behind it. The controller's draw comes here in every model pass;
// the models it queued in the opaque pass come again in the scene-copy pass
// (the glow stage's drain of the queue), which draws the refraction over a
// fresh copy of the scene.
//
//   SkinEffect_Init();                              // game start-up
//   SkinEffect_DrawModel(probe, model);             // each model pass
//   SkinEffect_SetSceneCopyPass(true); ... false    // around the queued draws
//   SkinEffect_Release();                           // game shutdown
//
// Main thread, inside a frame; nothing is drawn while the renderer is
// inactive or before the effect's objects exist.
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"
#include "foundation/math/vec.h"
#include "render/scene/meshes/skin_renderer.h"

class GpuBlendState;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuShader;
class GpuTexture;
class ModelInstance;
struct PlaneProbe;
struct SkinSubmesh;

constexpr uint32_t kSkinEffectParamsSlot = 7;       // vertex and pixel
constexpr uint32_t kSkinEffectSceneCopySlot = 2;    // pixel
constexpr uint32_t kSkinEffectNoiseSlot = 3;        // pixel
constexpr uint32_t kSkinEffectParamsBytes = 96;

// The controller's states and modes as the effect reads them.
enum : uint32_t {
  kSkinEffectTransformed = 0,
  kSkinEffectNormal = 1,
  kSkinEffectTransforming = 2,
  kSkinEffectReverting = 3,
};
enum : int32_t { kSkinEffectModeNoise = 1, kSkinEffectModePlane = 2 };
enum : int32_t { kSkinDistortionRipple = 1, kSkinDistortionFrosted = 2 };

// "Corvane_Platform_SkinEffect_ConstantBuffer" (the shaders' SkinEffectParams).
struct SkinEffectParams {
  float offset[4];                  // g_fOffset, 0
  float plane[4];                   // g_xPlane, 16
  float objectSpaceCamera[4];       // g_xObjectSpaceCameraPosition, 32
  float transitionColour[4];        // g_fTransitionColour, 48
  float params[2];                  // g_fParams, 64: (noise scale, 1 / band width)
  float currentTime;                // g_fCurrentTime, 72
  int32_t distortionType;           // g_iDistortionType, 76
  uint32_t useNoise;                // g_bUseNoise, 80
  uint32_t usePlane;                // g_bPlane, 84
  uint32_t useSecondary;            // g_bUseSecondary, 88
  uint32_t useDamageMaps;           // g_bUseDamageMaps, 92
};
static_assert(sizeof(SkinEffectParams) == kSkinEffectParamsBytes, "SkinEffectParams is 96 bytes");

struct SkinEffectObjects {
  GpuShader* litVs = nullptr;
  GpuShader* refractionVs = nullptr;
  GpuShader* deferredPs = nullptr;
  GpuShader* forwardPs = nullptr;
  GpuShader* noisyRefractionPs = nullptr;
  GpuShader* refractionPs = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuDepthStencilState* depthOnly = nullptr;
  GpuBlendState* alpha = nullptr;
  GpuBlendState* noColour = nullptr;
};
SkinEffectObjects* SkinEffect_Objects();

// The process-wide staging block: filled per submesh, uploaded by the bind
// step and then marked consumed.
struct SkinEffectStaging {
  SkinEffectParams params{};
  bool filled = false;
};
SkinEffectStaging* SkinEffect_Staging();

// Per draw: the object, the pass flags, a material cache per remap bit and
// the walk's state (its begun flag).
struct SkinEffectDrawState {
  const PlaneProbe* object = nullptr;
  bool sceneCopyPass = false;
  bool translucent = false;
  bool prePass = false;
  SkinMaterialCache cache;
  SkinContextDrawState walk;
  GpuTexture* sceneCopy = nullptr;  // the copy the begin step binds at slot 2
};

// ---- set-up -------------------------------------------------------------------
void SkinEffect_Init();
void SkinEffect_Release();
// Set only while the queued models are drawn again over the scene copy.
void SkinEffect_SetSceneCopyPass(bool on);
bool SkinEffect_SceneCopyPass();

// ---- constants ------------------------------------------------------------------
// The staging block's fields 0..31 and 48..95 for an object at game time t.
void SkinEffectParams_Fill(SkinEffectParams* out, const PlaneProbe* object, float time, uint8_t damageMaps);
// g_xObjectSpaceCameraPosition: the camera in the world matrix's rotated frame.
Vec3 SkinEffect_ObjectSpaceCamera(const Mat44& world, const Vec3& camera);
// The deferred shader's effect value e = 2 n + g_fOffset.w - 1 from the mean
// noise n; the lit draw keeps e <= 0.
float SkinEffect_NoiseEdge(float noise, const SkinEffectParams& params);
// The plane cut: the lit draw discards a world point with
// dot(W, plane.xyz) - plane.w < 0.
bool SkinEffect_PlaneDiscards(const Vec3& world, const SkinEffectParams& params);
// The band's fade at edge distance d: (1 - min(|d| / w, 1))^5 (d = e for the
// noise, the plane distance for the cut).
float SkinEffect_BandFade(float distance, const SkinEffectParams& params);

// ---- drawing ----------------------------------------------------------------------
void SkinEffect_DrawModel(const PlaneProbe* object, ModelInstance* model);
void SkinEffectDrawState_Init(SkinEffectDrawState* state, const PlaneProbe* object);
void SkinEffect_BeginDraw(SkinEffectDrawState* state);
bool SkinEffect_IsSubmeshDrawable(SkinEffectDrawState* state, ModelInstance* model, const SkinSubmesh& submesh);
bool SkinEffect_SetParams(SkinEffectDrawState* state, ModelInstance* model);
bool SkinEffect_SetTransforms(SkinDrawContext* context, SkinEffectStaging* staging, const Mat44& world);
void SkinEffect_BindSubmesh(SkinEffectDrawState* state, ModelInstance* model, const SkinSubmesh& submesh);
void SkinEffect_DrawSlots(SkinEffectDrawState* state, ModelInstance* model, uint32_t slotCount);
void SkinEffect_DrawContextSlots(SkinEffectDrawState* state, SkinDrawContext* context, uint32_t slotCount);
void SkinEffect_DrawContextLod(SkinEffectDrawState* state, SkinDrawContext* context);
// Every attached model with a primary slot: its slots, then its own
// attachments.
void SkinEffect_VisitAttachments(SkinEffectDrawState* state, ModelInstance* model);
void SkinEffect_AttachmentVisit(SkinEffectDrawState* state, ModelInstance* attached, int32_t depth);
// The translucent pass's extra walk: each attached model's own attachments
// under a fresh draw state.
void SkinEffect_TranslucentAttachmentVisit(const PlaneProbe* object, ModelInstance* attached);
