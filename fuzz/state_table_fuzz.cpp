// Feeds arbitrary state table and state vector streams to their readers:
// byte 0 picks the table (even) or the vector (odd) reader, the rest is the
// stream. What was read is resolved, encoded and written back.
#include <cstddef>
#include <cstdint>

#include "entity/containers/states/state_table.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  LogHook_Install([](const char*) {});
  MemReadStream s(data + 1, uint32_t(size - 1));
  ChunkReader_EnterBody(&s, uint32_t(size - 1));
  MemReadStream* w = MemReadStream_Create(64, true);
  if (!w) return 0;
  if ((data[0] & 1) == 0) {
    StateTable t;
    StateTable_Load(&t, &s);
    StateVector v;
    v.count = t.recordCount < 8 ? (t.recordCount ? t.recordCount : 1) : 8;
    for (uint32_t k = 0; k < v.count; ++k) v.values[k] = k < t.recordCount ? t.records[k].state : 0;
    const StateRecord* resolved[kStateChannels];
    StateTable_Resolve(&t, &v, 50.0f, resolved);
    StateTable_HealthCrossing(&t, &v, 90.0f, 10.0f);
    uint8_t idx[kStateChannels];
    StateVector_Encode(idx, &v, &t);
    StateTable_Save(&t, w);
  } else {
    StateVector v;
    StateVector_Read(&v, &s);
    StateVector_Write(&v, w);
  }
  delete w;
  return 0;
}
