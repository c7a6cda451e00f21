#include <cmath>
#include <cstring>
#include <vector>

#include "entity/objects/tests/physical_test_support.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"

// A waypoint set in the x-y plane (tagged by the unused word) with
// the links given as {from, to} pairs of tags; the tree is built over it.
class LinkBlockingTest : public PhysicalObjectsTest {
 protected:
  struct Point {
    float x, y;
  };
  void TearDown() override {
    WaypointTree_Release();
    WaypointTable_Release();
    PhysicalObjectsTest::TearDown();
  }
  void Publish(const std::vector<Point>& points, const std::vector<std::pair<int, int>>& links) {
    const uint16_t n = uint16_t(points.size());
    auto* w = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), n));
    auto* l = static_cast<WaypointLink*>(Heap_AllocArray(sizeof(WaypointLink), links.size() ? links.size() : 1));
    auto* states = static_cast<uint8_t*>(Heap_AllocArray(1, n));
    std::memset(w, 0, sizeof(Waypoint) * n);
    std::memset(states, 0, n);
    uint32_t next = 0;
    for (uint16_t i = 0; i < n; ++i) {
      w[i].x = points[i].x;
      w[i].y = points[i].y;
      w[i].unused = i;  // the tag
      w[i].radius = 10;
      w[i].areaId = -1;
      w[i].links = nullptr;
      for (const auto& [from, to] : links) {
        if (from != i) continue;
        if (!w[i].links) w[i].links = &l[next];
        l[next++] = WaypointLink{uint16_t(to), 0, 0, 100};
        ++w[i].linkCount;
      }
    }
    WaypointTable_Publish(w, n, l, uint32_t(links.size()), states);
    ASSERT_TRUE(WaypointTree_Build());
  }
  // The index the waypoint with tag i has after the tree's reorder.
  uint16_t At(int tag) {
    const WaypointTable* t = WaypointTable_Get();
    for (uint16_t i = 0; i < t->count; ++i)
      if (t->waypoints[i].unused == uint32_t(tag)) return i;
    return 0xFFFF;
  }
  PhysicalObject* Blocker(EntityGuid guid, uint32_t flags = kPhysNetBlocksLinks) {
    PhysicalObject* o = MakePhysical(guid);
    GiveBody(o, kPhysicsBodyStatic, Vec3{0, 0, 0});
    o->netFlags = flags;
    return o;
  }
  std::vector<std::pair<int, int>> Entries(const PhysicalObject* o) {
    std::vector<std::pair<int, int>> out;
    for (uint32_t i = 0; i < o->blockedLinkCount; ++i) out.push_back({o->blockedLinks[i].node, o->blockedLinks[i].link});
    return out;
  }
};

TEST_F(LinkBlockingTest, BackLinkOnlyWhenTheOtherEndWasNotCollected) {
  Publish({{-1.5f, 0}, {4.0f, 0}}, {{0, 1}, {1, 0}});
  nav.radius = 1.0f;  // query box reaches x = -2 .. 2: only tag 0
  PhysicalObject* o = Blocker(900);
  PhysicalObject_BeginLinkScan();
  EXPECT_TRUE(o->UpdateBlockedLinks());
  EXPECT_EQ(Entries(o), (std::vector<std::pair<int, int>>{{At(0), 0}, {At(1), 0}}));
  EXPECT_FALSE(o->UpdateBlockedLinks());  // the same list again
  nav.radius = 10.0f;                     // both collected: each found from its own side
  EXPECT_FALSE(o->UpdateBlockedLinks());
  EXPECT_EQ(o->blockedLinkCount, 2u);
  PhysicalObject_EndLinkScan();
  EXPECT_FALSE(o->UpdateBlockedLinks());  // no scan: nothing
  EXPECT_EQ(o->blockedLinkCount, 2u);
  EXPECT_TRUE(nav.calls.empty());  // the update blocks nothing by itself
}

TEST_F(LinkBlockingTest, ZeroLengthAndHeightsAndMisses) {
  Publish({{0.1f, 0}, {0.1f, 0}, {-2.0f, -2.0f}, {2.0f, -2.0f}, {-2.0f, -3.0f}, {2.0f, -3.0f}},
          {{0, 1}, {2, 3}, {4, 5}});
  nav.radius = 10.0f;
  nav.height = Vec3{0, 3.0f, 0};  // half of it lifts the y -2 link into the box
  PhysicalObject* o = Blocker(910);
  PhysicalObject_BeginLinkScan();
  EXPECT_TRUE(o->UpdateBlockedLinks());
  // The coincident pair never blocks; the y -3 link misses at both heights.
  EXPECT_EQ(Entries(o), (std::vector<std::pair<int, int>>{{At(2), 0}}));
  nav.height = Vec3{0, 0.4f, 0};
  Publish({{-2.0f, 0.0f}, {2.0f, 0.0f}}, {{0, 1}});
  EXPECT_TRUE(o->UpdateBlockedLinks());
  EXPECT_EQ(Entries(o), (std::vector<std::pair<int, int>>{{At(0), 0}}));  // both heights hit: once
  PhysicalObject_EndLinkScan();
}

TEST_F(LinkBlockingTest, CountedBlockersAndTheNeverBlockFlags) {
  Publish({{-2.0f, 0}, {2.0f, 0}}, {{0, 1}});
  nav.radius = 10.0f;
  PhysicalObject* a = Blocker(920);
  PhysicalObject* b = Blocker(921);
  PhysicalObject_BeginLinkScan();
  a->UpdateBlockedLinks();
  b->UpdateBlockedLinks();
  PhysicalObject_EndLinkScan();
  PhysicalObject_SetLinksBlocked(a, true);
  a->RefreshLinkBlock(false);  // already blocked: no second count
  b->RefreshLinkBlock(false);
  EXPECT_EQ(nav.Count(At(0), 0), 2);
  EXPECT_TRUE(a->localFlags & kPhysLocalLinksBlocked);
  a->RefreshLinkBlock(true);
  EXPECT_EQ(nav.Count(At(0), 0), 1);
  b->OnDestroyNotice();  // release unblocks and frees the list
  EXPECT_EQ(nav.Count(At(0), 0), 0);
  EXPECT_EQ(b->blockedLinkCount, 0u);

  // 0x200 | 0x8 blocks nothing; the old list is emptied (true), then false.
  a->netFlags = kPhysNetBlocksLinks | kPhysNetNeverBlocks;
  PhysicalObject_BeginLinkScan();
  EXPECT_TRUE(a->UpdateBlockedLinks());
  EXPECT_EQ(a->blockedLinkCount, 0u);
  EXPECT_FALSE(a->UpdateBlockedLinks());
  a->netFlags = kPhysNetBlocksLinks | kPhysNetNoRayNoBlock;
  EXPECT_FALSE(a->UpdateBlockedLinks());
  // Collisions off or a parked body: the refresh releases.
  a->netFlags = kPhysNetBlocksLinks;
  EXPECT_TRUE(a->UpdateBlockedLinks());
  PhysicalObject_EndLinkScan();
  a->RefreshLinkBlock(false);
  EXPECT_EQ(nav.Count(At(0), 0), 1);
  PhysicsHandle_SetDisabled(a->handle, true);
  a->RefreshLinkBlock(false);
  EXPECT_EQ(nav.Count(At(0), 0), 0);
}

TEST_F(LinkBlockingTest, ScratchListsGrowPastTheirFirstSize) {
  // 600 waypoints in the box, each linked across it.
  std::vector<Point> points;
  std::vector<std::pair<int, int>> links;
  for (int i = 0; i < 600; ++i) {
    points.push_back({i % 2 ? 0.4f : -0.4f, 0.0f});
    if (i % 2) links.push_back({i, i - 1});
  }
  Publish(points, links);
  nav.radius = 1.0f;
  PhysicalObject* o = Blocker(930);
  PhysicalObject_BeginLinkScan();
  EXPECT_TRUE(o->UpdateBlockedLinks());
  EXPECT_EQ(o->blockedLinkCount, 300u);
  PhysicalObject_EndLinkScan();
}
