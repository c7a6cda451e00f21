// Feeds arbitrary bytes to the waypoint query definitions: a u32 type id,
// then a definition of that type. A definition read whole is written again,
// and the written form must read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/waypoint_query_def.h"
#include "foundation/streams/memory_stream.h"

namespace {

std::vector<uint8_t> Written(const WaypointQueryDef* d) {
  MemReadStream* w = MemReadStream_Create(256, true);
  if (!w) return {};
  WaypointQueryDef_Write(d, w);
  std::vector<uint8_t> out(w->data, w->data + w->position);
  delete w;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  uint32_t type = 0;
  std::memcpy(&type, data, 4);
  WaypointQueryDef* d = NavService_CreateQueryDef(type);
  if (!d) return 0;
  MemReadStream s(data + 4, uint32_t(size - 4));
  ChunkReader_EnterBody(&s, uint32_t(size - 4));
  if (d->Read(&s) == kQueryDefRead) {
    const std::vector<uint8_t> first = Written(d);
    WaypointQueryDef* again = NavService_CreateQueryDef(type);
    MemReadStream r(first.data(), uint32_t(first.size()));
    ChunkReader_EnterBody(&r, uint32_t(first.size()));
    if (again->Read(&r) != kQueryDefRead || Written(again) != first) std::abort();
    delete again;
  }
  delete d;
  return 0;
}
