#include "foundation/text/text_format.h"

#include "foundation/text/log_hook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Out {
  std::string text;
  uint32_t count;
};
struct WOut {
  std::u16string text;
  uint32_t count;
};

template <class... T>
Out Fmt(uint32_t size, const char* format, const T&... values) {
  char buf[256];
  memset(buf, '#', sizeof(buf));
  uint32_t n = String_Format(buf, format, size, 1, values...);
  return {std::string(buf), n};
}

template <class... T>
WOut FmtW(uint32_t size, const char16_t* format, const T&... values) {
  char16_t buf[256];
  for (char16_t& c : buf) c = u'#';
  uint32_t n = String_FormatWide(buf, format, size, 1, values...);
  return {std::u16string(buf), n};
}

}  // namespace

TEST(TextFormat, NarrowCases) {
  const char* nullText = nullptr;
  int probe = 77;
  struct Case {
    Out got;
    const char* want;
  } cases[] = {
      {Fmt(16, "%s", nullText), "[NULL]"},
      {Fmt(16, "%.2s", nullText), "[NULL]"},
      {Fmt(16, "%8s|", nullText), "  [NULL]|"},
      {Fmt(16, "%s", 5), "[NULL]"},  // a number where a string belongs
      {Fmt(16, "%s"), "[NULL]"},     // no value at all
      {Fmt(16, "%5s", "ab"), "   ab"},
      {Fmt(16, "%-5s|", "ab"), "ab   |"},
      {Fmt(16, "%05s", "ab"), "ab000"},
      {Fmt(16, "%.3s", "abcdef"), "abc"},
      {Fmt(16, "%*s|", 4, "ab"), "  ab|"},
      {Fmt(16, "%S", u"wide\u00e9\u20ac"), "wide\xe9?"},
      {Fmt(16, "[%c%c]", 'a', 0), "[a]"},
      {Fmt(16, "[%3c]", 'z'), "[  z]"},
      {Fmt(16, "%C%C", char16_t(0x41), char16_t(0x263A)), "A?"},
      {Fmt(16, "%c", 0x141), "A"},  // low byte only
      {Fmt(16, "abcdef"), "abcdef"},
      {Fmt(4, "abcdef"), "abc"},
      {Fmt(4, "%s", "abcdef"), "abc"},
      {Fmt(3, "abc"), "ab"},  // fills the buffer exactly: the last character gives way
      {Fmt(16, "%d%%", 7), "7%"},
      {Fmt(16, "%q%d", 5), "%q5"},  // unknown conversion consumes no value
      {Fmt(16, "50%"), "50%"},
      {Fmt(16, "%-4"), "%-4"},
      {Fmt(32, "Orvex_Task_System_%d", 3), "Orvex_Task_System_3"},
      {Fmt(32, "%5d|%-5d|%05d|%+d", 42, 42, 42, 42), "   42|42   |00042|+42"},
      {Fmt(32, "%x %X %#x %u", 255, 255, 255, -1), "ff FF 0xff 4294967295"},
      {Fmt(32, "%x|%llx", -1, -1ll), "ffffffff|ffffffffffffffff"},
      {Fmt(64, "%I64d %I64u", 12345678901234ll, 18446744073709551615ull), "12345678901234 18446744073709551615"},
      {Fmt(32, "%I64x", -2ll), "fffffffffffffffe"},
      {Fmt(32, "%hd %hu %hhu", 70000, 70000, 300), "4464 4464 44"},
      {Fmt(32, "%d", 3000000000u), "-1294967296"},  // an unsigned 32-bit value read as int
      {Fmt(32, "%ld %lu", 7l, 8ul), "7 8"},
      {Fmt(32, "%.2f %e %g", 1.005f * 2, 1.5, 0.25), "2.01 1.500000e+00 0.25"},
      {Fmt(32, "%8.3f|%-8.1f|", 3.14159, 2.0), "   3.142|2.0     |"},
      {Fmt(32, "%*.*f", 7, 2, 1.0), "   1.00"},
      {Fmt(32, "%.f", 1.25), "1"},
      {Fmt(32, "%f", 2), "2.000000"},  // an int where a float belongs is converted
      {Fmt(32, "%d", 2.75), "2"},
      {Fmt(32, "%d %f %x"), "0 0.000000 0"},  // missing values print 0
      {Fmt(32, "%p", reinterpret_cast<const void*>(0xABCDEF)), "0000000000ABCDEF"},
      {Fmt(32, "%p", nullptr), "0000000000000000"},
      {Fmt(32, "a%nb%d", &probe, 4), "ab4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.text, c.want);
    EXPECT_EQ(c.got.count, strlen(c.want)) << c.want;
  }
  EXPECT_EQ(probe, 77) << "%n must not write through its value";
}

TEST(TextFormat, WideCases) {
  const char16_t* nullWide = nullptr;
  const char* nullNarrow = nullptr;
  struct Case {
    WOut got;
    const char16_t* want;
  } cases[] = {
      {FmtW(16, u"%s", nullWide), u"[NULL]"},
      {FmtW(16, u"%S", nullNarrow), u"[NULL]"},
      {FmtW(16, u"%s|%S", u"\u20acw", "n\xe9"), u"\u20acw|n\u00e9"},  // s wide, S narrow widened
      {FmtW(16, u"%c%C", char16_t(0x20AC), 0x141), u"\u20acA"},   // c wide, C low byte
      {FmtW(16, u"%5s", u"ab"), u"   ab"},
      {FmtW(16, u"%-5s|%05s", u"ab", u"ab"), u"ab   |ab000"},
      {FmtW(16, u"%d-%04x-%.1f", -3, 0xbeef, 0.5), u"-3-beef-0.5"},
      {FmtW(17, u"%p", reinterpret_cast<const void*>(0x1F)), u"000000000000001F"},
      {FmtW(4, u"abcdef"), u"abc"},
      {FmtW(16, u"%q%%%"), u"%q%%"},
      {FmtW(32, u"Orvex_Task_System_%d", 3), u"Orvex_Task_System_3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.text, c.want);
    EXPECT_EQ(c.got.count, std::u16string(c.want).size());
  }
}

TEST(TextFormat, TerminationAndBounds) {
  char buf[8];
  memset(buf, '#', sizeof(buf));
  // Without the always-terminate flag a cut output fills the buffer and is not terminated.
  EXPECT_EQ(String_Format(buf, "abcdef", 4, 0), 4u);
  EXPECT_EQ(std::string(buf, 5), "abcd#");
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(String_Format(buf, "abcdef", 4, 1), 3u);
  EXPECT_EQ(std::string(buf, 5), std::string("abc\0#", 5));
  // Padding and numbers are cut at the buffer's end too.
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(String_Format(buf, "%20d", 5, 0, 1), 5u);
  EXPECT_EQ(std::string(buf, 6), "     #");
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(String_Format(buf, "%-20s", 5, 0, "x"), 5u);
  EXPECT_EQ(std::string(buf, 6), "x    #");

  // Size 0, null buffer and null format write nothing.
  memset(buf, '#', sizeof(buf));
  EXPECT_EQ(String_Format(buf, "abc", 0, 1), 0u);
  EXPECT_EQ(buf[0], '#');
  EXPECT_EQ(String_Format(nullptr, "abc", 8, 1), 0u);
  EXPECT_EQ(String_Format(buf, nullptr, 8, 1), 0u);
  EXPECT_EQ(buf[0], '#');

  char16_t wbuf[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(String_FormatWide(wbuf, u"abcdef", 3, 0), 3u);
  EXPECT_EQ(std::u16string(wbuf, 4), u"abc#");
}

TEST(TextFormat, HugeFieldsStayInsideScratchAndBuffer) {
  char buf[200];
  // A numeric conversion is cut to its 120-character scratch area.
  uint32_t n = String_Format(buf, "%300d|", sizeof(buf), 1, 1);
  EXPECT_EQ(n, 121u);
  EXPECT_EQ(buf[120], '|');
  n = String_Format(buf, "%.*f", sizeof(buf), 1, 1000000000, 1.0);
  EXPECT_EQ(n, 120u);
  EXPECT_EQ(std::string(buf, 4), "1.00");
  // A huge "*" width for a string is bounded by the buffer.
  n = String_Format(buf, "%*s", sizeof(buf), 1, 2000000000, "x");
  EXPECT_EQ(n, sizeof(buf) - 1);
}

// The numeric conversions give the standard library's text byte for byte:
// every format of the table over every value, against snprintf (floats the
// formatter writes itself and those it hands on, cut to the scratch area).
TEST(TextFormat, NumbersMatchTheStandardLibrary) {
  const char* floatFormats[] = {"%f", "%.3f", "%.0f", "%.f", "%#.0f", "%+.2f", "% .1f", "%010.3f", "%-10.2f|",
                                "%+08.1f", "%8.3f", "%e", "%.2e", "%E", "%+012.3E", "%g", "%.3g", "%.0g",
                                "%G", "%#g", "%-12g|", "%010g", "%.17g", "%.20f", "%.40e", "%.110f"};
  const double floats[] = {0.0, -0.0, 1.0, -1.5, 0.25, 1.005, 2.5, 0.5, 1e-7, 123456.789, -9.999999,
                           0.125, 1e21, 6.02214076e23, -1.7976931348623157e308, 5e-324, 3.14159265358979,
                           1e300, 999.9995, 0.1 + 0.2, INFINITY, -INFINITY, NAN};
  for (const char* f : floatFormats) {
    for (double v : floats) {
      // The conversion is cut to the scratch area; a "|" after it follows.
      std::string conversion = f;
      const bool bar = conversion.back() == '|';
      if (bar) conversion.pop_back();
      char want[512];
      std::snprintf(want, sizeof(want), conversion.c_str(), v);
      const std::string expected = std::string(want).substr(0, 120) + (bar ? "|" : "");
      char got[256];
      String_Format(got, f, sizeof(got), 1, v);
      EXPECT_EQ(std::string(got), expected) << f << " of " << v;
    }
  }
  const char* intFormats[] = {"%d", "%5d", "%-5d|", "%05d", "%+d", "% d", "%.3d", "%08.3d", "%.0d",
                              "%x", "%08x", "%#x", "%#010X", "%o", "%#o", "%u", "%12u", "%-+7d|"};
  const int ints[] = {0, 1, -1, 7, 42, -42, 100, 65535, 2147483647, -2147483647 - 1};
  for (const char* f : intFormats) {
    for (int v : ints) {
      char want[64];
      std::snprintf(want, sizeof(want), f, v);
      char got[64];
      String_Format(got, f, sizeof(got), 1, v);
      EXPECT_EQ(std::string(got), std::string(want)) << f << " of " << v;
    }
  }
}

// The log goes through the engine's formatter, so its meanings hold there
// too ("%I64" prefixes, a value of the wrong kind read as 0 or as a null
// string instead of stray memory).
TEST(TextFormat, LogMessagesUseTheEngineFormatter) {
  static std::string logged;
  logged.clear();
  LogHook_Install([](const char* text) { logged += text; });
  Log_Printf("%I64u|%s\n", uint64_t(1) << 40, 7);
  Log_Printf("%s\n");  // a missing value
  LogHook_Install(nullptr);
  std::string expectNull = Fmt(64, "%s", static_cast<const char*>(nullptr)).text;
  EXPECT_EQ(logged, "1099511627776|" + expectNull + "\n" + expectNull + "\n");
}

// The integer conversions are written by hand: every mix of flags, width
// and precision must give what the C library gives.
TEST(TextFormat, IntegerConversionsMatchTheCLibrary) {
  const char* flagSets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#", "+-"};
  const char* widths[] = {"", "1", "6", "25"};
  const char* precisions[] = {"", ".", ".0", ".1", ".4", ".12"};
  const int64_t signedValues[] = {0, 1, -1, 7, 8, -42, 100, 99999, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
  const uint64_t unsignedValues[] = {0, 1, 8, 255, 0xDEADBEEFull, 0xFFFFFFFFull, UINT64_MAX};
  char fmt[32], ours[160], theirs[160];
  for (const char* f : flagSets)
    for (const char* w : widths)
      for (const char* p : precisions) {
        for (char c : {'d', 'i'})
          for (int64_t v : signedValues) {
            std::snprintf(fmt, sizeof(fmt), "%%%s%s%sll%c", f, w, p, c);
            std::snprintf(theirs, sizeof(theirs), fmt, static_cast<long long>(v));
            String_Format(ours, fmt, sizeof(ours), 1, v);
            ASSERT_STREQ(ours, theirs) << fmt << " " << v;
          }
        for (char c : {'u', 'o', 'x', 'X'})
          for (uint64_t v : unsignedValues) {
            std::snprintf(fmt, sizeof(fmt), "%%%s%s%sll%c", f, w, p, c);
            std::snprintf(theirs, sizeof(theirs), fmt, static_cast<unsigned long long>(v));
            String_Format(ours, fmt, sizeof(ours), 1, v);
            ASSERT_STREQ(ours, theirs) << fmt << " " << v;
          }
      }
}
