// The store platform's start-up, sign-in, join requests and shutdown.
// Galaxy_Startup brings the store client up in the first engine phase and
// signs the user in; every other store operation tests GalaxyState's
// initialised flag first and does nothing while it is clear, so the program
// runs on without the store when its client is not there.
//
//   Galaxy_Startup();                 // "Galaxy_Init"
//   ... each frame the shell pumps PlatStore_ProcessData
//   Galaxy_Shutdown();                // "Galaxy_Shutdown"
//
// A join request (from the store client, or a "+connect_<lobby id>" token
// of the command line) leaves a pending StoreJoinRequest that the store
// lobby backend consumes. Main thread only.
#pragma once
#include <cstdint>

constexpr uint32_t kGalaxyPersonaChars = 128;  // terminator included
constexpr uint32_t kGalaxyPersonaBytes = 128;  // UTF-8, terminator included
constexpr int32_t kGalaxyNatTypeUnknown = 5;

class GalaxyGlobalListeners;
class GalaxyAuthListener;

struct GalaxyState {
  bool initialised = false;
  bool signedIn = false;
  bool signInPending = false;
  uint32_t signInAttempts = 0;
  bool personaNameFetched = false;
  char16_t personaName[kGalaxyPersonaChars] = {};
  int32_t natType = kGalaxyNatTypeUnknown;
  GalaxyGlobalListeners* globalListeners = nullptr;
  GalaxyAuthListener* authListeners = nullptr;
};

struct StoreJoinRequest {
  bool pending = false;
  bool byLobbyId = false;
  uint64_t lobbyId = 0;
};

GalaxyState& Galaxy_State();
StoreJoinRequest& Galaxy_JoinRequest();

void Galaxy_Startup();
void Galaxy_Shutdown();
void Galaxy_SignIn();
// The store client is reached, the user signed in and logged on.
bool Galaxy_IsOnline();
void Galaxy_HandleConnectToken(const char* token);
// Strict unsigned 64-bit parse: blanks, one sign, "0x" for hexadecimal
// (hexadecimal without it only with allowHex), no leading zero in decimal,
// "-" only for zero, no overflow, only blanks after the digits.
bool Galaxy_ParseUInt64(const char* text, uint64_t* out, bool allowHex);

// ---- what later owners fill (the store lobbies, statistics, peers) ----
// Each returns at once while unset.
struct GalaxyHooks {
  // The store lobby record in the joined state has this id.
  bool (*joinedLobbyIs)(uint64_t lobbyId) = nullptr;
  // The network layer's start count is non-zero.
  bool (*networkStarted)() = nullptr;
  // The lobby listeners, stats listeners and peer records: created after
  // sign-in, and the shutdown's first four steps in their order.
  void (*createLobbyListeners)() = nullptr;
  void (*createStatsListeners)() = nullptr;
  void (*deleteStatsListeners)() = nullptr;
  void (*cancelLobbySearch)() = nullptr;
  void (*deleteLobbyListeners)() = nullptr;
  void (*removePeers)() = nullptr;
  // The user's statistics and achievements have arrived (unset: nothing
  // to wait for).
  bool (*statsArrived)() = nullptr;
};
GalaxyHooks& Galaxy_Hooks();
