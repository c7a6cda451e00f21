// The particle programs as the software rasteriser runs them: the vertex
// program projects the 56-byte particle vertex through the frame
// constants' view-projection; the pixel programs colour the texture (or
// blend two frames) by the vertex colour, fade soft particles against the
// scene depth, fog them, or bend the scene copy for heat haze.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/effects/particles/particle_renderer.h"
#include "render/effects/particles/particle_shaders.h"
#include "render/scene/atmosphere/fog.h"

using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// Hides a second value in a texture coordinate by adding a whole number of kPfxPackStep to it.
// With the step of 8 that the GLSL copy uses, coordinate 0.25 and weight 0.5 at 127 steps give
// round(63.5) = 64, so 512.25. This only works when the value is the same at every corner of a
// triangle; then interpolation changes just the coordinate.
float PfxPack(float coordinate, float value, float steps) {
  float v = value * steps;
  // Written as a negated comparison so that NaN also becomes 0.
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 4096.0f) v = 4096.0f;
  return coordinate + kPfxPackStep * std::round(v);
}

// Reverses PfxPack. The half step added before the floor allows slightly negative coordinates:
// with steps of 8 the coordinate must lie in [-4, 4), or it spills into the neighbouring count.
// 512.25 gives floor(516.25 / 8) = 64, hence a weight of 64/127 and the coordinate 0.25.
float PfxUnpack(float packed, float steps, float* value) {
  const float n = std::floor((packed + 0.5f * kPfxPackStep) / kPfxPackStep);
  *value = n / steps;
  return packed - n * kPfxPackStep;
}

// Stores the scale as a logarithm, in sixteenths of a power of two, so small and large scales keep
// the same relative precision. Scale 1 gives e = 13 and a count of 208; the cap of 1024 gives e =
// 23 and 368. Scales up to 1/4096 store 0, which no larger scale can produce because its e is
// above 1.
float PfxPackSoft(float coordinate, float scale) {
  float e = 0.0f;
  if (scale > 1.0f / 4096.0f) e = std::log2(scale > 1024.0f ? 1024.0f : scale) + 13.0f;
  return PfxPack(coordinate, e, 16.0f);
}

// A stored 0 comes back as scale 0, which PfxPs takes as no fading at all, not as an infinitely
// sharp fade.
float PfxUnpackSoft(float packed, float* scale) {
  float e = 0.0f;
  const float coordinate = PfxUnpack(packed, 16.0f, &e);
  *scale = e > 0.0f ? std::exp2(e - 13.0f) : 0.0f;
  return coordinate;
}

namespace {

// Sampler slots of the pixel stage: the particle sampler, the renderer's
// point and linear clamps.
constexpr uint32_t kPfxLinearClamp = 5;
// The GLSL text below repeats these offsets and the size as plain numbers (128, 408, 412, 416), so
// a change to the frame constants has to be made in both places.
constexpr uint32_t kFrameViewProjection = 128;
constexpr uint32_t kFrameDepthUnpack = 408;
constexpr uint32_t kFrameBytes = 416;

// View depth of a device depth through the frame's unpack pair.
float PfxViewDepth(const RasterEnv& env, float depth) {
  const uint8_t* fc = env.Constants(gpu::kStagePixel, 0, kFrameBytes);
  // Without frame constants the device depth is passed through unconverted, so callers always get
  // a number.
  if (!fc) return depth;
  float unpack[2];
  std::memcpy(unpack, fc + kFrameDepthUnpack, sizeof unpack);
  // A pair of {1.01, 1.01}, for example, turns device depth 0 into 1 and device depth 1 into about
  // 101. A zero divisor gives a very large finite depth, so no infinity reaches the fade or fog
  // arithmetic.
  const float d = unpack[1] - depth;
  return d != 0.0f ? unpack[0] / d : unpack[0] * 1e6f;
}

// Varyings: 0-3 the colour, 4-5 the first frame's coordinate, 6-7 the
// second frame's with the weight and the soft scale packed in.
void PfxVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  // With no vertex or no frame constants the output is left as the caller set it.
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, kFrameBytes);
  if (!vertex || !fc) return;
  ParticleVertex v;
  std::memcpy(&v, vertex, sizeof v);
  float m[4][4];
  std::memcpy(m, fc + kFrameViewProjection, sizeof m);
  // The position is a row vector multiplied from the left, with w taken as 1, because position[3]
  // carries the crossfade weight.
  for (int j = 0; j < 4; ++j)
    out->pos[j] = v.position[0] * m[0][j] + v.position[1] * m[1][j] + v.position[2] * m[2][j] + m[3][j];
  for (int k = 0; k < 4; ++k) out->v[k] = v.colour[k];
  out->v[4] = v.uv0[0];
  out->v[5] = v.uv0[1];
  out->v[6] = PfxPack(v.uv1[0], v.position[3], kPfxWeightSteps);
  out->v[7] = PfxPackSoft(v.uv1[1], v.uv2[0]);
}

// Both frames are sampled with the derivatives of the first frame's coordinate, so they use the
// same footprint and the packed varyings never need differentiating.
void PfxSampleFrame(const RasterEnv& env, const RasterPixel& in, float u, float v, float out[4]) {
  env.Sample(0, kPfxSamplerSlot, u, v, in.ddx[4], in.ddx[5], in.ddy[4], in.ddy[5], out);
}

// The texture colour of the pixel: frame A, or with crossfade frame B
// blended towards A by the weight.
void PfxTexel(const RasterEnv& env, const RasterPixel& in, bool crossfade, float out[4]) {
  PfxSampleFrame(env, in, in.v[4], in.v[5], out);
  if (!crossfade) return;
  float weight = 0.0f, soft = 0.0f;
  const float u = PfxUnpack(in.v[6], kPfxWeightSteps, &weight);
  // The soft scale is discarded here; decoding it is the only way to get the clean v coordinate
  // back.
  const float v = PfxUnpackSoft(in.v[7], &soft);
  float b[4];
  PfxSampleFrame(env, in, u, v, b);
  for (int k = 0; k < 4; ++k) out[k] = b[k] + (out[k] - b[k]) * weight;
}

// Returning false drops the pixel. Key is a compile-time constant, so each permutation contains
// just its own branches. The alpha is tested before the depth work and again after the soft fade,
// which can bring it below the limit.
template <uint32_t Key>
bool PfxPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  float c[4];
  PfxTexel(env, in, (Key & kPfxKeyCrossfade) != 0, c);
  for (int k = 0; k < 4; ++k) c[k] *= in.v[k];
  if (c[3] < 0.001f) return false;
  const float depth = PfxViewDepth(env, in.z);
  if (Key & kPfxKeySoft) {
    float scale = 0.0f;
    PfxUnpackSoft(in.v[7], &scale);
    float scene[4];
    env.Load(1, int32_t(in.x), int32_t(in.y), scene);
    // The gap counts the same on either side of the scene surface. With scale 2, a gap of 0.5
    // gives a quarter of the alpha, and from a gap of 2 on the particle keeps all of it.
    const float gap = std::fabs(PfxViewDepth(env, scene[0]) - depth);
    const float fade = scale > 0.0f ? gap / scale : 1.0f;
    c[3] *= fade < 1.0f ? fade : 1.0f;
    if (c[3] < 0.001f) return false;
  }
  if (Key & kPfxKeyFog) {
    if (const uint8_t* raw = env.Constants(gpu::kStagePixel, kFogConstantSlot, sizeof(FogParams))) {
      FogParams p;
      std::memcpy(&p, raw, sizeof p);
      if (p.enabled) {
        float u = (depth - p.nearPlane) * p.rcpDepth;
        // Zero times an infinite reciprocal is NaN; it is read as the start of the ramp.
        if (std::isnan(u)) u = 0.0f;
        float ramp[4];
        env.Sample(kFogRampSlot, kPfxLinearClamp, u, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, ramp);
        // Moves the colour towards the fog colour by the ramp's red and leaves alpha alone, so
        // blending still sees the particle's own coverage.
        for (int k = 0; k < 3; ++k) c[k] += (p.colour[k] - c[k]) * ramp[0];
      }
    }
  }
  std::memcpy(out, c, sizeof c);
  return true;
}

// Heat haze: the scene copy (slot 2) at the pixel's screen position moved
// by the texture's red and green about one half, scaled by the colour's
// red and green, the texture's and the colour's alpha and the view depth.
template <uint32_t Key>
bool PfxHazePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  float t[4];
  PfxTexel(env, in, (Key & kPfxKeyCrossfade) != 0, t);
  const float alpha = t[3] * in.v[3];
  const float scale[2] = {in.v[0] * alpha, in.v[1] * alpha};
  // Drops pixels that would hardly move the scene, which saves the sample and leaves the target as
  // it is.
  if (std::fabs(scale[0]) < 0.0001f && std::fabs(scale[1]) < 0.0001f) return false;
  const float depth = PfxViewDepth(env, in.z);
  float rcp[2] = {0.0f, 0.0f};
  // The reciprocal render size, which Pfx_BindMaterial writes at the start of the constants for
  // haze draws.
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, 1, 8)) std::memcpy(rcp, k, sizeof rcp);
  // Scale 1, red 1 and view depth 10 shift the lookup by 0.5 / 20 = 0.025 of the screen width. The
  // constant 10 keeps the divisor well above zero close to the camera and weakens the shift with
  // distance.
  const float u = in.x * rcp[0] + scale[0] * (t[0] - 0.5f) / (10.0f + depth);
  const float v = in.y * rcp[1] + scale[1] * (t[1] - 0.5f) / (10.0f + depth);
  float s[4];
  env.Sample(2, kPfxLinearClamp, u, v, 0.0f, 0.0f, 0.0f, 0.0f, s);
  out[0] = s[0], out[1] = s[1], out[2] = s[2], out[3] = 1.0f;
  return true;
}


// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kPfxPackingText[] = R"(
const float kPackStep = 8.0;
float pfxPack(float coordinate, float value, float steps) {
  float v = value * steps;
  if (!(v > 0.0)) v = 0.0;
  if (v > 4096.0) v = 4096.0;
  return coordinate + kPackStep * floor(v + 0.5);
}
float pfxUnpack(float pk, float steps, out float value) {
  float n = floor((pk + 0.5 * kPackStep) / kPackStep);
  value = n / steps;
  return pk - n * kPackStep;
}
float pfxPackSoft(float coordinate, float scale) {
  float e = 0.0;
  if (scale > 1.0 / 4096.0) e = log2(min(scale, 1024.0)) + 13.0;
  return pfxPack(coordinate, e, 16.0);
}
float pfxUnpackSoft(float pk, out float scale) {
  float e = 0.0;
  float coordinate = pfxUnpack(pk, 16.0, e);
  scale = e > 0.0 ? exp2(e - 13.0) : 0.0;
  return coordinate;
}
)";
// Mirrors PfxVs. The byte offsets are those of ParticleVertex (position 0, colour 16, uv0 32, uv1
// 40, uv2 48), so a change to its layout must be repeated here.
const char kPfxVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 416)) return;
  vec4 p = vec4(vbFloat(0), vbFloat(4), vbFloat(8), vbFloat(12));
  pos = rowTimes(vec4(p.xyz, 1.0), cbMatrix(0, 128));
  v0 = vec4(vbFloat(16), vbFloat(20), vbFloat(24), vbFloat(28));
  v1 = vec4(vbFloat(32), vbFloat(36), pfxPack(vbFloat(40), p.w, 127.0), pfxPackSoft(vbFloat(44), vbFloat(48)));
}
)";
// Holds both PfxPs and PfxHazePs. KEY bit 1 selects the crossfade, 2 the soft fade, 4 the fog and
// 8 the heat haze, which replaces the whole colour path. Limits and constants must stay equal to
// the C++ versions for the two devices to draw alike.
const char kPfxPsText[] = R"(
float pfxViewDepth(float depth) {
  if (!cbHas(0, 416)) return depth;
  float d = cbFloat(0, 412) - depth;
  return d != 0.0 ? cbFloat(0, 408) / d : cbFloat(0, 408) * 1e6;
}
vec4 pfxTexel(vec4 v0, vec4 v1, vec2 dx, vec2 dy) {
  vec4 a = SAMPLE(0, 8, v1.xy, dx, dy);
#if (KEY & 1) != 0
  float weight = 0.0, soft = 0.0;
  float u = pfxUnpack(v1.z, 127.0, weight);
  float v = pfxUnpackSoft(v1.w, soft);
  vec4 b = SAMPLE(0, 8, vec2(u, v), dx, dy);
  a = b + (a - b) * weight;
#endif
  return a;
}
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec2 dx = dFdx(v1.xy), dy = dFdy(v1.xy);
#if (KEY & 8) == 0
  vec4 c = pfxTexel(v0, v1, dx, dy) * v0;
  if (c.a < 0.001) return false;
  float depth = pfxViewDepth(gl_FragCoord.z);
#if (KEY & 2) != 0
  float scale = 0.0;
  pfxUnpackSoft(v1.w, scale);
  float gap = abs(pfxViewDepth(LOAD(1, ivec2(gl_FragCoord.xy)).r) - depth);
  float fade = scale > 0.0 ? gap / scale : 1.0;
  c.a *= min(fade, 1.0);
  if (c.a < 0.001) return false;
#endif
#if (KEY & 4) != 0
  if (cbHas(12, 32) && cbUint(12, 24) != 0u) {
    float u = (depth - cbFloat(12, 12)) * cbFloat(12, 16);
    if (isnan(u)) u = 0.0;
    float ramp = SAMPLE(30, 5, vec2(u, 0.5), vec2(0.0), vec2(0.0)).r;
    c.rgb += (cbVec3(12, 0) - c.rgb) * ramp;
  }
#endif
  o0 = c;
  return true;
#else
  vec4 t = pfxTexel(v0, v1, dx, dy);
  float alpha = t.a * v0.a;
  vec2 scale = v0.xy * alpha;
  if (abs(scale.x) < 0.0001 && abs(scale.y) < 0.0001) return false;
  float depth = pfxViewDepth(gl_FragCoord.z);
  vec2 rcp = cbHas(1, 8) ? vec2(cbFloat(1, 0), cbFloat(1, 4)) : vec2(0.0);
  float u = gl_FragCoord.x * rcp.x + scale.x * (t.r - 0.5) / (10.0 + depth);
  float v = gl_FragCoord.y * rcp.y + scale.y * (t.g - 0.5) / (10.0 + depth);
  o0 = vec4(SAMPLE(2, 5, vec2(u, v), vec2(0.0), vec2(0.0)).rgb, 1.0);
  return true;
#endif
}
)";

// Walks the keys from 0 upwards by recursion. The outer test must be if constexpr: it stops the
// instantiation at kPfxPermutationCount, where a plain if would go on instantiating.
template <uint32_t Key>
void PfxRegister() {
  if constexpr (Key < kPfxPermutationCount) {
    if constexpr ((Key & kPfxKeyHeatHaze) != 0)
      gpu::Raster_SetPixelProgram(kPfxPixelProgramBase + Key, PfxHazePs<Key>);
    else
      gpu::Raster_SetPixelProgram(kPfxPixelProgramBase + Key, PfxPs<Key>);
    PfxRegister<Key + 1>();
  }
}

}  // namespace

void PfxPrograms_Register() {
  gpu::Raster_SetVertexProgram(kPfxVertexProgram, PfxVs);
  PfxRegister<0>();
  // Static, so the text pointers handed to gpu::Glsl_SetProgram outlive this call.
  static std::string vertex, pixel[kPfxPermutationCount];
  vertex = std::string(kPfxPackingText) + kPfxVsText;
  gpu::Glsl_SetProgram(gpu::kStageVertex, kPfxVertexProgram, vertex.c_str());
  for (uint32_t key = 0; key < kPfxPermutationCount; ++key) {
    // The define has to come first, since the #if lines in the program text test it. Key 5, for
    // instance, builds crossfade with fog.
    pixel[key] = "#define KEY " + std::to_string(key) + "\n" + kPfxPackingText + kPfxPsText;
    gpu::Glsl_SetProgram(gpu::kStagePixel, kPfxPixelProgramBase + key, pixel[key].c_str());
  }
}
