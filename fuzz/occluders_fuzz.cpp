// Reads arbitrary "OCMH" payloads: the first byte is the chunk version
// (taken mod 2: u32 triangles or u16 slot groups), the rest the payload.
// Every count and index meets its check; a read set is then drawn into an
// occlusion buffer from a camera inside it and a box is tested, so that
// what the reader let through is used.
// Seeds: the occluder writer's sample mesh in both versions.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "render/scene/visibility/occlusion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OcclusionBuffer* buffer = OcclusionBuffer_Construct();
  if (!buffer || size < 1 || size > (8u << 20)) return 0;
  const uint32_t bytes = uint32_t(size - 1);
  MemReadStream s(data + 1, bytes);
  ChunkReader_EnterBody(&s, bytes);
  OccluderSet set;
  if (Occluders_ReadChunk(&set, &s, data[0] % 2)) {
    OcclusionView view;
    view.position = Vec3{0.5f, -1.0f, -6.0f};
    OcclusionBuffer_BeginFrame(buffer, view);
    OcclusionBuffer_RasterOccluders(buffer, &set);
    OcclusionBuffer_IsBoxVisible(buffer, Aabb{0, 1, -1, 0, 2, 3}, true);
  }
  return 0;
}
