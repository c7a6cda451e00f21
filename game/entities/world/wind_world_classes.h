// The world objects of the game entities: the wind affector and its field,
// the ghost images, the ammunition markers and the game's objective marker.
// Their class rows and their start-up (the wind trace switch).
#pragma once
#include "game/entities/base/host_messages.h"
#include <cstdint>

struct NetMessage;

void WindAndMarkers_RegisterClasses();
void WindAndMarkers_Install();
