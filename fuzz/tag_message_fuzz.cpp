// Arbitrary bytes as a received tag message: byte 0 picks the rules (bit 0:
// this machine hosts), bytes 1..4 the sending machine, the rest the
// payload. Seeds: a tag, an untag and a ping as the tagging code writes them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hud/markers/tagging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > 4096) return 0;
  TagAcceptance rules;
  rules.host = (data[0] & 1) != 0;
  rules.hostPlayerId = data[0] >> 1;
  uint32_t sender = 0;
  std::memcpy(&sender, data + 1, 4);
  Tagging_OnMessage(data + 5, uint32_t(size - 5), sender, rules);
  Tagging_UntagAll();
  return 0;
}
