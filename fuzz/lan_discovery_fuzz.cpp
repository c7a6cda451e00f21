// Local-network queries and replies made of any bytes: a host with a lobby
// answers what it accepts, a browser lists what it accepts (at most 16).
#include <cstddef>
#include <cstdint>

#include "network/lan/lan_discovery.h"
#include "network/transport/net_address.h"

namespace {
// Outlives each input and grows by 1000 per run, so the time given out by Facts moves forward
// until 32 bits wrap after about 4.29 million runs.
uint32_t g_nowMs = 0;
void Facts(LanHostFacts* out) {
  out->lobbySystem = true;
  out->lobbyExists = true;
  out->lobbyState = 7;
  out->players = 2;
  out->capacity = 8;
  out->gameId = 77;
  out->nowMs = g_nowMs;
}
bool Send(const NetAddress&, uint16_t, uint8_t* datagram, uint32_t length) {
  // A null datagram is tolerated only with length 0.
  if (!datagram && length > 0) __builtin_trap();
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 2048) return 0;
  LanDiscoveryEnvironment e;
  e.facts = &Facts;
  e.send = &Send;
  LanDiscovery_SetEnvironment(&e);
  LanDiscovery_ResetRate();
  g_nowMs += 1000;
  NetAddress from;
  const uint16_t port = uint16_t(3000 + data[0]);
  const uint8_t* body = data + 2;
  const uint32_t length = uint32_t(size - 2);
  if (data[1] & 1) {
    LanDiscovery_OnQuery(from, port, body, length);
  } else {
    LanServerList_Create();
    // One body arrives from twenty consecutive ports; a first byte of 255 gives 3255 to 3274.
    // Twenty is above the limit of 16, so the count check below has something to catch.
    for (uint32_t i = 0; i < 20; ++i) LanDiscovery_OnReply(from, uint16_t(port + i), body, length);
    const LanServerList* list = LanServerList_Get();
    if (list && list->count > kLanMaxServers) __builtin_trap();
    LanServerList_Destroy();
  }
  // The environment is a local, so it is uninstalled before this frame ends.
  LanDiscovery_SetEnvironment(nullptr);
  return 0;
}
