// The HUD's command answers: the argument and help rules, the read-out
// formats, the match and flag clocks, and names printed as they are.
#include <string>

#include "app/console.h"
#include "entity/engine_classes/objectives/objective_runtime.h"
#include "foundation/time/clock.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "hud/callbacks/hud_callbacks.h"
#include "hud/core/hud_commands.h"
#include "hud/indicators/hud_mode_notices.h"
#include "hud/core/hud_feedback.h"
#include "hud/core/hud_object.h"
#include "hud/core/hud_readouts.h"
#include "hud/core/hud_vars.h"
#include "hud/shotscore/shot_score.h"
#include "resources/text/text_table.h"
#include <cstring>

#include "gui/elements/menu_element.h"
#include "gui/elements/menu_image.h"
#include "resources/textures/texture_streaming.h"
#include "resources/textures/wkxt_table.h"

namespace hud_callbacks_test {

std::string g_printed;
void Capture(const char16_t* line, void*) {
  for (const char16_t* c = line; *c; ++c) g_printed += *c < 128 ? char(*c) : '?';
  g_printed += '\n';
}
std::string Exec(const std::u16string& line) {
  g_printed.clear();
  uint8_t ok = 0;
  Console_Execute(line.c_str(), 0, 0, &ok, &Capture, kConsoleSourceProgram);
  return g_printed;
}

struct TimedMp : GameMultiplayerAnswers {
  float minutes = 0, deadline = 0;
  uint32_t leader = 4;
  float TimeLimitMinutes() override { return minutes; }
  bool Rules_SuddenDeath(float* end) override {
    *end = deadline;
    return deadline > 0.0f;
  }
  uint32_t Rules_LeadingTeam() override { return leader; }
  int32_t hand = -1, banked = 0, handLimit = 3;
  bool Stats_LocalTagScores(int32_t* h, int32_t* b) override {
    *h = hand;
    *b = banked;
    return hand >= 0;
  }
  int32_t Rules_TagHandLimit() override { return handLimit; }
  bool ScoreRecord_Get(uint32_t playerId, MpScoreRecord* out) override {
    if (playerId != 7) return false;
    out->playerId = 7;
    out->bestDistance = 1234;
    return true;
  }
};

class HudCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HudState_Reset();
    GameMultiplayerAnswers_Install(&mp);
    Hud_RegisterVariables();
    Hud_RegisterCommands();
    hud = HudObject_Create(nullptr);
  }
  void TearDown() override {
    HudObject_Delete(hud);
    Hud_UnregisterCommands();
    Hud_UnregisterVariables();
    GameMultiplayerAnswers_Install(nullptr);
    HudState_Reset();
  }
  TimedMp mp;
  HudObject* hud = nullptr;
};

TEST_F(HudCallbacksTest, TheShotLeadersDistanceFromHisRecord) {
  HudVars& v = Hud_Vars();
  HudNoticeQueue_Create();
  EXPECT_EQ(Exec(u"Qel.HUD.RenderDMShotLeaderDistance"), "\n");  // no notice shown
  HudNotice_PostShotLeader(7);
  v.displayDMShotLeaderChanged = true;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderDMShotLeaderDistance"), "123.4m\n");
  v.displayDMShotLeaderChanged = false;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderDMShotLeaderDistance"), "\n");
  HudNoticeQueue_Destroy();
}

TEST_F(HudCallbacksTest, ReadoutsAnswerByTheirFormatsOnlyWithAnArgument) {
  HudVars& v = Hud_Vars();
  struct Case {
    int32_t reserve, clip;
    const char *ammo, *inClip;
  } cases[] = {{10000, 5, "inf\n", "05\n"}, {7, 12, "007\n", "12\n"}, {9999, 0, "9999\n", "00\n"}};
  for (const Case& c : cases) {
    v.remainingAmmoVar = c.reserve;
    v.remainingAmmoInClipVar = c.clip;
    EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmo 0"), c.ammo);
    EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmoInClip 1"), c.inClip);
  }
  // A uint command without its argument, or asked for help, says nothing.
  EXPECT_EQ(Exec(u"Qel.HUD.RemainingAmmo"), "");
  EXPECT_TRUE(HudCallback_Run(u"Qel.HUD.RemainingAmmo", kHudCommandUInt, 0, true, true));
  g_printed.clear();
  HudReadouts_State().heartRate = 87;
  EXPECT_EQ(Exec(u"Corvane.CMD.HeartRate 0"), "87\n");
  HudReadouts_State().bleedoutSeconds = 125.5f;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderBleedoutTimer 0"), "02:05\n");
  // The objective-list commands answer with their argument even with help.
  Hud_State().infoShown = 1;
  g_printed.clear();
  Console_Execute(u"Qel.HUD.CanRenderObjectiveInfo 0", 0, 0, nullptr, &Capture, kConsoleSourceProgram);
  EXPECT_EQ(g_printed, "1\n");
  EXPECT_EQ(Exec(u"Qel.HUD.CanRenderObjectiveInfo"), "");
}

TEST_F(HudCallbacksTest, NamesArePrintedAsTheyAreNeverAsFormats) {
  HudReadouts_State().weaponName = u"M%d carbine %s";
  EXPECT_EQ(Exec(u"Qel.HUD.WeaponName 0"), "M%d carbine %s\n");
  HudReadouts_State().itemName = nullptr;
  EXPECT_EQ(Exec(u"Qel.HUD.ItemName 0"), "\n");
}

TEST_F(HudCallbacksTest, MatchAndFlagClocks) {
  float left = 0;
  bool out = true;
  // Ten minutes started 125.5 s ago: 07:54, not yet running out.
  ASSERT_TRUE(HudMatch_TimeLeft(10.0f, true, 100.0f, 225.5f, 60.0f, &left, &out));
  EXPECT_FLOAT_EQ(left, 474.5f);
  EXPECT_FALSE(out);
  ASSERT_TRUE(HudMatch_TimeLeft(10.0f, true, 0.0f, 545.0f, 60.0f, &left, &out));
  EXPECT_TRUE(out);
  // Past the end it stays at 0; a start in the future never shows more than the limit.
  ASSERT_TRUE(HudMatch_TimeLeft(1.0f, true, 0.0f, 100.0f, 60.0f, &left, &out));
  EXPECT_EQ(left, 0.0f);
  ASSERT_TRUE(HudMatch_TimeLeft(1.0f, true, 50.0f, 0.0f, 60.0f, &left, &out));
  EXPECT_EQ(left, 60.0f);
  EXPECT_FALSE(HudMatch_TimeLeft(0.0f, false, 0.0f, 0.0f, 60.0f, &left, &out));
  // Through the command: no start recorded shows the whole limit.
  mp.minutes = 10.0f;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderDeathMatchTimer"), "10:00\n");
  mp.minutes = 0.0f;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderDeathMatchTimer"), "");
  // Sudden death never shows more than 00:59.
  EXPECT_EQ(HudMatch_SuddenDeathSeconds(100.0f, 25.0f), 59);
  EXPECT_EQ(HudMatch_SuddenDeathSeconds(100.0f, 58.5f), 41);
  EXPECT_EQ(HudMatch_SuddenDeathSeconds(100.0f, 120.0f), 0);
  mp.minutes = 5.0f;
  EXPECT_EQ(Exec(u"Qel.HUD.IsInSuddenDeathMode"), "0\n");
  mp.deadline = 1000.0f;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderSuddenDeathTimer"), "00:59\n");
  EXPECT_EQ(Exec(u"Qel.HUD.IsInSuddenDeathMode"), "1\n");
  EXPECT_EQ(Exec(u"Qel.HUD.IsAnyTeamWinning"), "0\n");
  mp.leader = 1;
  EXPECT_EQ(Exec(u"Qel.HUD.IsAnyTeamWinning"), "1\n");
  // The one flag: held 3.5 s of 10, dropped 200 s ago of 180.
  EXPECT_EQ(HudFlag_HoldLeft(10, 0.0f, 3.5f), 7);
  EXPECT_EQ(HudFlag_HoldLeft(10, 0.0f, 12.0f), 0);
  EXPECT_EQ(HudFlag_ReturnLeft(180, 0.0f, 200.0f), 0);
  EXPECT_EQ(HudFlag_ReturnLeft(180, 10.0f, 70.9f), 120);
}

TEST_F(HudCallbacksTest, SuddenDeathTextByTheWinningTeam) {
  struct Case {
    const char* what;
    uint32_t winning, local;
    const char16_t *noLeader, *format, *team;
    const char16_t* text;
    uint32_t colour;
  };
  const char16_t* longText = u"A TEXT OF MORE THAN THIRTY-ONE CHARACTERS";
  const Case cases[] = {
      {"nobody leads", 4, 0, u"SUDDEN DEATH", u"%s LEAD", u"Axis", u"SUDDEN DEATH", kHudSuddenDeathNoLeader},
      {"nobody leads, no text", 4, 0, nullptr, u"%s LEAD", u"Axis", u"MISSING TEXT", kHudSuddenDeathNoLeader},
      {"nobody leads, cut to 31", 4, 0, longText, nullptr, nullptr, u"A TEXT OF MORE THAN THIRTY-ONE ",
       kHudSuddenDeathNoLeader},
      {"our team leads", 1, 1, u"SUDDEN DEATH", u"%s LEAD", u"Allies", u"Allies LEAD", kHudSuddenDeathOurTeam},
      {"theirs leads", 0, 1, u"SUDDEN DEATH", u"%s LEAD", u"Axis", u"Axis LEAD", kHudSuddenDeathTheirTeam},
      {"no leader text", 0, 1, u"SUDDEN DEATH", nullptr, u"Axis", u"MISSING TEXT", kHudSuddenDeathTheirTeam},
      {"a name with a format in it", 0, 1, nullptr, u"%s LEAD", u"%d%s", u"%d%s LEAD", kHudSuddenDeathTheirTeam},
      {"no name", 0, 4, nullptr, u"%s LEAD", nullptr, u" LEAD", kHudSuddenDeathTheirTeam},
  };
  for (const Case& c : cases) {
    char16_t text[96];
    uint32_t colour = 0;
    HudSuddenDeath_Text(c.winning, c.local, c.noLeader, c.format, c.team, text, 96, &colour);
    EXPECT_EQ(std::u16string(text), std::u16string(c.text)) << c.what;
    EXPECT_EQ(colour, c.colour) << c.what;
  }
  // A team name is cut to 32 characters.
  char16_t text[96];
  uint32_t colour = 0;
  HudSuddenDeath_Text(2, 0, nullptr, u"%s", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", text, 96, &colour);
  EXPECT_EQ(std::u16string(text), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  // Outside a text element the command sets nothing and prints nothing.
  EXPECT_EQ(Exec(u"Qel.HUD.RenderSuddenDeathText"), "");
}

TEST_F(HudCallbacksTest, TagHarvestScoresOfTheLocalRecord) {
  const uint32_t type = GameType_Current();
  GameType_Set(9);
  EXPECT_EQ(Exec(u"Qel.HUD.RenderTagHarvestHandScore"), "") << "no local record";
  mp.hand = 2, mp.banked = 6;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderTagHarvestHandScore"), "2/3\n");
  EXPECT_EQ(Exec(u"Qel.HUD.RenderTagHarvestBankedScore"), "6\n");
  GameType_Set(4);
  EXPECT_EQ(Exec(u"Qel.HUD.RenderTagHarvestHandScore"), "") << "not a Tag Harvest game";
  GameType_Set(type);
}

// The one-flag game's timer: a dropped flag's time to its return, and an
// empty line with neither a carrier nor a dropped flag.
TEST_F(HudCallbacksTest, TheOneFlagTimerCountsTheDroppedFlagsReturn) {
  const uint32_t type = GameType_Current();
  const float now = GameClock_Time();
  GameType_Set(12);
  GameClock_SetTime(500.0f);
  EXPECT_EQ(Exec(u"Qel.HUD.RenderObjectiveTimer 0"), "\n");
  HudMpState& mp = HudMp_State();
  mp.droppedFlag = 0x7101u;
  mp.dropTime = 489.5f;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderObjectiveTimer 0"), "02:50\n");
  mp.dropTime = 300.0f;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderObjectiveTimer 0"), "00:00\n") << "past the return limit";
  // A carrier who left the match: his hold is not shown.
  mp.hasCarrier = true;
  mp.carrier = 0x7102u;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderObjectiveTimer 0"), "00:00\n");
  HudMp_Reset();
  GameClock_SetTime(now);
  GameType_Set(type);
}

TEST_F(HudCallbacksTest, TheObjectiveTimerShowsTheFirstRunningTimedObjective) {
  uint8_t result = 1;
  // No objective: nothing, and false.
  g_printed.clear();
  Console_Execute(u"Qel.HUD.RenderObjectiveTimer 0", 0, 0, &result, &Capture, kConsoleSourceProgram);
  EXPECT_EQ(g_printed, "");
  EXPECT_EQ(result, 0);
  ObjectiveRuntime first(0x7001u), timed(0x7002u);
  first.number = 1;
  first.state = 1;
  timed.number = 2;
  timed.state = 1;
  timed.timerShown = true;
  timed.limit = 600.0f;
  timed.end = 125.5f;  // no rate: the time left itself
  ASSERT_TRUE(ObjectiveList_Insert(&first));
  ASSERT_TRUE(ObjectiveList_Insert(&timed));
  // The untimed one before it gives an empty line.
  EXPECT_EQ(Exec(u"Qel.HUD.RenderObjectiveTimer 0"), "\n02:05\n");
  EXPECT_EQ(Exec(u"Qel.HUD.ObjectiveIsTimed 0"), "1\n");
  timed.state = 2;
  EXPECT_EQ(Exec(u"Qel.HUD.ObjectiveIsTimed 0"), "0\n");
  ObjectiveList_Remove(&first);
  ObjectiveList_Remove(&timed);
}

TEST_F(HudCallbacksTest, ShotScoresPrintWhileTheyShow) {
  TextTable* menu = TextTable_Create(0x0033155Fu, 2, 64);
  ASSERT_TRUE(menu);
  TextTable_AddEntry(menu, 0x3E217839u, u"%d POINTS");
  const uint32_t type = GameType_Current();
  GameType_Set(0);
  ShotScoreRecord& r = HudShotScore_Current();
  r.score = 42.0f;
  r.distance = 150.26f;
  r.count = 1;
  HudVars& v = Hud_Vars();
  // Hidden: nothing is printed.
  v.displayShotScore = false;
  v.displayShotScoreForLocalPlayerTagAssist = false;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScore 0"), "");
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScoreString"), "");
  v.displayShotScore = true;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScore 0"), "42 POINTS\n");
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScoreString"), "150.3m\n");
  // A tag assist shows the same record.
  v.displayShotScore = false;
  v.displayShotScoreForLocalPlayerTagAssist = true;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScore 0"), "42 POINTS\n");
  // Game types 6 and 7 show the distance, rounded up.
  GameType_Set(7);
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScore 0"), "151\n");
  GameType_Set(type);
  // The killer's record prints only after a death.
  v.displayShotScoreForLocalPlayerTagAssist = false;
  HudShotScore_DeathRecord().score = 17.0f;
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScoreForKiller 0"), "\n");
  EXPECT_EQ(Exec(u"Qel.HUD.RenderShotScoreStringForKiller"), "\n");
  TextTableRegistry_Clear();
  HudShotScore_Reset();
}

}  // namespace hud_callbacks_test

namespace hud_callbacks_test {

// The image commands draw into the image whose script runs: the whole
// texture of an image key's record. The wheel's weapon image only while
// the wheel shows (without a body: the empty images, the pistol's own for
// class 1); the progress bar's image A for the search, B for a revival.
TEST_F(HudCallbacksTest, ImagesDrawnIntoTheRunningImage) {
  const int32_t group = TextureStreaming_CurrentGroup();
  struct Key {
    uint32_t key;
    int32_t slot;
  };
  const Key keys[] = {{kHudEmptyWeaponImage, 11}, {kHudEmptyPistolImage, 12}, {0xA1u, 13}, {0xB2u, 14}};
  for (const Key& k : keys) {
    WkxtRecord r{};
    r.key = k.key;
    r.slot = k.slot;
    r.u0 = r.v0 = 0.25f, r.u1 = r.v1 = 0.5f;  // drawn whole all the same
    ASSERT_TRUE(WkxtRecord_Add(r));
  }
  hud->progressBarImage[0] = 0xA1u, hud->progressBarImage[1] = 0xB2u;
  HudVars& v = Hud_Vars();
  auto run = [](const char* command, const char* parameter) {
    MenuImage im;
    im.scripts = new MenuElementScripts;
    std::strcpy(im.scripts->updateCommand.text, command);
    std::strcpy(im.scripts->updateCommand.parameter, parameter);
    im.uvRect[2] = 0.75f;
    im.Update(0.1f);
    EXPECT_TRUE(im.textureSlot < 0 || im.uvRect[2] == 1.0f) << command << " " << parameter;
    return im.textureSlot;
  };
  struct Case {
    bool wheel, search, revive;
    const char* command;
    const char* parameter;
    int32_t slot;
  };
  const Case cases[] = {
      {false, false, false, "Qel.HUD.RenderWeaponInSlot", "0", -1},
      {true, false, false, "Qel.HUD.RenderWeaponInSlot", "0", 11},
      {true, false, false, "Qel.HUD.RenderWeaponInSlot", "1", 12},
      {true, false, false, "Qel.HUD.RenderWeaponInSlot", "2", 11},
      {false, false, false, "Qel.HUD.PopulateProgressBarImage", "", -1},
      {false, true, true, "Qel.HUD.PopulateProgressBarImage", "", 13},
      {false, false, true, "Qel.HUD.PopulateProgressBarImage", "", 14},
  };
  for (const Case& c : cases) {
    v.displayPetalGraph = c.wheel;
    v.displaySearchProgressBar = c.search;
    v.displayResusitationProgress = c.revive;
    EXPECT_EQ(run(c.command, c.parameter), c.slot) << c.command << " " << c.parameter << " " << c.wheel;
  }
  // A key without a record draws nothing.
  hud->progressBarImage[0] = 0xC3u;
  v.displaySearchProgressBar = true;
  EXPECT_EQ(run("Qel.HUD.PopulateProgressBarImage", ""), -1);
  v.displayPetalGraph = v.displaySearchProgressBar = v.displayResusitationProgress = false;
  WkxtTable_ReleaseGroups(group);
}

}  // namespace hud_callbacks_test
