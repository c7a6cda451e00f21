/*
 * Small steps from which the full-screen passes are built, mostly thin layers over the render
 * bindings and the device context. A pass typically saves the bound targets, binds its own with a
 * matching viewport, draws through FSFX_DrawWith, unbinds its textures and restores what it saved.
 * Shaders are made from small byte blobs kept in a static table for the life of the program. That
 * table and the trace switch are the only state held here.
 */
#include "render/effects/fullscreen/fsfx_pass_kit.h"

#include "app/console.h"
#include "foundation/time/clock.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/render_scale.h"
#include "render/core/gpu/gpu_object.h"
#include "render/effects/fullscreen/fsfx_frame.h"

namespace {
bool g_trace = false;

// Blobs stay alive for the shaders made from them: one slot per name.
struct PassBlob {
  // Eight bytes of header, with the program number at byte 4, then up to 40 characters of the
  // name, padded with zeros.
  uint8_t bytes[48];
};
constexpr uint32_t kBlobSlots = 48;
PassBlob g_blobs[kBlobSlots];
uint32_t g_blobCount = 0;

// Returns a stable pointer to the blob for this name and program. The whole blob is compared, so
// asking again, as after a device reset, reuses the slot instead of filling the table; the same
// name with another program takes its own slot.
const uint8_t* Blob(const char* name, uint8_t program) {
  PassBlob b{};
  b.bytes[0] = 'O';
  b.bytes[1] = 'V';
  b.bytes[2] = 'S';
  b.bytes[3] = 'H';
  b.bytes[4] = program;
  for (uint32_t i = 0; name[i] && i + 8 < sizeof b.bytes; ++i) b.bytes[8 + i] = uint8_t(name[i]);
  for (uint32_t i = 0; i < g_blobCount; ++i) {
    bool same = true;
    for (uint32_t k = 0; k < sizeof b.bytes && same; ++k) same = g_blobs[i].bytes[k] == b.bytes[k];
    if (same) return g_blobs[i].bytes;
  }
  // Slots are never given back. With all 48 used, a new name gets null and its shader is not
  // created.
  if (g_blobCount == kBlobSlots) return nullptr;
  g_blobs[g_blobCount] = b;
  return g_blobs[g_blobCount++].bytes;
}

}  // namespace

// Truncates to whole pixels before taking the reciprocals, so both describe the same region: 1001
// at scale 0.5 gives 500 and 1/500.
FsfxSize FSFX_ScaledSize(int32_t width, int32_t height) {
  const RenderScalePair s = RenderScale_GetPair();
  const float w = float(int32_t(float(width) * s.x));
  const float h = float(int32_t(float(height) * s.y));
  return FsfxSize{{w, h, 1.0f / w, 1.0f / h}};
}

void FSFX_SetViewportSize(float width, float height) { Render_SetViewport(0.0f, 0.0f, width, height); }

void FSFX_BindOwnTarget(GpuRenderTarget* target) { Render_SetRenderTargets(&target, 1, nullptr); }

void FSFX_BindOwnTargets(GpuRenderTarget* first, GpuRenderTarget* second) {
  GpuRenderTarget* both[2] = {first, second};
  Render_SetRenderTargets(both, 2, nullptr);
}

// Records only colour slot 0, the depth target and the viewport; further colour targets are not
// remembered.
FsfxSavedTargets FSFX_SaveTargets() {
  const RenderBindings* b = RenderBindings_Get();
  FsfxSavedTargets s;
  s.colour = b->targets[0];
  s.depth = b->depth;
  s.viewport = b->viewport;
  return s;
}

// With viewport false the current one stays, and the caller sets the size it needs.
void FSFX_RestoreTargets(const FsfxSavedTargets& s, bool viewport) {
  Render_SetRenderTarget(s.colour, s.depth);
  if (viewport) Render_SetViewport(s.viewport.x, s.viewport.y, s.viewport.width, s.viewport.height);
}

GpuDepthStencilState* FSFX_CreateDepthOff() {
  GpuDepthStencilDesc d;
  d.depthTest = 0;
  d.depthWrite = 0;
  d.stencilEnable = 0;
  d.stencilReadMask = d.stencilWriteMask = 0xFF;
  return GpuDepthStencilState_Create(d);
}

GpuRasterizerState* FSFX_CreatePassRaster() {
  GpuRasterizerDesc d;
  GpuRasterizerDesc_Init(&d);
  d.solid = 1;
  d.cullMode = 3;
  d.depthClip = 1;
  return GpuRasterizerState_Create(d);
}

// A null argument leaves that state as it is, so a pass can set depth alone.
void FSFX_BindPassStates(GpuRasterizerState* raster, GpuDepthStencilState* depth) {
  gpu::Context* c = RenderDevice_Get()->context;
  if (!c) return;
  if (raster) c->SetRasterizerState(raster->state);
  if (depth) c->SetDepthStencilState(depth->state, 0);
}

void FSFX_BindRegionRaster() {
  const FsfxFrame* fx = FsfxFrame_Get();
  GpuRasterizerState* s = fx->scissorRegion ? fx->rasterScissor : fx->rasterNoScissor;
  // Unlike FSFX_BindPassStates, a missing state is passed on as null rather than skipped.
  if (gpu::Context* c = RenderDevice_Get()->context) c->SetRasterizerState(s ? s->state : nullptr);
}

// Null when the blob table is full; callers must be ready to hold a null shader.
GpuShader* FSFX_CreatePixelShader(const char* name, uint8_t program) {
  const uint8_t* b = Blob(name, program);
  GpuShader* s = b ? GpuShader_CreatePixel(b, sizeof(PassBlob)) : nullptr;
  if (s && s->shader) s->shader->SetName(name);
  return s;
}

GpuShader* FSFX_CreateVertexShader(const char* name, uint8_t program) {
  const uint8_t* b = Blob(name, program);
  GpuShader* s = b ? GpuShader_CreateVertex(b, sizeof(PassBlob)) : nullptr;
  if (s && s->shader) s->shader->SetName(name);
  return s;
}

void FSFX_BindVertexShader(GpuShader* shader) {
  if (gpu::Context* c = RenderDevice_Get()->context) c->SetShader(gpu::kStageVertex, shader ? shader->shader : nullptr);
}

// For example (4, 1) clears slot 4 alone and (1, 4) clears slots 1 to 4.
void FSFX_UnbindPixelTextures(uint32_t first, uint32_t count) {
  for (uint32_t i = first; i < first + count; ++i) Render_BindShaderResource(kGpuStagePixel, i, nullptr);
}

bool* FSFX_TraceSwitch() { return &g_trace; }

void FSFX_TracePass(const char* name) {
  if (g_trace) Console_PrintfNarrow("FSFX: frame %u %s", FrameClock_Get().frameCounter, name);
}

GpuConstantBuffer* FSFX_NamedConstants(uint32_t bytes, const char* name) {
  GpuConstantBuffer* c = GpuConstantBuffer_Create(bytes);
  if (c && c->buffer) c->buffer->SetName(name);
  return c;
}

// The bind happens even for a null buffer; only the upload is skipped.
void FSFX_UploadAt(GpuConstantBuffer* c, uint32_t bytes, const void* data, uint32_t stage, uint32_t slot) {
  if (c) GpuConstantBuffer_Update(c, bytes, data);
  Render_BindConstantBuffer(stage, slot, c);
}

void FSFX_DrawWith(GpuShader* ps) {
  FSFX_BindPixelShader(ps);
  FSFX_DrawTriangle();
}
