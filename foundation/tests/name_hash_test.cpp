/*
 * Checks the name hash, which multiplies the running value by 31 and adds each character after
 * folding upper case to lower and "\" to "/". Fixed values come first, then the continue and
 * no-extension forms, then a sweep against a simple reference loop.
 */
#include "foundation/text/name_hash.h"

#include <gtest/gtest.h>

// "abc" is (97 * 31 + 98) * 31 + 99 = 96354, or 0x17862. Characters count as signed: 0xE9 is -23,
// so "a\xE9" gives 97 * 31 - 23 = 2984, or 0xBA8.
TEST(NameHash, KnownValues) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {"abc", 0x00017862},  {"ABC", 0x00017862},      {"a\\b", 0x00017234},     {"a/b", 0x00017234},
      {"default", 0x5C13D641}, {"Default", 0x5C13D641}, {"russian", 0x5cb7cf93}, {"german", 0xb587e586},
      {"Neutral", 0x6dee1dc7}, {"", 0},                 {"\xE9", 0xFFFFFFE9},    {"a\xE9", 0x00000BA8},
      {"Anim.01", 0xCCEB6AFE},
  };
  for (const Case& c : cases) EXPECT_EQ(NameHash_Compute(c.text), c.hash) << c.text;
  EXPECT_EQ(NameHash_Compute(nullptr), 0u);
}

TEST(NameHash, ContinueEqualsWhole) {
  // There is no closing step after the last character, so a finished hash can serve as the start
  // of a longer name.
  EXPECT_EQ(NameHash_Continue(NameHash_Compute("Anim."), "01"), 0xCCEB6AFEu);
  EXPECT_EQ(NameHash_Continue(NameHash_Compute("Envs/"), "Level01.pc"), NameHash_Compute("Envs\\LEVEL01.pc"));
  EXPECT_EQ(NameHash_Continue(1234u, nullptr), 1234u);
  EXPECT_EQ(NameHash_Continue(1234u, ""), 1234u);
}

TEST(NameHash, NoExtension) {
  EXPECT_EQ(NameHash_ComputeNoExtension("abc"), 0x00017862u);
  // Only the part from the last dot on is dropped, so this is the hash of "a.b".
  EXPECT_EQ(NameHash_ComputeNoExtension("a.b.c"), 0x00017215u);
  EXPECT_EQ(NameHash_ComputeNoExtension("x.y"), 0x00000078u);
  EXPECT_EQ(NameHash_ComputeNoExtension(""), 0u);
  EXPECT_EQ(NameHash_ComputeNoExtension(nullptr), 0u);
}

// The hash takes several bytes per step: every length and every place of
// the end, a dot, upper case, "\" and high bytes must give the value of the
// plain one-byte-at-a-time sum.
TEST(NameHash, LongNamesMatchTheByteByByteSum) {
  auto reference = [](const char* text, const char* stop) {
    uint32_t h = 0;
    for (const char* p = text; *p && p != stop; ++p) {
      char c = *p == '\\' ? '/' : (*p >= 'A' && *p <= 'Z') ? char(*p + 32) : *p;
      h = h * 31u + uint32_t(int32_t(static_cast<signed char>(c)));
    }
    return h;
  };
  // "@", "[", "`" and "{" are the neighbours of the letter ranges, where a case fold that is off
  // by one would show.
  const char pattern[] = "Objects\\Props/CRATE_\xE9\x80x.@Z[`z{.Model.lod2";
  // Every start offset within a 16-byte line, so the blocks of several
  // bytes meet the text at every alignment.
  alignas(16) char buffer[sizeof(pattern) * 2 + 16];
  for (size_t offset = 0; offset < 16; ++offset) {
    char* text = buffer + offset;
    // The largest offset, 15, and the longest text still leave room for the terminator.
    for (size_t len = 0; len < sizeof(buffer) - 17; ++len) {
      for (size_t i = 0; i < len; ++i) text[i] = pattern[i % (sizeof(pattern) - 1)];
      text[len] = 0;
      EXPECT_EQ(NameHash_Compute(text), reference(text, nullptr)) << len;
      // Stays null when there is no dot, and the reference then runs to the end of the text.
      const char* dot = nullptr;
      for (const char* p = text; *p; ++p)
        if (*p == '.') dot = p;
      EXPECT_EQ(NameHash_ComputeNoExtension(text), len ? reference(text, dot) : 0u) << len;
      EXPECT_EQ(NameHash_Continue(12345u, text), [&] {
        uint32_t h = 12345u;
        // reference(p, p + 1) hashes a single character, which yields its folded, sign-extended
        // value.
        for (const char* p = text; *p; ++p) h = h * 31u + (reference(p, p + 1) & 0xFFFFFFFFu);
        return h;
      }()) << len;
    }
  }
}
