/*
 * Moves whole images between the GPU, the screen and memory: it copies the back buffer out, fills
 * the screen, brackets frames that have no scene, swaps a capture texture into the texture table,
 * and shows a grid of floats as a grey picture. A capture is created, activated so that its
 * texture stands in the table, and drawn into between BeginCapture and EndCapture; Deactivate puts
 * the former texture back. An image quad goes through ImageQuad_EnsureTexture, ImageQuad_Upload
 * and ImageQuad_Draw in that order. The capture, the image texture and the saved view state are
 * single globals shared by all callers.
 */
#include "render/core/draw2d/screen.h"

#include <cstring>

#include "foundation/memory/heap.h"
#include "foundation/text/name_hash.h"
#include "foundation/updates/engine_messages.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"
#include "render/scene/lights/light.h"
#include "resources/textures/texture_streaming.h"

namespace {
GuiCaptureTarget* g_capture = nullptr;
GpuTexture* g_imageTexture = nullptr;
// One saved viewport and size serve BeginCapture and EndCapture, so captures cannot nest.
gpu::Viewport g_savedViewport{};
int32_t g_savedRenderSize[2] = {0, 0};
// Set only once BeginCapture has replaced the size, so EndCapture after a BeginCapture that
// returned early leaves the render size alone.
bool g_renderSizeSaved = false;

bool ScreenReady() { return RenderDevice_Get()->ready && RenderDevice_Get()->context; }

void FlushQuadsAndLines() {
  QuadRenderer_Flush();
  LineRenderer_Flush();
}
}  // namespace

bool Render_ReadBackBuffer(RenderReadBack* out) {
  RenderDevice* rd = RenderDevice_Get();
  if (!rd->swapChain || !rd->device || !rd->context) return false;
  gpu::Resource* back = nullptr;
  if (rd->swapChain->GetBuffer(0, &back) < 0 || !back) return false;
  const gpu::TextureDesc& bd = back->Texture();
  gpu::TextureDesc d{bd.width, bd.height, 1, 1, 1, gpu::kFmtR8G8B8A8Unorm, 1, 0, gpu::kUsageStaging, 0, gpu::kCpuRead, 0};
  gpu::Resource* staging = nullptr;
  bool ok = false;
  // Held from the staging texture's creation to its release, so the copy and the map run as one
  // step on the shared context.
  RenderMutex_Lock();
  if (rd->device->CreateTexture(2, d, nullptr, &staging) >= 0 && staging) {
    rd->context->CopyResource(staging, back);
    gpu::Mapped m{};
    if (rd->context->Map(staging, 0, gpu::kMapRead, &m) >= 0 && m.data) {
      // Without a depth pitch the size is worked out from the rows: a row pitch of 7680 and a
      // height of 1080 give 8294400 bytes.
      const uint32_t bytes = m.depthPitch ? m.depthPitch : m.rowPitch * bd.height;
      void* block = AlignedAlloc(bytes, 16);
      if (block) {
        // Copied with the driver's row padding, so readers must step by the returned pitch and not
        // by width x 4.
        std::memcpy(block, m.data, bytes);
        *out = RenderReadBack{block, bytes, m.rowPitch, bd.width, bd.height};
        // The caller owns the block from here; `out` is written on this path alone, so any failure
        // leaves it as it was.
        ok = true;
      }
      rd->context->Unmap(staging, 0);
    }
    staging->Release();
  }
  RenderMutex_Unlock();
  back->Release();
  return ok;
}

void Render_FillScreen(uint32_t colour) {
  const RenderSizes* s = RenderSizes_Get();
  const RenderDevice* rd = RenderDevice_Get();
  // Width and height fall back to the render size separately when the area has none.
  const float w = float(s->areaWidth > 0 ? s->areaWidth : rd->renderWidth);
  const float h = float(s->areaHeight > 0 ? s->areaHeight : rd->renderHeight);
  QuadRenderer_AddQuad(RenderQuad_Rect(0, 0, w, h, colour, -1, 0));
  FlushQuadsAndLines();
}

void Render_BeginPlainFrame() {
  // Set before the begin, so the mode is already on while Render_BeginFrame runs.
  RenderFrame_Get()->plainCopy = true;
  Render_BeginFrame();
}

void Render_EndPlainFrame() {
  LightSystem_Unlock();
  FlushQuadsAndLines();
  // The effects' worker has nothing in flight before the effects exist.
  FlushQuadsAndLines();
  Render_EndFrame();
  // The capture object survives this and can be activated again.
  if (RenderSwitches[18] && g_capture) g_capture->Deactivate();
}

namespace {
void RenderPlainFrame_OnMessage(uint32_t message) {
  if (message == kRenderMessageBeginPlainFrame) Render_BeginPlainFrame();
  else if (message == kRenderMessageEndPlainFrame) Render_EndPlainFrame();
}
}  // namespace

bool Render_RegisterPlainFrameMessages() {
  const bool begin = EngineMessageHandlers_Register(kRenderMessageBeginPlainFrame, &RenderPlainFrame_OnMessage);
  // Registered even when the first call failed, because both results are taken before they are
  // combined.
  const bool end = EngineMessageHandlers_Register(kRenderMessageEndPlainFrame, &RenderPlainFrame_OnMessage);
  return begin && end;
}

// ---- the GUI capture target ------------------------------------------------

GuiCaptureTarget::~GuiCaptureTarget() { Release(); }

void GuiCaptureTarget::Activate() {
  if (active) return;
  if (textureIndex == -1) {
    const int32_t slot = TextureStreaming_FindSlot(NameHash_ComputeNoExtension("/GUIMenu_Output.bmp"));
    // The index stays -1 when the name has no slot, so the next Activate looks again.
    if (slot < 0) return;
    textureIndex = slot;
    replaced = Texture_GetByIndex(slot);
    // Our own reference keeps the level's texture alive while the table's cell points at the
    // capture texture.
    if (replaced) GpuObject_AddRef(replaced);
  }
  if (!texture) return;
  // The table's cell takes the extra reference on the capture texture.
  if (uint32_t(textureIndex) < kTextureTableSize) Texture_StoreBase(textureIndex, texture);
  active = true;
}

void GuiCaptureTarget::Deactivate() {
  if (!active || textureIndex == -1) return;
  if (uint32_t(textureIndex) < kTextureTableSize) Texture_StoreBase(textureIndex, replaced);
  active = false;
}

void GuiCaptureTarget::Release() {
  // Must come first: it needs `replaced`, and the cell has to stop naming the capture texture
  // before our references go. The pointers are nulled afterwards, so the destructor can run this
  // again after an explicit Release.
  Deactivate();
  GpuObject_Release(target);
  target = nullptr;
  GpuObject_Release(texture);
  texture = nullptr;
  GpuObject_Release(replaced);
  replaced = nullptr;
}

void GuiCaptureTarget::BeginCapture() {
  if (!target || !ScreenReady()) return;
  const float black[4] = {0, 0, 0, 0};
  // The last frame's screens read the texture: off the shader slots first.
  if (target->view) RenderDevice_Get()->context->UnbindViewsOf(target->view->GetResource());
  RenderDevice_Get()->context->ClearRenderTarget(target->view, black);
  Render_SetRenderTarget(target, nullptr);
  g_savedViewport = RenderBindings_Get()->viewport;
  Render_SetViewport(0, 0, 1280, 720);
  // The 2D batches map pixels by the render size: the target's while it
  // is drawn into, so its pages keep their 1280 x 720 layout whatever the
  // back buffer's size.
  RenderDevice* rd = RenderDevice_Get();
  g_savedRenderSize[0] = rd->renderWidth;
  g_savedRenderSize[1] = rd->renderHeight;
  rd->renderWidth = 1280;
  rd->renderHeight = 720;
  g_renderSizeSaved = true;
}

void GuiCaptureTarget::EndCapture() {
  // Restored ahead of the readiness test, so a device that stops being ready during the capture
  // does not leave the size at 1280 x 720.
  if (g_renderSizeSaved) {
    RenderDevice_Get()->renderWidth = g_savedRenderSize[0];
    RenderDevice_Get()->renderHeight = g_savedRenderSize[1];
    g_renderSizeSaved = false;
  }
  if (!ScreenReady()) return;
  Render_UnbindRenderTargets();
  const gpu::Viewport v = g_savedViewport;
  Render_SetViewport(v.x, v.y, v.width, v.height);
}

bool GuiCaptureTarget_Create(int32_t textureIndex, uint32_t width, uint32_t height) {
  // Tested before the old capture is destroyed, so a refused call leaves that one in place.
  if (textureIndex == -2) return false;
  // Destroying the old capture first puts its replaced texture back in the table; otherwise the
  // lookup below could pick up the old capture texture as the one to restore.
  GuiCaptureTarget_Destroy();
  GuiCaptureTarget* c = new GuiCaptureTarget();
  c->texture = GpuTexture_Create2D(kGpuFormatRGBA8, kGpuBindShaderResource | kGpuBindRenderTarget, width, height,
                                   kGpuUsageDefault, kGpuCpuNone, nullptr);
  c->target = c->texture ? GpuRenderTarget_Create(c->texture, kGpuFormatNone) : nullptr;
  c->textureIndex = textureIndex;
  // An index of -1 leaves the lookup by name to Activate.
  if (textureIndex != -1) {
    c->replaced = Texture_GetByIndex(textureIndex);
    if (c->replaced) GpuObject_AddRef(c->replaced);
  }
  g_capture = c;
  return true;
}

GuiCaptureTarget* GuiCaptureTarget_Get() { return g_capture; }

void GuiCaptureTarget_Destroy() {
  delete g_capture;
  g_capture = nullptr;
}

// ---- the image quad --------------------------------------------------------

GpuTexture* ImageQuad_Texture() { return g_imageTexture; }

void ImageQuad_ReleaseTexture() {
  GpuObject_Release(g_imageTexture);
  g_imageTexture = nullptr;
  // The quad renderer holds the same pointer, so it is cleared along with ours.
  QuadRenderer_Get()->nowTexture = nullptr;
}

void ImageQuad_EnsureTexture(ImageQuad* quad, int32_t width, int32_t height) {
  // The texture is kept while both dimensions fit: with 64 x 64 recorded, 32 x 48 returns here,
  // while 65 x 10 makes a new texture of exactly 65 x 10.
  if (g_imageTexture && quad->textureWidth >= width && quad->textureHeight >= height) return;
  if (width <= 0 || height <= 0) return;
  ImageQuad_ReleaseTexture();
  g_imageTexture = GpuTexture_Create2D(kGpuFormatRGBA8, kGpuBindShaderResource, uint32_t(width), uint32_t(height),
                                       kGpuUsageDynamic, kGpuCpuWrite, nullptr);
  if (g_imageTexture && g_imageTexture->resource) g_imageTexture->resource->SetName("Textured Quad Init");
  QuadRenderer_Get()->nowTexture = g_imageTexture;
  // A failed creation records 0 x 0, so the next call with a positive size tries again.
  quad->textureWidth = g_imageTexture ? width : 0;
  quad->textureHeight = g_imageTexture ? height : 0;
}

uint32_t ImageQuad_Grey(const ImageQuad& quad, float value) {
  const float scaled = (value - quad.bias) * quad.scale;
  // Clamped as a float before the cast, which then truncates. With bias 0.25 and scale 400, a
  // value of 0.5 gives 100, or 155 inverted.
  const int32_t g = scaled >= 255.0f ? 255 : scaled <= 0.0f ? 0 : int32_t(scaled);
  if (!quad.invert) return uint32_t(g);
  return g == 0 ? 255u : uint32_t(255 - g);
}

void ImageQuad_Upload(ImageQuad* quad, const float* values, int32_t columns, int32_t rows) {
  // The grid may be larger than the texture: only what fits is kept.
  quad->columns = columns < quad->textureWidth ? columns : quad->textureWidth;
  quad->rows = rows < quad->textureHeight ? rows : quad->textureHeight;
  if (!g_imageTexture || !g_imageTexture->resource || !values || columns <= 0 || rows <= 0 || !ScreenReady()) return;
  gpu::Context* c = RenderDevice_Get()->context;
  gpu::Mapped m{};
  // Discarding drops the old texels, and just the kept columns and rows are written again;
  // ImageQuad_Draw limits its texture coordinates to that part.
  if (c->Map(g_imageTexture->resource, 0, gpu::kMapWriteDiscard, &m) < 0 || !m.data) return;
  const int32_t cols = quad->columns, rowsKept = quad->rows;
  const uint32_t alpha = uint32_t(quad->alpha & 0xFF) << 24;
  for (int32_t r = 0; r < rowsKept; ++r) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m.data) + uint64_t(r) * m.rowPitch);
    // Source rows advance by the full column count even when the picture is cropped, while texture
    // rows advance by the mapped pitch.
    const float* in = values + uint64_t(r) * uint32_t(columns);
    for (int32_t x = 0; x < cols; ++x) {
      float v = in[x];
      // Caught before the reciprocal, so 1 / v never divides by zero; bias, scale and invert do
      // not apply to it either.
      if (v == 0.0f) {
        row[x] = alpha + quad->zeroColour;
        continue;
      }
      if (quad->reciprocal) v = 1.0f / v;
      // The multiplication repeats the grey in the three colour bytes: grey 0x64 with alpha 255
      // becomes 0xFF646464.
      row[x] = alpha + ImageQuad_Grey(*quad, v) * 0x010101u;
    }
  }
  c->Unmap(g_imageTexture->resource, 0);
}

void ImageQuad_Draw(const ImageQuad& quad) {
  QuadRenderer_ResetBatch();
  // Full alpha takes blend 0, any other value blend 5.
  const int32_t blend = quad.alpha == 255 ? 0 : 5;
  RenderQuad q = RenderQuad_Rect(quad.x, quad.y, quad.x + quad.width, quad.y + quad.height, 0xFFFFFFFFu, -1, blend);
  // Covers only the uploaded part: 100 columns in a texture 128 wide end at u = 0.78125. A
  // zero-sized texture gives 0 instead of a division by zero.
  const float u1 = quad.textureWidth ? float(quad.columns) / float(quad.textureWidth) : 0.0f;
  const float v1 = quad.textureHeight ? float(quad.rows) / float(quad.textureHeight) : 0.0f;
  const float us[4] = {0, u1, u1, 0}, vs[4] = {0, 0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    q.u[i] = us[i];
    q.v[i] = vs[i];
  }
  QuadRenderer* qr = QuadRenderer_Get();
  // True only when this call has to switch the mode, so point sampling that was already on stays
  // on afterwards. The flag changes right after a flush both times, so no batch spans two modes.
  const bool toPoint = quad.smooth == 0 && !qr->pointSampling;
  if (toPoint) {
    QuadRenderer_Flush();
    qr->pointSampling = true;
  }
  QuadRenderer_DrawQuadNow(q);
  if (toPoint) {
    QuadRenderer_Flush();
    qr->pointSampling = false;
  }
}
