#include "network/game/network_install.h"

#include "app/engine.h"
#include "network/base/net_game.h"
#include "network/game/net_game_service.h"

namespace {
NetGameService g_netGameService;
bool g_networkInstalled = false;
}  // namespace

void Network_Install() {
  NetService_Install(&g_netGameService);
  Engine_SetNetStatsShowSummary(&NetStats_PrintSummary);
  g_networkInstalled = true;
}

bool Network_Installed() { return g_networkInstalled; }
NetService* Network_Service() { return &g_netGameService; }
