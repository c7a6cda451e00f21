// Feeds messages to a body's and a Character's handlers: byte 0 picks the
// handler (even: the body), byte 1 the message type from the handled list,
// byte 2 the sending machine (local, host, owner, stranger), the rest is
// the payload, of any length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/characters/actor/actor.h"
#include "game/characters/actor/actor_messages.h"
#include "game/characters/character/character.h"
#include "game/characters/character/character_messages.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "physics/world/physics_world.h"

namespace {
const uint16_t kTypes[] = {2, 4, 41, 61, 105, 140, 152, 156, 184, 186, 187, 188, 189, 32781, 32784, 32785, 32787,
                           32788, 32789, 32790, 32795, 32796, 32801, 32802, 32807, 32808, 32809, 32810, 32811,
                           32819, 32822, 32823, 32825, 32826, 32827, 32828, 32829, 32835, 32837, 32838, 32839,
                           32840, 32841, 32842, 32843, 32872, 32873, 32874, 32880, 32881, 32882, 32884, 32885,
                           32886, 32888, 32892, 32893, 32894, 32895, 32900, 32901, 32902, 32903, 32913, 32915};
const uint32_t kSenders[] = {kNetMachineLocal, 1, 2, 3};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Physics_Init(), ActorSets_Init(), NetGame_Begin([](NetMessage*) { return true; }), true);
  (void)ready;
  if (size < 3 || size > 1024 + 3) return 0;
  NetGame_Get()->hostPlayerId = 1;
  NetGame_Get()->ownerOf = [](uint32_t) { return 2u; };
  std::vector<uint8_t> payload(data + 3, data + size);
  NetMessage m{};
  m.type = kTypes[data[1] % (sizeof kTypes / sizeof kTypes[0])];
  m.sender = kSenders[data[2] % 4];
  m.payload = payload.empty() ? nullptr : payload.data();
  m.payloadLength = uint16_t(payload.size());
  m.target = m.destination = 1400;
  m.time = 1.0f;
  if (data[0] % 2 == 0) {
    auto* a = new Actor(1400);
    Actor_HandleMessage(a, &m);
    delete a;
  } else {
    auto* c = new Character(1400);
    Character_HandleMessage(c, &m);
    delete c;
  }
  Physics_Reset();
  return 0;
}
