// Feeds saved input states ("inpt" bodies) to PlayerController_ReadState
// and writes back what was read.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/player/controller/player_controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  // One controller serves every input, so each read starts from the state the previous one left.
  static PlayerController* pc = PlayerController_New(9000);
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  PlayerController_ReadState(pc, &stream);
  // Whatever bytes were stored, a blocked flag must come out as 0 or 1; a 2 would trap.
  for (uint32_t i = 0; i < kPlayerActionCount; ++i)
    if (pc->actionBlocked[i] > 1) __builtin_trap();
  if (MemReadStream* out = MemReadStream_Create(128, true)) {
    PlayerController_WriteState(pc, out);
    delete out;
  }
  return 0;
}
