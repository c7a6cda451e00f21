/*
 * Tests sets of keyed, typed attributes that inherit from a parent set. A lookup takes a plain
 * entry as it stands, while an entry with a modifying mode is applied to whatever the parents give
 * for that key; the getters fall back to the caller's default when there is no value or it has
 * another type. Most tests build sets with Fill and join them with Link, then read through the
 * child. The others cover bucket order, the lookup index, string ownership, conversion to variants
 * and lists under numbered keys.
 */
#include "foundation/streams/attrib_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/array.h"
#include "foundation/memory/heap.h"
#include "foundation/containers/string.h"
#include "foundation/streams/variant.h"

namespace {

// The value starts out zeroed before its type and member are set, so a comparison of raw bits does
// not meet leftovers.
AttribValue Int(int32_t v) {
  AttribValue a{};
  a.type = kAttribType_Int;
  a.i = v;
  return a;
}
AttribValue Float(float v) {
  AttribValue a{};
  a.type = kAttribType_Float;
  a.f = v;
  return a;
}
AttribValue Bool(bool v) {
  AttribValue a{};
  a.type = kAttribType_Bool;
  a.b = v ? 1 : 0;
  return a;
}
AttribValue Hash(uint32_t v) {
  AttribValue a{};
  a.type = kAttribType_Hash;
  a.hash = v;
  return a;
}

// One row of test data, from which Fill builds the real entry.
struct E {
  uint32_t key;
  uint32_t mode;
  AttribValue value;
};

// Fills a set with copies of the entries, in order.
void Fill(AttribSet* set, const std::vector<E>& entries) {
  // Reserves exactly as many entries as it adds, so the set is full afterwards. A failed ASSERT
  // leaves only this helper; the calling test runs on.
  ASSERT_TRUE(AttribSet_Reserve(set, uint32_t(entries.size())));
  for (const E& e : entries) {
    AttribEntry entry{};
    entry.key = e.key;
    entry.mode = e.mode;
    entry.value = e.value;
    ASSERT_TRUE(AttribSet_AddEntry(set, &entry));
  }
}

// Copies the parent's key at this moment, so the key must be set before linking. The child merely
// points at the parent, which has to stay alive while lookups run.
void Link(AttribSet* child, AttribSet* parent) {
  child->parentKey = parent->key;
  child->parent = parent;
}

constexpr uint32_t kKey = 0x1234;

// The inheritance and combine table: a child entry over a parent value.
struct CombineCase {
  const char* what;
  AttribValue parent;
  uint32_t mode;
  AttribValue child;
  // Expected results of the getters (defaults: int -1, float -1, bool false).
  int32_t expectInt;
  float expectFloat;
  bool expectBool;
};

TEST(AttribSetTest, InheritanceAndCombineTable) {
  // Multiply and add keep the parent's type. Int(3) times 2.5 is 7.5 and is stored as 8, Int(5)
  // times 0.5 is 2.5 and becomes 2: ties go to the even neighbour. Float(1.5f) times 3 stays a
  // float, 4.5. A bool parent or an unknown mode leaves the inherited value as it was.
  const CombineCase cases[] = {
      {"int x float rounds", Int(3), kAttribMode_Multiply, Float(2.0f), 6, -1.0f, false},
      {"int x float, tie to even up", Int(3), kAttribMode_Multiply, Float(2.5f), 8, -1.0f, false},
      {"int x float, tie to even down", Int(5), kAttribMode_Multiply, Float(0.5f), 2, -1.0f, false},
      {"int x int", Int(-4), kAttribMode_Multiply, Int(3), -12, -1.0f, false},
      {"float x int", Float(1.5f), kAttribMode_Multiply, Int(3), -1, 4.5f, false},
      {"float + int", Float(0.5f), kAttribMode_Add, Int(1), -1, 1.5f, false},
      {"int + float rounds", Int(1), kAttribMode_Add, Float(1.5f), 2, -1.0f, false},
      {"int + int", Int(2), kAttribMode_Add, Int(3), 5, -1.0f, false},
      {"bool x int unchanged", Bool(true), kAttribMode_Multiply, Int(2), -1, -1.0f, true},
      {"unknown mode unchanged", Int(7), 9, Int(1), 7, -1.0f, false},
      {"mode 3 bool is its own value", Int(4), kAttribMode_SetConvert, Bool(true), -1, -1.0f, true},
      {"mode 0 float hides int", Int(4), kAttribMode_Set, Float(0.25f), -1, 0.25f, false},
  };
  for (const CombineCase& c : cases) {
    SCOPED_TRACE(c.what);
    AttribSet parent, child;
    parent.key = 1;
    child.key = 2;
    Fill(&parent, {{kKey, kAttribMode_Set, c.parent}});
    Fill(&child, {{kKey, c.mode, c.child}});
    Link(&child, &parent);
    // All three getters are asked in every case because they do not convert: the ones that do not
    // match the result's type must give their defaults.
    EXPECT_EQ(AttribSet_GetInt(&child, kKey, -1), c.expectInt);
    EXPECT_EQ(AttribSet_GetFloat(&child, kKey, -1.0f), c.expectFloat);
    EXPECT_EQ(AttribSet_GetBool(&child, kKey, false), c.expectBool);
  }
}

TEST(AttribSetTest, ModifierWithoutAnythingAboveGivesDefaults) {
  AttribSet parent, child;
  parent.key = 1;
  Fill(&parent, {{0x77, kAttribMode_Set, Int(1)}});  // another key only
  Fill(&child, {{kKey, kAttribMode_Multiply, Float(2.0f)}});
  // Runs once with no parent at all and once with a parent that lacks the key; both must behave
  // alike.
  for (AttribSet* link : {static_cast<AttribSet*>(nullptr), &parent}) {
    child.parent = link;
    AttribValue out = Int(0);
    // A modifier has nothing to work on here, so the lookup fails instead of giving the modifier's
    // own 2.0.
    EXPECT_FALSE(AttribSet_Find(&child, kKey, &out));
    EXPECT_EQ(AttribSet_GetInt(&child, kKey, -1), -1);
    EXPECT_EQ(AttribSet_GetFloat(&child, kKey, -1.0f), -1.0f);
  }
}

TEST(AttribSetTest, ModifiersStackAlongAChain) {
  AttribSet a, b, c;
  a.key = 1;
  b.key = 2;
  c.key = 3;
  Fill(&a, {{kKey, kAttribMode_Set, Int(2)}});
  Fill(&b, {{kKey, kAttribMode_Multiply, Int(3)}});
  Fill(&c, {{kKey, kAttribMode_Add, Int(1)}, {0x99, kAttribMode_Set, Hash(0xABCD)}});
  Link(&b, &a);
  Link(&c, &b);
  // Modifiers apply from the top of the chain down: 2 * 3 is 6 in b, then c adds 1. The other
  // order would give (2 + 1) * 3 = 9.
  EXPECT_EQ(AttribSet_GetInt(&c, kKey, -1), 7);
  EXPECT_EQ(AttribSet_GetInt(&b, kKey, -1), 6);
  EXPECT_EQ(AttribSet_GetHash(&c, 0x99, 0), 0xABCDu);
  EXPECT_EQ(AttribSet_GetInt(&c, 0x99, -1), -1);    // a hash is not an int
  EXPECT_EQ(AttribSet_GetBool(&a, kKey, true), true);  // an int is not a bool
  // Mode-0 entries only, keys not merged.
  EXPECT_EQ(AttribSet_CountEntries(&c, true), 2u);
  EXPECT_EQ(AttribSet_CountEntries(&c, false), 2u);
  // Gives the nearest entry itself, not the combined value, so it is the Add entry of c although b
  // and a hold the key too.
  EXPECT_EQ(AttribSet_FindEntry(&c, kKey, true)->mode, kAttribMode_Add);
  EXPECT_EQ(AttribSet_FindEntry(&c, 0x4444, true), nullptr);
  // A null set is accepted and gives the default.
  EXPECT_EQ(AttribSet_GetInt(nullptr, kKey, 5), 5);
}

TEST(AttribSetTest, StringsAreCopiedAndOwned) {
  // Baseline taken before any string exists; the sets, the copies and s are all gone when it is
  // compared.
  const int64_t live = Heap_LiveBlocks();
  {
    AttribSet parent, child;
    parent.key = 1;
    AttribEntry e{};
    e.key = kKey;
    ASSERT_TRUE(AttribValue_SetString(&e.value, "parent text"));
    ASSERT_TRUE(AttribSet_Reserve(&parent, 1));
    ASSERT_TRUE(AttribSet_AddEntry(&parent, &e));
    // The set stored its own copy of the text, so the entry used to fill it still owns a string
    // that has to be freed here.
    AttribValue_FreeString(&e.value);
    Fill(&child, {{kKey, kAttribMode_Add, Int(1)}});  // string + int: unchanged
    Link(&child, &parent);

    String s("default");
    AttribSet_GetString(&child, &s, kKey, "default");
    EXPECT_STREQ(String_Text(&s), "parent text");
    AttribSet_GetString(&child, &s, 0x5555, "fallback");
    EXPECT_STREQ(String_Text(&s), "fallback");
    // A null default empties the target string instead of leaving the earlier text in it.
    AttribSet_GetString(&child, &s, 0x5555, nullptr);
    EXPECT_EQ(s.data, nullptr);

    AttribValue out = Int(0);
    // When the result is a string, the caller receives a copy and must free it, as done below.
    ASSERT_TRUE(AttribSet_Find(&child, kKey, &out));
    ASSERT_EQ(out.type, kAttribType_String);
    EXPECT_NE(out.str, parent.entries[0].value.str);  // a copy, not the stored string
    AttribValue_FreeString(&out);

    AttribSet copy;
    ASSERT_TRUE(AttribSet_Assign(&copy, &parent));
    // Both sets free their strings when destroyed, so a shared pointer would be freed twice.
    EXPECT_NE(copy.entries[0].value.str, parent.entries[0].value.str);
    EXPECT_STREQ(String_Text(copy.entries[0].value.str), "parent text");
  }
  EXPECT_EQ(Heap_LiveBlocks(), live);
}

TEST(AttribSetTest, BucketsKeepInsertionOrder) {
  AttribSet set;
  Fill(&set, {{8, 0, Int(80)}, {1, 0, Int(10)}, {2, 0, Int(20)}});
  // Bucket i covers the entries from bounds[i] up to bounds[i + 1]. Key 8 sits alone in bucket 0,
  // key 1 in bucket 1 and key 2 in bucket 2; the other five are empty, so the bounds stay at 3.
  // The ninth value closes the last bucket.
  const uint16_t expected[9] = {0, 1, 2, 3, 3, 3, 3, 3, 3};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(set.bounds[i], expected[i]) << i;
  EXPECT_EQ(set.entries[0].key, 8u);
  EXPECT_EQ(set.entries[1].key, 1u);
  EXPECT_EQ(set.entries[2].key, 2u);

  AttribSet same;
  // The entries stay in the order they were added, not sorted by key, so 1 remains behind the
  // first 9. That order is what lets the earlier of two equal keys answer the lookup.
  Fill(&same, {{9, 0, Int(90)}, {1, 0, Int(10)}, {9, 0, Int(91)}, {17, 0, Int(170)}});
  EXPECT_EQ(same.entries[0].key, 9u);
  EXPECT_EQ(same.entries[1].key, 1u);
  EXPECT_EQ(same.entries[2].key, 9u);
  EXPECT_EQ(same.entries[3].key, 17u);
  EXPECT_EQ(AttribSet_GetInt(&same, 9, 0), 90);  // the first match wins
}

TEST(AttribSetTest, LookupIndexGivesTheScanAnswers) {
  AttribSet set;
  std::vector<E> entries;
  // The product wraps in 32 bits and spreads the keys. Setting the lowest bit makes them odd, so
  // they cannot equal the two even keys added further down.
  for (uint32_t i = 0; i < 300; ++i) entries.push_back({(i * 2654435761u) | 1, 0, Int(int32_t(i))});
  // Repeats the first twenty keys with the value -1, so an index that picked a later duplicate
  // would be noticed.
  for (uint32_t i = 0; i < 20; ++i) entries.push_back({(i * 2654435761u) | 1, 0, Int(-1)});  // later duplicates
  entries.push_back({8 << 20, 0, Int(5)});
  entries.push_back({16 << 20, 0, Int(6)});  // same bucket and index slot neighbourhood
  Fill(&set, entries);
  std::vector<NameHash> probes;
  for (const E& e : entries) probes.push_back(e.key);
  for (uint32_t i = 0; i < 500; ++i) probes.push_back(i * 7919u);  // mostly absent
  std::vector<int32_t> scanned;
  // These answers must be collected before the index is built, since they are the reference for
  // the indexed lookups.
  for (NameHash k : probes) scanned.push_back(AttribSet_GetInt(&set, k, -99));
  ASSERT_EQ(set.index, nullptr);  // adding entries leaves no index
  AttribSet_BuildIndex(&set);
  ASSERT_NE(set.index, nullptr);
  for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(AttribSet_GetInt(&set, probes[i], -99), scanned[i]) << i;
  EXPECT_EQ(AttribSet_GetInt(&set, entries[3].key, -99), 3);  // the first of the duplicates

  AttribSet copy;
  ASSERT_TRUE(AttribSet_Assign(&copy, &set));
  // An assigned set comes with an index already, without another call to AttribSet_BuildIndex.
  EXPECT_NE(copy.index, nullptr);
  EXPECT_EQ(AttribSet_GetInt(&copy, 16 << 20, -99), 6);
}

TEST(AttribSetTest, ReserveAndAddRespectTheCapacity) {
  AttribSet set;
  // Leaves one entry in room for one, so the AddEntry below has no free place.
  Fill(&set, {{1, 0, Int(1)}});
  // One above the limit: refused, and the existing entry survives.
  EXPECT_FALSE(AttribSet_Reserve(&set, kAttribMaxEntries + 1));
  EXPECT_EQ(set.count, 1);  // unchanged
  AttribEntry extra{};
  extra.key = 2;
  EXPECT_FALSE(AttribSet_AddEntry(&set, &extra));
  EXPECT_EQ(set.count, 1);
  // A successful reserve also empties the set, so it cannot be used to make more room behind
  // existing entries.
  ASSERT_TRUE(AttribSet_Reserve(&set, 0));
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(AttribSet_GetInt(&set, 1, -1), -1);
}

TEST(AttribSetTest, HasIdAlongLinkedParents) {
  AttribSet a, b, c;
  a.key = 0xA;
  b.key = 0xB;
  c.key = 0xC;
  Link(&b, &a);
  Link(&c, &b);
  // With true only the direct parent is compared, with false the whole chain above: c has b
  // directly above it and reaches a only through b.
  EXPECT_TRUE(AttribSet_HasId(&c, 0xB, true));
  EXPECT_TRUE(AttribSet_HasId(&c, 0xA, false));
  EXPECT_FALSE(AttribSet_HasId(&c, 0xA, true));
  EXPECT_FALSE(AttribSet_HasId(&c, 0xC, false));  // never itself
  EXPECT_FALSE(AttribSet_HasId(&a, 0xA, false));  // parent key 0

  AttribSet orphan;
  orphan.parentKey = 5;  // names a parent that is not linked
  // The walk needs the linked set as well; a matching parentKey alone is not enough.
  EXPECT_FALSE(AttribSet_HasId(&orphan, 5, false));
  AttribSet five;
  five.key = 5;
  orphan.parent = &five;
  EXPECT_TRUE(AttribSet_HasId(&orphan, 5, true));
}

TEST(AttribSetTest, LoopingParentChainsEnd) {
  AttribSet a, b;
  a.key = 1;
  b.key = 2;
  Fill(&a, {{kKey, kAttribMode_Multiply, Int(2)}});
  // Each set is the other's parent, so a walk without an end condition would never return.
  Link(&a, &b);
  Link(&b, &a);
  // The loop holds one modifier and no plain entry for this key, so there is nothing to multiply
  // and the default comes back.
  EXPECT_EQ(AttribSet_GetInt(&a, kKey, -1), -1);
  EXPECT_EQ(AttribSet_GetInt(&a, 0x42, -1), -1);
  EXPECT_FALSE(AttribSet_HasId(&a, 0x999, false));
  EXPECT_EQ(AttribSet_FindEntry(&a, 0x42, true), nullptr);
  EXPECT_EQ(AttribSet_CountEntries(&a, true), 0u);  // ends, counting mode-0 entries only
}

TEST(AttribSetTest, CombineWithModeThreeConverts) {
  // The modifier takes on the inherited type where a conversion exists: Int(5) over a float gives
  // 5.0, and Float(2.5f) over an int gives 2, the even neighbour. A bool replaces an int outright,
  // whereas an int over a bool or a hash changes nothing.
  struct Case {
    AttribValue inherited;
    AttribValue modifier;
    AttribValue expect;
  } cases[] = {
      {Int(1), Int(5), Int(5)},
      {Float(1.0f), Int(5), Float(5.0f)},
      {Int(1), Float(2.5f), Int(2)},
      {Float(1.0f), Float(2.5f), Float(2.5f)},
      {Int(1), Bool(true), Bool(true)},
      {Hash(1), Hash(7), Hash(7)},
      {Hash(1), Int(7), Hash(1)},  // not covered: unchanged
      {Bool(false), Int(3), Bool(false)},
  };
  for (const Case& c : cases) {
    AttribValue v = c.inherited;
    AttribValue_Combine(&v, kAttribMode_SetConvert, &c.modifier);
    EXPECT_EQ(v.type, c.expect.type);
    // Compares the low 32 bits as a pattern, which covers each of the value types with one check.
    EXPECT_EQ(v.raw & 0xFFFFFFFFu, c.expect.raw & 0xFFFFFFFFu);
  }
}

TEST(AttribSetTest, ValuesBecomeVariants) {
  VariantPtr v{nullptr};
  AttribValue h = Hash(0xBEEF);
  ASSERT_TRUE(AttribValue_ToVariant(&h, &v));
  const VariantHashPair* pair = Variant_Cast<VariantHashPair>(v.value);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->payload.hash, 0xBEEFu);
  EXPECT_EQ(pair->payload.second, 0u);
  AttribValue f = Float(1.5f);
  // v still holds the hash pair; converting into it again replaces the old variant.
  ASSERT_TRUE(AttribValue_ToVariant(&f, &v));
  ASSERT_NE(Variant_Cast<VariantFloat>(v.value), nullptr);
  AttribValue s{};
  ASSERT_TRUE(AttribValue_SetString(&s, "x"));
  // Strings have no variant form here, so the call reports failure.
  EXPECT_FALSE(AttribValue_ToVariant(&s, &v));
  EXPECT_NE(Variant_Cast<VariantFloat>(v.value), nullptr);  // left unchanged
  AttribValue_FreeString(&s);
  VariantPtr_Release(&v);
}

// ---- numbered keys -----------------------------------------------------------

class RecordingVisitor : public AttribListVisitor {
 public:
  explicit RecordingVisitor(uint32_t stopAfter = 1000) : stopAfter_(stopAfter) {}
  void Begin() override { ++begins; }
  // Records the integer member whatever the type is, so Hash(0x22) shows up as 0x22. Returning
  // false ends the list: with stopAfter 1, index 0 is already the last.
  bool Item(uint32_t index, NameHash, const AttribValue& value) override {
    values.push_back(value.i);
    return index + 1 < stopAfter_;
  }
  bool NamedItem(uint32_t index, const char* name, const AttribValue&) override {
    names.push_back(name);
    return index + 1 < stopAfter_;
  }
  // True when the list ended at a missing key, false when the visitor stopped it.
  void End(bool reachedMissing) override { ends.push_back(reachedMissing); }
  int begins = 0;
  std::vector<int32_t> values;
  std::vector<std::string> names;
  std::vector<bool> ends;

 private:
  uint32_t stopAfter_;
};

TEST(AttribSetTest, NumberedKeysUseTwoDigitsAtLeast) {
  const NameHash base = NameHash_Compute("item");
  // The digits are added to the hash of the base name, and the result must equal the hash of the
  // full text. 1 becomes 01, while 100 keeps its three digits.
  EXPECT_EQ(Attrib_NumberedKey(base, 1), NameHash_Compute("item01"));
  EXPECT_EQ(Attrib_NumberedKey(base, 42), NameHash_Compute("item42"));
  EXPECT_EQ(Attrib_NumberedKey(base, 100), NameHash_Compute("item100"));
}

TEST(AttribSetTest, NumberedListStopsAtFirstMissing) {
  AttribSet set;
  // item03 is left out, so item04 must never be reached.
  Fill(&set, {{NameHash_Compute("item01"), 0, Int(11)},
              {NameHash_Compute("item02"), 0, Hash(0x22)},
              {NameHash_Compute("item04"), 0, Int(44)}});
  RecordingVisitor all;
  EXPECT_EQ(AttribSet_ReadNumberedList(&set, NameHash_Compute("item"), &all), 2u);
  EXPECT_EQ(all.begins, 1);
  EXPECT_EQ(all.values, (std::vector<int32_t>{11, 0x22}));
  EXPECT_EQ(all.ends, std::vector<bool>{true});

  RecordingVisitor first(1);
  // The visitor saw item01 and stopped there; the item on which it stops is not part of the
  // returned count.
  EXPECT_EQ(AttribSet_ReadNumberedList(&set, NameHash_Compute("item"), &first), 0u);
  EXPECT_EQ(first.ends, std::vector<bool>{false});

  IntArray list;
  EXPECT_EQ(Attrib_ReadNumberedIntList(&set, NameHash_Compute("item"), 0, &list), 2u);
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(list[0], 11);
  EXPECT_EQ(list[1], 0x22);  // a hash as its bits

  IntArray untouched;
  ASSERT_TRUE(Array_ReserveInt(untouched, 1));
  Array_Append(untouched, 5);
  // Finding no item leaves the target list alone instead of clearing it.
  EXPECT_EQ(Attrib_ReadNumberedIntList(&set, NameHash_Compute("none"), 0, &untouched), 0u);
  ASSERT_EQ(untouched.count, 1u);
  EXPECT_EQ(untouched[0], 5);
}

TEST(AttribSetTest, AnimListAndCountNumbered) {
  AttribSet parent, set;
  parent.key = 1;
  // The middle number exists only in the parent, so the run from 01 to 03 is complete only through
  // inheritance.
  Fill(&parent, {{NameHash_Compute("Anim.02"), 0, Hash(2)}});
  Fill(&set, {{NameHash_Compute("Anim.01"), 0, Hash(1)}, {NameHash_Compute("Anim.03"), 0, Hash(3)}});
  Link(&set, &parent);  // numbered lookups follow the chain
  RecordingVisitor v;
  EXPECT_EQ(AttribSet_ReadAnimList(&set, &v), 3u);
  EXPECT_EQ(v.names, (std::vector<std::string>{"Anim.01", "Anim.02", "Anim.03"}));
  EXPECT_EQ(AttribSet_CountNumbered(&set, "Anim.%02d"), 3u);
  // Counting begins at 01, which the parent lacks, so its 02 does not count.
  EXPECT_EQ(AttribSet_CountNumbered(&parent, "Anim.%02d"), 0u);
}

}  // namespace
