#include "game/multiplayer/stats/game_stats.h"

#include "game/flow/levels/leaderboards.h"
#include "game/flow/profile/stats_block.h"
#include "game/multiplayer/stats/achievements.h"
#include "game/multiplayer/stats/career_stats.h"
#include "network/online/leaderboards.h"
#include "network/store/galaxy_stats.h"

namespace {
// The category follows the board the browser shows.
bool FormatCell(uint32_t board, uint32_t row, uint32_t column, float value) {
  LeaderboardCategory_SetCurrent(board);
  return LeaderboardCell_Format(row, column, value);
}
// The value to submit: the career value of the column, carried over from
// the user's entry on the board as read.
int32_t ColumnValue(uint32_t board, uint32_t column, const LeaderboardReader*) {
  return LeaderboardRules_ColumnValue(board, column, 0);
}
}  // namespace

void GameStats_Install() {
  Leaderboards_SetValueFormatter(&FormatCell);
  Galaxy_LeaderboardRules().appliesNow = &LeaderboardCategory_IsActive;
  Galaxy_LeaderboardRules().columnValue = &ColumnValue;
  AchievementEvent_RegisterAll();
  Stats_SetCareerRecordsReset(&CareerStats_ResetValues);
}
