/*
 * Moves the link through its states, one step per NetLink_Update: the status decides which
 * requests are accepted, the level which subsystems are run or stopped. NetLink_Connect starts a
 * level, and the NetLink_On... functions and NetLink_Fail move the status on when a step completes
 * or goes wrong. Reaching disconnected from level 0 deletes the online components, so a platform
 * pointer has to be fetched again after any call that can change the status.
 */
#include "network/online/net_link.h"

#include "app/console.h"
#include "app/console_registry.h"
#include "network/base/net_game.h"
#include "network/game/net_game_connections.h"
#include "network/online/online_services.h"
#include "network/transport/net_connection_game.h"

namespace {
NetLinkState g_netLink;
NetLinkHooks g_netLinkHooks;
bool g_netLinkBoardDebug = false;

OnlineLinkState& LinkState() { return OnlineLink_State(); }

// Tests the bits 512 and 1024, so drops such as 513 (512 + 1) and failures such as 1040 (1024 +
// 16) are both cleared. A code with neither bit, such as 255, stays.
void LinkClearDropError() {
  if (g_netLink.error & kNetLinkErrDropMask) g_netLink.error = 0;
}

void CallHook(void (*fn)()) {
  if (fn) fn();
}

// ---- console callbacks
bool ConnectCommand(int32_t type, bool noArgument, bool help) {
  if (help) {
    Console_PrintfNarrow("initiate network startup with type (0 = internet, 1 = LAN, 2 = Adhoc)");
    return true;
  }
  return NetLink_Connect(noArgument ? 0 : type);
}

bool DisconnectCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("initiate network shutdown");
    return true;
  }
  const int32_t status = LinkState().status;
  if (status != kNetLinkConnected && status != kNetLinkDisconnecting) return false;
  Network_Shutdown();
  LinkState().status = kNetLinkDisconnecting;
  return true;
}

bool ResetErrorCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("if connection state is 'dropped' change it to 'disconnected'");
    return true;
  }
  if (!(g_netLink.error & kNetLinkErrDropMask)) return false;
  g_netLink.error = 0;
  return true;
}

bool IsDisconnectedCommand(bool help) {
  if (help) {
    Console_PrintfNarrow("use to detect error conditions");
    return true;
  }
  Console_PrintfNarrow(LinkState().status == kNetLinkDisconnected ? "1" : "0");
  return true;
}

// Takes ownership of the command: it goes to the console, or is deleted when the name is taken, so
// a second registration adds nothing.
void LinkCommand(const char16_t* name, ConsoleCommand* command) {
  if (!Console_FindCommand(name)) Console_RegisterNewCommand(name, command);
  else delete command;
}

void LinkReadOnlyInt(const char16_t* name, int32_t* storage, int32_t min, int32_t max, const char* help) {
  if (Console_FindVariable(name)) return;
  ConsoleVariable* v = Console_RegisterVariable(name, kConsoleVarInt, ConsoleVarDesc_Int(storage, min, max));
  if (Console_IsRejected(v)) return;
  v->readOnly = 1;
  ConsoleVariable_SetHelp(v, help);
}

// The network game in play loses its connection with the link.
void LinkDropNetworkGame() {
  NetGame* game = NetGame_Get();
  NetConnectionGame* connections = NetGameConnections_Game();
  if (!game || !game->networked || !connections || !connections->established) return;
  connections->established = false;
  connections->disconnectReason = ORVEX_NDR_CONNECTION_DROPPED;
}

// Level 1 goes down to a basic connection when one was made and falling
// back is wanted, else the link shuts down; level 0 ends disconnected.
void LinkGoDown() {
  // The level drops first, so Network_Shutdown below runs as level 0. A full teardown from level 1
  // thus takes two disconnect steps: status 4 at level 1, 4 at level 0, then 0. With fallback it
  // ends after the first, at status 2 and type 4.
  if (LinkState().level == 1) {
    LinkState().level = 0;
    if (g_netLink.wasConnected && g_netLink.fallback) {
      LinkState().status = kNetLinkConnected;
      LinkState().type = 4;
    } else {
      Network_Shutdown();
      LinkState().status = kNetLinkDisconnecting;
    }
  } else {
    LinkState().status = kNetLinkDisconnected;
    OnlineServices_Release();
  }
}
}  // namespace

NetLinkState& NetLink_State() { return g_netLink; }
NetLinkHooks& NetLink_Hooks() { return g_netLinkHooks; }
int32_t NetLink_Status() { return LinkState().status; }
int32_t NetLink_Type() { return LinkState().type; }
int32_t NetLink_Level() { return LinkState().level; }

void NetLink_RegisterCommands() {
  g_netLink.lobbyEnabled = false;
  LinkCommand(u"Network.NetLink.Connect",
          ConsoleCommand_InitIntArg(new ConsoleCommand, u"Network.NetLink.Connect", &ConnectCommand));
  LinkCommand(u"Network.NetLink.Disconnect",
          ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.NetLink.Disconnect", &DisconnectCommand));
  LinkCommand(u"Network.NetLink.ResetError",
          ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.NetLink.ResetError", &ResetErrorCommand));
  LinkCommand(u"Network.NetLink.IsDisconnected",
          ConsoleCommand_InitNoArg(new ConsoleCommand, u"Network.NetLink.IsDisconnected", &IsDisconnectedCommand));
  OnlineServices_RegisterConsole();
  LinkReadOnlyInt(u"Network.NetLink.Status", &LinkState().status, 0, 5,
              "Network LinkState Status:\n 0=discon, 1=cncting, 2=conn, 4=dcncting, 5=onlncnf\n\n255=chk gspy, "
              "1277=gspy unavail, 1278=gspy temp unavail, 1279=gspy DNSfail\n\n 512=dropped, 513=duplogon, "
              "514=signedout\n\n 1024=failed, 1025=prntlctrl, 1026=notsignedin");
  LinkReadOnlyInt(u"Network.NetLink.Type", &LinkState().type, 0, 1, "network link type:\n 0 = internet, 1 = LAN, 2 = Adhoc");
  // The codes run up to 1040: the range covers them all.
  LinkReadOnlyInt(u"Network.NetLink.Error", &g_netLink.error, 0, 2047, "network error");
  LinkReadOnlyInt(u"Network.NetLink.Level", &LinkState().level, 0, 1,
              "network level type: 0=Basic Backend (Singleplayer), 1=Full Multiplayer");
  LinkReadOnlyInt(u"Network.NetLink.Progress", &g_netLink.progress, 0, 100,
              "network link progress: progress of the current state, range = 0 -> 100");
  if (!Console_FindVariable(u"Network.Leaderboards.SinglePlayer.ShowDebug"))
    Console_RegisterVariable(u"Network.Leaderboards.SinglePlayer.ShowDebug", kConsoleVarBool,
                             ConsoleVarDesc_Bool(&g_netLinkBoardDebug));
}

bool NetLink_Connect(int32_t type) {
  g_netLink.startState = 5;
  if (type < 0 || type > 4) {
    Console_PrintfNarrow("invalid netlink type");
    return false;
  }
  LinkClearDropError();
  const int32_t status = LinkState().status;
  bool admitted = status == kNetLinkDisconnected;
  // While still at level 0, another connect may change the type of a start under way or upgrade a
  // basic connection. Type 4 is refused, as it asks for no more than that basic connection.
  if ((status == kNetLinkConnecting || status == kNetLinkOnlineConfig || status == kNetLinkConnected) &&
      LinkState().level == 0 && type != 4)
    admitted = true;
  if (!admitted) {
    g_netLink.lobbyEnabled = false;
    return false;
  }
  // Only a type 4 start from disconnected asks for fallback. The flag survives a successful
  // upgrade by NetLink_Connect(0), and LinkGoDown later uses it to return to the basic connection.
  if (status == kNetLinkDisconnected && type == 4) g_netLink.fallback = true;
  int32_t& pending = OnlineServices_PendingLinkType();
  const int32_t chosen = pending >= 0 && pending <= 4 ? pending : type;
  bool result = false;
  // OnlineServices_Select reads the pending type itself, so it may be cleared only after this
  // call. Both branches clear it, so it counts for one connect. On failure the status is not
  // changed.
  if (!OnlineServices_Select(type) || !NetPlatformService_Get()) {
    pending = kOnlinePendingLinkNone;
    g_netLink.fallback = false;
    g_netLink.error = kNetLinkErrFailed;
  } else {
    pending = kOnlinePendingLinkNone;
    LinkState().type = chosen;
    // A start under way is not started again, only its type changes. If type 4 is connecting and
    // type 0 is asked for, NetLink_OnStartUpDone finds type 0 and goes on to level 1.
    if (status == kNetLinkConnecting || status == kNetLinkOnlineConfig) {
      result = true;
    } else {
      // The old status picks the level: from 2 this is the upgrade to level 1, from 0 the basic
      // start. The status must be 1 before StartUp, because NetLink_Fail ignores any status other
      // than 1 and 5.
      LinkState().level = status == kNetLinkConnected ? 1 : 0;
      LinkState().status = kNetLinkConnecting;
      g_netLink.error = NetPlatformService_Get()->StartUp(status);
      if (g_netLink.error != 0) NetLink_Fail(g_netLink.error);
      else result = true;
    }
  }
  g_netLink.lobbyEnabled = result && LinkState().type != 3;
  return result;
}

void NetLink_Update() {
  NetPlatformService* platform = NetPlatformService_Get();
  switch (LinkState().status) {
    case kNetLinkConnecting:
      LeaderboardUpload_Update();
      if ((platform = NetPlatformService_Get())) platform->ConnectStep();
      break;
    case kNetLinkConnected:
      if (LinkState().level == 1 && g_netLink.lobbyEnabled) CallHook(g_netLinkHooks.lobbyUpdate);
      else if (LinkState().level == 0) LeaderboardUpload_Update();
      if ((platform = NetPlatformService_Get())) platform->CheckOnline();
      break;
    case kNetLinkDisconnecting:
      if (platform) platform->DisconnectStep();
      else NetLink_OnDisconnectStep();
      break;
    case kNetLinkOnlineConfig: {
      if (platform) platform->CheckOnline();
      // CheckOnline may have moved the status; without this test the steps below could set a link
      // that is going down back to connected.
      if (LinkState().status != kNetLinkOnlineConfig) break;
      OnlineConfigService* config = OnlineConfigService_Get();
      if (!g_netLink.lobbyEnabled || !config) {
        LinkState().status = kNetLinkConnected;
      } else if (g_netLink.configSteps == 0) {
        config->Begin(1);
        g_netLink.configSteps = 1;
      } else if (g_netLink.configSteps == 1 && config->Poll(1)) {
        g_netLink.configSteps = 2;
        LinkState().status = kNetLinkConnected;
      }
      break;
    }
    default:
      break;
  }
}

// Stops the platform last, so the hooks run before it goes down. The level at the time of the call
// picks between chat and lobby. The status is untouched: the callers here set it to 4 afterwards.
void Network_Shutdown() {
  CallHook(g_netLinkHooks.leaderboardsOff);
  if (LinkState().level == 0 && g_netLink.lobbyEnabled) CallHook(g_netLinkHooks.chatStop);
  if (LinkState().level == 1) CallHook(g_netLinkHooks.lobbyShutdown);
  if (NetPlatformService* platform = NetPlatformService_Get()) platform->ShutDown();
}

void NetLink_OnStartUpDone(bool ok) {
  if (!ok) {
    NetLink_Fail(kNetLinkErrFailed);
    return;
  }
  if (LinkState().level == 1) {
    if (g_netLink.lobbyEnabled) CallHook(g_netLinkHooks.lobbyStartup);
    g_netLink.configSteps = 0;
    LinkState().status = kNetLinkOnlineConfig;
    return;
  }
  if (g_netLink.lobbyEnabled) {
    if (ChatService* chat = ChatService_Get()) chat->Start();
  }
  LinkState().status = kNetLinkConnected;
  g_netLink.wasConnected = true;
  // For types other than 4 the basic connection is only a stage: the status is 2 by now, so this
  // second connect starts level 1.
  if (LinkState().type != 4) NetLink_Connect(LinkState().type);
}

void NetLink_OnDisconnectStep() {
  if (LinkState().status != kNetLinkDisconnecting) return;
  LinkGoDown();
}

void NetLink_OnLinkLost(int32_t code, bool quiet) {
  const int32_t status = LinkState().status;
  const int32_t level = LinkState().level;
  const bool acts = (status == kNetLinkConnected && level >= 0) ||
                    (level == 1 && (status == kNetLinkConnecting || status == kNetLinkOnlineConfig)) ||
                    (status == kNetLinkDisconnecting && g_netLink.wasConnected && g_netLink.fallback) ||
                    (level == 1 && !quiet);
  if (!acts) return;
  LinkDropNetworkGame();
  // A quiet loss at level 1 keeps wasConnected, so LinkGoDown may return to the basic connection;
  // otherwise the flag is cleared and the link goes all the way down. A link already disconnecting
  // goes no further here, as its teardown is under way.
  if (!quiet && level == 1) g_netLink.wasConnected = false;
  if (status == kNetLinkDisconnecting) return;
  g_netLink.dropReported = LinkState().type != 4 ? 1 : 0;
  // Has to come before the error is stored: NetLink_Fail records 1024, which the caller's code,
  // say 512, then replaces.
  if (status == kNetLinkConnecting) NetLink_Fail(kNetLinkErrFailed);
  g_netLink.error = code;
  Network_Shutdown();
  LinkState().status = kNetLinkDisconnecting;
}

// Acts only while a start is under way, so a late or repeated report returns false. At level 0 the
// owned platform service is deleted by the time this returns, so callers must not use an older
// pointer to it.
bool NetLink_Fail(int32_t code) {
  const int32_t status = LinkState().status;
  if (status != kNetLinkConnecting && status != kNetLinkOnlineConfig) return false;
  g_netLink.error = code;
  g_netLink.dropReported = LinkState().type != 4 ? 1 : 0;
  OnlineServices_PendingLinkType() = kOnlinePendingLinkNone;
  CallHook(g_netLinkHooks.clearInvitePending);
  if (NetPlatformService* platform = NetPlatformService_Get()) platform->LinkLost(status - 1);
  LinkGoDown();
  return true;
}

bool LeaderboardUpload_Begin() {
  LeaderboardUploadService* upload = LeaderboardUploadService_Get();
  NetGame* game = NetGame_Get();
  if (!upload || (game && game->networked) || g_netLink.uploadState != 0) return false;
  upload->BeginUpload(0);
  g_netLink.uploadState = 2;
  return true;
}

void LeaderboardUpload_Update() {
  LeaderboardUploadService* upload = LeaderboardUploadService_Get();
  if (!upload) return;
  // Going up to level 1 ends an upload begun on the basic connection. Clearing the state also lets
  // LeaderboardUpload_Begin accept a new one.
  if ((LinkState().status == kNetLinkConnecting || LinkState().status == kNetLinkOnlineConfig) && LinkState().level == 1) {
    upload->CancelUpload();
    g_netLink.uploadState = 0;
  }
  upload->Update();
  if (g_netLink.uploadState == 2 && upload->PollUpload()) g_netLink.uploadState = 0;
}

void NetLink_Reset() {
  OnlineServices_Release();
  // Assigned in place, which keeps the addresses given to the console variables valid. The hooks
  // are not reset.
  LinkState() = OnlineLinkState{};
  g_netLink = NetLinkState{};
  OnlineServices_PendingLinkType() = kOnlinePendingLinkNone;
}
