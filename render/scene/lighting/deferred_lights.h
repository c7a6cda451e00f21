// The deferred light passes: every visible point, spot and custom-volume
// light is drawn as a light volume (sphere, cone or oriented box) over the
// geometry buffers, with its shadow cube rendered just before; the sun is
// drawn per shadow cascade as the cascade's box with a stencil mask, so each
// pixel takes its shadow from exactly one cascade, and the pixels beyond the
// third by one full-screen triangle. All add into "Colour RT" with blend
// state 5 (source alpha, one). Main thread, inside the render mutex.
//
//   DeferredLights_Init();                          // with the lighting frame
//   DeferredLights_BeginPointLights();
//   for (entry ...) DeferredLights_DrawPointLight(entry);
//   DeferredLights_DrawSun(sun);
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"

struct Light;
struct LightDrawEntry;
class GpuBuffer;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuShader;
class GpuObject;

constexpr uint32_t kLightMeshLods = 4;
constexpr uint32_t kLightMeshSegments[kLightMeshLods] = {32, 20, 16, 12};
constexpr uint32_t kLightMeshRings[kLightMeshLods] = {16, 10, 8, 6};
// The half size of the custom-volume cube (just inside 1).
constexpr float kCustomVolumeHalfSize = 0.990234375f;

// "PointParams" (240 bytes, vertex and pixel slot 4).
struct PointParams {
  float cameraTanHalfFov[2];      // 0
  float twoOverScreenDims[2];     // 8
  float lightPos[3];              // 16
  float lightRadius;              // 28
  float lightOrientation[4][4];   // 32
  float customVolumeMatrix[4][4]; // 96
  float lightDir[3];              // 160
  float rcpLightRadius;           // 172
  float lightFalloffScale;        // 176
  float lightFalloffPower;        // 180
  float lightAngleOuter;          // 184
  float rcpLightAngleRange;       // 188
  float lightColour[3];           // 192
  uint32_t useLimitAngles;        // 204
  float arcCosLimitAngle;         // 208
  float rcpProjCubeLerpDist;      // 212
  uint32_t useProjCube;           // 216
  uint32_t useDualProjCube;       // 220
  float depthProjection[2];       // 224
  float lightMeshRadius;          // 232
  float shadowStrength;           // 236
};
static_assert(sizeof(PointParams) == 240, "PointParams is 240 bytes");

// "SunlightParams" (96 bytes, pixel slot 4; the first 88 are written).
struct SunlightParams {
  float lightDir[4];            // 0
  float lightColour[4];         // 16
  float csmBlurKernel[4][2];    // 32
  float cameraTanHalfFov[2];    // 64
  float twoOverScreenDims[2];   // 72
  float csmStrength;            // 80
  float csmSize;                // 84
  float unused[2];
};
static_assert(sizeof(SunlightParams) == 96, "SunlightParams is 96 bytes");
constexpr uint32_t kSunlightParamsWritten = 88;

// "SunlightCascadeParamsPS" (144 bytes, pixel slot 5).
struct SunlightCascadeParamsPS {
  float shadowViewProj[2][16];  // 0
  float csmBlurKernelWeights[2];  // 128
  float blendArea;              // 136
  float mapIndex;               // 140
};
static_assert(sizeof(SunlightCascadeParamsPS) == 144, "SunlightCascadeParamsPS is 144 bytes");

// The module's objects (tests read them).
enum DeferredDepthState : uint32_t {
  kDepthSceneDefault,
  kDepthVolumeOutside,
  kDepthVolumeInside,
  kDepthStencilMark,
  kDepthStencilTestInside,
  kDepthStencilTestOutside,
  kDepthCascadeClaim,
  kDepthLastCascade,
  kDeferredDepthStateCount
};
enum DeferredShader : uint32_t {
  kShaderSphereVs,
  kShaderConeVs,
  kShaderBoxVs,
  kShaderCascadeVs,
  kShaderPointBasicPs,
  kShaderPointFiltered1Ps,
  kShaderPointFiltered2Ps,
  kShaderPointFiltered3Ps,
  kShaderSunCascadePs,
  kShaderSunBlendedPs,
  kDeferredShaderCount
};
struct DeferredLightsModule {
  GpuShader* shaders[kDeferredShaderCount] = {};
  GpuBuffer* sphereVertices[kLightMeshLods] = {};
  GpuBuffer* sphereIndices[kLightMeshLods] = {};
  GpuBuffer* coneVertices[kLightMeshLods] = {};
  GpuBuffer* coneIndices[kLightMeshLods] = {};
  uint32_t sphereIndexCount[kLightMeshLods] = {};
  uint32_t coneIndexCount[kLightMeshLods] = {};
  float radiusScale[kLightMeshLods] = {};
  GpuBuffer* cubeVertices = nullptr;  // "Deferred Shading Custom VB"
  GpuBuffer* cubeIndices = nullptr;   // "Deferred Shading Custom IB"
  GpuBuffer* sphereLayout = nullptr;
  GpuBuffer* coneLayout = nullptr;
  GpuBuffer* cubeLayout = nullptr;
  GpuConstantBuffer* pointParams = nullptr;
  GpuConstantBuffer* sunParams = nullptr;
  GpuConstantBuffer* cascadeParamsVs = nullptr;
  GpuConstantBuffer* cascadeParamsPs = nullptr;
  GpuDepthStencilState* depthStates[kDeferredDepthStateCount] = {};
  GpuRasterizerState* cullFront = nullptr;
  GpuRasterizerState* cullBack = nullptr;
  GpuShader* pointShader = nullptr;  // chosen per frame
  float nearCornerDistance = 0.0f;
  float nearCornerFor = -1.0f;  // the camera near distance it was computed for
  uint32_t nearCornerComputations = 0;
  // Running counts of what was drawn (the lighting trace prints them per frame).
  uint32_t volumesDrawn = 0;
  uint32_t shadowCubesRendered = 0;
  uint32_t sunDraws = 0;
};
const DeferredLightsModule* DeferredLights_Get();

void DeferredLights_Init();
void DeferredLights_Release();
void DeferredLights_BeginPointLights();
void DeferredLights_DrawPointLight(LightDrawEntry* entry);
void DeferredLights_DrawSun(Light* sun);
float DeferredLights_NearCornerDistance();
void DeferredLights_ReleaseArray4(GpuObject* objects[4]);
// The light passes' pipeline pieces (the projectors use them too): a solid,
// depth-clipped rasterizer state without bias culling by `cullMode` (2
// front, 3 back), and the binds of a shader, depth-stencil state and
// rasterizer state (null unbinds) on the device context.
GpuRasterizerState* DeferredLights_CreateCullState(uint32_t cullMode);
void DeferredLights_SetShader(uint32_t stage, GpuShader* shader);
void DeferredLights_SetDepthState(GpuDepthStencilState* state, uint32_t reference);
void DeferredLights_SetRasterizer(GpuRasterizerState* state);

// ---- the CPU side of the constants (tests check them through these).
// The point-light shader the "ShadowFiltering" option selects.
DeferredShader DeferredLights_PointShaderFor(int32_t shadowFiltering);
// The cone half-angle widened for a mesh LOD: acos(-outer term), and below
// just under pi/2 atan2(tan(a), cos(pi / segments)).
float DeferredLights_WidenedConeAngle(float storedOuterTerm, uint32_t lod);
// "PointParams" for an entry drawn at a LOD, with or without a rendered
// shadow cube, over a screen of the given size.
void DeferredLights_FillPointParams(const LightDrawEntry& entry, uint32_t lod, bool shadowRendered,
                                    float screenWidth, float screenHeight, PointParams* out);
// The camera's view-projection for the sun pass: y scale -cot(h), the sign
// of the frame's own projection (y is down), so the volumes land where their
// cascades light.
Mat44 DeferredLights_CameraViewProjection();
// The matrix that carries the unit cube through a cascade's volume into the
// camera's clip space; `inner` keeps the inner 85 per cent across x and y.
Mat44 DeferredLights_CascadeVolumeMatrix(const Mat44& shadowViewProjection, const Mat44& cameraViewProjection,
                                         bool inner);
// Cascade split i (0..2 the cascade set-up's, 3 three quarters of the shadow distance).
float DeferredLights_Split(uint32_t cascade);
