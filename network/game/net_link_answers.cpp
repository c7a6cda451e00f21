// The network service's answers about the network link and the store's
// peer-to-peer packets.
#include "network/game/net_game_service.h"
#include "network/lan/lan_commands.h"
#include "network/lobby/lobby_system.h"
#include "network/online/net_link.h"
#include "network/online/online_services.h"
#include "network/store/galaxy_lobbies.h"
#include "network/store/galaxy_platform.h"
#include "network/store/store_peers.h"

void NetGameService::NetLink_Update() {
  // Network_Install gives the link LobbySystem_Update as a hook, so the pages' record is carried
  // over before the link's update.
  LobbyPages_Sync();
  ::NetLink_Update();
  LanBrowser_Update();
}
bool NetGameService::NetLinkConnected() { return ::NetLink_Status() == kNetLinkConnected; }
int32_t NetGameService::NetLink_Status() { return ::NetLink_Status(); }
int32_t NetGameService::NetLink_Level() { return ::NetLink_Level(); }
int32_t NetGameService::NetLink_Type() { return ::NetLink_Type(); }
// Both flags are needed; NetLink_DropWithError raises the second when it is asked to keep the
// basic link.
bool NetGameService::NetLink_BasicLinkFlags() { return NetLink_State().wasConnected && NetLink_State().fallback; }
bool NetGameService::NetLink_Connect(int32_t type) { return ::NetLink_Connect(type); }
// The type a join or a menu asked for before the link could take it.
int32_t NetLinkAnswers::NetLink_Mode() {
  const int32_t pending = OnlineServices_PendingLinkType();
  // Values from 0 to 4 pass through; anything else, such as -1 or 5, becomes the one value that
  // means none.
  return pending >= 0 && pending <= 4 ? pending : kOnlinePendingLinkNone;
}
void NetLinkAnswers::NetLink_SetStatus(int32_t status) {
  // A status outside this range is ignored and the old one stays. It goes to the online link's
  // state, while the error below goes to NetLink_State.
  if (status >= kNetLinkDisconnected && status <= kNetLinkOnlineConfig) OnlineLink_State().status = status;
}
void NetLinkAnswers::NetLink_SetError(int32_t error) { NetLink_State().error = error; }
bool NetLinkAnswers::NetLink_FullLinkDropped() { return NetLink_State().dropReported != 0; }
int32_t NetLinkAnswers::NetLink_StartState() { return NetLink_State().startState; }
bool NetLinkAnswers::Lobby_OutsideJoinPending() { return Galaxy_JoinRequest().pending; }
void NetLinkAnswers::Lobby_SetShowFriendsOnly(bool on) { LobbySystem_Get().showFriendsOnly = on; }
bool NetGameService::InvitationPending() { return LobbySystem_Get().invitePending; }
bool NetGameService::JoinedFromInvitation() { return LobbySystem_Get().invitedToGame; }
// The link goes down with the code; the basic link stays when asked.
void NetGameService::NetLink_DropWithError(int32_t code, bool keepBasicLink) {
  // Set before the loss is reported, so the handler already finds the flag. Passing false does not
  // clear a flag set earlier.
  if (keepBasicLink) NetLink_State().fallback = true;
  NetLink_OnLinkLost(code, false);
}
void NetGameService::Network_Shutdown() { ::Network_Shutdown(); }
// Tells only that the platform object exists, nothing about a signed-in user.
bool NetGameService::NetPlatform_Active() { return NetPlatformService_Get() != nullptr; }
void NetGameService::GalaxyP2P_ReceivePackets() {
  Galaxy_PumpPackets();
  Galaxy_ExpireLobbySearch();
}
