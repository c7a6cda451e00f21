// The device binds the mesh renderers make directly on the immediate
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

}  // namespace mesh_binding
