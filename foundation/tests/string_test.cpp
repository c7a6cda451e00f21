/*
 * Checks the owning string: null versus empty text, failed allocations, case-insensitive
 * comparison, copying, moving and hashing. Live block counts and forced heap failures expose
 * allocations that the text alone would not show.
 */
#include "foundation/containers/string.h"

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"

TEST(String, EmptyTextAndNullDiffer) {
  int64_t live = Heap_LiveBlocks();
  String empty("");
  EXPECT_NE(empty.data, nullptr);
  EXPECT_EQ(empty.length, 0);
  // Capacity counts the terminator, so empty text still owns a one-byte block, while null owns
  // none.
  EXPECT_EQ(empty.capacity, 1);
  EXPECT_EQ(Heap_LiveBlocks(), live + 1);

  String none(nullptr);
  EXPECT_EQ(none.data, nullptr);
  EXPECT_EQ(none.length, 0);
  EXPECT_EQ(none.capacity, 0);
  EXPECT_EQ(Heap_LiveBlocks(), live + 1);
  EXPECT_STREQ(String_Text(&none), "");

  String text("Envs/Level01.pc");
  EXPECT_EQ(text.length, 15);
  EXPECT_EQ(text.capacity, 16);
  EXPECT_STREQ(text.data, "Envs/Level01.pc");
  String_Free(&text);
  EXPECT_EQ(text.data, nullptr);
  EXPECT_EQ(text.capacity, 0);
}

TEST(String, OutOfMemoryGivesTheNullString) {
  String s;
  Heap_FailAfter(0);
  EXPECT_FALSE(String_Construct(&s, "abc"));
  EXPECT_EQ(s.data, nullptr);
  EXPECT_EQ(s.length, 0);

  String kept("old");
  Heap_FailAfter(0);
  // The new text is no longer than the old, yet failure is expected: assignment needs a fresh
  // block and must keep the old one until it has it.
  EXPECT_FALSE(String_Assign(&kept, "new"));
  EXPECT_STREQ(kept.data, "old");
  Heap_FailAfter(0);
  EXPECT_FALSE(String_Append(&kept, "er and longer"));
  EXPECT_STREQ(kept.data, "old");
}

TEST(String, EqualsNoCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {nullptr, nullptr, true}, {"", nullptr, true},      {"", "", true},        {"a", nullptr, false},
      {"", "a", false},         {"Menu\\Main", "mENU\\main", true}, {"abc", "abd", false}, {"abc", "ab", false},
      {"\xC9", "\xE9", false},  // only ASCII letters fold
      {"[", "{", false},        // 0x5B and 0x7B differ by 0x20 but are not letters
  };
  // Null and empty text compare equal here, although they are stored differently.
  for (const Case& c : cases) {
    String a(c.a), b(c.b);
    EXPECT_EQ(String_EqualsNoCase(&a, &b), c.equal) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    EXPECT_EQ(String_EqualsNoCaseText(&a, c.b), c.equal);
  }
}

TEST(String, AssignAppendAndCopies) {
  String s("abc");
  ASSERT_TRUE(String_Append(&s, "DEF"));
  EXPECT_STREQ(s.data, "abcDEF");
  EXPECT_EQ(s.length, 6);
  // The source lies in the buffer being replaced, so it must be copied before that buffer is
  // released.
  ASSERT_TRUE(String_Assign(&s, s.data + 3));  // from inside its own buffer
  EXPECT_STREQ(s.data, "DEF");
  ASSERT_TRUE(String_Append(&s, s.data));  // appending itself
  EXPECT_STREQ(s.data, "DEFDEF");

  String copy(s);
  EXPECT_NE(copy.data, s.data);
  EXPECT_STREQ(copy.data, "DEFDEF");
  copy = copy;
  EXPECT_STREQ(copy.data, "DEFDEF");
  String moved(static_cast<String&&>(copy));
  EXPECT_EQ(copy.data, nullptr);
  EXPECT_STREQ(moved.data, "DEFDEF");
  String fromNull;
  String nullCopy(fromNull);
  EXPECT_EQ(nullCopy.data, nullptr);
}

TEST(String, NameHash) {
  String a("ABC"), empty(""), none(nullptr), path("a\\b");
  // Letters are lowered and each step multiplies by 31: 97, then 97 * 31 + 98 = 3105, then 3105 *
  // 31 + 99 = 96354, which is 0x17862.
  EXPECT_EQ(String_NameHash(&a), 0x00017862u);
  // The backslash hashes as a forward slash (47): 97 * 31 + 47 = 3054, then 3054 * 31 + 98 =
  // 94772, which is 0x17234.
  EXPECT_EQ(String_NameHash(&path), 0x00017234u);
  EXPECT_EQ(String_NameHash(&empty), 0u);
  EXPECT_EQ(String_NameHash(&none), 0u);
}
