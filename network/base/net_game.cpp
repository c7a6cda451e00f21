#include "network/base/net_game.h"

#include "network/base/net_message.h"

namespace {
NetGame g_netGameObject;
bool g_netGameExists = false;
}  // namespace

bool NetGame_Begin(NetSystemHandler handler) {
  if (g_netGameExists) NetGame_End();
  NetMessagePool* pool = NetMessagePool_Create(kNetGamePoolMessages);
  if (!pool) return false;
  g_netGameObject = NetGame{};
  g_netGameObject.pool = pool;
  g_netGameObject.systemHandler = handler;
  g_netGameExists = true;
  return true;
}

void NetGame_End() {
  if (!g_netGameExists) return;
  NetMessagePool_Destroy(g_netGameObject.pool);
  g_netGameObject = NetGame{};
  g_netGameExists = false;
}

NetGame* NetGame_Get() { return g_netGameExists ? &g_netGameObject : nullptr; }
bool NetGame_IsRunning() { return g_netGameExists && g_netGameObject.systemHandler != nullptr; }
bool NetGame_IsNetworked() { return g_netGameExists && g_netGameObject.networked; }
bool NetGame_IsHost() { return !g_netGameExists || g_netGameObject.host; }
uint32_t NetGame_LocalPlayerId() { return g_netGameExists ? g_netGameObject.localPlayerId : 0; }

uint32_t NetGame_OwnerOf(uint32_t guid) {
  if (!g_netGameExists) return 0;
  if (g_netGameObject.ownerOf) return g_netGameObject.ownerOf(guid);
  return g_netGameObject.hostPlayerId;
}

bool NetGame_FromThisMachine(const NetMessage* m) {
  if (!m) return false;
  if (m->sender == kNetMachineLocal) return true;
  return g_netGameExists && m->sender == g_netGameObject.localPlayerId;
}

int32_t NetGame_MachineOfPlayer(uint32_t playerId) {
  if (!g_netGameExists) return -1;
  if (g_netGameObject.machineOf) return g_netGameObject.machineOf(playerId);
  return playerId == g_netGameObject.localPlayerId ? 0 : -1;
}
