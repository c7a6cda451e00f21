// Feeds Character records ("ENTI" class data) to Character_Load, then saves
// what was loaded.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/characters/character/character.h"
#include "physics/world/physics_world.h"

// The record is loaded into a new Character, which is saved whatever the load made of it, as no
// result is checked. Physics is initialised once, before the first Character.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool physicsReady = (Physics_Init(), true);
  (void)physicsReady;
  if (size > (1u << 16)) return 0;
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  auto* c = new Character(1300);
  Character_Load(c, &stream);
  if (MemReadStream* out = MemReadStream_Create(256, true)) {
    Character_Save(c, out);
    delete out;
  }
  delete c;
  // The reset follows the delete, so no Character outlives the world's contents.
  Physics_Reset();
  return 0;
}
