// Reads arbitrary "INST" bodies: the first byte is the chunk version (taken
// mod 4, so the refused version 3 is reached too), the rest the body. Every
// count, index and capacity meets its check; a read scenery is then culled
// and ray-cast once so that what the reader let through is used.
// Seeds: the instances writer's v0, v1 and v2 sample bodies.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/geometry/ray_query.h"
#include "render/scene/instances/instances.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool made = [] {
    Instances_Init();
    return true;
  }();
  if (!made || size < 1 || size > (8u << 20)) return 0;
  const uint32_t bytes = uint32_t(size - 1);
  MemReadStream s(data + 1, bytes);
  ChunkReader_EnterBody(&s, bytes);
  if (Instances_ReadChunk(&s, data[0] % 4)) {
    InstancesView view;
    view.frameTime = 0.016f;
    Instances_BeginFrameWith(view);
    Instances_Draw();
    RayQuery q{};
    q.origin = Vec3{0, 10, 0};
    q.direction = Vec3{0, -1, 0};
    q.maxDistance = 100.0f;
    q.includeMask = -1;
    RayHit hit;
    RayHit_Reset(&hit, q);
    Instances_RayCastScenery(q, &hit);
    Instances_Unload();
  }
  return 0;
}
