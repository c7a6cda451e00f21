// The cutscene chunks through the dispatcher: bodies by version, a second
// cutscene of a known name, path lists, the curve stream, and hostile counts
// that must register nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/console.h"
#include "foundation/streams/curve.h"
#include "foundation/streams/memory_stream.h"
#include "game/cameras/cutscene/cutscene_actor.h"
#include "game/cameras/cutscene/cutscene_loader.h"
#include "game/cameras/cutscene/cutscene_player.h"
#include "game/cameras/cutscene/string_list.h"
#include "game/cameras/cutscene/transform_track.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/cutscene_chunk_writer.h"

namespace {

// Returns false for each path, so the result of a test does not depend on resource files on the
// disk.
bool NoFile(const char*) { return false; }

// The registry, the dispatcher and the actors' resource loader are reached without an instance, so
// their state outlives a test. The fixture sets them up before each test and puts them back after
// it.
class CutsceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests compare refused counts exactly, so counts from an earlier test must be gone before
    // a file is loaded.
    ChunkDispatcher_Reset();
    CutsceneLoader_Install();
    CutsceneActor_SetResourceLoader(&NoFile);
  }
  void TearDown() override {
    // Some tests end with their player still registered. It has to go here, because the next test
    // loads the same name, "intro", and a known name is refused.
    CutsceneRegistry_Clear();
    ChunkDispatcher_Reset();
    CutsceneActor_SetResourceLoader(nullptr);
  }
  // A failed header assertion returns from Load only. The calling test goes on and then fails on
  // its own lookups as well.
  static void Load(const std::vector<uint8_t>& bytes) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // The call in the condition does the work: each pass handles one chunk, and the loop ends when
    // the dispatcher returns false.
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
};

// A cutscene with one actor on a three-key track, names and paths.
CutsceneDesc Sample(uint32_t version) {
  CutsceneDesc c;
  c.version = version;
  c.name = "intro";
  c.kind = 0;
  c.folder = "Cuts\\Intro";
  c.audio = "intro_music";
  c.length = 6.5f;
  c.flags = 0x2;
  // The second item has index 3 rather than 1, which lets a test tell lookup by index from lookup
  // by position.
  c.modelNames.items = {{0, "soldier"}, {3, "hat"}};
  c.modelPaths.items = {{0, ".//Characters//soldier.ovx"}};
  c.skippedWords = {7, 8, 9};
  c.volume = 0.5f;
  c.startOffset = 1.5f;
  c.mixSnapshot = 0x1234;
  c.extra = 1;
  c.subject = 77;
  // The reference points into c.actors and holds only while no further actor is added.
  CutsceneActorDesc& a = c.actors.emplace_back();
  a.name = "Crate";
  a.version = 14;
  a.linkedGuid = 42;
  CutsceneTrackDesc t;
  // The keys lie on a straight line at x = 0, 2 and 4, with times 0, 1 and 2. The two spans of 2
  // give the total length of 4 that the load test expects.
  for (int i = 0; i < 3; ++i) {
    CutsceneKeyDesc k;
    k.position[0] = float(i) * 2.0f;
    k.time = float(i);
    t.keys.push_back(k);
  }
  t.flags = 0x10;
  a.tracks.push_back(t);
  return c;
}

TEST_F(CutsceneLoaderTest, BodiesOfOldAndNewVersionsLoad) {
  struct Case {
    uint32_t version;
    float startOffset;  // only stored from version 15
    uint32_t mix;       // from version 20
    uint8_t extra;      // from version 21
    uint32_t subject;   // from version 24
  };
  // Both files come from the same Sample values. Version 4 does not store the later fields, so the
  // player must show defaults: 0 for three of them, but 999 rather than 0 for the subject.
  for (const Case& k : {Case{4, 0.0f, 0, 0, 999}, Case{24, 1.5f, 0x1234, 1, 77}}) {
    SCOPED_TRACE(k.version);
    Load(CutsceneWriter_File(Sample(k.version)));
    // The file says "intro", so the lookup has to ignore case, while the stored name keeps its
    // spelling.
    CutscenePlayer* p = CutsceneRegistry_FindByName("INTRO");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "intro");
    EXPECT_STREQ(String_Text(&p->resourceFolder), "Cuts\\Intro");
    EXPECT_TRUE(p->HasAudio());
    EXPECT_FLOAT_EQ(p->length, 6.5f);
    EXPECT_FLOAT_EQ(p->volume, 0.5f);
    EXPECT_EQ(p->cutsceneFlags, 0x2u);
    EXPECT_FLOAT_EQ(p->startOffset, k.startOffset);
    EXPECT_EQ(p->mixSnapshot, k.mix);
    EXPECT_EQ(p->extraFlag, k.extra);
    EXPECT_EQ(p->scriptSubject, k.subject);
    EXPECT_STREQ(StringList_Get(&p->modelNames, 3), "hat");
    EXPECT_STREQ(StringList_Get(&p->modelPaths, 0), "Characters\\soldier.ovx");
    ASSERT_EQ(p->actorCount, 1u);
    CutsceneActor* a = p->actors[0];
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsObject());
    EXPECT_EQ(a->linkedGuid, 42u);
    ASSERT_EQ(a->trackCount, 1u);
    ASSERT_NE(a->tracks[0], nullptr);
    EXPECT_EQ(a->tracks[0]->keyCount, 3u);
    EXPECT_FLOAT_EQ(a->tracks[0]->totalLength, 4.0f);
    // Without this the version 24 file would be refused as a known name, and the second pass would
    // check the version 4 player.
    CutsceneRegistry_Clear();
  }
}

TEST_F(CutsceneLoaderTest, ASecondCutsceneOfAKnownNameIsRefusedWithItsParts) {
  // The second cutscene differs from the first in length and number of actors, so the checks can
  // tell which one was kept and whether parts of the other got into it.
  CutsceneDesc second = Sample(24);
  second.actors.push_back(second.actors[0]);
  second.length = 99.0f;
  ChunkBuilder b;
  b.FileHeader();
  CutsceneWriter_Write(b, Sample(24));
  CutsceneWriter_Write(b, second);
  b.EndMarker();
  Load(b.Bytes());
  CutscenePlayer* p = CutsceneRegistry_FindByName("intro");
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->length, 6.5f);
  EXPECT_EQ(p->actorCount, 1u);
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("CUTS")), 1u);
  // Parts of the refused cutscene are refused one by one: it has two actors with one track each,
  // which gives two here and two for the tracks. The first cutscene adds nothing to these counts.
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("CTAC")), 2u);
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("CTTR")), 2u);
}

TEST_F(CutsceneLoaderTest, HostileCountsRegisterNothing) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*edit)(CutsceneDesc*);
  };
  const Case cases[] = {
      {"2^31 actors", [](CutsceneDesc* c) { c->actorCountOverride = int64_t(1) << 31; }},
      {"2^31 events", [](CutsceneDesc* c) { c->eventCountOverride = int64_t(1) << 31; }},
      {"a skip count past the chunk", [](CutsceneDesc* c) { c->skippedCountOverride = 0x40000000; }},
      {"a list hint of 0xFFFFFFFF", [](CutsceneDesc* c) { c->animNames.hint = 0xFFFFFFFFu; }},
      {"a list count past the chunk", [](CutsceneDesc* c) { c->animPaths.countOverride = 0x10000000; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CutsceneDesc c = Sample(24);
    k.edit(&c);
    Load(CutsceneWriter_File(c));
    EXPECT_EQ(CutsceneRegistry_FindByName("intro"), nullptr);
    // If a case does register a player, clearing it keeps the failure from spreading to the next
    // case.
    CutsceneRegistry_Clear();
  }
}

TEST_F(CutsceneLoaderTest, HostileTrackCountsRefuseTheTrack) {
  struct Case {
    const char* what;
    uint32_t version;
    // Here -1 means no override, since 0 is a real count to test. The 64-bit type holds both -1
    // and 2^31.
    int64_t keys, holds;
  };
  for (const Case& k : {Case{"no keys", 7, 0, -1}, Case{"no keys, old layout", 5, 0, -1},
                        Case{"2^31 keys", 7, int64_t(1) << 31, -1}, Case{"2^30 holds", 7, -1, int64_t(1) << 30}}) {
    SCOPED_TRACE(k.what);
    CutsceneDesc c = Sample(24);
    c.actors[0].tracks[0].version = k.version;
    c.actors[0].tracks[0].keyCountOverride = k.keys;
    c.actors[0].tracks[0].holdCountOverride = k.holds;
    Load(CutsceneWriter_File(c));
    CutscenePlayer* p = CutsceneRegistry_FindByName("intro");
    ASSERT_NE(p, nullptr);
    // Only the track is lost: the cutscene and its actor stay, and the track's slot remains null.
    EXPECT_EQ(p->actors[0]->tracks[0], nullptr);
    CutsceneRegistry_Clear();
  }
  {
    SCOPED_TRACE("a bone-track count past the file");
    CutsceneDesc c = Sample(24);
    c.actors[0].type = 2;
    c.actors[0].version = 26;
    c.actors[0].boneTrackCountOverride = 0x7FFFFFFF;
    Load(CutsceneWriter_File(c));
    CutscenePlayer* p = CutsceneRegistry_FindByName("intro");
    ASSERT_NE(p, nullptr);
    // A bad bone-track count costs the whole actor, unlike a bad track above, yet the cutscene is
    // still registered with an empty slot.
    EXPECT_EQ(p->actors[0], nullptr);
  }
}

TEST_F(CutsceneLoaderTest, HoldsOtherThanOnePerKeyKeepTheFirstOnes) {
  for (uint32_t holds : {1u, 5u}) {
    SCOPED_TRACE(holds);
    CutsceneDesc c = Sample(24);
    CutsceneTrackDesc& t = c.actors[0].tracks[0];
    t.withHolds = true;
    // The holds are 0.25, 0.5 and 0.75. A stated count of 1 must give 0.25, 0, 0, while a count of
    // 5 must give all three and drop the extra 1.0 and 1.25.
    for (uint32_t i = 0; i < 3; ++i) t.keys[i].hold = 0.25f * float(i + 1);
    t.holdCountOverride = holds;
    std::vector<uint8_t> bytes = CutsceneWriter_File(c);
    if (holds == 5) {
      // The writer stops at the keys it has: two more holds go in by hand.
      ChunkBuilder b;
      b.FileHeader();
      CutsceneDesc noTrack = c;
      noTrack.actors[0].tracks.clear();
      // The actor still announces one track although its list is now empty, so the chunk written
      // by hand below has a slot to fill.
      noTrack.actors[0].trackCountOverride = 1;
      CutsceneWriter_Write(b, noTrack);
      b.Begin("CTTR", 7, 0, {3}).U32(7).U32(3).String("track");
      for (int i = 0; i < 3; ++i) b.Vec3(float(i) * 2.0f, 0, 0);
      for (int i = 0; i < 3; ++i) b.F32(float(i));
      for (int i = 0; i < 3; ++i) b.U32(0);
      // Five holds for three keys: the reader has to step over the last two, or it would take a
      // hold value for the flags that follow.
      b.U32(5);
      for (int i = 0; i < 5; ++i) b.F32(0.25f * float(i + 1));
      b.U32(0x10);
      for (int i = 0; i < 3; ++i) b.Vec4(0, 0, 0, 1);
      b.End().EndMarker();
      bytes = b.Take();
    }
    Load(bytes);
    CutscenePlayer* p = CutsceneRegistry_FindByName("intro");
    ASSERT_NE(p, nullptr);
    const CutsceneTransformTrack* tr = p->actors[0]->tracks[0];
    ASSERT_NE(tr, nullptr);
    // The list has one hold per key whatever count the file states.
    ASSERT_EQ(tr->holds.size(), 3u);
    EXPECT_FLOAT_EQ(tr->holds[0], 0.25f);
    EXPECT_FLOAT_EQ(tr->holds[1], holds > 1 ? 0.5f : 0.0f);
    EXPECT_FLOAT_EQ(tr->holds[2], holds > 1 ? 0.75f : 0.0f);
    EXPECT_EQ(tr->flags, 0x10);  // the rotations after the holds are in place
    CutsceneRegistry_Clear();
  }
}

TEST_F(CutsceneLoaderTest, PartsNotBuiltYetAreSkippedAndTheRestLoads) {
  CutsceneDesc c = Sample(24);
  c.actors[0].type = 2;
  c.actors[0].version = 26;
  c.actors[0].boneTracks.push_back({1, {1, 2, 3, 4}});  // no track has type 1
  c.events = {{12, 0.5f, {}}, {8, 1.0f, {}}};  // types without a kind
  // The copy is taken after the other edits, so the two actors differ in type alone. It also
  // brings its own track, which is the one refused below.
  c.actors.push_back(c.actors[0]);
  c.actors.back().type = 7;  // no such actor type
  Load(CutsceneWriter_File(c));
  CutscenePlayer* p = CutsceneRegistry_FindByName("intro");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->eventCount, 0u);  // both refused and taken off the count
  ASSERT_NE(p->actors[0], nullptr);
  EXPECT_TRUE(p->actors[0]->IsCharacter());
  EXPECT_EQ(p->actors[1], nullptr);
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("CTAT")), 2u);
  // The track after the refused actor has no actor to go to.
  EXPECT_EQ(ChunkDispatcher_RefusedCount(ChunkTag("CTTR")), 1u);
  // The first actor keeps its track even though its bone track is skipped and the actor after it
  // is refused.
  EXPECT_NE(p->actors[0]->tracks[0], nullptr);
}

TEST(CutsceneStringListTest, PathsLoseDotSlashAndDoubledSeparators) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Separators at the start are dropped, and a run of them, even a mixed one, becomes a single
  // backslash: the four between b and c in the fourth case leave one. A bare "./" ends up empty.
  for (const Case& k : {Case{".//Characters//soldier.ovx", "Characters\\soldier.ovx"},
                        Case{".\\anims\\walk.ovx", "anims\\walk.ovx"}, Case{"\\\\lead/a", "lead\\a"},
                        Case{"a/b\\\\//c", "a\\b\\c"}, Case{"plain", "plain"}, Case{"./", ""}}) {
    StringList l;
    const int32_t i = StringList_Add(&l, k.in);
    StringList_NormalisePaths(&l);
    EXPECT_STREQ(StringList_Get(&l, i), k.out) << k.in;
  }
}

TEST(CutsceneStringListTest, AddFillsFreeItemsThenDoubles) {
  StringList l;
  // A null string is turned down without using up an item, as the next add still returns index 0.
  EXPECT_EQ(StringList_Add(&l, nullptr), -1);
  // Eight adds take items 0 to 7. The ninth finds none free, and the capacity goes from 8 to 16.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(StringList_Add(&l, "x"), i);
  EXPECT_EQ(StringList_Add(&l, "ninth"), 8);
  EXPECT_EQ(l.capacity, 16u);
  EXPECT_STREQ(StringList_Get(&l, 8), "ninth");
  // An index past the end gives an empty string, not null.
  EXPECT_STREQ(StringList_Get(&l, 99), "");
}

TEST(CutsceneCurveStreamTest, APlainCountSkipsItsKeysBeforeTheValues) {
  ChunkBuilder b;
  // The count of 3 is followed by 24 bytes of keys, 8 for each, then by a count of 2 and the two
  // values. If the keys were not skipped, the sample count would be read from their zeros.
  b.U32(3).Zeros(24).U32(2).F32(0.25f).F32(0.75f);
  const std::vector<uint8_t>& bytes = b.Bytes();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  // The buffer holds a bare body with no chunk header, so the stream is told by hand that a body
  // of this size begins here.
  ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
  Curve* c = Curve_New();
  ASSERT_TRUE(Curve_Load(c, &s));
  ASSERT_EQ(c->sampleCount, 2u);
  EXPECT_FLOAT_EQ(c->samples[0], 0.25f);
  EXPECT_FLOAT_EQ(c->samples[1], 0.75f);
  // All 40 bytes must be used up: 4 + 24 + 4 + 8.
  EXPECT_EQ(s.Tell(), uint32_t(bytes.size()));
  Curve_Delete(c);
}

}  // namespace
