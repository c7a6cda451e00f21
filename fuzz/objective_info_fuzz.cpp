// Arbitrary bytes as an "oinf" chunk body: byte 0 is the chunk version
// (taken modulo 4, so version 3 is refused), the rest the body. Every
// objective read is then asked for its fields. Seeds:
// ObjectInfoWriter_FuzzSeeds.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "frontend/loading/objective_info.h"

namespace {
volatile uint32_t g_objectiveFuzzSink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t version = data[0] % 4;
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  ObjectiveInfoRecord record;
  ObjectiveInfo_ReadInto(&s, version, (data[0] & 4) != 0, (data[0] & 8) != 0, &record);
  uint32_t sum = record.current;
  for (const ObjectiveInfo& o : record.objectives) {
    sum += o.number + o.key + o.positionCount;
    for (uint32_t i = 0; i < o.positionCount; ++i) sum += o.positions[i][0] > 0.0f ? 1u : 0u;
  }
  for (const MapIconRecord& icon : record.icons) sum += icon.flag;
  g_objectiveFuzzSink = sum;
  return 0;
}
