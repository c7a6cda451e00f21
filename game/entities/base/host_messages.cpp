#include "game/entities/base/host_messages.h"

#include "app/console.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

bool GameMessage_FromHost(const NetMessage* m) {
  if (m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  return !game || m->sender == game->hostPlayerId;
}

bool GameMessage_FromHostOrOwner(const NetMessage* m, uint32_t guid) {
  return GameMessage_FromHost(m) || m->sender == NetGame_OwnerOf(guid);
}

bool HostMessage_Accepted(const NetMessage* m, const char* receiver, uint32_t guid) {
  if (!m || GameMessage_FromHost(m)) return true;
  Console_PrintfNarrow("Message %u for %s %u from machine %u dropped: only the host sends it", uint32_t(m->type),
                       receiver, guid, m->sender);
  return false;
}
