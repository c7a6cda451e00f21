// The waypoint links container blocks cover: volumes by their shapes at
// four probe heights, bodies by their own box in their frame at two, the
// definition options that make a block count, links of length 0, and the
// installed collector feeding the container's list.
#include <cstring>
#include <utility>
#include <vector>

#include "entity/containers/blocks/body_block.h"
#include "entity/containers/blocks/volume_block.h"
#include "entity/containers/definitions/definition_types.h"
#include "entity/containers/entity/container.h"
#include "entity/containers/navigation/container_nav.h"
#include "entity/containers/queries/nav_blocker.h"
#include "entity/objects/physical/physical_services.h"
#include "foundation/memory/heap.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/navigation/waypoint_tree.h"
#include "gtest/gtest.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"

namespace {

class NavBlockerTestService : public NavLinkService {
 public:
  float Radius() override { return radius; }
  Vec3 KindHeight(uint16_t) override { return height; }
  float radius = 1.0f;
  Vec3 height{0, 0, 0};
};

class NavBlockerTestLink : public ContainerObjectLink {
 public:
  bool Exists(EntityGuid, bool) override { return true; }
  ContainerBlock* FindBlock(EntityGuid, int32_t) override { return block; }
  ContainerBlock* block = nullptr;
};

class NavBlockerTest : public ::testing::Test {
 protected:
  void SetUp() override { NavLinkService_Install(&nav); }
  void TearDown() override {
    NavLinkService_Install(nullptr);
    WaypointTree_Release();
    WaypointTable_Release();
  }
  // Waypoints tagged by their unused word; links as {from, to} tags.
  void Publish(const std::vector<Vec3>& points, const std::vector<std::pair<int, int>>& links) {
    const uint16_t n = uint16_t(points.size());
    auto* w = static_cast<Waypoint*>(Heap_AllocArray(sizeof(Waypoint), n));
    auto* l = static_cast<WaypointLink*>(Heap_AllocArray(sizeof(WaypointLink), uint32_t(links.size())));
    auto* states = static_cast<uint8_t*>(Heap_AllocArray(1, n));
    std::memset(w, 0, sizeof(Waypoint) * n);
    std::memset(states, 0, n);
    uint32_t next = 0;
    for (uint16_t i = 0; i < n; ++i) {
      w[i].x = points[i].x;
      w[i].y = points[i].y;
      w[i].z = points[i].z;
      w[i].unused = i;
      w[i].radius = 100;
      w[i].areaId = -1;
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
  static uint16_t At(int tag) {
    const WaypointTable* t = WaypointTable_Get();
    for (uint16_t i = 0; i < t->count; ++i)
      if (t->waypoints[i].unused == uint32_t(tag)) return i;
    return 0xFFFF;
  }
  // {waypoint tag, link} of the collected entries, all under the path.
  static std::vector<std::pair<int, int>> Tags(const BlockedLinkSet& set, uint32_t path) {
    std::vector<std::pair<int, int>> out;
    for (const BlockedLink& e : set) {
      EXPECT_EQ(e.blockKey, path);
      out.push_back({int(WaypointTable_Get()->waypoints[e.waypoint].unused), int(e.link)});
    }
    return out;
  }
  static std::vector<std::pair<int, int>> Collect(ContainerBlock* block) {
    BlockedLinkSet found;
    NavBlocker_CollectLinks(block, &found);
    std::vector<std::pair<int, int>> out = Tags(found, uint32_t(block->path));
    found.Release();
    return out;
  }

  NavBlockerTestService nav;
};

TEST_F(NavBlockerTest, AVolumeBlocksOnlyWhereItsShapesMeetTheLink) {
  // A link of length 2 along x; its reverse; a link 3 high that only the
  // highest probe reaches.
  Publish({{0, 0, 0}, {2, 0, 0}, {0, 0, 3}, {2, 0, 3}}, {{0, 1}, {1, 0}, {2, 3}});
  VolumeDefinition d;
  d.typeId = kBlockType_Volume;
  d.volumeFlags = 2;  // option A
  auto* shape = new VolumeBox;
  shape->box = Aabb{2.5f, 3.5f, -1, 1, -1, 1};
  Volume_AddShape(&d.volume, shape);
  VolumeBlock block(&d, nullptr);
  block.path = 0x0101;

  // The grown box reaches waypoint 0 and its ray enters it within the
  // link, but the shape lies 2.5 along: nothing.
  EXPECT_TRUE(Collect(&block).empty());

  // The shape across the link: both directions (the reverse starts inside).
  shape->box = Aabb{1.5f, 2.5f, -1, 1, -1, 1};
  block.volumeDirty = 1;
  EXPECT_EQ(Collect(&block), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));

  // At 7 to 8 with a probe of 3, over the upper pair (at 3): heights 0, 0.5
  // and 1 pass below it, 1.5 (at 7.5) meets it. The wider radius lets the
  // grown box reach the upper pair.
  nav.height = Vec3{0, 0, 3};
  nav.radius = 2.0f;
  shape->box = Aabb{0.5f, 1.5f, -1, 1, 7, 8};
  block.volumeDirty = 1;
  EXPECT_EQ(Collect(&block), (std::vector<std::pair<int, int>>{{2, 0}}));

  // Without option A nothing, whatever the shapes.
  d.volumeFlags = 0;
  EXPECT_TRUE(Collect(&block).empty());
}

class NavBlockerBodyTest : public NavBlockerTest {
 protected:
  void SetUp() override {
    NavBlockerTest::SetUp();
    // Centre (1, 0.5, 0), box 0.4 high around it: the y 0 link passes
    // under it, the probe's half lifts the ray into it.
    body.origin = Vec4{1, 0.5f, 0, 0};
    body.flags = kBodyOrientationInHandle;
    body.box = Aabb{0.75f, 1.25f, 0.3f, 0.7f, -0.25f, 0.25f};
    shape.box = Aabb{-0.25f, 0.25f, -0.2f, 0.2f, -0.25f, 0.25f};
    handle = PhysicsHandle{};
    handle.body = &body;
    handle.shape = &shape;
    handle.orientation = Matrix3_Identity();
    definition.typeId = kBlockType_Body;
    block.body = &handle;
    block.path = 0x0201;
  }
  void TearDown() override {
    block.body = nullptr;
    NavBlockerTest::TearDown();
  }
  PhysicsBody body{};
  BoxVolume shape;
  PhysicsHandle handle{};
  BodyDefinition definition;
  BodyBlock block{&definition, nullptr};
};

TEST_F(NavBlockerBodyTest, AShapedBodyAcrossALinkIsCollectedAtItsProbeHeights) {
  // Waypoints 2 and 3 coincide inside the body: their link has no length.
  Publish({{0, 0, 0}, {2, 0, 0}, {1, 0.5f, 0}, {1, 0.5f, 0}}, {{0, 1}, {2, 3}});
  definition.bodyFlags = 0x8000000;  // option C
  nav.height = Vec3{0, 0.1f, 0};
  EXPECT_TRUE(Collect(&block).empty()) << "heights 0 and 0.05 pass under the body";
  nav.height = Vec3{0, 1.0f, 0};
  EXPECT_EQ(Collect(&block), (std::vector<std::pair<int, int>>{{0, 0}}));

  // The body's frame: a box long in its own x stands across the ray at
  // height 0.5 only while turned a quarter about z.
  shape.box = Aabb{-0.5f, 0.5f, -0.2f, 0.2f, -0.25f, 0.25f};
  body.origin = Vec4{1, 0.9f, 0, 0};
  body.box = Aabb{0.5f, 1.5f, 0.4f, 1.4f, -0.25f, 0.25f};
  EXPECT_TRUE(Collect(&block).empty()) << "unturned it lies from 0.7 to 1.1";
  handle.orientation = Matrix3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  EXPECT_EQ(Collect(&block), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(NavBlockerBodyTest, BodiesWithoutOptionsBodiesOrShapesCollectNothing) {
  Publish({{0, 0, 0}, {2, 0, 0}}, {{0, 1}});
  nav.height = Vec3{0, 1.0f, 0};
  struct Case {
    uint32_t bodyFlags;
    bool shaped;
    bool collected;
  } cases[] = {
      {0x10000, true, true},              // option A
      {0x8000000, true, true},            // option C
      {0, true, false},                   // neither
      {0x10000 | kBodyDefNoBody, true, false},
      {0x10000, false, false},            // no shape
  };
  for (const Case& c : cases) {
    definition.bodyFlags = c.bodyFlags;
    handle.shape = c.shaped ? &shape : nullptr;
    EXPECT_EQ(Collect(&block).size(), c.collected ? 1u : 0u) << std::hex << c.bodyFlags << " " << c.shaped;
  }
}

TEST_F(NavBlockerBodyTest, TheInstalledCollectorFillsTheContainersList) {
  Publish({{0, 0, 0}, {2, 0, 0}}, {{0, 1}, {1, 0}});
  nav.height = Vec3{0, 1.0f, 0};
  definition.bodyFlags = 0x10000;
  NavBlockerTestLink link;
  link.block = &block;
  ContainerObjectLink_Install(&link);
  ContainerNav_SetCollector(&NavBlocker_CollectLinks);
  Container c(6200);
  EXPECT_TRUE(Container_CollectNavBlocks(&c, 0x0201));
  EXPECT_EQ(Tags(c.navBlocks, 0x0201), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}}));
  ContainerNav_SetCollector(nullptr);
  ContainerObjectLink_Install(nullptr);
}

}  // namespace
