// The front end's popups, the main menu's connection choice and the
// single-player road to the level start, on the recording front-end world.
#include <gtest/gtest.h>

#include "frontend/controller/front_end_install.h"
#include "game/flow/services/frontend_service.h"
#include "gui/widgets/menu_button.h"
#include "hud/pages/in_game_pages.h"

#include <string>

#include "app/console.h"
#include "foundation/time/clock.h"
#include "frontend/menus/difficulty_page.h"
#include "frontend/menus/front_end_menus.h"
#include "frontend/menus/main_menu.h"
#include "frontend/menus/single_player_pages.h"
#include "frontend/popups/front_end_popups.h"
#include "frontend/tests/front_end_double.h"
#include "game/flow/game_flow.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/profile/profile.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/message_box.h"
#include "gui/widgets/menu_list.h"
#include "tools/testsupport/console_capture.h"
#include "frontend/controller/frontend_answers.h"

namespace {

// The recording world with the link and lobby answers the pages read.
class MenuWorld : public RecordingWorld {
 public:
  // The base world answers a fixed false for a pending invitation; this field lets a test switch
  // it between frames.
  bool invitePending = false, reconnect = false, outsideJoin = false;
  int32_t linkType = 5, startState = 5;
  bool Lobby_InvitePending() override { return invitePending; }
  int32_t NetLink_Type() override { return linkType; }
  bool NetLink_ReconnectFlags() override { return reconnect; }
  int32_t NetLink_StartState() override { return startState; }
  bool Lobby_OutsideJoinPending() override { return outsideJoin; }
  // Leaves linkStatus and linkLevel alone, so after a shutdown the link still reads as up until
  // the test writes the new status.
  void Network_Shutdown() override { log.push_back("shutdown"); }
  void NetLink_SetStatus(int32_t s) override { Say("status %u", uint32_t(s)); }
  void SceneFade_Stop() override { log.push_back("fade stop"); }
  void GameSettings_SetDefaults() override {}
};


// The callbacks take no arguments, so they reach the running test's list through this pointer. It
// is null outside a test, and a callback must not run then.
std::vector<std::string>* g_calls = nullptr;
void YesCalled() { g_calls->push_back("yes"); }
void NoCalled() { g_calls->push_back("no"); }

// Runs the real popup queue, menu pages, profile and console commands against the recording world.
// Their state is shared by the process, so SetUp puts it in a known condition and TearDown resets
// it; a test can then change the profile, the pages or the clock without affecting the next one.
class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrontEnd_ResetRecord();
    // Installed before the popups and pages are set up, so that whatever they ask on the way
    // already reaches the world.
    FrontendAnswers_Install(&world);
    MessageBox_RegisterConsole();
    FrontEnd_RegisterVariables();
    FrontEndMenus_Register();
    FrontEndPopups_Construct();
    Profile_InitDefaults();
    GameFlow_ResetVars();
    SinglePlayerPages_Reset();
    DifficultyPage_Reset();
    MainMenu_Reset();
    // The step belongs to the whole process, so the old value is kept for TearDown to put back.
    savedStep = FrameClock_Get().fixedStep;
    // At a tenth of a second a frame, the timed tests can count frames: ten make one second.
    Time_SetFixedStep(0.1f);
    Time_Init();
    // The dialog page the queue shows its head on.
    MenuPage* dialog = new MenuPage;
    // The fixture keeps no pointer to this page and does not delete it; GUIMenu_UnloadAllPages in
    // TearDown takes it away.
    dialog->id = kMessageBoxPageId;
    GUIMenu_RegisterPage(dialog);
    g_calls = &calls;
  }
  void TearDown() override {
    // The queue holds pointers to the popups, so it is emptied before they are destroyed. The
    // world is uninstalled only after popups and pages are gone, so that calls made while they
    // close still find it.
    MessageBox_DropAll();
    FrontEndPopups_Destroy();
    GUIMenu_UnloadAllPages();
    FrontEndMenus_UnregisterConsole();
    FrontEnd_UnregisterConsole();
    MessageBox_UnregisterConsole();
    MessageBox_Variables() = MessageBoxVariables{};
    Time_SetFixedStep(savedStep);
    Time_Init();
    Profile_InitDefaults();
    GameFlow_ResetVars();
    SinglePlayerPages_Reset();
    DifficultyPage_Reset();
    MainMenu_Reset();
    FrontendAnswers_Install(nullptr);
    FrontEnd_ResetRecord();
    g_calls = nullptr;
  }
  // Returns what the command printed, its newline included, which is why the expected texts end in
  // "\n".
  static std::string Run(const char16_t* line) { return ConsoleCapture_Run(line); }
  // One frame of the message-box manager, the clock a step on.
  static void Frame() {
    // The clock moves first, so the update already sees the new time.
    Time_EndFrame();
    MessageBox_Update();
  }
  MenuWorld world;
  std::vector<std::string> calls;
  float savedStep = 0;
};

// ---- popups

TEST_F(MenusTest, PendingInvitationDeclinesADynamicPopupOnce) {
  ASSERT_TRUE(FrontEndPopup_OpenFn(0x1234, kPopupMenuTable, 2, &YesCalled, &NoCalled, 8));
  // The popup counts as live from the open call on, before a frame has run.
  EXPECT_EQ(FrontEndPopup_LiveCount(), 1u);
  Frame();
  EXPECT_TRUE(calls.empty()) << "nothing answers while no invitation is pending";
  world.invitePending = true;
  Frame();
  Frame();
  EXPECT_EQ(calls, std::vector<std::string>{"no"});
  EXPECT_EQ(FrontEndPopup_LiveCount(), 0u);
  // The counter stands one past the destruction: the popup went in the first frame that saw the
  // invitation, and the frame after it found nothing left to answer.
  EXPECT_EQ(FrontEndPopup_LastDestroyedFrame(), FrameClock_Get().frameCounter - 1);
  EXPECT_EQ(MessageBox_QueueCount(), 0u);
}

TEST_F(MenusTest, OutsideTheFrontEndAnInvitationLeavesThePopup) {
  world.topMode = kTopModeInGame;
  world.invitePending = true;
  ASSERT_TRUE(FrontEndPopup_OpenFn(0x1234, kPopupMenuTable, 2, nullptr, &NoCalled, 80));
  Frame();
  EXPECT_TRUE(calls.empty());
  // Checked besides `calls`, because an empty list would also fit a popup that was destroyed
  // without an answer.
  EXPECT_EQ(FrontEndPopup_LiveCount(), 1u);
}

TEST_F(MenusTest, ConfirmWithoutItsTextAsksConfirm) {
  ConfirmRequest q;
  q.questionText = 0;
  ASSERT_TRUE(ConfirmPopup_Request(q));
  EXPECT_EQ(Run(u"GUIMenu.Messagebox.PopulateDialog 0"), "Confirm?\n");
  // One popup object serves the confirm requests, so accepting a second one now would overwrite
  // the waiting question and its functions.
  EXPECT_FALSE(ConfirmPopup_Request(q)) << "a second request is refused while it is queued";
}

// Its address matters as well as its effect: the countdown applies while the popup's no function
// is the one registered as the display revert.
void Revert() { g_calls->push_back("revert"); }

TEST_F(MenusTest, TimedRevertRunsOnceAtTheTimeOut) {
  // The time-out is in seconds and the remaining time in milliseconds, so 1 reads as 1000 before
  // the first frame.
  ConfirmPopup_SetDisplayRevert(&Revert, 1);
  ConfirmRequest q;
  q.noFn = &Revert;
  ASSERT_TRUE(ConfirmPopup_Request(q));
  EXPECT_EQ(ConfirmPopup_RemainingMs(), 1000u);
  EXPECT_NE(ConfirmPopup_CountdownBuffer(), nullptr) << "the countdown buffer is there while the popup is";
  // Nine frames use up 900 of the 1000 ms, which leaves 100 and no answer yet.
  for (int i = 0; i < 9; ++i) Frame();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ConfirmPopup_RemainingMs(), 100u);
  // The tenth frame reaches the time-out. One more follows so that a second run of the revert
  // would show in `calls`.
  Frame();
  Frame();
  EXPECT_EQ(calls, std::vector<std::string>{"revert"});
  EXPECT_FALSE(MessageBox_IsQueued(ConfirmPopup_Get()));
  EXPECT_EQ(ConfirmPopup_CountdownBuffer(), nullptr);
  // With another no function the request is no longer a display revert, and the remaining time
  // becomes 4294967295, the value for no countdown.
  ConfirmPopup_Get()->noFn = &NoCalled;
  EXPECT_EQ(ConfirmPopup_RemainingMs(), uint32_t(-1)) << "only the revert counts down";
}

void RecordYesFn() { g_calls->push_back("yes function"); }
TEST_F(MenusTest, YesClosesOpensLinksAndRunsItsFunctionInOrder) {
  world.log.clear();
  ConfirmRequest q;
  q.yesPage = 0xABCD;
  q.yesFn = &RecordYesFn;
  ASSERT_TRUE(ConfirmPopup_Request(q));
  calls.clear();
  // Drops whatever the request itself logged, so that what remains comes from the yes press.
  world.log.clear();
  // For this one command the callback writes into the world's log. The function's line and the
  // page actions then share one vector, and their order can be compared; two separate lists could
  // not show it.
  g_calls = &world.log;
  Run(u"GUIMenu.Messagebox.AcceptXButtonYes");
  g_calls = &calls;
  const std::vector<std::string> want = {"close all", "open abcd", "back abcd 0", "yes function"};
  EXPECT_EQ(world.log, want);
  EXPECT_FALSE(MessageBox_IsQueued(ConfirmPopup_Get()));
}

TEST_F(MenusTest, AutoNoAnswersWhenAConnectionBecomesPending) {
  ConfirmRequest q;
  q.autoNo = true;
  q.noFn = &NoCalled;
  ASSERT_TRUE(ConfirmPopup_Request(q));
  Frame();
  EXPECT_TRUE(calls.empty());
  // The status stays 0 and no invitation is set, so the change of mode from 5 to 0 is what counts
  // as a pending connection here.
  world.linkMode = 0;
  Frame();
  EXPECT_EQ(calls, std::vector<std::string>{"no"});
}

TEST_F(MenusTest, ContinueNoticeStaysASecondAndWhileTheProfileIsBusy) {
  ASSERT_TRUE(CampaignContinuePopup_Queue(0x5555));
  world.profilePending = 1;
  // Fifteen frames are 1.5 seconds, past the one-second hold, so the busy profile is what still
  // keeps the notice up.
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_TRUE(MessageBox_IsQueued(CampaignContinuePopup_Get())) << "held while the profile queue is busy";
  world.profilePending = 0;
  // The hold has already run out, so the first frame with an idle profile removes the notice.
  Frame();
  EXPECT_FALSE(MessageBox_IsQueued(CampaignContinuePopup_Get()));

  // Queued again after it has gone, so the hold must be measured from this request and not from
  // the first one.
  ASSERT_TRUE(CampaignContinuePopup_Queue(0x5555));
  // Ten frames bring the clock to about one second and the notice still shows; the eleventh takes
  // it away.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(MessageBox_IsQueued(CampaignContinuePopup_Get())) << "held for a second";
  Frame();
  EXPECT_FALSE(MessageBox_IsQueued(CampaignContinuePopup_Get()));
}

TEST_F(MenusTest, BenchmarkResultsShowOnceOnTheMainMenu) {
  Benchmark_Finish();
  Benchmark_OnFrontEnd();  // the run is over; its results wait
  ASSERT_TRUE(Benchmark_Figures().finished);
  Frame();
  EXPECT_EQ(MessageBox_QueueCount(), 0u) << "not before the main menu is open";
  // Editing the set is enough, since the results wait for the world to report this page as open.
  world.openPages.insert(kPopupMainMenuPage);
  Frame();
  // ASSERT stops the test here if the queue is empty, before the next line reads through the head.
  ASSERT_EQ(MessageBox_Head(), BenchmarkResultsPopup_Get());
  EXPECT_EQ(MessageBox_Head()->style, 2u);
  Run(u"GUIMenu.Messagebox.AcceptXButtonConfirm");
  // The flag also says that results are waiting, so clearing it on confirmation is what keeps them
  // from being queued again.
  EXPECT_FALSE(Benchmark_Figures().finished);
  Frame();
  Frame();
  EXPECT_EQ(MessageBox_QueueCount(), 0u) << "confirmed results do not come back";
}

// ---- the main menu's connection choice

TEST_F(MenusTest, ConnectionChoiceByLinkState) {
  // `type` is the link that is up, `internet` the one wanted. With status 0 the choice connects at
  // once, mode 0 for internet and 2 for local. A matching link at status 2 and level 1 opens a
  // page that `adversarial` picks, while level 0 connects again. A local choice over an internet
  // link shuts it down, suppresses the main menu and leaves 2 in `pending` for a later connect.
  struct Case {
    int32_t status, level, type;
    bool internet, adversarial;
    const char* want;  // the world's lines, "|"-joined
    uint8_t suppressed;
    int32_t pending;
  } cases[] = {
      {0, 0, 5, true, false, "connect 0", 0, 0},
      {0, 0, 5, false, true, "connect 2", 0, 0},
      {2, 1, 0, true, true, "close all|open 81d2b677", 0, 0},
      {2, 1, 0, true, false, "close all|open c0d6df5a", 0, 0},
      {2, 0, 0, true, false, "connect 0", 0, 0},
      {2, 1, 0, false, false, "shutdown|status 4", 1, 2},
      {1, 1, 2, true, false, "", 1, 0},
      {4, 1, 0, false, true, "shutdown|status 4", 1, 2},
  };
  // The rows share one world and one menu state, so the log, the inputs and both outputs are
  // written anew each time; a value left by the row before could pass for this row's result.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.level) + " " + std::to_string(c.type));
    world.log.clear();
    world.linkStatus = c.status;
    world.linkLevel = c.level;
    world.linkType = c.type;
    // Status 4 is the row that runs with the reconnect flags raised.
    world.reconnect = c.status == 4;
    FrontEnd_Record().mainMenuSuppressed = 0;
    MainMenu_State().pendingLinkType = 0;
    MainMenu_SelectConnection(c.internet, c.adversarial);
    // Joining the lines lets a row state actions and their order in one string; an empty string
    // means nothing was logged.
    std::string got;
    for (const std::string& l : world.log) got += (got.empty() ? "" : "|") + l;
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(FrontEnd_Record().mainMenuSuppressed, c.suppressed);
    EXPECT_EQ(MainMenu_State().pendingLinkType, c.pending);
  }
}

TEST_F(MenusTest, LocalChoiceConnectsOnceTheInternetLinkIsDown) {
  world.linkStatus = 2;
  world.linkLevel = 1;
  world.linkType = 0;
  MainMenu_SelectConnection(false, false);
  // Drops the lines of the shutdown, so the checks below see what the update command does.
  world.log.clear();
  // The shutdown logged "status 4", but linkStatus still reads 2, so the pending local connection
  // has to wait.
  Run(u"FrontEnd.Main.OnConnectionSelectUpdate");
  EXPECT_TRUE(world.log.empty()) << "the link is not down yet";
  // Status 0 is what the update waits for: it then connects with the stored type 2 and lifts the
  // menu's suppression.
  world.linkStatus = 0;
  Run(u"FrontEnd.Main.OnConnectionSelectUpdate");
  EXPECT_EQ(world.log, std::vector<std::string>{"connect 2"});
  EXPECT_EQ(FrontEnd_Record().mainMenuSuppressed, 0);
}

TEST_F(MenusTest, LeaderboardsConnectThenWaitForTheLink) {
  Run(u"FrontEnd.Main.OnLeaderboardsPressed");
  EXPECT_EQ(world.log, std::vector<std::string>{"connect 4"});
  // Status 1 is still on the way, so the update must neither open the page nor connect again.
  world.linkStatus = 1;
  world.linkLevel = 0;
  world.log.clear();
  Run(u"FrontEnd.Main.OnUpdate");
  EXPECT_TRUE(world.log.empty());
  // The level is still 0. For the leaderboards status 2 is enough, unlike the connection choice,
  // where status 2 with level 0 connects again.
  world.linkStatus = 2;
  Run(u"FrontEnd.Main.OnUpdate");
  const std::vector<std::string> want = {"close all", "open a024a773"};
  EXPECT_EQ(world.log, want);
}

TEST_F(MenusTest, InvitationQuery) {
  EXPECT_EQ(Run(u"Frontend.IsInvitationPending"), "0\n");
  world.linkMode = 3;
  EXPECT_EQ(Run(u"Frontend.IsInvitationPending"), "1\n");
  // Back to 5 first, so the next answer can come from the lobby's flag alone and not from mode 3.
  world.linkMode = 5;
  world.invitePending = true;
  EXPECT_EQ(Run(u"Frontend.IsInvitationPending"), "1\n");
}

// ---- the single-player pages

TEST_F(MenusTest, CollectiblesOfTheSelectedLevel) {
  ProfileProgress& p = Profile_Get().progress;
  // The arrays run over the whole campaign and a level counts its own stretch: bottle 0 belongs to
  // level 0, bottle 35 to level 10.
  p.collectedA[0] = 1;
  p.collectedA[35] = 1;
  // Both gold marks fall in level 10, which therefore shows 2 of its 10, and the campaign total is
  // the same 2 of 100.
  p.collectedB[95] = 1;
  p.collectedB[99] = 1;
  p.levelWords[10] = 777;
  p.levelFlags[10] = 1;
  // A reference to the live state, so it shows the effect of each selection below without being
  // read again.
  SinglePlayerPagesState& s = SinglePlayerPages_State();
  MissionSelect_SelectLevel(0);
  EXPECT_EQ(s.bottlesInLevel, 1);
  EXPECT_EQ(s.bottlesCollected, 1);
  EXPECT_EQ(s.goldInLevel, 0);
  MissionSelect_SelectLevel(10);
  EXPECT_EQ(s.bottlesInLevel, 3);
  EXPECT_EQ(s.bottlesCollected, 1);
  EXPECT_EQ(s.goldInLevel, 10);
  EXPECT_EQ(s.goldCollected, 2);
  EXPECT_EQ(s.highestScore, 777);
  EXPECT_TRUE(s.completedOnHard);
  // Level 10 is the last one with counters. Index 11 is stored as the selection, but the figures
  // of level 10 remain.
  MissionSelect_SelectLevel(11);
  EXPECT_EQ(s.selectedLevel, 11);
  EXPECT_EQ(s.highestScore, 777) << "beyond the campaign's levels the counters stay";
  EXPECT_EQ(s.bottlesInLevel, 3);
  MissionSelect_SelectLevel(-1);
  EXPECT_EQ(s.selectedLevel, -1);
  // The campaign totals do not depend on the selection, which is -1 here: bottles 0 and 35 make 2
  // of 37.
  EXPECT_EQ(Run(u"Frontend.SinglePlayer.Campaign.PopulateBottlesFound 0"), "2/37\n");
  EXPECT_EQ(Run(u"Frontend.SinglePlayer.Campaign.PopulateGoldFound 0"), "2/100\n");
}

TEST_F(MenusTest, PlayedTimeHasUnboundedHours) {
  // A reference into the live profile, so the command reads each value assigned below.
  uint32_t& seconds = Profile_Get().stats[0].counters[kPlayedTimeCounter];
  // 3725 is 1 x 3600 + 2 x 60 + 5, which also shows that each part is padded to two digits.
  seconds = 3725;
  EXPECT_EQ(Run(u"Frontend.SinglePlayer.Campaign.PopulatePlayedTime 0"), "01:02:05\n");
  // 360000 / 3600 is 100: the hours grow to three digits and do not wrap at a day.
  seconds = 360000;
  EXPECT_EQ(Run(u"Frontend.SinglePlayer.Campaign.PopulatePlayedTime 0"), "100:00:00\n");
}

TEST_F(MenusTest, NewGameWithoutACampaignGoesToTheDifficultyPage) {
  // Starts away from 0, so that the new game's return to the first level is visible.
  SinglePlayerPages_State().selectedLevel = 5;
  Run(u"FrontEnd.SinglePlayer.Campaign.OnNewGamePressed");
  EXPECT_EQ(SinglePlayerPages_State().selectedLevel, 0);
  EXPECT_TRUE(world.Logged("open dd627df8"));
  EXPECT_TRUE(world.Logged("back dd627df8 3ee3104f"));
  EXPECT_FALSE(MessageBox_IsQueued(ConfirmPopup_Get()));
  // Once a campaign is started the player is asked first.
  world.log.clear();
  // A non-zero currentLevel counts as a started campaign, and the question then comes in place of
  // the difficulty page.
  Profile_Get().progress.currentLevel = 0x1111;
  Run(u"FrontEnd.SinglePlayer.Campaign.OnNewGamePressed");
  EXPECT_FALSE(world.Logged("open dd627df8"));
  ASSERT_TRUE(MessageBox_IsQueued(ConfirmPopup_Get()));
  EXPECT_EQ(ConfirmPopup_Get()->questionText, kCampaignStartedQuestion);
  // With autoNo set, a connection that becomes pending answers this question with no, so it cannot
  // stand in the way.
  EXPECT_TRUE(ConfirmPopup_Get()->autoNo);
}

// The default profile from SetUp holds no level to continue, so no mode may be requested.
TEST_F(MenusTest, ContinueWithoutALevelDoesNothing) {
  Run(u"FrontEnd.SinglePlayer.Campaign.OnContinuePressed");
  EXPECT_EQ(world.Count("top mode"), 0u);
}

TEST_F(MenusTest, StartsThatNameNoLevelStartNothing) {
  // The rows with -1 carry a mission hash and try type indices inside and outside the table. Index
  // 1 is valid, as the checks below show, and still starts nothing here; 2 and -5 have no game
  // type.
  struct Case {
    int32_t selected, typeIndex;
    uint32_t mission;
  } cases[] = {{0, 0, 0}, {10, 0, 0}, {-1, 0, 0x1234}, {-1, 1, 0x1234}, {-1, 2, 0x1234}, {-1, -5, 0x1234}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.typeIndex));
    SinglePlayerPagesState& s = SinglePlayerPages_State();
    s.selectedLevel = c.selected;
    s.challengeTypeIndex = c.typeIndex;
    s.challengeMissionHash = c.mission;
    // Written for each row, so a flag seen afterwards can have come from this start alone.
    GameFlow_Vars().host = 0;
    EXPECT_FALSE(SinglePlayer_StartSelectedLevel());
    // The log is not cleared between rows, so the count covers every start tried so far.
    EXPECT_EQ(world.Count("top mode"), 0u);
    EXPECT_EQ(GameFlow_Vars().host, 0) << "no start flag without a level";
  }
  uint32_t type = 0;
  // Both ends are tried: 2 is the first index past the table, and a negative one must not reach it
  // either.
  EXPECT_FALSE(ChallengeGameType_At(2, &type));
  EXPECT_FALSE(ChallengeGameType_At(-5, &type));
  ASSERT_TRUE(ChallengeGameType_At(1, &type));
  EXPECT_EQ(type, 15u);
}

// ---- the difficulty page

TEST_F(MenusTest, DifficultyStoredPerMode) {
  ProfileProgress& p = Profile_Get().progress;
  // Mode and selection choose the target. In single player a campaign level writes `difficulty`
  // and -1 writes `altDifficulty`. Outside it `coopDifficulty` is written, unless the front end is
  // adversarial.
  SinglePlayerPages_State().selectedLevel = 0;
  Run(u"Frontend.SinglePlayer.Difficulty.SetDifficulty hard");
  EXPECT_EQ(p.difficulty.id, kDifficultyHard);
  // A preset reaches the custom AI setting too, so the two agree after it is chosen.
  EXPECT_EQ(p.difficulty.customAiSettings, kDifficultyHard);
  EXPECT_EQ(p.altDifficulty.id, kDifficultyMedium);
  SinglePlayerPages_State().selectedLevel = -1;
  Run(u"Frontend.SinglePlayer.Difficulty.SetDifficulty easy");
  EXPECT_EQ(p.altDifficulty.id, kDifficultyEasy);
  EXPECT_EQ(p.difficulty.id, kDifficultyHard);
  world.singlePlayer = false;
  world.frontEndAdversarial = true;
  // Easy differs from the default medium, so a write that should not happen would show.
  Run(u"Frontend.SinglePlayer.Difficulty.SetDifficulty easy");
  EXPECT_EQ(p.coopDifficulty.id, kDifficultyMedium) << "the adversarial front end changes nothing";
  world.frontEndAdversarial = false;
  Run(u"Frontend.SinglePlayer.Difficulty.SetDifficulty easy");
  EXPECT_EQ(p.coopDifficulty.id, kDifficultyEasy);
}

TEST_F(MenusTest, CustomDifficultyFromTheListBoxes) {
  MenuPage* page = new MenuPage;
  page->id = kCustomDifficultyPage;
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  // Each box gets another entry, so two boxes read in the wrong order would show: 2 is hard, 0
  // easy and 1 medium.
  const int32_t entries[3] = {2, 0, 1};  // AI, weapon, tactical
  for (int i = 0; i < 3; ++i) {
    MenuListBox* list = new MenuListBox;
    list->elementId = kDifficultyListBoxes[i];
    list->selection = entries[i];
    list->parent = page;
    MenuElement_AddChild(page, list);
  }
  // Opens the page in the real menu manager, not in the recording world, because the list boxes
  // built above exist only there.
  ASSERT_TRUE(::GUIMenu_OpenPage(kCustomDifficultyPage, 0, true, false));
  GUIMenu_SetFocusedPage(kCustomDifficultyPage);
  SinglePlayerPages_State().selectedLevel = 0;
  DifficultyPage_OnCustomDiffPressed();
  const ProfileDifficulty& d = Profile_Get().progress.difficulty;
  EXPECT_EQ(d.customAiSettings, kDifficultyHard);
  EXPECT_EQ(d.customWeaponSettings, kDifficultyEasy);
  EXPECT_EQ(d.customTacticalSettings, kDifficultyMedium);
  EXPECT_EQ(d.id, 0u) << "the custom form";
  EXPECT_EQ(Profile_Get().progress.altDifficulty.id, kDifficultyMedium) << "the challenge group keeps its own";
}

TEST_F(MenusTest, PresetNamesAndEntries) {
  EXPECT_EQ(Difficulty_GetPresetId(2, 1), 0xE80F383Au);
  EXPECT_EQ(Difficulty_GetPresetId(0, 2), 0xD55CAD5Au);
  EXPECT_EQ(Difficulty_GetPresetId(3, 0), 0u);
  EXPECT_EQ(Run(u"Frontend.SinglePlayer.Difficulty.PopulateAIDiffList 0"), "Error, can't get diff from BP\n");
  // Entry 3 lies past the three choices and prints nothing, while entry 0 is a real choice and
  // reports its failure.
  EXPECT_EQ(Run(u"Frontend.SinglePlayer.Difficulty.PopulateAIDiffList 3"), "");
  EXPECT_EQ(Difficulty_IdOfEntry(2), kDifficultyHard);
  EXPECT_EQ(Difficulty_IdOfEntry(7), 0u);
  EXPECT_EQ(Difficulty_EntryOfId(kDifficultyMedium), 1);
  // An unknown id falls back to entry 0, which is also the entry of easy, so the result alone does
  // not tell the two apart. In the other direction an unknown entry gives id 0.
  EXPECT_EQ(Difficulty_EntryOfId(0x42), 0);
}

TEST_F(MenusTest, StartButtonInCoopOpensTheSessionPage) {
  world.singlePlayer = false;
  Run(u"Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
  EXPECT_TRUE(world.Logged("open e214af19"));
  world.log.clear();
  world.frontEndAdversarial = true;
  Run(u"Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
  EXPECT_TRUE(world.Logged("open 57fb04e1"));
  world.log.clear();
  // With start state 4 instead of the default 5, the press still closes the difficulty page and
  // stops the fade. Comparing the whole log proves that no session page opens.
  world.startState = 4;
  world.openPages.insert(kDifficultyPage);
  Run(u"Frontend.SinglePlayer.Difficulty.OnDifficultyPressed");
  const std::vector<std::string> want = {"close dd627df8", "fade stop"};
  EXPECT_EQ(world.log, want) << "nothing starts before the network layer is ready";
}

TEST_F(MenusTest, TutorialQuestionOnlyWhenDueAndShown) {
  // Level 1 and up play no intro movie first.
  Profile& profile = Profile_Get();
  // The question needs four things at once: not asked before, armed, tutorials enabled and a
  // campaign level selected. Each row that expects no question breaks exactly one of them.
  struct Case {
    uint8_t asked, armed, enabled;
    int32_t selected;
    bool asks;
  } cases[] = {{0, 1, 1, 1, true}, {1, 1, 1, 1, false}, {0, 0, 1, 1, false}, {0, 1, 0, 1, false},
               {0, 1, 1, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.asked) + std::to_string(c.armed) + std::to_string(c.enabled));
    profile.tutorialPromptShown = c.asked;
    profile.tutorialPromptArmed = c.armed;
    profile.progress.tutorialsEnabled = c.enabled;
    SinglePlayerPages_State().selectedLevel = c.selected;
    DifficultyPage_OnDifficultyPressed();
    EXPECT_EQ(MessageBox_IsQueued(ConfirmPopup_Get()), c.asks);
    if (c.asks) {
      EXPECT_EQ(ConfirmPopup_Get()->questionText, kTutorialQuestion);
      // Asking records itself in the profile, which is what keeps the question from coming back.
      EXPECT_EQ(profile.tutorialPromptShown, 1);
    }
    // A question left in the queue would refuse the next row's request and make IsQueued true for
    // it.
    MessageBox_DropAll();
  }
  // A question already queued cannot be asked: "asked" stays clear.
  profile.tutorialPromptShown = 0;
  profile.tutorialPromptArmed = 1;
  profile.progress.tutorialsEnabled = 1;
  SinglePlayerPages_State().selectedLevel = 1;
  // This request takes the one confirm popup first, so the tutorial question below is refused.
  ConfirmRequest other;
  ASSERT_TRUE(ConfirmPopup_Request(other));
  DifficultyPage_OnDifficultyPressed();
  // The flag follows an accepted request, so a refused question is not lost and can be asked at a
  // later press.
  EXPECT_EQ(profile.tutorialPromptShown, 0);
}

// The stored sense is reversed: no gives 1 and yes gives 0. Answering no first makes the yes
// visible as a change.
TEST_F(MenusTest, TutorialAnswersSetTheFlag) {
  DifficultyPage_OnTutorialAnswerNo();
  EXPECT_EQ(DifficultyPage_State().tutorialAnswer, 1);
  DifficultyPage_OnTutorialAnswerYes();
  EXPECT_EQ(DifficultyPage_State().tutorialAnswer, 0);
}

}  // namespace

// The window's minimise acts on element 77 of in-game page 12: a button
// there is pressed as its accept input presses it (its target page opens);
// another element, another page or a page that is gone does nothing.
TEST_F(MenusTest, AnInGamePageElementActedUponIsPressed) {
  FrontEndService* fe = FrontEnd_ControllerService();
  fe->InGamePage_ActOn(12, 77);  // nothing loaded: nothing to press
  const uint32_t target = 0x5EED0001u;
  MenuPage* page = new MenuPage;
  // The id comes from the same table index that InGamePage_ActOn is given, so the page built here
  // is the one it looks up.
  page->id = InGamePageTable_PageId(12);
  ASSERT_TRUE(GUIMenu_RegisterPage(page));
  // The press opens its target by id in the real manager, so a page with that id is registered as
  // well.
  MenuPage* next = new MenuPage;
  next->id = target;
  ASSERT_TRUE(GUIMenu_RegisterPage(next));
  MenuButton* button = new MenuButton;
  button->elementId = InGamePageTable_ElementId(77);
  button->buttonFlags = 0;
  button->actions.entries = new EventCommandEntry[1];
  // Must equal the length of the array above, since `entries` is a bare pointer that carries no
  // size.
  button->actions.count = 1;
  button->actions.entries[0].target = target;
  button->parent = page;
  MenuElement_AddChild(page, button);
  // The two calls that must do nothing come before the real press, so a page opened by either
  // would be caught by the check after them.
  fe->InGamePage_ActOn(-1, 77);
  fe->InGamePage_ActOn(12, 76);
  EXPECT_FALSE(GUIMenu_IsPageOpen(target));
  fe->InGamePage_ActOn(12, 77);
  EXPECT_TRUE(GUIMenu_IsPageOpen(target));
  GUIMenu_UnloadAllPages();
  fe->InGamePage_ActOn(12, 77);  // the cached button went with its page
  // The element cache is not part of the fixture, so it is cleared here for the tests that follow.
  InGamePage_ClearElementCache();
}
