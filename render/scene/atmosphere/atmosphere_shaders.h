// The compiled programs of the fog, sky, SSAO and obscurance passes. Each
// blob opens with the program tag and the program number
// kAtmosphereProgramBase + its id: the software rasteriser runs the sky's
// and the fog's (atmosphere_programs.h); the device knows a program by its
// bytes.
#pragma once
#include <cstdint>

class GpuShader;
class GpuRasterizerState;
class GpuDepthStencilState;

constexpr uint32_t kAtmosphereProgramBase = 0xA0;
enum AtmosphereShaderId : uint32_t {
  kShaderFogVs = 0,
  kShaderFogPs = 1,
  kShaderSkyVs = 2,
  kShaderSkyPs = 3,
  kShaderSsaoPs = 4,
  kShaderObscuranceCs = 5,
  kShaderObscuranceCompositePs = 6,
  kAtmosphereShaderCount = 7,
};

// A new shader of the blob's kind (vertex, pixel or compute); null without
// a device.
GpuShader* AtmosphereShader_Create(uint32_t id);

// The states of the full-screen passes: solid, back faces culled, depth
// clip; depth test and write off, no stencil.
void AtmosphereStates_CreateFullscreen(GpuRasterizerState** rasterizer, GpuDepthStencilState** depthState);

// The shaders' saturate: clamped to 0..1, a NaN giving 0.
inline float Shader_Saturate(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }
