// The platform glue: the language choice and its codes, the pause after a
// minimise, the store pump and its bounded sign-in retries, the cursor and
// vote decisions, the usable-device check, the player name, and the
// start-up step with "Render.VAR.DX11Mode" and the display settings.
#include "app/platform_glue/platform_glue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/console_registry.h"
#include "app/platform_glue/shell_services.h"
#include "app/settings/display_settings.h"
#include "app/tests/input_test_support.h"
#include "platform/store.h"
#include "platform/sys.h"
#include "tools/testsupport/test_roots.h"

// Drives the platform glue through a double whose public fields are the game state the glue asks
// about and whose log keeps queued paths, movie releases and votes in call order. A test sets the
// fields, Platform_Update or a direct call acts on them, and the log or a query shows the result.
// Glue, store and command line state live outside the fixture, so they are reset before and after
// each test. Pauses land in the base fixture's log instead, so the two logs are checked apart.
class GlueTestServices : public PlatformServices {
 public:
  int32_t TopMode() override { return mode; }
  bool GameTimeRuns() override { return timeRuns; }
  bool LevelPlaying() override { return level; }
  int32_t InGamePageIndex() override { return page; }
  uint32_t InGamePageId() override { return pageId; }
  void InGamePage_ReleaseMovie() override { log.push_back("ReleaseMovie"); }
  bool PhotoModeFreeCamera() override { return freeCamera; }
  bool FrontEndHidesCursor() override { return frontEndHides; }
  void StartupLoadList_Append(const char* path) override { log.push_back(path); }
  bool SignInPending() override { return signInPending; }
  void Galaxy_RetrySignIn() override { ++retries; }
  bool VoteOpen() override { return voteOpen; }
  uint32_t VoteYesKey() override { return yesKey; }
  uint32_t VoteNoKey() override { return noKey; }
  void Vote_CastYes() override { log.push_back("Yes"); }
  void Vote_CastNo() override { log.push_back("No"); }

  int32_t mode = 0;
  bool timeRuns = true, level = false, freeCamera = false, frontEndHides = false;
  // -1 means that no page is open; other values are page indices.
  int32_t page = -1;
  uint32_t pageId = 0;
  bool signInPending = false;
  int retries = 0;
  bool voteOpen = false;
  // Both keys start unbound, so a test has to bind a key before a press of it can cast a vote.
  uint32_t yesKey = kPlatformVoteKeyUnbound, noKey = kPlatformVoteKeyUnbound;
  std::vector<std::string> log;
};

class PlatformGlueTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    CmdLine_Free();
    PlatStore_ResetAll();
    Platform_ResetState();
    PlatformServices_Install(&glue);
    WindowMinimiseHook_Install(&Platform_OnMinimize);
  }
  void TearDown() override {
    // The hook and the double are taken out while the fixture still exists: the double is a member
    // of it, and an installed pointer must not outlive it.
    WindowMinimiseHook_Install(nullptr);
    PlatformServices_Install(nullptr);
    Platform_ResetState();
    PlatStore_ResetAll();
    PlatSys_SetLoginNameOverride(nullptr);
    CmdLine_Free();
    InputFixture::TearDown();
  }
  // Counts exact "Pause" entries in the base fixture's log. They do not go to glue.log, which lets
  // a test compare glue.log as a whole.
  int Pauses() const { return int(std::count(services.log.begin(), services.log.end(), "Pause")); }
  // Closes the frame so that the next Platform_Update sees a new frame number. Without this the
  // store pump would treat the call as a repeat and skip it.
  static void NextFrame() {
    PlatTime_FakeAdvance(166667);
    Time_EndFrame();
  }
  TestRoots roots;
  GlueTestServices glue;
};

// A name known on the command line wins, then the store's name, then language 0; case does not
// matter. "-language=klingon" with the store at "French" falls through to 1, and a switch without
// a value falls through as well. The name "unused" is accepted from the command line as 18, but
// from the store it gives 0.
TEST_F(PlatformGlueTest, LanguageFromTheCommandLineThenTheStore) {
  struct Case {
    const char* commandLine;
    const char* store;  // null: no application interface
    uint32_t language;
  } cases[] = {
      {"-language=German", nullptr, 2}, {"-language=unused", "french", 18}, {"-language=KOREAN", nullptr, 17},
      {"-language=klingon", "French", 1}, {"-language=klingon", "klingon", 0}, {"", "chinese (traditional)", 16},
      {"-language", "italian", 3},      {"", nullptr, 0},                   {"", "unused", 0},
  };
  for (const Case& c : cases) {
    // Drops the previous row's switch, which would otherwise take precedence over this row's store
    // language.
    CmdLine_Free();
    ASSERT_TRUE(CmdLine_Parse(c.commandLine));
    PlatStore_SetUp(true);
    PlatStore_SetGameLanguage(c.store);
    EXPECT_EQ(Platform_SelectLanguage(), c.language) << c.commandLine << " / " << (c.store ? c.store : "-");
  }
  EXPECT_STREQ(Language_Name(31), "language0");
  EXPECT_STREQ(Language_Code(2), "ge");
  // Language 18 can be chosen, yet it shares the placeholder code "xx" with an index such as 99.
  EXPECT_STREQ(Language_Code(18), "xx");
  EXPECT_STREQ(Language_Code(99), "xx");
  // The language code becomes part of the file name: 2 gives "ge", so the queued path ends in
  // "_ge.ovx".
  Platform_SetCurrentLanguage(2);
  Platform_QueueMenuText();
  EXPECT_EQ(glue.log.back(), "Text\\Menu\\Platform\\Platform_Menu_ge.ovx");
}

// The minimise only records a request; the pause itself is made by the next Platform_Update, which
// also clears the request. The second update proves that one minimise gives one pause.
TEST_F(PlatformGlueTest, MinimiseInALevelPausesAtTheNextFrame) {
  glue.mode = kTopModeInGame;
  glue.level = true;
  PlatWindow_InjectMinimise(true);
  Frame();
  EXPECT_TRUE(Platform_PauseRequested());
  EXPECT_EQ(Pauses(), 0);
  Platform_Update();
  EXPECT_EQ(Pauses(), 1);
  EXPECT_FALSE(Platform_PauseRequested());
  Platform_Update();
  EXPECT_EQ(Pauses(), 1);
}

TEST_F(PlatformGlueTest, MinimiseOutsideALevelOrOverAnotherPageDoesNothing) {
  glue.mode = kTopModeFrontEnd;
  Platform_OnMinimize();
  Platform_Update();
  EXPECT_FALSE(Platform_PauseRequested());
  glue.mode = kTopModeInGame;
  glue.level = true;
  glue.page = 5;  // a page that does not allow the pause
  Platform_OnMinimize();
  EXPECT_FALSE(Platform_PauseRequested());
  glue.page = kInGamePagePausable;  // its movie goes; the pause waits for the page to close
  Platform_OnMinimize();
  // The movie is released inside the minimise call itself, before any update, and the refused page
  // 5 has released nothing.
  EXPECT_EQ(glue.log, (std::vector<std::string>{"ReleaseMovie"}));
  Platform_Update();
  EXPECT_EQ(Pauses(), 0);
  glue.page = -1;
  Platform_Update();
  EXPECT_EQ(Pauses(), 1);
  // A request made in a level is dropped once the game leaves mode 1.
  Platform_OnMinimize();
  glue.mode = kTopModeFrontEnd;
  Platform_Update();
  // Back in the level with no page open, a request that had survived would raise the count to 2.
  glue.mode = kTopModeInGame;
  Platform_Update();
  EXPECT_EQ(Pauses(), 1);
}

TEST_F(PlatformGlueTest, StorePumpRunsOncePerFrameAndSignInRetriesStopAt600) {
  Platform_Update();
  EXPECT_EQ(PlatStore_ProcessDataCount(), 0u);  // down: skipped
  PlatStore_SetUp(true);
  PlatStore_SetError(12);
  glue.signInPending = true;
  // The earlier update ran in this same frame while the store was down. The count still reaches 1,
  // so a skipped pump does not use up the frame.
  Platform_Update();
  Platform_Update();  // the same frame number
  EXPECT_EQ(PlatStore_ProcessDataCount(), 1u);
  EXPECT_EQ(PlatStore_GetError(), 0u);  // fetched and dropped
  // 700 frames go past the retry limit while sign-in stays pending. The pump must carry on after
  // the retries end: 1 call before the loop and 700 in it make 701.
  for (int i = 0; i < 700; ++i) {
    NextFrame();
    Platform_Update();
  }
  EXPECT_EQ(glue.retries, int(kPlatformSignInAttempts));
  EXPECT_EQ(Platform_SignInAttempts(), kPlatformSignInAttempts);
  EXPECT_EQ(PlatStore_ProcessDataCount(), 701u);
}

// In a level the cursor needs an open page, a page id other than kInGamePageNoCursor and no free
// camera; page index 160 is refused like -1. The front end wants it unless it hides it, and mode 0
// does not want it even with a page open.
TEST_F(PlatformGlueTest, CursorWantedTable) {
  struct Case {
    int32_t mode;
    int32_t page;
    uint32_t pageId;
    bool freeCamera, frontEndHides, wanted;
  } cases[] = {
      {kTopModeInGame, 3, 0x1234, false, false, true},    {kTopModeInGame, -1, 0x1234, false, false, false},
      {kTopModeInGame, 160, 0x1234, false, false, false}, {kTopModeInGame, 3, kInGamePageNoCursor, false, false, false},
      {kTopModeInGame, 3, 0x1234, true, false, false},    {kTopModeFrontEnd, -1, 0, false, false, true},
      {kTopModeFrontEnd, -1, 0, false, true, false},      {0, 3, 0x1234, false, false, false},
  };
  for (const Case& c : cases) {
    glue.mode = c.mode;
    glue.page = c.page;
    glue.pageId = c.pageId;
    glue.freeCamera = c.freeCamera;
    glue.frontEndHides = c.frontEndHides;
    Platform_Update();
    EXPECT_EQ(Platform_CursorWanted(), c.wanted) << c.mode << " " << c.page;
  }
  // Never while a pad is the active device.
  glue.mode = kTopModeFrontEnd;
  // A front end that does not hide the cursor wants it, so the false result below can only come
  // from the pad.
  glue.frontEndHides = false;
  PlatPadState s{};
  s.buttons = kPlatPadA;
  Pad(0, s);
  Frame();
  ASSERT_TRUE(Input_PadActive());
  Platform_Update();
  EXPECT_FALSE(Platform_CursorWanted());
}

TEST_F(PlatformGlueTest, VotesFollowTheBoundKeysJustPressed) {
  glue.mode = kTopModeInGame;
  glue.voteOpen = true;
  glue.yesKey = 'Y';
  glue.noKey = 'N';
  // Both keys go down in one frame, yet a single vote may result: Yes is tried first and No is
  // then passed over.
  Key('Y', true);
  Key('N', true);
  Frame();
  Platform_Update();
  Frame();  // still held: no second vote
  Platform_Update();
  EXPECT_EQ(glue.log, (std::vector<std::string>{"Yes"}));
  Key('Y', false);
  Key('N', false);
  Frame();
  Key('N', true);
  Frame();
  // There is no Frame() between the two updates, so N still counts as just pressed in the second.
  // The first shows that a closed vote ignores the press, the second that an unbound Yes key does
  // not stop No.
  glue.voteOpen = false;
  Platform_Update();
  glue.voteOpen = true;
  glue.yesKey = kPlatformVoteKeyUnbound;
  Platform_Update();
  EXPECT_EQ(glue.log, (std::vector<std::string>{"Yes", "No"}));
}

TEST_F(PlatformGlueTest, AnyDeviceActiveNeedsAConnectedPadWhileAPadIsActive) {
  EXPECT_TRUE(Input_AnyDeviceActive());
  PlatPadState s{};
  s.buttons = kPlatPadA;
  Pad(1, s);
  Frame();
  ASSERT_TRUE(Input_PadActive());
  EXPECT_TRUE(Input_AnyDeviceActive());
  // Unplugging does not hand control back to keyboard and mouse: the pad stays the active device,
  // so no usable device is left.
  PlatPad_SetConnected(1, false);
  Frame();
  EXPECT_FALSE(Input_AnyDeviceActive());
}

// The name is chosen anew at each Platform_GetUserName. An empty login name falls back to the
// persona, and a later readable one replaces it again.
TEST_F(PlatformGlueTest, LoginNameWinsOverThePersonaWheneverItReads) {
  PlatStore_SetUp(true);
  PlatStore_SetSignedIn(true, "Persona");
  PlatSys_SetLoginNameOverride("");  // unreadable
  Platform_GetUserName();
  EXPECT_EQ(std::u16string(Platform_PlayerName()), u"Persona");
  PlatSys_SetLoginNameOverride("alice");
  Platform_GetUserName();
  EXPECT_EQ(std::u16string(Platform_PlayerName()), u"alice");
  // A name of 40 characters is cut to kPlayerNameChars instead of being rejected in favour of the
  // persona.
  PlatSys_SetLoginNameOverride(std::string(40, 'x').c_str());
  Platform_GetUserName();
  EXPECT_EQ(std::u16string(Platform_PlayerName()), std::u16string(kPlayerNameChars, u'x'));
  // Null removes the override, unlike "", which imitates a failed read. The real login name
  // depends on the machine, so it is checked only when the call succeeds, and only for not being
  // empty.
  PlatSys_SetLoginNameOverride(nullptr);
  char real[64];
  if (PlatSys_LoginName(real, sizeof real)) {
    EXPECT_GT(std::strlen(real), 0u);
  }
}

TEST_F(PlatformGlueTest, InitSettingsRegistersTheModeVariableAndAppliesTheFile) {
  const std::string text = "[Display Settings]\r\nDisplayMode = 2\r\nResolution_Width = 1024\r\nResolution_Height = 768\r\n";
  ASSERT_TRUE(TestRoots::WriteFile(roots.UserRoot() + "/LocalAppData/" + kDisplaySettingsFile, text.data(), text.size()));
  WindowServices_Install(&Shell_WindowServices());  // the resolution is the display settings'
  // Clears settings left from earlier, so that the mode and size checked below must come from the
  // file just written.
  DisplaySettings_ResetState();
  Platform_InitSettings();
  ConsoleVariable* v = Console_FindVariable(u"Render.VAR.DX11Mode");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, kConsoleVarBool);
  EXPECT_EQ(v->ownerId, 0);
  // The storage pointer is untyped; the variable's bool type, checked above, is what makes this
  // cast right.
  EXPECT_TRUE(*static_cast<bool*>(v->desc.storage));
  EXPECT_EQ(WindowServices_Get().DisplayMode(), 2);
  int32_t w = 0, h = 0;
  // Asks the window itself, which shows that the resolution was applied and not merely loaded.
  PlatWindow_GetSize(Window_Handle(), &w, &h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 768);
  ConsoleRegistry_Shutdown();
  // Puts the base fixture's double back, so that its teardown finds the services it set up.
  WindowServices_Install(&services);
}
