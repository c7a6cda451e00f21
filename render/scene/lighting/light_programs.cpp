#include "render/scene/lighting/light_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/lighting/deferred_lights.h"
#include "render/scene/lighting/light_shading.h"

// The sun's light shaders as the software rasteriser runs them: the same
// slots, constants and arithmetic (light_shading.h) as the compiled ones.
namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;

constexpr uint32_t LpkMaterialsSlot = 0, LpkNormalSlot = 24, LpkAlbedoSlot = 25, LpkMapSlot0 = 26, LpkMapSlot1 = 27,
                   LpkDepthSlot = 28;
constexpr uint32_t LpkParamsSlot = 4, LpkCascadeSlot = 5;
constexpr uint32_t LpkPointClamp = 1, LpkLinearClamp = 3;
constexpr uint32_t LpkFrameBytes = 416;

void LpFetch(const RasterEnv& env, uint32_t slot, uint32_t sampler, float u, float v, float out[4]) {
  env.Sample(slot, sampler, u, v, 0.0f, 0.0f, 0.0f, 0.0f, out);
}

struct LpMapContext {
  const RasterEnv* env;
  uint32_t slot;
  float width, height;
};
LpMapContext LpMap(const RasterEnv& env, uint32_t slot) {
  uint32_t w = 0, h = 0;
  env.ViewSize(slot, &w, &h);
  return LpMapContext{&env, slot, float(w), float(h)};
}
// 1 where the map's depth lies in front of `depth` (the texel under the
// point, as the point-filtered comparison reads it).
float LpCompareMap(float u, float v, float depth, void* context) {
  const LpMapContext* m = static_cast<const LpMapContext*>(context);
  float t[4];
  m->env->Load(m->slot, int32_t(std::floor(u * m->width)), int32_t(std::floor(v * m->height)), t);
  return depth > t[0] ? 1.0f : 0.0f;
}

void LpShadowSpace(const float m[16], const Vec3& p, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
}

struct LpSunPixel {
  Vec3 position;
  ShadedSurface surface;
  float row;  // v of the material's row
};

// The geometry buffers at the pixel, and the world position rebuilt from
// the scene depth; false for a pixel no surface covers.
bool LpReadPixel(const RasterEnv& env, const RasterPixel& in, const SunlightParams& sp, LpSunPixel* out) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, LpkFrameBytes);
  if (!fc) return false;
  // The buffers are the render's size: the pixel's own texel.
  const int32_t x = int32_t(in.x), y = int32_t(in.y);
  float depth[4];
  env.Load(LpkDepthSlot, x, y, depth);
  if (!(depth[0] < 1.0f)) return false;
  float unpack[4];
  std::memcpy(unpack, fc + 400, 16);
  const float denominator = unpack[3] - depth[0];
  if (denominator == 0.0f) return false;
  const float viewZ = unpack[2] / denominator;
  const float ndcX = in.x * sp.twoOverScreenDims[0] - 1.0f, ndcY = 1.0f - in.y * sp.twoOverScreenDims[1];
  // The projection's own signs of x and y (the camera's is negative in y):
  // the rebuilt point is the one the projection took to this pixel.
  float proj[4][4];
  std::memcpy(proj, fc + 64, sizeof proj);
  const float sx = proj[0][0] < 0.0f ? -1.0f : 1.0f, sy = proj[1][1] < 0.0f ? -1.0f : 1.0f;
  const float view[3] = {sx * ndcX * sp.cameraTanHalfFov[0] * viewZ, sy * ndcY * sp.cameraTanHalfFov[1] * viewZ,
                         viewZ};
  float m[4][4];
  std::memcpy(m, fc + 192, sizeof m);
  float p[3];
  for (int j = 0; j < 3; ++j) p[j] = view[0] * m[0][j] + view[1] * m[1][j] + view[2] * m[2][j] + m[3][j];
  out->position = Vec3{p[0], p[1], p[2]};
  float camera[3];
  std::memcpy(camera, fc + 384, 12);
  Vec3 toCamera{camera[0] - p[0], camera[1] - p[1], camera[2] - p[2]};
  const float len = std::sqrt(toCamera.x * toCamera.x + toCamera.y * toCamera.y + toCamera.z * toCamera.z);
  if (len > 0.0f) toCamera = Vec3{toCamera.x / len, toCamera.y / len, toCamera.z / len};
  float normal[4], albedo[4];
  env.Load(LpkNormalSlot, x, y, normal);
  env.Load(LpkAlbedoSlot, x, y, albedo);
  out->surface.normal = Deferred_DecodeNormal(normal[0], normal[1]);
  out->surface.specularMask = normal[2];
  out->surface.toCamera = toCamera;
  out->surface.albedo = Vec3{albedo[0], albedo[1], albedo[2]};
  out->row = albedo[3];
  return true;
}

// The material's response through its row of the materials texture: the
// graph at NdotL (filtered), the colourise factor and the power and rim
// terms (point-sampled), as MaterialResponse_DynamicLight computes it from
// a whole row.
Vec3 LpResponse(const RasterEnv& env, const LpSunPixel& px, const Vec3& l, const Vec3& c, float k) {
  const Vec3& n = px.surface.normal;
  const float ndotl = std::fmin(n.x * l.x + n.y * l.y + n.z * l.z, 1.0f);
  MaterialRow row{};
  float t[4];
  LpFetch(env, LpkMaterialsSlot, LpkLinearClamp, GraphXToTexel(ndotl), px.row, t);
  // One graph value stands for the row: the lookup at NdotL reads it back.
  for (float& g : row.graph) g = t[0];
  LpFetch(env, LpkMaterialsSlot, LpkPointClamp, 254.5f / 256.0f, px.row, t);
  row.colourise = t[3];
  LpFetch(env, LpkMaterialsSlot, LpkPointClamp, 255.5f / 256.0f, px.row, t);
  row.powerTerm = t[0];
  row.rimIntensity = t[3];
  return MaterialResponse_DynamicLight(px.surface, row, l, c, k);
}

bool LpReadSun(const RasterEnv& env, SunlightParams* sp, SunlightCascadeParamsPS* cp) {
  const uint8_t* a = env.Constants(gpu::kStagePixel, LpkParamsSlot, kSunlightParamsWritten);
  const uint8_t* b = env.Constants(gpu::kStagePixel, LpkCascadeSlot, sizeof(SunlightCascadeParamsPS));
  if (!a || !b) return false;
  std::memcpy(sp, a, kSunlightParamsWritten);
  std::memcpy(cp, b, sizeof *cp);
  return true;
}

void LpSunColour(const RasterEnv& env, const SunlightParams& sp, const LpSunPixel& px, float out[4]) {
  const Vec3 l{sp.lightDir[0], sp.lightDir[1], sp.lightDir[2]};
  const Vec3 c{sp.lightColour[0], sp.lightColour[1], sp.lightColour[2]};
  const Vec3 r = LpResponse(env, px, l, c, sp.lightColour[3]);
  out[0] = r.x, out[1] = r.y, out[2] = r.z;
}

bool LpSunOneCascadePs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  SunlightParams sp;
  SunlightCascadeParamsPS cp;
  LpSunPixel px;
  if (!LpReadSun(env, &sp, &cp) || !LpReadPixel(env, in, sp, &px)) return false;
  LpSunColour(env, sp, px, out);
  float s[4];
  LpShadowSpace(cp.shadowViewProj[0], px.position, s);
  const float rw = s[3] != 0.0f ? 1.0f / s[3] : 1.0f;
  const CascadeLookup at = CascadeShadow_Lookup(Vec3{s[0] * rw, s[1] * rw, s[2] * rw});
  LpMapContext map = LpMap(env, LpkMapSlot0);
  out[3] = CascadeShadow_OneCascadeAlpha(at, sp.csmStrength, cp.csmBlurKernelWeights[0], sp.csmSize, &LpCompareMap, &map);
  return true;
}

bool LpSunBlendedPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  SunlightParams sp;
  SunlightCascadeParamsPS cp;
  LpSunPixel px;
  if (!LpReadSun(env, &sp, &cp) || !LpReadPixel(env, in, sp, &px)) return false;
  LpSunColour(env, sp, px, out);
  float s0[4], s1[4];
  LpShadowSpace(cp.shadowViewProj[0], px.position, s0);
  LpShadowSpace(cp.shadowViewProj[1], px.position, s1);
  const float r0 = s0[3] != 0.0f ? 1.0f / s0[3] : 1.0f, r1 = s1[3] != 0.0f ? 1.0f / s1[3] : 1.0f;
  const Vec3 p0{s0[0] * r0, s0[1] * r0, s0[2] * r0}, p1{s1[0] * r1, s1[1] * r1, s1[2] * r1};
  const CascadeLookup current = CascadeShadow_Lookup(p0), next = CascadeShadow_Lookup(p1);
  LpMapContext map0 = LpMap(env, LpkMapSlot0), map1 = LpMap(env, LpkMapSlot1);
  struct Both {
    LpMapContext* current;
    LpMapContext* next;
  } both{&map0, &map1};
  const float kernel[3][2] = {{sp.csmBlurKernel[0][0], sp.csmBlurKernel[0][1]},
                              {sp.csmBlurKernel[1][0], sp.csmBlurKernel[1][1]},
                              {sp.csmBlurKernel[2][0], sp.csmBlurKernel[2][1]}};
  const float weights[2] = {cp.csmBlurKernelWeights[0], cp.csmBlurKernelWeights[1]};
  out[3] = CascadeShadow_BlendedAlpha(
      current, next, p0.z, p1.z, kernel, weights, cp.blendArea, sp.csmStrength,
      [](float u, float v, float d, void* c) { return LpCompareMap(u, v, d, static_cast<Both*>(c)->current); },
      [](float u, float v, float d, void* c) { return LpCompareMap(u, v, d, static_cast<Both*>(c)->next); }, &both);
  return true;
}
}  // namespace

void LightPrograms_Register() {
  gpu::Raster_SetPixelProgram(kLightProgramSunOneCascadePs, LpSunOneCascadePs);
  gpu::Raster_SetPixelProgram(kLightProgramSunBlendedPs, LpSunBlendedPs);
}
