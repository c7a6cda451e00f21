#include "render/scene/atmosphere/hdr_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/atmosphere/hdr.h"

// The HDR pipeline's programs as the software rasteriser runs them, with
// the slots and constants of Hdr_Render and the arithmetic of hdr.h.
namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

constexpr uint32_t HpkPointClamp = 1, HpkLinearClamp = 3;

void HpFetch(const RasterEnv& env, uint32_t slot, uint32_t sampler, float u, float v, float out[4]) {
  env.Sample(slot, sampler, u, v, 0.0f, 0.0f, 0.0f, 0.0f, out);
}
bool HpFloats(const RasterEnv& env, uint32_t slot, uint32_t count, float* out) {
  const uint8_t* k = env.Constants(gpu::kStagePixel, slot, count * 4);
  if (!k) return false;
  std::memcpy(out, k, count * 4);
  return true;
}

// The full-screen triangle: texture coordinates, then position; the
// texture coordinates scaled and offset by "QuarterSizeParams" (vertex
// slot 1).
void HpHdrVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  if (!vertex) return;
  float f[4];
  std::memcpy(f, vertex, 16);
  float q[4] = {1, 1, 0, 0};
  if (const uint8_t* k = env.Constants(gpu::kStageVertex, 1, 16)) std::memcpy(q, k, 16);
  out->pos[0] = f[2], out->pos[1] = f[3], out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = f[0] * q[0] + q[2];
  out->v[1] = f[1] * q[1] + q[3];
}

// "BloomParams" (pixel slot 2): w0, wb, wg.
void HpQuarter(const RasterEnv& env, const RasterPixel& in, bool bloom, bool glow, float out[]) {
  HpFetch(env, 0, HpkLinearClamp, in.v[0], in.v[1], out);
  float w[3] = {0, 0, 0};
  HpFloats(env, 2, 3, w);
  float b[4];
  if (bloom) {
    HpFetch(env, 2, HpkLinearClamp, in.v[0], in.v[1], b);
    for (int k = 0; k < 3; ++k) out[k] += w[1] * b[k];
  }
  if (glow) {
    HpFetch(env, 3, HpkLinearClamp, in.v[0], in.v[1], b);
    for (int k = 0; k < 3; ++k) out[k] += w[0] * b[k];
  }
}
bool HpQuarterPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  HpQuarter(env, in, false, false, out);
  return true;
}
bool HpQuarterBloomPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  HpQuarter(env, in, true, false, out);
  return true;
}
bool HpQuarterGlowPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  HpQuarter(env, in, false, true, out);
  return true;
}
bool HpQuarterBothPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  HpQuarter(env, in, true, true, out);
  return true;
}

bool HpLogLuminancePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  float c[4];
  HpFetch(env, 0, HpkLinearClamp, in.v[0], in.v[1], c);
  out[0] = out[1] = out[2] = Hdr_LogLuminance(c);
  return true;
}

// "ReduceParams" (pixel slot 1): the tap offset (sx, sy).
bool HpReducePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  float s[2] = {0, 0};
  HpFloats(env, 1, 2, s);
  float sum = 0.0f, t[4];
  const float dirs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& d : dirs) {
    HpFetch(env, 0, HpkLinearClamp, in.v[0] + d[0] * s[0], in.v[1] + d[1] * s[1], t);
    sum += t[0];
  }
  out[0] = out[1] = out[2] = sum * 0.25f;
  return true;
}

bool HpFinalAveragePs(const RasterEnv& env, const RasterPixel&, float out[]) {
  const float taps[4][2] = {{1.0f / 64, 1.0f / 64}, {3.0f / 64, 1.0f / 64}, {1.0f / 64, 3.0f / 64}, {3.0f / 64, 3.0f / 64}};
  float sum = 0.0f, t[4];
  for (const auto& p : taps) {
    HpFetch(env, 0, HpkLinearClamp, p[0], p[1], t);
    sum += t[0];
  }
  out[0] = out[1] = out[2] = std::exp(sum * 0.25f);
  return true;
}

// "AdaptLuminanceParams" (pixel slot 1): factor, maximum, minimum.
bool HpAdaptPs(const RasterEnv& env, const RasterPixel&, float out[]) {
  float k[3] = {1, 1, 0};
  HpFloats(env, 1, 3, k);
  float s[4], a[4];
  HpFetch(env, 0, HpkPointClamp, 0.0f, 0.0f, s);
  HpFetch(env, 1, HpkPointClamp, 0.0f, 0.0f, a);
  out[0] = out[1] = out[2] = Hdr_Adapt(a[0], s[0], k[0], k[2], k[1]);
  return true;
}

// "ToneMapParams" at pixel slot 1; the scene texel at the pixel (slot 0),
// the adapted value (slot 1), bloom (slot 2) and glow (slot 3) filtered.
bool HpToneMapPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 1, sizeof(HdrToneMapParams));
  if (!raw) return false;
  HdrToneMapParams k;
  std::memcpy(&k, raw, sizeof k);
  float w[3] = {0, 0, 0};
  HpFloats(env, 2, 3, w);
  float scene[4], adapted[4], bloom[4] = {0, 0, 0, 0}, glow[4] = {0, 0, 0, 0};
  HpFetch(env, 0, HpkPointClamp, in.v[0], in.v[1], scene);
  HpFetch(env, 1, HpkPointClamp, 0.0f, 0.0f, adapted);
  // The bloom and glow targets are read only when the tone map adds them.
  if (k.useBloom) HpFetch(env, 2, HpkLinearClamp, in.v[0], in.v[1], bloom);
  if (k.useGlow) HpFetch(env, 3, HpkLinearClamp, in.v[0], in.v[1], glow);
  Hdr_ToneMapPixel(k, scene, adapted[0], bloom, w[1], glow, w[2], out);
  return true;
}
}  // namespace

void HdrPrograms_Register(uint8_t vs, uint8_t quarter, uint8_t logLuminance, uint8_t reduce, uint8_t finalAverage,
                          uint8_t adapt, uint8_t toneMap) {
  gpu::Raster_SetVertexProgram(vs, HpHdrVs);
  gpu::Raster_SetPixelProgram(quarter, HpQuarterPs);
  gpu::Raster_SetPixelProgram(uint8_t(quarter + 1), HpQuarterBloomPs);
  gpu::Raster_SetPixelProgram(uint8_t(quarter + 2), HpQuarterGlowPs);
  gpu::Raster_SetPixelProgram(uint8_t(quarter + 3), HpQuarterBothPs);
  gpu::Raster_SetPixelProgram(logLuminance, HpLogLuminancePs);
  gpu::Raster_SetPixelProgram(reduce, HpReducePs);
  gpu::Raster_SetPixelProgram(finalAverage, HpFinalAveragePs);
  gpu::Raster_SetPixelProgram(adapt, HpAdaptPs);
  gpu::Raster_SetPixelProgram(toneMap, HpToneMapPs);
}
