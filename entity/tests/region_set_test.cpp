#include "entity/volumes/region_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "tools/chunk_builder.h"
#include "tools/volume_writer.h"

// Regions and sets as the audio system derives them: enabling, priorities
// and the set's switch for priorities.
class RegionSetTestRegion : public Region {
 public:
  bool IsEnabled() override { return enabled; }
  float GetPriority(int32_t) override { return priority; }
  bool enabled = true;
  float priority = 0.0f;
};

class RegionSetTestSet : public RegionSet {
 public:
  Region* CreateRegion() override { return new RegionSetTestRegion; }
  bool UsePriorities() override { return priorities; }
  bool priorities = false;
  RegionSetTestRegion* At(uint32_t i) { return static_cast<RegionSetTestRegion*>(regions[i]); }
};

static std::vector<float> RegionSetTest_Box(float x0, float x1, float y0, float y1, float z0, float z1) {
  return {x0, x1, y0, y1, z0, z1, 0, 0, 0, 1};
}

// Region 0 (default flag): a far box; region 1: box A; region 2: box B,
// overlapping A on x 4..6. A tree whose nodes all keep the parent's box,
// so a point inside the root visits the leaves 0, 1, 2 in order.
static RegionSetRecordWriter RegionSetTest_Record(uint32_t defaultFlags) {
  RegionSetRecordWriter w;
  RegionRecordWriter r0, r1, r2;
  r0.id = 5;
  r0.flags = defaultFlags;
  r0.boxes = {RegionSetTest_Box(100, 101, 0, 1, 0, 1)};
  r1.id = 6;
  r1.boxes = {RegionSetTest_Box(0, 6, 0, 10, 0, 10)};
  r2.id = 9;
  r2.boxes = {RegionSetTest_Box(4, 10, 0, 10, 0, 10)};
  w.regions = {r0, r1, r2};
  w.treeLeaves = 3;
  const float root[6] = {0, 128, 0, 128, 0, 128};
  for (int i = 0; i < 6; ++i) w.treeRoot[i] = root[i];
  PackedBoxNodeRecord n0, n1;
  n0.flags = kPackedBoxFirstLeaf;
  n0.first = 0;
  n0.second = 1;
  n1.flags = kPackedBoxFirstLeaf | kPackedBoxSecondLeaf;
  n1.first = 1;
  n1.second = 2;
  w.treeNodes = {n0, n1};
  return w;
}

// The region id counter is process-wide: a test that counts on it starts it
// where it needs and puts back what it found.
struct RegionSetTestIds {
  explicit RegionSetTestIds(int32_t start) : saved(Region_NextId()) { Region_SetNextId(start); }
  ~RegionSetTestIds() { Region_SetNextId(saved); }
  int32_t saved;
};

static bool RegionSetTest_Load(RegionSet* set, const RegionSetRecordWriter& w) {
  ChunkBuilder b;
  RegionSetWriter_Write(b, w);
  const std::vector<uint8_t> bytes = b.Take();
  return set->LoadFromMemory(bytes.data(), uint32_t(bytes.size()));
}

TEST(RegionSet, LookupOrderHintsAndDefault) {
  RegionSetTestIds ids(0);
  RegionSetTestSet set;
  ASSERT_TRUE(RegionSetTest_Load(&set, RegionSetTest_Record(1)));
  ASSERT_EQ(set.regionCount, 3u);
  EXPECT_EQ(set.boxTotal, 3u);
  EXPECT_EQ(set.regions[2]->id, 9);
  EXPECT_EQ(Region_NextId(), 10);
  struct Case {
    Vec3 p;
    int region;  // -1 none
  } cases[] = {
      {Vec3{1, 1, 1}, 1},
      {Vec3{8, 1, 1}, 2},
      {Vec3{5, 1, 1}, 2},     // the hint (region 2) still holds it
      {Vec3{50, 50, 50}, 0},  // outside every box: the default region
      {Vec3{5, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    Region* r = RegionSet_FindRegion(&set, c.p);
    EXPECT_EQ(r, c.region < 0 ? nullptr : set.regions[c.region]) << c.p.x;
  }
  set.hint = -1;
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{5, 1, 1}), set.regions[1]);  // first in the walk
  RegionSetTestSet noDefault;
  ASSERT_TRUE(RegionSetTest_Load(&noDefault, RegionSetTest_Record(0)));
  EXPECT_EQ(RegionSet_FindRegion(&noDefault, Vec3{50, 50, 50}), nullptr);
}

TEST(RegionSet, PrioritiesAndDisabledRegions) {
  RegionSetTestSet set;
  set.priorities = true;
  ASSERT_TRUE(RegionSetTest_Load(&set, RegionSetTest_Record(1)));
  // Equal priorities: the box first in the walk wins.
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{5, 1, 1}), set.regions[1]);
  set.hint = -1;
  set.At(2)->priority = 2.0f;
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{5, 1, 1}), set.regions[2]);
  set.hint = -1;
  set.At(2)->enabled = false;
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{5, 1, 1}), set.regions[1]);
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{8, 1, 1}), set.regions[0]);  // default
  // The default region is given without asking whether it is enabled.
  set.At(0)->enabled = false;
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{8, 1, 1}), set.regions[0]);
  EXPECT_FALSE(Region_ContainsPoint(set.regions[0], Vec3{100.5f, 0.5f, 0.5f}));
}

TEST(RegionSet, RegionRecordsAndBoxHints) {
  RegionSetTestIds ids(100);
  RegionSetTestRegion r;  // made without data: takes an id
  EXPECT_EQ(r.id, 100);
  for (uint32_t version : {0u, 2u}) {
    ChunkBuilder b;
    b.U32(version).U32(500).U32(1).U32(1);
    const std::vector<uint8_t> bytes = b.Take();
    EXPECT_TRUE(r.LoadFromMemory(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(r.boxCount, 0u) << version;
    EXPECT_EQ(Region_NextId(), 101) << version;
  }
  RegionSetRecordWriter w;
  RegionRecordWriter rec;
  rec.id = 40;
  rec.boxes = {RegionSetTest_Box(0, 1, 0, 1, 0, 1), RegionSetTest_Box(5, 6, 0, 1, 0, 1)};
  rec.boxes[1][7] = 0.70710678f;  // a quarter turn about y
  rec.boxes[1][9] = 0.70710678f;
  ChunkBuilder b;
  RegionSetWriter_Write(b, RegionSetRecordWriter{1, {rec}, 0, {}, {}});
  std::vector<uint8_t> bytes = b.Take();
  std::vector<uint8_t> regionBytes(bytes.begin() + 8, bytes.end() - 4);  // the region record alone
  ASSERT_TRUE(r.LoadFromMemory(regionBytes.data(), uint32_t(regionBytes.size())));
  EXPECT_EQ(Region_NextId(), 101);  // raised only, never lowered
  EXPECT_TRUE(Region_ContainsPoint(&r, Vec3{5.5f, 0.5f, 0.5f}));
  EXPECT_EQ(r.hint, 1);
  EXPECT_TRUE(Region_ContainsPoint(&r, Vec3{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(r.hint, 0);
  EXPECT_TRUE(Region_ContainsPoint(&r, Vec3{1, 1, 1}));  // bounds inclusive
  // An id at the top of the range does not wrap the counter.
  ChunkBuilder top;
  top.U32(1).U32(0x7FFFFFFFu).U32(0).U32(0).String("top");
  const std::vector<uint8_t> tb = top.Take();
  ASSERT_TRUE(r.LoadFromMemory(tb.data(), uint32_t(tb.size())));
  EXPECT_EQ(Region_NextId(), 0x7FFFFFFF);
}

TEST(RegionSet, HostileSetsAreRefusedWithinTheirLength) {
  RegionSetRecordWriter good = RegionSetTest_Record(1);
  ChunkBuilder b;
  RegionSetWriter_Write(b, good);
  const std::vector<uint8_t> bytes = b.Take();
  // Every cut is refused: the stream ends with the caller's bytes.
  for (size_t len = 0; len < bytes.size(); ++len) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(len));
    RegionSetTestSet set;
    EXPECT_FALSE(set.LoadFromMemory(cut.data(), uint32_t(cut.size()))) << len;
  }
  // A tree leaf past the boxes is refused by the tree; a tree of more leaves
  // than boxes is kept, its extra leaves never reach a region.
  RegionSetRecordWriter wide = good;
  wide.treeNodes[1].second = 7;
  RegionSetTestSet set;
  EXPECT_FALSE(RegionSetTest_Load(&set, wide));
  RegionSetRecordWriter more = good;
  more.treeLeaves = 4;
  PackedBoxNodeRecord n2;
  n2.flags = kPackedBoxFirstLeaf | kPackedBoxSecondLeaf;
  n2.first = 2;
  n2.second = 3;
  more.treeNodes[1].flags = kPackedBoxFirstLeaf;
  more.treeNodes[1].second = 2;
  more.treeNodes.push_back(n2);
  ASSERT_TRUE(RegionSetTest_Load(&set, more));
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{8, 1, 1}), set.regions[2]);
  // Counts beyond the data.
  ChunkBuilder huge;
  huge.U32(1).U32(0x3FFFFFFFu);
  const std::vector<uint8_t> hb = huge.Take();
  EXPECT_FALSE(set.LoadFromMemory(hb.data(), uint32_t(hb.size())));
  EXPECT_EQ(set.regionCount, 0u);
}

TEST(RegionSet, VersionZeroSetHasNoTree) {
  RegionSetRecordWriter w = RegionSetTest_Record(1);
  w.version = 0;
  RegionSetTestSet set;
  ASSERT_TRUE(RegionSetTest_Load(&set, w));
  EXPECT_EQ(set.tree.leafCount, 0u);
  // No tree: only the hint and the default region answer.
  EXPECT_EQ(RegionSet_FindRegion(&set, Vec3{1, 1, 1}), set.regions[0]);
}
