// The online-service components: the network layer reaches its online
// backend only through these nine interfaces, one per service. Each keeps a
// Registry of implementations keyed by backend id (the store backend's
// factories register under kStoreBackendId from static initialisers); the
// network link selects a backend when it connects and creates the
// components in two stages, and releases them when it has gone down and at
// engine shutdown.
//
//   if (OnlineServices_Select(linkType)) ...   // stage 1, then again for stage 2
//   if (FriendsService* f = FriendsService_Get()) f->IsFriend(player);
//   OnlineServices_Release();
//
// Other code reads only the current-instance getters (*_Get). Main thread.
#pragma once
#include <cstdint>

#include "foundation/containers/registry.h"

constexpr uint32_t kStoreBackendId = 0xA842A57Fu;
constexpr int32_t kOnlinePendingLinkNone = 5;

// The link's state as the selection and the store's join paths read it
// (the network link keeps it up to date): status 0 disconnected, 1
// connecting, 2 connected, 4 disconnecting, 5 busy; the link type; the
// level (0 basic, 1 full multiplayer).
struct OnlineLinkState {
  int32_t status = 0;
  int32_t type = 0;
  int32_t level = 0;
};
OnlineLinkState& OnlineLink_State();
// The link-type request that the front end and the store's join paths
// leave for the next selection (0..4 a request, 5 none).
int32_t& OnlineServices_PendingLinkType();

struct StoreUserId {
  uint64_t id = 0;
  uint64_t spare = 0;  // always 0 for the store backend
};

// The base of every component: the backend that made it, and a copy of it
// through its interface's registry.
class OnlineService : public RegistryObject {
 public:
  virtual uint32_t BackendId() const = 0;
  uint32_t TypeKey() const override { return BackendId(); }
  bool Read(ChunkReader*) override { return false; }
};

class NetPlatformService : public OnlineService {
 public:
  ~NetPlatformService() override;
  RegistryObject* Clone() const override;
  virtual void ConnectStep() {}
  virtual void DisconnectStep() {}
  virtual void CheckOnline() {}
  virtual int32_t StartUp(int32_t /*previousStatus*/) { return 0; }
  virtual void ShutDown() {}
  virtual void LinkLost(int32_t /*statusMinusOne*/) {}
  virtual bool ConnectingQuery() { return false; }
  virtual bool QueryA() { return true; }
  virtual bool QueryB() { return true; }
  // The lobby browser shows a search result under its own name.
  virtual bool ShowsResultNames() { return true; }
};

struct NetAddress;
class NetConnectionGame;
class NetTransport;
class LobbyHostConnection;
class LobbyClientConnection;

class NetTransportService : public OnlineService {
 public:
  ~NetTransportService() override;
  RegistryObject* Clone() const override;
  // This machine's address (a shared record, overwritten by each call).
  virtual const NetAddress& LocalAddress();
  virtual bool NullUserId(StoreUserId* /*out*/) { return false; }
  virtual bool LocalUserId(StoreUserId* out);
  virtual bool UserIdEquals(const StoreUserId& a, const StoreUserId& b) { return a.id == b.id && a.spare == b.spare; }
  virtual uint16_t DefaultPort() { return 3658; }
  virtual uint32_t DatagramOverhead() { return 28; }
  // The text of an address for the current transport kind (a shared
  // buffer that the next call overwrites; null for an unknown kind), and
  // back (an all-zero address when the text does not parse).
  virtual const char* AddressToText(const NetAddress& address, uint16_t port);
  virtual void TextToAddress(const char* text, NetAddress* outAddress, uint16_t* outPort);
  // A datagram transport of the current kind for `game` (null for an
  // unknown kind).
  virtual NetTransport* CreateTransport(NetConnectionGame* /*game*/) { return nullptr; }
  // The lobby's connections (null when none is made; `refuse` makes none).
  virtual LobbyHostConnection* CreateHostConnection() { return nullptr; }
  virtual LobbyClientConnection* CreateClientConnection(bool /*refuse*/) { return nullptr; }
};

class FriendsService : public OnlineService {
 public:
  ~FriendsService() override;
  RegistryObject* Clone() const override;
  virtual void LinkUp(int32_t /*level*/) {}
  virtual void LinkDown() {}
  virtual void Spare() {}
  // Opens nothing: the store client has its own list.
  virtual bool OpenFriendsList() { return true; }
  virtual bool IsFriend(uint32_t /*player*/) { return false; }
  virtual bool IsBlocked(uint32_t /*player*/) { return false; }
  virtual bool IsMuted(uint32_t /*player*/) { return false; }
};

class LeaderboardService : public OnlineService {
 public:
  ~LeaderboardService() override;
  RegistryObject* Clone() const override;
  virtual void Init() {}
  virtual void ShutDown() {}
  virtual void Update() {}
  virtual void Spare() {}
};

class UserStatsService : public OnlineService {
 public:
  ~UserStatsService() override;
  RegistryObject* Clone() const override;
  virtual bool IsSignedIn();
  virtual void Spare() {}
  virtual uint32_t RequestUserStats();
  virtual void ZeroValue(uint8_t* out16);
};

class LeaderboardUploadService : public OnlineService {
 public:
  ~LeaderboardUploadService() override;
  RegistryObject* Clone() const override;
  virtual void BeginSession() {}
  virtual void BeginUpload(uint32_t ignored);
  virtual bool IsSessionDone() { return true; }
  virtual bool PollUpload();
  virtual void Update() {}
  virtual void CancelUpload();
  bool Uploading() const { return uploading_; }

 private:
  bool uploading_ = false;
};

class Lobby;
// The lobby system's platform side. The defaults answer as a backend whose
// every step is done at once: no platform lobby, no search results.
class LobbyBackend : public OnlineService {
 public:
  ~LobbyBackend() override;
  RegistryObject* Clone() const override;
  virtual void Reset() {}
  virtual void LeaveStoreLobby() {}
  virtual void OnLobbyLeft() {}
  virtual void Update() {}
  // A lobby record of the backend's class (the lobby system's own base by
  // default); null on failure.
  virtual Lobby* CreateLobby(uint32_t maxPlayers, uint32_t privateSlots, const uint8_t* settings52,
                             uint8_t allowJoinInProgress);
  virtual void CreateStoreLobby(bool /*create*/) {}
  // True once the platform lobby is joined (and its member limit set).
  virtual bool UpdateMaxMembers() { return true; }
  // Sets the lobby system's join-approved flag.
  virtual bool ApproveJoin();
  virtual bool SetHidden() { return true; }
  virtual bool ClearHidden() { return true; }
  virtual bool PollScoreUpload() { return true; }
  virtual void BeginScoreUpload() {}
  virtual void StartSearch(uint32_t /*kindMask*/) {}
  virtual void StopSearch() {}
  virtual bool UpdateSearch() { return true; }
  // Asks the platform for the ping to each result (true once done).
  virtual bool MeasurePings() { return true; }
  virtual void LocalUserName(char16_t* out, uint32_t capacity) {
    if (out && capacity) out[0] = 0;
  }
  // True once the host's address of search result `index` is known.
  virtual bool JoinSearchResult(uint32_t /*index*/, NetAddress* /*address*/, uint32_t* /*ports*/) { return false; }
  virtual bool FormatHostAddress() { return true; }
  virtual bool GetHostAddress(NetAddress* /*address*/, uint32_t* /*ports*/) { return false; }
  virtual bool OnClientMessage(uint32_t /*kind*/, uint32_t /*size*/, const uint8_t* /*data*/) { return false; }
  virtual bool OnServerMessage(uint32_t /*memberId*/, uint32_t /*kind*/, uint32_t /*size*/, const uint8_t* /*data*/) {
    return false;
  }
  virtual void SetJoinable(bool /*joinable*/) {}
  virtual uint64_t CurrentLobbyId() { return 0; }
  virtual bool LeaveComplete() { return true; }
  // A host migration: this machine takes over the lobby (true, its host
  // connection just started) or steps down (false).
  virtual void MigrationHost(bool /*becomingHost*/) {}
};

class ChatService : public OnlineService {
 public:
  ~ChatService() override;
  RegistryObject* Clone() const override;
  virtual void Start() {}
  virtual bool IsMicAttached() { return false; }
  virtual bool IsVoiceActive() { return false; }
  virtual bool CanReceiveFrom(uint64_t /*sender*/) { return true; }

 protected:
  uint8_t flag_ = 0;
};

class OnlineConfigService : public OnlineService {
 public:
  struct Progress {
    uint32_t spare = 0;
    uint32_t totalSteps = 0;
    uint32_t stepsDone = 0;
  };
  ~OnlineConfigService() override;
  RegistryObject* Clone() const override;
  virtual void Begin(uint32_t /*step*/) {}
  // The store backend needs no configuration.
  virtual bool Poll(uint32_t /*step*/) {
    firstPending = false;
    return true;
  }
  virtual void Spare() {}
  virtual bool Finish() {
    secondPending = false;
    return true;
  }
  Progress progress[2];
  bool firstPending = true;
  bool secondPending = true;
  bool progressValid = false;
};

enum OnlineInterface : uint32_t {
  kOnlinePlatform,
  kOnlineTransport,
  kOnlineFriends,
  kOnlineLeaderboards,
  kOnlineUserStats,
  kOnlineUpload,
  kOnlineLobbyBackend,
  kOnlineChat,
  kOnlineConfig,
  kOnlineInterfaceCount
};

Registry* NetPlatformServiceRegistry_Get();
Registry* NetTransportServiceRegistry_Get();
Registry* FriendsServiceRegistry_Get();
Registry* LeaderboardServiceRegistry_Get();
Registry* UserStatsServiceRegistry_Get();
Registry* LeaderboardUploadServiceRegistry_Get();
Registry* LobbyBackendRegistry_Get();
Registry* ChatServiceRegistry_Get();
Registry* OnlineConfigServiceRegistry_Get();
Registry* OnlineServices_Registry(OnlineInterface which);

// The current instances (null while none exists).
NetPlatformService* NetPlatformService_Get();
NetTransportService* NetTransportService_Get();
FriendsService* FriendsService_Get();
LeaderboardService* LeaderboardService_Get();
UserStatsService* UserStatsService_Get();
LeaderboardUploadService* LeaderboardUploadService_Get();
LobbyBackend* LobbyBackend_Get();
ChatService* ChatService_Get();
OnlineConfigService* OnlineConfigService_Get();
OnlineService* OnlineServices_Current(OnlineInterface which);
// Puts a component in place as the current one without the selection
// (tests; null clears). The caller keeps it.
void OnlineServices_SetCurrent(OnlineInterface which, OnlineService* service);

// Key 0: the slot is cleared (not deleted) and true. Otherwise the factory
// under the key (after aliasing) creates the component; false without one
// or when it makes none.
bool OnlineServices_CreateComponent(OnlineInterface which, uint32_t key);
bool OnlineServices_Select(int32_t linkType);
void OnlineServices_Release();
// The module as at start-up: the components released, no link, no pending
// link type, no upload hooks, session or pending scores, no current instance.
void OnlineServices_Reset();
uint32_t OnlineServices_SelectedBackend();
// Prints "None" while no backend is selected, else an empty line.
void OnlineServices_PrintApi();
// "Network.Netlink.API": the same, from the console (once; a later
// registration by the link finds it in place).
void OnlineServices_RegisterConsole();

// The store glue's leaderboard run that the upload service drives; unset,
// an upload finishes at once.
struct OnlineUploadHooks {
  void (*begin)(uint32_t playerId) = nullptr;
  bool (*update)() = nullptr;  // true when finished
  void (*end)() = nullptr;
};
OnlineUploadHooks& OnlineServices_UploadHooks();
// Creating the upload component clears the callers' scores-pending flag.
bool& OnlineServices_ScoresPending();

// The single-player leaderboard upload session over the upload component:
// 0 idle, 1 begun (a level runs), 2 uploading. Start begins a session, the
// restart mark keeps the scores pending, Advance starts the upload of a
// begun session and, while uploading, polls it back to idle.
int32_t OnlineUploadSession_State();
void OnlineUploadSession_Start();
void OnlineUploadSession_SetRestart();
void OnlineUploadSession_Advance();
