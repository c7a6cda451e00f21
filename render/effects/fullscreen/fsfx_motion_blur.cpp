// Camera motion blur: a half-size velocity map from depth and a smoothed
// previous view, three blur iterations along it, blended over the image.
// Object motion is not considered.
#include <cmath>

#include "app/console_registry.h"
#include "foundation/math/quat.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "game/cameras/view/camera.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "render/effects/fullscreen/fsfx_effect.h"
#include "render/effects/fullscreen/fsfx_frame.h"
#include "render/effects/fullscreen/fsfx_pass_kit.h"
#include "render/effects/fullscreen/fsfx_pass_modules.h"

namespace {
// State shared by the whole module: GPU objects, the smoothed view, the last camera pose and the
// effect whose fields the console variables point into.
MotionBlurModule g_mb;
// Indexes the targets, the textures and both name tables alike, so the order here must match the
// names below.
enum : uint32_t { kHalf0 = 0, kHalf1, kVelocity };
const char* const kTextureNames[3] = {"Motion Blur th1", "Motion Blur th2", "Motion Blur tv1"};
const char* const kTargetNames[3] = {"g_xHalfScreenRT0", "g_xHalfScreenRT1", "g_xVelocityMap"};

// Each view goes before the texture it was made from. Runs both on release and before the targets
// are made again.
void DropTargets() {
  for (uint32_t i = 0; i < 3; ++i) {
    GpuObject_Drop(g_mb.targets[i]);
    GpuObject_Drop(g_mb.textures[i]);
  }
}

// p x m for a point (w = 1), all four results.
void Transform(const float p[3], const Mat44& m, float out[4]) {
  // Row-vector convention: the translation sits in row 3, which is why m[3][j] is added unscaled.
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

// The shaders' layout: row i holds what dots (p, 1) into component i.
void Rows(const Mat44& m, float out[4][4]) {
  // A plain transpose: column i of the row-vector matrix becomes row i for the shader.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out[i][j] = m.m[j][i];
}

}  // namespace

MotionBlurModule* MotionBlur_Get() { return &g_mb; }

// How fast the history follows the view, per second. An amount of 2 gives 10, so a larger amount
// means a slower history and a longer blur. The floor keeps amount 0 finite: the rate becomes
// 2,000,000, the history lands on the current view and nothing blurs.
float MotionBlur_Rate(float amount) { return 20.0f / std::fmax(amount, 0.00001f); }

// The share of the way the history moves this frame, independent of frame rate. At 60 fps and rate
// 10 it is 1 - exp(-0.167), about 0.15. The step is capped at 0.05 s, so below 20 fps the history
// trails further instead of jumping to the view.
float MotionBlur_Factor(float fps, float rate) {
  const float dt = std::fmin(1.0f / fps, 0.05f);
  return 1.0f - std::exp(-dt * rate);
}

void MotionBlur_UnregisterVariables() {
  // The four variables are registered together, so finding one stands for all of them.
  if (Console_FindVariable(u"Render.MotionBlur.BlurAmount")) {
    Console_UnregisterVariable(u"Render.MotionBlur.Enabled");
    Console_UnregisterVariable(u"Render.MotionBlur.BlurAmount");
    Console_UnregisterVariable(u"Render.MotionBlur.DepthCutoffFrom");
    Console_UnregisterVariable(u"Render.MotionBlur.DepthCutoffTo");
  }
  g_mb.boundFields = nullptr;
  // The next effect drawn registers them again, even one at the same address.
  g_mb.lastEffect = nullptr;
}

// The console variables point straight into the effect's fields. The previous set has to go first,
// since the same names may still be bound to another effect; that also clears lastEffect, so a
// caller sets it afterwards.
void MotionBlur_RegisterVariables(float* fields) {
  MotionBlur_UnregisterVariables();
  Console_RegisterVariable(u"Render.MotionBlur.Enabled", kConsoleVarBool, ConsoleVarDesc_Bool(&g_mb.enabled), 0,
                           false);
  Console_RegisterVariable(u"Render.MotionBlur.BlurAmount", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&fields[kMbBlurAmount], 0.0f, 20.0f), 0, false);
  Console_RegisterVariable(u"Render.MotionBlur.DepthCutoffFrom", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&fields[kMbDepthCutoffFrom], 0.0f, 100.0f), 0, false);
  Console_RegisterVariable(u"Render.MotionBlur.DepthCutoffTo", kConsoleVarFloat,
                           ConsoleVarDesc_Float(&fields[kMbDepthCutoffTo], 0.0f, 100.0f), 0, false);
  g_mb.boundFields = fields;
}

// Call before the fields are freed: otherwise the console would keep pointers into them, and a new
// effect at the same address would pass for the old one and keep its history.
void MotionBlur_ForgetEffect(const float* fields) {
  if (fields && g_mb.lastEffect == fields) g_mb.lastEffect = nullptr;
  if (fields && g_mb.boundFields == fields) MotionBlur_UnregisterVariables();
}

// False until the pass has drawn once, leaving the output untouched; the output pointer may be
// null.
bool MotionBlur_LastFrame(uint32_t* frame) {
  if (!g_mb.drawn) return false;
  if (frame) *frame = g_mb.lastFrame;
  return true;
}

// Drops the history when the camera jumps, so that a cut does not smear across the screen. Must
// run before MotionBlur_UpdateHistory, which seeds the history again.
void MotionBlur_DetectCameraCut() {
  const Camera* cam = Camera_Current();
  if (!cam) return;
  Quat q;
  Matrix3_ToQuat(&q, cam->orientation);
  const float p[3] = {cam->position.x, cam->position.y, cam->position.z};
  if (g_mb.historyValid) {
    const float dot = g_mb.prevQuat[0] * q.x + g_mb.prevQuat[1] * q.y + g_mb.prevQuat[2] * q.z + g_mb.prevQuat[3] * q.w;
    const float dx = p[0] - g_mb.prevPosition[0], dy = p[1] - g_mb.prevPosition[1], dz = p[2] - g_mb.prevPosition[2];
    // The absolute value is needed because q and -q are the same rotation. A dot of 0.9 is a turn
    // of about 52 degrees, and 9 is a squared distance: moving 4 units gives 16 and counts as a
    // cut, moving 2 gives 4 and does not.
    if (std::fabs(dot) < 0.9f || dx * dx + dy * dy + dz * dz > 9.0f) g_mb.historyValid = false;
  }
  // Stored after a cut too, so the next frame is compared with the new pose.
  for (int i = 0; i < 3; ++i) g_mb.prevPosition[i] = p[i];
  g_mb.prevQuat[0] = q.x;
  g_mb.prevQuat[1] = q.y;
  g_mb.prevQuat[2] = q.z;
  g_mb.prevQuat[3] = q.w;
}

// An element-wise blend, not a rotation blend, so the result is only approximately a view matrix
// while the camera turns. Factor 0 keeps the history, 1 replaces it.
void MotionBlur_BlendHistoryMatrix(const Mat44& view, float factor) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) g_mb.history.m[i][j] = g_mb.history.m[i][j] * (1.0f - factor) + view.m[i][j] * factor;
}

void MotionBlur_UpdateHistory(float rate) {
  Mat44 view;
  Camera_Matrix4View(&view);
  // After a cut the history starts as the current view; the blend below then mixes equal matrices,
  // so that frame has no camera velocity.
  if (!g_mb.historyValid) {
    g_mb.history = view;
    g_mb.historyValid = true;
  }
  MotionBlur_BlendHistoryMatrix(view, MotionBlur_Factor(FrameClock_Get().fps, rate));
}

// Cheap test that spares all the draws when the camera hardly moved. Five points on a plane at
// testDepth, the centre and four halfway to the corners, are taken to world space and projected
// with both views; one that moves far enough is sufficient.
bool MotionBlur_IsBlurVisible(const Mat44& invView, const Mat44& prevViewProj, const Mat44& viewProj, float testDepth,
                              float tanX, float tanY, float width, float height) {
  static const float offsets[5][2] = {{0, 0}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
  for (const auto& o : offsets) {
    const float view[3] = {o[0] * tanX * testDepth, o[1] * tanY * testDepth, testDepth};
    float world4[4], now[4], before[4];
    Transform(view, invView, world4);
    const float world[3] = {world4[0], world4[1], world4[2]};
    Transform(world, viewProj, now);
    Transform(world, prevViewProj, before);
    // A point with w = 0 has no screen position.
    if (now[3] == 0.0f || before[3] == 0.0f) continue;
    // Clip space spans 2 units, hence the half before scaling to pixels.
    const float dx = (now[0] / now[3] - before[0] / before[3]) * 0.5f * width;
    const float dy = (now[1] / now[3] - before[1] / before[3]) * 0.5f * height;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Solved for length, this is about 0.024 of the height: at 1080 lines a point must move more
    // than 26 pixels.
    if ((18.0f / height * length - 0.15f) * 3.0f > 0.85f) return true;
  }
  return false;
}

// Also the resize callback, so it replaces whatever exists. Without a device, or when half the
// size rounds to zero, no targets are made.
void MotionBlur_CreateTargets() {
  RenderMutex_Lock();
  DropTargets();
  const RenderDevice* rd = RenderDevice_Get();
  const int32_t w = rd->renderWidth / 2, h = rd->renderHeight / 2;
  if (rd->device && w > 0 && h > 0) {
    for (uint32_t i = 0; i < 3; ++i) {
      // The velocity map has a fixed format; the two colour targets follow the back buffer.
      const int32_t format = i == kVelocity ? int32_t(kGpuFormatRGBA8) : rd->backBufferFormat;
      GpuTexture* t = GpuTexture_Create2D(format, kGpuBindShaderResource | kGpuBindRenderTarget, uint32_t(w),
                                          uint32_t(h), kGpuUsageDefault, kGpuCpuNone, nullptr);
      if (t) {
        t->SetName(kTextureNames[i]);
        if (t->resource) t->resource->SetName(kTextureNames[i]);
      }
      g_mb.textures[i] = t;
      g_mb.targets[i] = t ? GpuRenderTarget_Create(t, kGpuFormatNone) : nullptr;
      if (g_mb.targets[i] && g_mb.targets[i]->view) g_mb.targets[i]->view->SetName(kTargetNames[i]);
    }
  }
  RenderMutex_Unlock();
}

void MotionBlur_Init() {
  g_mb.constants = GpuConstantBuffer_Create(sizeof(MotionBlurConstants));
  if (g_mb.constants && g_mb.constants->buffer) g_mb.constants->buffer->SetName("MotionBlurConstants");
  g_mb.iterationConstants = GpuConstantBuffer_Create(16);
  if (g_mb.iterationConstants && g_mb.iterationConstants->buffer)
    g_mb.iterationConstants->buffer->SetName("MotionBlurIterationConstants");
  g_mb.depthOff = FSFX_CreateDepthOff();
  g_mb.raster = FSFX_CreatePassRaster();
  MotionBlur_CreateTargets();
  Render_RegisterResizeCallback(&MotionBlur_CreateTargets);
  if (RenderDevice_Get()->device) {
    uint8_t noise[64 * 64];
    // The texture is immutable, so its noise has to be complete before creation.
    for (uint8_t& b : noise) b = uint8_t(Random_Next() & 0xFF);
    g_mb.noise = GpuTexture_Create2D(kGpuFormatA8, kGpuBindShaderResource, 64, 64, kGpuUsageImmutable, kGpuCpuNone,
                                     noise);
    if (g_mb.noise) g_mb.noise->SetName("Motion Blur Noise");
  }
  g_mb.velocity = FSFX_CreatePixelShader("FSFX MotionBlurVelocity", kFsfxProgramMotionVelocity);
  g_mb.halfCopy = FSFX_CreatePixelShader("FSFX MotionBlurHalfCopy", kFsfxProgramMotionHalfCopy);
  g_mb.iteration = FSFX_CreatePixelShader("FSFX MotionBlurIteration", kFsfxProgramMotionIteration);
  g_mb.composite = FSFX_CreatePixelShader("FSFX MotionBlurComposite", kFsfxProgramMotionComposite);
}

void MotionBlur_Release() {
  DropTargets();
  GpuObject_Drop(g_mb.noise);
  GpuObject_Drop(g_mb.velocity);
  GpuObject_Drop(g_mb.halfCopy);
  GpuObject_Drop(g_mb.iteration);
  GpuObject_Drop(g_mb.composite);
  GpuObject_Drop(g_mb.constants);
  GpuObject_Drop(g_mb.iterationConstants);
  GpuObject_Drop(g_mb.depthOff);
  GpuObject_Drop(g_mb.raster);
  // The variables and the draw record outlive the device objects.
  const bool enabled = g_mb.enabled, drawn = g_mb.drawn;
  const uint32_t lastFrame = g_mb.lastFrame;
  float* bound = g_mb.boundFields;
  g_mb = MotionBlurModule();
  g_mb.enabled = enabled;
  g_mb.drawn = drawn;
  g_mb.lastFrame = lastFrame;
  g_mb.boundFields = bound;
  // Matches the kept binding, so the same effect does not register its variables again after a
  // device reset.
  g_mb.lastEffect = bound;
}

void MotionBlur_Render(float* v, float weight) {
  if (weight == 0.0f || !g_mb.enabled || !FSFX_DeviceReady() || !GraphicsOptions_Get()->motionBlur) return;
  if (!g_mb.targets[kHalf1]) return;
  // Another effect took over: bind the console to its fields and start without the old history.
  if (g_mb.lastEffect != v) {
    MotionBlur_RegisterVariables(v);
    g_mb.lastEffect = v;
    g_mb.historyValid = false;
  }
  MotionBlur_DetectCameraCut();
  // Done before the visibility test, so the history keeps following the camera on frames that end
  // up drawing nothing.
  MotionBlur_UpdateHistory(MotionBlur_Rate(v[kMbBlurAmount]));
  Mat44 view, projection, invView;
  Camera_Matrix4View(&view);
  Camera_GetProjectionMatrix(&projection);
  Camera_GetWorldMatrix(&invView);
  const Mat44 viewProj = Mat44_Mul(view, projection);
  // The old view is paired with the current projection, so a change of field of view alone creates
  // no velocity.
  const Mat44 prevViewProj = Mat44_Mul(g_mb.history, projection);
  const Camera* cam = Camera_Current();
  const float tanY = cam ? std::tan(cam->halfFovY) : 1.0f;
  const float tanX = tanY * (cam ? cam->aspect : 1.0f);
  const RenderDevice* rd = RenderDevice_Get();
  const float W = float(rd->renderWidth), H = float(rd->renderHeight);
  const float from = v[kMbDepthCutoffFrom], to = v[kMbDepthCutoffTo];
  if (!MotionBlur_IsBlurVisible(invView, prevViewProj, viewProj, to * 1.5f + 2.0f, tanX, tanY, W, H)) return;

  FSFX_TracePass("motion blur");
  g_mb.drawn = true;
  g_mb.lastFrame = FrameClock_Get().frameCounter;
  FSFX_FlipPingPong();
  // Saved after the flip, because the composite draws into these targets.
  const FsfxSavedTargets saved = FSFX_SaveTargets();

  MotionBlurConstants k{};
  k.screenSize[0] = W, k.screenSize[1] = H, k.screenSize[2] = 1.0f / W, k.screenSize[3] = 1.0f / H;
  k.halfScreenSize[0] = W / 2, k.halfScreenSize[1] = H / 2, k.halfScreenSize[2] = 2.0f / W,
  k.halfScreenSize[3] = 2.0f / H;
  Rows(invView, k.invView);
  Rows(viewProj, k.viewProj);
  Rows(prevViewProj, k.prevViewProj);
  k.screenToWorld[0] = tanX, k.screenToWorld[1] = tanY, k.screenToWorld[2] = 4.0f / W, k.screenToWorld[3] = 4.0f / H;
  // The cutoffs may come in either order: 60 and 20 give a start of 20 and a range of 40. The
  // small addition keeps the range above zero when they are equal.
  const float dmin = std::fmin(from, to);
  k.depthCutoff[0] = dmin;
  k.depthCutoff[1] = std::fabs(from - to) + 0.00001f;
  // The last two are the reciprocals of the first two: at 1920 x 1080 they are 8, 4.5, 0.125 and
  // 0.222.
  k.packUnpack[0] = 4.5f * W / H, k.packUnpack[1] = 4.5f, k.packUnpack[2] = 2.0f * H / (9.0f * W),
  k.packUnpack[3] = 2.0f / 9.0f;
  // The start of the cutoff as projected depth, z / w of a point at that view depth.
  const float cz = dmin * projection.m[2][2] + projection.m[3][2], cw = dmin * projection.m[2][3] + projection.m[3][3];
  k.other[0] = cw != 0.0f ? cz / cw : 0.0f;
  k.other[1] = weight;
  k.other[2] = H / 18.0f;
  k.other[3] = 18.0f / H;
  if (g_mb.constants) GpuConstantBuffer_Update(g_mb.constants, sizeof k, &k);
  Render_BindConstantBuffer(kGpuStagePixel, 2, g_mb.constants);
  Render_BindConstantBuffer(kGpuStagePixel, 3, g_mb.iterationConstants);
  FSFX_BindPassStates(nullptr, g_mb.depthOff);
  FSFX_SelectBlend(0);
  Render_BindShaderResource(kGpuStagePixel, 1, RenderTargets_Get()->normal);
  Render_BindShaderResource(kGpuStagePixel, 3, g_mb.noise);
  FSFX_SetViewportSize(W / 2, H / 2);
  Render_BeginFullscreenPass(true);
  FSFX_BindRegionRaster();

  // The velocity map is finished first. It is bound for reading only after kHalf1 has replaced it
  // as the target, since a texture cannot be both at once.
  FSFX_BindOwnTarget(g_mb.targets[kVelocity]);
  FSFX_DrawWith(g_mb.velocity);
  FSFX_BindOwnTarget(g_mb.targets[kHalf1]);
  Render_BindShaderResource(kGpuStagePixel, 2, g_mb.textures[kVelocity]);
  FSFX_DrawWith(g_mb.halfCopy);
  uint32_t last = kHalf1;
  static const float multipliers[3] = {1.0f, 0.5f, 0.25f};
  // Ping-pong between the half-size targets: the copy is in kHalf1, the turns write kHalf0,
  // kHalf1, kHalf0, and the composite reads kHalf0. The source is unbound after each draw because
  // it is the next turn's target.
  for (uint32_t i = 0; i < 3; ++i) {
    const float it[4] = {float(i), multipliers[i], 0.0f, 0.0f};
    if (FSFX_DeviceReady() && g_mb.iterationConstants) GpuConstantBuffer_Update(g_mb.iterationConstants, 16, it);
    const uint32_t next = last == kHalf1 ? kHalf0 : kHalf1;
    FSFX_BindOwnTarget(g_mb.targets[next]);
    Render_BindShaderResource(kGpuStagePixel, 4, g_mb.textures[last]);
    FSFX_DrawWith(g_mb.iteration);
    FSFX_UnbindPixelTextures(4, 1);
    last = next;
  }

  FSFX_RestoreTargets(saved, false);
  // The passes above left the half-size viewport, and the restore was told not to touch it.
  FSFX_SetViewportSize(W, H);
  Render_BindShaderResource(kGpuStagePixel, 4, g_mb.textures[last]);
  FSFX_DrawWith(g_mb.composite);
  // Releases the normals, velocity, noise and blurred image, so later passes can bind those
  // textures as targets.
  FSFX_UnbindPixelTextures(1, 4);
}
