/*
 * Creates, hands out and deletes the online components, one slot per interface, for the backend
 * that OnlineServices_Select picks from the link type. Each slot has two pointers: current is what
 * the getters return, set by a factory and cleared by the component's destructor, while owned is
 * what OnlineServices_Release deletes. Selection runs in two stages, the second when a basic
 * connection goes up to level 1, and the release undoes both. Uploads run through hooks, driven
 * either by the link or by the small session at the end.
 */
#include "network/online/online_services.h"
#include "network/online/store_services.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "network/base/net_game.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_lobby_backend.h"
#include "platform/store.h"

namespace {

// The selection's state: the link, the upload session, the owned slots and
// the current instances by interface, and how far the selection went.
struct OnlineServicesState {
  OnlineLinkState link;
  int32_t pendingLinkType = kOnlinePendingLinkNone;
  OnlineUploadHooks uploadHooks;
  bool scoresPending = false;
  // Step of the upload session: 0 idle, 1 begun, 2 uploading. The link keeps its own uploadState
  // for the same component; neither updates the other.
  int32_t uploadState = 0;
  // The owned slots and the current instances, by interface.
  OnlineService* owned[kOnlineInterfaceCount] = {};
  OnlineService* current[kOnlineInterfaceCount] = {};
  bool stage1 = false;
  bool stage2 = false;
  uint32_t selected = 0;
};

OnlineServicesState& State();

void ClearCurrent(OnlineInterface which, const OnlineService* self) {
  // A copy's end leaves the live component in place.
  if (State().current[which] == self) State().current[which] = nullptr;
}

// One store factory per interface.
template <class T, OnlineInterface W>
class StoreFactory final : public RegistryFactory {
 public:
  // The source must really be a T, as the cast is unchecked. Unlike Create, cloning does not touch
  // current, so the getters go on returning the live component.
  RegistryObject* CloneFrom(const RegistryObject* source) override {
    return source ? new T(*static_cast<const T*>(source)) : nullptr;
  }
  RegistryObject* Create() override {
    T* made = new T;
    State().current[W] = made;
    return made;
  }
};

// The store backend's components.
class StoreFriends final : public FriendsService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
};
class StoreLeaderboards final : public LeaderboardService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
};
class StoreUserStats final : public UserStatsService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
};
class StoreUpload final : public LeaderboardUploadService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
};
class StoreChat final : public ChatService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
};
class StoreOnlineConfig final : public OnlineConfigService {
 public:
  uint32_t BackendId() const override { return kStoreBackendId; }
};

// The module: the store backend's factories, registered with the
// interfaces' registries at start-up, and the selection's state.
struct OnlineServicesModule {
  StoreFactory<StorePlatform, kOnlinePlatform> platformFactory;
  StoreFactory<StoreTransport, kOnlineTransport> transportFactory;
  StoreFactory<StoreFriends, kOnlineFriends> friendsFactory;
  StoreFactory<StoreLeaderboards, kOnlineLeaderboards> leaderboardFactory;
  StoreFactory<StoreUserStats, kOnlineUserStats> userStatsFactory;
  StoreFactory<StoreUpload, kOnlineUpload> uploadFactory;
  StoreFactory<StoreLobbyBackend, kOnlineLobbyBackend> lobbyFactory;
  StoreFactory<StoreChat, kOnlineChat> chatFactory;
  StoreFactory<StoreOnlineConfig, kOnlineConfig> configFactory;
  // The registrations point to the factories above, so the factories must be declared first:
  // members are built in this order and destroyed in reverse. Each registry is a function static,
  // built on the first call whatever the order of globals.
  RegistryRegistration platformReg{&NetPlatformServiceRegistry_Get, kStoreBackendId, &platformFactory};
  RegistryRegistration transportReg{&NetTransportServiceRegistry_Get, kStoreBackendId, &transportFactory};
  RegistryRegistration friendsReg{&FriendsServiceRegistry_Get, kStoreBackendId, &friendsFactory};
  RegistryRegistration leaderboardReg{&LeaderboardServiceRegistry_Get, kStoreBackendId, &leaderboardFactory};
  RegistryRegistration userStatsReg{&UserStatsServiceRegistry_Get, kStoreBackendId, &userStatsFactory};
  RegistryRegistration uploadReg{&LeaderboardUploadServiceRegistry_Get, kStoreBackendId, &uploadFactory};
  RegistryRegistration lobbyReg{&LobbyBackendRegistry_Get, kStoreBackendId, &lobbyFactory};
  RegistryRegistration chatReg{&ChatServiceRegistry_Get, kStoreBackendId, &chatFactory};
  RegistryRegistration configReg{&OnlineConfigServiceRegistry_Get, kStoreBackendId, &configFactory};
  OnlineServicesState state;
};

OnlineServicesModule g_online;

OnlineServicesState& State() { return g_online.state; }

// The copy is entered in neither owned nor current, so the release will not delete it; that is up
// to the caller. Null when the registry makes no copy.
OnlineService* CloneThrough(OnlineInterface which, const OnlineService* self) {
  RegistryObject* copy = nullptr;
  if (!Registry_CloneObject(OnlineServices_Registry(which), self, &copy)) return nullptr;
  return static_cast<OnlineService*>(copy);
}

// Keeps a component already in the slot, whatever its key. The slot is tested instead of the
// result, because OnlineServices_CreateComponent returns true for key 0 with the slot left null.
bool CreateIfEmpty(OnlineInterface which, uint32_t key) {
  if (g_online.state.owned[which]) return true;
  OnlineServices_CreateComponent(which, key);
  return g_online.state.owned[which] != nullptr;
}

}  // namespace

OnlineLinkState& OnlineLink_State() { return g_online.state.link; }
int32_t& OnlineServices_PendingLinkType() { return g_online.state.pendingLinkType; }
OnlineUploadHooks& OnlineServices_UploadHooks() { return g_online.state.uploadHooks; }
bool& OnlineServices_ScoresPending() { return g_online.state.scoresPending; }

// ---- registries, destructors and copies -------------------------------------------

#define ORVEX_ONLINE_INTERFACE(Type, Which)                                                  \
  Registry* Type##Registry_Get() {                                                          \
    static Registry registry;                                                               \
    return &registry;                                                                       \
  }                                                                                         \
  Type* Type##_Get() { return static_cast<Type*>(g_online.state.current[Which]); }                       \
  Type::~Type() { ClearCurrent(Which, this); }                                              \
  RegistryObject* Type::Clone() const { return CloneThrough(Which, this); }

// Each use defines one interface's registry getter, component getter, destructor and Clone. The
// upload service is written out below because its destructor must also cancel an upload.
ORVEX_ONLINE_INTERFACE(NetPlatformService, kOnlinePlatform)
ORVEX_ONLINE_INTERFACE(NetTransportService, kOnlineTransport)
ORVEX_ONLINE_INTERFACE(FriendsService, kOnlineFriends)
ORVEX_ONLINE_INTERFACE(LeaderboardService, kOnlineLeaderboards)
ORVEX_ONLINE_INTERFACE(UserStatsService, kOnlineUserStats)
ORVEX_ONLINE_INTERFACE(LobbyBackend, kOnlineLobbyBackend)
ORVEX_ONLINE_INTERFACE(ChatService, kOnlineChat)
ORVEX_ONLINE_INTERFACE(OnlineConfigService, kOnlineConfig)
#undef ORVEX_ONLINE_INTERFACE

Registry* LeaderboardUploadServiceRegistry_Get() {
  static Registry registry;
  return &registry;
}
LeaderboardUploadService* LeaderboardUploadService_Get() {
  return static_cast<LeaderboardUploadService*>(g_online.state.current[kOnlineUpload]);
}
LeaderboardUploadService::~LeaderboardUploadService() {
  CancelUpload();
  ClearCurrent(kOnlineUpload, this);
}
RegistryObject* LeaderboardUploadService::Clone() const { return CloneThrough(kOnlineUpload, this); }

Registry* OnlineServices_Registry(OnlineInterface which) {
  // Indexed by the enum value, so the entries must keep the order of OnlineInterface.
  static Registry* (*const getters[kOnlineInterfaceCount])() = {
      &NetPlatformServiceRegistry_Get, &NetTransportServiceRegistry_Get,   &FriendsServiceRegistry_Get,
      &LeaderboardServiceRegistry_Get, &UserStatsServiceRegistry_Get,      &LeaderboardUploadServiceRegistry_Get,
      &LobbyBackendRegistry_Get,       &ChatServiceRegistry_Get,           &OnlineConfigServiceRegistry_Get};
  return which < kOnlineInterfaceCount ? getters[which]() : nullptr;
}

// Replaces only what the getters return. The release still deletes the owned component, and
// ClearCurrent then leaves a replacement in place, so whoever set it has to take it out.
void OnlineServices_SetCurrent(OnlineInterface which, OnlineService* service) {
  if (which < kOnlineInterfaceCount) g_online.state.current[which] = service;
}

OnlineService* OnlineServices_Current(OnlineInterface which) {
  return which < kOnlineInterfaceCount ? g_online.state.current[which] : nullptr;
}

// ---- the store backend's own operations -------------------------------------------

bool NetTransportService::LocalUserId(StoreUserId* out) {
  if (!out || !Galaxy_State().initialised) return false;
  PlatStore::IUser* user = PlatStore::User();
  if (!user) return false;
  out->id = user->GetUserId();
  out->spare = 0;
  return out->id != 0;
}

bool UserStatsService::IsSignedIn() {
  if (!Galaxy_State().initialised) return false;
  PlatStore::IUser* user = PlatStore::User();
  return user && Galaxy_State().signedIn && user->SignedIn();
}

uint32_t UserStatsService::RequestUserStats() {
  if (!Galaxy_State().initialised) return 0;
  PlatStore::IStats* stats = PlatStore::Stats();
  PlatStore::IUser* user = PlatStore::User();
  if (!stats || !user) return 0;
  stats->RequestUserStatsAndAchievements(user->GetUserId());
  // Read straight after the request, so that the error belongs to that call. 1 means the request
  // went out, not that the stats have arrived.
  return PlatStore::GetError() ? 0 : 1;
}

void UserStatsService::ZeroValue(uint8_t* out16) {
  if (!out16) return;
  for (uint32_t i = 0; i < 16; ++i) out16[i] = 0;
}

void LeaderboardUploadService::BeginUpload(uint32_t /*ignored*/) {
  // The begin hook gets 999 unless there is a network game and a local player id other than 0;
  // with id 3 it gets 3.
  uint32_t player = 999;
  if (NetGame_Get() && NetGame_LocalPlayerId() != 0) player = NetGame_LocalPlayerId();
  uploading_ = true;
  if (g_online.state.uploadHooks.begin) g_online.state.uploadHooks.begin(player);
}

bool LeaderboardUploadService::PollUpload() {
  // True means nothing is left to do, also when no upload was begun or it was cancelled. Without
  // an update hook the first poll finishes it. The flag falls before the end hook runs, so a
  // cancel from inside that hook does not end the upload twice.
  if (!uploading_) return true;
  if (g_online.state.uploadHooks.update && !g_online.state.uploadHooks.update()) return false;
  uploading_ = false;
  if (g_online.state.uploadHooks.end) g_online.state.uploadHooks.end();
  return true;
}

void LeaderboardUploadService::CancelUpload() {
  if (!uploading_) return;
  uploading_ = false;
  if (g_online.state.uploadHooks.end) g_online.state.uploadHooks.end();
}

// ---- selection and release -------------------------------------------------------

bool OnlineServices_CreateComponent(OnlineInterface which, uint32_t key) {
  if (which >= kOnlineInterfaceCount) return false;
  // Key 0 counts as success and only clears the slot. Neither path looks at what the slot held, so
  // callers must know that it is empty, as CreateIfEmpty does.
  if (key == 0) {
    g_online.state.owned[which] = nullptr;
    return true;
  }
  RegistryObject* made = nullptr;
  if (!Registry_Create(OnlineServices_Registry(which), key, &made) || !made) return false;
  g_online.state.owned[which] = static_cast<OnlineService*>(made);
  if (which == kOnlineUpload) g_online.state.scoresPending = false;
  return true;
}

bool OnlineServices_Select(int32_t linkType) {
  if (g_online.state.pendingLinkType >= 0 && g_online.state.pendingLinkType <= 4) linkType = g_online.state.pendingLinkType;
  uint32_t key = 0;
  // Types 0, 2 and 4 use the store once it is initialised, and 2 is then treated as 0; type 4
  // stays distinct because it gets no second stage. Types 1 and 3 leave the key at 0, for which no
  // component is created.
  if ((linkType == 0 || linkType == 2 || linkType == 4) && Galaxy_State().initialised) {
    key = kStoreBackendId;
    if (linkType != 4) linkType = 0;
  }
  // While a type 4 link is up, only type 0 (or 2, mapped to it above) may go on; asking for type 4
  // again gets key 0 and returns false.
  if (g_online.state.link.status != 0 && g_online.state.link.type == 4 && linkType != 0) key = 0;

  if (!g_online.state.stage1) {
    if (key == 0) return false;
    bool ok = CreateIfEmpty(kOnlinePlatform, key);
    // The call stands before "&& ok" so that it runs even after a failure; with the operands
    // swapped, one missing component would keep the rest from being made.
    ok = CreateIfEmpty(kOnlineTransport, key) && ok;
    if (linkType != 3) {
      ok = CreateIfEmpty(kOnlineFriends, key) && ok;
      ok = CreateIfEmpty(kOnlineLeaderboards, key) && ok;
      ok = CreateIfEmpty(kOnlineUserStats, key) && ok;
      ok = CreateIfEmpty(kOnlineUpload, key) && ok;
    }
    // Set even on failure, so that OnlineServices_Release deletes the components that were made.
    // The selected key is recorded only when all of them were.
    g_online.state.stage1 = true;
    if (ok) g_online.state.selected = key;
    return ok;
  }
  // The second stage needs the same backend and a link still at level 0. With NetLink_Connect(0),
  // the first call makes the first stage at status 0; the call from NetLink_OnStartUpDone, at
  // status 2 and level 0, gets past this test and adds lobby, chat and config.
  if (key != g_online.state.selected || g_online.state.link.level != 0 || linkType == 4) return false;
  if (g_online.state.stage2 || linkType == 3) return true;
  g_online.state.stage2 = true;
  bool ok = CreateIfEmpty(kOnlineLobbyBackend, key);
  ok = CreateIfEmpty(kOnlineChat, key) && ok;
  ok = CreateIfEmpty(kOnlineConfig, key) && ok;
  return ok;
}

void OnlineServices_Release() {
  if (!g_online.state.stage1) return;
  static const OnlineInterface kOrder[kOnlineInterfaceCount] = {
      kOnlinePlatform, kOnlineTransport,    kOnlineLobbyBackend, kOnlineChat,  kOnlineConfig,
      kOnlineFriends,  kOnlineLeaderboards, kOnlineUserStats,    kOnlineUpload};
  for (OnlineInterface which : kOrder) {
    OnlineService* owned = g_online.state.owned[which];
    // Emptied before the delete, so a destructor that leads back into the release finds null and
    // nothing is deleted twice.
    g_online.state.owned[which] = nullptr;
    delete owned;
  }
  // The link, the pending type, the upload hooks and scoresPending are kept here;
  // OnlineServices_Reset clears those too.
  g_online.state.stage1 = false;
  g_online.state.stage2 = false;
  g_online.state.selected = 0;
  g_online.state.uploadState = 0;
}

void OnlineServices_Reset() {
  // Must come first: overwriting the state would lose the owned pointers, and with them the means
  // to delete the components.
  OnlineServices_Release();
  g_online.state = OnlineServicesState{};
}

uint32_t OnlineServices_SelectedBackend() { return g_online.state.selected; }

void OnlineServices_PrintApi() {
  if (g_online.state.selected == 0) Console_PrintfNarrow("None");
  else Console_Print(u"");
}

namespace {
bool NetlinkApiCommand(bool helpRequested) {
  if (!helpRequested) OnlineServices_PrintApi();
  return true;
}
}  // namespace

void OnlineServices_RegisterConsole() {
  if (Console_FindCommand(u"Network.Netlink.API")) return;
  Console_RegisterNewCommand(u"Network.Netlink.API",
                             ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.Netlink.API", &NetlinkApiCommand));
}

int32_t OnlineUploadSession_State() { return LeaderboardUploadService_Get() ? g_online.state.uploadState : 0; }

void OnlineUploadSession_Start() {
  LeaderboardUploadService* up = LeaderboardUploadService_Get();
  if (!up) return;
  up->BeginSession();
  g_online.state.uploadState = 1;
}

void OnlineUploadSession_SetRestart() { g_online.state.scoresPending = true; }

// Takes one step per call: from 1 it begins the upload, from 2 it polls. As PollUpload is also
// true for a cancelled upload, a session whose upload was cancelled by LeaderboardUpload_Update
// returns to 0 at the next call.
void OnlineUploadSession_Advance() {
  LeaderboardUploadService* up = LeaderboardUploadService_Get();
  if (!up) {
    g_online.state.uploadState = 0;
    return;
  }
  if (g_online.state.uploadState == 1) {
    up->BeginUpload(0);
    g_online.state.uploadState = 2;
  } else if (g_online.state.uploadState == 2 && up->PollUpload()) {
    g_online.state.uploadState = 0;
  }
}
