// The device binds (and the few states) the mesh renderers make directly on the immediate
// context (shaders, states, input layouts, index buffers), each doing nothing
// while the renderer is inactive. Main thread, inside a frame.
#pragma once
#include <cstdint>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"

namespace mesh_binding {

constexpr uint32_t kIndexFormat16 = 57;  // 16-bit indices

inline gpu::Context* Context() {
  RenderDevice* rd = RenderDevice_Get();
  return rd->ready ? rd->context : nullptr;
}
inline void SetShader(uint32_t stage, GpuShader* shader) {
  if (gpu::Context* c = Context()) c->SetShader(stage, shader ? shader->shader : nullptr);
}
inline void SetRasterizer(GpuRasterizerState* state) {
  if (gpu::Context* c = Context()) c->SetRasterizerState(state ? state->state : nullptr);
}
inline void SetDepthState(GpuDepthStencilState* state, uint32_t reference) {
  if (gpu::Context* c = Context()) c->SetDepthStencilState(state ? state->state : nullptr, reference);
}
inline void SetBlend(GpuBlendState* state) {
  if (gpu::Context* c = Context()) c->SetBlendState(state ? state->state : nullptr, nullptr, 0xFFFFFFFFu);
}
inline void SetLayout(GpuInputLayout* layout) {
  if (gpu::Context* c = Context()) c->SetInputLayout(layout ? layout->layout : nullptr);
}
inline void SetIndexBuffer(GpuBuffer* buffer) {
  if (gpu::Context* c = Context()) c->SetIndexBuffer(buffer ? buffer->buffer : nullptr, kIndexFormat16, 0);
}
inline void DrawIndexed(uint32_t count, uint32_t start) {
  if (gpu::Context* c = Context()) c->DrawIndexed(count, start, 0);
}

// ---- the states the mesh renderers make ----------------------------------------
// Solid, back faces culled, front faces counter-clockwise, depth clip on.
inline GpuRasterizerState* CreateRasterizer(int32_t bias, float slope) {
  GpuRasterizerDesc d;
  GpuRasterizerDesc_Init(&d);
  d.solid = 1;
  d.cullMode = 3;
  d.frontCounterClockwise = 1;
  d.depthBias = bias;
  d.slopeScaledDepthBias = slope;
  d.depthClip = 1;
  return GpuRasterizerState_Create(d);
}
// Depth test and write with "less", stencil off.
inline GpuDepthStencilState* CreateDepthOnly() {
  GpuDepthStencilDesc ds;
  ds.depthTest = 1;
  ds.depthWrite = 1;
  ds.depthComparison = 2;  // less
  ds.stencilEnable = 0;
  return GpuDepthStencilState_Create(ds);
}
// Render target 0 writes nothing.
inline GpuBlendState* CreateNoColourBlend() {
  GpuBlendDesc blend;
  GpuBlendDesc_InitDefault(&blend);
  blend.targets[0].writeMask = 0;
  return GpuBlendState_Create(blend);
}
// Source alpha over inverse source alpha on the first `targets` targets.
inline GpuBlendState* CreateAlphaBlend(uint32_t targets) {
  GpuBlendDesc blend;
  GpuBlendDesc_InitDefault(&blend);
  blend.independentBlend = targets > 1 ? 1 : 0;
  for (uint32_t t = 0; t < targets; ++t) {
    GpuBlendTargetDesc& d = blend.targets[t];
    d.enable = 1;
    d.src = d.srcAlpha = 5;    // source alpha
    d.dest = d.destAlpha = 6;  // inverse source alpha
    d.op = d.opAlpha = 1;
    d.writeMask = 15;
  }
  return GpuBlendState_Create(blend);
}

}  // namespace mesh_binding
