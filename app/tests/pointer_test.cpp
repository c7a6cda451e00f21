// The pointer: relative moves and pixel positions at the screen's edges,
// the mouse poll's paths (captured, visible cursor, inactive window), the
// idle time, and the image registry with the quad it draws.
#include "app/input/pointer.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/platform_glue/shell_services.h"
#include "app/tests/input_test_support.h"

// Checks the pointer as a fraction of the back buffer, 0 to 1 on each axis and 0.5 after a reset.
// Injected mouse and window events pass through Step() to the device poll, which moves the
// pointer, while other tests call the pointer functions directly. The screen double supplies the
// back buffer size and records drawn quads; the window double decides whether the game wants the
// system cursor. Window and back buffer differ in size on purpose, so that a mix-up of the two
// changes the expected numbers.
class PointerTestServices : public PointerServices {
 public:
  void BackBufferSize(int32_t* w, int32_t* h) override {
    *w = width;
    *h = height;
  }
  void QuadRenderer_AddQuad(const PointerQuad& q) override { quads.push_back(q); }
  int32_t width = 1920, height = 1080;
  std::vector<PointerQuad> quads;
};

class PointerTestWindowServices : public RecordingWindowServices {
 public:
  bool GameWantsCursor() override { return wantsCursor; }
  bool wantsCursor = false;
};

class PointerTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    // The window double has to be installed before the mode change, which takes its display mode
    // from the installed services.
    WindowServices_Install(&window);
    window.SetDisplayMode(2);  // a 1280 x 720 window over the 1920 x 1080 back buffer
    Window_ChangeDisplayMode(false);
    InputServices_Install(&Shell_InputServices());
    PointerServices_Install(&screen);
    Pointer_Reset();
  }
  void TearDown() override {
    // Unlocks first, because a test that stopped early may leave the registry locked, and a locked
    // registry refuses images in the next test.
    CursorImages_SetLocked(false);
    CursorImages_Clear();
    PointerServices_Install(nullptr);
    Pointer_Reset();
    InputServices_Install(nullptr);
    InputFixture::TearDown();
  }
  // One frame of input. Messages are pumped first, so that the recentring and the device poll work
  // on the focus state those messages leave behind.
  static void Step() {
    Window_PumpMessages();
    Cursor_RecentreOnFocus();
    Input_UpdateDevices();
  }
  // The buttons value carries changes, not the held state: after 0x0001 has pressed the primary
  // button, a later call with 0 leaves it down.
  static void Mouse(int32_t dx, int32_t dy, uint16_t buttons = 0) {
    PlatRawInput_InjectMouse(PlatRawMouse{0, buttons, 0, dx, dy}, false);
  }
  PointerTestServices screen;
  PointerTestWindowServices window;
};

TEST_F(PointerTest, RelativeMovesStopAtTheEdgeAndCountOnlyTheDistanceMoved) {
  Pointer* p = Pointer_Current();
  p->x = 0.9f;
  p->keepPosition = 1;
  Pointer_MoveRelative(960.0f, 0.0f);  // half the screen
  // 0.9 + 960 / 1920 would be 1.4. The position stops at 1, and the motion keeps only the 0.1
  // really travelled.
  EXPECT_FLOAT_EQ(p->x, 1.0f);
  EXPECT_NEAR(p->motionX, 0.1f, 1e-6f);
  EXPECT_EQ(p->keepPosition, 0);
  p->sensitivity = 2.0f;
  Pointer_MoveRelative(0.0f, -270.0f);
  EXPECT_FLOAT_EQ(p->y, 0.0f);
  // -270 / 1080 is -0.25, doubled by the sensitivity to -0.5, which takes y from 0.5 exactly to
  // the top edge.
  EXPECT_NEAR(p->motionY, -0.5f, 1e-6f);
  screen.width = 0;  // no screen: no move
  Pointer_MoveRelative(-100.0f, 0.0f);
  EXPECT_FLOAT_EQ(p->x, 1.0f);
}

TEST_F(PointerTest, PixelPositionsDivideByTheLastPixel) {
  // The pixel is limited to 0 up to the width and then divided by width - 1, so 5000 becomes 1920
  // / 1919, slightly above 1. At width 1 the divisor is held at 1 to avoid dividing by zero, so
  // pixel 7 gives 1.
  struct Case {
    int32_t width;
    float px;
    float x;
  } cases[] = {{1920, 1919.0f, 1.0f}, {1920, 0.0f, 0.0f}, {1920, 5000.0f, 1920.0f / 1919.0f},
               {1920, -3.0f, 0.0f},   {1, 0.0f, 0.0f},    {1, 7.0f, 1.0f},
               {2, 1.0f, 1.0f}};
  for (const Case& c : cases) {
    Pointer_Reset();
    screen.width = c.width;
    Pointer_SetPixel(c.px, 0.0f);
    EXPECT_FLOAT_EQ(Pointer_Current()->x, c.x) << c.width << " " << c.px;
  }
  Pointer_Reset();
  screen.width = 0;
  Pointer_SetPixel(10.0f, 10.0f);
  EXPECT_FLOAT_EQ(Pointer_Current()->x, 0.5f);
}

TEST_F(PointerTest, CapturedMouseMovesRelativelyAndRecentresTheCursor) {
  Step();  // the window holds the mouse from now on
  ASSERT_TRUE(Window_CursorCaptured());
  Mouse(192, 0);
  Step();
  // 0.5 + 192 / 1920. Dividing by the 1280 pixel window instead would give 0.65.
  EXPECT_NEAR(Pointer_Current()->x, 0.6f, 1e-5f);
  PlatRect client{};
  Window_GetClientScreenRect(&client);
  int32_t cx = 0, cy = 0;
  PlatCursor_GetPos(&cx, &cy);
  EXPECT_EQ(cx, client.left + (client.right - client.left) / 2);
  EXPECT_EQ(cy, client.top + (client.bottom - client.top) / 2);
}

TEST_F(PointerTest, VisibleCursorPlacesThePointerUnderTheCursor) {
  window.wantsCursor = true;
  PlatRect client{};
  Window_GetClientScreenRect(&client);
  ASSERT_EQ(client.right - client.left, 1280);
  PlatCursor_SetPos(client.left + 320, client.top);
  Step();
  // Pixel 320 of 1280 corresponds to 480 of 1920, which is then divided by the last pixel, 1919.
  EXPECT_FLOAT_EQ(Pointer_Current()->x, 480.0f / 1919.0f);  // scaled to the back buffer
  EXPECT_FLOAT_EQ(Pointer_Current()->y, 0.0f);
  // Keep-position moves relatively instead of jumping.
  Pointer_Current()->x = 0.5f;
  Pointer_Current()->keepPosition = 1;
  // 96 / 1920 adds 0.05 to 0.5. The flag is used up by this one move, so it has to be set again to
  // hold the position another time.
  Mouse(96, 0);
  Step();
  EXPECT_NEAR(Pointer_Current()->x, 0.55f, 1e-5f);
  EXPECT_EQ(Pointer_Current()->keepPosition, 0);
}

TEST_F(PointerTest, InactiveWindowLeavesPointerAndCursorAlone) {
  PlatWindow_InjectActivate(false);
  Step();
  // The baseline is read after the step that delivers the deactivation, so only cursor moves made
  // while inactive can change it.
  const uint32_t moves = PlatCursor_MoveCount();
  Mouse(500, 500);
  Step();
  Step();
  EXPECT_FLOAT_EQ(Pointer_Current()->x, 0.5f);
  EXPECT_FLOAT_EQ(Pointer_Current()->y, 0.5f);
  EXPECT_EQ(PlatCursor_MoveCount(), moves);
}

TEST_F(PointerTest, IdleTimeGrowsWithoutMotionAndAClickResetsIt) {
  Step();
  for (int i = 0; i < 3; ++i) {
    Step();
    Pointer_UpdateIdle();
  }
  // Each step adds one frame of 1/60 second, so three make 0.05.
  EXPECT_NEAR(Pointer_Current()->idleTime, 3.0f / 60.0f, 1e-5f);
  Mouse(0, 0, 0x0001);  // primary down, no motion
  Step();
  Pointer_UpdateIdle();
  EXPECT_FLOAT_EQ(Pointer_Current()->idleTime, 0.0f);
  Step();
  Pointer_UpdateIdle();
  EXPECT_GT(Pointer_Current()->idleTime, 0.0f);  // held, not pressed again
  Mouse(50, 0);
  Step();
  Pointer_UpdateIdle();
  EXPECT_FLOAT_EQ(Pointer_Current()->idleTime, 0.0f);
  // Pointer_UpdateIdle passes the motion on to lastMotionX and zeroes motionX, so movement already
  // counted cannot reset the idle time again.
  EXPECT_GT(Pointer_Current()->lastMotionX, 0.0f);
  EXPECT_FLOAT_EQ(Pointer_Current()->motionX, 0.0f);
}

TEST_F(PointerTest, ImageRegistryAndTheDrawnQuad) {
  int texture = 0;
  const CursorImage arrow{2, 3, 32, 32, 0.0f, 0.0f, 0.5f, 0.25f, &texture};
  Pointer_Draw();
  EXPECT_TRUE(screen.quads.empty());  // no image yet
  CursorImages_SetLocked(true);
  EXPECT_FALSE(CursorImages_Add(arrow));
  CursorImages_SetLocked(false);
  ASSERT_TRUE(CursorImages_Add(arrow));
  EXPECT_FALSE(CursorImages_Add(arrow));  // one image per key
  CursorImages_SelectPointer();
  ASSERT_NE(CursorImages_Current(), nullptr);
  Pointer_SetPixel(100.0f, 200.0f);
  Pointer_Draw();
  ASSERT_EQ(screen.quads.size(), 1u);
  const PointerQuad& q = screen.quads[0];
  // The position is cut to a whole pixel before the image's offset of 2 and 3 comes off. Pixel 100
  // is stored as 100 / 1919, comes back as about 100.05, is cut to 100, and puts the left edge at
  // 98.
  const float left = float(int32_t(1920.0f * Pointer_Current()->x)) - 2.0f;
  const float top = float(int32_t(1080.0f * Pointer_Current()->y)) - 3.0f;
  EXPECT_FLOAT_EQ(q.x[0], left);
  EXPECT_FLOAT_EQ(q.y[0], top);
  EXPECT_FLOAT_EQ(q.x[2], left + 32.0f);
  EXPECT_FLOAT_EQ(q.y[2], top + 32.0f);
  // Corners run from the top left by way of the top right: corner 1 has the right-hand u, corner 3
  // the bottom v.
  EXPECT_FLOAT_EQ(q.u[1], 0.5f);
  EXPECT_FLOAT_EQ(q.v[3], 0.25f);
  EXPECT_EQ(q.colour, 0xFFFFFFFFu);
  EXPECT_EQ(q.texture, &texture);
  // A blocked pointer and a visible system cursor each suppress the drawing on their own, so the
  // count stays at 1.
  Pointer_Current()->blocked = 1;
  Pointer_Draw();
  Pointer_Current()->blocked = 0;
  window.wantsCursor = true;
  Pointer_Draw();
  EXPECT_EQ(screen.quads.size(), 1u);
  CursorImages_Clear();
  EXPECT_EQ(CursorImages_Current(), nullptr);
  // Clearing also forgets the key, so the image refused earlier as a duplicate is accepted again.
  EXPECT_TRUE(CursorImages_Add(arrow));
}
