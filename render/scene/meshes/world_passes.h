// The world-mesh passes' per-range steps and the water: switching a draw
// range's material pair and drawing it in the geometry-buffer pass and the
// lit transparent pass, drawing a range as a shadow caster, and setting up
// and drawing water surfaces (waves, screen-space refraction, the sun's last
// cascade as shadow, fog). The level's ranges and the loop over them are the
// environment geometry's (env_geometry.h), which calls these.
//
//   WorldMesh_Init();                                   // renderer start-up
//   if (WorldMesh_BeginPass(refracting)) {
//     WorldMeshMaterialCells cells;
//     WorldMesh_DrawRange(i, range, m, second, &cells);  // per range, buffers bound
//     WorldMesh_EndPass();
//   }
//   if (Water_BeginPass()) Water_DrawRange(i, range, water, second);
//   WorldMesh_Release();                                // shutdown
//
// Water materials keep their parameters in the material record's parameter
// blocks: block L holds scroll 1 (3), scroll 2 (3), the fog scale, the
// volumetric depth, the ripple and distortion scales and waves x (a, b,
// speed); block M waves z (a, b, speed) and the fog colour (rgb); block Q
// the reflection colour (rgb) and the refraction colour (rgb).
//
// Main thread, inside the frame's render mutex; nothing without a device.
#pragma once
#include <cstdint>

#include "render/core/resources/environment_geometry.h"

struct MaterialRecord;
namespace gpu {
class State;
}

constexpr uint32_t kWaterParamsBytes = 144;
constexpr uint32_t kWaterParamsWritten = 132;
constexpr uint32_t kWaterCsmParamsBytes = 160;
constexpr uint32_t kWaterParamsSlot = 1;     // vertex and pixel
constexpr uint32_t kWaterCsmParamsSlot = 4;  // pixel
constexpr uint32_t kWaterFxLayer = 4;
constexpr uint8_t kWaterProgramVs = 0x71, kWaterProgramPs = 0x72;  // program numbers
constexpr uint32_t kWorldMeshBiasedFlag = 0x1u;        // material flags: biased rasterizer when lit
constexpr uint32_t kWorldMeshVariantFlag = 0x4000000u;  // material flags: key + 0x20000000 when lit
constexpr uint64_t kWorldMeshVariantKeyBit = 0x20000000ull;
constexpr uint32_t kWorldMeshCasterAlphaMode = 3;
constexpr uint32_t kWorldMeshCasterAlphaSlot = 7;       // pixel
constexpr uint32_t kWorldMeshCasterParamsSlot = 12;     // vertex, "ShadowCreateConstants2"

// The current material pair of a pass (the caller's cells).
struct WorldMeshMaterialCells {
  const MaterialRecord* first = nullptr;
  const MaterialRecord* second = nullptr;
  bool set = false;
};

// Called with both materials' ids (-1 for none) whenever a pass binds a new
// pair; null: none.
using WorldMeshMaterialHook = void (*)(int32_t first, int32_t second);
void WorldMesh_SetMaterialChangeHook(WorldMeshMaterialHook hook);

// ---- life
void WorldMesh_Init();
void WorldMesh_ReleaseMeshes();
void WorldMesh_Release();
void Water_Release();
// Forgets the water surfaces' per-level state (between levels).
void Water_ResetSurfaces();

// ---- materials
// Once per loaded level: a range drawn with the same material twice draws
// with it alone when a shader variant exists for its key (its parallax bits
// dropped while "Render.GraphicsOptions.UseParallaxMapping" is off).
void WorldMesh_PrepareMaterials();
// The step over a list of ranges (the level's, or a test's).
void WorldMesh_PrepareRanges(EnvironmentRange* ranges, uint32_t count);
// A new level's ranges: the next WorldMesh_PrepareMaterials runs again.
void WorldMesh_LevelLoaded();
constexpr uint64_t kWorldMeshParallaxBits = 0xC000u;

// ---- the geometry-buffer and lit passes
bool WorldMesh_BeginPass(bool refraction);
void WorldMesh_EndPass();
void WorldMesh_DrawRange(uint32_t item, const EnvironmentRange& range, const MaterialRecord* material,
                         const MaterialRecord* second, WorldMeshMaterialCells* cells);
void WorldMesh_DrawRangeLit(uint32_t mode, uint32_t item, const EnvironmentRange& range,
                            const MaterialRecord* material, const MaterialRecord* second,
                            WorldMeshMaterialCells* cells);
// The caster shaders are bound by the shadow pass (WorldMesh_BeginCasters,
// then, from the first masked item on, WorldMesh_BeginMaskedCasters); mode
// 3 adds the material's transparency texture and its animation offset.
void WorldMesh_BeginMaskedCasters();
void WorldMesh_DrawCasterRange(uint32_t item, const EnvironmentRange& range, const MaterialRecord* material,
                               uint32_t mode);

// ---- water
// The software rasteriser's water programs (the stand-in device's).
void Water_RegisterPrograms();
bool Water_BeginPass();
void Water_DrawRange(uint32_t item, const EnvironmentRange& range, const MaterialRecord* water,
                     const MaterialRecord* second);
// The constant layouts as uploaded ("WaterParams" at game time t, and the
// sun's "WaterSSReflectionsCSMConstants": all zero without a sun).
void Water_FillParams(const MaterialRecord* water, const MaterialRecord* second, float time,
                      uint8_t out[kWaterParamsBytes]);
void Water_FillCsmParams(uint8_t out[kWaterCsmParamsBytes]);

// ---- the water shader's arithmetic, as reference kernels
// Fresnel term 0.3 + 0.7 (1 - V.N)^3.
float Water_Fresnel(float vDotN);
// The refracted lookup: the shifted sample unless its scene distance lies in
// front of the water (then the unshifted coordinate and distance stay).
struct WaterRefraction {
  float u, v;           // the screen coordinate used
  float sceneDistance;  // its scene distance
  bool shifted;
};
WaterRefraction Water_Refract(float u, float v, float sceneDistance, float waterDistance, float shiftU, float shiftV,
                              float shiftedDistance);
// Opacity from the depth of water behind the surface: saturate((D - z) x 5 / depth).
float Water_Opacity(float sceneDistance, float waterDistance, float volumetricDepth);

// ---- what the passes did (tests and the trace)
struct WorldPassStats {
  uint32_t fullBinds = 0, variantBinds = 0;  // pair changes: all bindings, or the variant and flags only
  uint32_t biasedDraws = 0, litDraws = 0, rangeDraws = 0;
  uint32_t casterDraws = 0, alphaCasterDraws = 0;
  uint32_t waterPasses = 0, waterDraws = 0;
  uint32_t probeSamples = 0;  // lit ranges of mode 1 lit from the probes
  uint64_t lastKey = 0;
  uint8_t lastPrimitive[96] = {};  // the last lit range's "PrimitiveConstants" of mode 1
  uint8_t lastWaterParams[kWaterParamsBytes] = {};
  uint8_t lastCsmParams[kWaterCsmParamsBytes] = {};
};
const WorldPassStats* WorldPasses_Stats();
void WorldPasses_ResetStats();
// The module's rasterizer states for tests: 0 world, 1 biased, 2 water.
gpu::State* WorldPasses_RasterizerState(uint32_t which);
