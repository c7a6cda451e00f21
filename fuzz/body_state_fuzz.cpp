// Feeds state streams (a u32 byte count and state bits, as message 153
// carries them) to a game entity body.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/entities/base/game_entity_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  auto* body = new GameEntityBody(2, 1302);
  GameEntityBody_ReadState(body, &stream, 1.0f);
  delete body;
  return 0;
}
