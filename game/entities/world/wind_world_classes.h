// The world objects of the game entities: the wind affector and its field,
// the ghost images, the ammunition markers and the game's objective marker.
// Their class rows, their start-up (the wind trace switch), and the peer
// rule they share for state that only the host sends.
#pragma once
#include <cstdint>

struct NetMessage;

void WindAndMarkers_RegisterClasses();
void WindAndMarkers_Install();
// A message made here, in single play, or sent by the host.
bool WorldMessage_FromHost(const NetMessage* m);
// The same, or sent by the machine that owns `guid`.
bool WorldMessage_FromHostOrOwner(const NetMessage* m, uint32_t guid);
