// The instanced passes as the device stand-in's rasteriser runs them: the
// vertex programs place the mesh vertex by the instance's record (its
// transform rows and position, read from the instance stream for the
// instance the rasteriser is drawing, or from "InstanceSingleVSParams" for
// a light's single-record casters), swayed along the record's sway vector
// and turned to the camera as the group and part ask (one program per
// variant); the colour pass hands the geometry buffer's fill program a white
// albedo (the fill tints it by the material), the normal and the view depth;
// the casters go through the view-projection the shadow pass binds for
// every caster and carry the texture coordinates to the alpha-tested
// casters' pixel program, which discards where the transparency map is
// clear. The decals on an instance place the mesh by the instance's record,
// cut it to the decal's box and to the faces turned towards the decal's
// normal, and fill the geometry buffer with the decal material's texels as
// the static decals' fill does.
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/materials/material_binding.h"
#include "render/core/materials/material_draw.h"
#include "render/scene/environment/world_mesh.h"
#include "render/scene/instances/half.h"
#include "render/scene/lighting/shadow_maps.h"
#include "render/scene/meshes/instancing.h"

namespace {

constexpr uint32_t kIpgFrameBytes = 408;  // g_xViewProj at 128

float IpgHalf(const uint8_t* p) {
  uint16_t h;
  std::memcpy(&h, p, 2);
  return Half_ToFloat(h);
}

float IpgLength(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// An instance as the programs read it: its position and three transform
// rows (the w of each row is the sway vector's component).
struct IpgInstance {
  float at[3];
  float rows[3][4];
};

bool IpgFromStream(const gpu::RasterEnv& env, IpgInstance* out) {
  const uint8_t* record = env.context ? env.context->InstanceRecord(1) : nullptr;
  if (!record) return false;
  std::memcpy(out->at, record, 12);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) out->rows[i][k] = IpgHalf(record + 12 + i * 8 + k * 2);
  return true;
}

// "InstanceSingleVSParams": the position, then the three rows as floats.
bool IpgFromSingle(const gpu::RasterEnv& env, IpgInstance* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kInstancingSingleSlot, 64);
  if (!k) return false;
  std::memcpy(out->at, k, 12);
  std::memcpy(out->rows, k + 16, 48);
  return true;
}

// The camera axes the facing variants turn to: right, up, forward. The
// colour pass's "InstanceParams" hold forward, up and right; the shadow
// passes' "InstanceShadowParams" up and right (forward completes them).
bool IpgAxes(const gpu::RasterEnv& env, bool colour, float axes[3][3]) {
  if (colour) {
    const uint8_t* k = env.Constants(gpu::kStageVertex, kInstancingParamsSlot, 48);
    if (!k) return false;
    std::memcpy(axes[2], k, 12);
    std::memcpy(axes[1], k + 16, 12);
    std::memcpy(axes[0], k + 32, 12);
    return true;
  }
  const uint8_t* k = env.Constants(gpu::kStageVertex, kInstancingParamsSlot, 32);
  if (!k) return false;
  std::memcpy(axes[1], k, 12);
  std::memcpy(axes[0], k + 16, 12);
  const float* r = axes[0];
  const float* u = axes[1];
  axes[2][0] = r[1] * u[2] - r[2] * u[1];
  axes[2][1] = r[2] * u[0] - r[0] * u[2];
  axes[2][2] = r[0] * u[1] - r[1] * u[0];
  return true;
}

}  // namespace

void Instancing_PlaceVertex(const float rows[3][4], const float at[3], const float p[4], const float n[3],
                            uint32_t variant, const float axes[3][3], float w[3], float wn[3]) {
  const bool sway = variant == 1 || variant == 2, facing = variant >= 2 && axes;
  const float row0[3] = {rows[0][0], rows[0][1], rows[0][2]};
  const float scale = IpgLength(row0);
  float v[3];
  for (int i = 0; i < 3; ++i) {
    if (facing) {
      v[i] = scale * (p[0] * axes[0][i] + p[1] * axes[1][i] + p[2] * axes[2][i]);
      wn[i] = n[0] * axes[0][i] + n[1] * axes[1][i] + n[2] * axes[2][i];
    } else {
      v[i] = rows[i][0] * p[0] + rows[i][1] * p[1] + rows[i][2] * p[2];
      wn[i] = rows[i][0] * n[0] + rows[i][1] * n[1] + rows[i][2] * n[2];
    }
  }
  if (sway) {
    // Moved along the sway vector by the vertex's weight, then brought back
    // to its distance from the instance's origin: the plant bends.
    const float before = IpgLength(v);
    float moved[3];
    for (int i = 0; i < 3; ++i) moved[i] = v[i] + p[3] * scale * rows[i][3];
    const float after = IpgLength(moved);
    for (int i = 0; i < 3; ++i) v[i] = after > 0.0f ? moved[i] * (before / after) : moved[i];
  }
  for (int i = 0; i < 3; ++i) w[i] = v[i] + at[i];
}

namespace {

// The vertex's world position, normal and texture coordinates (false
// without an instance).
template <uint32_t kVariant, bool kSingle, bool kColour>
bool IpgPlace(const gpu::RasterEnv& env, const uint8_t* vertex, float w[3], float wn[3], float uv[2]) {
  IpgInstance inst;
  if (!vertex || !(kSingle ? IpgFromSingle(env, &inst) : IpgFromStream(env, &inst))) return false;
  const float p[4] = {IpgHalf(vertex), IpgHalf(vertex + 2), IpgHalf(vertex + 4), IpgHalf(vertex + 6)};
  uv[0] = IpgHalf(vertex + 8);
  uv[1] = IpgHalf(vertex + 10);
  uint32_t packed;
  std::memcpy(&packed, vertex + 12, 4);
  const float n[3] = {float(packed & 1023u) / 1023.0f * 2.0f - 1.0f, float((packed >> 10) & 1023u) / 1023.0f * 2.0f - 1.0f,
                      float((packed >> 20) & 1023u) / 1023.0f * 2.0f - 1.0f};
  float axes[3][3];
  const bool facing = kVariant >= 2 && IpgAxes(env, kColour, axes);
  Instancing_PlaceVertex(inst.rows, inst.at, p, n, kVariant, facing ? axes : nullptr, w, wn);
  return true;
}

void IpgTransform(const uint8_t* matrix, const float w[3], float out[4]) {
  float m[16];
  std::memcpy(m, matrix, 64);
  for (int j = 0; j < 4; ++j) out[j] = w[0] * m[j] + w[1] * m[4 + j] + w[2] * m[8 + j] + m[12 + j];
}

template <uint32_t kVariant>
void InstancedColourVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, kIpgFrameBytes);
  float w[3], wn[3], uv[2];
  if (!fc || !IpgPlace<kVariant, false, true>(env, vertex, w, wn, uv)) return;
  IpgTransform(fc + 128, w, out->pos);
  out->v[0] = out->v[1] = out->v[2] = 1.0f;
  const float l = IpgLength(wn);
  for (int k = 0; k < 3; ++k) out->v[3 + k] = l > 0.0f ? wn[k] / l : 0.0f;
  out->v[6] = out->pos[3];
}

// Casters: the position through "ShadowCreateConstants" (vertex slot 11),
// the texture coordinates in varyings 0 and 1.
template <uint32_t kVariant, bool kSingle>
void InstancedCasterVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, kShadowCasterVertexSlot, 64);
  float w[3], wn[3], uv[2];
  if (!k || !IpgPlace<kVariant, kSingle, false>(env, vertex, w, wn, uv)) return;
  IpgTransform(k, w, out->pos);
  out->v[0] = uv[0];
  out->v[1] = uv[1];
}

// The alpha-tested casters: g_xTransparencyMap at slot 7 through the
// trilinear wrap sampler (slot 2); clear texels cast no shadow.
bool InstancedAlphaShadowPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[]) {
  float t[4];
  env.Sample(kInstancingAlphaMapSlot, 2, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], t);
  if (t[3] - 0.05f < 0.0f) return false;
  out[0] = out[1] = out[2] = out[3] = 1.0f;
  return true;
}

// ---- decals on an instance

// "InstanceDecalVSParams" (vertex slot 4): the view-projection at 0, the
// camera at 64. "InstancePerDecalVSParams" (vertex slot 8): the decal's
// centre, its normal with the decal's alpha in w, the U projection and the
// V projection with 1 / (2 x depth) in w.
constexpr uint32_t kIpgDecalVsBytes = 80, kIpgPerDecalBytes = 64;
// "InstanceDecalPSParams" (pixel slot 7): the atlas scale (u, v) and offset
// (u, v), the SH (not read here), the blend-into-albedo word at 64.
constexpr uint32_t kIpgDecalPsBytes = 68, kIpgBlendIntoAlbedoAt = 64;
// "PrimitiveConstants": the albedo modifier at 64.
constexpr uint32_t kIpgAlbedoAt = 64;
// Texels all but clear leave the surface below as it is.
constexpr float kIpgDecalDiscardBelow = 0.05f;

float IpgDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Varyings: 0-2 the decal coordinates (u, v, w; the decal covers the unit
// cube), 3-5 the surface normal, 6 the view depth, 7 the normal's turn
// towards the decal's (negative: a face turned away); more[0] the decal's
// alpha. The mesh is placed as the single-record casters place it (types
// that sway take no decals).
void InstancedDecalVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* vout) {
  auto& out = static_cast<gpu::RasterWideVertex&>(*vout);
  const uint8_t* frame = env.Constants(gpu::kStageVertex, kInstancingParamsSlot, kIpgDecalVsBytes);
  const uint8_t* dk = env.Constants(gpu::kStageVertex, kInstancingPerDecalSlot, kIpgPerDecalBytes);
  float w[3], wn[3], uv[2];
  if (!frame || !dk || !IpgPlace<0, true, false>(env, vertex, w, wn, uv)) return;
  IpgTransform(frame, w, out.pos);
  float d[16];
  std::memcpy(d, dk, sizeof d);
  const float l = IpgLength(wn);
  float n[3];
  for (int k = 0; k < 3; ++k) n[k] = l > 0.0f ? wn[k] / l : 0.0f;
  const float r[3] = {w[0] - d[0], w[1] - d[1], w[2] - d[2]};
  const float along = IpgDot(r, d + 4);
  // The offset slid along the surface, so the decal lies on it unstretched.
  const float slid[3] = {r[0] - n[0] * along, r[1] - n[1] * along, r[2] - n[2] * along};
  out.v[0] = IpgDot(slid, d + 8) + 0.5f;
  out.v[1] = IpgDot(slid, d + 12) + 0.5f;
  out.v[2] = along * d[15] + 0.5f;
  for (int k = 0; k < 3; ++k) out.v[3 + k] = n[k];
  out.v[6] = out.pos[3];
  out.v[7] = IpgDot(n, d + 4);
  out.more[0] = d[7];
}

// Targets as the static decals' fill: 0 colour (albedo x the world's
// ambient, as the instance's own fill lights it) with the alpha, 1 the
// encoded normal and the view depth, 2 the albedo and the material's row;
// with blending into the albedo the fourth channels of 1 and 2 carry the
// alpha instead. The alpha is the albedo texel's times the transparency
// map's (when the material has one) times the decal's.
bool InstancedDecalPs(const gpu::RasterEnv& env, const gpu::RasterPixel& pixel, float out[]) {
  const auto& in = static_cast<const gpu::RasterWidePixel&>(pixel);
  const float u = in.v[0], v = in.v[1], w = in.v[2];
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f && w >= 0.0f && w <= 1.0f && in.v[7] >= 0.0f)) return false;
  float rect[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  uint32_t blendIntoAlbedo = 0;
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, kInstancingDecalPsSlot, kIpgDecalPsBytes)) {
    std::memcpy(rect, k, sizeof rect);
    std::memcpy(&blendIntoAlbedo, k + kIpgBlendIntoAlbedoAt, 4);
  }
  const float tu = u * rect[0] + rect[2], tv = v * rect[1] + rect[3];
  const float dudx = in.ddx[0] * rect[0], dvdx = in.ddx[1] * rect[1], dudy = in.ddy[0] * rect[0],
              dvdy = in.ddy[1] * rect[1];
  float albedo[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  if (const uint8_t* prim = env.Constants(gpu::kStagePixel, kPrimitiveConstantsSlot, kIpgAlbedoAt + 12))
    std::memcpy(albedo, prim + kIpgAlbedoAt, 12);
  uint32_t tw = 0, th = 0;
  env.ViewSize(kMaterialFirstTextureRegister, &tw, &th);
  if (tw && th) {
    float texel[4];
    env.Sample(kMaterialFirstTextureRegister, 0, tu, tv, dudx, dvdx, dudy, dvdy, texel);
    for (int c = 0; c < 4; ++c) albedo[c] *= texel[c];
  }
  float alpha = albedo[3] * in.more[0];
  const uint32_t transparency = kMaterialFirstTextureRegister + kSlotTransparency;
  env.ViewSize(transparency, &tw, &th);
  if (tw && th) {
    float texel[4];
    env.Sample(transparency, 0, tu, tv, dudx, dvdx, dudy, dvdy, texel);
    alpha *= texel[3];
  }
  if (!(alpha - kIpgDecalDiscardBelow >= 0.0f)) return false;
  float row = 0.0f;
  if (const uint8_t* m = env.Constants(gpu::kStagePixel, 1, 4)) std::memcpy(&row, m, 4);
  float n[3] = {in.v[3], in.v[4], in.v[5]};
  const float len = IpgLength(n);
  if (len > 0.0f)
    for (float& c : n) c /= len;
  float e[2];
  WorldMesh_EncodeNormal(n, e);
  const bool blended = blendIntoAlbedo != 0;
  for (int c = 0; c < 3; ++c) out[c] = albedo[c] * kWorldMeshAmbient[c];
  out[3] = alpha;
  out[4] = e[0], out[5] = e[1], out[6] = 0.0f, out[7] = blended ? alpha : in.v[6];
  out[8] = albedo[0], out[9] = albedo[1], out[10] = albedo[2], out[11] = blended ? alpha : row;
  return true;
}

// The same programs in GLSL for a device on the graphics card (gpu_glsl.h),
// KIND and VARIANT defined before the text.
const char kInstancedVsText[] = R"(
bool place(out vec3 w, out vec3 wn, out vec2 uv) {
  w = wn = vec3(0.0);
  uv = vec2(0.0);
  vec3 at;
  vec4 rows[3];
#if KIND == 2
  if (!vbHas() || !cbHas(6, 64)) return false;
  at = cbVec3(6, 0);
  for (int i = 0; i < 3; ++i) rows[i] = cbVec4(6, 16 + 16 * i);
#else
  if (!vbHas() || !ibHas()) return false;
  at = vec3(ibFloat(0), ibFloat(4), ibFloat(8));
  for (int i = 0; i < 3; ++i)
    rows[i] = vec4(ibHalf(12 + i * 8), ibHalf(14 + i * 8), ibHalf(16 + i * 8), ibHalf(18 + i * 8));
#endif
  vec4 p = vec4(vbHalf(0), vbHalf(2), vbHalf(4), vbHalf(6));
  uv = vec2(vbHalf(8), vbHalf(10));
  uint bits = vbWord(12);
  vec3 n = vec3(float(bits & 1023u), float((bits >> 10) & 1023u), float((bits >> 20) & 1023u)) / 1023.0 * 2.0 - 1.0;
  vec3 axes[3];
  bool facing = false;
#if VARIANT >= 2
#if KIND == 0
  if (cbHas(4, 48)) {
    axes[2] = cbVec3(4, 0);
    axes[1] = cbVec3(4, 16);
    axes[0] = cbVec3(4, 32);
    facing = true;
  }
#else
  if (cbHas(4, 32)) {
    axes[1] = cbVec3(4, 0);
    axes[0] = cbVec3(4, 16);
    vec3 r = axes[0], u = axes[1];
    axes[2] = vec3(r.y * u.z - r.z * u.y, r.z * u.x - r.x * u.z, r.x * u.y - r.y * u.x);
    facing = true;
  }
#endif
#endif
  float scale = length(rows[0].xyz);
  vec3 v;
  for (int i = 0; i < 3; ++i) {
    if (facing) {
      v[i] = scale * (p.x * axes[0][i] + p.y * axes[1][i] + p.z * axes[2][i]);
      wn[i] = n.x * axes[0][i] + n.y * axes[1][i] + n.z * axes[2][i];
    } else {
      v[i] = rows[i].x * p.x + rows[i].y * p.y + rows[i].z * p.z;
      wn[i] = rows[i].x * n.x + rows[i].y * n.y + rows[i].z * n.z;
    }
  }
#if VARIANT == 1 || VARIANT == 2
  float before = length(v);
  vec3 moved = v + p.w * scale * vec3(rows[0].w, rows[1].w, rows[2].w);
  float after = length(moved);
  v = after > 0.0 ? moved * (before / after) : moved;
#endif
  w = v + at;
  return true;
}
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  vec3 w, wn;
  vec2 uv;
#if KIND == 0
  if (!cbHas(0, 408) || !place(w, wn, uv)) return;
  pos = rowTimes(vec4(w, 1.0), cbMatrix(0, 128));
  float l = length(wn);
  vec3 n = l > 0.0 ? wn / l : vec3(0.0);
  v0 = vec4(1.0, 1.0, 1.0, n.x);
  v1 = vec4(n.yz, pos.w, 0.0);
#else
  if (!cbHas(11, 64) || !place(w, wn, uv)) return;
  pos = rowTimes(vec4(w, 1.0), cbMatrix(11, 0));
  v0.xy = uv;
#endif
}
)";
const char kInstancedAlphaShadowPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec4 t = SAMPLE(7, 2, v0.xy, dFdx(v0.xy), dFdy(v0.xy));
  if (t.a - 0.05 < 0.0) return false;
  o0 = o1 = o2 = o3 = vec4(1.0);
  return true;
}
)";

// The decals' pair: wide, g_more[0].x the decal's alpha.
const char kInstancedDecalVsText[] = R"(
#define ORVEX_MORE_VARYINGS 1
vec4 g_more[4];
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(6, 64) || !cbHas(4, 80) || !cbHas(8, 64)) return;
  vec3 at = cbVec3(6, 0);
  vec4 rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = cbVec4(6, 16 + 16 * i);
  vec3 p = vec3(vbHalf(0), vbHalf(2), vbHalf(4));
  uint bits = vbWord(12);
  vec3 nm = vec3(float(bits & 1023u), float((bits >> 10) & 1023u), float((bits >> 20) & 1023u)) / 1023.0 * 2.0 - 1.0;
  vec3 w, wn;
  for (int i = 0; i < 3; ++i) {
    w[i] = dot(rows[i].xyz, p) + at[i];
    wn[i] = dot(rows[i].xyz, nm);
  }
  pos = rowTimes(vec4(w, 1.0), cbMatrix(4, 0));
  float l = length(wn);
  vec3 n = l > 0.0 ? wn / l : vec3(0.0);
  vec4 dn = cbVec4(8, 16), dv = cbVec4(8, 48);
  vec3 r = w - cbVec3(8, 0);
  float along = dot(r, dn.xyz);
  vec3 slid = r - n * along;
  v0 = vec4(dot(slid, cbVec3(8, 32)) + 0.5, dot(slid, dv.xyz) + 0.5, along * dv.w + 0.5, n.x);
  v1 = vec4(n.yz, pos.w, dot(n, dn.xyz));
  g_more[0] = vec4(dn.w, 0.0, 0.0, 0.0);
}
)";
const char kInstancedDecalPsText[] = R"(
#define ORVEX_MORE_VARYINGS 1
vec4 g_more[4];
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec3 c = v0.xyz;
  if (!(all(greaterThanEqual(c, vec3(0.0))) && all(lessThanEqual(c, vec3(1.0))) && v1.w >= 0.0)) return false;
  vec4 rect = cbHas(7, 68) ? cbVec4(7, 0) : vec4(1.0, 1.0, 0.0, 0.0);
  bool blended = cbHas(7, 68) && cbUint(7, 64) != 0u;
  vec2 uv = v0.xy * rect.xy + rect.zw;
  vec2 dx = dFdx(v0.xy) * rect.xy, dy = dFdy(v0.xy) * rect.xy;
  vec4 albedo = vec4(1.0);
  if (cbHas(3, 76)) albedo.rgb = cbVec3(3, 64);
  ivec2 size = VIEWSIZE(4);
  if (size.x != 0 && size.y != 0) albedo *= SAMPLE(4, 0, uv, dx, dy);
  float alpha = albedo.a * g_more[0].x;
  size = VIEWSIZE(7);
  if (size.x != 0 && size.y != 0) alpha *= SAMPLE(7, 0, uv, dx, dy).a;
  if (!(alpha - 0.05 >= 0.0)) return false;
  float row = cbHas(1, 4) ? cbFloat(1, 0) : 0.0;
  vec3 n = vec3(v0.w, v1.xy);
  float len = sqrt(dot(n, n));
  if (len > 0.0) n /= len;
  float l = sqrt(max((n.z + 1.0) * 0.5, 0.0));
  float xy = sqrt(n.x * n.x + n.y * n.y);
  vec2 e = xy == 0.0 ? vec2(l, 0.0) : n.xy / xy * l;
  o0 = vec4(albedo.rgb * vec3(0.20, 0.22, 0.26), alpha);
  o1 = vec4(e, 0.0, blended ? alpha : v1.z);
  o2 = vec4(albedo.rgb, blended ? alpha : row);
  return true;
}
)";

template <uint32_t kVariant>
void RegisterVariant() {
  gpu::Raster_SetVertexProgram(Instancing_ProgramNumber(kInstancingColourKind, kVariant), InstancedColourVs<kVariant>);
  gpu::Raster_SetVertexProgram(Instancing_ProgramNumber(kInstancingShadowKind, kVariant),
                               InstancedCasterVs<kVariant, false>);
  gpu::Raster_SetVertexProgram(Instancing_ProgramNumber(kInstancingSingleKind, kVariant),
                               InstancedCasterVs<kVariant, true>);
}

}  // namespace

void Instancing_RegisterPrograms() {
  RegisterVariant<0>();
  RegisterVariant<1>();
  RegisterVariant<2>();
  RegisterVariant<3>();
  gpu::Raster_SetPixelProgram(kInstancingAlphaShadowProgram, InstancedAlphaShadowPs);
  gpu::Raster_SetWideVertexProgram(kInstancingDecalProgram, InstancedDecalVs);
  gpu::Raster_SetWidePixelProgram(kInstancingDecalPsProgram, InstancedDecalPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kInstancingDecalProgram, kInstancedDecalVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kInstancingDecalPsProgram, kInstancedDecalPsText);
  static std::string texts[3][4];
  for (uint32_t kind = 0; kind < 3; ++kind)
    for (uint32_t variant = 0; variant < 4; ++variant) {
      texts[kind][variant] = "#define KIND " + std::to_string(kind) + "\n#define VARIANT " + std::to_string(variant) +
                             "\n" + kInstancedVsText;
      gpu::Glsl_SetProgram(gpu::kStageVertex, Instancing_ProgramNumber(kind, variant), texts[kind][variant].c_str());
    }
  gpu::Glsl_SetProgram(gpu::kStagePixel, kInstancingAlphaShadowProgram, kInstancedAlphaShadowPsText);
}
