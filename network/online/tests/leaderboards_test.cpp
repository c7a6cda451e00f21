// The leaderboard browser over the store platform stand-in: paging, the
// window rules, finding the signed-in user and the row commands.
#include "network/online/leaderboards.h"

#include <gtest/gtest.h>

#include <string>

#include "app/console.h"
#include "network/store/galaxy_platform.h"
#include "network/store/galaxy_stats.h"
#include "platform/store.h"
#include "tools/testsupport/console_capture.h"

namespace leaderboards_test {

// Seed numbers the other players from 9000 up, so this id stays distinct from theirs.
constexpr uint64_t kMe = 4242;
constexpr char kBoard8[] = "DAZ_CORVANE_LB_DEATHMATCH_MP";

// Runs before and after each test, since the boards, the store state and the hooks are all global.
// The boards are opened first because a choice can be set only while they exist, and shut down
// again before the store goes.
void ResetAll() {
  // The choice of board outlives the boards: put it back as found.
  Leaderboards_Init();
  // The call is a toggle, so it is made only when the filter is on; otherwise it would switch it
  // on.
  if (Leaderboards_FriendsOnly()) Leaderboards_ToggleFriendsOnly();
  Leaderboards_SetCurrent(0);
  Leaderboards_ResetErrorFlag();
  Leaderboards_Shutdown();
  Leaderboards_SetValueFormatter(nullptr);
  Galaxy_Shutdown();
  GalaxyStats_State() = GalaxyStatsState();
  Galaxy_State() = GalaxyState();
  Galaxy_Hooks() = GalaxyHooks();
  PlatStore_ResetAll();
}

class LeaderboardsTest : public ::testing::Test {
 protected:
  // The order matters: the console must exist before the commands are registered, and the world
  // before the store starts. Processing the store's data then delivers the sign-in result that the
  // assertion checks.
  void SetUp() override {
    ResetAll();
    Console_Init();
    Leaderboards_RegisterCommands();
    PlatStore_SetWorld("12345678901234567", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                       "Wren", kMe);
    Galaxy_Startup();
    PlatStore_ProcessData();
    ASSERT_TRUE(Galaxy_State().signedIn);
  }
  void TearDown() override {
    ResetAll();
    Console_Shutdown();
  }
  // Entries with scores from `count` down, the user (when `mePosition` is
  // not -1) at that position.
  void Seed(uint32_t count, int32_t mePosition = -1) {
    // Scores fall as the index rises, so an entry's index is also its position: with 60 entries,
    // index 0 scores 60 and is rank 1, index 59 scores 1 and is rank 60. A position of -1 matches
    // no index, which leaves the user off the board.
    for (uint32_t i = 0; i < count; ++i)
      PlatStore_AddBoardEntry(kBoard8, int32_t(i) == mePosition ? kMe : 9000 + i, int32_t(count - i));
  }
  // Makes the boards, picks one and waits for its first read. The pointer stays usable until the
  // boards are shut down.
  LeaderboardBoard* Open(uint32_t board = 8) {
    Leaderboards_Init();
    EXPECT_TRUE(Leaderboards_SetCurrent(board));
    Settle();
    return Leaderboards_Current();
  }
  // Updates until nothing is in flight or wanted.
  void Settle() {
    // Each round lets the boards issue a request and then delivers the store's answer, which may
    // prompt another request in the next round. The count is fixed, so a read that does not finish
    // ends in a failed expectation and not in a hang.
    for (int i = 0; i < 40; ++i) {
      Leaderboards_Update();
      PlatStore_ProcessData();
    }
  }
  // The first shown row as a position on the whole board: the loaded window's start plus the
  // page's offset within it.
  static uint32_t First(const LeaderboardBoard* b) { return b->windowStart + b->pageOffset; }
};

// Pages hold 25 rows, so 60 entries start at 0, 25 and 50, and the last page has the 10 that
// remain. The row given to a command counts from the top of the page, while the rank counts from 1
// over the whole board: row 0 of the second page is rank 26.
TEST_F(LeaderboardsTest, SixtyEntriesPagedBothWays) {
  Seed(60);
  LeaderboardBoard* b = Open();
  ASSERT_TRUE(b && b->valid);
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.NumEntries"), "60\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.IsOnFirstPage"), "1\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Rank 0"), "1\n");
  Leaderboards_PageDown();
  Settle();
  EXPECT_EQ(First(b), 25u);
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Rank 0"), "26\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.IsOnLastPage"), "0\n");
  Leaderboards_PageDown();
  Settle();
  EXPECT_EQ(First(b), 50u);
  EXPECT_EQ(LeaderboardBoard_ShownRows(b), 10u);
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.IsOnLastPage"), "1\n");
  // Starts at 1 so that the 0 expected below can only come from the refused command.
  uint8_t ok = 1;
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Rank 10", &ok), "");  // past the shown rows
  EXPECT_EQ(ok, 0);
  Leaderboards_PageDown();  // nothing past the last page
  EXPECT_EQ(First(b), 50u);
  Leaderboards_PageUp();
  Settle();
  EXPECT_EQ(First(b), 25u);
  Leaderboards_PageUp();
  Settle();
  EXPECT_EQ(First(b), 0u);
}

TEST_F(LeaderboardsTest, SetWindowRules) {
  // `target` is the entry to show first and `before` the number of entries wanted ahead of it in a
  // new window. In the last case 150 lies outside 200..299, so the window starts at 150 - 50 = 100
  // and the page at offset 50. In the second, 290 would run past the end, so the start is pulled
  // back to 300 - 100 = 200.
  struct Case {
    int32_t total;
    bool valid;
    uint32_t windowStart, rowCount, target, before;
    uint32_t wantStart, wantOffset;
    bool wantRefresh;
  };
  const Case cases[] = {
      {300, true, 0, 100, 40, 0, 0, 40, false},     // in the window: the page moves
      {300, true, 0, 100, 290, 0, 200, 90, true},   // near the end: a window ending there
      {300, true, 0, 100, 500, 0, 200, 99, true},   // clamped to the last entry
      {-1, false, 0, 0, 500, 25, 475, 25, true},    // unknown total never pulls back
      {300, true, 100, 100, 100, 0, 100, 0, false}, // the window's own start
      {300, true, 200, 100, 150, 50, 100, 50, true},
  };
  // Each case gets its own board with its fields set by hand, so only the window arithmetic is
  // tested and no read is made.
  for (const Case& c : cases) {
    StoreLeaderboardBoard b(8, false);
    b.total = c.total;
    b.valid = c.valid;
    b.windowStart = c.windowStart;
    b.rowCount = c.rowCount;
    LeaderboardBoard_SetWindow(&b, c.target, c.before);
    EXPECT_EQ(b.windowStart, c.wantStart) << c.target;
    EXPECT_EQ(b.pageOffset, c.wantOffset) << c.target;
    EXPECT_EQ(b.refreshWanted, c.wantRefresh) << c.target;
  }
}

TEST_F(LeaderboardsTest, FindingTheUserMovesTheWindowToTheUser) {
  struct Case {
    uint32_t count;
    int32_t position;
    uint32_t wantFirst;
    const char* notFound;
  };
  // The user is placed 12 rows below the top of the page: position 299 gives 299 - 12 = 287.
  // Position 5 would give a negative start, so the page stays at 0. Without an entry the page does
  // not move and the not-found flag goes up.
  const Case cases[] = {{400, 299, 287, "0\n"}, {60, 5, 0, "0\n"}, {60, -1, 0, "1\n"}};
  for (const Case& c : cases) {
    Galaxy_Shutdown();  // frees the listeners of the last sign-in
    PlatStore_ResetAll();
    Galaxy_State() = GalaxyState();
    PlatStore_SetWorld("12345678901234567", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                       "Wren", kMe);
    Galaxy_Startup();
    PlatStore_ProcessData();
    Seed(c.count, c.position);
    LeaderboardBoard* b = Open();
    ASSERT_TRUE(b);
    // Before a search the flag is down, even in the case where the user has no entry.
    EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.LoggedInUserNotFound"), "0\n");
    ConsoleCapture_Run(u"Network.Leaderboards.FindLoggedInUser");
    Settle();
    EXPECT_EQ(b->loggedInPosition, c.position) << c.position;
    EXPECT_EQ(First(b), c.wantFirst) << c.position;
    EXPECT_TRUE(b->valid);
    EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.LoggedInUserNotFound"), c.notFound) << c.position;
    if (c.position >= 0) {
      // The command takes a row of the page, so the position is made relative to the first shown
      // row: 299 - 287 = 12.
      const std::string line = "Network.Leaderboards.LoggedInUserVis " + std::to_string(c.position - int32_t(First(b)));
      // Widening character by character is enough because the command line is plain ASCII.
      std::u16string wide(line.begin(), line.end());
      EXPECT_EQ(ConsoleCapture_Run(wide.c_str()), "1\n");
    }
    // The boards are closed in each round so that the next Open reads the new entries and does not
    // keep the old boards.
    Leaderboards_Shutdown();
    Galaxy_Shutdown();
  }
}

TEST_F(LeaderboardsTest, CurrentBoardChoiceAndFriends) {
  uint8_t ok = 1;
  ConsoleCapture_Run(u"Network.Leaderboards.SetCurrent 3", &ok);
  EXPECT_EQ(ok, 0);  // no boards yet
  Leaderboards_Init();
  LeaderboardBoard* first = Leaderboards_Current();
  Leaderboards_Init();  // a second Init changes nothing
  EXPECT_EQ(Leaderboards_Current(), first);
  // Index 12 is refused and 11 below is accepted, which marks the end of the range.
  ConsoleCapture_Run(u"Network.Leaderboards.SetCurrent 12", &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(Leaderboards_SetCurrent(11));
  // Set by hand as a marker: it would be lost if choosing the same index reset the board.
  Leaderboards_Current()->error = true;
  EXPECT_TRUE(Leaderboards_SetCurrent(11));  // the same index clears nothing
  EXPECT_TRUE(Leaderboards_Current()->error);
  EXPECT_TRUE(Leaderboards_SetCurrent(8));
  EXPECT_FALSE(Leaderboards_Current()->friendsOnly);
  EXPECT_TRUE(Leaderboards_ToggleFriendsOnly());
  EXPECT_TRUE(Leaderboards_Current()->friendsOnly);
  EXPECT_EQ(Leaderboards_Current()->index, 8u);
}

TEST_F(LeaderboardsTest, ColumnsShowDetailsOnlyWithTheirFlag) {
  // Board 8 has 10 columns: score, eight details, the flag.
  const int32_t flagged[9] = {7, 0, 0, 0, 0, 0, 0, 0, 1};
  const int32_t unflagged[9] = {7, 0, 0, 0, 0, 0, 0, 0, 0};
  // The size is in bytes, nine values of four bytes each. Column 0 is the score and column n shows
  // detail n - 1, so the ninth detail is the flag in column 9.
  PlatStore_AddBoardEntryWithDetails(kBoard8, 9001, 30, flagged, sizeof flagged, "Ash");
  PlatStore_AddBoardEntryWithDetails(kBoard8, 9002, 20, unflagged, sizeof unflagged, nullptr);
  ASSERT_TRUE(Open());
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Name 0"), "Ash\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Col1 0"), "7\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Col0 1"), "20\n");
  // The second row's first detail is also 7, but its flag is 0, so the column reads 0.
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Col1 1"), "0\n");
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Col9 0").find_first_not_of('\n'), std::string::npos);
  // A formatter returns true when it has printed the value itself, and false to leave the column
  // to the usual output.
  Leaderboards_SetValueFormatter([](uint32_t board, uint32_t row, uint32_t column, float value) {
    if (column != 1) return false;
    Console_PrintfNarrow("b%u r%u %.1f", board, row, double(value));
    return true;
  });
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.Col1 0"), "b8 r0 7.0\n");
}

TEST_F(LeaderboardsTest, AFailedReadSetsTheErrorUntilReset) {
  // Board 8 is not in the world: its entries fail.
  PlatStore_AddBoardEntry("DAZ_CORVANE_LB_ALL", 9001, 1);
  // Set before the board is opened so that its very first read fails.
  PlatStore_SetNullGetters(1u << 3);  // no stats interface: the read fails
  LeaderboardBoard* b = Open();
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->error);
  EXPECT_TRUE(Leaderboards_Error());
  // A failed read is finished, so it no longer counts as pending.
  EXPECT_EQ(ConsoleCapture_Run(u"Network.Leaderboards.IsDataPending"), "0\n");
  PlatStore_SetNullGetters(0);
  ConsoleCapture_Run(u"Network.Leaderboards.ResetErrorFlag");
  EXPECT_FALSE(Leaderboards_Error());
  // One command clears both the overall error and the board's own.
  EXPECT_FALSE(b->error);
}

}  // namespace leaderboards_test
