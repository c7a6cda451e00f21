// The animation snapshot reader on arbitrary bit streams: a refused stream
// leaves an empty, invalid snapshot.
#include <cstddef>
#include <cstdint>

#include "animation/character/anim_snapshot.h"
#include "foundation/streams/bit_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  BitReader r;
  BitReader_Init(&r, data, uint32_t(size) * 8);
  AnimSnapshot s;
  AnimSnapshot_Construct(&s);
  if (!AnimSnapshot_Read(&s, &r) && (s.root || s.valid)) __builtin_trap();
  if (s.valid) {
    uint8_t out[8192] = {};
    BitWriter w;
    BitWriter_Init(&w, out, sizeof out, false);
    AnimSnapshot_Write(&s, &w);
  }
  return 0;
}
