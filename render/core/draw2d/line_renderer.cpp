/*
 * Collects line vertices directly in mapped GPU memory and draws them as one line list. The first
 * LineRenderer_AddLine after a flush maps the current buffer, later calls append to it, and
 * LineRenderer_Flush unmaps it, draws it and moves on to the next buffer. The mapped pointer and
 * the queued count in the one shared record tie these steps together: while vertices are queued,
 * the current buffer stays mapped.
 */
#include "render/core/draw2d/line_renderer.h"

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/frame/render_frame.h"
#include "render/core/frame/shader_blobs.h"
#include "render/core/gpu/gpu_object.h"

namespace {
LineRenderer g_lines;

gpu::Context* LineCtx() { return RenderDevice_Get()->context; }

}  // namespace

LineRenderer* LineRenderer_Get() { return &g_lines; }

void LineRenderer_Init() {
  RenderMutex_Lock();
  const RenderShaderBlob vs = RenderShader_Blob(kShaderLineVs);
  const RenderShaderBlob ps = RenderShader_Blob(kShaderLinePs);
  g_lines.vertexShader = GpuShader_CreateVertex(vs.code, vs.size);
  // Position, colour and flag take 12 + 4 + 4 bytes in the order of LineVertex; a change to either
  // must be made in both.
  static const GpuInputElement kElements[] = {
      {"SV_Position", 0, kGpuFormatRGB32Float, 0, 0xFFFFFFFFu, 0, 0},
      {"COLOUR", 0, kGpuFormatBGRA8, 0, 0xFFFFFFFFu, 0, 0},
      {"ISWORLD", 0, kGpuFormatR32Uint, 0, 0xFFFFFFFFu, 0, 0},
  };
  // The layout is built against the vertex shader, so that shader has to be created first.
  g_lines.layout = GpuInputLayout_Create(GpuInputElementList{kElements, 3}, g_lines.vertexShader, 0);
  g_lines.pixelShader = GpuShader_CreatePixel(ps.code, ps.size);
  for (GpuBuffer*& b : g_lines.buffers) {
    b = GpuBuffer_CreateVertex(kLineBufferVertices * sizeof(LineVertex), nullptr, kGpuUsageDynamic, kGpuCpuWrite);
    if (b && b->buffer) b->buffer->SetName("Line Renderer");
  }
  GpuRasterizerDesc rd;
  GpuRasterizerDesc_Init(&rd);
  rd.solid = 1;
  rd.cullMode = 3;
  rd.frontCounterClockwise = 0;
  rd.depthBias = 0;
  rd.depthClip = 1;
  rd.scissor = 1;
  g_lines.rasterizer = GpuRasterizerState_Create(rd);
  GpuDepthStencilDesc ds;
  ds.depthTest = 1;
  ds.depthWrite = 1;
  ds.depthComparison = 2;
  g_lines.depthState = GpuDepthStencilState_Create(ds);
  g_lines.current = 0;
  g_lines.queued = 0;
  g_lines.mapped = nullptr;
  RenderMutex_Unlock();
}

void LineRenderer_Release() {
  // A buffer with lines still queued is mapped, so it is unmapped before being dropped; those
  // lines are not drawn.
  if (g_lines.mapped) GpuBuffer_Unmap(g_lines.buffers[g_lines.current]);
  g_lines.mapped = nullptr;
  g_lines.queued = 0;
  for (GpuBuffer*& b : g_lines.buffers) GpuObject_Drop(b);
  GpuObject_Drop(g_lines.vertexShader);
  GpuObject_Drop(g_lines.pixelShader);
  GpuObject_Drop(g_lines.layout);
  GpuObject_Drop(g_lines.rasterizer);
  GpuObject_Drop(g_lines.depthState);
}

bool LineRenderer_AddLine(const float from[3], const float to[3], uint32_t colour, bool world) {
  if (!RenderDevice_Get()->ready) return false;
  // A full buffer refuses the line instead of flushing: 40000 vertices hold 20000 lines between
  // two flushes.
  if (g_lines.queued + 2 > kLineBufferVertices) return false;
  if (!g_lines.mapped) {
    // Discard hands out fresh memory, so writing need not wait for the GPU to finish an earlier
    // draw from this buffer.
    GpuMapped m = GpuBuffer_Map(g_lines.buffers[g_lines.current], kGpuMapDiscard);
    if (!m.data) return false;
    g_lines.mapped = static_cast<LineVertex*>(m.data);
  }
  const uint32_t w = world ? 1u : 0u;
  g_lines.mapped[g_lines.queued++] = LineVertex{from[0], from[1], from[2], colour, w};
  g_lines.mapped[g_lines.queued++] = LineVertex{to[0], to[1], to[2], colour, w};
  return true;
}

void LineRenderer_Flush() {
  gpu::Context* c = LineCtx();
  if (!RenderDevice_Get()->ready || !c || g_lines.queued == 0) return;
  GpuBuffer* b = g_lines.buffers[g_lines.current];
  // Direct3D 11 cannot draw from a mapped buffer, so the unmap comes before the draw.
  GpuBuffer_Unmap(b);
  Render_BindVertexBuffer(b, sizeof(LineVertex), 0, 0);
  c->SetIndexBuffer(nullptr, 0, 0);
  c->SetTopology(gpu::kTopologyLineList);
  c->SetInputLayout(g_lines.layout ? g_lines.layout->layout : nullptr);
  c->SetRasterizerState(g_lines.rasterizer ? g_lines.rasterizer->state : nullptr);
  c->SetShader(gpu::kStageVertex, g_lines.vertexShader ? g_lines.vertexShader->shader : nullptr);
  c->SetShader(gpu::kStagePixel, g_lines.pixelShader ? g_lines.pixelShader->shader : nullptr);
  c->SetDepthStencilState(g_lines.depthState ? g_lines.depthState->state : nullptr, 0);
  // Blend state 1 is ordinary source-alpha blending; it is set only when the frame's index says
  // another is current.
  if (RenderFrame_Get()->blendIndex != 1) Render_SetBlendState(1);
  c->Draw(g_lines.queued, 0);
  g_lines.queued = 0;
  // Clearing the pointer makes the next AddLine map the buffer that the following step selects.
  g_lines.mapped = nullptr;
  g_lines.current = (g_lines.current + 1) % kLineBufferCount;
}
