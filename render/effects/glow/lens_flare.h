// Anamorphic lens flares: the light shafts and container lights whose flare
// block is on queue their flare point while the light-shaft tree is culled;
// once a frame the render world draws the queue. Each flare measures how
// much of a 16 x 16 window around its point scene geometry leaves open
// (a visibility mask in one of twelve target pairs), blurs the mask across
// and down, and draws its stretched sprite additively, limited by the mask.
//
//   LensFlare_Init();                     // the render world's Init
//   LensFlare_Submit(&block, point);      // from the visible shafts
//   LensFlare_RenderAll();                // the render world's HDR stage
//   LensFlare_Release();
//
// Main thread, inside the frame. "Render.LensFlares.Trace" prints what each
// frame queued and drew.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "render/scene/lights/anamorphic_flare.h"

class GpuBlendState;
class GpuBuffer;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRenderTarget;
class GpuShader;
class GpuTexture;

constexpr uint32_t kLensFlareMaskSize = 16;
constexpr uint32_t kLensFlareTargets = 24;
constexpr uint32_t kLensFlareQueueLimit = 12;
constexpr uint32_t kLensFlareConstantsSlot = 1;
constexpr uint32_t kLensFlareBlurSlot = 2;

// "AnamorphicConstants" (112 bytes, vertex and pixel slot 1).
struct AnamorphicConstants {
  float screenPosition[4];  // screen x, y (0..1, y down), view depth, 1
  float widthMinMax[4];
  float heightMinMax[4];
  float sampleSizes[4];
  float colour[4];
  float textureSize[4];  // 16, occlusion depth bias
  float alphaFallOff[4];
};
static_assert(sizeof(AnamorphicConstants) == 112, "AnamorphicConstants is 112 bytes");

// "BlurModifier" (48 bytes, pixel slot 2).
struct BlurModifier {
  float blurParams[4];
  float weights[5];
  float pad[3];
};
static_assert(sizeof(BlurModifier) == 48, "BlurModifier is 48 bytes");

struct LensFlareEntry {
  const AnamorphicFlare* flare;
  Vec3 point;
};

struct LensFlareModule {
  GpuTexture* masks[kLensFlareTargets] = {};
  GpuRenderTarget* maskTargets[kLensFlareTargets] = {};
  uint32_t nextPair = 0;
  GpuBuffer* windowVertices = nullptr;
  GpuBuffer* spriteVertices = nullptr;
  GpuBuffer* layout = nullptr;
  GpuShader* visibilityVs = nullptr;
  GpuShader* visibilityPs = nullptr;
  GpuShader* blurVs = nullptr;
  GpuShader* blurHorizontalPs = nullptr;
  GpuShader* blurVerticalPs = nullptr;
  GpuShader* spriteVs = nullptr;
  GpuShader* spritePs = nullptr;
  GpuBlendState* blend = nullptr;
  GpuDepthStencilState* depthWrite = nullptr;
  GpuDepthStencilState* depthTestOnly = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuConstantBuffer* blurConstants = nullptr;
  uint32_t drawnLastFrame = 0;  // flares drawn by the last RenderAll
};
const LensFlareModule* LensFlare_Module();

void LensFlare_Init();
void LensFlare_Release();
void LensFlare_Submit(const AnamorphicFlare* flare, const Vec3& point);
void LensFlare_RenderAll();
// The flares queued for this frame so far.
uint32_t LensFlare_QueuedCount();
const LensFlareEntry* LensFlare_Queued(uint32_t index);
bool* LensFlare_TraceSwitch();
// The test tools' flare ("Render.LensFlares.TestPoint x y z"): a flare with
// the flare block's defaults and the texture of the name hash, queued at the
// point every frame as a visible light shaft would; null switches it off.
void LensFlare_SetTestPoint(const Vec3* point, uint32_t textureNameHash);
bool LensFlare_TestPointCommand(const char* value, bool noArgument, bool help);
// The flare's programs for the device stand-in's rasteriser (Init
// registers them).
void LensFlare_RegisterPrograms();

// ---- the drawing's arithmetic.
// The size factor s at (LOD-scaled) camera distance d: 0 at the maximum
// distance, up to six times larger nearer than 3 units.
float LensFlare_SizeFactor(float d, float maxDistance);
// The blur pulse f at the frame limiter's millisecond count: 1 without
// flicker (and at a flicker speed of 4, which has no period).
float LensFlare_BlurFactor(const AnamorphicFlare& flare, float milliseconds);
BlurModifier LensFlare_BuildBlur(float f);
// The visibility mask's texel: 1 where the scene (its depth + bias) lies at
// or behind the flare point.
float LensFlare_MaskTexel(float sceneDepth, float bias, float flareDepth);
// The sprite's placement weight t at (x', y'): 1 at the screen centre, 0
// at a corner; and its pixel alpha.
float LensFlare_CentreWeight(float ndcX, float ndcY);
float LensFlare_SpriteAlpha(float mask, float textureAlpha, float alphaLimit);
