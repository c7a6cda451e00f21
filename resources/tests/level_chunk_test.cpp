// Sound zones and their saved states, streamed sounds, texture animations,
// the level-wide value and the weather.
#include <gtest/gtest.h>

#include "foundation/ids/entity_ids.h"
#include "resources/language_companion.h"
#include "resources/resource_load.h"

#include <functional>

#include "app/files.h"
#include "resources/level/level_chunks.h"
#include "resources/resource_load.h"
#include "resources/res_file.h"
#include "resources/tests/level_data_doubles.h"
#include "foundation/graphics/texture_anim.h"
#include "tools/chunk_builder.h"
#include "tools/effect_chunk_writer.h"
#include "tools/level_chunk_writer.h"
#include "tools/sound_chunk_writer.h"
#include "tools/testsupport/test_roots.h"

namespace {

using level_data_test::LevelDataTest;
using level_data_test::LogHas;
using level_data_test::File;
using level_data_test::Bits;

// Writes level chunks in several format versions, reads them back and checks the global level data
// and what the recording services received. Dispatch sends a whole file through the dispatcher,
// while Handle calls a single reader so that its refusal can be told apart from a broken stream.
// Version loops pick numbers on both sides of a format change and compute the expected value from
// the version. The loaded data is global and often keeps its first content, so loops clear it or
// use new names between rounds.
class LevelChunkTest : public LevelDataTest {};

TEST_F(LevelChunkTest, SoundZonesOfVersionFiveTakeDefaults) {
  // Zones of this version get their ids by counting on from here: 10 gives 11, 12 and 13.
  SoundZones_Settings()->zoneIdCounter = 10;
  SoundZonesWriter z;
  z.version = 5;
  z.zones.resize(3);
  z.valueS = 44;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundZonesWriter_Write(b, z); })));
  ASSERT_EQ(SoundZones_Count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const SoundZone& s = SoundZones_Get()[i];
    EXPECT_EQ(s.flags, 1u);
    EXPECT_EQ(s.zoneId, 11 + i);
    EXPECT_EQ(s.entityGuid, kEntityGuidNone);
    EXPECT_FLOAT_EQ(s.distances[0], 5.0f);
    EXPECT_FLOAT_EQ(s.distances[1], 20.0f);
    EXPECT_FLOAT_EQ(s.centre[2], 3.0f);  // the centre of box 2
    EXPECT_EQ(s.nameHash, NameHash_Compute("zone"));
    EXPECT_FLOAT_EQ(s.params[3], 4.0f);
  }
  EXPECT_EQ(SoundZones_Settings()->valueS, 44u);
  EXPECT_EQ(SoundZones_Settings()->nameHashQ, NameHash_Compute("set"));
  // One zone chunk per level.
  z.zones.resize(1);
  // The second chunk is read without an error but changes nothing: the count stays 3, neither 1
  // nor 4.
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { SoundZonesWriter_Write(b, z); })));
  EXPECT_EQ(SoundZones_Count(), 3u);
}

// The versions straddle the format steps the checks below depend on: ids and flags after 5, the
// stored centre after 6, word H after 10 and the set's name hash after 12.
TEST_F(LevelChunkTest, SoundZoneVersionsAndStateRoundTrip) {
  for (uint32_t v : {0u, 3u, 7u, 10u, 11u, 13u, 14u}) {
    SCOPED_TRACE(v);
    // Without this the zones of the previous round would stay and the new chunk would be ignored.
    SoundZones_Clear();
    SoundZonesWriter z;
    z.version = v;
    z.counter = 100;
    z.nameHashQ = 0x55;
    SoundZoneWriter a;
    a.flags = 2 | 4;  // bit 1 moves to word H before version 11; bit 2: a volume
    a.zoneId = 7;
    a.guid = 1234;
    a.wordH = 9;
    a.centre[0] = 8.0f;
    SoundZoneWriter b = a;
    // The copies have no volume bit, so only the first zone carries a volume.
    b.flags = 0;
    z.zones = {a, b, b};
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& bld) { SoundZonesWriter_Write(bld, z); })));
    ASSERT_EQ(SoundZones_Count(), 3u);
    const SoundZone& s = SoundZones_Get()[0];
    if (v > 5) {
      EXPECT_EQ(s.zoneId, 7u);
      EXPECT_EQ(s.entityGuid, 1234u);
      EXPECT_NE(s.volume, nullptr);
      // Flags go in as 6 and word H as 9. Versions 7 and 10 give flags 4 and word H 1, because bit
      // 1 has moved over; from 11 on both come back as written.
      EXPECT_EQ(s.wordH, v > 10 ? 9u : 1u);
      EXPECT_EQ(s.flags, v > 10 ? 6u : 4u);
    }
    // Up to version 6 the centre is derived from the zone's box, giving 1.0; later versions store
    // it, giving 8.0.
    EXPECT_FLOAT_EQ(s.centre[0], v > 6 ? 8.0f : 1.0f);
    EXPECT_EQ(SoundZones_Settings()->nameHashQ, v > 12 ? 0x55u : NameHash_Compute("set"));
    // 0x3F800000 is the bit pattern of 1.0f, compared as a word because the tree is kept as raw
    // words.
    EXPECT_EQ(SoundZones_TreeRoot()[1], 0x3F800000u);
    ASSERT_NE(SoundZones_TreeNodes(), nullptr);
    EXPECT_EQ(SoundZones_TreeNodes()[12], 2u);
  }
  // "SBIG": 16-byte header, count, one state per zone.
  for (uint32_t i = 0; i < 3; ++i) SoundZones_Get()[i].state = 0xA0 + i;
  MemReadStream* w = MemReadStream_Create(256, false);
  ASSERT_NE(w, nullptr);
  SoundZones_WriteState(w);
  // 16 bytes of header, 4 of count and 3 * 4 of states make 32.
  ASSERT_EQ(w->position, 32u);
  uint32_t words[8];
  std::memcpy(words, w->data, 32);
  EXPECT_EQ(words[0], ChunkTag("SBIG"));
  // The stored size counts the header too, so it equals the whole length written.
  EXPECT_EQ(words[1], 32u);
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(words[4], 3u);
  // The states follow the count in zone order: words 5, 6 and 7 hold 0xA0, 0xA1 and 0xA2.
  EXPECT_EQ(words[7], 0xA2u);
  delete w;
  SoundZones_Clear();
  // Volumes from all rounds must have been handed back to the service, or this count stays above
  // 0.
  EXPECT_EQ(volumes.live, 0);
}

// Each bad chunk must be refused by the reader's return value. Where ok is checked as well, it
// shows that the stream stayed inside the chunk, so a loader could carry on with the next one.
TEST_F(LevelChunkTest, SoundZoneCountsAndSetsAreChecked) {
  SoundZonesWriter z;
  z.zones.resize(1);
  // Claims 16,777,216 zones while a single one is written, so the count has to be checked against
  // the chunk size before it is used.
  z.storedCount = 0x01000000;
  bool ok = false;
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { SoundZonesWriter_Write(b, z); }), &SoundZones_ReadChunk, &ok));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(LogHas("zone count larger than the chunk"));
  z.storedCount = -1;
  z.setCount = 2;
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { SoundZonesWriter_Write(b, z); }), &SoundZones_ReadChunk, &ok));
  // A zone volume needs the entity framework's reader.
  z.setCount = 1;
  z.zones[0].flags = 4;
  // Nothing has to be put back afterwards, since TearDown uninstalls the service anyway.
  VolumeService_Install(nullptr);
  EXPECT_FALSE(Handle(File([&](ChunkBuilder& b) { SoundZonesWriter_Write(b, z); }), &SoundZones_ReadChunk, &ok));
  // None of the refused chunks may leave zones behind.
  EXPECT_EQ(SoundZones_Count(), 0u);
}

class SoundStreamTest : public LevelChunkTest {
 protected:
  // The roots member is constructed before SetUp and destroyed after TearDown, so the folders
  // exist for the whole test.
  void SetUp() override {
    ASSERT_TRUE(Files_SetWorkingFolder());
    LevelChunkTest::SetUp();
  }
  TestRoots roots;
};

TEST_F(SoundStreamTest, EntriesOfEachVersion) {
  // Version 0: data after each entry; only entries with data register.
  SoundStreamWriterEntry a{"first", true, 100, 0}, empty{"empty", false, 0, 0};
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    SoundStreamsWriter_Write(b, 0, false, {a, empty});
    // 0x40400000 is 3.0f. It can only turn up as the level value if the version 0 reader got past
    // the 100 data bytes of "first" and ended where its chunk ends.
    b.Begin("WPSG", 1).U8(0).U32(0).U32(0x40400000u).Zeros(20).End();
  })));
  ASSERT_EQ(audio.streams.size(), 1u);
  EXPECT_EQ(audio.streams[0].name, "first");
  EXPECT_TRUE(audio.streams[0].loop);
  EXPECT_FLOAT_EQ(Bits(Wpsg_LevelValue()), 3.0f);  // the chunk after it was found
  // The audio double only appends, so the list is emptied before the next count.
  audio.streams.clear();
  SoundStreamWriterEntry b1{"b1", false, 8, 0}, b2{"b2", false, 12, 8};
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) {
    SoundStreamsWriter_Write(b, 1, false, {b1, b2});
    SoundStreamsWriter_Write(b, 2, true, {b1});
    SoundStreamsWriter_Write(b, 3, false, {b1});
  })));
  // Four entries are written over three chunks and three streams register. Index 1 is b2, whose
  // data starts at 8, right after the 8 bytes of b1.
  ASSERT_EQ(audio.streams.size(), 3u);
  EXPECT_EQ(audio.streams[1].offset, 8u);
}

TEST_F(SoundStreamTest, CompanionNamesTakeTheFileNamesDot) {
  char out[256];
  // The name is cut at the first dot after the last separator: "Town.sounds.pc" loses both
  // endings, while the dot in "Levels.v2" stays.
  ASSERT_TRUE(SoundStreams_CompanionName("Levels.v2\\Town.sounds.pc", out, sizeof out));
  EXPECT_STREQ(out, "Levels.v2\\Town.ovx");
  ASSERT_TRUE(SoundStreams_CompanionName("Town.pc", out, sizeof out));
  EXPECT_STREQ(out, "Town.ovx");
  // The only dot belongs to the folder, so there is no ending to replace and the call fails.
  EXPECT_FALSE(SoundStreams_CompanionName("Levels.v2\\Town", out, sizeof out));
  // Through a file: the stream file names the companion.
  ChunkBuilder b;
  b.FileHeader();
  SoundStreamsWriter_Write(b, 2, true, {{"s", false, 4, 0}});
  b.EndMarker();
  const std::vector<uint8_t> bytes = b.Take();
  ASSERT_TRUE(roots.WriteGameFile("Levels.v2/Town.pc", bytes.data(), bytes.size()));
  EXPECT_TRUE(Resource_LoadFile("Levels.v2\\Town.pc"));
  ASSERT_EQ(audio.streams.size(), 1u);
  // No .ovx file is written in this test, so registering a stream records the companion's name
  // without needing its content.
  EXPECT_EQ(audio.streams[0].file, "Levels.v2\\Town.ovx");
  // The load must have closed each file it opened.
  EXPECT_EQ(ResFile_OpenCount(), 0);
}

TEST_F(LevelChunkTest, TextureAnimationFrames) {
  TextureAnim_ReleaseAll();
  const std::vector<TextureAnimWriterSequence> seqs = {
      {2.0f, 3, {{0.5f, 0.25f, 0.0f, 4, 5}, {0.75f, 1.0f, 0.5f, 9, 10}}}};
  for (uint32_t v : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(v);
    // Each round needs its own name, because an animation whose name is already loaded is not
    // replaced.
    const std::string name = "anim" + std::to_string(v);
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { TextureAnimWriter_Write(b, v, name.c_str(), seqs); })));
    const TextureAnim* a = TextureAnim_Find(NameHash_Compute(name.c_str()));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->sequenceCount, 1u);
    EXPECT_EQ(a->sequences[0].duration, 2.0f);
    EXPECT_EQ(a->sequences[0].flags, 3u);
    ASSERT_EQ(a->sequences[0].frameCount, 2);
    const TextureAnimFrame& f = a->sequences[0].frames[1];
    EXPECT_EQ(f.u, 0.75f);
    EXPECT_EQ(f.start, 0.5f);
    // Flags and mask are read from version 2 on; older versions leave them 0.
    EXPECT_EQ(f.flags, v >= 2 ? 9u : 0u);
    EXPECT_EQ(f.flagMask, v >= 2 ? 10u : 0u);
  }
  // An animation of a loaded name is kept.
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { TextureAnimWriter_Write(b, 2, "anim2", {}); })));
  EXPECT_EQ(TextureAnim_Find(NameHash_Compute("anim2"))->sequenceCount, 1u);
  // A frame count past the chunk is refused and makes no animation.
  ChunkBuilder h;
  // One sequence claims 268,435,456 frames and none follow. The animation must not be registered
  // before that count is checked.
  h.FileHeader().Begin("TXAN", 2).String("hostile").U32(1).F32(1).U32(0).U32(0x10000000).End().EndMarker();
  bool ok = false;
  EXPECT_FALSE(Handle(h.Take(), &TextureAnim_ReadChunk, &ok));
  EXPECT_TRUE(ok);
  EXPECT_EQ(TextureAnim_Find(NameHash_Compute("hostile")), nullptr);
  TextureAnim_ReleaseAll();
}

TEST_F(LevelChunkTest, LevelValueVersions) {
  for (uint32_t v = 0; v <= 3; ++v) {
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { WpsgWriter_Write(b, v, 100 + v); })));
    EXPECT_EQ(Wpsg_LevelValue(), 100 + v);
  }
  // Version 4 is past the range tried above: the file still reads to its end, and the value keeps
  // the 103 of version 3.
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { WpsgWriter_Write(b, 4, 1); })));
  EXPECT_EQ(Wpsg_LevelValue(), 103u);
}

TEST_F(LevelChunkTest, WeatherVersions) {
  // The texture is registered as .tga while the zone asks for .dds, so slot 33 comes back only if
  // the difference in extension is bridged.
  textures.slots["sky.tga"] = 33;
  for (uint32_t v : {3u, 5u, 10u, 12u, 13u, 15u, 16u, 17u}) {
    SCOPED_TRACE(v);
    Weather_Clear();
    Weather_Settings()->setMask = 0;
    std::memset(Weather_Settings()->values, 0, sizeof Weather_Settings()->values);
    // A marker value tells "left alone" apart from "written as 0".
    Weather_Settings()->values[11] = 0xDD;
    WeatherWriter w;
    w.version = v;
    w.oldWords[0] = 2;
    for (uint32_t i = 1; i <= 9; ++i) w.values[i] = i;
    w.list10 = {10, 99};
    w.list11 = {1, 2, 3, 4, 11, 6};
    WeatherWriterZone zone;
    zone.params[13] = 13;
    zone.texture = "sky.dds";
    w.zones = {zone, WeatherWriterZone()};
    ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { WeatherWriter_Write(b, w); })));
    const WeatherSettings& s = *Weather_Settings();
    EXPECT_EQ(s.values[7], 7u);
    EXPECT_EQ(s.values[9], 9u);
    // Value 10 is the first entry of list10 and is taken in versions 13 to 16 only.
    EXPECT_EQ(s.values[10], v >= 13 && v <= 16 ? 10u : 0u);
    EXPECT_EQ((s.setMask & 1u) != 0, v < 17);
    // The fifth entry of list11 is 11 and ends up here in versions 12 to 16; otherwise the marker
    // survives.
    EXPECT_EQ(s.values[11], v >= 12 && v <= 16 ? 11u : 0xDDu);
    if (v > 15) {
      ASSERT_EQ(s.zoneCount, 2u);
      EXPECT_EQ(s.zones[0].params[13], 13u);
      EXPECT_EQ(s.zones[0].textureSlot, 33);
      // The second zone names no texture, which gives -1 and not slot 0.
      EXPECT_EQ(s.zones[1].textureSlot, -1);
    }
  }
  EXPECT_GT(render.environmentResets, 0);
  // No zones: the default environment set; a count of 0 for value 11 leaves it.
  WeatherWriter w;
  w.version = 16;
  w.list11 = {};
  Weather_Settings()->values[11] = 0xAB;
  ASSERT_TRUE(Dispatch(File([&](ChunkBuilder& b) { WeatherWriter_Write(b, w); })));
  // The counter runs over the whole test, so the dispatches in the loop must not have applied the
  // default set.
  EXPECT_EQ(render.environmentDefaults, 1);
  EXPECT_EQ(Weather_Settings()->values[11], 0xABu);
  ChunkBuilder h;
  // The count claims 134,217,728 zones with no data behind it, so it has to be refused before
  // anything is allocated or read.
  h.FileHeader().Begin("WTHR", 17).Zeros(36).U32(0x08000000).End().EndMarker();
  bool ok = false;
  EXPECT_FALSE(Handle(h.Take(), &Weather_ReadChunk, &ok));
  EXPECT_TRUE(ok);
}

}  // namespace

namespace {

// The writers' fuzz seeds hold every level data chunk in several versions:
// each must be read to its end marker without a reader passing a chunk.
TEST_F(LevelChunkTest, FuzzSeedsReadCleanly) {
  std::vector<std::vector<uint8_t>> seeds = EffectChunkWriter_FuzzSeeds();
  for (std::vector<uint8_t>& s : SoundChunkWriter_FuzzSeeds()) seeds.push_back(std::move(s));
  for (size_t i = 0; i < seeds.size(); ++i) {
    SCOPED_TRACE(i);
    level_data_test::Log().clear();
    // Released between seeds so that names loaded by one seed are not skipped as duplicates in the
    // next.
    LevelDataChunks_Release();
    // The mixer is rebuilt in place because the service hands out its address. The placement new
    // has to follow the destructor call directly, as the fixture destroys the member again at the
    // end.
    audio.mixer.~SoundMixerRecord();
    new (&audio.mixer) SoundMixerRecord();
    EXPECT_TRUE(Dispatch(seeds[i]));
    // The message is evaluated only when the check fails, and then the log holds at least one
    // line, so front() is valid.
    EXPECT_FALSE(LogHas("passes the end")) << level_data_test::Log().front();
    EXPECT_FALSE(LogHas("larger than the chunk"));
  }
  // Guards against seeds that read without complaint simply because nothing was loaded.
  EXPECT_FALSE(audio.defs.empty());
  EXPECT_FALSE(dialogue.events.empty());
}

}  // namespace
