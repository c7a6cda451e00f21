#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/tests/console_test_support.h"
#include "foundation/memory/heap.h"
#include "network/base/net_channel.h"
#include "network/transport/tests/net_test_support.h"
#include "platform/net.h"

namespace {

// Records the game messages and the releases that reach the game.
class RecordingGame : public NetConnectionGame {
 public:
  void ReceiveWire(int32_t machine, const NetWireHeader& h, const uint8_t* payload, uint32_t size,
                   bool reliable) override {
    received.push_back({machine, h.type, std::vector<uint8_t>(payload, payload + size), reliable});
  }
  void ReleaseMachine(int32_t machine, uint32_t closeReason) override {
    released.push_back({machine, closeReason});
    NetConnectionGame::ReleaseMachine(machine, closeReason);
  }
  void ApplyPingTable(const uint8_t*, uint32_t bytes) override { pingTables.push_back(bytes); }
  struct Message {
    int32_t machine;
    uint16_t type;
    std::vector<uint8_t> payload;
    bool reliable;
  };
  std::vector<Message> received;
  std::vector<std::pair<int32_t, uint32_t>> released;
  std::vector<uint32_t> pingTables;
};

const NetAddress kPeer = NetAddress_FromIPv4(0x0C00007Fu);  // 127.0.0.12
constexpr uint16_t kPeerPort = 3658;

// A host with four machine and player places and fixed challenge secrets:
// Current() and Previous() are what it hands the peer (127.0.0.12:3658)
// under the current and the previous secret.
class HostTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    game.machineCapacity = 4;
    game.playerCapacity = 4;
    game.challengeSecrets[0][0] = 0x0123456789ABCDEFull;
    game.challengeSecrets[0][1] = 0x1111;
    game.challengeSecrets[1][0] = 0xFEDCBA9876543210ull;
    game.challengeSecrets[1][1] = 0x2222;
    game.nowMs = 1000;
    t = new RecordingTransport(&game);
    t->accepting = 1;
  }
  void TearDown() override {
    delete t;
    ConsoleFixture::TearDown();
  }
  uint32_t Current(const NetAddress& a = kPeer, uint16_t port = kPeerPort) const {
    return NetChallenge_For(game.challengeSecrets[0], a, port);
  }
  uint32_t Previous() const { return NetChallenge_For(game.challengeSecrets[1], kPeer, kPeerPort); }
  NetConnection* Join() { return Join(Current()); }
  NetConnection* Join(uint32_t challenge) {
    Deliver(t, ConnectRequest(3, challenge), kPeer, kPeerPort);
    return NetTransport_FindConnection(t, kPeer, kPeerPort);
  }
  void Step(uint32_t ms) {
    game.nowMs += ms;
    game.frameDelta = float(ms) / 1000.0f;
    NetTransport_UpdateConnections(t);
  }
  RecordingGame game;
  RecordingTransport* t = nullptr;
};

TEST_F(HostTest, ConnectRequestIsAcceptedWithTheCurrentOrThePreviousChallenge) {
  for (uint32_t challenge : {Current(), Previous()}) {
    t->sent.clear();
    game.machinesInUse = 1;
    game.playerCount = 1;
    NetConnection* c = Join(challenge);
    ASSERT_NE(c, nullptr) << challenge;
    EXPECT_EQ(c->state, kNetConnAccepted);
    ASSERT_NE(c->machine, nullptr);
    EXPECT_EQ(c->machineIndex, 1);
    EXPECT_EQ(game.links[1].connection, c);
    EXPECT_EQ(game.links[1].roundTripMs, 1u);
    EXPECT_EQ(game.machinesInUse, 2u);
    EXPECT_EQ(game.playerCount, 2u);
    // The acceptance goes out sequenced: the host's first reliable number.
    const auto accepted = t->OfType(kNetCtlAccepted);
    ASSERT_EQ(accepted.size(), 1u);
    EXPECT_EQ(accepted[0].Sequence(), 2u);
    EXPECT_EQ(accepted[0].bytes.size(), 6u);
    c->state = kNetConnClosed;
    Step(1);
    EXPECT_EQ(t->count, 0u);
  }
}

TEST_F(HostTest, RefusedConnectRequestsGetTheirRejectReason) {
  struct Case {
    const char* name;
    std::vector<uint8_t> request;
    uint32_t machinesInUse, playerCount;
    uint32_t reason;
    bool connectionMade;  // a slot is taken (and closed) for the checks of the connection
  };
  const Case cases[] = {
      {"two rotations after the challenge", ConnectRequest(3, 42), 1, 1, 14, false},
      {"every machine in use", ConnectRequest(3, Current()), 4, 1, 8, true},
      {"every player place taken", ConnectRequest(3, Current()), 1, 4, 8, true},
      {"another version", ConnectRequest(3, Current(), 1, 1550), 1, 1, 10, true},
      {"two players", ConnectRequest(3, Current(), 2), 1, 1, 10, true},
  };
  for (const Case& k : cases) {
    t->sent.clear();
    game.machinesInUse = k.machinesInUse;
    game.playerCount = k.playerCount;
    EXPECT_TRUE(Deliver(t, k.request, kPeer, kPeerPort)) << k.name;
    const auto rejects = t->OfType(kNetCtlReject);
    ASSERT_EQ(rejects.size(), 1u) << k.name;
    EXPECT_EQ(rejects[0].bytes.size(), 12u) << k.name;
    EXPECT_EQ(rejects[0].Sequence(), 0u) << k.name;
    EXPECT_EQ(rejects[0].U32(8), k.reason) << k.name;
    EXPECT_EQ(t->count, k.connectionMade ? 1u : 0u) << k.name;
    EXPECT_EQ(game.machinesInUse, k.machinesInUse) << k.name;
    EXPECT_EQ(game.playerCount, k.playerCount) << k.name;
    Step(1);
    EXPECT_EQ(t->count, 0u) << k.name;
    EXPECT_TRUE(game.released.empty()) << k.name;
  }
}

// Over the store's packets the request's identity must be its sender's.
TEST_F(HostTest, StoreRequestNamingAnotherUserIsRejected) {
  NetAddress store;
  store.peerId = 500;
  store.hasPeerId = 1;
  for (uint64_t claimed : {uint64_t(501), uint64_t(500) | uint64_t(1) << 40, uint64_t(500)}) {
    t->sent.clear();
    const std::vector<uint8_t> request = ConnectRequest(3, Current(store, kPeerPort));
    std::vector<uint8_t> body(request.begin() + 4, request.end());
    NetWire_PutU32(body.data() + 20, uint32_t(claimed));
    NetWire_PutU32(body.data() + 24, uint32_t(claimed >> 32));
    EXPECT_TRUE(Deliver(t, Datagram(3, body), store, kPeerPort));
    const auto rejects = t->OfType(kNetCtlReject);
    if (claimed == 500) {
      EXPECT_TRUE(rejects.empty());
      ASSERT_NE(NetTransport_FindConnection(t, store, kPeerPort), nullptr);
      EXPECT_EQ(NetTransport_FindConnection(t, store, kPeerPort)->state, kNetConnAccepted);
    } else {
      ASSERT_EQ(rejects.size(), 1u) << claimed;
      EXPECT_EQ(rejects[0].U32(8), 21u) << claimed;
      Step(1);
    }
  }
}

TEST_F(HostTest, RequestWithEveryConnectionSlotTakenIsRejectedFull) {
  RecordingTransport small(&game, 1);
  small.accepting = 1;
  Deliver(&small, ConnectRequest(3, Current(NetAddress_FromIPv4(0x0D00007Fu), 5000)), NetAddress_FromIPv4(0x0D00007Fu), 5000);
  ASSERT_EQ(small.count, 1u);
  Deliver(&small, ConnectRequest(3, Current()), kPeer, kPeerPort);
  const auto rejects = small.OfType(kNetCtlReject);
  ASSERT_EQ(rejects.size(), 1u);
  EXPECT_EQ(rejects[0].U32(8), 8u);
  EXPECT_EQ(small.count, 1u);
}

TEST_F(HostTest, ChallengeRequestsAreAnsweredWithoutAConnection) {
  std::vector<uint8_t> payload(8, 0);
  Deliver(t, Datagram(2, Control(kNetCtlChallengeRequest, payload)), kPeer, kPeerPort);
  auto challenges = t->OfType(kNetCtlChallenge);
  ASSERT_EQ(challenges.size(), 1u);
  EXPECT_EQ(challenges[0].bytes.size(), 16u);
  EXPECT_EQ(challenges[0].U32(8), Current());
  EXPECT_EQ(challenges[0].U16(2), NetChecksum_Compute(challenges[0].bytes.data() + 4, 12));
  EXPECT_EQ(t->count, 0u);
  // Another protocol gets a disconnect with reason 8.
  std::vector<uint8_t> old = Datagram(2, Control(kNetCtlChallengeRequest, payload));
  NetWire_PutU16(old.data() + 6, 1500);
  Deliver(t, old, kPeer, kPeerPort);
  const auto disconnects = t->OfType(kNetCtlDisconnect);
  ASSERT_EQ(disconnects.size(), 1u);
  EXPECT_EQ(disconnects[0].U16(8), 8u);
}

// Each requester gets its own challenge: another address or another port
// of the same address gets another one, and a request from anywhere but
// the address that asked (a forged source) answers no challenge there.
TEST_F(HostTest, AChallengeCountsOnlyFromTheAddressThatAskedForIt) {
  const NetAddress other = NetAddress_FromIPv4(0x0D00007Fu);  // 127.0.0.13
  EXPECT_NE(Current(), Current(other, kPeerPort));
  EXPECT_NE(Current(), Current(kPeer, kPeerPort + 1));
  NetAddress store;
  store.peerId = 500;
  store.hasPeerId = 1;
  NetAddress store2 = store;
  store2.peerId = 501;
  EXPECT_NE(Current(store, kPeerPort), Current(store2, kPeerPort));
  // Within 31 bits, and the same for the same requester.
  EXPECT_EQ(Current() >> 31, 0u);
  EXPECT_EQ(Current(), NetChallenge_For(game.challengeSecrets[0], kPeer, kPeerPort));
  struct Case { NetAddress from; uint16_t port; };
  for (const Case& k : {Case{other, kPeerPort}, Case{kPeer, uint16_t(kPeerPort + 1)}}) {
    t->sent.clear();
    EXPECT_TRUE(Deliver(t, ConnectRequest(3, Current()), k.from, k.port));
    const auto rejects = t->OfType(kNetCtlReject);
    ASSERT_EQ(rejects.size(), 1u);
    EXPECT_EQ(rejects[0].U32(8), 14u);
    EXPECT_EQ(t->count, 0u);
    EXPECT_EQ(game.machinesInUse, 1u);
  }
}

TEST_F(HostTest, StalePeerProbingAgainIsRejectedAfterTenSecondsOfSilence) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  // The peer's old challenge request (sequence 2) arrives again: within 10 s
  // it is only acknowledged.
  const std::vector<uint8_t> probe = Datagram(2, Control(kNetCtlChallengeRequest, std::vector<uint8_t>(8, 0)));
  game.doTimeouts = false;
  game.nowMs += 9000;
  Deliver(t, probe, kPeer, kPeerPort);
  Deliver(t, probe, kPeer, kPeerPort);
  EXPECT_EQ(c->state, kNetConnAccepted);
  EXPECT_TRUE(t->OfType(kNetCtlReject).empty());
  game.nowMs += 10001;
  Deliver(t, probe, kPeer, kPeerPort);
  const auto rejects = t->OfType(kNetCtlReject);
  ASSERT_EQ(rejects.size(), 1u);
  EXPECT_EQ(rejects[0].U32(8), 15u);
  EXPECT_EQ(c->state, kNetConnClosed);
  Step(1);
  ASSERT_EQ(game.released.size(), 1u);
  EXPECT_EQ(game.released[0].first, 1);
  EXPECT_EQ(game.released[0].second, 0u);
}

TEST_F(HostTest, SequencesAreTrackedWithGapsAndDuplicates) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  NetConnection r;
  NetConnection_Init(&r, t, kPeer, 1, false);
  EXPECT_FALSE(NetConnection_TrackSequence(&r, 1));
  EXPECT_FALSE(NetConnection_TrackSequence(&r, 5));
  ASSERT_EQ(r.missingCount, 3u);
  EXPECT_EQ(std::set<uint16_t>(r.missing, r.missing + 3), (std::set<uint16_t>{2, 3, 4}));
  EXPECT_FALSE(NetConnection_TrackSequence(&r, 3));  // late, accepted once
  EXPECT_TRUE(NetConnection_TrackSequence(&r, 3));   // a second time: dropped
  EXPECT_TRUE(NetConnection_TrackSequence(&r, 5));   // a duplicate of the highest
  EXPECT_EQ(r.missingCount, 2u);
  // Every one of them was acknowledged, duplicates too.
  EXPECT_EQ(r.ackCount, 5u);
  EXPECT_EQ(r.state, kNetConnOpen);
  // 70 after 1: too far ahead to track; dropped unacknowledged (so that its
  // sender sends it again), and the connection stays (anyone can forge such
  // a number with the peer's address); 60 then comes.
  NetConnection far;
  far.closeReason = kNetCloseChecksum;  // what a slot may hold from before
  NetConnection_Init(&far, t, kPeer, 2, false);
  EXPECT_EQ(far.closeReason, kNetCloseNone);
  EXPECT_FALSE(NetConnection_TrackSequence(&far, 1));
  EXPECT_TRUE(NetConnection_TrackSequence(&far, 70));
  EXPECT_EQ(far.ackCount, 1u);
  EXPECT_EQ(far.state, kNetConnOpen);
  EXPECT_EQ(far.closeReason, kNetCloseNone);
  EXPECT_EQ(far.highest, 1u);
  EXPECT_FALSE(NetConnection_TrackSequence(&far, 60));
  EXPECT_EQ(far.highest, 60u);
  ResendQueue_Clear(&r.resend);
  ResendQueue_Clear(&far.resend);
}

// Pending acknowledgements go out without waiting for the timed flush once
// 32 numbers are pending or the datagrams behind them fill half of the
// sender's 32 KB resend queue; a window of large datagrams would otherwise
// stall until the 250 ms flush.
TEST_F(HostTest, AcknowledgementsGoOutAtThirtyTwoNumbersOrHalfTheSendersQueue) {
  struct Case {
    uint32_t bodyBytes;
    uint32_t firstFlushAt;  // datagrams received when the first 0xF009 goes
  } cases[] = {{2, 32}, {500, 32}, {1024, 16}, {2000, 9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bodyBytes);
    NetTransport_UpdateConnections(t);
    NetConnection* c = Join();
    ASSERT_NE(c, nullptr);
    c->ackCount = 0;  // the request's own number
    c->ackBytes = 0;
    t->sent.clear();
    std::vector<uint8_t> body(k.bodyBytes, 0x5A);
    NetWire_PutU16(body.data(), kNetCtlKeepAlive);
    for (uint32_t i = 1; i <= k.firstFlushAt; ++i) {
      Deliver(t, Datagram(uint16_t(3 + i), body), kPeer, kPeerPort);
      const auto acks = t->OfType(kNetCtlAcks);
      if (i < k.firstFlushAt) {
        ASSERT_TRUE(acks.empty()) << i;
        continue;
      }
      ASSERT_EQ(acks.size(), 1u);
      ASSERT_EQ(acks[0].bytes.size(), 8 + 2 * i);
      for (uint32_t n = 0; n < i; ++n) EXPECT_EQ(acks[0].U16(8 + 2 * n), 4 + n);
    }
    EXPECT_EQ(c->ackCount, 0u);
    EXPECT_EQ(c->ackBytes, 0u);
    c->state = kNetConnClosed;
  }
}

TEST_F(HostTest, NumberingSkipsReservedValuesAndTheReceiverFollowsAcrossTheWrap) {
  NetConnection s, r;
  NetConnection_Init(&s, t, kPeer, 1, false);
  NetConnection_Init(&r, t, kPeer, 2, false);
  EXPECT_EQ(NetConnection_NextSequence(&s), 2u);
  uint32_t accepted = 1;
  EXPECT_FALSE(NetConnection_TrackSequence(&r, 2));
  for (uint32_t i = 1; i < 70000; ++i) {
    const uint16_t n = NetConnection_NextSequence(&s);
    ASSERT_TRUE(n != 0 && n != 65020 && n != 65277) << i;
    // Every number once in order, with the odd duplicate and a late one.
    ASSERT_FALSE(NetConnection_TrackSequence(&r, n)) << i << " " << n;
    ++accepted;
    if (i % 1000 == 0) {
      ASSERT_TRUE(NetConnection_TrackSequence(&r, n)) << i;
    }
    r.ackCount = 0;
  }
  EXPECT_EQ(accepted, 70000u);
  EXPECT_EQ(r.state, kNetConnOpen);
  EXPECT_TRUE(NetSequence_After(1, 65535));
  EXPECT_TRUE(NetSequence_After(65021, 65019));
  EXPECT_FALSE(NetSequence_After(65535, 1));
  ResendQueue_Clear(&s.resend);
  ResendQueue_Clear(&r.resend);
}

// A game message on the reliable channel whose payload is its own number.
std::vector<uint8_t> Numbered(uint16_t n) {
  std::vector<uint8_t> body(20 + 2, 0);
  NetWire_PutU16(body.data(), 40000);
  NetWire_PutU32(body.data() + 16, 2u | 0x80000000u);
  NetWire_PutU16(body.data() + 20, n);
  return Datagram(n, body);
}

std::vector<uint16_t> NumbersReceived(const RecordingGame& game) {
  std::vector<uint16_t> out;
  for (const RecordingGame::Message& m : game.received)
    if (m.type == 40000 && m.payload.size() == 2) out.push_back(NetWire_U16(m.payload.data()));
  return out;
}

bool Acknowledged(const NetConnection* c, uint16_t n) {
  for (uint32_t i = 0; i < c->ackCount; ++i)
    if (c->ackBuffer[2 + i] == n) return true;
  return false;
}

// Sequenced datagrams go on in the order of their numbers whatever order
// they come in: what comes ahead of a missing number waits for it, a
// duplicate goes nowhere, and the numbering's wrap and its skipped numbers
// do not stall the stream. A number forged far ahead waits alone: what the
// peer sends before it goes on.
TEST_F(HostTest, SequencedDatagramsAreHandedOnInTheirOrder) {
  struct Case {
    const char* name;
    uint16_t start;  // the last number handed on before the arrivals
    std::vector<uint16_t> arrivals, handed;
    uint32_t left;  // still waiting at the end
  } cases[] = {
      {"a loss resent later", 3, {4, 6, 7, 5, 8}, {4, 5, 6, 7, 8}, 0},
      {"reordered and duplicated", 3, {5, 4, 5, 4, 7, 6, 6, 8, 7}, {4, 5, 6, 7, 8}, 0},
      {"across the wrap", 65530, {65533, 65535, 1, 2, 65531, 65532, 65534, 3, 2, 65531},
       {65531, 65532, 65533, 65534, 65535, 1, 2, 3}, 0},
      {"over the skipped 65020", 65018, {65021, 65019}, {65019, 65021}, 0},
      {"over the skipped 65277", 65275, {65278, 65276}, {65276, 65278}, 0},
      {"a forged number ahead", 3, {60, 4, 5, 6}, {4, 5, 6}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    game.received.clear();
    NetTransport_UpdateConnections(t);
    NetConnection* c = Join();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->handed, 3u);  // the connect request begins the stream
    c->highest = c->handed = k.start;
    for (uint16_t n : k.arrivals) Deliver(t, Numbered(n), kPeer, kPeerPort);
    EXPECT_EQ(NumbersReceived(game), k.handed);
    EXPECT_EQ(c->heldCount, k.left);
    EXPECT_EQ(c->state, kNetConnAccepted);
    c->state = kNetConnClosed;
  }
  // What still waits goes with its connection.
  const int64_t live = Heap_LiveBlocks();
  Step(1);
  EXPECT_EQ(t->count, 0u);
  EXPECT_LT(Heap_LiveBlocks(), live);
}

// The hold takes 64 datagrams; one more ahead of the missing number is not
// taken nor acknowledged, so that its sender sends it again, and it goes on
// when it comes again after the missing one.
TEST_F(HostTest, AFullHoldLeavesTheRestToTheSendersResends) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  for (uint16_t n = 5; n < 5 + kNetHoldMax; ++n) Deliver(t, Numbered(n), kPeer, kPeerPort);
  EXPECT_EQ(c->heldCount, kNetHoldMax);
  EXPECT_TRUE(NumbersReceived(game).empty());
  c->ackCount = 0;
  const uint16_t over = uint16_t(5 + kNetHoldMax);
  Deliver(t, Numbered(over), kPeer, kPeerPort);
  EXPECT_EQ(c->heldCount, kNetHoldMax);
  EXPECT_FALSE(Acknowledged(c, over));
  EXPECT_EQ(c->holdRefused, 1u);
  Deliver(t, Numbered(4), kPeer, kPeerPort);
  EXPECT_EQ(c->heldCount, 0u);
  EXPECT_EQ(c->heldBytes, 0u);
  Deliver(t, Numbered(over), kPeer, kPeerPort);
  EXPECT_TRUE(Acknowledged(c, over));
  std::vector<uint16_t> expected;
  for (uint16_t n = 4; n <= over; ++n) expected.push_back(n);
  EXPECT_EQ(NumbersReceived(game), expected);
  EXPECT_EQ(c->state, kNetConnAccepted);
}

// The records of the world's state travel unsequenced: one goes on at
// once, also while the reliable stream waits behind a missing number; the
// hold tells how long the waiting ones waited.
TEST_F(HostTest, UnsequencedRecordsDoNotWaitBehindAMissingNumber) {
  game.running = true;
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> record(20 + 2, 0);
  NetWire_PutU16(record.data(), 40000);
  NetWire_PutU32(record.data() + 16, 2u);
  NetWire_PutU16(record.data() + 20, 700);
  Deliver(t, Numbered(5), kPeer, kPeerPort);
  Deliver(t, Datagram(0, record), kPeer, kPeerPort);
  EXPECT_EQ(NumbersReceived(game), std::vector<uint16_t>({700}));
  EXPECT_EQ(c->heldCount, 1u);
  Step(120);
  Deliver(t, Numbered(4), kPeer, kPeerPort);
  EXPECT_EQ(NumbersReceived(game), std::vector<uint16_t>({700, 4, 5}));
  EXPECT_EQ(c->heldLongestMs, 120u);
}

// On the client the host's first number (2, its acceptance) begins the
// stream: a game message that overtakes it waits, and then goes to machine 0.
TEST(ClientOrder, AMessageAheadOfTheAcceptanceWaitsForIt) {
  RecordingGame game;
  RecordingTransport t(&game, 1);
  NetConnection* c = NetTransport_FindOrAddConnection(&t, kPeer, 1, true);
  ASSERT_NE(c, nullptr);
  Deliver(&t, Numbered(3), kPeer, 1);
  EXPECT_TRUE(game.received.empty());
  EXPECT_FALSE(game.established);
  Deliver(&t, Datagram(2, Control(kNetCtlAccepted)), kPeer, 1);
  EXPECT_TRUE(game.established);
  ASSERT_EQ(game.received.size(), 1u);
  EXPECT_EQ(game.received[0].machine, 0);
  EXPECT_EQ(NumbersReceived(game), std::vector<uint16_t>{3});
  c->state = kNetConnClosed;
  NetTransport_UpdateConnections(&t);
}

TEST_F(HostTest, SilentConnectionsTimeOutUnlessTimeOutsAreOff) {
  struct Case {
    bool doTimeouts;
    uint32_t timeoutMs;
    bool closes;
  };
  for (const Case k : {Case{true, 20000, true}, Case{false, 20000, false}, Case{true, 0, false}}) {
    game.released.clear();
    game.machinesInUse = 1;
    game.playerCount = 1;
    game.doTimeouts = k.doTimeouts;
    game.timeoutMs = k.timeoutMs;
    NetConnection* c = Join();
    ASSERT_NE(c, nullptr);
    t->sent.clear();
    for (int i = 0; i < 21; ++i) Step(1000);
    // Keep-alives every second either way.
    EXPECT_GE(t->OfType(kNetCtlKeepAlive).size(), 10u);
    EXPECT_EQ(game.released.size(), k.closes ? 1u : 0u);
    if (k.closes) {
      EXPECT_EQ(game.released[0].second, uint32_t(kNetCloseTimedOut));
      const auto bye = t->OfType(kNetCtlDisconnect);
      ASSERT_EQ(bye.size(), 1u);
      EXPECT_EQ(bye[0].U16(8), 2u);
    } else {
      NetTransport_FindConnection(t, kPeer, kPeerPort)->state = kNetConnClosed;
      Step(1);
    }
  }
}

TEST_F(HostTest, KickedConnectionClosesFiveSecondsLaterWithReasonOne) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  game.doTimeouts = false;
  NetConnection_BeginClosing(c);
  for (int i = 0; i < 49; ++i) Step(100);
  EXPECT_EQ(t->count, 1u);
  t->sent.clear();
  Step(150);
  EXPECT_EQ(t->count, 0u);
  const auto bye = t->OfType(kNetCtlDisconnect);
  ASSERT_EQ(bye.size(), 1u);
  EXPECT_EQ(bye[0].U16(8), 1u);
}

TEST_F(HostTest, UnacknowledgedDatagramsAreResentUntilAcknowledged) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  game.doTimeouts = false;
  ASSERT_EQ(c->resend.count, 1u);  // the acceptance
  const uint16_t sequence = NetWire_U16(c->resend.entries[0].datagram);
  t->sent.clear();
  for (int i = 0; i < 4; ++i) Step(501);
  auto again = t->OfType(kNetCtlAccepted);
  EXPECT_GE(again.size(), 3u);
  for (const SentDatagram& d : again) EXPECT_EQ(d.Sequence(), sequence);
  EXPECT_EQ(game.links[1].resends, uint32_t(again.size()));
  Deliver(t, Datagram(0, Control(kNetCtlAcks, {uint8_t(sequence), uint8_t(sequence >> 8)})), kPeer, kPeerPort);
  EXPECT_EQ(c->resend.count, 0u);
  EXPECT_EQ(game.links[1].acknowledgements, 1u);
  t->sent.clear();
  Step(501);
  EXPECT_TRUE(t->OfType(kNetCtlAccepted).empty());
}

// A slot used again tells the figures of its new connection alone.
TEST_F(HostTest, AReusedSlotStartsItsFiguresAtZero) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  game.doTimeouts = false;
  std::vector<uint8_t> body(4000, 0);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(NetConnection_SendDatagram(c, body.data(), int32_t(body.size()), true));
  Step(501);
  ASSERT_GT(c->resentCount, 0u);
  ASSERT_GT(c->resend.peakLoad, 0.4f);
  c->state = kNetConnClosed;
  NetTransport_UpdateConnections(t);
  ASSERT_EQ(t->count, 0u);
  NetConnection* again = Join();
  ASSERT_EQ(again, c) << "the same slot";
  EXPECT_EQ(again->reliableSent, 1u) << "its acceptance";
  EXPECT_EQ(again->resentCount, 0u);
  EXPECT_EQ(again->reliableAcked, 0u);
  EXPECT_LT(again->resend.peakLoad, 0.1f);
}

TEST_F(HostTest, PingsAreAnsweredAtMostEveryHalfSecond) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  auto ping = [&](uint32_t clock) { Deliver(t, Datagram(0, Control(kNetCtlPing, U32Bytes(clock))), kPeer, kPeerPort); };
  ping(7);
  game.nowMs += 499;
  ping(8);
  game.nowMs += 2;
  ping(9);
  const auto pongs = t->OfType(kNetCtlPong);
  ASSERT_EQ(pongs.size(), 2u);
  EXPECT_EQ(pongs[0].U32(8), 7u);
  EXPECT_EQ(pongs[1].U32(8), 9u);
  // A pong gives a round-trip sample; the time is the mean of four.
  game.links[1] = NetMachineLink{c};
  game.nowMs = 5000;
  Deliver(t, Datagram(0, Control(kNetCtlPong, U32Bytes(4960))), kPeer, kPeerPort);
  EXPECT_EQ(game.links[1].roundTripMs, 10u);
}

// Send errors of the socket as the connection maps them.
TEST_F(HostTest, SendErrorsCloseWithTheirReasons) {
  struct Case {
    int32_t error;
    bool result;
    uint32_t state;
    uint16_t reason;
  };
  const Case cases[] = {
      {kPlatNetErrConnReset, true, kNetConnAccepted, 0},
      {kPlatNetErrNoBufs, false, kNetConnAccepted, 0},
      {-1, false, kNetConnAccepted, 0},
      {kPlatNetErrMsgSize, false, kNetConnClosed, 7},
      {kPlatNetErrHostUnreach, false, kNetConnClosed, 6},
      {kPlatNetErrAccess, false, kNetConnClosed, 3},
  };
  for (const Case& k : cases) {
    game.machinesInUse = 1;
    game.playerCount = 1;
    NetConnection* c = Join();
    ASSERT_NE(c, nullptr);
    t->failWith = k.error;
    const uint8_t body[2] = {0x06, 0xF0};
    EXPECT_EQ(NetConnection_SendDatagram(c, body, 2, false), k.result) << k.error;
    EXPECT_EQ(c->state, k.state) << k.error;
    if (k.state == kNetConnClosed) {
      EXPECT_EQ(c->closeReason, k.reason) << k.error;
    }
    t->failWith = 0;
    c->state = kNetConnClosed;
    Step(1);
  }
}

TEST_F(HostTest, FullResendQueueClosesWithReasonFive) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> body(1000, 0);
  bool sent = true;
  int n = 0;
  while (sent && n < 200) sent = NetConnection_SendDatagram(c, body.data(), int32_t(body.size()), true), ++n;
  EXPECT_FALSE(sent);
  EXPECT_LE(c->resend.bytes, kResendQueueBytes);
  EXPECT_EQ(c->state, kNetConnClosed);
  EXPECT_EQ(c->closeReason, kNetCloseOutOfMemory);
}

TEST_F(HostTest, ChecksumFailureIsDroppedAndTheConnectionStays) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> bad = Datagram(0, Control(kNetCtlDisconnect, {1, 0}));
  bad[2] ^= 0xFF;
  EXPECT_TRUE(Deliver(t, bad, kPeer, kPeerPort));
  EXPECT_EQ(c->state, kNetConnAccepted);
  EXPECT_EQ(t->refused, 1u);
  EXPECT_TRUE(t->OfType(kNetCtlDisconnect).empty());
}

TEST_F(HostTest, ClosedConnectionAnswersWithDisconnectReasonTwo) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  c->state = kNetConnClosed;
  t->sent.clear();
  Deliver(t, Datagram(0, Control(kNetCtlKeepAlive)), kPeer, kPeerPort);
  Deliver(t, Datagram(0, Control(kNetCtlDisconnect, {1, 0})), kPeer, kPeerPort);
  const auto bye = t->OfType(kNetCtlDisconnect);
  ASSERT_EQ(bye.size(), 1u);
  EXPECT_EQ(bye[0].U16(8), 2u);
}

// A crafting peer's datagrams: each is refused and changes nothing held.
TEST_F(HostTest, HostileDatagramsChangeNothing) {
  NetConnection* c = Join();
  ASSERT_NE(c, nullptr);
  const NetAddress stranger = NetAddress_FromIPv4(0x0E00007Fu);
  std::vector<uint8_t> longAcks = Control(kNetCtlAcks, std::vector<uint8_t>(400, 1));
  std::vector<uint8_t> oddTable = Control(kNetCtlPingTable, std::vector<uint8_t>(13, 1));
  struct Case {
    const char* name;
    std::vector<uint8_t> datagram;
    bool fromPeer;
  };
  const Case cases[] = {
      {"five bytes", {1, 2, 3, 4, 5}, true},
      {"an acceptance to the host", Datagram(9, Control(kNetCtlAccepted)), true},
      {"a challenge to the host", Datagram(0, Control(kNetCtlChallenge, std::vector<uint8_t>(8, 0))), true},
      {"a reject to the host", Datagram(0, Control(kNetCtlReject, U32Bytes(8))), true},
      {"a ping table to the host", Datagram(0, Control(kNetCtlPingTable, std::vector<uint8_t>(8, 0))), true},
      {"200 acknowledgements", Datagram(0, longAcks), true},
      {"a short disconnect", Datagram(0, {0x05, 0xF0, 0x0F, 0x06}), true},
      {"a ping table from a stranger", Datagram(0, Control(kNetCtlPingTable, std::vector<uint8_t>(8, 0))), false},
      {"a short connect request", Datagram(0, {0x02, 0xF0, 0x0F, 0x06, 0, 0}), false},
      {"a game message before acceptance", Datagram(0, std::vector<uint8_t>(20, 0)), false},
      {"a ping table of a bad length", Datagram(0, oddTable), false},
  };
  for (const Case& k : cases) {
    const uint32_t machines = game.machinesInUse, players = game.playerCount;
    Deliver(t, k.datagram, k.fromPeer ? kPeer : stranger, kPeerPort);
    EXPECT_EQ(c->state, kNetConnAccepted) << k.name;
    EXPECT_EQ(c->machineIndex, 1) << k.name;
    EXPECT_EQ(game.machinesInUse, machines) << k.name;
    EXPECT_EQ(game.playerCount, players) << k.name;
    EXPECT_TRUE(game.pingTables.empty()) << k.name;
    EXPECT_EQ(game.links[0].connection, nullptr) << k.name;
  }
  EXPECT_GE(t->refused, 8u);
  Step(1);
  EXPECT_LE(t->count, 2u);
}

// The client side of the handshake over two recording transports wired by
// hand: challenge request, challenge, connect request, acceptance.
TEST_F(HostTest, ClientJoinsThroughTheChallenge) {
  RecordingGame clientGame;
  clientGame.nowMs = 1000;
  RecordingTransport client(&clientGame, 1);
  const NetAddress host = NetAddress_FromIPv4(0x0B00007Fu);
  NetConnection* c = NetTransport_FindOrAddConnection(&client, host, 3658, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->openResult, 0u);
  clientGame.joinPending = true;
  // Pass what each side sent to the other until nothing moves.
  for (int round = 0; round < 4; ++round) {
    auto toHost = client.sent;
    client.sent.clear();
    for (const SentDatagram& d : toHost) Deliver(t, d.bytes, kPeer, kPeerPort);
    auto toClient = t->sent;
    t->sent.clear();
    for (const SentDatagram& d : toClient) Deliver(&client, d.bytes, host, 3658);
  }
  EXPECT_TRUE(clientGame.established);
  EXPECT_FALSE(clientGame.joinPending);
  EXPECT_EQ(clientGame.joinStep, 4u);
  EXPECT_EQ(clientGame.links[0].connection, c);
  EXPECT_EQ(clientGame.currentChallenge, Current());
  EXPECT_EQ(game.machinesInUse, 2u);
  // A connect request to the client adds nothing there.
  Deliver(&client, ConnectRequest(7, 111), host, 3658);
  EXPECT_EQ(clientGame.machinesInUse, 1u);
  // Both ends hold the proof of the connection: the answer to its challenge.
  ASSERT_TRUE(c->hasProof);
  NetConnection* onHost = NetTransport_FindConnection(t, kPeer, kPeerPort);
  ASSERT_NE(onHost, nullptr);
  ASSERT_TRUE(onHost->hasProof);
  EXPECT_EQ(c->proof, onHost->proof);
  EXPECT_EQ(c->proof, NetChecksum_ChallengeResponse(Current()));
  // A disconnect without it, or with another, is dropped: it may come from
  // anyone who sends with the host's address.
  const std::vector<uint8_t> bare = Datagram(0, Control(kNetCtlDisconnect, {1, 0}));
  const std::vector<uint8_t> wrong = Datagram(0, Control(kNetCtlDisconnect, {1, 0, 1, 2, 3, 4}));
  for (const std::vector<uint8_t>* forged : {&bare, &wrong}) {
    Deliver(&client, *forged, host, 3658);
    NetTransport_UpdateConnections(&client);
    EXPECT_TRUE(clientGame.established);
    EXPECT_EQ(client.count, 1u);
  }
  // The host's own disconnect carries the proof behind the reason.
  onHost->closeReason = kNetCloseOrderly;
  onHost->state = kNetConnClosed;
  t->sent.clear();
  NetTransport_SendDisconnect(t, kPeer, kPeerPort, kNetCloseOrderly);
  const auto goodbye = t->OfType(kNetCtlDisconnect);
  ASSERT_EQ(goodbye.size(), 1u);
  EXPECT_EQ(goodbye[0].bytes.size(), 14u);
  EXPECT_EQ(goodbye[0].U32(10), c->proof);
  EXPECT_EQ(goodbye[0].U16(2), NetChecksum_Compute(goodbye[0].bytes.data() + 4, 10));
  // The host closes: the client derives disconnect reason 2.
  Deliver(&client, goodbye[0].bytes, host, 3658);
  NetTransport_UpdateConnections(&client);
  EXPECT_EQ(clientGame.disconnectReason, uint32_t(ORVEX_NDR_SERVERQUIT));
  EXPECT_FALSE(clientGame.established);
  EXPECT_EQ(clientGame.links[0].connection, nullptr);
}

// Random datagrams, half of them with a good checksum and a control type, at
// a receiver without a connection and at one of each state and role.
TEST_F(HostTest, RandomDatagramsKeepTheTablesWhole) {
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int setup = 0; setup < 5; ++setup) {
    game.machinesInUse = 1;
    game.playerCount = 1;
    for (NetMachineLink& link : game.links) link = NetMachineLink{};
    if (setup > 0) {
      NetConnection* c = NetTransport_FindOrAddConnection(t, kPeer, kPeerPort, setup == 3);
      ASSERT_NE(c, nullptr);
      if (setup == 2) {
        ASSERT_NE(Join(), nullptr);
      }
      if (setup == 4) c->state = kNetConnClosed;
    }
    for (int i = 0; i < 3000; ++i) {
      std::vector<uint8_t> body(next() % 90);
      for (uint8_t& b : body) b = uint8_t(next());
      if (body.size() >= 2 && next() % 2) NetWire_PutU16(body.data(), uint16_t(0xF000 + next() % 18));
      if (body.size() >= 4 && next() % 2) NetWire_PutU16(body.data() + 2, kNetProtocolVersion);
      std::vector<uint8_t> d = Datagram(uint16_t(next() % 3 == 0 ? next() : 0), body);
      if (next() % 2) d[2] ^= 1;
      Deliver(t, d, kPeer, kPeerPort);
      ASSERT_LE(t->count, t->capacity);
      ASSERT_LE(game.machinesInUse, game.machineCapacity);
      if (i % 100 == 0) Step(700);
    }
    for (uint32_t k = 0; k < t->count; ++k) t->slots[k].state = kNetConnClosed;
    Step(1);
    ASSERT_EQ(t->count, 0u);
    t->sent.clear();
  }
}

TEST(ClientClose, CloseReasonsGiveDisconnectReasons) {
  const uint32_t expected[][2] = {{0, 0}, {1, 2}, {2, 11}, {3, 12}, {4, 12}, {5, 12},
                                  {6, 2}, {7, 12}, {8, 10}, {9, 5},   {10, 1}, {300, 1}};
  for (const auto& e : expected) {
    RecordingGame game;
    RecordingTransport t(&game, 1);
    NetConnection* c = NetTransport_FindOrAddConnection(&t, kPeer, 1, true);
    ASSERT_NE(c, nullptr);
    c->closeReason = uint16_t(e[0]);
    c->state = kNetConnClosed;
    NetTransport_UpdateConnections(&t);
    EXPECT_EQ(game.disconnectReason, e[1]) << e[0];
  }
}

TEST(ClientClose, RejectsGiveTheirReasonOnlyAtTwelveBytes) {
  for (uint32_t length : {12u, 14u, 8u}) {
    RecordingGame game;
    game.joinPending = true;
    RecordingTransport t(&game, 1);
    NetConnection* c = NetTransport_FindOrAddConnection(&t, kPeer, 1, true);
    ASSERT_NE(c, nullptr);
    std::vector<uint8_t> body = Control(kNetCtlReject, U32Bytes(8));
    body.resize(length - 4, 0);
    Deliver(&t, Datagram(0, body), kPeer, 1);
    EXPECT_EQ(game.disconnectReason, length == 12 ? 8u : 10u) << length;
    EXPECT_FALSE(game.joinPending);
    EXPECT_EQ(c->state, kNetConnClosed);
  }
}

TEST(ClientClose, PingTableIsTakenFromTheHostConnectionOnly) {
  RecordingGame game;
  RecordingTransport t(&game, 1);
  ASSERT_NE(NetTransport_FindOrAddConnection(&t, kPeer, 1, true), nullptr);
  Deliver(&t, Datagram(0, Control(kNetCtlPingTable, std::vector<uint8_t>(16, 0))), kPeer, 1);
  ASSERT_EQ(game.pingTables.size(), 1u);
  EXPECT_EQ(game.pingTables[0], 16u);
  Deliver(&t, Datagram(0, Control(kNetCtlPingTable, std::vector<uint8_t>(16, 0))), kPeer, 2);
  EXPECT_EQ(game.pingTables.size(), 1u);
}

}  // namespace
