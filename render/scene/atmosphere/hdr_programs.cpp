/*
 * Implements each HDR shader in plain C++ for the software rasteriser and again as GLSL text for a
 * graphics card, and files both under the program numbers that Hdr_Init passes in. The C++ pixel
 * programs call the functions of hdr.h where they can; the quarter copies and the tone map also
 * have versions that shade a whole row at once. A change to the arithmetic, a slot or a constant's
 * place therefore has to be made in the pixel version, the row version, the GLSL text and
 * Hdr_Render together. The programs keep no state: what they need comes from the bound textures
 * and constants.
 */
#include "render/scene/atmosphere/hdr_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_lanes.h"
#include "platform/gpu_raster.h"
#include "render/scene/atmosphere/hdr.h"

// The HDR pipeline's programs as the software rasteriser runs them, with
// the slots and constants of Hdr_Render and the arithmetic of hdr.h.
namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// Sampler slots. The GLSL texts write the same 1 and 3 as literals, so the two must change
// together.
constexpr uint32_t HpkPointClamp = 1, HpkLinearClamp = 3;

void HpFetch(const RasterEnv& env, uint32_t slot, uint32_t sampler, float u, float v, float out[4]) {
  env.Sample(slot, sampler, u, v, 0.0f, 0.0f, 0.0f, 0.0f, out);
}
// When no constants are bound, out is left untouched, so whatever the caller put there beforehand
// serves as the default. The callers below rely on that and ignore the result.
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
  // Without constants the coordinates pass through unchanged, as with the whole-source values of
  // Hdr_Render.
  float q[4] = {1, 1, 0, 0};
  if (const uint8_t* k = env.Constants(gpu::kStageVertex, 1, 16)) std::memcpy(q, k, 16);
  // The vertex is already in clip space; w is 1, so no perspective division alters it.
  out->pos[0] = f[2], out->pos[1] = f[3], out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = f[0] * q[0] + q[2];
  out->v[1] = f[1] * q[1] + q[3];
}

// "BloomParams" (pixel slot 2): w0, wb, wg.
void HpQuarter(const RasterEnv& env, const RasterPixel& in, bool bloom, bool glow, float out[]) {
  // The sample fills all four channels of out; the additions below touch only the first three, so
  // alpha stays the scene's.
  HpFetch(env, 0, HpkLinearClamp, in.v[0], in.v[1], out);
  float w[3] = {0, 0, 0};
  // If the weights are missing they stay 0, and the pass reduces to a plain copy of the scene.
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

// The quarter copies over a row: each target sampled for the whole row.
template <bool Bloom, bool Glow>
void HpQuarterRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool*) {
  // The buffers have a fixed size, so count must not exceed kRasterRowMax.
  float u[gpu::kRasterRowMax] = {}, v[gpu::kRasterRowMax] = {};
  float c[4 * gpu::kRasterRowMax], b[4 * gpu::kRasterRowMax];
  for (uint32_t i = 0; i < count; ++i) u[i] = in[i].v[0], v[i] = in[i].v[1];
  env.SampleRow(0, HpkLinearClamp, u, v, count, c);
  float w[3] = {0, 0, 0};
  HpFloats(env, 2, 3, w);
  // Each pixel owns room for four floats in every render target; only the first target's colour is
  // written here. The row's last parameter is unused because a quarter copy drops no pixel.
  const uint32_t stride = 4 * gpu::kRasterTargets;
  for (uint32_t i = 0; i < count; ++i) std::memcpy(out + i * stride, c + 4 * i, 4 * sizeof(float));
  // The flag is a template argument, so b is read only in the variants that have just filled it.
  if (Bloom) {
    env.SampleRow(2, HpkLinearClamp, u, v, count, b);
    for (uint32_t i = 0; i < count; ++i)
      for (int k = 0; k < 3; ++k) out[i * stride + k] += w[1] * b[4 * i + k];
  }
  if (Glow) {
    env.SampleRow(3, HpkLinearClamp, u, v, count, b);
    for (uint32_t i = 0; i < count; ++i)
      for (int k = 0; k < 3; ++k) out[i * stride + k] += w[0] * b[4 * i + k];
  }
}

// Takes the logarithm of each texel before any averaging, which is what lets the final exponential
// give a geometric mean. Alpha is left alone; the R32 target keeps only the first channel.
bool HpLogLuminancePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  float c[4];
  HpFetch(env, 0, HpkLinearClamp, in.v[0], in.v[1], c);
  out[0] = out[1] = out[2] = Hdr_LogLuminance(c);
  return true;
}

// "ReduceParams" (pixel slot 1): the tap offset (sx, sy).
bool HpReducePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  // With no constants the offset stays 0 and the four taps coincide, so the result is simply the
  // filtered sample at the centre.
  float s[2] = {0, 0};
  HpFloats(env, 1, 2, s);
  float sum = 0.0f, t[4];
  const float dirs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& d : dirs) {
    HpFetch(env, 0, HpkLinearClamp, in.v[0] + d[0] * s[0], in.v[1] + d[1] * s[1], t);
    sum += t[0];
  }
  // An equal-weight mean of logarithms. Since each tap already averages a 2x2 block, two passes
  // weigh all the texels of the 64x64 source alike.
  out[0] = out[1] = out[2] = sum * 0.25f;
  return true;
}

// Ignores the pixel's coordinates and reads fixed places in t64, where the previous pass left its
// 4x4 corner. In texels the taps are at 1 and 3, the borders between texels 0 and 1 and between 2
// and 3, so linear filtering covers the 16 valid texels and nothing beyond them.
bool HpFinalAveragePs(const RasterEnv& env, const RasterPixel&, float out[]) {
  const float taps[4][2] = {{1.0f / 64, 1.0f / 64}, {3.0f / 64, 1.0f / 64}, {1.0f / 64, 3.0f / 64}, {3.0f / 64, 3.0f / 64}};
  float sum = 0.0f, t[4];
  for (const auto& p : taps) {
    HpFetch(env, 0, HpkLinearClamp, p[0], p[1], t);
    sum += t[0];
  }
  // The exponential undoes the logarithm: luminances of 1 and 100 in equal parts average to 10,
  // where an arithmetic mean would give 50.5. Small bright areas therefore pull the exposure less.
  out[0] = out[1] = out[2] = std::exp(sum * 0.25f);
  return true;
}

// "AdaptLuminanceParams" (pixel slot 1): factor, maximum, minimum.
bool HpAdaptPs(const RasterEnv& env, const RasterPixel&, float out[]) {
  // Without constants the factor is 1 and the limits are 0 and 1, so the measured value is taken
  // over at once.
  float k[3] = {1, 1, 0};
  HpFloats(env, 1, 3, k);
  float s[4], a[4];
  // The corner texel is the only one that holds the measurement; the rest of t16 still has the
  // 16x16 reduction in it.
  HpFetch(env, 0, HpkPointClamp, 0.0f, 0.0f, s);
  HpFetch(env, 1, HpkPointClamp, 0.0f, 0.0f, a);
  // The constants hold the maximum before the minimum, while Hdr_Adapt takes the minimum first,
  // hence the swapped indices.
  out[0] = out[1] = out[2] = Hdr_Adapt(a[0], s[0], k[0], k[2], k[1]);
  return true;
}

// "ToneMapParams" at pixel slot 1; the scene texel at the pixel (slot 0),
// the adapted value (slot 1), bloom (slot 2) and glow (slot 3) filtered.
bool HpToneMapPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 1, sizeof(HdrToneMapParams));
  // There is no sensible default for these constants, so the pixel is dropped instead of shaded.
  if (!raw) return false;
  HdrToneMapParams k;
  std::memcpy(&k, raw, sizeof k);
  float w[3] = {0, 0, 0};
  HpFloats(env, 2, 3, w);
  float scene[4], adapted[4], bloom[4] = {0, 0, 0, 0}, glow[4] = {0, 0, 0, 0};
  // The scene is read with the point sampler, so neighbouring texels do not blur into it; the
  // smaller bloom and glow images are filtered.
  HpFetch(env, 0, HpkPointClamp, in.v[0], in.v[1], scene);
  HpFetch(env, 1, HpkPointClamp, 0.0f, 0.0f, adapted);
  // The bloom and glow targets are read only when the tone map adds them.
  if (k.useBloom) HpFetch(env, 2, HpkLinearClamp, in.v[0], in.v[1], bloom);
  if (k.useGlow) HpFetch(env, 3, HpkLinearClamp, in.v[0], in.v[1], glow);
  // The glow weight here is the third constant, not the first one that the quarter pass uses.
  Hdr_ToneMapPixel(k, scene, adapted[0], bloom, w[1], glow, w[2], out);
  return true;
}

// Hdr_ToneMapPixel over four pixels in the vector lanes, each lane the
// scalar arithmetic in its order: scene, bloom and glow hold four floats
// for each of the four pixels (bloom and glow null when the tone map does
// not add them), out one colour every `stride` floats; n (1 to 4) pixels
// are written.
void HpToneMapLanes(const HdrToneMapParams& k, const float* scene, float adapted, const float* bloom, float wb,
                    const float* glow, float wg, uint32_t n, float* out, uint32_t stride) {
  using gpu::RasterLane;
  // One lane vector per colour channel: gathering from scene + ch picks channel ch of four
  // neighbouring pixels.
  RasterLane c[3];
  const RasterLane zero = gpu::Lane_Splat(0.0f), top = gpu::Lane_Splat(kHdrMaxSceneValue);
  for (int ch = 0; ch < 3; ++ch) {
    // Clamp, scale, cut at 0, then add, in the same order as Hdr_ToneMapPixel. Another order would
    // make a row's pixels differ from those shaded singly.
    c[ch] = gpu::Lane_Max(gpu::Lane_Min(gpu::Lane_Gather4(scene + ch), top) * k.scale[0] + k.scale[1], zero);
    if (bloom) c[ch] += wb * gpu::Lane_Gather4(bloom + ch);
    if (glow) c[ch] += wg * gpu::Lane_Gather4(glow + ch);
  }
  // The exposure is the same for the whole image, so it and the scale derived from it stay plain
  // floats.
  const float la = k.dynamicExposure ? adapted : k.fixedLuminance;
  const RasterLane l = c[0] * 0.27f + c[1] * 0.67f + c[2] * 0.06f;
  const float scale = k.keyValue / (la + 0.0001f);
  const RasterLane kl = scale * l;
  // Multiplies before dividing, exactly as the scalar curve does; regrouping the terms could
  // change the last bits of the result.
  const RasterLane ld = kl * (1.0f + kl / k.whitePointSquared) / (1.0f + kl);
  const RasterLane f = ld / gpu::Lane_Max(l, gpu::Lane_Splat(0.0001f));
  const RasterLane o[3] = {c[0] * f, c[1] * f, c[2] * f};
  const RasterLane a = gpu::Lane_Sqrt(gpu::Lane_Max(o[0] * 0.299f + o[1] * 0.587f + o[2] * 0.114f, zero));
  // Writes only the first n pixels, so the padding lanes of a short last group do not run past the
  // row.
  gpu::Lane_StorePixels(out, stride, o[0], o[1], o[2], a, n);
}

// The tone map over a row: the constants, the weights and the adapted
// luminance read once, the row's texels sampled together, then four pixels
// at a time as HpToneMapPs shades each.
void HpToneMapRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 1, sizeof(HdrToneMapParams));
  if (!raw) {
    // The row form of returning false from HpToneMapPs: every pixel of the row is marked as
    // dropped.
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  HdrToneMapParams k;
  std::memcpy(&k, raw, sizeof k);
  float w[3] = {0, 0, 0};
  HpFloats(env, 2, 3, w);
  float adapted[4];
  HpFetch(env, 1, HpkPointClamp, 0.0f, 0.0f, adapted);
  float u[gpu::kRasterRowMax], v[gpu::kRasterRowMax];
  // Left unfilled on purpose where a flag is off. The padding loop below writes up to the next
  // full group, so the buffers must have room for count rounded up to a multiple of kRasterLanes.
  float scene[4 * gpu::kRasterRowMax], bloom[4 * gpu::kRasterRowMax], glow[4 * gpu::kRasterRowMax];
  for (uint32_t i = 0; i < count; ++i) u[i] = in[i].v[0], v[i] = in[i].v[1];
  env.SampleRow(0, HpkPointClamp, u, v, count, scene);
  // The bloom and glow targets are read only when the tone map adds them.
  if (k.useBloom) env.SampleRow(2, HpkLinearClamp, u, v, count, bloom);
  if (k.useGlow) env.SampleRow(3, HpkLinearClamp, u, v, count, glow);
  // The last four read past the row: zeros there.
  for (uint32_t i = count; i % gpu::kRasterLanes; ++i)
    for (uint32_t ch = 0; ch < 4; ++ch) scene[4 * i + ch] = bloom[4 * i + ch] = glow[4 * i + ch] = 0.0f;
  const uint32_t stride = 4 * gpu::kRasterTargets;
  for (uint32_t i = 0; i < count; i += gpu::kRasterLanes) {
    // With groups of four and a count of 10, the groups start at 0, 4 and 8, and n is 4, 4 and 2.
    const uint32_t n = count - i < gpu::kRasterLanes ? count - i : gpu::kRasterLanes;
    // A null pointer tells HpToneMapLanes to leave out the image; the local array was never
    // sampled into in that case.
    HpToneMapLanes(k, scene + 4 * i, adapted[0], k.useBloom ? bloom + 4 * i : nullptr, w[1],
                   k.useGlow ? glow + 4 * i : nullptr, w[2], n, out + i * stride, stride);
  }
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kHdrVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  vec4 f = vec4(vbFloat(0), vbFloat(4), vbFloat(8), vbFloat(12));
  vec4 q = cbHas(1, 16) ? cbVec4(1, 0) : vec4(1.0, 1.0, 0.0, 0.0);
  pos = vec4(f.zw, 0.0, 1.0);
  v0.xy = f.xy * q.xy + q.zw;
}
)";
// Wraps a body in the pixel entry point. The body must be string literals, because the pieces are
// joined by literal concatenation.
#define ORVEX_HDR_PS(body) \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" body "}\n"
// The slot and sampler are turned into text, whereas uv has to be a string holding a GLSL
// expression. The two zero vectors match the four zeros that HpFetch passes.
#define ORVEX_HDR_FETCH(slot, smp, uv) "SAMPLE(" #slot ", " #smp ", " uv ", vec2(0.0), vec2(0.0))"
// The flags end up in the text as if (true) or if (false), so one macro yields all four variants.
// As in HpQuarter, the second weight scales the bloom and the first the glow.
#define ORVEX_HDR_QUARTER(bloom, glow)                                                          \
  ORVEX_HDR_PS("  o0 = " ORVEX_HDR_FETCH(0, 3, "v0.xy") ";\n"                                    \
               "  vec3 w = cbHas(2, 12) ? cbVec3(2, 0) : vec3(0.0);\n"                           \
               "  if (" #bloom ") o0.rgb += w.y * " ORVEX_HDR_FETCH(2, 3, "v0.xy") ".rgb;\n"      \
               "  if (" #glow ") o0.rgb += w.x * " ORVEX_HDR_FETCH(3, 3, "v0.xy") ".rgb;\n"       \
               "  return true;\n")
const char kHdrQuarterText[] = ORVEX_HDR_QUARTER(false, false);
const char kHdrQuarterBloomText[] = ORVEX_HDR_QUARTER(true, false);
const char kHdrQuarterGlowText[] = ORVEX_HDR_QUARTER(false, true);
const char kHdrQuarterBothText[] = ORVEX_HDR_QUARTER(true, true);
// The 31.875 is kHdrMaxSceneValue written out, here and in the tone map text; a change to the
// constant does not reach either.
const char kHdrLogLuminanceText[] = ORVEX_HDR_PS(
    "  vec3 k = clamp(" ORVEX_HDR_FETCH(0, 3, "v0.xy") ".rgb, 0.0, 31.875);\n"
    "  o0.rgb = vec3(log(k.r * 0.27 + k.g * 0.67 + k.b * 0.06 + 0.0001));\n"
    "  return true;\n");
// The same four taps as HpReducePs, unrolled in the same order.
const char kHdrReduceText[] = ORVEX_HDR_PS(
    "  vec2 s = cbHas(1, 8) ? vec2(cbFloat(1, 0), cbFloat(1, 4)) : vec2(0.0);\n"
    "  float sum = " ORVEX_HDR_FETCH(0, 3, "v0.xy + vec2(-s.x, -s.y)") ".r;\n"
    "  sum += " ORVEX_HDR_FETCH(0, 3, "v0.xy + vec2(s.x, -s.y)") ".r;\n"
    "  sum += " ORVEX_HDR_FETCH(0, 3, "v0.xy + vec2(-s.x, s.y)") ".r;\n"
    "  sum += " ORVEX_HDR_FETCH(0, 3, "v0.xy + vec2(s.x, s.y)") ".r;\n"
    "  o0.rgb = vec3(sum * 0.25);\n"
    "  return true;\n");
const char kHdrFinalAverageText[] = ORVEX_HDR_PS(
    "  float sum = " ORVEX_HDR_FETCH(0, 3, "vec2(1.0 / 64.0, 1.0 / 64.0)") ".r;\n"
    "  sum += " ORVEX_HDR_FETCH(0, 3, "vec2(3.0 / 64.0, 1.0 / 64.0)") ".r;\n"
    "  sum += " ORVEX_HDR_FETCH(0, 3, "vec2(1.0 / 64.0, 3.0 / 64.0)") ".r;\n"
    "  sum += " ORVEX_HDR_FETCH(0, 3, "vec2(3.0 / 64.0, 3.0 / 64.0)") ".r;\n"
    "  o0.rgb = vec3(exp(sum * 0.25));\n"
    "  return true;\n");
// The minimum must not exceed the maximum: GLSL leaves clamp undefined then, while the C++ Clamp
// returns the maximum.
const char kHdrAdaptText[] = ORVEX_HDR_PS(
    "  vec3 k = cbHas(1, 12) ? cbVec3(1, 0) : vec3(1.0, 1.0, 0.0);\n"
    "  float s = " ORVEX_HDR_FETCH(0, 1, "vec2(0.0)") ".r, a = " ORVEX_HDR_FETCH(1, 1, "vec2(0.0)") ".r;\n"
    "  o0.rgb = vec3(clamp(a + k.x * (s - a), k.z, k.y));\n"
    "  return true;\n");
// The constants are read by byte offset, so these numbers follow the layout of HdrToneMapParams: 0
// key value, 4 squared white point, 8 and 12 scale and offset, 16 fixed luminance, then the flags
// at 20, 24 and 28. Reordering that struct breaks this text without any error from the C++
// compiler.
const char kHdrToneMapText[] = ORVEX_HDR_PS(
    "  if (!cbHas(1, 32)) return false;\n"
    "  vec3 w = cbHas(2, 12) ? cbVec3(2, 0) : vec3(0.0);\n"
    "  vec3 scene = " ORVEX_HDR_FETCH(0, 1, "v0.xy") ".rgb;\n"
    "  float adapted = " ORVEX_HDR_FETCH(1, 1, "vec2(0.0)") ".r;\n"
    "  vec3 c = max(min(scene, vec3(31.875)) * cbFloat(1, 8) + cbFloat(1, 12), 0.0);\n"
    "  if (cbUint(1, 24) != 0u) c += w.y * " ORVEX_HDR_FETCH(2, 3, "v0.xy") ".rgb;\n"
    "  if (cbUint(1, 28) != 0u) c += w.z * " ORVEX_HDR_FETCH(3, 3, "v0.xy") ".rgb;\n"
    "  float la = cbUint(1, 20) != 0u ? adapted : cbFloat(1, 16);\n"
    "  float l = c.r * 0.27 + c.g * 0.67 + c.b * 0.06;\n"
    "  float kl = cbFloat(1, 0) / (la + 0.0001) * l;\n"
    "  float ld = kl * (1.0 + kl / cbFloat(1, 4)) / (1.0 + kl);\n"
    "  o0.rgb = c * (ld / max(l, 0.0001));\n"
    "  o0.a = sqrt(max(o0.r * 0.299 + o0.g * 0.587 + o0.b * 0.114, 0.0));\n"
    "  return true;\n");
#undef ORVEX_HDR_QUARTER
#undef ORVEX_HDR_FETCH
#undef ORVEX_HDR_PS
}  // namespace

// The quarter argument is the first of four consecutive numbers; the others are derived from it
// here, in the order none, bloom, glow, both.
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
  // Row versions exist only for the tone map and the quarter copies, which cover the most pixels.
  // The other passes draw at most 64x64 and are registered one pixel at a time.
  gpu::Raster_SetRowProgram(toneMap, HpToneMapRow);
  // The template flags have to agree with the pixel program filed under the same number above, or
  // the row and single-pixel results would differ.
  gpu::Raster_SetRowProgram(quarter, HpQuarterRow<false, false>);
  gpu::Raster_SetRowProgram(uint8_t(quarter + 1), HpQuarterRow<true, false>);
  gpu::Raster_SetRowProgram(uint8_t(quarter + 2), HpQuarterRow<false, true>);
  gpu::Raster_SetRowProgram(uint8_t(quarter + 3), HpQuarterRow<true, true>);
  using gpu::Glsl_SetProgram;
  // The same numbers serve both back ends, so a shader made by HdrShader_Create needs no knowledge
  // of which one runs it.
  Glsl_SetProgram(gpu::kStageVertex, vs, kHdrVsText);
  Glsl_SetProgram(gpu::kStagePixel, quarter, kHdrQuarterText);
  Glsl_SetProgram(gpu::kStagePixel, uint8_t(quarter + 1), kHdrQuarterBloomText);
  Glsl_SetProgram(gpu::kStagePixel, uint8_t(quarter + 2), kHdrQuarterGlowText);
  Glsl_SetProgram(gpu::kStagePixel, uint8_t(quarter + 3), kHdrQuarterBothText);
  Glsl_SetProgram(gpu::kStagePixel, logLuminance, kHdrLogLuminanceText);
  Glsl_SetProgram(gpu::kStagePixel, reduce, kHdrReduceText);
  Glsl_SetProgram(gpu::kStagePixel, finalAverage, kHdrFinalAverageText);
  Glsl_SetProgram(gpu::kStagePixel, adapt, kHdrAdaptText);
  Glsl_SetProgram(gpu::kStagePixel, toneMap, kHdrToneMapText);
}
