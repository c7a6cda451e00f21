// Feeds arbitrary game system messages to the game's system-message hook,
// as if they came from other machines.
// Input: u16 type, u32 sender, f32 time, then the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/flow/levels/system_message.h"
#include "network/base/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10 || size > 2048) return 0;
  NetMessage m{};
  std::memcpy(&m.type, data, 2);
  std::memcpy(&m.sender, data + 2, 4);
  std::memcpy(&m.time, data + 6, 4);
  m.destination = kNetDestSystem;
  m.payloadLength = uint16_t(size - 10);
  m.payload = m.payloadLength ? const_cast<uint8_t*>(data + 10) : nullptr;
  GameSystemMessage_Handle(&m);
  return 0;
}
