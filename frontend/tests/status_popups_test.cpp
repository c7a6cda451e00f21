// The multiplayer status popups on the recording front-end world and the
// GUI's real message-box queue, frame by frame on a fixed-step clock
// (100 ms a frame).
#include <gtest/gtest.h>

#include <string>

#include "app/console.h"
#include "app/console_registry.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/clock.h"
#include "frontend/controller/front_end_install.h"
#include "frontend/menus/main_menu.h"
#include "game/flow/services/frontend_service.h"
#include "frontend/popups/front_end_popups.h"
#include "frontend/popups/multiplayer_popups.h"
#include "frontend/tests/front_end_double.h"
#include "game/flow/game_flow.h"
#include "game/flow/services/gui_service.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/message_box.h"
#include "resources/text/text_table.h"
#include "tools/testsupport/console_capture.h"
#include "frontend/controller/frontend_answers.h"

namespace {

// Scripts the state of the game, lobby, link and search, moves the clock and the box queue on one
// frame at a time, and checks which popup is queued, what its dialog prints and which actions were
// logged. The world's setters write into the fields its getters read, so an error the popup clears
// stays cleared on the next frame. Boxes are answered by console button lines or by calling their
// handlers directly. The clock, the box queue, the menu state and the popups are shared by the
// whole program, so the fixture sets them up and puts them back around each test.
class StatusPopupWorld : public RecordingWorld {
 public:
  int32_t gameState = 0, requestedState = 0, outcome = 0, automatch = 0, linkType = 0;
  // With 0 members against 2 required the world starts short of players; tests that need a full
  // lobby set members to 2.
  uint32_t members = 0, required = 2, currentPage = 0x45EB29D6u;
  bool loading = false, invitePending = false, settingsKnown = false, host = true, lobbyMenus = false;
  int32_t sessionType = 0;
  std::vector<int32_t> automatchAfterCancel;  // states the search goes through once cancelled
  bool Loader_Loading() override { return loading; }
  int32_t GameState_Current() override { return gameState; }
  int32_t GameState_Requested() override { return requestedState; }
  // Stores just the requested state. The current state stays until the test changes it, so a popup
  // has to notice the pending request by itself.
  void GameState_Request(int32_t s) override {
    requestedState = s;
    Say("game state %u", uint32_t(s));
  }
  int32_t Rules_OutcomeCode() override { return outcome; }
  void Rules_SetOutcomeCode(int32_t code) override {
    outcome = code;
    Say("outcome %u", uint32_t(code));
  }
  uint32_t Rules_RequiredPlayers() override { return required; }
  uint32_t Lobby_MemberCount() override { return members; }
  bool Rules_AllLoadoutsConfirmed() override { return true; }
  bool Loadout_Confirmed() override { return true; }
  uint32_t GUIMenu_CurrentPageId() override { return currentPage; }
  bool GUIMenu_IsPageClosing(uint32_t) override { return false; }
  // Also takes the page out of openPages, so later frames see it closed and have no reason to go
  // back again.
  void GUIMenu_GoBack(uint32_t page) override {
    Say("go back %x", page);
    openPages.erase(page);
  }
  int32_t NetLink_Type() override { return linkType; }
  // Writes the field behind the link error answer, so a test can see that an answered popup has
  // set it to 0.
  void NetLink_SetError(int32_t e) override {
    linkError = e;
    Say("link error %u", uint32_t(e));
  }
  bool Lobby_InvitePending() override { return invitePending; }
  void Lobby_SetErrorCode(int32_t e) override { lobbyError = e; }
  void Lobby_LeaveIfActive(int32_t reason) override { Say("leave lobby %u", uint32_t(reason)); }
  void Game_ClearDisconnectReason() override { disconnectReason = 0; }
  int32_t Automatch_State() override { return automatch; }
  void Automatch_Begin() override { log.push_back("automatch begin"); }
  // Each cancel uses up one scripted state: with {5} a search in state 4 moves to 5 and stays
  // there until the test sets another. With an empty list the state does not change.
  void Automatch_Cancel() override {
    log.push_back("automatch cancel");
    if (!automatchAfterCancel.empty()) {
      automatch = automatchAfterCancel.front();
      automatchAfterCancel.erase(automatchAfterCancel.begin());
    }
  }
  bool LobbyMenus_SettingsKnown() override { return settingsKnown; }
  bool Lobby_IsHost() override { return host; }
  bool LobbyMenus_Initialised() override { return lobbyMenus; }
  void LobbyMenus_Shutdown() override { log.push_back("lobby menus shutdown"); }
  void LobbyMenus_SetSessionKind() override { log.push_back("session kind"); }
  int32_t Session_GameType() override { return sessionType; }
  void GameSettings_SetFrontEndAdversarial(bool on) override {
    frontEndAdversarial = on;
    Say("adversarial fe %u", on ? 1u : 0u);
  }
  // Logs the call and then closes the real boxes. The :: is needed, since the plain name would
  // find this member and recurse without end.
  void MessageBox_CloseAll() override {
    log.push_back("close boxes");
    ::MessageBox_CloseAll();
  }
  int32_t Profile_LoadAndSaveResult() override { return 0; }
};

// Builds the popups on the installed world with a real dialog page for the boxes, and offers
// helpers for stepping frames and reading a dialog's text.
class StatusPopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FrontEnd_ResetRecord();
    FrontEnd_ResetTransitions();
    FrontendAnswers_Install(&world);
    MessageBox_RegisterConsole();
    FrontEndPopups_Construct();
    GameFlow_ResetVars();
    MainMenu_Reset();
    // Must be read before the next line overwrites it; TearDown puts it back for tests that
    // follow.
    savedStep = FrameClock_Get().fixedStep;
    // At 0.1 s a frame, a hold of two seconds is 20 frames. The frame counts in the tests stay a
    // frame or more clear of such limits on both sides.
    Time_SetFixedStep(0.1f);
    Time_Init();
    // Past the frame on which an earlier test's dynamic popup died (the
    // lobby popup waits out that frame).
    while (FrameClock_Get().frameCounter <= FrontEndPopup_LastDestroyedFrame() + 1 &&
           FrameClock_Get().frameCounter < 1000000)
      Time_EndFrame();
    // The page is handed to the menu registry and not deleted by the test; TearDown unloads all
    // pages.
    MenuPage* dialog = new MenuPage;
    dialog->id = kMessageBoxPageId;
    GUIMenu_RegisterPage(dialog);
    // PopulateDialog prints to the console, so it is wrapped in a command whose output the capture
    // can collect.
    Console_RegisterNewCommand(u"Test.PopulateDialog",
                               ConsoleCommand_InitNoArg(new ConsoleCommand, u"Test.PopulateDialog", &PopulateCommand));
    // In single player the partner popup does not show and a restart request is refused, so the
    // tests start from multiplayer.
    world.singlePlayer = false;
    world.controllers = {"mainmenu-leaderboards", "mainmenu-multiplayer", "multiplayer-pregame",
                         "pregame-multiplayer", "searching-pregame", "searching-quickmatch"};
  }
  // The queue refers to the popups by pointer, so it is emptied before they are destroyed. The
  // world is a member of the fixture and has to be uninstalled before it goes.
  void TearDown() override {
    MessageBox_DropAll();
    FrontEndPopups_Destroy();
    GUIMenu_UnloadAllPages();
    if (ConsoleCommand* c = Console_FindCommand(u"Test.PopulateDialog")) Console_UnregisterCommand(c);
    MessageBox_UnregisterConsole();
    MessageBox_Variables() = MessageBoxVariables{};
    TextTableRegistry_Clear();
    Time_SetFixedStep(savedStep);
    Time_Init();
    GameFlow_ResetVars();
    MainMenu_Reset();
    FrontendAnswers_Install(nullptr);
    FrontEnd_ResetRecord();
    FrontEnd_ResetTransitions();
  }
  // The clock moves first, so the box update already sees the 100 ms of this frame as passed.
  static void Frame() {
    Time_EndFrame();
    MessageBox_Update();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  static bool Queued(const MessageBox* box) { return MessageBox_IsQueued(box); }
  // What the box's dialog prints, through a console line.
  static std::string Dialog(MessageBox* box) {
    // The command is a plain function without a box parameter, so the box reaches it through this
    // static pointer.
    DialogBox() = box;
    return ConsoleCapture_Run(u"Test.PopulateDialog");
  }
  // Returns a reference so that Dialog can assign to it. It is null until the first Dialog call
  // and afterwards keeps the last box, so run the command through Dialog only.
  static MessageBox*& DialogBox() {
    static MessageBox* box = nullptr;
    return box;
  }
  static bool PopulateCommand(bool) { return DialogBox()->PopulateDialog(); }
  StatusPopupWorld world;
  float savedStep = 0;
};

}  // namespace

// ---- the co-operative partner

TEST_F(StatusPopupsTest, PartnerLeftShowsTwoSecondsThenAborts) {
  world.gameState = 11;
  world.outcome = 3;
  Frame();
  CoopPartnerPopup* p = CoopPartnerPopup_Get();
  ASSERT_TRUE(Queued(p));
  EXPECT_EQ(p->style, 64u);
  EXPECT_EQ(Dialog(p), "Not enough players to play the game\n");
  // 18 frames after showing are 1.8 s, too early for the request to abort. Three more make 2.1 s
  // and pass the two seconds.
  Frames(18);
  EXPECT_FALSE(world.Logged("game state 12"));
  Frames(3);
  // A count, not just a presence check: the request must not be repeated frame after frame.
  EXPECT_EQ(world.Count("game state 12"), 1u);
  EXPECT_FALSE(Queued(p));
  // Abort requested: it stays away.
  Frames(3);
  EXPECT_FALSE(Queued(p));
}

TEST_F(StatusPopupsTest, PartnerPopupCases) {
  struct Case {
    const char* what;
    bool single, adversarial, loading, lobbySystem;
    int32_t state, outcome;
    uint32_t members;
    bool shown;
    uint32_t style;
    const char* text;
  };
  // State 5 shows the syncing notice only during a load. State 11 shows the shortage when members
  // are below the 2 required: 1 does, 2 does not. Outcome 8, an adversarial game and single player
  // each suppress it, and those rows differ from a shown one mainly in that value.
  const Case cases[] = {
      {"syncing", false, false, true, false, 5, 0, 0, true, 64, "Syncing...\n"},
      {"syncing needs the load", false, false, false, false, 5, 0, 0, false, 0, ""},
      {"short of players", false, false, false, true, 11, 0, 1, true, 2, "Your partner has left the game\n"},
      {"enough players", false, false, false, true, 11, 0, 2, false, 0, ""},
      {"outcome 8 is no shortage", false, false, false, true, 11, 8, 1, false, 0, ""},
      {"adversarial is never short", false, true, false, true, 11, 0, 1, false, 0, ""},
      {"single player", true, false, true, true, 5, 3, 0, false, 0, ""},
  };
  for (const Case& c : cases) {
    // Drops the box of the previous row, or a row that expects no popup would find the old one
    // still queued.
    MessageBox_DropAll();
    world.singlePlayer = c.single;
    world.adversarial = c.adversarial;
    world.loading = c.loading;
    world.lobbySystem = c.lobbySystem;
    world.gameState = c.state;
    world.outcome = c.outcome;
    world.members = c.members;
    Frame();
    CoopPartnerPopup* p = CoopPartnerPopup_Get();
    EXPECT_EQ(Queued(p), c.shown) << c.what;
    // A popup that was not raised may still carry the style of an earlier row, so there is nothing
    // to compare.
    if (!c.shown) continue;
    EXPECT_EQ(p->style, c.style) << c.what;
    EXPECT_EQ(Dialog(p), c.text) << c.what;
  }
}

TEST_F(StatusPopupsTest, ShortOfPlayersConfirmedSetsOutcomeSeven) {
  world.gameState = 11;
  world.lobbySystem = true;
  world.members = 1;
  Frame();
  ASSERT_TRUE(Queued(CoopPartnerPopup_Get()));
  // After half a second the box is still waiting for its answer. Yes then sets the outcome to 7
  // and closes it.
  Frames(5);
  EXPECT_TRUE(Queued(CoopPartnerPopup_Get()));
  ConsoleCapture_Run(u"GUIMenu.Messagebox.AcceptXButtonYes");
  EXPECT_EQ(world.outcome, 7);
  EXPECT_FALSE(Queued(CoopPartnerPopup_Get()));
}

// ---- the lobby

TEST_F(StatusPopupsTest, LobbyErrorHoldsByItsCode) {
  struct Case {
    int32_t error;
    int framesHeld;  // 100 ms frames it stays at least
  };
  // The hold depends on the error: half a second for 5, two seconds for 8 and three for 27.
  const Case cases[] = {{5, 5}, {8, 20}, {27, 30}};
  for (const Case& c : cases) {
    MessageBox_DropAll();
    world.lobbyState = 2;
    world.lobbyError = c.error;
    world.sessionExists = true;
    Frame();
    LobbyStatusPopup* p = LobbyStatusPopup_Get();
    ASSERT_TRUE(Queued(p)) << c.error;
    // The popup keeps its own copy of the code, which is what the hold can go by once the world's
    // error is cleared below.
    EXPECT_EQ(p->rememberedError, c.error);
    // The error is answered; the popup still holds its time.
    world.lobbyError = 0;
    // For error 8 this is 18 frames, or 1.8 s, with the popup still up; the four frames after it
    // make 2.2 s, past the two-second hold.
    Frames(c.framesHeld - 2);
    EXPECT_TRUE(Queued(p)) << c.error;
    Frames(4);
    EXPECT_FALSE(Queued(p)) << c.error;
  }
}

// The user left the lobby (error 27): the activity notice has no button
// and answers itself 5 s after the error was remembered.
TEST_F(StatusPopupsTest, ButtonlessErrorNoticeAnswersAfterFiveSeconds) {
  world.lobbyState = 3;  // joining: the activity popup
  Frame();
  LobbyStatusPopup* p = LobbyStatusPopup_Get();
  ASSERT_TRUE(Queued(p));
  EXPECT_EQ(p->style, 64u);
  // The lobby stops joining and reports error 27 while the activity popup is up, so the same box
  // takes over the error and keeps its style 64.
  world.lobbyState = 0;
  world.lobbyError = 27;
  Frame();
  EXPECT_EQ(p->rememberedError, 27);
  EXPECT_EQ(p->style, 64u);
  // 4.5 s after the error was remembered nothing has been answered. Eight more frames make 5.3 s,
  // and the error is then cleared without any button line.
  Frames(45);
  EXPECT_TRUE(Queued(p));
  EXPECT_EQ(world.lobbyError, 27);
  Frames(8);
  EXPECT_EQ(world.lobbyError, 0);
  EXPECT_FALSE(Queued(p));
}

// A co-operative lobby reached from the co-operative root (the page the
// box came from) opens the session page once the settings are known.
TEST_F(StatusPopupsTest, ReachedCoopLobbyOpensItsSessionPage) {
  MenuPage* root = new MenuPage;
  root->id = kFrontEndCoopRootPage;
  GUIMenu_RegisterPage(root);
  GUIMenu_OpenPage(kFrontEndCoopRootPage, 0, true, false);
  GUIMenu_SetFocusedPage(kFrontEndCoopRootPage);
  // The world keeps its list of open pages apart from the GUI's, so the root is opened in both:
  // the GUI's focus supplies the box's return page and the world's list answers the popup.
  world.openPages.insert(kFrontEndCoopRootPage);
  world.lobbyState = 3;
  Frame();
  LobbyStatusPopup* p = LobbyStatusPopup_Get();
  ASSERT_TRUE(Queued(p));
  ASSERT_EQ(MessageBox_ReturnPage(), kFrontEndCoopRootPage);
  world.lobbyState = 2;
  world.sessionExists = true;
  world.members = 2;
  Frame();
  EXPECT_FALSE(world.Logged("open e214af19")) << "the settings are not known yet";
  // The lobby, its session and both members were already there on the frame before, so the
  // settings are the one thing the session page was waiting for.
  world.settingsKnown = true;
  // A guest takes over the lobby's kind: the adversarial mark set below is turned off when the
  // co-operative lobby opens. The host case is in the adversarial test that follows.
  world.host = false;
  world.frontEndAdversarial = true;
  Frame();
  EXPECT_TRUE(world.Logged("open e214af19"));
  EXPECT_TRUE(world.Logged("close c0d6df5a"));
  EXPECT_TRUE(world.Logged("adversarial fe 0"));
  EXPECT_TRUE(world.Logged("session kind"));
  EXPECT_TRUE(world.Logged("activate multiplayer-pregame"));
}

// An adversarial lobby reached from the adversarial root opens its session
// page; the camera goes to the leaderboards unless it is there already.
TEST_F(StatusPopupsTest, ReachedAdversarialLobbyMovesToTheLeaderboardsOnce) {
  world.controllers.push_back("leaderboards");
  MenuPage* root = new MenuPage;
  root->id = kFrontEndAdversarialRootPage;
  GUIMenu_RegisterPage(root);
  // The first pass starts away from the leaderboards and must log the camera move; the second is
  // there already and must not. The queue, the transitions and the log are reset each time, so
  // lines of the first pass cannot satisfy the second.
  for (bool atLeaderboards : {false, true}) {
    MessageBox_DropAll();
    FrontEnd_ResetTransitions();
    world.log.clear();
    if (atLeaderboards) FrontEnd_Transition("LEADERBOARDS", false, false);
    GUIMenu_OpenPage(kFrontEndAdversarialRootPage, 0, true, false);
    GUIMenu_SetFocusedPage(kFrontEndAdversarialRootPage);
    world.openPages = {kFrontEndAdversarialRootPage};
    world.lobbyState = 3;
    world.sessionType = 4;
    // The first pass leaves this true, so it is set back to start the second one as a lobby still
    // being joined.
    world.sessionExists = false;
    world.settingsKnown = true;
    Frame();
    ASSERT_TRUE(Queued(LobbyStatusPopup_Get()));
    world.lobbyState = 2;
    world.sessionExists = true;
    world.members = 2;
    Frame();
    EXPECT_TRUE(world.Logged("open 57fb04e1")) << atLeaderboards;
    EXPECT_TRUE(world.Logged("close 81d2b677")) << atLeaderboards;
    EXPECT_EQ(world.Logged("activate mainmenu-leaderboards"), !atLeaderboards);
    EXPECT_FALSE(world.Logged("adversarial fe 1")) << "the host keeps its kind";
  }
}

// The lobby went away under the co-operative session page: after the
// user-left hold the page goes back to the co-operative root.
TEST_F(StatusPopupsTest, LobbyGoneUnderItsSessionPageGoesBackToTheRoot) {
  world.openPages = {kFrontEndCoopSessionPage};
  Frame();
  LobbyStatusPopup* p = LobbyStatusPopup_Get();
  ASSERT_TRUE(Queued(p));
  // The test sets neither value in the world. The popup supplies state 19 and error 27 by itself
  // when the session page is open without a lobby.
  EXPECT_EQ(p->rememberedState, 19);
  EXPECT_EQ(p->rememberedError, 27);
  EXPECT_EQ(p->style, 64u);
  // Error 27 is held for three seconds: at 2.8 s the page is still there, and at 3.2 s it has gone
  // back.
  Frames(28);
  EXPECT_FALSE(world.Logged("go back e214af19"));
  Frames(4);
  EXPECT_EQ(world.Count("back e214af19 c0d6df5a"), 1u);
  EXPECT_EQ(world.Count("go back e214af19"), 1u);
  EXPECT_TRUE(world.Logged("activate pregame-multiplayer"));
  EXPECT_FALSE(Queued(p));
}

// The handler is called directly. It returns 0 where No has nothing to leave, in states 0 and 19,
// and the lobby is not left. In state 4 it returns 2 after leaving with reason 27, shutting down
// the initialised lobby menus and clearing the disconnect reason.
TEST_F(StatusPopupsTest, NoStaysInStatesZeroAndNineteen) {
  LobbyStatusPopup* p = LobbyStatusPopup_Get();
  world.lobbySystem = true;
  for (int32_t state : {0, 19}) {
    world.lobbyState = state;
    EXPECT_EQ(p->OnDecline(), 0) << state;
  }
  EXPECT_FALSE(world.Logged("leave lobby 27"));
  world.lobbyState = 4;
  world.lobbyMenus = true;
  world.disconnectReason = 3;
  EXPECT_EQ(p->OnDecline(), 2);
  EXPECT_TRUE(world.Logged("leave lobby 27"));
  EXPECT_TRUE(world.Logged("lobby menus shutdown"));
  EXPECT_EQ(world.disconnectReason, 0);
}

TEST_F(StatusPopupsTest, LobbyStateTexts) {
  LobbyStatusPopup* p = LobbyStatusPopup_Get();
  TextTable* t = TextTable_Create(kPopupMenuTable, 4, 256);
  // This is the table's sole entry. State 8 finds it, while state 19 and error 12 have no text
  // there and fall back to the built-in English line.
  ASSERT_TRUE(TextTable_AddEntry(t, 0x5516F711u, u"Migrating"));
  struct Case {
    int32_t state, error;
    const char* text;
  };
  const Case cases[] = {{8, 0, "Migrating\n"}, {19, 0, "An unknown error has occured\n"},
                        {0, 12, "An unknown error has occured\n"}};
  for (const Case& c : cases) {
    // The remembered values are written directly and no frame runs before the dialog is read, so
    // no update can replace them.
    p->rememberedState = c.state;
    p->rememberedError = c.error;
    EXPECT_EQ(Dialog(p), c.text) << c.state;
  }
}

// ---- the network link

TEST_F(StatusPopupsTest, LinkTexts) {
  TextTable* net = TextTable_Create(kPopupNetworkTable, 8, 512);
  ASSERT_TRUE(TextTable_AddEntry(net, NameHash_Compute("Netlink_0x001"), u"Connecting"));
  ASSERT_TRUE(TextTable_AddEntry(net, NameHash_Compute("Netlink_0x200_DAZ"), u"Dropped"));
  ASSERT_TRUE(TextTable_AddEntry(net, NameHash_Compute("Netlink_0x405"), u"Lost"));
  // A decoy: code 512 is 0x200, but its text has to come from the key ending in _DAZ, so finding
  // this one fails the test.
  ASSERT_TRUE(TextTable_AddEntry(net, NameHash_Compute("Netlink_0x200"), u"wrong"));
  TextTable* menu = TextTable_Create(kPopupMenuTable, 2, 128);
  ASSERT_TRUE(TextTable_AddEntry(menu, kNetLinkMenuText, u"Signed out"));
  struct Case {
    int32_t code;
    const char16_t* text;
  };
  // 5 shares the text of 1. 516 is 0x204 yet reads the 0x405 entry, 517 takes its text from the
  // menu table, and 2 has none and gives null.
  const Case cases[] = {{1, u"Connecting"}, {5, u"Connecting"}, {512, u"Dropped"},
                        {516, u"Lost"},      {517, u"Signed out"}, {2, nullptr}};
  for (const Case& c : cases) {
    const char16_t* got = NetLinkError_FindText(c.code);
    // A null result is handled apart, because building a string from a null pointer is undefined.
    if (!c.text) {
      EXPECT_EQ(got, nullptr) << c.code;
      continue;
    }
    ASSERT_NE(got, nullptr) << c.code;
    EXPECT_EQ(std::u16string(got), std::u16string(c.text)) << c.code;
  }
}

TEST_F(StatusPopupsTest, LinkFailureInTheOnlineMenusGoesBackOnce) {
  FrontEnd_Record().previousState = kFrontEndOnline;
  FrontEnd_Record().state = kFrontEndOnline;
  world.openPages.insert(kFrontEndCoopRootPage);
  world.linkStatus = 4;
  world.linkError = 0x200;
  world.linkType = 0;
  Frame();
  NetLinkStatusPopup* p = NetLinkStatusPopup_Get();
  ASSERT_TRUE(Queued(p));
  EXPECT_EQ(FrontEnd_Record().state, kFrontEndMainMenu);
  EXPECT_EQ(FrontEnd_Record().returnToStart, 1);
  EXPECT_EQ(world.Count("close all"), 1u);
  EXPECT_EQ(p->style, 2u);
  EXPECT_EQ(p->shownCode, 0x200);
  // Puts the state back by hand. If the popup asked for the main menu on each frame, the five
  // frames below would change it again.
  FrontEnd_Record().state = kFrontEndOnline;
  Frames(5);
  EXPECT_EQ(FrontEnd_Record().state, kFrontEndOnline);
  EXPECT_EQ(world.Count("close all"), 1u);
  // With the status back at 0 and the error cleared by the answer, nothing wants the popup any
  // longer and it closes.
  world.linkStatus = 0;
  ConsoleCapture_Run(u"GUIMenu.Messagebox.AcceptXButtonYes");
  EXPECT_EQ(world.linkError, 0);
  EXPECT_FALSE(Queued(p));
}

TEST_F(StatusPopupsTest, LinkPopupRulesByStatusTypeAndError) {
  struct Case {
    int32_t status, type, error;
    bool waiting, asked, shown;
  };
  // "asked": the player chose the link from the menus; its failure shows
  // whatever the link's type (a connect refused without a store).
  const Case cases[] = {
      {1, 0, 0, false, false, true},     {1, 4, 0, false, false, false},   {1, 4, 0, true, false, true},
      {2, 0, 0, false, false, false},    {0, 0, 1025, false, false, true}, {0, 4, 1024, false, false, false},
      {0, 4, 1026, true, false, true},   {0, 0, 1028, false, false, false}, {4, 4, 0x200, false, false, false},
      {0, 0, 1024, false, true, true},   {0, 4, 1024, false, true, true},   {0, 0, 0, false, true, false},
      {0, 0, 1028, false, true, false},
  };
  // Link type 4 hides a connecting link unless the leaderboards wait for it, as the second and
  // third rows show. An asked link shows error 1024 for both types, but 1028 stays hidden even
  // then, and so does an asked link without an error.
  for (const Case& c : cases) {
    MessageBox_DropAll();
    world.linkStatus = c.status;
    world.linkType = c.type;
    world.linkError = c.error;
    MainMenu_State().leaderboardsRequested = c.waiting;
    MainMenu_State().linkAsked = c.asked;
    // Asks the rule directly without running a frame, so no box is queued and no page is touched
    // between rows.
    EXPECT_EQ(NetLinkStatusPopup_Get()->IsWanted(), c.shown)
        << c.status << " " << c.type << " " << c.error << " " << c.asked;
  }
}

TEST_F(StatusPopupsTest, AFailedConnectOfTheMenusIsReportedAndAnsweredWhereItStarted) {
  FrontEnd_Record().previousState = kFrontEndMainMenu;
  FrontEnd_Record().state = kFrontEndMainMenu;
  world.openPages.insert(kFrontEndMainPage);
  // This mark makes the failure show although the player is in the main menu and not in the online
  // menus.
  MainMenu_State().linkAsked = true;
  world.linkStatus = 0;
  world.linkType = 0;
  world.linkError = 1024;
  Frame();
  NetLinkStatusPopup* p = NetLinkStatusPopup_Get();
  ASSERT_TRUE(Queued(p));
  Frame();
  EXPECT_EQ(p->style, 2u) << "a notice with its OK";
  EXPECT_EQ(p->shownCode, 1024);
  // The menus stay where the player was: no page closed, no state asked.
  EXPECT_EQ(world.Count("close all"), 0u);
  EXPECT_EQ(FrontEnd_Record().state, kFrontEndMainMenu);
  // The answer clears the error and also the asked mark, so the three frames after it do not raise
  // the same failure again.
  ConsoleCapture_Run(u"GUIMenu.Messagebox.AcceptXButtonConfirm");
  EXPECT_FALSE(Queued(p));
  EXPECT_EQ(world.linkError, 0);
  EXPECT_FALSE(MainMenu_State().linkAsked);
  Frames(3);
  EXPECT_FALSE(Queued(p)) << "answered once";
}

TEST_F(StatusPopupsTest, ConnectedLinkOpensTheTargetRoot) {
  struct Case {
    bool adversarialTarget;
    int32_t level;
    const char* opened;
    const char* transition;
  };
  // The target decides which root page opens and which camera move goes with it. A link that
  // connects at level 0 closes the popup without opening either.
  const Case cases[] = {{false, 1, "open c0d6df5a", "activate mainmenu-multiplayer"},
                        {true, 1, "open 81d2b677", "activate mainmenu-leaderboards"},
                        {false, 0, nullptr, nullptr}};
  for (const Case& c : cases) {
    MessageBox_DropAll();
    FrontEnd_ResetTransitions();
    world.log.clear();
    world.openPages.clear();
    world.linkStatus = 1;
    world.linkType = 0;
    Frame();
    NetLinkStatusPopup* p = NetLinkStatusPopup_Get();
    ASSERT_TRUE(Queued(p));
    EXPECT_EQ(p->style, 64u);
    MainMenu_State().adversarialTarget = c.adversarialTarget;
    world.linkStatus = 2;
    world.linkLevel = c.level;
    // The popup has been up for 0.9 s although the link is already connected; three more frames
    // make 1.2 s, and it closes and opens the target.
    Frames(9);
    EXPECT_TRUE(Queued(p)) << "a second has not passed";
    Frames(3);
    EXPECT_FALSE(Queued(p));
    if (c.opened) {
      EXPECT_TRUE(world.Logged(c.opened)) << c.opened;
      EXPECT_TRUE(world.Logged(c.transition)) << c.transition;
      // The target is used up by the opening, so a later connect does not go to the adversarial
      // root by accident.
      EXPECT_FALSE(MainMenu_State().adversarialTarget);
    } else {
      EXPECT_EQ(world.Count("open"), 0u);
    }
  }
}

// ---- the game error and quick match

TEST_F(StatusPopupsTest, GameErrorShowsWhileOnlyTheReasonIsSet) {
  world.disconnectReason = 4;
  Frame();
  GameErrorPopup* p = GameErrorPopup_Get();
  ASSERT_TRUE(Queued(p));
  EXPECT_EQ(Dialog(p), "A Game Error Occurred\n");
  Frames(3);
  EXPECT_TRUE(Queued(p));
  // A lobby error takes precedence: the box closes without an answer on the next frame and clears
  // the disconnect reason, so it does not come back once the lobby error is gone.
  world.lobbyError = 9;
  Frame();
  EXPECT_FALSE(Queued(p));
  EXPECT_EQ(world.disconnectReason, 0);
}

TEST_F(StatusPopupsTest, QuickMatchCancelHeldUntilTheSearchIsIdle) {
  ASSERT_TRUE(QuickMatchSearchPopup_Open());
  EXPECT_TRUE(world.Logged("automatch begin"));
  QuickMatchSearchPopup* p = QuickMatchSearchPopup_Get();
  world.automatch = 4;
  world.automatchAfterCancel = {5};
  Frame();
  // No requests the cancel, and the world moves the search from state 4 to 5. The box stays up in
  // that state and closes when the search reports 0, which also resets the request for the next
  // search.
  ConsoleCapture_Run(u"GUIMenu.Messagebox.AcceptXButtonNo");
  EXPECT_TRUE(p->cancelRequested);
  EXPECT_TRUE(Queued(p));
  Frames(3);
  EXPECT_TRUE(Queued(p));
  world.automatch = 0;
  Frame();
  EXPECT_FALSE(Queued(p));
  EXPECT_TRUE(world.Logged("open bc024757"));
  EXPECT_TRUE(world.Logged("activate searching-quickmatch"));
  EXPECT_FALSE(p->cancelRequested);
}

TEST_F(StatusPopupsTest, QuickMatchFoundLobbyOpensTheSessionPage) {
  ASSERT_TRUE(QuickMatchSearchPopup_Open());
  QuickMatchSearchPopup* p = QuickMatchSearchPopup_Get();
  world.automatch = 6;
  Frame();
  // No text table is created in this test, so both lines of the dialog print as [NULL].
  EXPECT_EQ(Dialog(p), "[NULL]\n[NULL]\n");
  EXPECT_EQ(p->style, 8u);
  ConsoleCapture_Run(u"GUIMenu.Messagebox.AcceptXButtonYes");
  // Yes does not close the box. It waits until the search reaches state 10 with a session, and
  // only then does the session page open.
  EXPECT_TRUE(Queued(p));
  world.automatch = 10;
  world.sessionExists = true;
  Frame();
  EXPECT_FALSE(Queued(p));
  EXPECT_TRUE(world.Logged("open e214af19"));
  EXPECT_TRUE(world.Logged("back e214af19 c0d6df5a"));
  EXPECT_TRUE(world.Logged("activate searching-pregame"));
}

// ---- the restart handshake

TEST_F(StatusPopupsTest, RestartQuestionWaitsASecondAndClosesAtLevelEnd) {
  ASSERT_TRUE(RestartRequestPopup_PartnerAsks(1));
  RestartRequestPopup* p = RestartRequestPopup_Get();
  ASSERT_TRUE(Queued(p));
  EXPECT_EQ(p->style, 8u);
  EXPECT_EQ(Dialog(p), "Continue?\n");
  // Half a second after opening both handlers return 0, so a button pressed too early does not
  // answer the question.
  Frames(5);
  EXPECT_EQ(p->OnAccept(), 0);
  EXPECT_EQ(p->OnDecline(), 0);
  // Together with the five frames before, this passes the one-second wait, so state 9 is what
  // closes the box here.
  Frames(6);
  world.gameState = 9;
  Frame();
  EXPECT_FALSE(Queued(p));
  // The requester waits with No only.
  world.gameState = 8;
  // The same popup object serves both sides. Opened as the requester it changes its style from 8
  // to 16 and its text from the question to the waiting line.
  ASSERT_TRUE(RestartRequestPopup_Open(kRestartWaitForPartner, 0));
  EXPECT_EQ(p->style, 16u);
  EXPECT_EQ(Dialog(p), "Waiting for player...\n");
}

TEST_F(StatusPopupsTest, RestartRequestOnlyFromACoopPartnerWithAKnownReason) {
  struct Case {
    bool single, adversarial;
    int32_t reason;
    bool asked;
  };
  // Reasons 0 to 2 are known, so 2 is accepted while 3 and -1 are refused. The last two rows use
  // the valid reason 0, so it is the kind of game that refuses them.
  const Case cases[] = {{false, false, 0, true}, {false, false, 2, true}, {false, false, 3, false},
                        {false, false, -1, false}, {false, true, 0, false}, {true, false, 0, false}};
  for (const Case& c : cases) {
    MessageBox_DropAll();
    world.singlePlayer = c.single;
    world.adversarial = c.adversarial;
    EXPECT_EQ(RestartRequestPopup_PartnerAsks(c.reason), c.asked) << c.reason;
    EXPECT_EQ(Queued(RestartRequestPopup_Get()), c.asked) << c.reason;
  }
}

// The partner's request arrives through the GUI service's notice box (mode
// 0, its code the reason); the requester's wait through the front-end
// service (mode 1).
TEST_F(StatusPopupsTest, RestartPopupThroughTheGameFlowsServices) {
  RestartRequestPopup* p = RestartRequestPopup_Get();
  // The first argument becomes the reason, 2 here.
  EXPECT_TRUE(FrontEnd_GuiService()->NoticeBox_Push(2, 1.0f, 0.0f));
  ASSERT_TRUE(Queued(p));
  EXPECT_EQ(p->mode, kRestartPartnerAsks);
  EXPECT_EQ(p->reason, 2);
  EXPECT_TRUE(FrontEnd_ControllerService()->RestartWait_Show(1));
  EXPECT_EQ(p->mode, kRestartWaitForPartner);
  EXPECT_EQ(p->reason, 1);
  // The second service call changed the mode and reason of the box already queued and did not add
  // another.
  EXPECT_EQ(MessageBox_QueueCount(), 1u);
  // The partner's request has to be refused through the service too, and the false result is
  // passed back to the caller.
  world.adversarial = true;
  EXPECT_FALSE(FrontEnd_GuiService()->NoticeBox_Push(0, 1.0f, 0.0f));
}
