/*
 * Checks how a clip's own tags and a query's layers are turned into an animation or asset id. The
 * fixture loads a small tag hierarchy, indexes generated clips under chosen tags, and builds each
 * query layer by layer before resolving it. The tests follow the search through parent fallback,
 * result caching, release of an animation and the search cap. The tag index, metadata, asset and
 * query tables are global, so the fixture's clean-up matters to whichever test runs next.
 */
#include <new>
#include <string>

#include "animation/assets/anim_asset.h"
#include "animation/assets/anim_tag_query.h"
#include "animation/tests/anim_test_support.h"
#include "foundation/containers/hash_table.h"
#include "foundation/containers/resource_registry.h"
#include "foundation/tags/metadata.h"
#include "foundation/tags/tag_set_index.h"
#include "resources/tags/tag_chunks.h"
#include "tools/tag_writer.h"

class AnimTagQueryTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    AnimAsset_ClearAll();
    // Each entry gives a tag, its parent and an id. Rifle and pistol share the parent weapon,
    // crouch and prone share stance; b, c and the a tags have no parent, so they have nothing to
    // fall back to.
    std::vector<MetadataTagSpec> meta = {{"weapon", "", 1},  {"rifle", "weapon", 2}, {"pistol", "weapon", 3},
                                         {"stance", "", 4},  {"crouch", "stance", 5}, {"prone", "stance", 6},
                                         {"b", "", 7},       {"c", "", 8}};
    // Ids run from 10 to 22, clear of the 1 to 8 used above.
    for (int i = 0; i < 13; ++i) meta.push_back(MetadataTagSpec("a" + std::to_string(i), "", 10 + i));
    ChunkBuilder b;
    TagWriter_Meta(b, meta);
    ASSERT_TRUE(LoadBuilt(b, &MetadataChunk_Load));
    AnimTagQuery_Clear(&query);
  }
  void TearDown() override {
    // The global tables are emptied before the base class clears the model tables, so nothing
    // indexed here reaches the next test.
    AnimAsset_ClearAll();
    TagSetIndex_Clear(TagSetIndex_Animations());
    Metadata_ClearIndex();
    MetadataTable_Clear(MetadataTable_Get());
    AnimTestBase::TearDown();
  }
  static IntArray Tags(std::initializer_list<const char*> names) {
    IntArray a;
    // The extra element means that even an empty list reserves room for one.
    Array_Reserve(a, uint32_t(names.size()) + 1);
    for (const char* n : names) Array_Append(a, int32_t(Hash(n)));
    return a;
  }
  // An animation indexed under the tags.
  AnimClip* Indexed(const char* name, std::initializer_list<const char*> tagNames) {
    AnimClip* clip = AddTurnClip(name, 1, 0.1f);
    // The fixture keeps the tag array for as long as the test object lives, and the index is given
    // that stored array rather than a temporary.
    owned_.push_back(Tags(tagNames));
    EXPECT_TRUE(TagSetIndex_AddAnimation(TagSetIndex_Animations(), clip, owned_.back(), clip->id));
    return clip;
  }
  // Appends without checking the room in layers, and keeps what was asked before; clear the query
  // first to start a new one.
  void Ask(const char* tag, uint32_t mode) { query.layers[query.count++] = AnimLayer{Hash(tag), mode}; }

  AnimTagQuery query;
  std::vector<IntArray> owned_;
};

TEST_F(AnimTagQueryTest, FixedClipsNeverQuery) {
  AnimAssetClip clip;
  clip.flags = kAssetClipFixed;
  clip.fixedAnimId = 0x1234;
  // A mode 0 layer with an unused tag would fail a search, so getting 0x1234 back shows that a
  // fixed clip skips the search altogether.
  Ask("unknown tag", 0);
  EXPECT_EQ(AnimClip_ResolveAnimId(&clip, query), 0x1234u);
}

TEST_F(AnimTagQueryTest, ARelatedOwnerTagIsDroppedAndParentsAreTheFallback) {
  AnimClip* rifleCrouch = Indexed("rifle.crouch", {"rifle", "crouch"});
  AnimClip* rifleStance = Indexed("rifle.stance", {"rifle", "stance"});
  AnimAssetClip clip;
  clip.flags = 0;
  Array_Reserve(clip.tags, 1);
  Array_Append(clip.tags, int32_t(Hash("rifle")));
  Ask("pistol", 1);  // same group as the clip's rifle: dropped
  Ask("crouch", 1);
  EXPECT_EQ(AnimClip_ResolveAnimId(&clip, query), rifleCrouch->id);
  // Prone has no animation: its parent stance is the next candidate.
  AnimTagQuery_Clear(&query);
  // The clip adds rifle and mode 1 lets prone give way to stance, so the search ends at
  // rifle.stance.
  Ask("prone", 1);
  EXPECT_EQ(AnimClip_ResolveAnimId(&clip, query), rifleStance->id);
  // The same query again is one cache lookup.
  const QueryCacheList* first = AnimQuery_FindAnims(query);
  // Comparing the pointers, not the contents, shows that the stored list itself was returned.
  EXPECT_EQ(AnimQuery_FindAnims(query), first);
  // Mode 0 of a tag no animation uses fails the whole search.
  AnimTagQuery_Clear(&query);
  Ask("prone", 0);
  // The rifle.stance clip that answered under mode 1 is still indexed, but mode 0 does not move up
  // to the parent. Zero is the result for no match.
  EXPECT_EQ(AnimClip_ResolveAnimId(&clip, query), 0u);
}

// A level's release frees its animations while the query cache lives on:
// a result that held one is searched afresh, never read from freed memory
// (the next level's bodies once resolved their idles through it).
TEST_F(AnimTagQueryTest, AReleasedAnimationLeavesTheCachedResults) {
  AnimClip* yard = Indexed("yard.rifle.crouch", {"rifle", "crouch"});
  AnimAssetClip clip;
  clip.flags = 0;
  Array_Reserve(clip.tags, 1);
  Array_Append(clip.tags, int32_t(Hash("rifle")));
  Ask("crouch", 1);
  // This first resolve also fills the cache with a result that holds yard, which the release below
  // must invalidate.
  ASSERT_EQ(AnimClip_ResolveAnimId(&clip, query), yard->id);
  // The release: out of the tag index, then out of the animation table.
  TagSetIndex_Remove(TagSetIndex_Animations(), yard->id, yard);
  // Do not use yard after this point; its id is read for the index removal beforehand because the
  // registry frees the clip.
  ResourceRegistry_Clear(Animations_Registry());
  // The next level's animation of the same tags answers the same query.
  AnimClip* village = Indexed("village.rifle.crouch", {"rifle", "crouch"});
  EXPECT_EQ(AnimClip_ResolveAnimId(&clip, query), village->id);
}

TEST_F(AnimTagQueryTest, AnEmptyQueryHashesToZero) {
  IntArray none;
  EXPECT_EQ(AnimTag_HashValues(none), 0u);
  TagSetIndex* table = AnimAssetQuery_Table();
  void* slot = nullptr;
  // InsertSlot reports failure by returning bucketCount. The slot it hands out is raw storage,
  // hence the placement new that follows.
  ASSERT_NE(HashTable_InsertSlot(&table->sets, 0, &slot), table->sets.bucketCount);
  auto* members = new (slot) TagSetMemberArray();
  Array_Reserve(*members, 1);
  Array_Append(*members, TagSetMember{nullptr, nullptr, 77});
  // The query has no layers since SetUp cleared it, so its hash is 0 and it finds the set placed
  // under key 0 by hand.
  const TagSetMemberArray* found = TagQueryTable_Search(table, query);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->items[0].id, 77u);
}

TEST_F(AnimTagQueryTest, RowQueriesAreCachedByOwnerAndQuery) {
  auto* rifleSet = new AnimAssetVariationSet();
  rifleSet->id = 500;
  Array_Reserve(rifleSet->tags, 1);
  Array_Append(rifleSet->tags, int32_t(Hash("rifle")));
  ASSERT_TRUE(AnimAsset_Register(rifleSet));
  auto* twin = new AnimAssetVariationSet();
  twin->id = 501;
  Array_Reserve(twin->tags, 1);
  Array_Append(twin->tags, int32_t(Hash("rifle")));
  ASSERT_TRUE(AnimAsset_Register(twin));
  AnimAsset sequence;
  AnimAssetRow row;
  row.tags = Tags({"rifle"});
  AssetQueryCache cache;
  // Neither set carries crouch, yet the row still resolves: an unmatched mode 3 layer does not
  // fail the search.
  Ask("crouch", 3);
  EXPECT_EQ(AnimAsset_ResolveRowAsset(&sequence, &cache, &row, query, 9), 500u);  // the first one entered
  // Emptying the query table separates the two sources: owner 9 can now be answered only from
  // cache, while owner 10 misses it, searches the empty table and gets kAnimAssetNone.
  AnimAssetQuery_Clear();
  EXPECT_EQ(AnimAsset_ResolveRowAsset(&sequence, &cache, &row, query, 9), 500u);  // cached
  EXPECT_EQ(AnimAsset_ResolveRowAsset(&sequence, &cache, &row, query, 10), kAnimAssetNone);
  AnimAssetRow fixed;
  fixed.isFixed = true;
  fixed.fixedAssetId = 42;
  // No asset 42 is registered; a fixed row returns its id without looking it up.
  EXPECT_EQ(AnimAsset_ResolveRowAsset(&sequence, &cache, &fixed, query, 10), 42u);
}

TEST_F(AnimTagQueryTest, TheSearchStopsAtItsCap) {
  // No animation joins b with any of the a tags: this clip has all thirteen but not b, and the
  // next has b but none of them.
  Indexed("a.all", {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12"});
  Indexed("b.c", {"b", "c"});
  Ask("b", 0);
  for (int i = 0; i < 13; ++i) Ask(("a" + std::to_string(i)).c_str(), 1);
  // The counter is global and may already be above zero, so only its increase is checked.
  const uint32_t before = AnimTagQuery_CapHits();
  EXPECT_EQ(TagQueryTable_Search(TagSetIndex_Animations(), query), nullptr);
  EXPECT_EQ(AnimTagQuery_CapHits(), before + 1);
}
