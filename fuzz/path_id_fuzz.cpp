// Reads path ids from arbitrary bits until the reader runs out, writes each
// back and checks that the written form reads as the same id.
#include <cstddef>
#include <cstdint>

#include "entity/containers/path_id.h"
#include "foundation/streams/bit_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  BitReader r;
  BitReader_Init(&r, data, uint32_t(size * 8));
  while (r.bitsLeft > 0) {
    const int32_t id = PathId_Read(&r);
    uint8_t buffer[8] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    if (!PathId_Write(id, &w)) __builtin_trap();
    BitReader back;
    BitReader_Init(&back, buffer, w.bitPosition);
    if (PathId_Read(&back) != id || back.bitsLeft != 0) __builtin_trap();
  }
  return 0;
}
