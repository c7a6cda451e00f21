// The in-game pages on the real menu manager: admission of requests, the
// queue and its flush, the pause screen over several frames, the optics
// held and released, the end pages and the element cache.
#include <vector>

#include "game/flow/game_flow.h"
#include "game/flow/levels/game_type.h"
#include "game/flow/profile/profile.h"
#include "game/flow/services/frontend_service.h"
#include "game/flow/services/game_player_controllers.h"
#include "game/flow/services/hud_service.h"
#include "game/flow/services/hud_answers.h"
#include "game/flow/services/mp_service.h"
#include "game/flow/services/game_multiplayer_answers.h"
#include "gui/gui_menu_service.h"
#include "gui/manager/gui_menu.h"
#include "hud/core/hud_install.h"
#include "app/platform_glue/platform_glue.h"
#include "hud/pages/in_game_pages.h"
#include "render/effects/photomode/photo_mode.h"
#include "render/scene/world/screen_fade.h"

namespace {

class PauseDouble : public GameMultiplayerAnswers {
 public:
  void PlayerManager_RequestPause(bool pause) override { requests.push_back(pause); }
  std::vector<bool> requests;
};
class OverlayDouble : public FrontEndService {
 public:
  bool FrontendMP_IsOverlayPageOpen() override { return overlay; }
  bool overlay = false;
};
class ControllersDouble : public GamePlayerControllers {
 public:
  bool LocalControllerExists() override { return true; }
};

class InGamePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InGamePages_Reset();
    GuiService_Install(&gui);
    GameMultiplayerAnswers_Install(&mp);
    FrontEndService_Install(&fe);
    GamePlayerControllers_Install(&controllers);
    GameType_SetSinglePlayer(true);
    GameFlow_Vars().state.current = kGameStatePlaying;
    for (uint32_t i = 0; i < kInGamePageCount; ++i) Page(InGamePageTable[i]);
    for (uint32_t id : {kEndPageFailed, kEndPageComplete, kEndPageFinal, kEndPageCoop, kInGamePageChat}) Page(id);
  }
  void TearDown() override {
    GUIMenu_UnloadAllPages();
    InGamePages_Reset();
    GameFlow_Vars() = GameFlowVars{};
    ScreenFade_Start(0, 0.0f, 0, 0, true);
    PhotoMode_State().active = false;
    GuiService_Install(nullptr);
    GameMultiplayerAnswers_Install(nullptr);
    FrontEndService_Install(nullptr);
    GamePlayerControllers_Install(nullptr);
  }
  static MenuPage* Page(uint32_t id) {
    MenuPage* p = new MenuPage;
    p->id = id;
    p->loadCount = 1;
    EXPECT_TRUE(GUIMenu_RegisterPage(p));
    return p;
  }
  // One GUI pass: listed pages open, open pages update.
  static void GuiFrame() {
    GUIMenu_UpdateWithTime(0.1f);
    GUIMenu_Render();
  }
  static bool Open(uint32_t index) { return GUIMenu_IsPageOpen(InGamePageTable[index]); }
  GuiMenuService gui;
  PauseDouble mp;
  OverlayDouble fe;
  ControllersDouble controllers;
};

TEST_F(InGamePagesTest, AdmissionFollowsTheGameAndTheOpenPages) {
  enum Setup { kNone, kEnded, kMapOpen, kMapClosing, kHudOpen, kFocus, kOverlay, kPhoto };
  struct Case {
    uint32_t index;
    Setup setup;
    bool queued;
  };
  const Case cases[] = {
      {0, kNone, true},     {0, kEnded, false},   {0, kHudOpen, false},   {0, kMapOpen, false},
      {0, kMapClosing, true}, {2, kNone, true},   {2, kEnded, false},     {2, kMapClosing, false},
      {4, kNone, true},     {4, kMapOpen, false}, {4, kMapClosing, true}, {4, kFocus, false},
      {4, kOverlay, false}, {4, kPhoto, false},   {6, kMapOpen, false},   {6, kFocus, true},
      {14, kNone, true},    {14, kMapClosing, false}, {1, kNone, false},  {5, kNone, false},
      {15, kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " setup " << c.setup);
    GameFlow_Vars().gameOver[0] = c.setup == kEnded;
    fe.overlay = c.setup == kOverlay;
    PhotoMode_State().active = c.setup == kPhoto;
    if (c.setup == kMapOpen || c.setup == kMapClosing) GUIMenu_OpenPage(InGamePageTable[4], 0, false, false);
    if (c.setup == kHudOpen) GUIMenu_OpenPage(InGamePageTable[0], 0, false, false);
    if (c.setup == kFocus) GUIMenu_OpenPage(InGamePageTable[3], 0, true, false);
    GuiFrame();
    if (c.setup == kMapClosing) GUIMenu_ClosePage(InGamePageTable[4], false);
    InGamePage_Request(c.index, 0x101);
    ASSERT_EQ(InGamePage_QueueCount(), c.queued ? 1u : 0u);
    if (c.queued) {
      EXPECT_EQ(InGamePage_QueueAt(0)->pageIndex, c.index);
      EXPECT_EQ(InGamePage_QueueAt(0)->value, 1);  // the low byte
    }
    InGamePages_Reset();
    GUIMenu_UnloadAllPages();
    SetUp();
  }
}

TEST_F(InGamePagesTest, TheQueueHoldsSixteenInOrderAndTheFlushEmptiesIt) {
  for (uint32_t i = 0; i < 17; ++i) InGamePage_Request(i % 2 ? 2 : 6, int32_t(i));
  ASSERT_EQ(InGamePage_QueueCount(), 16u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(InGamePage_QueueAt(i)->value, i);
  EXPECT_EQ(InGamePage_QueueAt(16), nullptr);
  HudScreen_FlushRequests();
  EXPECT_EQ(InGamePage_QueueCount(), 0u);
  GuiFrame();
  EXPECT_TRUE(Open(2));
  EXPECT_TRUE(Open(6));
}

TEST_F(InGamePagesTest, ThePauseTakesEffectFirstThenItsPageOpensAndResumes) {
  GUIMenu_OpenPage(InGamePageTable[0], 0, false, false);
  GuiFrame();
  // The front end's open in-game page is the HUD screen's.
  Hud_Install();
  EXPECT_EQ(fe.InGamePage(), -1);
  // Losing the window's focus asks for the pause only in a level, outside
  // photo mode, with no in-game page showing.
  HudPlayerObject* hud = HudPlayerObject_Get();
  EXPECT_FALSE(hud->ShouldPauseOnFocusLoss());
  GameFlow_Vars().mode.current = kTopModeInGame;
  EXPECT_TRUE(hud->ShouldPauseOnFocusLoss());
  PhotoMode_State().active = true;
  EXPECT_FALSE(hud->ShouldPauseOnFocusLoss());
  PhotoMode_State().active = false;
  // Nobody paused: only the manager's request.
  InGamePages_RequestPause();
  EXPECT_EQ(mp.requests, std::vector<bool>{true});
  EXPECT_EQ(InGamePage_QueueCount(), 0u);
  // The pause took effect: the next request queues the pause page.
  GameFlow_Vars().pauseFlag = 1;
  InGamePages_RequestPause();
  ASSERT_EQ(InGamePage_QueueCount(), 1u);
  EXPECT_EQ(InGamePage_QueueAt(0)->pageIndex, 3u);
  EXPECT_EQ(InGamePage_QueueAt(0)->value, 1);
  EXPECT_TRUE(HudScreen_State().hudOpenAtPause);
  HudScreen_FlushRequests();
  GuiFrame();
  HudScreen_Update();
  EXPECT_TRUE(HudScreen_IsUp(true, false));
  EXPECT_FALSE(HudScreen_IsUp(false, true));  // not updated yet
  GuiFrame();
  HudScreen_Update();
  EXPECT_TRUE(HudScreen_IsUp(true, true));
  EXPECT_EQ(fe.InGamePage(), 3);
  EXPECT_FALSE(hud->ShouldPauseOnFocusLoss());  // the pause page shows
  EXPECT_FALSE(fe.InGamePage_HasElement(3, 77));
  EXPECT_FALSE(fe.InGamePage_HasElement(-1, 77));
  // Up and not closing: a further request queues nothing.
  InGamePages_RequestPause();
  EXPECT_EQ(InGamePage_QueueCount(), 0u);
  // The pause ends while the page closes, then the page has gone.
  GUIMenu_ClosePage(InGamePageTable[0], true);
  GUIMenu_ClosePage(InGamePageTable[3], false);
  GameFlow_Vars().pauseFlag = 0;
  HudScreen_Update();
  EXPECT_TRUE(HudScreen_IsUp(false, false));
  EXPECT_FALSE(HudScreen_IsUp(true, false));
  for (int i = 0; i < 30 && Open(3); ++i) GuiFrame();
  ASSERT_FALSE(Open(3));
  HudScreen_Update();
  EXPECT_FALSE(HudScreen_IsUp(false, false));
  EXPECT_EQ(fe.InGamePage(), -1);
  EXPECT_TRUE(hud->ShouldPauseOnFocusLoss());
  HudAnswers_Install(nullptr);
  GUIMenu_SetUnloadHook(nullptr);
}

// A pause page the level left up (its pages closed under it by a restart or
// a quit) is forgotten as the next level starts: its requests are taken
// again; the end pages' values stay.
TEST_F(InGamePagesTest, TheScreenStartsAgainWithTheLevel) {
  GameFlow_Vars().pauseFlag = 1;
  InGamePages_RequestPause();
  HudScreen_FlushRequests();
  GuiFrame();
  HudScreen_Update();
  ASSERT_TRUE(HudScreen_IsUp(true, false));
  HudScreen_State().failureValue = 7;
  GUIMenu_ClosePage(InGamePageTable[3], true);
  GameFlow_Vars().pauseFlag = 0;
  InGamePage_Request(0, 0);
  EXPECT_EQ(InGamePage_QueueCount(), 0u) << "the stale screen still holds the HUD back";
  InGamePages_ResetScreen();
  EXPECT_FALSE(HudScreen_IsUp(false, false));
  EXPECT_EQ(HudScreen_State().current, 3u);
  EXPECT_EQ(HudScreen_State().failureValue, 7u);
  InGamePage_Request(0, 0);
  EXPECT_EQ(InGamePage_QueueCount(), 1u);
}

// A joining machine binds its player's body, whose HUD asks for its page,
// while the level still loads: the intro's fresh screen keeps that request
// (and drops the others), so the first flush of play opens the HUD.
TEST_F(InGamePagesTest, TheHudAskedForDuringTheLoadOpensOnceTheLevelPlays) {
  GameFlow_Vars().state.current = kGameStateClientWait;
  InGamePage_Request(2, 0);
  InGamePage_Request(0, 3);
  InGamePage_Request(14, 0);
  ASSERT_EQ(InGamePage_QueueCount(), 3u);
  InGamePages_ResetScreen();
  ASSERT_EQ(InGamePage_QueueCount(), 1u);
  EXPECT_EQ(InGamePage_QueueAt(0)->pageIndex, 0u);
  EXPECT_EQ(InGamePage_QueueAt(0)->value, 3u);
  GameFlow_Vars().state.current = kGameStatePlaying;
  HudScreen_FlushRequests();
  GuiFrame();
  EXPECT_TRUE(Open(0));
  EXPECT_FALSE(Open(2));
  EXPECT_FALSE(Open(14));
}

TEST_F(InGamePagesTest, AnEndedAdversarialGameAndAFocusedPageRefuseThePause) {
  GameFlow_Vars().pauseFlag = 1;
  GUIMenu_OpenPage(InGamePageTable[4], 0, true, false);
  GuiFrame();
  InGamePages_RequestPause();
  EXPECT_EQ(InGamePage_QueueCount(), 0u);
  // A lost input device queues it all the same.
  GameFlow_Vars().padLossPauseTimer = 1.0f;
  InGamePages_RequestPause();
  EXPECT_EQ(InGamePage_QueueCount(), 1u);
  InGamePages_Reset();
  GameType_SetSinglePlayer(false);
  GameType_ApplyFlags(4);
  GameFlow_Vars().gameOver[0] = 1;
  InGamePages_RequestPause();
  EXPECT_TRUE(mp.requests.empty());
  EXPECT_EQ(InGamePage_QueueCount(), 0u);
  GameType_ApplyFlags(3);
  GameType_SetSinglePlayer(true);
}

TEST_F(InGamePagesTest, TheFlushDiscardsPagesDuringAFadeOrOutsidePlay) {
  struct Case {
    int32_t state;
    bool fade;
  };
  for (const Case c : {Case{kGameStatePlaying, true}, Case{kGameStateIntro, false}}) {
    GameFlow_Vars().state.current = c.state;
    if (c.fade) ScreenFade_Start(kScreenFadeFromColour, 1.0f, 0xFF000000u, 255, true);
    InGamePage_Request(4, 1);
    InGamePage_Request(0, 0);
    HudScreen_FlushRequests();
    GuiFrame();
    EXPECT_FALSE(Open(4));
    EXPECT_TRUE(Open(0));  // the HUD opens in every state
    GUIMenu_ClosePage(InGamePageTable[0], true);
    GuiFrame();
    ScreenFade_Start(0, 0.0f, 0, 0, true);
  }
}

TEST_F(InGamePagesTest, AnOpticStaysWhileRequestedEveryFrame) {
  for (int frame = 0; frame < 3; ++frame) {
    InGamePage_Request(2, 0);
    HudScreen_FlushRequests();
    GuiFrame();
    EXPECT_TRUE(Open(2));
  }
  // A frame without the request closes it; with the pause screen up the
  // optic is kept.
  HudScreen_FlushRequests();
  GuiFrame();
  EXPECT_FALSE(Open(2));
  InGamePage_Request(6, 0);
  HudScreen_FlushRequests();
  GuiFrame();
  HudScreen_State().open = 1;
  HudScreen_FlushRequests();
  GuiFrame();
  EXPECT_TRUE(Open(6));
}

TEST_F(InGamePagesTest, EndPagesByResultAndLastLevel) {
  const uint8_t armed = Profile_Get().tutorialPromptArmed;
  Profile_Get().tutorialPromptArmed = 0;
  MissionEndPage_Open(true, 7, 0);
  EXPECT_EQ(Profile_Get().tutorialPromptArmed, 0);
  GuiFrame();
  EXPECT_TRUE(GUIMenu_IsPageOpen(kEndPageComplete));
  EXPECT_EQ(HudScreen_State().successValue, 7u);
  EXPECT_FALSE(EndPage_IsShown());  // open, not yet updated
  GuiFrame();
  EXPECT_TRUE(EndPage_IsShown());
  HudScreen_State().lastLevel = 1;
  MissionEndPage_Open(true, 8, 0);
  MissionEndPage_Open(false, 9, 5);
  GuiFrame();
  EXPECT_TRUE(GUIMenu_IsPageOpen(kEndPageFinal));
  EXPECT_TRUE(GUIMenu_IsPageOpen(kEndPageFailed));
  EXPECT_EQ(HudScreen_State().failureValue, 9u);
  // The last level won arms the tutorial question.
  EXPECT_EQ(Profile_Get().tutorialPromptArmed, 1);
  Profile_Get().tutorialPromptArmed = armed;
}

TEST_F(InGamePagesTest, TheLoadingPagesCloseAndTheCurrentScreenGoesBack) {
  for (uint32_t index : {5u, 9u, 10u, 15u, 11u}) GUIMenu_OpenPage(InGamePageTable[index], 0, false, false);
  GuiFrame();
  InGamePage_CloseLoadingPages();
  for (uint32_t index : {5u, 9u, 10u, 15u}) EXPECT_TRUE(GUIMenu_IsPageClosing(InGamePageTable[index]));
  EXPECT_FALSE(GUIMenu_IsPageClosing(InGamePageTable[11]));
  HudScreen_State().current = 12;
  HudScreen_CloseCurrent(true);
  EXPECT_EQ(HudScreen_State().current, 3u);
  EXPECT_EQ(InGamePage_CurrentPageId(), 0xFA612831u);
}

TEST_F(InGamePagesTest, TheElementCacheResolvesKeepsAndDropsOnUnload) {
  MenuPage* panel = GUIMenu_FindPage(InGamePageTable[8]);
  MenuElement* group = new MenuElement;
  group->elementId = 1;
  MenuElement* marker = new MenuElement;
  marker->elementId = InGamePageTable[kInGamePageCount + 28];
  ASSERT_TRUE(MenuElement_AddChild(group, marker));
  ASSERT_TRUE(MenuElement_AddChild(panel, group));
  EXPECT_EQ(InGamePage_GetCachedElement(28, 8, false), marker);
  // Not found: null, and null stays cached until refreshed.
  EXPECT_EQ(InGamePage_GetCachedElement(29, 8, false), nullptr);
  MenuElement* late = new MenuElement;
  late->elementId = InGamePageTable[kInGamePageCount + 29];
  ASSERT_TRUE(MenuElement_AddChild(panel, late));
  EXPECT_EQ(InGamePage_GetCachedElement(29, 8, false), nullptr);
  EXPECT_EQ(InGamePage_GetCachedElement(29, 8, true), late);
  EXPECT_EQ(InGamePage_GetCachedElement(89, 8, true), nullptr);
  EXPECT_EQ(InGamePage_GetCachedElement(28, 16, true), nullptr);
  // Slots 6 and 27 name the same element.
  EXPECT_EQ(InGamePageTable[kInGamePageCount + 6], InGamePageTable[kInGamePageCount + 27]);
  // The pages go: no slot keeps its element.
  GUIMenu_SetUnloadHook(&InGamePage_ClearElementCache);
  GUIMenu_UnloadAllPages();
  GUIMenu_SetUnloadHook(nullptr);
  EXPECT_EQ(InGamePage_GetCachedElement(28, 8, false), nullptr);
  EXPECT_EQ(InGamePage_GetCachedElement(29, 8, false), nullptr);
}

}  // namespace
