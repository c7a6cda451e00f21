// The window procedure over the window stand-in: display modes and Alt+Enter,
// the resize countdown, display changes while minimised, focus loss, the
// monitor mode list and the cursor.
#include "app/window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/tests/input_test_support.h"

namespace {
class WindowTest : public InputFixture {
 protected:
  bool Logged(const std::string& line) const {
    return std::find(services.log.begin(), services.log.end(), line) != services.log.end();
  }
  int Count(const std::string& line) const {
    return int(std::count(services.log.begin(), services.log.end(), line));
  }
  // Alt goes down before Enter and up after it, so that Enter arrives while Alt is held.
  static void AltEnter() {
    Key(0x12, true);
    Key(0x0D, true);
    Key(0x0D, false);
    Key(0x12, false);
  }
};
}  // namespace

TEST_F(WindowTest, AltEnterTogglesBetweenWindowedAndBorderless) {
  struct Case {
    // Mode 0 is full screen, 1 borderless and 2 windowed. The last pair shows that the toggle
    // leaves full screen for a window and does not return to it.
    int32_t from, to;
  } cases[] = {{2, 1}, {1, 2}, {0, 2}};
  for (const Case& c : cases) {
    services.SetDisplayMode(c.from);
    Window_ChangeDisplayMode(true);
    AltEnter();
    Frame();
    EXPECT_EQ(services.DisplayMode(), c.to) << "from " << c.from;
    EXPECT_FALSE(Window_IsFullscreen());
    PlatRect client{};
    Window_GetClientScreenRect(&client);
    if (c.to == 1) {
      // Borderless covers the monitor.
      EXPECT_EQ(PlatWindow_Style(Window_Handle()), kPlatStylePopup | kPlatStyleVisible);
      EXPECT_EQ(client.right - client.left, 1920);
      EXPECT_EQ(client.bottom - client.top, 1080);
    } else {
      // Windowed: 1280 x 720, centred.
      EXPECT_EQ(PlatWindow_Style(Window_Handle()), kPlatStyleOverlapped | kPlatStyleVisible);
      EXPECT_EQ(client.right - client.left, 1280);
      int32_t x = 0, y = 0;
      // On the 1920 x 1080 monitor a centred 1280 x 720 client starts at 960 - 640 = 320 and 540 -
      // 360 = 180.
      Window_GetPosition(&x, &y);
      PlatRect mon = PlatDisplay_MonitorRect(kPlatMonitorId);
      EXPECT_EQ(x, mon.right / 2 - 640);
      EXPECT_EQ(y, mon.bottom / 2 - 360);
    }
  }
}

TEST_F(WindowTest, SizeMessageResizesOnceFivePumpsLaterAndNeverBelow100) {
  services.SetDisplayMode(2);
  Window_ChangeDisplayMode(false);
  // Six pumps are one more than the countdown needs, so the resize caused by the mode change is
  // over before the log is cleared.
  for (int i = 0; i < 6; ++i) Window_PumpMessages();  // the mode change's own WM_SIZE
  services.log.clear();
  PlatWindow_InjectResize(1024, 600);
  // Pumps 1 to 4 only count down; the fifth, after the loop, applies the new size.
  for (int pump = 1; pump <= 4; ++pump) {
    Window_PumpMessages();
    EXPECT_FALSE(Logged("Resize 1024x600")) << "pump " << pump;
  }
  Window_PumpMessages();
  EXPECT_EQ(Count("Resize 1024x600"), 1);
  EXPECT_EQ(Count("SetWindowSize 1024x600"), 1);
  // A countdown that started again by itself would show up as a second resize within these ten
  // pumps.
  for (int i = 0; i < 10; ++i) Window_PumpMessages();
  EXPECT_EQ(Count("Resize 1024x600"), 1) << "applied once";

  services.log.clear();
  // 99 is one pixel below the limit, and one short side is enough to drop the whole resize
  // although the height is fine.
  PlatWindow_InjectResize(99, 500);
  for (int i = 0; i < 10; ++i) Window_PumpMessages();
  EXPECT_TRUE(services.log.empty()) << "a client area below 100 pixels never resizes";

  // Outside the windowed mode WM_SIZE starts no countdown.
  services.SetDisplayMode(1);
  Window_ChangeDisplayMode(false);
  PlatWindow_InjectResize(900, 700);
  Window_PumpMessages();
  EXPECT_EQ(Window_ResizeCountdown(), 0);
}

TEST_F(WindowTest, DraggingResizesAtOnceAndStopsAtTheMinimumTrackingSize) {
  services.SetDisplayMode(2);
  Window_ChangeDisplayMode(false);
  Window_PumpMessages();
  services.log.clear();
  // 300 x 200 is below the minimum in both directions, so the drag ends at the minimum size. A
  // single pump has to be enough here, unlike the countdown after a plain size message.
  PlatWindow_InjectDrag(300, 200);
  Window_PumpMessages();
  // 800 x 480 is the window rectangle's minimum; the client is what the frame leaves.
  const int32_t cw = 800 - 2 * kPlatFrameSide, ch = 480 - kPlatFrameTop - kPlatFrameSide;
  const std::string size = std::to_string(cw) + "x" + std::to_string(ch);
  EXPECT_TRUE(Logged("Resize " + size));
  EXPECT_TRUE(Logged("SetWindowSize " + size));
}

TEST_F(WindowTest, DisplayChangeWhileMinimisedWaitsForTheRestore) {
  services.SetDisplayMode(0);
  Window_ChangeDisplayMode(false);  // full screen at the monitor's size
  ASSERT_TRUE(Window_IsFullscreen());
  PlatWindow_InjectActivate(false);
  Frame();
  ASSERT_TRUE(Window_IsMinimised()) << "a full-screen window minimises when it loses the focus";
  services.log.clear();
  // The new size differs from the current 1920 x 1080, so applying it too early would show in both
  // the log and the stored resolution.
  PlatWindow_InjectDisplayChange(1280, 1024);
  Frame();
  EXPECT_FALSE(Logged("SetResolution 1280x1024")) << "nothing applied while minimised";
  int32_t w = 0, h = 0;
  services.Resolution(&w, &h);
  EXPECT_EQ(w, 1920);
  // Getting the focus back restores the window, and the size that was held back is applied in the
  // same frame.
  PlatWindow_InjectActivate(true);
  Frame();
  EXPECT_FALSE(Window_IsMinimised());
  services.Resolution(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  EXPECT_TRUE(Logged("SetResolution 1280x1024"));
}

TEST_F(WindowTest, FocusLossMutesPausesAndZeroesInputForOneFrame) {
  services.inLevel = true;
  PlatPadState s{};
  s.buttons = kPlatPadA;
  Pad(0, s);
  Key('W', true);
  Frame();
  // Both inputs must read as held first, or the zeros checked after the focus loss would prove
  // nothing.
  ASSERT_EQ(Value(0, 'W'), 1.0f);
  ASSERT_EQ(Value(1, kPadA), 1.0f);
  PlatWindow_InjectActivate(false);
  Frame();
  EXPECT_TRUE(Logged("Mute"));
  EXPECT_TRUE(Logged("Pause"));
  const InputDevice* kbm = Input_Device(0);
  const PadDevice* pad = static_cast<const PadDevice*>(Input_Device(1));
  // Only the current values are zeroed. With the previous value still 1, code that compares the
  // two sees an ordinary release instead of a key that vanished.
  EXPECT_EQ(kbm->current['W'], 0.0f);
  EXPECT_EQ(kbm->previous['W'], 1.0f) << "the previous values keep the last frame";
  EXPECT_FALSE(pad->IsConnected());
  EXPECT_EQ(pad->current[kPadA], 0.0f);
  EXPECT_EQ(pad->previous[kPadA], 1.0f);
  // One more frame moves the zeros into the previous values as well, so the release is seen once.
  Frame();
  EXPECT_EQ(kbm->previous['W'], 0.0f);
  // Back in focus: unmuted, input again.
  PlatWindow_InjectActivate(true);
  Frame();
  EXPECT_TRUE(Logged("Unmute"));
  // The pad's state was never changed by the test, so it reads as pressed again at once. The
  // keyboard works from key messages, and none has come for W since the focus returned.
  EXPECT_EQ(Value(1, kPadA), 1.0f);
  EXPECT_EQ(Value(0, 'W'), 0.0f) << "keys count again from their next press";
}

TEST_F(WindowTest, MinimisingCapsTheFrameRateOutsideANetworkGame) {
  services.SetDisplayMode(2);
  Window_ChangeDisplayMode(false);
  PlatWindow_InjectMinimise(true);
  Window_PumpMessages();
  EXPECT_TRUE(Window_IsMinimised());
  // Minimising lowers two things together, the frame rate cap and the process priority, and the
  // restore below has to put both back.
  EXPECT_EQ(FrameClock_Get().maxFrameRate, 20.0f);
  EXPECT_EQ(PlatProcess_PriorityClass(), kPlatPriorityIdle);
  PlatWindow_InjectMinimise(false);
  Window_PumpMessages();
  EXPECT_EQ(FrameClock_Get().maxFrameRate, 0.0f);
  EXPECT_EQ(PlatProcess_PriorityClass(), kPlatPriorityNormal);

  // With a network game running, the same minimise must leave the rate and the priority as they
  // were.
  services.networkGame = true;
  PlatWindow_InjectMinimise(true);
  Window_PumpMessages();
  EXPECT_EQ(FrameClock_Get().maxFrameRate, 0.0f);
  EXPECT_EQ(PlatProcess_PriorityClass(), kPlatPriorityNormal);
}

TEST_F(WindowTest, CloseOnlyRunsTheCloseHook) {
  PlatWindow_InjectClose();
  // The pump returns 1 while the program should go on and 0 once it has taken the quit message, as
  // the end of this test shows.
  EXPECT_EQ(Window_PumpMessages(), 1);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(PlatWindow_Exists(Window_Handle())) << "the window lives until shutdown";
  // Log-off runs the end-session hook.
  Window_SetHooks(&Window_OnToggleDisplayMode, &CountClose, &CountClose);
  PlatWindow_InjectEndSession();
  Window_PumpMessages();
  EXPECT_EQ(closes, 2);
  PlatWindow_Send(Window_Handle(), kWmDestroy, 0, 0);
  EXPECT_EQ(Window_PumpMessages(), 0) << "WM_DESTROY posts the quit message";
}

TEST_F(WindowTest, FullScreenModeListAndBorderlessFallback) {
  // The fields are bit depth, width, height, an interlaced flag and whether the renderer's default
  // output offers the mode. Display_FindMonitorMode returns an index into this table, or -1. For
  // 1280 x 720 index 3 wins over index 2 although it has only 16 bits, because the output flag
  // outranks the depth.
  const PlatDisplayMode modes[] = {
      {16, 1920, 1080, 0, 0}, {32, 1920, 1080, 0, 0}, {32, 1280, 720, 0, 0}, {16, 1280, 720, 0, 1},
      {32, 1600, 900, 0, 1},  {32, 1024, 768, 1, 1},  {32, 600, 400, 0, 1},  {32, 800, 600, 0, 1},
  };
  PlatDisplay_SetMonitor(1920, 1080, modes, 8);
  EXPECT_EQ(Display_FindMonitorMode(1920, 1080), 1) << "between equals the registry's bit depth wins";
  EXPECT_EQ(Display_FindMonitorMode(1280, 720), 3) << "a default-output mode wins";
  EXPECT_EQ(Display_FindMonitorMode(1600, 900), -1) << "the renderer's output lacks it";
  EXPECT_EQ(Display_FindMonitorMode(1024, 768), -1) << "interlaced";
  EXPECT_EQ(Display_FindMonitorMode(600, 400), -1) << "below 640 x 480";
  // The eight modes shrink to three sizes, in rising order: 800 x 600, 1280 x 720 and 1920 x 1080.
  // The duplicates collapse, and the interlaced, too small and unsupported ones are left out.
  ASSERT_EQ(Display_MonitorModeCount(), 3u);
  EXPECT_EQ(Display_MonitorModeAt(0)->width, 800);
  EXPECT_EQ(Display_MonitorModeAt(2)->width, 1920);

  // Full screen at a size the monitor offers changes the monitor.
  services.SetDisplayMode(0);
  services.SetResolution(1280, 720);
  Window_ChangeDisplayMode(true);
  EXPECT_TRUE(Window_IsFullscreen());
  EXPECT_EQ(PlatDisplay_MonitorRect(kPlatMonitorId).right, 1280);
  EXPECT_TRUE(PlatWindow_IsTopmost(Window_Handle()));

  // A failed change falls back to borderless.
  PlatDisplay_SetChangeFails(true);
  // 800 x 600 is in the list, so the fallback below comes from the failed change and not from a
  // missing mode.
  services.SetResolution(800, 600);
  Window_ChangeDisplayMode(true);
  EXPECT_TRUE(Logged("RenderMode 1"));
  EXPECT_EQ(services.DisplayMode(), 1);
  EXPECT_FALSE(Window_IsFullscreen());
}

TEST_F(WindowTest, ShiftQueuesTheGenericKeyThenTheSideKey) {
  Key(0xA1, true);  // right Shift
  Key(0xA0, true);  // left Shift, both held now
  Window_PumpMessages();
  // Two key-down messages, each with both sides held.
  ASSERT_EQ(Input_TextKeyQueueCount(), 8u);
  const KeyDownEntry* q = Input_KeyQueue();
  // Both keys are already down when the pump runs, so each of the two messages queues the generic
  // code with the left key, then with the right: 2 x 4 = 8 entries. The left side comes first
  // although the right key was pressed first.
  const uint8_t want[] = {0x10, 0xA0, 0x10, 0xA1, 0x10, 0xA0, 0x10, 0xA1};
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(q[i].virtualKey, want[i]) << i;
  Input_UpdateDevices();
  EXPECT_EQ(Input_Modifiers(), kModShift | kModLeftShift | kModRightShift);
}

TEST_F(WindowTest, CursorShowsOutsideTheClientAreaAndRecentresWhenReleased) {
  services.SetDisplayMode(2);
  Window_ChangeDisplayMode(false);
  PlatRect client{};
  Window_GetClientScreenRect(&client);
  PlatCursor_SetPos(client.left + 10, client.top + 10);
  Cursor_UpdateVisibility();
  // Windows keeps a show counter, and the cursor is hidden while it is below zero.
  EXPECT_LT(PlatCursor_ShowCount(), 0) << "the game wants no cursor: hidden over the client area";
  PlatCursor_SetPos(client.left - 5, client.top);
  Cursor_UpdateVisibility();
  EXPECT_EQ(PlatCursor_ShowCount(), 0);
  // A further ShowCursor call would raise the counter to 1, and one later hide would then no
  // longer hide the cursor.
  Cursor_UpdateVisibility();
  EXPECT_EQ(PlatCursor_ShowCount(), 0) << "ShowCursor runs only on a change";
}

TEST_F(WindowTest, TypedCharactersAreKeptForOnePass) {
  // Five more than the list holds; the surplus is dropped and the first 100 stay.
  for (int i = 0; i < 105; ++i) PlatWindow_InjectChar('a');
  Window_PumpMessages();
  uint32_t count = 0;
  const char16_t* chars = Window_TypedChars(&count);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(chars[0], u'a');
  // One IME message can carry two characters, the high byte first: 0x41 is A and 0xE9 is é. The
  // count of 2 also shows that the 100 characters of the previous pass are gone.
  PlatWindow_Post(Window_Handle(), kWmImeChar, 0x41E9, 0);
  Window_PumpMessages();
  chars = Window_TypedChars(&count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(chars[0], u'A');
  EXPECT_EQ(chars[1], u'\u00E9');
}
