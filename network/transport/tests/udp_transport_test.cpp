/*
 * Runs the UDP transport over an in-memory network and a fake clock, so binding, loss, delay and
 * socket errors can be staged without real sockets or waiting. The fixture opens transports and
 * keeps them in open_; Step then advances the clocks and gives each one a receive pass followed by
 * a connection update. Tests feed it through a filter that decides the fate of each datagram,
 * through datagrams injected with a chosen sender, or through errors injected into platform calls.
 * Results are read from the game object, the connection and the transport's counters.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "app/command_line.h"
#include "app/tests/console_test_support.h"
#include "network/base/net_channel.h"
#include "network/transport/tests/net_test_support.h"
#include "platform/net.h"
#include "platform/time.h"

namespace {

// The first octet sits in the lowest byte: 0x7F is 127 and the top byte 0x01 is the final 1.
const uint32_t kLoopback = 0x0100007Fu;  // 127.0.0.1

class CountingGame : public NetConnectionGame {
 public:
  void ReceiveWire(int32_t, const NetWireHeader& h, const uint8_t* payload, uint32_t size, bool) override {
    // Other traffic is ignored, so the counts cover just the test's own messages, whose payload is
    // a four-byte id.
    if (h.type != 40000 || size != 4) return;
    ++deliveries[NetWire_U32(payload)];
    order.push_back(NetWire_U32(payload));
  }
  std::map<uint32_t, uint32_t> deliveries;
  std::vector<uint32_t> order;
};

// Transports on the in-memory fabric with the fake clock; the command line
// is empty (every bind goes to all addresses) unless a test sets one.
class FabricTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    PlatNet_FabricEnable(true);
    PlatNet_Startup();
    PlatTime_FakeEnable(true, 0);
  }
  void TearDown() override {
    // Transports go first, while the network layer they use is still up. A test that deletes its
    // own must also empty open_, or they would be deleted twice here.
    for (NetTransport* t : open_) delete t;
    CmdLine_Free();
    PlatTime_FakeEnable(false);
    PlatNet_Cleanup();
    PlatNet_FabricEnable(false);
    ConsoleFixture::TearDown();
  }
  // Port 0 asks for the default port search. On success open_ owns the transport, so callers must
  // not delete it alone; on failure it is already deleted and the result is null. The port is a
  // local copy, so the one really bound has to be read from localPort.
  UdpTransport* OpenTransport(NetConnectionGame* game, uint16_t port, uint32_t slots = 4) {
    auto* t = new UdpTransport(game);
    t->CreateConnections(slots);
    if (!t->Open(NetAddress{}, &port)) {
      delete t;
      return nullptr;
    }
    open_.push_back(t);
    return t;
  }
  // Moves both clocks on and runs the network frame of every transport.
  void Step(uint32_t ms) {
    PlatTime_FakeAdvance(int64_t(ms) * (kPlatTimeFrequency / 1000));
    // The game clock is advanced once per transport, not once per game: two transports sharing a
    // game would move its nowMs by 2 * ms in a step. Tests that call Step therefore give each
    // transport its own game.
    for (NetTransport* t : open_) {
      t->game->nowMs += ms;
      t->game->frameDelta = float(ms) / 1000.0f;
      t->Poll();
      NetTransport_UpdateConnections(t);
    }
  }
  std::vector<NetTransport*> open_;
};

TEST_F(FabricTest, DefaultPortSearchesOnAndAnExplicitPortFailsAtOnce) {
  NetConnectionGame game;
  UdpTransport* first = OpenTransport(&game, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->localPort, kNetDefaultPort);
  UdpTransport* second = OpenTransport(&game, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->localPort, 27015);
  EXPECT_EQ(OpenTransport(&game, 27015), nullptr);  // given, busy: no search
  // Together with the two transports above, these eight take all ten ports that the search may
  // try.
  for (uint16_t p = 27016; p <= 27023; ++p) ASSERT_NE(OpenTransport(&game, p), nullptr) << p;
  EXPECT_EQ(OpenTransport(&game, 0), nullptr);  // 3658 and 27015 to 27023 all busy
  // OpenTransport deletes a transport that fails to open, so a local one is needed to read the
  // error afterwards.
  UdpTransport probe(&game);
  uint16_t port = 0;
  EXPECT_FALSE(probe.Open(NetAddress{}, &port));
  EXPECT_EQ(probe.LastError(), kPlatNetErrAddrInUse);
}

TEST_F(FabricTest, IpOptionChoosesTheBindAddress) {
  struct Case {
    const char* token;
    const char* bound;
  };
  const Case cases[] = {
      {"-ip=127.0.0.5", "127.0.0.5"},
      {"-ip=\"127.0.0.6\"", "127.0.0.6"},
      {"-ip", "0.0.0.0"},
  };
  for (const Case& k : cases) {
    const char* argv[] = {k.token};
    ASSERT_TRUE(CmdLine_ParseArgs(1, argv));
    NetConnectionGame game;
    UdpTransport t(&game);
    uint16_t port = 0;
    ASSERT_TRUE(t.Open(NetAddress{}, &port)) << k.token;
    char text[20];
    PlatNet_AddressText(t.localAddress.ipv4, text, sizeof text);
    EXPECT_STREQ(text, k.bound) << k.token;
    // The next case must start from an empty command line; TearDown covers the case where an
    // assertion leaves the loop early.
    CmdLine_Free();
  }
}

// The handshake and 100 reliable messages from the client over a fabric
// that loses, doubles and reorders: each arrives once, and the sender's
// resend queue empties (every copy was acknowledged).
PlatNetFate Unreliable(uint32_t, uint16_t, uint32_t, uint16_t, const uint8_t*, uint32_t, void* user) {
  const uint32_t* mode = static_cast<const uint32_t*>(user);
  // The sequence is fixed but carries over from one mode to the next, so changing the list of
  // modes or the traffic in one changes the fates drawn in later ones.
  static uint32_t seed = 7;
  seed = seed * 1103515245u + 12345u;
  const uint32_t r = (seed >> 16) % 100;
  PlatNetFate f;
  // r runs from 0 to 99. Below 25 is lost and 60 to 84 is doubled, about a quarter each; the
  // ranges do not overlap, so a dropped datagram is never also marked for copying. With mode 7, r
  // = 70 gives two copies.
  if ((mode[0] & 1) && r < 25) f.drop = true;
  if ((mode[0] & 2) && r >= 60 && r < 85) f.copies = 2;
  if ((mode[0] & 4)) f.delayMs = (seed >> 8) % 300;
  return f;
}

TEST_F(FabricTest, ReliableMessagesArriveOnceAndInOrderOverLossDuplicationAndReordering) {
  // Indexed by the mode bits: 1 loses, 2 doubles, 4 delays. Only 0, 1, 2, 4 and 7 are run.
  const char* names[] = {"clean", "loss", "duplication", "loss and duplication", "reordering", "", "", "all"};
  for (uint32_t mode : {0u, 1u, 2u, 4u, 7u}) {
    PlatNetFate (*filter)(uint32_t, uint16_t, uint32_t, uint16_t, const uint8_t*, uint32_t, void*) = &Unreliable;
    // The filter reads mode through this pointer on each datagram, so it has to be removed before
    // the loop variable goes away.
    PlatNet_FabricSetFilter(filter, &mode);
    CountingGame hostGame, clientGame;
    hostGame.machineCapacity = hostGame.playerCapacity = 4;
    hostGame.currentChallenge = 5;
    hostGame.doTimeouts = clientGame.doTimeouts = false;
    UdpTransport* host = OpenTransport(&hostGame, 0);
    // The host already holds the default port, so the client's search moves on to 27015.
    UdpTransport* client = OpenTransport(&clientGame, 0, 1);
    ASSERT_TRUE(host && client);
    host->accepting = 1;
    NetConnection* c =
        NetTransport_FindOrAddConnection(client, NetAddress_FromIPv4(kLoopback), kNetDefaultPort, true);
    ASSERT_NE(c, nullptr);
    // At most 300 steps of 20 ms, six seconds of fake time, since handshake datagrams can be lost
    // too.
    for (int i = 0; i < 300 && !clientGame.established; ++i) Step(20);
    ASSERT_TRUE(clientGame.established) << names[mode];
    for (uint32_t id = 0; id < 100; ++id) {
      NetWireHeader h;
      h.type = 40000;
      uint8_t payload[4];
      NetWire_PutU32(payload, id);
      uint8_t body[64];
      NetWire_PutU16(body, h.type);
      NetWire_PutU16(body + 2, 0);
      NetWire_PutU32(body + 4, 2);
      NetWire_PutU32(body + 8, 999);
      NetWire_PutU32(body + 12, 0);
      // The low part is the payload size; the receiving game must see exactly 4, without the top
      // bit, or CountingGame ignores the message.
      NetWire_PutU32(body + 16, 4u | 0x80000000u);
      NetWire_PutU32(body + 20, id);
      ASSERT_TRUE(NetConnection_SendDatagram(c, body, 24, true)) << names[mode] << " " << id;
      // Delays reach 299 ms while sends are 10 ms apart, so a datagram can be overtaken by as many
      // as 29 later ones.
      Step(10);
    }
    for (int i = 0; i < 400 && c->resend.count > 0; ++i) Step(50);
    EXPECT_EQ(c->resend.count, 0u) << names[mode];
    EXPECT_EQ(hostGame.deliveries.size(), 100u) << names[mode];
    for (const auto& [id, n] : hostGame.deliveries) EXPECT_EQ(n, 1u) << names[mode] << " message " << id;
    // The size check finds missing ids and the counts find repeats; this finds messages handed
    // over in the wrong order.
    for (uint32_t i = 0; i < hostGame.order.size(); ++i) ASSERT_EQ(hostGame.order[i], i) << names[mode];
    EXPECT_EQ(c->state, kNetConnOpen) << names[mode];
    ASSERT_NE(c->machine, nullptr);
    // A resend is required only where datagrams are dropped; the other modes leave the count
    // unchecked.
    if (mode & 1) {
      EXPECT_GT(c->machine->resends, 0u) << names[mode];
    }
    // These transports point at games that end with this iteration, so they cannot wait for
    // TearDown. Deleting them also frees the default port, which the next client expects its host
    // to have.
    for (NetTransport* t : open_) delete t;
    open_.clear();
    PlatNet_FabricSetFilter(nullptr, nullptr);
  }
}

TEST_F(FabricTest, CraftedDatagramsFromAnyLoopbackAddressChangeNothing) {
  NetConnectionGame hostGame;
  hostGame.machineCapacity = hostGame.playerCapacity = 4;
  hostGame.currentChallenge = 5;
  UdpTransport* host = OpenTransport(&hostGame, 0);
  ASSERT_NE(host, nullptr);
  host->accepting = 1;
  const uint32_t crafter = 0x0900007Fu;  // 127.0.0.9
  // A connect request for two players, then one answering an old challenge,
  // then garbage of every short length.
  const std::vector<uint8_t> two =
      ConnectRequest(2, NetChallenge_For(hostGame.challengeSecrets[0], NetAddress_FromIPv4(crafter), 4000), 2);
  const std::vector<uint8_t> old = ConnectRequest(2, 77);
  // Sent from port 4000 because the challenge was computed for that address and port; the answer
  // fits, and the two players are what sets this request apart.
  PlatNet_FabricInject(crafter, 4000, kLoopback, kNetDefaultPort, two.data(), uint32_t(two.size()));
  PlatNet_FabricInject(crafter, 4001, kLoopback, kNetDefaultPort, old.data(), uint32_t(old.size()));
  const uint8_t junk[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Lengths 0 to 3 cut the four-byte header short, 4 is a header without a body, and 5 holds half
  // of a type word.
  for (uint32_t n = 0; n <= 5; ++n) PlatNet_FabricInject(crafter, 4002, kLoopback, kNetDefaultPort, junk, n);
  Step(1);
  Step(1);
  // The connection count below is zero, so this one machine and one player do not come from the
  // crafted requests.
  EXPECT_EQ(hostGame.machinesInUse, 1u);
  EXPECT_EQ(hostGame.playerCount, 1u);
  EXPECT_EQ(host->count, 0u);
  EXPECT_TRUE(host->open);
}

// A query that this machine does not answer is dropped and the receive
// reads on: a flood of them must not hold back what a peer sends.
TEST_F(FabricTest, UnansweredLanQueryIsDroppedAndTheReceiveGoesOn) {
  NetConnectionGame game;
  UdpTransport* t = OpenTransport(&game, 0);
  ASSERT_NE(t, nullptr);
  std::vector<uint8_t> query = Datagram(0, Control(kNetCtlLanQuery, std::vector<uint8_t>(12, 0)));
  std::vector<uint8_t> keepAlive = Datagram(0, Control(kNetCtlKeepAlive));
  for (bool answers : {false, true}) {
    game.answersLanQueries = answers;
    // The keep-alive waits behind 50 queries, and one Poll has to take all 51 datagrams off the
    // queue whether or not the game answers.
    for (int i = 0; i < 50; ++i)
      PlatNet_FabricInject(0x0900007Fu, 1, kLoopback, kNetDefaultPort, query.data(), uint32_t(query.size()));
    PlatNet_FabricInject(0x0900007Fu, 1, kLoopback, kNetDefaultPort, keepAlive.data(), uint32_t(keepAlive.size()));
    EXPECT_TRUE(t->Poll()) << answers;
    EXPECT_EQ(PlatNet_FabricQueued(kLoopback, kNetDefaultPort), 0u) << answers;
  }
}

TEST_F(FabricTest, ReceiveErrorDropsEveryConnection) {
  NetConnectionGame game;
  UdpTransport* t = OpenTransport(&game, 0);
  ASSERT_NE(t, nullptr);
  // Set by hand, as no handshake runs here, so that the check at the end can see it cleared.
  game.established = true;
  NetConnection* c = NetTransport_FindOrAddConnection(t, NetAddress_FromIPv4(0x0900007Fu), 1, true);
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> keepAlive = Datagram(0, Control(kNetCtlKeepAlive));
  // A lost long datagram and a reset are passed over; another error is fatal.
  for (int32_t code : {kPlatNetErrMsgSize, kPlatNetErrConnReset, kPlatNetErrNetDown}) {
    // The fatal code has to come last in the list, because it closes the transport that the other
    // two rounds still need.
    PlatNet_FabricInject(0x0900007Fu, 2, kLoopback, kNetDefaultPort, keepAlive.data(), uint32_t(keepAlive.size()));
    PlatNet_InjectError(kPlatNetOpRecv, code, 1);
    const bool more = t->Poll();
    EXPECT_EQ(more, code != kPlatNetErrNetDown) << code;
  }
  EXPECT_FALSE(t->open);
  EXPECT_EQ(t->count, 0u);
  EXPECT_FALSE(game.established);
  EXPECT_EQ(game.disconnectReason, uint32_t(ORVEX_NDR_NETWORKING_ERROR));
}

TEST_F(FabricTest, NotWritableIsASendFailureWithoutAnError) {
  NetConnectionGame game;
  UdpTransport* t = OpenTransport(&game, 0);
  ASSERT_NE(t, nullptr);
  NetConnection* c = NetTransport_FindOrAddConnection(t, NetAddress_FromIPv4(0x0900007Fu), 1, false);
  ASSERT_NE(c, nullptr);
  PlatNet_InjectError(kPlatNetOpWritable, 1, 1);
  const uint8_t body[2] = {0x06, 0xF0};
  EXPECT_FALSE(NetConnection_SendDatagram(c, body, 2, false));
  EXPECT_EQ(c->state, kNetConnOpen);
  // The system's buffers full: not sent either, and the link stays.
  PlatNet_InjectError(kPlatNetOpSend, kPlatNetErrNoBufs, 1);
  EXPECT_FALSE(NetConnection_SendDatagram(c, body, 2, false));
  EXPECT_EQ(c->state, kNetConnOpen);
  // One failure of each kind was staged, so a count of one in both shows that neither is booked
  // under the other.
  EXPECT_EQ(t->sendsBlocked, 1u);
  EXPECT_EQ(t->sendsNoBuffers, 1u);
}

}  // namespace
