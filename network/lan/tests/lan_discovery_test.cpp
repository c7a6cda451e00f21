/*
 * Drives LAN discovery from both sides without a socket. The fixture installs FakeFacts and
 * FakeSend as the environment: the host side reads its state from g_facts, and each datagram it
 * sends lands in g_sent. ReplyTo takes a real reply from there and Deliver feeds it to the browser
 * side, so the tests use the host's own bytes and damage copies of them. The list, the answer rate
 * and the environment outlive a test, so the fixture clears them each time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "network/lan/lan_discovery.h"
#include "network/transport/net_address.h"

namespace {

struct Sent {
  NetAddress to;
  uint16_t port;
  std::vector<uint8_t> bytes;
};
std::vector<Sent> g_sent;
LanHostFacts g_facts;

// The facts are copied out at each call, so a test can change g_facts midway, its clock included,
// and the next query or reply sees the change.
void FakeFacts(LanHostFacts* out) { *out = g_facts; }
bool FakeSend(const NetAddress& to, uint16_t port, uint8_t* d, uint32_t length) {
  // The bytes are copied so that a test can still read them when the sender's buffer is gone.
  g_sent.push_back({to, port, std::vector<uint8_t>(d, d + length)});
  return true;
}

NetAddress Ip(const char* text) {
  NetAddress a;
  NetAddress_ParseIPv4(text, &a, nullptr);
  return a;
}

std::vector<uint8_t> Query(bool lobbyFlag = false, uint32_t gameId = 0) {
  std::vector<uint8_t> q(kLanQueryBytes);
  LanDiscovery_BuildQuery(q.data(), lobbyFlag, gameId);
  return q;
}
// The checksum sits in bytes 2 and 3 and covers byte 4 to the end, so 16 bytes of a 20-byte query.
// A test that edits a field calls this afterwards; otherwise the datagram would be dropped for its
// sum and the field's own check would go untested.
void Reseal(std::vector<uint8_t>& d) { NetWire_PutU16(d.data() + 2, NetChecksum_Compute(d.data() + 4, uint32_t(d.size() - 4))); }

class LanDiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    g_facts = LanHostFacts{};
    g_facts.gameId = 0x1234567;
    g_facts.players = 2;
    g_facts.capacity = 4;
    g_facts.nowMs = 10000;
    std::strcpy(g_facts.matchText, "Sample\\Sample");
    LanDiscoveryEnvironment env{&FakeFacts, &FakeSend};
    LanDiscovery_SetEnvironment(&env);
    // Every test starts its clock at 10000 ms, so answers recorded by an earlier test would count
    // against this one.
    LanDiscovery_ResetRate();
  }
  void TearDown() override {
    LanServerList_Destroy();
    LanDiscovery_SetEnvironment(nullptr);
    LanDiscovery_ResetRate();
  }
  // The reply that the host of these facts sends to `asker`.
  std::vector<uint8_t> ReplyTo(const char* asker, uint16_t port) {
    g_sent.clear();
    // Asks for the reply directly, with no query before it. If nothing was sent, the test is
    // marked as failed and the caller gets an empty vector.
    EXPECT_TRUE(LanDiscovery_SendReply(Ip(asker), port));
    return g_sent.empty() ? std::vector<uint8_t>{} : g_sent.back().bytes;
  }
  void Deliver(const char* from, uint16_t port, const std::vector<uint8_t>& reply) {
    LanDiscovery_OnReply(Ip(from), port, reply.data(), uint32_t(reply.size()));
  }
  const NetAddress asker = Ip("127.0.0.12");
};

TEST_F(LanDiscoveryTest, OnlyAValidQueryOfTheSameKindIsAnswered) {
  struct Case {
    const char* what;
    bool lobbySystem;
    int32_t lobbyState;
    bool lobbyExists;
    uint8_t phase;
    bool joinInProgress;
    bool ranked;
    std::vector<uint8_t> query;
    bool answered;
  };
  std::vector<uint8_t> longer = Query();
  longer.push_back(0);
  std::vector<uint8_t> oldVersion = Query();
  // One below the 1551 that a reply carries in the same two bytes.
  NetWire_PutU16(oldVersion.data() + 6, 1550);
  Reseal(oldVersion);
  std::vector<uint8_t> badSum = Query();
  // Flips a bit of the stored sum and leaves the body as it was, so no Reseal follows.
  badSum[2] ^= 1;
  std::vector<uint8_t> badMagic = Query();
  badMagic[19] ^= 0x40;
  Reseal(badMagic);
  // After the query text come the host's facts in the order of Case. The last rows differ by one
  // thing at a time: in phase 2 a ranked lobby, or one without join in progress, ignores a query
  // for any game but answers one that names its game id.
  const Case cases[] = {
      {"a plain query", false, 0, false, 0, true, false, Query(), true},
      {"21 bytes", false, 0, false, 0, true, false, longer, false},
      {"version 1550", false, 0, false, 0, true, false, oldVersion, false},
      {"bad checksum", false, 0, false, 0, true, false, badSum, false},
      {"bad magic", false, 0, false, 0, true, false, badMagic, false},
      {"a lobby asker of a plain host", false, 0, false, 0, true, false, Query(true), false},
      {"a plain asker of a lobby host", true, 5, true, 0, true, false, Query(false), false},
      {"a lobby asker of a lobby host", true, 5, true, 0, true, false, Query(true), true},
      {"a lobby host in state 19", true, 19, true, 0, true, false, Query(true), false},
      {"ranked, not begun", true, 5, true, 0, true, true, Query(true), true},
      {"ranked, begun, any game", true, 5, true, 2, true, true, Query(true), false},
      {"ranked, begun, its game id", true, 5, true, 2, true, true, Query(true, 0x1234567), true},
      {"begun, no join in progress", true, 5, true, 2, false, false, Query(true), false},
      {"begun, no join in progress, its id", true, 5, true, 2, false, false, Query(true, 0x1234567), true},
      {"begun, join in progress", true, 5, true, 2, true, false, Query(true), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_sent.clear();
    // All cases ask from the same address and port at the same moment, so without this an answered
    // case would silence the next.
    LanDiscovery_ResetRate();
    g_facts.lobbySystem = c.lobbySystem;
    g_facts.lobbyState = c.lobbyState;
    g_facts.lobbyExists = c.lobbyExists;
    g_facts.lobbyPhase = c.phase;
    g_facts.lobbyAllowsJoinInProgress = c.joinInProgress;
    g_facts.lobbyRanked = c.ranked;
    LanDiscovery_OnQuery(asker, 3658, c.query.data(), uint32_t(c.query.size()));
    ASSERT_EQ(g_sent.size(), c.answered ? 1u : 0u);
    if (c.answered) {
      EXPECT_EQ(g_sent[0].port, 3658);
    }
  }
}

TEST_F(LanDiscoveryTest, TheReplyDescribesTheGameAndEchoesTheAsker) {
  const std::vector<uint8_t> r = ReplyTo("127.0.0.12", 40001);
  // 152 bytes of head and 136 of host data make 288.
  ASSERT_EQ(r.size(), kLanReplyHeadBytes + kLanHostDataBytes);
  const uint8_t* d = r.data();
  EXPECT_EQ(NetWire_U16(d), 0);
  EXPECT_EQ(NetWire_U16(d + 2), NetChecksum_Compute(d + 4, uint32_t(r.size() - 4)));
  EXPECT_EQ(NetWire_U16(d + 4), 0xF001);
  EXPECT_EQ(NetWire_U16(d + 6), 1551);
  EXPECT_EQ(NetWire_U32(d + 8), kLanMagic);
  EXPECT_EQ(NetWire_U32(d + 12), 0x1234567u);
  EXPECT_EQ(NetWire_U16(d + 16), kLanHostDataBytes);
  // The name starts at byte 18 with two bytes a character: 't' is the fourth, at 18 + 3 * 2 = 24,
  // and the terminator follows at 26. The field's 32 characters end at byte 82, where the player
  // count stands.
  EXPECT_EQ(NetWire_U16(d + 18), u'h');
  EXPECT_EQ(NetWire_U16(d + 24), u't');
  EXPECT_EQ(NetWire_U16(d + 26), 0);
  EXPECT_EQ(d[82], 2);
  EXPECT_EQ(d[83], 4);
  EXPECT_EQ(d[84], 0);
  EXPECT_EQ(NetWire_U32(d + 144), Ip("127.0.0.12").ipv4);
  EXPECT_EQ(NetWire_U16(d + 150), 40001);
  // The host data opens with its own length, and the match text follows four bytes later.
  EXPECT_EQ(NetWire_U32(d + 152), kLanHostDataBytes);
  EXPECT_STREQ(reinterpret_cast<const char*>(d + 156), "Sample\\Sample");
}

TEST_F(LanDiscoveryTest, TheBrowserListsRepliesOncePerHostUpToSixteen) {
  std::vector<uint8_t> r = ReplyTo("127.0.0.12", 3658);
  Deliver("127.0.0.11", 3658, r);  // no browser yet: dropped
  LanServerList_Create();
  Deliver("127.0.0.11", 3658, r);
  const LanServerList* list = LanServerList_Get();
  ASSERT_EQ(list->count, 1u);
  const LanServerEntry& e = list->entries[0];
  EXPECT_EQ(e.address.ipv4, Ip("127.0.0.11").ipv4);
  EXPECT_EQ(e.port, 3658);
  EXPECT_EQ(e.gameId, 0x1234567u);
  EXPECT_EQ(e.players, 2);
  EXPECT_EQ(e.capacity, 4);
  EXPECT_EQ(std::u16string(e.hostName), u"host");
  EXPECT_EQ(e.hostData.size(), kLanHostDataBytes);
  EXPECT_TRUE(e.lobbySettings.empty());

  // The same host again, now with three players: replaced, not added.
  g_facts.players = 3;
  Deliver("127.0.0.11", 3658, ReplyTo("127.0.0.12", 3658));
  ASSERT_EQ(list->count, 1u);
  EXPECT_EQ(list->entries[0].players, 3);
  // The same address on another port is another game.
  Deliver("127.0.0.11", 3700, r);
  EXPECT_EQ(list->count, 2u);
  // These are 27 senders, .13 to .39, but two entries are already held, so 14 fit. The last one
  // kept is .26 at index 15; later senders are dropped and push nobody out.
  for (int i = 13; i < 40; ++i) Deliver(("127.0.0." + std::to_string(i)).c_str(), 3658, r);
  EXPECT_EQ(list->count, kLanMaxServers);
  EXPECT_EQ(list->entries[15].address.ipv4, Ip("127.0.0.26").ipv4);
}

TEST_F(LanDiscoveryTest, RepliesThatAreBrokenOwnOrOfAnotherKindAreDropped) {
  LanServerList_Create();
  const std::vector<uint8_t> good = ReplyTo("127.0.0.12", 3658);
  std::vector<uint8_t> shortHostData(good.begin(), good.end() - 1);  // N claims one byte more
  Reseal(shortHostData);
  std::vector<uint8_t> biggerN = good;
  // Claims 2000 bytes of host data where 136 arrived. The sum is made valid again, so only the
  // length check can refuse it.
  NetWire_PutU16(biggerN.data() + 16, 2000);
  Reseal(biggerN);
  std::vector<uint8_t> badSum = good;
  // Left without a Reseal, since the stale sum is the point here.
  badSum[100] ^= 1;
  std::vector<uint8_t> lobbyKind = good;
  // Byte 84 is 0 in a plain host's reply; 1 marks a lobby host, and this browser runs without the
  // lobby system.
  lobbyKind[84] = 1;
  Reseal(lobbyKind);
  // 151 bytes, one short of the fixed head.
  std::vector<uint8_t> head(good.begin(), good.begin() + 151);
  const struct {
    const char* what;
    const char* from;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"N above what arrived", "127.0.0.11", shortHostData},
      {"N far above", "127.0.0.11", biggerN},
      {"bad checksum", "127.0.0.11", badSum},
      {"a lobby host's reply", "127.0.0.11", lobbyKind},
      {"shorter than the head", "127.0.0.11", head},
      {"its own answer", "127.0.0.12", good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver(c.from, 3658, c.bytes);
    EXPECT_EQ(LanServerList_Get()->count, 0u);
  }
  Deliver("127.0.0.11", 3658, good);
  EXPECT_EQ(LanServerList_Get()->count, 1u);
}

TEST_F(LanDiscoveryTest, AnswersAreLimitedPerAskerAndPerSecond) {
  const std::vector<uint8_t> q = Query();
  auto ask = [&](const char* from, uint16_t port) {
    // Cleared for each query, so the result tells about this one only.
    g_sent.clear();
    LanDiscovery_OnQuery(Ip(from), port, q.data(), uint32_t(q.size()));
    return !g_sent.empty();
  };
  EXPECT_TRUE(ask("127.0.0.12", 3658));
  g_facts.nowMs += 999;
  EXPECT_FALSE(ask("127.0.0.12", 3658));
  EXPECT_TRUE(ask("127.0.0.12", 3659));  // another asker
  // Exactly 1000 ms after the first answer the asker is served again, so the query refused at 999
  // ms did not restart the wait.
  g_facts.nowMs += 1;
  EXPECT_TRUE(ask("127.0.0.12", 3658));
  // A flood from many askers: 32 answers in one second, then none until the next.
  g_facts.nowMs += 5000;
  int answered = 0;
  // Each query comes from a new address while the clock stands still, so the limit per asker never
  // applies and only the total of 32 can stop the answers.
  for (int i = 0; i < 60; ++i) answered += ask(("127.0.1." + std::to_string(i)).c_str(), 3658) ? 1 : 0;
  EXPECT_EQ(answered, int(kLanRepliesPerSecond));
  g_facts.nowMs += 1000;
  EXPECT_TRUE(ask("127.0.2.1", 3658));
}

}  // namespace
