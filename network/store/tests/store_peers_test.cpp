// Store packets over the stand-in: the envelope, peers and keep-alives,
// the read loop, and the peer-to-peer datagram transport.
#include "network/store/store_peers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "app/console.h"
#include "network/base/net_channel.h"
#include "network/store/galaxy_platform.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_connection_game.h"
#include "network/transport/net_transport.h"
#include "platform/store.h"
#include "platform/time.h"

namespace {

constexpr uint64_t kOther = 77;
uint32_t g_now = 0;
uint32_t FakeNow() { return g_now; }
void SetNow(uint32_t ms) { g_now = ms; }

struct Received {
  uint32_t kind = 0;
  uint32_t size = 0;
  uint64_t sender = 0;
  uint16_t tag = 0;
};
std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

class StorePeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    PlatStore_SetWorld(nullptr, nullptr, "Wren", 4242);
    PlatStore_SetUp(true);
    Galaxy_State().initialised = true;
    StorePeer_SetClock(&FakeNow);
    StorePacketHooks& h = StorePacket_Hooks();
    h.chatReceive = [](const uint8_t*, uint32_t size, uint64_t sender) { Log().push_back({1, size, sender, 0}); };
    h.toHost = [](const uint8_t*, uint32_t size, uint64_t sender, uint16_t tag) {
      Log().push_back({4, size, sender, tag});
    };
    h.toClient = [](const uint8_t*, uint32_t size, uint64_t sender, uint16_t tag) {
      Log().push_back({10, size, sender, tag});
    };
    h.lobbyReferencesGone = [](uint64_t user) { Log().push_back({99, 0, user, 0}); };
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    StorePeerList_Clear();
    StorePacket_Hooks() = StorePacketHooks();
    Log().clear();
    Galaxy_State() = GalaxyState();
    PlatStore_ResetAll();
    SetNow(0);
    StorePeer_SetClock(nullptr);
  }
  static void Inject(uint16_t type, uint16_t tag, uint32_t payload, uint32_t magic = kStorePacketMagic) {
    std::vector<uint8_t> p(kStorePacketHeader + payload, 0xAB);
    StorePacket_Build(p.data(), type, tag, p.data() + kStorePacketHeader, payload);
    std::memcpy(p.data(), &magic, 4);
    PlatStore_InjectPacket(kOther, p.data(), uint32_t(p.size()));
  }
  static uint32_t SentCount() {
    uint32_t n = 0;
    uint8_t buffer[kStorePacketMax];
    uint64_t to = 0;
    uint32_t size = 0;
    while (PlatStore_TakeSentPacket(&to, buffer, sizeof buffer, &size)) ++n;
    return n;
  }
};

TEST_F(StorePeersTest, ReadLoopSortsPacketsByType) {
  // No peer record: the packets stay unread.
  Inject(kStorePacketChat, 0, 4);
  Galaxy_PumpPackets();
  uint32_t waiting = 0;
  EXPECT_TRUE(PlatStore::Networking()->IsP2PPacketAvailable(&waiting, 0));
  StorePeer_Acquire(kOther, false);
  Inject(kStorePacketChat, 5, 0, 0x12345678);  // another magic
  PlatStore_InjectPacket(kOther, "\x37\x1D\x9D\x45\x01\x00\x00", 7);  // 7 bytes
  Inject(7, 0, 4);                            // unknown type
  Inject(kStorePacketKeepAlive, 0, 0);        // ignored
  Inject(kStorePacketToHost, 0x6982, 20);
  Inject(kStorePacketToClient, 0x6982, 30);
  Galaxy_PumpPackets();
  EXPECT_FALSE(PlatStore::Networking()->IsP2PPacketAvailable(&waiting, 0));
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[0].kind, 1u);  // the chat record with its sender
  EXPECT_EQ(Log()[0].size, 4u);
  EXPECT_EQ(Log()[0].sender, kOther);
  EXPECT_EQ(Log()[1].kind, 4u);
  EXPECT_EQ(Log()[1].tag, 0x6982);
  EXPECT_EQ(Log()[1].size, 20u);
  EXPECT_EQ(Log()[2].kind, 10u);
}

TEST_F(StorePeersTest, ReferencesAndTheLastLobbyReference) {
  StorePeer_Acquire(kOther, false);  // the lobby
  StorePeer_Acquire(kOther, true);   // chat
  StorePeer* p = StorePeer_Find(kOther);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->references, 2u);
  EXPECT_EQ(p->chatReferences, 1u);
  p->voiceSend = 1;
  StorePeer_VoiceSendCount() = 1;
  // The lobby's reference goes: chat keeps the record, the connections close.
  StorePeer_Release(kOther, false);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].kind, 99u);
  ASSERT_EQ(StorePeer_Find(kOther), p);
  StorePeer_Release(kOther, true);
  EXPECT_EQ(StorePeer_Find(kOther), nullptr);
  EXPECT_EQ(StorePeer_VoiceSendCount(), 0u);
  EXPECT_EQ(StorePeerList_Get().count, 0u);
  StorePeer_Release(kOther, false);  // no record: nothing
}

TEST_F(StorePeersTest, KeepAliveEveryThirtySecondsAfterTheLastSend) {
  StorePeer* p = StorePeer_Acquire(kOther, false);
  Galaxy_PumpPackets();
  EXPECT_EQ(SentCount(), 0u);  // idle: no keep-alive
  StorePeer_ActivateMember(kOther, true);
  EXPECT_EQ(p->state, 1u);
  SetNow(29000);
  Galaxy_PumpPackets();
  EXPECT_EQ(SentCount(), 0u);
  uint8_t chat[12] = {};
  StorePeer_Send(p, chat, sizeof chat, kStoreSendReliable);  // a send re-arms it
  EXPECT_EQ(SentCount(), 1u);
  SetNow(31000);
  Galaxy_PumpPackets();
  EXPECT_EQ(SentCount(), 0u);
  SetNow(59001);
  Galaxy_PumpPackets();
  uint8_t buffer[kStorePacketMax];
  uint64_t to = 0;
  uint32_t size = 0;
  ASSERT_TRUE(PlatStore_TakeSentPacket(&to, buffer, sizeof buffer, &size));
  EXPECT_EQ(to, kOther);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buffer[4], kStorePacketKeepAlive);
  // A failed send leaves the peer without keep-alives.
  PlatStore_SetNullGetters(1u << 6);
  EXPECT_FALSE(StorePeer_Send(p, chat, sizeof chat, kStoreSendReliableImmediate));
  EXPECT_EQ(p->state, 2u);
  PlatStore_SetNullGetters(0);
  SetNow(200000);
  Galaxy_PumpPackets();
  EXPECT_EQ(SentCount(), 0u);
  // Member activation acquires a record only for the current lobby's members.
  StorePeer_ActivateMember(88, false);
  EXPECT_EQ(StorePeer_Find(88), nullptr);
  StorePeer_ActivateMember(88, true);
  ASSERT_NE(StorePeer_Find(88), nullptr);
  EXPECT_EQ(StorePeer_Find(88)->state, 1u);
}

TEST_F(StorePeersTest, TransportSendsQueuesAndPolls) {
  Console_Init();  // the connection layer reports what it refuses
  NetConnectionGame game;
  StoreP2PTransport t(&game);
  EXPECT_EQ(StoreP2PTransport_Current(), &t);
  uint16_t port = 0;
  ASSERT_TRUE(t.Open(NetAddress{}, &port));
  EXPECT_EQ(port, 3658);
  std::vector<uint8_t> datagram(1193, 1);
  NetPacket packet;
  packet.bytes = datagram.data();
  struct Case {
    uint64_t peer;
    uint32_t length;
    bool ok;
    int32_t error;
  };
  StorePeer_Acquire(kOther, false);
  const Case cases[] = {
      {0, 10, false, 0},        // no peer id
      {kOther, 1193, false, 10040},
      {99, 10, false, 10045},   // no record
      {kOther, 1192, true, 0},
  };
  for (const Case& c : cases) {
    packet.destination.peerId = c.peer;
    packet.destination.hasPeerId = 1;
    packet.length = c.length;
    EXPECT_EQ(t.Send(packet), c.ok) << c.length;
    EXPECT_EQ(t.LastError(), c.error) << c.length;
  }
  uint8_t buffer[kStorePacketMax];
  uint64_t to = 0;
  uint32_t size = 0;
  ASSERT_TRUE(PlatStore_TakeSentPacket(&to, buffer, sizeof buffer, &size));
  EXPECT_EQ(size, 8u + 1192u);
  EXPECT_EQ(buffer[4], kStorePacketDatagram);
  // A 1200-byte datagram packet is dropped; smaller ones queue until Poll.
  Inject(kStorePacketDatagram, 0, 1200);
  Inject(kStorePacketDatagram, 0, 3);
  Inject(kStorePacketDatagram, 0, 1192);
  Galaxy_PumpPackets();
  EXPECT_EQ(t.QueuedRecords(), 2u);
  EXPECT_EQ(t.QueuedBytes(), 12u + 3u + 12u + 1192u);
  EXPECT_TRUE(t.Poll());
  EXPECT_EQ(t.QueuedRecords(), 0u);
  // The queue refuses what would pass its end.
  std::vector<uint8_t> big(1192, 0);
  uint32_t taken = 0;
  while (StoreP2PTransport_Enqueue(big.data(), 1192, kOther)) ++taken;
  EXPECT_EQ(taken, kStoreQueueBytes / (12 + 1192));
  EXPECT_LE(t.QueuedBytes(), kStoreQueueBytes);
  EXPECT_TRUE(t.Poll());
  Console_Shutdown();
}

TEST_F(StorePeersTest, EnqueueWithoutTransportIsRefused) {
  uint8_t b[4] = {};
  EXPECT_EQ(StoreP2PTransport_Current(), nullptr);
  EXPECT_FALSE(StoreP2PTransport_Enqueue(b, 4, kOther));
}

// A machine of the connection layer that names itself by a store user id
// and counts the test's reliable messages (type 40000, the id as payload).
class StoreUserGame : public NetConnectionGame {
 public:
  explicit StoreUserGame(uint64_t claimed) : claimed_(claimed) {}
  void LocalUserId(uint8_t* out16) override {
    std::memset(out16, 0, 16);
    NetWire_PutU32(out16, uint32_t(claimed_));
    NetWire_PutU32(out16 + 4, uint32_t(claimed_ >> 32));
  }
  void ReceiveWire(int32_t, const NetWireHeader& h, const uint8_t* payload, uint32_t size, bool) override {
    if (h.type != 40000 || size != 4) return;
    ++deliveries[NetWire_U32(payload)];
    order.push_back(NetWire_U32(payload));
  }
  std::map<uint32_t, uint32_t> deliveries;
  std::vector<uint32_t> order;

 private:
  uint64_t claimed_;
};

// The connection layer unchanged over store packets: a host (store user
// 77) and a client (user 500) in one process, each with its own store
// transport; the packets the stand-in was given go to the transport of the
// user they name, from the user that sent them, and every third datagram
// packet is lost on the way (they are sent unreliably). The client's
// challenge handshake completes and 60 reliable messages arrive once each,
// in the order they were sent (what comes after a lost one waits for it);
// a client whose connect request claims another user (501) is refused and
// never connects.
TEST_F(StorePeersTest, ConnectionsRunOverStorePackets) {
  Console_Init();
  PlatTime_FakeEnable(true, 0);
  constexpr uint64_t kHost = kOther, kClient = 500;
  for (uint64_t claimed : {kClient, kClient + 1}) {
    StorePeer_Acquire(kHost, false);
    StorePeer_Acquire(kClient, false);
    StoreUserGame hostGame(kHost), clientGame(claimed);
    hostGame.machineCapacity = hostGame.playerCapacity = 4;
    hostGame.currentChallenge = 5;
    hostGame.doTimeouts = clientGame.doTimeouts = false;
    StoreP2PTransport host(&hostGame), client(&clientGame);
    host.CreateConnections(4);
    client.CreateConnections(1);
    uint16_t port = 0;
    ASSERT_TRUE(host.Open(NetAddress{}, &port) && client.Open(NetAddress{}, &port));
    host.accepting = 1;
    uint32_t packets = 0, lost = 0;
    auto step = [&](uint32_t ms) {
      PlatTime_FakeAdvance(int64_t(ms) * (kPlatTimeFrequency / 1000));
      uint8_t buffer[kStorePacketMax];
      uint64_t to = 0;
      uint32_t size = 0;
      while (PlatStore_TakeSentPacket(&to, buffer, sizeof buffer, &size)) {
        ASSERT_GE(size, kStorePacketHeader);
        ASSERT_EQ(buffer[4], kStorePacketDatagram);
        ASSERT_TRUE(to == kHost || to == kClient) << to;
        if (++packets % 3 == 0) {
          ++lost;
          continue;
        }
        NetAddress from;
        from.peerId = to == kHost ? kClient : kHost;
        from.hasPeerId = 1;
        NetTransport_Dispatch(to == kHost ? static_cast<NetTransport*>(&host) : &client, buffer + kStorePacketHeader,
                              size - kStorePacketHeader, from, kNetDefaultPort);
      }
      for (StoreUserGame* g : {&hostGame, &clientGame}) {
        g->nowMs += ms;
        g->frameDelta = float(ms) / 1000.0f;
      }
      NetTransport_UpdateConnections(&host);
      NetTransport_UpdateConnections(&client);
    };
    NetAddress hostAddress;
    hostAddress.peerId = kHost;
    hostAddress.hasPeerId = 1;
    NetConnection* c = NetTransport_FindOrAddConnection(&client, hostAddress, kNetDefaultPort, true);
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 300 && !clientGame.established; ++i) step(20);
    if (claimed != kClient) {
      EXPECT_FALSE(clientGame.established);
      EXPECT_EQ(hostGame.machinesInUse, 1u);  // the host's own
      StorePeerList_Clear();
      continue;
    }
    ASSERT_TRUE(clientGame.established);
    for (uint32_t id = 0; id < 60; ++id) {
      uint8_t body[24];
      NetWire_PutU16(body, 40000);
      NetWire_PutU16(body + 2, 0);
      NetWire_PutU32(body + 4, 2);
      NetWire_PutU32(body + 8, 999);
      NetWire_PutU32(body + 12, 0);
      NetWire_PutU32(body + 16, 4u | 0x80000000u);
      NetWire_PutU32(body + 20, id);
      ASSERT_TRUE(NetConnection_SendDatagram(c, body, 24, true)) << id;
      step(10);
    }
    for (int i = 0; i < 400 && c->resend.count > 0; ++i) step(50);
    EXPECT_EQ(c->resend.count, 0u);
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(hostGame.deliveries.size(), 60u);
    for (const auto& [id, n] : hostGame.deliveries) EXPECT_EQ(n, 1u) << "message " << id;
    for (uint32_t i = 0; i < hostGame.order.size(); ++i) EXPECT_EQ(hostGame.order[i], i) << "in its turn";
    EXPECT_GT(host.slots[0].heldTotal, 0u) << "some waited for a lost one";
    EXPECT_EQ(c->state, kNetConnOpen);
    StorePeerList_Clear();
  }
  PlatTime_FakeEnable(false);
  Console_Shutdown();
}

}  // namespace
