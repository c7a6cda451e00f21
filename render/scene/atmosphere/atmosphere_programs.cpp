#include "render/scene/atmosphere/atmosphere_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"
#include "render/scene/atmosphere/fog.h"
#include "render/scene/atmosphere/skybox.h"

// The sky's and the fog's programs as the software rasteriser runs them:
// the slots and constants of Skybox_Render and Fog_Draw, the arithmetic of
// Skybox_Shade and Fog_PassAlpha.
namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

constexpr uint32_t AtkPointClamp = 1, AtkLinearClamp = 3;

// The sky's triangle: clip positions (x, y, z, w); varyings 0-1 the clip xy.
void AtSkyVs(const RasterEnv&, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  if (!vertex) return;
  std::memcpy(out->pos, vertex, 16);
  out->v[0] = out->pos[0], out->v[1] = out->pos[1];
}

// The view direction through the pixel: its clip point taken through
// "SkyboxConstants"' frustum-to-camera-direction matrix.
void AtSkyPixel(const SkyboxConstants& k, const RasterPixel& in, float out[]) {
  const float p[4] = {in.v[0], in.v[1], 1.0f, 1.0f};
  float d[4];
  for (int j = 0; j < 4; ++j)
    d[j] = p[0] * k.frustumToCamDir[j] + p[1] * k.frustumToCamDir[4 + j] + p[2] * k.frustumToCamDir[8 + j] +
           p[3] * k.frustumToCamDir[12 + j];
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len > 0.0f)
    for (int j = 0; j < 3; ++j) d[j] /= len;
  Skybox_Shade(k, d, out);
  out[3] = 1.0f;
}
bool AtSkyPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, kSkyboxConstantSlot, sizeof(SkyboxConstants));
  if (!raw) return false;
  SkyboxConstants k;
  std::memcpy(&k, raw, sizeof k);
  AtSkyPixel(k, in, out);
  return true;
}
// The same over a row, the constants read once.
void AtSkyRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, kSkyboxConstantSlot, sizeof(SkyboxConstants));
  if (!raw) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  SkyboxConstants k;
  std::memcpy(&k, raw, sizeof k);
  for (uint32_t i = 0; i < count; ++i) AtSkyPixel(k, in[i], out + i * 4 * gpu::kRasterTargets);
}

// The fog's triangle: clip x, y; varyings 0-1 the texture coordinate.
void AtFogVs(const RasterEnv&, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  if (!vertex) return;
  float p[2];
  std::memcpy(p, vertex, 8);
  out->pos[0] = p[0], out->pos[1] = p[1], out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = p[0] * 0.5f + 0.5f, out->v[1] = 0.5f - p[1] * 0.5f;
}

// The fog ramp's coordinate at the normal buffer's texel n; false where
// the pixel is left.
bool AtFogRampAt(const FogParams& p, const float n[4], float* u) {
  const float depth = n[3];
  if (!p.enabled || depth > p.farClip) return false;
  *u = (depth - p.nearPlane) * p.rcpDepth;
  if (std::isnan(*u)) *u = 0.0f;
  return true;
}
void AtFogColour(const FogParams& p, const float ramp[4], float out[]) {
  out[0] = p.colour[0], out[1] = p.colour[1], out[2] = p.colour[2];
  out[3] = ramp[0];
}
// The fog colour over the scene by the ramp's amount at the view distance
// of the normal buffer (slot 0); past the far clip the pixel is left.
bool AtFogPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, kFogConstantSlot, sizeof(FogParams));
  if (!raw) return false;
  FogParams p;
  std::memcpy(&p, raw, sizeof p);
  float n[4], u;
  env.Sample(0, AtkPointClamp, in.v[0], in.v[1], 0.0f, 0.0f, 0.0f, 0.0f, n);
  if (!AtFogRampAt(p, n, &u)) return false;
  float ramp[4];
  env.Sample(kFogRampSlot, AtkLinearClamp, u, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, ramp);
  AtFogColour(p, ramp, out);
  return true;
}
// The same over a row: the constants read once, the buffer's texels and
// then the ramp's sampled together.
void AtFogRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, kFogConstantSlot, sizeof(FogParams));
  if (!raw) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  FogParams p;
  std::memcpy(&p, raw, sizeof p);
  float u[gpu::kRasterRowMax], v[gpu::kRasterRowMax], n[4 * gpu::kRasterRowMax], ramp[4 * gpu::kRasterRowMax];
  for (uint32_t i = 0; i < count; ++i) u[i] = in[i].v[0], v[i] = in[i].v[1];
  env.SampleRow(0, AtkPointClamp, u, v, count, n);
  uint32_t at[gpu::kRasterRowMax], m = 0;
  for (uint32_t i = 0; i < count; ++i) {
    keep[i] = AtFogRampAt(p, n + 4 * i, &u[m]);
    if (keep[i]) v[m] = 0.5f, at[m++] = i;
  }
  env.SampleRow(kFogRampSlot, AtkLinearClamp, u, v, m, ramp);
  for (uint32_t j = 0; j < m; ++j) AtFogColour(p, ramp + 4 * j, out + at[j] * 4 * gpu::kRasterTargets);
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kSkyVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  pos = vec4(vbFloat(0), vbFloat(4), vbFloat(8), vbFloat(12));
  v0.xy = pos.xy;
}
)";
const char kSkyPsText[] = R"(
float skyGlow(vec3 d, vec3 dir, float power) {
  float len = length(dir);
  float cosine = len > 0.0 ? dot(d, dir) / len : 0.0;
  return pow(clamp01(cosine * 0.5 + 0.5), power);
}
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(3, 224)) return false;
  vec4 d4 = rowTimes(vec4(v0.xy, 1.0, 1.0), cbMatrix(3, 0));
  vec3 d = d4.xyz;
  float len = length(d);
  if (len > 0.0) d /= len;
  vec3 c = cbVec3(3, 64);
  if (cbUint(3, 196) == 0u) {
    float h1 = max(1.0 - (cbUint(3, 204) != 0u ? abs(d.y) : max(d.y, 0.0)), 0.00001);
    c = c + (cbVec3(3, 80) - c) * pow(h1, cbFloat(3, 176));
    if (cbUint(3, 200) == 0u) {
      float h2 = max(1.0 - (cbUint(3, 208) != 0u ? abs(d.y) : max(d.y, 0.0)), 0.00001);
      c = c + (cbVec3(3, 96) - c) * pow(h2, cbFloat(3, 180));
    }
  }
  if (cbUint(3, 212) == 0u) {
    c = c + (cbVec3(3, 128) - c) * skyGlow(d, cbVec3(3, 112), cbFloat(3, 184));
    if (cbUint(3, 216) == 0u) c = c + (cbVec3(3, 160) - c) * skyGlow(d, cbVec3(3, 144), cbFloat(3, 188));
  }
  o0 = vec4(min(c, vec3(31.875)), 1.0);
  return true;
}
)";
const char kFogVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  vec2 p = vec2(vbFloat(0), vbFloat(4));
  pos = vec4(p, 0.0, 1.0);
  v0.xy = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
}
)";
const char kFogPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(12, 32)) return false;
  float depth = SAMPLE(0, 1, v0.xy, vec2(0.0), vec2(0.0)).a;
  if (cbUint(12, 24) == 0u || depth > cbFloat(12, 20)) return false;
  float u = (depth - cbFloat(12, 12)) * cbFloat(12, 16);
  if (isnan(u)) u = 0.0;
  o0 = vec4(cbVec3(12, 0), SAMPLE(30, 3, vec2(u, 0.5), vec2(0.0), vec2(0.0)).r);
  return true;
}
)";
}  // namespace

void AtmospherePrograms_Register() {
  gpu::Raster_SetVertexProgram(kAtmosphereProgramBase + kShaderSkyVs, AtSkyVs);
  gpu::Raster_SetPixelProgram(kAtmosphereProgramBase + kShaderSkyPs, AtSkyPs);
  gpu::Raster_SetRowProgram(kAtmosphereProgramBase + kShaderSkyPs, AtSkyRow);
  gpu::Raster_SetVertexProgram(kAtmosphereProgramBase + kShaderFogVs, AtFogVs);
  gpu::Raster_SetPixelProgram(kAtmosphereProgramBase + kShaderFogPs, AtFogPs);
  gpu::Raster_SetRowProgram(kAtmosphereProgramBase + kShaderFogPs, AtFogRow);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kAtmosphereProgramBase + kShaderSkyVs, kSkyVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kAtmosphereProgramBase + kShaderSkyPs, kSkyPsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kAtmosphereProgramBase + kShaderFogVs, kFogVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kAtmosphereProgramBase + kShaderFogPs, kFogPsText);
}
