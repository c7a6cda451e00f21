// The projector lights: a projector throws a texture (with an optional
// detail texture and animated caustics) and optionally a shadow onto what
// lies inside its frustum. Each visible projector is drawn after the
// geometry buffers are complete as its frustum (or its oriented box) closed
// by 12 triangles; the pixel shaders rebuild the surface from the view
// depth the normal target keeps in its fourth channel, map it through the
// projector matrix and add the light into the bound target with blend
// state 5. Main thread, inside the render mutex.
//
//   Projectors_Init();                        // with the light passes
//   Projectors_Begin();                       // once a frame
//   for (entry ...) Projector_Draw(entry);
#pragma once
#include <cstdint>

#include "foundation/math/mat44.h"
#include "foundation/math/vec.h"

struct Light;
struct LightDrawEntry;
struct GpuDepthStencilDesc;
class GpuBuffer;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuShader;

constexpr uint32_t kProjectorParamsSlot = 4;
// The module's shaders carry program numbers from this base on, in the
// order of ProjectorShader (the rasteriser's programs, light_programs.h).
constexpr uint32_t kProjectorProgramBase = 0xC0;
constexpr uint32_t kProjectorIndexCount = 36;
// The box: near face (-x -y, +x -y, +x +y, -x +y in the light's frame),
// then the far face in the same order; 12 triangles.
extern const uint16_t kProjectorBoxIndices[kProjectorIndexCount];

// "ProjectorParams" (208 bytes, pixel slot 4).
struct ProjectorParams {
  float cameraTanHalfFov[2];      // 0
  float twoOverScreenDims[2];     // 8
  float projectorMatrix[16];      // 16
  float projectionDirection[4];   // 80
  float detailOffsetScale[4];     // 96
  float causticOffsets[4];        // 112
  float causticOffsets2[4];       // 128
  float projectorPos[3];          // 144
  uint32_t useTexture;            // 156
  float lightColour[3];           // 160
  float distanceFade;             // 172
  float lightFalloffScale;        // 176
  float lightFalloffPower;        // 180
  float angularFalloffOfs;        // 184
  float angularFalloffScale;      // 188
  float minRange;                 // 192
  float rcpRange;                 // 196
  float shadowStrength;           // 200
  uint32_t useDetailTexture;      // 204
};
static_assert(sizeof(ProjectorParams) == 208, "ProjectorParams is 208 bytes");

enum ProjectorShader : uint32_t {
  kProjectorVs,
  // The textured pixel shaders (projected texture t1, detail t2) per shadow
  // filtering 0..3, then the untextured ones, then caustics (t4 as well).
  kProjectorTexturedPs0,
  kProjectorTexturedPs1,
  kProjectorTexturedPs2,
  kProjectorTexturedPs3,
  kProjectorUntexturedPs0,
  kProjectorUntexturedPs1,
  kProjectorUntexturedPs2,
  kProjectorUntexturedPs3,
  kProjectorCausticsPs,
  kProjectorShaderCount
};
enum ProjectorDepthState : uint32_t {
  kProjectorDepthOutside,
  kProjectorDepthInside,
  kProjectorDepthStencilOutside,
  kProjectorDepthStencilInside,
  kProjectorDepthStencilMark,
  kProjectorDepthStateCount
};

// What the module holds (tests read it).
struct ProjectorsModule {
  GpuShader* shaders[kProjectorShaderCount] = {};
  GpuBuffer* vertices = nullptr;  // "Projector System", 8 corners refilled per projector
  GpuBuffer* indices = nullptr;   // "Projector System", the 36 box indices
  GpuBuffer* layout = nullptr;
  GpuConstantBuffer* params = nullptr;
  GpuDepthStencilState* depthStates[kProjectorDepthStateCount] = {};
  GpuRasterizerState* cullBack = nullptr;
  GpuRasterizerState* cullFront = nullptr;
  // The pair (0..3) the frame's shadow filtering chose (Projectors_Begin).
  uint32_t pair = 0;
  // Running counts (the lighting trace prints them per frame).
  uint32_t drawn = 0;
  uint32_t shadowMaps = 0;
};
const ProjectorsModule* Projectors_Get();

// ---- life: with the light passes; nothing is made without a device.
void Projectors_Init();
void Projectors_Release();

// ---- the frame; nothing without a render device.
void Projectors_Begin();
void Projectors_BindGeometry();
void Projector_Draw(LightDrawEntry* entry);

// ---- the CPU side (tests check it through these)
// The depth-stencil defaults: depth test on, less (2), depth write on,
// stencil off with masks 0xFF, both faces keep (1) / keep / keep, always (8).
void DepthStencilDesc_SetDefaults(GpuDepthStencilDesc* desc);
// Row vectors: a view-space point maps to (u w, v w, z', w) with
// M = camera world x (translate -position) x rotation x projection x bias.
void Projector_BuildMatrix(const Light* light, Mat44* out);
// The pair index (0..3) of a "ShadowFiltering" value: other values count as 0.
uint32_t Projectors_PairFor(int32_t shadowFiltering);
// The pixel shader for a light out of the current pair.
ProjectorShader Projector_ShaderFor(const Light* light, int32_t shadowFiltering);
// Whether the camera counts as inside the volume: a box-volume light's box
// grown by the margin, else n . c + d <= 1 on every frustum plane.
bool Projector_CameraInside(const Light* light, const Vec3& camera, float margin);
// The eight corners drawn for the light (its box or its frustum).
void Projector_VolumeCorners(const Light* light, Vec3 out[8]);
// "ProjectorParams" for an entry at game time `now`, with or without a bound
// shadow map, over a screen of the given size.
void Projector_FillParams(const LightDrawEntry& entry, bool shadowBound, float screenWidth, float screenHeight,
                          float now, ProjectorParams* out);
// The shaders' common part for the pixel at (px, py) whose view depth is d:
// the projector's (u, v, z / w); false where the shaders discard it.
bool Projector_ProjectPixel(const ProjectorParams& params, float px, float py, float viewDepth, float out[3]);
// The filtering-0 shadow: 1 - (sum of the 12 comparison samples around
// (u, v), spaced by the 2D filter size) x strength / 12; 1 for strength 0.
float Projector_ShadowAlphaBasic(float u, float v, float filterSize, float strength,
                                 float (*compare)(float u, float v, void* context), void* context);
// The caustics' factor on a projector's light at its (u, v): two layers of
// the caustics texture's alpha, tiled 1 / scale times across the projection
// (`g_xCausticOffsets`.z the scale), the first drifting by the offsets'
// (x, y) and the second, turned a quarter and mirrored, against it; their
// product rides on the floor `g_xCausticOffsets2`.x with the gain .z. The
// lookups wrap; `alpha` reads the texture at a point of [0, 1) x [0, 1).
float Projector_CausticsFactor(const ProjectorParams& params, float u, float v,
                               float (*alpha)(float u, float v, void* context), void* context);
// The filterings 1 to 3: the point lights' soft-shadow kernel (radius 3, 5,
// 7 texels, its softness by the blockers' distance) over the projector's
// map, read through `texel` (the depth at texel (x, y), clamped to the
// map); alpha = 1 - strength x (1 - the lit fraction); 1 for strength 0.
using ProjectorMapTexel = float (*)(int32_t x, int32_t y, void* context);
float Projector_ShadowAlphaFiltered(ProjectorMapTexel texel, void* context, uint32_t size, float u, float v, float z,
                                    uint32_t quality, float strength, float sunWidth);
