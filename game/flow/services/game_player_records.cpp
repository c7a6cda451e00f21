// The null default of the seam and the installed pointer.
#include "game/flow/services/game_player_records.h"

namespace {
GamePlayerRecords g_defaultGamePlayerRecords;
GamePlayerRecords* g_installedGamePlayerRecords = &g_defaultGamePlayerRecords;
}  // namespace

GamePlayerRecords* GamePlayerRecords_Get() { return g_installedGamePlayerRecords; }
void GamePlayerRecords_Install(GamePlayerRecords* service) {
  g_installedGamePlayerRecords = service ? service : &g_defaultGamePlayerRecords;
}
