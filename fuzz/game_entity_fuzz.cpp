// Feeds game entity records to GameEntity_Load, then saves what was loaded.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/entities/base/game_entity.h"
#include "physics/world/physics_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initializer runs physics start-up once per process; each later input relies on the
  // reset at the end instead.
  static bool physicsReady = (Physics_Init(), true);
  (void)physicsReady;
  if (size > (1u << 16)) return 0;
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  auto* e = new GameEntity(2, 1301);
  GameEntity_Load(e, &stream);
  if (MemReadStream* out = MemReadStream_Create(256, true)) {
    GameEntity_Save(e, out);
    delete out;
  }
  // The entity is deleted before the reset, so its destructor runs while the physics state still
  // stands.
  delete e;
  Physics_Reset();
  return 0;
}
