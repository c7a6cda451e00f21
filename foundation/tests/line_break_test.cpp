#include "foundation/text/line_break.h"

#include <gtest/gtest.h>

TEST(LineBreakRule, LanguagesWithoutListsNeverBreak) {
  for (uint32_t language : {0u, 1u, 6u, 8u, 14u, 18u, 31u, 32u, 1000u}) {
    EXPECT_FALSE(Text_CanBreakBetween(language, 0x4E00, 0x4E01)) << language;
    EXPECT_FALSE(Text_CanBreakBetween(language, u'a', u' ')) << language;
  }
}

TEST(LineBreakRule, PerLanguageLists) {
  struct Case {
    uint32_t language;
    char16_t before, after;
    bool canBreak;
  } cases[] = {
      {7, 0x65E5, 0x672C, true},    // two kanji
      {7, 0x65E5, 0x3002, false},   // before the ideographic full stop
      {7, 0x300C, 0x65E5, false},   // after the left corner bracket
      {7, 0x3002, 0x65E5, true},    // after the full stop
      {7, 0x65E5, 0x3087, false},   // small yo, listed twice
      {7, 0x816F, 0x65E5, false},   // the list's Shift-JIS code, kept as given
      {7, 0xFF5B, 0x65E5, true},    // so the fullwidth brace may end a line
      {7, u'A', u'1', false},       // alphanumerics stay together
      {7, 0xFF21, u'b', false},     // fullwidth A and ASCII b
      {7, u'A', 0x65E5, true},
      {15, 0x4E2D, 0xFF0C, false},  // zh: before the fullwidth comma
      {15, 0xFF10, 0x4E2D, false},  // zh: fullwidth digit may not end a line
      {15, 0x4E2D, 0x6587, true},
      {16, 0x4E2D, 0xFE30, false},  // ct: vertical two-dot leader
      {16, 0xFE35, 0x4E2D, false},
      {16, 0x4E2D, 0x6587, true},
      {17, u'A', u'1', false},      // ko
      {17, 0xAC00, 0xAC01, true},   // two Hangul syllables
      {17, 0xAC00, u'!', false},
      {17, u'\\', 0xAC00, false},   // ko only: the backslash may not end a line
      {15, u'\\', 0x4E2D, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text_CanBreakBetween(c.language, c.before, c.after), c.canBreak)
        << c.language << " " << int(c.before) << " " << int(c.after);
}
