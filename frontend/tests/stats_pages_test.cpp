// The leaderboards, achievements and career statistics pages' commands on
// the recording front-end world, with a network double for the views.
#include <gtest/gtest.h>

#include <string>

#include "animation/services/net_service.h"
#include "app/console_registry.h"
#include "frontend/menus/front_end_menus.h"
#include "frontend/multiplayer/stats_pages.h"
#include "frontend/tests/front_end_double.h"
#include "game/flow/levels/leaderboards.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "tools/testsupport/console_capture.h"
#include "frontend/controller/frontend_answers.h"

namespace {

// Each test sends command lines through Run, which returns the printed text and the success flag,
// and then compares the page state, the recorded network calls or the world's log. The fixture
// installs both doubles, resets the page state and registers the three sets of commands before a
// test body runs, and takes it all down again afterwards. Between commands a test changes fields
// of the doubles, so the page's next command sees a new view, link status or return page. State
// carries over from one command to the next within a test, so their order matters.
class RecordsPageNet : public NetService {
 public:
  bool views = true;
  LeaderboardViewInfo view;
  // Returned by Leaderboards_CurrentView apart from the view's own loaded flag, so a test can have
  // a view that exists but is not loaded.
  bool haveView = false;
  int32_t signIn = 5;
  // Holds the calls in order. Tests compare the whole vector, so one call too many fails as surely
  // as a missing one.
  std::vector<std::string> calls;
  bool Leaderboards_Exist() override { return views; }
  void Leaderboards_Open() override { calls.push_back("open"); }
  void Leaderboards_Close() override { calls.push_back("close"); }
  void Leaderboards_Update() override { calls.push_back("update"); }
  void Leaderboards_RequestCurrent() override { calls.push_back("request"); }
  // Records the set and the board in one string: friends with board 3 becomes "friends 3", the
  // other set with board 11 "global 11".
  void Leaderboards_SelectView(bool friends, uint32_t board) override {
    calls.push_back((friends ? "friends " : "global ") + std::to_string(board));
  }
  // The view is copied out even when the answer is false, so out must point to a real record in
  // both cases.
  bool Leaderboards_CurrentView(LeaderboardViewInfo* out) override {
    *out = view;
    return haveView;
  }
  // Index 4 is the one unlocked achievement and also the one with a name, which gives the tests a
  // single positive case.
  bool Galaxy_IsAchievementUnlocked(uint32_t index) override { return index == 4; }
  const char16_t* Achievement_GetName(uint32_t index) override { return index == 4 ? u"Eagle Eye" : nullptr; }
  int32_t PlatformSignInState() override { return signIn; }
};

class RecordsPageWorld : public RecordingWorld {
 public:
  uint32_t returnPage = 0;
  // The page asked about is ignored; whichever page wants its return page gets the value the test
  // has set.
  uint32_t MenuPage_GetReturnPageId(uint32_t) override { return returnPage; }
  void GUIMenu_GoBack(uint32_t page) override { Say("go back %x", page); }
  bool GUIMenu_IsPageClosing(uint32_t) override { return false; }
};

class StatsPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrontEnd_ResetRecord();
    FrontEnd_ResetTransitions();
    FrontendAnswers_Install(&world);
    NetService_Install(&net);
    StatsPages_Reset();
    Leaderboards_Register();
    Achievements_Register();
    CareerStats_Register();
    Profile_InitDefaults();
    world.controllers = {"leaderboards-mainmenu", "careerstats-extras", "extras-careerstats"};
  }
  // The doubles are members of the fixture and die with it, so both installed pointers must be
  // cleared here. The profile goes back to its defaults because tests write into its statistics
  // blocks.
  void TearDown() override {
    StatsPages_UnregisterConsole();
    StatsPages_Reset();
    Profile_InitDefaults();
    NetService_Install(nullptr);
    FrontendAnswers_Install(nullptr);
    FrontEnd_ResetRecord();
    FrontEnd_ResetTransitions();
  }
  // The result starts at 0, so a line that never reports success reads as failed. Pass ok only
  // where the flag matters.
  static std::string Run(const std::u16string& line, bool* ok = nullptr) {
    uint8_t result = 0;
    std::string out = ConsoleCapture_Run(line.c_str(), &result);
    if (ok) *ok = result != 0;
    return out;
  }
  // Builds the command, a space and the decimal number. Widening char by char is enough because
  // digits are plain ASCII.
  static std::u16string Num(const char16_t* command, uint32_t n) {
    std::u16string s = command;
    s += u' ';
    for (char c : std::to_string(n)) s += char16_t(c);
    return s;
  }
  RecordsPageWorld world;
  RecordsPageNet net;
};

}  // namespace

// The page starts at board 0 of 12, so one step back wraps to 11 and one step forward wraps to 0
// again.
TEST_F(StatsPagesTest, BoardTogglesWrapAndSelectTheSetsView) {
  Run(u"FrontEnd.Leaderboards.ToggleLeaderboardsBack");
  EXPECT_EQ(LeaderboardsPage_State().current, 11);
  Run(u"FrontEnd.Leaderboards.ToggleLeaderboards");
  EXPECT_EQ(LeaderboardsPage_State().current, 0);
  LeaderboardsPage_State().friendsOnly = true;
  LeaderboardsPage_State().error = true;
  Run(u"FrontEnd.Leaderboards.OnSelectLeaderboard 3");
  // Board 12 is past the end and the second 3 is already current, so these two lines add no call:
  // three selections leave a single "friends 3".
  Run(u"FrontEnd.Leaderboards.OnSelectLeaderboard 12");
  Run(u"FrontEnd.Leaderboards.OnSelectLeaderboard 3");
  EXPECT_EQ(LeaderboardsPage_State().current, 3);
  EXPECT_FALSE(LeaderboardsPage_State().error);
  const std::vector<std::string> want = {"global 11", "global 0", "friends 3"};
  EXPECT_EQ(net.calls, want);
  // Without views nothing is selected.
  net.views = false;
  // A toggle that worked would move on to board 4.
  Run(u"FrontEnd.Leaderboards.ToggleLeaderboards");
  EXPECT_EQ(LeaderboardsPage_State().current, 3);
}

// Every board names the columns below its count minus one (the last is the
// terminator); a ten-column board answers for columns 0 to 8.
TEST_F(StatsPagesTest, StatNamesStopBeforeTheTerminatorColumn) {
  bool sawTen = false;
  for (uint32_t board = 0; board < kLeaderboardBoardCount; ++board) {
    LeaderboardsPage_State().current = int32_t(board);
    const uint32_t count = LeaderboardCategory_ColumnCount(board);
    sawTen = sawTen || count == 10;
    ASSERT_GE(count, 1u);
    bool ok = false;
    // A board with one column has just the terminator. Without this test the unsigned count - 2
    // would wrap to a huge column number.
    if (count >= 2) {
      const std::string last = Run(Num(u"FrontEnd.Leaderboards.PopulateStatName", count - 2), &ok);
      EXPECT_TRUE(ok) << board;
      const uint32_t id = LeaderboardCategory_ColumnStat(board, count - 2);
      EXPECT_EQ(last, "Stat " + std::to_string(count - 2) + " (ID: " + std::to_string(id) + ")\n") << board;
    }
    // For ten columns this asks for column 9, the terminator, which prints nothing and fails,
    // while column 8 above still answers.
    EXPECT_EQ(Run(Num(u"FrontEnd.Leaderboards.PopulateStatName", count - 1), &ok), "") << board;
    EXPECT_FALSE(ok);
  }
  EXPECT_TRUE(sawTen) << "no board of ten columns left to check";
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.PopulateLeaderboardList 12"), "");
}

// 30 entries fetched from entry 0: 25 rows answer, the selected one "1".
TEST_F(StatsPagesTest, RowQueriesCoverTheFirstTwentyFiveFetchedEntries) {
  net.haveView = true;
  net.view.loaded = true;
  net.view.total = 30;
  // More entries than the 25 rows, so the refusal of row 25 below comes from the row limit and not
  // from missing data.
  net.view.fetched = 30;
  // The selected row (the game flow's variable).
  int32_t row = 2;
  // The console keeps the address of a local variable, so it has to be unregistered before the
  // test returns. The checks in between are EXPECT, not ASSERT, so that line is reached even after
  // a failure.
  Console_RegisterVariable(u"FrontEnd.Leaderboards.Row", kConsoleVarInt, ConsoleVarDesc_Int(&row, 0, 100));
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsPlayerSelectedVis 0"), "0\n");
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsPlayerSelectedVis 2"), "1\n");
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsPlayerNotSelectedVis 24"), "1\n");
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsPlayerSelectedVis 25"), "");
  net.view.loaded = false;
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsPlayerSelectedVis 0"), "");
  // The view is no longer loaded, yet the board queries still answer: they depend on the current
  // board, 0 here, and not on fetched entries.
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsCurrentLeaderboardVis 0"), "1\n");
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsNotCurrentLeaderboardVis 5"), "1\n");
  EXPECT_EQ(Run(u"FrontEnd.Leaderboards.IsCurrentLeaderboardVis 12"), "");
  Console_UnregisterVariable(u"FrontEnd.Leaderboards.Row");
}

// Opened while connected, the page losing its link closes everything and
// goes back the way it came, once.
TEST_F(StatsPagesTest, LostLinkSendsThePageBack) {
  world.linkStatus = 2;
  world.linkLevel = 1;
  Run(u"FrontEnd.Leaderboards.OnInit extras-careerstats");
  EXPECT_TRUE(LeaderboardsPage_State().opened);
  EXPECT_TRUE(world.Logged("activate extras-careerstats"));
  Run(u"FrontEnd.Leaderboards.OnUpdate");
  const std::vector<std::string> connected = {"open", "update"};
  EXPECT_EQ(net.calls, connected);
  // The status drops while the page is still marked as opened, which is what sends it back. The
  // second update finds it no longer opened, so the transition and the go back are each logged
  // once.
  world.linkStatus = 0;
  world.loadedPages.insert(kLeaderboardsPage);
  world.returnPage = kFrontEndMainPage;
  Run(u"FrontEnd.Leaderboards.OnUpdate");
  Run(u"FrontEnd.Leaderboards.OnUpdate");
  EXPECT_FALSE(LeaderboardsPage_State().opened);
  EXPECT_EQ(world.Count("activate leaderboards-mainmenu"), 1u);
  EXPECT_EQ(world.Count("go back a024a773"), 1u);
}

// An index outside the table still prints an answer, 1 for locked and 0 for unlocked. For 71 the
// command also reports failure, whereas 70 is a real index that the double simply has locked.
TEST_F(StatsPagesTest, AchievementsOutOfRangeReadAsLocked) {
  bool ok = true;
  EXPECT_EQ(Run(u"Frontend.Achievements.VisibilityAchievementLocked 71", &ok), "1\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Run(u"Frontend.Achievements.VisibilityAchievementUnlocked 71", &ok), "0\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Run(u"Frontend.Achievements.VisibilityAchievementUnlocked -1", &ok), "0\n");
  EXPECT_EQ(Run(u"Frontend.Achievements.VisibilityAchievementUnlocked 4"), "1\n");
  EXPECT_EQ(Run(u"Frontend.Achievements.VisibilityAchievementLocked 4"), "0\n");
  EXPECT_EQ(Run(u"Frontend.Achievements.VisibilityAchievementLocked 70"), "1\n");
  EXPECT_EQ(Run(u"Frontend.Achievements.PopulateAchievementName 4"), "Eagle Eye\n");
  EXPECT_EQ(Run(u"Frontend.Achievements.PopulateAchievementName 71", &ok), "\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Run(u"Frontend.Achievements.PopulateAchievementIcon 4", &ok), "");
  EXPECT_FALSE(ok);
}

// Four pages, so one step back from page 0 gives 3 and two steps forward give 0 and then 1. Page 1
// has 37 rows, which makes 36 its last row and 37 the first one refused.
TEST_F(StatsPagesTest, CareerPagesWrapAndBoundTheirRows) {
  Run(u"FrontEnd.CareerStats.PrevPage");
  EXPECT_EQ(CareerStats_Page(), 3u);
  Run(u"FrontEnd.CareerStats.NextPage");
  Run(u"FrontEnd.CareerStats.NextPage");
  EXPECT_EQ(CareerStats_Page(), 1u);
  bool ok = true;
  EXPECT_EQ(Run(u"FrontEnd.CareerStats.PopulateStatName 36"), "Stat 67 (ID: 1085)\n");
  EXPECT_EQ(Run(u"FrontEnd.CareerStats.PopulateStatName 37", &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(Run(u"FrontEnd.CareerStats.PopulateStatValue 37"), "");
  Run(u"FrontEnd.CareerStats.OnInit");
  EXPECT_EQ(CareerStats_Page(), 0u);
  const uint32_t rows[kCareerPageCount] = {30, 37, 42, 33};
  for (uint32_t page = 0; page < kCareerPageCount; ++page) {
    EXPECT_EQ(CareerStats_RowCount(page), rows[page]);
    EXPECT_EQ(CareerStats_StatId(page, 0), 1075u);
  }
  // Page 3 has 33 rows: index 32 is the last, and past the end the id is 0 instead of a
  // neighbouring page's.
  EXPECT_EQ(CareerStats_StatId(3, 32), 1092u);
  EXPECT_EQ(CareerStats_StatId(3, 33), 0u);
}

// The played time has unbounded hours; each page reads its own block.
TEST_F(StatsPagesTest, PlayedTimeAndValuesFromEachPagesBlock) {
  // The four blocks get different values, so a page reading the wrong block shows. 3725 seconds
  // are 1 hour, 2 minutes and 5 seconds; 360000 are exactly 100 hours, which must not be cut to
  // two digits.
  Stats_ProfileBlock(kStatsAllKinds).counters[34] = 3725;
  Stats_ProfileBlock(kStatsSinglePlayer).counters[34] = 360000;
  Stats_ProfileBlock(kStatsCoop).counters[0] = 7;
  Stats_ProfileBlock(kStatsAdversarial).counters[1] = 9;
  EXPECT_EQ(Run(u"FrontEnd.CareerStats.PopulateStatValue 0"), "01:02:05\n");
  Run(u"FrontEnd.CareerStats.NextPage");
  EXPECT_EQ(Run(u"FrontEnd.CareerStats.PopulateStatValue 0"), "100:00:00\n");
  Run(u"FrontEnd.CareerStats.NextPage");
  EXPECT_EQ(Run(u"FrontEnd.CareerStats.PopulateStatValue 1"), "7\n");  // 1040
  Run(u"FrontEnd.CareerStats.NextPage");
  EXPECT_EQ(Run(u"FrontEnd.CareerStats.PopulateStatValue 22"), "9\n");  // 1041
}
