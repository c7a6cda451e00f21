/*
 * Pins down the edge rules of the text helpers: case folding limited to A-Z, null arguments,
 * bounded buffers and conversion between UTF-8 and 16-bit text. The bounded functions take a
 * capacity that includes the terminator and return the resulting length without it. Duplicated
 * strings come from the heap and are freed by the caller, which the live block count confirms. The
 * lenient UTF-8 converters accept lone surrogate halves and stray bytes, while the strict one puts
 * U+FFFD in their place.
 */
#include "foundation/text/text_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/memory/heap.h"
#include "foundation/containers/string.h"
#include "foundation/text/utf8.h"

TEST(TextUtil, SkipSpacesAndStartsWith) {
  const char* t = " \t\r\n x y";
  EXPECT_EQ(String_SkipSpaces(t), t + 5);
  EXPECT_EQ(*String_SkipSpaces("   "), 0);
  EXPECT_EQ(String_SkipSpaces(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(*WString_SkipSpaces(u"  \u00e9"), u'\u00e9');

  // An empty prefix matches even an empty text, but null on either side gives false; null is not
  // treated as an empty string here.
  struct Case {
    const char* text;
    const char* prefix;
    bool ignoreCase;
    bool want;
  } cases[] = {
      {"./data", "./", false, true}, {"./data", "./", true, true}, {"ab", "abc", false, false},
      {"abc", "", false, true},      {"", "", true, true},         {"Level01", "LEVEL", false, false},
      {"Level01", "LEVEL", true, true}, {"\xC9t\xE9", "\xE9", true, false},  // only A-Z fold
      {nullptr, "a", false, false},  {"a", nullptr, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String_StartsWith(c.text, c.prefix, c.ignoreCase), c.want)
        << (c.text ? c.text : "null") << " / " << (c.prefix ? c.prefix : "null");
  }
  EXPECT_TRUE(WString_StartsWith(u"Menu\\Main", u"menu\\", true));
  // The text is shorter than the prefix, so its terminator has to count as a mismatch.
  EXPECT_FALSE(WString_StartsWith(u"Me", u"Menu", true));
}

// Null sorts as an empty string in these comparisons. Apart from the two checks against an empty
// side, unequal texts are tested by the sign of the result, not its size.
TEST(TextUtil, Compares) {
  EXPECT_EQ(WString_CompareNoCase(nullptr, u""), 0);
  EXPECT_EQ(WString_CompareNoCase(u"", u"a"), -1);
  EXPECT_EQ(WString_CompareNoCase(u"a", nullptr), 1);
  EXPECT_EQ(WString_CompareNoCase(u"HeLLo", u"hello"), 0);
  // Folding decides the order here: unfolded, 'B' (0x42) would sort before 'a' (0x61).
  EXPECT_LT(WString_CompareNoCase(u"apple", u"Banana"), 0);
  EXPECT_GT(WString_CompareNoCase(u"abd", u"ABC"), 0);
  EXPECT_LT(WString_CompareNoCase(u"ab", u"abc"), 0);
  EXPECT_NE(WString_CompareNoCase(u"\u00e9", u"\u00c9"), 0);  // no fold beyond ASCII
  EXPECT_EQ(String_CompareNoCase("TEXT\\a.BIN", "text\\A.bin"), 0);
  EXPECT_LT(String_CompareNoCase("a", "\xE9"), 0);  // bytes compare unsigned
  EXPECT_LT(String_Compare("A", "a"), 0);
  EXPECT_EQ(String_Compare(nullptr, ""), 0);
  EXPECT_GT(WString_Compare(u"\u20ac", u"z"), 0);
  EXPECT_EQ(WString_Length(u"abc"), 3u);
  EXPECT_EQ(WString_Length(nullptr), 0u);
}

// The pattern must cover the whole text, so "abc" does not match "abcd". A '?' takes exactly one
// character, while '*' may take none, as "abc*" on "abc" shows.
TEST(TextUtil, MatchWildcard) {
  struct Case {
    const char* text;
    const char* pattern;
    bool ignoreCase;
    bool want;
  } cases[] = {
      {"Level01.pc", "level*.PC", true, true},
      {"Level01.pc", "level*.PC", false, false},
      {"abc", "a?c", false, true},
      {"ac", "a?c", false, false},
      {"abc", "abc", false, true},
      {"abcd", "abc", false, false},
      {"abc", "abcd", false, false},
      {"abc", "*", false, true},
      {"", "*", false, true},
      {"", "", false, true},
      {"a", "", false, false},
      {"abc", "abc*", false, true},
      {"abc", "**c", false, true},
      {"abc", "*b", false, false},
      {"aXbXc", "*X*X*", false, true},
      {"mississippi", "m*iss*ppi", false, true},
      {"mississippi", "m*iss*ppx", false, false},
      {"ab", "a??", false, false},
      {"a.b.c", "*.c", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(String_MatchWildcard(c.text, c.pattern, c.ignoreCase), c.want) << c.text << " ~ " << c.pattern;
  }
  EXPECT_FALSE(String_MatchWildcard(nullptr, "*", false));
  EXPECT_FALSE(String_MatchWildcard("a", nullptr, false));

  // Many stars against a long text that almost matches: no blow-up in time.
  std::string text(2000, 'a');
  std::string pattern;
  // The 30 literal a's can be spread over the 2000 in the text in a vast number of ways, so a
  // matcher that retried every star would practically never finish. With "b" added to the text,
  // the stars absorb the other 1970 a's and the match succeeds.
  for (int i = 0; i < 30; ++i) pattern += "a*";
  pattern += "b";
  EXPECT_FALSE(String_MatchWildcard(text.c_str(), pattern.c_str(), false));
  EXPECT_TRUE(String_MatchWildcard((text + "b").c_str(), pattern.c_str(), false));
}

TEST(TextUtil, FindNoCase) {
  uint32_t at = 99;
  EXPECT_TRUE(String_FindNoCase("Textures\\Rock.DDS", ".dds", &at));
  EXPECT_EQ(at, 13u);
  EXPECT_TRUE(String_FindNoCase("aaab", "AAB", &at));
  // The try at 0 fails on its third character, and the search must resume at 1, not behind the
  // characters already compared.
  EXPECT_EQ(at, 1u);
  // Set again so that the three failing searches can be seen to leave the position unwritten.
  at = 99;
  EXPECT_FALSE(String_FindNoCase("abc", "bcd", &at));  // the needle runs past the end
  EXPECT_FALSE(String_FindNoCase("", "", &at));         // an empty text never matches
  EXPECT_FALSE(String_FindNoCase(nullptr, "a", &at));
  EXPECT_EQ(at, 99u);
  EXPECT_TRUE(String_FindNoCase("abc", "B", nullptr));
  EXPECT_TRUE(WString_ContainsNoCase(u"Player \u00e9One", u"ONE"));
  EXPECT_FALSE(WString_ContainsNoCase(u"abc", u"abcd"));
  EXPECT_FALSE(WString_ContainsNoCase(u"", u""));
}

TEST(TextUtil, BoundedCopyAndAppend) {
  char16_t buf[6];
  EXPECT_EQ(WString_CopyN(buf, u"abcdefgh", 6), 5u);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  EXPECT_EQ(WString_CopyN(buf, u"ab", 6), 2u);
  // The result is the total length, not the number added: "ab" takes only "cde" of the five
  // characters, giving 5.
  EXPECT_EQ(WString_AppendN(buf, u"cdefg", 6), 5u);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  EXPECT_EQ(WString_AppendN(buf, u"x", 6), 5u);  // full: nothing appended
  EXPECT_EQ(std::u16string(buf), u"abcde");
  // A null source still terminates the buffer, leaving an empty string.
  EXPECT_EQ(WString_CopyN(buf, nullptr, 6), 0u);
  EXPECT_EQ(buf[0], 0);

  // A destination not terminated within the capacity is left alone.
  char16_t full[3] = {u'x', u'y', u'z'};
  // With no terminator within the capacity, the capacity itself comes back as the length.
  EXPECT_EQ(WString_AppendN(full, u"q", 3), 3u);
  EXPECT_EQ(std::u16string(full, 3), u"xyz");
  // Capacity 0 writes nothing.
  EXPECT_EQ(WString_CopyN(full, u"q", 0), 0u);
  EXPECT_EQ(full[0], u'x');

  char nb[4] = "";
  EXPECT_EQ(String_AppendN(nb, "ab", 4), 2u);
  EXPECT_EQ(String_AppendN(nb, "cd", 4), 3u);
  EXPECT_STREQ(nb, "abc");
}

TEST(TextUtil, DuplicateAndIntegerText) {
  // Taken before the first duplicate and compared after the last, so a block that is not freed, or
  // one left by the failed allocation, shows as a difference.
  int64_t live = Heap_LiveBlocks();
  char* d = String_Duplicate("copy me");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d, "copy me");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 16, 0u);
  Heap_Free(d);
  char16_t* w = WString_Duplicate(u"w\u20ac");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::u16string(w), u"w\u20ac");
  Heap_Free(w);
  EXPECT_EQ(String_Duplicate(nullptr), nullptr);
  // Makes the duplicate's allocation fail, which must give null. The setting is undone right
  // after, because the strings built further down may need the heap.
  Heap_FailAfter(0);
  EXPECT_EQ(String_Duplicate("x"), nullptr);
  Heap_FailAfter(-1);
  EXPECT_EQ(Heap_LiveBlocks(), live);

  struct Case {
    // 64 bits hold both INT32_MIN and UINT32_MAX, so one table serves both functions; isSigned
    // picks the function and the narrowing cast.
    int64_t value;
    bool isSigned;
    const char* want;
  } cases[] = {
      {0, true, "0"},           {-1, true, "-1"},         {123, true, "123"},
      {INT32_MAX, true, "2147483647"}, {INT32_MIN, true, "-2147483648"}, {0, false, "0"},
      {UINT32_MAX, false, "4294967295"},
  };
  for (const Case& c : cases) {
    String s;
    bool ok = c.isSigned ? String_FromInt(int32_t(c.value), &s) : String_FromUInt(uint32_t(c.value), &s);
    EXPECT_TRUE(ok);
    EXPECT_STREQ(String_Text(&s), c.want);
  }
  // Appending to a string that already holds text keeps that text intact.
  String s("id");
  EXPECT_TRUE(String_FromInt(-45, &s));
  EXPECT_STREQ(String_Text(&s), "id-45");
}

TEST(Utf8, WideToUtf8) {
  char out[16];
  EXPECT_EQ(Wide_ToUtf8(u"A\u00e9", out, sizeof(out)), 3u);
  EXPECT_STREQ(out, "A\xC3\xA9");
  // Sits on the length boundary: U+07FF is the last two-byte character and U+0800 the first
  // three-byte one, so the lengths are 3 + 2 + 3 = 8.
  EXPECT_EQ(Wide_ToUtf8(u"\u20ac\u07ff\u0800", out, sizeof(out)), 8u);
  EXPECT_STREQ(out, "\xE2\x82\xAC\xDF\xBF\xE0\xA0\x80");
  // A surrogate pair is encoded half by half.
  EXPECT_EQ(Wide_ToUtf8(u"\U0001F600", out, sizeof(out)), 6u);
  EXPECT_STREQ(out, "\xED\xA0\xBD\xED\xB8\x80");
  // A sequence is written only with room for it and the terminator.
  EXPECT_EQ(Wide_ToUtf8(u"\u20ac", out, 3), 0u);
  EXPECT_EQ(out[0], 0);
  // The two bytes of U+00E9 and the terminator would need 5 bytes in all. Conversion stops there;
  // the "c" behind it would fit but is not pulled forward.
  EXPECT_EQ(Wide_ToUtf8(u"ab\u00e9c", out, 4), 2u);
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(Wide_ToUtf8(nullptr, out, 4), 0u);
  EXPECT_EQ(out[0], 0);
  // Marks the buffer to show that capacity 0 writes nothing, not even a terminator.
  out[0] = 'x';
  EXPECT_EQ(Wide_ToUtf8(u"a", out, 0), 0u);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(Wide_ToUtf8(u"a", nullptr, 4), 0u);
}

TEST(Utf8, Utf8ToWide) {
  char16_t out[8];
  EXPECT_EQ(Utf8_ToWide("\xE2\x82\xAC", out, 8), 1u);
  EXPECT_EQ(std::u16string(out), u"\u20ac");
  // Capacity 1 has room for the terminator alone.
  EXPECT_EQ(Utf8_ToWide("\xE2\x82\xAC", out, 1), 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(Utf8_ToWide("a\xC3\xA9z", out, 8), 3u);
  EXPECT_EQ(std::u16string(out), u"a\u00e9z");
  EXPECT_EQ(Utf8_ToWide("abcdef", out, 4), 3u);
  EXPECT_EQ(std::u16string(out), u"abc");
  // A stray continuation byte stands for itself.
  EXPECT_EQ(Utf8_ToWide("\x80x", out, 8), 2u);
  EXPECT_EQ(std::u16string(out), u"\u0080x");
  // A sequence cut short by the end of the text ends the conversion there.
  EXPECT_EQ(Utf8_ToWide("ab\xE2\x82", out, 8), 2u);
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_EQ(Utf8_ToWide("a\xC3", out, 8), 1u);
  EXPECT_EQ(Utf8_ToWide(nullptr, out, 8), 0u);
  EXPECT_EQ(out[0], 0);
  // Round trip of every character the three-byte form covers.
  for (uint32_t c = 1; c <= 0xFFFF; ++c) {
    char16_t in[2] = {char16_t(c), 0};
    char bytes[4];
    char16_t back[2];
    ASSERT_GT(Wide_ToUtf8(in, bytes, 4), 0u);
    ASSERT_EQ(Utf8_ToWide(bytes, back, 2), 1u);
    ASSERT_EQ(back[0], in[0]) << c;
  }
}

TEST(Utf8, StrictConversionGivesReplacementCharactersNeverInvalidText) {
  struct Case {
    const char* bytes;
    // Kept as a string so that size() counts 16-bit units: U+1F600 counts as 2.
    std::u16string wide;
  };
  // In the refused sequences each byte gives its own U+FFFD, so three bytes of an encoded
  // surrogate become three. The last literal is split because "\xFFa" would be read as a single
  // hex escape.
  const Case cases[] = {
      {"a\xC3\xA9z", u"a\u00e9z"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},           // four bytes: a surrogate pair
      {"\x80x", u"\uFFFDx"},                          // stray continuation byte
      {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},              // cut short by the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                  // over-long "/"
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},        // encoded surrogate half
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF" "a", u"\uFFFDa"},
  };
  for (const Case& c : cases) {
    char16_t out[16];
    EXPECT_EQ(Utf8_ToWideStrict(c.bytes, out, 16), c.wide.size()) << c.bytes;
    EXPECT_EQ(std::u16string(out), c.wide) << c.bytes;
  }
  // A pair that does not fit with the terminator ends the conversion.
  char16_t small[3];
  // One unit for "a", two for the pair and the terminator make 4, one more than the capacity; half
  // a pair is not written.
  EXPECT_EQ(Utf8_ToWideStrict("a\xF0\x9F\x98\x80", small, 3), 1u);
  EXPECT_EQ(std::u16string(small), u"a");
}
