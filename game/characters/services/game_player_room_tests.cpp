// The null default of the seam and the installed pointer.
#include "game/characters/services/game_player_room_tests.h"

namespace {
GamePlayerRoomTests g_defaultGamePlayerRoomTests;
GamePlayerRoomTests* g_installedGamePlayerRoomTests = &g_defaultGamePlayerRoomTests;
}  // namespace

GamePlayerRoomTests* GamePlayerRoomTests_Get() { return g_installedGamePlayerRoomTests; }
void GamePlayerRoomTests_Install(GamePlayerRoomTests* service) {
  g_installedGamePlayerRoomTests = service ? service : &g_defaultGamePlayerRoomTests;
}
