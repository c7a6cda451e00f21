// The reaches of the controller's run-at-wall test while sprinting and
// running: fixed values until the context tuning carries them.
#include "game/player/context/context_hooks.h"

#include "game/characters/actor/actor.h"

float ContextMove_SprintReach(Actor* /*body*/) { return 1.5f; }
float ContextMove_RunReach(Actor* /*body*/) { return 1.0f; }
