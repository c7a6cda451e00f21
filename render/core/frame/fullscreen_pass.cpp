/*
 * Draws the screen-sized passes of a frame and keeps their GPU objects in two globals, one for the
 * common geometry state and one for the anti-aliasing. A pass binds its input, constants and pixel
 * shader, lets Render_BeginFullscreenPass set the geometry state and issues a single draw. The
 * passes meet through overlayBegun: once Render_BeginOverlayPass sets it, the image lives in the
 * resample buffer and Render_Composite reads it from there instead of the final view. The init
 * functions have to run before the passes can draw with their shaders.
 */
#include "render/core/frame/fullscreen_pass.h"

#include "animation/services/camera_service.h"

#include "game/flow/services/gui_service.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/render_scale.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_formats.h"
#include "resources/services/render_service.h"
#include "resources/services/render_effects_post_passes.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/options/graphics_options.h"

namespace {
FullscreenPass g_pass;
Fxaa g_fxaa;

gpu::Context* PassCtx() { return RenderDevice_Get()->context; }

// Takes the pointer by reference so that the global it came from is null afterwards and later null
// checks see the object as gone.
template <class T>
void PassDrop(T*& p) {
  GpuObject_Release(p);
  p = nullptr;
}

GpuShader* PixelShader(uint32_t id) {
  const RenderShaderBlob b = RenderShader_Blob(id);
  return GpuShader_CreatePixel(b.code, b.size);
}

void BindPixelShader(GpuShader* s) {
  if (gpu::Context* c = PassCtx()) c->SetShader(gpu::kStagePixel, s ? s->shader : nullptr);
}

// Index 10 leaves the device's blend state to the pass: the default state.
void UseDefaultBlend() {
  RenderFrameResources* f = RenderFrame_Get();
  if (f->blendIndex != 10) f->blendIndex = 10;
  if (gpu::Context* c = PassCtx()) c->SetBlendState(f->defaultBlend ? f->defaultBlend->state : nullptr, nullptr, 0xFFFFFFFFu);
}

void DrawTriangle() {
  if (gpu::Context* c = PassCtx()) c->Draw(3, 0);
}
}  // namespace

FullscreenPass* FullscreenPass_Get() { return &g_pass; }
Fxaa* Fxaa_Get() { return &g_fxaa; }

void Render_InitFullscreenPass() {
  RenderMutex_Lock();
  const RenderShaderBlob vs = RenderShader_Blob(kShaderFullscreenVs);
  g_pass.vertexShader = GpuShader_CreateVertex(vs.code, vs.size);
  GpuRasterizerDesc d;
  d.solid = 1;
  d.cullMode = 0;
  d.depthBias = 0;
  d.depthClip = 1;
  d.scissor = 0;
  d.multisample = 0;
  d.antialiasedLines = 0;
  g_pass.rasterizer = GpuRasterizerState_Create(d);
  RenderMutex_Unlock();
}

void Render_ReleaseFullscreenPass() {
  RenderMutex_Lock();
  PassDrop(g_pass.vertexShader);
  PassDrop(g_pass.rasterizer);
  RenderMutex_Unlock();
}

// Sets up a draw without vertex data: the input layout and two vertex buffer slots are cleared,
// which leaves the vertex shader just the vertex index to work from. Passing false keeps the
// vertex shader that is already bound. Blend state, pixel shader and target stay the caller's job.
void Render_BeginFullscreenPass(bool bindVertexShader) {
  gpu::Context* c = PassCtx();
  if (!c) return;
  c->SetTopology(gpu::kTopologyTriangleList);
  c->SetInputLayout(nullptr);
  gpu::Resource* none[2] = {};
  const uint32_t zero[2] = {0, 0};
  c->SetVertexBuffers(0, 2, none, zero, zero);
  if (bindVertexShader) c->SetShader(gpu::kStageVertex, g_pass.vertexShader ? g_pass.vertexShader->shader : nullptr);
  c->SetRasterizerState(g_pass.rasterizer ? g_pass.rasterizer->state : nullptr);
}

void Fxaa_Init() {
  RenderMutex_Lock();
  g_fxaa.shaders[0] = PixelShader(kShaderFxaa1Ps);
  g_fxaa.shaders[1] = PixelShader(kShaderFxaa2Ps);
  g_fxaa.shaders[2] = PixelShader(kShaderFxaa3Ps);
  g_fxaa.constants = GpuConstantBuffer_Create(16);
  if (g_fxaa.constants && g_fxaa.constants->buffer) g_fxaa.constants->buffer->SetName("Orvex_FXAAConstants");
  RenderMutex_Unlock();
}

void Fxaa_Release() {
  RenderMutex_Lock();
  for (GpuShader*& s : g_fxaa.shaders) PassDrop(s);
  PassDrop(g_fxaa.constants);
  RenderMutex_Unlock();
}

// Sets no target or viewport itself, so the caller has to have them in place. Quality 1 to 3 picks
// shaders[0] to shaders[2]; other values return before the scene is copied.
void Fxaa_Apply() {
  const int32_t quality = GraphicsOptions_Get()->fxaaQuality;
  if (quality < 1 || quality > 3) return;
  Render_BindShaderResource(kGpuStagePixel, 0, RenderEffectsPostPasses_Get()->FSFX_CopySceneToPingPong());
  Render_BeginFullscreenPass(true);
  BindPixelShader(g_fxaa.shaders[quality - 1]);
  const RenderSizes* s = RenderSizes_Get();
  // Size of one texel in texture coordinates: an area 1600 wide gives 0.000625. A size of zero
  // gives 0 instead of a division by zero.
  const float consts[4] = {s->areaWidth > 0 ? 1.0f / float(s->areaWidth) : 0.0f,
                           s->areaHeight > 0 ? 1.0f / float(s->areaHeight) : 0.0f, 0.0f, 0.0f};
  GpuConstantBuffer_Update(g_fxaa.constants, sizeof consts, consts);
  Render_BindConstantBuffer(kGpuStagePixel, 0, g_fxaa.constants);
  RenderFrameResources* f = RenderFrame_Get();
  if (f->blendIndex != 0) {
    f->blendIndex = 0;
    if (gpu::Context* c = PassCtx()) c->SetBlendState(f->defaultBlend ? f->defaultBlend->state : nullptr, nullptr, 0xFFFFFFFFu);
  }
  DrawTriangle();
}

void Render_DrawResample(GpuRenderTarget* target) {
  RenderBindings* b = RenderBindings_Get();
  RenderFrameResources* f = RenderFrame_Get();
  const RenderDevice* rd = RenderDevice_Get();
  // Render_SetRenderTarget below wipes the record, so the bindings are copied first and put back
  // at the end. Render_BeginOverlayPass relies on this: it binds the resample target before the
  // call and finds it still bound afterwards.
  GpuRenderTarget* saved[4] = {b->targets[0], b->targets[1], b->targets[2], b->targets[3]};
  GpuDepthTarget* savedDepth = b->depth;
  const gpu::Viewport savedViewport = b->viewport;
  const float bw = float(rd->backBufferWidth), bh = float(rd->backBufferHeight);
  // The target changes before finalView is bound for reading, since a texture cannot be render
  // target and shader input at once.
  Render_SetRenderTarget(target, nullptr);
  Render_SetViewport(0.0f, 0.0f, bw, bh);
  const float consts[4] = {bw > 0 ? 1.0f / bw : 0.0f, bh > 0 ? 1.0f / bh : 0.0f, 0.0f, 0.0f};
  GpuConstantBuffer_Update(f->vector4, sizeof consts, consts);
  UseDefaultBlend();
  Render_BindShaderResource(kGpuStagePixel, 0, RenderTargets_Get()->finalView);
  Render_BindConstantBuffer(kGpuStagePixel, 7, f->vector4);
  BindPixelShader(f->resampleShader);
  Render_BeginFullscreenPass(true);
  DrawTriangle();
  Render_SetRenderTargets(saved, 4, savedDepth);
  Render_SetViewport(savedViewport.x, savedViewport.y, savedViewport.width, savedViewport.height);
}

void Render_BeginOverlayPass() {
  RenderFrameResources* f = RenderFrame_Get();
  RenderDevice* rd = RenderDevice_Get();
  // The stereo eyes are made from the finished scene before the overlay.
  SceneService_Get()->Stereo_RenderEyes(false);
  // The flag lasts until Render_BeginFrame clears it, so further calls in the same frame do not
  // resample again.
  if (f->overlayBegun) return;
  if (rd->supersampling == 1.0f && !RenderScale_IsActive()) return;
  f->overlayBegun = true;
  RenderTargets* t = RenderTargets_Get();
  Render_SetRenderTarget(t->resampleTarget, nullptr);
  Render_BindShaderResource(kGpuStagePixel, 0, t->finalView);
  Render_DrawResample(t->resampleTarget);
  Render_SetViewport(0.0f, 0.0f, float(rd->backBufferWidth), float(rd->backBufferHeight));
  RenderSizes* s = RenderSizes_Get();
  // From here on the area is the back buffer: with supersampling 2 on 1920 x 1080 it drops from
  // 3840 x 2160 to 1920 x 1080, with halves 960 and 540. Render_BeginFrame stores the scene's area
  // again.
  if (s->areaWidth != rd->backBufferWidth || s->areaHeight != rd->backBufferHeight) {
    s->areaWidth = rd->backBufferWidth;
    s->areaHeight = rd->backBufferHeight;
    s->halfAreaWidth = float(s->areaWidth) * 0.5f;
    s->halfAreaHeight = float(s->areaHeight) * 0.5f;
    s->sizeChanged = true;
  }
  if (s->viewDirty || s->sizeChanged) {
    Render_UpdateViewConstants();
    s->viewDirty = s->sizeChanged = false;
  }
  Render_SetScissor(0, 0, s->areaWidth, s->areaHeight);
  GuiService_Get()->GuiScreen_OnRenderSizeChanged();
}

void Render_Composite() {
  RenderFrameResources* f = RenderFrame_Get();
  const RenderDevice* rd = RenderDevice_Get();
  RenderTargets* t = RenderTargets_Get();
  SceneService_Get()->Stereo_RenderSecondEyeStages();
  Render_UnbindRenderTargets();
  Render_SetRenderTarget(t->swapSrgb, nullptr);
  const float bw = float(rd->backBufferWidth), bh = float(rd->backBufferHeight);
  Render_SetViewport(0.0f, 0.0f, bw, bh);
  const float consts[8] = {bw > 0 ? 1.0f / bw : 0.0f, bh > 0 ? 1.0f / bh : 0.0f, 0.0f, 0.0f,
                           GraphicsOptions_Get()->gamma, 1.0f, 0.0f, 0.0f};
  GpuConstantBuffer_Update(f->floatx8, sizeof consts, consts);
  UseDefaultBlend();
  // Has to follow the same flag as Render_GetFinalTarget, or the overlay drawn into the resample
  // buffer would be missing from the output.
  Render_BindShaderResource(kGpuStagePixel, 0, f->overlayBegun ? t->resampleView : t->finalView);
  Render_BindConstantBuffer(kGpuStagePixel, 7, f->floatx8);
  BindPixelShader(f->gammaShader);
  Render_BeginFullscreenPass(true);
  DrawTriangle();
  Render_SetViewport(0.0f, 0.0f, bw, bh);
  Render_SetViewport(0.0f, 0.0f, float(rd->renderWidth), float(rd->renderHeight));
  // finalView and finalTarget share one texture, so the shader slot is emptied before that texture
  // becomes the target again.
  Render_BindShaderResource(kGpuStagePixel, 0, nullptr);
  Render_UnbindRenderTargets();
  Render_SetRenderTarget(t->finalTarget, nullptr);
}
