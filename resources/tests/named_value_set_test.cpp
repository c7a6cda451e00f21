/*
 * Checks how named value sets are read from bytes, upgraded from older versions, written back and
 * kept in a global registry by key. Most tests build a set with Sample, turn it into bytes with
 * the tag writer and read it through a Reader, either as a single set or as a list with its own
 * version and count. Sets read directly into a local are never registered, so the test destroys
 * their entries itself. Registered sets belong to the registry, which the fixture clears after
 * each test. Clones and sets that could not be registered have to be deleted by the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/containers/avl_map.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/streams/variant.h"
#include "foundation/text/log_hook.h"
#include "foundation/values/named_value_set.h"
#include "tools/chunk_builder.h"
#include "tools/tag_writer.h"

namespace {

// Entry values are handed to the writer as 32-bit words, so a float has to go in as its bit
// pattern; a plain conversion would turn 0.5 into 0.
uint32_t FloatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

class NamedValueSetTest : public ::testing::Test {
 protected:
  // The empty hook keeps the messages of deliberately bad input out of the test output. TearDown
  // puts the null hook back so that later tests do not inherit it.
  void SetUp() override { LogHook_Install([](const char*) {}); }
  void TearDown() override {
    NamedValueSets_Clear();
    LogHook_Install(nullptr);
  }
  // A list is the sets one after another behind two words, the list version and the number of
  // sets. Without asList the first word is already the version of the first set.
  static std::vector<uint8_t> Bytes(const std::vector<NamedValueSetSpec>& sets, bool asList = false,
                                    uint32_t listVersion = 0) {
    ChunkBuilder b;
    if (asList) b.U32(listVersion).U32(uint32_t(sets.size()));
    for (const NamedValueSetSpec& s : sets) TagWriter_NamedValueSet(b, s);
    return b.Take();
  }
  // The stream points into this object's own copy of the bytes, so temporaries can be passed in.
  // The member bytes must stay declared before s, since members are initialised in that order.
  // EnterBody sets the readable range to the whole array because there is no chunk header in
  // front.
  struct Reader {
    explicit Reader(const std::vector<uint8_t>& b) : bytes(b), s(bytes.data(), uint32_t(bytes.size())) {
      ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    }
    std::vector<uint8_t> bytes;
    MemReadStream s;
  };
};

// An entry is its key, type code, two value words and name. In these tests type 2 reads back as an
// int, 3 as a float and 14 as an entity reference, whose words are the guid and the second value.
NamedValueSetSpec Sample(uint32_t version, uint32_t key = 0x1234) {
  NamedValueSetSpec s;
  s.version = version;
  s.key = key;
  s.firstName = "brain";
  s.secondName = "soldier";
  s.entries = {{10, 2, 5, 0, "ammo"}, {20, 3, FloatBits(0.5f), 0, "alert"}, {30, 14, 4242, 1001, "target"}};
  return s;
}

TEST_F(NamedValueSetTest, VersionsFiveSixSevenAndTheEntityUpgrade) {
  // Versions 5 and 6 translate the second word of an entity reference, and version 7 keeps it. The
  // same input 5 therefore becomes 89 at version 5 and stays 5 at version 7.
  struct Case {
    uint32_t version;
    uint32_t second;
    uint32_t expect;
  } cases[] = {{5, 1, 78},          {6, 1001, 32783},         {6, 2, 53},     {5, 5, 89}, {6, 1000, 32769},
               {6, 7, 2},           {6, 0x00030001, 0x00030002}, {7, 1001, 1001}, {7, 5, 5}};
  for (const Case& c : cases) {
    NamedValueSetSpec spec = Sample(c.version);
    spec.entries[2].b = c.second;
    Reader r(Bytes({spec}));
    NamedValueSet set;
    ASSERT_TRUE(NamedValueSet_Read(&set, &r.s)) << c.version;
    // Reading must stop exactly at the end of the set, or the next set of a list would start at
    // the wrong byte.
    EXPECT_EQ(r.s.Tell(), r.bytes.size());
    EXPECT_EQ(set.key, 0x1234u);
    EXPECT_STREQ(String_Text(&set.firstName), "brain");
    EXPECT_STREQ(String_Text(&set.secondName), "soldier");
    EXPECT_EQ(set.entries.count, 3);
    VariantPtr v{};
    ASSERT_TRUE(NamedValueSet_GetValue(&set, 30, &v));
    const VariantEntityRef* e = Variant_Cast<VariantEntityRef>(v.value);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->payload.guid, 4242u);
    EXPECT_EQ(e->payload.second, c.expect) << c.version << " " << c.second;
    // The handle is released before the map that holds the entry is destroyed, and the map needs
    // destroying by hand because this set is in no registry.
    VariantPtr_Release(&v);
    AvlRecordMap_Destroy(&set.entries);
  }
  // Versions 4 and 8 read only the version.
  for (uint32_t bad : {4u, 8u}) {
    Reader r(Bytes({Sample(bad)}));
    NamedValueSet set;
    EXPECT_FALSE(NamedValueSet_Read(&set, &r.s));
    EXPECT_EQ(r.s.Tell(), 4u);
  }
}

TEST_F(NamedValueSetTest, DuplicateKeysKeepTheFirstAndValuesKeepTheirType) {
  NamedValueSetSpec spec = Sample(7);
  spec.entries = {{10, 2, 1, 0, "first"}, {10, 2, 2, 0, "second"}, {20, 3, FloatBits(1.5f), 0, "f"}};
  Reader r(Bytes({spec}));
  NamedValueSet set;
  ASSERT_TRUE(NamedValueSet_Read(&set, &r.s));
  EXPECT_EQ(set.entries.count, 2);
  VariantPtr v{};
  ASSERT_TRUE(NamedValueSet_GetValue(&set, 10, &v));
  EXPECT_EQ(Variant_Cast<VariantInt>(v.value)->payload, 1);
  // An Int on a Float entry is refused and the Float stays.
  EXPECT_FALSE(NamedValueSet_SetValue(&set, 20, &v));
  VariantPtr f{};
  ASSERT_TRUE(NamedValueSet_GetValue(&set, 20, &f));
  // 1.5 has an exact binary form, so plain equality is enough here.
  EXPECT_EQ(Variant_Cast<VariantFloat>(f.value)->payload, 1.5f);
  VariantPtr_SetInt(&v, 9);
  EXPECT_TRUE(NamedValueSet_SetValue(&set, 10, &v));
  ASSERT_TRUE(NamedValueSet_GetValue(&set, 10, &f));
  EXPECT_EQ(Variant_Cast<VariantInt>(f.value)->payload, 9);
  EXPECT_FALSE(NamedValueSet_GetValue(&set, 99, &f));
  VariantPtr_Release(&v);
  VariantPtr_Release(&f);
  AvlRecordMap_Destroy(&set.entries);
}

TEST_F(NamedValueSetTest, WriteReadRoundTrip) {
  // Starting from version 6 makes the upgrade part of the trip: 1001 becomes 32783 on this read.
  // The writer then stamps version 7, which keeps the word, so the second read must not translate
  // it again.
  Reader r(Bytes({Sample(6)}));
  NamedValueSet set;
  ASSERT_TRUE(NamedValueSet_Read(&set, &r.s));
  MemReadStream* w = MemReadStream_Create(64, true);
  ASSERT_TRUE(NamedValueSet_Write(&set, w));
  // The bytes are copied out before the stream that holds them is deleted.
  std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
  delete w;
  // Version 7 with "dummy" as the third string.
  EXPECT_EQ(bytes[0], 7);
  Reader back(bytes);
  NamedValueSet copy;
  ASSERT_TRUE(NamedValueSet_Read(&copy, &back.s));
  EXPECT_EQ(copy.key, set.key);
  EXPECT_STREQ(String_Text(&copy.secondName), "soldier");
  EXPECT_EQ(copy.entries.count, 3);
  for (uint32_t key : {10u, 20u, 30u}) {
    NamedValue* a = AvlRecordMap_Find(&set.entries, key);
    NamedValue* b = AvlRecordMap_Find(&copy.entries, key);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->value.value->Equals(*b->value.value));
    EXPECT_STREQ(String_Text(&a->name), String_Text(&b->name));
  }
  // Building the string from a range keeps zero bytes inside it; a C string would end at the first
  // one and the search would miss what follows.
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("dummy"), std::string::npos);
  AvlRecordMap_Destroy(&set.entries);
  AvlRecordMap_Destroy(&copy.entries);
}

TEST_F(NamedValueSetTest, RegistryKeepsTheFirstSetOfAKeyAndClones) {
  EXPECT_EQ(NamedValueSet_CloneDefault(), nullptr);
  // Three sets with two distinct keys leave two entries. Loading key 5 once more below still
  // answers with a set but adds none.
  Reader r(Bytes({Sample(7, kNamedValueSetDefaultKey), Sample(7, kNamedValueSetDefaultKey), Sample(7, 5)}, true));
  ASSERT_TRUE(NamedValueSets_ReadList(&r.s));
  EXPECT_EQ(NamedValueSetRegistry()->count, 2);
  NamedValueSet* def = NamedValueSets_FindDefault();
  ASSERT_NE(def, nullptr);
  Reader again(Bytes({Sample(7, 5)}));
  NamedValueSet* same = NamedValueSet_LoadAndRegister(&again.s);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(NamedValueSetRegistry()->count, 2);
  NamedValueSet* clone = NamedValueSet_CloneDefault();
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, def);
  EXPECT_EQ(clone->key, kNamedValueSetDefaultKey);
  EXPECT_EQ(clone->entries.count, 3);
  // The clone is a separate object that the test owns, so clearing the registry would not free it.
  NamedValueSet_Delete(clone);
  NamedValueSets_Clear();
  EXPECT_EQ(NamedValueSetRegistry()->count, 0);
  EXPECT_EQ(NamedValueSets_FindDefault(), nullptr);
}

// A set that cannot be read is not registered, and the list stops there
// instead of reading on from the middle of that set.
TEST_F(NamedValueSetTest, AFailedSetFailsTheList) {
  NamedValueSetSpec bad = Sample(9, 77);
  Reader r(Bytes({Sample(7, 1), bad, Sample(7, 2)}, true));
  EXPECT_FALSE(NamedValueSets_ReadList(&r.s));
  EXPECT_EQ(NamedValueSetRegistry()->count, 1);
  // An unsupported version stops the read before the key, so key 77 never arrives. Looking up 0
  // checks that no set was registered without its key.
  EXPECT_EQ(AvlMap_Find(NamedValueSetRegistry(), 0), nullptr);
  EXPECT_EQ(AvlMap_Find(NamedValueSetRegistry(), 2), nullptr);
  // A list of another version reads nothing more.
  Reader v1(Bytes({Sample(7, 3)}, true, 1));
  EXPECT_FALSE(NamedValueSets_ReadList(&v1.s));
  EXPECT_EQ(v1.s.Tell(), 4u);
  // A cut set is refused too.
  std::vector<uint8_t> cut = Bytes({Sample(7, 4)});
  // The version and the start of the set stay valid, so the refusal has to come from running out
  // of bytes further on.
  cut.resize(cut.size() - 6);
  Reader c(cut);
  EXPECT_EQ(NamedValueSet_LoadAndRegister(&c.s), nullptr);
  EXPECT_EQ(AvlMap_Find(NamedValueSetRegistry(), 4), nullptr);
}

// While the registry is walked a new set cannot be registered: the caller
// receives it and owns it.
TEST_F(NamedValueSetTest, SetsReadDuringAWalkBelongToTheCaller) {
  Reader first(Bytes({Sample(7, 1)}));
  ASSERT_NE(NamedValueSet_LoadAndRegister(&first.s), nullptr);
  AvlMapSnapshot snap;
  AvlMapSnapshot_Take(&snap, NamedValueSetRegistry());
  Reader r(Bytes({Sample(7, 2)}));
  // Starts as false so that the check below proves the call set it.
  bool owned = false;
  NamedValueSet* set = NamedValueSet_LoadAndRegister(&r.s, &owned);
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(owned);
  EXPECT_EQ(AvlMap_Find(NamedValueSetRegistry(), 2), nullptr);
  // Nothing else holds this set, so skipping the delete would leak it. The snapshot is released
  // next, before TearDown clears the registry.
  NamedValueSet_Delete(set);
  AvlMapSnapshot_Release(&snap);
}

}  // namespace
