// The network service over the network base: the game flow's view of the
// network game.
//
//   NetGameService net;
//   net.NetGame_Begin(false, true, 1, 1, 1, nullptr);   // a game played alone
//   net.NetGame_Receive();   // before the world update
//   net.NetGame_Send();      // after it: every channel flushed
#pragma once
#include <cstdint>

#include "animation/services/net_service.h"

// The send step's tick in seconds.
constexpr float kNetSendTickSeconds = 0.09f;

class NetGameService : public NetService {
 public:
  bool NetGame_Exists() override;
  void NetGame_Begin(bool networked, bool host, uint32_t localPlayers, uint32_t capacity, uint32_t maxRemote,
                     const char* hostAddress) override;
  void NetGame_End() override;
  int32_t NetGame_Status() override;
  bool ConnectedToHost() override;
  bool ConnectionAccepted() override;
  void NetGame_Receive() override;
  void NetGame_Send() override;
  void NetGame_FlushChannels() override;
  bool SendTimerFired() override;
  void ArmSendTimer() override;
  void DisarmSendTimer() override;
  void SendJoinRequest() override;
  void NetGame_ResetLevelValues() override;
  void NetGame_KickPlayer(uint32_t playerId, int32_t reason) override;
  uint32_t NetGame_PlayerLatencyMs(uint32_t playerId) override;
  bool IsHostMachine(uint32_t machine) override;
  uint32_t OwnerMachineOf(uint32_t entityId) override;
  // The store platform (network/store) and the upload session of the
  // online components (network/online).
  bool StoreInitialised() override;
  bool StoreUserExists() override;
  bool StoreUserSignedIn() override;
  bool StoreUserAuthorised() override;
  bool UserStatsArrived() override;
  bool SignInPending() override;
  void Galaxy_RetrySignIn() override;
  bool Matchmaking_Exists() override;
  int32_t Matchmaking_State() override;
  void Matchmaking_Start() override;
  void Matchmaking_SetRestart() override;
  void Matchmaking_Advance() override;
  void WorldState_StartReplication() override;
  // The network link (network/online).
  void NetLink_Update() override;
  bool NetLinkConnected() override;
  int32_t NetLink_Status() override;
  int32_t NetLink_Level() override;
  int32_t NetLink_Type() override;
  bool NetLink_BasicLinkFlags() override;
  void NetLink_Connect(int32_t type) override;
  void NetLink_DropWithError(int32_t code, bool keepBasicLink) override;
  void Network_Shutdown() override;
  bool NetPlatform_Active() override;
  // The store's peer-to-peer packets (network/store).
  void GalaxyP2P_ReceivePackets() override;

  // The lobby system (network/lobby).
  bool LobbyActive() override;
  bool LobbyExists() override;
  int32_t LobbyState() override;
  bool LobbyHasPlayerList() override;
  uint32_t LobbyPlayerCount() override;
  int32_t LobbyError() override;
  bool LobbySaysHost() override;
  const char* LobbyHostAddress() override;
  void Lobby_Leave(int32_t reason) override;
  void Lobby_Shutdown() override;
  bool LobbyPlayerName(uint32_t index, char16_t* out, uint32_t capacity) override;
  bool NetGame_HasLobby() override;
  bool LobbyPlayer_Team(uint32_t playerId, uint8_t* team) override;
  bool LobbyPlayer_Name(uint32_t playerId, char16_t* out, uint32_t capacity) override;
  bool LobbyPlayer_CustomData(uint32_t playerId, uint8_t* out44) override;
  void LobbyPlayer_SetCustomData(uint32_t playerId, const uint8_t* data44) override;
  bool LobbyPlayer_At(uint32_t index, uint32_t* playerId, bool* local) override;
  uint32_t LobbySearch_ResultCount() override;
  LobbySearchResult* LobbySearch_Result(uint32_t index) override;
  void LobbySearch_Start(const LobbySearchFilter* filters, uint32_t count) override;
  void LobbySearch_Cancel() override;
  void LobbySearch_JoinResult(uint32_t index) override;
  bool Lobby_IsConnectedToDedServer() override;
  void Lobby_CreateGame(uint32_t maxPlayers, uint32_t privateSlots, uint8_t teams, const uint8_t* settings52) override;
  void Lobby_RequestStart() override;
  bool Lobby_IsHost() override;
  void Lobby_Create(uint32_t maxPlayers, uint32_t privateSlots, uint32_t teams, const uint8_t* localData28) override;
  void Chat_SubscribeChannel(int32_t type, int32_t channel) override;
  void Chat_UnsubscribeChannel(int32_t type, int32_t channel) override;
  void Chat_SetActiveChannel(int32_t type, int32_t channel) override;

 private:
  bool timerArmed_ = false;
  bool sendNow_ = false;
  float timerElapsed_ = 0.0f;
};
