// The water programs as the device stand-in's rasteriser runs them: the
// vertex program moves the surface by its two wave trains (the undisplaced
// point stays the shading point) and the pixel program blends the scene
// behind (refracted unless the shifted sample lies in front of the water)
// towards the water's fog colour by the depth of water, mixes in the
// reflection by the Fresnel term, shadows the sun by the last cascade's
// nine taps, lights by the vertex light and fogs by the level's ramp.
// The stand-in reads no normal maps (the surface normal is the vertex
// normal) and carries eight varyings: the vertex light is the mean of its
// three channels.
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

constexpr uint32_t kWpgFrameBytes = 408;  // g_xViewProj at 128, the camera position at 384
constexpr uint32_t kWpgFogSlot = 12, kWpgFogRampSlot = 30, kWpgClampSampler = 3;

float WpgF(const uint8_t* p, uint32_t at) {
  float f;
  std::memcpy(&f, p + at, 4);
  return f;
}

float WpgSnorm(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  const float f = float(v) / 32767.0f;
  return f < -1.0f ? -1.0f : f;
}

float WpgSaturate(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Row vector p (w 1) times the 4 x 4 matrix at m.
void WpgTransform(const uint8_t* m, const float p[3], float out[4]) {
  for (int j = 0; j < 4; ++j)
    out[j] = p[0] * WpgF(m, uint32_t(j) * 4) + p[1] * WpgF(m, 16 + uint32_t(j) * 4) + p[2] * WpgF(m, 32 + uint32_t(j) * 4) +
             WpgF(m, 48 + uint32_t(j) * 4);
}

// Varyings: the undisplaced point (3), the clip w, the vertex normal (3),
// the vertex light.
void WaterVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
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
  const float n[3] = {WpgSnorm(vertex + 16), WpgSnorm(vertex + 18), WpgSnorm(vertex + 20)};
  out->v[4] = n[0], out->v[5] = n[1], out->v[6] = n[2];
  float tc1[4];
  std::memcpy(tc1, vertex + 56, 16);
  // The vertex colour in reverse channel order: (a, r, g) of its B, G, R, A bytes.
  const float colour[3] = {float(vertex[15]) / 255.0f, float(vertex[14]) / 255.0f, float(vertex[13]) / 255.0f};
  const float light = n[0] * tc1[0] + n[1] * tc1[1] + n[2] * tc1[2] + tc1[3];
  out->v[7] = light * (colour[0] + colour[1] + colour[2]) / 3.0f;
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

bool WaterPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* fc = env.Constants(gpu::kStagePixel, 0, kWpgFrameBytes);
  const uint8_t* wp = env.Constants(gpu::kStagePixel, kWaterParamsSlot, kWaterParamsWritten);
  if (!wp) return false;
  const float pos[3] = {in.v[0], in.v[1], in.v[2]};
  const float z = in.v[3];
  float nrm[3] = {in.v[4], in.v[5], in.v[6]};
  const float nl = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
  if (nl > 0.0f)
    for (float& c : nrm) c /= nl;
  float view[3] = {0, 0, 0};
  if (fc) {
    for (int k = 0; k < 3; ++k) view[k] = WpgF(fc, 384 + uint32_t(k) * 4) - pos[k];
    const float vl = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
    if (vl > 0.0f)
      for (float& c : view) c /= vl;
  }
  const float vDotN = view[0] * nrm[0] + view[1] * nrm[1] + view[2] * nrm[2];
  const int32_t x = int32_t(in.x), y = int32_t(in.y);
  float behind[4];
  env.Load(0, x, y, behind);
  float sceneDistance = behind[3];
  // Refraction: the shift follows the surface normal's horizontal part.
  const float depthBehind = std::fabs(sceneDistance - z);
  const float k = std::fmin(depthBehind * 0.01f, 1.0f) * WpgF(wp, 92) / (z + 1.0f);
  uint32_t w = 0, h = 0;
  env.ViewSize(0, &w, &h);
  const int32_t sx = x + int32_t(k * nrm[0] * float(w)), sy = y + int32_t(k * nrm[2] * float(h));
  float shifted[4];
  env.Load(0, sx, sy, shifted);
  const WaterRefraction r = Water_Refract(float(x), float(y), sceneDistance, z, float(sx - x), float(sy - y), shifted[3]);
  sceneDistance = r.sceneDistance;
  float scene[4];
  env.Load(1, int32_t(r.u), int32_t(r.v), scene);
  const float alpha = Water_Opacity(sceneDistance, z, WpgF(wp, 84) != 0.0f ? 5.0f / WpgF(wp, 84) : 0.0f);
  // The sun.
  float sun[3] = {1, 1, 1};
  if (const uint8_t* csm = env.Constants(gpu::kStagePixel, kWaterCsmParamsSlot, kWaterCsmParamsBytes)) {
    if (WpgF(csm, 156) > 0.0f) {
      const float shadow = WaterSunShadow(env, csm, pos);
      const float lDotN = nrm[0] * WpgF(csm, 96) + nrm[1] * WpgF(csm, 100) + nrm[2] * WpgF(csm, 104);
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
      const float reflected = 0.0f;  // no reflection cube in the stand-in's level
      colour[c] = 2.0f * (refracted + (reflected * WpgF(wp, 48 + uint32_t(c) * 4) - refracted) * fresnel);
    }
  }
  const float light = in.v[7] > 0.0f ? in.v[7] : 0.0f;
  for (float& c : colour) c *= light;
  if (const uint8_t* fog = env.Constants(gpu::kStagePixel, kWpgFogSlot, 32)) {
    uint32_t on = 0;
    std::memcpy(&on, fog + 24, 4);
    if (on) {
      float ramp[4];
      env.Sample(kWpgFogRampSlot, kWpgClampSampler, (z - WpgF(fog, 12)) * WpgF(fog, 16), 0.5f, 0, 0, 0, 0, ramp);
      for (int c = 0; c < 3; ++c) colour[c] += (WpgF(fog, uint32_t(c) * 4) - colour[c]) * WpgSaturate(ramp[0]);
    }
  }
  for (int c = 0; c < 3; ++c) out[c] = WpgSaturate(sun[c] + 0.4f) * colour[c];
  out[3] = alpha;
  return true;
}


// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kWaterVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 408)) return;
  vec3 p = vbVec3(0), q = p;
  if (cbHas(1, 132)) {
    float px = p.x * cbFloat(1, 100) + cbFloat(1, 104), pz = p.z * cbFloat(1, 116) + cbFloat(1, 120);
    q.y += cbFloat(1, 96) * (sin(px) + sin(0.7 * px)) + cbFloat(1, 112) * (sin(pz) + sin(0.7 * pz));
  }
  pos = rowTimes(vec4(q, 1.0), cbMatrix(0, 128));
  vec3 n = vec3(vbSnorm16(16), vbSnorm16(18), vbSnorm16(20));
  vec4 tc1 = vec4(vbFloat(56), vbFloat(60), vbFloat(64), vbFloat(68));
  vec3 colour = vec3(float(vbByte(15)), float(vbByte(14)), float(vbByte(13))) / 255.0;
  float light = n.x * tc1.x + n.y * tc1.y + n.z * tc1.z + tc1.w;
  v0 = vec4(p, pos.w);
  v1 = vec4(n, light * (colour.x + colour.y + colour.z) / 3.0);
}
)";
const char kWaterPsText[] = R"(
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
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 132)) return false;
  vec3 pos = v0.xyz;
  float z = v0.w;
  vec3 nrm = v1.xyz;
  float nl = length(nrm);
  if (nl > 0.0) nrm /= nl;
  vec3 view = vec3(0.0);
  if (cbHas(0, 408)) {
    view = cbVec3(0, 384) - pos;
    float vl = length(view);
    if (vl > 0.0) view /= vl;
  }
  float vDotN = dot(view, nrm);
  ivec2 xy = ivec2(gl_FragCoord.xy);
  float sceneDistance = LOAD(0, xy).a;
  float k = min(abs(sceneDistance - z) * 0.01, 1.0) * cbFloat(1, 92) / (z + 1.0);
  vec2 size = vec2(VIEWSIZE(0));
  ivec2 shifted = xy + ivec2(int(k * nrm.x * size.x), int(k * nrm.z * size.y));
  float shiftedDistance = LOAD(0, shifted).a;
  ivec2 used = xy;
  if (!(shiftedDistance < z)) {
    used = shifted;
    sceneDistance = shiftedDistance;
  }
  vec3 scene = LOAD(1, used).rgb;
  float depth = cbFloat(1, 84) != 0.0 ? 5.0 / cbFloat(1, 84) : 0.0;
  float alpha = clamp01((sceneDistance - z) * (depth != 0.0 ? 5.0 / depth : 0.0));
  vec3 sun = vec3(1.0);
  if (cbHas(4, 160) && cbFloat(4, 156) > 0.0) sun = sunShadow(pos) * dot(nrm, cbVec3(4, 96)) * cbVec3(4, 112);
  vec3 colour;
  if (vDotN < 0.0) {
    colour = scene;
  } else {
    float f = min((sceneDistance - z) * cbFloat(1, 80), 1.0);
    float a = 1.0 - vDotN;
    float fresnel = 0.3 + 0.7 * a * a * a;
    vec3 refracted = (scene + (cbVec3(1, 32) - scene) * f) * cbVec3(1, 64);
    colour = 2.0 * (refracted + (vec3(0.0) * cbVec3(1, 48) - refracted) * fresnel);
  }
  colour *= max(v1.w, 0.0);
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
  gpu::Raster_SetVertexProgram(kWaterProgramVs, WaterVs);
  gpu::Raster_SetPixelProgram(kWaterProgramPs, WaterPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kWaterProgramVs, kWaterVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kWaterProgramPs, kWaterPsText);
}
