// Feeds arbitrary bytes to the navigation service's record readers: the
// first byte chooses the marker list (0), the other lists (1), the node
// bindings (2) or a spline (3); the rest is the block, read as a bare body.
#include <cstddef>
#include <cstdint>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/waypoint_node_bindings.h"
#include "foundation/spatial/spline.h"
#include "foundation/streams/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 24)) return 0;
  static bool started = false;
  if (!started) {
    NavService_Startup();
    started = true;
  }
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  switch (data[0] & 3u) {
    case 0: NavService_ReadMarkerRecords(&s); break;
    case 1: NavService_ReadOtherRecords(&s); break;
    case 2: {
      WaypointNodeBindings_Read(&s);
      const uint32_t* ids = nullptr;
      uint32_t n = 0;
      for (uint32_t w = 0; w < 1024; ++w)
        if (WaypointNodeBindings_Find(w, &ids, &n) && n) (void)ids[n - 1];
      WaypointNodeBindings_Clear();
      break;
    }
    default: {
      Spline spline;
      if (Spline_Read(&spline, &s)) {
        Vec3 p;
        for (int32_t i = 0; i + 3 < int32_t(spline.controlPointCount); ++i)
          Spline_EvaluateSegment(&spline, i, 0.5f, &p);
        Spline_Update(&spline);
      }
      break;
    }
  }
  return 0;
}
