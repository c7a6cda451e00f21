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

// Adds just three fields of its own, the send tick's; the game, the connections, the link and the
// lobby hold their state elsewhere. A frame calls NetGame_Receive, updates the world, then calls
// NetGame_Send, and the tick raised in the first is consumed in the last. Several methods share
// their name with a free function they forward to, so their bodies need the leading "::": without
// it the call would find the method itself and recurse.
class NetGameService : public NetService {
 public:
  bool NetGame_Exists() override;
  // maxRemote is ignored. With the loopback enabled, a host's game is forced to be networked with
  // a capacity of at least 2, so (false, true, 1, 1, ...) begins as a networked host of two. The
  // send timer is left disarmed, so no tick fires until NetGame_WaitForStart.
  void NetGame_Begin(bool networked, bool host, uint32_t localPlayers, uint32_t capacity, uint32_t maxRemote,
                     const char* hostAddress) override;
  // The order matters: the channels are flushed while their connections still exist, then the
  // connections close, replication stops and the mirror lets go, and the game they all work on
  // ends last.
  void NetGame_End() override;
  // The disconnect reason as a signed number, and 0 when there is no game at all.
  int32_t NetGame_Status() override;
  // True as well without a networked game and on the host, so a caller need not test for those
  // first; false is left for a client that is neither established nor joining.
  bool ConnectedToHost() override;
  // Stricter than ConnectedToHost: a host or a game played alone gets false here, and a client
  // must be established and have reached join step 4.
  bool ConnectionAccepted() override;
  // The timer advances before the playedAlone return, so ticks also come in a game played alone.
  // The player id is looked for before the drain because the drain consumes the queued messages.
  // On the authority the replication frame opens last, ready for what the entities post during the
  // world update.
  void NetGame_Receive(bool playedAlone = false) override;
  // On a tick the authority closes the replication frame and queues the snapshot before the flush,
  // and the flush comes before the pump, so both can leave in this same step. The flush and the
  // pump run every networked frame, tick or not. Played alone, only the tick is ended.
  void NetGame_Send(bool playedAlone = false) override;
  void NetGame_FlushChannels() override;
  void NetGame_UpdateConnections() override;
  // Stays true from the moment the tick falls due until NetGame_Send ends it, so code in the world
  // update between the two sees the same answer.
  bool SendTimerFired() override;
  void ArmSendTimer() override;
  // Play begins (the game flow's arming of the send timer): the first send
  // step runs at once, and from then on the send tick runs.
  void NetGame_WaitForStart();
  // Also drops a tick already due, so the next send step queues no replication; the channels are
  // still flushed.
  void DisarmSendTimer() override;
  // Queues reliable message 32904 for the server; when no message can be allocated nothing is sent
  // and the caller is not told.
  void SendJoinRequest() override;
  void NetGame_ResetLevelValues() override;
  // The machine is looked up before the kick, so the answer does not depend on the player's record
  // outliving it. The delayed close of the connection starts only when the kick succeeded.
  void NetGame_KickPlayer(uint32_t playerId, int32_t reason) override;
  // The round trip, not one way. An unknown player or a missing game also gives 0, so 0 does not
  // prove a fast link.
  uint32_t NetGame_PlayerLatencyMs(uint32_t playerId) override;
  // kNetMachineLocal counts as the host only on the host or without a game; on a client just
  // machine 0 does.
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
  // The store statistics, achievements and leaderboard browser
  // (network/store, network/online).
  void GalaxyStats_Update() override;
  const char16_t* Achievement_GetName(uint32_t index) override;
  const char16_t* Achievement_GetDescription(uint32_t index) override;
  bool Galaxy_IsAchievementUnlocked(uint32_t index) override;
  bool Leaderboards_Exist() override;
  void Leaderboards_Open() override;
  void Leaderboards_Close() override;
  void Leaderboards_Update() override;
  void Leaderboards_RequestCurrent() override;
  void Leaderboards_SelectView(bool friendsOnly, uint32_t board) override;
  bool Leaderboards_CurrentView(LeaderboardViewInfo* out) override;
  bool LeaderboardPage_Loaded() override;
  bool LeaderboardPage_Filled() override;
  uint32_t LeaderboardPage_RowCount() override;
  bool LeaderboardPage_RowValue(uint32_t row, uint32_t index, float* out) override;
  bool StoreCareer_Exists(uint32_t user) override;
  int32_t StoreCareer_FirstValue(uint32_t user) override;
  bool StoreCareer_TierEntry(uint32_t user, uint32_t position, int32_t* value) override;
  bool Matchmaking_Exists() override;
  int32_t Matchmaking_State() override;
  void Matchmaking_Start() override;
  void Matchmaking_SetRestart() override;
  void Matchmaking_Advance() override;
  // Does nothing when replication already runs or the game is not networked, so it can be called
  // again freely.
  void WorldState_StartReplication() override;
  // The network link (network/online).
  void NetLink_Update() override;
  bool NetLinkConnected() override;
  int32_t NetLink_Status() override;
  int32_t NetLink_Level() override;
  int32_t NetLink_Type() override;
  bool NetLink_BasicLinkFlags() override;
  bool NetLink_Connect(int32_t type) override;
  bool InvitationPending() override;
  bool JoinedFromInvitation() override;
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
  bool NetGame_AwaitsPlayers() override;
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
  uint32_t Lobby_TeamCount() override;
  void LobbyPlayer_SetTeamById(uint32_t playerId, uint8_t team) override;
  bool Lobby_HostBroadcast(uint32_t kind, const void* body, uint32_t size) override;
  uint32_t LobbySearch_ResultCount() override;
  LobbySearchResult* LobbySearch_Result(uint32_t index) override;
  void LobbySearch_Start(const LobbySearchFilter* filters, uint32_t count) override;
  void LobbySearch_Cancel() override;
  void LobbySearch_JoinResult(uint32_t index) override;
  bool Lobby_IsConnectedToDedServer() override;
  void Lobby_CreateGame(uint32_t maxPlayers, uint32_t privateSlots, uint8_t teams, const uint8_t* settings52) override;
  void Lobby_RequestStart() override;
  bool Lobby_IsHost() override;
  // The lobby pages' entries (network/lobby/lobby_page_answers.cpp).
  bool Lobby_Read(LobbyView* out) override;
  void LobbySystem_Start() override;
  void LobbySystem_Stop() override;
  void Lobby_Create(uint32_t maxPlayers, uint32_t privateSlots, uint32_t teams, const uint8_t* localData28,
                    const uint8_t* gameData52) override;
  uint32_t Lobby_CountExtraSlots() override;
  void Lobby_SetDescription(const char16_t* text) override;
  void StoreLobby_SetDescription(const char16_t* text) override;
  void Lobby_SetTeamName(uint32_t team, const char16_t* name) override;
  bool Lobby_TeamName(uint32_t team, char16_t* out, uint32_t capacity) override;
  void Lobby_JoinInProgressChanged(bool allowed) override;
  uint8_t Lobby_FlagsByte() override;
  void Lobby_ClearFlagsBit7() override;
  int32_t Lobby_JoinInProgressByte() override;
  uint32_t LobbyMember_ConnectionCheck(uint32_t memberId) override;
  bool Lobby_CanStartGame() override;
  void Lobby_StartGame() override;
  void Lobby_EndGame() override;
  bool LobbyGameStarted() override;
  bool Lobby_ReadGameData(uint8_t* out52) override;
  void Lobby_StoreGameData(const uint8_t* in52) override;
  void Lobby_SendData(uint32_t type, const void* data, uint32_t size) override;
  bool Lobby_SetTeamCount(uint32_t teams) override;
  void Lobby_RemovePlayer(uint32_t index) override;
  void LobbyMember_SetMuted(uint32_t index, bool muted) override;
  uint32_t NetLink_ErrorBits() override;
  bool LobbyReadStateBlock(uint8_t* out28) override;
  int32_t LobbyGamePhase() override;
  void LobbyStoreStateBlock(const uint8_t* block28) override;
  // The pages' record carried into the lobby system (before its update).
  void LobbyPages_Sync();
  // Quick match (network/online/automatch.h).
  void Matchmaking_Initialise() override;
  void Matchmaking_Shutdown() override;
  int32_t Automatch_State() override;
  void Matchmaking_BeginAutomatch() override;
  void Matchmaking_CancelAutomatch() override;
  void Automatch_SetAccept() override;
  void Chat_SubscribeChannel(int32_t type, int32_t channel) override;
  void Chat_UnsubscribeChannel(int32_t type, int32_t channel) override;
  void Chat_SetActiveChannel(int32_t type, int32_t channel) override;

 private:
  // The send tick's two halves: the timer's advance in the receive step and
  // the tick's end in the send step.
  void AdvanceSendTimer();
  // Restarts the count from zero instead of carrying the excess over. With frames of 0.04 s the
  // sum goes 0.04, 0.08, 0.12 and fires on the third frame, so ticks come 0.12 s apart, not 0.09.
  // When no tick is due it returns early and the partial sum is kept.
  void EndSendTick();
  // While false the elapsed time does not grow, so no tick can fall due.
  bool timerArmed_ = false;
  // Raised by the timer or directly by NetGame_WaitForStart, and lowered by the send step, by
  // disarming and when a game begins or ends.
  bool sendNow_ = false;
  // Seconds of frame time since the last tick ended. NetGame_WaitForStart sets it to 0.1, already
  // past the 0.09 threshold.
  float timerElapsed_ = 0.0f;
};

#include "animation/services/net_link_service.h"

// The front end's link answers (network/game/net_link_answers.cpp).
class NetLinkAnswers final : public NetLinkService {
 public:
  int32_t NetLink_Mode() override;
  void NetLink_SetStatus(int32_t status) override;
  void NetLink_SetError(int32_t error) override;
  bool NetLink_FullLinkDropped() override;
  int32_t NetLink_StartState() override;
  bool Lobby_OutsideJoinPending() override;
  void Lobby_SetShowFriendsOnly(bool on) override;
};
