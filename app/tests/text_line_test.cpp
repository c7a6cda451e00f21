// Text-line editing: one table of edits (with the repairs of a cursor past
// the text or the capacity), the special key codes, and the editing keys of
// the keyboard acting on the frame they go down.
#include "app/input/text_line.h"

#include <gtest/gtest.h>

#include <string>

#include "app/platform_glue/shell_services.h"
#include "app/tests/input_test_support.h"

TEST(TextLineTest, EditTable) {
  struct Case {
    const char16_t* before;
    uint32_t capacity;
    uint32_t cursor;
    uint32_t code;
    const char16_t* after;
    uint32_t cursorAfter;
  } cases[] = {
      {u"abc", 4, 3, 'd', u"abc", 3},            // full: refused
      {u"abc", 5, 3, 'd', u"abcd", 4},           // append
      {u"abc", 5, 1, 'X', u"aXbc", 2},           // insert in the middle
      {u"abc", 8, 0, kTextCodeBackspace, u"abc", 0},
      {u"abc", 8, 2, kTextCodeBackspace, u"ac", 1},
      {u"abc", 8, 1, kTextCodeDelete, u"ac", 1},
      {u"abc", 8, 3, kTextCodeDelete, u"abc", 3},
      {u"abc", 8, 1, kTextCodeKeypad0 + 5, u"a5bc", 2},
      {u"abc", 8, 1, kTextCodeUp, u"abc", 1},
      {u"abc", 8, 1, kTextCodeDown, u"abc", 1},
      {u"abc", 8, 1, kTextCodePageUp, u"abc", 1},
      {u"abc", 8, 1, kTextCodePageDown, u"abc", 1},
      {u"abc", 8, 1, kTextCodeBackQuote, u"abc", 1},
      {u"abc", 8, 1, 0xE01B, u"abc", 1},         // F1
      {u"abc", 8, 1, 27, u"abc", 1},             // a control character
      {u"abc", 8, 1, kTextCodeEnd, u"abc", 3},
      {u"abc", 8, 2, kTextCodeHome, u"abc", 0},
      {u"abc", 8, 0, kTextCodeLeft, u"abc", 0},
      {u"abc", 8, 2, kTextCodeLeft, u"abc", 1},
      {u"abc", 8, 3, kTextCodeRight, u"abc", 3},
      {u"abc", 8, 1, kTextCodeRight, u"abc", 2},
      // A cursor between the text's end and the capacity is the text's end.
      {u"abc", 8, 6, 'd', u"abcd", 4},
      {u"abc", 8, 6, kTextCodeBackspace, u"ab", 2},
      {u"abc", 8, 6, kTextCodeDelete, u"abc", 3},
      // A cursor at the capacity is repaired.
      {u"abc", 8, 8, kTextCodeBackspace, u"", 0},
      {u"abc", 8, 9, kTextCodeDelete, u"", 0},
      {u"abc", 8, 8, 'z', u"z", 1},
      {u"abc", 8, 8, kTextCodeLeft, u"abc", 2},
      {u"", 1, 1, 'z', u"", 1},                  // no room for a character and its NUL
      {u"", 1, 1, kTextCodeBackspace, u"", 0},
  };
  for (const Case& c : cases) {
    char16_t line[16] = {};
    std::u16string before(c.before);
    for (size_t i = 0; i < before.size(); ++i) line[i] = before[i];
    line[15] = u'#';  // a guard past every capacity used here
    uint32_t cursor = c.cursor;
    TextLine_Edit(c.code, line, c.capacity, &cursor);
    std::string label = "code " + std::to_string(c.code) + " cursor " + std::to_string(c.cursor);
    EXPECT_EQ(std::u16string(line), std::u16string(c.after)) << label;
    EXPECT_EQ(cursor, c.cursorAfter) << label;
    EXPECT_EQ(line[15], u'#') << label;
  }
  // A line not terminated inside its capacity is left alone.
  char16_t full[3] = {u'a', u'b', u'c'};
  uint32_t cursor = 1;
  TextLine_Edit(kTextCodeBackspace, full, 3, &cursor);
  EXPECT_EQ(full[0], u'a');
  EXPECT_EQ(cursor, 1u);
}

TEST(TextLineTest, SpecialCodesMapToTheirKeys) {
  EXPECT_EQ(SpecialKeyCode_ToVirtualKey(0xE000), 19u);
  EXPECT_EQ(SpecialKeyCode_ToVirtualKey(0xE00A), 46u);
  EXPECT_EQ(SpecialKeyCode_ToVirtualKey(0xE010), 101u);
  EXPECT_EQ(SpecialKeyCode_ToVirtualKey(0xE017), 0u);
  EXPECT_EQ(SpecialKeyCode_ToVirtualKey(0xE02A), 127u);
  EXPECT_EQ(SpecialKeyCode_ToVirtualKey(0xE02B), 0u);
  EXPECT_EQ(SpecialKeyCode_FromVirtualKey(112), 0xE01B);
  EXPECT_EQ(SpecialKeyCode_FromVirtualKey(65), 0);
  EXPECT_EQ(SpecialKeyCode_FromVirtualKey(0), 0);
}

class TextLineKeysTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    InputServices_Install(&Shell_InputServices());
    TextInput_SetFocusedField(line, 16, &cursor);
  }
  void TearDown() override {
    TextInput_SetFocusedField(nullptr, 0, nullptr);
    InputServices_Install(nullptr);
    InputFixture::TearDown();
  }
  void Step() {
    Frame();
    TextInput_Update();
  }
  char16_t line[16] = u"abcd";
  uint32_t cursor = 0;
};

TEST_F(TextLineKeysTest, HeldDeleteDeletesOneCharacter) {
  Key(46, true);
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_EQ(std::u16string(line), u"bcd");
  Key(46, false);
  Step();
  Key(46, true);
  Step();
  EXPECT_EQ(std::u16string(line), u"cd");
}

TEST_F(TextLineKeysTest, TypedCharactersAndKeysOfOneFrame) {
  Key(35, true);  // End
  PlatWindow_InjectChar(u'e');
  PlatWindow_InjectChar(u'f');
  Step();
  EXPECT_EQ(std::u16string(line), u"abcdef");
  EXPECT_EQ(cursor, 6u);
  // The edit keys act only on this frame's published list.
  Key(35, false);
  Key(36, true);  // Home
  Frame();
  const char16_t other[] = u"x";
  TextInput_ApplyEditKeys(line, 16, &cursor, nullptr, other);
  EXPECT_EQ(cursor, 6u);
  uint32_t count = 0;
  const char16_t* typed = TextInput_TypedChars(&count);
  // A filter keeps the keys its caller handles itself.
  TextInput_ApplyEditKeys(line, 16, &cursor, [](uint32_t code) { return code == kTextCodeHome; }, typed);
  EXPECT_EQ(cursor, 6u);
  TextInput_ApplyEditKeys(line, 16, &cursor, nullptr, typed);
  EXPECT_EQ(cursor, 0u);
}

TEST_F(TextLineKeysTest, CharTypedFoldsLettersAndSpecialKeysGetCodes) {
  Key('Q', true);
  Key(112, true);  // F1: no character
  Frame();
  EXPECT_TRUE(Input_WasCharTyped('q'));
  EXPECT_FALSE(Input_WasCharTyped('Q'));
  EXPECT_TRUE(Input_WasCharTyped(0xE01B));
  EXPECT_FALSE(Input_WasCharTyped('w'));
}
