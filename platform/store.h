// Store-platform stand-in: the store client library's surface (the entry
// points, the listener registrar and the interface getters) over an
// in-process world of users, friends, lobbies, packet queues, statistics,
// achievements and leaderboards.
//
// Every call runs on the thread that called Init; a call before Init, after
// Shutdown or from another thread fails (null getters, false, 0). Results
// are queued and delivered only inside ProcessData, in the order they were
// made, to every listener registered for their type; a listener may
// register or unregister listeners from inside its callback (a listener
// registered there first hears the next result).
//
//   PlatStore::InitOptions o{id, secret, "."};
//   PlatStore::Init(o);
//   if (!PlatStore::GetError()) { ... each frame: PlatStore::ProcessData(); }
//
// The world comes from the stand-in's settings file, named by the
// environment variable QUILLFEN_STORE_SETTINGS: lines "key=value" with
//   client_id, client_secret   the application's credentials (Init checks them)
//   persona                    the user's persona name (UTF-8)
//   user_id                    the user's 64-bit id (decimal; default 1000)
//   sign_in                    ok | fail | never (the sign-in's outcome)
//   delay                      ProcessData calls before a result arrives (0: the next)
//   nat                        the NAT type that detection reports
//   language                   the application's game language
// Without the file the store client is not running: Init fails (error 10).
// A named file that is not a readable regular file fails Init with error
// 13, its text naming the file and the reason; an unreachable hub fails
// with error 12. Lines are read whole, however long. The user
// id and persona name are suffixed by QUILLFEN_INSTANCE when it is set, so
// that processes on one machine are different users. The credentials are
// never printed; Error texts do not contain them.
#pragma once
#include <cstdint>

namespace PlatStore {

// Listener types by number.
constexpr uint32_t kListenerLobbyList = 0;
constexpr uint32_t kListenerLobbyCreated = 1;
constexpr uint32_t kListenerLobbyEntered = 2;
constexpr uint32_t kListenerLobbyLeft = 3;
constexpr uint32_t kListenerLobbyData = 4;
constexpr uint32_t kListenerMemberState = 5;
constexpr uint32_t kListenerAuth = 7;
constexpr uint32_t kListenerStatsRetrieved = 12;
constexpr uint32_t kListenerStatsStored = 13;
constexpr uint32_t kListenerLeaderboardEntries = 16;
constexpr uint32_t kListenerScoreUpdate = 17;
constexpr uint32_t kListenerPersonaData = 18;
constexpr uint32_t kListenerJoinRequested = 20;
constexpr uint32_t kListenerFriendList = 23;
constexpr uint32_t kListenerLeaderboardFound = 26;
constexpr uint32_t kListenerLobbyDataRetrieved = 32;
constexpr uint32_t kListenerNatType = 54;
constexpr uint32_t kListenerTypeCount = 64;

// The base of every listener; the type it was registered under says which
// of the classes below it is.
class Listener {
 public:
  virtual ~Listener() = default;
};

class AuthListener : public Listener {  // type 7
 public:
  virtual void OnAuthSuccess() = 0;
  virtual void OnAuthFailure(uint32_t reason) = 0;
  virtual void OnAuthLost() = 0;
};
class PersonaDataListener : public Listener {  // type 18
 public:
  virtual void OnPersonaDataChanged(uint64_t userId, uint32_t changeFlags) = 0;
};
class JoinRequestedListener : public Listener {  // type 20
 public:
  // `connectionString` is terminated; it lives for the call only.
  virtual void OnGameJoinRequested(uint64_t userId, const char* connectionString) = 0;
};
class NatTypeListener : public Listener {  // type 54
 public:
  virtual void OnNatTypeDetectionSuccess(int32_t natType) = 0;
  virtual void OnNatTypeDetectionFailure() = 0;
};
class StatsRetrievedListener : public Listener {  // type 12
 public:
  virtual void OnStatsRetrieveSuccess(uint64_t userId) = 0;
  virtual void OnStatsRetrieveFailure(uint64_t userId, uint32_t reason) = 0;
};
class StatsStoredListener : public Listener {  // type 13
 public:
  virtual void OnStatsStoreSuccess() = 0;
  virtual void OnStatsStoreFailure(uint32_t reason) = 0;
};
class FriendListListener : public Listener {  // type 23
 public:
  virtual void OnFriendListRetrieveSuccess() = 0;
  virtual void OnFriendListRetrieveFailure(uint32_t reason) = 0;
};

class LobbyListListener : public Listener {  // type 0
 public:
  virtual void OnLobbyList(uint32_t count, bool ioFailure) = 0;
};
class LobbyCreatedListener : public Listener {  // type 1
 public:
  // lobbyId 0 and result not 0 on failure.
  virtual void OnLobbyCreated(uint64_t lobbyId, uint32_t result) = 0;
};
class LobbyEnteredListener : public Listener {  // type 2
 public:
  virtual void OnLobbyEntered(uint64_t lobbyId, uint32_t result) = 0;
};
class LobbyLeftListener : public Listener {  // type 3
 public:
  virtual void OnLobbyLeft(uint64_t lobbyId, uint32_t reason) = 0;
};
class LobbyDataListener : public Listener {  // type 4
 public:
  // memberId 0: the lobby's own data changed.
  virtual void OnLobbyDataUpdated(uint64_t lobbyId, uint64_t memberId) = 0;
};
class LobbyMemberStateListener : public Listener {  // type 5
 public:
  // state 1 joined, 2 left.
  virtual void OnLobbyMemberStateChanged(uint64_t lobbyId, uint64_t memberId, uint32_t state) = 0;
};
class LobbyDataRetrieveListener : public Listener {  // type 32
 public:
  virtual void OnLobbyDataRetrieveSuccess(uint64_t lobbyId) = 0;
  virtual void OnLobbyDataRetrieveFailure(uint64_t lobbyId, uint32_t reason) = 0;
};
class LeaderboardFoundListener : public Listener {  // type 26
 public:
  virtual void OnLeaderboardFound(const char* name, bool success) = 0;
};
class LeaderboardEntriesListener : public Listener {  // type 16
 public:
  virtual void OnLeaderboardEntriesRetrieved(const char* name, uint32_t count, bool success) = 0;
};
class ScoreUpdateListener : public Listener {  // type 17
 public:
  virtual void OnLeaderboardScoreUpdated(const char* name, int32_t score, bool success) = 0;
};

// The error of the last call that failed; valid until the next call.
class Error {
 public:
  uint32_t code = 0;
  const char* text = "";
};

struct InitOptions {
  const char* clientId = nullptr;
  const char* clientSecret = nullptr;
  const char* configPath = nullptr;
};

class IListenerRegistrar {
 public:
  virtual ~IListenerRegistrar() = default;
  // A listener registered twice under one type hears each result once.
  virtual void Register(uint32_t type, Listener* listener) = 0;
  virtual void Unregister(uint32_t type, Listener* listener) = 0;
};

class IUser {
 public:
  virtual ~IUser() = default;
  virtual bool SignedIn() = 0;
  virtual uint64_t GetUserId() = 0;  // 0 when not signed in
  // Signs in through the store client; the outcome arrives as type 7.
  virtual void SignInClient(bool requireOnline) = 0;
  virtual bool IsLoggedOn() = 0;
};

class IFriends {
 public:
  virtual ~IFriends() = default;
  // The own persona name, cut at a character boundary to fit `size` bytes
  // with its terminator.
  virtual void GetPersonaName(char* out, uint32_t size) = 0;
  virtual void GetFriendPersonaName(uint64_t userId, char* out, uint32_t size) = 0;
  virtual void RequestUserInformation(uint64_t userId) = 0;  // type 18
  virtual void RequestFriendList() = 0;                      // type 23
  virtual uint32_t GetFriendCount() = 0;
  virtual uint64_t GetFriendByIndex(uint32_t index) = 0;  // 0 out of range
  virtual bool SetRichPresence(const char* key, const char* value) = 0;
  virtual void ShowOverlayInviteDialog(const char* connectionString) = 0;
};

// Lobbies of the in-process world. Results: create -> type 1 then 2;
// list -> 0; join -> 2 (result 0 entered, 1 full, 2 does not exist, 3 not
// joinable); leave -> 3; set data -> 4 to the members; request data -> 32.
class IMatchmaking {
 public:
  virtual ~IMatchmaking() = default;
  virtual void CreateLobby(uint32_t type, uint32_t maxMembers, bool joinable, uint32_t topology) = 0;
  // comparison of the lobby's value with `value`: 0 equal, 1 not equal, 2 greater, 3 greater
  // or equal, 4 lower, 5 lower or equal.
  virtual void AddRequestLobbyListNumericalFilter(const char* key, int32_t value, uint32_t comparison) = 0;
  virtual void RequestLobbyList(bool allowFull) = 0;
  virtual uint64_t GetLobbyByIndex(uint32_t index) = 0;  // 0 out of range
  virtual void JoinLobby(uint64_t lobbyId) = 0;
  virtual void LeaveLobby(uint64_t lobbyId) = 0;
  virtual bool SetMaxNumLobbyMembers(uint64_t lobbyId, uint32_t maxMembers) = 0;
  virtual uint32_t GetNumLobbyMembers(uint64_t lobbyId) = 0;
  virtual uint64_t GetLobbyMemberByIndex(uint64_t lobbyId, uint32_t index) = 0;
  virtual bool SetLobbyJoinable(uint64_t lobbyId, bool joinable) = 0;
  virtual void RequestLobbyData(uint64_t lobbyId) = 0;
  // Terminated and cut to `size`; empty for a missing key.
  virtual void GetLobbyData(uint64_t lobbyId, const char* key, char* out, uint32_t size) = 0;
  virtual bool SetLobbyData(uint64_t lobbyId, const char* key, const char* value) = 0;
  virtual uint64_t GetLobbyOwner(uint64_t lobbyId) = 0;
};

// Packets between the world's users on channel 0 (type 0 unreliable, 1
// reliable, 2 unreliable immediate, 3 reliable immediate). At most
// kPacketBytes each.
constexpr uint32_t kPacketBytes = 2048;
class INetworking {
 public:
  virtual ~INetworking() = default;
  virtual bool SendP2PPacket(uint64_t peer, const void* data, uint32_t size, uint32_t type, uint32_t channel) = 0;
  virtual bool IsP2PPacketAvailable(uint32_t* size, uint32_t channel) = 0;
  // False when none waits or `capacity` is smaller than the packet (it
  // stays queued).
  virtual bool ReadP2PPacket(void* out, uint32_t capacity, uint32_t* size, uint64_t* sender, uint32_t channel) = 0;
  virtual int32_t GetPingWith(uint64_t peer) = 0;  // -1 when none
};

class IStats {
 public:
  virtual ~IStats() = default;
  virtual void RequestUserStatsAndAchievements(uint64_t userId) = 0;  // type 12
  virtual void StoreStatsAndAchievements() = 0;                      // type 13
  virtual void ResetStatsAndAchievements() = 0;
  virtual int32_t GetStatInt(const char* name) = 0;
  virtual void SetStatInt(const char* name, int32_t value) = 0;
  virtual void SetAchievement(const char* name) = 0;
  virtual bool GetAchievement(const char* name) = 0;
  // Terminated and cut to `size`; empty for an achievement the world does
  // not define.
  virtual void GetAchievementDisplayName(const char* name, char* out, uint32_t size) = 0;
  virtual void GetAchievementDescription(const char* name, char* out, uint32_t size) = 0;
  // Boards of the world: find -> type 26; entries -> 16; score -> 17.
  virtual void FindOrCreateLeaderboard(const char* name) = 0;
  virtual void RequestLeaderboardEntriesGlobal(const char* name, uint32_t first, uint32_t last) = 0;
  virtual void RequestLeaderboardEntriesAroundUser(const char* name, uint32_t before, uint32_t after) = 0;
  virtual uint32_t GetLeaderboardEntryCount(const char* name) = 0;
  // An entry of the last request: rank (from 1), score and user.
  virtual bool GetRequestedLeaderboardEntry(uint32_t index, uint32_t* rank, int32_t* score, uint64_t* userId) = 0;
  virtual void SetLeaderboardScore(const char* name, int32_t score, bool forceUpdate) = 0;
  // The entries of the listed users (at most kBoardUsers of them).
  virtual void RequestLeaderboardEntriesForUsers(const char* name, const uint64_t* users, uint32_t count) = 0;
  // As GetRequestedLeaderboardEntry, with the entry's details: false when
  // `capacity` is smaller than they are.
  virtual bool GetRequestedLeaderboardEntryWithDetails(uint32_t index, uint32_t* rank, int32_t* score, void* details,
                                                       uint32_t capacity, uint32_t* detailsSize, uint64_t* userId) = 0;
  // At most kBoardDetailBytes of details.
  virtual void SetLeaderboardScoreWithDetails(const char* name, int32_t score, const void* details, uint32_t size,
                                              bool forceUpdate) = 0;
};
constexpr uint32_t kBoardUsers = 100;
constexpr uint32_t kBoardDetailBytes = 3072;

class IApps {
 public:
  virtual ~IApps() = default;
  virtual const char* GetCurrentGameLanguage() = 0;
};

void Init(const InitOptions& options);
void Shutdown();
void ProcessData();
// The calling thread's last call: null after one that succeeded (a call
// refused on another thread leaves the owning thread's error alone).
const Error* GetError();
IListenerRegistrar* ListenerRegistrar();
IUser* User();
IFriends* Friends();
IMatchmaking* Matchmaking();
INetworking* Networking();
IStats* Stats();
IApps* Apps();

}  // namespace PlatStore

// ---- the shell's reads -------------------------------------------------------------

// Init has succeeded and Shutdown not yet run.
bool PlatStore_IsUp();
// Delivers due results (PlatStore::ProcessData) and counts the calls.
void PlatStore_ProcessData();
// The pending error code (0 none); fetching it drops it.
uint32_t PlatStore_GetError();
bool PlatStore_SignedIn();
// The signed-in user's persona name (UTF-8), cut at a character boundary;
// false when not signed in or the platform is down.
bool PlatStore_PersonaName(char* out, uint32_t size);
// The current game language of the application interface, or null when
// that interface is not available.
const char* PlatStore_CurrentGameLanguage();
// The application's credentials from the settings file (false, outputs
// empty, when there is none). For Init only: never print or keep them.
bool PlatStore_ReadCredentials(char* clientId, uint32_t idSize, char* clientSecret, uint32_t secretSize);

// ---- control (tests) -------------------------------------------------------------

// Up: initialised on this thread without a settings file (down: shut down).
void PlatStore_SetUp(bool up);
void PlatStore_SetSignedIn(bool signedIn, const char* personaName);
// Null: no application interface.
void PlatStore_SetGameLanguage(const char* language);
void PlatStore_SetError(uint32_t code);
uint32_t PlatStore_ProcessDataCount();
// The outcome of the next sign-ins.
constexpr uint32_t kPlatStoreSignInOk = 0;
constexpr uint32_t kPlatStoreSignInFail = 1;
constexpr uint32_t kPlatStoreSignInNever = 2;
void PlatStore_SetSignInOutcome(uint32_t outcome);
// Results made from now on arrive after `calls` more ProcessData calls
// (0: the next one); kPlatStoreNever: they never arrive.
constexpr uint32_t kPlatStoreNever = 0xFFFFFFFFu;
void PlatStore_SetResultDelay(uint32_t calls);
// Queued as results: the store loses the user's authentication; a join
// request from the store client; a NAT type detection.
void PlatStore_InjectAuthLost();
void PlatStore_InjectJoinRequest(uint64_t fromUser, const char* connectionString);
void PlatStore_InjectNatType(int32_t natType);
// Getters answering null (bit 0 registrar, 1 user, 2 friends, 3 stats, 4
// apps, 5 matchmaking, 6 networking).
void PlatStore_SetNullGetters(uint32_t mask);
void PlatStore_SetLoggedOn(bool loggedOn);
// Adds a friend of the user to the world.
void PlatStore_AddFriend(uint64_t userId, const char* personaName);
// Other users' lobbies, their members and data; packets from other users
// and those the local user sent them; pings; board entries.
uint64_t PlatStore_AddLobby(uint64_t owner, uint32_t maxMembers, bool joinable);
void PlatStore_AddLobbyMember(uint64_t lobbyId, uint64_t userId);
void PlatStore_SetLobbyDataOf(uint64_t lobbyId, const char* key, const char* value);
void PlatStore_InjectPacket(uint64_t fromUser, const void* data, uint32_t size);
bool PlatStore_TakeSentPacket(uint64_t* toUser, void* out, uint32_t capacity, uint32_t* size);
void PlatStore_SetPing(uint64_t peer, int32_t milliseconds);
void PlatStore_AddBoardEntry(const char* board, uint64_t userId, int32_t score);
// An entry with details (bytes as stored) and the user's persona name
// (null: unknown).
void PlatStore_AddBoardEntryWithDetails(const char* board, uint64_t userId, int32_t score, const void* details,
                                        uint32_t size, const char* personaName);
// The user's rich presence under `key` and the connection string of the
// last invite overlay (terminated, cut to `size`; empty when none).
void PlatStore_RichPresence(const char* key, char* out, uint32_t size);
void PlatStore_LastInvite(char* out, uint32_t size);
// An achievement's display name and description.
void PlatStore_DefineAchievement(const char* name, const char* displayName, const char* description);
// The credentials, persona and outcomes as a settings file would give
// them (nulls clear), for tests that run Init without a file.
void PlatStore_SetWorld(const char* clientId, const char* clientSecret, const char* personaName, uint64_t userId);
// Down, not signed in, no application interface, no error, counts cleared,
// no listeners, the settings file read again on the next Init.
void PlatStore_ResetAll();
