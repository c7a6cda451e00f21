/*
 * Compares a message's sender with this machine and the host, and logs what it refuses.
 */
#include "game/entities/triggers/controlled_zone_host.h"

#include "app/console.h"
#include "network/base/net_game.h"
#include "network/base/net_message.h"

bool HostMessage_Accepted(const NetMessage* m, const char* receiver, uint32_t guid) {
  if (!m || m->sender == kNetMachineLocal) return true;
  const NetGame* game = NetGame_Get();
  // Without a game there is no host to compare with, so the message is taken.
  if (!game || m->sender == game->hostPlayerId) return true;
  Console_PrintfNarrow("Message %u for %s %u from machine %u dropped: only the host sends it", uint32_t(m->type),
                       receiver, guid, m->sender);
  return false;
}
