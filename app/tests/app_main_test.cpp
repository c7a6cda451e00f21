/*
 * Runs App_Main in the test process and checks the order of its start-up, loop and release, its
 * exit code and the state it leaves. The engine steps, the entity manager hook and the game append
 * names to g_log, which a test compares with the expected order. SetUp installs these hooks before
 * Run sets the instance name and calls App_Main; TearDown takes them out and puts the process-wide
 * settings back. An instance lock outlives its run, so runs that are meant to start need different
 * instance names.
 */
#include "app/app_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/engine.h"
#include "app/game_hooks.h"
#include "app/window.h"
#include "platform/sys.h"
#include "platform/window.h"
#include "tools/testsupport/test_roots.h"

namespace {

// Global because the step callbacks are lambdas without captures; SetUp empties it before a test.
std::vector<std::string> g_log;

// A game that records its calls. `errorAtFrame` plays the renderer's fatal
// device error: exit code -3, then the quit hook.
class RecordingGame final : public GameHooks {
 public:
  void PreInit() override { g_log.push_back("Game_PreInit"); }
  void Init() override { g_log.push_back("Game_Init"); }
  // The quit flag is looked at before the count, so the call that ends the loop is not a frame:
  // with "-frames=3" the fourth call logs "Game_Frame:false" and frames_ stays 3. Frames that go
  // on log nothing.
  bool Frame() override {
    if (quit_) {
      g_log.push_back("Game_Frame:false");
      return false;
    }
    ++frames_;
    // The exit code is set before the quit hook, and the frame still returns true: ending the run
    // is left to the caller's loop.
    if (frames_ == errorAtFrame) {
      App_SetExitCode(-3);
      App_CallQuitHook();
    }
    return true;
  }
  void Shutdown() override { g_log.push_back("Game_Shutdown"); }
  void RequestQuit() override {
    g_log.push_back("Game_RequestQuit");
    quit_ = true;
  }
  int frames_ = 0;
  // frames_ is at least 1 when compared, so -1 plays no error.
  int errorAtFrame = -1;

 private:
  bool quit_ = false;
};

// Runs the program's spine with its own game root, lock folder and instance
// name, and with recording steps in every phase.
class AppMainTest : public RootedTest {
 protected:
  void SetUp() override {
    // App_Main moves the current folder to the game root; TearDown needs the old one to go back.
    cwd_ = std::filesystem::current_path();
    setenv("XDG_RUNTIME_DIR", roots.UserRoot().c_str(), 1);
    g_log.clear();
    // Steps are added to a list, so it is emptied first to keep the log free of steps from
    // elsewhere.
    Engine_ClearSteps();
    Engine_AddStep(kEnginePhaseInitFirst, 10, "first", [] { g_log.push_back("Engine_InitFirst"); });
    Engine_AddStep(kEnginePhaseInitSecond, 10, "second", [] { g_log.push_back("Engine_InitSecond"); });
    Engine_AddStep(kEnginePhaseShutdown, 10, "shutdown", [] { g_log.push_back("Engine_Shutdown"); });
    App_SetEntityManagerShutdown([] { g_log.push_back("EntityManager_Shutdown"); });
    GameHooks_Install(&game_);
    PlatSys_MessageBoxReset();
  }
  void TearDown() override {
    // game_ is a member of the fixture and dies with it, so the installed pointer must go first.
    GameHooks_Install(nullptr);
    App_SetEntityManagerShutdown(nullptr);
    Engine_ClearSteps();
    // The device error test ends with -3, which must not carry over into a later run in this
    // process.
    App_SetExitCode(0);
    PlatWindow_SetCloseAfterFrames(0);
    PlatWindow_ClearQueue();
    std::filesystem::current_path(cwd_);
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("QUILLFEN_INSTANCE");
  }
  // Takes the arguments by value, so putting the program name in front leaves the caller's list
  // alone. The strings themselves are not copied and must live until App_Main returns.
  int32_t Run(const char* instance, std::vector<const char*> args) {
    setenv("QUILLFEN_INSTANCE", instance, 1);
    args.insert(args.begin(), "quillfen");
    return App_Main(int(args.size()), const_cast<char**>(args.data()));
  }
  RecordingGame game_;
  std::filesystem::path cwd_;
};

}  // namespace

TEST_F(AppMainTest, StartUpLoopAndReleaseRunInOrder) {
  // The close after three frames arrives as Game_RequestQuit, and only the next Frame call returns
  // false, hence their order in the list below.
  EXPECT_EQ(Run("spine-order", {"-frames=3", "-subwindow", "-fullscreen"}), 0);
  const std::vector<std::string> want = {
      "Engine_InitFirst", "Game_PreInit",  "Engine_InitSecond", "Game_Init",     "Game_RequestQuit",
      "Game_Frame:false", "EntityManager_Shutdown", "Game_Shutdown", "Engine_Shutdown",
      "EntityManager_Shutdown",  // again, inside the engine's shutdown
  };
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(game_.frames_, 3);
  // The close reached the game through the window's close path.
  EXPECT_TRUE(Window_CloseRequested());
  EXPECT_FALSE(Window_IsFullscreen());  // "-subwindow" wins over "-fullscreen"
  EXPECT_EQ(Window_Handle(), 0u);       // the window was destroyed
  EXPECT_EQ(CmdLine_TokenCount(), 0u);  // the command line was freed
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(roots.GameRoot()));
}

TEST_F(AppMainTest, DeviceErrorEndsWithMinusThreeAfterTheFullRelease) {
  game_.errorAtFrame = 2;
  EXPECT_EQ(Run("spine-device", {}), -3);
  EXPECT_EQ(game_.frames_, 2);
  // Stops the test on a shorter log, where g_log.end() - 4 would lie before the beginning.
  ASSERT_GE(g_log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(g_log.end() - 4, g_log.end()),
            (std::vector<std::string>{"EntityManager_Shutdown", "Game_Shutdown", "Engine_Shutdown",
                                      "EntityManager_Shutdown"}));
  EXPECT_TRUE(Window_IsFullscreen());  // full screen by default
}

TEST_F(AppMainTest, SecondInstanceEndsWithZeroAtOnce) {
  char why[256];
  setenv("QUILLFEN_INSTANCE", "spine-twice", 1);
  // The test holds the lock itself under the same instance name, so App_Main meets a lock already
  // taken. That counts as a normal end (0), unlike the lock error in the next test.
  ASSERT_EQ(PlatSys_AcquireSingleInstance("QuillfenSingleInstanceMutex", why, sizeof why), kPlatInstanceAcquired);
  EXPECT_EQ(Run("spine-twice", {"-frames=1"}), 0);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(AppMainTest, LockErrorEndsNonZero) {
  std::string missing = roots.UserRoot() + "/missing";
  // Replaces the folder from SetUp with one that does not exist, so the lock cannot be made there.
  setenv("XDG_RUNTIME_DIR", missing.c_str(), 1);
  EXPECT_NE(Run("spine-lockerror", {"-frames=1"}), 0);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(AppMainTest, BadHeadlessOptionsStopTheRunBeforeItStarts) {
  // The table below keeps only c_str() pointers, so these strings need names that outlive the
  // loop.
  const std::string folderExec = "-exec=" + roots.GameRoot();
  const std::string folderInput = "-input=" + roots.GameRoot();
  const std::string folderShot = "-shot=" + roots.GameRoot();
  // 4294967296 is 2^32, which would become 0 if it were cut to 32 bits; it has to be refused like
  // the others, with exit code 2.
  const std::vector<std::vector<const char*>> bad = {
      {"-frames=0"}, {"-frames=-1"}, {"-frames=abc"}, {"-frames="}, {"-frames"}, {"-frames=4294967296"},
      {"-fixedstep=0"}, {"-fixedstep=0.25"}, {"-fixedstep=x"}, {"-fixedstep="}, {folderExec.c_str()},
      {"-exec=/no/such/file.txt"}, {"-exec="}, {folderInput.c_str()}, {"-input=/no/such/file.txt"}, {"-input="},
      // Frame shots: no name, a missing folder, a folder.
      {"-shot="}, {"-shot"}, {"-shot=/no/such/folder/frame.png"}, {folderShot.c_str()},
  };
  int n = 0;
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0]);
    g_log.clear();
    // The lock of a run stays held for the life of the process: one
    // instance name per run.
    const std::string instance = "spine-bad-" + std::to_string(n++);
    EXPECT_EQ(Run(instance.c_str(), args), 2);
    EXPECT_TRUE(g_log.empty()) << "nothing started";
    EXPECT_EQ(CmdLine_TokenCount(), 0u) << "the command line was freed";
  }
}

TEST_F(AppMainTest, HelpExitsZeroWithoutStarting) {
  for (const char* help : {"-help", "--help", "-?", "-HELP"}) {
    g_log.clear();
    const std::string instance = std::string("spine-help") + help;
    testing::internal::CaptureStdout();
    // "-frames=0" alone ends with 2, as the test above shows; with a help option beside it the run
    // still ends with 0.
    EXPECT_EQ(Run(instance.c_str(), {help, "-frames=0"}), 0) << help;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(g_log.empty()) << help;
    // The headless options, the program's own (every one it reads from the
    // command line) and the environment.
    for (const char* word : {"-frames=N", "-exec=FILE", "-input=FILE", "-fixedstep", "-benchmark", "-novid", "-mute",
                             "-language=NAME", "-winsize=W,H", "-winpos=X,Y", "-subwindow", "-fullscreen", "-60hz",
                             "-RV6xx", "-disablehwshadowpcf", "+connect_ID", "QUILLFEN_GAME_ROOT", "QUILLFEN_USER_ROOT",
                             "QUILLFEN_INSTANCE", "-shot=FILE", "-ip=ADDRESS"})
      EXPECT_NE(out.find(word), std::string::npos) << help << " does not mention " << word;
  }
}
