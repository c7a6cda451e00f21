// The store's packet read loop over any bytes, split into packets from one
// peer: the datagrams it queues handed to the transport's dispatch, the
// records of the lobby's host and client connections walked; and the store
// address text parse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/console.h"
#include "network/online/store_services.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_connections.h"
#include "network/store/store_peers.h"
#include "network/transport/net_address.h"
#include "network/transport/net_connection_game.h"
#include "platform/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    Console_Init();
    return true;
  }();
  (void)once;
  PlatStore_SetWorld(nullptr, nullptr, "Wren", 4242);
  PlatStore_SetUp(true);
  Galaxy_State().initialised = true;
  PlatStore_SetSignedIn(true, "Wren");
  StorePeer_Acquire(77, false);
  StorePacketHooks& hooks = StorePacket_Hooks();
  hooks.toHost = &StoreHostConnection_Receive;
  hooks.toClient = &StoreClientConnection_Receive;
  StoreHostConnection* host = new StoreHostConnection;
  host->isLobbyMember = [](uint64_t) { return true; };
  host->lobbySize = 4;
  uint32_t tag = kLobbyProtocolTag;
  host->Start(&tag);
  StoreClientConnection* client = new StoreClientConnection;
  NetAddress hostAddress;
  hostAddress.peerId = 77;
  hostAddress.hasPeerId = 1;
  uint32_t ports = kLobbyProtocolTag;
  client->Connect(hostAddress, &ports, nullptr, 0);
  NetConnectionGame game;
  game.machineCapacity = 4;
  StoreP2PTransport* t = new StoreP2PTransport(&game);
  t->CreateConnections(4);
  uint16_t port = 0;
  t->Open(NetAddress{}, &port);
  // Each packet: a length byte pair, then that many bytes.
  size_t at = 0;
  while (at + 2 <= size) {
    size_t n = size_t(data[at]) | size_t(data[at + 1] & 7) << 8;
    at += 2;
    if (n > size - at) n = size - at;
    PlatStore_InjectPacket(77, data + at, uint32_t(n));
    at += n;
  }
  Galaxy_PumpPackets();
  t->Poll();
  host->Update();
  client->Update();
  delete client;
  delete host;
  delete t;
  StorePacket_Hooks() = StorePacketHooks();
  const int32_t kind = NetTransportService_Kind();
  NetTransportService_Kind() = 1;
  StoreTransport service;
  NetAddress address;
  uint16_t outPort = 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  service.TextToAddress(text.c_str(), &address, &outPort);
  service.AddressToText(address, outPort);
  NetTransportService_Kind() = kind;
  StorePeerList_Clear();
  Galaxy_State() = GalaxyState();
  PlatStore_ResetAll();
  return 0;
}
