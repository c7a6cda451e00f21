#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/flow_placeholders.h"
#include "game/flow/game_flow.h"
#include "game/flow/profile/benchmark.h"
#include "game/flow/startup_load.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/async_loader.h"
#include "resources/language_companion.h"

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
  // Runs start-up frames until it reports done; the frames it took.
  int RunStartup(int most = 200) {
    for (int i = 1; i <= most; ++i) {
      GameFlow_Frame();
      const int32_t next = GameFlow_Vars().mode.requested;
      if (next == kTopModeFrontEnd || next == kTopModeInGame) return i;  // a benchmark goes in game
    }
    return -1;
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
