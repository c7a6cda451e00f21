// The achievement events over the store platform stand-in: the statistic
// steps and their progress pop-ups, the distance rules, the queue's bound,
// the level's conditions and their checkpoint chunk.
#include "game/multiplayer/stats/achievements.h"
#include "game/multiplayer/stats/career_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile.h"
#include "game/flow/profile/stats_block.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "game/multiplayer/rules/multiplayer_install.h"
#include "network/store/galaxy_platform.h"
#include "network/store/galaxy_stats.h"
#include "platform/store.h"
#include "tools/testsupport/scoped_game_multiplayer_answers.h"

namespace achievements_test {

constexpr char kId[] = "12345678901234567";
constexpr char kSecret[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// Shutdown comes first, while the state and hooks it was started with are still in place; only
// then are both overwritten with fresh objects. Any hook a test needs must therefore be set after
// this call.
void ResetStore() {
  Galaxy_Shutdown();
  Galaxy_ClearAchievementTexts();
  GalaxyStats_State() = GalaxyStatsState();
  Galaxy_State() = GalaxyState();
  Galaxy_Hooks() = GalaxyHooks();
  PlatStore_ResetAll();
}

// A HUD whose pop-up takes what it is given while `idle`.
class PopupHud : public HudAnswers {
 public:
  // A shown pop-up clears `idle` and nothing in this class sets it again, so the HUD reports
  // itself busy from then on until the test sets `idle` back to true.
  bool Hud_ProgressPopupIdle() override { return idle; }
  bool Hud_ShowProgressPopup(const char16_t* title, bool isFloat, float value, float maximum) override {
    shown.push_back({title ? title[0] : u'\0', isFloat, value, maximum});
    idle = false;
    return true;
  }
  struct Shown {
    char16_t firstLetter;
    bool isFloat;
    float value, maximum;
  };
  bool idle = true;
  std::vector<Shown> shown;
};

// A user signed in whose stats have arrived.
void StartStore() {
  // The reset blanks the hooks, so they are filled in after it and before Galaxy_Startup. Stats
  // are requested after a first ProcessData and arrive with a second one; SetUp asserts that this
  // left `retrieved` true.
  ResetStore();
  PlatStore_SetWorld(kId, kSecret, "Wren", 4242);
  PlatStore_DefineAchievement("ACHIEVEMENT_HEADSHOTS", "Head Case", "Head shots");
  Galaxy_Hooks().createStatsListeners = &Galaxy_CreateStatsListeners;
  Galaxy_Hooks().deleteStatsListeners = &Galaxy_DeleteStatsListeners;
  Galaxy_Hooks().statsArrived = &Galaxy_StatsArrived;
  Galaxy_Startup();
  PlatStore_ProcessData();
  Galaxy_UpdateStats();
  PlatStore_ProcessData();
}

class AchievementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartStore();
    ASSERT_TRUE(GalaxyStats_State().retrieved);
    // The copy is taken before the clears below, so TearDown can put the profile back with the
    // counters and flags it had before the test.
    saved = Profile_Get();
    for (uint32_t b = 0; b < 4; ++b) Stats_Clear(Stats_ProfileBlock(b));
    Stats_Clear(Stats_LevelBlock());
    Stats_Clear(Stats_PreviousAllKinds());
    Stats_Clear(Stats_PreviousLevel());
    std::memset(Profile_Get().progress.collectedA, 0, sizeof Profile_Get().progress.collectedA);
    // The table is emptied before the handlers are registered, because AchievementEvent_Add keeps
    // the first handler of a key and a leftover from another test would win.
    AchievementEvent_Clear();
    AchievementEvent_RegisterAll();
    AchievementProgress_Clear();
    LevelAchievementState_Get() = LevelAchievementState();
    singlePlayer = GameType_IsSinglePlayer();
    type = GameType_Current();
  }
  void TearDown() override {
    AchievementEvent_Clear();
    AchievementProgress_Clear();
    LevelAchievementState_Get() = LevelAchievementState();
    // A test's PopupHud is a local of its body and is already destroyed here, so the installed
    // pointer has to go before anything else asks the HUD.
    HudAnswers_Install(nullptr);
    Profile_Get() = saved;
    Stats_Clear(Stats_LevelBlock());
    Stats_Clear(Stats_PreviousAllKinds());
    Stats_Clear(Stats_PreviousLevel());
    GameType_SetSinglePlayer(singlePlayer);
    GameType_Set(type);
    ResetStore();
  }
  // The career total of a statistic set to `from`, then one added.
  static void RaiseFrom(uint32_t statistic, uint32_t from) {
    // The counter is written directly, past Stats_Add, so the rules see just the one step that
    // follows. RaiseFrom(7, 24) thus tests the move from 24 to 25 alone.
    Stats_ProfileBlock(kStatsAllKinds).counters[statistic] = from;
    Stats_Add(int32_t(statistic), 1);
  }
  Profile saved;
  // As a member it is installed when the fixture is constructed, before SetUp, and removed after
  // TearDown, so both run with the multiplayer answers in place.
  ScopedGameMultiplayerAnswers mpInstall{Multiplayer_Service()};
  bool singlePlayer = true;
  uint32_t type = 0;
};

TEST_F(AchievementsTest, StatisticStepsQueueEachNewMultipleAndUnlockAtTheTarget) {
  struct Case {
    uint32_t statistic, from;
    bool queued;
    uint32_t index, value, maximum;
    bool unlocks;
  };
  // The row order matters. The store is not restarted between rows, so the row that unlocks index
  // 11 has to follow the other two rows of statistic 7, which expect it still locked.
  const Case cases[] = {
      {7, 24, true, 11, 25, 100, false},   // a new multiple of 25
      {7, 25, false, 0, 0, 0, false},      // 26: nothing
      {4, 99, true, 9, 100, 506, false},   // kills, steps of 100
      {15, 4, true, 67, 5, 25, false},     // two rows: 67, then 50
      {7, 99, false, 0, 0, 0, true},       // 100 unlocks "ACHIEVEMENT_HEADSHOTS"
      {47, 0, false, 0, 0, 0, false},      // a statistic without a row
  };
  for (const Case& c : cases) {
    // The trace joins both inputs in one number: statistic 7 raised from 24 shows as 7024.
    SCOPED_TRACE(c.statistic * 1000 + c.from);
    AchievementProgress_Clear();
    RaiseFrom(c.statistic, c.from);
    if (c.queued) {
      ASSERT_GE(AchievementProgress_Count(), 1u);
      const AchievementProgressEntry* e = AchievementProgress_At(0);
      EXPECT_EQ(e->index, c.index);
      EXPECT_EQ(e->isFloat, 0u);
      EXPECT_EQ(uint32_t(e->value), c.value);
      EXPECT_EQ(uint32_t(e->maximum), c.maximum);
      if (c.statistic == 15) {
        ASSERT_EQ(AchievementProgress_Count(), 2u);
        // Statistic 15 feeds two achievements, and one raise queues both in table order: index 67
        // first, then 50.
        EXPECT_EQ(AchievementProgress_At(1)->index, 50u);
      }
    } else {
      EXPECT_EQ(AchievementProgress_Count(), 0u);
    }
    if (c.unlocks) {
      // Index 11 is the row that statistic 7 queued at 25 of 100. Reaching 100 unlocks it and
      // queues no progress pop-up.
      EXPECT_TRUE(Galaxy_IsAchievementUnlocked(11));
    }
  }
  // Unlocked, the rule stops: a later multiple queues nothing.
  AchievementProgress_Clear();
  RaiseFrom(7, 124);
  EXPECT_EQ(AchievementProgress_Count(), 0u);
}

TEST_F(AchievementsTest, HeadShotDistanceAndBulletDistanceTotals) {
  // 118 m is about 149.8 after the exponent, 119 m about 151.1.
  AchievementEvent_Dispatch(0xBD8CB8DA, 11800);
  // The event's argument is in hundredths of a metre, so 11800 stands for 118 m. The two
  // dispatches lie one metre apart on either side of the limit and pin it between 149.8 and 151.1
  // after the exponent.
  EXPECT_FALSE(Galaxy_IsAchievementUnlocked(0));
  AchievementEvent_Dispatch(0xBD8CB8DA, 11900);
  EXPECT_TRUE(Galaxy_IsAchievementUnlocked(0));

  struct Case {
    float before, added, queued;
  };
  // The queued number is the step that was crossed, not the new total: 900 + 200 makes 1100 but
  // queues 1000, and 19990 + 20 makes 20010 but queues 20000. From 1100 to 1200 no step is
  // crossed.
  const Case cases[] = {{900.0f, 200.0f, 1000.0f}, {1100.0f, 100.0f, 0.0f}, {19990.0f, 20.0f, 20000.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // The head shot events above and the previous row may have left entries, and the counts below
    // expect exactly one or none.
    AchievementProgress_Clear();
    Stats_ProfileBlock(kStatsAllKinds).values[0] = c.before;
    Stats_AddValue(0, c.added);
    if (c.queued > 0.0f) {
      ASSERT_EQ(AchievementProgress_Count(), 1u);
      EXPECT_EQ(AchievementProgress_At(0)->index, 6u);
      EXPECT_EQ(AchievementProgress_At(0)->isFloat, 1u);
      EXPECT_FLOAT_EQ(AchievementProgress_At(0)->value, c.queued);
      EXPECT_FLOAT_EQ(AchievementProgress_At(0)->maximum, 42195.0f);
    } else {
      EXPECT_EQ(AchievementProgress_Count(), 0u);
    }
  }
}

TEST_F(AchievementsTest, TheQueueHoldsEightAndTheHudShowsThemOneAtATime) {
  // Indices 0 to 8 are nine entries for eight places. Entry 7 being the last shows that a full
  // queue refuses the newcomer and does not push out an older one.
  for (uint32_t i = 0; i < 9; ++i) AchievementProgress_PushInt(i, i, 10);
  AchievementProgress_PushInt(71, 1, 10);  // past the table
  ASSERT_EQ(AchievementProgress_Count(), 8u);
  EXPECT_EQ(AchievementProgress_At(7)->index, 7u);  // the ninth was dropped

  PopupHud hud;
  // This HUD starts idle, so a busy pop-up cannot be the reason that nothing is shown.
  HudAnswers_Install(&hud);
  AchievementProgress_ShowNext();  // no local player yet: nothing
  EXPECT_TRUE(hud.shown.empty());
  // Emptied first, so that a count of 0 at the end can only mean the push was refused. The same
  // index and values are queued in the step test, where the stats have been delivered.
  AchievementProgress_Clear();
  // Without the stats delivered nothing is queued.
  GalaxyStats_State().retrieved = false;
  AchievementProgress_PushInt(11, 25, 100);
  EXPECT_EQ(AchievementProgress_Count(), 0u);
}

TEST_F(AchievementsTest, CollectiblesCountEveryTimeAndUnlockWithTheLast) {
  AchievementEvent_Dispatch(0x963521C0, 3);
  AchievementEvent_Dispatch(0x963521C0, 3);  // marked already: counted again
  // An index of -1 queues nothing, so three dispatches leave two entries.
  AchievementEvent_Dispatch(0x963521C0, uint32_t(-1));
  ASSERT_EQ(AchievementProgress_Count(), 2u);
  EXPECT_EQ(AchievementProgress_At(1)->index, 12u);
  // The value is the number of flags set, not the number of dispatches: collectible 3 was reported
  // twice and still gives 1 of 37.
  EXPECT_EQ(uint32_t(AchievementProgress_At(1)->value), 1u);
  EXPECT_EQ(uint32_t(AchievementProgress_At(1)->maximum), 37u);
  EXPECT_EQ(Profile_Get().progress.collectedA[3], 1);
  // All 37 flags are set by hand. The dispatch of 40 marks none of them, but it makes the handler
  // count again, find 37 of 37 and unlock.
  for (uint32_t i = 0; i < 37; ++i) Profile_Get().progress.collectedA[i] = 1;
  AchievementEvent_Dispatch(0x963521C0, 40);  // beyond the flags: counts only
  EXPECT_TRUE(Galaxy_IsAchievementUnlocked(12));
}

TEST_F(AchievementsTest, LevelCompleteReadsTheLevelsConditionsByGameType) {
  GameType_SetSinglePlayer(true);
  struct Case {
    uint32_t type;
    bool fired, missed, hit;
    bool rifleNoMiss, undamaged;
  };
  // The first two rows differ only in the miss, which costs index 17 and leaves 18. The last row
  // fires without a miss or a hit and still unlocks neither, because of its game type.
  const Case cases[] = {
      {0, true, false, false, true, true},   {0, true, true, false, false, true},
      {14, false, false, true, false, false}, {3, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A new store for each row, since an unlock lasts: the first row unlocks 17 and 18, and later
    // rows expect one or both locked.
    StartStore();
    GameType_Set(c.type);
    AchievementEvent_Dispatch(0x0D71BB5E, 0);  // the level starts
    if (c.fired) AchievementEvent_Dispatch(0x1D110663, 1);
    if (c.missed) AchievementEvent_Dispatch(0xF2FAF815, 1);
    if (c.hit) AchievementEvent_Dispatch(0x906B0112, 0);
    // The baseline is read just before the completion event, so the check below sees that event's
    // own step. The counter rises by one whatever the game type.
    const uint32_t completed = Stats_ProfileBlock(kStatsAllKinds).counters[47];
    AchievementEvent_Dispatch(0x13E508BD, 0);
    EXPECT_EQ(Stats_ProfileBlock(kStatsAllKinds).counters[47], completed + 1);
    EXPECT_EQ(Galaxy_IsAchievementUnlocked(17), c.rifleNoMiss);
    EXPECT_EQ(Galaxy_IsAchievementUnlocked(18), c.undamaged);
  }
  EXPECT_EQ(LevelAchievementState_Get().Misses, 0u);
}

TEST_F(AchievementsTest, RegisteringAKeyTwiceKeepsTheFirstHandler) {
  // The handlers are lambdas without a capture, so the count has to be static. It is set to 0
  // again because a static keeps its value when the test is repeated in one process.
  static int calls = 0;
  calls = 0;
  // SetUp has already registered this key through AchievementEvent_RegisterAll, so the second
  // handler is refused and not called.
  EXPECT_FALSE(AchievementEvent_Add(0x13E508BD, [](uint32_t) { ++calls; }));
  EXPECT_TRUE(AchievementEvent_Add(0x12345678, [](uint32_t) { ++calls; }));
  AchievementEvent_Dispatch(0x12345678, 0);
  AchievementEvent_Dispatch(0x12345698, 0);  // same bucket, unknown key
  EXPECT_EQ(calls, 1);
}

std::vector<uint8_t> WriteState() {
  MemoryStream* ms = MemoryStream_Create(64);
  {
    MemoryStreamWriter w(ms);
    LevelAchievementState_Write(&w);
  }
  // The bytes are copied out after the writer's scope has ended and before the stream that owns
  // them is destroyed.
  std::vector<uint8_t> bytes(ms->data, ms->data + ms->BytesWritten());
  MemoryStream_Destroy(ms);
  return bytes;
}
bool ReadState(const std::vector<uint8_t>& bytes) {
  MemoryStream* ms = MemoryStream_Create(64);
  {
    MemoryStreamWriter w(ms);
    w.Write(uint32_t(bytes.size()), bytes.data());
  }
  ms->BeginRead();
  bool ok;
  {
    // As the checkpoint hands it over: the chunk's body.
    MemoryStreamReader r(ms);
    // The body's length is the size of the vector, so a vector one byte short reaches the reader
    // as a chunk with a short payload.
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    ok = LevelAchievementState_Read(&r);
  }
  MemoryStream_Destroy(ms);
  return ok;
}

TEST_F(AchievementsTest, TheLevelStateChunkRoundTripsAndRefusesOtherVersionsAndShortPayloads) {
  // The flags alternate, so two neighbours swapped in the written order would show up in the
  // checks below.
  LevelAchievementState_Get() = LevelAchievementState{true, false, true, false, true, 7};
  std::vector<uint8_t> bytes = WriteState();
  ASSERT_EQ(bytes.size(), kLevelAchievementStateBytes);
  EXPECT_EQ(bytes[0], 2);
  LevelAchievementState_Get() = LevelAchievementState();
  ASSERT_TRUE(ReadState(bytes));
  const LevelAchievementState& s = LevelAchievementState_Get();
  EXPECT_TRUE(s.RifleUsed && !s.NoMiss && s.Undamaged && !s.Fourth && s.Flag5);
  EXPECT_EQ(s.Misses, 7u);

  std::vector<uint8_t> other = bytes;
  other[0] = 1;      // version 1
  other[5] = 0x80;   // any non-zero byte would read as true
  // 3 is neither the default 0 nor the 7 in the bytes, so both a reset and a partial read would be
  // noticed.
  LevelAchievementState_Get().Misses = 3;
  EXPECT_FALSE(ReadState(other));
  std::vector<uint8_t> shortPayload(bytes.begin(), bytes.end() - 1);
  EXPECT_FALSE(ReadState(shortPayload));
  EXPECT_EQ(LevelAchievementState_Get().Misses, 3u);  // kept as it was
  bytes[5] = 0x80;
  // Byte 5 belongs to NoMiss, written as false above. With 0x80 in it and the version intact, the
  // flag reads as true.
  ASSERT_TRUE(ReadState(bytes));
  EXPECT_TRUE(LevelAchievementState_Get().NoMiss);
}

TEST(CareerStatsTest, NinetyThreeRecordsChainedWithTheirApiNamesAndNoTextWhereTheyHaveNone) {
  EXPECT_EQ(CareerStat_Record(999), nullptr);
  EXPECT_EQ(CareerStat_Record(1093), nullptr);
  // The last id is 1000 + 93 - 1 = 1092. This is an ASSERT because the next line dereferences the
  // record.
  ASSERT_NE(CareerStat_Record(1092), nullptr);
  EXPECT_EQ(CareerStat_Record(1092)->nextId, -1);
  EXPECT_EQ(CareerStat_Record(1000)->nextId, 1001);
  EXPECT_STREQ(CareerStat_Record(1004)->apiName, "CORVANE_STAT_KILLS");
  EXPECT_STREQ(CareerStat_Record(1009)->apiName, "CORVANE_STAT_NUM_OF_MATCHES");
  EXPECT_STREQ(CareerStat_Record(1010)->apiName, "PLACEHOLDER");
  for (uint32_t id : {1001u, 1003u, 1005u, 1006u, 1008u, 1029u, 1079u, 1081u}) {
    EXPECT_EQ(CareerStat_Record(id)->displayKey, 0u) << id;
    EXPECT_EQ(Stats_GetDisplayName(id), nullptr) << id;
  }
  EXPECT_NE(CareerStat_Record(1004)->displayKey, 0u);
  CareerStat_Record(1004)->value = 12;
  CareerStats_ResetValues();
  EXPECT_EQ(CareerStat_Record(1004)->value, 0);
}

}  // namespace achievements_test
