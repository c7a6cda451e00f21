// The render device stand-in the renderer fuzz targets run on: made once,
// quiet (the device's validation lines go nowhere), optionally marked ready
// as the renderer's start-up would. False when the device cannot be made.
#pragma once
#include "platform/gpu.h"
#include "render/core/device/render_device.h"

inline void FuzzRenderDevice_Quiet(const char*) {}

inline bool FuzzRenderDevice_Create(bool ready) {
  gpu::SetLineSink(&FuzzRenderDevice_Quiet);
  const int32_t level = gpu::kLevel11_0;
  RenderDevice* rd = RenderDevice_Get();
  if (gpu::CreateDevice(&level, 1, &rd->device, nullptr, &rd->context) < 0) return false;
  rd->ready = ready;
  return true;
}
