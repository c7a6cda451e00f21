// The compiled programs of the fog, sky, SSAO and obscurance passes. Each
// blob opens with the program tag and a program number above the software
// rasteriser's range (those draws are recorded, never rasterised); the
// device knows a program by its bytes.
#pragma once
#include <cstdint>

class GpuShader;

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
