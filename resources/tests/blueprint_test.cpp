// Blueprints read from "BLUE" chunks made by the writers and fed through the
// chunk dispatcher: every body version, replacement and the lifetime rule,
// parents, walks and hostile chunks.
#include "resources/blueprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/curve.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

namespace {

uint32_t BpHash(const char* s) { return NameHash_Compute(s); }

using Blueprints = std::vector<BlueprintWriterBlueprint>;

// Fixture for tests that share the global blueprint table and chunk dispatcher. Both are cleared
// before and after a test, so it sees just the blueprints it loads itself, and the heap's live
// block count has to come back to where it started.
class BlueprintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(Blueprint_InstallChunkHandler());
    // Taken after the release and the handler install, so that only what happens from here on can
    // upset the balance checked in TearDown.
    live_ = Heap_LiveBlocks();
  }
  void TearDown() override {
    // Blueprints still loaded when a test ends are not leaks. Releasing them first means the count
    // below is off only if a block has lost its owner, such as a refused set or curve that was not
    // freed.
    Blueprints_ReleaseAll();
    ChunkDispatcher_Reset();
    EXPECT_EQ(Heap_LiveBlocks(), live_) << "blueprints leaked";
  }

  // Runs a chunk file through the dispatcher.
  static void Load(const std::vector<uint8_t>& file) {
    MemReadStream s(file.data(), uint32_t(file.size()));
    // A failed ASSERT returns from Load only, not from the calling test, so later checks in that
    // test still run and may fail as a consequence.
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    // The guard stops the loop after 100 dispatched chunks, so a reader that stops advancing fails
    // the check below instead of hanging the test run.
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    // Holds for refused chunks as well: whatever the blueprint reader left unread must be skipped,
    // so that the next tag found is the end marker.
    EXPECT_EQ(s.state, kChunkEnd) << "the file was not read to its end marker";
  }
  // Builds a file with a single blueprint chunk. The two versions are separate: bodyVersion
  // selects the layout of the body, while headerVersion sits in the chunk header, and a test
  // passes 1 there to have the whole chunk skipped.
  static void Load(uint32_t bodyVersion, bool names, const Blueprints& bps, uint32_t headerVersion = 0) {
    ChunkBuilder b;
    b.FileHeader();
    BlueprintWriter_WriteChunk(b, bodyVersion, names, bps, headerVersion);
    b.EndMarker();
    Load(b.Take());
  }

  // Live heap blocks before the test body ran.
  int64_t live_ = 0;
};

// Makes one named set. A null parent is stored as parent key 0, meaning no parent. The version is
// that of the attribute block, not of the blueprint body around it.
BlueprintWriterProperty Property(const char* name, const char* parent, std::vector<AttribWriterEntry> entries,
                                 uint32_t version = 10) {
  BlueprintWriterProperty p;
  // The property key and the set's own key are the same hash, so a set is found under the same id
  // whichever of the two a body version files it by.
  p.key = BpHash(name);
  p.set.version = version;
  p.set.key = BpHash(name);  // body version 0 files the set under this id
  p.set.parentKey = parent ? BpHash(parent) : 0;
  p.set.name = name;
  p.set.entries = std::move(entries);
  return p;
}

// The samples are spread evenly over 0 to 1: with {1, 0.5, 0}, position 0.25 falls halfway between
// the first two and gives 0.75.
BlueprintWriterCurve FloatCurve(const char* name, std::vector<float> samples) {
  BlueprintWriterCurve c;
  c.key = BpHash(name);
  c.kind = kBlueprintCurve_Float;
  c.record.components = 1;
  c.record.header = 10000;
  c.record.keys = {0, 0, 1, 1};
  c.record.samples = std::move(samples);
  return c;
}

// Weapons: a base set, a derived one that names its parent stored after it,
// an empty blueprint, and curves.
Blueprints Sample() {
  Blueprints bps(3);
  bps[0].key = BpHash("weapons");
  bps[0].name = "Weapons";
  // The chain is silenced, scoped, rifle. Damage is 10 in rifle and scoped multiplies it by 1.5,
  // giving 15. Range is 300 in rifle and silenced adds -100 (mode 2 is add), giving 200. Scoped
  // precedes rifle on purpose, so its parent can be linked only once the later set has been read.
  bps[0].properties = {
      Property("scoped", "rifle",
               {AttribWriterEntry::Make(BpHash("damage"), AttribWriterValue::Float(1.5f), kAttribMode_Multiply),
                AttribWriterEntry::Make(BpHash("zoom"), AttribWriterValue::Bool(true))}),
      Property("rifle", nullptr,
               {AttribWriterEntry::Make(BpHash("damage"), AttribWriterValue::Int(10)),
                AttribWriterEntry::Make(BpHash("range"), AttribWriterValue::Float(300.0f)),
                AttribWriterEntry::Make(BpHash("label"), AttribWriterValue::Str("Rifle"))}),
      Property("silenced", "scoped", {AttribWriterEntry::Make(BpHash("range"), AttribWriterValue::Float(-100.0f), 2)}),
  };
  bps[0].curves = {FloatCurve("fade", {1.0f, 0.5f, 0.0f})};
  BlueprintWriterCurve colour;
  colour.key = BpHash("colour");
  colour.kind = kBlueprintCurve_Vec4;
  colour.record.components = 4;
  colour.record.header = 10003;
  // Two samples of four components each: (1, 0, 0, 1) and (0, 1, 0, 1).
  colour.record.samples = {1, 0, 0, 1, 0, 1, 0, 1};
  bps[0].curves.push_back(colour);
  bps[1].key = BpHash("empty");
  bps[1].name = "Empty";
  bps[2].key = BpHash("modes");
  bps[2].name = "Modes";
  bps[2].properties = {Property("coop", nullptr, {AttribWriterEntry::Make(BpHash("lives"), AttribWriterValue::Int(3))})};
  return bps;
}

// Everything a walk sees, as text, in table order.
std::string Fingerprint() {
  // Covers keys, parent keys, entry keys, modes and value types, but neither entry values nor
  // curves. Leaving out curves lets body versions that store none compare equal to those that do;
  // tests that care about values or curves must check them separately.
  std::string out;
  for (uint32_t i = 0; i < Blueprints_Count(); ++i) {
    const uint32_t key = Blueprints_KeyAt(i);
    out += "bp " + std::to_string(key) + ":";
    // The walk ends at the first null, which is what an index past the last set returns. An empty
    // blueprint therefore gives a line with its key alone.
    for (uint32_t p = 0; const AttribSet* s = Blueprint_PropertyAt(key, p); ++p) {
      // The sign after the parent key tells whether the parent pointer was resolved: "+" for
      // linked, "-" for none. A parent key that was read but not linked thus changes the text.
      out += " [" + std::to_string(s->key) + "<" + std::to_string(s->parentKey) + (s->parent ? "+" : "-");
      for (uint32_t e = 0; e < s->count; ++e) {
        out += " " + std::to_string(s->entries[e].key) + "/" + std::to_string(s->entries[e].mode) + "/" +
               std::to_string(s->entries[e].value.type);
      }
      out += "]";
    }
    out += "\n";
  }
  return out;
}

TEST_F(BlueprintTest, EveryBodyVersionGivesTheSameBlueprints) {
  // Body version 3 without names is the reference the other layouts are compared with.
  Load(3, false, Sample());
  const std::string expected = Fingerprint();
  ASSERT_EQ(Blueprints_Count(), 3u);
  EXPECT_NE(Blueprint_FindCurve(BpHash("weapons"), BpHash("fade")), nullptr);

  // The last field says whether that body version carries curves: 0 and 1 drop them, 2 and 3 keep
  // them.
  struct Case {
    uint32_t version;
    bool names;
    bool curves;
  } cases[] = {{0, false, false}, {0, true, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "body version " << c.version << " names " << c.names);
    // Without this release, a load that read nothing would still match, because the blueprints of
    // the previous case would be there.
    Blueprints_ReleaseAll();
    Load(c.version, c.names, Sample());
    EXPECT_EQ(Fingerprint(), expected);
    EXPECT_EQ(Blueprint_FindCurve(BpHash("weapons"), BpHash("fade")) != nullptr, c.curves);
  }

  // The names flag changes the bytes of body version 3 only.
  ChunkBuilder plain, named;
  BlueprintWriter_WriteBody(plain, 3, false, Sample());
  BlueprintWriter_WriteBody(named, 3, true, Sample());
  EXPECT_LT(plain.Size(), named.Size());
}

TEST_F(BlueprintTest, LookupsInheritAndCombine) {
  Load(3, false, Sample());
  const uint32_t w = BpHash("weapons");
  const AttribSet* scoped = Blueprint_FindProperty(w, BpHash("scoped"));
  const AttribSet* silenced = Blueprint_FindProperty(w, BpHash("silenced"));
  ASSERT_NE(scoped, nullptr);
  ASSERT_NE(silenced, nullptr);
  EXPECT_EQ(scoped->parent, Blueprint_FindProperty(w, BpHash("rifle")));  // a parent stored after it
  // 10 from rifle times 1.5 from scoped. The stored base is an int and the factor a float, and the
  // int getter returns the combined result.
  EXPECT_EQ(AttribSet_GetInt(scoped, BpHash("damage"), 0), 15);
  // Silenced has no damage entry of its own, so it gets the value scoped would give.
  EXPECT_EQ(AttribSet_GetInt(silenced, BpHash("damage"), 0), 15);
  EXPECT_EQ(AttribSet_GetFloat(silenced, BpHash("range"), 0), 200.0f);
  EXPECT_TRUE(AttribSet_GetBool(silenced, BpHash("zoom"), false));
  // Rifle is two links up, so the id check follows the parent chain and not just the set's own
  // key.
  EXPECT_TRUE(AttribSet_HasId(silenced, BpHash("rifle"), false));
  EXPECT_EQ(Blueprint_PropertyCount(w), 3u);
  EXPECT_TRUE(Blueprint_Exists(BpHash("empty")));
  EXPECT_FALSE(Blueprint_Exists(BpHash("absent")));
  EXPECT_EQ(Blueprint_FindProperty(w, BpHash("absent")), nullptr);
  EXPECT_EQ(Blueprint_FindProperty(BpHash("absent"), BpHash("rifle")), nullptr);

  const Curve* fade = Blueprint_FindCurve(w, BpHash("fade"));
  ASSERT_NE(fade, nullptr);
  EXPECT_FLOAT_EQ(Curve_Evaluate(fade, 0.25f), 0.75f);
  // A four-component curve is not handed out as a float curve.
  EXPECT_EQ(Blueprint_FindCurve(w, BpHash("colour")), nullptr);
  const BlueprintCurveProperty* colour = Blueprint_FindCurveProperty(w, BpHash("colour"));
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->Kind(), uint32_t(kBlueprintCurve_Vec4));
  float rgba[4];
  // Halfway between the two stored samples: red goes from 1 to 0 and gives 0.5, alpha is 1 in both
  // and stays 1.
  Vec4Curve_SampleTable(colour->AsVec4Curve(), rgba, 0.5f);
  EXPECT_FLOAT_EQ(rgba[0], 0.5f);
  EXPECT_FLOAT_EQ(rgba[3], 1.0f);
}

TEST_F(BlueprintTest, KeyZeroFindsNothing) {
  Blueprints bps(2);
  bps[0].key = 0;
  bps[0].properties = {Property("a", nullptr, {})};
  bps[1].key = BpHash("b");
  bps[1].properties = {Property("a", nullptr, {})};
  // Only the property key is cleared; the set's own key is still the hash of "a". Body version 3
  // files the set by the property key, so it ends up under 0.
  bps[1].properties[0].key = 0;
  Load(3, false, bps);
  EXPECT_EQ(Blueprint_FindProperty(0, BpHash("a")), nullptr);
  EXPECT_EQ(Blueprint_FindProperty(BpHash("b"), 0), nullptr);
  // The set with key 0 is still stored and counted. It just cannot be reached by key.
  EXPECT_EQ(Blueprint_PropertyCount(BpHash("b")), 1u);
}

TEST_F(BlueprintTest, ABlueprintIsReplacedWholeAndRefsFollow) {
  Load(3, false, Sample());
  const uint32_t w = BpHash("weapons");
  // A ref holds two keys and is resolved when asked, so it may name a property that does not exist
  // yet, as pistol does here.
  BlueprintPropertyRef rifle{w, BpHash("rifle")};
  BlueprintPropertyRef pistol{w, BpHash("pistol")};
  ASSERT_NE(BlueprintPropertyRef_Get(&rifle), nullptr);
  EXPECT_EQ(BlueprintPropertyRef_Get(&pistol), nullptr);
  EXPECT_EQ(AttribSet_GetInt(BlueprintPropertyRef_Get(&rifle), BpHash("damage"), 0), 10);
  // The iterator is left standing on a set of the first load, which the second load frees.
  BlueprintIterator walk;
  BlueprintIterator_Begin(&walk, w);
  ASSERT_NE(BlueprintIterator_Current(&walk), nullptr);
  // Read after the first load, so that a difference later on can only come from the replacement.
  const uint32_t generation = Blueprints_Generation();

  Blueprints second(1);
  second[0].key = w;
  second[0].properties = {Property("rifle", nullptr, {AttribWriterEntry::Make(BpHash("damage"), AttribWriterValue::Int(20))}),
                          Property("pistol", nullptr, {})};
  Load(1, true, second);

  EXPECT_NE(Blueprints_Generation(), generation);
  EXPECT_EQ(Blueprint_PropertyCount(w), 2u);
  EXPECT_EQ(Blueprint_FindProperty(w, BpHash("scoped")), nullptr);  // only in the first chunk: gone
  EXPECT_EQ(Blueprint_FindCurve(w, BpHash("fade")), nullptr);
  // Refs look the sets up again; a held iterator ends instead of touching
  // the freed sets.
  EXPECT_EQ(AttribSet_GetInt(BlueprintPropertyRef_Get(&rifle), BpHash("damage"), 0), 20);
  EXPECT_NE(BlueprintPropertyRef_Get(&pistol), nullptr);
  EXPECT_EQ(BlueprintIterator_Current(&walk), nullptr);
  // Advancing an iterator that has already ended must be harmless and leave it ended.
  BlueprintIterator_Next(&walk);
  EXPECT_EQ(BlueprintIterator_Current(&walk), nullptr);
  BlueprintIterator_Destroy(&walk);
  EXPECT_TRUE(Blueprint_Exists(BpHash("modes")));  // other blueprints stay

  Blueprints_ReleaseAll();
  // The ref had resolved successfully a moment ago; after the release it must give null, not a
  // pointer to the freed set.
  EXPECT_EQ(BlueprintPropertyRef_Get(&rifle), nullptr);
  EXPECT_EQ(Blueprints_Count(), 0u);
}

TEST_F(BlueprintTest, WalksVisitEverySetOnceInTableOrder) {
  // Keys chosen for their buckets: empty blueprints first and in between.
  Blueprints bps(4);
  // 0x101 and 0x181 share a bucket and a newer blueprint goes in front of older ones there, so the
  // table order is 0x100, 0x181, 0x101, 0x102, which differs from the order in the file. A change
  // to the bucket count or the hashing needs new keys here.
  bps[0].key = 0x100;  // bucket 0, empty
  bps[1].key = 0x101;  // bucket 1
  bps[1].properties = {Property("x", nullptr, {}), Property("y", "x", {})};
  bps[2].key = 0x181;  // bucket 1 too, newer: walked before 0x101
  bps[3].key = 0x102;  // bucket 2
  bps[3].properties = {Property("z", nullptr, {})};
  Load(2, true, bps);

  EXPECT_EQ(Blueprints_KeyAt(0), 0x100u);
  EXPECT_EQ(Blueprints_KeyAt(1), 0x181u);
  EXPECT_EQ(Blueprints_KeyAt(2), 0x101u);
  EXPECT_EQ(Blueprints_KeyAt(3), 0x102u);
  // An index past the last blueprint gives 0, a key that no lookup finds.
  EXPECT_EQ(Blueprints_KeyAt(4), 0u);

  std::vector<uint32_t> seen;
  BlueprintIterator it;
  // Key 0 walks the sets of the whole table; any other key limits the walk to that blueprint. The
  // empty blueprints 0x100 and 0x181 have to be stepped over without ending the walk.
  for (BlueprintIterator_Begin(&it, 0); const AttribSet* s = BlueprintIterator_Current(&it); BlueprintIterator_Next(&it)) {
    seen.push_back(s->key);
  }
  std::vector<uint32_t> expected;
  for (uint32_t key : {0x101u, 0x102u}) {
    for (uint32_t p = 0; const AttribSet* s = Blueprint_PropertyAt(key, p); ++p) expected.push_back(s->key);
  }
  EXPECT_EQ(seen, expected);
  // Rules out a match of two empty lists: x and y from 0x101 and z from 0x102.
  ASSERT_EQ(seen.size(), 3u);

  BlueprintIterator one;
  BlueprintIterator_Begin(&one, 0x101);
  EXPECT_EQ(BlueprintIterator_Current(&one), Blueprint_PropertyAt(0x101, 0));
  BlueprintIterator_Begin(&one, 0x100);
  EXPECT_EQ(BlueprintIterator_Current(&one), nullptr);  // an empty blueprint: an empty walk
  BlueprintIterator_Begin(&one, 0x999);
  EXPECT_EQ(BlueprintIterator_Current(&one), nullptr);

  // x has no parent and y derives from it, so x is the root. As with walks, key 0 searches the
  // whole table.
  EXPECT_EQ(Blueprint_FindRootProperty(0x101), Blueprint_FindProperty(0x101, BpHash("x")));
  EXPECT_EQ(Blueprint_FindRootProperty(0x100), nullptr);
  EXPECT_NE(Blueprint_FindRootProperty(0), nullptr);
}

TEST_F(BlueprintTest, ParentsAndDerivedCounts) {
  Blueprints bps(1);
  bps[0].key = BpHash("tree");
  // c derives from b and b from a, each stored before its parent. Beside that chain stand a set
  // whose parent does not exist, one that is its own parent, and a pair that name each other.
  bps[0].properties = {Property("c", "b", {}),       Property("b", "a", {}), Property("a", nullptr, {}),
                       Property("lost", "nowhere", {}), Property("self", "self", {}),
                       Property("p", "q", {AttribWriterEntry::Make(BpHash("v"), AttribWriterValue::Int(1), 1)}),
                       Property("q", "p", {AttribWriterEntry::Make(BpHash("v"), AttribWriterValue::Int(2), 1)})};
  Load(3, false, bps);
  const uint32_t t = BpHash("tree");
  EXPECT_EQ(Blueprint_CountDerived(t, BpHash("a"), true), 1u);   // b
  EXPECT_EQ(Blueprint_CountDerived(t, BpHash("a"), false), 2u);  // b, c
  // "lost" names this parent, but no such set exists, so there is nothing to derive from.
  EXPECT_EQ(Blueprint_CountDerived(t, BpHash("nowhere"), false), 0u);
  EXPECT_EQ(Blueprint_FindProperty(t, BpHash("lost"))->parent, nullptr);
  // Loops are cut when parents are resolved, so lookups end.
  EXPECT_EQ(Blueprint_FindProperty(t, BpHash("self"))->parent, nullptr);
  const AttribSet* p = Blueprint_FindProperty(t, BpHash("p"));
  const AttribSet* q = Blueprint_FindProperty(t, BpHash("q"));
  EXPECT_TRUE(p->parent == nullptr || q->parent == nullptr);
  // Both sets only modify v and neither holds a base value, so the lookup runs out of parents and
  // returns the caller's default.
  EXPECT_EQ(AttribSet_GetInt(p, BpHash("v"), -1), -1);
  EXPECT_EQ(AttribSet_GetInt(p, BpHash("missing"), -1), -1);
}

TEST_F(BlueprintTest, DeepChainsEndAtTheLookupDepth) {
  Blueprints bps(1);
  bps[0].key = BpHash("deep");
  // Ten sets more than a lookup may pass through, so from s0 the last one is out of reach whatever
  // the limit is.
  const int n = int(kAttribMaxChainDepth) + 10;
  std::vector<std::string> names;
  // Filled completely first, because each set below needs the name of the next one as its parent.
  for (int i = 0; i < n; ++i) names.push_back("s" + std::to_string(i));
  for (int i = 0; i < n; ++i) {
    bps[0].properties.push_back(Property(names[i].c_str(), i + 1 < n ? names[i + 1].c_str() : nullptr,
                                         {AttribWriterEntry::Make(BpHash("v"), AttribWriterValue::Int(1), 2)}));
  }
  // The last set gets mode 0 and so holds the base value; the others each add 1 to what they
  // inherit.
  bps[0].properties.back().set.entries[0].mode = 0;
  Load(3, false, bps);
  const AttribSet* top = Blueprint_FindProperty(BpHash("deep"), BpHash("s0"));
  ASSERT_NE(top, nullptr);
  // The result is the default and not a partial sum of the additions met on the way.
  EXPECT_EQ(AttribSet_GetInt(top, BpHash("v"), -1), -1);  // the base lies deeper than lookups go
  EXPECT_FALSE(AttribSet_HasId(top, BpHash(names[n - 1].c_str()), false));
  // Third from the end: the base 1 plus two additions gives 3, which shows that the chain itself
  // is linked and only the depth stopped the lookup above.
  const AttribSet* near = Blueprint_FindProperty(BpHash("deep"), BpHash(names[n - 3].c_str()));
  EXPECT_EQ(AttribSet_GetInt(near, BpHash("v"), -1), 3);
}

TEST_F(BlueprintTest, RefusedChunksStopWithoutHarm) {
  Load(3, false, Sample());
  const std::string before = Fingerprint();

  Load(3, false, Sample(), 1);  // header version 1: skipped whole
  EXPECT_EQ(Fingerprint(), before);
  Load(4, false, Sample());  // unknown body version: nothing read
  EXPECT_EQ(Fingerprint(), before);

  // A duplicate property key stops the chunk: the blueprint keeps what came
  // before, later blueprints are not read.
  Blueprints dup(2);
  dup[0].key = BpHash("dup");
  dup[0].properties = {Property("one", nullptr, {}), Property("one", nullptr, {}), Property("two", nullptr, {})};
  dup[0].curves = {FloatCurve("c", {1})};
  dup[1].key = BpHash("after");
  Load(2, true, dup);
  EXPECT_EQ(Blueprint_PropertyCount(BpHash("dup")), 1u);
  EXPECT_EQ(Blueprint_FindCurve(BpHash("dup"), BpHash("c")), nullptr);
  EXPECT_FALSE(Blueprint_Exists(BpHash("after")));

  // A set with more entries than a set can hold, a huge blueprint count and
  // a curve record that claims more samples than the chunk holds: refused,
  // the file goes on to its end marker.
  Blueprints big(1);
  big[0].key = BpHash("big");
  big[0].properties = {Property("huge", nullptr, {}, 4)};
  // Writes an entry count of 70000 although the set has no entries. The set is refused and not
  // kept, so the blueprint is left with no properties.
  big[0].properties[0].set.storedCount = 70000;
  Load(3, false, big);
  EXPECT_EQ(Blueprint_PropertyCount(BpHash("big")), 0u);

  ChunkBuilder lie;
  // The body holds only its version, a count of 0x10000000 and one key. That key must not turn
  // into a blueprint.
  lie.FileHeader().Begin("BLUE", 0, 0).U32(3).U32(0x10000000).U32(BpHash("x")).End().EndMarker();
  Load(lie.Take());
  EXPECT_FALSE(Blueprint_Exists(BpHash("x")));

  Blueprints odd(2);
  odd[0].key = BpHash("odd");
  odd[0].curves = {FloatCurve("a", {1}), FloatCurve("b", {2})};
  // The record claims 0x7FFFFFFF samples but brings one. Curve b and blueprint odd2 come after it
  // and are not read, while odd itself stays.
  odd[0].curves[0].record.storedSampleCount = 0x7FFFFFFF;
  odd[1].key = BpHash("odd2");
  Load(3, false, odd);
  EXPECT_TRUE(Blueprint_Exists(BpHash("odd")));
  EXPECT_EQ(Blueprint_FindCurveProperty(BpHash("odd"), BpHash("b")), nullptr);
  EXPECT_FALSE(Blueprint_Exists(BpHash("odd2")));

  // Loaded at the start of the test; none of the refused chunks may disturb it.
  EXPECT_TRUE(Blueprint_Exists(BpHash("weapons")));
}

TEST_F(BlueprintTest, ARefusedCurveSectionKeepsTheSetsLinked) {
  // Sets read whole, then a curve record the chunk cannot hold: the sets
  // still inherit, the curve before it stays, and the chunk stops there.
  Blueprints bps(2);
  bps[0].key = BpHash("bad curves");
  // Scoped comes before its parent rifle, so a link between them proves that parents were resolved
  // even though the curve section failed.
  bps[0].properties = Sample()[0].properties;
  bps[0].curves = {FloatCurve("good", {1, 2}), FloatCurve("unknown", {3})};
  bps[0].curves[1].record.storedSampleCount = 0x7FFFFFFF;
  bps[1].key = BpHash("after");
  for (uint32_t version : {2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "body version " << version);
    Blueprints_ReleaseAll();
    Load(version, true, bps);
    const AttribSet* scoped = Blueprint_FindProperty(BpHash("bad curves"), BpHash("scoped"));
    ASSERT_NE(scoped, nullptr);
    EXPECT_EQ(scoped->parent, Blueprint_FindProperty(BpHash("bad curves"), BpHash("rifle")));
    EXPECT_EQ(AttribSet_GetInt(scoped, BpHash("damage"), 0), 15);
    EXPECT_NE(Blueprint_FindCurve(BpHash("bad curves"), BpHash("good")), nullptr);
    EXPECT_EQ(Blueprint_FindCurveProperty(BpHash("bad curves"), BpHash("unknown")), nullptr);
    EXPECT_FALSE(Blueprint_Exists(BpHash("after")));
  }
}

TEST_F(BlueprintTest, CurveEntriesOfUnknownKindAndDuplicateKeys) {
  // An entry of kind 5 (or any kind outside 1 to 4) creates nothing and the
  // next entry is read from the following word; a key met twice keeps its
  // first curve and the refused one is freed (the fixture counts blocks).
  Blueprints bps(2);
  bps[0].key = BpHash("curves");
  // "after" stands behind both the unknown kind and the duplicate, and the next blueprint behind
  // the kind 0 entry. Finding them shows that the reader kept its place. Unlike a duplicate
  // property key, a duplicate curve key does not stop the chunk.
  bps[0].curves = {FloatCurve("first", {1, 2}), FloatCurve("five", {9}), FloatCurve("first", {7, 7}),
                   FloatCurve("after", {4}), FloatCurve("zero", {9})};
  bps[0].curves[1].kind = 5;
  bps[0].curves[4].kind = 0;
  bps[1].key = BpHash("next");
  for (uint32_t version : {2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "body version " << version);
    Blueprints_ReleaseAll();
    Load(version, true, bps);
    const Curve* first = Blueprint_FindCurve(BpHash("curves"), BpHash("first"));
    ASSERT_NE(first, nullptr);
    // The kept curve runs from 1 to 2; the refused duplicate would give 7 at both ends.
    EXPECT_FLOAT_EQ(Curve_Evaluate(first, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(Curve_Evaluate(first, 1.0f), 2.0f);
    EXPECT_EQ(Blueprint_FindCurveProperty(BpHash("curves"), BpHash("five")), nullptr);
    EXPECT_EQ(Blueprint_FindCurveProperty(BpHash("curves"), BpHash("zero")), nullptr);
    const Curve* after = Blueprint_FindCurve(BpHash("curves"), BpHash("after"));
    ASSERT_NE(after, nullptr);
    // A single sample gives a constant curve.
    EXPECT_FLOAT_EQ(Curve_Evaluate(after, 0.5f), 4.0f);
    EXPECT_TRUE(Blueprint_Exists(BpHash("next")));
  }
}

TEST_F(BlueprintTest, ABodyOutsideAChunkIsRefused) {
  // Outside a chunk nothing bounds the counts: a count of 2^32 - 1 empty
  // blueprints over a stream that has run dry must not spin.
  ChunkBuilder b;
  b.U32(3).U32(0xFFFFFFFFu).U32(BpHash("x")).U32(0).U32(0);
  MemReadStream s(b.Bytes().data(), b.Size());
  EXPECT_FALSE(Blueprint_ReadChunk(&s, false));
  EXPECT_EQ(Blueprints_Count(), 0u);

  ChunkBuilder body;
  BlueprintWriter_WriteBody(body, 3, false, Sample());
  MemReadStream whole(body.Bytes().data(), body.Size());
  // The body is valid and complete, so being outside a chunk is the only reason for this refusal.
  // The same stream is then used again for the read that must succeed.
  EXPECT_FALSE(Blueprint_ReadChunk(&whole, false));
  EXPECT_EQ(Blueprints_Count(), 0u);
  ChunkReader_EnterBody(&whole, body.Size());  // the same bytes as a body
  EXPECT_TRUE(Blueprint_ReadChunk(&whole, false));
  EXPECT_EQ(Blueprints_Count(), 3u);
}

TEST_F(BlueprintTest, FuzzSeedsAreWholeBodies) {
  // The seeds only help the fuzzer when the reader takes them whole.
  for (const std::vector<uint8_t>& seed : BlueprintWriter_FuzzSeeds()) {
    // The first byte of a seed is not part of the body: its low bit is the names flag handed to
    // the reader, and the body starts at the second byte.
    MemReadStream s(seed.data() + 1, uint32_t(seed.size() - 1));
    ChunkReader_EnterBody(&s, uint32_t(seed.size() - 1));
    EXPECT_TRUE(Blueprint_ReadChunk(&s, (seed[0] & 1) != 0));
    // Success alone is not enough: bytes left over would mean that the seed and the reader
    // disagree about the layout.
    EXPECT_EQ(ChunkReader_BytesLeft(&s), 0u);
    EXPECT_EQ(Blueprint_PropertyCount(0x1234567), 5u);
    // The seeds are expected to hold the same blueprint key, so clearing the table makes the count
    // above come from the current seed alone.
    Blueprints_ReleaseAll();
  }
}

}  // namespace
