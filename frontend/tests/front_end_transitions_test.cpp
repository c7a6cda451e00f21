#include "frontend/tests/front_end_double.h"

#include "app/console.h"

namespace {

class TransitionTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    world.controllers = {"start-mainmenu", "mainmenu", "mainmenu-leaderboards", "leaderboards", "pregame", "a-b-c"};
  }
  void Play(const char* name, bool playing) { world.players[NameHash_Compute(name)] = playing; }
  bool Request(const char* name) { return FrontEnd_Transition(name, false, false); }
};

}  // namespace

TEST(FrontEndTransitionNames, DestinationIsTheSecondWord) {
  struct Case {
    const char* name;
    bool has;
    const char* destination;
  };
  const Case cases[] = {{"start-mainmenu", true, "mainmenu"}, {"a-b-c", true, "b"}, {"pregame", false, ""},
                        {"a-", false, ""},                     {"-x", true, "x"},   {"", false, ""}};
  for (const Case& c : cases) {
    char out[16];
    EXPECT_EQ(FrontEnd_TransitionDestinationOf(c.name, out, sizeof out), c.has) << c.name;
    EXPECT_STREQ(out, c.destination) << c.name;
  }
}

// A transition activates its controller at once; when its cutscene stops,
// the per-frame step activates the destination, which ends the transition.
TEST_F(TransitionTest, TransitionThenDestination) {
  EXPECT_TRUE(Request("start-mainmenu"));
  EXPECT_TRUE(world.Logged("activate start-mainmenu"));
  EXPECT_TRUE(FrontEnd_IsTransitionCutscene());
  EXPECT_STREQ(FrontEnd_TransitionDestination(), "mainmenu");
  Play("start-mainmenu", true);
  FrontEnd_UpdateTransitions();
  EXPECT_TRUE(FrontEnd_IsTransitionCutscene());
  Play("start-mainmenu", false);
  FrontEnd_UpdateTransitions();
  EXPECT_TRUE(world.Logged("activate mainmenu"));
  EXPECT_FALSE(FrontEnd_IsTransitionCutscene());
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "mainmenu");
  // Already there: the same transition again changes nothing, in any case.
  const size_t before = world.log.size();
  EXPECT_TRUE(Request("START-MAINMENU"));
  EXPECT_TRUE(Request("MainMenu"));
  EXPECT_EQ(world.log.size(), before);
}

// "a-b-c" goes to "b"; "a-" is a location.
TEST_F(TransitionTest, ThreeWordsAndTrailingHyphen) {
  Request("a-b-c");
  EXPECT_TRUE(world.Logged("activate a-b-c"));
  EXPECT_STREQ(FrontEnd_TransitionDestination(), "b");
  FrontEnd_ResetTransitions();
  Request("a-");
  EXPECT_FALSE(FrontEnd_IsTransitionCutscene());
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "a-");
}

// A running transition yields only to a request with skip set or to a
// location.
TEST_F(TransitionTest, RunningTransitionYieldsToSkipOrLocation) {
  Request("start-mainmenu");
  Play("start-mainmenu", true);
  EXPECT_TRUE(Request("mainmenu-leaderboards"));
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "start-mainmenu");
  EXPECT_EQ(world.Count("skip"), 0u);
  FrontEnd_SetSkipNextCutscene();
  EXPECT_TRUE(Request("mainmenu-leaderboards"));
  EXPECT_EQ(world.Count("skip"), 1u);
  EXPECT_TRUE(world.Logged("activate mainmenu-leaderboards"));
  Play("mainmenu-leaderboards", true);
  EXPECT_TRUE(Request("pregame"));
  EXPECT_EQ(world.Count("skip"), 2u);
  EXPECT_TRUE(world.Logged("activate pregame"));
  EXPECT_FALSE(FrontEnd_IsTransitionCutscene());
}

// Without a cutscene player under the name, the transition flag stays set
// frame after frame; without a controller nothing is activated, but the
// name is current.
TEST_F(TransitionTest, NoPlayerKeepsTheFlag) {
  Request("mainmenu-nowhere");
  EXPECT_EQ(world.Count("activate"), 0u);
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "mainmenu-nowhere");
  for (int i = 0; i < 3; ++i) FrontEnd_UpdateTransitions();
  EXPECT_TRUE(FrontEnd_IsTransitionCutscene());
  EXPECT_TRUE(Request("pregame"));
  EXPECT_FALSE(FrontEnd_IsTransitionCutscene());
}

// Outside the front end a request is accepted and does nothing; the command
// without its argument is refused.
TEST_F(TransitionTest, OutsideFrontEndAndWithoutArgument) {
  world.topMode = 1;
  EXPECT_TRUE(Request("start-mainmenu"));
  EXPECT_EQ(world.Count("activate"), 0u);
  EXPECT_STREQ(FrontEnd_CurrentTransition(), "");
  world.topMode = 4;
  FrontEnd_RegisterTransitionCommands();
  uint8_t result = 1;
  Console_Execute(u"FrontEnd.ActivateCutscene", 0, 0, &result, nullptr, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(world.Count("activate"), 0u);
  Console_Execute(u"FrontEnd.ActivateCutscene pregame", 0, 0, &result, nullptr, 0);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(world.Logged("activate pregame"));
  FrontEnd_UnregisterConsole();
}
