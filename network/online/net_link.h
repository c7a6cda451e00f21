// The network link: the process-wide state of the connection to the online
// backend. The menus drive it through the "Network.NetLink." commands and
// watch its read-only variables; a connection goes up in two levels, the
// basic backend (level 0) and then full multiplayer (level 1), and a drop
// or a failure records an error code and brings the link down, possibly
// back to a basic connection of type 4.
//
//   NetLink_RegisterCommands();      // engine start-up
//   NetLink_Connect(0);              // 0 -> 1 -> 2 (level 0) -> 1 -> 5 -> 2 (level 1)
//   ... every frame: NetLink_Update();
//   Network_Shutdown();              // 2 -> 4 -> 0
//
// Status, type and level live in OnlineLink_State() (the online components
// read them there). Main thread.
#pragma once
#include <cstdint>

constexpr int32_t kNetLinkDisconnected = 0;
constexpr int32_t kNetLinkConnecting = 1;
constexpr int32_t kNetLinkConnected = 2;
constexpr int32_t kNetLinkDisconnecting = 4;
constexpr int32_t kNetLinkOnlineConfig = 5;

constexpr int32_t kNetLinkErrDropped = 512;
constexpr int32_t kNetLinkErrDuplicateLogon = 513;
constexpr int32_t kNetLinkErrSignedOut = 514;
constexpr int32_t kNetLinkErrFailed = 1024;
constexpr int32_t kNetLinkErrParental = 1025;
constexpr int32_t kNetLinkErrNotSignedIn = 1026;
constexpr int32_t kNetLinkErrSockets = 1040;
constexpr int32_t kNetLinkErrDropMask = 0x600;

struct NetLinkState {
  int32_t error = 0;
  int32_t progress = 0;
  bool lobbyEnabled = false;
  bool fallback = false;
  bool wasConnected = false;
  uint32_t dropReported = 0;
  uint32_t configSteps = 0;
  int32_t uploadState = 0;  // 0 idle, 2 uploading
  // The link-start state: 5 once the link has been started (and before,
  // so a game may start without a link); 0 while a store lobby join has
  // begun that no connect has followed yet.
  int32_t startState = 5;
};
NetLinkState& NetLink_State();
// The link's status, type and level (OnlineLink_State()).
int32_t NetLink_Status();
int32_t NetLink_Type();
int32_t NetLink_Level();

// The lobby system, chat and leaderboards that the link drives; each is
// skipped while unset.
struct NetLinkHooks {
  void (*lobbyStartup)() = nullptr;
  void (*lobbyUpdate)() = nullptr;
  void (*lobbyShutdown)() = nullptr;
  void (*clearInvitePending)() = nullptr;
  void (*chatStop)() = nullptr;
  void (*leaderboardsOff)() = nullptr;
};
NetLinkHooks& NetLink_Hooks();

void NetLink_RegisterCommands();
void NetLink_Update();
bool NetLink_Connect(int32_t type);
void Network_Shutdown();
void NetLink_OnStartUpDone(bool ok);
void NetLink_OnDisconnectStep();
void NetLink_OnLinkLost(int32_t code, bool quiet);
bool NetLink_Fail(int32_t code);
bool LeaderboardUpload_Begin();
void LeaderboardUpload_Update();
// Back to disconnected with nothing selected (tests and engine shutdown).
void NetLink_Reset();
