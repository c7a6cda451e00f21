// The null default of the seam and the installed pointer.
#include "game/characters/services/game_player_heart_rate.h"

namespace {
GamePlayerHeartRate g_defaultGamePlayerHeartRate;
GamePlayerHeartRate* g_installedGamePlayerHeartRate = &g_defaultGamePlayerHeartRate;
}  // namespace

GamePlayerHeartRate* GamePlayerHeartRate_Get() { return g_installedGamePlayerHeartRate; }
void GamePlayerHeartRate_Install(GamePlayerHeartRate* service) {
  g_installedGamePlayerHeartRate = service ? service : &g_defaultGamePlayerHeartRate;
}
