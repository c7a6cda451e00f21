// Feeds loadout blocks to Loadout_Read and writes back what was read.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/characters/character/loadout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  Loadout l;
  Loadout_Read(&l, &stream);
  if (MemReadStream* out = MemReadStream_Create(64, true)) {
    Loadout_Write(&l, out);
    delete out;
  }
  Loadout_Reset(&l);
  return 0;
}
