// The light-shaft renderer: each visible shaft of the light-shaft pass is a
// textured cone drawn additively from one of four cone meshes chosen by
// distance, faded in and out with the camera distance, and optionally a
// glow sprite that shows when the viewer looks along the cone towards its
// source. The glow sprites share one ring of 1024 slots; each wrap to
// slot 0 maps it with discard.
//
//   LightShaft_Init();           // engine start-up, under the render mutex
//   LightShaft_BeginFrame();     // blend, depth, constants, sampler, states
//   LightShaft_Draw(shaft);      // for each visible shaft
//   LightShaft_EndFrame();       // the pass's closing rasterizer state
//   LightShaft_Release();
//
// Main thread, inside the frame.
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"
#include "render/scene/lights/light_shaft_record.h"

class GpuBuffer;
class GpuConstantBuffer;
class GpuDepthStencilState;
class GpuRasterizerState;
class GpuSamplerState;
class GpuShader;

constexpr uint32_t kLightShaftMeshLevels = 4;
constexpr uint32_t kLightShaftGlowSlots = 1024;
constexpr uint32_t kLightShaftConstantsSlot = 1;
constexpr uint32_t kLightShaftSamplerSlot = 8;
constexpr uint32_t kLightShaftDepthSlot = 10;
// Segments and rings of the four cone meshes, nearest first.
constexpr uint32_t kLightShaftMeshShape[kLightShaftMeshLevels][2] = {{32, 16}, {28, 12}, {24, 8}, {16, 2}};

// One glow corner (44 bytes).
struct LightShaftGlowVertex {
  float position[3];
  float colour[4];
  float texcoord[4];
};
static_assert(sizeof(LightShaftGlowVertex) == 44, "a glow vertex is 44 bytes");

// "LightshaftConstants" (128 bytes).
struct LightshaftConstants {
  float posOrient[16];
  float coneGeometry[4];
  float nearColour[4];
  float farColour[4];
  float textureParams[4];
};
static_assert(sizeof(LightshaftConstants) == 128, "LightshaftConstants is 128 bytes");

struct LightShaftModule {
  GpuDepthStencilState* depthState = nullptr;
  GpuRasterizerState* rasterizers[2] = {};
  GpuShader* shaftVs = nullptr;
  GpuShader* shaftPs = nullptr;
  GpuBuffer* shaftLayout = nullptr;
  GpuShader* glowVs = nullptr;
  GpuShader* glowPs = nullptr;
  GpuBuffer* glowLayout = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuSamplerState* sampler = nullptr;
  GpuBuffer* meshes[kLightShaftMeshLevels] = {};
  uint32_t meshVertices[kLightShaftMeshLevels] = {};
  GpuBuffer* glowBuffer = nullptr;
  int32_t glowSlot = -1;
  uint32_t glowMapMode = 0;  // how the last glow mapped the ring
};
const LightShaftModule* LightShaft_Module();

void LightShaft_Init();
// The cone's and the glow's raster programs (LightShaft_Init registers them).
void LightShaft_RegisterPrograms();
void LightShaft_Release();
void LightShaft_BeginFrame();
void LightShaft_Draw(LightShaftObject* shaft);
// After the shafts: the module's second rasterizer state.
void LightShaft_EndFrame();

// ---- the drawing's arithmetic.
// The fade h at camera distance d (nothing is drawn when it is not positive).
float LightShaft_Fade(const LightShaftObject& shaft, float d);
// The cone mesh level at camera distance d: every 4 times the shaft's size
// (the larger of twice the far radius and the far distance) one level
// coarser, 0 to 3.
uint32_t LightShaft_MeshLevel(const LightShaftObject& shaft, float d);
// The glow's strength n for the unit vector v from the shaft to the camera
// and fade h (drawn only when positive).
float LightShaft_GlowStrength(const LightShaftObject& shaft, const Vec3& v, float h);
// Whether the cone itself has anything to draw (extents and colour).
bool LightShaft_IsDrawable(const LightShaftObject& shaft);
LightshaftConstants LightShaft_BuildConstants(const LightShaftObject& shaft, float fade, float time);
