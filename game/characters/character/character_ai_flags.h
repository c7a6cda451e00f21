// The Character flags the AI's tasks read: player-controlled (bit 0x10 of
// the state flags) and the marker (bit 0x20).
#pragma once
#include "game/characters/character/character.h"

inline bool Character_IsPlayerControlled(const Character* c) { return (c->stateFlags & 0x10u) != 0; }
inline bool Character_HasMarkerFlag(const Character* c) { return (c->stateFlags & 0x20u) != 0; }
