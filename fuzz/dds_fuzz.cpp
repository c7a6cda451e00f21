// Runs the DDS texture loader over arbitrary bytes with their true size,
// on the render device stand-in: every header field, extended header and
// level walk meets every truncation. Seeds: orvex_sample_data --fuzz-seeds.
#include <cstddef>
#include <cstdint>

#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/gpu/gpu_object.h"

namespace {
void Quiet(const char*) {}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool made = [] {
    gpu::SetLineSink(&Quiet);
    const int32_t level = gpu::kLevel11_0;
    RenderDevice* rd = RenderDevice_Get();
    return gpu::CreateDevice(&level, 1, &rd->device, nullptr, &rd->context) >= 0;
  }();
  if (!made || size > (4u << 20)) return 0;
  const bool srgb = size & 1;
  const uint32_t maxSize = (size & 2) ? 64 : 0;
  GpuTexture* t = GpuTexture_CreateFromDds(data, size, srgb, maxSize);
  GpuObject_Release(t);
  return 0;
}
