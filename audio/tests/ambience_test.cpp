// Ambience zones: shapes and weights, the listener's candidates (best
// first, one per sound, the global ambience filling a gap) and the level's
// zones found through their tree.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/emitters/ambience.h"
#include "entity/volumes/volume.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/level/level_chunks.h"
#include "tools/chunk_builder.h"
#include "tools/level_chunk_writer.h"

namespace {

AmbienceZone Box(uint32_t id, uint32_t sound, int32_t priority, float innerHalf, float outerHalf) {
  AmbienceZone z;
  z.id = id;
  z.sound = sound;
  z.priority = priority;
  z.shape = 0;
  for (int a = 0; a < 3; ++a) {
    z.inner[2 * a] = -innerHalf;
    z.inner[2 * a + 1] = innerHalf;
    z.outer[2 * a] = -outerHalf;
    z.outer[2 * a + 1] = outerHalf;
  }
  return z;
}

class AmbienceTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Ambience_SetZones(nullptr, 0);
    Ambience_Reset();
    ChunkDispatcher_Reset();
  }
};

TEST(AmbienceZoneTest, WeightsOfEachShape) {
  AmbienceZone sphere;
  sphere.shape = 1;
  sphere.innerRadius = 2.0f;
  sphere.outerRadius = 6.0f;
  AmbienceZone cylinder = sphere;
  cylinder.shape = 2;
  cylinder.innerHeight = 4.0f;
  cylinder.outerHeight = 8.0f;
  const AmbienceZone box = Box(1, 1, 0, 1.0f, 2.0f);
  struct Case {
    const AmbienceZone* z;
    Vec3 p;
    bool inside;
    float weight;
  } cases[] = {
      {&sphere, {1, 0, 0}, true, 1.0f},      {&sphere, {4, 0, 0}, true, 0.5f},
      {&sphere, {6.5f, 0, 0}, false, 0.0f},  {&cylinder, {0, 3, 4}, true, 0.5f * 0.5f},
      {&cylinder, {0, 4.5f, 0}, false, 0.0f}, {&box, {1.5f, 0, 0}, true, 0.5f},
      {&box, {1.5f, -1.5f, 0}, true, 0.25f}, {&box, {2.5f, 0, 0}, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z->shape << " " << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_EQ(AmbienceZone_Contains(*c.z, c.p), c.inside);
    EXPECT_NEAR(AmbienceZone_Weight(*c.z, c.p), c.weight, 1e-4f);
  }
}

TEST(AmbienceZoneTest, RotatedBoxTurnsThePointIntoItsOwnSpace) {
  // A long thin box along x, turned 90 degrees about y: it lies along z.
  AmbienceZone z = Box(1, 1, 0, 0.0f, 1.0f);
  z.inner[0] = -4.0f;
  z.inner[1] = 4.0f;
  z.outer[0] = -6.0f;
  z.outer[1] = 6.0f;
  const float h = std::sqrt(0.5f);
  z.rotation[0] = 0.0f;
  z.rotation[1] = h;
  z.rotation[2] = 0.0f;
  z.rotation[3] = h;
  EXPECT_TRUE(AmbienceZone_Contains(z, Vec3{0, 0, 5}));
  EXPECT_FALSE(AmbienceZone_Contains(z, Vec3{5, 0, 0}));
}

TEST(AmbienceZoneTest, ChunkRecordFieldsByUse) {
  SoundZone s;
  s.wordA = 1;
  s.nameHash = 0xABCD;
  s.zoneId = 7;
  s.wordG = uint32_t(-3);
  s.distances[0] = 2.0f;
  s.distances[1] = 9.0f;
  s.moreDistances[0] = 3.0f;
  s.moreDistances[1] = 4.0f;
  s.wordF = 0x1234;
  const AmbienceZone z = AmbienceZone_From(s);
  EXPECT_EQ(z.shape, 1u);
  EXPECT_EQ(z.sound, 0xABCDu);
  EXPECT_EQ(z.id, 7u);
  EXPECT_EQ(z.priority, -3);
  EXPECT_EQ(z.innerRadius, 2.0f);
  EXPECT_EQ(z.outerRadius, 9.0f);
  EXPECT_EQ(z.innerHeight, 3.0f);
  EXPECT_EQ(z.outerHeight, 4.0f);
  EXPECT_EQ(z.category, 0x1234u);
  EXPECT_EQ(z.rotation[3], 1.0f);
}

TEST_F(AmbienceTest, InnerRegionOfAZoneKeepsTheGlobalAmbienceOut) {
  // A priority-5 zone round the listener and a priority-9 one far away.
  AmbienceZone shifted[2] = {Box(1, 0x10, 5, 4.0f, 8.0f), Box(2, 0x20, 9, 1.0f, 2.0f)};
  for (float& v : shifted[1].inner) v += 50.0f;
  for (float& v : shifted[1].outer) v += 50.0f;
  Ambience_SetZones(shifted, 2);
  Ambience_SetGlobal(0x99, 1.0f, 0);
  Ambience_SelectZones(Vec3{0, 0, 0});
  EXPECT_EQ(Ambience_Candidate(0)->zoneId, 1u);
  EXPECT_EQ(Ambience_Candidate(0)->weight, 1.0f);
  EXPECT_FALSE(AmbienceCandidate_Occupied(*Ambience_Candidate(1)));
  // In the fade margin (weight 0.5) the global ambience fills the gap.
  Ambience_SelectZones(Vec3{6, 0, 0});
  EXPECT_NEAR(Ambience_Candidate(0)->weight, 0.5f, 1e-5f);
  EXPECT_EQ(Ambience_Candidate(1)->zoneId, kAmbienceGlobalId);
  // Outside every zone only the global ambience is heard.
  Ambience_SelectZones(Vec3{20, 0, 0});
  EXPECT_EQ(Ambience_Candidate(0)->zoneId, kAmbienceGlobalId);
  EXPECT_FALSE(AmbienceCandidate_Occupied(*Ambience_Candidate(1)));
}

TEST_F(AmbienceTest, ZonesOfOneSoundGiveOneCandidateBestFirst) {
  AmbienceZone zones[] = {Box(1, 0x10, 1, 4.0f, 8.0f), Box(2, 0x10, 3, 1.0f, 8.0f), Box(3, 0x30, 2, 4.0f, 8.0f),
                          Box(4, 0x40, 0, 4.0f, 8.0f)};
  Ambience_SetZones(zones, 4);
  Ambience_SelectZones(Vec3{2, 0, 0});
  // Sound 0x10: zone 2 (priority 3) wins over zone 1; then zone 3; zone 4
  // beats neither.
  EXPECT_EQ(Ambience_Candidate(0)->zoneId, 2u);
  EXPECT_EQ(Ambience_Candidate(1)->zoneId, 3u);
  // At equal priority the larger weight wins (zone 1 is full there); zone
  // 3 now leads.
  zones[1].priority = 1;
  Ambience_SelectZones(Vec3{2, 0, 0});
  EXPECT_EQ(Ambience_Candidate(0)->zoneId, 3u);
  EXPECT_EQ(Ambience_Candidate(1)->zoneId, 1u);
  EXPECT_EQ(Ambience_Candidate(1)->weight, 1.0f);
}

TEST_F(AmbienceTest, DisabledZonesAreNotHeard) {
  AmbienceZone zones[] = {Box(1, 0x10, 1, 4.0f, 8.0f)};
  zones[0].flags = 0;
  Ambience_SetZones(zones, 1);
  Ambience_SelectZones(Vec3{0, 0, 0});
  EXPECT_FALSE(AmbienceCandidate_Occupied(*Ambience_Candidate(0)));
}
}  // namespace

// A zone restricted by a volume is heard only inside it; inverted, it is
// heard everywhere in its outer shape but inside the volume.
TEST_F(AmbienceTest, AVolumeRestrictsItsZone) {
  Volume hut;
  auto* box = new VolumeBox;
  box->box = Aabb{-2, 2, -2, 2, -2, 2};
  Volume_AddShape(&hut, box);
  AmbienceZone zones[2] = {Box(1, 0x10, 5, 4.0f, 8.0f), Box(2, 0x20, 5, 4.0f, 8.0f)};
  zones[0].flags = 1u | 4u;
  zones[0].restriction = &hut;
  zones[1].flags = 1u | 4u | 8u;
  zones[1].restriction = &hut;
  struct Case {
    float x;
    bool inside, outside;
  } cases[] = {{0.0f, true, false}, {3.0f, false, true}, {9.0f, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(AmbienceZone_Contains(zones[0], Vec3{c.x, 0, 0}), c.inside) << c.x;
    EXPECT_EQ(AmbienceZone_Contains(zones[1], Vec3{c.x, 0, 0}), c.outside) << c.x;
  }
  Ambience_SetZones(zones, 2);
  Ambience_SelectZones(Vec3{3, 0, 0});
  EXPECT_EQ(Ambience_Candidate(0)->zoneId, 2u);
  EXPECT_FALSE(AmbienceCandidate_Occupied(*Ambience_Candidate(1)));
  zones[0].flags = 1u;  // the flag off: the volume is not consulted
  EXPECT_TRUE(AmbienceZone_Contains(zones[0], Vec3{3, 0, 0}));
}

// The level's zones come through its zone tree: each point finds the zone
// round it, the last leaf as well as the first; a tree whose children
// repeat is not walked and every zone is tested instead.
TEST_F(AmbienceTest, LevelZonesAreFoundThroughTheirTree) {
  ChunkDispatcher_Reset();
  LevelChunks_InstallChunkHandlers();
  for (bool realTree : {true, false}) {
    SCOPED_TRACE(realTree ? "the level's tree" : "a broken tree");
    SoundZonesWriter w;
    w.zoneTree = realTree;
    for (uint32_t i = 0; i < 3; ++i) {
      SoundZoneWriter z;
      z.flags = 1;
      z.zoneId = 1 + i;
      for (float& v : z.params) v = 0.0f;
      z.params[3] = 1.0f;
      const float at = 20.0f * float(i);
      const float box[6] = {at - 4, at + 4, -4, 4, -4, 4};
      for (int k = 0; k < 6; ++k) z.box1[k] = z.box2[k] = box[k];
      w.zones.push_back(z);
    }
    ChunkBuilder file;
    file.FileHeader();
    SoundZonesWriter_Write(file, w);
    file.EndMarker();
    MemReadStream stream(file.Bytes().data(), uint32_t(file.Bytes().size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&stream));
    while (Chunk_Dispatch(&stream, -1)) {
    }
    ASSERT_EQ(SoundZones_Count(), 3u);
    const struct {
      float x;
      uint32_t zone;
    } cases[] = {{0.0f, 1}, {21.0f, 2}, {39.0f, 3}, {10.0f, 0}};
    for (const auto& c : cases) {
      Ambience_SelectZones(Vec3{c.x, 0, 0});
      if (c.zone)
        EXPECT_EQ(Ambience_Candidate(0)->zoneId, c.zone) << c.x;
      else
        EXPECT_FALSE(AmbienceCandidate_Occupied(*Ambience_Candidate(0))) << c.x;
    }
    Ambience_Clear();
  }
}
