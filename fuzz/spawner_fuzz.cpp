// Feeds saved blocks to the game's spawners. Input: a selector byte (0 spawn
// point, 1 spawn controller, 2 spawn entry), then the block.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/entities/ai_markup/spawn_spawners.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  MemReadStream s(data + 1, uint32_t(size - 1));
  switch (data[0] % 3) {
    case 0: {
      static CorvaneSpawnPoint* point = static_cast<CorvaneSpawnPoint*>(CorvaneSpawnPoint_Create(5001));
      if (point) point->Load(&s);
      break;
    }
    case 1: {
      static CorvaneSpawnController* controller =
          static_cast<CorvaneSpawnController*>(CorvaneSpawnController_Create(5002));
      if (controller) controller->Load(&s);
      break;
    }
    default: {
      CorvaneSpawnEntry entry;
      entry.Load(&s);
      break;
    }
  }
  return 0;
}
