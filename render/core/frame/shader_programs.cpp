/*
 * Implements the full-screen, quad, line and distance-field text programs twice, as C++ functions
 * for the software rasteriser and as GLSL text for a graphics card. RenderShaders_RegisterPrograms
 * ties both forms to the same shader ids. Vertex programs unpack raw vertex bytes into a position
 * and varyings; pixel programs read those varyings, sample slot 0 where they need a texture, and
 * return false to drop the pixel. The two forms share slots, byte offsets and formulas, so a
 * change to one has to be repeated in the other.
 */
#include "render/core/frame/shader_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/frame/fxaa_programs.h"
#include "render/core/frame/shader_blobs.h"

// The renderer's programs as the software rasteriser runs them: the same
// inputs, slots and constants as the compiled blobs they stand for.
namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// Varyings: 0-1 texture coordinate, 2-5 colour (red, green, blue, alpha).
void UnpackColour(uint32_t bgra, float* out) {
  // Blue sits in the lowest byte: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about
  // 0.5.
  out[0] = float((bgra >> 16) & 0xFF) / 255.0f;
  out[1] = float((bgra >> 8) & 0xFF) / 255.0f;
  out[2] = float(bgra & 0xFF) / 255.0f;
  out[3] = float(bgra >> 24) / 255.0f;
}
float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Quad vertex: clip x, y, texture coordinate, colour bytes B, G, R, A.
void QuadVs(const RasterEnv&, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  if (!vertex) return;
  float f[4];
  uint32_t colour;
  // A vertex takes 20 bytes: four floats, then the packed colour. Copying avoids any demand on the
  // alignment of the vertex pointer.
  std::memcpy(f, vertex, 16);
  std::memcpy(&colour, vertex + 16, 4);
  out->pos[0] = f[0], out->pos[1] = f[1], out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = f[2], out->v[1] = f[3];
  UnpackColour(colour, out->v + 2);
}

// Sampler slots of the default set: 2 trilinear with wrapping, 6 linear
// minification with point magnification; 1 point with clamping.
constexpr uint32_t kPointSampler = 6, kTrilinearSampler = 2, kCopySampler = 1;

// Multiplies the texel by the vertex colour, alpha included, so a fading vertex alpha can also
// push a pixel under the threshold. The test is strict: an alpha of exactly 1/255 is dropped.
bool TexturedQuad(const RasterEnv& env, const RasterPixel& in, uint32_t sampler, float out[4]) {
  float t[4];
  env.Sample(0, sampler, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], t);
  for (int k = 0; k < 4; ++k) out[k] = t[k] * in.v[2 + k];
  // Nearly transparent pixels leave colour and depth as they were.
  return out[3] > 1.0f / 255.0f;
}
bool QuadTexturedPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  return TexturedQuad(env, in, kTrilinearSampler, out);
}
bool QuadPointPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  return TexturedQuad(env, in, kPointSampler, out);
}
bool QuadUntexturedPs(const RasterEnv&, const RasterPixel& in, float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = in.v[2 + k];
  return true;
}

// Frame constants: g_xViewProj at 128, g_xRcpScreenDims at 400.
void LineVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  if (!vertex) return;
  float p[3];
  uint32_t colour, world;
  std::memcpy(p, vertex, 12);
  std::memcpy(&colour, vertex + 12, 4);
  // A nonzero word at byte 16 marks a position in world space; zero means screen pixels.
  std::memcpy(&world, vertex + 16, 4);
  UnpackColour(colour, out->v + 2);
  // 408 is the end of the two floats at 400. Without the constants the colour is already written,
  // but the position stays as the caller set it.
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, 408);
  if (!fc) return;
  if (world) {
    float m[4][4];
    std::memcpy(m, fc + 128, sizeof m);
    // Row vector times matrix with an implied w of 1, so the translation comes from the fourth
    // row.
    for (int j = 0; j < 4; ++j) out->pos[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    return;
  }
  float rcp[2];
  std::memcpy(rcp, fc + 400, 8);
  // Pixels to clip space, with y flipped because pixel rows count downwards. On a 1920 wide screen
  // x = 0 gives -1 and x = 960 gives 0; y = 0 gives +1, the top edge.
  out->pos[0] = p[0] * 2.0f * rcp[0] - 1.0f;
  out->pos[1] = -(p[1] * 2.0f * rcp[1] - 1.0f);
  out->pos[2] = 0.0f, out->pos[3] = 1.0f;
}
bool LinePs(const RasterEnv&, const RasterPixel& in, float out[4]) {
  // The clamp keeps negative bases away from pow, which would return NaN for them. Alpha is passed
  // on without the curve.
  for (int k = 0; k < 3; ++k) out[k] = std::pow(Clamp01(in.v[2 + k]), 2.2f);
  out[3] = in.v[5];
  return true;
}

bool DistanceFieldPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 1, 76);
  if (!raw) return false;
  DistanceFieldConstants k;
  std::memcpy(&k, raw, 76);
  float t[4];
  env.Sample(0, kTrilinearSampler, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], t);
  // Texels stepped per pixel, measured along screen x only. With a 512 texel wide texture, a
  // coordinate step of 1/512 gives a footprint of 1, and magnified text gives less, which narrows
  // the soft edge.
  const float dx = in.ddx[0] * k.textureSize[0], dy = in.ddx[1] * k.textureSize[1];
  DistanceField_Shade(k, t[0], std::sqrt(dx * dx + dy * dy), in.v + 2, out);
  return true;
}

// The full-screen triangle from the vertex index alone.
void FullscreenVs(const RasterEnv&, const uint8_t*, uint32_t id, RasterVertex* out) {
  // Ids 0, 1 and 2 give (u, v) of (0, 0), (2, 0) and (0, 2), hence corners (-1, 1), (3, 1) and
  // (-1, -3). The triangle overshoots the screen, and the visible part spans exactly 0..1 in both
  // coordinates.
  const float u = float((id << 1) & 2), v = float(id & 2);
  out->pos[0] = u * 2.0f - 1.0f, out->pos[1] = 1.0f - v * 2.0f, out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = u, out->v[1] = v;
}
bool CopyPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  env.Sample(0, kCopySampler, in.v[0], in.v[1], 0.0f, 0.0f, 0.0f, 0.0f, out);
  return true;
}
// "Floatx8" at pixel slot 7: the output gamma exponent at 16.
float OutputGamma(const RasterEnv& env) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 7, 20);
  // An exponent of 1 is the fallback when the constants are absent, which turns the gamma pass
  // into a plain copy.
  float gamma = 1.0f;
  if (raw) std::memcpy(&gamma, raw + 16, 4);
  return gamma;
}
bool GammaCopyPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  CopyPs(env, in, out);
  const float gamma = OutputGamma(env);
  // Zero, negative and unit exponents skip the curve and with it the clamp, so values above 1 pass
  // through unchanged in that case.
  if (gamma > 0.0f && gamma != 1.0f)
    for (int k = 0; k < 3; ++k) out[k] = std::pow(Clamp01(out[k]), gamma);
  return true;
}
// The same over a row: the gamma read once, the row sampled together, and
// a channel's value the same as the one before it raised once.
void GammaCopyRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool*) {
  // The arrays are sized for one row, so count must not exceed kRasterRowMax. Results have to
  // match GammaCopyPs pixel for pixel.
  float u[gpu::kRasterRowMax], v[gpu::kRasterRowMax], c[4 * gpu::kRasterRowMax];
  for (uint32_t i = 0; i < count; ++i) u[i] = in[i].v[0], v[i] = in[i].v[1];
  env.SampleRow(0, kCopySampler, u, v, count, c);
  const float gamma = OutputGamma(env);
  const bool raise = gamma > 0.0f && gamma != 1.0f;
  // The remembered pair must be consistent from the start: the input 0 is stored with its own
  // power, so a first channel of 0 reuses a correct result.
  float last = 0.0f, raised = raise ? std::pow(0.0f, gamma) : 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    // Each pixel's output has room for four floats per render target, and only the first target's
    // four are written.
    float* o = out + i * 4 * gpu::kRasterTargets;
    std::memcpy(o, c + 4 * i, 4 * sizeof(float));
    if (!raise) continue;
    for (int k = 0; k < 3; ++k) {
      const float x = Clamp01(o[k]);
      // Comparing bits lets a repeated NaN match itself, which == would not. A grey pixel of 0.5,
      // 0.5, 0.5 calls pow at most once.
      if (std::memcmp(&x, &last, sizeof x) != 0) last = x, raised = std::pow(x, gamma);
      o[k] = raised;
    }
  }
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kQuadVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  pos = vec4(vbFloat(0), vbFloat(4), 0.0, 1.0);
  vec4 c = vbColourBgra(16);
  v0 = vec4(vbFloat(8), vbFloat(12), c.r, c.g);
  v1 = vec4(c.b, c.a, 0.0, 0.0);
}
)";
// The sampler argument is pasted into the text as a digit, so the 2 and 6 below must agree with
// kTrilinearSampler and kPointSampler.
#define ORVEX_TEXTURED_QUAD(sampler)                                                   \
  "bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {\n" \
  "  vec4 t = SAMPLE(0, " #sampler ", v0.xy, dFdx(v0.xy), dFdy(v0.xy));\n"               \
  "  o0 = t * vec4(v0.zw, v1.xy);\n"                                                    \
  "  return o0.a > 1.0 / 255.0;\n"                                                      \
  "}\n"
const char kQuadTexturedPsText[] = ORVEX_TEXTURED_QUAD(2);
const char kQuadPointPsText[] = ORVEX_TEXTURED_QUAD(6);
#undef ORVEX_TEXTURED_QUAD
const char kQuadUntexturedPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  o0 = vec4(v0.zw, v1.xy);
  return true;
}
)";
// Colour is written before the constants check, in the same order as LineVs, so both forms leave
// the same outputs set on an early return.
const char kLineVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  vec4 c = vbColourBgra(12);
  v0 = vec4(0.0, 0.0, c.r, c.g);
  v1 = vec4(c.b, c.a, 0.0, 0.0);
  if (!cbHas(0, 408)) return;
  vec3 p = vbVec3(0);
  if (vbWord(16) != 0u) {
    pos = rowTimes(vec4(p, 1.0), cbMatrix(0, 128));
    return;
  }
  vec2 rcp = vec2(cbFloat(0, 400), cbFloat(0, 404));
  pos = vec4(p.x * 2.0 * rcp.x - 1.0, -(p.y * 2.0 * rcp.y - 1.0), 0.0, 1.0);
}
)";
const char kLinePsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  o0 = vec4(pow(clamp(vec3(v0.zw, v1.x), 0.0, 1.0), vec3(2.2)), v1.y);
  return true;
}
)";
// GLSL twin of DistanceFieldPs and DistanceField_Shade. It reads the constants by byte offset, for
// instance outline at 0, glow at 16 and tolerance at 60, so moving a field of
// DistanceFieldConstants means changing these numbers as well.
const char kDistanceFieldPsText[] = R"(
float smooth_(float t) { return t * t * (3.0 - 2.0 * t); }
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec2 dx = dFdx(v0.xy), dy = dFdy(v0.xy);
  if (!cbHas(1, 76)) return false;
  float d = SAMPLE(0, 2, v0.xy, dx, dy).r;
  float fx = dx.x * cbFloat(1, 32), fy = dx.y * cbFloat(1, 36);
  float footprint = sqrt(fx * fx + fy * fy);
  vec4 c = vec4(v0.zw, v1.xy);
  float a = c.a;
  float w = clamp01(footprint * cbFloat(1, 52));
  float T = cbFloat(1, 60), H = cbFloat(1, 48);
  vec4 b = c;
  vec4 outline = cbVec4(1, 0);
  bool outlineOn = cbUint(1, 64) != 0u;
  if (outlineOn) {
    if (d < T) {
      b = outline * a;
    } else if (d <= T + H + w) {
      float s = smooth_(clamp01(w > 0.0 ? (T + H + w - d) / w : 1.0));
      b = c + (outline * a - c) * s;
    }
  }
  float e = outlineOn && d <= T + H + w ? T - H : T;
  float cover;
  if (cbUint(1, 68) != 0u) {
    float lo = clamp01(e - w), hi = clamp01(e + w);
    cover = hi > lo ? smooth_(clamp01((d - lo) / (hi - lo))) : (d >= e ? 1.0 : 0.0);
  } else {
    cover = d >= e ? 1.0 : 0.0;
  }
  if (cbUint(1, 72) == 0u) {
    o0 = vec4(b.rgb, b.a * cover);
    return true;
  }
  float glowMin = cbFloat(1, 40), range = cbFloat(1, 44) - glowMin;
  float g = smooth_(clamp01(range != 0.0 ? (d - glowMin) / range : 1.0));
  vec4 glow = cbVec4(1, 16) * a;
  glow.a *= g;
  o0 = glow + (b * cbFloat(1, 56) - glow) * cover;
  return true;
}
)";
const char kFullscreenVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  float u = float((vid << 1) & 2), v = float(vid & 2);
  pos = vec4(u * 2.0 - 1.0, 1.0 - v * 2.0, 0.0, 1.0);
  v0.xy = vec2(u, v);
}
)";
const char kCopyPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  o0 = SAMPLE(0, 1, v0.xy, vec2(0.0), vec2(0.0));
  return true;
}
)";
const char kGammaCopyPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  o0 = SAMPLE(0, 1, v0.xy, vec2(0.0), vec2(0.0));
  float gamma = cbHas(7, 20) ? cbFloat(7, 16) : 1.0;
  if (gamma > 0.0 && gamma != 1.0) o0.rgb = pow(clamp(o0.rgb, 0.0, 1.0), vec3(gamma));
  return true;
}
)";
}  // namespace

// Shades one text pixel from its distance sample d, where larger values lie further inside the
// glyph. It first mixes fill and outline into b, then derives the coverage of the outer edge, and
// last applies that coverage to alpha alone or blends over a glow.
void DistanceField_Shade(const DistanceFieldConstants& k, float d, float footprint, const float* c, float out[4]) {
  const float a = c[3];
  const float w = Clamp01(footprint * k.antiAlias);
  const float T = k.tolerance, H = k.halfThickness;
  float b[4];
  for (int i = 0; i < 4; ++i) b[i] = c[i];
  if (k.outlineOn) {
    if (d < T) {
      for (int i = 0; i < 4; ++i) b[i] = k.outline[i] * a;
    } else if (d <= T + H + w) {
      // With T = 0.5, H = 0.1 and w = 0.05 the outline is solid up to d = 0.6 and fades into the
      // fill by 0.65; d = 0.625 gives an even mix. The test on w avoids dividing by zero.
      const float s = Smooth(Clamp01(w > 0.0f ? (T + H + w - d) / w : 1.0f));
      for (int i = 0; i < 4; ++i) b[i] = c[i] + (k.outline[i] * a - c[i]) * s;
    }
  }
  // The outline pushes the outer edge out by H. In the same example the edge moves from 0.5 to 0.4
  // for d up to 0.65; beyond that both edges give full coverage, so the switch leaves no seam.
  const float e = k.outlineOn && d <= T + H + w ? T - H : T;
  float cover;
  if (k.antiAliasOn) {
    const float lo = Clamp01(e - w), hi = Clamp01(e + w);
    // lo and hi coincide when w is 0 or when both clamp to the same end; the hard step then
    // replaces the division. Otherwise an edge at 0.4 with w = 0.05 ramps from 0.35 to 0.45.
    cover = hi > lo ? Smooth(Clamp01((d - lo) / (hi - lo))) : (d >= e ? 1.0f : 0.0f);
  } else {
    cover = d >= e ? 1.0f : 0.0f;
  }
  // Without glow the coverage goes into alpha only, and the colour channels keep their full value.
  if (!k.glowOn) {
    for (int i = 0; i < 3; ++i) out[i] = b[i];
    out[3] = b[3] * cover;
    return;
  }
  const float range = k.glowMax - k.glowMin;
  // Rises from 0 at glowMin to 1 at glowMax; equal limits give full glow instead of a division by
  // zero.
  const float g = Smooth(Clamp01(range != 0.0f ? (d - k.glowMin) / range : 1.0f));
  float glow[4];
  for (int i = 0; i < 4; ++i) glow[i] = k.glow[i] * a;
  // Distance fades only the glow's alpha; its colour channels are scaled by the text alpha alone.
  glow[3] *= g;
  // Coverage 0 leaves pure glow and coverage 1 leaves the text colour scaled by innerAlpha in all
  // four channels.
  for (int i = 0; i < 4; ++i) out[i] = glow[i] + (b[i] * k.innerAlpha - glow[i]) * cover;
}

void RenderShaders_RegisterPrograms() {
  gpu::Raster_SetVertexProgram(kShaderFullscreenVs, FullscreenVs);
  gpu::Raster_SetPixelProgram(kShaderResamplePs, CopyPs);
  gpu::Raster_SetPixelProgram(kShaderGammaCopyPs, GammaCopyPs);
  // The gamma copy has a row form besides its pixel form, under the same id.
  gpu::Raster_SetRowProgram(kShaderGammaCopyPs, GammaCopyRow);
  FxaaPrograms_Register();
  gpu::Raster_SetVertexProgram(kShaderQuadVs, QuadVs);
  gpu::Raster_SetPixelProgram(kShaderQuadTexturedPs, QuadTexturedPs);
  gpu::Raster_SetPixelProgram(kShaderQuadPointPs, QuadPointPs);
  gpu::Raster_SetPixelProgram(kShaderQuadUntexturedPs, QuadUntexturedPs);
  gpu::Raster_SetVertexProgram(kShaderLineVs, LineVs);
  gpu::Raster_SetPixelProgram(kShaderLinePs, LinePs);
  gpu::Raster_SetPixelProgram(kShaderDistanceFieldPs, DistanceFieldPs);
  using gpu::Glsl_SetProgram;
  // The GLSL strings have static storage, so their pointers stay valid after this returns.
  Glsl_SetProgram(gpu::kStageVertex, kShaderFullscreenVs, kFullscreenVsText);
  Glsl_SetProgram(gpu::kStagePixel, kShaderResamplePs, kCopyPsText);
  Glsl_SetProgram(gpu::kStagePixel, kShaderGammaCopyPs, kGammaCopyPsText);
  Glsl_SetProgram(gpu::kStageVertex, kShaderQuadVs, kQuadVsText);
  Glsl_SetProgram(gpu::kStagePixel, kShaderQuadTexturedPs, kQuadTexturedPsText);
  Glsl_SetProgram(gpu::kStagePixel, kShaderQuadPointPs, kQuadPointPsText);
  Glsl_SetProgram(gpu::kStagePixel, kShaderQuadUntexturedPs, kQuadUntexturedPsText);
  Glsl_SetProgram(gpu::kStageVertex, kShaderLineVs, kLineVsText);
  Glsl_SetProgram(gpu::kStagePixel, kShaderLinePs, kLinePsText);
  Glsl_SetProgram(gpu::kStagePixel, kShaderDistanceFieldPs, kDistanceFieldPsText);
}
