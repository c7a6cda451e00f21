// What the lobby pages read of the lobby system: a copy of the current
// lobby (its members, teams, maximum players and host), and the record of
// the lobby system's switches and values that the pages set and read (its
// password, friends-only and join-in-progress flags, the automatch, the
// local ready flag and team request, the four hooks). The network layer
// fills the copy and keeps the record; the null service keeps a record of
// its own and has no lobby to copy.
#pragma once
#include <cstdint>

constexpr uint32_t kLobbyViewMembers = 16;
constexpr uint32_t kLobbyViewTeams = 4;
constexpr uint32_t kLobbyViewNameLength = 32;
constexpr uint32_t kLobbyMemberDataSize = 44;
// Member flag bits.
constexpr uint8_t kLobbyMemberLocal = 0x1;
constexpr uint8_t kLobbyMemberMuted = 0x8;

struct LobbyMemberView {
  uint64_t platformUser = 0;
  uint32_t memberId = 0;
  uint32_t playerId = 0;  // the network player id
  char16_t name[kLobbyViewNameLength] = {};
  uint8_t flags = 0;
  uint8_t ready = 0;
  uint8_t inGame = 0;
  uint8_t team = 0;
  uint8_t micAttached = 0;
  uint8_t chatRestricted = 0;
  int16_t latency = -1;  // milliseconds; negative while unknown
  uint32_t kills = 0;    // the word of its replicated lobby data
  uint8_t gameData[kLobbyMemberDataSize] = {};  // bytes 0..27: its published record
};

struct LobbyTeamView {
  char16_t name[kLobbyViewNameLength] = {};
  uint32_t count = 0;
  uint8_t members[kLobbyViewMembers] = {};  // indices into the member array
};

// As the host sent it: counts and indices are not checked here.
struct LobbyView {
  uint32_t memberCount = 0;
  uint8_t teamCount = 0;
  uint8_t maxPlayers = 0;
  uint32_t hostMemberId = 0;
  LobbyMemberView members[kLobbyViewMembers];
  LobbyTeamView teams[kLobbyViewTeams];
};

// The lobby system's hooks the lobby pages install (null: none).
// Automatch events carry a kind and a word; lobby data messages their
// sending member, type, body and size (true: handled); lobby events a kind,
// a word (kind 0: the previous state) and the member (kinds 3 and 4).
using LobbyAutomatchEventHook = void (*)(int32_t kind, uint32_t data);
using LobbyMessageHook = bool (*)(uint32_t senderMemberId, uint32_t type, const uint8_t* body, uint32_t size);
using LobbyEventHook = void (*)(int32_t kind, uint32_t data, const LobbyMemberView* member);

struct LobbySystemRecord {
  bool menusActive = false;  // the lobby pages are up
  int32_t searchMode = 0;
  bool automatch = false;         // the lobby was made by a quick-match search
  int32_t automatchState = 0;     // 0 idle .. 10 finished
  int32_t automatchMin = 0, automatchMax = 0;
  bool ranked = false;
  bool sameRound = false;
  bool joinedByAddress = false;  // joined on the local network
  bool localReady = false;
  uint8_t requestedTeam = 4;  // 4: none
  bool joinInProgress = false;
  bool friendsOnly = false;
  char16_t password[32] = {};  // a secret: never printed
  bool preGameSettingsChanged = false;
  bool inMatchSettingsChanged = false;
  char hostName[17] = "host";  // advertised on the local network
  const char16_t* descriptionSource = nullptr;
  // The host-migration policy (when the lobby system has one).
  int32_t leaveReason = 0;  // 0: none
  bool sessionReady = false;
  float stateSeconds = 0.0f;  // how long the lobby has been in its state
  uint8_t gamePhase = 0;    // the lobby's game phase byte
  bool hasMigrationPolicy = false;
  bool migrationInLobby = false, migrationInMatch = false;
  uint32_t migrationWords[2] = {};
  LobbyAutomatchEventHook automatchHook = nullptr;
  LobbyMessageHook hostMessageHook = nullptr;
  LobbyMessageHook peerMessageHook = nullptr;
  LobbyEventHook lobbyEventHook = nullptr;
};

// The quick-match search's tuning and the least bandwidth for hosting.
struct MatchmakingTuning {
  float rangeUpper = 0.9f;
  float rangeLower = 0.15f;
  int32_t searchTimeoutMs = 10000;
  float intervals[3] = {30.0f, 60.0f, 300.0f};
  float weights[3] = {30.0f, 60.0f, 30.0f};
  float fractions[3] = {0.8f, 0.8f, 0.0f};
  int32_t pingLow = 50, pingHigh = 250;
  int32_t maxResults = 20;
  int32_t countLimit = 8;
  int32_t countDecrement = 3;
  uint32_t minimumHostBandwidth = 128000;
};
