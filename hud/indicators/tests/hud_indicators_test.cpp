/*
 * These tests check the HUD indicators' pure figures against small tables, then drive the mode
 * notices and the reward popup end to end. The notice tests share a fixture that replaces the
 * match's answers with fixed ones and counts sounds and fades instead of playing them. The queue,
 * the HUD state, the text tables and the shot score are global, so the fixture clears them after
 * each test and puts the game type back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/time/clock.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/game_multiplayer_flags.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_object.h"
#include "hud/indicators/hud_indicators.h"
#include "hud/indicators/hud_mode_notices.h"
#include "hud/shotscore/shot_score.h"
#include "render/scene/world/screen_fade.h"
#include "resources/text/text_table.h"
#include "tools/testsupport/scoped_install.h"

namespace {

constexpr float kPi = 3.14159265f;

// The far half of a 100 m range starts at 50 m, so 75 m leaves 25 of 50 m, an alpha of 0.5. The
// base alpha of 0.8 scales that to 0.4, yet does not touch the row at exactly 50 m.
TEST(HudIndicatorFigures, ObjectiveMarkersFadeOverTheFarHalfOfTheirRange) {
  const struct {
    uint32_t metres;
    float range, base, alpha;
  } rows[] = {
      {75, 100.0f, 1.0f, 0.5f},   // half way through the far half
      {75, 100.0f, 0.8f, 0.4f},   // weighted by the base alpha
      {50, 100.0f, 0.8f, 1.0f},   // the near half keeps the global alpha
      {100, 100.0f, 1.0f, 0.0f},  // at the range
      {101, 100.0f, 1.0f, -1.0f},  // beyond it: not drawn
      {500, 0.0f, 1.0f, 1.0f},    // a range of 0 sets no limit
  };
  for (const auto& r : rows)
    EXPECT_NEAR(HudIndicator_ObjectiveRangeAlpha(r.metres, r.range, r.base, 1.0f), r.alpha, 1e-5f) << r.metres;
}

// The fade runs from 2 m up to the fade distance: at 3.5 m with a fade of 5 m, 1.5 of 3 m gives
// 0.5.
TEST(HudIndicatorFigures, AmmunitionIconsFadeInsideTheFadeDistance) {
  const struct {
    float d, fade, alpha;
  } rows[] = {
      {2.0f, 5.0f, 0.0f}, {3.5f, 5.0f, 0.5f}, {5.0f, 5.0f, 1.0f}, {8.0f, 5.0f, 1.0f},
      {1.0f, 5.0f, 0.0f},  // inside 2 m: clamped, never negative
      {1.0f, 2.0f, 1.0f},  // a fade of 2 m fades nothing (no division by zero)
      {0.5f, 1.0f, 1.0f},
  };
  for (const auto& r : rows) {
    // A global alpha below 1 shows that the result is scaled by it, including in the rows that do
    // not fade.
    const float a = HudIndicator_AmmoAlpha(r.d, r.fade, 0.8f);
    EXPECT_NEAR(a, r.alpha * 0.8f, 1e-5f) << r.d << " at fade " << r.fade;
    EXPECT_TRUE(std::isfinite(a));
  }
}

// With a start of 10 m and a length of 100 m, 60 m is half way and gives 0.5, while 500 m stops at
// the floor of 0.1. For an enemy carrier an angle of an eighth of pi halves the factor, so 60 m
// gives 0.25, and a right angle gives 0 with no floor.
TEST(HudIndicatorFigures, TeamMarkersFadeWithDistanceAndEnemyCarriersWithTheirAngle) {
  const struct {
    float r;
    bool enemyCarrier;
    float angle, u;
  } rows[] = {
      {5.0f, false, 0.0f, 1.0f},       {60.0f, false, 0.0f, 0.5f},     {500.0f, false, 0.0f, 0.1f},
      {5.0f, true, kPi / 2.0f, 0.0f},  {5.0f, true, kPi / 8.0f, 0.5f}, {60.0f, true, kPi / 8.0f, 0.25f},
  };
  for (const auto& r : rows)
    EXPECT_NEAR(HudIndicator_TeamFade(r.r, 10.0f, 100.0f, r.enemyCarrier, r.angle), r.u, 1e-5f) << r.r;
}

// One timer runs through all the calls, so their order matters: each expected tilt builds on the
// one before.
TEST(HudIndicatorFigures, TheAwarenessModelTiltsOnAFakeClock) {
  float timer = 0.0f;
  // Looking down 20 degrees: 0.5 s of the 1 s tilt time gives half of 10.
  EXPECT_NEAR(HudAwareness_StepTilt(&timer, 20.0f, false, 0.5f, 14.0f, 12.5f, 1.0f, 10.0f), 5.0f, 1e-5f);
  // The 2 s step must stop at the tilt time of 1 s. The later 0.25 s step back depends on it: 0.75
  // of 10 degrees is 7.5.
  EXPECT_NEAR(HudAwareness_StepTilt(&timer, 20.0f, false, 2.0f, 14.0f, 12.5f, 1.0f, 10.0f), 10.0f, 1e-5f);
  // Between 12.5 and 14 nothing changes; below it runs back.
  EXPECT_NEAR(HudAwareness_StepTilt(&timer, 13.0f, false, 0.5f, 14.0f, 12.5f, 1.0f, 10.0f), 10.0f, 1e-5f);
  EXPECT_NEAR(HudAwareness_StepTilt(&timer, 5.0f, false, 0.25f, 14.0f, 12.5f, 1.0f, 10.0f), 7.5f, 1e-5f);
  // Pointing upwards runs back whatever the pitch.
  EXPECT_NEAR(HudAwareness_StepTilt(&timer, 40.0f, true, 5.0f, 14.0f, 12.5f, 1.0f, 10.0f), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(HudAwareness_Drop(0), 0.5f);
  EXPECT_FLOAT_EQ(HudAwareness_Drop(1), 0.3f);
  EXPECT_FLOAT_EQ(HudAwareness_Drop(2), 1.0f);
}

// ---- the mode notices

struct NoticeWorld {
  // What the replaced sound and fade calls leave behind, and the two teams a test may change while
  // the world is installed.
  std::vector<uint32_t> sounds;
  int fades = 0;
  uint32_t localTeam = 0, objectiveTeam = 0;
};
// The world holds plain function pointers, so its lambdas cannot capture the fixture and reach it
// through this global instead.
NoticeWorld* g_nw = nullptr;

class HudNoticesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_nw = &nw;
    HudNoticeWorld world;
    world.playerPresent = [](uint32_t id) { return id != 999; };
    // Player 7 is the one carrier, so posting an event for 7 with no flag set means a pickup and
    // for another id a drop.
    world.carriesFlag = [](uint32_t id) { return id == 7; };
    // Player 5 is on team 0, the default local team, which makes 5 a team-mate. Other ids answer
    // team 1.
    world.teamOf = [](uint32_t id) { return id == 5 ? 0u : 1u; };
    world.localRecord = []() { return true; };
    world.localTeam = []() { return g_nw->localTeam; };
    world.objectiveTeam = []() { return g_nw->objectiveTeam; };
    world.playSound = [](uint32_t hash) { g_nw->sounds.push_back(hash); };
    world.startFade = []() { ++g_nw->fades; };
    HudNotice_SetWorld(&world);
    HudNoticeQueue_Create();
    savedType = GameType_Current();
    ASSERT_TRUE(Time_SetFixedStep(0.1f));
    Time_Init();
  }
  void TearDown() override {
    // The replaced world goes first, since its lambdas would follow g_nw after it is cleared
    // below.
    HudNotice_SetWorld(nullptr);
    HudNoticeQueue_Destroy();
    HudMp_Reset();
    HudShotScore_Shutdown();
    GameType_Set(savedType);
    Time_SetFixedStep(0.0f);
    HudState_Reset();
    TextTableRegistry_Clear();
    g_nw = nullptr;
  }
  // Puts the head on show for a chosen time without running any frames. HudNotice_Insert looks at
  // just the state and the timer.
  static void ShowHead(float seconds) {
    HudNoticeEntry* head = HudNoticeQueue_At(0);
    head->state = head->requestedState = 2;
    head->timer = seconds;
  }
  NoticeWorld nw;
  uint32_t savedType = 0;
};

TEST_F(HudNoticesTest, AModeEventCutsAShortLeaderNoticeAndTakesTheFront) {
  GameType_Set(12);
  HudNotice_PostDMLeader(3);
  ShowHead(1.0f);
  HudNotice_PostModeEvent(false, false, false, 999, 30.0f, false);
  ASSERT_EQ(HudNoticeQueue_Count(), 2u);
  EXPECT_EQ(HudNoticeQueue_At(0)->kind, 5u);
  EXPECT_EQ(HudNoticeQueue_At(1)->kind, 1u);
  EXPECT_EQ(HudNoticeQueue_At(1)->requestedState, 1u) << "shown under 2.5 s alone: it comes back";
  // One shown long enough is finished.
  HudNoticeQueue_Destroy();
  // A fresh queue makes the leader notice the sole entry again, so the 2.5 s limit applies once
  // more, and 3.0 s is past it.
  HudNoticeQueue_Create();
  HudNotice_PostDMLeader(3);
  ShowHead(3.0f);
  HudNotice_PostModeEvent(false, false, false, 999, 30.0f, false);
  EXPECT_EQ(HudNoticeQueue_At(1)->requestedState, 3u);
}

TEST_F(HudNoticesTest, ModeEventsQueueInOrderAheadOfPendingLeaderNotices) {
  GameType_Set(12);
  HudNotice_PostModeEvent(false, false, false, 7, -1.0f, false);  // 7 takes the flag
  HudNotice_PostShotLeader(4);
  // The head is already a mode event, so this one goes in front of the shot leader at index 1 and
  // the pickup keeps the front.
  HudNotice_PostModeEvent(true, false, false, 7, -1.0f, false);   // the carrier died
  ASSERT_EQ(HudNoticeQueue_Count(), 3u);
  EXPECT_EQ(HudNoticeQueue_At(0)->eventType, 1u);
  EXPECT_EQ(HudNoticeQueue_At(1)->eventType, 7u);
  EXPECT_EQ(HudNoticeQueue_At(2)->kind, 4u);
  // Two sounds for three notices: a leader notice plays none.
  EXPECT_EQ(nw.sounds, (std::vector<uint32_t>{kNoticeSoundTaken, kNoticeSoundTaken}));
}

// A carrier's notice of the one flag marks it taken, so that no machine's
// rules tell a defence of that placement; the two-flag game marks nothing.
TEST_F(HudNoticesTest, TheOneFlagsCarrierMarksItTaken) {
  struct Flags : GameMultiplayerFlags {
    void Flag_MarkTaken() override { ++marks; }
    int marks = 0;
  } flags;
  ScopedInstall<GameMultiplayerFlags> install{&GameMultiplayerFlags_Get, &GameMultiplayerFlags_Install, &flags};
  GameType_Set(8);
  // Player 7 does carry a flag here, but game type 8 has its own branch, which does not reach the
  // mark.
  HudNotice_PostModeEvent(false, false, false, 7, -1.0f, false);
  EXPECT_EQ(flags.marks, 0);
  GameType_Set(12);
  HudNotice_PostModeEvent(false, false, false, 5, -1.0f, false);  // 5 carries nothing: a drop
  EXPECT_EQ(flags.marks, 0);
  HudNotice_PostModeEvent(false, false, false, 7, -1.0f, false);
  EXPECT_EQ(flags.marks, 1);
}

TEST_F(HudNoticesTest, AFlagDroppedByNobodyOfTheObjectiveTeamFadesToBlack) {
  GameType_Set(12);
  // The local and the objective team are both 0 and no player is named, which selects event 4.
  HudNotice_PostModeEvent(false, false, false, 999, 42.0f, false);
  ASSERT_EQ(HudNoticeQueue_Count(), 1u);
  // This reference points into the queue, so it must not be used once the loop below destroys it.
  const HudNoticeEntry& head = *HudNoticeQueue_At(0);
  EXPECT_EQ(head.eventType, 4u);
  EXPECT_EQ(HudNotice_FlagTextKey(head), 0xE31A46C1u);
  EXPECT_EQ(nw.sounds, std::vector<uint32_t>{kNoticeSoundOurs});
  EXPECT_EQ(nw.fades, 1);
  EXPECT_FLOAT_EQ(HudMp_State().returnDeadline, 42.0f);
  // The other drops by the table.
  const struct {
    uint32_t objectiveTeam, player, type, sound;
  } rows[] = {{0, 5, 5, kNoticeSoundTheirs}, {1, 5, 2, kNoticeSoundOurs}, {1, 999, 3, kNoticeSoundTheirs}};
  for (const auto& r : rows) {
    // The queue is rebuilt for each row. Otherwise the new event would line up behind the last one
    // and index 0 would still show the old row.
    HudNoticeQueue_Destroy();
    HudNoticeQueue_Create();
    nw.sounds.clear();
    nw.objectiveTeam = r.objectiveTeam;
    HudNotice_PostModeEvent(false, false, false, r.player, -1.0f, false);
    EXPECT_EQ(HudNoticeQueue_At(0)->eventType, r.type) << r.type;
    EXPECT_EQ(nw.sounds, std::vector<uint32_t>{r.sound}) << r.type;
  }
}

// The defence's (or a drop's) black lifts over 0.5 s once the one flag is
// set out again; a fade no flag notice began stays, and so does one while
// the flag is away.
TEST_F(HudNoticesTest, TheOneFlagSetOutAgainLiftsTheBlackOfItsDefence) {
  GameType_Set(12);
  const struct {
    const char* name;
    bool defence;
  } cases[] = {{"defence", true}, {"another fade", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the fade and flag-changed marks of the case before, which would otherwise decide this
    // one.
    HudMp_Reset();
    // The fade is started by hand because the fixture's world only counts fades and leaves the
    // screen fade as it is.
    ScreenFade_Start(kScreenFadeToColour, 1.0f, 0xFF000000u, 255, true);
    if (c.defence) HudNotice_PostModeEvent(false, false, false, 999, 42.0f, false);
    HudNotice_LiftFlagFade();
    EXPECT_EQ(ScreenFade_Get()->state, kScreenFadeToColour) << "the flag is still away";
    // This reset is not silent and the world reports a local record; both are needed for the
    // flag-changed byte to be set.
    HudNotice_PostModeEvent(false, true, false, 999, -1.0f, false);  // set out again
    HudNotice_LiftFlagFade();
    EXPECT_EQ(ScreenFade_Get()->state, c.defence ? kScreenFadeFromColour : kScreenFadeToColour);
    if (c.defence) {
      EXPECT_FLOAT_EQ(ScreenFade_Get()->duration, 0.5f);
    }
  }
  // The fixture does not clear the screen fade, so the test ends it itself.
  ScreenFade_Start(kScreenFadeNone, 0.0f, 0, 0, false);
}

TEST_F(HudNoticesTest, WithoutTheQueueNothingIsPostedOrPlayed) {
  HudNoticeQueue_Destroy();
  // The missing queue is noticed before the sound. The leader notice has no such check of its own
  // and relies on the queue refusing the entry.
  HudNotice_PostModeEvent(false, true, false, 999, -1.0f, true);
  HudNotice_PostDMLeader(3);
  EXPECT_EQ(HudNoticeQueue_Count(), 0u);
  EXPECT_TRUE(nw.sounds.empty());
}

TEST_F(HudNoticesTest, TheRewardPopupIsRefusedWhileAShotScoreShows) {
  HudObject hud;
  TextTable* t = TextTable_Create(0x0033155Fu, 2, 64);
  ASSERT_TRUE(t);
  TextTable_AddEntry(t, 11, u"Marksman");
  ASSERT_TRUE(HudRewardPopup_ShowProgressFloat(&hud, 0x0033155Fu, 11, 2.5f, 10.0f));
  EXPECT_EQ(std::u16string(hud.rewardPopupProgress), u"2.5 / 10.0");
  EXPECT_EQ(std::u16string(HudRewardPopup_Title(&hud)), u"Marksman");
  EXPECT_FLOAT_EQ(hud.rewardPopupTimer, 10.0f);
  EXPECT_EQ(Hud_State().rewardPopupPending, 1);
  // A shot score counts down: refused, the popup left as it was.
  HudShotScore_Current().timer = 3.0f;
  // Key 12 and the new figures would show if the refusal came after a write.
  EXPECT_FALSE(HudRewardPopup_ShowProgressCount(&hud, 0x0033155Fu, 12, 3, 5));
  EXPECT_EQ(std::u16string(hud.rewardPopupProgress), u"2.5 / 10.0");
  HudShotScore_Current().timer = 0.0f;
  ASSERT_TRUE(HudRewardPopup_ShowProgressCount(&hud, 0x0033155Fu, 11, 3, 5));
  EXPECT_EQ(std::u16string(hud.rewardPopupProgress), u"3 / 5");
  // The title is looked up when printed: a reloaded table gives its text.
  TextTableRegistry_Clear();
  EXPECT_EQ(std::u16string(HudRewardPopup_Title(&hud)), u"");
  TextTable* again = TextTable_Create(0x0033155Fu, 2, 64);
  ASSERT_TRUE(again);
  TextTable_AddEntry(again, 11, u"Tireur");
  // The popup keeps the table's hash and the key rather than a pointer to the text, so the new
  // table answers without the popup being opened again.
  EXPECT_EQ(std::u16string(HudRewardPopup_Title(&hud)), u"Tireur");
}

}  // namespace
