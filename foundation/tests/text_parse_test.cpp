/*
 * Runs tables of number and bool texts through the narrow parsers and, after Widen, through their
 * wide counterparts, expecting the same verdict and value from both. Each output variable starts
 * as a marker value, so the checks also show that a refused text leaves the caller's variable as
 * it was. Null text is refused too, and is checked apart from the tables because Widen reads its
 * input up to the terminator.
 */
#include "foundation/text/text_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same text as wide characters (the inputs here are ASCII).
std::u16string Widen(const char* s) {
  std::u16string w;
  // Going through uint8_t keeps a byte of 0x80 or more from sign-extending where char is signed:
  // 0xE9 becomes 0x00E9, not 0xFFE9.
  for (; *s; ++s) w += char16_t(uint8_t(*s));
  return w;
}

constexpr int32_t kUntouched = 0x5A5A5A5A;

}  // namespace

// A space or tab ends the number, so "12 abc" gives 12 while "12a" fails. A leading zero is
// refused in decimal, yet hex may be padded: "0x00000000ff" is 255.
TEST(TextParse, IntegersNarrowAndWide) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"  -42", true, -42},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"-0x10", true, -16},
      {"+7", true, 7},
      {"0", true, 0},
      {"-0", true, 0},
      {"12 abc", true, 12},
      {"12\tx", true, 12},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"0xFFFFFFFF", true, -1},  // hex is taken as the 32-bit pattern
      {"0x80000000", true, INT32_MIN},
      {"0x00000000ff", true, 255},
      {"0x", false, 0},
      {"0xg", false, 0},
      {"012", false, 0},
      {"00", false, 0},
      {"12a", false, 0},
      {"1,2", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"- 5", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      // Values that do not fit 32 bits are refused rather than wrapped.
      {"4294967297", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999", false, 0},
      {"0x100000000", false, 0},
      {"0x1FFFFFFFF", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = kUntouched;
    EXPECT_EQ(Orvex_StringUtil::GetIntValue(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : kUntouched) << c.text;
    std::u16string w = Widen(c.text);
    int32_t wv = kUntouched;
    EXPECT_EQ(WString_ParseInt(w.c_str(), &wv), c.ok) << c.text;
    EXPECT_EQ(wv, c.ok ? c.value : kUntouched) << c.text;
  }
  int32_t v = kUntouched;
  EXPECT_FALSE(Orvex_StringUtil::GetIntValue(nullptr, &v));
  EXPECT_FALSE(WString_ParseInt(nullptr, &v));
  EXPECT_EQ(v, kUntouched);
  // A null destination is accepted, so a text can be tested without taking its value.
  EXPECT_TRUE(Orvex_StringUtil::GetIntValue("5", nullptr));
  EXPECT_EQ(WString_ParseInt(u"\u0661", &v), false);  // only "0"-"9" are digits
}

// One lowercase f may close the number and a lone "." counts as 0, but an exponent, a capital F or
// a second point is refused.
TEST(TextParse, FloatsNarrowAndWide) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"1.5f", true, 1.5f},   {"1.5", true, 1.5f},  {".5", true, 0.5f},   {".", true, 0.0f},
      {"-2", true, -2.0f},    {"+3.25", true, 3.25f}, {"  7. rest", true, 7.0f}, {"10f", true, 10.0f},
      {"1e5", false, 0},      {"abc", false, 0},    {"1.5ff", false, 0},  {"1.5F", false, 0},
      {"1.2.3", false, 0},    {"-", false, 0},      {"", false, 0},       {"f", false, 0},
  };
  for (const Case& c : cases) {
    float v = -99.0f;
    EXPECT_EQ(String_ParseFloat(c.text, &v), c.ok) << c.text;
    EXPECT_FLOAT_EQ(v, c.ok ? c.value : -99.0f) << c.text;
    std::u16string w = Widen(c.text);
    float wv = -99.0f;
    EXPECT_EQ(WString_ParseFloat(w.c_str(), &wv), c.ok) << c.text;
    EXPECT_FLOAT_EQ(wv, c.ok ? c.value : -99.0f) << c.text;
  }
  float v = -99.0f;
  EXPECT_FALSE(String_ParseFloat(nullptr, &v));
  EXPECT_FALSE(WString_ParseFloat(nullptr, &v));
  EXPECT_EQ(v, -99.0f);
  // The fraction accumulates in 32-bit floats, one weight per digit.
  ASSERT_TRUE(String_ParseFloat("0.1", &v));
  // Compared exactly, whereas EXPECT_FLOAT_EQ in the table tolerates a difference of up to 4 units
  // in the last place.
  EXPECT_EQ(v, 0.1f);
}

// Blanks are skipped in front only: "  false" parses and "true " fails, unlike the integers, where
// text after a space is ignored.
TEST(TextParse, BoolsNarrowAndWide) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t value;
  } cases[] = {
      {"1", true, 1},      {"true", true, 1},   {"TRUE", true, 1},  {"TrUe", true, 1},   {"0", true, 0},
      {"false", true, 0},  {"  false", true, 0}, {"FALSE", true, 0}, {"true ", false, 0}, {"yes", false, 0},
      {"2", false, 0},     {"tru", false, 0},   {"truex", false, 0}, {"", false, 0},      {"  ", false, 0},
  };
  for (const Case& c : cases) {
    // 7 is neither result, so rows giving 0 and rows giving 1 both show that a write took place.
    uint8_t v = 7;
    EXPECT_EQ(String_ParseBool(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 7) << c.text;
    std::u16string w = Widen(c.text);
    uint8_t wv = 7;
    EXPECT_EQ(WString_ParseBool(w.c_str(), &wv), c.ok) << c.text;
    EXPECT_EQ(wv, c.ok ? c.value : 7) << c.text;
  }
  uint8_t v = 7;
  EXPECT_FALSE(String_ParseBool(nullptr, &v));
  EXPECT_FALSE(WString_ParseBool(nullptr, &v));
  EXPECT_EQ(v, 7);
}
