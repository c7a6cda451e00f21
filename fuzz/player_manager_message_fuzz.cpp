// The local player's manager receiving any message as a destination
// object: the type (one of the broadcasts it reads, or any), the machine
// it came from, its target and a payload of any length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/multiplayer/players/player_manager.h"
#include "network/base/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const uint16_t kTypes[] = {32781, 32797, 32798, 32812, 32813, 32819, 32824, 32870, 32878, 32899};
  static bool made = false;
  if (!made) {
    PlayerManager_CreateLocal(1000);
    made = true;
  }
  PlayerManager* m = PlayerManager_Local();
  if (!m) return 0;
  NetMessage msg{};
  msg.type = data[0] < 200 ? kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])] : uint16_t(data[0] << 8 | data[1]);
  msg.sender = data[2] & 0x80 ? kNetMachineLocal : uint32_t(data[2] & 7);
  msg.target = data[3] & 1 ? m->Guid : uint32_t(1000 + (data[3] >> 1));
  msg.destination = m->Guid;
  // The payload in a buffer of its own length, so a read past it is seen.
  std::vector<uint8_t> payload(data + 4, data + size);
  msg.payload = payload.empty() ? nullptr : payload.data();
  msg.payloadLength = uint32_t(payload.size());
  PlayerManager_HandleMessage(m, &msg);
  return 0;
}
