// Distance fog of the deferred scene: "FogParams" and a 128-texel density
// ramp made from the live fog settings each time they change, kept bound for
// the whole frame (constants at pixel and compute slot 12, the ramp at pixel
// and compute texture slot 30) so that every forward-shaded surface fogs
// itself the same way, and the full-screen pass that blends the fog colour
// over the lit scene by the ramp value at each pixel's view depth.
//
//   Fog_Init();                                     // renderer start-up
//   Fog_SetStart(10.0f);                            // any setter rebuilds
//   if (fog on) Fog_Draw();                         // end of the lighting
//   Fog_Release();
//
// The rebuild runs on whatever thread changes the fog (the loader thread
// while it reads a level's "FOG " chunk) and holds the render mutex for the
// whole rebuild, upload and binding; each rebuild writes the next of four
// ramp textures so that one the GPU may still read is never overwritten.
#pragma once
#include <cstdint>

struct FogSettings;
class GpuTexture;
class GpuConstantBuffer;

constexpr uint32_t kFogRampTexels = 128;
constexpr uint32_t kFogRampRing = 4;
constexpr uint32_t kFogConstantSlot = 12;
constexpr uint32_t kFogRampSlot = 30;
constexpr float kFogFarClip = 2000.0f;

// "FogParams" as the shaders declare it (32 bytes).
struct FogParams {
  float colour[3];   // 0  g_xFogColour
  float nearPlane;   // 12 g_fFogNearPlane
  float rcpDepth;    // 16 g_fRcpFogVolumeDepth
  float farClip;     // 20 g_fFarClipPlane
  uint32_t enabled;  // 24 g_bFogEnabled
  uint32_t pad;      // 28
};
static_assert(sizeof(FogParams) == 32, "FogParams is 32 bytes");

// The constants and the ramp of a fog record: `fogOn` is the level's fog
// flag, `fogSwitch` the scene renderer's fog switch. The ramp's texel i is
// the amount at near + i/128 of the way to far: 0 with the fog off (or
// before near, when far lies below near), else t x maximum density, or the
// curve at t in curve mode (0 without a curve), with t = (l - near) x the
// inverse depth; amounts are clamped to 0..1 before they become 16 bits.
FogParams Fog_BuildParams(const FogSettings& fog, bool fogOn, bool fogSwitch);
void Fog_BuildRamp(const FogSettings& fog, bool fogOn, uint16_t ramp[kFogRampTexels]);

// What the fog shaders compute (reference arithmetic): the ramp sampled
// linearly with a clamped address at u, and the full-screen pass's alpha at
// a view depth (negative: the pixel is discarded, beyond the far clip).
float Fog_SampleRamp(const uint16_t ramp[kFogRampTexels], float u);
float Fog_PassAlpha(const FogParams& p, const uint16_t ramp[kFogRampTexels], float depth);
// ApplyFog of the forward-shaded surfaces: moves rgb towards the fog colour
// x multiplier by the ramp value at the depth (alpha untouched).
void Fog_Apply(const FogParams& p, const uint16_t ramp[kFogRampTexels], float depth, float multiplier, float rgb[3]);

void Fog_Init();
void Fog_Release();
// The rebuild from the live settings (the renderer's answer to every fog
// setter); returns 0.
int32_t FogConstants_Update(const FogSettings& fog, bool fogOn);
// Draws the fog over the current colour target (nothing before the
// renderer is up).
void Fog_Draw();

// The module's state (tests, the start-up check).
struct FogState {
  FogParams params{};
  uint16_t ramp[kFogRampTexels] = {};
  uint32_t ringPosition = 0;
  uint32_t rebuilds = 0;
  GpuConstantBuffer* constants = nullptr;
  GpuTexture* ramps[kFogRampRing] = {};
};
const FogState* Fog_State();
