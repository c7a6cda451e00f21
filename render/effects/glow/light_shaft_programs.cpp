// The light shafts' programs as the device stand-in's rasteriser runs
// them: the cone between its near and far ring through "LightshaftConstants"'
// world matrix, textured twice and faded where it nears the camera, along
// its silhouette and where it meets the scene; and the glow sprite, faded
// where it nears the scene's surface.
//
// The rasteriser carries eight varyings, fewer than the cone's surface and
// facing directions take: the facing term e = max(dot(surface, facing), 0)
// is computed at each vertex and interpolated across the cone's facets, and
// the colour is made in the pixel from the interpolated ring position.
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/effects/glow/glow_shaders.h"
#include "render/effects/glow/light_shaft_renderer.h"

namespace {

using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

constexpr uint32_t kLsFrameBytes = 416, kLsViewProjOffset = 128, kLsEyeOffset = 384, kLsUnpackOffset = 400;

bool LsRead(const RasterEnv& env, uint32_t stage, LightshaftConstants* k) {
  const uint8_t* raw = env.Constants(stage, kLightShaftConstantsSlot, sizeof(LightshaftConstants));
  if (!raw) return false;
  std::memcpy(k, raw, sizeof *k);
  return true;
}

// The frame's matrices take row vectors: p' = p.x row0 + p.y row1 + p.z row2 + row3.
void LsTransform(const float m[16], const float p[3], float w, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j] + w * m[12 + j];
}
// "g_xPosOrient" holds the orientation's rows, then the position: the
// shaft's frame turns a local point as the orientation does (its columns
// are the local axes), then moves it.
void LsPlace(const float m[16], const float p[3], float out[4]) {
  for (int j = 0; j < 3; ++j) out[j] = m[4 * j] * p[0] + m[4 * j + 1] * p[1] + m[4 * j + 2] * p[2] + m[12 + j];
  out[3] = 1.0f;
}

float LsClamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

void LsNormalise(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= l;
}

// The scene's view depth at the pixel (0 where the unpack divides by zero).
float LsSceneDepth(const RasterEnv& env, const RasterPixel& in, const uint8_t* frame) {
  float unpack[4], depth[4];
  std::memcpy(unpack, frame + kLsUnpackOffset, sizeof unpack);
  env.Load(kLightShaftDepthSlot, int32_t(in.x), int32_t(in.y), depth);
  const float denominator = unpack[3] - depth[0];
  return denominator != 0.0f ? unpack[2] / denominator : 0.0f;
}

// Vertex: (x, y, 0) on the unit circle, then (u, v, 1 - t, t).
// Varyings: (u0, v, u1, t), (clip w, k, e, diameter).
void LsShaftVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* frame = env.Constants(gpu::kStageVertex, 0, kLsFrameBytes);
  LightshaftConstants k;
  if (!vertex || !frame || !LsRead(env, gpu::kStageVertex, &k)) return;
  float in[7];
  std::memcpy(in, vertex, sizeof in);
  const float t = in[6];
  const float* g = k.coneGeometry;
  const float local[3] = {in[0] * g[0] * (1.0f - t) + in[0] * g[1] * t, in[1] * g[0] * (1.0f - t) + in[1] * g[1] * t,
                          g[2] * (1.0f - t) + g[3] * t};
  float world[4], viewProj[16], eye[3];
  LsPlace(k.posOrient, local, world);
  std::memcpy(viewProj, frame + kLsViewProjOffset, sizeof viewProj);
  std::memcpy(eye, frame + kLsEyeOffset, sizeof eye);
  LsTransform(viewProj, world, 1.0f, out->pos);
  // The cone's axis (its local z), the surface's outward direction at the
  // vertex and the direction across the axis towards the camera.
  float axis[3] = {k.posOrient[2], k.posOrient[6], k.posOrient[10]};
  LsNormalise(axis);
  float surface[3], toEye[3] = {eye[0] - world[0], eye[1] - world[1], eye[2] - world[2]};
  for (int i = 0; i < 3; ++i) surface[i] = in[0] * k.posOrient[4 * i] + in[1] * k.posOrient[4 * i + 1];
  LsNormalise(surface);
  LsNormalise(toEye);
  const float along = axis[0] * toEye[0] + axis[1] * toEye[1] + axis[2] * toEye[2];
  float facing[3] = {toEye[0] - axis[0] * along, toEye[1] - axis[1] * along, toEye[2] - axis[2] * along};
  LsNormalise(facing);
  const float e = surface[0] * facing[0] + surface[1] * facing[1] + surface[2] * facing[2];
  const float* s = k.textureParams;
  out->v[0] = in[3] * s[0] + s[2];
  out->v[1] = in[4];
  out->v[2] = in[3] * s[1] + s[3];
  out->v[3] = t;
  out->v[4] = out->pos[3];
  out->v[5] = std::fabs(along) * std::fabs(along) * std::fabs(along) + 0.2f;
  out->v[6] = e > 0.0f ? e : 0.0f;
  out->v[7] = 2.0f * (g[0] * (1.0f - t) + g[1] * t);
}

bool LsShaftPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  const uint8_t* frame = env.Constants(gpu::kStageVertex, 0, kLsFrameBytes);
  LightshaftConstants k;
  if (!frame || !LsRead(env, gpu::kStagePixel, &k)) return false;
  float a[4], b[4];
  env.Sample(0, kLightShaftSamplerSlot, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], a);
  env.Sample(1, kLightShaftSamplerSlot, in.v[2], in.v[1], in.ddx[2], in.ddx[1], in.ddy[2], in.ddy[1], b);
  const float t = in.v[3];
  // Faded out within the first units in front of the camera.
  const float nearFade = LsClamp01((in.v[4] - 0.5f) * 0.25f) * 2.0f;
  for (int c = 0; c < 4; ++c) out[c] = a[c] * b[c] * (k.nearColour[c] * (1.0f - t) + k.farColour[c] * t) * nearFade;
  if (out[3] < 0.001f) return false;
  const float e = in.v[6];
  const float soft = std::fmin((LsSceneDepth(env, in, frame) - in.v[4]) / std::fmax(e * in.v[7], 0.001f), 1.0f);
  const float edge = std::fmax((e - 0.5f) * 2.0f - in.v[5], 0.0f);
  out[3] *= edge * edge * soft;
  return out[3] >= 0.001f;
}

// Vertex: position, colour, (u, v, length). Varyings: (u, v, length,
// clip w), the colour doubled.
void LsGlowVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* frame = env.Constants(gpu::kStageVertex, 0, kLsFrameBytes);
  LightshaftConstants k;
  if (!vertex || !frame || !LsRead(env, gpu::kStageVertex, &k)) return;
  LightShaftGlowVertex gv;
  std::memcpy(&gv, vertex, sizeof gv);
  float world[4], viewProj[16];
  LsPlace(k.posOrient, gv.position, world);
  std::memcpy(viewProj, frame + kLsViewProjOffset, sizeof viewProj);
  LsTransform(viewProj, world, 1.0f, out->pos);
  out->v[0] = gv.texcoord[0], out->v[1] = gv.texcoord[1], out->v[2] = gv.texcoord[2], out->v[3] = out->pos[3];
  for (int c = 0; c < 4; ++c) out->v[4 + c] = gv.colour[c] * 2.0f;
}

bool LsGlowPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  const uint8_t* frame = env.Constants(gpu::kStageVertex, 0, kLsFrameBytes);
  if (!frame) return false;
  float t[4];
  env.Sample(0, kLightShaftSamplerSlot, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], t);
  if (t[3] < 0.001f) return false;
  // A glow of no length would divide by it: no fade.
  if (in.v[2] > 0.0f) t[3] *= std::fmin(std::fabs(LsSceneDepth(env, in, frame) - in.v[3]) / in.v[2], 1.0f);
  if (t[3] < 0.001f) return false;
  for (int c = 0; c < 4; ++c) out[c] = t[c] * in.v[4 + c];
  return true;
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kLsShaftVsText[] = R"(
vec3 unit(vec3 v) {
  float l = sqrt(dot(v, v));
  return l > 0.0 ? v / l : v;
}
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 416) || !cbHas(1, 128)) return;
  vec3 xy = vbVec3(0);
  float u = vbFloat(12), v = vbFloat(16), t = vbFloat(24);
  vec4 g = cbVec4(1, 64);
  vec3 local = vec3(xy.x * g.x * (1.0 - t) + xy.x * g.y * t, xy.y * g.x * (1.0 - t) + xy.y * g.y * t,
                    g.z * (1.0 - t) + g.w * t);
  vec4 r0 = cbVec4(1, 0), r1 = cbVec4(1, 16), r2 = cbVec4(1, 32), r3 = cbVec4(1, 48);
  vec3 world = vec3(dot(r0.xyz, local), dot(r1.xyz, local), dot(r2.xyz, local)) + r3.xyz;
  pos = rowTimes(vec4(world, 1.0), cbMatrix(0, 128));
  vec3 axis = unit(vec3(r0.z, r1.z, r2.z));
  vec3 surface = unit(vec3(xy.x * r0.x + xy.y * r0.y, xy.x * r1.x + xy.y * r1.y, xy.x * r2.x + xy.y * r2.y));
  vec3 toEye = unit(cbVec3(0, 384) - world);
  float along = dot(axis, toEye);
  vec3 facing = unit(toEye - axis * along);
  float e = dot(surface, facing);
  vec4 k = cbVec4(1, 112);
  v0 = vec4(u * k.x + k.z, v, u * k.y + k.w, t);
  v1 = vec4(pos.w, abs(along) * abs(along) * abs(along) + 0.2, max(e, 0.0), 2.0 * (g.x * (1.0 - t) + g.y * t));
}
)";
const char kLsShaftPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!vcbHas(0, 416) || !cbHas(1, 128)) return false;
  vec4 a = SAMPLE(0, 8, v0.xy, dFdx(v0.xy), dFdy(v0.xy));
  vec4 b = SAMPLE(1, 8, v0.zy, dFdx(v0.zy), dFdy(v0.zy));
  float t = v0.w;
  float nearFade = clamp((v1.x - 0.5) * 0.25, 0.0, 1.0) * 2.0;
  vec4 c = a * b * (cbVec4(1, 80) * (1.0 - t) + cbVec4(1, 96) * t) * nearFade;
  if (c.a < 0.001) return false;
  vec4 unpack = vcbVec4(0, 400);
  float depth = LOAD(10, ivec2(gl_FragCoord.xy)).r;
  float denominator = unpack.w - depth;
  float scene = denominator != 0.0 ? unpack.z / denominator : 0.0;
  float e = v1.z;
  float soft = min((scene - v1.x) / max(e * v1.w, 0.001), 1.0);
  float edge = max((e - 0.5) * 2.0 - v1.y, 0.0);
  c.a *= edge * edge * soft;
  if (c.a < 0.001) return false;
  o0 = c;
  return true;
}
)";
const char kLsGlowVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 416) || !cbHas(1, 128)) return;
  vec3 p = vbVec3(0);
  vec4 r0 = cbVec4(1, 0), r1 = cbVec4(1, 16), r2 = cbVec4(1, 32), r3 = cbVec4(1, 48);
  vec3 world = vec3(dot(r0.xyz, p), dot(r1.xyz, p), dot(r2.xyz, p)) + r3.xyz;
  pos = rowTimes(vec4(world, 1.0), cbMatrix(0, 128));
  v0 = vec4(vbFloat(28), vbFloat(32), vbFloat(36), pos.w);
  v1 = vec4(vbFloat(12), vbFloat(16), vbFloat(20), vbFloat(24)) * 2.0;
}
)";
const char kLsGlowPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!vcbHas(0, 416)) return false;
  vec4 t = SAMPLE(0, 8, v0.xy, dFdx(v0.xy), dFdy(v0.xy));
  if (t.a < 0.001) return false;
  if (v0.z > 0.0) {
    vec4 unpack = vcbVec4(0, 400);
    float depth = LOAD(10, ivec2(gl_FragCoord.xy)).r;
    float denominator = unpack.w - depth;
    float scene = denominator != 0.0 ? unpack.z / denominator : 0.0;
    t.a *= min(abs(scene - v0.w) / v0.z, 1.0);
  }
  if (t.a < 0.001) return false;
  o0 = t * v1;
  return true;
}
)";

}  // namespace

void LightShaft_RegisterPrograms() {
  gpu::Raster_SetVertexProgram(kGlowShaftVs, LsShaftVs);
  gpu::Raster_SetPixelProgram(kGlowShaftPs, LsShaftPs);
  gpu::Raster_SetVertexProgram(kGlowShaftGlowVs, LsGlowVs);
  gpu::Raster_SetPixelProgram(kGlowShaftGlowPs, LsGlowPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kGlowShaftVs, kLsShaftVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kGlowShaftPs, kLsShaftPsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kGlowShaftGlowVs, kLsGlowVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kGlowShaftGlowPs, kLsGlowPsText);
}
