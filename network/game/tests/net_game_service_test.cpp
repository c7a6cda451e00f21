#include <gtest/gtest.h>

#include "foundation/time/clock.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/game/net_game_connections.h"
#include "network/game/net_game_service.h"
#include "network/lobby/lobby_system.h"
#include "network/online/net_link.h"
#include "network/online/online_services.h"
#include "network/online/store_services.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_lobby_backend.h"
#include "network/store/store_peers.h"
#include "network/transport/net_address.h"
#include "network/transport/net_connection.h"
#include "network/transport/net_transport.h"
#include "platform/net.h"

namespace {

std::vector<uint16_t> g_serverTypes;
bool RecordServer(NetMessage* m) {
  g_serverTypes.push_back(m->type);
  return true;
}

class NetGameServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Networked games open their sockets on the in-memory fabric.
    PlatNet_FabricEnable(true);
    ASSERT_TRUE(Time_SetFixedStep(0.04f));
    Time_Init();
    g_serverTypes.clear();
  }
  void TearDown() override {
    service.NetGame_End();
    EXPECT_EQ(NetGame_Get(), nullptr);
    EXPECT_EQ(PlatNet_StartCount(), 0u);
    Time_SetFixedStep(0.0f);
    PlatNet_FabricEnable(false);
  }
  NetGameService service;
};

TEST_F(NetGameServiceTest, AGamePlayedAloneHasItsOnePlayerOnThisMachine) {
  service.NetGame_Begin(false, true, 1, 1, 1, nullptr);
  ASSERT_TRUE(service.NetGame_Exists());
  NetGame* game = NetGame_Get();
  EXPECT_EQ(game->playerCount, 1u);
  EXPECT_EQ(NetGame_LocalPlayerId(), 1000u);
  EXPECT_EQ(NetGame_MachineOfPlayer(1000), 0);
  EXPECT_TRUE(service.IsHostMachine(kNetMachineLocal));
  EXPECT_FALSE(service.IsHostMachine(3));
  EXPECT_EQ(service.OwnerMachineOf(4242), kNetMachineLocal);
  EXPECT_EQ(service.NetGame_PlayerLatencyMs(1000), 0u);
  // The join request goes to the server, which is this machine.
  NetGame_SetServerHandlers(&RecordServer, nullptr);
  service.SendJoinRequest();
  EXPECT_EQ(g_serverTypes, std::vector<uint16_t>{32904});
  EXPECT_EQ(NetMessagePool_FreeCount(game->pool), kNetGamePoolMessages);
  service.NetGame_End();
  EXPECT_FALSE(service.NetGame_Exists());
}

TEST_F(NetGameServiceTest, TheSendTickFiresEveryNinetyMillisecondsOfFramesPlayedAloneToo) {
  service.NetGame_Begin(false, true, 1, 1, 1, nullptr);
  EXPECT_FALSE(service.SendTimerFired());
  service.ArmSendTimer();
  // The first send step runs at once; asking again changes nothing.
  EXPECT_TRUE(service.SendTimerFired());
  EXPECT_TRUE(service.SendTimerFired());
  service.NetGame_Send();
  std::string fired;
  for (int frame = 0; frame < 9; ++frame) {
    Time_EndFrame();  // 0.04 s
    service.NetGame_Receive();
    const bool now = service.SendTimerFired();
    fired += now ? '1' : '0';
    if (now) service.NetGame_Send();
  }
  EXPECT_EQ(fired, "001001001");
  // The steps a game played alone runs in their place keep the same tick.
  fired.clear();
  for (int frame = 0; frame < 9; ++frame) {
    Time_EndFrame();
    service.NetGame_Receive(true);
    fired += service.SendTimerFired() ? '1' : '0';
    service.NetGame_Send(true);
  }
  EXPECT_EQ(fired, "001001001");
  service.DisarmSendTimer();
  Time_EndFrame();
  Time_EndFrame();
  Time_EndFrame();
  service.NetGame_Receive();
  EXPECT_FALSE(service.SendTimerFired());
}

TEST_F(NetGameServiceTest, AClientWaitsForItsIdsAndAsksTheServerToJoin) {
  service.NetGame_Begin(true, false, 1, 4, 4, "10.0.0.1");
  ASSERT_TRUE(service.NetGame_Exists());
  EXPECT_EQ(NetGame_LocalPlayerId(), kNetNoPlayer);
  EXPECT_TRUE(service.IsHostMachine(0));
  EXPECT_FALSE(service.IsHostMachine(kNetMachineLocal));
  // Connected to the server: the request leaves on the reliable channel.
  struct Wire : NetWireSink {
    bool SendWire(uint32_t machine, const NetWireHeader& h, const uint8_t*, bool reliable) override {
      sent.push_back({machine, h.type, reliable});
      return true;
    }
    struct Row {
      uint32_t machine;
      uint16_t type;
      bool reliable;
    };
    std::vector<Row> sent;
  } wire;
  NetWireSink_Install(&wire);
  NetGame_Get()->machines[0].connection = &wire;
  service.SendJoinRequest();
  service.NetGame_Send();
  NetWireSink_Install(nullptr);
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(wire.sent[0].machine, 0u);
  EXPECT_EQ(wire.sent[0].type, 32904);
  EXPECT_TRUE(wire.sent[0].reliable);
  // Latency from the server's round trip.
  NetGame_Get()->machines[0].roundTripMs = 120;
  EXPECT_FLOAT_EQ(NetGame_GetLatency(), 0.12f);
}

// A client's join as the game flow sees it: connected while the join is
// under way, then the host's reject becomes the status it leaves with.
TEST_F(NetGameServiceTest, ARejectedJoinEndsWithTheRejectReason) {
  service.NetGame_Begin(true, false, 1, 4, 4, "10.0.0.1:27016");
  ASSERT_NE(NetSession_Transport(), nullptr);
  EXPECT_TRUE(service.ConnectedToHost());
  EXPECT_FALSE(service.ConnectionAccepted());
  service.NetGame_Receive();  // the challenge request goes out
  EXPECT_EQ(NetGame_JoinStep(), 3u);
  uint8_t reject[12] = {0, 0, 0, 0, 0x04, 0xF0, 0x0F, 0x06, 8, 0, 0, 0};
  NetWire_PutU16(reject + 2, NetChecksum_Compute(reject + 4, 8));
  const uint16_t port = NetSession_Transport()->localPort;
  ASSERT_TRUE(PlatNet_FabricInject(PlatNet_InetAddr("10.0.0.1"), 27016, 0x0100007Fu, port, reject, 12));
  service.NetGame_Receive();
  EXPECT_EQ(service.NetGame_Status(), 8);
  EXPECT_FALSE(service.ConnectedToHost());
  EXPECT_FALSE(service.ConnectionAccepted());
}

TEST_F(NetGameServiceTest, ANetworkedHostAcceptsAndClosesOnItsTransport) {
  service.NetGame_Begin(true, true, 1, 4, 4, nullptr);
  NetTransport* t = NetSession_Transport();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->accepting);
  EXPECT_EQ(t->localPort, kNetDefaultPort);
  EXPECT_TRUE(service.ConnectedToHost());
  EXPECT_EQ(service.NetGame_Status(), 0);
  service.NetGame_End();
  EXPECT_EQ(NetSession_Transport(), nullptr);
}

// The link's backend decides how the game's datagrams travel.
class StoreSessionTest : public NetGameServiceTest {
 protected:
  void SetUp() override {
    NetGameServiceTest::SetUp();
    keptKind = NetTransportService_Kind();
  }
  void TearDown() override {
    NetGameServiceTest::TearDown();
    OnlineServices_Release();
    Galaxy_State() = GalaxyState();
    LobbySystem_Get().connectedToDedicatedServer = false;
    StorePeerList_Clear();
    NetTransportService_Kind() = keptKind;
  }
  static void SelectStore() {
    Galaxy_State().initialised = true;
    ASSERT_TRUE(OnlineServices_Select(0));
    ASSERT_EQ(OnlineServices_SelectedBackend(), kStoreBackendId);
  }
  int32_t keptKind = 0;
};

TEST_F(StoreSessionTest, TheStoreLinkChoosesStorePacketsUnlessOnADedicatedServer) {
  EXPECT_EQ(NetSession_ChooseTransportKind(), 0u);  // no backend: UDP
  SelectStore();
  EXPECT_EQ(NetSession_ChooseTransportKind(), 1u);
  LobbySystem_Get().connectedToDedicatedServer = true;
  EXPECT_EQ(NetSession_ChooseTransportKind(), 0u);
  LobbySystem_Get().connectedToDedicatedServer = false;
  OnlineServices_Release();
  EXPECT_EQ(NetSession_ChooseTransportKind(), 0u);
}

TEST_F(StoreSessionTest, AHostOnTheStoreLinkAcceptsOnStorePackets) {
  SelectStore();
  service.NetGame_Begin(true, true, 1, 4, 4, nullptr);
  NetTransport* t = NetSession_Transport();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, StoreP2PTransport_Current());
  EXPECT_EQ(NetSession_TransportKind(), 1u);
  EXPECT_TRUE(t->accepting);
  EXPECT_EQ(t->localPort, kNetDefaultPort);
  service.NetGame_End();
  EXPECT_EQ(StoreP2PTransport_Current(), nullptr);
  // Without the store the next game's datagrams go over UDP.
  OnlineServices_Release();
  service.NetGame_Begin(true, true, 1, 4, 4, nullptr);
  ASSERT_NE(NetSession_Transport(), nullptr);
  EXPECT_EQ(StoreP2PTransport_Current(), nullptr);
  EXPECT_EQ(NetSession_TransportKind(), 0u);
}

TEST_F(StoreSessionTest, AClientJoinsTheStoreUserItsAddressTextNames) {
  SelectStore();
  StorePeer* host = StorePeer_Acquire(0x1069, false);
  StorePeer* other = StorePeer_Acquire(0x106A, false);
  service.NetGame_Begin(true, false, 1, 4, 4, "000.000.000.000.000.000.016.105");
  ASSERT_EQ(NetSession_Transport(), StoreP2PTransport_Current());
  // The challenge request goes to that user's peer (the store here is not
  // up, so the send fails and the join ends).
  service.NetGame_Receive();
  EXPECT_EQ(host->state, 2u);
  EXPECT_EQ(other->state, 0u);
  EXPECT_FALSE(NetGame_JoinPending());
  service.NetGame_End();
  StorePeer_Release(0x106A, false);
  StorePeer_Release(0x1069, false);
}

}  // namespace

// What the front end reads of the link: the connection mode a join or a
// menu asked for, the status and error it writes (a status outside 0..5
// refused), the drop of a full link, and the link-start state, which a
// store lobby join begun from outside sets back until the link is started.
TEST(NetLinkAnswersTest, TheFrontEndsLinkAnswers) {
  NetLinkAnswers service;
  NetGameService net;
  const int32_t kept = OnlineServices_PendingLinkType();
  EXPECT_EQ(service.NetLink_Mode(), 5);
  for (int32_t pending : {0, 2, 4}) {
    OnlineServices_PendingLinkType() = pending;
    EXPECT_EQ(service.NetLink_Mode(), pending);
  }
  OnlineServices_PendingLinkType() = 9;
  EXPECT_EQ(service.NetLink_Mode(), 5) << "no mode outside 0..4";
  OnlineServices_PendingLinkType() = kept;

  service.NetLink_SetStatus(4);
  EXPECT_EQ(net.NetLink_Status(), 4);
  for (int32_t bad : {-1, 6, 100}) {
    service.NetLink_SetStatus(bad);
    EXPECT_EQ(net.NetLink_Status(), 4) << bad;
  }
  service.NetLink_SetError(512);
  EXPECT_EQ(net.NetLink_ErrorBits(), 512u);
  NetLink_State().dropReported = 1;
  EXPECT_TRUE(service.NetLink_FullLinkDropped());

  // A game may start before any link; a store join from outside holds it
  // until a connect has been asked (whatever its result).
  NetLink_Reset();
  EXPECT_EQ(service.NetLink_StartState(), 5);
  Galaxy_State().initialised = true;
  Galaxy_JoinRequest().pending = true;
  Galaxy_JoinRequest().lobbyId = 77;
  EXPECT_TRUE(service.Lobby_OutsideJoinPending());
  StoreLobbyBackend backend;
  backend.Update();
  EXPECT_EQ(service.NetLink_StartState(), 0);
  EXPECT_FALSE(net.NetLink_Connect(7));
  EXPECT_EQ(service.NetLink_StartState(), 5);
  Galaxy_JoinRequest() = StoreJoinRequest();
  Galaxy_State() = GalaxyState();
  LobbySystem_Get().invitePending = false;
  NetLink_Reset();
}
