// The lobby connections between a host and a client over the store
// stand-in: one user sending to itself plays both ends, a second user is
// injected where the test needs a stranger.
#include "network/store/store_connections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "network/store/galaxy_platform.h"
#include "network/store/store_peers.h"
#include "platform/store.h"

namespace {

constexpr uint64_t kSelf = 4242;
float g_frame = 0.1f;
float FrameSeconds() { return g_frame; }

struct Events {
  std::vector<uint32_t> clientLost, hostLost, accepted, messages;
  uint32_t joinResult = 0;
};
Events& Ev() {
  static Events e;
  return e;
}

class StoreConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    PlatStore_SetWorld(nullptr, nullptr, "Wren", kSelf);
    PlatStore_SetUp(true);
    PlatStore_SetSignedIn(true, "Wren");
    Galaxy_State().initialised = true;
    StorePacketHooks& h = StorePacket_Hooks();
    h.toHost = &StoreHostConnection_Receive;
    h.toClient = &StoreClientConnection_Receive;
    h.lobbyReferencesGone = &StoreConnections_LobbyReferencesGone;
    StoreConnections_SetFrameSeconds(&FrameSeconds);
    StorePeer_Acquire(kSelf, false);
    host = new StoreHostConnection;
    host->isLobbyMember = [](uint64_t) { return true; };
    host->lobbySize = 8;
    host->joinRequest = [](const uint32_t*, uint32_t, const uint8_t*) { return Ev().joinResult; };
    host->memberAccepted = [](const uint32_t* id) { Ev().accepted.push_back(*id); };
    host->memberLost = [](const uint32_t*, uint32_t reason) { Ev().hostLost.push_back(reason); };
    host->message = [](const uint32_t*, uint16_t kind, uint32_t, const uint8_t*) { Ev().messages.push_back(kind); };
    uint32_t tag = kLobbyProtocolTag;
    ASSERT_TRUE(host->Start(&tag));
    client = new StoreClientConnection;
    client->connectionLost = [](uint32_t reason) { Ev().clientLost.push_back(reason); };
  }
  void TearDown() override {
    delete client;
    delete host;
    Reset();
  }
  static void Reset() {
    StorePeerList_Clear();
    StorePacket_Hooks() = StorePacketHooks();
    StoreConnections_SetFrameSeconds(nullptr);
    Ev() = Events();
    g_frame = 0.1f;
    Galaxy_State() = GalaxyState();
    PlatStore_ResetAll();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Galaxy_PumpPackets();
      host->Update();
      client->Update();
    }
  }
  void ConnectClient() {
    NetAddress a;
    a.peerId = kSelf;
    a.hasPeerId = 1;
    uint32_t ports = kLobbyProtocolTag;
    const uint8_t request[4] = {1, 2, 3, 4};
    ASSERT_TRUE(client->Connect(a, &ports, request, sizeof request));
  }
  StoreHostConnection* host = nullptr;
  StoreClientConnection* client = nullptr;
};

TEST_F(StoreConnectionsTest, HandshakeDataAndClose) {
  ConnectClient();
  EXPECT_EQ(client->state, 2u);
  Frames(4);
  ASSERT_EQ(client->state, 5u);
  EXPECT_EQ(client->State(), 2);
  ASSERT_EQ(Ev().accepted.size(), 1u);
  EXPECT_EQ(Ev().accepted[0], host->FindMember(kSelf)->memberId);
  // Data both ways; a keep-alive record changes nothing.
  const uint8_t hi[3] = {9, 9, 9};
  EXPECT_TRUE(client->Send(33, sizeof hi, hi));
  EXPECT_TRUE(host->Broadcast(44, sizeof hi, hi));
  std::vector<uint32_t> clientGot;
  static std::vector<uint32_t>* got = &clientGot;
  client->message = [](uint16_t kind, uint32_t, const uint8_t*) { got->push_back(kind); };
  g_frame = 31.0f;  // both sides send their keep-alives
  Frames(2);
  g_frame = 0.1f;
  EXPECT_EQ(Ev().messages, std::vector<uint32_t>{33});
  EXPECT_EQ(clientGot, std::vector<uint32_t>{44});
  EXPECT_EQ(client->state, 5u);
  EXPECT_EQ(host->FindMember(kSelf)->state, 5u);
  // A 3073-byte record ends the connection with reason 5 unsent; a
  // 2033-byte one does not fit a packet and is refused, the link left open.
  std::vector<uint8_t> big(3073, 0);
  EXPECT_FALSE(client->Send(1, 2033, big.data()));
  EXPECT_EQ(client->state, 5u);
  // The client closes: the host acknowledges and both report the reason.
  client->Disconnect(false, 3);
  EXPECT_EQ(client->state, 6u);
  Frames(3);
  EXPECT_EQ(client->state, 0u);
  EXPECT_EQ(Ev().clientLost, std::vector<uint32_t>{3});
  EXPECT_EQ(Ev().hostLost, std::vector<uint32_t>{3});
  EXPECT_EQ(host->MemberCount(), 0u);
  ConnectClient();
  Frames(4);
  ASSERT_EQ(client->state, 5u);
  EXPECT_FALSE(client->Send(1, 3073, big.data()));
  EXPECT_EQ(client->state, 0u);
  EXPECT_EQ(Ev().clientLost.back(), 5u);
}

TEST_F(StoreConnectionsTest, RefusedVersionAndRequest) {
  // The host refuses with the join callback's result: the member goes back
  // to state 0 and the client closes with the result.
  Ev().joinResult = 9;
  ConnectClient();
  Frames(4);
  EXPECT_EQ(client->state, 0u);
  EXPECT_EQ(Ev().clientLost, std::vector<uint32_t>{9});
  ASSERT_NE(host->FindMember(kSelf), nullptr);
  EXPECT_EQ(host->FindMember(kSelf)->state, 0u);
  EXPECT_TRUE(Ev().accepted.empty());
  // Another protocol version is refused with 7 before the callback is asked.
  Ev().joinResult = 0;
  uint8_t packet[64];
  const uint8_t hello[8] = {kStoreConnHello, 0, 0, 0, 0, 0, 0, 0};
  const uint8_t request[8] = {kStoreConnRequest, 0, 1550 & 255, 1550 >> 8, 0, 0, 0, 0};
  PlatStore_InjectPacket(kSelf, packet, StorePacket_Build(packet, kStorePacketToHost, 0x6982, hello, 8));
  Frames(1);
  ASSERT_EQ(host->FindMember(kSelf)->state, 4u);
  PlatStore_InjectPacket(kSelf, packet, StorePacket_Build(packet, kStorePacketToHost, 0x6982, request, 8));
  Frames(1);
  EXPECT_EQ(host->FindMember(kSelf)->state, 0u);
  EXPECT_TRUE(Ev().accepted.empty());
}

TEST_F(StoreConnectionsTest, TimeOuts) {
  // No host: the client gives up after 20 s with reason 4.
  host->Stop();
  ConnectClient();
  g_frame = 1.0f;
  Frames(19);
  EXPECT_EQ(client->state, 2u);
  Frames(1);
  EXPECT_EQ(client->state, 0u);
  EXPECT_EQ(Ev().clientLost, std::vector<uint32_t>{4});
  // A member whose handshake stalls in state 4 is closed after 20 s too.
  uint32_t tag = kLobbyProtocolTag;
  ASSERT_TRUE(host->Start(&tag));
  uint8_t packet[64];
  const uint8_t hello[8] = {kStoreConnHello, 0, 0, 0, 0, 0, 0, 0};
  const uint32_t size = StorePacket_Build(packet, kStorePacketToHost, 0x6982, hello, 8);
  PlatStore_InjectPacket(kSelf, packet, size);
  Frames(1);
  ASSERT_NE(host->FindMember(kSelf), nullptr);
  EXPECT_EQ(host->FindMember(kSelf)->state, 4u);
  Frames(20);
  EXPECT_EQ(host->FindMember(kSelf), nullptr);
  EXPECT_EQ(Ev().hostLost, std::vector<uint32_t>{4});
  // A close without acknowledgement ends after 5 s on the client.
  Ev().clientLost.clear();
  g_frame = 0.1f;
  ConnectClient();
  Frames(4);
  ASSERT_EQ(client->state, 5u);
  host->Stop();  // the close to the member goes out; the host forgets it
  Frames(1);
  EXPECT_EQ(client->state, 0u);  // the host's close arrives: acknowledged, closed
  EXPECT_EQ(Ev().clientLost, std::vector<uint32_t>{2});
  ASSERT_TRUE(host->Start(&tag));
  Ev().clientLost.clear();
  ConnectClient();
  Frames(4);
  ASSERT_EQ(client->state, 5u);
  host->Stop();
  StorePeer_Release(kSelf, false);  // the last lobby membership: 5 s close
  StorePeer_Acquire(kSelf, false);
  EXPECT_EQ(client->state, 6u);
}

TEST_F(StoreConnectionsTest, HostileRecordsAndStrangers) {
  // A record whose length passes the packet is not counted.
  uint8_t packet[64];
  uint8_t lying[8] = {kStoreConnHello, 0, 0, 0, 200, 0, 0, 0};
  uint32_t size = StorePacket_Build(packet, kStorePacketToHost, 0x6982, lying, 8);
  PlatStore_InjectPacket(kSelf, packet, size);
  Frames(1);
  ASSERT_NE(host->FindMember(kSelf), nullptr);
  EXPECT_EQ(host->FindMember(kSelf)->state, 0u);
  // A hello reply that names another host is ignored.
  NetAddress a;
  a.peerId = kSelf;
  a.hasPeerId = 1;
  uint32_t ports = kLobbyProtocolTag;
  host->Stop();
  Frames(1);  // the host's goodbye reaches no one
  ASSERT_TRUE(client->Connect(a, &ports, nullptr, 0));
  uint8_t reply[20] = {kStoreConnHelloReply, 0, 0, 0, 12, 0, 0, 0};
  const uint64_t other = 999;
  std::memcpy(reply + 8, &other, 8);
  size = StorePacket_Build(packet, kStorePacketToClient, 0x6982, reply, 20);
  PlatStore_InjectPacket(kSelf, packet, size);
  Frames(1);
  EXPECT_EQ(client->state, 2u);
  // A flood of type 4 packets from 1000 strangers opens no member records.
  uint32_t tag = kLobbyProtocolTag;
  ASSERT_TRUE(host->Start(&tag));
  host->isLobbyMember = [](uint64_t user) { return user == kSelf; };
  const uint8_t hello[8] = {kStoreConnHello, 0, 0, 0, 0, 0, 0, 0};
  size = StorePacket_Build(packet, kStorePacketToHost, 0x6982, hello, 8);
  for (uint64_t user = 10000; user < 11000; ++user) {
    StorePeer_Acquire(user, false);
    PlatStore_InjectPacket(user, packet, size);
  }
  Frames(1);
  EXPECT_EQ(host->MemberCount(), 0u);
  // Lobby members beyond the lobby's size are not taken either.
  host->isLobbyMember = [](uint64_t) { return true; };
  host->lobbySize = 3;
  for (uint64_t user = 10000; user < 10010; ++user) PlatStore_InjectPacket(user, packet, size);
  Frames(1);
  EXPECT_EQ(host->MemberCount(), 3u);
}

}  // namespace
