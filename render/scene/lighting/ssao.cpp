/*
 * Draws a screen-space obscurance term into the bound colour target, worked out from the world
 * normals and view depths held together in the normal buffer. Ssao_Render packs the view, screen
 * size and settings into one constant block and draws three vertices; the pixel program then
 * decodes the normal, probes twelve depths around the pixel and writes a grey level. That
 * calculation exists as scalar code, as four-pixel lanes and as GLSL text, so a change to one must
 * be made in all three. Ssao_Init creates the GPU objects the draw uses, and the caller has to ask
 * Ssao_Wanted, because Ssao_Render does not.
 */
#include "render/scene/lighting/ssao.h"

#include <cmath>
#include <cstring>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/math/mat44.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_lanes.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/scene/atmosphere/atmosphere_shaders.h"

namespace {

// The settings exist from program start and are left alone by Ssao_Release, so a chosen mode
// outlives the GPU objects. The pointers are filled by Ssao_Init under the render mutex.
struct SsaoModule {
  SsaoVars vars;
  GpuShader* shader = nullptr;
  GpuConstantBuffer* constants = nullptr;  // "SSAOConstants"
  GpuRasterizerState* rasterizer = nullptr;
  GpuDepthStencilState* depthState = nullptr;
};
SsaoModule g_ssao;

// Tap offsets inside the unit circle, multiplied by Ssao_Radius to give pixels. The GLSL text
// holds its own copy of the table, and the divisor 12 is written out in each version of the sum,
// so a different tap count means editing those places too.
constexpr float kSsaoDisk[12][2] = {
    {-0.326212f, -0.405805f}, {-0.840144f, -0.07358f}, {-0.695914f, 0.457137f}, {-0.203345f, 0.620716f},
    {0.96234f, -0.194983f},   {0.473434f, -0.480026f}, {0.519456f, 0.767022f},  {0.185461f, -0.893124f},
    {0.507431f, 0.064425f},   {0.89642f, 0.412458f},   {-0.32194f, -0.932615f}, {-0.791559f, -0.597705f},
};
constexpr float kFloatMax = 3.4028235e38f;

// Drawing needs the context as well as the ready flag; Ssao_Init tests the flag alone because it
// records no draw.
bool DeviceReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }

// A view-space position from a pixel position and its depth.
void ViewPosition(const SsaoConstants& k, float qx, float qy, float depth, float out[3]) {
  // Undoes the perspective: the pixel goes to -1..1, then is scaled by the half-angle tangent and
  // the depth. With a width of 1920, a tangent of 1 and a depth of 20, qx = 1440 gives (1.5 - 1) *
  // 1 * 20 = 10. The second component grows with the row number, without a flip, and the view
  // matrix applied to the normals has to agree with that.
  out[0] = (qx * k.twoOverScreen[0] - 1.0f) * k.tanHalfFov[0] * depth;
  out[1] = (qy * k.twoOverScreen[1] - 1.0f) * k.tanHalfFov[1] * depth;
  out[2] = depth;
}

void RegisterConsoleNames() {
  // The console receives the addresses of these fields, so they must stay valid as long as the
  // names are registered; the module record is static for that reason.
  SsaoVars& v = g_ssao.vars;
  ConsoleScope scope(kConsoleDefaultContextMask);
  Console_RegisterNewCommand(u"Render.SSAO.Mode",
                             ConsoleCommand_InitBoolArg(new ConsoleCommand, u"Render.SSAO.Mode", &Ssao_ModeCommand));
  Console_RegisterVariable(u"Render.SSAO.SSAODistanceFade", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.distanceFade, 0.0f, kFloatMax), 0, false);
  Console_RegisterVariable(u"Render.SSAO.SSAOContrast", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.contrast, -kFloatMax, kFloatMax), 0, false);
  Console_RegisterVariable(u"Render.SSAO.SSAODistanceBiasMul", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.distanceBiasMul, 0.0f, kFloatMax), 0, false);
  Console_RegisterVariable(u"Render.SSAO.SSAODistanceBiasAdd", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&v.distanceBiasAdd, 0.0f, kFloatMax), 0, false);
}

}  // namespace

// Hands out the live settings, not a copy: a change to the mode or the two biases shows in the
// next Ssao_Render, which rebuilds the constants on each call.
SsaoVars* Ssao_Vars() { return &g_ssao.vars; }

// An unknown mode gives an empty string and not null, so the result can go straight to a %s
// format.
const char* Ssao_ModeName(int32_t mode) {
  switch (mode) {
    case kSsaoOff:
      return "OFF";
    case kSsaoOn:
      return "SSAO_ON";
    case kSsaoOpaque:
      return "SSAO_OPAQUE";
    default:
      return "";
  }
}

// The argument picks a direction and is not an on/off switch: true steps to the next mode, false
// to the previous one, wrapping at both ends. From kSsaoOpaque, true leads to kSsaoOff; from
// kSsaoOff, false leads to kSsaoOpaque. Without an argument the mode is printed and left
// unchanged.
bool Ssao_ModeCommand(bool value, bool noArgument, bool helpRequested) {
  int32_t& mode = g_ssao.vars.mode;
  if (noArgument || helpRequested) {
    Console_PrintfNarrow("%s", Ssao_ModeName(mode));
    return true;
  }
  mode += value ? 1 : -1;
  if (mode < kSsaoOff) mode = kSsaoOpaque;
  if (mode > kSsaoOpaque) mode = kSsaoOff;
  return true;
}

SsaoConstants Ssao_BuildConstants(const Mat44& view, float width, float height, float tanHalfFovY, float aspect,
                                  const SsaoVars& vars) {
  SsaoConstants k{};
  // Copied in the matrix's own element order; the pixel programs rely on it when they combine the
  // first three rows, weighted by the normal.
  std::memcpy(k.view, view.m, sizeof k.view);
  k.rtSize[0] = width;
  k.rtSize[1] = height;
  // A zero extent yields 0 here, which keeps infinities out of every position computed later.
  k.twoOverScreen[0] = width > 0.0f ? 2.0f / width : 0.0f;
  k.twoOverScreen[1] = height > 0.0f ? 2.0f / height : 0.0f;
  // The horizontal tangent follows from the vertical one: 0.5 at an aspect of 1.6 gives 0.8.
  k.tanHalfFov[0] = tanHalfFovY * aspect;
  k.tanHalfFov[1] = tanHalfFovY;
  // The pass keeps its fixed contrast and fade; the two console variables
  // of those names are registered and keep their values only.
  k.brightnessContrast = kSsaoBrightnessContrast;
  k.distanceFade = kSsaoDistanceFade;
  k.distanceBiasMul = vars.distanceBiasMul;
  k.distanceBiasAdd = vars.distanceBiasAdd;
  return k;
}

void Ssao_DecodeNormal(float e0, float e1, float out[3]) {
  const float l = e0 * e0 + e1 * e1;
  // The squared length of the pair carries z, its direction carries x and y. For (0.5, 0.5), l is
  // 0.5, so z = 0 and s = 1, giving about (0.707, 0.707, 0). The pair (0, 0) has no direction and
  // decodes to (0, 0, -1).
  out[2] = 2.0f * l - 1.0f;
  const float len = std::sqrt(l);
  // Where l exceeds 1, z passes 1 and the difference turns negative; the clamp keeps the root from
  // returning NaN.
  const float s = std::sqrt(std::fmax(1.0f - out[2] * out[2], 0.0f));
  out[0] = len > 0.0f ? e0 / len * s : 0.0f;
  out[1] = len > 0.0f ? e1 / len * s : 0.0f;
}

// The probe radius in pixels shrinks with distance: 12 at depth 10 or nearer, 2 at depth 110, and
// close to 1 far away. The floor of 10 also covers zero and negative depths, which the bias can
// produce.
float Ssao_Radius(float depth) { return 1.0f + 11.0f * 10.0f / std::fmax(depth, 10.0f); }

namespace {
struct SsaoArray {
  const float* depths;
  int32_t w, h;
};
float SsaoArrayDepth(int32_t px, int32_t py, void* context) {
  const SsaoArray* a = static_cast<const SsaoArray*>(context);
  // A load outside the texture reads 0.
  return px >= 0 && py >= 0 && px < a->w && py < a->h ? a->depths[py * a->w + px] : 0.0f;
}
}  // namespace

// Runs the calculation on a plain row-by-row array of w * h depths. The normal should have unit
// length, since only the tap vector is normalised and a longer normal would darken the result.
float Ssao_PixelAo(const SsaoConstants& k, const float* depths, int32_t w, int32_t h, int32_t x, int32_t y,
                   const float worldNormal[3]) {
  SsaoArray a{depths, w, h};
  return Ssao_PixelAoFrom(k, &SsaoArrayDepth, &a, x, y, worldNormal);
}

namespace {
// The pixel's obscurance with the depths read by `depthAt` (inlined for the
// row program's direct reads).
template <class DepthAt>
float SsaoPixelAoWith(const SsaoConstants& k, const DepthAt& depthAt, int32_t x, int32_t y,
                      const float worldNormal[3]) {
  // The world normal into view space, as positions go (row vectors).
  float n[3];
  for (int j = 0; j < 3; ++j)
    n[j] = worldNormal[0] * k.view[0 * 4 + j] + worldNormal[1] * k.view[1 * 4 + j] + worldNormal[2] * k.view[2 * 4 + j];
  // Only the centre depth takes the bias; the taps keep their raw depths. The bias therefore
  // shifts the pixel's point relative to its surroundings before they are compared.
  const float z = depthAt(x, y) * k.distanceBiasMul - k.distanceBiasAdd;
  const float r = Ssao_Radius(z);
  float p[3];
  ViewPosition(k, float(x), float(y), z, p);
  float sum = 0.0f;
  for (const float* o : kSsaoDisk) {
    // The cast truncates toward zero, and the lane and GLSL versions do the same. At x = 0 an
    // offset of -0.4 stays in column 0, while at x = 10 it lands in column 9.
    const int32_t tx = int32_t(float(x) + r * o[0]);
    const int32_t ty = int32_t(float(y) + r * o[1]);
    float t[3];
    ViewPosition(k, float(tx), float(ty), depthAt(tx, ty), t);
    const float v[3] = {t[0] - p[0], t[1] - p[1], t[2] - p[2]};
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Happens when a tap falls on the pixel itself and the bias leaves the depth as it was, as
    // with offset (0.507, 0.064) at a radius near 1. The skipped tap still counts in the divisor
    // of 12.
    if (!(len > 0.0f)) continue;  // the shader's saturate of 0/0 gives 0
    // Taps behind the surface plane have a negative cosine and add nothing. A tap at cosine 0.5
    // and a quarter of the fade distance adds 0.5 * 0.75 = 0.375. A tap outside the buffer has
    // depth 0 and so sits at the view origin, which makes its length the pixel's own distance from
    // the camera.
    sum +=
        Shader_Saturate((n[0] * v[0] + n[1] * v[1] + n[2] * v[2]) / len) * Shader_Saturate(1.0f - len / k.distanceFade);
  }
  // With a contrast of 1, a sum of 3 leaves 1 - 3 / 12 = 0.75; no occluders leave 1.
  return Shader_Saturate(1.0f - sum * k.brightnessContrast / 12.0f);
}
}  // namespace

float Ssao_PixelAoFrom(const SsaoConstants& k, SsaoDepthFn depthFn, void* context, int32_t x, int32_t y,
                       const float worldNormal[3]) {
  return SsaoPixelAoWith(k, [&](int32_t px, int32_t py) { return depthFn(px, py, context); }, x, y, worldNormal);
}

namespace {
// The normal buffer (pixel slot 1) read as the shader reads it: its view
// depth in the fourth channel, 0 outside the texture.
struct SsaoNormals {
  // Handed to env.Texels together with the view it returns, so keep both in one object that lives
  // through the reads.
  gpu::RasterTexelsScratch scratch;
  gpu::RasterTexels texels;
};
float SsaoNormalDepth(int32_t x, int32_t y, void* context) {
  const SsaoNormals* n = static_cast<const SsaoNormals*>(context);
  if (x < 0 || y < 0 || uint32_t(x) >= n->texels.width || uint32_t(y) >= n->texels.height) return 0.0f;
  float t[4];
  n->texels.Load(x, y, t);
  return t[3];
}
// "SSAOConstants" at pixel slot 1; the AO in red, green and blue, alpha 1.
bool SsaoPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 1, kSsaoConstantsWritten);
  // Without a usable constant block the pixel is refused; SsaoRow answers the same case by
  // clearing keep, and the GLSL by its own false return.
  if (!raw) return false;
  SsaoConstants k{};
  std::memcpy(&k, raw, kSsaoConstantsWritten);
  SsaoNormals normals;
  normals.texels = env.Texels(1, &normals.scratch);
  const int32_t x = int32_t(in.x), y = int32_t(in.y);
  float e[4];
  normals.texels.Load(x, y, e);
  float n[3];
  Ssao_DecodeNormal(e[0], e[1], n);
  const float ao = Ssao_PixelAoFrom(k, &SsaoNormalDepth, &normals, x, y, n);
  out[0] = out[1] = out[2] = ao;
  out[3] = 1.0f;
  return true;
}

// The obscurance of four pixels (x[i], y[i]) of a row in the vector lanes,
// each lane as SsaoPixelAoWith computes it; lanes past n repeat the last.
gpu::RasterLane SsaoLanes(const SsaoConstants& k, const gpu::RasterTexels& texels, const int32_t* xs,
                          const int32_t* ys, uint32_t n) {
  using gpu::RasterLane;
  using gpu::RasterLaneMask;
  int32_t px[4], py[4];
  float nv[3][4];
  // The pixels' own view depths: the fourth channel of the texel just
  // read, as LoadChannelInside reads it (0 outside the buffer).
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    // n must be at least 1, or n - 1 wraps. With n = 2, lanes 2 and 3 repeat pixel 1, so they read
    // valid coordinates and their results are dropped when the row is stored.
    const uint32_t j = i < n ? i : n - 1;
    px[i] = xs[j], py[i] = ys[j];
    float e[4];
    texels.Load(px[i], py[i], e);
    // Casting a negative coordinate to unsigned makes it huge, so one comparison per axis covers
    // both edges.
    d[i] = uint32_t(px[i]) < texels.width && uint32_t(py[i]) < texels.height ? e[3] : 0.0f;
    float wn[3];
    Ssao_DecodeNormal(e[0], e[1], wn);
    // The world normal into view space, as positions go (row vectors).
    for (int c = 0; c < 3; ++c)
      nv[c][i] = wn[0] * k.view[0 * 4 + c] + wn[1] * k.view[1 * 4 + c] + wn[2] * k.view[2 * 4 + c];
  }
  const RasterLane nx = gpu::Lane_Load(nv[0]), ny = gpu::Lane_Load(nv[1]), nz = gpu::Lane_Load(nv[2]);
  RasterLaneMask ix, iy;
  std::memcpy(&ix, px, sizeof ix);
  std::memcpy(&iy, py, sizeof iy);
  const RasterLane fx = __builtin_convertvector(ix, RasterLane), fy = __builtin_convertvector(iy, RasterLane);
  const RasterLane z = gpu::Lane_Load(d) * k.distanceBiasMul - k.distanceBiasAdd;
  // Ssao_Radius: fmax(z, 10) takes 10 for a NaN.
  const RasterLane r = 1.0f + 11.0f * 10.0f / gpu::Lane_Select(z > 10.0f, z, gpu::Lane_Splat(10.0f));
  const RasterLane p0 = (fx * k.twoOverScreen[0] - 1.0f) * k.tanHalfFov[0] * z;
  const RasterLane p1 = (fy * k.twoOverScreen[1] - 1.0f) * k.tanHalfFov[1] * z;
  const RasterLane zero = gpu::Lane_Splat(0.0f), one = gpu::Lane_Splat(1.0f);
  // A NaN fails the first comparison and becomes 0.
  auto saturate = [&](RasterLane v) { return gpu::Lane_Select(v > 0.0f, gpu::Lane_Select(v < 1.0f, v, one), zero); };
  // Every tap's texel of the four pixels, then their depths read in one
  // pass over the buffer.
  constexpr uint32_t kTaps = sizeof kSsaoDisk / sizeof kSsaoDisk[0];
  RasterLaneMask taps[kTaps][2];
  // Tap t of lane i sits at index 4 * t + i, so tap 5 of lane 2 is entry 22; the depths come back
  // in the same order.
  int32_t txs[kTaps * 4], tys[kTaps * 4];
  for (uint32_t t = 0; t < kTaps; ++t) {
    taps[t][0] = __builtin_convertvector(fx + r * kSsaoDisk[t][0], RasterLaneMask);
    taps[t][1] = __builtin_convertvector(fy + r * kSsaoDisk[t][1], RasterLaneMask);
    std::memcpy(txs + 4 * t, &taps[t][0], sizeof taps[t][0]);
    std::memcpy(tys + 4 * t, &taps[t][1], sizeof taps[t][1]);
  }
  float depths[kTaps * 4];
  texels.LoadChannelInside(txs, tys, kTaps * 4, 3, depths);
  RasterLane sum = zero;
  for (uint32_t t = 0; t < kTaps; ++t) {
    const RasterLaneMask tx = taps[t][0], ty = taps[t][1];
    const RasterLane td = gpu::Lane_Load(depths + 4 * t);
    const RasterLane v0 = (__builtin_convertvector(tx, RasterLane) * k.twoOverScreen[0] - 1.0f) * k.tanHalfFov[0] * td - p0;
    const RasterLane v1 = (__builtin_convertvector(ty, RasterLane) * k.twoOverScreen[1] - 1.0f) * k.tanHalfFov[1] * td - p1;
    const RasterLane v2 = td - z;
    const RasterLane len = gpu::Lane_Sqrt(v0 * v0 + v1 * v1 + v2 * v2);
    // The shader's saturate of 0/0 gives 0: such a tap adds nothing.
    const RasterLane term = saturate((nx * v0 + ny * v1 + nz * v2) / len) * saturate(1.0f - len / k.distanceFade);
    // Lanes cannot skip a tap singly, so the mask replaces the scalar version's continue.
    sum += gpu::Lane_Select(len > 0.0f, term, zero);
  }
  return saturate(1.0f - sum * k.brightnessContrast / 12.0f);
}

// The same over a row: the constants and the normal buffer's mip read
// once, then four pixels at a time in the vector lanes.
void SsaoRow(const gpu::RasterEnv& env, const gpu::RasterPixel* in, uint32_t count, float* out, bool* keep) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, 1, kSsaoConstantsWritten);
  if (!raw) {
    for (uint32_t i = 0; i < count; ++i) keep[i] = false;
    return;
  }
  SsaoConstants k{};
  std::memcpy(&k, raw, kSsaoConstantsWritten);
  SsaoNormals normals;
  normals.texels = env.Texels(1, &normals.scratch);
  const uint32_t stride = 4 * gpu::kRasterTargets;
  for (uint32_t i = 0; i < count; i += gpu::kRasterLanes) {
    // A row of 10 pixels with four lanes runs as 4, 4 and 2. The local arrays hold four entries,
    // so kRasterLanes must not exceed that.
    const uint32_t n = count - i < gpu::kRasterLanes ? count - i : gpu::kRasterLanes;
    int32_t xs[4], ys[4];
    for (uint32_t j = 0; j < n; ++j) xs[j] = int32_t(in[i + j].x), ys[j] = int32_t(in[i + j].y);
    const gpu::RasterLane ao = SsaoLanes(k, normals.texels, xs, ys, n);
    // Pixels are stride floats apart because each has room for all raster targets, though only the
    // first is written. On this path keep is not touched and its incoming values stand.
    gpu::Lane_StorePixels(out + i * stride, stride, ao, ao, ao, gpu::Lane_Splat(1.0f), n);
  }
}

// The same program in GLSL for a device on the graphics card (gpu_glsl.h).
const char kSsaoPsText[] = R"(
const vec2 kDisk[12] = vec2[12](vec2(-0.326212, -0.405805), vec2(-0.840144, -0.07358), vec2(-0.695914, 0.457137),
                                vec2(-0.203345, 0.620716), vec2(0.96234, -0.194983), vec2(0.473434, -0.480026),
                                vec2(0.519456, 0.767022), vec2(0.185461, -0.893124), vec2(0.507431, 0.064425),
                                vec2(0.89642, 0.412458), vec2(-0.32194, -0.932615), vec2(-0.791559, -0.597705));
// The normal buffer's view depth in its fourth channel, 0 outside it.
float depthAt(ivec2 p) {
  ivec2 size = VIEWSIZE(1);
  if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return 0.0;
  return LOAD(1, p).a;
}
vec3 viewPosition(vec2 q, float depth) {
  vec2 two = cbVec4(1, 64).zw, fov = cbVec4(1, 80).xy;
  return vec3((q * two - 1.0) * fov * depth, depth);
}
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(1, 104)) return false;
  ivec2 xy = ivec2(gl_FragCoord.xy);
  vec4 e = LOAD(1, xy);
  float l = e.x * e.x + e.y * e.y;
  vec3 wn;
  wn.z = 2.0 * l - 1.0;
  float len = sqrt(l);
  float s = sqrt(max(1.0 - wn.z * wn.z, 0.0));
  wn.x = len > 0.0 ? e.x / len * s : 0.0;
  wn.y = len > 0.0 ? e.y / len * s : 0.0;
  mat4 view = cbMatrix(1, 0);
  vec3 n = (view[0] * wn.x + view[1] * wn.y + view[2] * wn.z).xyz;
  vec4 k = cbVec4(1, 88);  // contrast, fade, bias multiplier, bias added
  float z = depthAt(xy) * k.z - k.w;
  float r = 1.0 + 11.0 * 10.0 / max(z, 10.0);
  vec3 p = viewPosition(vec2(xy), z);
  float sum = 0.0;
  for (int i = 0; i < 12; ++i) {
    ivec2 t = ivec2(vec2(xy) + r * kDisk[i]);
    vec3 v = viewPosition(vec2(t), depthAt(t)) - p;
    float d = sqrt(dot(v, v));
    if (!(d > 0.0)) continue;
    sum += clamp01(dot(n, v) / d) * clamp01(1.0 - d / k.y);
  }
  float ao = clamp01(1.0 - sum * k.x / 12.0);
  o0 = vec4(ao, ao, ao, 1.0);
  return true;
}
)";
}  // namespace

// Registers the per-pixel, row and GLSL forms under one program number. The position flag goes
// with SsaoRow because it takes its texel coordinates from the x and y of each input pixel.
void SsaoProgram_Register() {
  gpu::Raster_SetPixelProgram(kAtmosphereProgramBase + kShaderSsaoPs, SsaoPs);
  gpu::Raster_SetRowProgram(kAtmosphereProgramBase + kShaderSsaoPs, SsaoRow, gpu::kRasterRowReadsPosition);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kAtmosphereProgramBase + kShaderSsaoPs, kSsaoPsText);
}

// Without a ready device this creates nothing and registers no console names.
void Ssao_Init() {
  RenderMutex_Lock();
  if (RenderDevice_Get()->ready) {
    RegisterConsoleNames();
    g_ssao.shader = AtmosphereShader_Create(kShaderSsaoPs);
    g_ssao.constants = GpuConstantBuffer_Create(kSsaoConstantsBytes);
    AtmosphereStates_CreateFullscreen(&g_ssao.rasterizer, &g_ssao.depthState);
  }
  RenderMutex_Unlock();
}

void Ssao_Release() {
  RenderMutex_Lock();
  GpuObject_Drop(g_ssao.shader);
  GpuObject_Drop(g_ssao.constants);
  GpuObject_Drop(g_ssao.rasterizer);
  GpuObject_Drop(g_ssao.depthState);
  RenderMutex_Unlock();
}

// Both the console mode and the player's graphics option must allow the pass.
bool Ssao_Wanted() { return g_ssao.vars.mode != kSsaoOff && GraphicsOptions_Get()->ambientOcclusion; }

void Ssao_Render() {
  if (!DeviceReady()) return;
  gpu::Context* c = RenderDevice_Get()->context;
  RenderBindings* bound = RenderBindings_Get();
  // Kept in locals because the pass changes the bound targets and has to put these two back at the
  // end.
  GpuRenderTarget* colour = bound->targets[0];
  GpuDepthTarget* depth = bound->depth;
  Render_SetRenderTarget(colour, depth);
  Render_BeginFullscreenPass(true);
  c->SetRasterizerState(g_ssao.rasterizer ? g_ssao.rasterizer->state : nullptr);
  c->SetDepthStencilState(g_ssao.depthState ? g_ssao.depthState->state : nullptr, 0);

  const RenderDevice* rd = RenderDevice_Get();
  Mat44 view;
  Camera_Matrix4View(&view);
  const Camera* cam = Camera_Current();
  // Without a camera, both tangents become 1, a 90-degree view each way. The render size has to
  // match the pixel grid of the normal buffer, or the rebuilt positions drift from the texels
  // read.
  const SsaoConstants k = Ssao_BuildConstants(view, float(rd->renderWidth), float(rd->renderHeight),
                                              cam ? cam->tanHalfFovY : 1.0f, cam ? cam->aspect : 1.0f, g_ssao.vars);
  GpuConstantBuffer_Update(g_ssao.constants, kSsaoConstantsWritten, &k);
  Render_BindConstantBuffer(kGpuStageCompute, 1, g_ssao.constants);
  Render_BindConstantBuffer(kGpuStagePixel, 1, g_ssao.constants);

  // The depth target is taken off before the depth texture is bound for reading below, since one
  // resource cannot serve as depth output and shader input in the same draw.
  Render_SetRenderTarget(colour, nullptr);
  const int32_t blend = g_ssao.vars.mode == kSsaoOpaque ? 0 : 3;
  if (RenderFrame_Get()->blendIndex != blend) Render_SetBlendState(blend);
  RenderTargets* t = RenderTargets_Get();
  Render_BindShaderResource(kGpuStagePixel, 1, t->normal);
  Render_BindShaderResource(kGpuStagePixel, 2, t->depth ? t->depth->texture : nullptr);
  c->SetShader(gpu::kStagePixel, g_ssao.shader ? g_ssao.shader->shader : nullptr);
  c->Draw(3, 0);

  // The inputs are unbound first so that those textures can become targets again. Rasterizer,
  // depth, blend and shader states stay as this pass left them, so the next draw must set its own.
  Render_BindShaderResource(kGpuStagePixel, 1, nullptr);
  Render_BindShaderResource(kGpuStagePixel, 2, nullptr);
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Render_SetRenderTarget(colour, depth);
}
