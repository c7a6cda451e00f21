/*
 * Default machine bookkeeping behind the connection layer: a free record is found by its null
 * link, and the machine and player totals follow joins and releases.
 */
#include "network/transport/net_connection_game.h"

#include <cstring>

#include "network/transport/net_address.h"

// Nothing is linked here: until the caller sets links[i].connection, the same index is found
// again.
int32_t NetConnectionGame::AddMachine(NetConnection* /*connection*/, const uint8_t* request, uint32_t length) {
  const uint32_t players = length >= 4 ? NetWire_U16(request + 2) : 0;
  for (uint32_t i = 1; i < machineCapacity && i < kNetMaxMachines; ++i) {
    if (links[i].connection) continue;
    ++machinesInUse;
    playerCount += players;
    return int32_t(i);
  }
  return -1;
}

void NetConnectionGame::ReleaseMachine(int32_t /*machine*/, uint32_t /*closeReason*/) {
  if (machinesInUse > 1) --machinesInUse;
  if (playerCount > 0) --playerCount;
}

void NetConnectionGame::LocalUserId(uint8_t* out16) { std::memset(out16, 0, 16); }
