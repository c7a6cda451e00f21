// Runs the instanced mesh reader over arbitrary bytes on the render device
// stand-in: the first byte picks the mesh format (bit 0) and the item's
// format field (bit 1), the rest is the item. Every count meets its check
// against the item's size and the capacity limit before anything is made.
// Seeds: the instanced mesh writer's items.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "fuzz/fuzz_render_device.h"
#include "render/scene/meshes/instancing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool made = FuzzRenderDevice_Create(true) && (Instancing_Init(), true);
  if (!made || size < 1 || size > (8u << 20)) return 0;
  const uint32_t format = data[0] & 1u, itemFormat = (data[0] >> 1) & 1u;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  Instancing_ReadMesh(&s, itemFormat, format, uint32_t(size - 1));
  return 0;
}
