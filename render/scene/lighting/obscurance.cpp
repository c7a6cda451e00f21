/*
 * Darkens the scene around queued occluders in two steps: a compute dispatch writes one visibility
 * value per pixel, and a full-screen draw multiplies it into the colour. Obscurance_Render copies
 * the occluder list into two buffers that share one index, a small entry for the tile test and a
 * larger one for the shading, then dispatches and composites. The tile program is held twice, as a
 * C++ function and as GLSL text, and both depend on the same slots, byte offsets and arithmetic.
 * The GPU objects live in g_obs, which Obscurance_Init fills and a resize partly replaces.
 */
#include "render/scene/lighting/obscurance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/console_registry.h"
#include "foundation/math/mat44.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/scene/lighting/light_shading.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"
#include "render/scene/queue/occluders.h"

namespace {

// The texture and the constants are replaced on each resize; the other GPU objects stay from
// Obscurance_Init to Obscurance_Release. The pointers are null until they are created, and they
// are changed under the render mutex.
struct ObscuranceModule {
  bool enabled = true;                     // "Render.Obscurance.Enable"
  GpuTexture* texture = nullptr;           // "OBSCURANCE TEXTURE"
  GpuConstantBuffer* constants = nullptr;  // "Orvex_ComputeShaderConstants"
  GpuShader* compute = nullptr;
  GpuShader* composite = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  GpuDepthStencilState* depthState = nullptr;
  // Entry i here and row block i in `fields` describe the same occluder, so an index that passes
  // the tile test can be used directly on the rows.
  GpuStructuredBuffer* cull = nullptr;    // "Compute Cull Buffer"
  GpuStructuredBuffer* fields = nullptr;  // "Compute Field Buffer"
};
ObscuranceModule g_obs;

float Dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Writes one float4 or 48-byte row block per queued field into a mapped
// dynamic buffer; false when the map fails (the pass is skipped then).
template <class Fill>
bool WriteBuffer(gpu::Context* c, GpuStructuredBuffer* b, uint32_t count, uint32_t stride, Fill fill) {
  if (!b || !b->buffer) return false;
  gpu::Mapped m{};
  if (c->Map(b->buffer, 0, gpu::kMapWriteDiscard, &m) < 0 || !m.data) return false;
  float* out = static_cast<float*>(m.data);
  const OccluderList* list = Occluders_Get();
  // `stride` is in bytes and `out` counts floats, hence the division: 48 bytes step 12 floats.
  // `count` must fit both the list and the buffer, since neither is checked here. A count of 0
  // still maps the buffer and returns true.
  for (uint32_t i = 0; i < count; ++i) fill(list->shapes[i], out + i * (stride / 4));
  c->Unmap(b->buffer, 0);
  return true;
}

// A null view clears the slot; Obscurance_Render uses that after the dispatch.
void BindView(gpu::Context* c, uint32_t slot, gpu::View* v) { c->SetShaderResources(gpu::kStageCompute, slot, 1, &v); }

}  // namespace

ObscuranceConstants Obscurance_BuildConstants(const Mat44& projection, uint32_t w, uint32_t h, const float scale[2],
                                              const float offset[2], const float tanHalfFov[2], uint32_t fields) {
  ObscuranceConstants k{};
  const float fw = float(w), fh = float(h);
  // w / 32 is half the number of 16-pixel tiles across. With w = 1280 and m[0][0] = 1, px is 40
  // and c is 0.025, which makes the x terms of c2 -41 x 0.025 = -1.025 and -39 x 0.025 = -0.975. A
  // zero projection term gives 0 instead of a division by zero.
  const float px = projection.m[0][0] * fw / 32.0f, py = projection.m[1][1] * fh / 32.0f;
  const float c = px != 0.0f ? 1.0f / px : 0.0f;
  const float d = py != 0.0f ? -1.0f / py : 0.0f;
  const float c1[4] = {c, d, c, d};
  const float c2[4] = {(-1.0f - fw / 32.0f) * c, (-1.0f - fh / 32.0f) * d, (1.0f - fw / 32.0f) * c,
                       (1.0f - fh / 32.0f) * d};
  std::memcpy(k.frustumConst1, c1, sizeof c1);
  std::memcpy(k.frustumConst2, c2, sizeof c2);
  k.fieldCount = fields;
  k.screen[0] = int32_t(w);
  k.screen[1] = int32_t(h);
  // The last valid pixel column and row, one less than the size.
  k.screen[2] = int32_t(w) - 1;
  k.screen[3] = int32_t(h) - 1;
  const float sw = fw * scale[0], sh = fh * scale[1];
  // Scale and shift that take a pixel centre to -1..1 inside the camera's viewport. With w = 1280,
  // scale 0.5 and offset 0.5 they are 2 / 640 = 0.003125 and -640, so pixel 640 gives (640.5 -
  // 640) x 0.003125 - 1 = -0.998, the viewport's left edge. An empty viewport gives a scale of 0.
  k.twoOverScreen[0] = sw != 0.0f ? 2.0f / sw : 0.0f;
  k.twoOverScreen[1] = sh != 0.0f ? 2.0f / sh : 0.0f;
  k.twoOverScreen[2] = -fw * offset[0];
  k.twoOverScreen[3] = -fh * offset[1];
  k.tanHalfFov[0] = tanHalfFov[0];
  k.tanHalfFov[1] = tanHalfFov[1];
  return k;
}

void Obscurance_CullEntry(const OccluderShape& field, float out[4]) {
  out[0] = field.centre[0];
  out[1] = field.centre[1];
  out[2] = field.centre[2];
  // Stored squared because the tile test compares it with a squared distance and so needs no
  // square root.
  out[3] = field.reach * field.reach;
}

void Obscurance_FieldRows(const OccluderShape& field, float out[12]) {
  for (int k = 0; k < 3; ++k) {
    float* row = out + 4 * k;
    for (int i = 0; i < 3; ++i) row[i] = field.scaledAxes[3 * i + k];
    // Must follow the loop that fills row[0..2], as it reads them. Storing dot(centre, a_k) lets
    // the shading get dot(a_k, centre - p) from one dot product with p.
    row[3] = Dot3(field.centre, row);
  }
}

float Obscurance_FieldOcclusion(const float rows[12], const float p[3], const float n[3]) {
  // Both vectors are in the field's own scaled space: u runs from the point to the field's centre,
  // m is the normal taken through the same axes.
  float u[3], m[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = rows[4 * k + 3] - Dot3(rows + 4 * k, p);  // dot(a_k, centre - p)
    m[k] = Dot3(n, rows + 4 * k);
  }
  const float d2 = Dot3(u, u);
  const float mm = Dot3(m, m);
  // Written as negated comparisons so that a NaN also returns 0, besides a point exactly at the
  // centre or a normal that the axes flatten to nothing.
  if (!(d2 > 0.0f) || !(mm > 0.0f)) return 0.0f;  // the shader's NaN saturates to 0
  // Three factors: a fade that is 1 up to d2 = 100 and 0 from d2 = 256, the falloff 1 / d2, and
  // the cosine between u and m. With d2 = 4 and a cosine of 1 the result is 0.25. The inner
  // saturate matters beyond 256, where a negative fade times a negative cosine would turn into
  // occlusion. The outer one drops fields behind the surface and caps points close to the centre
  // at 1.
  return Shader_Saturate(Shader_Saturate((256.0f - d2) / 156.0f) / d2 * Dot3(u, m) / std::sqrt(d2 * mm));
}

float Obscurance_Texel(const float* rows, uint32_t fieldCount, const float p[3], const float n[3]) {
  float visibility = 1.0f;
  // Fields combine as a product of what each lets through, so overlapping ones darken further
  // without going below 0. With no fields the texel is 1.
  for (uint32_t i = 0; i < fieldCount; ++i) visibility *= 1.0f - Obscurance_FieldOcclusion(rows + 12 * i, p, n);
  // Two squarings and a last one give the eighth power: a single occlusion of 0.25 leaves 0.75,
  // then 0.5625, 0.316 and about 0.1.
  const float v2 = visibility * visibility, v4 = v2 * v2;
  return v4 * v4;
}

// Doubling means any texel from 0.5 up leaves the colour unchanged, which is a visibility of about
// 0.917 or more before the eighth power. A texel of 0.1 darkens the colour to 0.2.
float Obscurance_Composite(float texel) { return Shader_Saturate(2.0f * texel); }

namespace {

constexpr uint32_t kObsFrameBytes = 256;  // the view at 0, the inverse view at 192
// Has to agree with the size of s_listed and the loop bound in the GLSL tile text, or the two
// programs could shade with different fields.
constexpr uint32_t kObsMaxListed = 1024;

// One tile of the obscurance texture: FrameConstants (compute slot 0, else
// the pixel stage's), ObscuranceConstants at 1, the normal buffer at view 1,
// the cull buffer at 2, the field rows at 3, the texture at unordered view 0.
void ObscuranceCs(const gpu::RasterEnv& env, const uint32_t group[3]) {
  // Obscurance_Render binds only slot 1 of the compute stage, so the frame constants may be found
  // on the pixel stage alone. Without either block, or without the pass's own constants, the tile
  // is left unwritten.
  const uint8_t* fc = env.Constants(gpu::kStageCompute, 0, kObsFrameBytes);
  if (!fc) fc = env.Constants(gpu::kStagePixel, 0, kObsFrameBytes);
  const uint8_t* kb = env.Constants(gpu::kStageCompute, 1, kObscuranceConstantsBytes);
  if (!fc || !kb) return;
  ObscuranceConstants k;
  std::memcpy(&k, kb, sizeof k);
  uint32_t cullBytes = 0, rowBytes = 0;
  const uint8_t* cull = env.ComputeBuffer(2, &cullBytes);
  const uint8_t* rowsBase = env.ComputeBuffer(3, &rowBytes);
  uint32_t fields = k.fieldCount;
  // Limits the count to whole entries present in both buffers, 16 bytes each for culling and 48
  // for the rows, so the copies below stay inside them. A size left at 0 means no fields and no
  // read through its pointer.
  if (fields > cullBytes / 16) fields = cullBytes / 16;
  if (fields > rowBytes / 48) fields = rowBytes / 48;
  float view[4][4], inverse[4][4], proj[4][4];
  std::memcpy(view, fc, 64);
  std::memcpy(proj, fc + 64, 64);
  std::memcpy(inverse, fc + 192, 64);
  const int32_t w = k.screen[0], h = k.screen[1];
  if (w <= 0 || h <= 0) return;
  // The projection's own signs of x and y: the rebuilt point is the one it
  // took to the pixel.
  const float sx = proj[0][0] < 0.0f ? -1.0f : 1.0f, sy = proj[1][1] < 0.0f ? -1.0f : 1.0f;

  // 1. The tile's pixels: world position and normal, and the box of their
  // view positions.
  constexpr uint32_t kTile = kObscuranceTile;
  float pos[kTile * kTile][3], nrm[kTile * kTile][3];
  bool surface[kTile * kTile];
  // The box starts inverted, so the first surface pixel sets both ends.
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  bool any = false;
  for (uint32_t t = 0; t < kTile * kTile; ++t) {
    // Edge tiles hang over the screen; their outside pixels repeat the last column or row, which
    // adds nothing new to the box. With w = 1000, group 62 covers 992 to 1007 and columns 1000 to
    // 1007 read 999.
    const int32_t x = std::min(int32_t(group[0] * kTile + t % kTile), w - 1);
    const int32_t y = std::min(int32_t(group[1] * kTile + t / kTile), h - 1);
    float e[4];
    env.ComputeLoad(1, x, y, e);
    const float depth = e[3];
    // The fourth channel of the normal buffer holds view depth. Zero or a huge value means no
    // surface: such a pixel stays out of the box and has no position or normal, so nothing after
    // this may read pos[t] or nrm[t] for it.
    surface[t] = depth > 0.0f && depth < 1.0e29f;
    if (!surface[t]) continue;
    // The inverse of the pixel mapping: the centre goes to -1..1, then the half-angle tangent
    // times depth turns it into a view position. y is flipped because rows count downwards.
    const float ndcX = (float(x) + 0.5f + k.twoOverScreen[2]) * k.twoOverScreen[0] - 1.0f;
    const float ndcY = 1.0f - (float(y) + 0.5f + k.twoOverScreen[3]) * k.twoOverScreen[1];
    const float v[3] = {sx * ndcX * k.tanHalfFov[0] * depth, sy * ndcY * k.tanHalfFov[1] * depth, depth};
    for (int j = 0; j < 3; ++j) {
      // Vectors are rows multiplied from the left, with the translation in row 3. World positions
      // are kept for shading, as the field rows are in world space, while the box stays in view
      // space to fit the tile tightly along the view direction.
      pos[t][j] = v[0] * inverse[0][j] + v[1] * inverse[1][j] + v[2] * inverse[2][j] + inverse[3][j];
      lo[j] = std::min(lo[j], v[j]);
      hi[j] = std::max(hi[j], v[j]);
    }
    const Vec3 n = Deferred_DecodeNormal(e[0], e[1]);
    nrm[t][0] = n.x, nrm[t][1] = n.y, nrm[t][2] = n.z;
    any = true;
  }

  // 2. The fields whose bounds reach the tile's box.
  uint32_t listed[kObsMaxListed];
  uint32_t count = 0;
  // Without any surface in the tile the box is still inverted and nothing needs shading, so the
  // search is skipped.
  for (uint32_t f = 0; any && f < fields && count < kObsMaxListed; ++f) {
    float c[4];
    std::memcpy(c, cull + 16 * f, 16);
    float vc[3], d2 = 0.0f;
    for (int j = 0; j < 3; ++j) {
      // The centre is moved into view space but its reach stays in world units, so the test relies
      // on a view matrix that keeps lengths.
      vc[j] = c[0] * view[0][j] + c[1] * view[1][j] + c[2] * view[2][j] + view[3][j];
      // Distance from the centre to the box along one axis, 0 when it lies within. For a box of
      // 2..5 and a centre at 7 it is 2; if the other axes give 0, d2 is 4 and the field is listed
      // from a reach of 2 up.
      const float out = vc[j] < lo[j] ? lo[j] - vc[j] : (vc[j] > hi[j] ? vc[j] - hi[j] : 0.0f);
      d2 += out * out;
    }
    if (d2 <= c[3]) listed[count++] = f;
  }

  // 3. Each pixel's visibility under the listed fields, to the eighth power.
  for (uint32_t t = 0; t < kTile * kTile; ++t) {
    // The unclamped coordinates this time: pixels beyond the screen are skipped instead of being
    // written to the edge again.
    const uint32_t x = group[0] * kTile + t % kTile, y = group[1] * kTile + t / kTile;
    if (x >= uint32_t(w) || y >= uint32_t(h)) continue;
    float visibility = 1.0f;
    // Pixels without a surface keep a visibility of 1, so the composite leaves the background as
    // it is. They are still written, because the texture is not cleared between frames.
    if (surface[t])
      for (uint32_t i = 0; i < count; ++i) {
        float rows[12];
        std::memcpy(rows, rowsBase + 48 * listed[i], 48);
        visibility *= 1.0f - Obscurance_FieldOcclusion(rows, pos[t], nrm[t]);
      }
    const float v2 = visibility * visibility, v4 = v2 * v2;
    const float texel[4] = {v4 * v4, 0, 0, 0};
    env.StoreUnordered(0, x, y, texel);
  }
}

bool ObscuranceCompositePs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[]) {
  float t[4];
  // An exact fetch at the same pixel, without filtering, so the texture has to match the colour
  // target in size and position.
  env.Load(0, int32_t(in.x), int32_t(in.y), t);
  out[0] = out[1] = out[2] = out[3] = Obscurance_Composite(t[0]);
  return true;
}

// The tile and the composite in GLSL for a device on the graphics card
// (gpu_glsl.h). The tile's first thread finds its box and the fields
// reaching it, in field order as above, for all of the tile's threads.
const char kObscuranceTileText[] = R"(
layout(local_size_x = 16, local_size_y = 16) in;
shared bool s_run;
shared uint s_count;
shared uint s_listed[1024];
shared vec3 s_pos[256];
shared vec3 s_nrm[256];
shared bool s_surface[256];
vec4 frameRow(int at) { return cbHas(0, 256) ? cbVec4(0, at) : pcbVec4(0, at); }
float sat(float v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }
vec3 decodeNormal(float e0, float e1) {
  float l = e0 * e0 + e1 * e1, z = 2.0 * l - 1.0, len = sqrt(l);
  float xy = sqrt(sat(1.0 - z * z));
  if (len == 0.0) return vec3(0.0, 0.0, z);
  return vec3(e0 / len * xy, e1 / len * xy, z);
}
float fieldOcclusion(uint f, vec3 p, vec3 n) {
  vec3 u, m;
  for (int k = 0; k < 3; ++k) {
    int at = int(f) * 48 + 16 * k;
    vec3 a = vec3(CFLOAT(3, at), CFLOAT(3, at + 4), CFLOAT(3, at + 8));
    u[k] = CFLOAT(3, at + 12) - dot(a, p);
    m[k] = dot(n, a);
  }
  float d2 = dot(u, u), mm = dot(m, m);
  if (!(d2 > 0.0) || !(mm > 0.0)) return 0.0;
  return sat(sat((256.0 - d2) / 156.0) / d2 * dot(u, m) / sqrt(d2 * mm));
}
void main() {
  uint t = gl_LocalInvocationIndex;
  ivec2 screen = ivec2(int(cbUint(1, 48)), int(cbUint(1, 52)));
  if (t == 0u) {
    s_run = (cbHas(0, 256) || pcbHas(0, 256)) && cbHas(1, 96) && screen.x > 0 && screen.y > 0;
    s_count = 0u;
  }
  barrier();
  if (!s_run) return;
  vec4 tos = cbVec4(1, 64);
  vec2 tanHalf = cbVec4(1, 80).xy;
  float sx = frameRow(64).x < 0.0 ? -1.0 : 1.0, sy = frameRow(80).y < 0.0 ? -1.0 : 1.0;
  // 1. Each thread's pixel (the edge ones clamped): world position, normal.
  ivec2 at = min(ivec2(gl_WorkGroupID.xy) * 16 + ivec2(gl_LocalInvocationID.xy), screen - 1);
  vec4 e = CLOAD(1, at);
  float depth = e.w;
  s_surface[t] = depth > 0.0 && depth < 1.0e29;
  vec3 v = vec3(0.0);
  if (s_surface[t]) {
    float ndcX = (float(at.x) + 0.5 + tos.z) * tos.x - 1.0;
    float ndcY = 1.0 - (float(at.y) + 0.5 + tos.w) * tos.y;
    v = vec3(sx * ndcX * tanHalf.x * depth, sy * ndcY * tanHalf.y * depth, depth);
    s_pos[t] = (v.x * frameRow(192) + v.y * frameRow(208) + v.z * frameRow(224) + frameRow(240)).xyz;
    s_nrm[t] = decodeNormal(e.x, e.y);
  }
  barrier();
  // 2. The box of the tile's view positions and the fields reaching it.
  if (t == 0u) {
    vec3 lo = vec3(1e30), hi = vec3(-1e30);
    bool any = false;
    for (uint i = 0u; i < 256u; ++i) {
      if (!s_surface[i]) continue;
      ivec2 p = min(ivec2(gl_WorkGroupID.xy) * 16 + ivec2(int(i % 16u), int(i / 16u)), screen - 1);
      float d = CLOAD(1, p).w;
      float nx = (float(p.x) + 0.5 + tos.z) * tos.x - 1.0, ny = 1.0 - (float(p.y) + 0.5 + tos.w) * tos.y;
      vec3 q = vec3(sx * nx * tanHalf.x * d, sy * ny * tanHalf.y * d, d);
      lo = min(lo, q);
      hi = max(hi, q);
      any = true;
    }
    uint fields = cbUint(1, 32);
    fields = min(fields, uint(CBYTES(2) / 16));
    fields = min(fields, uint(CBYTES(3) / 48));
    uint count = 0u;
    for (uint f = 0u; any && f < fields && count < 1024u; ++f) {
      int c = int(f) * 16;
      vec4 cull = vec4(CFLOAT(2, c), CFLOAT(2, c + 4), CFLOAT(2, c + 8), CFLOAT(2, c + 12));
      vec3 vc = (cull.x * frameRow(0) + cull.y * frameRow(16) + cull.z * frameRow(32) + frameRow(48)).xyz;
      vec3 out3 = max(lo - vc, vec3(0.0)) + max(vc - hi, vec3(0.0));
      if (dot(out3, out3) <= cull.w) s_listed[count++] = f;
    }
    s_count = count;
  }
  barrier();
  // 3. The pixel's visibility under the listed fields, to the eighth power.
  ivec2 p = ivec2(gl_WorkGroupID.xy) * 16 + ivec2(gl_LocalInvocationID.xy);
  if (p.x >= screen.x || p.y >= screen.y) return;
  float visibility = 1.0;
  if (s_surface[t])
    for (uint i = 0u; i < s_count; ++i) visibility *= 1.0 - fieldOcclusion(s_listed[i], s_pos[t], s_nrm[t]);
  float v2 = visibility * visibility, v4 = v2 * v2;
  CSTORE(p, vec4(v4 * v4, 0.0, 0.0, 0.0));
}
)";

// The composite in GLSL for a device on the graphics card (gpu_glsl.h).
const char kObscuranceCompositeText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  o0 = vec4(clamp(2.0 * LOAD(0, ivec2(gl_FragCoord.xy)).r, 0.0, 1.0));
  return true;
}
)";

}  // namespace

void Obscurance_RegisterPrograms() {
  // Each shader number gets a GLSL text and a C++ function. A change to the arithmetic, slots or
  // offsets of one has to be made in the other too, or the result would depend on the device.
  gpu::Glsl_SetProgram(gpu::kStageCompute, kAtmosphereProgramBase + kShaderObscuranceCs, kObscuranceTileText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kAtmosphereProgramBase + kShaderObscuranceCompositePs,
                       kObscuranceCompositeText);
  gpu::Raster_SetComputeProgram(kAtmosphereProgramBase + kShaderObscuranceCs, ObscuranceCs);
  gpu::Raster_SetPixelProgram(kAtmosphereProgramBase + kShaderObscuranceCompositePs, ObscuranceCompositePs);
}

// Gives out the live flag itself, so a write takes effect the next time Obscurance_Enabled is
// asked.
bool* Obscurance_EnableSwitch() { return &g_obs.enabled; }
bool Obscurance_Enabled() { return GraphicsOptions_Get()->computeShaders && g_obs.enabled; }

void Obscurance_CreateTargets() {
  const RenderDevice* rd = RenderDevice_Get();
  if (!rd->ready) return;
  // Obscurance_Init calls this while it already holds the render mutex, so the lock must allow
  // nesting. As the resize callback it runs on its own and needs the lock itself.
  RenderMutex_Lock();
  GpuObject_Drop(g_obs.texture);
  GpuObject_Drop(g_obs.constants);
  // A size of zero or less becomes 1, so the texture has at least one texel.
  const uint32_t w = rd->renderWidth > 0 ? uint32_t(rd->renderWidth) : 1u;
  const uint32_t h = rd->renderHeight > 0 ? uint32_t(rd->renderHeight) : 1u;
  g_obs.texture = GpuTexture_Create2D(kGpuFormatR32Float, kGpuBindShaderResource | kGpuBindUnorderedAccess, w, h,
                                      kGpuUsageDefault, kGpuCpuNone, nullptr);
  g_obs.constants = GpuConstantBuffer_Create(kObscuranceConstantsBytes);
  RenderMutex_Unlock();
}

void Obscurance_Init() {
  {
    // Registered before the device check, so the console variable exists even when there is no
    // device to render with.
    ConsoleScope scope(kConsoleDefaultContextMask);
    Console_RegisterVariable(u"Render.Obscurance.Enable", kConsoleVarBool, ConsoleVarDesc_Bool(&g_obs.enabled), 0,
                             false);
  }
  if (!RenderDevice_Get()->ready) return;
  RenderMutex_Lock();
  Obscurance_CreateTargets();
  Render_RegisterResizeCallback(&Obscurance_CreateTargets);
  g_obs.compute = AtmosphereShader_Create(kShaderObscuranceCs);
  g_obs.composite = AtmosphereShader_Create(kShaderObscuranceCompositePs);
  AtmosphereStates_CreateFullscreen(&g_obs.rasterizer, &g_obs.depthState);
  g_obs.cull = GpuStructuredBuffer_CreateFloat4();
  g_obs.fields = GpuStructuredBuffer_CreateStructured();
  RenderMutex_Unlock();
}

void Obscurance_Release() {
  RenderMutex_Lock();
  GpuObject_Drop(g_obs.texture);
  GpuObject_Drop(g_obs.constants);
  GpuObject_Drop(g_obs.compute);
  GpuObject_Drop(g_obs.composite);
  GpuObject_Drop(g_obs.rasterizer);
  GpuObject_Drop(g_obs.depthState);
  GpuObject_Drop(g_obs.cull);
  GpuObject_Drop(g_obs.fields);
  RenderMutex_Unlock();
}

void Obscurance_Render() {
  const RenderDevice* rd = RenderDevice_Get();
  // Any of these leaves the colour target untouched. The texture is tested because it is null
  // before creation and its size drives everything below.
  if (!rd->ready || !rd->context || !Obscurance_Enabled() || !g_obs.texture) return;
  gpu::Context* c = rd->context;
  // Capped to the capacity since `count` bounds the reads from the list and the writes into both
  // buffers. With 0 fields the pass still runs and writes texels of 1.
  const uint32_t count = Occluders_Get()->count < kOccluderCapacity ? Occluders_Get()->count : kOccluderCapacity;

  // 1. The compute program and its constants.
  c->SetShader(gpu::kStageCompute, g_obs.compute ? g_obs.compute->shader : nullptr);
  Mat44 projection;
  Camera_GetProjectionMatrix(&projection);
  const Camera* cam = Camera_Current();
  // Without a camera the viewport is the whole screen, with tangents of 1.
  const float scale[2] = {cam ? cam->viewportScaleX : 1.0f, cam ? cam->viewportScaleY : 1.0f};
  const float offset[2] = {cam ? cam->viewportOffsetX : 0.0f, cam ? cam->viewportOffsetY : 0.0f};
  const float tangents[2] = {cam ? cam->tanHalfFovX : 1.0f, cam ? cam->tanHalfFovY : 1.0f};
  // Taken from the texture, not the device, so the constants, the group count and the written
  // pixels agree on one size.
  const uint32_t w = g_obs.texture->width, h = g_obs.texture->height;
  const ObscuranceConstants k = Obscurance_BuildConstants(projection, w, h, scale, offset, tangents, count);
  GpuConstantBuffer_Update(g_obs.constants, kObscuranceConstantsBytes, &k);
  Render_BindConstantBuffer(kGpuStageCompute, 1, g_obs.constants);

  // 2. Both field buffers, each with one discarding map.
  const bool mapped =
      WriteBuffer(c, g_obs.cull, count, 16, [](const OccluderShape& f, float* out) { Obscurance_CullEntry(f, out); }) &&
      WriteBuffer(c, g_obs.fields, count, 48, [](const OccluderShape& f, float* out) { Obscurance_FieldRows(f, out); });
  // If the first map fails the second is not tried. Returning here also skips the composite, which
  // would otherwise multiply in an older texture.
  if (!mapped) {
    c->SetShader(gpu::kStageCompute, nullptr);
    return;
  }

  // 3. One thread per pixel in 16 x 16 groups.
  Render_BindShaderResource(kGpuStageCompute, 1, RenderTargets_Get()->normal);
  // The slots are the ones the tile programs read: normals at 1, cull entries at 2, field rows at
  // 3.
  BindView(c, 2, g_obs.cull->shaderView);
  BindView(c, 3, g_obs.fields->shaderView);
  gpu::View* uav = g_obs.texture->unorderedView;
  c->SetUnorderedViews(0, 1, &uav);
  // Rounded up so that partial tiles at the right and bottom are covered: 1000 pixels give 1015 /
  // 16 = 63 groups.
  c->Dispatch((w + kObscuranceTile - 1) / kObscuranceTile, (h + kObscuranceTile - 1) / kObscuranceTile, 1);
  // The texture must leave its unordered slot before step 4 binds it as a pixel-shader resource,
  // as it cannot be bound for writing and reading at once.
  for (uint32_t slot = 1; slot <= 3; ++slot) BindView(c, slot, nullptr);
  c->SetUnorderedViews(0, 1, nullptr);
  c->SetShader(gpu::kStageCompute, nullptr);

  // 4. The composite multiplies the doubled visibility into the colour.
  Render_BeginFullscreenPass(true);
  c->SetRasterizerState(g_obs.rasterizer ? g_obs.rasterizer->state : nullptr);
  c->SetDepthStencilState(g_obs.depthState ? g_obs.depthState->state : nullptr, 0);
  if (RenderFrame_Get()->blendIndex != 3) Render_SetBlendState(3);
  Render_BindShaderResource(kGpuStagePixel, 0, g_obs.texture);
  c->SetShader(gpu::kStagePixel, g_obs.composite ? g_obs.composite->shader : nullptr);
  // Three vertices form a single triangle that covers the whole target.
  c->Draw(3, 0);
  Render_SetBlendState(kBlendKeep);
}
