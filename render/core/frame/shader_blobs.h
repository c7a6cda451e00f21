// The compiled programs the renderer core carries: the full-screen vertex
// program, the resample and gamma-copy pixel programs, the three FXAA
// levels and the quad renderer's programs. Each is a blob of its fixed
// size; the device knows a program by its bytes.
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
  kShaderCount = 10,
};
struct RenderShaderBlob {
  const void* code;
  uint32_t size;
};
RenderShaderBlob RenderShader_Blob(uint32_t id);
