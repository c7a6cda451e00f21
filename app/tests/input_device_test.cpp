// The devices over the stand-ins: scripted pads, the keyboard's key-down
// queue and release check, raw mouse input, and the active device.
#include "app/input/input_device.h"

#include <gtest/gtest.h>

#include "app/tests/input_test_support.h"

namespace {
class InputDeviceTest : public InputFixture {};

PlatPadState Stick(int16_t lx, int16_t ly, int16_t rx, int16_t ry) {
  PlatPadState s{};
  s.thumbLX = lx;
  s.thumbLY = ly;
  s.thumbRX = rx;
  s.thumbRY = ry;
  return s;
}

void Mouse(uint16_t buttons, int32_t x, int32_t y, int16_t wheel = 0, uint16_t flags = 0) {
  PlatRawInput_InjectMouse(PlatRawMouse{flags, uint16_t(buttons | (wheel ? kPlatRawWheel : 0)), wheel, x, y}, false);
}
}  // namespace

TEST_F(InputDeviceTest, StickExtremesGiveExactlyOneAndSplitIntoTwoControls) {
  struct Case {
    int16_t lx, ly, rx, ry;
    uint32_t control;
    float value;
  } cases[] = {
      {-32768, 0, 0, 0, kPadLeftLeft, 1.0f},   {32767, 0, 0, 0, kPadLeftRight, 1.0f},
      {0, -32768, 0, 0, kPadLeftDown, 1.0f},   {0, 32767, 0, 0, kPadLeftUp, 1.0f},
      {0, 0, -32768, 0, kPadRightLeft, 1.0f},  {0, 0, 0, 32767, kPadRightUp, 1.0f},
      {-16384, 0, 0, 0, kPadLeftLeft, 0.5f},
  };
  PlatPad_SetConnected(0, true);
  for (const Case& c : cases) {
    PlatPad_SetInput(0, Stick(c.lx, c.ly, c.rx, c.ry));
    Frame();
    EXPECT_EQ(Value(1, c.control), c.value) << "control " << c.control;
    uint32_t first = 0, second = 0;
    ASSERT_TRUE(Input_Device(1)->GetAxisPartner(c.control, &first, &second));
    // The pair's other control is 0 (never both non-zero).
    uint32_t other = (c.control % 2 == 0) ? c.control + 1 : c.control - 1;
    EXPECT_EQ(Value(1, other), 0.0f);
  }
  // Triggers are byte / 255 with their own threshold.
  PlatPadState t{};
  t.leftTrigger = 30;
  t.rightTrigger = 255;
  PlatPad_SetInput(0, t);
  Frame();
  EXPECT_FLOAT_EQ(Value(1, kPadLeftTrigger), 30.0f / 255.0f);
  EXPECT_FALSE(InputDevice_IsControlDown(Input_Device(1), kPadLeftTrigger)) << "30/255 is below 0.118";
  EXPECT_TRUE(InputDevice_IsControlDown(Input_Device(1), kPadRightTrigger));
}

TEST_F(InputDeviceTest, DiagonalDPadReportsOneDirectionInTheOrderLeftRightUpDown) {
  struct Case {
    uint16_t buttons;
    uint32_t control;
  } cases[] = {
      {kPlatPadDPadUp | kPlatPadDPadLeft, kPadDPadLeft},
      {kPlatPadDPadDown | kPlatPadDPadRight, kPadDPadRight},
      {kPlatPadDPadUp | kPlatPadDPadDown, kPadDPadUp},
      {kPlatPadDPadDown, kPadDPadDown},
  };
  PlatPad_SetConnected(2, true);
  for (const Case& c : cases) {
    PlatPadState s{};
    s.buttons = c.buttons;
    PlatPad_SetInput(2, s);
    Frame();
    for (uint32_t d = kPadDPadUp; d <= kPadDPadRight; ++d)
      EXPECT_EQ(Value(3, d), d == c.control ? 1.0f : 0.0f) << "buttons " << c.buttons << " control " << d;
  }
}

TEST_F(InputDeviceTest, AbsentPadsArePolledOnlyOnAReprobe) {
  Frame();  // the start-up re-probe asks every pad once
  const uint32_t asked = PlatPad_StateQueries(1);
  EXPECT_EQ(asked, 1u);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(PlatPad_StateQueries(1), asked) << "a disconnected pad is not asked every frame";
  PlatPad_SetConnected(1, true);
  Frame();
  EXPECT_FALSE(static_cast<PadDevice*>(Input_Device(2))->connected) << "not seen before a re-probe";
  PlatWindow_InjectDeviceChange();
  Frame();
  EXPECT_TRUE(static_cast<PadDevice*>(Input_Device(2))->connected);
  Frame();
  EXPECT_EQ(PlatPad_StateQueries(1), asked + 2) << "a connected pad is polled every frame";
}

TEST_F(InputDeviceTest, VibrationWithinOneHundredTwentiethIsDroppedAndTheStopRetriesAreBounded) {
  PlatPad_SetConnected(0, true);
  PlatPad_SetCaps(0, 1, 1);
  Frame();  // connects and probes: vibration-capable
  PadDevice* pad = static_cast<PadDevice*>(Input_Device(1));
  ASSERT_TRUE(pad->vibrationCapable);
  pad->SetVibration(0.5f, 1.0f);
  PlatTime_FakeAdvance(kPlatTimeFrequency / 200);  // 5 ms
  pad->SetVibration(1.0f, 1.0f);
  ASSERT_EQ(PlatPad_VibrationCount(), 1u);
  EXPECT_EQ(PlatPad_VibrationAt(0).low, 32767);
  EXPECT_EQ(PlatPad_VibrationAt(0).high, 65535);
  PlatTime_FakeAdvance(kPlatTimeFrequency / 100);
  pad->SetVibration(0.0f, 0.25f);
  EXPECT_EQ(PlatPad_VibrationCount(), 2u);
  // A pad without motors is never sent a command.
  static_cast<PadDevice*>(Input_Device(2))->SetVibration(1.0f, 1.0f);
  EXPECT_EQ(PlatPad_VibrationCount(), 2u);

  // The destructor stops the motors, but gives up on a pad that stays busy.
  PlatPad_SetBusyCount(0, -1);
  delete pad;
  EXPECT_EQ(Input_Device(1), nullptr) << "the slot is cleared";
  EXPECT_EQ(PlatPad_VibrationCount(), 2u + kPadStopRetries);
  EXPECT_EQ(PlatPad_VibrationAt(2).result, kPlatPadBusy);
}

TEST_F(InputDeviceTest, FailedInterfaceCreatesNoDevices) {
  Input_DestroyDevices();
  PlatPad_SetInterfaceFails(true);
  Input_CreateDevices();
  for (uint32_t slot = 0; slot < kInputSlotCount; ++slot) EXPECT_EQ(Input_Device(slot), nullptr);
  Key('A', true);
  Frame();
  EXPECT_EQ(Value(0, 'A'), 0.0f);
  EXPECT_FALSE(Input_AnyDeviceButtonPressed(true));
  EXPECT_FALSE(Input_IsSkipPressed());
}

TEST_F(InputDeviceTest, AltGrSetsAltButNeitherControl) {
  Key(0xA2, true);  // AltGr arrives as left Control ...
  Key(0xA5, true);  // ... and right Alt
  Frame();
  EXPECT_EQ(Value(0, 0xA5), 1.0f);
  EXPECT_EQ(Value(0, 0x12), 1.0f);
  EXPECT_EQ(Value(0, 0xA2), 0.0f);
  EXPECT_EQ(Value(0, 0x11), 0.0f);
  EXPECT_EQ(Input_Modifiers() & kModRightAlt, kModRightAlt);
}

TEST_F(InputDeviceTest, ReleaseCheckClearsAKeyWhoseReleaseWasMissed) {
  Key('D', true);
  Frame();
  EXPECT_EQ(Value(0, 'D'), 1.0f);
  Frame();
  EXPECT_EQ(Value(0, 'D'), 1.0f) << "held keys keep their value";
  PlatKey_SetDown('D', false);  // the key-up message never arrives
  Frame();
  EXPECT_EQ(Value(0, 'D'), 0.0f);
  EXPECT_EQ(PlatWindow_QueueLength(), 0u);
}

TEST_F(InputDeviceTest, SeventeenthKeyOfAFrameIsLost) {
  for (uint32_t i = 0; i < 17; ++i) Key('A' + i, true);
  Window_PumpMessages();
  EXPECT_EQ(Input_TextKeyQueueCount(), kKeyQueueCapacity);
  Input_UpdateDevices();
  EXPECT_EQ(Value(0, 'A' + 15), 1.0f);
  EXPECT_EQ(Value(0, 'A' + 16), 0.0f);
  EXPECT_EQ(Input_KeyQueueCount(), 0u) << "the device's count is consumed by the poll";
  EXPECT_EQ(Input_TextKeyQueueCount(), kKeyQueueCapacity) << "the text layer's copy stays until the next pump";
  EXPECT_EQ(Input_KeyQueue()[0].character, u'A');
}

TEST_F(InputDeviceTest, WheelCountsWholeNotchesAsARate) {
  struct Case {
    int16_t delta;
    float forward, backward;
  } cases[] = {{60, 0.0f, 0.0f}, {120, 0.0f, 0.0f}, {240, 0.0f, 0.0f}, {-120, 0.0f, 0.0f}};
  // At 60 frames per second one notch is 5 x 60 = 300, clamped to 1; with a
  // long frame of 10 s one notch reads 0.5.
  Input_SetFrameTimeOverride(10.0f);
  cases[1].forward = 0.5f;
  cases[2].forward = 1.0f;
  cases[3].backward = 0.5f;
  for (const Case& c : cases) {
    Mouse(0, 0, 0, c.delta);
    Frame();
    EXPECT_EQ(Value(0, kMouseWheelForward), c.forward) << c.delta;
    EXPECT_EQ(Value(0, kMouseWheelBackward), c.backward) << c.delta;
  }
  Input_SetFrameTimeOverride(1.0f / 60.0f);
  Mouse(0, 0, 0, 120);
  Frame();
  EXPECT_EQ(Value(0, kMouseWheelForward), 1.0f);
  // A frame of no length gives no rate instead of dividing by zero.
  Input_SetFrameTimeOverride(0.0f);
  Mouse(0, 40, 0, 120);
  Frame();
  EXPECT_EQ(Value(0, kMouseWheelForward), 0.0f);
  EXPECT_EQ(Value(0, kMouseRight), 0.0f);
}

// A click shorter than a frame (down and up in one poll, by buffer or by
// message) reads down for that frame and up on the next.
TEST_F(InputDeviceTest, RawMouseClickWithinOneFrameIsSeen) {
  for (bool asMessage : {false, true}) {
    PlatRawInput_InjectMouse(PlatRawMouse{0, 0x0001, 0, 0, 0}, asMessage);
    PlatRawInput_InjectMouse(PlatRawMouse{0, 0x0002, 0, 0, 0}, asMessage);
    Frame();
    EXPECT_EQ(Value(0, kMousePrimary), 1.0f) << asMessage;
    Frame();
    EXPECT_EQ(Value(0, kMousePrimary), 0.0f) << asMessage;
  }
}

TEST_F(InputDeviceTest, RawMouseButtonsMotionAndDoubleClicks) {
  Mouse(0x0001 | 0x0010, 30, -60);  // left and middle down, moving right and up
  Frame();
  EXPECT_EQ(Value(0, kMousePrimary), 1.0f);
  EXPECT_EQ(Value(0, kMouseMiddle), 1.0f);
  EXPECT_FLOAT_EQ(Value(0, kMouseRight), 30 * 0.0005f * 60.0f);
  EXPECT_FLOAT_EQ(Value(0, kMouseUp), 60 * 0.0005f * 60.0f);
  EXPECT_EQ(Value(0, kMouseLeft), 0.0f);
  EXPECT_TRUE(Input_AnyMouseButtonPressed());
  EXPECT_TRUE(Input_IsSkipPressed());
  Mouse(0x0002, 0, 0);  // left up, through a WM_INPUT message this time
  PlatRawInput_InjectMouse(PlatRawMouse{0, 0x0002, 0, 0, 0}, true);
  Frame();
  EXPECT_EQ(Value(0, kMousePrimary), 0.0f);
  EXPECT_EQ(Value(0, kMouseMiddle), 1.0f);
  EXPECT_EQ(Value(0, kMouseRight), 0.0f);
  // Swapped buttons: raw button 0 is the secondary control.
  PlatMouse_SetButtonsSwapped(true);
  Mouse(0x0001, 0, 0);
  PlatWindow_InjectDoubleClick(false);
  Frame();
  EXPECT_EQ(Value(0, kMouseSecondary), 1.0f);
  EXPECT_EQ(Value(0, kMouseDoubleClickSecondary), 1.0f);
  Frame();
  EXPECT_EQ(Value(0, kMouseDoubleClickSecondary), 0.0f) << "one frame only";
  // Absolute samples: the difference to the last one, scaled by 1/32.
  PlatMouse_SetButtonsSwapped(false);
  Mouse(0, 3200, 1600, 0, kPlatRawMouseAbsolute);
  Mouse(0, 3520, 1600, 0, kPlatRawMouseAbsolute);
  PlatRect client{};
  Window_GetClientScreenRect(&client);
  Frame();
  EXPECT_FLOAT_EQ(Value(0, kMouseRight), 320.0f / 32.0f * 0.0005f * 60.0f);
}

TEST_F(InputDeviceTest, LaterSlotWinsAndALowerSlotTakesOverAfterTheHold) {
  PlatPadState a{};
  a.buttons = kPlatPadA;
  Pad(0, a);
  Pad(1, a);
  Frame();
  EXPECT_EQ(Input_ActiveSlot(), 2u) << "both pressed: the higher slot wins";
  EXPECT_TRUE(Input_PadActive());
  PlatPad_SetInput(1, PlatPadState{});
  Input_SetFrameTimeOverride(0.04f);
  Frame();  // hold 0.1 - 0.04 = 0.06
  EXPECT_EQ(Input_ActiveSlot(), 2u) << "the hold keeps the higher slot";
  Frame();  // 0.02
  Frame();  // -0.02: slot 1 takes over
  EXPECT_EQ(Input_ActiveSlot(), 1u);
  // The keyboard takes over as soon as the hold ends, and the kind changes.
  PlatPad_SetInput(0, PlatPadState{});
  Key('Q', true);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(Input_ActiveSlot(), 0u);
  EXPECT_EQ(Input_ActiveKind(), kInputKindKeyboardMouse);
  EXPECT_FALSE(Input_PadActive());
  EXPECT_FALSE(Input_PadActiveOnKindChange());
}

TEST_F(InputDeviceTest, AnyButtonAnswerIsCachedForTheFrame) {
  Key('Z', true);
  Frame();
  EXPECT_TRUE(Input_AnyDeviceButtonPressed(false));
  Key('Z', false);
  Window_PumpMessages();
  PlatKey_SetDown('Z', false);
  Input_GetControlValue(0, 'Z');
  EXPECT_TRUE(Input_AnyDeviceButtonPressed(true)) << "the same frame answers from the cache";
  Frame();
  EXPECT_FALSE(Input_AnyDeviceButtonPressed(true));
}

TEST_F(InputDeviceTest, ConsoleKeyIsTheBackQuoteAndEscapeIsBack) {
  EXPECT_EQ(Input_FindConsoleKey(), 192u);
  EXPECT_EQ(Input_KeyToChar(192), u'`');
  Key(0x1B, true);
  Frame();
  EXPECT_TRUE(Input_IsBackPressed());
  EXPECT_TRUE(Input_IsSkipPressed());
  Frame();
  EXPECT_FALSE(Input_IsSkipPressed()) << "Escape went down last frame, not this one";
  // With a pad active, B is back.
  PlatPadState b{};
  b.buttons = kPlatPadB;
  PlatWindow_InjectDeviceChange();
  Pad(3, b);
  Frame();
  EXPECT_EQ(Input_ActiveKind(), kInputKindPad);
  EXPECT_TRUE(Input_IsBackPressed());
}
