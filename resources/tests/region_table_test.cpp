/*
 * Checks the region table with its saved states, host messages and box query, and also the query
 * cache, the coronas and a file dispatched through all the installed model handlers. Tests build a
 * chunk with the model writer, pass it to a loader and then look at global tables, which the
 * shared fixture empties before and after each test. Malformed chunks are usually made by changing
 * one value of a good one, so that a refusal has a single cause. Callbacks and texture targets lie
 * outside what the fixture clears, so the tests that set them also reset them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/ids/entity_ids.h"
#include "foundation/streams/memory_stream.h"
#include "resources/animation/animation_chunks.h"
#include "resources/models/model_chunks.h"
#include "resources/regions/corona_chunk.h"
#include "resources/regions/query_cache.h"
#include "resources/regions/region_table.h"
#include "resources/tests/model_test_support.h"
#include "tools/model_chunk_writer.h"

namespace {
// After the guid come the list length and the list start within the shared values. Record 10 has
// length 2 and start 1 and so sees 6 and 7; record 12 has length 1 and start 3 and sees 8, ending
// exactly at the end of the shared list.
RegionTableDesc ThreeRecords() {
  RegionTableDesc t;
  t.shared = {5, 6, 7, 8};
  t.small = {RegionDesc{10, 2, 1, 0xF0, {1, 2, 3}, 0}, RegionDesc{999, 0, 0, 1, {0, 0, 0}, 0}};
  t.large = {RegionDesc{12, 1, 3, 4, {1, 0, 0}, 77}};
  return t;
}

// Each word is copied in the machine's own byte order, giving the flat payload that
// RegionTable_OnMessage takes.
std::vector<uint8_t> RegionMessageBytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  uint32_t i = 0;
  for (uint32_t w : words) std::memcpy(&out[4 * i++], &w, 4);
  return out;
}

// Knows object 77 alone, the one that record 12 is attached to. The first row of the matrix sends
// (1, 0, 0) to (0, 1, 0).
bool RegionTestRotation(uint32_t id, Matrix3* r) {
  if (id != 77) return false;
  *r = Matrix3{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  return true;
}

using RegionTableTest = ModelTablesTest;
}  // namespace

TEST_F(RegionTableTest, LoadsRecordsListsAndGuids) {
  for (uint32_t v : {3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(v);
    // Empties the tables between versions, so that records found below can only come from the
    // chunk just loaded.
    ModelTables_ClearAll();
    RegionTableDesc d = ThreeRecords();
    d.version = v;
    ChunkBuilder b;
    ModelWriter_Atrt(b, d);
    ASSERT_TRUE(LoadBuilt(b, &RegionTableChunk_Load));
    RegionTable* t = RegionTable_Get();
    EXPECT_EQ(t->smallCount, 2u);
    // Large records start with version 4, and their checks are skipped for version 3. The stored
    // state arrives with version 6, before which it reads as 1, and words16 is filled from version
    // 5.
    EXPECT_EQ(t->largeCount, v >= 4 ? 1u : 0u);
    RegionRecord* r = RegionTable_FindByGuid(10);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kindWord3, 3u);
    EXPECT_EQ(r->kindWord2, 2u);
    EXPECT_FLOAT_EQ(r->point.z, 3.0f);
    ASSERT_EQ(r->listCount, 2u);
    EXPECT_EQ(r->list[0], 6u);
    EXPECT_EQ(r->state, v >= 6 ? 0xF0u : 1u);
    EXPECT_EQ(r->words16[2], v >= 5 ? 18u : 0u);
    EXPECT_NE(RegionTable_FindByGuid(kEntityGuidNone), nullptr);  // the index allows 999
    if (v >= 4) {
      const auto* large = static_cast<AttachedRegionRecord*>(RegionTable_FindByGuid(12));
      ASSERT_NE(large, nullptr);
      EXPECT_EQ(large->objectId, 77u);
      // The expected value is the word's own position, 21 + 5 = 26, just as 18 above is 16 + 2, so
      // a reader that is off by one word shows up.
      EXPECT_EQ(large->words21[5], 26u);
      Vec3 p;
      EXPECT_FALSE(large->GetPoint(&p));  // no object source
      // An attached record keeps its point relative to an object and can answer GetPoint only once
      // a source supplies that object's rotation. The source is global and is set back to null
      // below.
      RegionTable_SetObjectRotationSource(&RegionTestRotation);
      ASSERT_TRUE(large->GetPoint(&p));
      EXPECT_FLOAT_EQ(p.y, 1.0f);  // (1, 0, 0) turned
      RegionTable_SetObjectRotationSource(nullptr);
    }
  }
  ChunkBuilder old;
  RegionTableDesc d = ThreeRecords();
  d.version = 2;
  ModelWriter_Atrt(old, d);
  EXPECT_FALSE(LoadBuilt(old, &RegionTableChunk_Load));
}

TEST_F(RegionTableTest, HostileTablesAreRefusedAndTheOldTableStays) {
  ChunkBuilder good;
  ModelWriter_Atrt(good, ThreeRecords());
  // This table has to survive the refusals that follow, which means a loader must finish its
  // checks before it replaces what is there.
  ASSERT_TRUE(LoadBuilt(good, &RegionTableChunk_Load));
  struct Case {
    const char* what;
    RegionTableDesc desc;
  };
  std::vector<Case> cases;
  {
    RegionTableDesc d = ThreeRecords();
    d.small[0].listStart = 3;  // 3 + 2 > 4 shared values
    cases.push_back({"list past the shared list", d});
  }
  {
    RegionTableDesc d = ThreeRecords();
    // With the length of 1 the end wraps round to 0 in 32 bits, so a plain test of start + length
    // against 4 would let this list through.
    d.large[0].listStart = 0xFFFFFFFFu;
    cases.push_back({"list start wraps", d});
  }
  for (const Case& c : cases) {
    ChunkBuilder b;
    ModelWriter_Atrt(b, c.desc);
    EXPECT_FALSE(LoadBuilt(b, &RegionTableChunk_Load)) << c.what;
  }
  // Counts beyond the chunk: shared list, small records, large records, tree nodes.
  const uint32_t huge = 0x10000000;
  ChunkBuilder base;
  RegionTableDesc d = ThreeRecords();
  ModelWriter_Atrt(base, d);
  const std::vector<uint8_t> bytes = base.Bytes();
  // The chunk header takes 16 bytes, then come the shared count and four values, which puts the
  // small record count at 16 + 4 + 16 = 36.
  const uint32_t smallAt = 16 + 4 + 16, largeAt = smallAt + 4 + 2 * 60 - 4, treeAt = uint32_t(bytes.size()) - 28;
  for (uint32_t at : {16u, smallAt, largeAt, treeAt}) {
    // Each pass spoils a fresh copy, so one count at a time is wrong.
    std::vector<uint8_t> bad = bytes;
    std::memcpy(&bad[at], &huge, 4);
    EXPECT_FALSE(LoadChunk(bad, &RegionTableChunk_Load)) << at;
  }
  EXPECT_EQ(RegionTable_Get()->smallCount, 2u);
  EXPECT_NE(RegionTable_FindByGuid(10), nullptr);
}

TEST_F(RegionTableTest, StateSavesAndRestores) {
  ChunkBuilder b;
  ModelWriter_Atrt(b, ThreeRecords());
  ASSERT_TRUE(LoadBuilt(b, &RegionTableChunk_Load));
  RegionTable* t = RegionTable_Get();
  t->small[1].state = 0x1234;
  t->large[0].state = 0x55;
  MemoryStream* ms = MemoryStream_Create(4096);
  ms->BeginWrite(false);
  {
    MemoryStreamWriter w(ms);
    ASSERT_TRUE(AtrtTable_SaveState(&w));
  }
  // Clearing the states means that the values checked afterwards can only have come from the
  // stream.
  t->small[1].state = 0;
  t->large[0].state = 0;
  ms->BeginRead();
  {
    MemoryStreamReader r(ms);
    ASSERT_TRUE(AtrtTable_RestoreState(&r));
  }
  EXPECT_EQ(t->small[1].state, 0x1234u);
  EXPECT_EQ(t->large[0].state, 0x55u);
  MemoryStream_Destroy(ms);

  // Counts that differ from the table leave the states as they are.
  for (auto counts : {std::pair<uint32_t, uint32_t>{3, 1}, {2, 0}}) {
    ChunkBuilder s;
    s.Begin("ATIG", 0, 0).U32(counts.first);
    for (uint32_t i = 0; i < counts.first; ++i) s.U32(9);
    s.U32(counts.second);
    for (uint32_t i = 0; i < counts.second; ++i) s.U32(9);
    s.End();
    MemReadStream r(s.Bytes().data(), s.Size());
    EXPECT_FALSE(AtrtTable_RestoreState(&r));
    EXPECT_EQ(t->small[0].state, 0xF0u);
    EXPECT_EQ(t->large[0].state, 0x55u);
  }
  ChunkBuilder v1;
  // The counts fit the table here, which leaves the version as the reason for the refusal.
  v1.Begin("ATIG", 1, 0).U32(2).U32(9).U32(9).U32(1).U32(9).End();
  MemReadStream r1(v1.Bytes().data(), v1.Size());
  EXPECT_FALSE(AtrtTable_RestoreState(&r1));
  EXPECT_EQ(t->small[0].state, 0xF0u);
}

TEST_F(RegionTableTest, HostMessagesChangeStatesAndLists) {
  ChunkBuilder b;
  ModelWriter_Atrt(b, ThreeRecords());
  ASSERT_TRUE(LoadBuilt(b, &RegionTableChunk_Load));
  RegionTable* t = RegionTable_Get();
  // Message 190 carries a mask, a value, a count and that many guids. With mask 0x0F and value
  // 0x05 the low four bits of 0xF0 become 5, giving 0xF5. Guid 4444 is not in the table and does
  // not make the message fail.
  std::vector<uint8_t> set = RegionMessageBytes({0x0F, 0x05, 2, 10, 4444});
  EXPECT_FALSE(RegionTable_OnMessage(t, {190, false, set.data(), uint32_t(set.size())}));  // not the host
  EXPECT_EQ(RegionTable_FindByGuid(10)->state, 0xF0u);
  EXPECT_TRUE(RegionTable_OnMessage(t, {190, true, set.data(), uint32_t(set.size())}));
  EXPECT_EQ(RegionTable_FindByGuid(10)->state, 0xF5u);
  // A count beyond the message is dropped whole.
  std::vector<uint8_t> lying = RegionMessageBytes({0xFF, 0x00, 1000, 10});
  EXPECT_FALSE(RegionTable_OnMessage(t, {190, true, lying.data(), uint32_t(lying.size())}));
  EXPECT_EQ(RegionTable_FindByGuid(10)->state, 0xF5u);
  // Message 206 carries a guid, a length and the new list. Record 12 starts with one value, so the
  // list can grow beyond its loaded length.
  std::vector<uint8_t> list = RegionMessageBytes({12, 3, 100, 200, 300});
  EXPECT_TRUE(RegionTable_OnMessage(t, {206, true, list.data(), uint32_t(list.size())}));
  RegionRecord* r = RegionTable_FindByGuid(12);
  ASSERT_EQ(r->listCount, 3u);
  EXPECT_EQ(r->list[2], 300u);
  std::vector<uint8_t> shortList = RegionMessageBytes({12, 5, 1});
  EXPECT_FALSE(RegionTable_OnMessage(t, {206, true, shortList.data(), uint32_t(shortList.size())}));
  EXPECT_EQ(r->listCount, 3u);
  // A length of zero is valid and empties the list, unlike the message without any bytes below,
  // which is refused.
  std::vector<uint8_t> none = RegionMessageBytes({12, 0});
  EXPECT_TRUE(RegionTable_OnMessage(t, {206, true, none.data(), uint32_t(none.size())}));
  EXPECT_EQ(r->listCount, 0u);
  EXPECT_FALSE(RegionTable_OnMessage(t, {206, true, nullptr, 0}));
}

// The region tree's query against every leaf box computed by brute force.
TEST_F(RegionTableTest, BoxQueryFindsRecordsOfOverlappingLeaves) {
  RegionTableDesc d;
  // Guids are 100 plus the record number, so a hit names its leaf directly.
  for (uint32_t i = 0; i < 3; ++i) d.small.push_back(RegionDesc{100 + i, 0, 0, 1, {}, 0});
  d.nodeCount = 2;  // root 0, node 1 internal; leaves: node 2 -> 0, 3 -> 1, 4 -> 2
  d.root[0] = 0;
  d.root[1] = 127;
  // Each node has six signed offsets, and the fourth moves one x bound of its second child. +64
  // lifts the root's minimum from 0 to 64 for leaf 0, and -64 lowers the maximum from 127 to 63
  // for leaf 2. A zero keeps the parent's bound.
  d.nodes = {0, 0, 0, 64, 0, 0, 0, 0, 0, -64, 0, 0};
  ChunkBuilder b;
  ModelWriter_Atrt(b, d);
  ASSERT_TRUE(LoadBuilt(b, &RegionTableChunk_Load));
  // Leaf 0 (node 2): x 64..127; node 1 (x 0..127) splits into leaf 1 (0..127) and leaf 2 (0..63).
  std::vector<uint32_t> hits;
  auto visit = [](RegionRecord* r, void* ctx) { static_cast<std::vector<uint32_t>*>(ctx)->push_back(r->guid); };
  RegionTable_QueryBox(Aabb{100, 110, 0, 1, 0, 1}, visit, &hits);
  // Sorting keeps the test independent of the order in which the tree visits its leaves.
  std::sort(hits.begin(), hits.end());
  // x 100..110 meets leaf 0 (64..127) and leaf 1 (0..127) but not leaf 2 (0..63).
  EXPECT_EQ(hits, (std::vector<uint32_t>{100, 101}));
  hits.clear();
  RegionTable_QueryBox(Aabb{10, 20, 0, 1, 0, 1}, visit, &hits);
  std::sort(hits.begin(), hits.end());
  EXPECT_EQ(hits, (std::vector<uint32_t>{101, 102}));
}

TEST(QueryKey, GoldenHashesAndEquality) {
  QueryKey k;
  QueryKey_Clear(&k);
  EXPECT_EQ(k.pairs[15][1], 4u);
  // With no pairs and no extra the hash is the bare seed, and the 4 that clearing leaves in unused
  // pairs does not enter it.
  EXPECT_EQ(QueryKey_Hash(k), 0x9E3779B9u);
  k.count = 1;
  k.pairs[0][0] = 2;
  k.pairs[0][1] = 0x103;  // only the low byte counts: v = 2 x 31 + 3 = 65
  uint32_t h = 0x9E3779B9u;
  h = h * 31 + 65;
  // One pair still costs four rounds; the three unused ones multiply by 31 and add nothing.
  for (int i = 0; i < 3; ++i) h = h * 31;
  EXPECT_EQ(QueryKey_Hash(k), h);
  QueryKey e = k;
  e.extra = 0x01020304;
  uint32_t he = h;
  // A nonzero extra is mixed in byte by byte, lowest first. A zero extra adds no rounds at all, as
  // the hash of k shows.
  for (uint32_t byte : {4u, 3u, 2u, 1u}) he = he * 31 + byte;
  EXPECT_EQ(QueryKey_Hash(e), he);
  EXPECT_FALSE(QueryKey_Equals(k, e));
  e.extra = 0;
  EXPECT_TRUE(QueryKey_Equals(k, e));
  // 0x103 and 3 share the low byte 3, so the two keys collide on purpose and QueryKey_Equals must
  // compare whole words.
  e.pairs[0][1] = 3;  // equal hash, different pair
  EXPECT_EQ(QueryKey_Hash(e), QueryKey_Hash(k));
  EXPECT_FALSE(QueryKey_Equals(k, e));
}

TEST_F(RegionTableTest, AnimationQueryCacheChunks) {
  AnimationDesc a;
  a.tracks = {{1, false}};
  ChunkBuilder ab;
  ModelWriter_Hanm(ab, a);
  // The animation has to be loaded first, because the cache chunk turns ids into animation objects
  // as it loads.
  ASSERT_TRUE(LoadBuilt(ab, &AnimationChunk_Load));
  const uint32_t id = NameHash_Compute("anim");
  // The lambda supplies the version check and the target cache. It captures nothing, so it
  // converts to the plain function pointer that LoadBuilt takes.
  auto handler = [](const ChunkHeader& h, ChunkReader* r) {
    return h.Version() == 1 && QueryCacheChunk_Load(AnimQueryCache_Get(), r);
  };
  ChunkBuilder bad;
  ModelWriter_QueryCache(bad, "QCHA", 3, {QueryEntryDesc{{{1, 2}}, 0, {id}}});
  EXPECT_FALSE(LoadBuilt(bad, handler));
  EXPECT_EQ(AnimQueryCache_Get()->count, 0u);
  for (uint32_t format : {1u, 2u}) {
    // Keys keep their first list, so without this the second pass would be checking the entries of
    // the first format.
    QueryCache_Clear(AnimQueryCache_Get());
    ChunkBuilder b;
    ModelWriter_QueryCache(b, "QCHA", format,
                           {QueryEntryDesc{{{1, 2}}, 0, {id, kEntityGuidNone}}, QueryEntryDesc{{{1, 2}}, 7, {id}},
                            QueryEntryDesc{{{1, 2}}, 0, {}}});  // a repeated key keeps its first list
    ASSERT_TRUE(LoadBuilt(b, handler)) << format;
    // Extra is part of the key: the entries with 0 and 7 both count, while the third repeats the
    // first.
    EXPECT_EQ(AnimQueryCache_Get()->count, 2u);
    QueryKey k;
    QueryKey_Clear(&k);
    k.count = 1;
    k.pairs[0][0] = 1;
    k.pairs[0][1] = 2;
    const QueryCacheList* l = QueryCache_Find(AnimQueryCache_Get(), k);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1u);  // 999 is no animation
    EXPECT_EQ(l->objects[0], Animations_FindById(id));
    k.extra = 7;
    EXPECT_NE(QueryCache_Find(AnimQueryCache_Get(), k), nullptr);
  }
  ChunkBuilder hostile;
  ModelWriter_QueryCache(hostile, "QCHA", 1, {QueryEntryDesc{{{1, 2}}, 0, {id}}});
  std::vector<uint8_t> bytes = hostile.Take();
  const uint32_t huge = 0x40000000;
  std::memcpy(&bytes[16 + 4], &huge, 4);  // entry count
  EXPECT_FALSE(LoadChunk(bytes, handler));
}

namespace {
// Offers two file textures in slots 40 and 41, so list index 1 must come out as 41 and index 5 is
// out of range.
class TestTextureList : public TextureFlagTarget {
 public:
  uint32_t FileTextureCount() override { return 2; }
  int32_t FileTextureSlot(uint32_t i) override { return int32_t(40 + i); }
  void OrTextureFlags(int32_t, uint32_t) override {}
};
// The register callback is a plain function pointer and cannot capture a local, so the copies are
// collected here.
std::vector<Corona> g_registeredCoronas;
}  // namespace

TEST_F(RegionTableTest, CoronasTakeTextureSlots) {
  TestTextureList textures;
  ChunkDispatcher_SetTextureFlagTarget(&textures);
  Corona_SetRegister([](Corona* c) { g_registeredCoronas.push_back(*c); });
  g_registeredCoronas.clear();
  ChunkBuilder empty;
  ModelWriter_Crna(empty, 4, {});
  // A chunk with no coronas counts as a failed load.
  EXPECT_FALSE(LoadBuilt(empty, &CoronaChunk_Load));
  for (uint32_t v : {0u, 4u}) {
    CoronaDesc a, b, c;
    a.words[4] = 0xFFFFFFFFu;
    b.words[4] = 1;
    c.words[4] = 5;  // outside the list
    a.words[5] = 55;
    a.words[12] = 0x80000001u;
    ChunkBuilder ch;
    ModelWriter_Crna(ch, v, {a, b, c});
    ASSERT_TRUE(LoadBuilt(ch, &CoronaChunk_Load)) << v;
  }
  // Both passes add to the same table, so entries 0 to 2 are from version 0 and 3 to 5 from
  // version 4.
  ASSERT_EQ(Coronas_Count(), 6u);
  // The value 0xFFFFFFFF passes through unchanged, index 1 becomes slot 41, and the index outside
  // the list becomes 0.
  EXPECT_EQ(Coronas_At(0)->words[4], 0xFFFFFFFFu);
  EXPECT_EQ(Coronas_At(1)->words[4], 41u);
  EXPECT_EQ(Coronas_At(2)->words[4], 0u);
  EXPECT_EQ(Coronas_At(0)->words[5], 0u);  // below version 4
  EXPECT_EQ(Coronas_At(3)->words[5], 55u);
  EXPECT_EQ(Coronas_At(3)->words[12], 0x80000001u);
  EXPECT_EQ(g_registeredCoronas.size(), 6u);
  ChunkBuilder lying;
  // The header announces a million coronas over a body of one word. The refusal must also leave
  // the six loaded ones alone.
  lying.Begin("CRNA", 4, 0, {1000000}).U32(0).End();
  EXPECT_FALSE(LoadBuilt(lying, &CoronaChunk_Load));
  EXPECT_EQ(Coronas_Count(), 6u);
  Corona_SetRegister(nullptr);
  // The target is a local of this test, so the dispatcher must not keep its address.
  ChunkDispatcher_SetTextureFlagTarget(nullptr);
}

// Through the dispatcher with the installed handlers: the tag table's header
// sizes and version gates meet the readers.
TEST_F(RegionTableTest, DispatchedFileReachesEveryHandler) {
  ModelResources_InstallHandlers();
  ChunkBuilder b;
  SkinnedModelDesc m;
  m.parents = {-1, 0};
  // The model goes in ahead of the chunks that name it, and the animation ahead of its sound
  // events and the query cache, since those look their targets up by name or id.
  ModelWriter_Hskn(b, m);
  ModelWriter_Hmpt(b, "model", {LocatorDesc{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, "hand"}});
  ModelWriter_Hsbb(b, "model", {{{0, 1, 0, 1, 0, 1}, 1}, {{0, 1, 0, 1, 0, 1}, 1}});
  ModelWriter_Hskl(b, 1, 0, "model", "lod", 0, 5.0f, 5.0f);
  AnimationDesc a;
  a.tracks = {{1, false}};
  ModelWriter_Hanm(b, a);
  ModelWriter_Hsnd(b, 6, true, "anim", {"step"});
  // The same description is reused under a new name, as the first one would otherwise already hold
  // the id.
  a.name = "canim";
  a.version = 11;
  ModelWriter_Hcan(b, a);
  ModelWriter_Atrt(b, ThreeRecords());
  ModelWriter_QueryCache(b, "QCHA", 2, {QueryEntryDesc{{{1, 2}}, 0, {NameHash_Compute("anim")}}});
  CoronaDesc c;
  c.words[4] = 0xFFFFFFFFu;
  ModelWriter_Crna(b, 4, {c});
  IkLimbDesc leg;
  leg.bones = {1};
  ModelWriter_Iktm(b, "biped", {leg});
  b.EndMarker();
  MemReadStream s(b.Bytes().data(), b.Size());
  while (Chunk_Dispatch(&s, -1)) {
  }
  // Dispatch also stops on a failed stream, so the state shows that the end marker was really
  // reached.
  EXPECT_EQ(s.state, kChunkEnd);
  SkinnedModel* model = SkinnedModels_FindByName("model");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->locatorCount, 1);
  EXPECT_NE(model->boneBoxes, nullptr);
  EXPECT_NE(model->nextLevel, nullptr);
  ASSERT_NE(Animations_FindByName("anim"), nullptr);
  EXPECT_EQ(Animations_FindByName("anim")->soundEventCount, 1u);
  EXPECT_NE(Animations_FindByName("canim"), nullptr);
  EXPECT_NE(RegionTable_FindByGuid(12), nullptr);
  EXPECT_EQ(AnimQueryCache_Get()->count, 1u);
  EXPECT_EQ(Coronas_Count(), 1u);
  EXPECT_NE(IkTemplates_Find(NameHash_Compute("biped")), nullptr);
  // The fixture empties the tables but not the installed handlers.
  ChunkDispatcher_Reset();
}
