/*
 * Loads short event scripts as text, checks which ones the parser accepts, and then feeds accepted
 * scripts frame by frame to see what they cause. The effects are read back as window messages
 * through Drain, as key state, as the cursor position or as pad state. The script, the windows and
 * the pads are shared by the whole process, so the fixture resets them before and after its tests.
 */
#include "platform/input_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pad.h"
#include "platform/window.h"

namespace {

bool Load(const std::string& text, std::string* why) {
  char buffer[320];
  // The size is passed along, so a NUL inside the text reaches the parser instead of ending the
  // script. The reason is copied out on success too and must then be an empty string.
  const bool ok = PlatInputScript_Load(text.data(), text.size(), buffer, sizeof buffer);
  *why = buffer;
  return ok;
}

class InputScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    PlatWindow_ResetAll();
    PlatPad_ResetAll();
    PlatInputScript_Clear();
    // The tests expect an empty queue before the first event, so making the window must leave no
    // message behind.
    window = PlatWindow_Create("Quillfen", -9999, -9999, kPlatStyleOverlapped, 0, nullptr);
  }
  void TearDown() override {
    PlatInputScript_Clear();
    PlatWindow_ResetAll();
    PlatPad_ResetAll();
  }
  std::vector<PlatMsg> Drain() {
    // The loop ends because a peek also takes the message off the queue, so a second call returns
    // only what was posted since the first.
    std::vector<PlatMsg> out;
    PlatMsg m;
    while (PlatWindow_Peek(&m)) out.push_back(m);
    return out;
  }
  // Read only by the cursor test, for its client rectangle; script lines name no window.
  uint32_t window = 0;
};

TEST_F(InputScriptTest, LinesAreCheckedOnRead) {
  struct Case {
    std::string text;
    const char* why;  // null: accepted
  };
  // The 16 visible and separating characters would pass alone. Trailing blanks push the line over
  // the limit, so the limit counts the line as written, before any trimming.
  const std::string longLine = "1 key down 0x1B " + std::string(kPlatInputScriptMaxLine, ' ');
  // The accepted texts fix the loose parts of the format: a frame may repeat, codes may be decimal
  // or hex, blank lines and a carriage return are allowed, and the last line needs no newline.
  // Reasons count lines from 1 and show an unprintable byte as "?", as the escape byte case does.
  // The NUL case gives its length, 16, because a string built from the bare literal would stop
  // after "2 cl".
  const std::vector<Case> cases = {
      {"120 key down 0x1B\n121 key up 27\n", nullptr},
      {"# a comment\n\n  300 char A   # typed\r\n310 mouse move 12 -4\n", nullptr},
      {"311 mouse button left down\n312 mouse button x2 up\n313 mouse wheel -120\n", nullptr},
      {"400 pad 0 button 0x1000 down\n401 pad 3 stick left 0.0 1.0\n402 pad 1 trigger right .5\n", nullptr},
      {"5 pad 2 connect\n5 pad 2 disconnect\n500 close", nullptr},
      {"7 char 0x20\n7 char 0x23\n", nullptr},
      {"8 mouse at 0 0\n9 mouse at 1919 1079\n", nullptr},
      {"1 mouse at -1 5\n", "line 1: a cursor position runs from 0 to 65536"},
      {"1 mouse at 5\n", "line 1: too few words: FRAME mouse at X Y"},
      {"7 char #\n", "line 1: too few words: FRAME char C"},  // "#" starts a comment: type it as 0x23
      {"10 key down 0x1B\n9 key up 0x1B\n", "line 2: frame 9 comes after frame 10"},
      {"0 close\n", "line 1: a line starts with its frame number, from 1 to 2147483647, not \"0\""},
      {"2147483648 close\n", "line 1: a line starts with its frame number"},
      {"close\n", "line 1: a line starts with its frame number, from 1 to 2147483647, not \"close\""},
      {"1 jump\n", "line 1: unknown event \"jump\""},
      {"1 key press 0x1B\n", "line 1: expected down or up, not \"press\""},
      {"1 key down 0x100\n", "line 1: key codes run from 1 to 255, not \"0x100\""},
      {"1 key down 0\n", "line 1: key codes run from 1 to 255"},
      {"1 key down\n", "line 1: too few words: FRAME key down|up CODE"},
      {"1 close now\n", "line 1: too many words: FRAME close"},
      {"1 char AB\n", "line 1: a character is one visible character or a code from 1 to 0xFFFF, not \"AB\""},
      {"1 char 0x10000\n", "line 1: a character is one visible character"},
      {"1 mouse move 70000 0\n", "line 1: mouse motion runs from -65536 to 65536"},
      {"1 mouse button thumb down\n", "line 1: unknown mouse button \"thumb\""},
      {"1 mouse wheel 40000\n", "line 1: a wheel delta runs from -32768 to 32767"},
      {"1 pad 4 connect\n", "line 1: pads are numbered 0 to 3, not \"4\""},
      {"1 pad 0 stick left 1.5 0\n", "line 1: stick positions run from -1 to 1"},
      {"1 pad 0 stick middle 0 0\n", "line 1: expected left or right, not \"middle\""},
      {"1 pad 0 trigger left -0.1\n", "line 1: a trigger runs from 0 to 1, not \"-0.1\""},
      {"1 pad 0 button 0 down\n", "line 1: pad button bits run from 1 to 0xFFFF, not \"0\""},
      {"1 pad 0 shake\n", "line 1: unknown pad event \"shake\""},
      {"1 close\n" + longLine + "\n", "line 2: longer than 200 characters"},
      {"1 key\x1b[2J down 1\n", "line 1: unknown event \"key?[2J\""},
      {std::string("1 close\n2 cl\0se\n", 16), "line 2: holds a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    std::string why;
    const bool ok = Load(c.text, &why);
    if (!c.why) {
      EXPECT_TRUE(ok) << why;
      EXPECT_TRUE(why.empty());
    } else {
      EXPECT_FALSE(ok);
      // Only the start of the reason must match, so a case may leave off its end, as the one for
      // key code 0 does. A reason shorter than the expected text still fails.
      EXPECT_EQ(why.compare(0, std::strlen(c.why), c.why), 0) << why;
    }
  }
}

TEST_F(InputScriptTest, ARefusedScriptKeepsNothing) {
  std::string why;
  ASSERT_TRUE(Load("3 key down 0x41\n", &why));
  EXPECT_EQ(PlatInputScript_EventCount(), 1u);
  EXPECT_FALSE(Load("1 close\n2 key down 999\n", &why));
  EXPECT_EQ(PlatInputScript_EventCount(), 1u) << "the earlier script stays";
}

TEST_F(InputScriptTest, EventsReachTheQueueBeforeTheirFrame) {
  std::string why;
  ASSERT_TRUE(Load("2 key down 0x1B\n2 char A\n4 key up 0x1B\n4 mouse move 12 -4\n"
                   "5 mouse button right down\n6 close\n",
                   &why))
      << why;
  PlatInputScript_Feed(1);
  EXPECT_TRUE(Drain().empty()) << "nothing before frame 2";
  // Both events of frame 2 come out of one call, in the order of their lines.
  PlatInputScript_Feed(2);
  std::vector<PlatMsg> m = Drain();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].message, kWmKeyDown);
  EXPECT_EQ(m[0].wparam, 0x1Bu);
  EXPECT_TRUE(PlatKey_IsDown(0x1B));
  EXPECT_EQ(m[1].message, kWmChar);
  EXPECT_EQ(m[1].wparam, uint64_t('A'));
  // A frame that was skipped still gets its events, in their order.
  PlatInputScript_Feed(5);
  m = Drain();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].message, kWmKeyUp);
  EXPECT_FALSE(PlatKey_IsDown(0x1B));
  ASSERT_EQ(m[1].message, kWmInput);
  uint8_t record[kPlatRawMouseRecordSize];
  // The message's lparam names the raw input record. It is fetched after the queue was drained, so
  // a record has to outlast the removal of its message.
  ASSERT_GT(PlatRawInput_GetData(m[1].lparam, record, sizeof record, kPlatRawHeaderSize), 0);
  int32_t x = 0, y = 0;
  uint16_t buttons = 0;
  // The mouse data follows the header: button flags at offset 4, then signed x and y motion at 12
  // and 16. Copying the bytes avoids reading through a misaligned pointer.
  std::memcpy(&buttons, record + kPlatRawHeaderSize + 4, 2);
  std::memcpy(&x, record + kPlatRawHeaderSize + 12, 4);
  std::memcpy(&y, record + kPlatRawHeaderSize + 16, 4);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -4);
  // Plain motion carries no button change.
  EXPECT_EQ(buttons, 0);
  ASSERT_EQ(m[2].message, kWmInput);
  ASSERT_GT(PlatRawInput_GetData(m[2].lparam, record, sizeof record, kPlatRawHeaderSize), 0);
  std::memcpy(&buttons, record + kPlatRawHeaderSize + 4, 2);
  EXPECT_EQ(buttons, 1u << 2) << "right button down";
  PlatInputScript_Feed(6);
  m = Drain();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, kWmClose);
  // The count runs on across calls: two events at frame 2, three by frame 5 and one at frame 6.
  EXPECT_EQ(PlatInputScript_EventsFed(), 6u);
  PlatInputScript_Feed(100);
  EXPECT_TRUE(Drain().empty()) << "each event is fed once";
}

// "mouse at" puts the system cursor over the window's client area, as a
// user's hand would; it posts no message of its own.
TEST_F(InputScriptTest, TheCursorIsPutAtAClientPixel) {
  std::string why;
  ASSERT_TRUE(Load("3 mouse at 30 40\n", &why)) << why;
  PlatRect client{};
  ASSERT_TRUE(PlatWindow_GetClientScreenRect(window, &client));
  PlatInputScript_Feed(3);
  int32_t x = 0, y = 0;
  PlatCursor_GetPos(&x, &y);
  // Script positions are client pixels but the cursor is read in screen pixels, so a client area
  // starting at x 100 would give 130.
  EXPECT_EQ(x, client.left + 30);
  EXPECT_EQ(y, client.top + 40);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(InputScriptTest, PadInputPlugsThePadInAndKeepsItsState) {
  std::string why;
  ASSERT_TRUE(Load("1 pad 1 button 0x1000 down\n1 pad 1 button 0x2000 down\n2 pad 1 stick left -1 0.5\n"
                   "2 pad 1 trigger right 1\n3 pad 1 button 0x1000 up\n4 pad 1 disconnect\n",
                   &why))
      << why;
  PlatPadState s{};
  EXPECT_EQ(PlatPad_GetState(1, &s), kPlatPadNotConnected);
  PlatInputScript_Feed(1);
  std::vector<PlatMsg> m = Drain();
  // Two button events in this frame make one message, because the first already plugged the pad
  // in.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, kWmDeviceChange) << "plugging a pad in is a device change";
  ASSERT_EQ(PlatPad_GetState(1, &s), kPlatPadSuccess);
  EXPECT_EQ(s.buttons, kPlatPadA | kPlatPadB);
  // This covers frames 2 and 3, so the state below holds the stick, the trigger and the release
  // together. Releasing 0x1000 leaves 0x2000 held.
  PlatInputScript_Feed(3);
  ASSERT_EQ(PlatPad_GetState(1, &s), kPlatPadSuccess);
  EXPECT_EQ(s.buttons, kPlatPadB);
  EXPECT_EQ(s.thumbLX, -32768);
  // Positions are scaled to the pad's integer ranges: -1 gives -32768, 0.5 gives 16384, and a full
  // trigger gives 255.
  EXPECT_EQ(s.thumbLY, 16384);
  EXPECT_EQ(s.rightTrigger, 255);
  EXPECT_TRUE(Drain().empty()) << "a pad already plugged in sends no device change";
  PlatInputScript_Feed(4);
  EXPECT_EQ(PlatPad_GetState(1, &s), kPlatPadNotConnected);
  EXPECT_EQ(Drain().size(), 1u);
}

}  // namespace
