// Runs the router's receive side over arbitrary bytes (see
// tools/net_packet_writer.h for the input's form): a packed header alone,
// a batch off the wire unpacked and routed on a host with one client, or
// one wire message whose length claim may exceed what arrived. Nothing is
// read outside the input and no message is left out of the pool.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "tools/net_packet_writer.h"

namespace {
bool FuzzSystemHandler(NetMessage*) { return true; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const uint8_t mode = data[0];
  const uint32_t machine = data[1] % 4;
  const uint8_t* rest = data + 2;
  const uint32_t restSize = uint32_t(size - 2);
  if (mode == kNetPacketFuzzHeader) {
    NetWireHeader h;
    uint32_t packed = 0;
    const uint32_t at = NetMessage_UnpackHeader(rest, restSize, false, &h, &packed);
    if (at > restSize) abort();
    return 0;
  }
  NetGameSetup setup;
  setup.networked = true;
  setup.capacity = 4;
  if (!NetGame_BeginWith(setup, &FuzzSystemHandler)) return 0;
  const uint32_t player = NetGame_AllocatePlayerId(true);
  NetGame_AddMachine(&player, 1, nullptr);
  NetWireHeader h;
  if (mode == kNetPacketFuzzBatch) {
    h.type = 154;
    h.length = restSize;
    NetMessage_ReceiveWire(machine, h, restSize ? rest : nullptr, restSize, true);
  } else if (restSize >= 3) {
    h.type = rest[0];
    h.length = uint32_t(rest[1]) | uint32_t(rest[2]) << 8;
    h.destination = rest[0] % 16;
    NetMessage_ReceiveWire(machine, h, rest + 3, restSize - 3, false);
  }
  NetGame_DrainReceived();
  NetGame_FlushChannels();
  if (NetMessagePool_FreeCount(NetGame_Get()->pool) != kNetGamePoolMessages) abort();
  NetGame_End();
  return 0;
}
