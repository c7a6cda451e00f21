// Reads arbitrary bytes as a run of stored statistics blocks (version,
// length, enciphered payload, check word) into the profile's game-kind
// blocks, which also combine into the all-kinds block. The first 16 bytes
// are the key (so inputs whose check word matches reach the parser).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/streams/block_cipher.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16 || size > (1u << 20)) return 0;
  TeaKey key;
  std::memcpy(key.k, data, 16);
  MemReadStream s(data + 16, uint32_t(size - 16));
  for (uint32_t i = 0; i < 8 && s.Tell() < s.Length(); ++i) {
    const uint32_t before = s.Tell();
    Stats_ReadBlock(Stats_ProfileBlock(1 + i % 3), key, s);
    if (s.Tell() > s.Length()) abort();
    if (s.Tell() == before) break;
  }
  return 0;
}
