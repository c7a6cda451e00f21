// Feeds arbitrary packed box trees to the two stream readers (first byte 0:
// 12-byte two-child nodes, else the signed-byte form) and queries what they
// kept.
#include <cstddef>
#include <cstdint>

#include "foundation/spatial/packed_aabb_tree.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "physics/geometry/packed_box_tree.h"

namespace {
bool PackedTreeFuzzCount(PackedBoxTree* t, uint32_t) {
  ++*static_cast<uint64_t*>(t->context);
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  const Aabb queries[2] = {Aabb{-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f}, Aabb{10, 20, 10, 20, 10, 20}};
  if (data[0] == 0) {
    PackedBoxTree t;
    uint64_t leaves = 0;
    t.context = &leaves;
    t.leafCallback = &PackedTreeFuzzCount;
    if (PackedBoxTree_Read(&t, &s))
      for (const Aabb& q : queries) PackedBoxTree_Query(&t, q);
    PackedBoxTree_Free(&t);
  } else {
    PackedAabbTree t;
    PackedAabbTreeVisitor none;
    if (PackedAabbTree_Read(&t, &s))
      for (const Aabb& q : queries) PackedAabbTree_QueryBox(&t, q, &none);
    PackedAabbTree_Free(&t);
  }
  return 0;
}
