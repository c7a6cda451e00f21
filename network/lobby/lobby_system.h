// The lobby system: the one lobby this machine hosts or has joined, its
// members with their names, teams and readiness, and the state machine that
// takes them from creating or joining through the match and back.
//
//   LobbySystem_Startup();                    // the link is up (level 1)
//   Lobby_Create(8, 0, 2, settings);          // host: 0 -> 1 -> 2
//   Lobby_JoinSearchResult(0, false);         // member: 0 -> 4 -> 5 -> 6 -> 2
//   ... every frame: LobbySystem_Update();
//   Lobby_StartGame();                        // 11 -> 13 -> 14 -> 15
//   Lobby_Leave(27);                          // 19 -> 0
//
// The host joins its own lobby through a client connection to itself, so
// every machine, the host included, is a member. Members' pictures travel as
// the lobby messages below over the lobby connections; every body is read by
// its size and every value a peer sends is bounded before use. Main thread.
#pragma once
#include "foundation/ids/entity_ids.h"
#include <cstdint>

#include "network/lobby/lobby_search.h"
#include "network/store/store_connections.h"

constexpr uint32_t kLobbyMaxPlayers = 16;
constexpr uint32_t kLobbyTeamCount = 4;
constexpr uint8_t kLobbyNoTeam = 4;
constexpr uint32_t kLobbyNameChars = 33;
constexpr uint32_t kLobbyDescriptionChars = 40;
constexpr uint32_t kLobbyPasswordChars = 32;
constexpr uint32_t kLobbySearchResults = 512;
constexpr uint32_t kLobbyNoPlayer = kEntityGuidNone;

// Body sizes of the lobby messages.
constexpr uint32_t kLobbyDataBytes = 72;
constexpr uint32_t kLobbyStatusBytes = 48;
constexpr uint32_t kLobbyInfoBytes = 224;
constexpr uint32_t kLobbyMemberStateBytes = 128;
constexpr uint32_t kLobbyTeamTableBytes = 132;
constexpr uint32_t kLobbyJoinBytes = 232;
constexpr uint32_t kLobbyRejoinBytes = 48;
constexpr uint32_t kLobbySettingsBytes = 52;
constexpr uint32_t kLobbyBlockABytes = 28;
constexpr uint32_t kLobbyCustomBytes = 44;

enum LobbyMessageKind : uint16_t {
  kLobbyMsgData = 0,
  kLobbyMsgStatus = 1,
  kLobbyMsgInfo = 2,
  kLobbyMsgMemberState = 3,
  kLobbyMsgRemoved = 4,
  kLobbyMsgTeams = 5,
  kLobbyMsgTime = 6,
  kLobbyMsgPassword = 7,
  kLobbyMsgChat = 12,
  kLobbyMsgGameFirst = 13,
  kLobbyMsgGameLast = 3839,
};

// Join answers of the host.
enum LobbyJoinResult : uint32_t {
  kLobbyJoinAccepted = 0,
  kLobbyJoinRefused = 3,
  kLobbyJoinFull = 6,
  kLobbyJoinUnknown = 7,
  kLobbyJoinInProgress = 9,
  kLobbyJoinPassword = 11,
};

enum LobbyEventKind : int32_t {
  kLobbyEventState = 0,
  kLobbyEventPhase = 1,
  kLobbyEventSearch = 2,
  kLobbyEventMemberAdded = 3,
  kLobbyEventMemberRemoved = 4,
  kLobbyEventMode = 5,
};

// The shared description of the lobby: exactly the body of message 0.
struct LobbyData {
  uint32_t hostMemberId = 0;
  uint8_t phase = 0;
  uint8_t maxPlayers = 16;
  uint8_t privateSlots = 0;
  uint8_t teamCount = 0;
  uint8_t mode = 0;
  uint8_t matchCounter = 1;
  uint16_t port = 0;
  uint8_t allowJoinInProgress = 0;
  uint8_t settings[kLobbySettingsBytes] = {};  // five s32 attributes, then the 32-byte blob
};
void LobbyData_Pack(const LobbyData& d, uint8_t* out72);
void LobbyData_Unpack(const uint8_t* in72, LobbyData* d);
int32_t LobbyData_Attribute(const LobbyData& d, uint32_t index);
const uint8_t* LobbyData_Blob(const LobbyData& d);

// A member as the lobby lists it: the body of message 2.
struct LobbyPlayerInfo {
  uint8_t identity[32] = {};  // the store user id in the first 8 bytes
  uint32_t netPlayerId = kLobbyNoPlayer;
  char16_t name[kLobbyNameChars] = {};
  uint8_t ready = 0;
  uint8_t enteredGame = 0;
  uint8_t joinApproved = 0;
  uint8_t joinedNetGame = 0;
  uint8_t team = kLobbyNoTeam;
  uint8_t blockA[kLobbyBlockABytes] = {};
  uint8_t custom[kLobbyCustomBytes] = {};
  uint8_t chatBlock[8] = {};
  uint8_t voiceStatus[4] = {};
  int8_t rating = 0;
  uint8_t extraSeats = 0;
  uint8_t seats = 1;
  uint32_t memberId = 0;
  uint8_t joinExtra[16] = {};
  uint8_t gameStatus = 0;
};
void LobbyPlayerInfo_Pack(const LobbyPlayerInfo& info, uint8_t* out224);
// Reads a body from a peer: the name is cut at its 33rd unit and ends there,
// the team beyond 4 reads as 4 and the rating is held to 0..10.
void LobbyPlayerInfo_Unpack(const uint8_t* in224, LobbyPlayerInfo* info);
uint64_t LobbyIdentity_UserId(const uint8_t* identity32);

class Lobby;

constexpr uint32_t kLobbyPlayerLocal = 1u << 0;
constexpr uint32_t kLobbyPlayerChanged = 1u << 1;
constexpr uint32_t kLobbyPlayerResend = 1u << 2;
constexpr uint32_t kLobbyPlayerMuted = 1u << 3;

class LobbyPlayer {
 public:
  virtual ~LobbyPlayer() = default;
  // The store backend decides here which kind of seat the member takes.
  virtual void AssignSlot() {}
  virtual uint32_t NatClass() { return 0; }

  LobbyPlayerInfo info;
  uint32_t natType = 0;  // NatClass, asked once (LobbyPlayer_GetNatType)
  Lobby* owner = nullptr;
  float graceTimer = 0.0f;
  uint32_t joinTime = 0;
  uint32_t flags = 0;
  // The displayed ping in milliseconds, as the network game's ping table
  // gives the member's network player; negative while unknown.
  int16_t latency = -1;
};

struct LobbyTeam {
  char16_t name[32] = {};
  uint32_t count = 0;
  uint32_t players[kLobbyMaxPlayers] = {};
};

// The lobby record; the selected backend supplies the class.
class Lobby {
 public:
  Lobby(uint32_t maxPlayers, uint32_t privateSlots, const uint8_t* settings52, uint8_t allowJoinInProgress);
  virtual ~Lobby();
  virtual LobbyPlayer* CreatePlayer() { return new LobbyPlayer; }
  virtual bool OnPlayerConnected(LobbyPlayer* /*player*/) { return true; }
  virtual void OnPlayerDisconnected(LobbyPlayer* /*player*/, uint32_t /*reason*/) {}
  virtual bool PublishSettings() { return true; }

  LobbyData data;
  uint32_t memberCount = 0;
  LobbyPlayer* players[kLobbyMaxPlayers] = {};
  LobbyTeam teams[kLobbyTeamCount];
  uint8_t dataChanged = 0;
  uint8_t publishPending = 0;
  double publishTime = 0.0;
  LobbyPlayer* localMember = nullptr;
  QualityMeter meter;  // over the lobby system's evaluators
  int8_t rating = 0;   // this machine's host-quality rating (the meter's)
};
void Lobby_CreatePlayerObjects(Lobby* lobby);

// One entry of the lobby browser's list.
struct LobbySearchEntry {
  uint64_t lobbyId = 0;
  uint64_t hostId = 0;
  uint8_t directAddress = 0;
  NetAddress address;
  uint16_t port = 0;
  char16_t name[kLobbyDescriptionChars + 1] = {};
  uint32_t playerCount = 0;
  uint32_t capacity = 0;
  uint32_t privateSlots = 0;
  uint16_t ping = 0;
  uint8_t passworded = 0;
  uint8_t ranked = 0;
  uint8_t seen = 0;  // in the recent lobbies (a join there failed)
  int32_t attributes[5] = {};
  uint8_t blob[32] = {};
};

struct LobbyCallbacks {
  void (*event)(int32_t kind, const void* argument) = nullptr;
  void (*searchCompleted)() = nullptr;
  void (*hostUnknown)(uint32_t memberId, uint32_t kind, uint32_t size, const uint8_t* data) = nullptr;
  void (*clientUnknown)(uint32_t kind, uint32_t size, const uint8_t* data) = nullptr;
  int32_t (*compare)(const LobbySearchEntry* a, const LobbySearchEntry* b) = nullptr;
  bool (*filter)(const LobbySearchEntry* entry) = nullptr;
};

// A search criterion on a lobby attribute: 0 equal, 1 at least, 2 at most,
// 3 not equal.
struct LobbySearchCriterion {
  uint32_t attribute = 0;
  uint32_t code = 0;
  int32_t value = 0;
};
constexpr uint32_t kLobbySearchCriteria = 7;

struct LobbySystem {
  bool initialised = false;
  int32_t state = 0;
  int32_t targetState = 0;
  int32_t errorCode = 0;
  float stateTimer = 0.0f;
  float timeInState = 0.0f;
  int32_t savedState = 0;
  uint8_t rememberedMatchCounter = 0;
  int32_t migrationHostMode = 0;
  float statusTimer = 0.0f;
  float keepAliveTimer = 0.0f;
  bool lobbyInfoReceived = false;
  bool backendReady = false;
  int32_t connectFailureCode = 11;
  uint32_t selectedResult = 0;
  bool localReady = false;
  bool sendStatusNow = false;
  bool startRequested = false;
  bool gameRunning = false;
  bool migratingInGame = false;
  bool connectedToDedicatedServer = false;
  bool invitePending = false;
  bool invitedToGame = false;
  bool joiningGameInProgress = false;
  bool ranked = false;
  bool showFriendsOnly = false;  // the next store lobby is for friends only
  uint8_t allowJoinInProgress = 0;
  bool returnToLobbyEnabled = true;
  bool noReturn = false;
  bool joinApproved = false;
  bool hostAddressDone = false;
  bool enteredGame = false;
  bool gameStatus = false;
  bool balanceInLobby = false;
  bool balanceElsewhere = false;
  bool returnNow = false;  // the in-game flow's return-now flag
  uint8_t localTeamChoice = kLobbyNoTeam;
  bool membersChanged = false;
  int32_t followUpState = 14;
  uint8_t localBlock[kLobbyBlockABytes] = {};
  char16_t localName[kLobbyNameChars] = {};
  char16_t description[kLobbyDescriptionChars + 1] = {};
  char16_t password[kLobbyPasswordChars + 1] = {};
  char16_t hostAddressText[41] = {};
  Lobby* lobby = nullptr;
  LobbyHostConnection* host = nullptr;
  LobbyClientConnection* client = nullptr;
  LobbySearchEntry* results = nullptr;
  uint32_t resultCount = 0;
  uint16_t sorted[kLobbySearchResults] = {};
  LobbySearchCriterion criteria[kLobbySearchCriteria];
  uint32_t criteriaCount = 0;
  // 0 idle, 1 start requested, 2 searching, 3 results taken, 4 complete
  // (Lobby_StartSearch); the browser's own search keeps its slots.
  int32_t searchState = 0;
  uint32_t searchKind = 1;
  LobbyCallbacks callbacks;
};

LobbySystem& LobbySystem_Get();

void LobbySystem_Startup();
void LobbySystem_Update();
void LobbySystem_Shutdown();
// "Network.TraceLobby" and the lobby's read-only variables.
void LobbySystem_RegisterCommands();
// "Network.TraceLobby" is set: the lobby and the automatch print their steps.
bool LobbySystem_Tracing();
// The frame time the timers count down by (null: the frame clock's).
void LobbySystem_SetFrameSeconds(float (*seconds)());
// The monotonic seconds the publish interval is measured in (null: the
// performance counter's).
void LobbySystem_SetClock(double (*seconds)());

void Lobby_SetState(int32_t state);
void Lobby_Create(uint32_t maxPlayers, uint32_t privateSlots, uint8_t teamCount, const uint8_t* settings52);
void Lobby_JoinSearchResult(uint32_t index, bool sorted);
void Lobby_Leave(int32_t reason);
bool Lobby_LeaveIfActive(int32_t reason);
bool Lobby_CanStartGame();
void Lobby_StartGame();
void Lobby_EndGame();
void Lobby_ConnectLocalClient();
bool Lobby_SetDescription(const char16_t* text);

bool Lobby_IsHost();
bool Lobby_IsJoined();
uint32_t Lobby_GetNumPlayers();
uint32_t Lobby_GetNumTeams();
LobbyPlayer* Lobby_GetLocalPlayer();
LobbyPlayer* Lobby_FindLocalPlayer(Lobby* lobby);
LobbyPlayer* Lobby_FindPlayerByMemberId(uint32_t memberId);
LobbyPlayer* Lobby_FindPlayerByIdentity(const uint8_t* identity32);
LobbyPlayer* Lobby_GetHostPlayer();
// The network game's word that a member's network player exists (the host
// marks the member as joined, with the id; the start handshake waits for it):
// false when no member has the identity (16 bytes of store user).
bool Lobby_MarkMemberInNetGame(const uint8_t* userId16, uint32_t netPlayerId);
uint32_t Lobby_CountExtraSeats();

// ---- the join protocol and the lobby messages

uint32_t Lobby_OnJoinRequest(const uint32_t* memberId, uint32_t size, const uint8_t* request);
void Lobby_OnMemberAccepted(const uint32_t* memberId);
void Lobby_OnMemberLost(const uint32_t* memberId, uint32_t closeReason);
void Lobby_OnMemberMessage(const uint32_t* memberId, uint16_t kind, uint32_t size, const uint8_t* data);
void Lobby_OnHostMessage(uint16_t kind, uint32_t size, const uint8_t* data);
void Lobby_OnHostConnectionLost(uint32_t closeReason);

void Lobby_HostBroadcast();
void Lobby_SendClientStatus();
void JoinRequest_Fill(uint8_t* request232);

LobbyPlayer* Lobby_AddPlayer(const LobbyPlayerInfo& info);
bool Lobby_RemovePlayerAt(uint32_t index, uint32_t reason);
void Lobby_RemovePlayer(uint32_t index);
void Lobby_RemoveAllPlayers();
void LobbyPlayer_SetFromInfo(LobbyPlayer* player, const LobbyPlayerInfo& info);
void LobbyPlayer_SetMemberId(LobbyPlayer* player, uint32_t id);
void LobbyPlayer_ApplyStatus(LobbyPlayer* player, const uint8_t* status48);
void LobbyPlayer_ApplyState(LobbyPlayer* player, const uint8_t* state128);
void LobbyPlayer_SetTeam(LobbyPlayer* player, uint8_t team);
void LobbyPlayer_SetCustomData(LobbyPlayer* player, const uint8_t* data44);
void Lobby_ApplyLobbyData(const uint8_t* body72);
void Lobby_ApplyTeams(const uint8_t* body132);
uint8_t Lobby_ChooseJoinTeam(uint32_t seats);
void Lobby_BalanceTeams();
bool Lobby_SetTeamCount(uint32_t count);
void Lobby_SetPlayerTeamByNetId(uint32_t netPlayerId, uint8_t team);
// A ping table's entries ({u32 player id, u16 round trip in ms, u16}, 8
// bytes each): the member whose network player id an entry names takes its
// round trip as its displayed ping; entries without a member are skipped.
void Lobby_TakePingTable(const uint8_t* entries, uint32_t bytes);
bool Lobby_SendData(uint32_t kind, const uint8_t* data, uint32_t size);

// The member state (kind 3) and the team table (kind 5) as the host sends them.
void LobbyPlayer_PackState(const LobbyPlayer* player, uint8_t* out128);
void Lobby_PackTeams(uint8_t* out132);
// The close reason a leave reason gives the connections, and the error code
// a close reason gives a member (with whether a migration may follow).
uint32_t Lobby_LeaveCloseReason(int32_t reason);
int32_t Lobby_CloseErrorCode(uint32_t closeReason, bool* mayMigrate);

// The remote console's view of the lobby (Rcon_SetLobby).
class RconLobby;
RconLobby* LobbySystem_RconLobby();

// Back to the state before start-up (tests).
void LobbySystem_Reset();
