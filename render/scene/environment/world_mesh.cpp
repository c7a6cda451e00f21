#include "render/scene/environment/world_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "foundation/math/mat44.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_lanes.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/materials/materials.h"
#include "render/scene/atmosphere/hdr.h"
#include "resources/materials/material_table.h"

const float kWorldMeshAmbient[3] = {0.20f, 0.22f, 0.26f};

namespace {
using gpu::RasterEnv;
using gpu::RasterPixel;
using gpu::RasterVertex;

// Frame constants at vertex slot 0: g_xViewProj at 128, the camera's
// position at 384.
constexpr uint32_t WmkFrameBytes = 408;

struct WmWorldMeshModule {
  GpuShader* vs = nullptr;
  GpuShader* fill = nullptr;
  GpuConstantBuffer* params = nullptr;
  GpuDepthStencilState* depth = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuRenderTarget* saved[8] = {};
  GpuDepthTarget* savedDepth = nullptr;
  bool open = false;
  bool trace = false;
  // The deferred targets are cleared once a frame, by the first fill of it
  // (the skinned models draw before the environment's opaque pass).
  bool sceneStarted = false;
  uint32_t sceneFrame = 0;
};
WmWorldMeshModule Wmg_wm;

float WmSnorm16(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, 2);
  const float f = float(v) / 32767.0f;
  return f < -1.0f ? -1.0f : f;
}

void WmTransform(const uint8_t* matrix, const float p[3], float out[4]) {
  float m[4][4];
  std::memcpy(m, matrix, sizeof m);
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
}

// The world vertex (72 bytes): position at 0, colour bytes B, G, R, A at 12,
// the normal as four 16-bit signed-normalised values at 16. Varyings: 0-2
// the colour (red, green, blue), 3-5 the normal, 6 the view distance (clip w),
// 7 the colour's alpha.
void WorldMeshVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* fc = env.Constants(gpu::kStageVertex, 0, WmkFrameBytes);
  if (!vertex || !fc) return;
  float p[3];
  std::memcpy(p, vertex, 12);
  WmTransform(fc + 128, p, out->pos);
  // The colour's first and third channels swap: the bytes hold B, G, R.
  out->v[0] = float(vertex[14]) / 255.0f;
  out->v[1] = float(vertex[13]) / 255.0f;
  out->v[2] = float(vertex[12]) / 255.0f;
  for (int k = 0; k < 3; ++k) out->v[3 + k] = WmSnorm16(vertex + 16 + 2 * k);
  out->v[6] = out->pos[3];
  out->v[7] = float(vertex[15]) / 255.0f;
}

float WmF(const uint8_t* p, uint32_t at) {
  float f;
  std::memcpy(&f, p + at, 4);
  return f;
}

// The transparent pass's lit range: "PrimitiveConstants" at pixel slot 3
// (the SH rows, the albedo modifier at 64, the fog multiplier at 76), the
// sun at slot 7, "FogParams" at slot 12 with its ramp at texture slot 30.
bool WorldMeshLitPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  const uint8_t* prim = env.Constants(gpu::kStagePixel, 3, 80);
  float sh[12] = {}, tint[3] = {1, 1, 1}, fogMultiplier = 1.0f;
  if (prim) {
    std::memcpy(sh, prim, sizeof sh);
    std::memcpy(tint, prim + 64, sizeof tint);
    fogMultiplier = WmF(prim, 76);
  }
  float sunDir[3] = {0, 0, 0}, sunColour[3] = {0, 0, 0};
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, kWorldMeshLitParamsSlot, kWorldMeshLitParamsBytes)) {
    std::memcpy(sunDir, k, 12);
    std::memcpy(sunColour, k + 16, 12);
  }
  float n[3] = {in.v[3], in.v[4], in.v[5]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0f)
    for (float& c : n) c /= len;
  const float albedo[3] = {in.v[0] * tint[0], in.v[1] * tint[1], in.v[2] * tint[2]};
  float colour[3];
  WorldMesh_LitColour(albedo, n, sh, sunDir, sunColour, colour);
  if (const uint8_t* fog = env.Constants(gpu::kStagePixel, 12, 32)) {
    uint32_t on = 0;
    std::memcpy(&on, fog + 24, 4);
    if (on) {
      float ramp[4];
      env.Sample(30, 3, (in.v[6] - WmF(fog, 12)) * WmF(fog, 16), 0.5f, 0, 0, 0, 0, ramp);
      const float f = ramp[0] < 0.0f ? 0.0f : (ramp[0] > 1.0f ? 1.0f : ramp[0]);
      for (int c = 0; c < 3; ++c) colour[c] += (WmF(fog, uint32_t(c) * 4) * fogMultiplier - colour[c]) * f;
    }
  }
  out[0] = colour[0], out[1] = colour[1], out[2] = colour[2];
  out[3] = in.v[7];
  return true;
}

// Targets: 0 colour (albedo x ambient), 1 normal (encoded normal, specular
// mask 0, view distance), 2 albedo (colour x tint, material row).
bool WorldMeshFillPs(const RasterEnv& env, const RasterPixel& in, float out[]) {
  float ambient[3] = {kWorldMeshAmbient[0], kWorldMeshAmbient[1], kWorldMeshAmbient[2]};
  float tint[3] = {1.0f, 1.0f, 1.0f};
  float row = 0.0f;
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, kWorldMeshFillParamsSlot, kWorldMeshFillParamsBytes)) {
    std::memcpy(ambient, k, 12);
    std::memcpy(&row, k + 12, 4);
    std::memcpy(tint, k + 16, 12);
  }
  uint32_t w = 0, h = 0;
  env.ViewSize(0, &w, &h);
  const float v = h ? (row + 0.5f) / float(h) : 0.0f;
  float n[3] = {in.v[3], in.v[4], in.v[5]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0f)
    for (float& c : n) c /= len;
  float e[2];
  WorldMesh_EncodeNormal(n, e);
  float albedo[3];
  for (int k = 0; k < 3; ++k) albedo[k] = in.v[k] * tint[k];
  for (int k = 0; k < 3; ++k) out[k] = albedo[k] * ambient[k];
  out[3] = 1.0f;
  out[4] = e[0], out[5] = e[1], out[6] = 0.0f, out[7] = in.v[6];
  out[8] = albedo[0], out[9] = albedo[1], out[10] = albedo[2], out[11] = v;
  return true;
}

// The fill over a row: the parameters and the materials texture's height
// read once, then four pixels at a time in the vector lanes, each lane as
// WorldMeshFillPs and WorldMesh_EncodeNormal compute it.
void WorldMeshFillRow(const RasterEnv& env, const RasterPixel* in, uint32_t count, float* out, bool*) {
  using gpu::RasterLane;
  float ambient[3] = {kWorldMeshAmbient[0], kWorldMeshAmbient[1], kWorldMeshAmbient[2]};
  float tint[3] = {1.0f, 1.0f, 1.0f};
  float row = 0.0f;
  if (const uint8_t* k = env.Constants(gpu::kStagePixel, kWorldMeshFillParamsSlot, kWorldMeshFillParamsBytes)) {
    std::memcpy(ambient, k, 12);
    std::memcpy(&row, k + 12, 4);
    std::memcpy(tint, k + 16, 12);
  }
  uint32_t w = 0, h = 0;
  env.ViewSize(0, &w, &h);
  const float v = h ? (row + 0.5f) / float(h) : 0.0f;
  const uint32_t stride = 4 * gpu::kRasterTargets;
  const RasterLane zero = gpu::Lane_Splat(0.0f), one = gpu::Lane_Splat(1.0f);
  for (uint32_t i = 0; i < count; i += gpu::kRasterLanes) {
    const uint32_t n = count - i < gpu::kRasterLanes ? count - i : gpu::kRasterLanes;
    const RasterPixel* p = in + i;
    // Lanes past the row repeat its last pixel.
    const RasterPixel* q[4] = {p, p + (n > 1), p + (n > 2 ? 2 : n - 1), p + (n > 3 ? 3 : n - 1)};
    auto varying = [&](int k) { return RasterLane{q[0]->v[k], q[1]->v[k], q[2]->v[k], q[3]->v[k]}; };
    RasterLane nx = varying(3), ny = varying(4), nz = varying(5);
    const RasterLane len = gpu::Lane_Sqrt(nx * nx + ny * ny + nz * nz);
    const gpu::RasterLaneMask scaled = len > 0.0f;
    nx = gpu::Lane_Select(scaled, nx / len, nx);
    ny = gpu::Lane_Select(scaled, ny / len, ny);
    nz = gpu::Lane_Select(scaled, nz / len, nz);
    // WorldMesh_EncodeNormal.
    const RasterLane l = (nz + 1.0f) * 0.5f;
    const RasterLane el = gpu::Lane_Sqrt(gpu::Lane_Select(l < 0.0f, zero, l));
    const RasterLane xy = gpu::Lane_Sqrt(nx * nx + ny * ny);
    const gpu::RasterLaneMask flat = xy == 0.0f;
    const RasterLane e0 = gpu::Lane_Select(flat, el, nx / xy * el);
    const RasterLane e1 = gpu::Lane_Select(flat, zero, ny / xy * el);
    RasterLane albedo[3], lit[3];
    for (int k = 0; k < 3; ++k) {
      albedo[k] = varying(k) * tint[k];
      lit[k] = albedo[k] * ambient[k];
    }
    float* o = out + i * stride;
    gpu::Lane_StorePixels(o, stride, lit[0], lit[1], lit[2], one, n);
    gpu::Lane_StorePixels(o + 4, stride, e0, e1, zero, varying(6), n);
    gpu::Lane_StorePixels(o + 8, stride, albedo[0], albedo[1], albedo[2], gpu::Lane_Splat(v), n);
  }
}

// Depth only: the position through "ShadowCreateConstants" (vertex slot 11).
void WorldMeshCasterVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, 11, 64);
  if (!vertex || !k) return;
  float p[3];
  std::memcpy(p, vertex, 12);
  WmTransform(k, p, out->pos);
}

// The alpha-tested casters: the same position, and texture coordinates 0
// (at 40) moved by the material's texture animation ("ShadowCreateConstants2"
// at vertex slot 12; none reads as no move) in varyings 0 and 1.
void WorldMeshAlphaCasterVs(const RasterEnv& env, const uint8_t* vertex, uint32_t, RasterVertex* out) {
  const uint8_t* k = env.Constants(gpu::kStageVertex, 11, 64);
  if (!vertex || !k) return;
  float p[3], uv[2], anim[2] = {0.0f, 0.0f};
  std::memcpy(p, vertex, 12);
  std::memcpy(uv, vertex + 40, 8);
  if (const uint8_t* a = env.Constants(gpu::kStageVertex, 12, 8)) std::memcpy(anim, a, 8);
  WmTransform(k, p, out->pos);
  out->v[0] = uv[0] + anim[0];
  out->v[1] = uv[1] + anim[1];
}

// Discards where the transparency map (pixel slot 7, through the trilinear
// wrapping sampler 2) is all but clear, else white.
bool WorldMeshAlphaCasterPs(const RasterEnv& env, const RasterPixel& in, float out[4]) {
  float t[4];
  env.Sample(7, 2, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], t);
  if (!WorldMesh_AlphaCasterKeeps(t[3])) return false;
  for (uint32_t k = 0; k < 4 * gpu::kRasterTargets; ++k) out[k] = 1.0f;
  return true;
}

gpu::Context* WmCtx() {
  RenderDevice* rd = RenderDevice_Get();
  return rd->ready ? rd->context : nullptr;
}

// The pass's objects live from its begin to its end (the context keeps
// what is bound alive after that), so no device outlives them.
void WmMake() {
  if (Wmg_wm.vs) return;
  Wmg_wm.vs = HdrShader_Create(kWorldMeshVs, true);
  Wmg_wm.fill = HdrShader_Create(kWorldMeshFillPs, false);
  Wmg_wm.params = GpuConstantBuffer_Create(kWorldMeshFillParamsBytes);
  if (Wmg_wm.params && Wmg_wm.params->buffer) Wmg_wm.params->buffer->SetName("WorldMeshFillParams");
  GpuDepthStencilDesc d;  // depth test with less, written
  Wmg_wm.depth = GpuDepthStencilState_Create(d);
  GpuRasterizerDesc r;
  r.cullMode = 3;
  r.frontCounterClockwise = 1;
  Wmg_wm.rasterizer = GpuRasterizerState_Create(r);
}

// The frame's view-projection (row vectors: clip = (x, y, z, 1) M), for
// scripts that find where a point of the level lands on screen.
void WmTraceView() {
  if (!Camera_Current()) return;
  Mat44 view, proj;
  Camera_Matrix4View(&view);
  Camera_GetProjectionMatrix(&proj);
  const Mat44 vp = Mat44_Mul(view, proj);
  float m[16];
  std::memcpy(m, vp.m, sizeof m);
  // The rounding left by a turn of a right angle (a view along an axis)
  // prints as 0, so that such a view's line fits one console line.
  for (float& v : m)
    if (std::fabs(v) < 1e-5f) v = 0.0f;
  const RenderDevice* rd = RenderDevice_Get();
  Console_PrintfNarrow("WorldMesh: render %d x %d, view-projection %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g",
                       rd->renderWidth, rd->renderHeight, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9],
                       m[10], m[11], m[12], m[13], m[14], m[15]);
}


// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kWorldMeshVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(0, 408)) return;
  pos = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(0, 128));
  v0 = vec4(float(vbByte(14)) / 255.0, float(vbByte(13)) / 255.0, float(vbByte(12)) / 255.0, vbSnorm16(16));
  v1 = vec4(vbSnorm16(18), vbSnorm16(20), pos.w, float(vbByte(15)) / 255.0);
}
)";
const char kWorldMeshCasterVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(11, 64)) return;
  pos = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(11, 0));
}
)";
const char kWorldMeshAlphaCasterVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas() || !cbHas(11, 64)) return;
  pos = rowTimes(vec4(vbVec3(0), 1.0), cbMatrix(11, 0));
  vec2 anim = cbHas(12, 8) ? vec2(cbFloat(12, 0), cbFloat(12, 4)) : vec2(0.0);
  v0.xy = vec2(vbFloat(40), vbFloat(44)) + anim;
}
)";
const char kWorldMeshAlphaCasterPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec4 t = SAMPLE(7, 2, v0.xy, dFdx(v0.xy), dFdy(v0.xy));
  if (t.a < 0.05) return false;
  o0 = o1 = o2 = o3 = vec4(1.0);
  return true;
}
)";
const char kWorldMeshFillPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec3 ambient = vec3(0.20, 0.22, 0.26), tint = vec3(1.0);
  float row = 0.0;
  if (cbHas(7, 32)) {
    ambient = cbVec3(7, 0);
    row = cbFloat(7, 12);
    tint = cbVec3(7, 16);
  }
  ivec2 size = VIEWSIZE(0);
  float v = size.y != 0 ? (row + 0.5) / float(size.y) : 0.0;
  vec3 n = vec3(v0.w, v1.xy);
  float len = sqrt(dot(n, n));
  if (len > 0.0) n /= len;
  float l = sqrt(max((n.z + 1.0) * 0.5, 0.0));
  float xy = sqrt(n.x * n.x + n.y * n.y);
  vec2 e = xy == 0.0 ? vec2(l, 0.0) : n.xy / xy * l;
  vec3 albedo = v0.xyz * tint;
  o0 = vec4(albedo * ambient, 1.0);
  o1 = vec4(e, 0.0, v1.z);
  o2 = vec4(albedo, v);
  return true;
}
)";
const char kWorldMeshLitPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec4 sh0 = vec4(0.0), sh1 = vec4(0.0), sh2 = vec4(0.0);
  vec3 tint = vec3(1.0);
  float fogMultiplier = 1.0;
  if (cbHas(3, 80)) {
    sh0 = cbVec4(3, 0);
    sh1 = cbVec4(3, 16);
    sh2 = cbVec4(3, 32);
    tint = cbVec3(3, 64);
    fogMultiplier = cbFloat(3, 76);
  }
  vec3 sunDir = vec3(0.0), sunColour = vec3(0.0);
  if (cbHas(7, 32)) {
    sunDir = cbVec3(7, 0);
    sunColour = cbVec3(7, 16);
  }
  vec3 n = vec3(v0.w, v1.xy);
  float len = sqrt(dot(n, n));
  if (len > 0.0) n /= len;
  vec3 albedo = v0.xyz * tint;
  float nDotL = max(dot(n, sunDir), 0.0);
  vec3 ambient = max(2.0 * vec3(dot(n, sh0.xyz) + sh0.w, dot(n, sh1.xyz) + sh1.w, dot(n, sh2.xyz) + sh2.w), 0.0);
  vec3 colour = albedo * (ambient + sunColour * nDotL);
  if (cbHas(12, 32) && cbUint(12, 24) != 0u) {
    vec4 ramp = SAMPLE(30, 3, vec2((v1.z - cbFloat(12, 12)) * cbFloat(12, 16), 0.5), vec2(0.0), vec2(0.0));
    float f = clamp01(ramp.r);
    colour += (cbVec3(12, 0) * fogMultiplier - colour) * f;
  }
  o0 = vec4(colour, v1.w);
  return true;
}
)";

template <typename T>
void WmDrop(T*& p) {
  if (p) GpuObject_Release(p);
  p = nullptr;
}
}  // namespace

void WorldMesh_EncodeNormal(const float n[3], float out[2]) {
  const float l = (n[2] + 1.0f) * 0.5f;  // |e|^2
  const float len = std::sqrt(l < 0.0f ? 0.0f : l);
  const float xy = std::sqrt(n[0] * n[0] + n[1] * n[1]);
  if (xy == 0.0f) {
    out[0] = len, out[1] = 0.0f;
    return;
  }
  out[0] = n[0] / xy * len;
  out[1] = n[1] / xy * len;
}

void WorldMesh_LitColour(const float albedo[3], const float n[3], const float sh[12], const float sunDir[3],
                         const float sunColour[3], float out[3]) {
  float nDotL = n[0] * sunDir[0] + n[1] * sunDir[1] + n[2] * sunDir[2];
  if (nDotL < 0.0f) nDotL = 0.0f;
  for (int c = 0; c < 3; ++c) {
    const float* row = sh + 4 * c;
    float ambient = 2.0f * (n[0] * row[0] + n[1] * row[1] + n[2] * row[2] + row[3]);
    if (ambient < 0.0f) ambient = 0.0f;
    out[c] = albedo[c] * (ambient + sunColour[c] * nDotL);
  }
}

bool* WorldMesh_TraceSwitch() { return &Wmg_wm.trace; }

void WorldMesh_RegisterPrograms() {
  gpu::Raster_SetVertexProgram(kWorldMeshVs, WorldMeshVs);
  gpu::Raster_SetPixelProgram(kWorldMeshFillPs, WorldMeshFillPs);
  gpu::Raster_SetRowProgram(kWorldMeshFillPs, WorldMeshFillRow);
  gpu::Raster_SetVertexProgram(kWorldMeshCasterVs, WorldMeshCasterVs);
  gpu::Raster_SetPixelProgram(kWorldMeshLitPs, WorldMeshLitPs);
  gpu::Raster_SetVertexProgram(kWorldMeshAlphaCasterVs, WorldMeshAlphaCasterVs);
  gpu::Raster_SetPixelProgram(kWorldMeshAlphaCasterPs, WorldMeshAlphaCasterPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kWorldMeshVs, kWorldMeshVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kWorldMeshFillPs, kWorldMeshFillPsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kWorldMeshCasterVs, kWorldMeshCasterVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kWorldMeshLitPs, kWorldMeshLitPsText);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kWorldMeshAlphaCasterVs, kWorldMeshAlphaCasterVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kWorldMeshAlphaCasterPs, kWorldMeshAlphaCasterPsText);
}

void WorldMeshFill_Release() {
  RenderMutex_Lock();
  WmDrop(Wmg_wm.vs);
  WmDrop(Wmg_wm.fill);
  WmDrop(Wmg_wm.params);
  WmDrop(Wmg_wm.depth);
  WmDrop(Wmg_wm.rasterizer);
  Wmg_wm.open = false;
  RenderMutex_Unlock();
}

namespace {
// Binds the deferred targets, the depth test and the materials texture for a
// fill, clearing the targets first when this is the frame's first fill.
bool WmOpenScene(gpu::Context* c) {
  WmMake();
  RenderTargets* t = RenderTargets_Get();
  if (!t->colourTarget || !t->normalTarget || !t->albedoTarget || !t->depth) return false;
  const uint32_t frame = FrameClock_Get().frameCounter;
  if (!Wmg_wm.sceneStarted || Wmg_wm.sceneFrame != frame) {
    Wmg_wm.sceneStarted = true;
    Wmg_wm.sceneFrame = frame;
    // The frame's scene starts here: no light yet, no surface, the far plane.
    const float black[4] = {0, 0, 0, 0};
    const float far[4] = {0, 0, 0, 1.0e30f};
    c->ClearRenderTarget(t->colourTarget->view, black);
    c->ClearRenderTarget(t->normalTarget->view, far);
    c->ClearRenderTarget(t->albedoTarget->view, black);
    if (t->depth->depthView) c->ClearDepthStencil(t->depth->depthView, 3, 1.0f, 0);
  }
  GpuRenderTarget* targets[3] = {t->colourTarget, t->normalTarget, t->albedoTarget};
  Render_SetRenderTargets(targets, 3, t->depth);
  const RenderDevice* rd = RenderDevice_Get();
  Render_SetViewport(0.0f, 0.0f, float(rd->renderWidth), float(rd->renderHeight));
  Render_BindShaderResource(kGpuStagePixel, 0, Materials_Get()->materialsTexture);
  return true;
}

void WmUploadParams(const MaterialRecord* material, const float tint[3]) {
  float k[8] = {kWorldMeshAmbient[0], kWorldMeshAmbient[1], kWorldMeshAmbient[2], 0, tint[0], tint[1], tint[2], 0};
  k[3] = material && material->materialRow > 0 ? float(material->materialRow) : 0.0f;
  GpuConstantBuffer_Update(Wmg_wm.params, sizeof k, k);
  Render_BindConstantBuffer(kGpuStagePixel, kWorldMeshFillParamsSlot, Wmg_wm.params);
}
}  // namespace

bool WorldMesh_BeginOpaque() {
  gpu::Context* c = WmCtx();
  if (!c || !WmOpenScene(c)) return false;
  RenderBindings* b = RenderBindings_Get();
  std::memcpy(Wmg_wm.saved, b->targets, sizeof Wmg_wm.saved);
  Wmg_wm.savedDepth = b->depth;
  Wmg_wm.open = true;
  if (Wmg_wm.trace) WmTraceView();
  Render_SetBlendState(0);
  c->SetDepthStencilState(Wmg_wm.depth ? Wmg_wm.depth->state : nullptr, 0);
  c->SetRasterizerState(Wmg_wm.rasterizer ? Wmg_wm.rasterizer->state : nullptr);
  c->SetTopology(gpu::kTopologyTriangleList);
  c->SetShader(gpu::kStageVertex, Wmg_wm.vs ? Wmg_wm.vs->shader : nullptr);
  c->SetShader(gpu::kStagePixel, Wmg_wm.fill ? Wmg_wm.fill->shader : nullptr);
  return true;
}

bool WorldMesh_BeginSkinnedSubmesh(const MaterialRecord* material) {
  gpu::Context* c = WmCtx();
  if (!c || !WmOpenScene(c)) return false;
  // No vertex colour on a skinned mesh: its albedo is the material's
  // albedo modifier, white without a material.
  const float white[3] = {1.0f, 1.0f, 1.0f};
  WmUploadParams(material, material ? material->albedoModifier : white);
  c->SetShader(gpu::kStagePixel, Wmg_wm.fill ? Wmg_wm.fill->shader : nullptr);
  return true;
}

bool WorldMesh_OpenSkinnedTargets() {
  gpu::Context* c = WmCtx();
  return c && WmOpenScene(c);
}

void WorldMesh_EndSkinnedSubmesh() {
  // Outside the environment's pass nothing keeps the pass's objects: the
  // context holds what the draw bound.
  if (!Wmg_wm.open) WorldMeshFill_Release();
}

void WorldMesh_SetMaterial(const MaterialRecord* material) {
  gpu::Context* c = WmCtx();
  if (!c || !Wmg_wm.open) return;
  const float white[3] = {1.0f, 1.0f, 1.0f};
  WmUploadParams(material, white);
  // Other passes may have bound theirs between two items.
  c->SetShader(gpu::kStageVertex, Wmg_wm.vs ? Wmg_wm.vs->shader : nullptr);
  c->SetShader(gpu::kStagePixel, Wmg_wm.fill ? Wmg_wm.fill->shader : nullptr);
}

void WorldMeshFill_EndPass() {
  if (!Wmg_wm.open) return;
  gpu::Context* c = WmCtx();
  if (!c) {
    WorldMeshFill_Release();
    return;
  }
  RenderTargets* t = RenderTargets_Get();
  // The light passes draw into the colour target over the scene's depth.
  GpuRenderTarget* targets[1] = {t->colourTarget};
  Render_SetRenderTargets(targets, 1, t->depth);
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  WorldMeshFill_Release();
  Wmg_wm.sceneStarted = false;
}

void WorldMesh_BeginCasters() {
  gpu::Context* c = WmCtx();
  if (!c) return;
  // Bound, the program stays alive for the casters' draws.
  GpuShader* caster = HdrShader_Create(kWorldMeshCasterVs, true);
  c->SetTopology(gpu::kTopologyTriangleList);
  c->SetShader(gpu::kStageVertex, caster ? caster->shader : nullptr);
  c->SetShader(gpu::kStagePixel, nullptr);
  WmDrop(caster);
}
