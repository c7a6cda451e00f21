// The sender rules of the game entities' messages that only the host sends:
// a message made on this machine, one in single play, or one sent by the
// host's machine is taken. The checks are shared by the squads, the objects,
// the world objects, the zones and the volumes.
#pragma once
#include <cstdint>

struct NetMessage;

bool GameMessage_FromHost(const NetMessage* m);
// The same, or sent by the machine that owns `guid`.
bool GameMessage_FromHostOrOwner(const NetMessage* m, uint32_t guid);
// GameMessage_FromHost (a null message is taken), with a console line naming
// the receiver when the message is dropped.
bool HostMessage_Accepted(const NetMessage* message, const char* receiver, uint32_t guid);
// Hands a state answer to one player (999 or a player on this machine:
// routed here; a player elsewhere: sent to that machine; an unknown
// player: dropped); the message is freed either way.
void GameMessage_SendToPlayer(NetMessage* message, uint32_t destinationPlayer);
