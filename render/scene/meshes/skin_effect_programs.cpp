#include "render/scene/meshes/skin_effect_programs.h"

#include <cmath>
#include <cstring>

#include "platform/gpu.h"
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

float SeFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// Varyings: 0-2 the world normal, 3-5 the skinned position before the world
// transform, 6 the view distance (clip w).
void SkinEffectLitVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes);
  if (!vertex || !k) return;
  RasterVertex skinned;
  SkinPrograms_SkinVertex(k, vertex, &skinned);
  std::memcpy(out->pos, skinned.pos, sizeof out->pos);
  // The skin program's varyings 3-5 hold the world normal.
  for (int c = 0; c < 3; ++c) out->v[c] = skinned.v[3 + c];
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
  if (!w || !h) return 0.0f;
  u -= std::floor(u);
  v -= std::floor(v);
  int32_t x = int32_t(u * float(w)), y = int32_t(v * float(h));
  x = x < 0 ? 0 : (x >= int32_t(w) ? int32_t(w) - 1 : x);
  y = y < 0 ? 0 : (y >= int32_t(h) ? int32_t(h) - 1 : y);
  float t[4];
  env.Load(kSkinEffectNoiseSlot, x, y, t);
  return t[0];
}

// The effect part of the lit draws: whether the pixel stays (the object
// space point in varyings 3-5, its world point by "SkinConstants"' world).
bool SeEffectKeeps(const RasterEnv& env, const RasterPixel& in) {
  const uint8_t* k = env.Constants(gpu::kStagePixel, kSkinEffectParamsSlot, kSkinEffectParamsBytes);
  if (!k) return true;
  SkinEffectParams params;
  std::memcpy(&params, k, sizeof params);
  const float p[3] = {in.v[3], in.v[4], in.v[5]};
  float w[3] = {p[0], p[1], p[2]};
  if (const uint8_t* s = env.Constants(gpu::kStageVertex, kSkinConstantsSlot, kSkinConstantsBytes)) {
    for (int j = 0; j < 3; ++j)
      w[j] = p[0] * SeFloat(s + 4 * j) + p[1] * SeFloat(s + 16 + 4 * j) + p[2] * SeFloat(s + 32 + 4 * j) +
             SeFloat(s + 48 + 4 * j);
  }
  return SkinEffectPrograms_Keeps(env, p, w, params);
}

bool SkinEffectDeferredPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  if (!SeEffectKeeps(env, in)) return false;
  float albedo[3] = {1.0f, 1.0f, 1.0f};
  if (const uint8_t* prim = env.Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, 80))
    std::memcpy(albedo, prim + 64, sizeof albedo);
  float n[3] = {in.v[0], in.v[1], in.v[2]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0f)
    for (float& c : n) c /= len;
  float e[2];
  WorldMesh_EncodeNormal(n, e);
  for (int c = 0; c < 3; ++c) out[c] = albedo[c] * kWorldMeshAmbient[c];
  out[3] = 1.0f;
  out[4] = e[0], out[5] = e[1], out[6] = 0.0f, out[7] = in.v[6];
  uint32_t vw = 0, vh = 0;
  env.ViewSize(0, &vw, &vh);
  out[8] = albedo[0], out[9] = albedo[1], out[10] = albedo[2], out[11] = vh ? 0.5f / float(vh) : 0.0f;
  return true;
}
// The forward lighting of the translucent pass: the albedo (the material's
// albedo modifier from "PrimitiveConstants", times the vertex colour) lit
// by the primitive's probe light (its SH rows) and the sun of
// "SkinForwardParams", with the material's opacity; not fogged.
void SeForwardColour(const RasterEnv& env, const float colour[3], const float normal[3], float out[4]) {
  float sh[12] = {}, albedo[3] = {colour[0], colour[1], colour[2]};
  if (const uint8_t* prim = env.Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, 80)) {
    std::memcpy(sh, prim, sizeof sh);
    for (int c = 0; c < 3; ++c) albedo[c] *= SeFloat(prim + 64 + 4 * c);
  }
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
  const float white[3] = {1.0f, 1.0f, 1.0f};
  SeForwardColour(env, white, in.v, out);
  return true;
}
}  // namespace

float SkinEffectPrograms_Noise(const RasterEnv& env, const float p[3], const SkinEffectParams& s) {
  const float k = s.params[0];
  const float* o = s.offset;
  return (SeNoiseAt(env, p[0] * k + o[0], p[1] * k + o[0]) + SeNoiseAt(env, p[1] * k + o[1], p[2] * k + o[1]) +
          SeNoiseAt(env, p[2] * k + o[2], p[0] * k + o[2])) *
         0.333f;
}

bool SkinEffectPrograms_Keeps(const RasterEnv& env, const float p[3], const float w[3], const SkinEffectParams& s) {
  if (s.useNoise && !s.useSecondary && SkinEffect_NoiseEdge(SkinEffectPrograms_Noise(env, p, s), s) > 0.0f)
    return false;
  if (s.usePlane && w[0] * s.plane[0] + w[1] * s.plane[1] + w[2] * s.plane[2] - s.plane[3] < 0.0f) return false;
  return true;
}

void SkinEffectPrograms_Register() {
  gpu::Raster_SetVertexProgram(kMeshProgramBase + kMeshShaderSkinEffectLitVs, SkinEffectLitVs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinEffectDeferredPs, SkinEffectDeferredPs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinEffectForwardPs, SkinEffectForwardPs);
  gpu::Raster_SetPixelProgram(kMeshProgramBase + kMeshShaderSkinForwardPs, SkinForwardPs);
}
