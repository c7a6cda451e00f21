// The fog the scene's fog pass draws with, made from the current fog each
// time it changes (RenderService::FogConstantsUpdate): its colour, its start
// as the near plane, rcpRange, a far clip plane of 2000, the enabled flag
// (the fog switch on, the level's fog enabled, a density above 0), and a
// 128-entry density table, kept in a 128 x 1 texture for the pass.
//
//   FogConstants_Update(*CurrentFog(), Fog_LevelEnabled());
//   Render_BindShaderResource(kGpuStagePixel, 5, FogConstants_DensityTexture());
#pragma once
#include <cstdint>

struct FogSettings;
class GpuTexture;

constexpr uint32_t kFogDensityEntries = 128;
constexpr float kFogFarClip = 2000.0f;

struct FogConstants {
  float colour[4] = {0, 0, 0, 0};
  float nearPlane = 0.0f;
  float rcpRange = 1.0f;
  float farClip = kFogFarClip;
  bool enabled = false;
  // Entry i: the density at start + i / 128 x (end - start).
  float density[kFogDensityEntries] = {};
};

// The density at a distance: 0 while fog is disabled or before the start,
// maxDensity past the end, else u = (distance - start) x rcpRange gives
// u x maxDensity, or the curve at u with the curve on (0 without a curve).
float FogDensity_At(const FogSettings& fog, bool enabled, float distance);
// Fills the constants and writes the table into the texture (made at the
// first update with a device; its entries hold the density clamped to 0..1
// in 16 bits). Any thread: the texture is written under the render mutex.
void FogConstants_Update(const FogSettings& fog, bool levelEnabled);
const FogConstants* FogConstants_Get();
// Null before the first update with a device.
GpuTexture* FogConstants_DensityTexture();
// Frees the texture (render shutdown).
void FogConstants_Release();
