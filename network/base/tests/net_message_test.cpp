#include <gtest/gtest.h>

#include <cstring>

#include "network/base/net_game.h"
#include "network/base/net_message.h"

namespace {

class NetMessageRecordingHooks : public NetDeliveryHooks {
 public:
  bool SendMessage(NetMessage* m) override { return Note('S', m); }
  bool DeliverToDestination(NetMessage* m) override { return Note('D', m); }
  bool BroadcastToDestinations(NetMessage* m) override { return Note('B', m); }
  bool BroadcastToOthers(NetMessage* m) override { return Note('O', m); }
  bool DeliverToEntity(NetMessage* m) override { return Note('E', m); }
  bool Note(char c, NetMessage* m) {
    calls += c;
    lastDestination = m->destination;
    return true;
  }
  std::string calls;
  uint32_t lastDestination = 0;
};

int g_netTestSystemCalls = 0;
bool NetTestSystemHandler(NetMessage*) {
  ++g_netTestSystemCalls;
  return true;
}

class NetMessageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(NetGame_Begin(&NetTestSystemHandler)); NetDeliveryHooks_Install(&hooks); }
  void TearDown() override {
    NetDeliveryHooks_Install(nullptr);
    NetGame_End();
  }
  NetMessageRecordingHooks hooks;
};

TEST_F(NetMessageTest, ScratchPayloadIsSharedThenOwned) {
  const uint8_t bytes[4] = {1, 2, 3, 4};
  NetMessage* a = NetMessage_Alloc(5, 4, 7, bytes);
  NetMessage* b = NetMessage_Alloc(5, 4, 7, bytes);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->flags & kNetMessageOwnsPayload, 0u);
  EXPECT_EQ(b->flags & kNetMessageOwnsPayload, kNetMessageOwnsPayload);
  EXPECT_EQ(std::memcmp(b->payload, bytes, 4), 0);
  NetMessage* big = NetMessage_Alloc(5, 2000, 0, nullptr);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->flags & kNetMessageOwnsPayload, kNetMessageOwnsPayload);
  NetMessage_Free(a);
  NetMessage* c = NetMessage_Alloc(5, 8, 0, nullptr);
  EXPECT_EQ(c->flags & kNetMessageOwnsPayload, 0u);  // scratch free again
  NetMessage* copy = NetMessage_Clone(b);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->payload, b->payload);
  EXPECT_EQ(std::memcmp(copy->payload, bytes, 4), 0);
  for (NetMessage* m : {b, big, c, copy}) NetMessage_Free(m);
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
}

TEST_F(NetMessageTest, PoolRunsOutAndNoGameMeansNoMessage) {
  std::vector<NetMessage*> taken;
  while (NetMessage* m = NetMessage_Alloc(2, 0, 0, nullptr)) taken.push_back(m);
  EXPECT_EQ(taken.size(), kNetGamePoolMessages);
  for (NetMessage* m : taken) NetMessage_Free(m);
  NetGame_End();
  EXPECT_EQ(NetMessage_Alloc(2, 0, 0, nullptr), nullptr);
  EXPECT_FALSE(NetGame_IsRunning());
}

TEST_F(NetMessageTest, RouteByDestinationKind) {
  struct Row {
    uint32_t destination;
    const char* calls;
    int system;
  } rows[] = {{1, "", 1}, {2, "S", 0}, {3, "D", 0}, {4, "D", 0}, {5, "B", 0}, {6, "O", 0}, {8, "", 1}, {12, "E", 0}, {7, "", 1}, {9, "", 0}};
  for (const Row& r : rows) {
    hooks.calls.clear();
    g_netTestSystemCalls = 0;
    NetMessage* m = NetMessage_Alloc(3, 0, 0, nullptr);
    m->destination = r.destination;
    m->target = 4242;
    NetMessage_Route(m, true, true);
    EXPECT_EQ(hooks.calls, r.calls) << r.destination;
    EXPECT_EQ(g_netTestSystemCalls, r.system) << r.destination;
    if (r.destination == 3 || r.destination == 4) {
      EXPECT_EQ(hooks.lastDestination, 4242u);
    }
  }
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
  // Kind 2 goes nowhere while no game runs.
  NetGame_Get()->systemHandler = nullptr;
  hooks.calls.clear();
  NetMessage* m = NetMessage_Alloc(3, 0, 0, nullptr);
  m->destination = 2;
  EXPECT_FALSE(NetMessage_Route(m, true, false));
  EXPECT_EQ(hooks.calls, "");
}

// What is sent to the server (kind 0) is handled on the authority, the
// host or a game played alone, by its server handler; what that leaves, and
// everything a client sends, goes to the transport.
class NetServerRecordingTransport : public NetRouteHooks {
 public:
  bool HasOtherMachines() override { return true; }
  bool Send(const NetMessage*) override { return ++sent, true; }
  int sent = 0;
};
int g_netTestServerCalls = 0;
// Takes the area-damage request (32861) only.
bool NetTestServerHandler(NetMessage* m) { return ++g_netTestServerCalls, m->type == 32861; }

TEST_F(NetMessageTest, ServerKindGoesToTheAuthoritysServerHandler) {
  NetServerRecordingTransport transport;
  struct Row {
    bool networked, host, handler;
    uint16_t type;
    int server, sent;
  } rows[] = {
      {false, true, true, 32861, 1, 0},   // played alone
      {true, true, true, 32861, 1, 0},    // the host of a network game
      {false, true, true, 32774, 1, 1},   // a type the handler leaves
      {false, true, false, 32861, 0, 1},  // no server handler
      {true, false, true, 32861, 0, 1},   // a client sends it to the host
  };
  for (const Row& r : rows) {
    NetGame* game = NetGame_Get();
    game->networked = r.networked;
    game->host = r.host;
    game->serverHandler = r.handler ? &NetTestServerHandler : nullptr;
    NetMessage_SetRouteHooks(&transport);
    g_netTestServerCalls = transport.sent = g_netTestSystemCalls = 0;
    hooks.calls.clear();
    NetMessage* m = NetMessage_Alloc(r.type, 4, 0, nullptr);
    ASSERT_TRUE(m);
    m->destination = kNetDestServer;
    EXPECT_TRUE(NetMessage_Route(m, true, true));
    EXPECT_EQ(g_netTestServerCalls, r.server) << r.networked << r.host << r.handler << r.type;
    EXPECT_EQ(transport.sent, r.sent) << r.networked << r.host << r.handler << r.type;
    EXPECT_EQ(g_netTestSystemCalls, 0);
    EXPECT_EQ(hooks.calls, "");
  }
  NetMessage_SetRouteHooks(nullptr);
  NetGame_Get()->serverHandler = nullptr;
  EXPECT_EQ(NetMessagePool_FreeCount(NetGame_Get()->pool), kNetGamePoolMessages);
}

// A client sends the host only what the host may take from it: a message
// it made for an entity goes when it is about this machine's own (its
// player's soldier, or its player's PLAYERINFO) or for one; a client's copy
// of a level entity at work (the host's own business) sends nothing.
TEST_F(NetMessageTest, AClientForwardsEntityMessagesOnlyAboutWhatItOwns) {
  NetServerRecordingTransport transport;
  NetGame* game = NetGame_Get();
  game->networked = true;
  game->host = false;
  game->localPlayerId = 1001;
  game->ownerOf = [](uint32_t guid) { return guid == 9001 || guid == 1001 ? 1001u : 1000u; };
  NetMessage_SetRouteHooks(&transport);
  struct Row {
    uint32_t destination, target, sender;
    int sent;
  } rows[] = {
      {9001, 9001, kNetMachineLocal, 1},  // its soldier's pickup, to its own Character
      {5102, 9001, kNetMachineLocal, 1},  // its soldier at a level entity
      {1001, 1001, kNetMachineLocal, 1},  // its player's PLAYERINFO
      {5102, 5100, kNetMachineLocal, 0},  // a level timer's script
      {7602, 7800, kNetMachineLocal, 0},  // a vehicle seating its crew
      {7990, 999, kNetMachineLocal, 0},   // a dialogue line's reply
      {5102, 5100, 0, 1},                 // what came from elsewhere goes as before
  };
  for (const Row& r : rows) {
    transport.sent = 0;
    NetMessage* m = NetMessage_Alloc(5, 4, 0, nullptr);
    ASSERT_TRUE(m);
    m->destination = r.destination;
    m->target = r.target;
    m->sender = r.sender;
    NetMessage_Route(m, true, true);
    EXPECT_EQ(transport.sent, r.sent) << r.destination << " about " << r.target;
  }
  NetMessage_SetRouteHooks(nullptr);
  game->ownerOf = nullptr;
  EXPECT_EQ(NetMessagePool_FreeCount(game->pool), kNetGamePoolMessages);
}

TEST_F(NetMessageTest, OwnerDefaultsToTheHost) {
  NetGame_Get()->hostPlayerId = 3;
  EXPECT_EQ(NetGame_OwnerOf(1234), 3u);
  NetGame_Get()->ownerOf = [](uint32_t guid) { return guid % 7; };
  EXPECT_EQ(NetGame_OwnerOf(10), 3u);
}

}  // namespace
