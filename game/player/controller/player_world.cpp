/*
 * Keeps the PlayerWorld that callers ask, falling back on a static default and never deleting an
 * installed one.
 */
#include "game/player/controller/player_world.h"

#include "game/flow/player_queries.h"

namespace {
PlayerWorld g_defaultWorld;
PlayerWorld* g_world = &g_defaultWorld;
}  // namespace

bool PlayerWorld::PausePageOpen() { return Game_IsPaused(); }

PlayerWorld* PlayerWorld_Get() { return g_world; }
void PlayerWorld_Install(PlayerWorld* world) { g_world = world ? world : &g_defaultWorld; }
