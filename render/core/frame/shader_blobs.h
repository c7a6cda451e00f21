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
  kShaderStereoVs = 13,
  kShaderStereoPs = 14,
  kShaderCount = 15,
};
struct RenderShaderBlob {
  const void* code;
  uint32_t size;
};
// A compiled program as the program carries it: N bytes that open with a
// four-character tag and the program's id; the rest is its body. Modules
// with programs of their own make their blobs with it.
template <uint32_t N>
struct ShaderBlobBytes {
  uint8_t bytes[N];
};
template <uint32_t N>
constexpr ShaderBlobBytes<N> ShaderBlob_Make(const char (&tag)[5], uint8_t id) {
  ShaderBlobBytes<N> b{};
  for (int i = 0; i < 4; ++i) b.bytes[i] = uint8_t(tag[i]);
  b.bytes[4] = id;
  return b;
}
RenderShaderBlob RenderShader_Blob(uint32_t id);

