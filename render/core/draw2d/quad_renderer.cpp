/*
 * Batches screen quads and draws them, and owns the table of blend states. QuadRenderer_AddQuad
 * turns each quad into six vertices in a staging array, and QuadRenderer_Flush draws the run when
 * the texture or blend changes or the array is full. Batched and immediate draws share one dynamic
 * vertex buffer used as a ring, whose position moves on after each draw. While drawing, the final
 * target may be swapped for its linear view, and the earlier binding is put back afterwards.
 */
#include "render/core/draw2d/quad_renderer.h"

#include <cstring>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/textures/texture_table.h"

namespace {
QuadRenderer g_quads;
GpuBlendState* g_blends[kBlendStateCount] = {};

// Direct3D 11 blend factors and operations.
enum : uint8_t { Z = 1, O = 2, SC = 3, ISC = 4, SA = 5, ISA = 6, DA = 7, IDA = 8, DC = 9, IDC = 10 };
enum : uint8_t { ADD = 1, MIN = 4 };
struct BlendRow {
  uint8_t enable, src, dest, op, srcAlpha, destAlpha, opAlpha;
};
// The index into this table is the blend number that quads and styles carry. Row 1 weighs the
// source by its alpha and the target by the rest: alpha 0.25 gives a quarter source and three
// quarters target. Where a colour factor is a colour, the alpha factor is its alpha counterpart,
// since Direct3D 11 does not accept colour factors for the alpha channel.
constexpr BlendRow kBlendRows[kBlendStateCount] = {
    {0, O, Z, ADD, O, Z, ADD},     {1, SA, ISA, ADD, SA, ISA, ADD}, {1, Z, ISC, ADD, Z, ISA, ADD},
    {1, DC, Z, ADD, DA, Z, ADD},   {1, DC, SC, ADD, DA, SA, ADD},   {1, SA, O, ADD, SA, O, ADD},
    {1, IDC, Z, ADD, IDA, Z, ADD}, {1, Z, O, ADD, Z, O, ADD},       {1, DA, Z, ADD, DA, Z, ADD},
    {1, DC, O, ADD, DA, O, ADD},   {0, O, Z, ADD, O, Z, ADD},       {0, O, Z, ADD, O, Z, ADD},
    {1, O, O, MIN, O, O, MIN},     {1, O, O, ADD, O, O, ADD},       {1, O, SA, ADD, O, SA, ADD},
    {1, O, ISA, ADD, O, ISA, ADD}, {1, O, SA, ADD, O, SA, ADD},
};

gpu::Context* Ctx() { return RenderDevice_Get()->context; }
// Code that uses Ctx() directly relies on this test having passed, because the context may be
// null.
bool Ready() { return RenderDevice_Get()->ready && Ctx(); }

GpuShader* MakeShader(uint32_t id, bool vertex) {
  const RenderShaderBlob b = RenderShader_Blob(id);
  return vertex ? GpuShader_CreateVertex(b.code, b.size) : GpuShader_CreatePixel(b.code, b.size);
}

void BindShader(uint32_t stage, GpuShader* s) { Ctx()->SetShader(stage, s ? s->shader : nullptr); }

// Leaves the pixel shader, texture, blend state and vertex buffer to the caller.
void BindPipeline() {
  gpu::Context* c = Ctx();
  c->SetInputLayout(g_quads.layout ? g_quads.layout->layout : nullptr);
  c->SetTopology(gpu::kTopologyTriangleList);
  BindShader(gpu::kStageVertex, g_quads.vertexShader);
  c->SetRasterizerState(g_quads.rasterizer ? g_quads.rasterizer->state : nullptr);
  c->SetDepthStencilState(g_quads.depthState ? g_quads.depthState->state : nullptr, 0);
}

// Read when the batch is drawn, not when a quad is added, so a change of pointSampling also
// affects quads already queued unless they are flushed first.
GpuShader* TexturedShader() { return g_quads.pointSampling ? g_quads.pointShader : g_quads.texturedShader; }

// The targets bound before a draw, and the switch to the final target's
// linear view while its sRGB view is bound (quads land unconverted).
struct SavedTargets {
  GpuRenderTarget* targets[4];
  GpuDepthTarget* depth;
};
SavedTargets SwitchToLinearFinal(bool allowed) {
  RenderBindings* b = RenderBindings_Get();
  // Copied before the switch, because the bindings record describes what is bound now. The copy is
  // filled even when no switch happens, so callers can restore without asking.
  SavedTargets saved{{b->targets[0], b->targets[1], b->targets[2], b->targets[3]}, b->depth};
  GpuRenderTarget* final = Render_GetFinalTarget();
  if (allowed && final && b->targets[0] == final && Render_GetFinalLinearTarget())
    Render_SetRenderTarget(Render_GetFinalLinearTarget(), b->depth);
  return saved;
}

// Where `count` vertices go in the ring: back to 0 with a discard when they
// would pass its end, else behind the earlier draws without overwrite.
GpuMapped MapRing(uint32_t count) {
  uint32_t mode = kGpuMapNoOverwrite;
  // A run that ends exactly at the ring's end still fits. With a ring of 600, position 588 takes
  // 12 vertices, while 18 would start again at 0. No-overwrite promises not to touch vertices the
  // GPU may still be reading, and starting over breaks that promise, hence the discard.
  if (g_quads.ringPosition + count > kQuadRingVertices) {
    g_quads.ringPosition = 0;
    mode = kGpuMapDiscard;
  }
  return GpuBuffer_Map(g_quads.vertexBuffer, mode);
}

// Copies the vertices to the ring and draws them; a buffer that cannot be
// mapped skips the draw (its old contents are not these vertices).
void DrawFromRing(const QuadVertex* vertices, uint32_t count) {
  GpuMapped m = MapRing(count);
  if (!m.data) return;
  // The mapping begins at the start of the buffer, so the copy is offset by the ring position; the
  // draw passes the same position as its first vertex.
  std::memcpy(static_cast<QuadVertex*>(m.data) + g_quads.ringPosition, vertices, count * sizeof(QuadVertex));
  GpuBuffer_Unmap(g_quads.vertexBuffer);
  Render_BindVertexBuffer(g_quads.vertexBuffer, sizeof(QuadVertex), 0, 0);
  Ctx()->Draw(count, g_quads.ringPosition);
  g_quads.ringPosition += count;
}
}  // namespace

QuadRenderer* QuadRenderer_Get() { return &g_quads; }

// Corners go clockwise from the top left and the whole texture is mapped. All four corners get the
// colour, so the result is the same with or without per-vertex colour.
RenderQuad RenderQuad_Rect(float left, float top, float right, float bottom, uint32_t colour, int32_t texture,
                           int32_t blend) {
  RenderQuad q{};
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = xs[i];
    q.y[i] = ys[i];
    q.u[i] = us[i];
    q.v[i] = vs[i];
    q.colour[i] = colour;
  }
  q.texture = texture;
  q.blend = blend;
  return q;
}

void QuadRenderer_Init() {
  RenderMutex_Lock();
  g_quads.vertexShader = MakeShader(kShaderQuadVs, true);
  g_quads.texturedShader = MakeShader(kShaderQuadTexturedPs, false);
  g_quads.pointShader = MakeShader(kShaderQuadPointPs, false);
  g_quads.untexturedShader = MakeShader(kShaderQuadUntexturedPs, false);
  static const GpuInputElement kElements[] = {
      {"SV_POSITION", 0, kGpuFormatRG32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"TEXCOORD", 0, kGpuFormatRG32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"COLOR", 0, kGpuFormatBGRA8, 0, 0xFFFFFFFFu, 0, 0},
  };
  // Needs the vertex shader made above. The elements add up to 8 + 8 + 4 = 20 bytes, the size of a
  // QuadVertex.
  g_quads.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 3}, g_quads.vertexShader, 0);
  GpuDepthStencilDesc ds;
  ds.depthTest = 0;
  ds.depthWrite = 1;
  ds.depthComparison = 2;
  g_quads.depthState = GpuDepthStencilState_Create(ds);
  g_quads.vertexBuffer =
      GpuBuffer_CreateVertex(kQuadBatchVertices * sizeof(QuadVertex), nullptr, kGpuUsageDynamic, kGpuCpuWrite);
  if (g_quads.vertexBuffer && g_quads.vertexBuffer->buffer) g_quads.vertexBuffer->buffer->SetName("Quad Renderer");
  GpuRasterizerDesc rd;
  GpuRasterizerDesc_Init(&rd);
  rd.solid = 1;
  rd.cullMode = 3;
  rd.frontCounterClockwise = 0;
  rd.depthClip = 1;
  rd.scissor = 1;
  rd.multisample = 0;
  rd.antialiasedLines = 0;
  g_quads.rasterizer = GpuRasterizerState_Create(rd);
  QuadRenderer_ResetBatch();
  RenderMutex_Unlock();
}

// Queued quads are not drawn, and the batch counters stay as they are until QuadRenderer_Init
// resets them.
void QuadRenderer_Release() {
  GpuObject_Drop(g_quads.layout);
  GpuObject_Drop(g_quads.vertexShader);
  GpuObject_Drop(g_quads.texturedShader);
  GpuObject_Drop(g_quads.pointShader);
  GpuObject_Drop(g_quads.untexturedShader);
  GpuObject_Drop(g_quads.depthState);
  GpuObject_Drop(g_quads.rasterizer);
  GpuObject_Drop(g_quads.vertexBuffer);
}

// Forgets queued quads without drawing them; flush first if they should appear.
void QuadRenderer_ResetBatch() {
  g_quads.batchCount = 0;
  g_quads.ringPosition = 0;
  g_quads.batchTexture = -1;
  g_quads.batchBlend = kBlendKeep;
}

void QuadRenderer_BuildVertices(QuadVertex* destination, const RenderQuad& quad) {
  const RenderDevice* rd = RenderDevice_Get();
  // Maps pixels to clip space with y turned over: at 1920 by 1080, (0, 0) becomes (-1, 1) and
  // (960, 540) becomes (0, 0). The render size is read when a quad is queued, not when it is
  // drawn. A size of zero gives scale 0 instead of a division by zero.
  const float sx = rd->renderWidth > 0 ? 2.0f / float(rd->renderWidth) : 0.0f;
  const float sy = rd->renderHeight > 0 ? 2.0f / float(rd->renderHeight) : 0.0f;
  // Two triangles, 0-1-2 and 2-3-0, with the same winding, so culling treats both alike.
  static const int kCorners[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) {
    const int k = kCorners[i];
    QuadVertex& v = destination[i];
    v.x = quad.x[k] * sx - 1.0f;
    v.y = 1.0f - quad.y[k] * sy;
    v.u = quad.u[k];
    v.v = quad.v[k];
    // 0xAARRGGBB stored little-endian is the bytes B, G, R, A.
    v.colour = quad.perVertexColour ? quad.colour[k] : quad.colour[0];
  }
}

void QuadRenderer_AddQuad(const RenderQuad& quad) {
  // Only texture and blend are compared. Other state that affects the draw, such as guiDrawing,
  // must be changed after a flush, or it applies to the whole queued run.
  if (g_quads.batchCount + 6 > kQuadBatchVertices || quad.texture != g_quads.batchTexture ||
      quad.blend != g_quads.batchBlend)
    QuadRenderer_Flush();
  QuadRenderer_BuildVertices(g_quads.staging + g_quads.batchCount, quad);
  g_quads.batchTexture = quad.texture;
  g_quads.batchBlend = quad.blend;
  g_quads.batchCount += 6;
}

void QuadRenderer_Flush() {
  if (g_quads.batchCount == 0 || !Ready()) return;
  BindPipeline();
  BindShader(gpu::kStagePixel, g_quads.batchTexture == -1 ? g_quads.untexturedShader : TexturedShader());
  if (g_quads.batchBlend != RenderFrame_Get()->blendIndex) Render_SetBlendState(g_quads.batchBlend);
  // With guiDrawing set the bound target is kept as it is; otherwise the linear view of the final
  // target may take its place for this draw.
  const SavedTargets saved = SwitchToLinearFinal(!g_quads.guiDrawing);
  Render_BindShaderResource(kGpuStagePixel, 0, Texture_GetByIndex(g_quads.batchTexture));
  DrawFromRing(g_quads.staging, g_quads.batchCount);
  // Cleared even when the ring could not be mapped, so that run is dropped and not retried.
  g_quads.batchCount = 0;
  Render_SetRenderTargets(saved.targets, 4, saved.depth);
}

void QuadRenderer_ResetPipeline() {
  QuadRenderer_Flush();
  // A flush of an empty batch binds nothing, so the pipeline is bound again here whatever was
  // queued.
  if (Ready()) BindPipeline();
}

// Earlier quads are flushed first, which keeps the drawing order. The texture is nowTexture, and
// quad.texture is not looked at.
void QuadRenderer_DrawQuadNow(const RenderQuad& quad) {
  QuadRenderer_ResetPipeline();
  if (!Ready()) return;
  BindShader(gpu::kStagePixel, TexturedShader());
  if (quad.blend != RenderFrame_Get()->blendIndex) Render_SetBlendState(quad.blend);
  const SavedTargets saved = SwitchToLinearFinal(true);
  QuadVertex v[6];
  QuadRenderer_BuildVertices(v, quad);
  Render_BindShaderResource(kGpuStagePixel, 0, g_quads.nowTexture);
  DrawFromRing(v, 6);
  Render_SetRenderTarget(saved.targets[0], saved.depth);
}

// count is in quads, so the array must hold count * 6 vertices. Shaders, layout, texture and blend
// must already be bound. Too large a count draws nothing; it is not split.
void QuadRenderer_DrawVertices(const QuadVertex* vertices, uint32_t count) {
  if (!Ready() || !vertices || count == 0 || count > kQuadBatchVertices / 6) return;
  const SavedTargets saved = SwitchToLinearFinal(true);
  DrawFromRing(vertices, count * 6);
  Render_SetRenderTarget(saved.targets[0], saved.depth);
}

void BlendStates_Create() {
  for (uint32_t i = 0; i < kBlendStateCount; ++i) {
    GpuBlendDesc d;
    const BlendRow& r = kBlendRows[i];
    GpuBlendTargetDesc& t = d.targets[0];
    t.enable = r.enable;
    t.src = r.src;
    t.dest = r.dest;
    t.op = r.op;
    t.srcAlpha = r.srcAlpha;
    t.destAlpha = r.destAlpha;
    t.opAlpha = r.opAlpha;
    t.writeMask = 15;
    g_blends[i] = GpuBlendState_Create(d);
  }
  // Index 0 is recorded without binding anything: a new Direct3D 11 context has blending off,
  // which is what row 0 describes.
  RenderFrame_Get()->blendIndex = 0;
}

void BlendStates_Release() {
  for (GpuBlendState*& b : g_blends) GpuObject_Drop(b);
}

GpuBlendState* BlendState_Get(int32_t index) {
  // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
  return uint32_t(index) < kBlendStateCount ? g_blends[index] : nullptr;
}

void Render_SetBlendState(int32_t index) {
  // Recorded before the early return, so after kBlendKeep the next real index differs from the
  // stored one and is bound again.
  RenderFrame_Get()->blendIndex = index;
  if (index == kBlendKeep || !Ready()) return;
  GpuBlendState* b = BlendState_Get(index);
  // A null state selects the Direct3D 11 default, blending off; the mask of all ones lets every
  // sample be written.
  Ctx()->SetBlendState(b ? b->state : nullptr, nullptr, 0xFFFFFFFFu);
}
