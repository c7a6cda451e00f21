#include "platform/window.h"

#include "platform/time.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

namespace {
class PlatWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatWindow_ClearQueue();
    PlatWindow_SetCloseAfterFrames(0);
  }
  void TearDown() override {
    PlatWindow_SetCloseAfterFrames(0);
    PlatWindow_ClearQueue();
    for (uint32_t w : made_) PlatWindow_Destroy(w);
  }
  uint32_t Make() {
    uint32_t w = PlatWindow_Create("t", 0, 0, kPlatStylePopup, 0, nullptr);
    PlatWindow_SetPos(w, false, 0, 0, 640, 480, 0);
    made_.push_back(w);
    return w;
  }
  std::vector<uint32_t> made_;
};
}  // namespace

TEST_F(PlatWindowTest, QueueIsFirstInFirstOut) {
  uint32_t w = Make();
  EXPECT_NE(w, 0u);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PlatWindow_GetSize(w, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  PlatWindow_Post(w, kWmKeyDown, 65, 7);
  PlatWindow_PostQuit(3);
  PlatMsg m{};
  ASSERT_TRUE(PlatWindow_Peek(&m));
  EXPECT_EQ(m.window, w);
  EXPECT_EQ(m.message, kWmKeyDown);
  EXPECT_EQ(m.wparam, 65u);
  EXPECT_EQ(m.lparam, 7);
  ASSERT_TRUE(PlatWindow_Peek(&m));
  EXPECT_EQ(m.message, kWmQuit);
  EXPECT_EQ(m.window, 0u);
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_FALSE(PlatWindow_Peek(&m));
  PlatWindow_Destroy(w);
  EXPECT_FALSE(PlatWindow_Exists(w));
  EXPECT_FALSE(PlatWindow_GetSize(w, &width, &height));
}

TEST_F(PlatWindowTest, FramesLimitPostsOneCloseToTheFirstWindow) {
  uint32_t first = Make();
  Make();
  PlatWindow_SetCloseAfterFrames(3);
  PlatMsg m{};
  for (int i = 0; i < 2; ++i) {
    PlatWindow_FrameTick();
    EXPECT_FALSE(PlatWindow_Peek(&m)) << "frame " << i + 1;
  }
  PlatWindow_FrameTick();
  ASSERT_TRUE(PlatWindow_Peek(&m));
  EXPECT_EQ(m.message, kWmClose);
  EXPECT_EQ(m.window, first);
  // Later frames do not post it again.
  PlatWindow_FrameTick();
  PlatWindow_FrameTick();
  EXPECT_FALSE(PlatWindow_Peek(&m));
  EXPECT_EQ(PlatWindow_FramesTicked(), 5u);

  // 0 turns the limit off.
  PlatWindow_SetCloseAfterFrames(0);
  for (int i = 0; i < 10; ++i) PlatWindow_FrameTick();
  EXPECT_FALSE(PlatWindow_Peek(&m));
}

TEST_F(PlatWindowTest, TerminationSignalBecomesOneClose) {
  uint32_t w = Make();
  PlatWindow_InstallSignalHandlers();
  std::raise(SIGTERM);  // the handler only sets a flag; the process goes on
  PlatMsg m{};
  ASSERT_TRUE(PlatWindow_Peek(&m));
  EXPECT_EQ(m.message, kWmClose);
  EXPECT_EQ(m.window, w);
  EXPECT_FALSE(PlatWindow_Peek(&m));
}

// A signal lands on whichever thread the kernel picks, a task worker as
// often as the main thread: the main thread's pump still sees it once, and
// the flag between the two is no data race (the thread checker reports one
// on a plain flag: the main thread reads it here with no other ordering).
TEST_F(PlatWindowTest, TerminationSignalOnAnotherThreadBecomesOneClose) {
  uint32_t w = Make();
  PlatWindow_InstallSignalHandlers();
  std::thread worker([] { std::raise(SIGTERM); });
  PlatMsg m{};
  bool closed = false;
  for (int i = 0; i < 50000000 && !closed; ++i) closed = PlatWindow_Peek(&m);
  worker.join();
  ASSERT_TRUE(closed);
  EXPECT_EQ(m.message, kWmClose);
  EXPECT_EQ(m.window, w);
  EXPECT_FALSE(PlatWindow_Peek(&m));
}

namespace {
std::vector<PlatMsg> g_sent;
int64_t RecordingProc(uint32_t window, uint32_t message, uint64_t wparam, int64_t lparam) {
  g_sent.push_back(PlatMsg{window, message, wparam, lparam});
  return 7;
}
}  // namespace

TEST_F(PlatWindowTest, SendingCallsTheProcedureAtOnceAndMovesSendSize) {
  PlatWindow_ResetAll();
  g_sent.clear();
  uint32_t w = PlatWindow_Create("t", 10, 20, kPlatStyleOverlapped, 0, &RecordingProc);
  EXPECT_EQ(PlatWindow_Send(w, kWmPaint, 0, 0), 7);
  ASSERT_TRUE(PlatWindow_SetPos(w, false, 100, 50, 816, 639, 0));
  ASSERT_EQ(g_sent.size(), 3u);
  EXPECT_EQ(g_sent[1].message, kWmMove);
  EXPECT_EQ(g_sent[2].message, kWmSize);
  // The overlapped frame is taken off the window rectangle.
  EXPECT_EQ(g_sent[2].lparam, int64_t(800 | (600 << 16)));
  PlatRect client{};
  ASSERT_TRUE(PlatWindow_GetClientScreenRect(w, &client));
  EXPECT_EQ(client.left, 100 + kPlatFrameSide);
  EXPECT_EQ(client.top, 50 + kPlatFrameTop);
  // A display mode change sends WM_DISPLAYCHANGE before it returns; a
  // forced failure changes nothing.
  PlatDisplay_SetChangeFails(true);
  EXPECT_FALSE(PlatDisplay_ChangeMode(kPlatMonitorId, 0));
  PlatDisplay_SetChangeFails(false);
  ASSERT_TRUE(PlatDisplay_ChangeMode(kPlatMonitorId, 0));
  EXPECT_EQ(g_sent.back().message, kWmDisplayChange);
  EXPECT_EQ(PlatDisplay_MonitorRect(kPlatMonitorId).right, 640);
  PlatWindow_ResetAll();
}

TEST_F(PlatWindowTest, RawInputBufferHoldsAlignedRecordsAndMessagesHoldHandles) {
  PlatWindow_ResetAll();
  uint32_t w = PlatWindow_Create("t", 0, 0, kPlatStylePopup, 0, nullptr);
  PlatRawInput_InjectMouse(PlatRawMouse{0, 0x0001, 0, 5, -3}, false);
  PlatRawInput_InjectKeyboardRecord();
  PlatRawInput_InjectMouse(PlatRawMouse{kPlatRawMouseAbsolute, 0, 0, 100, 200}, false);
  EXPECT_EQ(PlatRawInput_BufferSize(kPlatRawHeaderSize), int32_t(kPlatRawMouseRecordSize));
  EXPECT_EQ(PlatRawInput_BufferSize(16), -1) << "only the 24-byte header is understood";
  uint8_t buf[512];
  uint32_t size = sizeof buf;
  ASSERT_EQ(PlatRawInput_GetBuffer(buf, &size, kPlatRawHeaderSize), 3);
  uint32_t type = 0, recSize = 0;
  std::memcpy(&type, buf + 48, 4);
  std::memcpy(&recSize, buf + 52, 4);
  EXPECT_EQ(type, kPlatRawTypeKeyboard);
  int32_t x = 0;
  std::memcpy(&x, buf + 48 + ((recSize + 7) & ~7u) + kPlatRawHeaderSize + 12, 4);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(PlatRawInput_BufferSize(kPlatRawHeaderSize), 0);

  PlatRawInput_InjectMouse(PlatRawMouse{0, 0, 0, 1, 2}, true);
  PlatMsg m{};
  ASSERT_TRUE(PlatWindow_Peek(&m));
  EXPECT_EQ(m.message, kWmInput);
  EXPECT_EQ(m.window, w);
  EXPECT_EQ(PlatRawInput_GetData(m.lparam, buf, sizeof buf, kPlatRawHeaderSize), int32_t(kPlatRawMouseRecordSize));
  EXPECT_EQ(PlatRawInput_GetData(99, buf, sizeof buf, kPlatRawHeaderSize), 0);
  PlatWindow_ResetAll();
}

TEST(PlatScreenTest, PacedWaitsEndOnTheNextRefresh) {
  const double period = double(kPlatTimeFrequency) / kPlatScreenRefreshHz;  // 166,666.7 ticks
  PlatTime_FakeEnable(true, 1000);
  PlatScreen_SetPacing(false);
  PlatScreen_WaitForRefresh();
  EXPECT_EQ(PlatTime_Counter(), 1000) << "unpaced runs never wait";

  PlatScreen_SetPacing(true);
  EXPECT_TRUE(PlatScreen_Pacing());
  PlatScreen_WaitForRefresh();  // the first wait sets the epoch and waits one refresh
  int64_t first = PlatTime_Counter();
  EXPECT_NEAR(double(first - 1000), double(period), 1.0);
  // A short frame waits for the rest of its refresh; a frame that overran
  // one refresh waits for the one after it, never for a past one.
  PlatTime_FakeAdvance(int64_t(period / 4));
  PlatScreen_WaitForRefresh();
  EXPECT_NEAR(double(PlatTime_Counter() - 1000), 2.0 * double(period), 1.0);
  PlatTime_FakeAdvance(int64_t(period * 1.5));
  PlatScreen_WaitForRefresh();
  EXPECT_NEAR(double(PlatTime_Counter() - 1000), 4.0 * double(period), 1.0);
  // Sixty paced frames take one second.
  int64_t start = PlatTime_Counter();
  for (int i = 0; i < 60; ++i) PlatScreen_WaitForRefresh();
  EXPECT_NEAR(double(PlatTime_Counter() - start), double(kPlatTimeFrequency), 2.0);
  PlatScreen_SetPacing(false);
  PlatTime_FakeEnable(false);
}
