// The water programs as the device stand-in's rasteriser runs them: the
// vertex program moves the surface by its two wave trains (the undisplaced
// point stays the shading point) and the pixel program bends the vertex
// normal by the material's normal maps (scrolled, through the surface's
// tangent frame), reflects the view off it into the reflection cube, blends
// the scene behind (refracted by the bent normal unless the shifted sample
// lies in front of the water) towards the water's fog colour by the depth
// of water, mixes in the reflection by the Fresnel term, shadows the sun by
// the last cascade's nine taps, lights by the vertex light and fogs by the
// level's ramp. The pair is wide (gpu_raster.h): the texture coordinates,
// tangent frame and vertex light ride beside the point, depth and normal.
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/scene/meshes/world_passes.h"

namespace {

using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;
using gpu::RasterWidePixel;
using gpu::RasterWideVertex;

constexpr uint32_t kWpgFrameBytes = 408;  // g_xViewProj at 128, the camera position at 384
constexpr uint32_t kWpgFogSlot = 12, kWpgFogRampSlot = 30, kWpgClampSampler = 3;
// g_xReflectionMap, g_xNormalMap1, g_xNormalMap2, g_xTransparencyMap; the
// filtered wrap and clamp samplers.
constexpr uint32_t kWpgReflectionSlot = 2, kWpgNormalSlot1 = 3, kWpgNormalSlot2 = 4, kWpgTransparencySlot = 5;
constexpr uint32_t kWpgWrapSampler = 4, kWpgFilteredClampSampler = 5;

float WpgF(const uint8_t* p, uint32_t at) {
  float f;
  std::memcpy(&f, p + at, 4);
  return f;
}

uint32_t WpgU(const uint8_t* p, uint32_t at) {
  uint32_t u;
  std::memcpy(&u, p + at, 4);
  return u;
}

float WpgSnorm(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  const float f = float(v) / 32767.0f;
  return f < -1.0f ? -1.0f : f;
}

float WpgSaturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float WpgDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void WpgNormalise(float v[3]) {
  const float l = std::sqrt(WpgDot(v, v));
  if (l > 0.0f)
    for (int k = 0; k < 3; ++k) v[k] /= l;
}

// Row vector p (w 1) times the 4 x 4 matrix at m.
void WpgTransform(const uint8_t* m, const float p[3], float out[4]) {
  for (int j = 0; j < 4; ++j)
    out[j] = p[0] * WpgF(m, uint32_t(j) * 4) + p[1] * WpgF(m, 16 + uint32_t(j) * 4) + p[2] * WpgF(m, 32 + uint32_t(j) * 4) +
             WpgF(m, 48 + uint32_t(j) * 4);
}

// Varyings: v = the undisplaced point (3), the clip w, texture coordinates
// 0 (2), two unused; more = the vertex normal (3), the tangent (4: its w the
// binormal's sign), texture coordinates 1 (4: the vertex light's normal
// weights and constant) and the vertex colour in reverse channel order (3).
void WaterVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* outVertex) {
  auto* out = static_cast<RasterWideVertex*>(outVertex);
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, kWpgFrameBytes);
  const uint8_t* wp = env.Constants(gpu::kStageVertex, kWaterParamsSlot, kWaterParamsWritten);
  if (!vertex || !fc) return;
  float p[3];
  std::memcpy(p, vertex, 12);
  float q[3] = {p[0], p[1], p[2]};
  if (wp) {
    const float px = p[0] * WpgF(wp, 100) + WpgF(wp, 104), pz = p[2] * WpgF(wp, 116) + WpgF(wp, 120);
    q[1] += WpgF(wp, 96) * (std::sin(px) + std::sin(0.7f * px)) + WpgF(wp, 112) * (std::sin(pz) + std::sin(0.7f * pz));
  }
  WpgTransform(fc + 128, q, out->pos);
  out->v[0] = p[0], out->v[1] = p[1], out->v[2] = p[2];
  out->v[3] = out->pos[3];
  std::memcpy(out->v + 4, vertex + 40, 8);
  for (int k = 0; k < 3; ++k) out->more[k] = WpgSnorm(vertex + 16 + 2 * k);
  for (int k = 0; k < 4; ++k) out->more[3 + k] = WpgSnorm(vertex + 24 + 2 * k);
  std::memcpy(out->more + 7, vertex + 56, 16);
  // The vertex colour in reverse channel order: (a, r, g) of its B, G, R, A bytes.
  for (int k = 0; k < 3; ++k) out->more[11 + k] = float(vertex[15 - k]) / 255.0f;
}

// The sun's shadow of the last cascade at world point p: 1 lit, down to
// 1 - strength in full shadow.
float WaterSunShadow(const RasterEnv& env, const uint8_t* csm, const float p[3]) {
  const float size = WpgF(csm, 156);
  float s[4];
  WpgTransform(csm + 32, p, s);
  if (s[3] != 0.0f && s[3] != 1.0f)
    for (float& c : s) c /= s[3];
  const bool inside = std::fabs(s[0]) <= 1.0f && std::fabs(s[1]) <= 1.0f && s[2] >= 0.0f && s[2] <= 1.0f;
  if (!inside) return 1.0f;
  static const float kDisk[9][2] = {{0, 0},
                                    {-0.695039f, 0.16171f},
                                    {-0.24559f, -0.652613f},
                                    {0.244245f, 0.241209f},
                                    {-0.848002f, -0.387174f},
                                    {-0.313686f, 0.606993f},
                                    {0.460756f, 0.874478f},
                                    {0.588718f, -0.61607f},
                                    {0.823266f, 0.123085f}};
  const float u = s[0] * 0.5f + 0.5f, v = 1.0f - (s[1] * 0.5f + 0.5f);
  float sum = 0.0f;
  for (const auto& d : kDisk) {
    float stored[4];
    env.Load(9, int32_t((u + d[0] * 1.5f / size) * size), int32_t((v + d[1] * 1.5f / size) * size), stored);
    sum += s[2] > stored[0] ? 1.0f : 0.0f;
  }
  return 1.0f - WpgF(csm, 152) * sum / 9.0f;
}

// The surface normal of the normal maps in tangent space: each map's x in
// its fourth channel and y in its second, about 0.5; (0, 0, 1) without one.
void WaterTangentNormal(const RasterEnv& env, const uint8_t* wp, const RasterPixel& in, float out[3]) {
  out[0] = 0, out[1] = 0, out[2] = 1;
  if (!WpgU(wp, 108)) return;
  float a = 0.0f, b = 0.0f;
  const uint32_t maps = WpgU(wp, 124) ? 2 : 1;
  for (uint32_t m = 0; m < maps; ++m) {
    // g_xUVScroll1 at 0, g_xUVScroll2 at 16: (offset u, offset v, scale).
    float scroll[3];
    for (int k = 0; k < 3; ++k) scroll[k] = WpgF(wp, 16 * m + 4 * uint32_t(k));
    const float u = (in.v[4] + scroll[0]) * scroll[2], v = (in.v[5] + scroll[1]) * scroll[2];
    float t[4];
    env.Sample(m ? kWpgNormalSlot2 : kWpgNormalSlot1, kWpgWrapSampler, u, v, in.ddx[4] * scroll[2],
               in.ddx[5] * scroll[2], in.ddy[4] * scroll[2], in.ddy[5] * scroll[2], t);
    a += t[3] - 0.5f;
    b += t[1] - 0.5f;
  }
  out[0] = 2.0f * a, out[1] = -2.0f * b, out[2] = std::sqrt(std::fabs(1.0f - 4.0f * a * a - 4.0f * b * b));
}

bool WaterPs(const RasterEnv& env, const RasterPixel& pixel, float out[]) {
  const auto& in = static_cast<const RasterWidePixel&>(pixel);
  const uint8_t* fc = env.Constants(gpu::kStagePixel, 0, kWpgFrameBytes);
  const uint8_t* wp = env.Constants(gpu::kStagePixel, kWaterParamsSlot, kWaterParamsWritten);
  if (!wp) return false;
  const float pos[3] = {in.v[0], in.v[1], in.v[2]};
  const float z = in.v[3];
  float nrm[3] = {in.more[0], in.more[1], in.more[2]};
  WpgNormalise(nrm);
  // The tangent frame: the binormal is cross(tangent, normal) x the tangent's w.
  const float* tan = in.more + 3;
  const float bin[3] = {(tan[1] * nrm[2] - tan[2] * nrm[1]) * tan[3], (tan[2] * nrm[0] - tan[0] * nrm[2]) * tan[3],
                        (tan[0] * nrm[1] - tan[1] * nrm[0]) * tan[3]};
  float ts[3];
  WaterTangentNormal(env, wp, in, ts);
  float world[3], shading[3];  // n_w unnormalised, n'
  const float ripple = WpgF(wp, 88);
  for (int k = 0; k < 3; ++k) {
    world[k] = ts[0] * tan[k] + ts[1] * bin[k] + ts[2] * nrm[k];
    shading[k] = nrm[k] + ripple * (world[k] - nrm[k]);
  }
  WpgNormalise(shading);
  float view[3] = {0, 0, 0};
  if (fc) {
    for (int k = 0; k < 3; ++k) view[k] = WpgF(fc, 384 + uint32_t(k) * 4) - pos[k];
    WpgNormalise(view);
  }
  const float vDotN = WpgDot(view, nrm);
  // The reflection cube in the direction of the view reflected off the
  // rippled surface, its y negated.
  const float vDotS = WpgDot(view, shading);
  const float dir[3] = {2.0f * vDotS * shading[0] - view[0], -(2.0f * vDotS * shading[1] - view[1]),
                        2.0f * vDotS * shading[2] - view[2]};
  float reflection[4];
  env.SampleCube(kWpgReflectionSlot, kWpgFilteredClampSampler, dir, reflection);
  const int32_t x = int32_t(in.x), y = int32_t(in.y);
  float behind[4];
  env.Load(0, x, y, behind);
  float sceneDistance = behind[3];
  // Refraction: the shift follows the bent normal's horizontal part.
  const float depthBehind = std::fabs(sceneDistance - z);
  const float k = std::fmin(depthBehind * 0.01f, 1.0f) * WpgF(wp, 92) / (z + 1.0f);
  uint32_t w = 0, h = 0;
  env.ViewSize(0, &w, &h);
  const int32_t sx = x + int32_t(k * world[0] * float(w)), sy = y + int32_t(k * world[2] * float(h));
  float shifted[4];
  env.Load(0, sx, sy, shifted);
  const WaterRefraction r = Water_Refract(float(x), float(y), sceneDistance, z, float(sx - x), float(sy - y), shifted[3]);
  sceneDistance = r.sceneDistance;
  float scene[4];
  env.Load(1, int32_t(r.u), int32_t(r.v), scene);
  float alpha = Water_Opacity(sceneDistance, z, WpgF(wp, 84) != 0.0f ? 5.0f / WpgF(wp, 84) : 0.0f);
  if (WpgU(wp, 128)) {
    float t[4];
    env.Sample(kWpgTransparencySlot, kWpgWrapSampler, in.v[4], in.v[5], in.ddx[4], in.ddx[5], in.ddy[4], in.ddy[5], t);
    alpha *= t[3];
  }
  // The sun.
  float sun[3] = {1, 1, 1};
  if (const uint8_t* csm = env.Constants(gpu::kStagePixel, kWaterCsmParamsSlot, kWaterCsmParamsBytes)) {
    if (WpgF(csm, 156) > 0.0f) {
      const float shadow = WaterSunShadow(env, csm, pos);
      const float lDotN = shading[0] * WpgF(csm, 96) + shading[1] * WpgF(csm, 100) + shading[2] * WpgF(csm, 104);
      for (int c = 0; c < 3; ++c) sun[c] = shadow * lDotN * WpgF(csm, 112 + uint32_t(c) * 4);
    }
  }
  float colour[3];
  if (vDotN < 0.0f) {
    // Seen from below: the scene behind, unchanged.
    for (int c = 0; c < 3; ++c) colour[c] = scene[c];
  } else {
    const float f = std::fmin((sceneDistance - z) * WpgF(wp, 80), 1.0f);
    const float fresnel = Water_Fresnel(vDotN);
    for (int c = 0; c < 3; ++c) {
      const float fogged = scene[c] + (WpgF(wp, 32 + uint32_t(c) * 4) - scene[c]) * f;
      const float refracted = fogged * WpgF(wp, 64 + uint32_t(c) * 4);
      const float reflected = reflection[c] * WpgF(wp, 48 + uint32_t(c) * 4);
      colour[c] = 2.0f * (refracted + (reflected - refracted) * fresnel);
    }
  }
  // The vertex light: (n', 1) against texture coordinates 1, times the
  // vertex colour.
  const float* tc1 = in.more + 7;
  const float light = shading[0] * tc1[0] + shading[1] * tc1[1] + shading[2] * tc1[2] + tc1[3];
  for (int c = 0; c < 3; ++c) {
    const float l = light * in.more[11 + c];
    colour[c] *= l > 0.0f ? l : 0.0f;
  }
  if (const uint8_t* fog = env.Constants(gpu::kStagePixel, kWpgFogSlot, 32)) {
    if (WpgU(fog, 24)) {
      float ramp[4];
      env.Sample(kWpgFogRampSlot, kWpgClampSampler, (z - WpgF(fog, 12)) * WpgF(fog, 16), 0.5f, 0, 0, 0, 0, ramp);
      for (int c = 0; c < 3; ++c) colour[c] += (WpgF(fog, uint32_t(c) * 4) - colour[c]) * WpgSaturate(ramp[0]);
    }
  }
  for (int c = 0; c < 3; ++c) out[c] = WpgSaturate(sun[c] + 0.4f) * colour[c];
  out[3] = alpha;
  return true;
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h),
// wide as well: g_more holds the further varyings in fours.
const char kWaterVsText[] = R"(
#define ORVEX_MORE_VARYINGS 1
vec4 g_more[4];
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 408)) return;
  vec3 p = vbVec3(0), q = p;
  if (cbHas(1, 132)) {
    float px = p.x * cbFloat(1, 100) + cbFloat(1, 104), pz = p.z * cbFloat(1, 116) + cbFloat(1, 120);
    q.y += cbFloat(1, 96) * (sin(px) + sin(0.7 * px)) + cbFloat(1, 112) * (sin(pz) + sin(0.7 * pz));
  }
  pos = rowTimes(vec4(q, 1.0), cbMatrix(0, 128));
  v0 = vec4(p, pos.w);
  v1 = vec4(vbFloat(40), vbFloat(44), 0.0, 0.0);
  g_more[0] = vec4(vbSnorm16(16), vbSnorm16(18), vbSnorm16(20), 0.0);
  g_more[1] = vec4(vbSnorm16(24), vbSnorm16(26), vbSnorm16(28), vbSnorm16(30));
  g_more[2] = vec4(vbFloat(56), vbFloat(60), vbFloat(64), vbFloat(68));
  g_more[3] = vec4(float(vbByte(15)), float(vbByte(14)), float(vbByte(13)), 0.0) / 255.0;
}
)";
const char kWaterPsText[] = R"(
#define ORVEX_MORE_VARYINGS 1
vec4 g_more[4];
float sunShadow(vec3 p) {
  float size = cbFloat(4, 156);
  vec4 s = rowTimes(vec4(p, 1.0), cbMatrix(4, 32));
  if (s.w != 0.0 && s.w != 1.0) s /= s.w;
  if (!(abs(s.x) <= 1.0 && abs(s.y) <= 1.0 && s.z >= 0.0 && s.z <= 1.0)) return 1.0;
  vec2 disk[9] = vec2[9](vec2(0.0, 0.0), vec2(-0.695039, 0.16171), vec2(-0.24559, -0.652613), vec2(0.244245, 0.241209),
                         vec2(-0.848002, -0.387174), vec2(-0.313686, 0.606993), vec2(0.460756, 0.874478),
                         vec2(0.588718, -0.61607), vec2(0.823266, 0.123085));
  vec2 uv = vec2(s.x * 0.5 + 0.5, 1.0 - (s.y * 0.5 + 0.5));
  float sum = 0.0;
  for (int i = 0; i < 9; ++i) {
    vec2 at = (uv + disk[i] * 1.5 / size) * size;
    sum += s.z > LOAD(9, ivec2(int(at.x), int(at.y))).r ? 1.0 : 0.0;
  }
  return 1.0 - cbFloat(4, 152) * sum / 9.0;
}
// The normal maps' surface normal in tangent space.
vec3 tangentNormal(vec2 uv, vec2 dx, vec2 dy) {
  if (cbUint(1, 108) == 0u) return vec3(0.0, 0.0, 1.0);
  vec3 s1 = cbVec3(1, 0);
  vec4 t = SAMPLE(3, 4, (uv + s1.xy) * s1.z, dx * s1.z, dy * s1.z);
  float a = t.a - 0.5, b = t.g - 0.5;
  if (cbUint(1, 124) != 0u) {
    vec3 s2 = cbVec3(1, 16);
    vec4 u = SAMPLE(4, 4, (uv + s2.xy) * s2.z, dx * s2.z, dy * s2.z);
    a += u.a - 0.5;
    b += u.g - 0.5;
  }
  return vec3(2.0 * a, -2.0 * b, sqrt(abs(1.0 - 4.0 * a * a - 4.0 * b * b)));
}
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 132)) return false;
  vec3 pos = v0.xyz;
  float z = v0.w;
  vec3 nrm = g_more[0].xyz;
  float nl = length(nrm);
  if (nl > 0.0) nrm /= nl;
  vec4 tan = g_more[1];
  vec3 bin = cross(tan.xyz, nrm) * tan.w;
  vec2 uv = v1.xy, uvx = dFdx(v1.xy), uvy = dFdy(v1.xy);
  vec3 ts = tangentNormal(uv, uvx, uvy);
  vec3 world = ts.x * tan.xyz + ts.y * bin + ts.z * nrm;
  vec3 shading = nrm + cbFloat(1, 88) * (world - nrm);
  float sl = length(shading);
  if (sl > 0.0) shading /= sl;
  vec3 view = vec3(0.0);
  if (cbHas(0, 408)) {
    view = cbVec3(0, 384) - pos;
    float vl = length(view);
    if (vl > 0.0) view /= vl;
  }
  float vDotN = dot(view, nrm);
  float vDotS = dot(view, shading);
  vec3 r = 2.0 * vDotS * shading - view;
  vec3 reflection = SAMPLECUBE(2, 5, vec3(r.x, -r.y, r.z)).rgb;
  ivec2 xy = ivec2(gl_FragCoord.xy);
  float sceneDistance = LOAD(0, xy).a;
  float k = min(abs(sceneDistance - z) * 0.01, 1.0) * cbFloat(1, 92) / (z + 1.0);
  vec2 size = vec2(VIEWSIZE(0));
  ivec2 shifted = xy + ivec2(int(k * world.x * size.x), int(k * world.z * size.y));
  float shiftedDistance = LOAD(0, shifted).a;
  ivec2 used = xy;
  if (!(shiftedDistance < z)) {
    used = shifted;
    sceneDistance = shiftedDistance;
  }
  vec3 scene = LOAD(1, used).rgb;
  float depth = cbFloat(1, 84) != 0.0 ? 5.0 / cbFloat(1, 84) : 0.0;
  float alpha = clamp01((sceneDistance - z) * (depth != 0.0 ? 5.0 / depth : 0.0));
  if (cbUint(1, 128) != 0u) alpha *= SAMPLE(5, 4, uv, uvx, uvy).a;
  vec3 sun = vec3(1.0);
  if (cbHas(4, 160) && cbFloat(4, 156) > 0.0) sun = sunShadow(pos) * dot(shading, cbVec3(4, 96)) * cbVec3(4, 112);
  vec3 colour;
  if (vDotN < 0.0) {
    colour = scene;
  } else {
    float f = min((sceneDistance - z) * cbFloat(1, 80), 1.0);
    float a = 1.0 - vDotN;
    float fresnel = 0.3 + 0.7 * a * a * a;
    vec3 refracted = (scene + (cbVec3(1, 32) - scene) * f) * cbVec3(1, 64);
    colour = 2.0 * (refracted + (reflection * cbVec3(1, 48) - refracted) * fresnel);
  }
  float light = dot(shading, g_more[2].xyz) + g_more[2].w;
  colour *= max(light * g_more[3].rgb, vec3(0.0));
  if (cbHas(12, 32) && cbUint(12, 24) != 0u) {
    float ramp = SAMPLE(30, 3, vec2((z - cbFloat(12, 12)) * cbFloat(12, 16), 0.5), vec2(0.0), vec2(0.0)).r;
    colour += (cbVec3(12, 0) - colour) * clamp01(ramp);
  }
  o0 = vec4(clamp(sun + 0.4, 0.0, 1.0) * colour, alpha);
  return true;
}
)";
}  // namespace

void Water_RegisterPrograms() {
  gpu::Raster_SetWideVertexProgram(kWaterProgramVs, WaterVs);
  gpu::Raster_SetWidePixelProgram(kWaterProgramPs, WaterPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kWaterProgramVs, kWaterVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kWaterProgramPs, kWaterPsText);
}
