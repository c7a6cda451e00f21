/*
 * Ties the network into the engine: Network_Install hands over the services and callbacks and
 * registers the steps that the engine runs later at init and shutdown. The modules are joined by
 * function pointers, so the store reaches the connections, the lobby listeners and the statistics
 * through its hooks, and the link drives the lobby through its own. Console variables are
 * registered from init steps, and the trace switches are shared by address with the code that
 * reads them. At shutdown a running game's connections are closed before the link goes down.
 */
#include "network/game/network_install.h"

#include "app/command_line.h"
#include "app/console_registry.h"
#include "app/console/remote_console.h"
#include "app/engine.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"
#include "network/game/net_game_connections.h"
#include "network/game/net_game_service.h"
#include "network/game/net_loopback.h"
#include "network/lan/lan_commands.h"
#include "network/lobby/lobby_system.h"
#include "network/online/leaderboards.h"
#include "network/online/net_link.h"
#include "network/online/online_services.h"
#include "network/replication/net_msg_table.h"
#include "network/replication/net_packed_trace.h"
#include "network/replication/net_replication.h"
#include "network/replication/net_system_dispatch.h"
#include "network/replication/world_state.h"
#include "network/transport/net_transport.h"
#include "network/store/galaxy_platform.h"
#include "network/store/galaxy_lobbies.h"
#include "network/store/galaxy_stats.h"
#include "network/store/store_connections.h"
#include "network/store/store_peers.h"

namespace {
NetGameService g_netGameService;
// Built on the first call and kept until the program exits, so the pointer given to
// NetLinkService_Install stays valid.
NetLinkService* LinkAnswers() {
  static NetLinkAnswers answers;
  return &answers;
}
bool g_networkInstalled = false;
// The network's trace switches, read where they lie.
struct NetworkTraces {
  // The console variable and the replication code both hold this bool's address, so it must stay
  // at file scope: a change in the console takes effect without any call.
  bool replication = false;
  bool transport = false;
} g_traces;

void ReplicationConsole() {
  // This one variable stands for the whole step: when it exists, the transport variable and both
  // trace switches are taken as set up too.
  if (Console_FindVariable(u"Network.TraceReplication")) return;
  ConsoleVariable* v =
      Console_RegisterVariable(u"Network.TraceReplication", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traces.replication));
  ConsoleVariable_SetHelp(v, "Prints each replication bundle sent and received and each object it brings.");
  NetReplication_SetTraceSwitch(&g_traces.replication);
  ConsoleVariable* t =
      Console_RegisterVariable(u"Network.TraceTransport", kConsoleVarBool, ConsoleVarDesc_Bool(&g_traces.transport));
  ConsoleVariable_SetHelp(t, "Prints each pass that sends reliable datagrams again, each datagram dropped for "
                             "coming too far ahead, each spell of a link without datagrams, each connection's "
                             "figures as it ends and the socket's as it closes.");
  NetTransport_SetTraceSwitch(&g_traces.transport);
  NetLoopback_RegisterConsole();
}

void NetConnectionsInitStep() {
  Network_RegisterTimeoutVariables();
  LanCommands_Register();
}

// A program that closes during a networked game says goodbye to its peers.
// The link, when up, goes down with one last step.
void NetworkShutdownStep() {
  // The transport is null outside a networked game, so this test skips the close when no such game
  // runs. It comes first so that the connections close before the link is taken down.
  if (NetSession_Transport()) NetGame_CloseConnections();
  if (NetLink_Status() == kNetLinkConnected) Network_Shutdown();
  // Runs whether or not the link was up.
  NetLink_Update();
}
// Lowers the flag that InvitationPending answers; the link calls it through its hook and so needs
// no knowledge of the lobby system.
void NetworkClearInvitePending() { LobbySystem_Get().invitePending = false; }

// The lobby and its store records go before the store does.
void NetworkLobbyShutdown() {
  LobbySystem_Shutdown();
  Galaxy_ClearLobbies();
}
}  // namespace

void Network_Install() {
  NetService_Install(&g_netGameService);
  NetLinkService_Install(LinkAnswers());
  NetMsgDescTable_Install();
  NetSystem_Install();
  NetReplicationOfferHook_Install(&NetReplication_Offer);
  // The game's bundles go one per player (far objects less often for each).
  NetReplication_SetPerPlayerRequested(true);
  WorldState_Install();
  Engine_AddStep(kEnginePhaseInitSecond, 4091, "Network replication console", &ReplicationConsole);
  // After the console's own step and the GUI's.
  Engine_AddStep(kEnginePhaseInitSecond, 4090, "Network descriptors console", &NetPackedTrace_RegisterConsole);
  // The descriptors and their records go before the console does.
  Engine_AddStep(kEnginePhaseShutdown, 17010, "Network descriptors", &NetMsgDescTable_Clear);
  Engine_SetNetStatsShowSummary(&NetStats_PrintSummary);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "NetConnections_Init", &NetConnectionsInitStep);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Network_ShutdownIfConnected", &NetworkShutdownStep);
  // The store platform: up in the first phase, its components released
  // with the link at shutdown, the platform itself near the end.
  CmdLine_SetConnectHandler(&Galaxy_HandleConnectToken);
  // The hooks are filled here, while Galaxy_Startup is only registered as a step further down, so
  // the store finds its callbacks in place when that step runs.
  Galaxy_Hooks().removePeers = &StorePeerList_Clear;
  // Packets are split by direction: those for the host and those for a client go to different
  // receivers.
  StorePacket_Hooks().toHost = &StoreHostConnection_Receive;
  StorePacket_Hooks().toClient = &StoreClientConnection_Receive;
  StorePacket_Hooks().lobbyReferencesGone = &StoreConnections_LobbyReferencesGone;
  Galaxy_Hooks().createLobbyListeners = &Galaxy_CreateLobbyListeners;
  Galaxy_Hooks().deleteLobbyListeners = &Galaxy_DeleteLobbyListeners;
  Galaxy_Hooks().cancelLobbySearch = &Galaxy_CancelLobbySearch;
  Rcon_SetLobby(LobbySystem_RconLobby());
  NetLink_Hooks().lobbyStartup = &LobbySystem_Startup;
  NetLink_Hooks().lobbyUpdate = &LobbySystem_Update;
  // LobbySystem_Shutdown can be reached through this hook and again from the Lobby_Shutdown step,
  // so it has to cope with a lobby that is already down.
  NetLink_Hooks().lobbyShutdown = &LobbySystem_Shutdown;
  NetLink_Hooks().clearInvitePending = &NetworkClearInvitePending;
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Lobby_Init", &LobbySystem_RegisterCommands);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Lobby_Shutdown", &NetworkLobbyShutdown);
  Engine_AddStep(kEnginePhaseInitFirst, 0, "Galaxy_Init", &Galaxy_Startup);
  Engine_AddStep(kEnginePhaseShutdown, 0, "GalaxyBackend_Release", &OnlineServices_Release);
  Engine_AddStep(kEnginePhaseShutdown, 0, "Galaxy_Shutdown", &Galaxy_Shutdown);
  Engine_AddStep(kEnginePhaseInitSecond, 0, "NetLink_Init", &NetLink_RegisterCommands);
  Engine_AddStep(kEnginePhaseInitSecond, 13010, "Online services console", &OnlineServices_RegisterConsole);
  // The store statistics and the leaderboard browser.
  Galaxy_Hooks().createStatsListeners = &Galaxy_CreateStatsListeners;
  Galaxy_Hooks().deleteStatsListeners = &Galaxy_DeleteStatsListeners;
  Galaxy_Hooks().statsArrived = &Galaxy_StatsArrived;
  // The hook passes a number that Galaxy_LeaderboardsBegin does not take, so the lambda drops it.
  OnlineServices_UploadHooks().begin = [](uint32_t) { Galaxy_LeaderboardsBegin(); };
  OnlineServices_UploadHooks().update = &Galaxy_LeaderboardsUpdate;
  OnlineServices_UploadHooks().end = &Galaxy_LeaderboardsEnd;
  Engine_AddStep(kEnginePhaseInitSecond, 0, "Leaderboards_Init", &Leaderboards_RegisterCommands);
  Engine_AddStep(kEnginePhaseInitSecond, 13050, "Stats console", &Stats_RegisterCommands);
  Engine_AddStep(kEnginePhaseShutdown, 4010, "Leaderboards shutdown", &Leaderboards_Shutdown);
  Engine_AddStep(kEnginePhaseShutdown, 4030, "Achievement texts", &Galaxy_ClearAchievementTexts);
  // Set last, so Network_Installed answers true only once everything above is registered.
  g_networkInstalled = true;
}

bool Network_Installed() { return g_networkInstalled; }
// The same object that Network_Install installs; being at file scope it can be returned before the
// install as well.
NetService* Network_Service() { return &g_netGameService; }
