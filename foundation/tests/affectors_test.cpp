/*
 * Checks the environment's affectors: local spheres, global winds and wind volumes, which are
 * allocated by id and edited through the pointer looked up from that id. The fixture sets the
 * pools up before each test and shuts them down afterwards. The tests change records, run an
 * update or a query, and compare the derived figures with values worked out by hand; the last one
 * sends records through a memory stream.
 */
#include "foundation/environment/affectors.h"

#include <gtest/gtest.h>

#include "foundation/memory/heap.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"

namespace {
class AffectorsTest : public ::testing::Test {
 protected:
  void SetUp() override { Affectors_Init(); }
  void TearDown() override {
    // Ends any allocation failure a test has armed, so that it cannot reach the shutdown or the
    // next test.
    Heap_FailAfter(-1);
    Affectors_Shutdown();
  }
  // Adds a sphere with default settings and returns its id. An inactive one still occupies a
  // record; only its flags are cleared.
  int32_t AddLocal(float x, float y, float z, float r, bool active = true) {
    int32_t id = LocalAffector_Allocate();
    LocalAffector* a = LocalAffector_Get(id);
    EXPECT_NE(a, nullptr);
    LocalAffector_SetDefaults(a);
    a->position[0] = x, a->position[1] = y, a->position[2] = z;
    a->radius = r;
    if (!active) a->flags = 0;
    return id;
  }
};
}  // namespace

TEST_F(AffectorsTest, BoxQueryTakesActiveSpheresUpToSixteen) {
  const Aabb box{0, 10, 0, 10, 0, 10};
  // Reaches down to x = 11.5 - 2 = 9.5, inside the box's maximum of 10, although its centre lies
  // outside.
  const int32_t near = AddLocal(11.5f, 5, 5, 2);    // touches the max face
  const int32_t far = AddLocal(13, 5, 5, 2);        // 1 beyond it
  const int32_t off = AddLocal(5, 5, 5, 1, false);  // inside but inactive
  LocalAffector* hits[kAffectorQueryMax];
  uint32_t n = 0;
  Affectors_QueryLocal(box, hits, &n);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(hits[0], LocalAffector_Get(near));
  EXPECT_NE(LocalAffector_Get(far), nullptr);
  EXPECT_EQ(LocalAffector_Get(off)->radius, 1.0f);  // an inactive record keeps its settings

  // All twenty lie inside the box, and with the first sphere 21 qualify, so the query has to stop
  // at the array's limit.
  for (int k = 0; k < 20; ++k) AddLocal(float(k % 10), 1, 1, 0.5f);  // spans two pool nodes
  n = 0;
  Affectors_QueryLocal(box, hits, &n);
  EXPECT_EQ(n, 16u);
  for (uint32_t i = 0; i < n; ++i) EXPECT_TRUE(hits[i]->flags & kAffectorActive);
}

TEST_F(AffectorsTest, WindPhaseStrengthAndCounts) {
  Affectors_Update(0.25f);  // no active global wind: the frame time
  EXPECT_FLOAT_EQ(Affectors_Figures().windPhase, 0.25f);

  int32_t a = GlobalWind_Allocate(), b = GlobalWind_Allocate(), c = GlobalWind_Allocate();
  GlobalWind_SetDefaults(GlobalWind_Get(a));
  GlobalWind_SetDefaults(GlobalWind_Get(b));
  GlobalWind_SetDefaults(GlobalWind_Get(c));
  GlobalWind_Get(a)->strength = 2.0f;
  GlobalWind_Get(b)->frequency = 3.0f;
  GlobalWind_Get(b)->strength = 0.5f;
  // Switched off, so its default strength and frequency must stay out of the sums and the mean
  // below.
  GlobalWind_Get(c)->flags = 0;
  AddLocal(0, 0, 0, 1);
  AddLocal(0, 0, 0, 1, false);
  WindVolume_Allocate();
  Affectors_Update(0.5f);  // mean frequency 2: 2 x t
  const AffectorFigures& f = Affectors_Figures();
  // The phase accumulates over updates: 0.25 from the first frame, then 0.5 s times the mean
  // frequency (1 + 3) / 2 = 2, which gives 1.25.
  EXPECT_FLOAT_EQ(f.windPhase, 0.25f + 1.0f);
  EXPECT_FLOAT_EQ(f.totalStrength, 2.5f);
  EXPECT_EQ(f.activeGlobal, 2u);
  EXPECT_EQ(f.activeLocal, 1u);
  EXPECT_EQ(f.activeVolumes, 1u);
  // Two winds, one sphere and one volume; the inactive wind and sphere are not counted.
  EXPECT_EQ(f.activeAll, 4u);

  Affectors_Reset();
  EXPECT_EQ(Affectors_Figures().windPhase, 0.0f);
  EXPECT_EQ(GlobalWind_Get(a), nullptr);
  EXPECT_EQ(GlobalWind_Allocate(), 0);  // the pools stay usable after a reset
}

TEST_F(AffectorsTest, VolumeUnionStartsAtTheOriginAndVectorsSum) {
  const float wind[3] = {1, 0, 2};
  Affectors_SetDefaultWind(wind);
  int32_t id = WindVolume_Allocate();
  WindVolume* v = WindVolume_Get(id);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->flags, kAffectorActive);
  EXPECT_EQ(v->bounds.minX, 1e30f);  // new records start empty
  v->bounds = Aabb{5, 6, 5, 6, 5, 6};
  // The union grows from the origin, not from the first volume, so a box from 5 to 6 gives 0 to 6.
  WindVolume_UpdateUnion();
  const Aabb& u = Affectors_Figures().volumeUnion;
  EXPECT_EQ(u.minX, 0.0f);
  EXPECT_EQ(u.maxX, 6.0f);
  EXPECT_EQ(u.minZ, 0.0f);
  EXPECT_EQ(u.maxZ, 6.0f);
  WindVolume_Get(WindVolume_Allocate())->bounds = Aabb{-2, -1, 0, 1, 0, 1};
  WindVolume_UpdateUnion();
  EXPECT_EQ(Affectors_Figures().volumeUnion.minX, -2.0f);
  float sum[4] = {0, 0, 0, 7};
  WindVolume_SumVectors(sum);
  // Both volumes took the default wind when they were allocated, so the sum is twice (1, 0, 2).
  // The fourth float is not part of the sum and keeps its 7.
  EXPECT_EQ(sum[0], 2.0f);
  EXPECT_EQ(sum[2], 4.0f);
  EXPECT_EQ(sum[3], 7.0f);
}

TEST_F(AffectorsTest, WindExtentBoxSpansTheActiveVectorsFromTheOrigin) {
  const float east[3] = {3, 0, 1};
  Affectors_SetDefaultWind(east);
  // Keeps the default vector (3, 0, 1), while the next volume gets one of its own.
  WindVolume* a = WindVolume_Get(WindVolume_Allocate());
  WindVolume* b = WindVolume_Get(WindVolume_Allocate());
  WindVolume* off = WindVolume_Get(WindVolume_Allocate());
  ASSERT_TRUE(a && b && off);
  a->bounds = Aabb{100, 200, 0, 10, 100, 200};  // where a volume lies does not count
  b->wind[0] = -2, b->wind[1] = 0.5f, b->wind[2] = 4;
  off->wind[0] = 50, off->wind[1] = -50, off->wind[2] = -50;
  off->flags = 0;  // switched off
  Affectors_Update(0.1f);
  const Aabb& e = Wind_ExtentBox();
  EXPECT_EQ(e.minX, -2.0f);
  EXPECT_EQ(e.maxX, 3.0f);
  EXPECT_EQ(e.minY, 0.0f);
  EXPECT_EQ(e.maxY, 0.5f);
  // The smallest active z is 1, yet the minimum is 0 because the origin belongs to the box.
  EXPECT_EQ(e.minZ, 0.0f);
  EXPECT_EQ(e.maxZ, 4.0f);
  Affectors_Reset();
  EXPECT_EQ(Wind_ExtentBox().maxX, 0.0f);
}

TEST_F(AffectorsTest, FailedAllocationGivesMinusOneAndNullLookups) {
  // The pools are still empty, so the first record needs heap memory, which is refused here.
  Heap_FailAfter(0);
  EXPECT_EQ(GlobalWind_Allocate(), -1);
  Heap_FailAfter(0);
  EXPECT_EQ(LocalAffector_Allocate(), -1);
  Heap_FailAfter(-1);
  // A failed allocation's -1 may go straight into a lookup, which answers null.
  EXPECT_EQ(GlobalWind_Get(-1), nullptr);
  EXPECT_EQ(LocalAffector_Get(-1), nullptr);
  // Id 0 belongs to the next record made, never to the failed one.
  EXPECT_EQ(GlobalWind_Allocate(), 0);
}

// Writes four records back to back and reads them in the same order, so a reader that took too
// many or too few bytes would spoil the record after it.
TEST_F(AffectorsTest, StreamFormsAndVersions) {
  MemReadStream* w = MemReadStream_Create(256, false);
  ASSERT_NE(w, nullptr);
  LocalAffector a;
  LocalAffector_SetDefaults(&a);
  a.position[1] = 3.0f;
  a.radius = 2.5f;
  ASSERT_TRUE(LocalAffector_Write(&a, w));
  GlobalWind g{1, 0.75f, 4.0f};
  ASSERT_TRUE(GlobalWind_Write(&g, w));
  const uint32_t v1[] = {1, 0x40000000 /* 2.0f */, 0};  // a version-1 wind: no frequency
  w->Write(sizeof v1, v1);
  // The first word is the version, here one that the reader does not know.
  const uint32_t bad[] = {3, 0, 0, 0};
  w->Write(sizeof bad, bad);
  const uint32_t size = w->Tell();

  MemReadStream r(w->data, size);
  ChunkReader_EnterBody(&r, size);
  LocalAffector ra{};
  ASSERT_TRUE(LocalAffector_Read(&ra, &r));
  EXPECT_EQ(ra.position[1], 3.0f);
  EXPECT_EQ(ra.radius, 2.5f);
  EXPECT_EQ(ra.flags, kAffectorActive);
  GlobalWind rg{};
  ASSERT_TRUE(GlobalWind_Read(&rg, &r));
  EXPECT_EQ(rg.frequency, 4.0f);
  ASSERT_TRUE(GlobalWind_Read(&rg, &r));
  EXPECT_EQ(rg.strength, 2.0f);
  // The previous read left 4 in this field, so 1 shows that a version-1 record sets the missing
  // frequency to a default instead of leaving the old value.
  EXPECT_EQ(rg.frequency, 1.0f);
  EXPECT_FALSE(GlobalWind_Read(&rg, &r));  // version 3 is unknown
  // A refused record leaves the values of the last good read in place.
  EXPECT_EQ(rg.strength, 2.0f);

  // A truncated record fails and leaves the record as it was.
  const uint32_t cut[] = {1, 0, 0};
  // Holds a known version but ends before the record is complete.
  MemReadStream t(cut, sizeof cut);
  ChunkReader_EnterBody(&t, sizeof cut);
  LocalAffector before = ra;
  EXPECT_FALSE(LocalAffector_Read(&ra, &t));
  EXPECT_EQ(ra.radius, before.radius);
  delete w;
}
