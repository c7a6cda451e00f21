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

// A program blob of N bytes as the program carries it: the "OVSH" tag, the
// program number the software rasteriser knows it by, then its body.
template <uint32_t N>
struct RenderShaderBytes {
  uint8_t bytes[N];
};
template <uint32_t N>
constexpr RenderShaderBytes<N> RenderShaderBytes_Make(uint8_t program) {
  RenderShaderBytes<N> b{};
  b.bytes[0] = 'O';
  b.bytes[1] = 'V';
  b.bytes[2] = 'S';
  b.bytes[3] = 'H';
  b.bytes[4] = program;
  return b;
}
