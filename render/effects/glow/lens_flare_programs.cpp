// The lens flare's programs as the device stand-in's rasteriser runs them:
// the visibility test of the 16 x 16 window against the scene's view depth,
// the two blur passes of nine taps, and the stretched sprite limited by the
// blurred mask.
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/effects/glow/glow_shaders.h"
#include "render/effects/glow/lens_flare.h"

namespace {

using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// The GLSL texts below repeat these sampler slots as bare numbers, SAMPLE(0, 1, ...) and SAMPLE(1,
// 5, ...), so a slot changed here has to change there too.
constexpr uint32_t kLfpPointSampler = 1, kLfpFilteredClamp = 5;
constexpr uint32_t kLfpMaskSlot = 0, kLfpFlareSlot = 1;

// When the stage has no such block, k stays untouched: the pixel programs then return false, while
// the sprite's vertex program runs on with the zeros it put in k beforehand.
bool LfpConstants(const RasterEnv& env, uint32_t stage, AnamorphicConstants* k) {
  const uint8_t* raw = env.Constants(stage, kLensFlareConstantsSlot, sizeof(AnamorphicConstants));
  if (!raw) return false;
  std::memcpy(k, raw, sizeof *k);
  return true;
}

// A vertex is two floats, x then y. A missing vertex reads as (0, 0), which the GLSL texts match
// with their vbHas() test.
void LfpPosition(const uint8_t* vertex, float p[2]) {
  p[0] = p[1] = 0.0f;
  if (vertex) std::memcpy(p, vertex, 8);
}

// The window: the position is the clip position and the varying.
void LfpWindowVs(const RasterEnv&, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  float p[2];
  LfpPosition(vertex, p);
  out->pos[0] = p[0], out->pos[1] = p[1], out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = p[0], out->v[1] = p[1];
}

bool LfpVisibilityPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  AnamorphicConstants k;
  if (!LfpConstants(env, gpu::kStagePixel, &k)) return false;
  // The window's corner (1, 1) samples sampleSizes to the right of and above the flare point, and
  // (0, 0) the point itself. y is subtracted because clip y grows upwards and screen y downwards.
  const float u = k.screenPosition[0] + in.v[0] * k.sampleSizes[0];
  const float v = k.screenPosition[1] - in.v[1] * k.sampleSizes[1];
  float scene[4];
  env.Sample(0, kLfpPointSampler, u, v, 0, 0, 0, 0, scene);
  // The scene's view depth is in the alpha channel. With a bias of 0.5, a scene depth of 10 leaves
  // a flare at 10.4 open (10.5 >= 10.4) and covers one at 10.6.
  const float m = LensFlare_MaskTexel(scene[3], k.textureSize[1], k.screenPosition[2]);
  out[0] = out[1] = out[2] = out[3] = m;
  return true;
}

void LfpBlurVs(const RasterEnv&, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  float p[2];
  LfpPosition(vertex, p);
  out->pos[0] = p[0], out->pos[1] = p[1], out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  // Clip -1..1 becomes 0..1 without turning y over, unlike the sprite's table below, where the top
  // edge has v = 0. Each blur pass therefore mirrors the mask top to bottom, and the second pass
  // sets it upright again.
  out->v[0] = p[0] * 0.5f + 0.5f, out->v[1] = p[1] * 0.5f + 0.5f;
}

// The template argument picks the axis the taps run along. The sum isn't normalised, so an evenly
// open mask keeps its level only if weights[0] plus twice the other four comes to 1.
template <bool Horizontal>
bool LfpBlurPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, kLensFlareBlurSlot, sizeof(BlurModifier));
  if (!raw) return false;
  BlurModifier b;
  std::memcpy(&b, raw, sizeof b);
  float sum = 0.0f;
  // The taps are one mask texel apart and reach from -4/16 to 4/16 round the pixel. Five weights
  // are enough by symmetry: i = -3 and i = 3 both take weights[3].
  for (int i = -4; i <= 4; ++i) {
    const float o = float(i) / float(kLensFlareMaskSize);
    float s[4];
    env.Sample(0, kLfpPointSampler, in.v[0] + (Horizontal ? o : 0.0f), in.v[1] + (Horizontal ? 0.0f : o), 0, 0, 0, 0, s);
    sum += s[0] * b.weights[i < 0 ? -i : i];
  }
  out[0] = out[1] = out[2] = out[3] = sum;
  return true;
}

// The sprite from the vertex index round the flare's (x', y'); varyings:
// the texture coordinate and the alpha limit.
void LfpSpriteVs(const RasterEnv& env, const uint8_t* vertex, uint32_t id, RasterVertex* out) {
  float p[2];
  LfpPosition(vertex, p);
  // Zeroed first, so that without constants both half sizes are 0 and the six corners fall on one
  // point, which covers no pixels.
  AnamorphicConstants k{};
  LfpConstants(env, gpu::kStageVertex, &k);
  // With widths 0.2 to 0.6 and the flare at (0.5, 0), t is 1 - 0.5 / 2 = 0.75 and w is 0.2 + 0.4 *
  // 0.75 = 0.5. w and h are half sizes in clip units: a w of 1 spans the screen's width.
  const float t = LensFlare_CentreWeight(p[0], p[1]);
  const float w = k.widthMinMax[0] + (k.widthMinMax[1] - k.widthMinMax[0]) * t;
  const float h = k.heightMinMax[0] + (k.heightMinMax[1] - k.heightMinMax[0]) * t;
  // The corner comes from the vertex index, not from the vertex data, so the six vertices of a
  // sprite must hold the same flare point; otherwise t and the size would differ from corner to
  // corner.
  static const float kCorner[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  static const float kUv[6][2] = {{0, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}};
  const uint32_t i = id % 6;
  out->pos[0] = p[0] + kCorner[i][0] * w, out->pos[1] = p[1] + kCorner[i][1] * h;
  out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = kUv[i][0], out->v[1] = kUv[i][1];
  out->v[2] = k.alphaFallOff[0] + (k.alphaFallOff[1] - k.alphaFallOff[0]) * t;
}

bool LfpSpritePs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  AnamorphicConstants k;
  if (!LfpConstants(env, gpu::kStagePixel, &k)) return false;
  float mask[4], tex[4];
  env.Sample(kLfpMaskSlot, kLfpFilteredClamp, in.v[0], in.v[1], 0, 0, 0, 0, mask);
  env.Sample(kLfpFlareSlot, kLfpFilteredClamp, in.v[0], in.v[1], 0, 0, 0, 0, tex);
  for (int c = 0; c < 3; ++c) out[c] = tex[c] * k.colour[c];
  // The lowest of the three values wins; they aren't multiplied. Mask 0.6, texture alpha 0.9 and
  // limit 0.5 give 0.5.
  out[3] = LensFlare_SpriteAlpha(mask[0], tex[3], in.v[2]);
  return true;
}

// The same over a row: the constants read once and both textures sampled
// for the whole row (the pixel program's samples, each without a footprint).
void LfpSpriteRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  AnamorphicConstants k;
  if (!LfpConstants(env, gpu::kStagePixel, &k)) {
    // Dropping the whole row matches the pixel program's false. With constants present, keep isn't
    // written and stays as the caller set it.
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  // count must not exceed kRasterRowMax, the size of these arrays.
  float u[gpu::kRasterRowMax], v[gpu::kRasterRowMax], mask[4 * gpu::kRasterRowMax], tex[4 * gpu::kRasterRowMax];
  for (uint32_t i = 0; i < count; ++i) u[i] = in[i].v[0], v[i] = in[i].v[1];
  env.SampleRow(kLfpMaskSlot, kLfpFilteredClamp, u, v, count, mask);
  env.SampleRow(kLfpFlareSlot, kLfpFilteredClamp, u, v, count, tex);
  for (uint32_t i = 0; i < count; ++i) {
    // Each pixel's output has room for four floats per render target; only the first target's are
    // written.
    float* o = out + i * 4 * gpu::kRasterTargets;
    const float* t = tex + 4 * i;
    for (int c = 0; c < 3; ++c) o[c] = t[c] * k.colour[c];
    o[3] = LensFlare_SpriteAlpha(mask[4 * i], t[3], in[i].v[2]);
  }
}


// The same programs in GLSL for a device on the graphics card (gpu_glsl.h):
// "AnamorphicConstants" at slot 1, "BlurModifier" at pixel slot 2.
const char kLfpWindowVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  vec2 p = vbHas() ? vec2(vbFloat(0), vbFloat(4)) : vec2(0.0);
  pos = vec4(p, 0.0, 1.0);
  v0.xy = p;
}
)";
const char kLfpVisibilityPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 112)) return false;
  vec4 screen = cbVec4(1, 0), sizes = cbVec4(1, 48);
  vec2 uv = vec2(screen.x + v0.x * sizes.x, screen.y - v0.y * sizes.y);
  float depth = SAMPLE(0, 1, uv, vec2(0.0), vec2(0.0)).a;
  o0 = vec4(depth + cbFloat(1, 84) >= screen.z ? 1.0 : 0.0);
  return true;
}
)";
const char kLfpBlurVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  vec2 p = vbHas() ? vec2(vbFloat(0), vbFloat(4)) : vec2(0.0);
  pos = vec4(p, 0.0, 1.0);
  v0.xy = p * 0.5 + 0.5;
}
)";
#define ORVEX_LFP_BLUR(horizontal)                                                               \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" \
  "  if (!cbHas(2, 48)) return false;\n"                                                          \
  "  float sum = 0.0;\n"                                                                          \
  "  for (int i = -4; i <= 4; ++i) {\n"                                                           \
  "    float o = float(i) / 16.0;\n"                                                              \
  "    vec2 uv = v0.xy + (" #horizontal " ? vec2(o, 0.0) : vec2(0.0, o));\n"                       \
  "    sum += SAMPLE(0, 1, uv, vec2(0.0), vec2(0.0)).r * cbFloat(2, 16 + 4 * abs(i));\n"           \
  "  }\n"                                                                                         \
  "  o0 = vec4(sum);\n"                                                                           \
  "  return true;\n"                                                                              \
  "}\n"
const char kLfpBlurHorizontalText[] = ORVEX_LFP_BLUR(true);
const char kLfpBlurVerticalText[] = ORVEX_LFP_BLUR(false);
#undef ORVEX_LFP_BLUR
// Bytes 16, 32 and 96 are widthMinMax, heightMinMax and alphaFallOff. The line for t is
// LensFlare_CentreWeight written out, so the two have to change together.
const char kLfpSpriteVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  vec2 p = vbHas() ? vec2(vbFloat(0), vbFloat(4)) : vec2(0.0);
  vec4 wmm = vec4(0.0), hmm = vec4(0.0), fall = vec4(0.0);
  if (cbHas(1, 112)) {
    wmm = cbVec4(1, 16);
    hmm = cbVec4(1, 32);
    fall = cbVec4(1, 96);
  }
  float t = 1.0 - (abs(p.x) + abs(p.y)) * 0.5;
  float w = wmm.x + (wmm.y - wmm.x) * t, h = hmm.x + (hmm.y - hmm.x) * t;
  vec2 corner[6] = vec2[6](vec2(-1, -1), vec2(-1, 1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(1, -1));
  vec2 uv[6] = vec2[6](vec2(0, 1), vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1));
  int i = vid % 6;
  pos = vec4(p.x + corner[i].x * w, p.y + corner[i].y * h, 0.0, 1.0);
  v0 = vec4(uv[i], fall.x + (fall.y - fall.x) * t, 0.0);
}
)";
const char kLfpSpritePsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 112)) return false;
  float mask = SAMPLE(0, 5, v0.xy, vec2(0.0), vec2(0.0)).r;
  vec4 tex = SAMPLE(1, 5, v0.xy, vec2(0.0), vec2(0.0));
  o0 = vec4(tex.rgb * cbVec3(1, 64), min(mask, min(tex.a, v0.z)));
  return true;
}
)";
}  // namespace

// Each program gets a C++ version for the rasteriser and a GLSL text for a graphics card. Both
// must give the same picture, so a change to one belongs in the other as well.
void LensFlare_RegisterPrograms() {
  gpu::Raster_SetVertexProgram(kGlowFlareVisibilityVs, LfpWindowVs);
  gpu::Raster_SetPixelProgram(kGlowFlareVisibilityPs, LfpVisibilityPs);
  gpu::Raster_SetVertexProgram(kGlowFlareBlurVs, LfpBlurVs);
  gpu::Raster_SetPixelProgram(kGlowFlareBlurHorizontalPs, LfpBlurPs<true>);
  gpu::Raster_SetPixelProgram(kGlowFlareBlurVerticalPs, LfpBlurPs<false>);
  gpu::Raster_SetVertexProgram(kGlowFlareSpriteVs, LfpSpriteVs);
  gpu::Raster_SetPixelProgram(kGlowFlareSpritePs, LfpSpritePs);
  gpu::Raster_SetRowProgram(kGlowFlareSpritePs, LfpSpriteRow);
  using gpu::Glsl_SetProgram;
  Glsl_SetProgram(gpu::kStageVertex, kGlowFlareVisibilityVs, kLfpWindowVsText);
  Glsl_SetProgram(gpu::kStagePixel, kGlowFlareVisibilityPs, kLfpVisibilityPsText);
  Glsl_SetProgram(gpu::kStageVertex, kGlowFlareBlurVs, kLfpBlurVsText);
  Glsl_SetProgram(gpu::kStagePixel, kGlowFlareBlurHorizontalPs, kLfpBlurHorizontalText);
  Glsl_SetProgram(gpu::kStagePixel, kGlowFlareBlurVerticalPs, kLfpBlurVerticalText);
  Glsl_SetProgram(gpu::kStageVertex, kGlowFlareSpriteVs, kLfpSpriteVsText);
  Glsl_SetProgram(gpu::kStagePixel, kGlowFlareSpritePs, kLfpSpritePsText);
}
