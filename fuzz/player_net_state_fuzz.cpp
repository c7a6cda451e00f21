// Feeds the remote player state in both forms: the bit-packed one of
// message 32823 (PlayerNetState_Read) and the plain one of 32822, then
// applies what was accepted to a Character.
#include <cstddef>
#include <cstdint>

#include "foundation/streams/bit_stream.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_frame_steps.h"
#include "game/characters/character/character_net.h"
#include "physics/world/physics_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool physicsReady = (Physics_Init(), true);
  (void)physicsReady;
  if (size > (1u << 12)) return 0;
  PlayerNetState s;
  BitReader r;
  BitReader_Init(&r, data, uint32_t(size) * 8);
  PlayerNetState_Read(&s, &r);
  PlayerNetState_ReadRaw(&s, data, uint32_t(size));
  auto* c = new Character(1312);
  Character_ApplyRemoteState(c, data, uint32_t(size), false, 1.0f);
  Character_ApplyRemoteState(c, data, uint32_t(size), true, 1.0f);
  delete c;
  Physics_Reset();
  return 0;
}
