/*
 * Owns the state a frame is drawn with: the render mutex, the record of bound targets, the render
 * targets themselves, the default samplers and the frame constants. Render_BeginFrame takes the
 * mutex, sizes the drawing area and fills the constants; Render_EndFrame composites, presents and
 * lets the mutex go, so the two have to be paired on one thread. Render_CreateTargets derives the
 * render size from the back buffer and the supersampling factor, and Render_ReleaseTargets has to
 * come before a change of size. The accessors hand out pointers to the globals here, which other
 * passes read and write directly.
 */
#include "render/core/frame/render_frame.h"
#include "render/core/frame/stereo_resources.h"

#include <cstring>

#include "animation/services/camera_service.h"
#include "app/console.h"
#include "foundation/memory/heap.h"
#include "foundation/memory/recursive_lock.h"
#include "game/cameras/view/camera.h"
#include "game/flow/services/gui_service.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/screenshot.h"
#include "render/core/frame/fullscreen_pass.h"
#include "render/core/frame/render_scale.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_formats.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_photo_mode.h"
#include "resources/services/render_effects_post_passes.h"

namespace {
// Recursive because a frame holds it from begin to end while functions called in between, such as
// Render_UnbindRenderTargets, lock it again.
RecursiveLock g_renderMutex;
// Set by frame begin, cleared by frame end: an end without its begin (or
// before the device) leaves the mutex alone.
bool g_frameOpen = false;
RenderSizes g_sizes;
// Mirrors what was last bound through the functions below, so a pass can save and restore it. It
// holds plain pointers and no references, which is why Render_ReleaseTargets has to clear it.
RenderBindings g_bindings;
RenderTargets g_targets;
RenderFrameResources g_frame;

// Link in a list that keeps registration order. Nodes come from Heap_Alloc and are given back by
// Render_ClearResizeCallbacks.
struct ResizeNode {
  ResizeNode* next;
  ResizeNode* prev;
  RenderResizeCallback fn;
};
ResizeNode* g_resizeFirst = nullptr;
ResizeNode* g_resizeLast = nullptr;
uint32_t g_resizeCount = 0;

// Null until there is a device; the binding functions still update their record in that case and
// skip the GPU call.
gpu::Context* FrameCtx() { return RenderDevice_Get()->context; }

template <class T>
void FrameDrop(T*& p) {
  GpuObject_Release(p);
  p = nullptr;
}

// The device objects carry the names so the live-object report shows them.
void NameTexture(GpuTexture* t, const char* name) {
  if (!t) return;
  t->SetName(name);
  if (t->shaderView) t->shaderView->SetName(name);
}
void NameTarget(GpuRenderTarget* t, const char* name) {
  if (!t) return;
  t->SetName(name);
  if (t->view) t->view->SetName(name);
}

// The texture can be both drawn to and sampled. The name goes on the resource, the wrapper and the
// shader view; a failed creation comes back as null.
GpuTexture* MakeTexture(int32_t format, uint32_t width, uint32_t height, const char* name) {
  GpuTexture* t = GpuTexture_Create2D(format, kGpuBindShaderResource | kGpuBindRenderTarget, width, height,
                                      kGpuUsageDefault, kGpuCpuNone, nullptr);
  if (t && t->resource) t->resource->SetName(name);
  NameTexture(t, name);
  return t;
}
GpuRenderTarget* MakeTarget(GpuTexture* texture, int32_t format, const char* name) {
  GpuRenderTarget* t = GpuRenderTarget_Create(texture, format);
  NameTarget(t, name);
  return t;
}
// Reads an existing texture through another format. This is how one typeless buffer serves as an
// sRGB view and a linear view of the same bytes.
GpuTexture* MakeView(GpuTexture* texture, int32_t format, const char* name) {
  GpuTexture* t = GpuTexture_CreateView(texture, GpuFormat_ToDxgi(format));
  NameTexture(t, name);
  return t;
}
// A swap chain target comes with a texture wrapper that no field of RenderTargets keeps, so it has
// to be released here too. The wrapper is fetched first because the drop clears the pointer that
// leads to it.
void FrameDropSwapTarget(GpuRenderTarget*& t) {
  if (!t) return;
  GpuTexture* wrapper = t->texture;
  FrameDrop(t);
  GpuObject_Release(wrapper);
}
// Same scheme as for the swap chain targets: the depth texture is reachable just through its
// target. The read-only depth target is made from the main one and goes through plain FrameDrop,
// so the texture is not released twice.
void FrameDropDepth(GpuDepthTarget*& d) {
  if (!d) return;
  GpuTexture* tex = d->texture;
  FrameDrop(d);
  GpuObject_Release(tex);
}

// Turns the first count entries of the record into views and binds them with the depth view. An
// empty entry becomes a null view, which leaves that slot unbound. Callers keep count at 8 or
// below, the size of the array.
void BindRecorded(uint32_t count) {
  gpu::Context* c = FrameCtx();
  if (!c) return;
  gpu::View* views[8] = {};
  for (uint32_t i = 0; i < count && i < 8; ++i) views[i] = g_bindings.targets[i] ? g_bindings.targets[i]->view : nullptr;
  gpu::View* depth = g_bindings.depth ? g_bindings.depth->depthView : nullptr;
  c->SetRenderTargets(count, views, depth);
}

// Raises sizeChanged just for a real change, so the view constants are not rebuilt for an equal
// size. Whoever rebuilds them clears the flag.
void StoreArea(int32_t width, int32_t height) {
  if (width == g_sizes.areaWidth && height == g_sizes.areaHeight) return;
  g_sizes.areaWidth = width;
  g_sizes.areaHeight = height;
  g_sizes.halfAreaWidth = float(width) * 0.5f;
  g_sizes.halfAreaHeight = float(height) * 0.5f;
  g_sizes.sizeChanged = true;
}

void PutMatrix(uint8_t* at, const Mat44& m) { std::memcpy(at, m.m, sizeof m.m); }
void PutFloats(uint8_t* at, const float* f, uint32_t n) { std::memcpy(at, f, n * sizeof(float)); }

// The eight default samplers: filter and address codes per slot.
constexpr uint32_t kSamplerFilter[8] = {0, 0, 7, 7, 8, 8, 5, 5};  // point, linear, anisotropic, min-linear mag-point
constexpr uint32_t kSamplerAddress[8] = {0, 2, 0, 2, 0, 2, 0, 2};  // wrap, clamp
}  // namespace

// ---- the render mutex ------------------------------------------------------------
void RenderMutex_Lock() { RecursiveLock_Lock(&g_renderMutex); }
void RenderMutex_Unlock() { RecursiveLock_Unlock(&g_renderMutex); }
bool RenderMutex_HeldHere() { return RecursiveLock_IsHeldByCaller(&g_renderMutex); }
// Tells whether some thread holds the mutex, not which one. The relaxed read is a snapshot that
// may be outdated at once; use RenderMutex_HeldHere to check for the calling thread.
bool RenderMutex_Held() { return g_renderMutex.owner.load(std::memory_order_relaxed) != 0; }
void Render_UnlockMutex() { RenderMutex_Unlock(); }

RenderSizes* RenderSizes_Get() { return &g_sizes; }
RenderBindings* RenderBindings_Get() { return &g_bindings; }
RenderTargets* RenderTargets_Get() { return &g_targets; }
RenderFrameResources* RenderFrame_Get() { return &g_frame; }

// ---- bindings ------------------------------------------------------------------------
void Render_SetRenderTarget(GpuRenderTarget* target, GpuDepthTarget* depth) {
  // All slots are cleared, not just the first, so that targets of an earlier multi-target pass do
  // not linger in the record.
  for (GpuRenderTarget*& t : g_bindings.targets) t = nullptr;
  g_bindings.targets[0] = target;
  g_bindings.depth = depth;
  BindRecorded(1);
}

void Render_SetRenderTargets(GpuRenderTarget* const* targets, uint32_t count, GpuDepthTarget* depth) {
  if (count > 8) count = 8;
  // Slots from count upwards are cleared, and a null array counts as all slots empty.
  for (uint32_t i = 0; i < 8; ++i) g_bindings.targets[i] = i < count && targets ? targets[i] : nullptr;
  g_bindings.depth = depth;
  BindRecorded(count);
}

// Unbinds all eight slots and the depth, needed before a texture that was drawn to is read by a
// shader.
void Render_UnbindRenderTargets() {
  for (GpuRenderTarget*& t : g_bindings.targets) t = nullptr;
  g_bindings.depth = nullptr;
  if (gpu::Context* c = FrameCtx()) {
    RenderMutex_Lock();
    gpu::View* none[8] = {};
    c->SetRenderTargets(8, none, nullptr);
    RenderMutex_Unlock();
  }
}

// The viewport is recorded even without a context, since Render_DrawResample restores it from the
// record. The depth range is fixed at 0 to 1.
void Render_SetViewport(float x, float y, float width, float height) {
  g_bindings.viewport = gpu::Viewport{x, y, width, height, 0.0f, 1.0f};
  if (gpu::Context* c = FrameCtx()) c->SetViewports(1, &g_bindings.viewport);
}

void Render_SetScissor(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const gpu::ScissorRect r{left, top, right, bottom};
  if (gpu::Context* c = FrameCtx()) c->SetScissorRects(1, &r);
}

// The answer changes within a frame, when Render_BeginOverlayPass sets the flag, so ask again
// rather than keep the pointer.
GpuRenderTarget* Render_GetFinalTarget() {
  return g_frame.overlayBegun ? g_targets.resampleTarget : g_targets.finalTarget;
}
GpuRenderTarget* Render_GetFinalLinearTarget() {
  return g_frame.overlayBegun ? g_targets.resampleLinearTarget : g_targets.finalLinearTarget;
}

// During the HDR phase the scene is in the floating-point colour texture, afterwards in the final
// image. Render_GetSceneColourTexture makes the same choice for reading, and the two have to
// agree.
GpuRenderTarget* Render_GetSceneColourTarget() {
  return RenderDevice_Get()->hdrPhase ? g_targets.colourTarget : Render_GetFinalTarget();
}
GpuTexture* Render_GetSceneColourTexture() {
  if (RenderDevice_Get()->hdrPhase) return g_targets.colour;
  return g_frame.overlayBegun ? g_targets.resampleView : g_targets.finalView;
}

// ---- targets -------------------------------------------------------------------------
bool Render_CreateTargets(int32_t width, int32_t height) {
  RenderDevice* rd = RenderDevice_Get();
  const float factor = rd->supersampling;
  // The cast cuts off fractions: 1366 x 768 at 0.75 is 1024.5 x 576 and becomes 1024 x 576.
  rd->renderWidth = int32_t(float(width) * factor);
  rd->renderHeight = int32_t(float(height) * factor);
  StoreArea(rd->renderWidth, rd->renderHeight);
  if (rd->renderHeight > 0) rd->aspect = float(rd->renderWidth) / float(rd->renderHeight);
  GuiService_Get()->GuiScreen_OnRenderSizeChanged();
  // The sizes, the aspect and the GUI are already up to date at this point, so they are right even
  // when no targets can be made.
  if (!rd->device || !rd->swapChain || width <= 0 || height <= 0) return false;

  RenderMutex_Lock();
  const uint32_t rw = uint32_t(rd->renderWidth), rh = uint32_t(rd->renderHeight);
  const uint32_t bw = uint32_t(width), bh = uint32_t(height);
  RenderTargets& t = g_targets;
  // This group is made once and kept while mainBackBuffer exists. A new size takes effect here
  // just after Render_ReleaseTargets; a repeated call on its own leaves these buffers at their old
  // size.
  if (!t.mainBackBuffer) {
    t.swapSrgb = GpuRenderTarget_CreateFromSwapChain(rd->swapChain, kGpuFormatRGBA8Srgb);
    NameTarget(t.swapSrgb, "Real Back Buffer RT (Swap Chain RT) sRGB");
    t.swapLinear = GpuRenderTarget_CreateFromSwapChain(rd->swapChain, kGpuFormatRGBA8);
    NameTarget(t.swapLinear, "Real Back Buffer RT (Swap Chain RT) UNORM");
    // Typeless, so that the sRGB and the linear target and view made below can share its memory.
    t.mainBackBuffer = MakeTexture(kGpuFormatRGBA8Typeless, rw, rh, "Main Back Buffer");
    t.finalTarget = MakeTarget(t.mainBackBuffer, kGpuFormatRGBA8Srgb, "Final RT");
    t.finalView = MakeView(t.mainBackBuffer, kGpuFormatRGBA8Srgb, "Final View");
    t.finalLinearTarget = MakeTarget(t.mainBackBuffer, kGpuFormatRGBA8, "Final Linear RT");
    t.finalLinearView = MakeView(t.mainBackBuffer, kGpuFormatRGBA8, "Final Linear View");
    // Has the size of the back buffer, not the render size, because the overlay is drawn at output
    // resolution.
    t.resampleBuffer = MakeTexture(kGpuFormatRGBA8Typeless, bw, bh, "SS Resample Buffer");
    t.resampleTarget = MakeTarget(t.resampleBuffer, kGpuFormatRGBA8Srgb, "SSResample Buffer RT");
    t.resampleLinearTarget = MakeTarget(t.resampleBuffer, kGpuFormatRGBA8, "SSResample Buffer Linear RT");
    t.resampleView = MakeView(t.resampleBuffer, kGpuFormatRGBA8Srgb, "SS Resample Buffer view");
    t.resampleLinearView = MakeView(t.resampleBuffer, kGpuFormatRGBA8, "SS Resample  Linear Buffer view");
  }
  // Same format and size as the colour texture below, as CopyResource in Render_CopySceneColour
  // demands.
  if (!t.capture) t.capture = MakeTexture(kGpuFormatR11G11B10Float, rw, rh, "Capture Texture");
  // Made on every call; any earlier ones are let go first so that a repeated
  // call does not leak them.
  FrameDrop(t.colourTarget);
  FrameDrop(t.colour);
  FrameDrop(t.normalTarget);
  FrameDrop(t.normal);
  FrameDrop(t.albedoTarget);
  FrameDrop(t.albedo);
  FrameDrop(t.depthReadOnly);
  FrameDropDepth(t.depth);
  FrameDropDepth(t.depthCopy);
  t.colour = MakeTexture(kGpuFormatR11G11B10Float, rw, rh, "Colour Texture");
  t.colourTarget = MakeTarget(t.colour, kGpuFormatNone, "Colour RT");
  t.normal = MakeTexture(kGpuFormatRGBA16Float, rw, rh, "Normal Texture");
  t.normalTarget = MakeTarget(t.normal, kGpuFormatNone, "Normal RT");
  t.albedo = MakeTexture(kGpuFormatRGBA16Float, rw, rh, "Albedo Texture");
  t.albedoTarget = MakeTarget(t.albedo, kGpuFormatNone, "Albedo RT");
  t.depth = GpuDepthTarget_Create(0, true, 0, rw, rh);
  if (t.depth) t.depth->SetName("Main Depth");
  t.depthReadOnly = GpuDepthTarget_CreateReadOnly(t.depth);
  // Matches the main depth in size, so that Render_CopySceneDepth can copy the whole resource.
  t.depthCopy = GpuDepthTarget_Create(0, false, 0, rw, rh);
  if (t.depthCopy) t.depthCopy->SetName("Main Depth Copy");
  Stereo_CreateResources(rw, rh);

  Render_SetRenderTarget(t.finalTarget, nullptr);
  Render_SetViewport(0.0f, 0.0f, float(rw), float(rh));
  RenderMutex_Unlock();
  // Success is judged by the final target and the sRGB swap chain target alone; other targets may
  // still be null after a true answer.
  return t.finalTarget != nullptr && t.swapSrgb != nullptr;
}

// Gives back what Render_CreateTargets made, stereo resources included, targets and views ahead of
// the textures they look at. With mainBackBuffer null again, the next Render_CreateTargets builds
// the complete set.
void Render_ReleaseTargets() {
  RenderMutex_Lock();
  RenderTargets& t = g_targets;
  Stereo_ReleaseResources();
  FrameDrop(t.depthReadOnly);
  FrameDropDepth(t.depth);
  FrameDropDepth(t.depthCopy);
  FrameDrop(t.albedoTarget);
  FrameDrop(t.albedo);
  FrameDrop(t.normalTarget);
  FrameDrop(t.normal);
  FrameDrop(t.colourTarget);
  FrameDrop(t.colour);
  FrameDrop(t.resampleTarget);
  FrameDrop(t.resampleLinearTarget);
  FrameDrop(t.resampleView);
  FrameDrop(t.resampleLinearView);
  FrameDrop(t.resampleBuffer);
  FrameDrop(t.capture);
  FrameDrop(t.finalLinearView);
  FrameDrop(t.finalLinearTarget);
  FrameDrop(t.finalView);
  FrameDrop(t.finalTarget);
  FrameDropSwapTarget(t.swapSrgb);
  FrameDropSwapTarget(t.swapLinear);
  FrameDrop(t.mainBackBuffer);
  // The record must not keep what was just let go.
  for (GpuRenderTarget*& b : g_bindings.targets) b = nullptr;
  g_bindings.depth = nullptr;
  RenderMutex_Unlock();
}

void Render_SetSupersampling(float factor) {
  // Values near 1 become exactly 1, since Render_BeginOverlayPass compares with 1.0f to skip the
  // resample: 0.995 would otherwise cost an extra pass for no visible gain.
  if (factor > 0.99f && factor < 1.01f) factor = 1.0f;
  if (factor < 0.01f) factor = 0.01f;
  RenderDevice* rd = RenderDevice_Get();
  if (factor == rd->supersampling) return;
  // Held across release and creation, so that a thread that takes the mutex does not find the
  // targets half gone. The inner locks just nest.
  RenderMutex_Lock();
  rd->supersampling = factor;
  Render_ReleaseTargets();
  Render_CreateTargets(rd->backBufferWidth, rd->backBufferHeight);
  Render_AfterSizeChange();
  RenderMutex_Unlock();
  Console_PrintfNarrow("Render: supersampling %.2f, render size %d x %d", double(factor), rd->renderWidth,
                       rd->renderHeight);
}

// ---- samplers ------------------------------------------------------------------------
void Render_ReleaseSamplers() {
  RenderMutex_Lock();
  for (uint32_t i = 0; i < 8; ++i) {
    // The slots are emptied before the sampler is dropped, so the pixel and vertex stages do not
    // keep a released object bound.
    Render_BindSampler(kGpuStagePixel, i, nullptr);
    Render_BindSampler(kGpuStageVertex, i, nullptr);
    FrameDrop(g_frame.samplers[i]);
  }
  RenderMutex_Unlock();
}

void Render_SetDefaultSamplers() {
  RenderMutex_Lock();
  Render_ReleaseSamplers();
  uint32_t aniso = GraphicsOptions_Get()->maxAnisotropy;
  // 16 is the highest anisotropy Direct3D accepts.
  if (aniso > 16) aniso = 16;
  // Even slots wrap and odd slots clamp, with one filter per pair. Slot 5, for example, takes
  // filter code 8 and address code 2.
  for (uint32_t i = 0; i < 8; ++i) {
    GpuSamplerDesc d;
    d.filter = kSamplerFilter[i];
    d.addressU = d.addressV = d.addressW = kSamplerAddress[i];
    d.mipLodBias = 0.0f;
    d.maxAnisotropy = aniso;
    d.comparison = 1;  // never
    GpuSamplerState* s = GpuSamplerState_Create(d);
    if (s) s->SetName("Default Sampler");
    if (s && s->state) s->state->SetName("Default Sampler");
    g_frame.samplers[i] = s;
    Render_BindSampler(kGpuStagePixel, i, s);
    Render_BindSampler(kGpuStageCompute, i, s);
    Render_BindSampler(kGpuStageVertex, i, s);
  }
  RenderMutex_Unlock();
}

// ---- frame resources -------------------------------------------------------------------
void Render_CreateFrameResources() {
  RenderMutex_Lock();
  g_frame.frameConstants = GpuConstantBuffer_Create(kFrameConstantsBytes);
  if (g_frame.frameConstants && g_frame.frameConstants->buffer) g_frame.frameConstants->buffer->SetName("FrameConstants");
  const RenderShaderBlob resample = RenderShader_Blob(kShaderResamplePs);
  g_frame.resampleShader = GpuShader_CreatePixel(resample.code, resample.size);
  // The buffer sizes match the arrays written to them: 16 bytes for the four floats of
  // Render_DrawResample, and 32 for the eight floats of Render_Composite in floatx8.
  g_frame.vector4 = GpuConstantBuffer_Create(16);
  if (g_frame.vector4 && g_frame.vector4->buffer) g_frame.vector4->buffer->SetName("Orvex_AVector4");
  const RenderShaderBlob gamma = RenderShader_Blob(kShaderGammaCopyPs);
  g_frame.gammaShader = GpuShader_CreatePixel(gamma.code, gamma.size);
  g_frame.floatx8 = GpuConstantBuffer_Create(32);
  if (g_frame.floatx8 && g_frame.floatx8->buffer) g_frame.floatx8->buffer->SetName("Floatx8");
  g_frame.defaultBlend = GpuBlendState_Create(GpuBlendDesc());
  RenderMutex_Unlock();
}

// Leaves the frame constants alone; they have their own release in Render_ReleaseFrameConstants,
// and the samplers theirs in Render_ReleaseSamplers.
void Render_ReleaseFrameResources() {
  RenderMutex_Lock();
  FrameDrop(g_frame.resampleShader);
  FrameDrop(g_frame.vector4);
  FrameDrop(g_frame.gammaShader);
  FrameDrop(g_frame.floatx8);
  FrameDrop(g_frame.defaultBlend);
  RenderMutex_Unlock();
}

void Render_ReleaseFrameConstants() {
  RenderMutex_Lock();
  FrameDrop(g_frame.frameConstants);
  RenderMutex_Unlock();
}

// ---- frame constants -----------------------------------------------------------------
void Render_UpdateViewConstants() {
  // Builds the block in memory at fixed byte offsets and uploads it in one go. The offsets are a
  // contract with the shaders that read the buffer, so moving a value here means changing them as
  // well.
  uint8_t* b = g_frame.constants;
  // Gaps stay zero, such as bytes 396 to 399 between the camera position and the reciprocal area
  // size.
  std::memset(b, 0, kFrameConstantsBytes);
  Mat44 view, proj, world, invProj;
  Camera_Matrix4View(&view);
  Camera_GetProjectionMatrix(&proj);
  Camera_GetWorldMatrix(&world);
  Camera_GetInverseProjectionMatrix(&invProj);
  PutMatrix(b + 0, view);
  PutMatrix(b + 64, proj);
  PutMatrix(b + 128, Mat44_Mul(view, proj));
  PutMatrix(b + 192, world);
  PutMatrix(b + 256, invProj);
  PutMatrix(b + 320, Mat44_Mul(invProj, world));
  const Camera* cam = Camera_Current();
  const float pos[3] = {cam->position.x, cam->position.y, cam->position.z};
  PutFloats(b + 384, pos, 3);
  const float rcp[2] = {g_sizes.areaWidth > 0 ? 1.0f / float(g_sizes.areaWidth) : 0.0f,
                        g_sizes.areaHeight > 0 ? 1.0f / float(g_sizes.areaHeight) : 0.0f};
  PutFloats(b + 400, rcp, 2);
  const float n = cam->nearClip, f = cam->farClip;
  const float range = f - n;
  // Two factors that turn a depth value d back into a distance as first / (second - d). With near
  // 0.1 and far 100 they are about 0.1001 and 1.001, so d = 0 gives 0.1 and d = 1 gives 100. Equal
  // clip distances give zeros instead of a division by zero.
  const float unpack[2] = {range != 0.0f ? n * f / range : 0.0f, range != 0.0f ? f / range : 0.0f};
  PutFloats(b + 408, unpack, 2);
  for (int i = 0; i < kFrustumPlaneCount; ++i) {
    const Vec3& nrm = cam->frustum.normals[i];
    // The distance is negated so that a four-component dot product with (x, y, z, 1) gives the
    // signed distance to the plane. Plane 2 lands at byte 448.
    const float plane[4] = {nrm.x, nrm.y, nrm.z, -cam->frustum.distances[i]};
    PutFloats(b + 416 + 16 * i, plane, 4);
  }
  // The sixth plane stays zero.
  GpuConstantBuffer_Update(g_frame.frameConstants, kFrameConstantsBytes, b);
}

// ---- frames ----------------------------------------------------------------------------
void Render_BeginFrame() {
  RenderScale_Update();
  // Stays locked when this function returns, the early return included; Render_EndFrame releases
  // it.
  RenderMutex_Lock();
  if (g_frameOpen) {
    // A begin without its end: the frame stays one hold deep.
    RenderMutex_Unlock();
  }
  g_frameOpen = true;
  RenderDevice* rd = RenderDevice_Get();
  rd->hdrPhase = true;
  const RenderScalePair scale = RenderScale_GetPair();
  // A switch that fails leaves the request pending, so it is tried again next frame.
  if (rd->pendingFullscreenSwitch && rd->swapChain) {
    if (rd->swapChain->SetFullscreenState(true, nullptr) >= 0) rd->pendingFullscreenSwitch = false;
  }
  gpu::Context* c = FrameCtx();
  // The frame counts as open even here, so the caller still has to call Render_EndFrame.
  if (!rd->ready || !c) return;
  Screenshot_BeginFrame();
  const float rw = float(rd->renderWidth), rh = float(rd->renderHeight);
  Render_SetViewport(0.0f, 0.0f, rw, rh);
  // Sends drawing back to the final target after the last frame's overlay.
  g_frame.overlayBegun = false;
  // Dynamic scaling shrinks the drawn area, not the targets: 1920 x 1080 at 0.75 on both axes
  // fills 1440 x 810 of the same texture. StoreArea, scissor and reciprocal size follow this area.
  Render_SetViewport(0.0f, 0.0f, rw * scale.x, rh * scale.y);
  StoreArea(int32_t(rw * scale.x), int32_t(rh * scale.y));
  if (g_sizes.viewDirty || g_sizes.sizeChanged) {
    Render_UpdateViewConstants();
    g_sizes.viewDirty = g_sizes.sizeChanged = false;
  }
  Render_SetScissor(0, 0, g_sizes.areaWidth, g_sizes.areaHeight);
  GuiService_Get()->GuiScreen_OnRenderSizeChanged();
  if (g_targets.depth && g_targets.depth->depthView) c->ClearDepthStencil(g_targets.depth->depthView, 3, 1.0f, 0);
  // Runs without a condition, because the camera is read anew each frame even when no size
  // changed.
  Render_UpdateViewConstants();
  Render_BindConstantBuffer(kGpuStageVertex, 0, g_frame.frameConstants);
  Render_BindConstantBuffer(kGpuStagePixel, 0, g_frame.frameConstants);
  Render_BindConstantBuffer(kGpuStageCompute, 0, g_frame.frameConstants);
  Render_SetScissor(0, 0, g_sizes.areaWidth, g_sizes.areaHeight);
  // Same layout as in Render_Composite, with a neutral gamma of 1 at index 4 until the composite
  // writes the real option.
  const float consts[8] = {0, 0, 0, 0, 1, 1, 0, 0};
  GpuConstantBuffer_Update(g_frame.floatx8, sizeof consts, consts);
  Render_BindConstantBuffer(kGpuStagePixel, 7, g_frame.floatx8);
}

void Render_EndFrame() {
  // Only a frame that frame begin opened is closed; the mutex it took is
  // released whether or not the renderer is ready.
  if (!g_frameOpen) return;
  RenderDevice* rd = RenderDevice_Get();
  if (rd->ready && rd->context && rd->swapChain) {
    const bool vsync = GraphicsOptions_Get()->vsync;
    // Order matters: the composite fills the back buffer, the photo and screenshot read it, and
    // just then is it presented, after which its contents can no longer be relied on.
    Render_Composite();
    // A photo is what the back buffer holds now, interface included.
    RenderEffectsPhotoMode_Get()->PhotoCapture_SaveIfRequested();
    Screenshot_WriteIfAsked();
    const int32_t hr = rd->swapChain->Present(vsync ? 1u : 0u, 0);
    // Results that are not classed as device loss count as a presented frame.
    if (Render_IsDeviceLostResult(hr)) {
      Render_ReportDeviceLost(hr, rd->device ? rd->device->RemovedReason() : 0);
    } else {
      ++rd->presentedFrames;
    }
    if (GraphicsOptions_Get()->syncToGpu) Render_SyncToGpu();
  }
  // The copy belongs to this frame. The pointer is not owned, so it is cleared without a release.
  g_frame.sceneCopy = nullptr;
  g_frameOpen = false;
  RenderMutex_Unlock();
}

// Keeps the CPU from running far ahead of the GPU with two queries used in turn. The third call
// waits for the query ended in the first, so up to two frames may be in flight. The wait is a busy
// loop that ends on any result other than kFalse.
void Render_SyncToGpu() {
  RenderDevice* rd = RenderDevice_Get();
  gpu::Context* c = FrameCtx();
  gpu::Query* q = rd->queries[rd->currentQuery & 1];
  if (q && c) {
    uint32_t done = 0;
    while (c->GetData(q, &done) == gpu::kFalse) {
    }
    c->End(q);
  }
  rd->currentQuery = (rd->currentQuery + 1) & 1;
}

// Makes the scene colour readable while the original stays a render target, either by a plain copy
// into capture or through the post passes. The result stays in sceneCopy until Render_EndFrame
// clears it.
bool Render_CopySceneColour() {
  if (g_frame.plainCopy) {
    gpu::Context* c = FrameCtx();
    if (c && g_targets.capture && g_targets.colour && g_targets.capture->resource && g_targets.colour->resource)
      c->CopyResource(g_targets.capture->resource, g_targets.colour->resource);
    g_frame.sceneCopy = g_targets.capture;
  } else {
    g_frame.sceneCopy = RenderEffectsPostPasses_Get()->FSFX_CopySceneToPingPong();
  }
  return g_frame.sceneCopy != nullptr;
}

// Lets shaders read the depth while the main one stays bound. Null means a link in the chain of
// objects is absent and nothing was copied. The returned texture still belongs to depthCopy, so
// the caller must not release it.
GpuTexture* Render_CopySceneDepth() {
  gpu::Context* c = FrameCtx();
  const RenderTargets& t = g_targets;
  if (!c || !t.depth || !t.depthCopy || !t.depth->texture || !t.depthCopy->texture) return nullptr;
  if (!t.depth->texture->resource || !t.depthCopy->texture->resource) return nullptr;
  c->CopyResource(t.depthCopy->texture->resource, t.depth->texture->resource);
  return t.depthCopy->texture;
}

// ---- resize callbacks ---------------------------------------------------------------------
void Render_RegisterResizeCallback(RenderResizeCallback fn) {
  // A null function is ignored, and so is the registration when the allocation fails. Registering
  // the same function twice makes it run twice.
  if (!fn) return;
  ResizeNode* n = static_cast<ResizeNode*>(Heap_Alloc(sizeof(ResizeNode)));
  if (!n) return;
  *n = ResizeNode{nullptr, g_resizeLast, fn};
  if (g_resizeLast) g_resizeLast->next = n;
  else g_resizeFirst = n;
  g_resizeLast = n;
  ++g_resizeCount;
}

void Render_ClearResizeCallbacks() {
  for (ResizeNode* n = g_resizeFirst; n;) {
    // The link is read before the node is freed, since the node's memory is gone afterwards.
    ResizeNode* next = n->next;
    Heap_Free(n);
    n = next;
  }
  g_resizeFirst = g_resizeLast = nullptr;
  g_resizeCount = 0;
}

void Render_RunResizeCallbacks() {
  // Runs in registration order. The next link is read after the callback returns, so a callback
  // must not clear the list; one registered during the run is appended and still called.
  for (ResizeNode* n = g_resizeFirst; n; n = n->next) n->fn();
}
