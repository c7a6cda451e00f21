/*
 * Provides the effect's vertex and pixel programs twice: as C++ functions for the software
 * rasteriser and as GLSL texts for a graphics card, both registered under the same ids. The vertex
 * programs skin the vertex and pass on a normal, the position before the world transform and the
 * view distance. From these the pixel programs work out the noise or plane test, then light the
 * surface or refract the scene copy. Both forms read the constant blocks by byte offset, so a
 * change to a block's layout or to a formula has to be made in each.
 */
#include "render/scene/meshes/skin_effect_programs.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/materials/material_draw.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/meshes/mesh_shaders.h"
#include "render/scene/meshes/skin_effect.h"
#include "render/scene/meshes/skin_programs.h"
#include "render/scene/meshes/skin_renderer.h"

namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// Copies the bytes because a constant block is a plain byte array; reading it through a float
// pointer would break the aliasing rules.
float SeFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// Varyings: 0-2 the world normal, 3-5 the skinned position before the world
// transform, 6 the view distance (clip w).
void SkinEffectLitVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes);
  // Without a vertex or the constants the output is left as the caller passed it.
  if (!vertex || !k) return;
  RasterVertex skinned;
  SkinPrograms_SkinVertex(k, vertex, &skinned);
  std::memcpy(out->pos, skinned.pos, sizeof out->pos);
  // The skin program's varyings 3-5 hold the world normal.
  for (int c = 0; c < 3; ++c) out->v[c] = skinned.v[3 + c];
  // The noise is looked up at this position rather than at the world one, so the pattern stays on
  // the model when the model moves through the world.
  float object[3];
  SkinPrograms_SkinPosition(k, vertex, object);
  for (int c = 0; c < 3; ++c) out->v[3 + c] = object[c];
  out->v[6] = skinned.pos[3];
  out->v[7] = 0.0f;
}

// The noise texture's red channel at (u, v), the coordinates wrapped.
float SeNoiseAt(const RasterEnv& env, float u, float v) {
  uint32_t w = 0, h = 0;
  env.ViewSize(kSkinEffectNoiseSlot, &w, &h);
  // With no noise texture bound the noise is 0, so the edge value becomes the threshold's offset
  // minus 1.
  if (!w || !h) return 0.0f;
  // Subtracting the floor wraps negative coordinates as well: -0.25 becomes 0.75, which is column
  // 48 of a texture 64 wide.
  u -= std::floor(u);
  v -= std::floor(v);
  int32_t x = int32_t(u * float(w)), y = int32_t(v * float(h));
  // Needed despite the wrap: a coordinate just below zero, such as -1e-9, rounds to exactly 1.0
  // after the subtraction and would give column 64 of 64. The nearest texel is read, without
  // filtering.
  x = x < 0 ? 0 : (x >= int32_t(w) ? int32_t(w) - 1 : x);
  y = y < 0 ? 0 : (y >= int32_t(h) ? int32_t(h) - 1 : y);
  float t[4];
  env.Load(kSkinEffectNoiseSlot, x, y, t);
  return t[0];
}

// The world point of object-space point p by "SkinConstants"' world (p
// itself without them).
void SeWorldPoint(const RasterEnv& env, const float p[3], float w[3]) {
  // The copy is the answer when the constants are absent. The output must not be the input array,
  // because each component computed below reads all three of the input.
  for (int j = 0; j < 3; ++j) w[j] = p[j];
  // A pixel program reading the vertex stage's block: the world matrix is at its start, with the
  // translation in the fourth row at byte 48.
  if (const uint8_t* s = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes)) {
    for (int j = 0; j < 3; ++j)
      w[j] = p[0] * SeFloat(s + 4 * j) + p[1] * SeFloat(s + 16 + 4 * j) + p[2] * SeFloat(s + 32 + 4 * j) +
             SeFloat(s + 48 + 4 * j);
  }
}

// The effect part of the lit draws: whether the pixel stays (the object
// space point in varyings 3-5, its world point by "SkinConstants"' world).
bool SeEffectKeeps(const RasterEnv& env, const RasterPixel& in) {
  const uint8_t* k = env.Constants(gpu::kStagePixel, kSkinEffectParamsSlot, kSkinEffectParamsBytes);
  // With no effect constants bound the pixel stays, and the surface is drawn whole.
  if (!k) return true;
  SkinEffectParams params;
  std::memcpy(&params, k, sizeof params);
  const float p[3] = {in.v[3], in.v[4], in.v[5]};
  float w[3];
  // Both points are needed: the noise is sampled in object space, the plane is given in world
  // space.
  SeWorldPoint(env, p, w);
  return SkinEffectPrograms_Keeps(env, p, w, params);
}

bool SkinEffectDeferredPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  // Returning false drops the pixel, depth included, which is what opens the holes in the pre-pass
  // too.
  if (!SeEffectKeeps(env, in)) return false;
  float albedo[3] = {1.0f, 1.0f, 1.0f};
  // The albedo modifier sits at byte 64 of the 80-byte block; without the block the surface is
  // white.
  if (const uint8_t* prim = env.Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, 80))
    std::memcpy(albedo, prim + 64, sizeof albedo);
  float n[3] = {in.v[0], in.v[1], in.v[2]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A normal of zero length is left as it is, which avoids a division by zero.
  if (len > 0.0f)
    for (float& c : n) c /= len;
  float e[2];
  WorldMesh_EncodeNormal(n, e);
  // Outputs 0-3, 4-7 and 8-11 are three render targets: the ambient-lit colour, the encoded normal
  // with the view distance, and the albedo.
  for (int c = 0; c < 3; ++c) out[c] = albedo[c] * kWorldMeshAmbient[c];
  out[3] = 1.0f;
  out[4] = e[0], out[5] = e[1], out[6] = 0.0f, out[7] = in.v[6];
  uint32_t vw = 0, vh = 0;
  env.ViewSize(0, &vw, &vh);
  // Half a texel of the view in slot 0, where SkinEffect_BeginDraw binds the materials texture:
  // the vertical coordinate of its first row's centre. A height of 64 gives 0.0078125; a missing
  // view gives 0.
  out[8] = albedo[0], out[9] = albedo[1], out[10] = albedo[2], out[11] = vh ? 0.5f / float(vh) : 0.0f;
  return true;
}
// The forward lighting of the translucent pass: the albedo (the material's
// albedo modifier from "PrimitiveConstants", times the vertex colour) lit
// by the primitive's probe light (its SH rows) and the sun of
// "SkinForwardParams", with the material's opacity; not fogged.
void SeForwardColour(const RasterEnv& env, const float colour[3], const float normal[3], float out[4]) {
  // The zeros stand when the primitive block is not bound, so there is then no probe light. The
  // twelve floats are three rows of four, one for each colour channel.
  float sh[12] = {}, albedo[3] = {colour[0], colour[1], colour[2]};
  if (const uint8_t* prim = env.Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, 80)) {
    std::memcpy(sh, prim, sizeof sh);
    for (int c = 0; c < 3; ++c) albedo[c] *= SeFloat(prim + 64 + 4 * c);
  }
  // The block packs the opacity into the fourth float, behind the sun's direction, and the sun's
  // colour from byte 16. Without it there is no sun and the surface is opaque.
  float sunDir[3] = {0, 0, 0}, sunColour[3] = {0, 0, 0}, alpha = 1.0f;
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, kSkinForwardParamsSlot, kSkinForwardParamsBytes)) {
    std::memcpy(sunDir, k, 12);
    alpha = SeFloat(k + 12);
    std::memcpy(sunColour, k + 16, 12);
  }
  float n[3] = {normal[0], normal[1], normal[2]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0f)
    for (float& c : n) c /= len;
  WorldMesh_LitColour(albedo, n, sh, sunDir, sunColour, out);
  // Written after the lighting call, so the material's opacity is what ends up in the fourth
  // component.
  out[3] = alpha;
}

// The skinned renderer's translucent submeshes (the skin vertex program's
// varyings: 0-2 the vertex colour, 3-5 the world normal).
bool SkinForwardPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  SeForwardColour(env, in.v, in.v + 3, out);
  return true;
}

// The skin effect's translucent colour draw: its effect part, then the
// forward lighting (the lit vertex program's varyings).
bool SkinEffectForwardPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  if (!SeEffectKeeps(env, in)) return false;
  // The lit vertex program uses varyings 0-2 for the normal and passes no vertex colour, so white
  // leaves the albedo to the primitive constants.
  const float white[3] = {1.0f, 1.0f, 1.0f};
  SeForwardColour(env, white, in.v, out);
  return true;
}

// The refraction vertex program: the skinned vertex in front of the lit
// shape by 0.001 of depth (so that it passes the depth the lit draw laid).
// Varyings: 0-2 the normal before the world transform, 3-5 the skinned
// position before it, 6 the view distance.
void SkinEffectRefractionVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes);
  if (!vertex || !k) return;
  float p[3], n[3];
  SkinPrograms_SkinPositionNormal(k, vertex, p, n);
  float m[4][4];
  // The matrix at byte 64 takes the skinned position straight to clip space; the one at byte 0 is
  // the world matrix alone.
  std::memcpy(m, k + 64, sizeof m);
  for (int j = 0; j < 4; ++j) out->pos[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
  // Applied in clip space, before the division by w, so the shift in depth shrinks with distance:
  // 0.001 at w = 1, 0.0001 at w = 10.
  out->pos[2] -= 0.001f;
  // The normal stays out of world space on purpose of the dot product in
  // SkinEffectPrograms_Refracted, whose view direction starts from the object-space camera.
  for (int c = 0; c < 3; ++c) out->v[c] = n[c], out->v[3 + c] = p[c];
  out->v[6] = out->pos[3];
  out->v[7] = 0.0f;
}

bool SeParams(const RasterEnv& env, SkinEffectParams* out) {
  const uint8_t* k = env.Constants(gpu::kStagePixel, kSkinEffectParamsSlot, kSkinEffectParamsBytes);
  // Unlike SeEffectKeeps, the refraction programs drop the pixel when the block is not bound, as
  // they have nothing to draw without it.
  if (!k) return false;
  std::memcpy(out, k, sizeof *out);
  return true;
}

void SeNormalise(float v[3]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f)
    for (int c = 0; c < 3; ++c) v[c] /= len;
}
}  // namespace

void SkinEffectPrograms_Refracted(const RasterEnv& env, const RasterPixel& in, const SkinEffectParams& s, float c[3]) {
  float rcp[2] = {0.0f, 0.0f};
  // The reciprocal size comes from the block in slot 0 when that is bound, otherwise from the
  // scene copy's own dimensions. A missing copy gives 0 rather than a division by zero.
  if (const uint8_t* frame = env.Constants(gpu::kStagePixel, 0, 408)) {
    rcp[0] = SeFloat(frame + 400);
    rcp[1] = SeFloat(frame + 404);
  } else {
    uint32_t w = 0, h = 0;
    env.ViewSize(kSkinEffectSceneCopySlot, &w, &h);
    rcp[0] = w ? 1.0f / float(w) : 0.0f;
    rcp[1] = h ? 1.0f / float(h) : 0.0f;
  }
  // Takes pixel coordinates and scales them to texture coordinates, so the offsets below are in
  // pixels.
  auto scene = [&](float x, float y, float out[4]) {
    env.Sample(kSkinEffectSceneCopySlot, kSkinEffectSceneSampler, x * rcp[0], y * rcp[1], 0, 0, 0, 0, out);
  };
  float n[3] = {in.v[0], in.v[1], in.v[2]};
  float u[3] = {s.objectSpaceCamera[0] - in.v[3], s.objectSpaceCamera[1] - in.v[4], s.objectSpaceCamera[2] - in.v[5]};
  SeNormalise(n);
  SeNormalise(u);
  // The cosine between the normal and the direction to the camera: 1 where the surface faces the
  // viewer, 0 at the outline.
  const float nu = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
  float t[4];
  if (s.distortionType == kSkinDistortionRipple) {
    const float phi = 10.0f * nu + 8.0f * s.currentTime;
    // Multiplied by the reciprocal size below, this becomes a shift in pixels: at a width of 1920
    // the largest is 15000 / 1920, about 7.8 pixels. The same sine moves both axes, so the ripple
    // runs along the diagonal.
    const float shift = std::sin(phi) * 15000.0f;
    scene(in.x + shift * rcp[0], in.y + shift * rcp[1], t);
    // Negative values are cut to 0 first, because the even power below would turn them into
    // highlights. The power keeps the glint narrow: 0.9 falls to about 0.034.
    float glint = std::fmax(-std::cos(phi), 0.0f);
    for (int i = 0; i < 5; ++i) glint *= glint;  // ^32
    const float tint[3] = {0.04f, 0.08f, 0.16f};
    for (int k = 0; k < 3; ++k) c[k] = 0.95f * t[k] + 0.5f * glint + tint[k];
  } else if (s.distortionType == kSkinDistortionFrosted) {
    static constexpr float kOffsets[5] = {-5.0f, -2.5f, 0.0f, 2.5f, 5.0f};
    // The 25 weights add up to 1.002, so the blur leaves the brightness almost unchanged. New
    // weights should keep a sum near 1.
    static constexpr float kWeights[5][5] = {{0.017f, 0.028f, 0.034f, 0.028f, 0.017f},
                                             {0.028f, 0.051f, 0.066f, 0.051f, 0.028f},
                                             {0.034f, 0.066f, 0.106f, 0.066f, 0.034f},
                                             {0.028f, 0.051f, 0.066f, 0.051f, 0.028f},
                                             {0.017f, 0.028f, 0.034f, 0.028f, 0.017f}};
    c[0] = c[1] = c[2] = 0.0f;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        scene(in.x + kOffsets[x], in.y + kOffsets[y], t);
        for (int k = 0; k < 3; ++k) c[k] += kWeights[y][x] * t[k];
      }
    // Adds the transition colour towards the outline: 0.4 of it where the surface is edge-on, 0.05
    // at a cosine of 0.5, nothing where it faces the viewer.
    const float r = 1.0f - std::fabs(nu);
    for (int k = 0; k < 3; ++k) c[k] += 0.4f * r * r * r * s.transitionColour[k];
  } else {
    // Any other distortion type shows the scene copy unbent.
    scene(in.x, in.y, t);
    for (int k = 0; k < 3; ++k) c[k] = t[k];
  }
}

bool SkinEffectPrograms_NoisyRefraction(const RasterEnv& env, const RasterPixel& in, const SkinEffectParams& s,
                                        float out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0.0f;
  // The pixel is still reported as drawn, but with colour and alpha of 0. The secondary appearance
  // takes this way out before any scene sample is read.
  if (s.useSecondary || (!s.useNoise && !s.usePlane)) return true;
  float c[3];
  SkinEffectPrograms_Refracted(env, in, s, c);
  const float* colour = s.transitionColour;
  // Noise comes first: when both modes are set, the plane plays no part in this draw.
  if (s.useNoise) {
    const float p[3] = {in.v[3], in.v[4], in.v[5]};
    const float e = SkinEffect_NoiseEdge(SkinEffectPrograms_Noise(env, p, s), s);
    const float f = SkinEffect_BandFade(e, s);
    for (int k = 0; k < 3; ++k) out[k] = c[k] + f * (colour[k] - c[k]);
    // Below 0 lies the surface the lit draw kept, so only the band's glow is laid over it; from 0
    // upwards the lit draw left a hole, and the refraction fills it at the colour's full alpha.
    // With a band 0.1 wide, an edge value of -0.05 gives 0.03125 of that alpha.
    out[3] = e < 0.0f ? f * colour[3] : colour[3];
    return true;
  }
  float w[3];
  SeWorldPoint(env, in.v + 3, w);
  const float d = w[0] * s.plane[0] + w[1] * s.plane[1] + w[2] * s.plane[2] - s.plane[3];
  // The positive side is the one the lit draw kept: the band fades out there with distance. On the
  // plane and behind it the refracted scene is written at alpha 1, without the transition colour.
  if (d > 0.0f) {
    const float f = SkinEffect_BandFade(d, s);
    for (int k = 0; k < 3; ++k) out[k] = c[k] + f * (colour[k] - c[k]);
    out[3] = f * colour[3];
  } else {
    for (int k = 0; k < 3; ++k) out[k] = c[k];
    out[3] = 1.0f;
  }
  return true;
}

namespace {
// The fully transformed shape: the refracted scene at the transition
// colour's alpha.
bool SkinEffectRefractionPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  SkinEffectParams s;
  if (!SeParams(env, &s)) return false;
  SkinEffectPrograms_Refracted(env, in, s, out);
  out[3] = s.transitionColour[3];
  return true;
}

bool SkinEffectNoisyRefractionPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  SkinEffectParams s;
  if (!SeParams(env, &s)) return false;
  return SkinEffectPrograms_NoisyRefraction(env, in, s, out);
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h):
// the vertex texts open with the skin program's skin(), the pixel texts
// with the effect's part.
const char kSeLitVsMain[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(5, 6304)) return;
  vec3 p, n;
  skin(p, n);
  pos = rowTimes(vec4(p, 1.0), cbMatrix(5, 64));
  mat4 world = cbMatrix(5, 0);
  vec3 wn = world[0].xyz * n.x + world[1].xyz * n.y + world[2].xyz * n.z;
  v0 = vec4(wn, p.x);
  v1 = vec4(p.yz, pos.w, 0.0);
}
)";
// Packs the seven values into two vectors: v0 holds the normal and p.x, v1 holds p.y, p.z and the
// view distance. The pixel texts rebuild the position as vec3(v0.w, v1.xy), so both ends must
// agree.
const char kSeRefractionVsMain[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(5, 6304)) return;
  vec3 p, n;
  skin(p, n);
  pos = rowTimes(vec4(p, 1.0), cbMatrix(5, 64));
  pos.z -= 0.001;
  v0 = vec4(n, p.x);
  v1 = vec4(p.yz, pos.w, 0.0);
}
)";
// The effect's part: the noise, the cut, the forward light, the refraction.
const char kSePixelCommon[] = R"(
float seNoiseAt(vec2 uv) {
  ivec2 size = VIEWSIZE(3);
  if (size.x <= 0 || size.y <= 0) return 0.0;
  uv -= floor(uv);
  ivec2 t = clamp(ivec2(uv * vec2(size)), ivec2(0), size - 1);
  return LOAD(3, t).r;
}
float seNoise(vec3 p) {
  float k = cbFloat(7, 64);
  vec4 o = cbVec4(7, 0);
  return (seNoiseAt(p.xy * k + o.xx) + seNoiseAt(p.yz * k + o.yy) + seNoiseAt(p.zx * k + o.zz)) * 0.333;
}
float seEdge(vec3 p) { return 2.0 * seNoise(p) + cbFloat(7, 12) - 1.0; }
float seFade(float d) {
  float f = 1.0 - min(abs(d) * cbFloat(7, 68), 1.0);
  return f * f * f * f * f;
}
vec3 seWorld(vec3 p) { return vcbHas(5, 6304) ? rowTimes(vec4(p, 1.0), vcbMatrix(5, 0)).xyz : p; }
float sePlane(vec3 p) {
  vec3 w = seWorld(p);
  vec4 plane = cbVec4(7, 16);
  return w.x * plane.x + w.y * plane.y + w.z * plane.z - plane.w;
}
bool seKeeps(vec3 p) {
  if (!cbHas(7, 96)) return true;
  if (cbUint(7, 80) != 0u && cbUint(7, 88) == 0u && seEdge(p) > 0.0) return false;
  if (cbUint(7, 84) != 0u && sePlane(p) < 0.0) return false;
  return true;
}
vec3 seUnit(vec3 v) {
  float len = sqrt(dot(v, v));
  return len > 0.0 ? v / len : v;
}
vec4 seForward(vec3 colour, vec3 normal) {
  vec4 sh0 = vec4(0.0), sh1 = vec4(0.0), sh2 = vec4(0.0);
  vec3 albedo = colour;
  if (cbHas(3, 80)) {
    sh0 = cbVec4(3, 0);
    sh1 = cbVec4(3, 16);
    sh2 = cbVec4(3, 32);
    albedo *= cbVec3(3, 64);
  }
  vec3 sunDir = vec3(0.0), sunColour = vec3(0.0);
  float alpha = 1.0;
  if (cbHas(9, 32)) {
    sunDir = cbVec3(9, 0);
    alpha = cbFloat(9, 12);
    sunColour = cbVec3(9, 16);
  }
  vec3 n = seUnit(normal);
  float nDotL = max(dot(n, sunDir), 0.0);
  vec3 ambient = max(2.0 * vec3(dot(n, sh0.xyz) + sh0.w, dot(n, sh1.xyz) + sh1.w, dot(n, sh2.xyz) + sh2.w), 0.0);
  return vec4(albedo * (ambient + sunColour * nDotL), alpha);
}
vec3 seScene(vec2 at, vec2 rcp) { return SAMPLE(2, 4, at * rcp, vec2(0.0), vec2(0.0)).rgb; }
vec3 seRefracted(vec4 v0, vec4 v1) {
  vec2 rcp;
  if (cbHas(0, 408)) {
    rcp = vec2(cbFloat(0, 400), cbFloat(0, 404));
  } else {
    ivec2 size = VIEWSIZE(2);
    rcp = vec2(size.x > 0 ? 1.0 / float(size.x) : 0.0, size.y > 0 ? 1.0 / float(size.y) : 0.0);
  }
  vec2 at = gl_FragCoord.xy;
  vec3 n = seUnit(v0.xyz);
  vec3 u = seUnit(cbVec3(7, 32) - vec3(v0.w, v1.xy));
  float nu = dot(n, u);
  int type = int(cbUint(7, 76));
  if (type == 1) {
    float phi = 10.0 * nu + 8.0 * cbFloat(7, 72);
    float shift = sin(phi) * 15000.0;
    vec3 t = seScene(at + shift * rcp, rcp);
    float glint = max(-cos(phi), 0.0);
    for (int i = 0; i < 5; ++i) glint *= glint;
    return 0.95 * t + 0.5 * glint + vec3(0.04, 0.08, 0.16);
  }
  if (type == 2) {
    float offsets[5] = float[5](-5.0, -2.5, 0.0, 2.5, 5.0);
    float weights[25] = float[25](0.017, 0.028, 0.034, 0.028, 0.017, 0.028, 0.051, 0.066, 0.051, 0.028,
                                  0.034, 0.066, 0.106, 0.066, 0.034, 0.028, 0.051, 0.066, 0.051, 0.028,
                                  0.017, 0.028, 0.034, 0.028, 0.017);
    vec3 c = vec3(0.0);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) c += weights[y * 5 + x] * seScene(at + vec2(offsets[x], offsets[y]), rcp);
    float r = 1.0 - abs(nu);
    return c + 0.4 * r * r * r * cbVec3(7, 48);
  }
  return seScene(at, rcp);
}
)";
// Matches SkinEffectDeferredPs, with the normal encoding written out. A normal of (0, 0, 1)
// encodes to (1, 0) and (1, 0, 0) to about (0.707, 0); the test for xy == 0 avoids a division by
// zero on the axis. The ambient colour is a literal here, so a change to kWorldMeshAmbient does
// not reach this text.
const char kSeDeferredPsMain[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!seKeeps(vec3(v0.w, v1.xy))) return false;
  vec3 albedo = cbHas(3, 80) ? cbVec3(3, 64) : vec3(1.0);
  vec3 n = seUnit(v0.xyz);
  float l = sqrt(max((n.z + 1.0) * 0.5, 0.0));
  float xy = sqrt(n.x * n.x + n.y * n.y);
  vec2 e = xy == 0.0 ? vec2(l, 0.0) : n.xy / xy * l;
  ivec2 size = VIEWSIZE(0);
  o0 = vec4(albedo * vec3(0.20, 0.22, 0.26), 1.0);
  o1 = vec4(e, 0.0, v1.z);
  o2 = vec4(albedo, size.y != 0 ? 0.5 / float(size.y) : 0.0);
  return true;
}
)";
// Writes the first output alone; the other three keep what they came in with.
const char kSeForwardPsMain[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!seKeeps(vec3(v0.w, v1.xy))) return false;
  o0 = seForward(vec3(1.0), v0.xyz);
  return true;
}
)";
// Reads the skin program's varyings, not the lit effect program's: v0.xyz is the vertex colour and
// the normal is spread over v0.w and v1.xy. It makes no effect test, so no pixel is dropped.
const char kSkinForwardPsMain[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  o0 = seForward(v0.xyz, vec3(v0.w, v1.xy));
  return true;
}
)";
// Byte 60 is the fourth float of transitionColour, which starts at byte 48 of SkinEffectParams.
const char kSeRefractionPsMain[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(7, 96)) return false;
  o0 = vec4(seRefracted(v0, v1), cbFloat(7, 60));
  return true;
}
)";
// Follows SkinEffectPrograms_NoisyRefraction branch by branch. Bytes 80, 84 and 88 are the noise,
// plane and secondary flags of SkinEffectParams.
const char kSeNoisyRefractionPsMain[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(7, 96)) return false;
  o0 = vec4(0.0);
  bool noise = cbUint(7, 80) != 0u, plane = cbUint(7, 84) != 0u;
  if (cbUint(7, 88) != 0u || (!noise && !plane)) return true;
  vec3 c = seRefracted(v0, v1);
  vec4 colour = cbVec4(7, 48);
  vec3 p = vec3(v0.w, v1.xy);
  if (noise) {
    float e = seEdge(p);
    float f = seFade(e);
    o0 = vec4(c + f * (colour.rgb - c), e < 0.0 ? f * colour.a : colour.a);
    return true;
  }
  float d = sePlane(p);
  if (d > 0.0) {
    float f = seFade(d);
    o0 = vec4(c + f * (colour.rgb - c), f * colour.a);
  } else {
    o0 = vec4(c, 1.0);
  }
  return true;
}
)";
// The texts whole, made once at registration (the backend keeps the
// pointers).
struct SeTexts {
  std::string litVs, refractionVs, deferredPs, forwardPs, skinForwardPs, refractionPs, noisyRefractionPs;
};
SeTexts& SeGlsl() {
  // A function-local static lasts until the program ends, and so do the character pointers handed
  // to the backend.
  static SeTexts t;
  return t;
}
}  // namespace

float SkinEffectPrograms_Noise(const RasterEnv& env, const float p[3], const SkinEffectParams& s) {
  const float k = s.params[0];
  const float* o = s.offset;
  // Samples the texture on the xy, yz and zx planes and averages the three, so no direction
  // through the model is left without variation. For p = (1, 2, 3), a scale of 0.1 and no offset,
  // the samples are at (0.1, 0.2), (0.2, 0.3) and (0.3, 0.1). The factor 0.333 caps the mean at
  // 0.999 for texels up to 1.
  return (SeNoiseAt(env, p[0] * k + o[0], p[1] * k + o[0]) + SeNoiseAt(env, p[1] * k + o[1], p[2] * k + o[1]) +
          SeNoiseAt(env, p[2] * k + o[2], p[0] * k + o[2])) *
         0.333f;
}

bool SkinEffectPrograms_Keeps(const RasterEnv& env, const float p[3], const float w[3], const SkinEffectParams& s) {
  // The secondary appearance switches the noise discard off, since the surface has to stay to show
  // it. The flags are tested first, so the three texture reads are skipped when noise is not in
  // use.
  if (s.useNoise && !s.useSecondary && SkinEffect_NoiseEdge(SkinEffectPrograms_Noise(env, p, s), s) > 0.0f)
    return false;
  // Applies whether or not the secondary flag is set. The point must be in world space, as the
  // plane is.
  if (s.usePlane && w[0] * s.plane[0] + w[1] * s.plane[1] + w[2] * s.plane[2] - s.plane[3] < 0.0f) return false;
  return true;
}

void SkinEffectPrograms_Register() {
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderSkinEffectLitVs, SkinEffectLitVs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinEffectDeferredPs, SkinEffectDeferredPs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinEffectForwardPs, SkinEffectForwardPs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinForwardPs, SkinForwardPs);
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderSkinEffectRefractionVs, SkinEffectRefractionVs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinEffectRefractionPs, SkinEffectRefractionPs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinEffectNoisyRefractionPs, SkinEffectNoisyRefractionPs);
  SeTexts& t = SeGlsl();
  // Builds the texts on the first call only. Assigning them again could move the strings' storage
  // and leave the backend with dangling pointers.
  if (t.litVs.empty()) {
    t.litVs = std::string(kSkinProgramsGlslSkin) + kSeLitVsMain;
    t.refractionVs = std::string(kSkinProgramsGlslSkin) + kSeRefractionVsMain;
    // The shared part has to come first, because GLSL requires a function to be declared before it
    // is called.
    t.deferredPs = std::string(kSePixelCommon) + kSeDeferredPsMain;
    t.forwardPs = std::string(kSePixelCommon) + kSeForwardPsMain;
    t.skinForwardPs = std::string(kSePixelCommon) + kSkinForwardPsMain;
    t.refractionPs = std::string(kSePixelCommon) + kSeRefractionPsMain;
    t.noisyRefractionPs = std::string(kSePixelCommon) + kSeNoisyRefractionPsMain;
  }
  gpu::Glsl_SetProgram(gpu::kStageVertex, kMeshProgramBase + kMeshShaderSkinEffectLitVs, t.litVs.c_str());
  gpu::Glsl_SetProgram(gpu::kStageVertex, kMeshProgramBase + kMeshShaderSkinEffectRefractionVs, t.refractionVs.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderSkinEffectDeferredPs, t.deferredPs.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderSkinEffectForwardPs, t.forwardPs.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderSkinForwardPs, t.skinForwardPs.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderSkinEffectRefractionPs, t.refractionPs.c_str());
  gpu::Glsl_SetProgram(gpu::kStagePixel, kMeshProgramBase + kMeshShaderSkinEffectNoisyRefractionPs,
                       t.noisyRefractionPs.c_str());
}
