/*
 * Turns the finished scene into a left and right image with one three-vertex draw, then replays
 * the second stage list over the right image. Stereo_RenderEyes fills the constants, writes both
 * targets and raises eyesRendered; Stereo_RenderSecondEyeStages consumes that flag, so the stages
 * run only after a reprojection, and once per reprojection. The shared g_stereoState also carries
 * secondEyeInProgress, which keeps the stages from starting another reprojection. The arithmetic
 * functions are free of device state and serve the C++ pixel program directly, while the GLSL text
 * repeats them.
 */
#include "render/scene/stereo/stereo_pass.h"

#include <algorithm>
#include <cstring>

#include "app/console.h"
#include "foundation/tasks/stage_list.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"

namespace {
StereoState g_stereoState;
bool g_stereoTrace = false;
constexpr int32_t kStereoKeepBlend = 10;
// Fractions of the largest separation at which depth is probed on each side. The GLSL text holds
// its own copy, so both must change together; their order has no effect because only the minimum
// is kept.
constexpr float kStereoTaps[3] = {0.5f, 0.66f, 1.0f};

bool StereoDeviceReady() {
  const RenderDevice* rd = RenderDevice_Get();
  return rd->ready && rd->context;
}

void StereoFullViewport() {
  const RenderDevice* rd = RenderDevice_Get();
  Render_SetViewport(0.0f, 0.0f, float(rd->renderWidth), float(rd->renderHeight));
}

// Only the recorded bindings are wiped and no device call is made, so both uses follow it at once
// with Render_SetRenderTarget.
void StereoClearBoundRecord() {
  RenderBindings* b = RenderBindings_Get();
  for (GpuRenderTarget*& t : b->targets) t = nullptr;
  b->depth = nullptr;
}
}  // namespace

StereoState* Stereo_State() { return &g_stereoState; }
bool* Stereo_TraceSwitch() { return &g_stereoTrace; }
// Read only at the start of Stereo_RenderEyes. Clearing it after the eyes are drawn does not
// cancel the second-eye stages of that pair, which depend on eyesRendered.
void Stereo_SetAllowed(bool allowed) { g_stereoState.allowed = allowed; }
bool Stereo_Allowed() { return g_stereoState.allowed; }

// ---- the arithmetic -----------------------------------------------------------------------

StereovisionConsts Stereo_BuildConstants(float width, float height, float nearClip, float farClip, float strength) {
  StereovisionConsts k{};
  const float range = farClip - nearClip;
  // X and Y invert the depth buffer as distance = X / (Y - depth). With near 1 and far 5 both are
  // 1.25: depth 0 gives 1 and depth 1 gives 1.25 / 0.25 = 5. Equal planes give zeros instead of a
  // division by zero, and every depth from 0 up then counts as endlessly far.
  k.g_fDepthProjViewUnpackX = range != 0.0f ? nearClip * farClip / range : 0.0f;
  k.g_fDepthProjViewUnpackY = range != 0.0f ? farClip / range : 0.0f;
  k.g_fZPP = 1.25f;
  // The separation is a share of the height expressed in units of the width. At 1920 x 1080 and
  // strength 1 it is 0.015 x 1080 / 1920 = 0.0084, about 16 pixels.
  k.g_fMaxSeperation = width > 0.0f ? 0.015f * strength * height / width : 0.0f;
  k.g_fShowDepthFactor = 0.0f;
  k.g_fShowDepthDivisor = 200.0f;
  k.g_fShowParallaxFactor = 0.0f;
  k.g_fShowParallaxMult = 10.0f;
  return k;
}

float Stereo_ViewDistance(const StereovisionConsts& k, float depth) {
  const float den = k.g_fDepthProjViewUnpackY - depth;
  return den > 0.0f ? k.g_fDepthProjViewUnpackX / den : 3.0e38f;  // at or past the far plane of an endless view
}

float Stereo_Parallax(const StereovisionConsts& k, float depth) {
  // Zero at distance g_fZPP, negative nearer, and approaching the full separation far away. With
  // g_fZPP at 1.25, a distance of 2.5 gives half the separation.
  return (1.0f - k.g_fZPP / Stereo_ViewDistance(k, depth)) * k.g_fMaxSeperation;
}

void Stereo_EyeCoordinates(const StereovisionConsts& k, float u, StereoDepthFn depthAt, const void* context,
                           float* leftU, float* rightU) {
  // Starting at 1, the far end of the depth range, means the nearest tap wins and a near object's
  // edge moves with the object rather than with the background behind it. With separation 0.01 and
  // u 0.5 the left taps are at 0.505, 0.5066 and 0.51; a nearest distance of 2.5 then gives leftU
  // 0.505.
  float dl = 1.0f, dr = 1.0f;
  for (int i = 0; i < 3; ++i) {
    dl = std::min(dl, depthAt(u + kStereoTaps[i] * k.g_fMaxSeperation, context));
    dr = std::min(dr, depthAt(u - kStereoTaps[i] * k.g_fMaxSeperation, context));
  }
  *leftU = u + Stereo_Parallax(k, dl);
  *rightU = u - Stereo_Parallax(k, dr);
}

// ---- the passes ---------------------------------------------------------------------------

void Stereo_RenderEyes(bool flush) {
  StereoResources* res = StereoResources_Get();
  if (!StereoDeviceReady() || !res->capable || !res->enabled || !(res->strength > 0.0f) || !g_stereoState.allowed ||
      !res->secondEyeTarget) {
    // Cleared on every refusal, so a frame without the reprojection does not keep the flag of an
    // earlier stereo frame.
    res->stereoFrame = false;
    return;
  }
  // One reprojection per composite. eyesRendered is already false while the second-eye stages run,
  // so secondEyeInProgress is what stops a call made from inside them.
  if (g_stereoState.eyesRendered || g_stereoState.secondEyeInProgress) return;
  // 1. What is pending goes into the scene first.
  (void)flush;  // the quad batch has one way of flushing
  // Batched quads and lines must be drawn while the earlier target is still bound; after the
  // switch below they would land in the eye targets.
  QuadRenderer_Flush();
  LineRenderer_Flush();
  // 2. The two eyes' targets, no depth.
  RenderTargets* t = RenderTargets_Get();
  // The order is fixed by the pixel program, which writes the left image to output 0 and the right
  // image to output 1.
  GpuRenderTarget* eyes[2] = {t->finalTarget, res->secondEyeTarget};
  Render_SetRenderTargets(eyes, 2, nullptr);
  StereoFullViewport();
  // 3. The constants; the blend state left as recorded, the opaque copy bound.
  const RenderDevice* rd = RenderDevice_Get();
  const Camera* cam = Camera_Current();
  const StereovisionConsts k = Stereo_BuildConstants(float(rd->renderWidth), float(rd->renderHeight), cam->nearClip,
                                                     cam->farClip, res->strength);
  GpuConstantBuffer_Update(res->constants, sizeof k, &k);
  RenderFrameResources* f = RenderFrame_Get();
  if (f->blendIndex != kStereoKeepBlend) Render_SetBlendState(kStereoKeepBlend);
  // Bound straight on the context, so this line leaves the recorded blendIndex at
  // kStereoKeepBlend.
  rd->context->SetBlendState(f->defaultBlend ? f->defaultBlend->state : nullptr, nullptr, 0xFFFFFFFFu);
  // 4. Scene colour and depth in, one triangle.
  Render_BindShaderResource(kGpuStagePixel, 0, t->colour);
  Render_BindShaderResource(kGpuStagePixel, 1, t->depth ? t->depth->texture : nullptr);
  Render_BindConstantBuffer(kGpuStagePixel, kStereoConstantsSlot, res->constants);
  Render_BindConstantBuffer(kGpuStageVertex, kStereoConstantsSlot, res->constants);
  rd->context->SetShader(gpu::kStageVertex, res->vertexShader ? res->vertexShader->shader : nullptr);
  rd->context->SetShader(gpu::kStagePixel, res->pixelShader ? res->pixelShader->shader : nullptr);
  Render_BeginFullscreenPass(false);
  rd->context->Draw(3, 0);
  // 5. Back to the main colour target alone.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  // Colour and depth are released as shader inputs so that later passes can bind them as outputs
  // again.
  Render_BindShaderResource(kGpuStagePixel, 1, nullptr);
  Render_SetRenderTarget(t->finalTarget, nullptr);
  g_stereoState.eyesRendered = true;
  res->stereoFrame = true;
  ++g_stereoState.eyePasses;
  if (g_stereoTrace) Console_PrintfNarrow("stereo: eyes drawn");
}

void Stereo_RenderSecondEyeStages() {
  if (!g_stereoState.eyesRendered) return;
  StereoResources* res = StereoResources_Get();
  StereoClearBoundRecord();
  Render_SetRenderTarget(res->secondEyeTarget, nullptr);
  StereoFullViewport();
  // The flags swap before the list runs: the pair is used up, and Stereo_RenderEyes stays blocked
  // until the stages are done.
  g_stereoState.eyesRendered = false;
  g_stereoState.secondEyeInProgress = true;
  StageList* second = Engine_StageList(kStageListSecond);
  // Counted before the run and used only by the trace line, so a stage that changes the list while
  // running does not alter the number.
  uint32_t stages = 0;
  for (StageNode* n = StageList_First(second); n != StageList_End(second); n = n->next)
    if (n->enabled && !n->removed && n->functor) ++stages;
  StageList_Run(second);
  g_stereoState.secondEyeInProgress = false;
  StereoClearBoundRecord();
  Render_SetRenderTarget(RenderTargets_Get()->finalTarget, nullptr);
  ++g_stereoState.secondEyePasses;
  if (g_stereoTrace) Console_PrintfNarrow("stereo: second eye, %u overlay stages", stages);
}

// ---- the programs as the device stand-in's rasteriser runs them ---------------------------

namespace {

constexpr uint32_t kStereoPointSampler = 1, kStereoFilteredClamp = 5;

// The full-screen triangle from the vertex id; UV = (x 0.5 + 0.5, -y 0.5 + 0.5).
void StereoVs(const gpu::RasterEnv&, const uint8_t*, uint32_t id, gpu::RasterVertex* out) {
  // Ids 0, 1 and 2 give (-1, 1), (3, 1) and (-1, -3), with UV (0, 0), (2, 0) and (0, 2). The
  // triangle overhangs the screen, whose visible part gets UV 0 to 1, and no vertex buffer is
  // read.
  const float x = float((id << 1) & 2) * 2.0f - 1.0f, y = 1.0f - float(id & 2) * 2.0f;
  out->pos[0] = x, out->pos[1] = y, out->pos[2] = 0.0f, out->pos[3] = 1.0f;
  out->v[0] = x * 0.5f + 0.5f, out->v[1] = -y * 0.5f + 0.5f;
}

// Carries the row through the void pointer of StereoDepthFn, since the reprojection varies only u.
// It lives on the stack of StereoPs for one pixel.
struct StereoPixelContext {
  const gpu::RasterEnv* env;
  float v;
};

float StereoDepthAt(float u, const void* context) {
  const auto* c = static_cast<const StereoPixelContext*>(context);
  float d[4];
  c->env->Sample(1, kStereoPointSampler, u, c->v, 0, 0, 0, 0, d);
  return d[0];
}

// Target 0 the left image, target 1 the right.
bool StereoPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[]) {
  const uint8_t* raw = env.Constants(gpu::kStagePixel, kStereoConstantsSlot, sizeof(StereovisionConsts));
  // Without a constant block of the full size the program gives up before writing either output;
  // the GLSL text does the same with cbHas.
  if (!raw) return false;
  StereovisionConsts k;
  std::memcpy(&k, raw, sizeof k);
  const StereoPixelContext context{&env, in.v[1]};
  float left = 0, right = 0;
  Stereo_EyeCoordinates(k, in.v[0], &StereoDepthAt, &context, &left, &right);
  env.Sample(0, kStereoFilteredClamp, left, in.v[1], 0, 0, 0, 0, out);
  env.Sample(0, kStereoFilteredClamp, right, in.v[1], 0, 0, 0, 0, out + 4);
  return true;
}

// The same pair in GLSL for a device on the graphics card (gpu_glsl.h).
const char kStereoVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  float x = float((vid << 1) & 2) * 2.0 - 1.0, y = 1.0 - float(vid & 2) * 2.0;
  pos = vec4(x, y, 0.0, 1.0);
  v0.xy = vec2(x * 0.5 + 0.5, -y * 0.5 + 0.5);
}
)";
// "StereovisionConsts" at slot 7: the depth's unpacking, the zero-parallax
// distance, the largest separation; the nearest of three depth taps on
// each side moves each eye's read.
const char kStereoPsText[] = R"(
float parallax_(vec4 k, float depth) {
  float den = k.y - depth;
  float distance = den > 0.0 ? k.x / den : 3.0e38;
  return (1.0 - k.z / distance) * k.w;
}
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  if (!cbHas(7, 32)) return false;
  vec4 k = cbVec4(7, 0);
  const float kTaps[3] = float[3](0.5, 0.66, 1.0);
  float dl = 1.0, dr = 1.0;
  for (int i = 0; i < 3; ++i) {
    dl = min(dl, SAMPLE(1, 1, vec2(v0.x + kTaps[i] * k.w, v0.y), vec2(0.0), vec2(0.0)).r);
    dr = min(dr, SAMPLE(1, 1, vec2(v0.x - kTaps[i] * k.w, v0.y), vec2(0.0), vec2(0.0)).r);
  }
  o0 = SAMPLE(0, 5, vec2(v0.x + parallax_(k, dl), v0.y), vec2(0.0), vec2(0.0));
  o1 = SAMPLE(0, 5, vec2(v0.x - parallax_(k, dr), v0.y), vec2(0.0), vec2(0.0));
  return true;
}
)";

}  // namespace

// Both forms go under the same shader ids, so a change to the taps, the parallax or the outputs
// has to be made in the C++ functions and in the text alike.
void Stereo_RegisterPrograms() {
  gpu::Glsl_SetProgram(gpu::kStageVertex, kShaderStereoVs, kStereoVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kShaderStereoPs, kStereoPsText);
  gpu::Raster_SetVertexProgram(kShaderStereoVs, StereoVs);
  gpu::Raster_SetPixelProgram(kShaderStereoPs, StereoPs);
}
