#include "frontend/tests/front_end_double.h"

#include "app/console.h"

namespace {

FrontEndRecord& R() { return FrontEnd_Record(); }

bool RunLine(const char16_t* line) {
  uint8_t result = 0;
  Console_Execute(line, 0, 0, &result, nullptr, 0);
  return result != 0;
}

}  // namespace

// The first visit after start-up: 0 -> 1 -> 3 with nothing queued (the
// start-up mode queued the scene), the start page opened; start pressed
// leads to the boot checks and, with a save whose brightness was set, to
// the main menu, whose camera moves from the start location.
TEST_F(FrontEndTest, FirstVisitWalksFromTitleToMainMenu) {
  world.controllers = {"start-mainmenu", "mainmenu"};
  FrontEnd_Enter();
  EXPECT_EQ(R().state, kFrontEndStart);
  EXPECT_TRUE(world.Logged("insert step"));
  FrontEnd_Update();
  EXPECT_EQ(R().state, kFrontEndLoading);
  world.loaderState = 1;
  FrontEnd_Update();
  EXPECT_EQ(R().previousState, kFrontEndLoading);
  EXPECT_TRUE(world.Logged("black frame"));
  world.loaderState = 0;
  ASSERT_TRUE(RunTo(kFrontEndTitle));
  EXPECT_EQ(world.Count("queue "), 0u);
  EXPECT_EQ(world.Count("announce 1000"), 1u);
  EXPECT_TRUE(world.Logged("open 42f0e8a4"));
  EXPECT_EQ(R().titlePending, 0);
  // Title frames wait for the start press.
  FrontEnd_Update();
  FrontEnd_Update();
  EXPECT_EQ(R().previousState, kFrontEndTitle);
  R().startPressed = 1;
  ASSERT_TRUE(RunTo(kFrontEndBoot));
  EXPECT_TRUE(world.Logged("scan slots"));
  ASSERT_TRUE(RunTo(kFrontEndMainMenu));
  EXPECT_TRUE(world.Logged("close 42f0e8a4"));
  // Leaving the boot checks brings the basic link up, once.
  EXPECT_EQ(world.Count("connect "), 1u);
  EXPECT_TRUE(world.Logged("connect 4"));
  EXPECT_EQ(R().connectRequested, 0);
  EXPECT_TRUE(world.Logged("open 45eb29d6"));
  EXPECT_TRUE(world.Logged("activate start-mainmenu"));
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "start-mainmenu");
  EXPECT_TRUE(FrontEnd_IsTransitionCutscene());
  FrontEnd_Exit();
  EXPECT_EQ(R().state, kFrontEndStart);
  EXPECT_EQ(R().previousState, kFrontEndStart);
  EXPECT_TRUE(world.Logged("remove step"));
  EXPECT_TRUE(world.Logged("release b5ec8e12"));
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "");
}

// The boot state's exit: back to the title nothing; on to the menus with a
// full session up no connect; otherwise the basic link is asked for, and a
// link the player chose beforehand (a connection mode) is followed by the
// status popup's connect request.
TEST_F(FrontEndTest, BootExitBringsTheBasicLinkUp) {
  struct Case {
    int32_t next, status, level, mode;
    size_t connects;
    uint8_t requested;
  };
  const Case cases[] = {
      {kFrontEndTitle, 0, 0, 5, 0, 0},     {kFrontEndMainMenu, 0, 0, 5, 1, 0},
      {kFrontEndMainMenu, 0, 0, 1, 1, 1},  {kFrontEndMainMenu, 2, 0, 5, 1, 0},
      {kFrontEndMainMenu, 2, 1, 5, 0, 0},  {kFrontEndMainMenu, 2, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    world.log.clear();
    FrontEnd_ResetRecord();
    R().titlePending = 0;
    R().previousState = kFrontEndBoot;
    R().state = c.next;
    world.linkStatus = c.status;
    world.linkLevel = c.level;
    world.linkMode = c.mode;
    FrontEnd_Update();
    EXPECT_EQ(world.Count("connect 4"), c.connects) << c.next << " " << c.status << " " << c.level << " " << c.mode;
    EXPECT_EQ(world.Count("connect "), c.connects);
    EXPECT_EQ(R().connectRequested, c.requested) << c.next << " " << c.mode;
  }
}

// Without a brightness setting the boot state opens the brightness page
// every frame; its OnDeInit, run from inside a frame, moves on to 5 on the
// next frame. While a profile operation is pending or the link is
// connecting (1) or in online configuration (5) the boot state waits.
TEST_F(FrontEndTest, BootWaitsThenBrightnessPageLeadsOn) {
  FrontEnd_RegisterVariables();
  FrontEnd_RegisterCommands();
  world.brightnessAdjusted = false;
  R().titlePending = 0;
  R().state = kFrontEndBoot;
  R().previousState = kFrontEndTitle;
  struct Hold {
    uint32_t pending;
    int32_t status;
  };
  for (const Hold& h : {Hold{1, 0}, Hold{0, 1}, Hold{0, 5}}) {
    world.profilePending = h.pending;
    world.linkStatus = h.status;
    FrontEnd_Update();
    EXPECT_EQ(world.Count("open 511733ab"), 0u) << h.pending << " " << h.status;
  }
  world.profilePending = 0;
  world.linkStatus = 0;
  FrontEnd_Update();
  FrontEnd_Update();
  EXPECT_EQ(world.Count("open 511733ab"), 2u);
  EXPECT_EQ(R().previousState, kFrontEndBoot);
  EXPECT_TRUE(RunLine(u"FrontEnd.BootBrightnessAdjust.OnDeInit"));
  EXPECT_TRUE(world.Logged("save profile"));
  EXPECT_EQ(R().state, kFrontEndMainMenu);
  FrontEnd_Update();
  EXPECT_EQ(R().previousState, kFrontEndMainMenu);
  EXPECT_TRUE(world.Logged("close 42f0e8a4"));
  EXPECT_TRUE(world.Logged("open 45eb29d6"));
  // The second time the page is not needed.
  EXPECT_TRUE(world.brightnessAdjusted);
  FrontEnd_UnregisterConsole();
}

// Returning from a level queues the scene anew, in order, with its
// streaming companion, behind the loading page; the main menu's enter then
// opens the return page.
TEST_F(FrontEndTest, ReturnFromLevelQueuesSceneAndOpensReturnPage) {
  R().titlePending = 0;
  R().returnedFromGame = 1;
  FrontEnd_Enter();
  world.loaderState = 1;
  FrontEnd_Update();
  FrontEnd_Update();
  const std::vector<std::string> queued = {"queue Envs\\3D_FrontEnd\\3D_FrontEnd.pc",
                                           "queue Envs\\3D_FrontEnd\\3D_FrontEnd.ts", "queue GUIMenu\\Frontend.gui",
                                           "queue GUIMenu\\Options.gui", "queue GUIMenu\\global.gui"};
  std::vector<std::string> got;
  for (const std::string& l : world.log)
    if (l.compare(0, 6, "queue ") == 0) got.push_back(l);
  EXPECT_EQ(got, queued);
  EXPECT_TRUE(world.Logged("clear queue"));
  EXPECT_TRUE(world.Logged("loading screen GUIMenu\\loading.gui"));
  EXPECT_TRUE(world.Logged("start b5ec8e12"));
  EXPECT_FALSE(world.readyToContinue);
  world.loaderState = 2;
  ASSERT_TRUE(RunTo(kFrontEndMainMenu));
  EXPECT_TRUE(world.Logged("open 77c8197b"));
  EXPECT_FALSE(world.Logged("open 45eb29d6"));
  EXPECT_EQ(R().returnedFromGame, 0);
}

// A connected session moves the main menu to the online state, whose page
// and camera follow the front end's kind and the lobby session.
TEST_F(FrontEndTest, OnlineStatePageAndCameraPerKind) {
  struct Case {
    bool adversarial, session;
    uint32_t page;
    const char* transition;
  };
  const Case cases[] = {
      {false, false, kFrontEndCoopRootPage, "multiplayer"},
      {true, false, kFrontEndAdversarialRootPage, "mainmenu-leaderboards"},
      {false, true, kFrontEndCoopSessionPage, "pregame"},
      {true, true, kFrontEndAdversarialSessionPage, "mainmenu-leaderboards"},
  };
  for (const Case& c : cases) {
    SetUp();
    world = RecordingWorld{};
    world.frontEndAdversarial = c.adversarial;
    world.sessionExists = world.lobbySystem = c.session;
    world.singlePlayer = false;
    world.linkStatus = 2;
    world.linkLevel = 1;
    R().titlePending = 0;
    R().state = R().previousState = kFrontEndMainMenu;
    FrontEnd_Update();
    EXPECT_EQ(R().state, kFrontEndOnline);
    FrontEnd_Update();
    EXPECT_EQ(R().previousState, kFrontEndOnline);
    char open[32];
    std::snprintf(open, sizeof open, "open %x", c.page);
    EXPECT_TRUE(world.Logged(open)) << open;
    EXPECT_STREQ(FrontEnd_CurrentTransition(), c.transition) << open;
    EXPECT_FALSE(world.singlePlayer);
    // Staying connected stays online.
    FrontEnd_Update();
    EXPECT_EQ(R().state, kFrontEndOnline);
    TearDown();
  }
}

// Back in the lobby's pages after a match: the host plays the rotation's
// next map, unless the rotation moved during the match (that flag is
// spent on this return); a member never moves it.
TEST_F(FrontEndTest, TheHostsReturnToTheLobbyAdvancesTheRotationOnce) {
  struct Case {
    bool host, requested, advances;
  };
  for (const Case& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    SetUp();
    world = RecordingWorld{};
    world.singlePlayer = false;
    world.linkStatus = 2;
    world.linkLevel = 1;
    world.sessionExists = world.lobbySystem = world.lobbyMenus = true;
    world.lobbyHost = c.host;
    R().titlePending = 0;
    R().rotationRequested = c.requested ? 1 : 0;
    R().state = kFrontEndMainMenu;
    R().previousState = kFrontEndLoading;
    FrontEnd_Update();
    EXPECT_EQ(world.Logged("advance rotation"), c.advances) << c.host << c.requested;
    EXPECT_EQ(R().rotationRequested, 0);
    TearDown();
  }
}

// Losing the session: back to the main menu; with the network error flag
// set while the start page is open, back to the title page.
TEST_F(FrontEndTest, LosingTheSessionLeavesTheOnlineState) {
  struct Case {
    bool networkError, startOpen;
    int32_t next;
  };
  for (const Case& c : {Case{false, false, kFrontEndMainMenu}, Case{true, true, kFrontEndTitle},
                        Case{true, false, kFrontEndMainMenu}}) {
    SetUp();
    world = RecordingWorld{};
    R().titlePending = 0;
    R().state = R().previousState = kFrontEndOnline;
    R().networkError = c.networkError;
    if (c.startOpen) world.openPages.insert(kFrontEndStartPage);
    FrontEnd_Update();
    EXPECT_EQ(R().state, c.next) << c.networkError << c.startOpen;
    TearDown();
  }
}

// An enter action (here the start page's init, run as the page opens) that
// writes a state: that state becomes the previous one without its own
// enter action, and the next frame changes nothing.
TEST_F(FrontEndTest, StateWrittenByAnEnterActionSkipsItsEnter) {
  world.onOpen = [](uint32_t id) {
    if (id == kFrontEndStartPage) FrontEnd_Record().state = kFrontEndMainMenu;
  };
  R().state = kFrontEndTitle;
  R().previousState = kFrontEndLoading;
  FrontEnd_Update();
  EXPECT_EQ(R().previousState, kFrontEndMainMenu);
  FrontEnd_Update();
  EXPECT_FALSE(world.Logged("open 45eb29d6"));
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "");
}

// The title page's enter closes every page unless the start page is open.
TEST_F(FrontEndTest, TitleClosesPagesOnlyWithoutStartPage) {
  for (bool startOpen : {false, true}) {
    SetUp();
    world = RecordingWorld{};
    if (startOpen) world.openPages.insert(kFrontEndStartPage);
    R().state = kFrontEndTitle;
    R().previousState = kFrontEndLoading;
    FrontEnd_Update();
    EXPECT_EQ(world.Logged("close all"), !startOpen);
    TearDown();
  }
}

// The loading state's wait for the lobby: "Load.ReadyToContinue" is set
// unless the lobby is busy; in an adversarial game in session a reason
// that is not benign leaves the lobby and sets it anyway.
TEST_F(FrontEndTest, LoadingWaitsForABusyLobby) {
  struct Case {
    int32_t lobby;
    bool session, joined, adversarial;
    int32_t error, disconnect;
    bool ready;
    bool left;
  };
  const Case cases[] = {
      {0, false, false, false, 0, 0, true, false},  {1, false, false, false, 0, 0, true, false},
      {10, false, false, false, 0, 0, false, false}, {14, false, false, false, 0, 0, false, false},
      {15, false, false, false, 0, 0, true, false}, {15, true, false, false, 0, 0, true, false},
      {15, true, true, false, 0, 0, false, false},  {2, true, true, false, 0, 0, false, false},
      {16, false, false, false, 0, 0, false, false}, {19, false, false, false, 0, 0, false, false},
      {20, false, false, false, 0, 0, true, false},
      // adversarial, in session: benign codes (0, 2, 27, 100) wait; others leave
      {12, false, false, true, 27, 0, false, false}, {12, false, false, true, 0, 100, false, false},
      {12, false, false, true, 5, 0, true, true},   {12, false, false, true, 0, 7, true, true},
      {19, false, false, true, 5, 0, false, false},
  };
  for (const Case& c : cases) {
    SetUp();
    world = RecordingWorld{};
    world.loaderState = 1;
    R().state = R().previousState = kFrontEndLoading;
    FrontEnd_Update();  // a loading frame: nothing decided
    world.loaderState = 3;
    world.lobbyState = c.lobby;
    world.sessionExists = c.session;
    world.sessionJoined = c.joined;
    world.singlePlayer = !c.adversarial;
    world.adversarial = c.adversarial;
    world.lobbyError = c.error;
    world.disconnectReason = c.disconnect;
    FrontEnd_Update();
    EXPECT_EQ(world.readyToContinue, c.ready) << "lobby " << c.lobby << " error " << c.error;
    EXPECT_EQ(world.Count("leave lobby"), c.left ? 1u : 0u) << "lobby " << c.lobby << " error " << c.error;
    TearDown();
  }
}

// A level name with an extension is used as it is; the companion replaces
// what follows the last ".".
TEST_F(FrontEndTest, LevelNameWithExtensionAndItsCompanion) {
  EXPECT_STREQ(FrontEnd_GetLevelFileName(), "Envs\\3D_FrontEnd\\3D_FrontEnd.pc");
  FrontEnd_SetLevelName("Envs\\Menu\\Menu.lvl");
  EXPECT_STREQ(FrontEnd_GetLevelFileName(), "Envs\\Menu\\Menu.lvl");
  FrontEnd_QueueSceneLoad(false, false);
  EXPECT_TRUE(world.Logged("queue Envs\\Menu\\Menu.ts"));
  EXPECT_FALSE(world.Logged("clear queue"));
  // 63 characters without a ".": the extension is cut to fit.
  FrontEnd_SetLevelName(std::string(62, 'a').c_str());
  EXPECT_EQ(std::string(FrontEnd_GetLevelFileName()), std::string(62, 'a') + ".");
  FrontEnd_SetLevelName("Envs\\3D_FrontEnd\\3D_FrontEnd");
}

// The console names: "FrontEnd.SetBackToMenu" without an argument changes
// nothing; the legal and end-slate texts print the same line.
TEST_F(FrontEndTest, ConsoleCommands) {
  FrontEnd_RegisterVariables();
  FrontEnd_RegisterCommands();
  EXPECT_TRUE(RunLine(u"FrontEnd.SetBackToMenu 7"));
  EXPECT_FALSE(RunLine(u"FrontEnd.SetBackToMenu"));
  uint8_t ok = 0;
  std::string value;
  Console_Execute(
      u"Frontend.BackToMenu", 0, 0, &ok,
      [](const char16_t* line, void* context) {
        for (const char16_t* p = line; *p; ++p) static_cast<std::string*>(context)->push_back(char(*p));
      },
      0, &value);
  EXPECT_NE(value.find('7'), std::string::npos) << value;
  EXPECT_TRUE(RunLine(u"FrontEnd.PopulateLegalText"));
  EXPECT_TRUE(RunLine(u"FrontEnd.PopulateEndslateText"));
  EXPECT_TRUE(RunLine(u"FrontEnd.GetMenuHeader 0"));
  EXPECT_TRUE(RunLine(u"FrontEnd.Start.OnPressStart"));
  EXPECT_EQ(R().startPressed, 1);
  FrontEnd_UnregisterConsole();
  EXPECT_EQ(Console_FindVariable(u"Frontend.BackToMenu"), nullptr);
}
