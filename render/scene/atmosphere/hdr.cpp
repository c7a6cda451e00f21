/*
 * Measures the lit scene's luminance on the GPU, adapts the exposure over time and tone-maps the
 * result into the final target. Hdr_Init makes the shaders, buffers and targets in g_hdr, and
 * Hdr_Render then chains its passes through them, each reading what the one before wrote. Two of
 * the targets are used twice, the second time only in a corner, so the order of the passes and of
 * the unbinding between them matters. Only the adapted pair carries a value from one frame to the
 * next. The plain arithmetic functions keep no state and are shared with the CPU versions of the
 * shaders.
 */
#include "render/scene/atmosphere/hdr.h"
#include "render/scene/atmosphere/hdr_programs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"

namespace {

// Program numbers of the pipeline's shaders (one byte of each blob).
enum : uint8_t {
  // The numbers run on from 208 without gaps. The four quarter programs must stay together in the
  // order none, bloom, glow, both, because Hdr_Init, Hdr_Render and HdrPrograms_Register all reach
  // them by adding 0 to 3 to the first.
  kHdrVs = 208,
  kHdrQuarterPs,
  kHdrQuarterBloomPs,
  kHdrQuarterGlowPs,
  kHdrQuarterBothPs,
  kHdrLogLuminancePs,
  kHdrReducePs,
  kHdrFinalAveragePs,
  kHdrAdaptPs,
  kHdrToneMapPs,
};

struct HdrModule {
  // t64 holds the 64x64 log luminance and later the 4x4 reduction; t16 holds the 16x16 reduction
  // and later the single measured value.
  HdrTarget main, t64, t16, adapted[2];
  // The entry of adapted that the coming frame writes; the other entry holds the last frame's
  // exposure.
  uint32_t index = 0;
  GpuShader* vs = nullptr;
  GpuShader* quarter[4] = {};  // none, bloom, glow, both
  GpuShader* logLuminance = nullptr;
  GpuShader* reduce = nullptr;
  GpuShader* finalAverage = nullptr;
  GpuShader* adapt = nullptr;
  GpuShader* toneMap = nullptr;
  GpuBuffer* vertices = nullptr;
  GpuInputLayout* layout = nullptr;
  GpuConstantBuffer* quarterParams = nullptr;
  GpuConstantBuffer* bloomParams = nullptr;
  GpuConstantBuffer* reduceParams = nullptr;
  GpuConstantBuffer* adaptParams = nullptr;
  GpuConstantBuffer* toneMapParams = nullptr;
  GpuDepthStencilState* depthState = nullptr;
  GpuRasterizerState* rasterizer = nullptr;
  bool (*realTime)() = nullptr;
};
HdrModule g_hdr;

// Clears the pointer as well, so the null tests elsewhere see the object as gone.
template <class T>
void Drop(T*& p) {
  GpuObject_Release(p);
  p = nullptr;
}
GpuConstantBuffer* MakeConstants(uint32_t bytes, const char* name) {
  GpuConstantBuffer* b = GpuConstantBuffer_Create(bytes);
  if (b && b->buffer) b->buffer->SetName(name);
  return b;
}

gpu::Context* Ctx() { return RenderDevice_Get()->context; }

void SetPixelShader(GpuShader* s) {
  if (gpu::Context* c = Ctx()) c->SetShader(gpu::kStagePixel, s ? s->shader : nullptr);
}

// The viewport may be smaller than the texture, which is how the later reductions draw into just a
// corner of t64 and t16. No depth buffer is attached.
void Target(const HdrTarget& t, float width, float height) {
  Render_SetRenderTarget(t.target, nullptr);
  Render_SetViewport(0.0f, 0.0f, width, height);
}

// The size may be less than the buffer's: the bloom constants send 24 of 32 bytes and the
// adaptation constants 12 of 16.
void Upload(GpuConstantBuffer* b, const void* bytes, uint32_t size, uint32_t stage, uint32_t slot) {
  GpuConstantBuffer_Update(b, size, bytes);
  Render_BindConstantBuffer(stage, slot, b);
}

void Draw() {
  if (gpu::Context* c = Ctx()) c->Draw(3, 0);
}

// If lo exceeds hi, the result is hi, because the upper bound is applied last.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
}  // namespace

// ---- building blocks -----------------------------------------------------------------

namespace {
// One blob per program number: a shader keeps a pointer to its code.
constexpr uint32_t kHdrBlobBytes = 16;
uint8_t g_blobs[256][kHdrBlobBytes];
}  // namespace

// The blob is the four-letter tag, the program number and zeros. Creating the same program twice
// writes the same bytes again, so a shader that already points at them sees no change. The 8-bit
// number cannot index past the 256 blobs.
GpuShader* HdrShader_Create(uint8_t program, bool vertex) {
  uint8_t* blob = g_blobs[program];
  const uint8_t head[5] = {'O', 'V', 'S', 'H', program};
  std::memcpy(blob, head, sizeof head);
  return vertex ? GpuShader_CreateVertex(blob, kHdrBlobBytes) : GpuShader_CreatePixel(blob, kHdrBlobBytes);
}

HdrTarget HdrTarget_Create(int32_t format, uint32_t width, uint32_t height, const char* name) {
  HdrTarget t;
  t.texture = GpuTexture_Create2D(format, kGpuBindShaderResource | kGpuBindRenderTarget, width, height,
                                  kGpuUsageDefault, kGpuCpuNone, nullptr);
  // On failure both pointers come back null; a texture without a render target is also possible,
  // so callers must test each.
  if (!t.texture) return t;
  t.texture->SetName(name);
  if (t.texture->resource) t.texture->resource->SetName(name);
  t.target = GpuRenderTarget_Create(t.texture, kGpuFormatNone);
  return t;
}

// The render target goes before the texture it was made from. Both pointers end up null, so the
// same HdrTarget can be filled again, as Hdr_CreateMainTarget does.
void HdrTarget_Release(HdrTarget* t) {
  Drop(t->target);
  Drop(t->texture);
}

// ---- the shaders' arithmetic ------------------------------------------------------------

float Hdr_Luminance(const float c[3]) { return c[0] * 0.27f + c[1] * 0.67f + c[2] * 0.06f; }

// The added 0.0001 keeps the logarithm finite: pure black gives about -9.21. The clamp limits the
// other end to about 3.46, so one extremely bright texel cannot dominate the mean.
float Hdr_LogLuminance(const float c[3]) {
  const float k[3] = {Clamp(c[0], 0.0f, kHdrMaxSceneValue), Clamp(c[1], 0.0f, kHdrMaxSceneValue),
                      Clamp(c[2], 0.0f, kHdrMaxSceneValue)};
  return std::log(Hdr_Luminance(k) + 0.0001f);
}

// An adapted value of 0.2, a measured one of 1.0 and a factor of 0.25 give 0.4 before the limits
// are applied.
float Hdr_Adapt(float adapted, float measured, float factor, float minimum, float maximum) {
  return Clamp(adapted + factor * (measured - adapted), minimum, maximum);
}

// The cap stops a long frame from overshooting the measured value: at rate 2, a step of 0.1 s
// gives 0.2, while 0.8 s gives 1 and lands on the target at once.
float Hdr_AdaptationFactor(float rate, float dt) { return std::min(rate * dt, 1.0f); }

// The region is left, bottom, right, top, with x running from -aspect to aspect and y from -1 to
// 1, upwards. At aspect 2 the region -1, -0.5, 1, 0.5 gives scale 0.5, 0.5 and offset 0.25, 0.25,
// the middle half of the screen. The y offset comes from the top edge because texture coordinates
// run downwards. An aspect of 0 counts as 1.
void Hdr_RegionUv(const float r[4], float aspect, float out[4]) {
  const float a = aspect != 0.0f ? aspect : 1.0f;
  out[0] = ((r[2] - r[0]) / a) / 2.0f;
  out[1] = (r[3] - r[1]) / 2.0f;
  out[2] = (r[0] / a + 1.0f) / 2.0f;
  out[3] = (1.0f - r[3]) / 2.0f;
}

HdrToneMapParams Hdr_ToneMapParams(const HdrSettings& s, bool bloom, bool glow) {
  HdrToneMapParams k{};
  k.keyValue = s.keyValue;
  k.whitePointSquared = s.whitePoint * s.whitePoint;
  // A white point at the black point would divide by zero: the scale stays
  // the identity then.
  const float span = s.whitePoint - s.blackPoint;
  // Scale and offset map the black point to 0 and leave the white point where it is. With white 4
  // and black 1 they are 4/3 and -4/3, so 1 becomes 0 and 4 stays 4.
  k.scale[0] = span != 0.0f ? s.whitePoint / span : 1.0f;
  k.scale[1] = span != 0.0f ? -s.blackPoint * s.whitePoint / span : 0.0f;
  k.fixedLuminance = s.fixedLuminance;
  k.dynamicExposure = s.dynamicExposure ? 1u : 0u;
  k.useBloom = bloom ? 1u : 0u;
  k.useGlow = glow ? 1u : 0u;
  return k;
}

void Hdr_ToneMapPixel(const HdrToneMapParams& k, const float scene[3], float adapted, const float* bloom, float wb,
                      const float* glow, float wg, float out[4]) {
  float c[3];
  for (int i = 0; i < 3; ++i) {
    // Values under the black point are cut to 0 before the bloom and glow are added, so they do
    // not eat into either.
    c[i] = std::max(std::min(scene[i], kHdrMaxSceneValue) * k.scale[0] + k.scale[1], 0.0f);
    if (k.useBloom && bloom) c[i] += wb * bloom[i];
    if (k.useGlow && glow) c[i] += wg * glow[i];
  }
  const float la = k.dynamicExposure ? adapted : k.fixedLuminance;
  const float l = Hdr_Luminance(c);
  const float scale = k.keyValue / (la + 0.0001f);
  const float kl = scale * l;
  // The extended Reinhard curve: a scaled luminance equal to the white point comes out as exactly
  // 1. For white 4 and kl 4 that is 4 x (1 + 4/16) / 5 = 1.
  const float ld = kl * (1.0f + kl / k.whitePointSquared) / (1.0f + kl);
  // One factor for all three channels keeps their ratios, and so the hue; the floor avoids
  // dividing by zero on black.
  const float f = ld / std::max(l, 0.0001f);
  for (int i = 0; i < 3; ++i) out[i] = c[i] * f;
  // Alpha carries the square root of the output's luma, with other weights than Hdr_Luminance.
  out[3] = std::sqrt(std::max(out[0] * 0.299f + out[1] * 0.587f + out[2] * 0.114f, 0.0f));
}

// ---- life cycle ---------------------------------------------------------------------------

void Hdr_CreateMainTarget() {
  RenderMutex_Lock();
  // This also runs as the resize callback, so the old target is released first.
  HdrTarget_Release(&g_hdr.main);
  const RenderDevice* rd = RenderDevice_Get();
  // Whole-number division: a width of 1366 gives 341. A side under 4 gives 0, and then no target
  // is made. The viewport of the quarter pass in Hdr_Render is rounded the same way and must stay
  // so.
  const uint32_t w = rd->renderWidth > 0 ? uint32_t(rd->renderWidth) / 4 : 0;
  const uint32_t h = rd->renderHeight > 0 ? uint32_t(rd->renderHeight) / 4 : 0;
  if (w && h) g_hdr.main = HdrTarget_Create(kGpuFormatRGBA16Float, w, h, "HDR Main");
  RenderMutex_Unlock();
}

void Hdr_ReleaseMainTarget() {
  RenderMutex_Lock();
  HdrTarget_Release(&g_hdr.main);
  RenderMutex_Unlock();
}

void Hdr_Init() {
  HdrPrograms_Register(kHdrVs, kHdrQuarterPs, kHdrLogLuminancePs, kHdrReducePs, kHdrFinalAveragePs, kHdrAdaptPs,
                       kHdrToneMapPs);
  // Called before the lock below, since it takes the render mutex itself.
  Hdr_CreateMainTarget();
  Render_RegisterResizeCallback(&Hdr_CreateMainTarget);
  RenderMutex_Lock();
  g_hdr.vs = HdrShader_Create(kHdrVs, true);
  for (int i = 0; i < 4; ++i) g_hdr.quarter[i] = HdrShader_Create(uint8_t(kHdrQuarterPs + i), false);
  g_hdr.logLuminance = HdrShader_Create(kHdrLogLuminancePs, false);
  g_hdr.reduce = HdrShader_Create(kHdrReducePs, false);
  g_hdr.finalAverage = HdrShader_Create(kHdrFinalAveragePs, false);
  g_hdr.adapt = HdrShader_Create(kHdrAdaptPs, false);
  g_hdr.toneMap = HdrShader_Create(kHdrToneMapPs, false);
  // One full-screen triangle: texture coordinates, then position.
  const float vertices[12] = {0, 0, -1, 1, 2, 0, 3, 1, 0, 2, -1, -3};
  // Each vertex is 16 bytes. Over the visible square the coordinates run from 0,0 at the top left
  // to 1,1 at the bottom right.
  g_hdr.vertices = GpuBuffer_CreateVertex(sizeof vertices, vertices, kGpuUsageImmutable, kGpuCpuNone);
  if (g_hdr.vertices && g_hdr.vertices->buffer) g_hdr.vertices->buffer->SetName("HDR Quarter Size VB");
  static const GpuInputElement kElements[2] = {{"TEXCOORD", 0, kGpuFormatRG32Float, 0, 0, 0, 0},
                                               {"POSITION", 0, kGpuFormatRG32Float, 0, 8, 0, 0}};
  g_hdr.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 2}, g_hdr.vs, 0);
  g_hdr.quarterParams = MakeConstants(kHdrQuarterParamsBytes, "QuarterSizeParams");
  g_hdr.bloomParams = MakeConstants(kHdrBloomParamsBytes, "BloomParams");
  g_hdr.reduceParams = MakeConstants(kHdrReduceParamsBytes, "ReduceParams");
  g_hdr.adaptParams = MakeConstants(kHdrAdaptParamsBytes, "AdaptLuminanceParams");
  g_hdr.toneMapParams = MakeConstants(kHdrToneMapParamsBytes, "ToneMapParams");
  GpuDepthStencilDesc d;
  d.depthTest = 0;
  d.depthWrite = 0;
  d.stencilEnable = 0;
  g_hdr.depthState = GpuDepthStencilState_Create(d);
  GpuRasterizerDesc r;
  r.solid = 1;
  r.cullMode = 3;
  r.depthClip = 1;
  g_hdr.rasterizer = GpuRasterizerState_Create(r);
  g_hdr.t64 = HdrTarget_Create(kGpuFormatR32Float, 64, 64, "HDR 64x64");
  g_hdr.t16 = HdrTarget_Create(kGpuFormatR32Float, 16, 16, "HDR 16x16");
  const float zero = 0.0f;
  // Made directly rather than through HdrTarget_Create, which passes no initial data: the first
  // frame reads the entry it does not write, and that must hold a defined 0.
  for (HdrTarget& a : g_hdr.adapted) {
    a.texture = GpuTexture_Create2D(kGpuFormatR32Float, kGpuBindShaderResource | kGpuBindRenderTarget, 1, 1,
                                    kGpuUsageDefault, kGpuCpuNone, &zero);
    a.target = a.texture ? GpuRenderTarget_Create(a.texture, kGpuFormatNone) : nullptr;
  }
  g_hdr.index = 0;
  RenderMutex_Unlock();
}

void Hdr_Release() {
  RenderMutex_Lock();
  HdrTarget_Release(&g_hdr.main);
  HdrTarget_Release(&g_hdr.t64);
  HdrTarget_Release(&g_hdr.t16);
  for (HdrTarget& a : g_hdr.adapted) HdrTarget_Release(&a);
  Drop(g_hdr.vs);
  for (GpuShader*& s : g_hdr.quarter) Drop(s);
  Drop(g_hdr.logLuminance);
  Drop(g_hdr.reduce);
  Drop(g_hdr.finalAverage);
  Drop(g_hdr.adapt);
  Drop(g_hdr.toneMap);
  Drop(g_hdr.vertices);
  Drop(g_hdr.layout);
  Drop(g_hdr.quarterParams);
  Drop(g_hdr.bloomParams);
  Drop(g_hdr.reduceParams);
  Drop(g_hdr.adaptParams);
  Drop(g_hdr.toneMapParams);
  Drop(g_hdr.depthState);
  Drop(g_hdr.rasterizer);
  RenderMutex_Unlock();
}

void Hdr_SetRealTimeQuery(bool (*query)()) { g_hdr.realTime = query; }

const HdrTarget* Hdr_MainTarget() { return &g_hdr.main; }
const HdrTarget* Hdr_Target64() { return &g_hdr.t64; }
const HdrTarget* Hdr_Target16() { return &g_hdr.t16; }
const HdrTarget* Hdr_AdaptedTarget(uint32_t index) { return index < 2 ? &g_hdr.adapted[index] : nullptr; }
// Once Hdr_Render has returned, the newest exposure is in the other target, at 1 minus this index.
uint32_t Hdr_AdaptedIndex() { return g_hdr.index; }

// ---- the frame's pass ----------------------------------------------------------------------

void Hdr_Render() {
  RenderDevice* rd = RenderDevice_Get();
  gpu::Context* c = rd->context;
  if (!rd->ready || !c) return;
  // 1. The outputs published this frame, each only with its flag.
  HdrBloomOutputs* out = HdrBloom_Outputs();
  // An image without its flag is also cleared in the published outputs, so later readers of them
  // do not find it either.
  if (!out->bloomOn) out->bloom = nullptr;
  if (!out->radialOn) out->radial = nullptr;
  GpuTexture* bloom = out->bloom;
  GpuTexture* glow = out->radial;
  // Each pass below sets its own viewport; this one is put back for the tone map.
  const gpu::Viewport saved = RenderBindings_Get()->viewport;
  // 2. States and the camera's settings.
  if (RenderFrame_Get()->blendIndex != 0) Render_SetBlendState(0);
  c->SetDepthStencilState(g_hdr.depthState ? g_hdr.depthState->state : nullptr, 0);
  c->SetRasterizerState(g_hdr.rasterizer ? g_hdr.rasterizer->state : nullptr);
  const Camera* camera = Camera_Current();
  const HdrSettings s = HdrSettings_FromCamera(camera);
  const float width = float(rd->renderWidth), height = float(rd->renderHeight);
  // 3. The bloom constants and images.
  float bloomParams[8] = {};
  if (bloom) {
    // The shaders read these by position: the second value weights the bloom, the first the glow
    // in the quarter pass, the third the glow in the tone map. The last two are the size of one
    // screen pixel in texture coordinates.
    bloomParams[0] = out->bloomFactor;
    bloomParams[1] = out->bloomIntensity;
    bloomParams[2] = out->radialIntensity;
    bloomParams[4] = width > 0 ? 1.0f / width : 0.0f;
    bloomParams[5] = height > 0 ? 1.0f / height : 0.0f;
  }
  Upload(g_hdr.bloomParams, bloomParams, kHdrBloomParamsUpload, kGpuStagePixel, 2);
  Render_BindShaderResource(kGpuStagePixel, 2, bloom);
  Render_BindShaderResource(kGpuStagePixel, 3, glow);
  // 4. The quarter pass over the measurement region.
  Render_BindVertexBuffer(g_hdr.vertices, 16, 0, 0);
  c->SetTopology(gpu::kTopologyTriangleList);
  c->SetInputLayout(g_hdr.layout ? g_hdr.layout->layout : nullptr);
  c->SetShader(gpu::kStageVertex, g_hdr.vs ? g_hdr.vs->shader : nullptr);
  float uv[4];
  Hdr_RegionUv(s.region, camera && camera->aspect != 0.0f ? camera->aspect : rd->aspect, uv);
  Upload(g_hdr.quarterParams, uv, sizeof uv, kGpuStageVertex, 1);
  // Indexes the four variants: 0 none, 1 bloom, 2 glow, 3 both.
  SetPixelShader(g_hdr.quarter[(bloom ? 1 : 0) + (glow ? 2 : 0)]);
  Target(g_hdr.main, float(int32_t(width) / 4), float(int32_t(height) / 4));
  Render_BindShaderResource(kGpuStagePixel, 0, RenderTargets_Get()->colour);
  Draw();
  // 5. Log luminance.
  const float whole[4] = {1, 1, 0, 0};
  Target(g_hdr.t64, 64, 64);
  SetPixelShader(g_hdr.logLuminance);
  Render_BindShaderResource(kGpuStagePixel, 0, g_hdr.main.texture);
  // The region was already cut out by the quarter pass, so from here on the coordinates cover the
  // whole source.
  Upload(g_hdr.quarterParams, whole, sizeof whole, kGpuStageVertex, 1);
  Draw();
  // 6. and 7. Two reductions by four.
  const float first[4] = {1.0f / 64, 1.0f / 64, 0, 0}, second[4] = {1.0f / 16, 1.0f / 16, 0, 0};
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Target(g_hdr.t16, 16, 16);
  Render_BindShaderResource(kGpuStagePixel, 0, g_hdr.t64.texture);
  SetPixelShader(g_hdr.reduce);
  // The offset is one source texel. The first pixel of the 16x16 target is centred at 2/64, so its
  // taps fall at 1/64 and 3/64, on the borders between texels, and linear filtering makes each the
  // mean of a 2x2 block: 16 texels in four reads.
  Upload(g_hdr.reduceParams, first, sizeof first, kGpuStagePixel, 1);
  Draw();
  // t64 was just read from slot 0 and becomes the target next, so it has to leave the slot first;
  // the same goes for t16 before the geometric mean.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  // Only the 4x4 corner is written; the rest of t64 still holds old log luminance, which the final
  // average must not touch.
  Target(g_hdr.t64, 4, 4);
  Render_BindShaderResource(kGpuStagePixel, 0, g_hdr.t16.texture);
  Upload(g_hdr.reduceParams, second, sizeof second, kGpuStagePixel, 1);
  Draw();
  // 8. The geometric mean.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Target(g_hdr.t16, 1, 1);
  Render_BindShaderResource(kGpuStagePixel, 0, g_hdr.t64.texture);
  SetPixelShader(g_hdr.finalAverage);
  Draw();
  // 9. Adaptation into this frame's target from the other.
  const uint32_t i = g_hdr.index;
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Target(g_hdr.adapted[i], 1, 1);
  Render_BindShaderResource(kGpuStagePixel, 0, g_hdr.t16.texture);
  Render_BindShaderResource(kGpuStagePixel, 1, g_hdr.adapted[1 - i].texture);
  const bool real = g_hdr.realTime && g_hdr.realTime();
  const float dt = real ? FrameClock_Get().frameDelta : GameClock_Step();
  // The maximum comes before the minimum, the order the adaptation shader reads; the fourth value
  // is padding and is not uploaded.
  const float adapt[4] = {Hdr_AdaptationFactor(s.adaptationRate, dt), s.maxLuminance, s.minLuminance, 0};
  Upload(g_hdr.adaptParams, adapt, kHdrAdaptParamsUpload, kGpuStagePixel, 1);
  SetPixelShader(g_hdr.adapt);
  Draw();
  // 10. The tone map into the final target.
  Render_BindShaderResource(kGpuStagePixel, 1, nullptr);
  Render_SetRenderTarget(Render_GetFinalTarget(), RenderTargets_Get()->depth);
  SetPixelShader(g_hdr.toneMap);
  Render_BindShaderResource(kGpuStagePixel, 0, RenderTargets_Get()->colour);
  // The value written a moment ago, so the exposure used already includes this frame's
  // measurement.
  Render_BindShaderResource(kGpuStagePixel, 1, g_hdr.adapted[i].texture);
  Render_BindShaderResource(kGpuStagePixel, 2, bloom);
  Render_SetViewport(saved.x, saved.y, saved.width, saved.height);
  const HdrToneMapParams tone = Hdr_ToneMapParams(s, bloom != nullptr, glow != nullptr);
  Upload(g_hdr.toneMapParams, &tone, sizeof tone, kGpuStagePixel, 1);
  Draw();
  // 11. The next frame writes the other target. The glow at slot 3 goes too:
  // left bound, it is still a shader view when the next frame's radial pass
  // draws into it.
  g_hdr.index = 1 - i;
  for (uint32_t slot = 0; slot < 4; ++slot) Render_BindShaderResource(kGpuStagePixel, slot, nullptr);
}
