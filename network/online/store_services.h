// The store backend's platform and transport components. The platform
// component starts the socket layer, asks the store to sign the user in and
// runs the network link's connecting and disconnecting steps and its online
// check; the transport component hands out the local address and user id
// and turns addresses into text and back.
//
//   NetTransportService_Kind() = 1;   // store peer-to-peer addressing
//   t->AddressToText(a, 0);           // "001.002.003.004.005.006.007.008"
#pragma once
#include <cstdint>

#include "network/online/online_services.h"

// The kind of the datagram transport: 0 UDP sockets, 1 store peer-to-peer.
int32_t& NetTransportService_Kind();

class StorePlatform final : public NetPlatformService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
  void ConnectStep() override;
  void DisconnectStep() override;
  void CheckOnline() override;
  int32_t StartUp(int32_t previousStatus) override;
  void ShutDown() override;
  // Set by a start-up at level 1, taken by the connecting step.
  bool startUpMark = false;
};

class StoreTransport final : public NetTransportService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
  bool NullUserId(StoreUserId* out) override;
  // Kind 0: UDP sockets; kind 1: the store's peer-to-peer packets.
  NetTransport* CreateTransport(NetConnectionGame* game) override;
  LobbyHostConnection* CreateHostConnection() override;
  LobbyClientConnection* CreateClientConnection(bool refuse) override;
};
