// The least form of the context calls the controller makes: without a
// context-move state (and until the context movement answers them) each
// leaves the input as it is and lets the action through.
#include "game/player/context/context_hooks.h"

#include "game/characters/actor/actor.h"

float ContextMove_SprintReach(Actor* /*body*/) { return 1.5f; }
float ContextMove_RunReach(Actor* /*body*/) { return 1.0f; }
