/*
 * Builds navigation chunks in memory, sends them through the chunk dispatcher and checks what
 * comes out: the waypoint table, the tree, the direction table and the calls made on the
 * navigation service. The fixture installs a recording service. Its Load helper turns a spec into
 * bytes, dispatches them and judges the result by whether a table appeared. Table and tree are
 * reached through global getters and outlive one Load, so a test that loads twice has to release
 * the table in between.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/navigation/waypoint_dir_table.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "resources/waypoints/waypoint_chunk.h"
#include "tools/chunk_builder.h"
#include "tools/waypoint_writer.h"

namespace {

// Records what the chunk hands to the navigation service; its blocks are a
// u32 count and that many u32 words each.
class RecordingNav : public NavSystem {
 public:
  // The words are read only to move the stream past them. The name is logged after the last word,
  // so the order in calls is the order in which the blocks were consumed.
  bool ReadBlock(ChunkReader* r, std::vector<std::string>* log, const char* name) {
    uint32_t count = 0;
    ChunkReader_ReadU32(r, &count);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t w;
      ChunkReader_ReadU32(r, &w);
    }
    log->push_back(name);
    return r->state != kChunkFailed;
  }
  bool ReadQueryObjects(ChunkReader* r) override { return ReadBlock(r, &calls, "objects"); }
  bool ReadQueryLists(ChunkReader* r) override { return ReadBlock(r, &calls, "lists"); }
  // Nothing is read behind the count, so this fits chunks whose groups block ends there. A version
  // other than 1 returns before "groups" is recorded.
  bool ReadWaypointGroups(ChunkReader* r) override {
    uint32_t version = 0, count = 0;
    ChunkReader_ReadU32(r, &version);
    if (version != 1) return false;
    ChunkReader_ReadU32(r, &count);
    calls.push_back("groups");
    return true;
  }
  // Records the call and then runs the real rebuild, so the tests of older versions can check the
  // resulting tree and permutation too.
  void RebuildWaypointTree() override {
    calls.push_back("rebuild");
    NavSystem::RebuildWaypointTree();
  }
  // Copies the entries, because the test looks at them after the load has returned.
  void ReorderWaypoints(const uint32_t* p, uint32_t n) override { permutation.assign(p, p + n); }
  // Clearing withDir plays a service that has no direction table.
  WaypointDirTable* DirTable() override { return withDir ? &dir : nullptr; }
  Vec3 OriginPoint() override { return Vec3{1, 2, 3}; }

  std::vector<std::string> calls;
  std::vector<uint32_t> permutation;
  WaypointDirTable dir;
  bool withDir = true;
};

class WaypointChunkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ChunkDispatcher_Reset();
    WaypointChunk_Install();
    NavSystem_Install(&nav);
    LogHook_Install([](const char*) {});
  }
  void TearDown() override {
    WaypointTree_Release();
    WaypointTable_Release();
    // nav is a member of the fixture and is destroyed after TearDown, so the global service
    // pointer must let go of it here.
    NavSystem_Install(nullptr);
    ChunkDispatcher_Reset();
    LogHook_Install(nullptr);
  }

  // Dispatches a file holding the chunk and then a marker chunk, so a
  // reader that lost its place shows as a failed file. True when the
  // handler accepted the chunk.
  bool Load(const NavChunkSpec& spec) {
    ChunkBuilder b;
    b.FileHeader();
    WaypointWriter_Chunk(b, spec);
    b.EndMarker();
    std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    EXPECT_TRUE(ChunkReader_ReadFileHeader(&s));
    // Taken before the dispatch: with a table still loaded from an earlier call, Load gives false
    // whatever the handler did.
    bool before = WaypointTable_IsLoaded();
    Chunk_Dispatch(&s, -1);
    EXPECT_FALSE(Chunk_Dispatch(&s, -1));
    EXPECT_EQ(s.state, kChunkEnd) << "the stream lost its place";
    return WaypointTable_IsLoaded() && !before;
  }

  // Link counts 2, 0 and 3 add up to the five links, and the targets stay below the three
  // waypoints. Cases that want a broken chunk start from this one and change it.
  static NavChunkSpec Three(uint32_t version) {
    NavChunkSpec nav;
    nav.version = version;
    nav.waypoints = {{0, 0, 0, 1.234f, 2, 3, 0x20, 0}, {4, 0, 0, 1.0f, 0, 7, 0, 0}, {0, 0, 4, 2.0f, 3, 9, 0, 1}};
    nav.links = {{1, 1, 2.5f}, {2, 0, 1.0f}, {0, 0, 3.0f}, {1, 0, 1.0f}, {0, 3, 1.0f}};
    return nav;
  }

  RecordingNav nav;
};

TEST_F(WaypointChunkTest, FieldsLinksAndPublishedTable) {
  ASSERT_TRUE(Load(Three(21)));
  const WaypointTable* t = WaypointTable_Get();
  ASSERT_EQ(t->count, 3u);
  EXPECT_EQ(t->linkCount, 5u);
  const Waypoint& w0 = t->waypoints[0];
  EXPECT_EQ(w0.radius, 123);  // 1.234 m, truncated hundredths
  EXPECT_EQ(w0.areaId, 3);
  EXPECT_EQ(w0.flags, 0x20);
  EXPECT_EQ(t->waypoints[2].normalIndex, 1);
  // Each waypoint's links follow those of the one before: waypoint 0 takes links 0 and 1, waypoint
  // 1 has none and gets null, waypoint 2 starts at 0 + 2 + 0 = 2.
  EXPECT_EQ(t->waypoints[0].links, t->links + 0);
  EXPECT_EQ(t->waypoints[1].links, nullptr);
  EXPECT_EQ(t->waypoints[2].links, t->links + 2);
  EXPECT_EQ(t->links[0].cost, 250);
  EXPECT_EQ(t->links[0].flags, 0);  // blocked bit cleared on load
  // Stored as 3; without the blocked bit 1 that leaves 2.
  EXPECT_EQ(t->links[4].flags, 2);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(t->states[i], 0);
  // Version 21 keeps its tree and rebuilds nothing.
  EXPECT_EQ(WaypointTree_Get()->nodeCount, 1u);
  EXPECT_EQ(nav.calls, (std::vector<std::string>{"groups"}));
  EXPECT_TRUE(nav.dir.loaded);
  EXPECT_EQ(WaypointDirTable_Limit(&nav.dir, 2, 7), 255);
  // One table per level.
  EXPECT_FALSE(Load(Three(21)));
}

TEST_F(WaypointChunkTest, VersionsAndOlderTrees) {
  // The nearest versions on either side of the accepted range, 17 to 21.
  for (uint32_t v : {16u, 22u}) EXPECT_FALSE(Load(Three(v))) << v;
  for (uint32_t v : {17u, 18u, 19u, 20u, 21u}) {
    nav.calls.clear();
    nav.permutation.clear();
    ASSERT_TRUE(Load(Three(v))) << v;
    // Each version step shows in one check. Version 17 has no direction table and no groups, 18
    // adds the table, 19 adds the groups, and 21 stops rebuilding. So 18 gives {"rebuild"} and 20
    // gives {"groups", "rebuild"}.
    bool rebuilt = v < 21;
    EXPECT_EQ(nav.permutation.size(), rebuilt ? 3u : 0u);
    EXPECT_NE(WaypointTree_Get()->nodes, nullptr);
    EXPECT_EQ(nav.dir.loaded, v >= 18) << v;
    std::vector<std::string> want;
    if (v >= 19) want.push_back("groups");
    if (rebuilt) want.push_back("rebuild");
    EXPECT_EQ(nav.calls, want) << v;
    // Without these releases the next version would find the table still loaded and Load would
    // give false.
    WaypointTree_Release();
    WaypointTable_Release();
    WaypointDirTable_Free(&nav.dir);
  }
}

TEST_F(WaypointChunkTest, FlaggedBlocksInTheirOrderAndLegacyBlock) {
  NavChunkSpec spec = Three(21);
  // Sets the four low bits. The test without waypoints sets bit 0 alone and gets the objects block
  // but not the lists.
  spec.flags = 0xF;
  spec.queryObjects = {1, 0, 0, 0, 9, 9, 9, 9};
  spec.queryLists = {0, 0, 0, 0};
  spec.skipped8 = 2;
  spec.skipped24 = 1;
  spec.legacyCount = 1;
  spec.legacyK = 1;
  ASSERT_TRUE(Load(spec));
  EXPECT_EQ(nav.calls, (std::vector<std::string>{"objects", "lists", "groups"}));
  // Without a direction table the block is passed over.
  WaypointTable_Release();
  // Load still expects the end marker, so the handler has to get past the direction data even with
  // nowhere to put it.
  nav.withDir = false;
  nav.calls.clear();
  spec.version = 20;
  ASSERT_TRUE(Load(spec));
  EXPECT_EQ(nav.calls, (std::vector<std::string>{"objects", "lists", "groups", "rebuild"}));
}

TEST_F(WaypointChunkTest, NoWaypointsStillReadsTheBlocks) {
  NavChunkSpec spec;
  spec.version = 21;
  spec.flags = 0x1;
  spec.queryObjects = {0, 0, 0, 0};
  // Dispatched by hand so that acceptance is read from the result of Chunk_Dispatch, not from
  // WaypointTable_IsLoaded as in Load.
  ChunkBuilder b;
  b.FileHeader();
  WaypointWriter_Chunk(b, spec);
  b.EndMarker();
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  EXPECT_TRUE(Chunk_Dispatch(&s, -1));
  EXPECT_EQ(nav.calls, (std::vector<std::string>{"objects", "groups"}));
  EXPECT_EQ(WaypointTable_Get()->count, 0u);
  EXPECT_EQ(WaypointTree_Get()->nodes, nullptr);
  EXPECT_TRUE(nav.dir.loaded);
}

TEST_F(WaypointChunkTest, NoServiceRefuses) {
  NavSystem_Install(nullptr);
  EXPECT_FALSE(Load(Three(21)));
  EXPECT_EQ(WaypointTable_Get()->waypoints, nullptr);
}

// Counts and indices that do not hold together refuse the chunk and publish
// nothing.
TEST_F(WaypointChunkTest, HostileCountsAreRefused) {
  // Each edit breaks one thing in a chunk that would otherwise load, so a refusal can be traced to
  // that change.
  struct Case {
    const char* what;
    void (*edit)(NavChunkSpec&);
  } cases[] = {
      {"link counts above L", [](NavChunkSpec& s) { s.waypoints[2].linkCount = 4; }},
      {"target past N", [](NavChunkSpec& s) { s.links[1].target = 3; }},
      {"target 0xFFFF", [](NavChunkSpec& s) { s.links[1].target = 0xFFFF; }},
      {"N negative", [](NavChunkSpec& s) { s.countOverride = 0x80000000u; }},
      {"N above 65535", [](NavChunkSpec& s) { s.countOverride = 65536; }},
      {"N above the records", [](NavChunkSpec& s) { s.countOverride = 40; }},
      {"L at the limit", [](NavChunkSpec& s) { s.linkCountOverride = 0x200000; }},
      {"L past the data", [](NavChunkSpec& s) { s.linkCountOverride = 0x1FFFFF; }},
      {"B negative", [](NavChunkSpec& s) { s.legacyCount = -2; }},
      {"legacy block past the end",
       [](NavChunkSpec& s) {
         s.legacyCount = 1;
         // Multiplied by 4 or by 16 this count wraps to 0 in 32 bits, so a size check has to be
         // done in wider arithmetic or by division.
         s.legacyKClaimed = 0x40000000;
       }},
      {"tree child backwards",
       [](NavChunkSpec& s) {
         std::vector<uint32_t> w = WaypointWriter_Node({{0, 1, 0, 1, 0, 1}}, {0});
         std::vector<uint32_t> w2 = w;
         // The child index sits above the low 8 bits, so 1 << 8 names node 1. In node 0 that is a
         // step forward.
         w[24] = 1u << 8;
         w2[24] = 0;
         // A walk down from the root would never leave a node that is its own child.
         w2[25] = 1u << 8;  // node 1 names itself
         w.insert(w.end(), w2.begin(), w2.end());
         s.tree = WaypointWriter_TreeRecord(2, 0, w);
       }},
      {"tree leaf past N",
       [](NavChunkSpec& s) { s.tree = WaypointWriter_TreeRecord(2, 0, WaypointWriter_Node({{0, 1, 0, 1, 0, 1}}, {0x0202})); }},
      {"tree version 3", [](NavChunkSpec& s) { s.tree = WaypointWriter_TreeRecord(3, 0, {}); }},
      {"skipped records past the end",
       [](NavChunkSpec& s) {
         s.flags = 2;
         s.skipped24Claimed = 1000;
       }},
  };
  for (const Case& c : cases) {
    NavChunkSpec spec = Three(21);
    c.edit(spec);
    EXPECT_FALSE(Load(spec)) << c.what;
    EXPECT_EQ(WaypointTable_Get()->waypoints, nullptr) << c.what;
    EXPECT_EQ(WaypointTree_Get()->nodes, nullptr) << c.what;
    // Released even though nothing should be loaded: a case that did load would make Load give
    // false for those after it and hide their results.
    WaypointTable_Release();
    WaypointTree_Release();
  }
}

TEST_F(WaypointChunkTest, LinkLimitIsJustBelowTwoMillion) {
  // 0x1FFFFF links fit when they are there.
  NavChunkSpec spec;
  spec.version = 21;
  // The link counts add up to 255, far below the number of links. Only a sum above that number is
  // refused, as the first hostile case shows.
  spec.waypoints = {{0, 0, 0, 1.0f, 255}, {1, 0, 0, 1.0f, 0}};
  // 0x1FFFFF is 2,097,151; one more is the refused "L at the limit" case. Target 1 is the last
  // valid index for two waypoints.
  spec.links.assign(0x1FFFFF, WaypointLinkSpec{1, 0, 1.0f});
  ASSERT_TRUE(Load(spec));
  EXPECT_EQ(WaypointTable_Get()->linkCount, 0x1FFFFFu);
}

TEST_F(WaypointChunkTest, LegacyBlockIsAlignedFromTheChunkStart) {
  // B = 1, N = 3, K = 1: 3 x 4 bytes, K, 2 bytes and 16 bytes; an odd
  // waypoint count leaves the records unaligned before it.
  NavChunkSpec spec = Three(21);
  spec.legacyCount = 1;
  spec.legacyK = 1;
  ASSERT_TRUE(Load(spec));
  WaypointTable_Release();
  spec.waypoints.pop_back();
  // With two waypoints left, the old link to target 2 would be past the end, and their link counts
  // 2 and 0 call for two links.
  spec.links = {{1, 0, 1.0f}, {0, 0, 1.0f}};
  spec.legacyK = 3;
  ASSERT_TRUE(Load(spec));
  EXPECT_EQ(WaypointTable_Get()->count, 2u);
}

}  // namespace
