// Feeds complete body state blocks (u32 L, L bytes, the holder's state)
// to a fresh body's ApplyNetState.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/memory_stream.h"
#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_net_state.h"
#include "physics/world/physics_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool physicsReady = (Physics_Init(), true);
  (void)physicsReady;
  if (size > (1u << 16)) return 0;
  MemReadStream stream(data, uint32_t(size));
  ChunkReader_EnterBody(&stream, uint32_t(size));
  auto* a = new Actor(1310);
  Actor_ApplyNetState(a, &stream, 1.0f);
  delete a;
  Physics_Reset();
  return 0;
}
