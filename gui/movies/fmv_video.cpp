/*
 * Turns a decoded three-plane picture into a drawn movie frame. The plane textures and the quad
 * live in two file-level objects: ensuring the planes creates both, uploading fills the textures
 * through tasks, and drawing binds everything and paints the quad over black. Programs are
 * registered under the same numbers the shader blobs carry. Upload does nothing without planes,
 * and a draw without them still shows a black frame and calls the subtitle hook. The render mutex
 * is held around work on the device context in the setup and upload steps.
 */
#include "gui/movies/fmv_video.h"

#include <cstring>

#include "foundation/tasks/task_system.h"
#include "gui/movies/ivf_reader.h"
#include "platform/gpu.h"
#include "platform/gpu_glsl.h"
#include "platform/gpu_raster.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/line_renderer.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/draw2d/screen.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"
#include "foundation/text/name_hash.h"

namespace {
constexpr uint32_t kFmvIndexFormat16 = 57;

// The compiled programs: the vertex program maps pixels to clip space by
// the screen size constants, the pixel program converts the three planes.
constexpr ShaderBlobBytes<1000> kFmvVsBlob = ShaderBlob_Make<1000>("OVSH", kFmvProgramVs);
constexpr ShaderBlobBytes<1340> kFmvPsBlob = ShaderBlob_Make<1340>("OVSH", kFmvProgramPs);

// The size kept here is the one asked for, which is also the Y plane's size; FmvVideo_EnsurePlanes
// compares it with the next picture to decide whether the textures can stay.
struct FmvPlanes {
  GpuTexture* textures[3] = {};
  uint32_t width = 0, height = 0;
};
// The corners are in back buffer pixels. A non-null sampler also serves as the mark that the
// objects which do not depend on the picture's size have been made.
struct FmvQuad {
  GpuBuffer* vertices = nullptr;
  GpuBuffer* indices = nullptr;
  GpuSamplerState* sampler = nullptr;
  GpuShader* vs = nullptr;
  GpuShader* ps = nullptr;
  GpuInputLayout* layout = nullptr;
  GpuConstantBuffer* screen = nullptr;  // "Floatx4": g_xScreenSize
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
FmvPlanes g_planes;
FmvQuad g_quad;

gpu::Context* FmvCtx() { return RenderDevice_Get()->context; }

// The vertex: position (2 floats), texture coordinate (4 floats, u and v
// used), colour (4 bytes).
void FmvVs(const gpu::RasterEnv& env, const uint8_t* vertex, uint32_t, gpu::RasterVertex* out) {
  if (!vertex) return;
  float f[4];
  std::memcpy(f, vertex, 16);
  const uint8_t* k = env.Constants(gpu::kStageVertex, 0, 16);
  float screen[4] = {1, 1, 1, 1};
  if (k) std::memcpy(screen, k, 16);
  // Pixels become clip space through the reciprocal size in z and w. On a 1920 x 1080 screen, x =
  // 960 gives 960 / 1920 * 2 - 1 = 0. The y factor is negative because pixel rows count downwards:
  // y = 0 gives +1 and y = 1080 gives -1.
  out->pos[0] = f[0] * screen[2] * 2.0f - 1.0f;
  out->pos[1] = f[1] * screen[3] * -2.0f + 1.0f;
  out->pos[2] = 0.0f;
  out->pos[3] = 1.0f;
  out->v[0] = f[2];
  out->v[1] = f[3];
}

bool FmvPs(const gpu::RasterEnv& env, const gpu::RasterPixel& in, float out[4]) {
  float yuv[3][4];
  for (uint32_t i = 0; i < 3; ++i)
    env.Sample(i, i, in.v[0], in.v[1], in.ddx[0], in.ddx[1], in.ddy[0], in.ddy[1], yuv[i]);
  // Luma black sits at 16/255 = 0.062745 and neutral chroma at 0.5, so both are moved to zero
  // before the matrix. With neutral chroma, Y = 235/255 gives 1.164 * 0.8588, about 1.0 in each
  // colour. Nothing is clamped here: Y = 1 gives about 1.09.
  const float y = yuv[0][0] - 0.062745f, u = yuv[1][0] - 0.5f, v = yuv[2][0] - 0.5f;
  out[0] = 1.164f * y + 1.596f * v;
  out[1] = 1.164f * y - 0.813f * v - 0.391f * u;
  out[2] = 1.164f * y + 2.018f * u;
  out[3] = 1.0f;
  return true;
}


// The same programs in GLSL for a device on the graphics card (gpu_glsl.h).
const char kFmvVsText[] = R"(
void vsMain(int vid, inout vec4 pos, inout vec4 v0, inout vec4 v1) {
  if (!vbHas()) return;
  vec4 screen = cbHas(0, 16) ? cbVec4(0, 0) : vec4(1.0);
  pos = vec4(vbFloat(0) * screen.z * 2.0 - 1.0, vbFloat(4) * screen.w * -2.0 + 1.0, 0.0, 1.0);
  v0.xy = vec2(vbFloat(8), vbFloat(12));
}
)";
// The offsets and factors repeat those in FmvPs; change both together, or the colours will differ
// between the software rasteriser and the graphics card.
const char kFmvPsText[] = R"(
bool psMain(vec4 v0, vec4 v1, inout vec4 o0, inout vec4 o1, inout vec4 o2, inout vec4 o3) {
  vec2 dx = dFdx(v0.xy), dy = dFdy(v0.xy);
  float y = SAMPLE(0, 0, v0.xy, dx, dy).r - 0.062745;
  float u = SAMPLE(1, 1, v0.xy, dx, dy).r - 0.5, v = SAMPLE(2, 2, v0.xy, dx, dy).r - 0.5;
  o0 = vec4(1.164 * y + 1.596 * v, 1.164 * y - 0.813 * v - 0.391 * u, 1.164 * y + 2.018 * u, 1.0);
  return true;
}
)";

// Resetting the whole struct clears the stored size as well, so the next ensure cannot take the
// planes for existing ones.
void FmvReleasePlanes() {
  for (GpuTexture*& t : g_planes.textures) GpuObject_Drop(t);
  g_planes = FmvPlanes();
}

// One plane's copy, row by row: the decoder's stride and the mapped row
// pitch differ.
struct FmvPlaneCopy {
  // The task system works on this job in place, so the struct must stay where it is until Job_Wait
  // has returned for it.
  SingleRunJob job;
  const uint8_t* source = nullptr;
  int32_t stride = 0;
  uint8_t* dest = nullptr;
  uint32_t pitch = 0, rowBytes = 0, rows = 0;
};
// Runs as a task and touches only its own plane, so the three copies need no lock among
// themselves. With a stride of 704 and a pitch of 768, row 2 is read at byte 1408 and written at
// byte 1536; just rowBytes of each row are copied.
void FmvCopyPlane(SingleRunJob*, void* user) {
  const FmvPlaneCopy* c = static_cast<const FmvPlaneCopy*>(user);
  for (uint32_t r = 0; r < c->rows; ++r)
    std::memcpy(c->dest + size_t(r) * c->pitch, c->source + ptrdiff_t(r) * c->stride, c->rowBytes);
}
}  // namespace

void FmvVideo_RegisterPrograms() {
  gpu::Raster_SetVertexProgram(kFmvProgramVs, FmvVs);
  gpu::Raster_SetPixelProgram(kFmvProgramPs, FmvPs);
  gpu::Glsl_SetProgram(gpu::kStageVertex, kFmvProgramVs, kFmvVsText);
  gpu::Glsl_SetProgram(gpu::kStagePixel, kFmvProgramPs, kFmvPsText);
}

// Cheap to call for each picture, since an unchanged size returns at once. A new size releases the
// quad's objects along with the planes and rebuilds them all; a zero size releases the old set and
// makes nothing.
void FmvVideo_EnsurePlanes(uint32_t width, uint32_t height, uint32_t videoWidth, uint32_t videoHeight) {
  if (g_planes.textures[0] && g_planes.width == width && g_planes.height == height) return;
  if (!RenderDevice_Get()->ready) return;
  // A picture of another size than the planes would overrun them.
  if (g_planes.textures[0]) FmvVideo_Release();
  if (!width || !height) return;
  // The halves round down: an 853 x 481 picture gets 426 x 240 chroma planes.
  const uint32_t sizes[3][2] = {{width, height}, {width >> 1, height >> 1}, {width >> 1, height >> 1}};
  for (int i = 0; i < 3; ++i) {
    // A picture one pixel wide or high would halve to 0, so each texture side is at least 1.
    const uint32_t w = sizes[i][0] ? sizes[i][0] : 1, h = sizes[i][1] ? sizes[i][1] : 1;
    g_planes.textures[i] =
        GpuTexture_Create2D(kGpuFormatR8, kGpuBindShaderResource, w, h, kGpuUsageDynamic, kGpuCpuWrite, nullptr);
  }
  g_planes.width = width;
  g_planes.height = height;
  RenderMutex_Lock();  // the constants' upload uses the context
  FmvVideo_CreateQuad(videoWidth, videoHeight);
  RenderMutex_Unlock();
}

// Fits the picture by comparing aspects. On 1920 x 1080, a 1920 x 800 movie (2.4) is wider than
// the screen, so its height becomes 800 and y runs from 140 to 940; a 640 x 480 movie becomes 1440
// wide and x runs from 240 to 1680. FmvVideo_EnsurePlanes holds the render mutex around this call
// because of the constant upload.
void FmvVideo_CreateQuad(uint32_t videoWidth, uint32_t videoHeight) {
  const RenderDevice* rd = RenderDevice_Get();
  const float W = float(rd->backBufferWidth > 0 ? rd->backBufferWidth : 1);
  const float H = float(rd->backBufferHeight > 0 ? rd->backBufferHeight : 1);
  // Without a video height the screen's own aspect is used, so the quad fills the back buffer.
  const float a = videoHeight ? float(videoWidth) / float(videoHeight) : W / H;
  float width = W, height = H;
  if (a > W / H) height = W / a;
  else width = a * H;
  g_quad.x0 = (W - width) * 0.5f;
  g_quad.y0 = (H - height) * 0.5f;
  g_quad.x1 = W - g_quad.x0;
  g_quad.y1 = H - g_quad.y0;
  // Bottom left, top left, top right, bottom right.
  const float corners[4][4] = {{g_quad.x0, g_quad.y1, 0, 1}, {g_quad.x0, g_quad.y0, 0, 0},
                               {g_quad.x1, g_quad.y0, 1, 0}, {g_quad.x1, g_quad.y1, 1, 1}};
  // Each 28-byte vertex has its position at 0, u and v at 8, two unused zero floats at 16 and a
  // white colour at 24. The layout below (8 + 16 + 4 bytes) and kFmvVertexBytes must change with
  // it.
  uint8_t vertices[4 * kFmvVertexBytes] = {};
  for (int i = 0; i < 4; ++i) {
    uint8_t* v = vertices + i * kFmvVertexBytes;
    std::memcpy(v, corners[i], 8);
    std::memcpy(v + 8, corners[i] + 2, 8);
    std::memset(v + 24, 0xFF, 4);
  }
  GpuObject_Drop(g_quad.vertices);
  g_quad.vertices = GpuBuffer_CreateVertex(sizeof vertices, vertices, kGpuUsageDynamic, kGpuCpuWrite);
  if (g_quad.sampler) return;  // the rest outlives a new size
  g_quad.sampler = GpuSamplerState_Create(GpuSamplerDesc());
  g_quad.vs = GpuShader_CreateVertex(kFmvVsBlob.bytes, sizeof kFmvVsBlob.bytes);
  g_quad.ps = GpuShader_CreatePixel(kFmvPsBlob.bytes, sizeof kFmvPsBlob.bytes);
  static const GpuInputElement kElements[] = {
      {"POSITION", 0, kGpuFormatRG32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"TEXCOORD", 0, kGpuFormatRGBA32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"COLOR", 0, kGpuFormatRGBA8, 0, 0xFFFFFFFFu, 0, 0},
  };
  g_quad.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 3}, g_quad.vs, 0);
  g_quad.screen = GpuConstantBuffer_Create(16);
  const float screen[4] = {W, H, 1.0f / W, 1.0f / H};
  GpuConstantBuffer_Update(g_quad.screen, 16, screen);
  // Both triangles share the diagonal from bottom left to top right, following the corner order
  // above.
  static const uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
  g_quad.indices = GpuBuffer_CreateIndex(sizeof kIndices, kIndices, kGpuUsageDynamic, kGpuCpuWrite);
}

// This thread maps the textures, tasks fill them, and this thread waits and unmaps. The mutex is
// held throughout, so no other holder uses the context while the planes are mapped.
void FmvVideo_UploadPlanes(const IvfReader* reader) {
  if (!reader || !reader->hasImage || !g_planes.textures[0]) return;
  const IvfImage& im = reader->image;
  // Never more than the planes hold.
  const uint32_t w = im.width < g_planes.width ? im.width : g_planes.width;
  const uint32_t h = im.height < g_planes.height ? im.height : g_planes.height;
  gpu::Context* c = FmvCtx();
  RenderMutex_Lock();
  FmvPlaneCopy copies[3];
  // Records which planes got a job. One that could not be mapped is skipped, and must be neither
  // waited for nor unmapped below.
  bool mapped[3] = {};
  for (int i = 0; i < 3; ++i) {
    GpuTexture* t = g_planes.textures[i];
    gpu::Mapped m{};
    if (!t || !t->resource || c->Map(t->resource, 0, gpu::kMapWriteDiscard, &m) < 0 || !m.data) continue;
    mapped[i] = true;
    FmvPlaneCopy& p = copies[i];
    p.source = im.planes[i];
    p.stride = im.strides[i];
    p.dest = static_cast<uint8_t*>(m.data);
    p.pitch = m.rowPitch;
    p.rowBytes = i == 0 ? w : w >> 1;
    p.rows = i == 0 ? h : h >> 1;
    // The textures have one byte per texel, so their width is also the limit for the bytes in a
    // row.
    if (p.rowBytes > t->width) p.rowBytes = t->width;
    if (p.rows > t->height) p.rows = t->height;
    p.job.callback = &FmvCopyPlane;
    p.job.user = &p;
    TaskSystem_Submit(&p.job);
  }
  // All copies must end before the first unmap, because the mapped pointers die with it, and
  // before the return, because the jobs live in this function's stack frame.
  for (int i = 0; i < 3; ++i)
    if (mapped[i]) Job_Wait(&copies[i].job);
  for (int i = 0; i < 3; ++i)
    if (mapped[i]) c->Unmap(g_planes.textures[i]->resource, 0);
  RenderMutex_Unlock();
}

void FmvVideo_DrawFrame(FmvSubtitleHook subtitleHook, const char* movieName, float seconds) {
  if (!RenderDevice_Get()->ready) {
    // The hook is called without a ready device too, so subtitles keep following the movie's time.
    if (subtitleHook) subtitleHook(movieName ? NameHash_Compute(movieName) : 0, seconds);
    return;
  }
  Render_BeginPlainFrame();
  Render_FillScreen(0xFF000000u);
  if (g_planes.textures[0] && g_quad.vertices && g_quad.indices) {
    RenderBindings* b = RenderBindings_Get();
    // Drawing replaces the bound targets, so all four and the depth target are saved here and put
    // back after the quad.
    GpuRenderTarget* saved[4] = {b->targets[0], b->targets[1], b->targets[2], b->targets[3]};
    GpuDepthTarget* savedDepth = b->depth;
    // The linear view: the program's colours land as they are.
    GpuRenderTarget* out = Render_GetFinalLinearTarget() ? Render_GetFinalLinearTarget() : Render_GetFinalTarget();
    Render_SetRenderTarget(out, b->depth);
    if (RenderFrame_Get()->blendIndex != 0) Render_SetBlendState(0);
    gpu::Context* c = FmvCtx();
    Render_BindConstantBuffer(kGpuStageVertex, 0, g_quad.screen);
    for (uint32_t i = 0; i < 3; ++i) {
      Render_BindShaderResource(kGpuStagePixel, i, g_planes.textures[i]);
      Render_BindSampler(kGpuStagePixel, i, g_quad.sampler);
    }
    c->SetShader(gpu::kStageVertex, g_quad.vs ? g_quad.vs->shader : nullptr);
    c->SetShader(gpu::kStagePixel, g_quad.ps ? g_quad.ps->shader : nullptr);
    Render_BindVertexBuffer(g_quad.vertices, kFmvVertexBytes, 0, 0);
    c->SetIndexBuffer(g_quad.indices->buffer, kFmvIndexFormat16, 0);
    c->SetInputLayout(g_quad.layout ? g_quad.layout->layout : nullptr);
    c->SetTopology(gpu::kTopologyTriangleList);
    c->DrawIndexed(6, 0, 0);
    c->SetIndexBuffer(nullptr, 0, 0);
    // The quad renderer binds its own pipeline and texture again.
    QuadRenderer_ResetPipeline();
    // Leaves no plane bound after the draw, since the next upload maps these textures and a new
    // size drops them.
    for (uint32_t i = 0; i < 3; ++i) Render_BindShaderResource(kGpuStagePixel, i, nullptr);
    Render_SetRenderTargets(saved, 4, savedDepth);
  }
  // Runs after the targets are restored and before the frame ends, so anything the hook draws
  // lands over the picture.
  if (subtitleHook) subtitleHook(movieName ? NameHash_Compute(movieName) : 0, seconds);
  Render_EndPlainFrame();
}

// Clearing the quad also clears its sampler, which makes the next FmvVideo_CreateQuad build the
// complete set again. Calling this with nothing made leaves everything empty.
void FmvVideo_Release() {
  FmvReleasePlanes();
  GpuObject_Drop(g_quad.vertices);
  GpuObject_Drop(g_quad.indices);
  GpuObject_Drop(g_quad.sampler);
  GpuObject_Drop(g_quad.vs);
  GpuObject_Drop(g_quad.ps);
  GpuObject_Drop(g_quad.layout);
  GpuObject_Drop(g_quad.screen);
  g_quad = FmvQuad();
}

// The texture pointers are borrowed: they hold until the planes are released or remade for another
// size.
FmvVideoView FmvVideo_View() {
  FmvVideoView v{};
  for (int i = 0; i < 3; ++i) v.planes[i] = g_planes.textures[i];
  v.planeWidth = g_planes.width;
  v.planeHeight = g_planes.height;
  v.x0 = g_quad.x0, v.y0 = g_quad.y0, v.x1 = g_quad.x1, v.y1 = g_quad.y1;
  return v;
}
