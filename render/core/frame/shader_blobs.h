// The compiled programs the renderer core carries: the full-screen vertex
// program, the resample and gamma-copy pixel programs, the three FXAA
// levels, the quad and line renderers' programs and the distance-field
// text program. Each is a blob of its fixed size; the device knows a
// program by its bytes.
#pragma once
#include <cstdint>

enum RenderShaderId : uint32_t {
  kShaderFullscreenVs = 0,
  kShaderResamplePs = 1,
  kShaderGammaCopyPs = 2,
  kShaderFxaa1Ps = 3,
  kShaderFxaa2Ps = 4,
  kShaderFxaa3Ps = 5,
  // The quad renderer's programs.
  kShaderQuadVs = 6,
  kShaderQuadTexturedPs = 7,
  kShaderQuadPointPs = 8,
  kShaderQuadUntexturedPs = 9,
  // The line renderer's and the distance-field text programs.
  kShaderLineVs = 10,
  kShaderLinePs = 11,
  kShaderDistanceFieldPs = 12,
  kShaderCount = 13,
};
struct RenderShaderBlob {
  const void* code;
  uint32_t size;
};
RenderShaderBlob RenderShader_Blob(uint32_t id);
