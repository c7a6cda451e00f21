// The coronas' programs as the device stand-in's rasteriser runs them, and
// in GLSL for a device on the graphics card: the sprite's corner through
// the view-projection of "CoronasConstants", the texture times the
// corona's colour, and the soft variant that fades the texture's alpha
// where the sprite nears the scene's surface.
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/effects/glow/corona_renderer.h"
#include "render/effects/glow/glow_shaders.h"

namespace {

using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

constexpr uint32_t kCpLinearClamp = 3;
constexpr uint32_t kCpFrameBytes = 416, kCpDepthUnpackOffset = 400;

// Varyings: v[0..3] = (u, v, fade distance, clip w), v[4..7] = the colour
// with alpha 1.
void CpVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kCoronaConstantsSlot, sizeof(CoronasConstants));
  if (!vertex || !k) return;
  CoronaVertex cv;
  std::memcpy(&cv, vertex, sizeof cv);
  float m[4][4];
  std::memcpy(m, k, sizeof m);
  const float* p = cv.position;
  for (int j = 0; j < 4; ++j) out->pos[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
  out->v[0] = cv.texcoord[0], out->v[1] = cv.texcoord[1], out->v[2] = cv.texcoord[2], out->v[3] = out->pos[3];
  out->v[4] = cv.colour[0], out->v[5] = cv.colour[1], out->v[6] = cv.colour[2], out->v[7] = 1.0f;
}

bool CpPlainPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  float t[4];
  env.Sample(0, kCpLinearClamp, in.v[0], in.v[1], 0, 0, 0, 0, t);
  for (int c = 0; c < 4; ++c) out[c] = t[c] * in.v[4 + c];
  return true;
}

bool CpSoftPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, kCpFrameBytes);
  if (!fc) return false;
  float unpack[4], depth[4], t[4];
  std::memcpy(unpack, fc + kCpDepthUnpackOffset, sizeof unpack);
  env.Load(kCoronaDepthSlot, int32_t(in.x), int32_t(in.y), depth);
  env.Sample(0, kCpLinearClamp, in.v[0], in.v[1], 0, 0, 0, 0, t);
  const float denominator = unpack[3] - depth[0];
  const float sceneDepth = denominator != 0.0f ? unpack[2] / denominator : 0.0f;
  // Without a fade distance the division's infinity gives 1: no fade.
  const float fade = in.v[2] > 0.0f ? std::fmin(std::fabs(sceneDepth - in.v[3]) / in.v[2], 1.0f) : 1.0f;
  t[3] *= fade;
  for (int c = 0; c < 4; ++c) out[c] = t[c] * in.v[4 + c];
  return true;
}

const char kCpVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(3, 80)) return;
  pos = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(3, 0));
  v0 = vec4(vbFloat(36), vbFloat(40), vbFloat(44), pos.w);
  v1 = vec4(vbVec3(24), 1.0);
}
)";
const char kCpPlainPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  o0 = SAMPLE(0, 3, v0.xy, vec2(0.0), vec2(0.0)) * v1;
  return true;
}
)";
const char kCpSoftPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!vcbHas(0, 416)) return false;
  vec4 unpack = vcbVec4(0, 400);
  float depth = LOAD(1, ivec2(gl_FragCoord.xy)).r;
  vec4 t = SAMPLE(0, 3, v0.xy, vec2(0.0), vec2(0.0));
  float denominator = unpack.w - depth;
  float sceneDepth = denominator != 0.0 ? unpack.z / denominator : 0.0;
  t.a *= v0.z > 0.0 ? min(abs(sceneDepth - v0.w) / v0.z, 1.0) : 1.0;
  o0 = t * v1;
  return true;
}
)";

}  // namespace

void Corona_RegisterPrograms() {
  gpu::Raster_SetVertexProgram(kGlowCoronaVs, CpVs);
  gpu::Raster_SetPixelProgram(kGlowCoronaPlainPs, CpPlainPs);
  gpu::Raster_SetPixelProgram(kGlowCoronaSoftPs, CpSoftPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kGlowCoronaVs, kCpVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kGlowCoronaPlainPs, kCpPlainPsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kGlowCoronaSoftPs, kCpSoftPsText);
}
