// The network service's answers about the network link and the store's
// peer-to-peer packets.
#include "network/game/net_game_service.h"
#include "network/online/net_link.h"
#include "network/store/galaxy_lobbies.h"
#include "network/store/store_peers.h"

void NetGameService::NetLink_Update() { ::NetLink_Update(); }
bool NetGameService::NetLinkConnected() { return NetLink_Status() == kNetLinkConnected; }
void NetGameService::GalaxyP2P_ReceivePackets() {
  Galaxy_PumpPackets();
  Galaxy_ExpireLobbySearch();
}
