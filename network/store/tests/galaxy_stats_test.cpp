// The user's store statistics, achievements and the leaderboard readers
// over the store platform stand-in.
#include "network/store/galaxy_stats.h"

#include <gtest/gtest.h>

#include <string>

#include "app/console.h"
#include "app/console_registry.h"
#include "network/store/galaxy_platform.h"
#include "tools/testsupport/console_capture.h"
#include "platform/store.h"

namespace galaxy_stats_test {

constexpr char kId[] = "12345678901234567";
constexpr char kSecret[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr uint64_t kMe = 4242;
constexpr char kBoard8[] = "DAZ_CORVANE_LB_DEATHMATCH_MP";

// The shutdown must precede the clearing of the hooks, since it deletes the statistics listeners
// through them. The platform is reset last, after its users have let go.
void ResetAll() {
  Galaxy_Shutdown();
  Galaxy_LeaderboardsEnd();
  Galaxy_LeaderboardRules() = GalaxyLeaderboardRules();
  Galaxy_ClearAchievementTexts();
  GalaxyStats_State() = GalaxyStatsState();
  Galaxy_State() = GalaxyState();
  Galaxy_Hooks() = GalaxyHooks();
  PlatStore_ResetAll();
}

class GalaxyStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    PlatStore_SetWorld(kId, kSecret, "Wren", kMe);
    // Installed after ResetAll, which clears the hooks, and before any start-up, which creates the
    // listeners through them.
    Galaxy_Hooks().createStatsListeners = &Galaxy_CreateStatsListeners;
    Galaxy_Hooks().deleteStatsListeners = &Galaxy_DeleteStatsListeners;
    Galaxy_Hooks().statsArrived = &Galaxy_StatsArrived;
  }
  void TearDown() override { ResetAll(); }
  void StartSignedIn() {
    Galaxy_Startup();
    ASSERT_TRUE(Galaxy_State().initialised);
    PlatStore_ProcessData();
    ASSERT_TRUE(Galaxy_State().signedIn);
  }
  // Makes text comparable and printable: null gives an empty string, and each unit outside ASCII
  // becomes one question mark.
  static std::string Narrow(const char16_t* text) {
    std::string s;
    for (; text && *text; ++text) s += *text < 0x80 ? char(*text) : '?';
    return s;
  }
};

// Follows the flags through a full cycle: requested on the first update, dirty on an unlock, and
// stored by a later update once the statistics are in.
TEST_F(GalaxyStatsTest, StatsAreRequestedOnceAndStoredOnlyWhenDirty) {
  StartSignedIn();
  // False here because the user is signed in and statistics are still to come; without a store the
  // same call answers true.
  EXPECT_FALSE(Galaxy_StatsArrived());
  Galaxy_UpdateStats();
  EXPECT_TRUE(GalaxyStats_State().requested);
  // Unlocked before the stats arrived: set in the store, read as locked.
  Galaxy_UnlockAchievement(11);
  EXPECT_TRUE(GalaxyStats_State().dirty);
  EXPECT_FALSE(Galaxy_IsAchievementUnlocked(11));
  Galaxy_UpdateStats();  // not retrieved yet: nothing stored
  EXPECT_EQ(GalaxyStats_State().storeRequests, 0u);
  PlatStore_ProcessData();
  EXPECT_TRUE(Galaxy_StatsArrived());
  EXPECT_TRUE(Galaxy_IsAchievementUnlocked(11));
  EXPECT_FALSE(Galaxy_IsAchievementUnlocked(12));
  // Called twice on purpose: the first call stores and clears dirty, so the second must not add a
  // request.
  Galaxy_UpdateStats();
  Galaxy_UpdateStats();
  EXPECT_EQ(GalaxyStats_State().storeRequests, 1u);
  EXPECT_FALSE(GalaxyStats_State().dirty);
}

TEST_F(GalaxyStatsTest, DelayedAndLostResultsKeepStartUpWaiting) {
  PlatStore_SetResultDelay(3);
  Galaxy_Startup();
  // A delay of 3 means that three calls pass without a result and the fourth delivers it.
  for (int i = 0; i < 4; ++i) PlatStore_ProcessData();
  ASSERT_TRUE(Galaxy_State().signedIn);
  Galaxy_UpdateStats();
  // The request already made keeps its delay of 3 and arrives on its fourth call, although results
  // asked for from now on would never come.
  PlatStore_SetResultDelay(kPlatStoreNever);
  Galaxy_UpdateStats();
  for (int i = 0; i < 3; ++i) PlatStore_ProcessData();
  EXPECT_FALSE(Galaxy_StatsArrived());
  PlatStore_ProcessData();
  EXPECT_TRUE(Galaxy_StatsArrived());
}

// With nothing started, the statistics count as arrived, so start-up does not wait for them, and
// neither an update nor an unlock leaves work behind.
TEST_F(GalaxyStatsTest, NothingToWaitForWithoutTheStoreOrASignIn) {
  EXPECT_TRUE(Galaxy_StatsArrived());
  Galaxy_UpdateStats();
  EXPECT_FALSE(GalaxyStats_State().requested);
  Galaxy_UnlockAchievement(3);
  EXPECT_FALSE(GalaxyStats_State().dirty);
}

TEST_F(GalaxyStatsTest, AchievementNamesAndTheIndexPastTheTable) {
  EXPECT_STREQ(Achievement_ApiName(0), "ACHIEVEMENT_HEADSHOT_DIST");
  EXPECT_STREQ(Achievement_ApiName(46), "ACHIEVEMENT_DLC_SHOOT_THE_ALPS");
  // Index 46 is the last with a name of its own. From 47 to 70 the name ends in the index less 47,
  // so 57 gives 10 and 70 gives 23; 71 has none.
  EXPECT_STREQ(Achievement_ApiName(47), "NEW_ACHIEVEMENT_4_0");
  EXPECT_STREQ(Achievement_ApiName(56), "NEW_ACHIEVEMENT_4_9");
  EXPECT_STREQ(Achievement_ApiName(57), "NEW_ACHIEVEMENT_4_10");
  EXPECT_STREQ(Achievement_ApiName(70), "NEW_ACHIEVEMENT_4_23");
  EXPECT_EQ(Achievement_ApiName(71), nullptr);
  StartSignedIn();
  Galaxy_UpdateStats();
  PlatStore_ProcessData();
  // An index without a name must be ignored, leaving nothing to store.
  Galaxy_UnlockAchievement(71);
  EXPECT_FALSE(GalaxyStats_State().dirty);
  EXPECT_FALSE(Galaxy_IsAchievementUnlocked(71));
  Galaxy_UnlockAchievement(70);
  EXPECT_TRUE(Galaxy_IsAchievementUnlocked(70));
}

TEST_F(GalaxyStatsTest, TextsAreCachedAndConvertedWithinTheirBuffer) {
  PlatStore_DefineAchievement("ACHIEVEMENT_HEADSHOTS", "Head Case", "Fifty head shots");
  // A four-byte character counted as three by its lead byte, and a lead
  // byte that claims more than the text holds.
  PlatStore_DefineAchievement("ACHIEVEMENT_TRIPMINE", "Tr\xC3\xADp \xF0\x9F\x98\x80", "cut \xE2");
  // This null must not be cached, or the same lookup after the sign-in below would still give it.
  EXPECT_EQ(Galaxy_GetAchievementName("ACHIEVEMENT_HEADSHOTS"), nullptr);  // not signed in
  StartSignedIn();
  const uint32_t before = Galaxy_AchievementTextLookups();
  const char16_t* name = Galaxy_GetAchievementName("ACHIEVEMENT_HEADSHOTS");
  EXPECT_EQ(Narrow(name), "Head Case");
  // Compares pointers, not text: the second call returns the cached buffer, which is why the
  // lookup count rises by one for the two calls.
  EXPECT_EQ(Galaxy_GetAchievementName("ACHIEVEMENT_HEADSHOTS"), name);
  EXPECT_EQ(Galaxy_AchievementTextLookups(), before + 1);
  EXPECT_EQ(Narrow(Galaxy_GetAchievementDescription("ACHIEVEMENT_HEADSHOTS")), "Fifty head shots");
  const char16_t* odd = Galaxy_GetAchievementName("ACHIEVEMENT_TRIPMINE");
  ASSERT_NE(odd, nullptr);
  // The bytes C3 AD become the single unit U+00ED, third after T and r.
  EXPECT_EQ(odd[2], u'\u00ED');
  // Only the text before the broken lead byte is checked; what the lead byte itself turns into is
  // left open.
  EXPECT_EQ(Narrow(Galaxy_GetAchievementDescription("ACHIEVEMENT_TRIPMINE")).substr(0, 4), "cut ");
}

TEST_F(GalaxyStatsTest, StatsCommandsAnswerAndTheResetStaysLocal) {
  Console_Init();
  Stats_RegisterCommands();
  EXPECT_EQ(ConsoleCapture_Run(u"Corvane.Stats.IsInitComplete"), "1\n");  // no store
  StartSignedIn();
  Galaxy_UpdateStats();
  EXPECT_EQ(ConsoleCapture_Run(u"Corvane.Stats.IsInitComplete"), "0\n");
  PlatStore_ProcessData();
  EXPECT_EQ(ConsoleCapture_Run(u"Corvane.Stats.IsInitComplete"), "1\n");
  Galaxy_UnlockAchievement(11);
  // Stores the unlock and clears dirty, so the dirty flag seen after the reset comes from the
  // reset itself.
  Galaxy_UpdateStats();
  ASSERT_TRUE(Galaxy_IsAchievementUnlocked(11));
  ConsoleCapture_Run(u"Corvane.Stats.ResetAllStats");
  EXPECT_FALSE(Galaxy_IsAchievementUnlocked(11));
  EXPECT_TRUE(GalaxyStats_State().dirty);
  // The remote console refuses commands marked so.
  const ConsoleCommand* reset = Console_FindCommand(u"Corvane.Stats.ResetAllStats");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->localOnly, 1);
  Console_Shutdown();
}

// Starts each reader test signed in and destroys its reader before the base class shuts the
// platform down. A test that creates no reader leaves the pointer null, so
// LeaderboardReader_Destroy has to accept null.
class LeaderboardReaderTest : public GalaxyStatsTest {
 protected:
  void SetUp() override {
    GalaxyStatsTest::SetUp();
    StartSignedIn();
  }
  void TearDown() override {
    LeaderboardReader_Destroy(reader);
    reader = nullptr;
    GalaxyStatsTest::TearDown();
  }
  // Finding a board and reading its entries are separate requests, each answered through
  // ProcessData, so one call is not enough for a first read.
  void Pump(int frames = 4) {
    for (int i = 0; i < frames; ++i) PlatStore_ProcessData();
  }
  LeaderboardReader* reader = nullptr;
};

TEST_F(LeaderboardReaderTest, RangeReadHoldsAtMostAHundredEntries) {
  // Scores fall by one from 5000, so the hundredth entry, at index 99, has 4901.
  for (uint32_t i = 0; i < 150; ++i) PlatStore_AddBoardEntry(kBoard8, 9000 + i, 5000 - int32_t(i));
  reader = LeaderboardReader_Create(8, false);
  ASSERT_TRUE(LeaderboardReader_RequestRange(reader, 0));
  EXPECT_EQ(reader->state, kReaderFinding);
  EXPECT_FALSE(LeaderboardReader_RequestRange(reader, 0));  // one request at a time
  Pump();
  ASSERT_EQ(reader->state, kReaderRead);
  EXPECT_EQ(reader->total, 150);
  EXPECT_EQ(reader->entryCount, 100u);
  EXPECT_EQ(reader->entries[0].rank, 1u);
  EXPECT_EQ(reader->entries[99].score, 4901);
  LeaderboardReader_FreeEntries(reader);
  EXPECT_EQ(reader->state, kReaderFreed);
  // The board is known: the next request skips finding.
  ASSERT_TRUE(LeaderboardReader_RequestRange(reader, 100));
  EXPECT_EQ(reader->state, kReaderRequested);
  Pump();
  EXPECT_EQ(reader->entryCount, 50u);
  EXPECT_EQ(reader->entries[0].rank, 101u);
}

TEST_F(LeaderboardReaderTest, OwnEntryGivesTheUsersPosition) {
  // Scores run 100, 90 and so on down to 10, so five of them beat the user's 55. That makes the
  // user sixth, with ownIndex 5 counted from 0.
  for (uint32_t i = 0; i < 10; ++i) PlatStore_AddBoardEntry(kBoard8, 9000 + i, 100 - 10 * int32_t(i));
  PlatStore_AddBoardEntry(kBoard8, kMe, 55);  // sixth
  reader = LeaderboardReader_Create(8, false);
  ASSERT_TRUE(LeaderboardReader_RequestOwn(reader));
  Pump();
  ASSERT_EQ(reader->state, kReaderRead);
  EXPECT_EQ(reader->ownIndex, 5);
}

TEST_F(LeaderboardReaderTest, OtherBoardsResultsAndBadRepliesAreRefused) {
  PlatStore_AddBoardEntry(kBoard8, 9001, 10);
  reader = LeaderboardReader_Create(8, false);
  ASSERT_TRUE(LeaderboardReader_RequestRange(reader, 0));
  // Results are handed to the reader directly, under another board's name. It must go on waiting
  // for its own, both while finding and after the entries were requested.
  LeaderboardReader_OnRetrieved(reader, "DAZ_CORVANE_LB_ALL", true);
  EXPECT_EQ(reader->state, kReaderFinding);
  // A single call finds the board without delivering entries, so the reader is stopped between its
  // two steps.
  Pump(1);
  ASSERT_EQ(reader->state, kReaderRequested);
  LeaderboardReader_OnEntries(reader, "DAZ_CORVANE_LB_ALL", 5);
  LeaderboardReader_OnEntriesFailed(reader, nullptr);
  EXPECT_EQ(reader->state, kReaderRequested);
  // A count past what was asked is held to the buffer and to what the
  // store can give.
  LeaderboardReader_OnEntries(reader, kBoard8, 500);
  EXPECT_EQ(reader->state, kReaderRead);
  EXPECT_LE(reader->entryCount, 100u);
  // Index 12 gives no board to ask for, so the request fails at once instead of leaving the reader
  // waiting.
  LeaderboardReader* other = LeaderboardReader_Create(12, false);
  EXPECT_FALSE(LeaderboardReader_RequestRange(other, 0));
  EXPECT_EQ(other->state, kReaderFailed);
  LeaderboardReader_Destroy(other);
}

// Nine details of four bytes make 36 bytes and fit; ten make 40 and do not. The read ends at that
// entry, so the valid one ranked below it is missing too and the count is 1.
TEST_F(LeaderboardReaderTest, DetailsPastTheBoardsWordsEndTheRead) {
  const int32_t fits[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const int32_t oversize[10] = {};
  PlatStore_AddBoardEntryWithDetails(kBoard8, 9001, 30, fits, sizeof fits, "Ash");
  PlatStore_AddBoardEntryWithDetails(kBoard8, 9002, 20, oversize, sizeof oversize, "Birch");
  PlatStore_AddBoardEntry(kBoard8, 9003, 10);
  reader = LeaderboardReader_Create(8, false);
  ASSERT_TRUE(LeaderboardReader_RequestRange(reader, 0));
  Pump();
  ASSERT_EQ(reader->state, kReaderRead);
  ASSERT_EQ(reader->entryCount, 1u);
  EXPECT_EQ(reader->entries[0].detailSize, 36u);
  EXPECT_EQ(reader->entries[0].details[8], 9);
}

// The best score, 80, belongs to someone who is not a friend and must not appear or count towards
// the total. The friend's 50 and the user's 40 remain, in that order.
TEST_F(LeaderboardReaderTest, FriendsModeReadsTheUserAndFriends) {
  PlatStore_AddFriend(7001, "Fern");
  PlatStore_AddBoardEntry(kBoard8, 7001, 50);
  PlatStore_AddBoardEntry(kBoard8, 9001, 80);
  PlatStore_AddBoardEntry(kBoard8, kMe, 40);
  reader = LeaderboardReader_Create(8, true);
  ASSERT_TRUE(LeaderboardReader_RequestRange(reader, 0));
  Pump(6);
  ASSERT_EQ(reader->state, kReaderRead);
  ASSERT_EQ(reader->entryCount, 2u);
  EXPECT_EQ(reader->total, 2);
  EXPECT_EQ(reader->entries[0].userId, 7001u);
  EXPECT_EQ(reader->entries[1].userId, kMe);
}

// The pass of the game just played: board 8 applies, its score and
// details come from the rules, which see the user's entry as read.
int32_t g_seenScore = -1;
// Column 0 is the score and the rest are details whose value names their origin: board 8, column 1
// gives 801. The reader may be null; when there is one, its first entry is taken as the user's.
int32_t PassColumn(uint32_t board, uint32_t column, const LeaderboardReader* reader) {
  if (column == 0 && reader) g_seenScore = reader->entries[0].score;
  return column == 0 ? 1234 : int32_t(board * 100 + column);
}

TEST_F(LeaderboardReaderTest, TheGamesBoardsGetTheirScores) {
  Galaxy_LeaderboardRules().appliesNow = [](uint32_t index) { return index == 8 || index == 0; };
  Galaxy_LeaderboardRules().columnValue = &PassColumn;
  PlatStore_AddBoardEntry(kBoard8, 9001, 5000);
  PlatStore_AddBoardEntry(kBoard8, kMe, 700);
  // Before the stats arrived nothing is chosen and the pass is over at once.
  Galaxy_LeaderboardsBegin();
  EXPECT_EQ(Galaxy_LeaderboardsChosen(), 0u);
  // With no board chosen, the first update already reports the end.
  EXPECT_TRUE(Galaxy_LeaderboardsUpdate());
  Galaxy_UpdateStats();
  Pump(1);
  // Back to a value no entry has, so the 700 seen later must come from this pass.
  g_seenScore = -1;
  Galaxy_LeaderboardsBegin();
  EXPECT_EQ(Galaxy_LeaderboardsChosen(), 2u);
  bool finished = false;
  // Bounded, so a pass that never finishes fails the test instead of hanging it. The update runs
  // first and ProcessData then delivers what it asked for.
  for (int i = 0; i < 20 && !finished; ++i) {
    finished = Galaxy_LeaderboardsUpdate();
    PlatStore_ProcessData();
  }
  EXPECT_TRUE(finished);
  EXPECT_TRUE(GalaxyStats_State().dirty);
  EXPECT_EQ(g_seenScore, 700);  // the user's entry was read first
  reader = LeaderboardReader_Create(8, false);
  ASSERT_TRUE(LeaderboardReader_RequestOwn(reader));
  Pump();
  EXPECT_EQ(reader->ownIndex, 1);  // 1234 is forced over 700, below 5000
  LeaderboardReader_FreeEntries(reader);
  // The board holds 5000 and the user's 1234, so a range starting at 1 returns just the user's
  // entry.
  ASSERT_TRUE(LeaderboardReader_RequestRange(reader, 1));
  Pump();
  ASSERT_EQ(reader->entryCount, 1u);
  EXPECT_EQ(reader->entries[0].score, 1234);
  ASSERT_EQ(reader->entries[0].detailSize, 36u);
  // Details begin with column 1, since column 0 went into the score: details[0] is 801 and
  // details[8] is 809.
  EXPECT_EQ(reader->entries[0].details[0], 801);
  EXPECT_EQ(reader->entries[0].details[8], 809);
}

TEST_F(LeaderboardReaderTest, AnotherBoardsResultLeavesAWriterWaiting) {
  // Creating the writer already starts its work; no separate request is made before the pump.
  LeaderboardWriter* w = LeaderboardWriter_Create(8, 10, nullptr, 0);
  LeaderboardWriter_OnRetrieved(w, "DAZ_CORVANE_LB_ALL", true);
  LeaderboardWriter_OnScoreUpdated(w, "DAZ_CORVANE_LB_ALL", true);
  EXPECT_FALSE(w->done);
  EXPECT_FALSE(w->failed);
  Pump();
  EXPECT_TRUE(w->done);
  LeaderboardWriter_Destroy(w);
  // Unlike a reader, which fails at its first request, a writer without a board is marked failed
  // as soon as it is created. It still has to be destroyed.
  LeaderboardWriter* none = LeaderboardWriter_Create(12, 10, nullptr, 0);
  EXPECT_TRUE(none->failed);
  LeaderboardWriter_Destroy(none);
}

}  // namespace galaxy_stats_test
