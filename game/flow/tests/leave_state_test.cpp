// The leave state: the reason's name, the wait for the loader and where it
// goes afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/time/clock.h"
#include "game/flow/game_flow.h"
#include "game/flow/leave_state.h"
#include "game/flow/tests/flow_test_support.h"
#include "resources/async_loader.h"

class LeaveStateTest : public GameFlowTestBase {
 protected:
  // One 0.1 s frame of the state.
  static void Frame() {
    // The clock is stepped before the state's update, so ten calls of Frame put one second of game
    // time in front of Leave_Update.
    Time_EndFrame();
    Leave_Update();
  }
};

TEST_F(LeaveStateTest, ReasonNames) {
  // A code without a name must give an empty string and not null. The table mixes named codes with
  // unnamed ones beside them, such as 29 right after 28, and adds -1 and the largest int32_t to
  // cover values outside the named range.
  const struct {
    int32_t code;
    const char* name;
  } cases[] = {{0, "ORVEX_NDR_NOTDISCONNECTED"}, {7, ""}, {11, "ORVEX_NDR_TIMEOUT"}, {20, ""}, {26, ""},
               {27, "ORVEX_NDR_CLIENTQUIT"}, {28, "ORVEX_NDR_LATENCY_TOO_HIGH"}, {29, ""}, {-1, ""},
               {0x7FFFFFFF, ""}};
  for (const auto& c : cases) EXPECT_STREQ(DisconnectReason_NameOf(c.code), c.name) << c.code;
}

TEST_F(LeaveStateTest, EnterPrintsTheReasonAndTheTimerEndsInTheFrontEnd) {
  GameFlowVars& v = GameFlow_Vars();
  v.mode = TopMode{kTopModeInGame, kTopModeInGame};
  // Code 20 has no name, so the printed line has nothing after the equals sign.
  v.leaveReason = 20;
  Leave_Enter();
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  // The console keeps no trailing blanks: the line ends at the "=".
  std::string last = lines.back();
  while (!last.empty() && last.back() == ' ') last.pop_back();
  EXPECT_EQ(last, "connection terminated/failed, reason =");
  EXPECT_FLOAT_EQ(v.stateTimer, 1.0f);
  // Nine frames use up 0.9 of the 1.0 second on the timer, so the request must still be in-game.
  // The tenth brings the timer to its end.
  for (int i = 0; i < 9; ++i) Frame();  // 0.1 s frames
  EXPECT_EQ(v.mode.requested, kTopModeInGame);
  Frame();
  EXPECT_EQ(v.mode.requested, kTopModeFrontEnd);
}

TEST_F(LeaveStateTest, ContinueToNextLevelEntersTheTransition) {
  GameFlowVars& v = GameFlow_Vars();
  v.mode = TopMode{kTopModeInGame, kTopModeInGame};
  v.leaveReason = 0;
  v.continueToNextLevel = 1;
  Leave_Enter();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(v.mode.requested, kTopModeTransition);
  // Quitting is final.
  v.mode.requested = kTopModeQuit;
  // Entering again gives the state a fresh wait, and ten frames are enough to run it out, yet the
  // quit request must survive.
  Leave_Enter();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(v.mode.requested, kTopModeQuit);
}

class LeaveTestStep : public LoadStep {
 public:
  void Load() override { ++runs; }
  int runs = 0;
};

TEST_F(LeaveStateTest, LeavingWhileLoadingAbortsAndWaitsForTheLoader) {
  GameFlowVars& v = GameFlow_Vars();
  v.mode = TopMode{kTopModeInGame, kTopModeInGame};
  v.leaveReason = 1;
  ASSERT_TRUE(Loader_AddCustom(new LeaveTestStep()));
  Loader_Start(0xB96B3E97, 3);
  ASSERT_EQ(Loader_GetState(), kLoaderLoading);
  v.stateTimer = 0.0f;
  Leave_Enter();
  EXPECT_TRUE(Loader_ReadyToContinue());
  int frames = 0;
  // The cap of 50 frames keeps a loader that doesn't finish from hanging the test. The assertion
  // after the loop then tells the two ways out apart.
  while (Loader_GetState() == kLoaderLoading && frames < 50) {
    Frame();
    ++frames;
    EXPECT_EQ(v.mode.requested, kTopModeInGame);  // no leaving while the loader runs
  }
  ASSERT_NE(Loader_GetState(), kLoaderLoading);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(v.mode.requested, kTopModeFrontEnd);
  EXPECT_TRUE(Loader_IsIdle());
  EXPECT_EQ(Loader_QueueCount(), 0u);
}
