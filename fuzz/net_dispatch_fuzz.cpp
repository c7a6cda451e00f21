// Feeds one datagram to NetTransport_Dispatch. Byte 0 picks the receiver:
// 0 no connection, 1 a host's connection before acceptance, 2 after it, 3 a
// client's connection to its host, 4 a closed connection; the rest is the
// datagram, from 127.0.0.12:3658.
#include <cstddef>
#include <cstdint>

#include "app/console.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"

namespace {

class SilentTransport final : public NetTransport {
 public:
  explicit SilentTransport(NetConnectionGame* game) : NetTransport(game) { open = 1; }
  int32_t LastError() override { return 0; }
  bool Open(const NetAddress&, uint16_t*) override { return true; }
  void Close() override { open = 0; }
  bool Poll() override { return true; }
  bool Send(const NetPacket&) override { return true; }
  void SetBroadcast(bool) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool consoleReady = (Console_Init(), true);
  (void)consoleReady;
  if (size < 1 || size > 9000) return 0;
  NetConnectionGame game;
  game.machineCapacity = 4;
  game.playerCapacity = 4;
  game.currentChallenge = 111;
  game.nowMs = 20000;
  // Declared after game, so it is destroyed first and the pointer it was given outlives it.
  SilentTransport t(&game);
  t.CreateConnections(2);
  t.accepting = 1;
  // The first octet sits in the lowest byte: 7F, 00, 00, 0C reads as 127.0.0.12.
  const NetAddress peer = NetAddress_FromIPv4(0x0C00007Fu);
  // Any byte value maps to a case; 7, for example, gives 2.
  const uint8_t selector = data[0] % 5;
  if (selector != 0) {
    NetConnection* c = NetTransport_FindOrAddConnection(&t, peer, 3658, selector == 3);
    if (selector == 2) {
      // Connection and link must point at each other, with machineIndex matching the slot in
      // links.
      c->state = kNetConnAccepted;
      c->machine = &game.links[1];
      c->machineIndex = 1;
      game.links[1].connection = c;
    }
    if (selector == 3) {
      c->machine = &game.links[0];
      c->machineIndex = 0;
      game.links[0].connection = c;
    }
    if (selector == 4) c->state = kNetConnClosed;
  }
  // A one-byte input yields a zero-length datagram.
  NetTransport_Dispatch(&t, data + 1, uint32_t(size - 1), peer, 3658);
  // The clock moves from 20000 to 20600, so the update sees time pass since the dispatch.
  game.nowMs += 600;
  NetTransport_UpdateConnections(&t);
  return 0;
}
