// The passes' kernels as the raster stand-in runs them: the same slots and
// constants as the compiled programs they stand for: the frame's copy and
// colour passes, noise, texture blend and the custom filters, bloom, both
// depths of field, the camera motion blur, the radial blur and the fish-eye
// projections, and the colour table's lookup in its volume texture.
#include <cmath>
#include <initializer_list>
#include <cstring>

#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"
#include "render/effects/fullscreen/fsfx_passes.h"

namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// These sampler numbers are part of the agreement with the GLSL texts further down, which write 2,
// 5 and 6 as literals in their SAMPLE calls. Changing a number here means changing it in the texts
// too, or the two kinds of device would sample the same pass differently.
constexpr uint32_t kTrilinearWrap = 2, kFilteredClamp = 5, kPointClamp = 6;

// Copies the first `bytes` bytes of a bound constant buffer into a struct and reports whether the
// buffer was there. `bytes` may be smaller than the struct, since some buffers are uploaded
// without their padding, but it must not be larger or the copy would run past `out`. On false
// `out` is not written, so callers have to leave before they read it.
template <class K>
bool ReadConstants(const RasterEnv& env, uint32_t stage, uint32_t slot, uint32_t bytes, K* out) {
  // A null result means the slot cannot supply the constants. The pixel programs pass this on by
  // returning false themselves, the row form does it by clearing its keep flags, and the vertex
  // programs return with the outputs that depend on the constants unset.
  const uint8_t* raw = env.Constants(stage, slot, bytes);
  if (!raw) return false;
  *out = K{};
  // The struct was zeroed first, so whatever lies beyond the copied bytes reads as 0. For the
  // bloom constants, 92 of 96 bytes arrive and `pad` stays 0.
  std::memcpy(out, raw, bytes);
  return true;
}

// A coordinate made from a preset's values may be infinite or not a number
// (a zero scale or size): such a sample reads black, never the texture.
void SampleAt(const RasterEnv& env, uint32_t slot, uint32_t sampler, float u, float v, float out[4]) {
  if (!std::isfinite(u) || !std::isfinite(v)) {
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    return;
  }
  env.Sample(slot, sampler, u, v, 0.0f, 0.0f, 0.0f, 0.0f, out);
}

// ---- bloom: pixel positions scaled by the reciprocal sizes -------------------------------
bool BloomThresholdPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  // The pass draws into a blur-sized target, so the pixel position times the reciprocal size in
  // blurSize[2] and [3] gives the uv. At 960 pixels wide, the centre 480.5 lands at about 0.5005.
  // The colour arithmetic is left to AdvancedBloom_Threshold, which also fills the alpha with the
  // fade.
  AdvancedBloomConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kAdvancedBloomUploadBytes, &k)) return false;
  float c[4];
  SampleAt(env, 0, kFilteredClamp, in.x * k.blurSize[2], in.y * k.blurSize[3], c);
  AdvancedBloom_Threshold(k, c, out);
  return true;
}

// Blurs along one direction per draw: uvOffset holds the step, so a blur in both axes takes two
// draws with different offsets. The source and the target have to be different textures, because
// neighbouring pixels are read while the result is being written.
bool BloomBlurPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  AdvancedBloomConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kAdvancedBloomUploadBytes, &k)) return false;
  const float u = in.x * k.blurSize[2], v = in.y * k.blurSize[3];
  float sum[3] = {0, 0, 0};
  // The taps sit symmetrically about the pixel, so the image does not shift, and the four weights
  // of 0.25 add up to 1, so the brightness is kept. With a step of one texel the taps fall on
  // texel borders, where a linear filter averages two texels per tap.
  for (float t : {-1.5f, -0.5f, 0.5f, 1.5f}) {
    float c[4];
    SampleAt(env, 0, kFilteredClamp, u + k.uvOffset[0] * t, v + k.uvOffset[1] * t, c);
    for (int i = 0; i < 3; ++i) sum[i] += c[i] * 0.25f;
  }
  for (int i = 0; i < 3; ++i) out[i] = sum[i];
  out[3] = 1.0f;
  return true;
}

// Unlike the two passes before it, this one draws at frame size, hence framebufferSize rather than
// blurSize for the uv. The filtered sampler stretches the smaller bloom image, outputColour tints
// and scales it, and the alpha is a constant 1, so the strength has to be in the colour.
bool BloomCompositePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  AdvancedBloomConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kAdvancedBloomUploadBytes, &k)) return false;
  float c[4];
  SampleAt(env, 0, kFilteredClamp, in.x * k.framebufferSize[2], in.y * k.framebufferSize[3], c);
  for (int i = 0; i < 3; ++i) out[i] = c[i] * k.outputColour[i];
  out[3] = 1.0f;
  return true;
}

// ---- the frame's colour passes: slot 0 at the full-screen uv --------------------------
bool CopyPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], out);
  return true;
}

// The copy over a row: the finite points sampled together, the others 0.
void CopyRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool*) {
  // The arrays have room for kRasterRowMax pixels, so `count` must not exceed that.
  float u[gpu::kRasterRowMax] = {}, v[gpu::kRasterRowMax] = {}, c[4 * gpu::kRasterRowMax];
  // `at` remembers which pixel each packed coordinate came from. With three pixels of which the
  // middle one is not finite, n ends at 2 and `at` holds 0 and 2.
  uint32_t at[gpu::kRasterRowMax], n = 0;
  // A pixel's output spans four floats for each of the kRasterTargets targets. The copy writes the
  // first target's four and steps over the rest.
  const uint32_t stride = 4 * gpu::kRasterTargets;
  for (uint32_t i = 0; i < count; ++i) {
    if (!std::isfinite(in[i].v[0]) || !std::isfinite(in[i].v[1])) {
      for (int k = 0; k < 4; ++k) out[i * stride + k] = 0.0f;
      continue;
    }
    // One statement joined by commas; `at[n++]` comes last so that u, v and `at` are all written
    // at the same n before it advances.
    u[n] = in[i].v[0], v[n] = in[i].v[1], at[n++] = i;
  }
  env.SampleRow(0, kFilteredClamp, u, v, n, c);
  // Scatters the packed samples back to their own pixels. The pixels that were skipped already
  // hold 0 from the loop above.
  for (uint32_t j = 0; j < n; ++j) std::memcpy(out + at[j] * stride, c + 4 * j, 4 * sizeof(float));
}

// A linear curve per colour channel: coefficients[1] is the slope and coefficients[0] the offset.
// A slope of 1.2 with an offset of -0.1 leaves 0.5 where it is (0.6 - 0.1) and spreads the other
// values away from it. The result is not clamped here, and the alpha stays that of the image.
bool BrightnessContrastPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxBrightnessContrastConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], out);
  for (int i = 0; i < 3; ++i) out[i] = out[i] * k.coefficients[1] + k.coefficients[0];
  return true;
}

// Moves the colour towards its tinted grey by `strength`: 0 keeps the image and 1 gives the grey
// times the tint. For (0.9, 0.6, 0.3) the grey is 0.6, so a tint of (1, 1, 0.5) at full strength
// gives (0.6, 0.6, 0.3).
bool DesaturateTintPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxDesaturateTintConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], out);
  // The grey must be taken before the loop, because the loop overwrites the channels it is made
  // from.
  const float grey = (out[0] + out[1] + out[2]) / 3.0f;
  for (int i = 0; i < 3; ++i) out[i] += k.strength * (grey * k.tint[i] - out[i]);
  return true;
}

// Runs each channel through FSFX_GammaApply with its own channel index, and leaves the alpha
// alone. The GLSL text for this pass spells its curve out as a cubic instead of sharing the
// function, so a change to the curve has to be made in both places.
bool GammaPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxGammaConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], out);
  for (uint32_t i = 0; i < 3; ++i) out[i] = FSFX_GammaApply(k, i, out[i]);
  return true;
}

// Replaces the colour by an entry of the map at slot 1 chosen by luminance, mixed in by
// `intensity`. At 0 the image's colour is unchanged, at 1 it is wholly the map's.
bool ColourMapPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxIntensityConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], out);
  // The three weights add up to 1, so white looks up the far end of the map and black the near
  // end; pure red lands at 0.27. The v of 0.5 is the middle of the map, which for a map one row
  // high is the centre of that row.
  const float l = 0.27f * out[0] + 0.67f * out[1] + 0.06f * out[2];
  float m[4];
  SampleAt(env, 1, kFilteredClamp, l, 0.5f, m);
  for (int i = 0; i < 3; ++i) out[i] += k.intensity * (m[i] - out[i]);
  out[3] = 1.0f;
  return true;
}

// The colour table: the image's colour looked up in the 16-entry-per-axis
// volume at slot 1 (rgb 0 and 1 at the first and last entries' centres),
// its weight as alpha for the blend over the image.
bool ColourCorrectionPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxIntensityConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  float c[4];
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], c);
  float uvw[3];
  // 0.9375 is 15/16 and 0.03125 is half of 1/16. A channel of 0 therefore reads at 0.03125, one of
  // 1 at 0.96875, and the filter blends between real entries across the whole range. Without the
  // half-entry inset the two ends of the range would lie in the clamped border of the volume.
  for (int i = 0; i < 3; ++i) uvw[i] = c[i] * 0.9375f + 0.03125f;
  env.SampleVolume(1, kFilteredClamp, uvw, out);
  out[3] = k.intensity;
  return true;
}

// The same over a row: the constants read and the image and the volume
// found once, each pixel's colour and lookup as the pixel program has them.
void ColourCorrectionRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  FsfxIntensityConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) {
    // The row form of returning false: with no constants, none of the row's pixels are kept.
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  float c[4 * gpu::kRasterRowMax], uvw[3 * gpu::kRasterRowMax], table[4 * gpu::kRasterRowMax];
  float u[gpu::kRasterRowMax] = {}, v[gpu::kRasterRowMax] = {};
  uint32_t at[gpu::kRasterRowMax], n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Packs the finite coordinates together so that the image can be sampled in one call. The
    // comma expression matters, since all three assignments belong to the `if`.
    if (std::isfinite(in[i].v[0]) && std::isfinite(in[i].v[1])) u[n] = in[i].v[0], v[n] = in[i].v[1], at[n++] = i;
  }
  env.SampleRow(0, kFilteredClamp, u, v, n, c);
  // The two branches give the same result for a row without gaps; this one avoids the matching by
  // index.
  if (n == count) {
    // Every point finite (the screen's): colour i is sample i.
    for (uint32_t i = 0; i < count; ++i)
      for (int e = 0; e < 3; ++e) uvw[3 * i + e] = c[4 * i + e] * 0.9375f + 0.03125f;
  } else {
    // A point that is not finite reads black, as SampleAt gives it.
    for (uint32_t i = 0, j = 0; i < count; ++i) {
      // `j` advances only when pixel i is the next one that was sampled. With `at` holding 0 and
      // 2, pixel 0 takes sample 0, pixel 1 finds no match and gets null, and pixel 2 takes sample
      // 1. This relies on `at` being in rising order, which the packing loop ensures.
      const float* from = j < n && at[j] == i ? c + 4 * j++ : nullptr;
      // Black still goes through the table: it becomes coordinate 0.03125, the centre of the first
      // entry, so such a pixel shows what the table holds for black rather than plain 0.
      for (int e = 0; e < 3; ++e) uvw[3 * i + e] = (from ? from[e] : 0.0f) * 0.9375f + 0.03125f;
    }
  }
  // Here the lookup covers all `count` pixels, not just the n that were sampled, because the black
  // ones need a table entry as well.
  env.SampleVolumeRow(1, kFilteredClamp, uvw, count, table);
  const uint32_t stride = 4 * gpu::kRasterTargets;
  for (uint32_t i = 0; i < count; ++i) {
    // Three floats, not four: the table's own alpha is dropped and the intensity takes its place,
    // as in the pixel form.
    std::memcpy(out + i * stride, table + 4 * i, 3 * sizeof(float));
    out[i * stride + 3] = k.intensity;
  }
}

// The mean of two copies of the image, one read ahead by the second offset and one read behind by
// the first, so the two images need not be shifted equally. With all offsets 0 both reads agree
// and the image comes through unchanged.
bool DoubleVisionPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxDoubleVisionConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  // The base uv is a scale and a shift of the pixel position, so the pass can map its pixels onto
  // part of the source instead of the whole of it.
  const float u = in.x * k.xMul + k.xAdd, v = in.y * k.yMul + k.yAdd;
  float a[4], b[4];
  SampleAt(env, 0, kFilteredClamp, u + k.xOffset2, v + k.yOffset2, a);
  SampleAt(env, 0, kFilteredClamp, u - k.xOffset1, v - k.yOffset1, b);
  for (int i = 0; i < 3; ++i) out[i] = 0.5f * (a[i] + b[i]);
  out[3] = 1.0f;
  return true;
}

// The noise over the image: its texture at the pixel's screen uv, moved
// and repeated; the blend multiplies it in.
bool NoisePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxNoiseConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  // The full-screen uv is the pixel over the screen size.
  float n[4];
  // The wrapping sampler is what repeats the noise: a screen uv of 0.5 times 4 plus 0.3 is 2.3,
  // which reads the texture at 0.3. A clamping sampler would smear the edge texel over most of the
  // screen.
  SampleAt(env, 1, kTrilinearWrap, in.v[0] * k.uvMult[0] + k.uvFrom[0], in.v[1] * k.uvMult[1] + k.uvFrom[1], n);
  // The intensity scales the colour but not the alpha, which passes through as the texture has it.
  for (int i = 0; i < 3; ++i) out[i] = n[i] * k.intensity;
  out[3] = n[3];
  return true;
}

// The texture blend's own triangle: (u, v) then the clip position, the uv
// turned, scaled and moved about the centre.
void TextureBlendVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  // With no vertex data nothing is written to `out`.
  if (!vertex) return;
  float f[6];
  std::memcpy(f, vertex, sizeof f);
  // The position is set before the constants are asked for, so a missing buffer leaves the
  // triangle in place and just the uv unset. The six floats are u, v, then x, y, z, w, and the
  // GLSL text reads the same order at bytes 0 to 20.
  for (int i = 0; i < 4; ++i) out->pos[i] = f[2 + i];
  FsfxTextureBlendVsConstants k;
  if (!ReadConstants(env, gpu::kStageVertex, 3, sizeof k, &k)) return;
  // Moving the centre to the origin first makes the rows turn and scale about the middle of the
  // texture instead of its corner; the 0.5 added at the end moves it back.
  const float tu = f[0] - 0.5f, tv = f[1] - 0.5f;
  // The uv is multiplied as a row vector, so a coordinate is summed down a column of `rows` and
  // row 2 holds the shift. With a scale of 2 in rows[0][0] and no shift, u = 1 becomes 0.5 x 2 +
  // 0.5 = 1.5 and u = 0 becomes -0.5, so the texture spans half the screen.
  out->v[0] = k.rows[0][0] * tu + k.rows[1][0] * tv + k.rows[2][0] + 0.5f;
  out->v[1] = k.rows[0][1] * tu + k.rows[1][1] * tv + k.rows[2][1] + 0.5f;
}

// The template argument picks the sampler for uv outside 0 to 1: clamped to the edge texel, or
// repeated. Both forms share the colour arithmetic and are registered as two programs.
template <bool kClamp>
bool TextureBlendPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxTextureBlendPsConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  const float u = in.v[0], v = in.v[1];
  // The colour used where the border applies: black with full alpha. The test below replaces it by
  // the texture everywhere else, and it looks at u alone, so the border lies at the left and right
  // of the texture.
  float t[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (!(k.border != 0.0f && (u < 0.0f || u > 1.0f))) SampleAt(env, 1, kClamp ? kFilteredClamp : kTrilinearWrap, u, v, t);
  const float amount = k.blendAmount * k.intensity;
  for (int i = 0; i < 3; ++i) {
    // `base` is the colour at an amount of 0, and it depends on the blend mode through
    // colourModeAdjust. An adjustment of 1 makes it white for texture values of 0 and above, which
    // changes nothing under a multiplying blend; an adjustment of 0 makes it the texture itself.
    // With t = 0.4, an adjustment of 1 and an amount of 0.5, the result is 1 - 0.5 x 0.6 = 0.7.
    const float base = std::fmin(std::fmax(t[i] + k.colourModeAdjust, 0.0f), 1.0f);
    out[i] = base + amount * (t[i] - base);
  }
  // The alpha carries the amount too, for blends that weigh by alpha rather than by colour.
  out[3] = amount * t[3];
  return true;
}

// The custom filters: each result mixed over the pixel by the intensity.
void Saturate(float rgb[3], float amount) {
  // Scales the saturation through hue, saturation and value: the largest channel is the value and
  // stays fixed, so a change of `amount` moves the other two channels towards it or away from it.
  const float v = std::fmax(rgb[0], std::fmax(rgb[1], rgb[2]));
  const float lo = std::fmin(rgb[0], std::fmin(rgb[1], rgb[2]));
  const float chroma = v - lo;
  // Both are divisors below. Written as negated comparisons, the tests also return early for
  // values that are not numbers.
  if (!(v > 0.0f) || !(chroma > 0.0f)) return;  // grey keeps its colour
  float h;
  // The hue is counted in sixths of a turn. Adding 6 before the remainder keeps it from going
  // negative: for (1, 0, 0.5) the quotient is -0.5 and the hue becomes 5.5, between magenta and
  // red.
  if (v == rgb[0]) h = std::fmod((rgb[1] - rgb[2]) / chroma + 6.0f, 6.0f);
  else if (v == rgb[1]) h = (rgb[2] - rgb[0]) / chroma + 2.0f;
  else h = (rgb[0] - rgb[1]) / chroma + 4.0f;
  // Capped at 1 so that the smallest channel stops at 0 instead of going negative when `amount` is
  // large.
  const float sat = std::fmin(chroma / v * amount, 1.0f);
  const float c = v * sat;
  // Rebuilds each channel from the hue. For (0.8, 0.4, 0.4) with an amount of 2 the hue is 0, the
  // saturation 0.5 doubles to 1 and c is 0.8. Red gets k = 5, whose clamped distance is 0, and
  // stays 0.8; green (k = 3) and blue (k = 1) get distance 1 and drop to 0.
  for (int i = 0; i < 3; ++i) {
    // The distance of each channel's own hue point, as the cone gives it.
    const float k = std::fmod(float(i == 0 ? 5 : i == 1 ? 3 : 1) + h, 6.0f);
    rgb[i] = v - c * std::fmax(std::fmin(std::fmin(k, 4.0f - k), 1.0f), 0.0f);
  }
}

// One body for the six filters, chosen at compile time. Each branch edits `r`, which starts as the
// pixel itself, so a pixel that fails a filter's test comes through the final mix unchanged.
template <uint32_t kFilter>
bool CustomFilterPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FsfxCustomFilterConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kFsfxCustomFilterUploadBytes, &k)) return false;
  float c[4], r[4];
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], c);
  for (int i = 0; i < 4; ++i) r[i] = c[i];
  const float sum = c[0] + c[1] + c[2];
  if (kFilter == 0) {
    // Pixels of enough total brightness turn to their grey mean, while darker ones keep their
    // colour. (0.5, 0.3, 0.2) sums to 1.0 and becomes 0.333 in all three channels.
    if (sum >= 0.6f) r[0] = r[1] = r[2] = sum / 3.0f;
  } else if (kFilter == 1) {
    // Measures the distance from pure red using the square roots of the channels; green and blue
    // appear unsquared because the square of their root is the value itself. Pure red has distance
    // 0 and keeps its colour. White has about 1.41, more than 0.6, and turns into grey 0.2 x 3 =
    // 0.6.
    const float s = std::sqrt(c[0]) - 1.0f;
    if (std::sqrt(s * s + c[1] + c[2]) > 0.6f) r[0] = r[1] = r[2] = 0.2f * sum, r[3] = 1.0f;
  } else if (kFilter == 2) {
    float n[4];
    SampleAt(env, 3, kPointClamp, in.v[0], in.v[1], n);
    // Depth from the fourth channel of slot 3, held to the range 0 to rcp2[0] and scaled to 0 to
    // 1. A pixel at or beyond that range gets z = 1 and is left untouched by the test below.
    const float z = std::fmin(std::fmax(n[3], 0.0f), k.rcp2[0]) / k.rcp2[0];
    if (z < 1.0f) {
      // `a` runs from rcp[2] at depth 0 to rcp[3] at the end of the range, and cubing it keeps the
      // effect small until `a` is large.
      const float a = k.rcp[2] + z * (k.rcp[3] - k.rcp[2]), s = a * a * a;
      float t[4];
      // Splits the colours sideways: red is read from the right, blue from the left, and green
      // stays in place. With s = 0.5 the reads are 0.025 of the screen away on either side, and
      // the pixel is dimmed by the factor 0.9875.
      SampleAt(env, 0, kFilteredClamp, in.v[0] + 0.05f * s, in.v[1], t);
      r[0] = t[0];
      r[1] = c[1];
      SampleAt(env, 0, kFilteredClamp, in.v[0] - 0.05f * s, in.v[1], t);
      r[2] = t[2];
      for (int i = 0; i < 3; ++i) r[i] *= 1.0f - 0.025f * s;
      r[3] = 1.0f;
    }
  } else if (kFilter == 3) {
    r[0] = 1.0f, r[1] = r[2] = 0.0f, r[3] = 1.0f;
  } else if (kFilter == 4) {
    Saturate(r, k.saturate[0]);
    r[3] = 1.0f;
  } else {
    // The setting counts in powers of two: 1 doubles the colour, -1 halves it and 0 leaves it as
    // it is.
    const float e = std::exp2(k.saturate[1]);
    for (int i = 0; i < 3; ++i) r[i] *= e;
    r[3] = 1.0f;
  }
  // The alpha is mixed like the colours. At an intensity of 0 the output is the sampled pixel
  // whatever the filter did.
  for (int i = 0; i < 4; ++i) out[i] = c[i] + k.intensity * (r[i] - c[i]);
  return true;
}

// ---- gaussian depth of field: depth in the fourth channel of slot 1 ----------------------
float SceneDepth(const RasterEnv& env, float u, float v) {
  // Read with the point sampler, because a filtered depth at an object's edge would be a value
  // between the two surfaces that belongs to neither. A coordinate that is not finite gives depth
  // 0, which the depth passes treat as very near.
  float n[4];
  SampleAt(env, 1, kPointClamp, u, v, n);
  return n[3];
}

// Shrinks the image for the blur and stores in the alpha how far each pixel lies in front of the
// sharp range. The template argument adds the desaturation and changes nothing else.
template <bool kDesaturate>
bool DofDownsamplePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  GaussianDofConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kGaussianDofUploadBytes, &k)) return false;
  const float u = in.x * k.blurSize[2], v = in.y * k.blurSize[3];
  SampleAt(env, 0, kFilteredClamp, u, v, out);
  if (kDesaturate) {
    const float grey = (out[0] + out[1] + out[2]) * 0.3333f;
    // A saturation of 1 returns the colour and 0 the grey. The weight 0.3333 is written out in the
    // GLSL text as well, so that both give the same grey.
    for (int i = 0; i < 3; ++i) out[i] = grey + k.saturation * (out[i] - grey);
  }
  // The floor of 0.01 keeps the division finite when the two near distances coincide; the ramp is
  // then a very steep step.
  const float ramp = std::fmax(k.yMinusX, 0.01f);
  // The alpha is 1 up to focal[0] and falls to 0 over the ramp. With focal[0] = 2 and a ramp of 4,
  // depth 3 gives 1 - 1/4 = 0.75 and depth 6 or more gives 0.
  out[3] = std::fmin(std::fmax(1.0f - (SceneDepth(env, u, v) - k.focal[0]) / ramp, 0.0f), 1.0f);
  return true;
}

// The same four taps as the bloom blur, but with the alpha blurred along with the colour, so that
// the near coverage written by the downsample spreads past the edges of near objects.
bool DofBlurPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  GaussianDofConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kGaussianDofUploadBytes, &k)) return false;
  const float u = in.x * k.blurSize[2], v = in.y * k.blurSize[3];
  float sum[4] = {0, 0, 0, 0};
  for (float t : {-1.5f, -0.5f, 0.5f, 1.5f}) {
    float c[4];
    SampleAt(env, 0, kFilteredClamp, u + k.uvOffset[0] * t, v + k.uvOffset[1] * t, c);
    for (int i = 0; i < 4; ++i) sum[i] += c[i] * 0.25f;
  }
  for (int i = 0; i < 3; ++i) out[i] = sum[i];
  // bleedScale acts once per draw, so after a pass in each direction the alpha has been scaled by
  // its square.
  out[3] = sum[3] * k.bleedScale;
  return true;
}

// A full-screen triangle from the vertex index: screen uv, then the mask's.
void TextureMaskVs(const RasterEnv& env, const uint8_t*, uint32_t id, RasterVertex* out) {
  // Vertices 0, 1 and 2 give the uv (0, 0), (2, 0) and (0, 2), which are the clip positions (-1,
  // 1), (3, 1) and (-1, -3). That one triangle covers the whole screen without vertex data and
  // without a diagonal seam.
  const float u = float((id << 1) & 2), v = float(id & 2);
  out->pos[0] = u * 2.0f - 1.0f, out->pos[1] = 1.0f - v * 2.0f, out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = u, out->v[1] = v;
  FsfxMaskRows rows;
  // Without the rows the position and screen uv above are still valid; the mask's uv is the part
  // left unset.
  if (!ReadConstants(env, gpu::kStageVertex, 3, sizeof rows, &rows)) return;
  // The mask uses the same centre-based, row-vector transform as the texture blend, with the rows
  // laid out as in FsfxMaskRows. Identity rows give the screen uv back.
  const float tx = u - 0.5f, ty = v - 0.5f;
  out->v[2] = rows.rows[0][0] * tx + rows.rows[1][0] * ty + rows.rows[2][0] + 0.5f;
  out->v[3] = rows.rows[0][1] * tx + rows.rows[1][1] * ty + rows.rows[2][1] + 0.5f;
}

// Outputs the image at slot 0 with the blur amount as alpha, for blending over the frame. The
// masked form also needs the mask's uv in v[2] and v[3], so it has to be drawn with a vertex
// program that writes them, such as TextureMaskVs.
template <bool kMasked>
bool DofCompositePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  GaussianDofConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kGaussianDofUploadBytes, &k)) return false;
  const float u = in.x * k.framebufferSize[2], v = in.y * k.framebufferSize[3];
  SampleAt(env, 0, kFilteredClamp, u, v, out);
  // The amount is the larger of the near and far ramps. With focal distances of 1, 3, 10 and 20,
  // depths 2 and 15 both give 0.5, while depth 5 lies in the sharp band and gives 0, so the frame
  // shows through untouched there.
  out[3] = GaussianDof_BlurAmount(SceneDepth(env, u, v), k.focal) * k.strength;
  if (kMasked) {
    float m[4];
    SampleAt(env, 2, kTrilinearWrap, in.v[2], in.v[3], m);
    out[3] *= m[3];
  }
  return true;
}

// ---- bokeh depth of field: the circle of confusion, then the hexagon -------------------
bool BokehCocPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  struct {
    float d[4];
  } k;
  if (!ReadConstants(env, gpu::kStagePixel, 1, sizeof k, &k)) return false;
  const float depth = SceneDepth(env, in.v[0], in.v[1]);
  // Depth goes into red and the circle of confusion into green. The bright pass and the combine
  // both read green from this image, so the two channels must not change places.
  out[0] = depth;
  // For distances 1, 3, 10 and 20, depth 2 is halfway up the near ramp and gives 1 - 0.5 = 0.5,
  // depth 5 gives 0, and depth 15 is halfway up the far ramp and gives 1 - 1 + 0.5 = 0.5.
  out[1] = BokehDof_CircleOfConfusion(depth, k.d);
  out[2] = 0.0f;
  out[3] = 1.0f;
  return true;
}

// Sixteen bytes of which the first 12 are uploaded. Two programs read this layout: the bright pass
// at slot 1, and the second blur at slot 2, where just the power is used.
struct BokehBright {
  float oneOverSize[2];
  float power;
  float pad;
};
// The two blur directions are in pixels and become uv steps when multiplied by oneOverSize. The 24
// bytes before the padding are what the blur programs ask for.
struct BokehBlur {
  float dir0[2], dir1[2];
  float oneOverSize[2];
  float pad[2];
};

// Raises the colour to a power and multiplies it by the circle of confusion, which is also stored
// as alpha. Blurring the two together gives a weighted mean, so sharp pixels add next to nothing
// to a neighbour's blur, and a power above 1 makes bright points dominate it.
bool BokehBrightPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  BokehBright k;
  if (!ReadConstants(env, gpu::kStagePixel, 1, 12, &k)) return false;
  const float u = in.x * k.oneOverSize[0], v = in.y * k.oneOverSize[1];
  float c[4], coc[4];
  SampleAt(env, 0, kFilteredClamp, u, v, c);
  SampleAt(env, 1, kFilteredClamp, u, v, coc);
  // The floor keeps a little weight even in pixels that are in focus, so the later division by the
  // blurred weight has something to divide by.
  const float w = std::fmax(coc[1], 0.001f);
  for (int i = 0; i < 3; ++i) out[i] = std::pow(std::fabs(c[i]), k.power) * w;
  out[3] = w;
  return true;
}

// The mean of ten samples of a slot along a step, from half a step out.
void BokehLine(const RasterEnv& env, uint32_t slot, float u, float v, const float step[2], float out[4]) {
  // Cleared first because the loop adds into it; the caller's array may hold anything.
  for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  for (int n = 0; n < 10; ++n) {
    float c[4];
    // The offsets run from 0.5 to 9.5 steps, all on one side of the pixel. The line therefore
    // starts at the pixel and does not pass through it, and the hexagon comes from joining such
    // lines in different directions.
    const float t = float(n) + 0.5f;
    SampleAt(env, slot, kFilteredClamp, u + step[0] * t, v + step[1] * t, c);
    for (int i = 0; i < 4; ++i) out[i] += c[i] * 0.1f;
  }
}

// Writes two targets in one draw, floats 0 to 3 for the first and 4 to 7 for the second. The first
// is the line along direction 0, the second the mean of the lines along both directions; the
// second blur needs both images.
bool BokehBlur1Ps(const RasterEnv& env, const RasterPixel& in, float out[8]) {
  BokehBlur k;
  if (!ReadConstants(env, gpu::kStagePixel, 1, 24, &k)) return false;
  const float u = in.x * k.oneOverSize[0], v = in.y * k.oneOverSize[1];
  // The directions are in pixels, so each component is scaled by its own axis. Leaving this out
  // would stretch the shape by the target's aspect.
  const float d0[2] = {k.dir0[0] * k.oneOverSize[0], k.dir0[1] * k.oneOverSize[1]};
  const float d1[2] = {k.dir1[0] * k.oneOverSize[0], k.dir1[1] * k.oneOverSize[1]};
  float a[4], b[4];
  BokehLine(env, 0, u, v, d0, a);
  BokehLine(env, 0, u, v, d1, b);
  for (int i = 0; i < 4; ++i) {
    out[i] = a[i];
    out[4 + i] = (a[i] + b[i]) * 0.5f;
  }
  return true;
}

// Joins the hexagon from two more lines and then undoes the bright pass. It reads the directions
// at slot 1 and a power at slot 2, and gives up if either buffer is missing.
bool BokehBlur2Ps(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  BokehBlur k;
  BokehBright p;
  if (!ReadConstants(env, gpu::kStagePixel, 1, 24, &k) || !ReadConstants(env, gpu::kStagePixel, 2, 12, &p))
    return false;
  const float u = in.x * k.oneOverSize[0], v = in.y * k.oneOverSize[1];
  const float d0[2] = {k.dir0[0] * k.oneOverSize[0], k.dir0[1] * k.oneOverSize[1]};
  const float d1[2] = {k.dir1[0] * k.oneOverSize[0], k.dir1[1] * k.oneOverSize[1]};
  float c[4], d[4];
  BokehLine(env, 1, u, v, d1, c);  // the mean: 0.2 x the sum is twice it
  BokehLine(env, 0, u, v, d0, d);
  float s[4];
  // Slot 1 counts double. If it holds the second image of the first blur, that image is already a
  // mean of two lines, so the doubling gives all three parts of the hexagon equal shares. The
  // division by 3 keeps an even area at its own value.
  for (int i = 0; i < 4; ++i) s[i] = (2.0f * c[i] + d[i]) / 3.0f;
  // Dividing by the blurred weight takes the circle of confusion back out, and the power is meant
  // to be the inverse of the bright pass's. A colour of 0.5 squared with weight 0.5 is stored as
  // 0.125; 0.125 / 0.5 = 0.25, and the power 0.5 returns 0.5. Where no weight arrived the colour
  // is 0 instead of a division by zero.
  for (int i = 0; i < 3; ++i) out[i] = s[3] > 0.0f ? std::pow(std::fabs(s[i] / s[3]), p.power) : 0.0f;
  out[3] = s[3];
  return true;
}

// Places the hexagon image over the frame with the pixel's own circle of confusion as alpha, so
// sharp pixels keep the frame's colour under an alpha blend.
bool BokehCombinePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  struct {
    float inverseSize[2];
  } k;
  if (!ReadConstants(env, gpu::kStagePixel, 1, sizeof k, &k)) return false;
  const float u = in.x * k.inverseSize[0], v = in.y * k.inverseSize[1];
  float coc[4];
  SampleAt(env, 0, kFilteredClamp, u, v, out);
  // Point sampled, unlike the image above it, so that the focus of one surface does not leak into
  // its neighbour at an edge.
  SampleAt(env, 1, kPointClamp, u, v, coc);
  out[3] = coc[1];
  return true;
}

// ---- camera motion blur: velocity from depth, three blur steps, then over the image -------
float Clamp01(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }

// The four dot products of (p, 1) with the rows.
void TransformRows(const float rows[4][4], const float p[3], float out[4]) {
  // Here each row is dotted with a column vector and the translation sits in the fourth element of
  // a row. The mask rows and the radial transforms are multiplied the other way round, so matrices
  // cannot be passed between them without transposing.
  for (int i = 0; i < 4; ++i) out[i] = rows[i][0] * p[0] + rows[i][1] * p[1] + rows[i][2] * p[2] + rows[i][3];
}
// Projects a world point to a screen uv. It returns false and leaves `uv` alone when w is too
// close to 0 to divide by, or is not a number. A negative w is still divided, so the result is
// then mirrored.
bool ProjectUv(const float rows[4][4], const float world[3], float uv[2]) {
  float c[4];
  TransformRows(rows, world, c);
  if (!(std::fabs(c[3]) > 1e-6f)) return false;
  uv[0] = c[0] / c[3] * 0.5f + 0.5f;
  // Clip space points up and uv points down, hence the sign. A clip point of (2, 2) with w = 4
  // gives u = 0.75 and v = 0.25.
  uv[1] = -c[1] / c[3] * 0.5f + 0.5f;
  return true;
}

bool MotionVelocityPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  MotionBlurConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  // Takes the nearest of the four full-size depths under this half-size pixel, so that a near
  // object's edge keeps the near object's motion and cutoff. `first` lets the first sample replace
  // the starting 0, which would otherwise win every minimum.
  float depth = 0.0f;
  bool first = true;
  for (float oy : {-0.5f, 0.5f})
    for (float ox : {-0.5f, 0.5f}) {
      // `in` is a half-size pixel centre. For 10.5 the expression gives 20.5 and 21.5, the centres
      // of the two full-size pixels it covers.
      const float d = SceneDepth(env, (in.x * 2.0f + ox) * k.screenSize[2], (in.y * 2.0f + oy) * k.screenSize[3]);
      depth = first ? d : std::fmin(depth, d);
      first = false;
    }
  const float ndc[2] = {in.x * k.screenToWorld[2] - 1.0f, in.y * k.screenToWorld[3] - 1.0f};
  // Scaling the normalised position by the lens factors and the depth gives the point in view
  // space: 0.5 with a factor of 0.8 at depth 10 is x = 4. The depth has to be the distance along
  // the view axis for this to hold.
  const float view[3] = {ndc[0] * k.screenToWorld[0] * depth, ndc[1] * k.screenToWorld[1] * depth, depth};
  float world4[4];
  TransformRows(k.invView, view, world4);
  const float world[3] = {world4[0], world4[1], world4[2]};
  float now[2], before[2];
  // Stays 0 when either projection fails, so such a pixel counts as not moving.
  float v[2] = {0.0f, 0.0f};
  // The uv of now comes from the same projection, so a still camera moves nothing.
  if (ProjectUv(k.viewProj, world, now) && ProjectUv(k.prevViewProj, world, before)) {
    v[0] = now[0] - before[0];
    v[1] = now[1] - before[1];
  }
  // The length is measured in pixels of the half-size target, so that horizontal and vertical
  // motion weigh the same whatever the aspect.
  const float px = v[0] * k.halfScreenSize[0], py = v[1] * k.halfScreenSize[1];
  const float length = std::sqrt(px * px + py * py);
  // Fades the blur in with distance. depthCutoff[0] is where it starts and depthCutoff[1] is the
  // length of the fade, not its end: with 5 and 20, depth 15 gives 0.5 and depth 25 gives 1.
  const float c = Clamp01((depth - k.depthCutoff[0]) / k.depthCutoff[1]);
  // Motion below 0.15 on the scaled length gives no positive alpha, which hides slight camera
  // movement. A scaled length of 0.25 at full cutoff gives 0.1 x 3 = 0.3.
  const float alpha = c * (length * k.other[3] - 0.15f) * 3.0f;
  float noise[4];
  // The noise repeats every 64 half-size pixels.
  SampleAt(env, 3, kTrilinearWrap, in.x / 64.0f, in.y / 64.0f, noise);
  // Noise from 0 to 1 varies the length between 0.9 and 1.0 of its value, which breaks up banding.
  // The divisor limits the blur: a scaled length of 2 is halved, so longer motion keeps its
  // direction but the vector grows no further.
  const float scale = k.other[1] * (noise[3] * 0.1f + 0.9f) / std::fmax(length * k.other[3], 1.0f);
  // Stored around 0.5, so 0.5 means no motion and both signs fit a target that holds 0 to 1. The
  // blur steps undo this with the other two packUnpack values, which have to match these.
  out[0] = v[0] * scale * k.packUnpack[0] * c + 0.5f;
  out[1] = v[1] * scale * k.packUnpack[1] * c + 0.5f;
  out[2] = c;
  out[3] = alpha;
  return true;
}

// Makes the half-size image the blur steps start from, with a blur weight in its alpha. It runs
// after the velocity pass, whose result it reads at slot 2.
bool MotionHalfCopyPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  MotionBlurConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  float m = 1.0f;
  for (float oy : {-0.4f, 0.4f})
    for (float ox : {-0.6f, 0.6f}) {
      float s[4];
      SampleAt(env, 2, kFilteredClamp, in.v[0] + ox * k.halfScreenSize[2], in.v[1] + oy * k.halfScreenSize[3], s);
      // The smallest distance fade around the pixel, so that pixels next to something near are
      // held back along with it.
      m = std::fmin(m, s[2]);
    }
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], out);
  // The sixth power drops quickly: a fade of 0.8 gives about 0.52 and one of 0.5 about 0.03, while
  // anything above roughly 0.89 is cut to 1. The floor of 1/255 is the smallest step of an 8-bit
  // channel and keeps the weight from reaching 0.
  out[3] = std::fmin(std::fmax(2.0f * std::pow(m, 6.0f), 1.0f / 255.0f), 1.0f);
  return true;
}

// One blur step along the velocity. The multiplier at slot 3 sets the reach, so repeated draws
// with different multipliers build a long smooth blur from four taps each. Each draw reads the
// previous image at slot 4 and has to write to another target.
bool MotionIterationPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  MotionBlurConstants k;
  struct {
    float step, multiplier;
  } it;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k) || !ReadConstants(env, gpu::kStagePixel, 3, 8, &it))
    return false;
  float vel[4], centre[4];
  SampleAt(env, 2, kFilteredClamp, in.v[0], in.v[1], vel);
  SampleAt(env, 4, kFilteredClamp, in.v[0], in.v[1], centre);
  // Undoes the packing: the 0.5 is taken off before scaling, so a stored 0.5 gives a zero step and
  // all taps land on the pixel itself.
  const float vx = (vel[0] - 0.5f) * k.packUnpack[2] * it.multiplier;
  const float vy = (vel[1] - 0.5f) * k.packUnpack[3] * it.multiplier;
  float sum[3] = {0, 0, 0}, a = 0.0f;
  for (float t : {-0.4f, -0.18f, 0.18f, 0.4f}) {
    float s[4];
    SampleAt(env, 4, kFilteredClamp, in.v[0] + vx * t, in.v[1] + vy * t, s);
    // Weighting by alpha keeps colour from pixels that should stay sharp out of the trail of their
    // neighbours.
    for (int i = 0; i < 3; ++i) sum[i] += s[i] * s[3];
    a += s[3];
  }
  for (int i = 0; i < 3; ++i) {
    // With no weight at all there is no mean to form, and the pixel's own colour stands in.
    const float b = a > 0.0f ? sum[i] / a : centre[i];
    // a / (a + 1) trusts the mean more as weight gathers: four full taps give 0.8, a total weight
    // of 1 gives 0.5. The velocity's blue channel, the distance fade, scales it again, so pixels
    // inside the cutoff keep their colour.
    out[i] = centre[i] + (b - centre[i]) * vel[2] * a / (a + 1.0f);
  }
  // The alpha becomes the velocity's, so it is the weight a following step uses for its taps and
  // the amount by which the composite mixes the blur in.
  out[3] = vel[3];
  return true;
}

// Mixes the blurred half-size image over the full-size one by the blur's alpha. It is the one
// motion blur pass that reads no constants, so it has no way to fail.
bool MotionCompositePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  float blur[4];
  SampleAt(env, 0, kFilteredClamp, in.v[0], in.v[1], out);
  SampleAt(env, 4, kFilteredClamp, in.v[0], in.v[1], blur);
  for (int i = 0; i < 3; ++i) out[i] += (blur[i] - out[i]) * blur[3];
  out[3] = 1.0f;
  return true;
}

// ---- radial blur: four tap coordinates from the clip position ---------------------------
void RadialVs(const RasterEnv& env, const uint8_t*, uint32_t id, RasterVertex* out) {
  const float u = float((id << 1) & 2), v = float(id & 2);
  const float x = u * 2.0f - 1.0f, y = 1.0f - v * 2.0f;
  out->pos[0] = x, out->pos[1] = y, out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  RadialBlurConstants k;
  // Without the transforms the position is already set, but the tap coordinates are not.
  if (!ReadConstants(env, gpu::kStageVertex, 2, sizeof k, &k)) return;
  for (int tap = 0; tap < 4; ++tap) {
    const float (*m)[4] = k.transforms[tap];
    // Row-vector order with z = 0, which is why row 2 is left out, and row 3 is the shift. The
    // input is the clip position, so the transform also has to turn it into a uv: 0.5 and -0.5 on
    // the diagonal with a shift of 0.5 takes (-1, 1) to (0, 0).
    out->v[tap * 2] = x * m[0][0] + y * m[1][0] + m[3][0];
    out->v[tap * 2 + 1] = x * m[0][1] + y * m[1][1] + m[3][1];
  }
}

// Adds the four taps by weight, alpha included. Nothing is normalised here, so the weights have to
// add up to 1 for the brightness to be kept.
bool RadialPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  RadialBlurConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, sizeof k, &k)) return false;
  for (int i = 0; i < 4; ++i) out[i] = 0.0f;
  for (int tap = 0; tap < 4; ++tap) {
    // A tap without weight is not sampled at all, which saves the read when fewer taps are in use.
    if (k.weights[tap] == 0.0f) continue;
    float c[4];
    SampleAt(env, 0, kFilteredClamp, in.v[tap * 2], in.v[tap * 2 + 1], c);
    for (int i = 0; i < 4; ++i) out[i] += c[i] * k.weights[tap];
  }
  return true;
}

// ---- fish-eye: lens point, screen uv and mask coordinate ---------------------------------
void FishEyeVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  if (!vertex) return;
  float f[6];
  std::memcpy(f, vertex, sizeof f);
  // The vertex holds a clip position, a lens point and a screen uv, two floats each. The lens
  // point is separate from the uv, so it can carry its own scale and origin for the distortion.
  out->pos[0] = f[0], out->pos[1] = f[1], out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = f[2], out->v[1] = f[3];
  out->v[2] = f[4], out->v[3] = f[5];
  FsfxMaskRows rows;
  if (!ReadConstants(env, gpu::kStageVertex, 3, sizeof rows, &rows)) return;
  // The mask's uv is derived from the screen uv, not from the lens point, so the mask stays fixed
  // to the screen whatever the lens does.
  const float tx = f[4] - 0.5f, ty = f[5] - 0.5f;
  out->v[4] = rows.rows[0][0] * tx + rows.rows[1][0] * ty + rows.rows[2][0] + 0.5f;
  out->v[5] = rows.rows[0][1] * tx + rows.rows[1][1] * ty + rows.rows[2][1] + 0.5f;
}

// Projection 0 does not displace the image, so it skips the mask and uses 1. For the others the
// mask's alpha scales the displacement, and an alpha of 0 leaves the image undistorted there.
template <uint32_t kProjection>
bool FishEyePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  FishEyeConstants k;
  if (!ReadConstants(env, gpu::kStagePixel, 2, kFishEyeUploadBytes, &k)) return false;
  float m = 1.0f;
  if (kProjection != 0) {
    float mask[4];
    SampleAt(env, 1, kTrilinearWrap, in.v[4], in.v[5], mask);
    m = mask[3];
  }
  const float p[2] = {in.v[0], in.v[1]};
  float uv[2];
  FishEye_SourceUv(k, kProjection, p, m, uv);
  // Uses the wrapping sampler, so a displaced coordinate beyond the edge of the image brings in
  // the opposite side.
  SampleAt(env, 0, kTrilinearWrap, uv[0], uv[1], out);
  out[3] = 1.0f;
  return true;
}
}  // namespace

namespace {
// Some of the same programs in GLSL for a device on the graphics card
// (gpu_glsl.h); a coordinate that is not finite reads black.
#define ORVEX_FSFX_PS(body)                                                                      \
  "vec4 sampleAt(vec2 uv) {\n"                                                                   \
  "  if (isinf(uv.x) || isnan(uv.x) || isinf(uv.y) || isnan(uv.y)) return vec4(0.0);\n"           \
  "  return SAMPLE(0, 5, uv, vec2(0.0), vec2(0.0));\n"                                           \
  "}\n"                                                                                          \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" body "}\n"
// The macro supplies a sampleAt fixed to slot 0 with sampler 5 and wraps the body in psMain.
// Returning true keeps the pixel, as in the kernels above.
const char kFsfxCopyText[] = ORVEX_FSFX_PS("  o0 = sampleAt(v0.xy);\n  return true;\n");
// cbHas and cbFloat take a slot and a byte offset, so these texts depend on the byte layout of the
// constant structs. Moving a field in a struct means changing the offsets here; the compiler
// cannot notice a mismatch.
const char kFsfxBrightnessContrastText[] = ORVEX_FSFX_PS(
    "  if (!cbHas(2, 16)) return false;\n"
    "  o0 = sampleAt(v0.xy);\n"
    "  o0.rgb = o0.rgb * cbFloat(2, 4) + cbFloat(2, 0);\n"
    "  return true;\n");
const char kFsfxDesaturateTintText[] = ORVEX_FSFX_PS(
    "  if (!cbHas(2, 16)) return false;\n"
    "  o0 = sampleAt(v0.xy);\n"
    "  float grey = (o0.r + o0.g + o0.b) / 3.0;\n"
    "  o0.rgb += cbFloat(2, 12) * (grey * cbVec3(2, 0) - o0.rgb);\n"
    "  return true;\n");
const char kFsfxColourCorrectionText[] = ORVEX_FSFX_PS(
    "  if (!cbHas(2, 4)) return false;\n"
    "  vec4 c = sampleAt(v0.xy);\n"
    "  o0 = SAMPLEVOLUME(1, 5, c.rgb * 0.9375 + 0.03125);\n"
    "  o0.a = cbFloat(2, 0);\n"
    "  return true;\n");
// A cubic per channel from four coefficient rows. A second row of 1 with the other rows 0 returns
// the image unchanged.
const char kFsfxGammaText[] = ORVEX_FSFX_PS(
    "  if (!cbHas(2, 64)) return false;\n"
    "  o0 = sampleAt(v0.xy);\n"
    "  vec3 x = o0.rgb;\n"
    "  o0.rgb = cbVec3(2, 0) + cbVec3(2, 16) * x + cbVec3(2, 32) * x * x + cbVec3(2, 48) * x * x * x;\n"
    "  return true;\n");
// The advanced bloom's passes: the pixel's place over the target's size.
const char kFsfxBloomThresholdText[] = ORVEX_FSFX_PS(
    "  if (!cbHas(2, 92)) return false;\n"
    "  vec4 c = sampleAt(gl_FragCoord.xy * cbVec4(2, 0).zw);\n"
    "  vec3 t = clamp(c.rgb - cbVec3(2, 48), 0.0, 1.0) * cbFloat(2, 84);\n"
    "  float grey = (t.r + t.g + t.b) * 0.3333;\n"
    "  o0 = vec4(grey + cbFloat(2, 80) * (t - grey), cbFloat(2, 88));\n"
    "  return true;\n");
// i - 1.5 gives the same four offsets as the kernel's list, -1.5 to 1.5. Bytes 32 hold uvOffset
// and bytes 0 the blur size, whose last two values are the reciprocals.
const char kFsfxBloomBlurText[] = ORVEX_FSFX_PS(
    "  if (!cbHas(2, 92)) return false;\n"
    "  vec2 uv = gl_FragCoord.xy * cbVec4(2, 0).zw, step = cbVec4(2, 32).xy;\n"
    "  vec3 sum = vec3(0.0);\n"
    "  for (int i = 0; i < 4; ++i) sum += sampleAt(uv + step * (float(i) - 1.5)).rgb * 0.25;\n"
    "  o0 = vec4(sum, 1.0);\n"
    "  return true;\n");
const char kFsfxBloomCompositeText[] = ORVEX_FSFX_PS(
    "  if (!cbHas(2, 92)) return false;\n"
    "  vec4 c = sampleAt(gl_FragCoord.xy * cbVec4(2, 16).zw);\n"
    "  o0 = vec4(c.rgb * cbVec3(2, 64), 1.0);\n"
    "  return true;\n");
// The camera motion blur's passes ("MotionBlurConstants" at slot 2).
#define ORVEX_MOTION_PS(body)                                                                               \
  "vec4 sampleAt(int slot, vec2 uv) {\n"                                                                    \
  "  if (isinf(uv.x) || isnan(uv.x) || isinf(uv.y) || isnan(uv.y)) return vec4(0.0);\n"                    \
  "  if (slot == 0) return SAMPLE(0, 5, uv, vec2(0.0), vec2(0.0));\n"                                       \
  "  if (slot == 1) return SAMPLE(1, 6, uv, vec2(0.0), vec2(0.0));\n"                                       \
  "  if (slot == 2) return SAMPLE(2, 5, uv, vec2(0.0), vec2(0.0));\n"                                       \
  "  if (slot == 3) return SAMPLE(3, 2, uv, vec2(0.0), vec2(0.0));\n"                                       \
  "  return SAMPLE(4, 5, uv, vec2(0.0), vec2(0.0));\n"                                                      \
  "}\n"                                                                                                     \
  "vec4 rowsTimes(int at, vec4 p) {\n"                                                                      \
  "  return vec4(dot(cbVec4(2, at), p), dot(cbVec4(2, at + 16), p), dot(cbVec4(2, at + 32), p),\n"          \
  "              dot(cbVec4(2, at + 48), p));\n"                                                            \
  "}\n"                                                                                                     \
  "bool projectUv(int at, vec3 world, out vec2 uv) {\n"                                                     \
  "  vec4 c = rowsTimes(at, vec4(world, 1.0));\n"                                                           \
  "  uv = vec2(0.0);\n"                                                                                     \
  "  if (!(abs(c.w) > 1e-6)) return false;\n"                                                               \
  "  uv = vec2(c.x / c.w * 0.5 + 0.5, -c.y / c.w * 0.5 + 0.5);\n"                                           \
  "  return true;\n"                                                                                        \
  "}\n"                                                                                                     \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" body "}\n"
// The velocity at half size: the nearest depth of the four pixels under it,
// the point moved from the last frame's projection to this one's, packed,
// with the noise's jitter.
const char kFsfxMotionVelocityText[] = ORVEX_MOTION_PS(
    "  if (!cbHas(2, 288)) return false;\n"
    "  vec4 ss = cbVec4(2, 0), hs = cbVec4(2, 16), sw = cbVec4(2, 224), dc = cbVec4(2, 240);\n"
    "  vec4 pu = cbVec4(2, 256), ot = cbVec4(2, 272);\n"
    "  float depth = 0.0;\n"
    "  for (int j = 0; j < 2; ++j)\n"
    "    for (int i = 0; i < 2; ++i) {\n"
    "      vec2 o = vec2(i == 0 ? -0.5 : 0.5, j == 0 ? -0.5 : 0.5);\n"
    "      float d = sampleAt(1, (gl_FragCoord.xy * 2.0 + o) * ss.zw).a;\n"
    "      depth = i + j == 0 ? d : min(depth, d);\n"
    "    }\n"
    "  vec2 ndc = gl_FragCoord.xy * sw.zw - 1.0;\n"
    "  vec4 view = vec4(ndc.x * sw.x * depth, ndc.y * sw.y * depth, depth, 1.0);\n"
    "  vec3 world = rowsTimes(32, view).xyz;\n"
    "  vec2 now, before, v = vec2(0.0);\n"
    "  if (projectUv(96, world, now) && projectUv(160, world, before)) v = now - before;\n"
    "  float px = v.x * hs.x, py = v.y * hs.y;\n"
    "  float len = sqrt(px * px + py * py);\n"
    "  float c = clamp01((depth - dc.x) / dc.y);\n"
    "  float alpha = c * (len * ot.w - 0.15) * 3.0;\n"
    "  vec4 noise = sampleAt(3, gl_FragCoord.xy / 64.0);\n"
    "  float scale = ot.y * (noise.a * 0.1 + 0.9) / max(len * ot.w, 1.0);\n"
    "  o0 = vec4(v.x * scale * pu.x * c + 0.5, v.y * scale * pu.y * c + 0.5, c, alpha);\n"
    "  return true;\n");
// The blue channel at slot 2 is the velocity pass's distance fade; the offsets, the sixth power
// and the 1/255 floor must stay equal to those in MotionHalfCopyPs.
const char kFsfxMotionHalfCopyText[] = ORVEX_MOTION_PS(
    "  if (!cbHas(2, 288)) return false;\n"
    "  vec4 hs = cbVec4(2, 16);\n"
    "  float m = 1.0;\n"
    "  for (int j = 0; j < 2; ++j)\n"
    "    for (int i = 0; i < 2; ++i)\n"
    "      m = min(m, sampleAt(2, v0.xy + vec2((i == 0 ? -0.6 : 0.6) * hs.z, (j == 0 ? -0.4 : 0.4) * hs.w)).b);\n"
    "  o0 = sampleAt(0, v0.xy);\n"
    "  o0.a = min(max(2.0 * pow(m, 6.0), 1.0 / 255.0), 1.0);\n"
    "  return true;\n");
// Byte 4 of slot 3 is the multiplier. The tap table is the same as in MotionIterationPs, and the
// text also falls back to the centre colour when no weight is found.
const char kFsfxMotionIterationText[] = ORVEX_MOTION_PS(
    "  if (!cbHas(2, 288) || !cbHas(3, 8)) return false;\n"
    "  const float kT[4] = float[4](-0.4, -0.18, 0.18, 0.4);\n"
    "  vec4 vel = sampleAt(2, v0.xy), centre = sampleAt(4, v0.xy), pu = cbVec4(2, 256);\n"
    "  float vx = (vel.x - 0.5) * pu.z * cbFloat(3, 4), vy = (vel.y - 0.5) * pu.w * cbFloat(3, 4);\n"
    "  vec3 sum = vec3(0.0);\n"
    "  float a = 0.0;\n"
    "  for (int i = 0; i < 4; ++i) {\n"
    "    vec4 s = sampleAt(4, vec2(v0.x + vx * kT[i], v0.y + vy * kT[i]));\n"
    "    sum += s.rgb * s.a;\n"
    "    a += s.a;\n"
    "  }\n"
    "  vec3 b = a > 0.0 ? sum / a : centre.rgb;\n"
    "  o0.rgb = centre.rgb + (b - centre.rgb) * vel.z * a / (a + 1.0);\n"
    "  o0.a = vel.a;\n"
    "  return true;\n");
const char kFsfxMotionCompositeText[] = ORVEX_MOTION_PS(
    "  o0 = sampleAt(0, v0.xy);\n"
    "  vec4 blur = sampleAt(4, v0.xy);\n"
    "  o0.rgb += (blur.rgb - o0.rgb) * blur.a;\n"
    "  o0.a = 1.0;\n"
    "  return true;\n");
#undef ORVEX_MOTION_PS
// The Gaussian depth of field's passes ("DepthOfFieldConstants" at slot 2):
// the image and its depth at the pixel's place over the target's size.
#define ORVEX_DOF_PS(body)                                                                                  \
  "bool finite2(vec2 p) { return !(isinf(p.x) || isnan(p.x) || isinf(p.y) || isnan(p.y)); }\n"             \
  "#define SAMPLEAT(slot, smp, uv) (finite2(uv) ? SAMPLE(slot, smp, uv, vec2(0.0), vec2(0.0)) : vec4(0.0))\n" \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n"         \
  "  if (!cbHas(2, 84)) return false;\n" body "}\n"
// `desaturate` is pasted into the text as the word true or false, so the branch is settled when
// the shader is compiled and one source serves both programs.
#define ORVEX_DOF_DOWNSAMPLE(desaturate)                                                                    \
  ORVEX_DOF_PS("  vec2 uv = gl_FragCoord.xy * cbVec4(2, 0).zw;\n"                                           \
               "  o0 = SAMPLEAT(0, 5, uv);\n"                                                               \
               "  if (" desaturate ") {\n"                                                                  \
               "    float grey = (o0.r + o0.g + o0.b) * 0.3333;\n"                                          \
               "    o0.rgb = grey + cbFloat(2, 72) * (o0.rgb - grey);\n"                                    \
               "  }\n"                                                                                      \
               "  float ramp = max(cbFloat(2, 76), 0.01);\n"                                                \
               "  o0.a = clamp(1.0 - (SAMPLEAT(1, 6, uv).a - cbFloat(2, 32)) / ramp, 0.0, 1.0);\n"          \
               "  return true;\n")
const char kFsfxDofDownsampleText[] = ORVEX_DOF_DOWNSAMPLE("false");
const char kFsfxDofDownsampleDesaturateText[] = ORVEX_DOF_DOWNSAMPLE("true");
#undef ORVEX_DOF_DOWNSAMPLE
// Byte 48 is uvOffset and byte 68 bleedScale. The check for 84 bytes comes from the enclosing
// macro, which guards all the depth of field texts built with it.
const char kFsfxDofBlurText[] = ORVEX_DOF_PS(
    "  vec2 uv = gl_FragCoord.xy * cbVec4(2, 0).zw, step = cbVec4(2, 48).xy;\n"
    "  vec4 sum = vec4(0.0);\n"
    "  for (int i = 0; i < 4; ++i) sum += SAMPLEAT(0, 5, uv + step * (float(i) - 1.5)) * 0.25;\n"
    "  o0 = vec4(sum.rgb, sum.a * cbFloat(2, 68));\n"
    "  return true;\n");
// The blurred image over the frame by the depth's distance from the sharp
// band, times the mask's alpha (slot 2, its own uv) for the masked one.
#define ORVEX_DOF_COMPOSITE(masked)                                                                         \
  ORVEX_DOF_PS("  vec2 uv = gl_FragCoord.xy * cbVec4(2, 16).zw;\n"                                          \
               "  o0 = SAMPLEAT(0, 5, uv);\n"                                                               \
               "  vec4 f = cbVec4(2, 32);\n"                                                                \
               "  float depth = SAMPLEAT(1, 6, uv).a;\n"                                                    \
               "  float nearA = clamp01(1.0 - (depth - f.x) / max(f.y - f.x, 0.01));\n"                     \
               "  float farA = clamp01((depth - f.z) / max(f.w - f.z, 0.01));\n"                            \
               "  o0.a = max(nearA, farA) * cbFloat(2, 64);\n"                                              \
               "  if (" masked ") o0.a *= SAMPLEAT(2, 2, v0.zw).a;\n"                                       \
               "  return true;\n")
const char kFsfxDofCompositeText[] = ORVEX_DOF_COMPOSITE("false");
// Reads the mask's uv from v0.zw, the place where the mask vertex text puts it.
const char kFsfxDofCompositeMaskedText[] = ORVEX_DOF_COMPOSITE("true");
#undef ORVEX_DOF_COMPOSITE
#undef ORVEX_DOF_PS
// A full-screen triangle from the vertex index: the screen's uv, then the
// mask's through its rows ("g_xTextureScaleOffset" at vertex slot 3).
const char kFsfxTextureMaskVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  float u = float((vid << 1) & 2), v = float(vid & 2);
  pos = vec4(u * 2.0 - 1.0, 1.0 - v * 2.0, 0.0, 1.0);
  v0.xy = vec2(u, v);
  if (!cbHas(3, 48)) return;
  float tx = u - 0.5, ty = v - 0.5;
  vec4 r0 = cbVec4(3, 0), r1 = cbVec4(3, 16), r2 = cbVec4(3, 32);
  v0.z = r0.x * tx + r1.x * ty + r2.x + 0.5;
  v0.w = r0.y * tx + r1.y * ty + r2.y + 0.5;
}
)";
// The other passes: SAMPLEAT reads black where a coordinate is not finite.
#define ORVEX_PASS_PS(body)                                                                                 \
  "bool finite2(vec2 p) { return !(isinf(p.x) || isnan(p.x) || isinf(p.y) || isnan(p.y)); }\n"             \
  "#define SAMPLEAT(slot, smp, uv) (finite2(uv) ? SAMPLE(slot, smp, uv, vec2(0.0), vec2(0.0)) : vec4(0.0))\n" \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" body "}\n"
// The colour map: the image's luminance looks up the map's first row.
const char kFsfxColourMapText[] = ORVEX_PASS_PS(
    "  if (!cbHas(2, 16)) return false;\n"
    "  o0 = SAMPLEAT(0, 5, v0.xy);\n"
    "  float l = 0.27 * o0.r + 0.67 * o0.g + 0.06 * o0.b;\n"
    "  vec4 m = SAMPLEAT(1, 5, vec2(l, 0.5));\n"
    "  o0.rgb += cbFloat(2, 0) * (m.rgb - o0.rgb);\n"
    "  o0.a = 1.0;\n"
    "  return true;\n");
// Fixes the byte order of the constants: the first offset at 0, the second at 8, the shift at 16
// and the scale at 24.
const char kFsfxDoubleVisionText[] = ORVEX_PASS_PS(
    "  if (!cbHas(2, 32)) return false;\n"
    "  vec4 off = cbVec4(2, 0), map = cbVec4(2, 16);\n"
    "  vec2 uv = gl_FragCoord.xy * map.zw + map.xy;\n"
    "  vec4 a = SAMPLEAT(0, 5, uv + off.zw), b = SAMPLEAT(0, 5, uv - off.xy);\n"
    "  o0 = vec4(0.5 * (a.rgb + b.rgb), 1.0);\n"
    "  return true;\n");
// The shift is at byte 0, the repeat at 8 and the intensity at 16; sampler 2 is the wrapping one
// that repeats the noise.
const char kFsfxNoiseText[] = ORVEX_PASS_PS(
    "  if (!cbHas(2, 32)) return false;\n"
    "  vec4 k = cbVec4(2, 0);\n"
    "  vec4 n = SAMPLEAT(1, 2, v0.xy * k.zw + k.xy);\n"
    "  o0 = vec4(n.rgb * cbFloat(2, 16), n.a);\n"
    "  return true;\n");
// The texture blend's triangle: (u, v, x, y, z, w) per vertex, the uv
// turned, scaled and moved about the centre by the rows at vertex slot 3.
const char kFsfxTextureBlendVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  pos = vec4(vbFloat(8), vbFloat(12), vbFloat(16), vbFloat(20));
  if (!cbHas(3, 48)) return;
  float tu = vbFloat(0) - 0.5, tv = vbFloat(4) - 0.5;
  vec4 r0 = cbVec4(3, 0), r1 = cbVec4(3, 16), r2 = cbVec4(3, 32);
  v0.x = r0.x * tu + r1.x * tv + r2.x + 0.5;
  v0.y = r0.y * tu + r1.y * tv + r2.y + 0.5;
}
)";
// `sampler` is a string pasted in place of the sampler number, since SAMPLE is given literal
// numbers throughout these texts.
#define ORVEX_TEXTURE_BLEND(sampler)                                                                        \
  ORVEX_PASS_PS("  if (!cbHas(2, 32)) return false;\n"                                                      \
                "  vec4 k = cbVec4(2, 0);\n"                                                                \
                "  vec4 t = vec4(0.0, 0.0, 0.0, 1.0);\n"                                                    \
                "  if (!(cbFloat(2, 16) != 0.0 && (v0.x < 0.0 || v0.x > 1.0))) t = SAMPLEAT(1, " sampler    \
                ", v0.xy);\n"                                                                               \
                "  float amount = k.y * k.x;\n"                                                             \
                "  vec3 base = clamp(t.rgb + k.z, 0.0, 1.0);\n"                                             \
                "  o0 = vec4(base + amount * (t.rgb - base), amount * t.a);\n"                              \
                "  return true;\n")
const char kFsfxTextureBlendWrapText[] = ORVEX_TEXTURE_BLEND("2");
const char kFsfxTextureBlendClampText[] = ORVEX_TEXTURE_BLEND("5");
#undef ORVEX_TEXTURE_BLEND
// The custom filters ("WKCustomFiltersConstants" at slot 2): each result r
// mixed over the pixel c by the intensity.
#define ORVEX_CUSTOM_FILTER(filter)                                                                         \
  "vec3 saturateBy(vec3 rgb, float amount) {\n"                                                             \
  "  float v = max(rgb.r, max(rgb.g, rgb.b)), lo = min(rgb.r, min(rgb.g, rgb.b)), chroma = v - lo;\n"        \
  "  if (!(v > 0.0) || !(chroma > 0.0)) return rgb;\n"                                                      \
  "  float h;\n"                                                                                            \
  "  if (v == rgb.r) h = mod((rgb.g - rgb.b) / chroma + 6.0, 6.0);\n"                                       \
  "  else if (v == rgb.g) h = (rgb.b - rgb.r) / chroma + 2.0;\n"                                            \
  "  else h = (rgb.r - rgb.g) / chroma + 4.0;\n"                                                            \
  "  float c = v * min(chroma / v * amount, 1.0);\n"                                                        \
  "  vec3 k = mod(vec3(5.0, 3.0, 1.0) + h, 6.0);\n"                                                         \
  "  return v - c * clamp(min(k, 4.0 - k), 0.0, 1.0);\n"                                                    \
  "}\n" ORVEX_PASS_PS("  if (!cbHas(2, 52)) return false;\n"                                                \
                      "  const int kFilter = " filter ";\n"                                                 \
                      "  vec4 rcp = cbVec4(2, 0), rcp2 = cbVec4(2, 16), sat = cbVec4(2, 32);\n"             \
                      "  vec4 c = SAMPLEAT(0, 5, v0.xy), r = c;\n"                                          \
                      "  float sum = c.r + c.g + c.b;\n"                                                    \
                      "  if (kFilter == 0) {\n"                                                             \
                      "    if (sum >= 0.6) r.rgb = vec3(sum / 3.0);\n"                                      \
                      "  } else if (kFilter == 1) {\n"                                                      \
                      "    float s = sqrt(c.r) - 1.0;\n"                                                    \
                      "    if (sqrt(s * s + c.g + c.b) > 0.6) r = vec4(vec3(0.2 * sum), 1.0);\n"            \
                      "  } else if (kFilter == 2) {\n"                                                      \
                      "    float z = min(max(SAMPLEAT(3, 6, v0.xy).a, 0.0), rcp2.x) / rcp2.x;\n"            \
                      "    if (z < 1.0) {\n"                                                                \
                      "      float a = rcp.z + z * (rcp.w - rcp.z), s = a * a * a;\n"                       \
                      "      r.r = SAMPLEAT(0, 5, vec2(v0.x + 0.05 * s, v0.y)).r;\n"                        \
                      "      r.g = c.g;\n"                                                                  \
                      "      r.b = SAMPLEAT(0, 5, vec2(v0.x - 0.05 * s, v0.y)).b;\n"                        \
                      "      r.rgb *= 1.0 - 0.025 * s;\n"                                                   \
                      "      r.a = 1.0;\n"                                                                  \
                      "    }\n"                                                                             \
                      "  } else if (kFilter == 3) {\n"                                                      \
                      "    r = vec4(1.0, 0.0, 0.0, 1.0);\n"                                                 \
                      "  } else if (kFilter == 4) {\n"                                                      \
                      "    r = vec4(saturateBy(r.rgb, sat.x), 1.0);\n"                                      \
                      "  } else {\n"                                                                        \
                      "    r = vec4(r.rgb * exp2(sat.y), 1.0);\n"                                           \
                      "  }\n"                                                                               \
                      "  o0 = c + cbFloat(2, 48) * (r - c);\n"                                              \
                      "  return true;\n")
// The index in this array is the filter number, and registration adds it to the first filter's
// program id, so the order has to follow CustomFilterPs. GLSL's mod and fmod differ for negative
// values, but both hue remainders are taken of positive sums, so the two forms agree.
const char* const kFsfxCustomFilterTexts[6] = {ORVEX_CUSTOM_FILTER("0"), ORVEX_CUSTOM_FILTER("1"),
                                               ORVEX_CUSTOM_FILTER("2"), ORVEX_CUSTOM_FILTER("3"),
                                               ORVEX_CUSTOM_FILTER("4"), ORVEX_CUSTOM_FILTER("5")};
#undef ORVEX_CUSTOM_FILTER
// The bokeh depth of field: its constants at slot 1 (and the inverse power
// at slot 2), the depth in the fourth channel of the normal buffer.
const char kFsfxBokehCocText[] = ORVEX_PASS_PS(
    "  if (!cbHas(1, 16)) return false;\n"
    "  float depth = SAMPLEAT(1, 6, v0.xy).a;\n"
    "  vec4 d = cbVec4(1, 0);\n"
    "  float a = clamp01((depth - d.x) / max(d.y - d.x, 0.01));\n"
    "  float b = clamp01((depth - d.z) / max(d.w - d.z, 0.01));\n"
    "  o0 = vec4(depth, min(1.0 - a + b, 1.0), 0.0, 1.0);\n"
    "  return true;\n");
// k.xy is the reciprocal size and k.z the power, the 12 bytes of BokehBright that are uploaded.
const char kFsfxBokehBrightText[] = ORVEX_PASS_PS(
    "  if (!cbHas(1, 12)) return false;\n"
    "  vec4 k = cbVec4(1, 0);\n"
    "  vec2 uv = gl_FragCoord.xy * k.xy;\n"
    "  vec4 c = SAMPLEAT(0, 5, uv), coc = SAMPLEAT(1, 5, uv);\n"
    "  float w = max(coc.g, 0.001);\n"
    "  o0 = vec4(pow(abs(c.rgb), vec3(k.z)) * w, w);\n"
    "  return true;\n");
// The mean of ten samples of a slot along a step, from half a step out.
#define ORVEX_BOKEH_PS(body)                                                                                \
  "bool finite2(vec2 p) { return !(isinf(p.x) || isnan(p.x) || isinf(p.y) || isnan(p.y)); }\n"             \
  "#define SAMPLEAT(slot, smp, uv) (finite2(uv) ? SAMPLE(slot, smp, uv, vec2(0.0), vec2(0.0)) : vec4(0.0))\n" \
  "vec4 line0(vec2 uv, vec2 step) {\n"                                                                      \
  "  vec4 s = vec4(0.0);\n"                                                                                 \
  "  for (int n = 0; n < 10; ++n) s += SAMPLEAT(0, 5, uv + step * (float(n) + 0.5)) * 0.1;\n"               \
  "  return s;\n"                                                                                           \
  "}\n"                                                                                                     \
  "vec4 line1(vec2 uv, vec2 step) {\n"                                                                      \
  "  vec4 s = vec4(0.0);\n"                                                                                 \
  "  for (int n = 0; n < 10; ++n) s += SAMPLEAT(1, 5, uv + step * (float(n) + 0.5)) * 0.1;\n"               \
  "  return s;\n"                                                                                           \
  "}\n"                                                                                                     \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n"         \
  "  if (!cbHas(1, 24)) return false;\n"                                                                    \
  "  vec4 dirs = cbVec4(1, 0);\n"                                                                           \
  "  vec2 size = cbVec4(1, 16).xy, uv = gl_FragCoord.xy * size;\n"                                          \
  "  vec2 d0 = dirs.xy * size, d1 = dirs.zw * size;\n" body "}\n"
// Needs two bound targets, o0 for the single line and o1 for the mean of both, matching floats 0
// to 7 of the kernel's output.
const char kFsfxBokehBlur1Text[] = ORVEX_BOKEH_PS(
    "  vec4 a = line0(uv, d0), b = line0(uv, d1);\n"
    "  o0 = a;\n"
    "  o1 = (a + b) * 0.5;\n"
    "  return true;\n");
// line1 reads slot 1 along direction 1 and line0 reads slot 0 along direction 0. Swapping either
// pair would break the hexagon. The power is at byte 8 of slot 2.
const char kFsfxBokehBlur2Text[] = ORVEX_BOKEH_PS(
    "  if (!cbHas(2, 12)) return false;\n"
    "  float power = cbFloat(2, 8);\n"
    "  vec4 s = (2.0 * line1(uv, d1) + line0(uv, d0)) / 3.0;\n"
    "  o0.rgb = s.a > 0.0 ? pow(abs(s.rgb / s.a), vec3(power)) : vec3(0.0);\n"
    "  o0.a = s.a;\n"
    "  return true;\n");
#undef ORVEX_BOKEH_PS
const char kFsfxBokehCombineText[] = ORVEX_PASS_PS(
    "  if (!cbHas(1, 8)) return false;\n"
    "  vec2 uv = gl_FragCoord.xy * cbVec4(1, 0).xy;\n"
    "  o0 = SAMPLEAT(0, 5, uv);\n"
    "  o0.a = SAMPLEAT(1, 6, uv).g;\n"
    "  return true;\n");
// The radial blur: four taps' coordinates from the clip position through
// their rows ("g_axVertexTransforms" at vertex slot 2), weighted.
const char kFsfxRadialVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  float x = float((vid << 1) & 2) * 2.0 - 1.0, y = 1.0 - float(vid & 2) * 2.0;
  pos = vec4(x, y, 0.0, 1.0);
  if (!cbHas(2, 272)) return;
  vec2 t[4];
  for (int tap = 0; tap < 4; ++tap) {
    vec4 r0 = cbVec4(2, tap * 64), r1 = cbVec4(2, tap * 64 + 16), r3 = cbVec4(2, tap * 64 + 48);
    t[tap] = vec2(x * r0.x + y * r1.x + r3.x, x * r0.y + y * r1.y + r3.y);
  }
  v0 = vec4(t[0], t[1]);
  v1 = vec4(t[2], t[3]);
}
)";
// Written out tap by tap because the four coordinates arrive packed in pairs in v0 and v1.
const char kFsfxRadialPsText[] = ORVEX_PASS_PS(
    "  if (!cbHas(2, 272)) return false;\n"
    "  vec4 w = cbVec4(2, 256);\n"
    "  o0 = vec4(0.0);\n"
    "  if (w.x != 0.0) o0 += SAMPLEAT(0, 5, v0.xy) * w.x;\n"
    "  if (w.y != 0.0) o0 += SAMPLEAT(0, 5, v0.zw) * w.y;\n"
    "  if (w.z != 0.0) o0 += SAMPLEAT(0, 5, v1.xy) * w.z;\n"
    "  if (w.w != 0.0) o0 += SAMPLEAT(0, 5, v1.zw) * w.w;\n"
    "  return true;\n");
// The fish-eye: the lens point, the screen uv and the mask's uv per vertex.
const char kFsfxFishEyeVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  pos = vec4(vbFloat(0), vbFloat(4), 0.0, 1.0);
  v0 = vec4(vbFloat(8), vbFloat(12), vbFloat(16), vbFloat(20));
  if (!cbHas(3, 48)) return;
  float tx = v0.z - 0.5, ty = v0.w - 0.5;
  vec4 r0 = cbVec4(3, 0), r1 = cbVec4(3, 16), r2 = cbVec4(3, 32);
  v1.x = r0.x * tx + r1.x * ty + r2.x + 0.5;
  v1.y = r0.y * tx + r1.y * ty + r2.y + 0.5;
}
)";
// Projection 0 undisplaced, 1 equidistant, 2 equisolid, 3 stereographic,
// the mask's alpha scaling the displacement of the last three.
#define ORVEX_FISH_EYE(projection)                                                                          \
  ORVEX_PASS_PS("  if (!cbHas(2, 36)) return false;\n"                                                      \
                "  const int kProjection = " projection ";\n"                                               \
                "  vec4 sc = cbVec4(2, 0);\n"                                                               \
                "  float fov = cbFloat(2, 16), mult = cbFloat(2, 20), oneOverTan = cbFloat(2, 24);\n"       \
                "  float m = kProjection != 0 ? SAMPLEAT(1, 2, v1.xy).a : 1.0;\n"                           \
                "  vec2 d = v0.xy * sc.xy;\n"                                                               \
                "  float r = sqrt(d.x * d.x + d.y * d.y);\n"                                                \
                "  if (kProjection >= 1 && r > 0.0) {\n"                                                    \
                "    float theta = kProjection == 1 ? r * fov\n"                                            \
                "                : kProjection == 2 ? 2.0 * asin(min(r * sin(fov * 0.5), 1.0))\n"           \
                "                                   : 2.0 * atan(r * tan(fov * 0.5));\n"                    \
                "    float rr = tan(theta) * oneOverTan;\n"                                                 \
                "    d = d + m * mult * (d * rr / r - d);\n"                                                \
                "  }\n"                                                                                     \
                "  o0 = SAMPLEAT(0, 2, d * sc.zw * 0.70710677 + 0.5);\n"                                    \
                "  o0.a = 1.0;\n"                                                                           \
                "  return true;\n")
// Indexed by projection number, in the order in which the ids are registered. For projections 1 to
// 3 theta equals fov at r = 1 (2 x asin(sin(fov / 2)) and 2 x atan(tan(fov / 2)) both return it,
// for a lens angle below half a turn), so the three agree at the rim and differ in between.
const char* const kFsfxFishEyeTexts[4] = {ORVEX_FISH_EYE("0"), ORVEX_FISH_EYE("1"), ORVEX_FISH_EYE("2"),
                                          ORVEX_FISH_EYE("3")};
#undef ORVEX_FISH_EYE
#undef ORVEX_PASS_PS
#undef ORVEX_FSFX_PS
}  // namespace

// Gives each program id both of its forms: a C++ kernel for the raster device and a GLSL text for
// the graphics card. The two must compute the same thing from the same slots, so a pass added or
// changed here needs both. An id paired with the wrong kernel would still compile, as the pixel
// kernels share one signature.
void FSFX_RegisterPassPrograms() {
  gpu::Raster_SetPixelProgram(kFsfxProgramCopy, CopyPs);
  // The row form is registered next to the pixel form under the same id, so it has to produce the
  // same values.
  gpu::Raster_SetRowProgram(kFsfxProgramCopy, CopyRow);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramCopy, kFsfxCopyText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBrightnessContrast, kFsfxBrightnessContrastText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramDesaturateTint, kFsfxDesaturateTintText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramColourCorrection, kFsfxColourCorrectionText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramGamma, kFsfxGammaText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBloomThreshold, kFsfxBloomThresholdText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBloomBlur, kFsfxBloomBlurText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBloomComposite, kFsfxBloomCompositeText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramMotionVelocity, kFsfxMotionVelocityText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramMotionHalfCopy, kFsfxMotionHalfCopyText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramMotionIteration, kFsfxMotionIterationText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramMotionComposite, kFsfxMotionCompositeText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramDofDownsample, kFsfxDofDownsampleText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramDofDownsampleDesaturate, kFsfxDofDownsampleDesaturateText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramDofBlur, kFsfxDofBlurText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramDofComposite, kFsfxDofCompositeText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramDofCompositeMasked, kFsfxDofCompositeMaskedText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kFsfxProgramTextureMaskVs, kFsfxTextureMaskVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramColourMap, kFsfxColourMapText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramDoubleVision, kFsfxDoubleVisionText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramNoise, kFsfxNoiseText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kFsfxProgramTextureBlendVs, kFsfxTextureBlendVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramTextureBlendWrap, kFsfxTextureBlendWrapText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramTextureBlendClamp, kFsfxTextureBlendClampText);
  // Relies on the six filter ids being consecutive from kFsfxProgramCustomFilter0.
  for (uint32_t i = 0; i < 6; ++i)
    gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramCustomFilter0 + i, kFsfxCustomFilterTexts[i]);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBokehCoc, kFsfxBokehCocText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBokehBright, kFsfxBokehBrightText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBokehBlur1, kFsfxBokehBlur1Text);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBokehBlur2, kFsfxBokehBlur2Text);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramBokehCombine, kFsfxBokehCombineText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kFsfxProgramRadialVs, kFsfxRadialVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramRadialPs, kFsfxRadialPsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kFsfxProgramFishEyeVs, kFsfxFishEyeVsText);
  // Likewise the four projection ids must follow one another, in the order of kFsfxFishEyeTexts.
  for (uint32_t i = 0; i < 4; ++i)
    gpu::Glsl_SetProgram(gpu::kStagePixel, kFsfxProgramFishEyePs0 + i, kFsfxFishEyeTexts[i]);
  gpu::Raster_SetPixelProgram(kFsfxProgramBrightnessContrast, BrightnessContrastPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramDesaturateTint, DesaturateTintPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramGamma, GammaPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramColourMap, ColourMapPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramColourCorrection, ColourCorrectionPs);
  // Along with the copy, this is the other pass that has a row form.
  gpu::Raster_SetRowProgram(kFsfxProgramColourCorrection, ColourCorrectionRow);
  gpu::Raster_SetPixelProgram(kFsfxProgramDoubleVision, DoubleVisionPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramNoise, NoisePs);
  // Listed one by one, since the filter number is a template argument and cannot come from a loop
  // variable.
  gpu::Raster_SetPixelProgram(kFsfxProgramCustomFilter0, CustomFilterPs<0>);
  gpu::Raster_SetPixelProgram(kFsfxProgramCustomFilter0 + 1, CustomFilterPs<1>);
  gpu::Raster_SetPixelProgram(kFsfxProgramCustomFilter0 + 2, CustomFilterPs<2>);
  gpu::Raster_SetPixelProgram(kFsfxProgramCustomFilter0 + 3, CustomFilterPs<3>);
  gpu::Raster_SetPixelProgram(kFsfxProgramCustomFilter0 + 4, CustomFilterPs<4>);
  gpu::Raster_SetPixelProgram(kFsfxProgramCustomFilter0 + 5, CustomFilterPs<5>);
  gpu::Raster_SetVertexProgram(kFsfxProgramTextureBlendVs, TextureBlendVs);
  gpu::Raster_SetPixelProgram(kFsfxProgramTextureBlendWrap, TextureBlendPs<false>);
  gpu::Raster_SetPixelProgram(kFsfxProgramTextureBlendClamp, TextureBlendPs<true>);
  gpu::Raster_SetPixelProgram(kFsfxProgramMotionVelocity, MotionVelocityPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramMotionHalfCopy, MotionHalfCopyPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramMotionIteration, MotionIterationPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramMotionComposite, MotionCompositePs);
  gpu::Raster_SetPixelProgram(kFsfxProgramBokehCoc, BokehCocPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramBokehBright, BokehBrightPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramBokehBlur1, BokehBlur1Ps);
  gpu::Raster_SetPixelProgram(kFsfxProgramBokehBlur2, BokehBlur2Ps);
  gpu::Raster_SetPixelProgram(kFsfxProgramBokehCombine, BokehCombinePs);
  gpu::Raster_SetPixelProgram(kFsfxProgramDofDownsample, DofDownsamplePs<false>);
  gpu::Raster_SetPixelProgram(kFsfxProgramDofDownsampleDesaturate, DofDownsamplePs<true>);
  gpu::Raster_SetPixelProgram(kFsfxProgramDofBlur, DofBlurPs);
  gpu::Raster_SetVertexProgram(kFsfxProgramTextureMaskVs, TextureMaskVs);
  gpu::Raster_SetPixelProgram(kFsfxProgramDofComposite, DofCompositePs<false>);
  gpu::Raster_SetPixelProgram(kFsfxProgramDofCompositeMasked, DofCompositePs<true>);
  gpu::Raster_SetPixelProgram(kFsfxProgramBloomThreshold, BloomThresholdPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramBloomBlur, BloomBlurPs);
  gpu::Raster_SetPixelProgram(kFsfxProgramBloomComposite, BloomCompositePs);
  gpu::Raster_SetVertexProgram(kFsfxProgramRadialVs, RadialVs);
  gpu::Raster_SetPixelProgram(kFsfxProgramRadialPs, RadialPs);
  gpu::Raster_SetVertexProgram(kFsfxProgramFishEyeVs, FishEyeVs);
  gpu::Raster_SetPixelProgram(kFsfxProgramFishEyePs0, FishEyePs<0>);
  gpu::Raster_SetPixelProgram(kFsfxProgramFishEyePs0 + 1, FishEyePs<1>);
  gpu::Raster_SetPixelProgram(kFsfxProgramFishEyePs0 + 2, FishEyePs<2>);
  gpu::Raster_SetPixelProgram(kFsfxProgramFishEyePs0 + 3, FishEyePs<3>);
}

// ---- the set ------------------------------------------------------------------------------
void FSFX_InitPassModules() {
  RadialBlur_Init();
  AdvancedBloom_Init();
  GaussianDof_Init();
  FishEye_Init();
  MotionBlur_Init();
  BokehDof_Init();
}

// Releases the modules in the order in which they were created, not in reverse. That works as long
// as no module holds on to another's GPU objects.
void FSFX_ReleasePassModules() {
  RadialBlur_Release();
  AdvancedBloom_Release();
  GaussianDof_Release();
  FishEye_Release();
  MotionBlur_Release();
  BokehDof_Release();
}
