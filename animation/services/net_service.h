// What animation and game flow need of the network link, the lobby and
// matchmaking beyond the network base. The null default is one machine
// without a lobby.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

class NetService {
 public:
  virtual ~NetService() = default;
  // Whether a lobby game session exists (null: no lobby game).
  virtual bool Lobby_HasGameSession() { return false; }
};

NetService* NetService_Get();
void NetService_Install(NetService* service);
