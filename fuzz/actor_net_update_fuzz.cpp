// Feeds message 152's update records of any length to a body's
// ApplyNetUpdate.
#include <cstddef>
#include <cstdint>

#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_net_state.h"
#include "physics/world/physics_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool physicsReady = (Physics_Init(), true);
  (void)physicsReady;
  if (size > (1u << 12)) return 0;
  auto* a = new Actor(1311);
  Actor_ApplyNetUpdate(a, data, uint32_t(size), 1.0f, (size & 1) != 0);
  delete a;
  Physics_Reset();
  return 0;
}
