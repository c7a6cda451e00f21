#include "game/multiplayer/stats/game_stats.h"

#include "game/flow/levels/leaderboards.h"
#include "network/online/leaderboards.h"

namespace {
// The category follows the board the browser shows.
bool FormatCell(uint32_t board, uint32_t row, uint32_t column, float value) {
  LeaderboardCategory_SetCurrent(board);
  return LeaderboardCell_Format(row, column, value);
}
}  // namespace

void GameStats_Install() { Leaderboards_SetValueFormatter(&FormatCell); }
