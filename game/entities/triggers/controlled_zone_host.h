// The sender rule of the messages that only the host sends to the zones,
// camera volumes, damage volumes and the sudden-death entity: a message made
// on this machine, or one from the host's machine, is taken; any other is
// dropped with a console line naming the receiver.
#pragma once
#include <cstdint>

struct NetMessage;

bool HostMessage_Accepted(const NetMessage* message, const char* receiver, uint32_t guid);
