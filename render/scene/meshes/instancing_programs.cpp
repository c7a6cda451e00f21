// The instanced colour pass as the device stand-in's rasteriser runs it:
// the vertex program places the mesh vertex by the instance's record (its
// transform rows and position, read from the instance stream for the
// instance the rasteriser is drawing) and hands the geometry buffer's fill
// program a white albedo (the fill tints it by the material), the normal
// and the view depth; the cascades' casters go through the view-projection
// the shadow pass binds for every caster. Sway and camera facing stay with
// the device's own variants; the stand-in draws every variant still and as
// placed, and alpha-tested casters not at all (their pixel program is the
// device's).
#include <cmath>
#include <cstring>

#include "platform/gpu.h"
#include "platform/gpu_raster.h"
#include "render/scene/instances/half.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/meshes/instancing.h"

namespace {

constexpr uint32_t kIpgFrameBytes = 408;  // g_xViewProj at 128
constexpr uint8_t kIpgColourProgram = 0x70;
constexpr uint8_t kIpgCasterProgram = 0x75;

float IpgHalf(const uint8_t* p) {
  uint16_t h;
  std::memcpy(&h, p, 2);
  return Half_ToFloat(h);
}

// The vertex's world position and normal by the record of the instance
// being drawn (false without one).
bool IpgPlace(const gpu::RasterEnv& env, const uint8_t* vertex, float w[3], float wn[3]) {
  const uint8_t* record = env.context ? env.context->InstanceRecord(1) : nullptr;
  if (!vertex || !record) return false;
  const float p[3] = {IpgHalf(vertex), IpgHalf(vertex + 2), IpgHalf(vertex + 4)};
  uint32_t packed;
  std::memcpy(&packed, vertex + 12, 4);
  const float n[3] = {float(packed & 1023u) / 1023.0f * 2.0f - 1.0f, float((packed >> 10) & 1023u) / 1023.0f * 2.0f - 1.0f,
                      float((packed >> 20) & 1023u) / 1023.0f * 2.0f - 1.0f};
  float at[3];
  std::memcpy(at, record, 12);
  for (int i = 0; i < 3; ++i) {
    const uint8_t* row = record + 12 + i * 8;
    const float r[3] = {IpgHalf(row), IpgHalf(row + 2), IpgHalf(row + 4)};
    w[i] = r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + at[i];
    wn[i] = r[0] * n[0] + r[1] * n[1] + r[2] * n[2];
  }
  return true;
}

void IpgTransform(const uint8_t* matrix, const float w[3], float out[4]) {
  float m[16];
  std::memcpy(m, matrix, 64);
  for (int j = 0; j < 4; ++j) out[j] = w[0] * m[j] + w[1] * m[4 + j] + w[2] * m[8 + j] + m[12 + j];
}

void InstancedColourVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, kIpgFrameBytes);
  float w[3], wn[3];
  if (!fc || !IpgPlace(env, vertex, w, wn)) return;
  IpgTransform(fc + 128, w, out->pos);
  out->v[0] = out->v[1] = out->v[2] = 1.0f;
  const float l = std::sqrt(wn[0] * wn[0] + wn[1] * wn[1] + wn[2] * wn[2]);
  for (int k = 0; k < 3; ++k) out->v[3 + k] = l > 0.0f ? wn[k] / l : 0.0f;
  out->v[6] = out->pos[3];
}

void InstancedCasterVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kShadowCasterVertexSlot, 64);
  float w[3], wn[3];
  if (!k || !IpgPlace(env, vertex, w, wn)) return;
  IpgTransform(k, w, out->pos);
}

}  // namespace

void Instancing_RegisterPrograms() {
  gpu::Raster_SetVertexProgram(kIpgColourProgram, InstancedColourVs);
  gpu::Raster_SetVertexProgram(kIpgCasterProgram, InstancedCasterVs);
}
