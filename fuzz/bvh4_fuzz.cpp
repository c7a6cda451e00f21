// Feeds arbitrary 4-wide box-tree records to the tree reader and walks what
// it kept with box and ray queries.
#include <cstddef>
#include <cstdint>

#include "foundation/spatial/bvh4.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"

namespace {
void CountVisit(uint32_t, void* ctx) { ++*static_cast<uint64_t*>(ctx); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  LogHook_Install([](const char*) {});
  MemReadStream s(data, uint32_t(size));
  ChunkReader_EnterBody(&s, uint32_t(size));
  Bvh4 tree;
  if (Bvh4_Read(&tree, &s)) {
    uint64_t visits = 0;
    Bvh4_QueryBox(&tree, Aabb{-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f}, &CountVisit, &visits);
    Bvh4_QueryRay(&tree, Bvh4Ray_Make(Vec3{0, 0, 0}, Vec3{1, 0.5f, 0}, 1e6f), &CountVisit, &visits);
    Bvh4_QueryRay(&tree, Bvh4Ray_Make(Vec3{0.5f, 0.5f, 0.5f}, Vec3{0, 0, 1}, 1e6f), &CountVisit, &visits);
  }
  Bvh4_Free(&tree);
  return 0;
}
