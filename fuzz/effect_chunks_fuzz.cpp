// Arbitrary bytes as a chunk file of effect templates, alias maps, fog,
// light samples, screen-effect presets and resource chunks, with services
// that accept what the chunks hand them. Seeds: EffectChunkWriter_FuzzSeeds.
#include <cstddef>
#include <cstdint>

#include "tools/level_data_fuzz_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LevelDataFuzz_Install();
  LevelDataFuzz_Run(data, size);
  return 0;
}
