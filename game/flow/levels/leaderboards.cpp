/*
 * Static tables tie each category to a title key and a column list, and small lookups answer from
 * them, giving 0 or null for a category out of range. Which categories a game feeds is worked out
 * afresh on each call from the game type flags, the current level and the level-end state, so the
 * answer can change while a level runs. Cell formatting goes from a column to its statistic code
 * through the currently shown category, the one piece of state kept here, so that has to be set
 * before cells are printed.
 */
#include "game/flow/levels/leaderboards.h"

#include "animation/services/net_service.h"
#include "app/console.h"
#include "game/flow/game_flow.h"
#include "game/flow/levels/current_level.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/stats_block.h"
#include "resources/text/text_table.h"

namespace {

constexpr uint32_t kLeaderboardTitleTable = 3347807u;
constexpr uint32_t kLeaderboardTitleFallbackTable = 0x9372777Fu;

// The closing 0 is the flag column and is included in the count of the category table: twelve
// codes and the 0 make 13. Adding or removing a code means changing the count in every row that
// uses the list, since nothing derives it.
const uint32_t kLeaderboardColumnsCampaign[] = {1011, 1010, 1012, 1014, 1016, 1004, 1017,
                                                1019, 1020, 1021, 1022, 1023, 0};
const uint32_t kLeaderboardColumnsCoop[] = {1010, 1012, 1013, 1004, 1017, 1021, 1014, 1016, 1023, 0};
const uint32_t kLeaderboardColumnsMode1[] = {1010, 1012, 1013, 1004, 1021, 1025, 1014, 1016, 0};
const uint32_t kLeaderboardColumnsMode2[] = {1010, 1012, 1013, 1004, 1021, 1014, 1016, 1027, 0};
const uint32_t kLeaderboardColumnsMode3[] = {1010, 1012, 1013, 1004, 1017, 1021, 1022, 1014, 1016, 1031, 1030, 0};
const uint32_t kLeaderboardColumnsVersus[] = {1011, 1004, 1035, 1034, 1036, 1037, 1038, 1014, 1039, 0};

struct LeaderboardCategoryEntry {
  uint32_t titleKey;
  const uint32_t* columns;
  uint32_t count;
};

const LeaderboardCategoryEntry kLeaderboardCategories[kLeaderboardCategoryCount] = {
    {1426896859u, kLeaderboardColumnsCampaign, 13}, {1643201377u, kLeaderboardColumnsCoop, 10},
    {2269002390u, kLeaderboardColumnsCoop, 10},     {4167338360u, kLeaderboardColumnsMode1, 9},
    {1642724815u, kLeaderboardColumnsCoop, 10},     {2923742703u, kLeaderboardColumnsMode1, 9},
    {2073410298u, kLeaderboardColumnsMode2, 9},     {3287683372u, kLeaderboardColumnsMode3, 12},
    {3619502189u, kLeaderboardColumnsVersus, 10},   {228916101u, kLeaderboardColumnsVersus, 10},
    {1445752604u, kLeaderboardColumnsVersus, 10},   {3021779755u, kLeaderboardColumnsVersus, 10},
};

// The four levels whose single-player games feed category 2, not 1.
bool LeaderboardIsSpecialLevel(uint32_t id) {
  return id == 0x7976A5E9u || id == 0x819A09BEu || id == 0x87C70695u || id == 0xB9DBEB9Au;
}

// Stored without a range check. With a value of 12 or more, each column reads as code 0, so
// LeaderboardCell_Format returns false and the caller prints plain numbers.
uint32_t g_leaderboardCurrent = 0;

}  // namespace

uint32_t LeaderboardCategory_ColumnStat(uint32_t category, uint32_t column) {
  if (category >= kLeaderboardCategoryCount) return 0;
  const LeaderboardCategoryEntry& e = kLeaderboardCategories[category];
  return column < e.count ? e.columns[column] : 0;
}

uint32_t LeaderboardCategory_ColumnCount(uint32_t category) {
  return category < kLeaderboardCategoryCount ? kLeaderboardCategories[category].count : 0;
}

const char16_t* LeaderboardCategory_Title(uint32_t category) {
  if (category >= kLeaderboardCategoryCount) return nullptr;
  const uint32_t key = kLeaderboardCategories[category].titleKey;
  // The first table wins when both hold the key; null comes back only after the second lookup
  // fails too.
  if (const char16_t* t = TextTable_Find(kLeaderboardTitleTable, key)) return t;
  return TextTable_Find(kLeaderboardTitleFallbackTable, key);
}

// More than one category can be active at once. A single-player campaign game on an ordinary
// level, once ended with a result, feeds 0 and 1; on one of the four special levels it feeds 0 and
// 2.
bool LeaderboardCategory_IsActive(uint32_t category) {
  const bool sp = GameType_IsSinglePlayer();
  const uint32_t t = GameType_Current();
  const bool adv = GameType_IsAdversarial();
  const GameFlowVars& v = GameFlow_Vars();
  const bool endOk = v.levelEndPending && v.levelEnd.result != 0;
  // A single-player campaign game feeds nothing, not even category 0, until its level end is
  // pending with a nonzero result. Other kinds of game skip this test.
  if (sp && t == kGameTypeCampaign && !endOk) return false;
  const uint32_t level = Level_CurrentId();
  switch (category) {
    case 0:
      return true;
    case 1:
      return sp && t == kGameTypeCampaign && !LeaderboardIsSpecialLevel(level);
    case 2:
      // The game type is not tested here, so a single-player game of type 1 on a special level
      // feeds 0, 2 and 3.
      return sp && LeaderboardIsSpecialLevel(level);
    case 3:
      return sp && t == 1;
    case 4:
    case 5:
    case 6:
    case 7:
      if (sp || adv) return false;
      if (category == 4) return t == 0 || t == kGameTypeCampaign;
      // Categories 5, 6 and 7 pair with types 1, 2 and 3: category 6 is active when the type is 2.
      return t == category - 4;
    case 8:
    case 9:
    case 10:
    case 11:
      if (sp || !adv) return false;
      if (category == 8) return t == 4 || t == 5;
      if (category == 9) return t == 6 || t == 7;
      if (category == 10) return t == 8;
      // Types 11 to 13 match none of the four adversarial categories and so feed category 0 alone.
      return t == 9 || t == 10;
    default:
      return false;
  }
}

bool LeaderboardStat_IsBestValue(uint32_t code) {
  if (code == 1011 || code == 1023 || (code >= 1034 && code <= 1039)) return false;
  // The one code whose merge rule depends on the running game, so the answer holds only for the
  // game type at the time of the call.
  if (code == 1004 && !GameType_IsSinglePlayer() && GameType_IsAdversarial()) return false;
  return true;
}

int32_t LeaderboardRules_ColumnValue(uint32_t category, uint32_t column, uint32_t slot) {
  return Stats_GetCareerTierValue(category, column, slot);
}

bool LeaderboardCell_Format(uint32_t row, uint32_t column, float value) {
  const uint32_t code = LeaderboardCategory_ColumnStat(g_leaderboardCurrent, column);
  if (code == 1023 || code == 1026 || code == 1028) {
    int32_t s = int32_t(value);
    if (s < 0) s = 0;
    // The fraction is cut off and hours are not wrapped into days: 3725.9 prints as 01:02:05, and
    // 360000 as 100:00:00.
    Console_PrintfNarrow("%02d:%02d:%02d", s / 3600, (s % 3600) / 60, s % 60);
    return true;
  }
  if (code == 1035 || code == 1038) {
    NetService* net = NetService_Get();
    if (!net->LeaderboardPage_Loaded()) {
      // Returning true after the dash keeps the caller from printing the raw value as well.
      Console_PrintfNarrow("-");
      return true;
    }
    float stored = 0.0f;
    // The row comes from the page's caller: only a row the page holds is read.
    if (net->LeaderboardPage_Filled()) {
      if (row >= net->LeaderboardPage_RowCount() ||
          !net->LeaderboardPage_RowValue(row, code == 1035 ? 19 : 23, &stored)) {
        Console_PrintfNarrow("-");
        return true;
      }
    }
    // The stored row value is divided by the cell's own value: 30 stored against a value of 4
    // prints 7.5. A value of zero or less prints 0.0 rather than dividing, as does a page that is
    // loaded but not filled.
    const double ratio = value > 0.0f ? double(stored) / double(value) : 0.0;
    Console_PrintfNarrow("%.1f", ratio);
    return true;
  }
  return false;
}

uint32_t LeaderboardCategory_Current() { return g_leaderboardCurrent; }
void LeaderboardCategory_SetCurrent(uint32_t category) { g_leaderboardCurrent = category; }
