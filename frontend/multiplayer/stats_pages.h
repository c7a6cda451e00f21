// The player's records in the front end: the leaderboards page (twelve
// boards of the store platform, global or friends only, 25 rows a page),
// the achievements page (71 achievements, locked or unlocked) and the
// career statistics page (four pages of the profile's statistics).
//
//   Leaderboards_Register(); Achievements_Register(); CareerStats_Register();
//   // the pages' scripts then run, for instance:
//   //   "FrontEnd.CareerStats.NextPage"
//   //   "FrontEnd.CareerStats.PopulateStatValue 0"   -> "01:02:05"
//
// The views, the achievement texts and the unlocked states come from the
// network service; the statistics from the profile's blocks. Main thread.
#pragma once
#include <cstdint>

constexpr uint32_t kLeaderboardBoardCount = 12;
constexpr uint32_t kLeaderboardPageRows = 25;
constexpr uint32_t kAchievementCount = 71;
constexpr uint32_t kCareerPageCount = 4;

// Pages the leaderboards page reads and goes back through.
constexpr uint32_t kLeaderboardsPage = 0xA024A773u;
constexpr uint32_t kLeaderboardsStatsPage = 0x0372F24Fu;
constexpr uint32_t kExtrasReturnPage = 0xD34BAC1Fu;

// The leaderboard system's three variables ("Network.Leaderboards.Current",
// ".FriendsOnly", ".Error") and the page's opened flag.
struct LeaderboardsPageState {
  int32_t current = 0;
  bool friendsOnly = false;
  bool error = false;
  bool opened = false;
};
LeaderboardsPageState& LeaderboardsPage_State();

// The career statistics page: the page shown (0..3), its rows and the
// statistic id of a row (0 past the last).
uint32_t CareerStats_Page();
uint32_t CareerStats_RowCount(uint32_t page);
uint32_t CareerStats_StatId(uint32_t page, uint32_t row);

void Leaderboards_Register();
void Achievements_Register();
void CareerStats_Register();
// Takes the names away and resets the state (tests).
void StatsPages_UnregisterConsole();
void StatsPages_Reset();
