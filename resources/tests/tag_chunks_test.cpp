/*
 * Loads tag metadata and choice rules from chunks built in memory and checks the global tables
 * they fill. Metadata gives each tag its order and its chain of ancestors; a rule loaded
 * afterwards has its tags sorted by that order, is entered in the tag set index under the hash of
 * the sorted list, and counts as a use of its tags. Tests therefore load the metadata first
 * wherever rules are to be indexed. Other tests write rules back, clone them, or build them from
 * indexed animations.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/containers/hash_table.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tags/choice_rule.h"
#include "foundation/tags/metadata.h"
#include "foundation/tags/tag_set_index.h"
#include "foundation/text/log_hook.h"
#include "foundation/text/name_hash.h"
#include "foundation/time/random.h"
#include "resources/chunk_dispatcher.h"
#include "resources/tags/tag_chunks.h"
#include "tools/chunk_builder.h"
#include "tools/tag_writer.h"

namespace {

uint32_t H(const char* s) { return NameHash_Compute(s); }

class TagChunksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChunkDispatcher_Reset();
    TagChunks_Install();
    LogHook_Install([](const char*) {});
  }
  void TearDown() override {
    // The rules go first: removing a rule also takes it out of the tag set index and lowers the
    // use counts, so both must still be there.
    RuleTable_Clear();
    TagSetIndex_Clear(TagSetIndex_Rules());
    TagSetIndex_Clear(TagSetIndex_Animations());
    Metadata_ClearIndex();
    MetadataTable_Clear(MetadataTable_Get());
    ChunkDispatcher_Reset();
    LogHook_Install(nullptr);
  }

  // Wraps the chunks in a file header and end marker and dispatches until the stream stops.
  // Refused chunks must be passed over as well, because the final state has to be the end marker;
  // the tests with bad chunks rely on this. The guard ends the loop after 100 chunks if the stream
  // does not advance.
  static void Load(ChunkBuilder& chunks) {
    ChunkBuilder file;
    file.FileHeader();
    file.Bytes(chunks.Bytes().data(), chunks.Size());
    file.EndMarker();
    std::vector<uint8_t> bytes = file.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    EXPECT_EQ(s.state, kChunkEnd);
  }
  static void LoadMeta(const std::vector<MetadataTagSpec>& tags, uint32_t chunkVersion = 1) {
    ChunkBuilder b;
    TagWriter_Meta(b, tags, chunkVersion);
    Load(b);
  }
  static void LoadRule(uint32_t id, const ChoiceRuleSpec& rule) {
    ChunkBuilder b;
    TagWriter_ChoiceRuleChunk(b, id, rule);
    Load(b);
  }
  // An empty result means that the tag is not indexed. An indexed root still gives two ids, its
  // own and the closing 0.
  static std::vector<uint32_t> Chain(const char* name) {
    std::vector<uint32_t> ids;
    if (const MetadataIndexEntry* e = MetadataIndex_Find(H(name)))
      for (const U32Pair& p : e->pairs) ids.push_back(p.key);
    return ids;
  }
};

TEST_F(TagChunksTest, IndexHoldsAncestorChainsInAnyOrder) {
  // Children stand before their parents here, so the chains cannot be built while reading in file
  // order. "orphan" names a parent that is not in the chunk, and "x" and "y" are each other's
  // parent; none of the three gets an entry.
  LoadMeta({{"c", "b", 3}, {"b", "a", 2}, {"a", "", 1}, {"orphan", "missing", 4}, {"x", "y"}, {"y", "x"},
            {"old", "a", 9, 1}});
  EXPECT_EQ(Chain("c"), (std::vector<uint32_t>{H("c"), H("b"), H("a"), 0}));
  EXPECT_EQ(Chain("a"), (std::vector<uint32_t>{H("a"), 0}));
  EXPECT_TRUE(Chain("orphan").empty());
  EXPECT_TRUE(Chain("x").empty());
  EXPECT_TRUE(Chain("y").empty());
  ASSERT_NE(MetadataIndex_Find(H("old")), nullptr);
  EXPECT_EQ(MetadataIndex_Find(H("old"))->order, 0xFFFFFFFFu);  // version 1: order -1
  EXPECT_EQ(MetadataIndex_Find(H("c"))->order, 3u);

  // A second chunk replaces everything; use counts start again at 0.
  Metadata_CountUse(H("a"), true);
  // The use was counted once, for "a", and is seen through "c" as well because the chain of "c"
  // contains "a".
  EXPECT_EQ(Metadata_UseCount(H("c"), H("a")), 1);
  EXPECT_EQ(Metadata_UseCount(H("a"), H("a")), 1);
  LoadMeta({{"a"}, {"b", "a"}});
  EXPECT_TRUE(Chain("c").empty());
  EXPECT_EQ(Metadata_UseCount(H("b"), H("a")), 0);
}

TEST_F(TagChunksTest, BadTablesAndVersions) {
  // Low 16 bits of the chunk version other than 1: skipped whole.
  LoadMeta({{"a"}}, 2);
  EXPECT_EQ(MetadataIndex_Find(H("a")), nullptr);
  // 0x30001 has 1 in its low 16 bits; the 3 above them does not matter.
  LoadMeta({{"a"}}, 0x30001);
  EXPECT_NE(MetadataIndex_Find(H("a")), nullptr);
  // A repeated key stops the reading; what came before is indexed.
  LoadMeta({{"p"}, {"q"}, {"p"}, {"r"}});
  EXPECT_NE(MetadataIndex_Find(H("q")), nullptr);
  EXPECT_EQ(MetadataIndex_Find(H("r")), nullptr);
  // An unknown record version stops it too.
  MetadataTagSpec bad{"s"};
  bad.recordVersion = 3;
  LoadMeta({{"t"}, bad, {"u"}});
  EXPECT_NE(MetadataIndex_Find(H("t")), nullptr);
  EXPECT_EQ(MetadataIndex_Find(H("u")), nullptr);
}

TEST_F(TagChunksTest, DeepChainsAreBounded) {
  std::vector<MetadataTagSpec> chain;
  chain.push_back({"t0"});
  for (int i = 1; i < 200; ++i) chain.push_back({"t" + std::to_string(i), "t" + std::to_string(i - 1)});
  LoadMeta(chain);
  ASSERT_NE(MetadataIndex_Find(H("t63")), nullptr);
  // The chain of t63 holds 64 ids, t63 down to t0, and the closing 0. t64 would need one id more
  // and is left out instead of being cut short.
  EXPECT_EQ(MetadataIndex_Find(H("t63"))->pairs.count, 65u);
  EXPECT_EQ(MetadataIndex_Find(H("t64")), nullptr);
  EXPECT_EQ(MetadataIndex_Find(H("t199")), nullptr);
}

TEST_F(TagChunksTest, RulesOfEachKindRoundTrip) {
  LoadMeta({{"stand", "", 5}, {"rifle", "", 1}});
  ChoiceRuleSpec fixed;
  fixed.kind = kChoiceSpecFixed;
  fixed.id = 77;
  fixed.value = 1.5f;
  fixed.tags = {H("stand")};
  ChoiceRuleSpec random;
  random.kind = kChoiceSpecRandom;
  random.ids = {5};
  random.baseVersion = 1;  // two old strings skipped
  random.tags = {H("rifle")};
  ChoiceRuleSpec arc;
  arc.kind = kChoiceSpecArc;
  // The second arc starts above its end, 6.0 to 0.5, and is the one that applies in this test; the
  // arc from 1.0 to 2.0 is passed over.
  arc.arcs = {{1.0f, 2.0f, {11}}, {6.0f, 0.5f, {21, 22}}};
  ChoiceRuleSpec pair;
  pair.kind = kChoiceSpecFirstPair;
  // The choice is the second half of the first pair, so 99 and not 9 or 88.
  pair.pairEntries = {{3, 0.5f, {{9, 99}, {8, 88}}}};
  pair.value = 0.2f;
  LoadRule(1, fixed);
  LoadRule(2, random);
  LoadRule(3, arc);
  LoadRule(4, pair);
  for (uint32_t id = 1; id <= 4; ++id) ASSERT_NE(RuleTable_Find(id), nullptr) << id;
  EXPECT_EQ(RuleTable_Find(1)->TypeKey(), kChoiceRuleFixed);
  EXPECT_EQ(ChoiceRule_Choose(RuleTable_Find(1)), 77u);
  EXPECT_EQ(RuleTable_Find(1)->ruleId, 1u);
  EXPECT_EQ(ChoiceRule_Choose(RuleTable_Find(2)), 5u);
  EXPECT_EQ(RuleTable_Find(2)->tags.count, 1u);
  // A fixed seed makes the twenty draws the same in each run.
  Random_Seed(1, 2);
  for (int i = 0; i < 20; ++i) {
    uint32_t c = ChoiceRule_Choose(RuleTable_Find(3));
    EXPECT_TRUE(c == 21 || c == 22) << c;
  }
  EXPECT_EQ(ChoiceRule_Choose(RuleTable_Find(4)), 99u);

  // Each kind writes what it read; the copy reads back the same.
  for (uint32_t id = 1; id <= 4; ++id) {
    ChoiceRule* rule = RuleTable_Find(id);
    MemReadStream* w = MemReadStream_Create(64, true);
    ASSERT_TRUE(ChoiceRule_WriteReference(rule, w));
    // Only the part up to the write position is copied, and before the stream and its buffer are
    // deleted.
    std::vector<uint8_t> bytes(w->data, w->data + w->Tell());
    delete w;
    MemReadStream r(bytes.data(), uint32_t(bytes.size()));
    // The bytes are a bare reference without a chunk around them, so the reader is told the size
    // of the body by hand.
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    RegistryObject* obj = nullptr;
    ASSERT_TRUE(Registry_ReadReference(ChoiceRuleRegistry(), &r, &obj));
    ChoiceRule* back = static_cast<ChoiceRule*>(obj);
    EXPECT_EQ(back->TypeKey(), rule->TypeKey());
    EXPECT_EQ(back->tags.count, rule->tags.count);
    // Rule 3 draws between 21 and 22, so two calls may differ. Rule 2 is random too but has a
    // single id.
    if (id != 3) {
      EXPECT_EQ(back->Choose(), rule->Choose());
    }
    RegistryObject* clone = back->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(static_cast<ChoiceRule*>(clone)->tags.count, rule->tags.count);
    // The clone and the object read back are in no table, so the test deletes both.
    delete clone;
    delete back;
  }
}

TEST_F(TagChunksTest, ChoiceEdgeCases) {
  RandomChoice none;
  EXPECT_EQ(none.Choose(), 0u);
  ArcChoice arc;
  // No applying entry: 0.
  RuleEntry<int32_t> e;
  float s = 1.0f, t = 2.0f;
  // Key and value are integer fields that hold the bits of a float, hence the byte copies.
  std::memcpy(&e.key, &s, 4);
  std::memcpy(&e.value, &t, 4);
  ASSERT_TRUE(RuleEntryArray_Reserve(arc.entries, 2));
  ASSERT_TRUE(RuleEntryArray_AppendCopy(arc.entries, e));
  EXPECT_EQ(arc.Choose(), 0u);
  FirstPairChoice pair;
  EXPECT_EQ(pair.Choose(), 0u);
  EXPECT_FLOAT_EQ(pair.weight, 0.2f);
  // Kind version 0 and above 1 fail; unknown kinds are refused.
  ChoiceRuleSpec bad;
  bad.kindVersion = 2;
  LoadRule(9, bad);
  EXPECT_EQ(RuleTable_Find(9), nullptr);
  bad.kindVersion = 0;
  LoadRule(9, bad);
  EXPECT_EQ(RuleTable_Find(9), nullptr);
  bad.kindVersion = 1;
  // Each step first repairs the field tested before, so that one bad field at a time causes the
  // refusal. Id 9 can be used again because no attempt registered it.
  bad.baseVersion = 3;
  LoadRule(9, bad);
  EXPECT_EQ(RuleTable_Find(9), nullptr);
  bad.baseVersion = 2;
  bad.kind = 0x12345678u;
  LoadRule(9, bad);
  EXPECT_EQ(RuleTable_Find(9), nullptr);
}

TEST_F(TagChunksTest, TagSetIndexGroupsBySortedTags) {
  LoadMeta({{"a", "", 2}, {"b", "", 1}, {"c", "", 3}});
  ChoiceRuleSpec r1;
  r1.id = 100;
  r1.tags = {H("a"), H("b")};
  ChoiceRuleSpec r2 = r1;
  r2.id = 200;
  // The same two tags in the other order. Both rules must share one entry, which works because the
  // tags are sorted before they are hashed.
  r2.tags = {H("b"), H("a")};
  LoadRule(1, r1);
  LoadRule(2, r2);
  IntArray sorted;
  ASSERT_TRUE(Array_Reserve(sorted, 2));
  // Tag "b" has order 1 and "a" order 2, so this is the sorted form; the hash used for the lookup
  // needs it.
  Array_Append(sorted, int32_t(H("b")));
  Array_Append(sorted, int32_t(H("a")));
  const TagSetMemberArray* entry = TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(sorted));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->count, 2u);
  // One use for each of the two rules.
  EXPECT_EQ(Metadata_UseCount(H("a"), H("a")), 2);
  // Sorting puts b (order 1) before a (order 2); an unknown tag leaves it.
  IntArray list;
  ASSERT_TRUE(Array_Reserve(list, 3));
  Array_Append(list, int32_t(H("c")));
  Array_Append(list, int32_t(H("a")));
  Array_Append(list, int32_t(H("b")));
  ASSERT_TRUE(TagSetIndex_SortTags(TagSetIndex_Rules(), &list));
  EXPECT_EQ(uint32_t(list[0]), H("b"));
  EXPECT_EQ(uint32_t(list[2]), H("c"));
  list[0] = int32_t(H("nope"));
  EXPECT_FALSE(TagSetIndex_SortTags(TagSetIndex_Rules(), &list));
  EXPECT_EQ(uint32_t(list[1]), H("a"));
  // A rule with an unknown tag is kept but not indexed.
  ChoiceRuleSpec r3 = r1;
  r3.tags = {H("a"), H("nope")};
  LoadRule(3, r3);
  EXPECT_NE(RuleTable_Find(3), nullptr);
  // indexedIn stays null for a rule that the index did not take.
  EXPECT_EQ(RuleTable_Find(3)->indexedIn, nullptr);
  // Removing one of two keeps the other; the last removal drops the entry.
  ResourceRegistry_Clear(RuleTable_Get());
  EXPECT_EQ(TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(sorted)), nullptr);
  EXPECT_EQ(Metadata_UseCount(H("a"), H("a")), 0);
}

TEST_F(TagChunksTest, SameIdInAnEntryIsIgnoredAndRemovalKeepsTheRest) {
  LoadMeta({{"a", "", 2}});
  FixedChoice one, two, other;
  for (FixedChoice* r : {&one, &two, &other}) {
    ASSERT_TRUE(Array_Reserve(r->tags, 1));
    Array_Append(r->tags, int32_t(H("a")));
  }
  // The same id on two objects: the index refuses the second one, so the entry ends with two
  // members and not three.
  one.ruleId = two.ruleId = 5;
  other.ruleId = 6;
  EXPECT_TRUE(TagSetIndex_AddRule(TagSetIndex_Rules(), &one));
  EXPECT_FALSE(TagSetIndex_AddRule(TagSetIndex_Rules(), &two));
  EXPECT_TRUE(TagSetIndex_AddRule(TagSetIndex_Rules(), &other));
  const TagSetMemberArray* entry = TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(one.tags));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->count, 2u);
  EXPECT_EQ(Metadata_UseCount(H("a"), H("a")), 2);
  // It shares id 5 with the first rule, so a removal that went by id alone would take out the
  // wrong one.
  EXPECT_FALSE(TagSetIndex_RemoveRule(TagSetIndex_Rules(), &two));  // never indexed
  EXPECT_TRUE(TagSetIndex_RemoveRule(TagSetIndex_Rules(), &one));
  // Looked up again after the removal instead of trusting the earlier pointer into a changed
  // index.
  entry = TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(one.tags));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->count, 1u);
  EXPECT_EQ((*entry)[0].id, 6u);
  EXPECT_TRUE(TagSetIndex_RemoveRule(TagSetIndex_Rules(), &other));
  EXPECT_EQ(TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(one.tags)), nullptr);
}

// A rule chunk loaded twice: the registered first rule stays in the table
// and in the index (destroying the refused copy must not remove it).
TEST_F(TagChunksTest, RuleLoadedTwiceKeepsTheFirstIndexed) {
  LoadMeta({{"a", "", 2}});
  ChoiceRuleSpec first;
  first.id = 11;
  first.tags = {H("a")};
  ChoiceRuleSpec second = first;
  // Same rule id and tags, different choice: 11 or 22 tells which copy was kept.
  second.id = 22;
  LoadRule(7, first);
  LoadRule(7, second);
  ChoiceRule* kept = RuleTable_Find(7);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Choose(), 11u);
  const TagSetMemberArray* entry = TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(kept->tags));
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->count, 1u);
  // Compares the object itself, since a matching id would not show that the entry points to the
  // rule in the table.
  EXPECT_EQ((*entry)[0].object, kept);
  EXPECT_EQ(Metadata_UseCount(H("a"), H("a")), 1);
}

TEST_F(TagChunksTest, RuleBuilderMakesFixedRulesFromAnimations) {
  LoadMeta({{"a", "", 2}, {"b", "", 1}});
  IntArray tags;
  // Already in sorted order, "b" before "a", so the hash of this list can serve as the key below.
  ASSERT_TRUE(Array_Reserve(tags, 2));
  Array_Append(tags, int32_t(H("b")));
  Array_Append(tags, int32_t(H("a")));
  int anim1 = 0, anim2 = 0;
  ASSERT_TRUE(TagSetIndex_AddAnimation(TagSetIndex_Animations(), &anim1, tags, 501));
  ASSERT_TRUE(TagSetIndex_AddAnimation(TagSetIndex_Animations(), &anim2, tags, 502));
  RegistryObject* obj = nullptr;
  ASSERT_TRUE(Registry_Create(RuleBuilderRegistry(), kRuleBuilderKey, &obj));
  RuleBuilder* builder = static_cast<RuleBuilder*>(obj);
  Array<ChoiceRule*> out;
  // A hash without animations fails and leaves the output empty.
  EXPECT_FALSE(RuleBuilder_Build(builder, 0x1234, &out));
  EXPECT_EQ(out.count, 0u);
  ASSERT_TRUE(RuleBuilder_Build(builder, TagSet_Hash(tags), &out));
  ASSERT_EQ(out.count, 2u);
  // Each animation yields one rule that has the animation's id both as rule id and as its choice.
  EXPECT_EQ(out[0]->ruleId, 501u);
  EXPECT_EQ(out[1]->Choose(), 502u);
  // The table holds the very pointers handed out, so the rules are left to it and only the builder
  // is deleted here.
  EXPECT_EQ(RuleTable_Find(502), out[1]);
  EXPECT_EQ(TagSetIndex_Find(TagSetIndex_Rules(), TagSet_Hash(tags))->count, 2u);
  EXPECT_TRUE(TagSetIndex_RemoveAnimation(TagSetIndex_Animations(), 501));
  delete builder;
}

}  // namespace
