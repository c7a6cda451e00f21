#include "network/game/net_game_service.h"

#include "app/console.h"
#include "foundation/time/clock.h"
#include "network/base/net_channel.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/game/net_game_connections.h"
#include "network/game/net_loopback.h"
#include "network/replication/net_replication.h"
#include "network/replication/world_state.h"

bool NetGameService::NetGame_Exists() { return NetGame_Get() != nullptr; }

void NetGameService::NetGame_Begin(bool networked, bool host, uint32_t localPlayers, uint32_t capacity,
                                   uint32_t /*maxRemote*/, const char* hostAddress) {
  NetGameSetup setup;
  // The loopback's mirror makes a game played alone the host of two.
  const bool loopback = NetLoopback_Enabled() && host;
  if (loopback) {
    networked = true;
    if (capacity < 2) capacity = 2;
  }
  setup.networked = networked;
  setup.host = host;
  setup.localPlayers = localPlayers;
  setup.capacity = capacity;
  // The handler comes with the game flow's system messages, which install
  // it on the game begun here.
  if (!NetGame_BeginWith(setup, nullptr)) {
    Console_PrintfNarrow("Network: the network game could not be begun");
  } else if (networked) {
    // The mirror stands in for the connections: its machine is this one.
    if (loopback) NetLoopback_Attach();
    else NetGameConnections_Begin(host, capacity, hostAddress);
    NetReplication_Start();
  }
  timerArmed_ = false;
  sendNow_ = false;
  timerElapsed_ = 0.0f;
}

void NetGameService::NetGame_End() {
  if (NetGame_IsNetworked()) {
    ::NetGame_FlushChannels();
    NetGame_CloseConnections();
  }
  if (NetReplication_Started()) NetReplication_Stop();
  NetLoopback_Detach();
  ::NetGame_End();
  timerArmed_ = false;
  sendNow_ = false;
}

int32_t NetGameService::NetGame_Status() { return NetGame_Get() ? int32_t(NetGame_DisconnectReason()) : 0; }

// A client counts as connected while its join is under way.
bool NetGameService::ConnectedToHost() {
  if (!NetGame_IsNetworked() || NetGame_IsHost()) return true;
  return NetGame_Established() || NetGame_JoinPending();
}

bool NetGameService::ConnectionAccepted() {
  return NetGame_IsNetworked() && !NetGame_IsHost() && NetGame_Established() && NetGame_JoinStep() == 4;
}

void NetGameService::NetGame_Receive(bool playedAlone) {
  if (!NetGame_Get()) return;
  AdvanceSendTimer();
  if (playedAlone) return;
  NetGame_UpdateConnections();
  NetGameConnections_TakePlayerId();
  if (NetGame_IsAuthority()) NetGame_UpdateStateTransfers();
  NetGame_DrainReceived();
  // The entities post their state after this step.
  if (NetGame_IsAuthority()) NetReplication_BeginFrame();
}

void NetGameService::NetGame_Send(bool playedAlone) {
  if (playedAlone) {
    EndSendTick();
    return;
  }
  if (sendNow_ && NetGame_IsAuthority()) {
    NetReplication_EndFrame();
    WorldState_SendSnapshot();
  }
  EndSendTick();
  ::NetGame_FlushChannels();
  NetGameConnections_Pump();
}

void NetGameService::NetGame_FlushChannels() { ::NetGame_FlushChannels(); }
void NetGameService::NetGame_UpdateConnections() { ::NetGame_UpdateConnections(); }

bool NetGameService::SendTimerFired() { return sendNow_; }

// The send tick: once 0.09 s of frames have passed the next send step
// sends (SendTimerFired answers it for the rest of the frame).
void NetGameService::AdvanceSendTimer() {
  if (!NetGame_Get() || !timerArmed_) return;
  timerElapsed_ += FrameClock_Get().frameDelta;
  if (timerElapsed_ >= kNetSendTickSeconds) sendNow_ = true;
}

void NetGameService::EndSendTick() {
  if (!sendNow_) return;
  timerElapsed_ = 0.0f;
  sendNow_ = false;
}

void NetGameService::ArmSendTimer() { NetGame_WaitForStart(); }

// The first send step of a level runs at once.
void NetGameService::NetGame_WaitForStart() {
  timerArmed_ = true;
  timerElapsed_ = 0.1f;
  sendNow_ = true;
}

void NetGameService::DisarmSendTimer() {
  timerArmed_ = false;
  sendNow_ = false;
  timerElapsed_ = 0.0f;
}

void NetGameService::SendJoinRequest() {
  NetMessage* m = NetMessage_Alloc(32904, 0, 0, nullptr);
  if (!m) return;
  m->flags |= kNetMessageReliable;
  m->destination = kNetDestServer;
  NetMessage_Route(m, true, true);
}

void NetGameService::NetGame_ResetLevelValues() {
  NetGame* game = NetGame_Get();
  if (!game) return;
  game->redirectPlayer = kNetNoPlayer;
}

void NetGameService::NetGame_KickPlayer(uint32_t playerId, int32_t reason) {
  const int32_t machine = NetGame_MachineOfPlayer(playerId);
  if (::NetGame_KickPlayer(playerId, uint32_t(reason))) NetGameConnections_Kick(machine);
}

uint32_t NetGameService::NetGame_PlayerLatencyMs(uint32_t playerId) {
  const int32_t machine = NetGame_MachineOfPlayer(playerId);
  NetGame* game = NetGame_Get();
  if (!game || machine < 0 || machine >= int32_t(kNetMaxMachines)) return 0;
  return game->machines[machine].roundTripMs;
}

bool NetGameService::IsHostMachine(uint32_t machine) {
  NetGame* game = NetGame_Get();
  // On the authority machine 0 is this machine; on a client the server.
  if (!game || game->host) return machine == kNetMachineLocal || machine == 0;
  return machine == 0;
}

uint32_t NetGameService::OwnerMachineOf(uint32_t entityId) { return NetGame_OwnerMachineOf(entityId); }

void NetGameService::WorldState_StartReplication() {
  if (NetGame_IsNetworked() && !NetReplication_Started()) NetReplication_Start();
}
