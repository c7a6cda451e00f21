/*
 * Makes two glows from the scene's colour: a bloom of its bright parts and a radial glow streaming
 * from the bright sky towards a chosen centre. Work happens in four targets a quarter of the
 * scene's width and height, each pass reading some textures and filling one target.
 * HdrBloom_Render runs the passes and publishes the resulting textures, which the outputs borrow
 * and do not own, so they are cleared whenever the targets go. Each shader exists as C++ for the
 * software rasteriser and as GLSL, and the two have to be changed together. The targets are remade
 * on every resize, after HdrBloom_Init has registered the callback.
 */
#include "render/effects/glow/hdr_bloom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/render_scale.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"

namespace {

// Program numbers of the module's shaders (one byte of each blob).
enum : uint8_t {
  // The numbers have to stay consecutive and in this order, because HdrBloom_Program adds an index
  // to the first.
  kBloomVs = 220,
  kBloomBrightPs,
  kBloomRadialBrightPs,
  kBloomVerticalPs,
  kBloomHorizontalPs,
  kBloomRadialBlurPs,
};

// Indices into the module's targets, in the order of the debug names in HdrBloom_CreateTargets.
// The radial glow goes from A to B; the bloom blur alternates between C and D.
enum : uint32_t { kRadialA = 0, kRadialB = 1, kBloomC = 2, kBloomD = 3 };

// The module's one instance owns the targets, shaders and states. They are made and dropped under
// the render mutex.
struct HdrBloomModule {
  HdrTarget targets[4];
  GpuShader* vs = nullptr;
  GpuShader* bright = nullptr;
  GpuShader* radialBright = nullptr;
  GpuShader* vertical = nullptr;
  GpuShader* horizontal = nullptr;
  GpuShader* radialBlur = nullptr;
  GpuConstantBuffer* constants = nullptr;
  GpuDepthStencilState* depthState = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuTexture* lastResult = nullptr;  // not owned: target C's texture
};
HdrBloomModule g_bloom;

template <class T>
void Drop(T*& p) {
  // The pointer is cleared too, so the module does not go on holding a released object.
  GpuObject_Release(p);
  p = nullptr;
}

gpu::Context* Ctx() { return RenderDevice_Get()->context; }

// Must accompany any release of the targets, since the outputs would otherwise still point at
// their textures.
void ClearPublished() {
  g_bloom.lastResult = nullptr;
  HdrBloomOutputs* out = HdrBloom_Outputs();
  out->bloom = nullptr;
  out->radial = nullptr;
  out->bloomOn = 0;
  out->radialOn = 0;
}

float Saturate(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// One full-screen draw from the bound inputs into a target alone, at the
// target's size (its top-left part at the dynamic-resolution scale when the
// target follows it); the inputs and the target are unbound afterwards.
void Pass(GpuShader* pixel, uint32_t target, const uint32_t* slots, GpuTexture* const* inputs, uint32_t inputCount) {
  gpu::Context* c = Ctx();
  const HdrTarget& t = g_bloom.targets[target];
  // Without a context or a target the pass does nothing, so a scene too small for targets simply
  // gets no glow.
  if (!c || !t.target || !t.texture) return;
  Render_SetRenderTarget(t.target, nullptr);
  float w = float(t.texture->width), h = float(t.texture->height);
  // A 480 x 270 target at scale 0.5 is drawn in its top-left 240 x 135 part.
  if (t.texture->followsRenderScale) {
    const RenderScalePair s = RenderScale_GetPair();
    w *= s.x;
    h *= s.y;
  }
  Render_SetViewport(0.0f, 0.0f, w, h);
  for (uint32_t i = 0; i < inputCount; ++i) Render_BindShaderResource(kGpuStagePixel, slots[i], inputs[i]);
  Render_BeginFullscreenPass(false);
  c->SetShader(gpu::kStageVertex, g_bloom.vs ? g_bloom.vs->shader : nullptr);
  c->SetShader(gpu::kStagePixel, pixel ? pixel->shader : nullptr);
  // Three vertices and no vertex data: the vertex program derives the covering triangle from the
  // index alone.
  c->Draw(3, 0);
  // The next pass often renders into a texture this one has read or reads the one it has written,
  // and a texture must not be bound as input and target at once.
  for (uint32_t i = 0; i < inputCount; ++i) Render_BindShaderResource(kGpuStagePixel, slots[i], nullptr);
  Render_UnbindRenderTargets();
}
}  // namespace

// ---- the shaders' arithmetic ------------------------------------------------------------

float HdrBloom_BrightWeight(float luminance, float threshold) { return Saturate(luminance - threshold); }

float HdrBloom_RadialWeight(float luminance, float threshold) {
  // A threshold of 0 passes everything above 0 (the division would not).
  if (threshold <= 0.0f) return luminance > 0.0f ? 1.0f : 0.0f;
  // A ramp from three quarters of the threshold up to the threshold. For a threshold of 4,
  // luminance 3 gives 0, 3.5 gives 0.5 and 4 gives 1.
  return Saturate((luminance - 0.75f * threshold) / (0.25f * threshold));
}

// The shaders' blur on a plain row of numbers: the centre once, then two pairs of taps at equal
// distances to either side, read with linear interpolation.
float HdrBloom_BlurSample(const float* line, uint32_t count, float centre, float spread) {
  if (!line || count == 0) return 0.0f;
  auto at = [&](float x) {
    // Clamped before the conversion, because a negative float has no defined unsigned value. This
    // also repeats the edge samples as the shaders' clamping sampler does.
    const float clamped = std::min(std::max(x, 0.0f), float(count - 1));
    const uint32_t i = uint32_t(clamped);
    // At the last sample both indices are equal, so nothing is read past the end.
    const uint32_t j = std::min(i + 1, count - 1);
    const float f = clamped - float(i);
    return line[i] + (line[j] - line[i]) * f;
  };
  float sum = at(centre) * kHdrBlurWeights[0];
  for (int k = 1; k < 3; ++k) {
    const float d = kHdrBlurOffsets[k] * spread;
    sum += (at(centre - d) + at(centre + d)) * kHdrBlurWeights[k];
  }
  return sum;
}

// ---- life cycle ---------------------------------------------------------------------------

void HdrBloom_CreateTargets() {
  // Also the resize callback, so the old targets and the pointers published from them go first. If
  // the function then returns early, the module is left without targets.
  HdrBloom_ReleaseTargets();
  ClearPublished();
  const GpuTexture* colour = RenderTargets_Get()->colour;
  if (!colour) return;
  // A 1920 x 1080 scene gives 480 x 270. A side under 4 pixels shifts down to 0, and no targets
  // are made.
  const uint32_t w = colour->width >> 2, h = colour->height >> 2;
  if (!w || !h) return;
  RenderMutex_Lock();
  static const char* const kNames[4] = {"HDR Radial A", "HDR Radial B", "HDR Bloom C", "HDR Bloom D"};
  for (uint32_t i = 0; i < 4; ++i) {
    HdrTarget& t = g_bloom.targets[i];
    t = HdrTarget_Create(colour->format, w, h, kNames[i]);
    // The quarter targets shrink along with the scene under dynamic resolution; Pass reads this
    // flag to size its viewport.
    if (t.texture) t.texture->followsRenderScale = colour->followsRenderScale;
  }
  RenderMutex_Unlock();
}

void HdrBloom_ReleaseTargets() {
  RenderMutex_Lock();
  for (HdrTarget& t : g_bloom.targets) HdrTarget_Release(&t);
  // This pointer is borrowed from target C, which has just been released.
  g_bloom.lastResult = nullptr;
  RenderMutex_Unlock();
}

// ---- the shaders' programs for the software rasteriser ----------------------------------
namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
constexpr uint32_t kBloomLinearClamp = 3;  // the frame's linear, clamped sampler

bool BloomConstants(const RasterEnv& env, HdrBloomConstants* k) {
  // Null when the constants are not available. The pixel programs then return false and the row
  // programs clear their keep flags.
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 1, sizeof *k);
  if (!raw) return false;
  std::memcpy(k, raw, sizeof *k);
  return true;
}
float BloomLuminance(const float c[4]) {
  // Each channel is capped at 31.875 before weighting. The weights add up to 1, so the luminance
  // cannot exceed 31.875 either, and a single extreme pixel cannot swamp the blur.
  return std::min(c[0], 31.875f) * 0.27f + std::min(c[1], 31.875f) * 0.67f + std::min(c[2], 31.875f) * 0.06f;
}
// The full-screen triangle from the vertex index: texture coordinates (0, 0),
// (2, 0), (0, 2) in varyings 0 and 1.
void BloomVs(const RasterEnv&, const uint8_t*, uint32_t id, gpu::RasterVertex* out) {
  const float u = float((id << 1) & 2), v = float(id & 2);
  // The corners land at (-1, 1), (3, 1) and (-1, -3), one triangle that covers the whole screen
  // with no diagonal seam.
  out->pos[0] = u * 2.0f - 1.0f, out->pos[1] = 1.0f - v * 2.0f, out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = u, out->v[1] = v;
}
// The scene colour's four bilinear samples at the full-resolution points
// 4p + (+-1, +-1) of the quarter pixel p, each weighted by `weight` of its
// luminance, summed.
template <class Weight>
void BloomFourTaps(const RasterEnv& env, const HdrBloomConstants& k, const RasterPixel& in, Weight weight,
                   float out[4]) {
  out[0] = out[1] = out[2] = 0.0f;
  for (int j = 0; j < 4; ++j) {
    // Pixel 0 has its centre at 0.5, so the taps fall at 1 and 3 on each axis. Those are corners
    // between texels, where one bilinear read averages a 2 x 2 block, and the four taps together
    // cover the 4 x 4 block.
    const float x = 4.0f * in.x + (j & 1 ? 1.0f : -1.0f), y = 4.0f * in.y + (j & 2 ? 1.0f : -1.0f);
    float c[4];
    env.Sample(0, kBloomLinearClamp, x * k.invSizes[2], y * k.invSizes[3], 0, 0, 0, 0, c);
    const float w = weight(BloomLuminance(c));
    for (int i = 0; i < 3; ++i) out[i] += std::min(c[i], 31.875f) * w;
  }
}
bool BloomBrightPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  HdrBloomConstants k;
  if (!BloomConstants(env, &k)) return false;
  BloomFourTaps(env, k, in, [&](float l) { return HdrBloom_BrightWeight(l, k.params1[0]); }, out);
  // The 0.25 turns the sum of four taps into an average; the other factor is the bloom scale.
  for (int i = 0; i < 3; ++i) out[i] *= k.params1[1] * 0.25f;
  out[3] = 1.0f;
  return true;
}
bool BloomRadialBrightPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  HdrBloomConstants k;
  if (!BloomConstants(env, &k)) return false;
  // The radial threshold is separate from the bloom's, and the bloom scale is not applied here.
  BloomFourTaps(env, k, in, [&](float l) { return HdrBloom_RadialWeight(l, k.params2[0]); }, out);
  for (int i = 0; i < 3; ++i) out[i] *= 0.25f;
  out[3] = 1.0f;
  // Only the sky and very distant scenery: the view depth at 4p.
  float n[4];
  // Slot 1 is the scene's normal target, whose fourth channel is read as depth. It has full
  // resolution, hence the factor of 4.
  env.Load(1, int32_t(4.0f * in.x), int32_t(4.0f * in.y), n);
  if (n[3] < kHdrRadialMinDepth) out[0] = out[1] = out[2] = out[3] = 0.0f;
  return true;
}
// Five bilinear taps of the bloom target (slot 2) along one axis.
bool BloomBlur(const RasterEnv& env, const RasterPixel& in, bool vertical, float out[]) {
  HdrBloomConstants k;
  if (!BloomConstants(env, &k)) return false;
  // One texel of the bloom target along the chosen axis, times the spread. A spread of 0 puts the
  // five taps on the same point, which leaves the image unblurred.
  const float step = k.params1[2] * (vertical ? k.invSizes[1] : k.invSizes[0]);
  const float offsets[5] = {kHdrBlurOffsets[0], kHdrBlurOffsets[1], -kHdrBlurOffsets[1], kHdrBlurOffsets[2],
                            -kHdrBlurOffsets[2]};
  const float weights[5] = {kHdrBlurWeights[0], kHdrBlurWeights[1], kHdrBlurWeights[1], kHdrBlurWeights[2],
                            kHdrBlurWeights[2]};
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  // The offset is added to one coordinate only, which makes the filter separable: a vertical and a
  // horizontal pass of 5 taps each do the work of 25.
  for (int j = 0; j < 5; ++j) {
    const float o = offsets[j] * step;
    float c[4];
    env.Sample(2, kBloomLinearClamp, in.v[0] + (vertical ? 0.0f : o), in.v[1] + (vertical ? o : 0.0f), 0, 0, 0, 0,
               c);
    for (int i = 0; i < 4; ++i) out[i] += weights[j] * c[i];
  }
  return true;
}
bool BloomVerticalPs(const RasterEnv& env, const RasterPixel& in, float out[]) { return BloomBlur(env, in, true, out); }
bool BloomHorizontalPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  return BloomBlur(env, in, false, out);
}
// The row forms: the constants read once, each tap sampled for the whole
// row (RasterEnv::SampleRow), then added to each pixel in the pixel
// program's order.
constexpr uint32_t kRow = gpu::kRasterRowMax;
// Has to give the same result as BloomBrightPs for each pixel. The keep flags are written only
// when the constants are missing, so otherwise the caller's values stand.
void BloomBrightRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  HdrBloomConstants k;
  if (!BloomConstants(env, &k)) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  // These arrays hold one row of the rasteriser's maximum length, so count must not be larger than
  // that.
  float u[kRow], v[kRow], c[4 * kRow];
  // The output has four floats for every possible render target of a pixel; this program fills
  // those of the first target.
  const uint32_t stride = 4 * gpu::kRasterTargets;
  for (uint32_t i = 0; i < count; ++i) out[i * stride] = out[i * stride + 1] = out[i * stride + 2] = 0.0f;
  for (int j = 0; j < 4; ++j) {
    for (uint32_t i = 0; i < count; ++i) {
      const float x = 4.0f * in[i].x + (j & 1 ? 1.0f : -1.0f), y = 4.0f * in[i].y + (j & 2 ? 1.0f : -1.0f);
      u[i] = x * k.invSizes[2], v[i] = y * k.invSizes[3];
    }
    env.SampleRow(0, kBloomLinearClamp, u, v, count, c);
    // Tap by tap for the whole row, so a pixel's taps are added in the same order as in the pixel
    // program and rounding stays the same.
    for (uint32_t i = 0; i < count; ++i) {
      const float* t = c + 4 * i;
      const float w = HdrBloom_BrightWeight(BloomLuminance(t), k.params1[0]);
      for (int ch = 0; ch < 3; ++ch) out[i * stride + ch] += std::min(t[ch], 31.875f) * w;
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    for (int ch = 0; ch < 3; ++ch) out[i * stride + ch] *= k.params1[1] * 0.25f;
    out[i * stride + 3] = 1.0f;
  }
}
// The row counterpart of BloomBlur, shared by both directions. Offsets, weights and tap order have
// to match it.
void BloomBlurRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, bool vertical, float* out,
                  bool* keep) {
  HdrBloomConstants k;
  if (!BloomConstants(env, &k)) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  const float step = k.params1[2] * (vertical ? k.invSizes[1] : k.invSizes[0]);
  const float offsets[5] = {kHdrBlurOffsets[0], kHdrBlurOffsets[1], -kHdrBlurOffsets[1], kHdrBlurOffsets[2],
                            -kHdrBlurOffsets[2]};
  const float weights[5] = {kHdrBlurWeights[0], kHdrBlurWeights[1], kHdrBlurWeights[1], kHdrBlurWeights[2],
                            kHdrBlurWeights[2]};
  float u[kRow], v[kRow], c[4 * kRow];
  const uint32_t stride = 4 * gpu::kRasterTargets;
  for (uint32_t i = 0; i < count; ++i)
    for (int ch = 0; ch < 4; ++ch) out[i * stride + ch] = 0.0f;
  for (int j = 0; j < 5; ++j) {
    const float o = offsets[j] * step;
    // Only the coordinate along the blur axis shifts; the other is the pixel's own.
    for (uint32_t i = 0; i < count; ++i)
      u[i] = in[i].v[0] + (vertical ? 0.0f : o), v[i] = in[i].v[1] + (vertical ? o : 0.0f);
    env.SampleRow(2, kBloomLinearClamp, u, v, count, c);
    for (uint32_t i = 0; i < count; ++i)
      for (int ch = 0; ch < 4; ++ch) out[i * stride + ch] += weights[j] * c[4 * i + ch];
  }
}
void BloomVerticalRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  BloomBlurRow(env, in, count, true, out, keep);
}
void BloomHorizontalRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool* keep) {
  BloomBlurRow(env, in, count, false, out, keep);
}
// 64 taps of radial target A (slot 1) from the pixel towards the centre,
// weighted 1 - k / 64, times the brightness.
bool BloomRadialBlurPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  HdrBloomConstants k;
  if (!BloomConstants(env, &k)) return false;
  const float aspect = k.radialCentreAndAspect[2];
  // The x coordinate is stretched by the aspect so that distances are equal in both directions.
  // The centre in the constants is already stretched in the same way.
  const float q[2] = {in.v[0] * aspect, in.v[1]};
  float d[2] = {k.radialCentreAndAspect[0] - q[0], k.radialCentreAndAspect[1] - q[1]};
  const float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // Limits the walk to half the target's height. At distance 1 the scale is 0.5, so the taps stop
  // halfway; at 0.2 the scale is capped at 1 and they head for the centre itself. A pixel on the
  // centre avoids the division.
  const float scale = len > 0.0f ? std::min(1.0f / (2.0f * len), 1.0f) : 1.0f;
  d[0] *= scale, d[1] *= scale;
  out[0] = out[1] = out[2] = 0.0f;
  for (int j = 0; j < 64; ++j) {
    // Runs from 0 to 63 / 64, so the end point itself is not sampled. The weight falls from 1 to 1
    // / 64.
    const float t = float(j) / 64.0f;
    float c[4];
    // The inverse aspect takes x back to texture coordinates.
    env.Sample(1, kBloomLinearClamp, (q[0] + d[0] * t) * k.invAspectAndBrightness[0], q[1] + d[1] * t, 0, 0, 0, 0,
               c);
    for (int i = 0; i < 3; ++i) out[i] += (1.0f - t) * c[i];
  }
  const float brightness = k.invAspectAndBrightness[2];
  // The weights add up to 32.5 and are not divided out, so the brightness setting has to allow for
  // that gain.
  for (int i = 0; i < 3; ++i) out[i] *= brightness;
  out[3] = brightness;
  return true;
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
// "HDRBloomConstants" at pixel slot 1: 0 the radial centre and aspect, 16
// the inverse aspect and brightness, 32 the bloom parameters, 48 the
// radial ones, 64 the inverse sizes.
const char kBloomVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  float u = float((vid << 1) & 2), v = float(vid & 2);
  pos = vec4(u * 2.0 - 1.0, 1.0 - v * 2.0, 0.0, 1.0);
  v0.xy = vec2(u, v);
}
)";
// Shared by both bright programs, which get this text put in front of theirs. Offsets 72 and 76
// are the reciprocals of the full render size.
const char kBloomTapsText[] = R"(
vec3 bloomTaps(bool radial, float threshold) {
  vec3 sum = vec3(0.0);
  vec2 inv = vec2(cbFloat(1, 72), cbFloat(1, 76));
  for (int j = 0; j < 4; ++j) {
    vec2 p = 4.0 * gl_FragCoord.xy + vec2((j & 1) != 0 ? 1.0 : -1.0, (j & 2) != 0 ? 1.0 : -1.0);
    vec3 c = min(SAMPLE(0, 3, p * inv, vec2(0.0), vec2(0.0)).rgb, vec3(31.875));
    float l = c.r * 0.27 + c.g * 0.67 + c.b * 0.06;
    float w = !radial ? clamp01(l - threshold)
                      : threshold <= 0.0 ? (l > 0.0 ? 1.0 : 0.0) : clamp01((l - 0.75 * threshold) / (0.25 * threshold));
    sum += c * w;
  }
  return sum;
}
)";
// Reads the threshold at offset 32 and the scale at 36.
const char kBloomBrightText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 80)) return false;
  o0 = vec4(bloomTaps(false, cbFloat(1, 32)) * (cbFloat(1, 36) * 0.25), 1.0);
  return true;
}
)";
// The depth limit is written out here, while the C++ program uses kHdrRadialMinDepth; a change to
// one needs the other.
const char kBloomRadialBrightText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 80)) return false;
  o0 = vec4(bloomTaps(true, cbFloat(1, 48)) * 0.25, 1.0);
  if (LOAD(1, ivec2(4.0 * gl_FragCoord.xy)).a < 2000.0) o0 = vec4(0.0);
  return true;
}
)";
// Both directions come from this one text, with the flag pasted in as a literal. The five weights
// add up to 1, so blurring keeps the overall brightness however many iterations run. The numbers
// repeat the tables used by the C++ programs.
#define ORVEX_BLOOM_BLUR(vertical)                                                                        \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n"          \
  "  if (!cbHas(1, 80)) return false;\n"                                                                   \
  "  bool vertical = " #vertical ";\n"                                                                     \
  "  float step = cbFloat(1, 40) * (vertical ? cbFloat(1, 68) : cbFloat(1, 64));\n"                        \
  "  float offsets[5] = float[5](0.0, 1.36363637, -1.36363637, 3.18181825, -3.18181825);\n"                \
  "  float weights[5] = float[5](0.246575341, 0.322896272, 0.322896272, 0.0538160466, 0.0538160466);\n"    \
  "  o0 = vec4(0.0);\n"                                                                                    \
  "  for (int j = 0; j < 5; ++j) {\n"                                                                      \
  "    float o = offsets[j] * step;\n"                                                                     \
  "    o0 += weights[j] * SAMPLE(2, 3, v0.xy + (vertical ? vec2(0.0, o) : vec2(o, 0.0)), vec2(0.0), vec2(0.0));\n" \
  "  }\n"                                                                                                  \
  "  return true;\n"                                                                                       \
  "}\n"
const char kBloomVerticalText[] = ORVEX_BLOOM_BLUR(true);
const char kBloomHorizontalText[] = ORVEX_BLOOM_BLUR(false);
#undef ORVEX_BLOOM_BLUR
// Offset 0 holds the centre and aspect, 16 the inverse aspect and 24 the brightness.
const char kBloomRadialBlurText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 80)) return false;
  vec4 centre = cbVec4(1, 0);
  vec2 q = vec2(v0.x * centre.z, v0.y);
  vec2 d = centre.xy - q;
  float len = sqrt(d.x * d.x + d.y * d.y);
  d *= len > 0.0 ? min(1.0 / (2.0 * len), 1.0) : 1.0;
  vec3 sum = vec3(0.0);
  for (int j = 0; j < 64; ++j) {
    float t = float(j) / 64.0;
    sum += (1.0 - t) * SAMPLE(1, 3, vec2((q.x + d.x * t) * cbFloat(1, 16), q.y + d.y * t), vec2(0.0), vec2(0.0)).rgb;
  }
  float brightness = cbFloat(1, 24);
  o0 = vec4(sum * brightness, brightness);
  return true;
}
)";
}  // namespace

void HdrBloomPrograms_Register() {
  gpu::Raster_SetVertexProgram(kBloomVs, BloomVs);
  gpu::Raster_SetPixelProgram(kBloomBrightPs, BloomBrightPs);
  gpu::Raster_SetPixelProgram(kBloomRadialBrightPs, BloomRadialBrightPs);
  gpu::Raster_SetPixelProgram(kBloomVerticalPs, BloomVerticalPs);
  gpu::Raster_SetPixelProgram(kBloomHorizontalPs, BloomHorizontalPs);
  gpu::Raster_SetPixelProgram(kBloomRadialBlurPs, BloomRadialBlurPs);
  // Three programs also have row forms. The two radial ones are run by their pixel programs.
  gpu::Raster_SetRowProgram(kBloomBrightPs, BloomBrightRow);
  gpu::Raster_SetRowProgram(kBloomVerticalPs, BloomVerticalRow);
  gpu::Raster_SetRowProgram(kBloomHorizontalPs, BloomHorizontalRow);
  // Static, so the joined texts outlive this call and the pointers handed over below stay valid.
  static const std::string bright = std::string(kBloomTapsText) + kBloomBrightText;
  static const std::string radialBright = std::string(kBloomTapsText) + kBloomRadialBrightText;
  gpu::Glsl_SetProgram(gpu::kStageVertex, kBloomVs, kBloomVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kBloomBrightPs, bright.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kBloomRadialBrightPs, radialBright.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kBloomVerticalPs, kBloomVerticalText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kBloomHorizontalPs, kBloomHorizontalText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kBloomRadialBlurPs, kBloomRadialBlurText);
}
// 0 to 5 give 220 to 225 in the order of the enum; a larger index gives 0.
uint8_t HdrBloom_Program(uint32_t which) { return which <= 5 ? uint8_t(kBloomVs + which) : 0; }

void HdrBloom_Init() {
  // Registered before any shader is created from these program numbers.
  HdrBloomPrograms_Register();
  RenderMutex_Lock();
  GpuConstantBuffer* b = GpuConstantBuffer_Create(kHdrBloomConstantsBytes);
  if (b && b->buffer) b->buffer->SetName("HDRBloomConstants_HDRGR");
  g_bloom.constants = b;
  g_bloom.vs = HdrShader_Create(kBloomVs, true);
  g_bloom.bright = HdrShader_Create(kBloomBrightPs, false);
  g_bloom.radialBright = HdrShader_Create(kBloomRadialBrightPs, false);
  g_bloom.vertical = HdrShader_Create(kBloomVerticalPs, false);
  g_bloom.horizontal = HdrShader_Create(kBloomHorizontalPs, false);
  g_bloom.radialBlur = HdrShader_Create(kBloomRadialBlurPs, false);
  GpuDepthStencilDesc d;
  // The passes cover the whole target and are bound without a depth buffer, so depth is neither
  // tested nor written.
  d.depthTest = 0;
  d.depthWrite = 0;
  g_bloom.depthState = GpuDepthStencilState_Create(d);
  GpuRasterizerDesc r;
  r.cullMode = 0;
  g_bloom.rasterizer = GpuRasterizerState_Create(r);
  RenderMutex_Unlock();
  // Called after the mutex is released, since it takes the mutex itself. The callback then repeats
  // it whenever the render size changes.
  HdrBloom_CreateTargets();
  Render_RegisterResizeCallback(&HdrBloom_CreateTargets);
}

void HdrBloom_Release() {
  // The textures go first and the published pointers to them straight after, then the shaders and
  // states.
  HdrBloom_ReleaseTargets();
  ClearPublished();
  RenderMutex_Lock();
  Drop(g_bloom.constants);
  Drop(g_bloom.vs);
  Drop(g_bloom.bright);
  Drop(g_bloom.radialBright);
  Drop(g_bloom.vertical);
  Drop(g_bloom.horizontal);
  Drop(g_bloom.radialBlur);
  Drop(g_bloom.depthState);
  Drop(g_bloom.rasterizer);
  RenderMutex_Unlock();
}

// Stops the last level's glow from being used in the next one. The targets and shaders are kept.
void HdrBloom_Reset() { ClearPublished(); }

// Indices 0 and 1 are the radial pair, 2 and 3 the bloom pair; anything else gives null.
const HdrTarget* HdrBloom_Target(uint32_t index) { return index < 4 ? &g_bloom.targets[index] : nullptr; }
GpuTexture* HdrBloom_LastResult() { return g_bloom.lastResult; }

// ---- the pass -----------------------------------------------------------------------------

HdrBloomConstants HdrBloom_BuildConstants(const HdrBloomSettings& bloom, const HdrRadialSettings& radial) {
  // Starting from zero leaves the inverse sizes at 0 when the targets or the render size are
  // missing.
  HdrBloomConstants k{};
  const GpuTexture* b = g_bloom.targets[kRadialB].texture;
  const GpuTexture* c = g_bloom.targets[kBloomC].texture;
  // Falls back to a square when target B does not exist, which also keeps the reciprocal below
  // finite.
  const float aspect = b && b->height ? float(b->width) / float(b->height) : 1.0f;
  // For a 480 x 270 target the aspect is about 1.78, so a centre of 0.5 is stored as about 0.89,
  // the space in which the blur measures distances.
  k.radialCentreAndAspect[0] = radial.centreX * aspect;
  k.radialCentreAndAspect[1] = radial.centreY;
  k.radialCentreAndAspect[2] = aspect;
  k.radialCentreAndAspect[3] = 1.0f;
  k.invAspectAndBrightness[0] = 1.0f / aspect;
  k.invAspectAndBrightness[1] = 1.0f;
  k.invAspectAndBrightness[2] = radial.brightness;
  k.invAspectAndBrightness[3] = 1.0f;
  k.params1[0] = bloom.threshold;
  k.params1[1] = bloom.scale;
  k.params1[2] = bloom.spread;
  k.params1[3] = bloom.fourth;
  k.params2[0] = radial.threshold;
  if (c && c->width && c->height) {
    // The first two entries are for the blur, which steps in texels of the bloom target; the last
    // two are for the bright passes, which step in pixels of the full render size.
    k.invSizes[0] = 1.0f / float(c->width);
    k.invSizes[1] = 1.0f / float(c->height);
  }
  const RenderDevice* rd = RenderDevice_Get();
  if (rd->renderWidth > 0) k.invSizes[2] = 1.0f / float(rd->renderWidth);
  if (rd->renderHeight > 0) k.invSizes[3] = 1.0f / float(rd->renderHeight);
  return k;
}

void HdrBloom_UploadConstants(const HdrBloomSettings& bloom, const HdrRadialSettings& radial) {
  const HdrBloomConstants k = HdrBloom_BuildConstants(bloom, radial);
  GpuConstantBuffer_Update(g_bloom.constants, sizeof k, &k);
  // Slot 1 is where both the C++ and the GLSL pixel programs look for these constants.
  Render_BindConstantBuffer(kGpuStagePixel, 1, g_bloom.constants);
}

void HdrBloom_Render(const HdrBloomSettings& bloom, const HdrRadialSettings& radial) {
  RenderDevice* rd = RenderDevice_Get();
  gpu::Context* c = rd->context;
  HdrBloomOutputs* out = HdrBloom_Outputs();
  out->bloomOn = bloom.enabled;
  out->radialOn = radial.enabled;
  if (!rd->ready || !c) return;
  // 1. What is bound now comes back at the end.
  const RenderBindings saved = *RenderBindings_Get();
  // The passes replace what is in their target, so blending must not be left on from earlier
  // drawing.
  if (RenderFrame_Get()->blendIndex != 0) Render_SetBlendState(0);
  c->SetDepthStencilState(g_bloom.depthState ? g_bloom.depthState->state : nullptr, 0);
  c->SetRasterizerState(g_bloom.rasterizer ? g_bloom.rasterizer->state : nullptr);
  // 2. The constants.
  HdrBloom_UploadConstants(bloom, radial);
  RenderTargets* frame = RenderTargets_Get();
  // 3. The bloom: bright pass, then the blur iterations.
  out->bloom = nullptr;
  if (bloom.enabled) {
    // The bright pass reads the scene at slot 0, the blurs read their input at slot 2, as the
    // programs expect.
    const uint32_t scene[1] = {0}, blurred[1] = {2};
    GpuTexture* colour[1] = {frame->colour};
    Pass(g_bloom.bright, kBloomC, scene, colour, 1);
    // Each iteration goes from C to D vertically and back to C horizontally, so the result ends in
    // C for any count. With 0 iterations it is the unblurred bright pass.
    for (int32_t i = 0; i < bloom.iterations; ++i) {
      GpuTexture* fromC[1] = {g_bloom.targets[kBloomC].texture};
      Pass(g_bloom.vertical, kBloomD, blurred, fromC, 1);
      GpuTexture* fromD[1] = {g_bloom.targets[kBloomD].texture};
      Pass(g_bloom.horizontal, kBloomC, blurred, fromD, 1);
    }
    g_bloom.lastResult = g_bloom.targets[kBloomC].texture;
    out->bloom = g_bloom.lastResult;
    out->bloomFactor = kHdrBloomFactor;
    out->bloomIntensity = bloom.scale * 32.0f;
  }
  // 4. The radial glow: sky-only bright pass, then the blur to the centre.
  out->radial = nullptr;
  if (radial.enabled) {
    const uint32_t brightSlots[2] = {0, 1}, blurSlots[1] = {1};
    // The normal target comes along for the depth in its fourth channel.
    GpuTexture* brightInputs[2] = {frame->colour, frame->normal};
    Pass(g_bloom.radialBright, kRadialA, brightSlots, brightInputs, 2);
    GpuTexture* fromA[1] = {g_bloom.targets[kRadialA].texture};
    // Reads A and writes B, so the blur never samples the target it is filling.
    Pass(g_bloom.radialBlur, kRadialB, blurSlots, fromA, 1);
    out->radial = g_bloom.targets[kRadialB].texture;
    out->radialIntensity = radial.intensity * 8.0f;
  }
  // 5. The targets and viewport found at the start.
  uint32_t count = 0;
  // Counts up to the highest bound slot and keeps gaps: with slots 0 and 2 bound the count is 3.
  for (uint32_t i = 0; i < 4; ++i)
    if (saved.targets[i]) count = i + 1;
  Render_SetRenderTargets(saved.targets, count, saved.depth);
  // The blend, depth-stencil and rasteriser states set above stay in force, so whatever draws next
  // has to choose its own.
  Render_SetViewport(saved.viewport.x, saved.viewport.y, saved.viewport.width, saved.viewport.height);
}
