#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/tasks/thread.h"
#include "game/flow/flow_placeholders.h"
#include "game/flow/game_flow.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/startup_load.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/async_loader.h"
#include "resources/chunk_dispatcher.h"
#include "resources/language_companion.h"
#include "resources/loader_services.h"
#include "resources/resource_context.h"
#include "tools/chunk_builder.h"

// A movie player whose movie plays for a number of frames.
class StartupTestGui : public FlowTestGui {
 public:
  bool Movie_IsPlaying() override { return framesLeft > 0; }
  void FMV_Play(const char* name, uint32_t, float, uint32_t) override {
    played.push_back(name);
    framesLeft = 3;
  }
  void DrawMovieAndConsole() override {
    if (framesLeft > 0) --framesLeft;
    ++movieFrames;
  }
  std::vector<std::string> played;
  int framesLeft = 0;
  int movieFrames = 0;
};

class StartupLoadTest : public GameFlowTestBase {
 protected:
  // Runs start-up frames until it reports done; the frames it took. The
  // clock is fake, so frames cost no time: frames in which start-up only
  // waits for the loader's thread (when it has one) are not counted, and
  // the main thread yields in them. A thread that never finishes hangs here
  // and the test's timeout reports it.
  int RunStartup(int most = 200) {
    for (int i = 1; i <= most;) {
      const int32_t state = StartupLoad_State();
      const bool waiting = (state == 2 || state == 6 || state == 8) && LoaderThreadLoading();
      GameFlow_Frame();
      const int32_t next = GameFlow_Vars().mode.requested;
      if (next == kTopModeFrontEnd || next == kTopModeInGame) return i;  // a benchmark goes in game
      if (waiting)
        std::this_thread::yield();
      else
        ++i;
    }
    return -1;
  }
  static bool LoaderThreadLoading() {
    return Thread_IsRunning("Orvex_AsyncLoader Thread") && Loader_GetState() == kLoaderLoading;
  }
};

TEST_F(StartupLoadTest, PlaysTheMovieLoadsAndWaitsSixSeconds) {
  StartupTestGui gui;
  GuiService_Install(&gui);
  const int frames = RunStartup();
  EXPECT_EQ(gui.played, std::vector<std::string>{"FMV\\halvorn"});
  EXPECT_GE(gui.movieFrames, 3);  // the first call ran the movie's frames
  ASSERT_GT(frames, 0);
  EXPECT_EQ(StartupLoad_State(), 11);
  EXPECT_TRUE(StartupLoad_LoadingGuiShown());
  EXPECT_EQ(StartupLoad_SharedSlot(false), -1);  // no shared files: slots stay -1
  EXPECT_EQ(StartupLoad_SharedSlot(true), -1);
}

TEST_F(StartupLoadTest, BenchmarkSkipsIntroLegalScreenAndWait) {
  Benchmark_Request("bench.txt");
  StartupTestGui gui;
  GuiService_Install(&gui);
  const int frames = RunStartup();
  ASSERT_GT(frames, 0);
  EXPECT_LT(frames, 20);  // no 6 s wait at 0.1 s per frame
  EXPECT_EQ(StartupLoad_State(), 11);
  EXPECT_TRUE(gui.played.empty());
  EXPECT_FALSE(StartupLoad_LoadingGuiShown());
}

TEST_F(StartupLoadTest, MissingMenuTextSelectsAmerican) {
  Language_Select();
  EXPECT_EQ(Language_Current(), 6);
  EXPECT_EQ(Resource_Language(), 6u);
  ASSERT_TRUE(roots.WriteGameFile("Text/Menu/Menu_en.ovx", "x"));
  Language_Select();
  EXPECT_EQ(Language_Current(), 0);
}


// The loading screen's GUI as the loader sees it: "FOG " chunks of the
// screen's file stand for its pages (one page id each); opening and
// closing pages is recorded with the thread that asked.
class LegalScreenPages : public LoaderServices, public ChunkHandler {
 public:
  bool HandleChunk(const ChunkHeader&, ChunkReader* s) override {
    uint32_t id = 0;
    ChunkReader_ReadU32(s, &id);
    std::lock_guard<std::mutex> g(lock);
    pages.push_back(id);
    readOn.push_back(Thread_CurrentName());
    return true;
  }
  uint32_t PageCount() override {
    std::lock_guard<std::mutex> g(lock);
    return uint32_t(pages.size());
  }
  uint32_t PageIdAt(uint32_t i) override {
    std::lock_guard<std::mutex> g(lock);
    return i < pages.size() ? pages[i] : 0;
  }
  bool PageExists(uint32_t id) override {
    std::lock_guard<std::mutex> g(lock);
    for (uint32_t p : pages)
      if (p == id) return true;
    return false;
  }
  bool OpenPage(uint32_t id) override {
    opened.push_back(id);
    openedOn = Thread_CurrentName();
    loaderThreadUp = Thread_IsRunning("Orvex_AsyncLoader Thread");
    return true;
  }
  void ClosePage(uint32_t id, bool) override { closed.push_back(id); }
  void UnloadPage(uint32_t id) override { unloaded.push_back(id); }
  void UpdateInput() override { ++inputUpdates; }

  std::mutex lock;
  std::vector<uint32_t> pages;
  std::vector<std::string> readOn;
  std::vector<uint32_t> opened, closed, unloaded;
  std::string openedOn;
  bool loaderThreadUp = false;
  int inputUpdates = 0;
};

TEST_F(StartupLoadTest, TheLegalScreenLoadsOnItsOwnThreadWhileTheLoaderThreadRuns) {
  LegalScreenPages gui;
  LoaderServices_Install(&gui);
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &gui));
  Loader_Shutdown();
  Loader_Init(true);  // the loader's own thread, as in the program
  ChunkBuilder b;
  b.FileHeader();
  for (uint32_t id : {0x11111111u, kStartupLegalPage}) b.Begin("FOG ", 1).U32(id).Zeros(28).End();
  b.EndMarker();
  ASSERT_TRUE(roots.WriteGameFile("GUIMenu/Legal.gui", b.Bytes().data(), b.Bytes().size()));
  StartupTestGui movies;
  GuiService_Install(&movies);

  ASSERT_GT(RunStartup(), 0);
  EXPECT_EQ(StartupLoad_State(), 11);
  EXPECT_EQ(gui.readOn, (std::vector<std::string>{"Load legal screen", "Load legal screen"}));
  EXPECT_EQ(gui.opened, std::vector<uint32_t>{kStartupLegalPage});
  EXPECT_EQ(gui.openedOn, "Load legal screen");
  EXPECT_TRUE(gui.loaderThreadUp);
  EXPECT_EQ(gui.inputUpdates, 0);  // the legal screen takes no input
  // The main thread closes what the thread opened: every page of the file,
  // and the loading screen's context.
  const std::vector<uint32_t> both{0x11111111u, kStartupLegalPage};
  EXPECT_EQ(gui.closed, both);
  EXPECT_EQ(gui.unloaded, both);
  EXPECT_EQ(ResourceContext_Find(kResourceContextLoadingScreen), -1);
  // The thread signals its end just before it returns: give it the moment
  // it needs to leave the running table (on the wall clock: this fixture's
  // clock is the fake one, whose sleeps return at once).
  for (int i = 0; i < 2000 && Thread_IsRunning("Load legal screen"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(Thread_IsRunning("Load legal screen"));
  Loader_Shutdown();
  LoaderServices_Install(nullptr);
}

TEST_F(StartupLoadTest, NoVidSkipsTheLogoMovieAndEndsTheIntroOnTheNextPass) {
  const char* args[] = {"-novid"};
  ASSERT_TRUE(CmdLine_ParseArgs(1, args));
  // A legal screen of many pages: its load takes far longer than a frame.
  LegalScreenPages pages;
  LoaderServices_Install(&pages);
  ASSERT_TRUE(ChunkDispatcher_Install(ChunkTag("FOG "), &pages));
  ChunkBuilder b;
  b.FileHeader();
  for (uint32_t id = 1; id < 20000; ++id) b.Begin("FOG ", 1).U32(id).End();
  b.Begin("FOG ", 1).U32(kStartupLegalPage).End();
  b.EndMarker();
  ASSERT_TRUE(roots.WriteGameFile("GUIMenu/Legal.gui", b.Bytes().data(), b.Bytes().size()));
  StartupTestGui gui;
  GuiService_Install(&gui);
  GameFlow_Frame();
  // The first call of start-up returns once the intro is over: one movie
  // frame (the pass that would have started the movie), then the player
  // reports that nothing plays.
  EXPECT_TRUE(StartupLoad_IntroDone());
  EXPECT_TRUE(gui.played.empty());
  EXPECT_EQ(gui.movieFrames, 1);
  // After the intro one pass runs per frame, and the frame of state 4
  // waits for the legal screen's thread rather than coming back empty.
  for (int i = 0; i < 20 && StartupLoad_State() != 4; ++i) GameFlow_Frame();
  ASSERT_EQ(StartupLoad_State(), 4);
  GameFlow_Frame();
  EXPECT_EQ(StartupLoad_State(), 5);
  EXPECT_EQ(pages.PageCount(), 20000u);
  EXPECT_EQ(pages.opened, std::vector<uint32_t>{kStartupLegalPage});
  EXPECT_GT(RunStartup(), 0);
  EXPECT_EQ(StartupLoad_State(), 11);
  EXPECT_TRUE(gui.played.empty());
  CmdLine_Free();
  LoaderServices_Install(nullptr);
}
