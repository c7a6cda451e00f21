// Feeds arbitrary volume records to the volume reader and asks what it kept
// for points, boxes, distances and bounds, then saves it again.
#include <cstddef>
#include <cstdint>

#include "entity/volumes/volume.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  Volume v;
  Volume_Load(&v, &s);
  const Vec3 points[3] = {{0, 0, 0}, {5, 5, 5}, {-3, 12, 40}};
  for (const Vec3& p : points) {
    Volume_ContainsPoint(&v, p);
    Volume_SignedDistance(&v, p);
    Volume_IntersectsBox(&v, Aabb{p.x - 2, p.x + 2, p.y - 2, p.y + 2, p.z - 2, p.z + 2});
  }
  Aabb b;
  Volume_GetBounds(&v, &b);
  MemReadStream* out = MemReadStream_Create(4096, true);
  if (out) {
    Volume_Save(&v, out);
    delete out;
  }
  return 0;
}
