// The program's records of store lobbies: creating one with its published
// data, joining one by id, leaving it, publishing host information and data
// values while the user owns it, the "connect" rich presence, and searching
// the store's lobby list with a chosen set of data keys fetched from every
// lobby found. The peer records follow the lobby's members.
//
//   int32_t key = Galaxy_CreateLobby(entries, count, 8);   // state 1 -> 4
//   GalaxyLobbyRecord* r = Galaxy_FindLobby(key);
//   GalaxyLobbyRecord_SetDataValue(r, hash, "%u", 3);
//   Galaxy_LeaveCurrentLobby();
//
// Store results arrive through listeners during the store pump. Main thread.
#pragma once
#include <cstdint>

constexpr uint32_t kLobbyDataKeyBytes = 32;
constexpr uint32_t kLobbyDataValueBytes = 128;
constexpr uint32_t kGalaxySearchResults = 512;

struct LobbyDataEntry {
  uint32_t keyHash = 0;
  char key[kLobbyDataKeyBytes] = {};
  char value[kLobbyDataValueBytes] = {};
};
// Formats the key (cut to 31 bytes) and stores its hash; the value likewise.
void LobbyDataEntry_SetKey(LobbyDataEntry* e, const char* key);
void LobbyDataEntry_SetValue(LobbyDataEntry* e, const char* value);
// 32 bytes as 64 lower-case hexadecimal digits.
void LobbyDataEntry_SetHexValue(LobbyDataEntry* e, const uint8_t* bytes32);

class GalaxyLobbyListeners;
class GalaxyRecordListener;

struct GalaxyLobbyRecord {
  uint64_t lobbyId = 0;
  uint32_t state = 0;  // 0 idle, 1 creating, 2 joining, 3 failed, 4 in lobby
  uint32_t enterResult = 0;
  LobbyDataEntry* data = nullptr;
  uint32_t dataCount = 0;
  int32_t key = -1;
  uint32_t enteredFrame = 0;
  GalaxyRecordListener* listener = nullptr;
  GalaxyLobbyRecord* prev = nullptr;
  GalaxyLobbyRecord* next = nullptr;
};

struct GalaxyLobbySearchResult {
  uint64_t lobbyId = 0;
  uint64_t hostId = 0;
  uint8_t dataReceived = 0;
  LobbyDataEntry* data = nullptr;
  uint32_t dataCount = 0;
  char16_t hostName[64] = {};
  char16_t description[64] = {};
};

struct GalaxyLobbySearch {
  bool searching = false;
  uint32_t searchState = 0;  // 2 while a list request is out
  double searchStart = 0.0;
  uint32_t resultCount = 0;
  GalaxyLobbySearchResult* results = nullptr;
  char (*fetchKeys)[kLobbyDataKeyBytes] = nullptr;
  uint32_t fetchKeyCount = 0;
};

// A search filter: compared as a number; 0 equal, 1 at most, 2 at least,
// 3 not equal.
struct GalaxyLobbyFilter {
  char key[32] = {};
  int32_t value = 0;
  uint32_t comparison = 0;
};

GalaxyLobbySearch& Galaxy_LobbySearch();
GalaxyLobbyRecord* Galaxy_LobbyRecords();
// The key of the current store lobby record (-1 none), shared with the
// lobby backend.
int32_t& Galaxy_CurrentLobbyKey();

int32_t Galaxy_CreateLobby(const LobbyDataEntry* entries, uint32_t count, uint32_t maxMembers);
int32_t Galaxy_JoinLobby(uint64_t lobbyId, const char* const* keyNames, uint32_t count);
GalaxyLobbyRecord* Galaxy_FindLobby(int32_t key);
void Galaxy_LeaveCurrentLobby();
bool GalaxyLobbyRecord_IsOwner(const GalaxyLobbyRecord* r);
bool GalaxyLobbyRecord_SetHostInfo(GalaxyLobbyRecord* r, const char16_t* name, uint64_t hostId);
bool GalaxyLobbyRecord_SetDescription(GalaxyLobbyRecord* r, const char16_t* text);
bool GalaxyLobbyRecord_SetDataValue(GalaxyLobbyRecord* r, uint32_t keyHash, const char* value);
void Galaxy_StartLobbySearch(const GalaxyLobbyFilter* filters, uint32_t filterCount, const char* const* fetchKeys,
                             uint32_t fetchKeyCount);
void Galaxy_CancelLobbySearch();
// The pump's end of a search that has run more than 30 s.
void Galaxy_ExpireLobbySearch();
// Whether a store user is a member of the current store lobby.
bool Galaxy_IsCurrentLobbyMember(uint64_t userId);

// The store listeners of the lobby list, data and leaving (Galaxy_Startup
// and Galaxy_Shutdown through their hooks).
void Galaxy_CreateLobbyListeners();
void Galaxy_DeleteLobbyListeners();
// Every record destroyed, the search cancelled (tests, shutdown).
void Galaxy_ClearLobbies();
// The time the 30 s search limit is measured in (null: the frame clock's).
void Galaxy_SetLobbyClock(double (*seconds)());
