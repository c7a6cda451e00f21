// The twelve leaderboard categories of the career statistics (one per kind
// of game): the statistic of each column, the title, which categories the
// game being played feeds, how a statistic is merged, and the text of the
// cells that are not plain numbers. Statistic codes are those of the
// statistics block (1004 upwards).
//
//   LeaderboardCategory_SetCurrent(3);
//   if (!LeaderboardCell_Format(row, column, value)) print "%.f" of value;
#pragma once
#include <cstdint>

constexpr uint32_t kLeaderboardCategoryCount = 12;

// The statistic code of a column; 0 for category >= 12 or a column past the
// category's count (the last column of each holds 0 too).
uint32_t LeaderboardCategory_ColumnStat(uint32_t category, uint32_t column);
uint32_t LeaderboardCategory_ColumnCount(uint32_t category);
// The title: the key in text table 3347807, else in 0x9372777F; null when
// in neither or for category >= 12.
const char16_t* LeaderboardCategory_Title(uint32_t category);
// Whether the game being played feeds the category.
bool LeaderboardCategory_IsActive(uint32_t category);
// False for the statistics merged as a sum (1011, 1023, 1034..1039, and
// 1004 in an adversarial network game); true for best values.
bool LeaderboardStat_IsBestValue(uint32_t code);
// The value to submit to board `category` for a column (0 the score, 1
// and up the detail words): the career statistic of the column merged with
// the user's entry as the store holds it (slot: the signed-in user 0), the
// larger of the two for best values, their sum otherwise; the last column
// is the flag 1; 0 past the board's columns.
int32_t LeaderboardRules_ColumnValue(uint32_t category, uint32_t column, uint32_t slot);
// Prints the text of a cell of the current category (Console_Printf) when
// its statistic needs one and returns true; false when the caller prints
// the value as a plain number.
bool LeaderboardCell_Format(uint32_t row, uint32_t column, float value);

// The category the leaderboards page shows.
uint32_t LeaderboardCategory_Current();
void LeaderboardCategory_SetCurrent(uint32_t category);
