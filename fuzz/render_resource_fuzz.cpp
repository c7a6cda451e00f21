// Runs the level render data loaders over arbitrary bodies on the render
// device stand-in: the first byte picks the volume textures, the
// environment geometry or the material rows, the rest is the body. Every
// size, count, range and row number meets its check; a refused body leaves
// what was held.
// Seeds: the render data writer's bodies.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "fuzz/fuzz_render_device.h"
#include "platform/gpu.h"
#include "render/core/device/render_device.h"
#include "render/core/materials/materials.h"
#include "render/core/resources/environment_geometry.h"
#include "render/core/resources/material_rows.h"
#include "render/core/resources/volume_textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool made = [] {
    if (!FuzzRenderDevice_Create(true)) return false;
    Materials_Init();
    return Materials_Get()->materialsTexture != nullptr;
  }();
  if (!made || size < 1 || size > (8u << 20)) return 0;
  const uint32_t bytes = uint32_t(size - 1);
  MemReadStream s(data + 1, bytes);
  ChunkReader_EnterBody(&s, bytes);
  switch (data[0] % 3) {
    case 0: VolumeTextures_Load(&s); break;
    case 1: EnvironmentGeometry_Load(8, 1, &s, bytes); break;
    default:
      MaterialRows_Load(2, &s, bytes);
      if (MaterialRows_NextRow() > 1000) MaterialRows_Reset();
      break;
  }
  return 0;
}
