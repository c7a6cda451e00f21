/*
 * Writes asset chunks in memory, loads them through AnimAssetList_Read and checks what the
 * registry then returns by id. The first tests vary header and record versions to show what is
 * read, skipped or refused. The later ones load current-version assets and query them for the clip
 * at a time, play times and the next clip to select. Loads add to one shared registry, so ids must
 * differ within a test, and the fixture clears it around each one.
 */
#include <cstring>

#include "animation/assets/anim_asset.h"
#include "animation/assets/anim_tag_query.h"
#include "animation/tests/anim_test_support.h"
#include "tools/anim_asset_writer.h"

class AnimAssetTest : public AnimTestBase {
 protected:
  void SetUp() override {
    AnimTestBase::SetUp();
    // The registry outlives a single test. Without this, an id loaded earlier would count as a
    // duplicate and the new asset would be refused.
    AnimAsset_ClearAll();
    AnimTagQuery_Clear(&tags);
  }
  void TearDown() override {
    AnimAsset_ClearAll();
    AnimTestBase::TearDown();
  }
  // Returns the reader's own result, so a test can tell a refused chunk from a loaded one. Assets
  // from earlier calls stay registered.
  static bool Load(const std::vector<AxatAssetSpec>& assets, uint32_t headerVersion = 3) {
    ChunkBuilder b;
    AnimAssetWriter_Chunk(b, assets, headerVersion);
    return LoadBuilt(b, &AnimAssetList_Read);
  }
  // A clip that plays the named animation directly.
  static AxatClipSpec Fixed(const char* anim, uint32_t flags = 0, uint32_t loopValue = 0) {
    AxatClipSpec c;
    c.flags = kAssetClipFixed | flags;
    c.fixedAnimId = NameHash_Compute(anim);
    c.loopValue = loopValue;
    return c;
  }
  // loopValue is an integer field, but with kAssetClipSeconds it carries a float. Copying the
  // bytes keeps the bit pattern, where a cast would turn 2.5 into 2.
  static uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  }
  AnimTagQuery tags;
};

TEST_F(AnimAssetTest, ListVersionsOldKindsTrailingWordsAndUnknownVersions) {
  AxatAssetSpec seq;
  seq.id = 1;
  seq.oldKind = 1;
  seq.legacyWord = 0xEEEE;
  seq.version = 5;
  seq.clips = {AxatClipSpec{}};
  AxatAssetSpec var;
  var.id = 2;
  var.variation = true;
  var.variationVersion = 0;
  var.clips = {AxatClipSpec{}, AxatClipSpec{}};
  var.clips[0].weight = 2.0f;
  var.clips[1].weight = 0.5f;
  var.totalWeight = 99.0f;  // replaced by the sum for W 0
  ASSERT_TRUE(Load({seq, var}, 0));
  const AnimAsset* s = AnimAsset_FindById(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, kAnimAssetSequence);
  EXPECT_EQ(s->clips.count, 1u);
  const auto* v = static_cast<const AnimAssetVariationSet*>(AnimAsset_FindById(2));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->kind, kAnimAssetVariationSet);
  // 2.0 + 0.5 from the two clip weights, not the 99 written in the record.
  EXPECT_FLOAT_EQ(v->totalWeight, 2.5f);
  EXPECT_FLOAT_EQ(v->delayMax, 30.0f);
  EXPECT_FLOAT_EQ(v->maxDistance, 70.685837f);

  // Header versions 1 and 2 end with a word that is dropped.
  seq.id = 3;
  ASSERT_TRUE(Load({seq}, 1));
  AxatAssetSpec newer;
  newer.id = 4;
  ASSERT_TRUE(Load({newer}, 2));
  EXPECT_NE(AnimAsset_FindById(3), nullptr);
  EXPECT_NE(AnimAsset_FindById(4), nullptr);
  // Version 4 and above: skipped.
  newer.id = 5;
  // Here the load itself reports failure, and no asset is registered.
  EXPECT_FALSE(Load({newer}, 4));
  EXPECT_EQ(AnimAsset_FindById(5), nullptr);
  // A duplicate id refuses the second asset.
  newer.id = 4;
  newer.propSetKey = 77;
  // The load still succeeds although its only asset is refused. A propSetKey of 0 instead of 77
  // shows that the first asset 4 was kept untouched.
  ASSERT_TRUE(Load({newer}));
  EXPECT_EQ(AnimAsset_FindById(4)->propSetKey, 0u);
  EXPECT_EQ(AnimAsset_FindById(kAnimAssetNone), nullptr);
}

TEST_F(AnimAssetTest, RecordVersionsEndTheRecordAndTheChunk) {
  AxatAssetSpec a;
  a.id = 10;
  a.clips = {AxatClipSpec{}};
  a.clips[0].version = 10;  // ends the clip record
  AxatAssetSpec b;
  b.id = 11;
  // The bad clip version costs more than its own asset: 10 is not registered, and 11, which is
  // well formed but comes later in the chunk, is not reached either.
  EXPECT_FALSE(Load({a, b}));
  EXPECT_EQ(AnimAsset_FindById(10), nullptr);
  EXPECT_EQ(AnimAsset_FindById(11), nullptr);
  // Old clip versions: defaults and the flags they imply.
  AxatAssetSpec old;
  old.id = 12;
  old.clips = {AxatClipSpec{}, AxatClipSpec{}};
  old.clips[0].version = 1;
  old.clips[0].flags = 0x102;
  old.clips[1].version = 4;
  old.rows = {AxatRowSpec{true, 40, {}}, AxatRowSpec{false, 0, {5, 6}}};
  old.hasExit = true;
  ASSERT_TRUE(Load({old}));
  const AnimAsset* o = AnimAsset_FindById(12);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->clips.count, 2u);
  // Bit 0x2 survives from the stored 0x102, while 0x80 and kAssetClipFixed must be present after
  // loading. The version 4 clip below ends with 0x80 alone.
  EXPECT_EQ(o->clips[0]->flags, 0x2u | 0x80u | kAssetClipFixed);
  EXPECT_EQ(o->clips[0]->blendKind, 1u);
  EXPECT_EQ(o->clips[1]->flags, 0x80u);
  ASSERT_EQ(o->rowCount, 2u);
  EXPECT_TRUE(o->rows[0].isFixed);
  EXPECT_EQ(o->rows[0].fixedAssetId, 40u);
  EXPECT_EQ(o->rows[1].tags.count, 2u);
  EXPECT_NE(o->exitClip, nullptr);
  // Counts larger than the bytes left are refused.
  ChunkBuilder big;
  // The payload is one count word of 0x10000000 with no records behind it.
  big.Begin("AXAT", 3, 0).U32(0x10000000).End();
  EXPECT_FALSE(LoadBuilt(big, &AnimAssetList_Read));
}

TEST_F(AnimAssetTest, ClipAtWalksTheTimeline) {
  // Both clips last 1 s, so step.a covers 0 to 1 and step.b covers 1 to 2 on the asset's timeline.
  AddTurnClip("step.a", 1, 0.5f, 1.0f);
  AddTurnClip("step.b", 1, 0.5f, 1.0f);
  AxatAssetSpec a;
  a.id = 20;
  a.clips = {Fixed("step.a"), Fixed("step.b")};
  ASSERT_TRUE(Load({a}));
  const AnimAsset* asset = AnimAsset_FindById(20);
  struct Case {
    float t;
    int clip;
    float within;
  } cases[] = {{-1.0f, 0, 0.0f}, {0.25f, 0, 0.25f}, {1.5f, 1, 0.5f}, {2.5f, 1, 1.0f}};
  // Times outside the timeline clamp: -1 gives the start of the first clip, and 2.5 gives the last
  // clip at its end, 1.0. Inside it, 1.5 is 0.5 into the second clip.
  for (const Case& c : cases) {
    // Starts at a value no case expects, so an output that was never written fails the check.
    float within = -1.0f;
    const AnimAssetClip* clip = AnimAsset_ClipAt(asset, c.t, tags, &within);
    EXPECT_EQ(clip, asset->clips[uint32_t(c.clip)]) << c.t;
    EXPECT_NEAR(within, c.within, 1e-5f) << c.t;
  }
  EXPECT_FLOAT_EQ(AnimAsset_TotalDuration(asset, tags), 2.0f);
}

TEST_F(AnimAssetTest, PlayTimesOfLoopsDurationsAndForever) {
  AddTurnClip("loop.two", 1, 0.5f, 2.0f);
  AxatAssetSpec a;
  a.id = 30;
  // Three readings of loopValue on a 2 s clip: 3 loops give 6 s, kAssetClipSeconds takes 2.5 as a
  // length in seconds, and 0 loops never ends.
  a.clips = {Fixed("loop.two", kAssetClipLoops, 3), Fixed("loop.two", kAssetClipLoops | kAssetClipSeconds, FloatBits(2.5f)),
             Fixed("loop.two", kAssetClipLoops, 0)};
  a.clips[1].blendKind = 1;
  a.clips[1].blendTime = 0.25f;
  ASSERT_TRUE(Load({a}));
  const AnimAsset* asset = AnimAsset_FindById(30);
  EXPECT_FLOAT_EQ(AnimClip_PlayTime(asset->clips[0], nullptr, tags, nullptr), 6.0f);
  // Blend kind 1 holds its blend time after the clip.
  EXPECT_FLOAT_EQ(AnimClip_PlayTime(asset->clips[1], nullptr, tags, nullptr), 2.75f);
  EXPECT_FLOAT_EQ(AnimClip_PlayTime(asset->clips[2], nullptr, tags, nullptr), kAssetForever);
  // One endless clip makes the whole asset endless, whatever the finite clips before it add up to.
  EXPECT_FLOAT_EQ(AnimAsset_TotalDuration(asset, tags), kAssetForever);
  // A following clip of blend kind 2 overlaps.
  AnimAssetClip overlap;
  // Passed as the next clip, it starts 0.5 s before the current one ends, so 6.0 drops to 5.5.
  overlap.blendKind = 2;
  overlap.blendTime = 0.5f;
  EXPECT_FLOAT_EQ(AnimClip_PlayTime(asset->clips[0], &overlap, tags, nullptr), 5.5f);
  // Root motion of a for-ever clip at the end of time is refused.
  Vec3 t;
  Quat q;
  EXPECT_FALSE(AnimAsset_RootMotion(asset, kAssetForever, tags, &t, &q));
}

TEST_F(AnimAssetTest, SelectionModes) {
  AxatAssetSpec one;
  one.id = 40;
  one.variation = true;
  one.clips = {AxatClipSpec{}};
  one.totalWeight = 1.0f;
  AxatAssetSpec none = one;
  none.id = 41;
  // With a total weight of 0 nothing can be drawn, and selection returns null even though the
  // asset has a clip.
  none.totalWeight = 0.0f;
  AxatAssetSpec ordered = one;
  ordered.id = 42;
  ordered.clips = {AxatClipSpec{}, AxatClipSpec{}, AxatClipSpec{}};
  ordered.selectMode = kVariationInOrder;
  AxatAssetSpec perm = ordered;
  perm.id = 43;
  perm.selectMode = kVariationPermutation;
  ASSERT_TRUE(Load({one, none, ordered, perm}));
  AnimClipSelection s;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AnimAsset_SelectClip(AnimAsset_FindById(40), &s), AnimAsset_FindById(40)->clips[0]);
  AnimClipSelection empty;
  EXPECT_EQ(AnimAsset_SelectClip(AnimAsset_FindById(41), &empty), nullptr);
  const AnimAsset* o = AnimAsset_FindById(42);
  // The selection object carries the progress between calls, so each asset gets its own. The
  // fourth call wraps from clip 2 back to clip 0.
  AnimClipSelection cycle;
  const uint32_t expected[] = {0, 1, 2, 0};
  for (uint32_t e : expected) EXPECT_EQ(AnimAsset_SelectClip(o, &cycle), o->clips[e]);
  const AnimAsset* p = AnimAsset_FindById(43);
  AnimClipSelection permutation;
  // Three draws that hit all three clips leave no room for a repeat. The second round keeps the
  // same selection object, which checks that a used-up permutation starts again in full.
  for (int round = 0; round < 2; ++round) {
    bool seen[3] = {};
    for (int i = 0; i < 3; ++i) {
      const AnimAssetClip* c = AnimAsset_SelectClip(p, &permutation);
      for (uint32_t k = 0; k < 3; ++k)
        if (c == p->clips[k]) seen[k] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]) << round;
  }
}
