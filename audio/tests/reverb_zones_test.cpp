// Reverb zones of the "RVBV" chunk: both record versions, the smaller of two
// zones holding the listener, and no answer outside every zone.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/core/sound_system.h"
#include "audio/emitters/reverb_zones.h"
#include "foundation/text/name_hash.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/volume_writer.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
  return out;
}
uint32_t FloatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// Zone 1: a big hall (x 0..20) of preset 0x11; zone 2: a small booth inside
// it (x 2..4) of preset 0x22, wet 0.25 in record version 1.
RegionSetRecordWriter Halls(uint32_t boothVersion) {
  RegionSetRecordWriter w;
  RegionRecordWriter hall, booth;
  hall.id = 1;
  hall.boxes = {{0, 20, 0, 20, 0, 20, 0, 0, 0, 1}};
  hall.prefix = Words({0});
  hall.suffix = Words({0x11});
  booth.id = 2;
  booth.boxes = {{2, 4, 0, 4, 0, 4, 0, 0, 0, 1}};
  booth.prefix = Words({boothVersion});
  booth.suffix = boothVersion >= 1 ? Words({0x22, FloatBits(0.25f)}) : Words({0x22});
  w.regions = {hall, booth};
  w.treeLeaves = 2;
  const float root[6] = {0, 32, 0, 32, 0, 32};
  for (int i = 0; i < 6; ++i) w.treeRoot[i] = root[i];
  PackedBoxNodeRecord n;
  n.flags = kPackedBoxFirstLeaf | kPackedBoxSecondLeaf;
  n.first = 0;
  n.second = 1;
  w.treeNodes = {n};
  return w;
}

class ReverbZonesTest : public ::testing::Test {
 protected:
  void TearDown() override { ReverbZones_Clear(); }
  bool Load(const RegionSetRecordWriter& w, uint32_t chunkVersion = 0) {
    ChunkBuilder body;
    RegionSetWriter_Write(body, w);
    const std::vector<uint8_t> bytes = body.Take();
    MemoryStream* ms = MemoryStream_Create(uint32_t(bytes.size()) + 16);
    ms->Write(bytes.data(), uint32_t(bytes.size()));
    ms->BeginRead();
    MemoryStreamReader r(ms);
    ChunkReader_EnterBody(&r, uint32_t(bytes.size()));
    ChunkHeader h{};
    h.words[2] = chunkVersion;
    const bool ok = ReverbZones_ReadChunk(h, &r);
    MemoryStream_Destroy(ms);
    return ok;
  }
};

TEST_F(ReverbZonesTest, SmallerZoneWinsAndBothRecordVersionsRead) {
  for (uint32_t version : {0u, 1u}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(Load(Halls(version)));
    ASSERT_EQ(ReverbZones_Set()->regionCount, 2u);
    uint32_t preset = 0;
    float wet = 0.0f;
    ASSERT_TRUE(ReverbZones_Find(Vec3{3, 1, 1}, &preset, &wet));
    EXPECT_EQ(preset, 0x22u);
    EXPECT_FLOAT_EQ(wet, version >= 1 ? 0.25f : 1.0f);
    ASSERT_TRUE(ReverbZones_Find(Vec3{10, 1, 1}, &preset, &wet));
    EXPECT_EQ(preset, 0x11u);
    EXPECT_FLOAT_EQ(wet, 1.0f);
    // Outside every zone there is no answer: the reverb stays.
    EXPECT_FALSE(ReverbZones_Find(Vec3{25, 1, 1}, &preset, &wet));
  }
}

TEST_F(ReverbZonesTest, OtherChunkVersionsAndCutRecords) {
  EXPECT_TRUE(Load(Halls(1), 1));  // skipped
  EXPECT_EQ(ReverbZones_Set()->regionCount, 0u);
  RegionSetRecordWriter cut = Halls(1);
  cut.regions[1].suffix = Words({0x22});  // the wet level is missing
  cut.version = 0;
  EXPECT_FALSE(Load(cut));
  uint32_t preset = 0;
  float wet = 0.0f;
  EXPECT_FALSE(ReverbZones_Find(Vec3{3, 1, 1}, &preset, &wet));
}
}  // namespace

// A preset made from "RVBP" data: its words fill the fields in order; the
// reverb delay the chunk does not carry keeps its 0.04; a second preset of
// the name is not made.
TEST_F(ReverbZonesTest, PresetsFromDataTakeTheirWords) {
  uint32_t* words = ReverbPreset_CreateWords("test hall");
  ASSERT_NE(words, nullptr);
  words[0] = uint32_t(-1200);
  words[3] = FloatBits(2.5f);
  words[11] = FloatBits(4000.0f);
  EXPECT_EQ(ReverbPreset_CreateWords("test hall"), nullptr);
  const ReverbPreset* p = ReverbPreset_Find(NameHash_Compute("test hall"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->room, -1200);
  EXPECT_EQ(p->decayTime, 2.5f);
  EXPECT_EQ(p->hfReference, 4000.0f);
  EXPECT_EQ(p->reverbDelay, 0.04f);
  ReverbPreset_ClearAll();
}
