// What animation and game flow need of the network link, the lobby and
// matchmaking beyond the network base. The null default is one machine
// without a lobby.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

#include "animation/services/lobby_search.h"
#include "animation/services/lobby_view.h"

// A leaderboard view as the leaderboards page reads it.
struct LeaderboardViewInfo {
  bool loaded = false;
  uint32_t total = 0;
  uint32_t fetched = 0;
  uint32_t first = 0;
  bool error = false;
};

class NetService {
 public:
  virtual ~NetService() = default;
  // Whether a lobby game session exists (null: no lobby game).
  virtual bool Lobby_HasGameSession() { return false; }
  // ---- the lobby (null: none)
  virtual bool LobbyActive() { return false; }  // the lobby system runs
  virtual bool LobbyExists() { return false; }  // a lobby object exists
  virtual int32_t LobbyState() { return 0; }
  virtual bool LobbyHasPlayerList() { return false; }
  virtual uint32_t LobbyPlayerCount() { return 0; }
  virtual bool LobbyGameStarted() { return false; }
  virtual bool LobbyEnded() { return false; }
  virtual uint32_t LobbyEndType() { return 0; }
  virtual int32_t LobbyError() { return 0; }
  virtual void LobbyMarkErrorShown() {}
  virtual bool LobbySaysHost() { return true; }
  // The lobby host's address text; null without one.
  virtual const char* LobbyHostAddress() { return nullptr; }
  virtual bool LobbyJoinNeeded() { return false; }
  virtual bool Lobby_IsChoiceTakenByOther(uint32_t /*choice*/) { return false; }
  virtual void Lobby_Leave(int32_t /*reason*/) {}
  virtual void Lobby_Shutdown() {}
  virtual void LobbySetReturningFromGame() {}
  // The lobby's 28-byte in-game state block (outside single-player).
  virtual bool LobbyReadStateBlock(uint8_t* /*out28*/) { return false; }
  // The lobby's game phase byte (0 pre-game, 4 to 6 starting and in game,
  // 7 ending); -1 without a lobby.
  virtual int32_t LobbyGamePhase() { return -1; }
  virtual void LobbyStoreStateBlock(const uint8_t* /*block28*/) {}
  // ---- the network game: one per game, begun by the game flow. The null
  // default keeps one on this machine only.
  virtual bool NetGame_Exists() { return netGameExists_; }
  virtual void NetGame_Begin(bool /*networked*/, bool /*host*/, uint32_t /*localPlayers*/, uint32_t /*capacity*/,
                             uint32_t /*maxRemote*/, const char* /*hostAddress*/) {
    netGameExists_ = true;
  }
  virtual void NetGame_End() { netGameExists_ = false; }
  virtual int32_t NetGame_Status() { return 0; }
  virtual bool ConnectedToHost() { return true; }
  virtual bool ConnectionAccepted() { return false; }
  // A host that holds its level's start for players still to join its
  // network game (a LAN game told how many to wait for; a lobby game has
  // the lobby's list instead).
  virtual bool NetGame_AwaitsPlayers() { return false; }
  virtual void NetLink_Update() {}
  // The receive step before the world update and the send step after it.
  // A game played alone (playedAlone) has no traffic to receive or send,
  // but its send tick runs all the same (what goes at the send rate, the
  // player's own state among it, goes then): its receive step only advances
  // the send timer, its send step only ends a tick.
  virtual void NetGame_Receive(bool /*playedAlone*/ = false) {}
  virtual bool SendTimerFired() { return false; }
  virtual void NetGame_Send(bool /*playedAlone*/ = false) {}
  virtual void NetGame_FlushChannels() {}
  // The network game's connections step outside play (a lobby match's
  // launch in the front end: the host accepts, the members join).
  virtual void NetGame_UpdateConnections() {}
  virtual void DisarmSendTimer() {}
  virtual void ArmSendTimer() {}
  // The join request (message 32904, reliable, no payload) and the host's
  // answer (32905).
  virtual void SendJoinRequest() {}
  virtual bool JoinAcknowledged() { return false; }
  // A store-platform invitation waiting for an answer.
  virtual bool InvitationPending() { return false; }
  // The invitation's notice flag, and the reset of its link type to 5 when
  // the box is closed while the link is neither connecting nor connected.
  virtual bool InvitationNoticeSet() { return false; }
  virtual void InvitationDeclined() {}
  // A lobby player whose state is above `state`.
  virtual bool LobbyAnyPlayerStateAbove(int32_t /*state*/) { return false; }
  // ---- the level's own steps of the in-game states
  // Lobby data message 13: a restart, restoring the checkpoint or not.
  virtual void Lobby_SendRestart(bool /*fromCheckpoint*/) {}
  // The network game's per-level values.
  virtual void NetGame_ResetLevelValues() {}
  // The name of lobby player `index` (false when there is none).
  virtual bool LobbyPlayerName(uint32_t /*index*/, char16_t* /*out*/, uint32_t /*capacity*/) { return false; }
  // The lobby's end-request byte: the host asks to leave the results.
  virtual bool LobbyEndRequested() { return false; }

 private:
  bool netGameExists_ = false;
 public:
  // The leaderboard page of the store platform: loaded, filled, its row
  // count, and stored value `index` of a row record (false out of range).
  virtual bool LeaderboardPage_Loaded() { return false; }
  virtual bool LeaderboardPage_Filled() { return false; }
  virtual uint32_t LeaderboardPage_RowCount() { return 0; }
  virtual bool LeaderboardPage_RowValue(uint32_t /*row*/, uint32_t /*index*/, float* /*out*/) { return false; }
  // Who may send what: the host machine, and the machine that owns a
  // character (kNetMachineLocal for ours).
  virtual bool IsHostMachine(uint32_t /*machine*/) { return true; }
  virtual uint32_t OwnerMachineOf(uint32_t /*entityId*/) { return 0xFFFFFFFFu; }
  // The store platform's career record of a user: whether it exists, its
  // first entry's value, and the entry at a position of its tier list
  // (false outside the list).
  virtual bool StoreCareer_Exists(uint32_t /*user*/) { return false; }
  virtual int32_t StoreCareer_FirstValue(uint32_t /*user*/) { return 0; }
  virtual bool StoreCareer_TierEntry(uint32_t /*user*/, uint32_t /*position*/, int32_t* /*value*/) { return false; }
  // ---- matchmaking: exists, its state (0 idle, 1 started, 2 open), start,
  // the restart byte and the advance that ends it.
  virtual bool Matchmaking_Exists() { return false; }
  virtual int32_t Matchmaking_State() { return 0; }
  virtual void Matchmaking_Start() {}
  virtual void Matchmaking_SetRestart() {}
  virtual void Matchmaking_Advance() {}
  // Removes a player from the game with a reason code.
  virtual void NetGame_KickPlayer(uint32_t /*playerId*/, int32_t /*reason*/) {}
  virtual void WorldState_StartReplication() {}
  // The lobby at a level's teardown.
  virtual bool NetLinkConnected() { return false; }
  virtual void Lobby_EndGame() {}
  virtual void Lobby_SetLevelDone() {}
  virtual void Lobby_SetContinue(bool /*value*/) {}
  // The network game has a lobby (the game clock follows the host's then).
  virtual bool NetGame_HasLobby() { return false; }
  // ---- start-up loading: the store user's statistics and achievements
  // (null: not signed in, nothing to wait for)
  virtual bool StoreInitialised() { return false; }
  virtual bool UserStatsArrived() { return false; }
  virtual bool StoreUserExists() { return false; }
  virtual bool StoreUserAuthorised() { return false; }
  virtual bool StoreUserSignedIn() { return false; }
  // The store platform's per-frame pump: a sign-in under way and its
  // retry, peer packets, statistics, the recently-online mark.
  virtual bool SignInPending() { return false; }
  virtual void Galaxy_RetrySignIn() {}
  virtual void GalaxyP2P_ReceivePackets() {}
  virtual void GalaxyStats_Update() {}
  virtual bool RecentlyOnlineAge(float* /*seconds*/) { return false; }
  virtual void ClearRecentlyOnline() {}
  // The latency in milliseconds of the machine that hosts a player-info
  // record's player (null: 0, no network game or no such machine).
  virtual uint32_t NetGame_PlayerLatencyMs(uint32_t /*playerInfoId*/) { return 0; }
  // ---- the session's player list as the bullet camera asks it: an entry
  // (0 .. LobbyPlayerCount - 1) whose player does not allow long shots of
  // the bullet camera (null: no entry restricts them).
  virtual bool PlayerListEntry_RestrictsLongShots(uint32_t /*index*/) { return false; }
  // ---- players: a lobby player by network player id (false when the
  // lobby has no such player): its team byte, its name (terminated, at most
  // capacity - 1 units) and its 44-byte custom data, read and written.
  virtual bool LobbyPlayer_Team(uint32_t /*playerId*/, uint8_t* /*team*/) { return false; }
  virtual bool LobbyPlayer_Name(uint32_t /*playerId*/, char16_t* /*out*/, uint32_t /*capacity*/) { return false; }
  virtual bool LobbyPlayer_CustomData(uint32_t /*playerId*/, uint8_t* /*out44*/) { return false; }
  virtual void LobbyPlayer_SetCustomData(uint32_t /*playerId*/, const uint8_t* /*data44*/) {}
  // The lobby member at a position of the member list (0 ..
  // LobbyPlayerCount - 1): its network player id and whether it is this
  // machine's player (false past the last member or without a lobby).
  virtual bool LobbyPlayer_At(uint32_t /*index*/, uint32_t* /*playerId*/, bool* /*local*/) { return false; }
  // ---- teams: the lobby's team count (0 without a lobby); a player's team
  // set by network player id (only the lobby's host changes teams); a lobby
  // game-message kind sent by the host's connection to every other member
  // (false when this machine is not the lobby's host or nothing was sent).
  virtual uint32_t Lobby_TeamCount() { return 0; }
  virtual void LobbyPlayer_SetTeamById(uint32_t /*playerId*/, uint8_t /*team*/) {}
  virtual bool Lobby_HostBroadcast(uint32_t /*kind*/, const void* /*body*/, uint32_t /*size*/) { return false; }
  // ---- the lobby search of the server browser (null: a search that
  // finishes at once without results; no lobby system, no bandwidth
  // measured, the platform not signed in)
  virtual LobbySearchSlots* LobbySearch_Slots() { return &lobbySearch_; }
  virtual uint32_t LobbySearch_ResultCount() { return 0; }
  virtual LobbySearchResult* LobbySearch_Result(uint32_t /*index*/) { return nullptr; }
  virtual void LobbySearch_Start(const LobbySearchFilter* /*filters*/, uint32_t /*count*/) { lobbySearch_.state = 4; }
  virtual void LobbySearch_Cancel() {}
  // The search-changed callback after a cancel.
  virtual void LobbySearch_Changed() {}
  virtual void LobbySearch_JoinResult(uint32_t /*index*/) {}
  // Sorts the display order's first result-count entries with the slot's
  // comparator (when new results arrive).
  virtual void LobbySearch_SortResults() {}
  // The list action of a result (an empty operation).
  virtual void LobbySearch_ListAction(const LobbySearchResult* /*result*/, uint32_t /*index*/, int32_t /*arg*/) {}
  // The measured connection bandwidth (0: not measured).
  virtual uint32_t MeasuredBandwidth() { return 0; }
  // The least bandwidth for hosting a lobby (the matchmaking tuning's).
  virtual uint32_t MinimumHostBandwidth() { return 0; }
  // The store platform's sign-in state (above 4: signed in).
  virtual int32_t PlatformSignInState() { return 0; }
  virtual bool JoinedFromInvitation() { return false; }
  // Raises the current lobby's name-set flag.
  virtual void Lobby_MarkNameSet() {}

  // The loading screen's lobby answers: the local member (the first with
  // flag bit 0) and its role and team bytes (false without one), and
  // whether this machine is connected to a dedicated server.
  virtual bool Lobby_LocalMemberRoleTeam(uint8_t* /*role*/, uint8_t* /*team*/) { return false; }
  virtual bool Lobby_IsConnectedToDedServer() { return false; }
  // The lobby's flag that this machine's player has confirmed a loadout.
  virtual void Lobby_SetLoadoutConfirmed() {}

  // ---- the store platform's leaderboards: twelve views in two sets
  // (global and friends only), made by Leaderboards_Open and released by
  // Leaderboards_Close, and the current view that the page shows (null: no
  // views, nothing loaded).
  virtual bool Leaderboards_Exist() { return false; }
  virtual void Leaderboards_Open() {}
  virtual void Leaderboards_Close() {}
  virtual void Leaderboards_Update() {}
  virtual void Leaderboards_RequestCurrent() {}
  // Makes view `board` of the set the current one and clears its error.
  virtual void Leaderboards_SelectView(bool /*friendsOnly*/, uint32_t /*board*/) {}
  // The current view: loaded, entries in all, fetched, the first fetched
  // and its error flag (false: no current view).
  virtual bool Leaderboards_CurrentView(LeaderboardViewInfo* /*out*/) { return false; }
  // ---- the store platform's achievements by index (0..70): name and
  // description texts (null: none) and the unlocked state.
  virtual const char16_t* Achievement_GetName(uint32_t /*index*/) { return nullptr; }
  virtual const char16_t* Achievement_GetDescription(uint32_t /*index*/) { return nullptr; }
  virtual bool Galaxy_IsAchievementUnlocked(uint32_t /*index*/) { return false; }
  // ---- the automatch of quick match: its state (0 idle, 1..9 and 11
  // searching or deciding, 6 asks whether to join, 10 finished), begun and
  // cancelled, and its accept flag (null: idle at once).
  virtual int32_t Automatch_State() { return 0; }
  virtual void Matchmaking_BeginAutomatch() {}
  virtual void Matchmaking_CancelAutomatch() {}
  virtual void Automatch_SetAccept() {}
  // The lobby's flags byte (bit 7: the lobby is busy with a change) and
  // whether this machine hosts the lobby (null: no lobby).
  virtual uint8_t Lobby_FlagsByte() { return 0; }
  // Clears bit 7 of the lobby's flags byte (its data marked changed).
  virtual void Lobby_ClearFlagsBit7() {}
  // The lobby's join-in-progress byte (-1 without a lobby).
  virtual int32_t Lobby_JoinInProgressByte() { return -1; }
  // A member's connection check (by member id; 3: its connection is the
  // most restricted kind, which the host is warned about; 0 unknown).
  virtual uint32_t LobbyMember_ConnectionCheck(uint32_t /*memberId*/) { return 0; }
  virtual bool Lobby_IsHost() { return false; }
  // Creates a lobby this machine hosts (maximum players 0: 16; the 52-byte
  // settings block: five attributes and a 32-byte blob); nothing while a
  // lobby exists.
  virtual void Lobby_CreateGame(uint32_t /*maxPlayers*/, uint32_t /*privateSlots*/, uint8_t /*teams*/,
                                const uint8_t* /*settings52*/) {}
  // The host starts the match as soon as the lobby allows it.
  virtual void Lobby_RequestStart() {}
 protected:
  LobbySearchSlots lobbySearch_;

 public:
  // ---- the lobby pages' link, lobby, chat, voice and matchmaking (null:
  // no link, no lobby system, no lobby, no voice)
  virtual int32_t NetLink_Status() { return 0; }
  virtual int32_t NetLink_Level() { return 0; }
  // Both basic-link flags: the basic link was established and the link
  // returns to it.
  virtual bool NetLink_BasicLinkFlags() { return false; }
  virtual bool NetLink_Busy() { return false; }
  // Starts the link of a type (0 internet, 2 local, 4 basic); false when
  // refused or failed at once.
  virtual bool NetLink_Connect(int32_t /*type*/) { return false; }
  virtual void NetLink_DropWithError(int32_t /*code*/, bool /*keepBasicLink*/) {}
  virtual void Network_Shutdown() {}
  // A network platform service is active, and its kind (a name hash).
  virtual bool NetPlatform_Active() { return false; }
  virtual uint32_t NetPlatform_Kind() { return 0; }
  // The local user's name (terminated, at most capacity - 1 bytes).
  virtual bool NetPlatform_UserName(char* /*out*/, uint32_t /*capacity*/) { return false; }
  virtual void StoreLobby_SetDescription(const char16_t* /*text*/) {}
  virtual void LobbySystem_Start() {}
  virtual void LobbySystem_Stop() {}
  virtual LobbySystemRecord* LobbySystem_Record() { return &lobbySystem_; }
  // A copy of the current lobby (false without one).
  virtual bool Lobby_Read(LobbyView* /*out*/) { return false; }
  // The lobby is made with the host's game data (52 bytes, or none), so
  // that the store lists it by its keys from the first moment.
  virtual void Lobby_Create(uint32_t /*maxPlayers*/, uint32_t /*privateSlots*/, uint32_t /*teams*/,
                            const uint8_t* /*localData28*/, const uint8_t* /*gameData52*/) {}
  virtual uint32_t Lobby_CountExtraSlots() { return 0; }
  virtual void Lobby_SetDescription(const char16_t* /*text*/) {}
  virtual void Lobby_SetTeamName(uint32_t /*team*/, const char16_t* /*name*/) {}
  // A team list's name (terminated; false without a lobby or such a team).
  virtual bool Lobby_TeamName(uint32_t /*team*/, char16_t* /*out*/, uint32_t /*capacity*/) { return false; }
  virtual void Lobby_JoinInProgressChanged(bool /*allowed*/) {}
  virtual bool Lobby_CanStartGame() { return false; }
  virtual void Lobby_StartGame() {}
  // Another lobby player has status 11 (restart options).
  virtual bool Lobby_HasOtherPlayerWithStatus11() { return false; }
  // The matchmaking tuning the network layer's quick-match selection reads.
  virtual MatchmakingTuning* Matchmaking_Tuning() { return &tuning_; }
  // The lobby's 52-byte game data: read (false without a lobby) and stored
  // (both change bytes marked); lobby data messages sent to the members;
  // the team count set (false when refused).
  virtual bool Lobby_ReadGameData(uint8_t* /*out52*/) { return false; }
  virtual void Lobby_StoreGameData(const uint8_t* /*in52*/) {}
  virtual void Lobby_SendData(uint32_t /*type*/, const void* /*data*/, uint32_t /*size*/) {}
  virtual bool Lobby_SetTeamCount(uint32_t /*teams*/) { return false; }
  // The link's type (0 internet, 2 local, 4 leaderboards, 5 none).
  virtual int32_t NetLink_Type() { return 5; }
  // The link's error bits (0: none).
  virtual uint32_t NetLink_ErrorBits() { return 0; }
  // A member's muted flag (by member index), its removal by the host, its
  // profile-available query, and whether two platform users are the same.
  virtual void LobbyMember_SetMuted(uint32_t /*index*/, bool /*muted*/) {}
  virtual void Lobby_RemovePlayer(uint32_t /*index*/) {}
  virtual bool LobbyMember_ProfileAvailable(uint64_t /*user*/) { return false; }
  virtual bool Platform_SameUser(uint64_t a, uint64_t b) { return a == b; }
  // A member's platform action (its activate operation).
  virtual void LobbyMember_Activate(uint64_t /*user*/) {}
  // Chat channels of a type (0 text, 1 voice).
  virtual void Chat_SubscribeChannel(int32_t /*type*/, int32_t /*channel*/) {}
  virtual void Chat_UnsubscribeChannel(int32_t /*type*/, int32_t /*channel*/) {}
  virtual void Chat_SetActiveChannel(int32_t /*type*/, int32_t /*channel*/) {}
  virtual void Matchmaking_Initialise() {}
  virtual void Matchmaking_Shutdown() {}
  // Voice: enabled, suspended, the member index a talker slot names (-1
  // none), whether a platform user talks, a local microphone.
  virtual bool Voice_Enabled() { return false; }
  virtual bool Voice_Suspended() { return false; }
  virtual int32_t Voice_Talker(uint32_t /*slot*/) { return -1; }
  virtual bool Voice_IsTalking(uint64_t /*user*/) { return false; }
  virtual bool Voice_LocalMic() { return false; }
 protected:
  LobbySystemRecord lobbySystem_;
  MatchmakingTuning tuning_;
};

NetService* NetService_Get();
void NetService_Install(NetService* service);
