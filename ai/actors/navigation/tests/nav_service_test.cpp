/*
 * Drives the navigation service through startup, updates, data loading and shutdown. The fixture
 * starts a service before each test, stops it afterwards and collects log lines in a shared vector
 * for the tests to inspect. Waypoints come from a small table published by hand or from a sample
 * chunk sent through the chunk dispatcher. Record readers get blocks made by NavRecordsWriter and
 * are judged by their result and by the bytes they leave unread. Service, waypoint table and
 * bindings are reached through global functions, so a test that stops the service starts it again
 * for the teardown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/polyline_list.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_node_bindings.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "animation/services/engine_entity_service.h"
#include "foundation/containers/list.h"
#include "foundation/ids/entity_ids.h"
#include "foundation/math/quat.h"
#include "foundation/memory/block_pool.h"
#include "foundation/memory/heap.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/log_hook.h"
#include "resources/chunk_dispatcher.h"
#include "resources/waypoints/waypoint_chunk.h"
#include "tools/chunk_builder.h"
#include "tools/nav_records_writer.h"

namespace {

// The log hook is a lambda without captures, so it reaches the lines through this function rather
// than through a fixture member. The vector outlives a single test, which is why SetUp clears it.
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

// A bare block read with the chunk helpers; remembers how much was read.
struct Block {
  // Members are initialised in declaration order, so bytes must stay declared before stream: the
  // stream is built on a pointer into the vector. Resizing bytes afterwards would leave that
  // pointer dangling.
  explicit Block(std::vector<uint8_t> b) : bytes(std::move(b)), stream(bytes.data(), uint32_t(bytes.size())) {
    ChunkReader_EnterBody(&stream, uint32_t(bytes.size()));
  }
  // Bytes of the body not yet read; 0 after a read means the reader consumed the block exactly.
  uint64_t Left() { return ChunkReader_BytesAvailable(&stream); }
  std::vector<uint8_t> bytes;
  MemReadStream stream;
};

class NavServiceTest : public ::testing::Test {
 protected:
  // The hook goes in before the service starts, so lines logged during startup are captured and
  // count in the tests that check the number of lines.
  void SetUp() override {
    Lines().clear();
    LogHook_Install([](const char* m) { Lines().push_back(m); });
    NavService_Startup();
  }
  void TearDown() override {
    NavService_Shutdown();
    LogHook_Install(nullptr);
  }

  // Three waypoints on x = 0, 1, 2 with the links 0 -> 1 and 2 -> 1.
  static void PublishThree() {
    // These arrays are heap blocks because they must outlive this function: the table receives the
    // pointers, and the waypoints' link pointers lead into l.
    Waypoint* w = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), 3));
    WaypointLink* l = static_cast<WaypointLink*>(Heap_AllocArray(sizeof(WaypointLink), 2));
    uint8_t* states = static_cast<uint8_t*>(Heap_Alloc(3));
    // Zeroing gives waypoint 1 no links, since it is just a target here, and leaves the flags of
    // all three waypoints at 0 for tests that set them later.
    std::memset(w, 0, sizeof(Waypoint) * 3);
    std::memset(states, 0, 3);
    for (int i = 0; i < 3; ++i) w[i].x = float(i);
    l[0] = WaypointLink{1, 0, 0, 100};
    l[1] = WaypointLink{1, 0, 0, 100};
    w[0].links = &l[0];
    w[0].linkCount = 1;
    w[2].links = &l[1];
    w[2].linkCount = 1;
    WaypointTable_Publish(w, 3, l, 2, states);
  }
};

TEST_F(NavServiceTest, StartupInstallsTheServiceAndShutdownRemovesIt) {
  ASSERT_NE(NavService_Get(), nullptr);
  EXPECT_EQ(NavSystem_Get(), NavService_Get());
  EXPECT_NE(NavService_Get()->DirTable(), nullptr);
  EXPECT_NE(PolylineList_NodePool(), nullptr);
  EXPECT_EQ(NavChangeStamp_Get(), 100u);
  EXPECT_EQ(NavService_Get()->LinkFlagNameCount(), 8u);
  const char* const* names = NavService_Get()->LinkFlagNames();
  EXPECT_STREQ(names[0], "Blocked");
  EXPECT_STREQ(names[3], "GS2");
  EXPECT_STREQ(names[4], "Blank");
  NavService_Shutdown();
  EXPECT_EQ(NavService_Get(), nullptr);
  EXPECT_EQ(NavSystem_Get(), nullptr);
  EXPECT_EQ(PolylineList_NodePool(), nullptr);
  // Nothing runs without a service.
  NavService_UpdateForwarder();
  EXPECT_EQ(NavService_NewQuery(10), nullptr);
  // The teardown shuts the service down once more, so one has to be running again.
  NavService_Startup();
}

TEST_F(NavServiceTest, APathAliveAtShutdownKeepsItsNodePool) {
  // Allocated with new so that the list can be destroyed after the shutdown, at a point the test
  // chooses.
  PolylineList* path = new PolylineList;
  ASSERT_NE(PolylineList_Append(path, PolylineNodeData{kWaypointNone, 255, 0, Vec3{1, 2, 3}}), nullptr);
  BlockPool* pool = PolylineList_NodePool();
  NavService_Shutdown();
  // The pool still holds a node of the living path, so the shutdown leaves it installed instead of
  // destroying it. One log line reports the case.
  EXPECT_EQ(PolylineList_NodePool(), pool);
  ASSERT_EQ(Lines().size(), 1u);
  delete path;  // back to its own pool, not the heap
  // No chunk is left once the path's single node has gone back, which shows that the node was
  // returned to this pool.
  EXPECT_EQ(BlockPool_ChunkCount(pool), 0u);
  NavService_Startup();
  // The new service takes over the pool that stayed installed rather than making a second one.
  EXPECT_EQ(PolylineList_NodePool(), pool);
}

TEST_F(NavServiceTest, QueriesComeFromThePoolAndUnknownTypesGiveTheBlockBack) {
  BlockPool* pool = NavService_Get()->queryPool;
  ASSERT_NE(pool, nullptr);
  // One block size serves the whole pool, so it has to fit the largest query type; a query class
  // that grows can change this number.
  EXPECT_EQ(NavService_Get()->QueryBlockSize(), 168u);
  // Type 13 is not a known query. The zero count after it shows that a failed creation holds on to
  // no block.
  EXPECT_EQ(NavService_NewQuery(13), nullptr);
  EXPECT_EQ(BlockPool_ChunkCount(pool), 0u);
  for (uint32_t type : {10u, 11u, 12u, 50u, 51u, 52u, 53u, 100u, 101u, 102u, 510u, 511u}) {
    WaypointQueryNode* q = NavService_NewQuery(type);
    ASSERT_NE(q, nullptr) << type;
    EXPECT_TRUE(q->IsA(type)) << type;
    // The count rises to 1 and falls back to 0 for each type, so a query that was not returned
    // would show up at the type that leaked it.
    EXPECT_EQ(BlockPool_ChunkCount(pool), 1u);
    NavService_DestroyQuery(q);
    EXPECT_EQ(BlockPool_ChunkCount(pool), 0u);
  }
  NavService_DestroyQuery(nullptr);
}

TEST_F(NavServiceTest, UpdateStepsTheStampOnlyForChangedLinksAndEmptiesTheList) {
  PublishThree();
  // With no changed link the update leaves the stamp alone: publishing a table does not count as a
  // change.
  NavService_UpdateForwarder();
  EXPECT_EQ(NavChangeStamp_Get(), 100u);
  // Blocking link 0 of waypoint 0 puts an entry on the dirty list. The next update turns it into a
  // single step, 100 to 101, and empties the list, so the update after that finds nothing and the
  // stamp stays at 101.
  WaypointGraph_SetLinkBlocked(0, 0, true);
  ASSERT_NE(List_First(WaypointDirtyList_Get()), List_End(WaypointDirtyList_Get()));
  NavService_UpdateForwarder();
  EXPECT_EQ(NavChangeStamp_Get(), 101u);
  EXPECT_EQ(List_First(WaypointDirtyList_Get()), List_End(WaypointDirtyList_Get()));
  NavService_UpdateForwarder();
  EXPECT_EQ(NavChangeStamp_Get(), 101u);
  // The level's end clears the data and resets the stamp.
  NavService_ClearData();
  EXPECT_FALSE(WaypointTable_IsLoaded());
  EXPECT_EQ(NavChangeStamp_Get(), 100u);
}

// A reorder has to carry along everything indexed by waypoint: the records, the targets inside the
// links, the direction rows and the bindings. Any of these left behind would describe the wrong
// waypoint.
TEST_F(NavServiceTest, ReorderMovesRecordsLinksDirectionRowsAndBindings) {
  PublishThree();
  WaypointDirTable* dir = NavService_Get()->DirTable();
  ASSERT_TRUE(dir->Prepare());
  // Rows are 16 bytes long. Byte 8 of row i is marked with 10 + i, so a row can be recognised
  // after the move.
  for (uint32_t i = 0; i < 3; ++i) dir->data[16 * i + 8] = uint8_t(10 + i);
  Block bindings(NavRecordsWriter_Bindings(1, {{0, {500}}, {1, {501}}}));
  ASSERT_TRUE(WaypointNodeBindings_Read(&bindings.stream));
  // The tree build's path: the landed reorder, then the service.
  const uint32_t positions[3] = {2, 0, 1};
  // positions[old] is the new index: waypoint 0 goes to 2, 1 goes to 0 and 2 goes to 1. The mark
  // 10 of row 0 is therefore expected in row 2, and the mark 11 in row 0.
  NavSystem_ReorderWaypoints(positions, 3);
  const WaypointTable* t = WaypointTable_Get();
  EXPECT_EQ(t->waypoints[2].x, 0.0f);
  EXPECT_EQ(t->waypoints[0].x, 1.0f);
  ASSERT_EQ(t->waypoints[2].linkCount, 1u);
  EXPECT_EQ(t->waypoints[2].links[0].target, 0u);  // 0 -> 1 became 2 -> 0
  EXPECT_EQ(t->waypoints[1].links[0].target, 0u);  // 2 -> 1 became 1 -> 0
  EXPECT_EQ(dir->data[16 * 2 + 8], 10u);
  EXPECT_EQ(dir->data[16 * 0 + 8], 11u);
  const uint32_t* ids = nullptr;
  uint32_t n = 0;
  ASSERT_TRUE(WaypointNodeBindings_Find(2, &ids, &n));
  EXPECT_EQ(ids[0], 500u);
  ASSERT_TRUE(WaypointNodeBindings_Find(0, &ids, &n));
  EXPECT_EQ(ids[0], 501u);
  // Old waypoint 2 had no binding and now sits at index 1, so a record found here would be a
  // leftover of old waypoint 1.
  EXPECT_FALSE(WaypointNodeBindings_Find(1, &ids, &n));
  // Not a permutation: nothing moves.
  const uint32_t twice[3] = {0, 0, 1};
  // Index 0 appears twice and 2 is missing. The order is refused as a whole, and records and
  // bindings stay as the first reorder left them.
  EXPECT_FALSE(NavService_ReorderWaypoints(twice, 3));
  EXPECT_EQ(t->waypoints[2].x, 0.0f);
  EXPECT_TRUE(WaypointNodeBindings_Find(2, &ids, &n));
}

TEST_F(NavServiceTest, TheSampleChunkLoadsWithTheServiceAndRebuildsItsTree) {
  ChunkDispatcher_Reset();
  WaypointChunk_Install();
  ChunkBuilder b;
  b.FileHeader();
  NavRecordsWriter_SampleChunk(b);
  b.EndMarker();
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  Chunk_Dispatch(&s, -1);
  // The handlers are removed again so that they do not stay registered for later tests.
  ChunkDispatcher_Reset();
  ASSERT_TRUE(WaypointTable_IsLoaded());
  const WaypointTable* t = WaypointTable_Get();
  ASSERT_EQ(t->count, 4u);
  // A logged line counts as a failure here, and its text is shown in the test output.
  for (const std::string& line : Lines()) ADD_FAILURE() << line;
  // The bound waypoint keeps its node wherever the rebuild put it.
  uint16_t gs2 = kWaypointNone;
  // The rebuild may renumber the waypoints, so the bound one is searched by its position, x = 8
  // and z = 8.
  for (uint16_t i = 0; i < t->count; ++i)
    if (t->waypoints[i].x == 8.0f && t->waypoints[i].z == 8.0f) gs2 = i;
  ASSERT_NE(gs2, kWaypointNone);
  EXPECT_EQ(t->waypoints[gs2].flags & kWaypointFlagExcluded, kWaypointFlagExcluded);
  const uint32_t* ids = nullptr;
  uint32_t n = 0;
  ASSERT_TRUE(WaypointNodeBindings_Find(gs2, &ids, &n));
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(ids[0], 7001u);
}

TEST_F(NavServiceTest, RecordListsReadTheirVersionsAndSizes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool (*read)(ChunkReader*);
    bool ok;
    uint64_t left;
  };
  NavSplineSpec spline;
  spline.points = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0};
  spline.lengths = {0, 1};
  spline.flags = {0, 0};
  std::vector<uint8_t> trailing = NavRecordsWriter_OtherBlock(0, {}, {}, {});
  // The eight extra bytes reveal a reader that goes on after a version 0 header: fewer than 8
  // would be left.
  trailing.resize(trailing.size() + 8, 0xAB);
  const Case cases[] = {
      {"markers v0", NavRecordsWriter_MarkerBlock(0, 2), &NavService_ReadMarkerRecords, true, 0},
      {"markers v1", NavRecordsWriter_MarkerBlock(1, 2), &NavService_ReadMarkerRecords, true, 0},
      {"markers v2", NavRecordsWriter_MarkerBlock(2, 1), &NavService_ReadMarkerRecords, false, 44},
      {"other v0 reads nothing more", trailing, &NavService_ReadOtherRecords, true, 8},
      {"other v1", NavRecordsWriter_OtherBlock(1, {{1, 2}}, {spline}, {{1, 3}, {0, 4}}), &NavService_ReadOtherRecords,
       true, 0},
      {"other v2", NavRecordsWriter_OtherBlock(2, {}, {}, {}), &NavService_ReadOtherRecords, false, 12},
  };
  for (const Case& c : cases) {
    // left tells how far a refused read got. An empty version 2 block has 16 bytes, the version
    // word and three counts, and 12 remain, so reading stopped right after the version.
    Block block(c.bytes);
    EXPECT_EQ(c.read(&block.stream), c.ok) << c.name;
    EXPECT_EQ(block.Left(), c.left) << c.name;
  }
}

TEST_F(NavServiceTest, OptionRecordsTakeNineteenOrFourteenBytes) {
  for (auto [version, size] : {std::pair{1u, 19u}, std::pair{0u, 14u}}) {
    std::vector<uint8_t> lists = NavRecordsWriter_OtherBlock(1, {}, {}, {{version, 9}});
    // Version word and two empty lists, then the option list's count.
    const size_t optionStart = 4 + 4 + 4 + 4;
    ASSERT_EQ(lists.size(), optionStart + size);
    NavOptionRecord record;
    // Cutting off the first 16 bytes leaves the option record alone in the block, so its own Read
    // can be tested without the surrounding lists.
    Block block(std::vector<uint8_t>(lists.begin() + optionStart, lists.end()));
    ASSERT_TRUE(record.Read(&block.stream));
    EXPECT_EQ(block.Left(), 0u);
    EXPECT_EQ(record.id, 9u);
    EXPECT_EQ(record.valueB, version == 1 ? 0.75f : 0.5f);  // version 0 keeps the default
  }
}

TEST_F(NavServiceTest, HostileCountsAreRefusedBeforeAnyRecordIsMade) {
  std::vector<uint8_t> markers = NavRecordsWriter_MarkerBlock(0, 1);
  // Bytes 4 to 7 follow the version word and hold the count, here 0x7FFFFFFF in little-endian
  // order. The block holds one record, so the count must be refused before memory is reserved for
  // it.
  markers[4] = 0xFF, markers[5] = 0xFF, markers[6] = 0xFF, markers[7] = 0x7F;
  Block a(markers);
  EXPECT_FALSE(NavService_ReadMarkerRecords(&a.stream));
  std::vector<uint8_t> other = NavRecordsWriter_OtherBlock(1, {}, {}, {});
  other[4] = 0xFF, other[5] = 0xFF, other[6] = 0xFF, other[7] = 0xFF;
  Block b(other);
  EXPECT_FALSE(NavService_ReadOtherRecords(&b.stream));
  // One line for each of the two refusals; the second names the list that failed.
  ASSERT_EQ(Lines().size(), 2u);
  EXPECT_NE(Lines()[1].find("vector"), std::string::npos);
  // A short record fails its list.
  std::vector<uint8_t> cut = NavRecordsWriter_MarkerBlock(0, 1);
  // The count still promises one record, but its last two bytes are gone.
  cut.resize(cut.size() - 2);
  Block c(cut);
  EXPECT_FALSE(NavService_ReadMarkerRecords(&c.stream));
}

// ---- node bindings -------------------------------------------------------------------

TEST_F(NavServiceTest, BindingsKeepTheFirstRecordOfAWaypoint) {
  // 999 is an ordinary waypoint index: its duplicate is refused too.
  Block b(NavRecordsWriter_Bindings(1, {{3, {10, 11}}, {3, {12}}, {999, {13}}, {999, {14}}, {4, {}}}));
  ASSERT_TRUE(WaypointNodeBindings_Read(&b.stream));
  // Five records give three entries: the second ones for 3 and 999 are dropped, and the read still
  // succeeds.
  EXPECT_EQ(WaypointNodeBindings_Count(), 3u);
  const uint32_t* ids = nullptr;
  uint32_t n = 0;
  ASSERT_TRUE(WaypointNodeBindings_Find(3, &ids, &n));
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(ids[1], 11u);
  // kEntityGuidNone has the value 999, so this finds the record of waypoint 999. The lookup must
  // not treat that index as empty.
  ASSERT_TRUE(WaypointNodeBindings_Find(kEntityGuidNone, &ids, &n));
  EXPECT_EQ(ids[0], 13u);
  // A record with an empty node list is still a record: found, with a count of 0.
  ASSERT_TRUE(WaypointNodeBindings_Find(4, &ids, &n));
  EXPECT_EQ(n, 0u);
  // Absent: the outputs stay.
  const uint32_t* kept = ids;
  EXPECT_FALSE(WaypointNodeBindings_Find(5, &ids, &n));
  EXPECT_EQ(ids, kept);
  EXPECT_EQ(n, 0u);
  // Another version leaves the table as it was; so does a lying count.
  Block v2(NavRecordsWriter_Bindings(2, {{6, {1}}}));
  EXPECT_FALSE(WaypointNodeBindings_Read(&v2.stream));
  std::vector<uint8_t> lying = NavRecordsWriter_Bindings(1, {{7, {1}}});
  lying[10] = 0xFF, lying[11] = 0xFF;  // node count 65535
  Block l(lying);
  EXPECT_FALSE(WaypointNodeBindings_Read(&l.stream));
  EXPECT_EQ(WaypointNodeBindings_Count(), 3u);
  NavService_ClearData();
  EXPECT_EQ(WaypointNodeBindings_Count(), 0u);
}

// Two GS2 nodes on the flag-0x20 waypoint, tilted 10 and 20 degrees, and
// one beside it.
class GS2Nodes : public EngineEntityService {
 public:
  struct Node {
    uint32_t guid;
    Vec3 position;
    float tiltDegrees;
    // Starts at 0, a valid waypoint index, so the test can tell a node that was set to
    // kWaypointNone from one that was never written.
    uint16_t bound;
  };
  std::vector<Node> nodes = {{71, {1, 0, 0}, 10.0f, 0}, {72, {1, 0, 0}, 20.0f, 0}, {73, {1.01f, 0, 0}, 0.0f, 0}};
  uint32_t GS2Node_Count() override { return uint32_t(nodes.size()); }
  bool GS2Node_Get(uint32_t i, uint32_t* guid, Vec3* position, uint32_t* orientation) override {
    if (i >= nodes.size()) return false;
    Quat q;
    // Turning about the x axis tilts the node's up direction away from the vertical by exactly
    // this angle.
    Quat_FromAxisAngle(&q, Vec3{1, 0, 0}, nodes[i].tiltDegrees * 3.14159265f / 180.0f);
    *guid = nodes[i].guid;
    *position = nodes[i].position;
    *orientation = Quat_Compress32(q);
    return true;
  }
  void GS2Node_SetBoundWaypoint(uint32_t i, uint16_t waypoint) override { nodes[i].bound = waypoint; }
};

TEST_F(NavServiceTest, RebuildBindsNodesStandingUprightOnTheirWaypoint) {
  PublishThree();
  Waypoint* w = WaypointTable_Get()->waypoints;
  // The zeroed table would leave normal index 0; the nodes' tilt is meant to be measured against
  // the up direction.
  for (int i = 0; i < 3; ++i) w[i].normalIndex = 252;  // (0, -1, 0)
  w[1].flags |= kWaypointFlagExcluded;
  w[2].flags |= kWaypointFlagExcluded;
  GS2Nodes level;
  EngineEntityService_Install(&level);
  WaypointNodeBindings_Rebuild();
  // level is a local object, so it is uninstalled before the first ASSERT, which could leave the
  // function early and keep a dangling service installed.
  EngineEntityService_Install(nullptr);
  const uint32_t* ids = nullptr;
  uint32_t n = 0;
  ASSERT_TRUE(WaypointNodeBindings_Find(1, &ids, &n));
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(ids[0], 71u);
  EXPECT_EQ(level.nodes[0].bound, 1u);
  // Node 72 fails by its tilt alone and node 73 by its position alone. The tilt limit thus lies
  // between 10 and 20 degrees, and an offset of 0.01 is already too far.
  EXPECT_EQ(level.nodes[1].bound, kWaypointNone);
  EXPECT_EQ(level.nodes[2].bound, kWaypointNone);
  // A flagged waypoint without nodes still gets its record; others none.
  ASSERT_TRUE(WaypointNodeBindings_Find(2, &ids, &n));
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(WaypointNodeBindings_Find(0, &ids, &n));
}

}  // namespace
