/*
 * Checks animation loading and the runtime operations on animations, bone remaps, poses and
 * instance overrides. Loader tests fill a description, let the chunk writer turn it into bytes,
 * pass those to a loader and look the result up by name. Tests of malformed input overwrite single
 * words in the finished bytes. The fixture shares global model tables and a recording tag index,
 * so tests that load one name repeatedly must clear the tables in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "resources/animation/animation.h"
#include "resources/animation/animation_chunks.h"
#include "resources/models/model_chunks.h"
#include "resources/models/model_services.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

namespace {
// A tag index that just remembers ids. Loading must add an id and releasing the animation must
// take it out again, which the fixture checks after every test.
class RecordingTagIndex : public AnimationTagIndex {
 public:
  void AddAnimation(Animation* a) override { added.insert(a->id); }
  void RemoveAnimation(Animation* a) override { added.erase(a->id); }
  std::set<uint32_t> added;
};

class AnimationTest : public ModelTablesTest {
 protected:
  void SetUp() override {
    ModelTablesTest::SetUp();
    ModelServices_SetAnimationTagIndex(&tags);
  }
  void TearDown() override {
    // The base class goes first because its cleanup releases the animations, and they must still
    // find the index installed. The index pointer is reset last, before the tags member dies with
    // the fixture.
    ModelTablesTest::TearDown();
    EXPECT_TRUE(tags.added.empty());  // released animations leave the index
    ModelServices_SetAnimationTagIndex(nullptr);
  }
  // Null means that the loader returned false or that the name is not in the table afterwards.
  Animation* LoadHanm(const AnimationDesc& d) {
    ChunkBuilder b;
    ModelWriter_Hanm(b, d);
    return LoadBuilt(b, &AnimationChunk_Load) ? Animations_FindByName(d.name.c_str()) : nullptr;
  }
  Animation* LoadHcan(const AnimationDesc& d) {
    ChunkBuilder b;
    ModelWriter_Hcan(b, d);
    return LoadBuilt(b, &CompressedAnimationChunk_Load) ? Animations_FindByName(d.name.c_str()) : nullptr;
  }
  RecordingTagIndex tags;
};

// Copies the bits without converting the number: 0x3F800000 becomes 1.0f.
float WordAsFloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}
}  // namespace

// Each row pairs a chunk version and its header flags with the expected result. Across the rows,
// flag 0x1 goes with reference lengths, 0x8 with the box and 0x40 with bone hashes, while 0x2,
// 0x100, 0x200 and 0x1000 turn into the animation flags 1, 2, 4 and 8. The other differences
// follow the version: timed entries, for example, are absent at 7 and present at 9.
TEST_F(AnimationTest, HanmVersionFlagTable) {
  struct Case {
    uint32_t version, flags, animFlags;
    bool references, events, box, timed, hashes, tags, trackWords;
    uint32_t fourth, timedWord1, timedWord3;
  } cases[] = {
      {2, 0x1, 0, true, false, false, false, false, false, false, 0, 0, 0},
      {5, 0x2, 1, false, true, false, false, false, false, false, 6, 0, 0},
      {7, 0x8 | 0x100, 2, false, true, true, false, false, false, false, 6, 0, 0},
      {9, 0x200, 4, false, true, false, true, false, false, false, 6, 10, 0},
      {11, 0x40 | 0x1000, 8, false, true, false, true, true, false, false, 6, 10, 0},
      {16, 0x80 | 0xC00, 0, false, true, false, true, false, false, false, 6, 30, 7},
      {19, 0x2000, 0, false, true, false, true, false, true, false, 3, 30, 1},
      {22, 0x2049 | 0x10, 0, true, true, true, true, true, true, true, 3, 30, 1},
  };
  for (const Case& c : cases) {
    // The rows reuse one name, and a second animation of a name is refused, so the previous row's
    // animation has to go first.
    ModelTables_ClearAll();
    SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
    AnimationDesc d;
    d.version = c.version;
    d.flags = c.flags;
    d.tracks = {{2, false}, {3, true}};
    if (c.flags & 0x10) d.tracks.push_back({1, false});  // the extra root track
    d.references = {0.05f, 0.5f};
    d.events = {1, 2};
    d.timedCount = 1;
    d.boneHashes = {0xAA, 0xBB};
    d.tags = {7, 8};
    d.wordA = 0xA;
    d.wordB = 0xB;
    Animation* a = LoadHanm(d);
    ASSERT_NE(a, nullptr);
    // With flag 0x10 the chunk holds three tracks, yet trackCount stays 2 and the additional one
    // shows up as extraRoot.
    EXPECT_EQ(a->trackCount, 2u);
    EXPECT_EQ(a->extraRoot, (c.flags & 0x10) != 0);
    EXPECT_EQ(a->flags, c.animFlags);
    EXPECT_EQ(a->tracks[1].keyCount, 3u);
    EXPECT_FLOAT_EQ(a->tracks[0].rotations[1].rotation.w, 0.5f);
    EXPECT_FLOAT_EQ(a->tracks[0].positions[1].y, 2.0f);
    // The second track is described as constant in every row, but the version 2 row still expects
    // 0.
    EXPECT_EQ(a->tracks[1].constantPosition, c.version >= 3 ? 1 : 0);
    EXPECT_EQ(a->wordB, 0xBu);
    EXPECT_EQ(a->referenceLengths != nullptr, c.references);
    if (c.references) {
      // The first reference length written above, 0.05, has to count as short.
      EXPECT_TRUE(a->shortFirstReference);
    }
    EXPECT_EQ(a->eventCount, c.events ? 2u : 0u);
    if (c.events) {
      EXPECT_EQ(a->events[1].fourth, c.fourth);
    }
    EXPECT_EQ(a->bounds != nullptr, c.box);
    EXPECT_EQ(a->timedCount, c.timed ? 1u : 0u);
    if (c.timed) {
      EXPECT_EQ(a->timed[0].words[0], 10u);
      EXPECT_EQ(a->timed[0].words[2], 20u);
      // Word 1 equals word 0, which is 10, in the version 9 and 11 rows and is 30 from version 16
      // on.
      EXPECT_EQ(a->timed[0].words[1], c.timedWord1);
      EXPECT_EQ(a->timed[0].words[3], c.timedWord3);
    }
    EXPECT_EQ(a->boneHashCount, c.hashes ? 2u : 0u);
    if (c.hashes) {
      EXPECT_EQ(a->boneHashes[1], 0xBBu);
    }
    EXPECT_EQ(a->tags.count, c.tags ? 2u : 0u);
    EXPECT_EQ(a->trackWords != nullptr, c.trackWords);
    EXPECT_EQ(tags.added.count(a->id), 1u);
  }
}

TEST_F(AnimationTest, ConstantPositionKeepsOnePosition) {
  AnimationDesc d;
  d.tracks = {{5, true}};
  Animation* a = LoadHanm(d);
  ASSERT_NE(a, nullptr);
  // The key count stays 5 although the track keeps a single position, so code that reads positions
  // must not index them by key when constantPosition is set.
  EXPECT_EQ(a->tracks[0].keyCount, 5u);
  EXPECT_FLOAT_EQ(a->tracks[0].positions[0].z, 3.0f);
}

// Each case breaks one thing, and the loader must both return false and leave the name
// unregistered. Version 23 is one past the newest version in the table test above.
TEST_F(AnimationTest, HostileAnimationsAreRefusedAndNothingIsPublished) {
  struct Case {
    const char* what;
    uint32_t version, flags;
    int64_t trackCount;
    uint32_t keys;
    uint32_t tagVersion;
  } cases[] = {
      {"track count beyond the chunk", 22, 0, 100000000, 1, 1},
      {"key count beyond the chunk", 22, 0, -1, 50000000, 1},
      {"old keys beyond the chunk", 2, 0, -1, 50000000, 1},
      {"unknown version", 23, 0, -1, 1, 1},
  };
  for (const Case& c : cases) {
    AnimationDesc d;
    d.version = c.version;
    d.flags = c.flags;
    // Writing 50 million keys would be wasteful, so the chunk is built with one key and the large
    // count is patched into the bytes afterwards.
    d.tracks = {{c.keys > 1000 ? 1 : c.keys, false}};
    d.trackCountOverride = c.trackCount;
    ChunkBuilder b;
    ModelWriter_Hanm(b, d);
    std::vector<uint8_t> bytes = b.Take();
    if (c.keys > 1000) {
      // Patch the first key count (after header, count, time and name).
      const uint32_t at = c.version >= 6 ? 16 + 8 + 8 : 16 + 264;
      std::memcpy(&bytes[at], &c.keys, 4);
    }
    EXPECT_FALSE(LoadChunk(bytes, &AnimationChunk_Load)) << c.what;
    EXPECT_EQ(Animations_FindByName("anim"), nullptr) << c.what;
  }
  // A bad tag list refuses the whole animation.
  AnimationDesc d;
  d.tracks = {{1, false}};
  ChunkBuilder b;
  ModelWriter_Hanm(b, d);
  std::vector<uint8_t> bytes = b.Take();
  // The tag list closes the chunk, so its start is found from the end: two words come before the
  // tags, and with two tags it begins 16 bytes before the end.
  const uint32_t tagAt = uint32_t(bytes.size()) - 8 - 4 * uint32_t(d.tags.size());  // version word of the tag list
  const uint32_t bad = 9;
  std::memcpy(&bytes[tagAt], &bad, 4);
  EXPECT_FALSE(LoadChunk(bytes, &AnimationChunk_Load));
  EXPECT_EQ(Animations_FindByName("anim"), nullptr);
}

TEST_F(AnimationTest, SecondAnimationOfANameIsIgnored) {
  AnimationDesc d;
  d.tracks = {{1, false}};
  Animation* first = LoadHanm(d);
  ASSERT_NE(first, nullptr);
  d.tracks = {{1, false}, {2, false}};
  // The null has to come from the loader's false result, because the first animation can still be
  // found under this name.
  EXPECT_EQ(LoadHanm(d), nullptr);
  // One track, not two, shows that the first animation was left untouched.
  EXPECT_EQ(Animations_FindByName("anim")->trackCount, 1u);
}

// The same scheme for compressed animations, but the flag bits differ from the uncompressed chunk:
// 0x200 gives animation flag 2 here and 4 there. Tags appear at version 11 with flag 0x1000 and
// not at version 9 with the same flag.
TEST_F(AnimationTest, HcanVersionFlagTable) {
  struct Case {
    uint32_t version, flags, animFlags;
    bool box, emptyBox, timed, trackWords, tags;
    uint32_t fourth, timedWord1, timedWord3;
  } cases[] = {
      {0, 0x8 | 0x2, 1, true, true, false, false, false, 6, 0, 0},
      {2, 0x200 | 0x1000, 2, false, false, false, false, false, 6, 0, 0},
      {3, 0x400, 4, false, false, true, false, false, 6, 10, 0},
      {7, 0x800 | 0x20, 8, false, false, true, false, false, 6, 30, 7},
      {9, 0x1000 | 0x8, 0, true, false, true, true, false, 3, 30, 1},
      {11, 0x1000 | 0x10 | 0x1, 0, false, false, true, true, true, 3, 30, 1},
  };
  for (const Case& c : cases) {
    ModelTables_ClearAll();
    SCOPED_TRACE(testing::Message() << "version " << c.version << " flags " << c.flags);
    AnimationDesc d;
    d.version = c.version;
    d.flags = c.flags;
    d.name = "canim";
    d.tracks.resize((c.flags & 0x10) ? 3 : 2);
    d.rotations = {0x12345678, 0x3FF};
    d.positionsCount = {2};
    d.events = {4};
    d.timedCount = 1;
    d.tags = {1};
    d.wordA = 0xA;
    d.wordB = 0xB;
    Animation* a = LoadHcan(d);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->trackCount, 2u);
    EXPECT_EQ(a->wordA, 0xAu);
    EXPECT_EQ(a->wordB, 0xBu);
    EXPECT_EQ(a->flags, c.animFlags);
    EXPECT_EQ(a->rotationCount, 2u);
    EXPECT_EQ(a->rotationIndices[1], 1);
    EXPECT_EQ(a->trackHeaders[1][3], 4);
    EXPECT_FLOAT_EQ(a->compressedPositions[1].z, 3.0f);
    EXPECT_EQ(a->events[0].fourth, c.fourth);
    EXPECT_EQ(a->bounds != nullptr, c.box);
    if (c.emptyBox) {
      // The version 0 row has a box, but an empty one whose minimum starts at 1e30, whereas the
      // version 9 row expects an ordinary box.
      EXPECT_FLOAT_EQ(a->bounds->minX, 1e30f);
    }
    EXPECT_FLOAT_EQ(a->clampedValue, c.version >= 2 ? 0.5f : 0.0f);
    EXPECT_EQ(a->timedCount, c.timed ? 1u : 0u);
    if (c.timed) {
      EXPECT_EQ(a->timed[0].words[1], c.timedWord1);
      EXPECT_EQ(a->timed[0].words[3], c.timedWord3);
    }
    EXPECT_EQ(a->trackWords != nullptr, c.trackWords);
    EXPECT_EQ(a->tags.count, c.tags ? 1u : 0u);
    // Versions below 5 repack the old rotation words.
    if (c.version < 5) {
      Quat q;
      Quat_Decompress32(a->compressedRotations[1], &q);
      // The old word 0x3FF means w = 1023/1024, about 0.999. The loader converts it to the newer
      // packing, which loses precision, hence the wide tolerance of 0.002.
      EXPECT_NEAR(q.w, 1023.0f / 1024.0f, 2e-3f);
    } else {
      EXPECT_EQ(a->compressedRotations[1], 0x3FFu);
    }
  }
  ChunkBuilder b;
  AnimationDesc d;
  d.version = 12;
  // A name of its own keeps this refusal from being a duplicate: "canim" from the last row is
  // still loaded. Version 12 is one past the newest row.
  d.name = "later";
  ModelWriter_Hcan(b, d);
  EXPECT_FALSE(LoadBuilt(b, &CompressedAnimationChunk_Load));
}

TEST_F(AnimationTest, HcanHostileCountsAreRefused) {
  // The fields are word positions after the 16-byte header, so the patched counts lie at bytes 16,
  // 32, 36 and 40.
  for (uint32_t field : {0u, 4u, 5u, 6u}) {  // track, rotation, position, event counts
    AnimationDesc d;
    d.version = 11;
    d.name = "canim";
    d.tracks.resize(1);
    ChunkBuilder b;
    ModelWriter_Hcan(b, d);
    std::vector<uint8_t> bytes = b.Take();
    // Large enough to wrap 32-bit sizes: 0x20000000 records of 8 bytes come to 0x100000000, which
    // is 0 in 32 bits. A bounds check must not multiply in 32 bits.
    const uint32_t huge = 0x20000000;
    std::memcpy(&bytes[16 + 4 * field], &huge, 4);
    EXPECT_FALSE(LoadChunk(bytes, &CompressedAnimationChunk_Load)) << field;
    EXPECT_EQ(Animations_FindByName("canim"), nullptr) << field;
  }
}

TEST(OldCompressedRotation, Decodes) {
  const Quat q = OldCompressedRotation_Decode(0x3FF);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, 0.0f, 1e-6f);
  // The low 11 bits hold 1023, so w = 1023/1024 = 0.99902. The remaining length is sqrt(1 - w * w)
  // = 0.04418, and with both angles 0 it lies entirely on z.
  EXPECT_NEAR(q.z, 0.04418f, 1e-4f);
  EXPECT_NEAR(q.w, 0.99902f, 1e-5f);
  // In these words the low 11 bits are 1024 or more, so w would reach or pass 1. The result is
  // then the identity, whatever the angle and sign bits say.
  for (uint32_t w : {1024u, 2047u, 0xFFFFFFFFu}) {
    const Quat id = OldCompressedRotation_Decode(w);
    EXPECT_EQ(id.w, 1.0f);
    EXPECT_EQ(id.x, 0.0f);
  }
  // Angles clamp at pi/2; the sign bits negate x, y and z.
  const Quat s = OldCompressedRotation_Decode((1u << 31) | (1u << 30) | (1u << 29) | (0x1FFu << 11) | 512);
  // The 512 gives w = 0.5 and leaves a length of sqrt(0.75) = 0.866 for x, y and z. The full angle
  // field turns that length onto y, and the sign bit makes it about -0.866.
  EXPECT_NEAR(s.y, -std::sqrt(1.0f - 0.25f) * std::sin(1.5708f), 1e-5f);
  EXPECT_LE(s.x, 0.0f);
}

TEST_F(AnimationTest, SoundEventsWithVersionDefaults) {
  AnimationDesc d;
  d.tracks = {{1, false}};
  ASSERT_NE(LoadHanm(d), nullptr);
  ChunkBuilder v0, again, absent, later;
  // The bool picks the owner of the sound events: true looks up an animation, false a model.
  ModelWriter_Hsnd(v0, 0, true, "anim", {"step", "breath"});
  EXPECT_TRUE(LoadBuilt(v0, &AnimSoundChunk_Load));
  // The animation already has sound events, so a second table is refused; the count of 2 below
  // confirms that the first one stayed.
  ModelWriter_Hsnd(again, 6, true, "anim", {"x"});
  EXPECT_FALSE(LoadBuilt(again, &AnimSoundChunk_Load));
  ModelWriter_Hsnd(absent, 0, false, "anim", {"x"});  // no model of that name
  EXPECT_FALSE(LoadBuilt(absent, &AnimSoundChunk_Load));
  ModelWriter_Hsnd(later, 7, true, "anim", {"x"});
  EXPECT_FALSE(LoadBuilt(later, &AnimSoundChunk_Load));
  Animation* a = Animations_FindByName("anim");
  ASSERT_EQ(a->soundEventCount, 2u);
  const uint32_t* w = a->soundEvents[1].words;
  // The writer numbers events from 1, so the second one has id 2.
  EXPECT_EQ(w[0], 2u);
  EXPECT_EQ(w[1], NameHash_Compute("breath"));
  EXPECT_FLOAT_EQ(WordAsFloat(w[2]), 1.0f);
  EXPECT_FLOAT_EQ(WordAsFloat(w[3]), 1.0f);
  // A version 0 event ends up with 1, 1, 10 and 1 in words 2 to 5 and zeros in words 6 to 8. The
  // version 6 event further down has 5 in word 5 and nonzero values after it.
  EXPECT_FLOAT_EQ(WordAsFloat(w[4]), 10.0f);
  EXPECT_FLOAT_EQ(WordAsFloat(w[5]), 1.0f);
  EXPECT_EQ(w[6] | w[7] | w[8], 0u);

  // Version 6 onto a model.
  SkinnedModelDesc m;
  m.parents = {-1};
  ChunkBuilder mb, v6;
  ModelWriter_Hskn(mb, m);
  // The model loader returns a pointer, so the lambda turns it into the bool that LoadBuilt
  // expects.
  ASSERT_TRUE(LoadBuilt(mb, [](const ChunkHeader& h, ChunkReader* r) { return SkinnedModelChunk_Load(h, r) != nullptr; }));
  ModelWriter_Hsnd(v6, 6, false, "model", {"clank"});
  EXPECT_TRUE(LoadBuilt(v6, &AnimSoundChunk_Load));
  const uint32_t* mw = SkinnedModels_FindByName("model")->soundEvents[0].words;
  EXPECT_FLOAT_EQ(WordAsFloat(mw[5]), 5.0f);
  EXPECT_EQ(mw[6], 6u);
  EXPECT_EQ(mw[7], 7u);
  EXPECT_EQ(mw[8], 8u);
}

// Lookups bisect the table by id: a table written out of order comes out in
// ascending id order, each definition whole, equal ids in file order.
TEST_F(AnimationTest, SoundEventsSortedById) {
  AnimationDesc d;
  d.tracks = {{1, false}};
  ASSERT_NE(LoadHanm(d), nullptr);
  std::vector<SoundEventDesc> events;
  // Id 3 appears twice, at file positions 1 and 3, to test that equal ids keep their order.
  // 0xFFFFFFF0 must come last; compared as a signed number it would be -16 and come first.
  for (uint32_t id : {9u, 3u, 7u, 3u, 1u, 0xFFFFFFF0u, 2u}) {
    SoundEventDesc e;
    e.id = id;
    // The sound word and the wave name both carry the file position, so a sort that moved ids
    // without the rest of the record would be noticed.
    e.sound = 1000 + uint32_t(events.size());  // file position
    e.params[0] = float(id);
    e.wave = "w" + std::to_string(events.size());
    events.push_back(e);
  }
  ChunkBuilder b;
  ModelWriter_HsndEvents(b, true, "anim", events);
  ASSERT_TRUE(LoadBuilt(b, &AnimSoundChunk_Load));
  const Animation* a = Animations_FindByName("anim");
  ASSERT_EQ(a->soundEventCount, 7u);
  // files[i] is the file position of the event expected at place i: the smallest id, 1, was
  // written at position 4.
  const uint32_t ids[] = {1, 2, 3, 3, 7, 9, 0xFFFFFFF0u}, files[] = {4, 6, 1, 3, 2, 0, 5};
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t* w = a->soundEvents[i].words;
    EXPECT_EQ(w[0], ids[i]) << i;
    EXPECT_EQ(w[1], NameHash_Compute(("w" + std::to_string(files[i])).c_str())) << i;
    EXPECT_EQ(WordAsFloat(w[2]), float(ids[i])) << i;
    EXPECT_EQ(w[6], 1000 + files[i]) << i;
  }
}

// The remap maps each model bone to the track with its bone hash; pairs are
// keyed by model and animation, never by their sum alone.
TEST_F(AnimationTest, BoneRemapByPair) {
  SkinnedModel small, big;
  uint32_t smallHashes[2] = {0xBB, 0xCC}, bigHashes[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  small.nameHash = 100;
  small.skeletonKey = 1;
  small.boneCount = 2;
  small.boneNameHashes = smallHashes;
  big.nameHash = 101;
  big.skeletonKey = 1;
  big.boneCount = 4;
  big.boneNameHashes = bigHashes;
  Animation a, b;
  uint32_t tracks[3] = {0xCC, 0xAA, 0xBB};
  a.id = 50;
  a.skeletonKey = 2;
  a.boneHashes = tracks;
  a.boneHashCount = 3;
  b = Animation{};
  // Both pairs add up to 150, so a cache keyed by the sum would hand the remap of the small model
  // to the big one.
  b.id = 49;  // 101 + 49 == 100 + 50
  b.skeletonKey = 2;
  b.boneHashes = tracks;
  b.boneHashCount = 3;

  const IntArray* r1 = BoneRemap_Get(&small, &a);
  ASSERT_NE(r1, nullptr);
  ASSERT_EQ(r1->count, 2u);
  // Bone 0 has hash 0xBB, which is track 2, and bone 1 has 0xCC, which is track 0.
  EXPECT_EQ(r1->items[0], 2);
  EXPECT_EQ(r1->items[1], 0);
  EXPECT_EQ(BoneRemap_Get(&small, &a), r1);  // cached
  const IntArray* r2 = BoneRemap_Get(&big, &b);
  ASSERT_NE(r2, nullptr);
  EXPECT_NE(r2, r1);
  ASSERT_EQ(r2->count, 4u);
  EXPECT_EQ(r2->items[0], 1);
  // No track carries 0xDD, so this bone maps to -1; callers must test for that before indexing
  // tracks.
  EXPECT_EQ(r2->items[3], -1);
  EXPECT_EQ(BoneRemap_Count(), 2u);

  a.skeletonKey = 1;  // same skeleton: tracks map one to one
  // Null is expected although a remap for this very pair is cached, so the skeleton keys have to
  // be looked at before the cache.
  EXPECT_EQ(BoneRemap_Get(&small, &a), nullptr);
  a.skeletonKey = 0;
  EXPECT_EQ(BoneRemap_Get(&small, &a), nullptr);
  BoneRemap_Clear();
  EXPECT_EQ(BoneRemap_Count(), 0u);
  a.boneHashes = b.boneHashes = nullptr;  // the locals do not own them
  small.boneNameHashes = big.boneNameHashes = nullptr;
}

TEST(AnimationOps, PickByKeyBoundsAndScale) {
  const AnimEvent events[5] = {{1, {}, 0}, {2, {}, 0}, {2, {}, 0}, {2, {}, 0}, {5, {}, 0}};
  std::set<const AnimEvent*> seen;
  // Three events share key 2 and the pick varies between calls. With even odds, 64 draws landing
  // on a single event would be about a 1 in 3^63 chance, so seeing at least two is a dependable
  // check.
  for (int i = 0; i < 64; ++i) {
    const AnimEvent* e = Events_PickByKey(events, 5, 2);
    ASSERT_TRUE(e >= events + 1 && e <= events + 3);
    seen.insert(e);
  }
  EXPECT_GT(seen.size(), 1u);
  // Key 3 falls between the stored keys 2 and 5, so a search that returned its nearest neighbour
  // would fail here.
  EXPECT_EQ(Events_PickByKey(events, 5, 3), nullptr);
  EXPECT_EQ(Events_PickByKey(events, 5, 5), events + 4);
  EXPECT_EQ(Events_PickByKey(events, 0, 1), nullptr);

  Animation* a = Animation_Construct();
  const Aabb box{0, 2, 0, 2, 0, 1};
  Animation_SetBounds(a, &box);
  // The box has sides 2, 2 and 1, so its diagonal is 3 and the radius is half of that.
  EXPECT_FLOAT_EQ(a->boundsRadius, 1.5f);
  Animation_SetBounds(a, nullptr);
  EXPECT_EQ(a->bounds, nullptr);
  EXPECT_EQ(a->boundsRadius, 0.0f);

  const Vec3 offsets[2] = {{0, 0, 0}, {0, 3, 4}};
  ModelInstanceBones inst{2, offsets};
  EXPECT_EQ(Animation_ScaleFor(a, &inst), 1.0f);  // no reference lengths
  a->trackCount = 2;
  a->referenceLengths = ModelArray_Alloc<float>(2);
  a->referenceLengths[1] = 2.5f;
  a->referenceTrack = 1;
  // Bone 1 lies at (0, 3, 4), a length of 5, and 5 / 2.5 = 2.
  EXPECT_FLOAT_EQ(Animation_ScaleFor(a, &inst), 2.0f);
  inst.boneCount = 1;  // reference track beyond the instance's bones
  EXPECT_EQ(Animation_ScaleFor(a, &inst), 1.0f);
  a->referenceLengths[1] = 0.01f;
  inst.boneCount = 2;
  // Dividing by 0.01 would give a scale of 500; a reference this short falls back to 1.
  EXPECT_EQ(Animation_ScaleFor(a, &inst), 1.0f);
  Animation_Release(a);
}

TEST(AnimationOps, PoseAndOverride) {
  BoneTransform bones[3], copy[3];
  Pose p{}, q{};
  // The pose does not bring its own bone array, and Pose_Reset writes through this pointer, so it
  // must be set first.
  p.bones = bones;
  q.bones = copy;
  Pose_Reset(&p, 3);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.marks[2], -1);
  EXPECT_EQ(p.weights[1], 1.0f);
  EXPECT_EQ(bones[2].rotation.w, 1.0f);
  bones[1].position.x = 7.0f;
  Pose_Reset(&q, 2);
  Pose_Copy(&q, &p);
  EXPECT_EQ(copy[1].position.x, 7.0f);
  Pose_Clear(&p);
  EXPECT_EQ(bones[1].position.x, 0.0f);

  ModelInstanceOverride* o = nullptr;
  // One integer followed by the bits of 1.0f, 2.0f and 3.0f; source[2] therefore comes from
  // src[3].
  const uint32_t src[4] = {9, 0x3F800000, 0x40000000, 0x40400000};
  ASSERT_TRUE(ModelInstanceOverride_Set(&o, 0.25f, 0.5f, src));
  EXPECT_EQ(o->sourceWord, 9u);
  EXPECT_EQ(o->source[2], 3.0f);
  EXPECT_EQ(o->active, 1u);
  ModelInstanceOverride_Free(&o);
  // Free takes the pointer's address so it can null it, which leaves the owner without a dangling
  // pointer.
  EXPECT_EQ(o, nullptr);

  ModelInstanceRecord* r = ModelInstanceRecord_Alloc();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->id, -1);
  // The mask covers the low five flag bits; nothing is asserted about the higher ones.
  EXPECT_EQ(r->flags & 0x1F, 0u);
  ModelInstanceRecord_Free(r);
}
