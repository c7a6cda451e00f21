// The menu contexts and the held-input tracker: fixed menu bindings read
// through the real devices, and the carry-body hold with a double of the
// player controller.
#include <vector>

#include "app/input/held_input.h"
#include "app/input/menu_contexts.h"
#include "app/input/player_input.h"
#include "app/tests/console_test_support.h"
#include "app/tests/input_test_support.h"

namespace {

// Adds the menu and camera contexts to the input fixture. They are destroyed before the base class
// takes down the devices and the window.
class MenuContextsTest : public InputFixture {
 protected:
  void TearDown() override {
    Input_DestroyMenuContexts();
    Input_DestroyCameraContexts();
    InputFixture::TearDown();
  }
  // Sends a raw mouse event that carries wheel movement alone; 120 is one notch, positive for
  // forward.
  static void Wheel(int16_t delta) {
    PlatRawInput_InjectMouse(PlatRawMouse{0, uint16_t(kPlatRawWheel), delta, 0, 0}, false);
  }
};

TEST_F(MenuContextsTest, EscapeGivesBackForOneFrameAndHeldBackWhileDown) {
  Input_CreateMenuContexts();
  InputContext* menu = Input_MenuContext(0);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actionCount, kMenuActionCount);
  InputContext_Push(menu);
  Frame();  // arms the bindings (no key held)
  Key(27, true);
  Frame();
  // One key drives two actions: 14 gives 1 in the frame of the press and then drops, while 29
  // stays at 1 until the key is released.
  EXPECT_EQ(menu->values[14], 1.0f);
  EXPECT_EQ(menu->values[29], 1.0f);
  Frame();
  EXPECT_EQ(menu->values[14], 0.0f);
  EXPECT_EQ(menu->values[29], 1.0f);
  Key(27, false);
  Frame();
  EXPECT_EQ(menu->values[29], 0.0f);
  InputContext_Pop(menu);
}

TEST_F(MenuContextsTest, TabHeldHalfASecondGivesActionThirty) {
  Input_CreateMenuContexts();
  InputContext* menu = Input_MenuContext(0);
  InputContext_Push(menu);
  Frame();  // arms the bindings (no key held)
  // Quarter-second frames reach the half second quickly. The first frame with Tab down gives 0,
  // and by the third, 0.75 seconds in frame time, the action is on. TearDown restores the frame
  // time.
  Input_SetFrameTimeOverride(0.25f);
  Key(9, true);
  Frame();
  EXPECT_EQ(menu->values[30], 0.0f);
  Frame();
  Frame();
  EXPECT_EQ(menu->values[30], 1.0f);
  Key(9, false);
  Frame();
  EXPECT_EQ(menu->values[30], 0.0f);
  InputContext_Pop(menu);
}

TEST_F(MenuContextsTest, PhotoModeMenuHasNoPadBackNoStickAndNoWheel) {
  Input_CreateMenuContexts();
  Input_SetUpCameraContexts();
  // The pad must be connected before the reprobe, and a frame must run after it, so that the
  // device is found before the cases begin.
  Pad(0, PlatPadState{});
  Input_RequestReprobe();
  Frame();
  // Menu 0 answers to pad back, stick and wheel; menu 1, the photo-mode one, answers to none of
  // the three.
  struct Case {
    uint32_t index;
    bool backAndStick;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    InputContext* menu = Input_MenuContext(c.index);
    ASSERT_NE(menu, nullptr);
    InputContext_Push(menu);
    Frame();  // arms the bindings (no key held)
    PlatPadState s{};
    s.buttons = kPlatPadB;
    Pad(0, s);
    Frame();
    EXPECT_EQ(menu->values[14] > 0.0f, c.backAndStick) << c.index;
    // The pad returns to rest for a frame after each input, so that the next check does not see
    // the previous one.
    Pad(0, PlatPadState{});
    Frame();
    s = PlatPadState{};
    s.thumbLY = 32767;
    Pad(0, s);
    Frame();
    EXPECT_EQ(menu->values[0] > 0.0f, c.backAndStick) << c.index;
    Pad(0, PlatPadState{});
    Frame();
    Wheel(120);
    Frame();
    EXPECT_EQ(menu->values[35] > 0.0f, c.backAndStick) << c.index;
    // One frame without wheel movement passes before the keyboard is tried.
    Frame();
    // The keyboard's back works on both.
    Key(8, true);
    Frame();
    EXPECT_EQ(menu->values[14], 1.0f) << c.index;
    Key(8, false);
    Frame();
    InputContext_Pop(menu);
  }
}

// The second set-up must leave a single binding in each list checked here, otherwise one action
// would be bound twice. The parent of the photo-mode menu is checked as well, since a copy could
// pile up there too.
TEST_F(MenuContextsTest, CameraSetUpTwiceKeepsOneBindingPerAction) {
  Input_CreateMenuContexts();
  Input_SetUpCameraContexts();
  Input_SetUpCameraContexts();
  InputContext* menu = Input_MenuContext(1);
  InputContext* photo = Input_PhotoModeKeyboardContext();
  ASSERT_NE(photo, nullptr);
  ASSERT_NE(menu->bindings[4], nullptr);
  EXPECT_EQ(menu->bindings[4]->next, nullptr);
  EXPECT_EQ(menu->parent->bindings[4]->next, nullptr);
  ASSERT_NE(photo->bindings[14], nullptr);
  EXPECT_EQ(photo->bindings[14]->next, nullptr);  // the capture key, F12
  EXPECT_EQ(photo->bindings[14]->GetControl(), 123u);
}

TEST_F(MenuContextsTest, CameraContextsLeaveTheActiveStackWhenDestroyed) {
  // The camera context is pushed on top of another one, so destroying it has to take it off the
  // stack and hand activity back to the context below.
  Input_SetUpCameraContexts();
  InputContext* below = InputContext_Create(0);
  ASSERT_NE(below, nullptr);
  InputContext_AllocActions(below, 2);
  InputContext_Push(below);
  InputContext_Push(Input_PhotoModeKeyboardContext());
  ASSERT_EQ(InputContext_StackCount(), 2u);
  Input_DestroyCameraContexts();
  EXPECT_EQ(InputContext_StackCount(), 1u);
  EXPECT_EQ(InputContext_StackTop(), below);
  EXPECT_TRUE(below->active) << "the context below takes over again";
  InputContext_EvaluateAll();  // walks only live contexts
  // This context was created by the test, so the test pops it and then destroys it.
  InputContext_Pop(below);
  InputContext_Destroy(below);
}

// ---- held input

class FakeController : public PlayerInputServices {
 public:
  // Returns a non-null token that the double's other methods ignore, or null to act as if there
  // were no player.
  PlayerController* LocalController() override { return present ? reinterpret_cast<PlayerController*>(this) : nullptr; }
  InputContext* InputContextOf(PlayerController*) override { return &context; }
  // Blocks action 62 alone, the one the held input reads.
  bool IsActionBlocked(PlayerController*, uint32_t action) override { return blocked && action == 62; }
  InputContext context;
  bool present = true;
  bool blocked = false;
};

class HeldInputTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    // Clears any tracker left in place first, because installing one is refused while another is
    // in use.
    HeldInputs_Shutdown();
    HeldInputs_Init();
    InputContext_AllocActions(&player.context, 80);
    PlayerInputServices_Install(&player);
  }
  void TearDown() override {
    PlayerInputServices_Install(nullptr);
    HeldInputs_Shutdown();
    Input_SetFrameTimeOverride(-1.0f);
    ConsoleFixture::TearDown();
  }
  // Runs one update with a chosen frame time. The action's value is written straight into the
  // context, so no device or key press takes part.
  void Step(float dt, bool held) {
    Input_SetFrameTimeOverride(dt);
    player.context.values[62] = held ? 1.0f : 0.0f;
    HeldInputs_Update();
  }
  static float Progress() { return HeldInput_Tracker().progress; }
  FakeController player;
};

TEST_F(HeldInputTest, HalfASecondGivesHalfAndReleaseClearsAtOnce) {
  Step(0.5f, true);
  // The hold time is one second, so half a second held gives 0.5. Letting go before completion
  // drops it to 0 in the next update.
  EXPECT_FLOAT_EQ(Progress(), 0.5f);
  EXPECT_EQ(Capture(u"Input.AnyHeld").lines, std::vector<std::string>{"1"});
  Step(0.1f, false);
  EXPECT_EQ(Progress(), 0.0f);
  EXPECT_EQ(Capture(u"Input.AnyHeld").lines, std::vector<std::string>{"0"});
}

TEST_F(HeldInputTest, CompletionHoldsOneForTheResetDelay) {
  Step(1.0f, true);
  EXPECT_EQ(Progress(), 1.0f);
  // The key is already released, yet the finished hold stays at 1: after 0.5 and 0.9 seconds it
  // still reads 1, and the last 0.1 brings the delay to one second and clears it.
  Step(0.5f, false);
  EXPECT_EQ(Progress(), 1.0f);
  Step(0.4f, false);
  EXPECT_EQ(Progress(), 1.0f);
  Step(0.1f, false);
  EXPECT_EQ(Progress(), 0.0f);
  Run r = Capture(u"Input.CarryCorpseHeld.Parametric");
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], "Input.CarryCorpseHeld.Parametric: 0.000000");
}

TEST_F(HeldInputTest, FramesOfATifthAddAFifthAndBlockedOrMissingInputCounts0) {
  Step(0.2f, true);
  EXPECT_FLOAT_EQ(Progress(), 0.2f);
  Step(0.2f, true);
  EXPECT_FLOAT_EQ(Progress(), 0.4f);
  // The value stays at 1 for the rest of this test. A blocked action, and then a missing
  // controller, each count as not held, so the progress is lost and not merely paused.
  player.blocked = true;
  Step(0.2f, true);
  EXPECT_EQ(Progress(), 0.0f);
  player.blocked = false;
  player.present = false;
  Step(0.2f, true);
  EXPECT_EQ(Progress(), 0.0f);
}

int g_heldInputCompletions = 0;
void HeldInputTest_Complete(uint32_t) { ++g_heldInputCompletions; }
// Permits the hold but sets the cancel flag in every call.
bool HeldInputTest_Cancel(uint8_t* cancel) {
  *cancel = 1;
  return true;
}

TEST_F(HeldInputTest, InstallIsRefusedWhileInUseAndCancelRestartsFromZero) {
  HeldInput other;
  other.holdTime = 5.0f;
  HeldInput_Install(other);
  // The tracker from SetUp still has its one-second hold, so the five-second one was turned away.
  // After the shutdown below, the second install succeeds.
  EXPECT_EQ(HeldInput_Tracker().holdTime, 1.0f);
  HeldInputs_Shutdown();
  other.complete.fn = &HeldInputTest_Complete;
  other.permit.fn = &HeldInputTest_Cancel;
  HeldInput_Install(other);
  g_heldInputCompletions = 0;
  // Cancelled: the first held frame only marks the start.
  Step(1.0f, true);
  EXPECT_EQ(Progress(), 0.0f);
  EXPECT_EQ(HeldInput_Tracker().started, 1);
  EXPECT_EQ(g_heldInputCompletions, 0);
}

}  // namespace
