// Typed reads of bindings (see the header).
#include "ai/behaviour/nodes/bt_param_values.h"

#include "ai/behaviour/core/bt_param.h"
#include "foundation/streams/record_reader.h"
#include "foundation/streams/variant.h"

// The first failed load ends the loop, but its binding is still destructed; zero bindings succeed.
bool BTState_DropParams(ChunkReader* reader, uint32_t n) {
  bool ok = true;
  for (uint32_t i = 0; i < n && ok; ++i) {
    BTParam p;
    BTParam_Init(&p);
    ok = BTParam_Load(&p, reader);
    BTParam_Destruct(&p);
  }
  return ok;
}

bool BTState_DropWords(ChunkReader* reader, uint32_t n) {
  RecordReader in{reader};
  // Widened first, because n times 4 can wrap in 32 bits.
  in.Skip(uint64_t(n) * 4);
  return in.ok;
}
