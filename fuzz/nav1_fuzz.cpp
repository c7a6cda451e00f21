// Feeds arbitrary "NAV1" chunks (24-byte header and body) to the waypoint
// chunk handler with a navigation service double, then runs the direction,
// tree and filter code over whatever was published.
#include <cstddef>
#include <cstdint>

#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/waypoints/waypoint_chunk.h"

namespace {
// The three list readers check only that a counted block fits and step over it; the direction
// table is the one part that keeps data.
class FuzzNav : public NavSystem {
 public:
  bool ReadQueryObjects(ChunkReader* r) override { return Skip(r); }
  bool ReadQueryLists(ChunkReader* r) override { return Skip(r); }
  bool ReadWaypointGroups(ChunkReader* r) override { return Skip(r); }
  WaypointDirTable* DirTable() override { return &dir; }
  static bool Skip(ChunkReader* r) {
    uint32_t n = 0;
    ChunkReader_ReadU32(r, &n);
    // The product is taken in 64 bits: a count of 0x40000001 would wrap to 4 in 32 bits and pass
    // as a tiny block.
    if (uint64_t(n) * 4 > ChunkReader_BytesLeft(r)) return false;
    return r->Skip(n * 4) == n * 4;
  }
  WaypointDirTable dir;
};

// The context must point to a uint32_t counter, as hits does below.
void CountVisit(uint32_t, void* ctx) { ++*static_cast<uint32_t*>(ctx); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 22)) return 0;
  // Lives for the whole process, which is why its direction table is freed at the end of each run.
  static FuzzNav nav;
  LogHook_Install([](const char*) {});
  NavSystem_Install(&nav);
  MemReadStream s(data, uint32_t(size));
  ChunkHeader h{};
  h.headerSize = 24;
  // If the tag or header is cut short nothing is loaded, yet the queries below still run.
  if (ChunkReader_ReadTag(&s) && ChunkReader_ReadHeader(&s, h.words, 24)) {
    WaypointChunk_Load(h, &s);
    ChunkReader_SkipToEnd(&s);
  }
  const WaypointTable* t = WaypointTable_Get();
  uint32_t hits = 0;
  WaypointTree_QueryBox(Aabb{-1e6f, 1e6f, -1e6f, 1e6f, -1e6f, 1e6f}, &CountVisit, &hits);
  WaypointTree_QueryRay(Bvh4Ray_Make(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 1e6f), &CountVisit, &hits);
  WaypointFilter filter;
  filter.requireFreeLink = true;
  filter.directionTest = true;
  // Entering the loop proves count is above 0, so the remainder is defined. It pairs each waypoint
  // with the next and wraps: count 3 gives 0-1, 1-2, 2-0, and count 1 pairs 0 with itself.
  for (uint32_t i = 0; i < t->count && i < 64; ++i) {
    WaypointFilter_Accept(&filter, &t->waypoints[i]);
    WaypointDirTable_OutOfRange(&nav.dir, i, (i + 1) % t->count);
  }
  // The tree and table are reached through global calls, so they are released here to give the
  // next input a fresh start.
  WaypointTree_Release();
  WaypointTable_Release();
  WaypointDirTable_Free(&nav.dir);
  return 0;
}
