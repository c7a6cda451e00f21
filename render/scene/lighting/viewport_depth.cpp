/*
 * Keeps the viewport recorded in the render bindings and the one set on the device context in
 * step, both when it raises the minimum depth and when it puts the saved viewport back.
 */
#include "render/scene/lighting/viewport_depth.h"

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/frame/render_frame.h"

namespace {
gpu::Viewport g_savedViewport{};

void Apply(const gpu::Viewport& v) {
  RenderBindings_Get()->viewport = v;
  RenderDevice_Get()->context->SetViewports(1, &v);
}
}  // namespace

void Viewport_ClampFarDepth() {
  if (!RenderDevice_Get()->context) return;
  g_savedViewport = RenderBindings_Get()->viewport;
  gpu::Viewport far = g_savedViewport;
  far.minDepth = kViewportFarMinDepth;
  Apply(far);
}

void Viewport_Restore() {
  if (!RenderDevice_Get()->context) return;
  Apply(g_savedViewport);
}
