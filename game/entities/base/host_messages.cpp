/*
 * Decides whether a message's sender may be obeyed and hands state answers to single players.
 * Messages made on this machine, and all messages when there is no net game, pass before the
 * host's id is compared; ownership is asked only after that.
 */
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
  return GameMessage_FromHost(m) || NetGame_SenderOwns(m, guid);
}

void GameMessage_SendToPlayer(NetMessage* m, uint32_t destinationPlayer) {
  const int32_t machine = destinationPlayer == 999 ? 0 : NetGame_MachineOfPlayer(destinationPlayer);
  if (machine == 0) {
    // This path leaves the message to NetMessage_Route; the other two free it below.
    NetMessage_Route(m, true, true);
    return;
  }
  if (machine > 0) NetMessage_SendToMachine(m, machine);
  NetMessage_Free(m);
}

bool HostMessage_Accepted(const NetMessage* m, const char* receiver, uint32_t guid) {
  if (!m || GameMessage_FromHost(m)) return true;
  Console_PrintfNarrow("Message %u for %s %u from machine %u dropped: only the host sends it", uint32_t(m->type),
                       receiver, guid, m->sender);
  return false;
}
