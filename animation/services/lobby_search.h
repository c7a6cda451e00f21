// The lobby search records the network layer keeps and the server browser
// reads: the result array (512 entries, the first result-count valid), the
// display order over it, the filters a search is started with, the sort
// and result-filter slots, and the texts of a join.
#pragma once
#include <cstdint>

constexpr uint32_t kLobbySearchCapacity = 512;
constexpr uint32_t kLobbySearchKeyCount = 5;
constexpr uint32_t kLobbyResultNameLength = 64;
// Pings without a measurement.
constexpr int16_t kLobbyPingUnmeasured = -2;

struct LobbySearchResult {
  char16_t lobbyName[kLobbyResultNameLength] = {};
  char16_t hostName[kLobbyResultNameLength] = {};
  int32_t currentPlayers = 0;
  int32_t maxPlayers = 0;
  uint8_t excluded = 0;  // marked while listing: shows no ping
  int16_t ping = kLobbyPingUnmeasured;  // ms; -2 unmeasured, -3 and -4 no ping
  uint8_t hasPassword = 0;
  int32_t gameType = 0;  // 0..3 co-op, 4..13 adversarial
  uint32_t map = 0;      // NameHash of the level name
  uint8_t timeLimitMins = 0;
  uint8_t windStrength = 0;
  int32_t scoreLimit = 0;
  // Bit 0 dedicated server, 1 match in progress, 18 friendly fire; the
  // rule switches of the filters.
  uint32_t optionBits = 0;
};

// One search filter {key index, comparison, value}.
struct LobbySearchFilter {
  int32_t key = 0;
  int32_t comparison = 0;
  int32_t value = 0;
};

struct LobbyJoinTexts {
  char16_t joinPassword[32] = {};
  char16_t typedPassword[32] = {};
  char16_t joinedName[40] = {};
  const char16_t* joiningName = nullptr;
};

using LobbyResultCompareFn = int (*)(const LobbySearchResult* a, const LobbySearchResult* b);
using LobbyResultFilterFn = bool (*)(const LobbySearchResult* result);

// What the network layer keeps for the browser between searches.
struct LobbySearchSlots {
  LobbySearchSlots() {
    for (uint32_t i = 0; i < kLobbySearchCapacity; ++i) order[i] = uint16_t(i);
  }
  int32_t state = 0;  // 0 idle, 1 requested, 2 listing, 3 received, 4 finished
  uint16_t order[kLobbySearchCapacity] = {};
  LobbyResultCompareFn compare = nullptr;
  LobbyResultFilterFn filter = nullptr;
  uint32_t kindMask = 1;  // bit 0 player-hosted, bits 1 and 2 dedicated
  int32_t keys[kLobbySearchKeyCount] = {-1, -1, -1, -1, -1};
  LobbyJoinTexts join;
};

// The display name of a result: its lobby name, or the host's name when
// that is empty.
inline const char16_t* LobbyResult_GetName(const LobbySearchResult* r) {
  return r->lobbyName[0] ? r->lobbyName : r->hostName;
}
