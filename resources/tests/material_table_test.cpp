// Material records from "MARE" chunks of every version made by the writer,
// repeated ids, shared render indices, level release, lookups with the
// default and override groups from "AMRO".
#include "resources/materials/material_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/textures/texture_streaming.h"
#include "foundation/text/name_hash.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"

namespace {

// The loop ends when Chunk_Dispatch answers false, and the guard ends it after 100 chunks so that
// a dispatcher which never finishes fails the test instead of hanging it. The final state check
// tells a stop at the end marker from a failed stream. The ASSERT_TRUE leaves just this helper,
// not the calling test.
void MaterialTest_LoadFile(const std::vector<uint8_t>& file) {
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  int guard = 0;
  while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
  }
  EXPECT_EQ(s.state, kChunkEnd) << "the file was not read to its end";
}

void LoadMaterials(uint32_t version, const std::vector<MaterialWriterRecord>& records) {
  ChunkBuilder b;
  b.FileHeader();
  TableChunkWriter_Materials(b, version, records);
  b.EndMarker();
  MaterialTest_LoadFile(b.Take());
}

// At version 29 an indexWord of 0 takes a new render row and a nonzero one names the id whose row
// is shared; at version 20 the word is a number added to the counter.
MaterialWriterRecord Rec(uint32_t id, uint32_t indexWord, uint32_t mode = 0, uint32_t option = 0) {
  MaterialWriterRecord r{};
  r.id = id;
  r.indexWord = indexWord;
  r.mode = mode;
  r.optionFlags = option;
  return r;
}

class MaterialTest : public ::testing::Test {
 protected:
  // The material table, the level mark and the installed handlers are global, so both ends of a
  // test reset them. The render index counter is not assumed to restart at zero: tests that depend
  // on it read it first and compare against that base.
  void SetUp() override {
    ChunkDispatcher_Reset();
    Materials_SetLevelMark(false);
    Materials_Release(true);
    ASSERT_TRUE(Materials_InstallHandlers());
  }
  void TearDown() override {
    Materials_SetLevelMark(false);
    Materials_Release(true);
    ChunkDispatcher_Reset();
  }
};

TEST_F(MaterialTest, RecordLengthsMatchTheWriterForEveryVersion) {
  for (uint32_t v = kMaterialMinVersion; v <= kMaterialMaxVersion; ++v) {
    ChunkBuilder b;
    TableChunkWriter_Materials(b, v, {Rec(1, 0)});
    // chunk header 16, count 4, id 4.
    EXPECT_EQ(b.Size() - 24, Material_RecordLength(v)) << "version " << v;
  }
  // Versions 7 and 30 lie outside the supported range, and a length of 0 is how that is reported.
  EXPECT_EQ(Material_RecordLength(7), 0u);
  EXPECT_EQ(Material_RecordLength(30), 0u);
}

TEST_F(MaterialTest, EveryVersionRoundTripsAndSkipsRepeatedIds) {
  for (uint32_t v = kMaterialMinVersion; v <= kMaterialMaxVersion; ++v) {
    // The first record of an id wins, so without this release the id 100 of the previous pass
    // would hide the values read for the next version.
    Materials_Release(true);
    MaterialWriterRecord a = Rec(100, 0, 2, 1);
    a.textureHash[0] = 0xAAAA;
    MaterialWriterRecord again = Rec(100, 0, 0, 0);
    again.textureHash[0] = 0xBBBB;
    LoadMaterials(v, {a, again, Rec(200, 0)});
    SCOPED_TRACE(v);
    ASSERT_EQ(Material_Count(), 2u);
    const MaterialRecord* m = Material_Find(100, false);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, 100u);
    EXPECT_EQ(m->textureHash[0], 0xAAAAu) << "a repeated id keeps its first record";
    EXPECT_EQ(m->textureIndex[0], -1) << "unknown to the streaming table";
    EXPECT_FLOAT_EQ(m->blockL[0], 200.0f);
    EXPECT_FLOAT_EQ(m->blockQ[5], 405.0f);
    EXPECT_EQ(m->wordR, 17u);
    // The thresholds pin the version from which each value comes from the file. Version 12 still
    // expects the default 1 in wordO, version 13 expects 12.
    EXPECT_FLOAT_EQ(m->wordO, v > 12 ? 12.0f : 1.0f);
    EXPECT_FLOAT_EQ(m->parallaxScale, v > 8 ? 0.5f : 0.04f);
    EXPECT_FLOAT_EQ(m->prelightDiffuseStrength, v > 25 ? 29.0f : 1.0f);
    EXPECT_EQ(m->wordD, v >= 20 ? 25u : 0u);
    EXPECT_EQ(m->blendMode, v >= 12 ? 2u : 0u);
    if (v >= 11) {
      EXPECT_EQ(m->flags & 1u, 1u);
    }
    if (v > 18) {
      // 0x80000000 shifted up by 32 bits is bit 63, so both arms expect the same key,
      // 0x8000000000000018, on either side of version 21.
      EXPECT_EQ(m->shaderKey, v <= 21 ? (uint64_t(1) << 63) + 24 : (uint64_t(0x80000000u) << 32) + 24);
    }
    const MaterialRecord* second = Material_Find(200, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id, 200u) << "the record after the skipped one reads correctly";
    EXPECT_EQ(MaterialFlags_Get(100), v >= 12 ? 2u : 0u);
  }
}

TEST_F(MaterialTest, VersionsOutsideTheRangeReadNothing) {
  ChunkBuilder b;
  // One record is announced but just its id follows. The loader still expects to reach the end
  // marker, so a chunk of an unsupported version has to be skipped without failing the stream.
  b.FileHeader().Begin("MARE", 30, 0).U32(1).U32(5).End().EndMarker();
  MaterialTest_LoadFile(b.Take());
  EXPECT_EQ(Material_Count(), 0u);
}

TEST_F(MaterialTest, SharedRenderIndicesResolveAtTheEndOfTheChunk) {
  // Records 400 and 500 take the rows base and base + 1, while 300 shares the row of 400 and uses
  // none, which leaves the counter at base + 2. Resolving 300 as it is read would fail, since 400
  // comes later in the chunk.
  const int32_t base = int32_t(Materials_RenderIndexCounter());
  // 300 names 400 before 400 exists.
  LoadMaterials(29, {Rec(300, 400), Rec(400, 0), Rec(500, 0)});
  EXPECT_EQ(Material_Find(400, false)->materialRow, base);
  EXPECT_EQ(Material_Find(500, false)->materialRow, base + 1);
  EXPECT_EQ(Material_Find(300, false)->materialRow, base);
  EXPECT_EQ(Materials_RenderIndexCounter(), uint32_t(base + 2));
  // Older versions add the counter to the stored index.
  LoadMaterials(20, {Rec(600, 5)});
  // The counter stood at base + 2 before this load, and 2 + 5 gives 7.
  EXPECT_EQ(Material_Find(600, false)->materialRow, base + 7);
}

TEST_F(MaterialTest, LevelReleaseRemovesOnlyLevelMaterialsAndRestoresTheCounter) {
  const uint32_t base = Materials_RenderIndexCounter();
  LoadMaterials(29, {Rec(kMaterialDefaultId, 0), Rec(1, 0)});
  Materials_SetLevelMark(true);
  LoadMaterials(29, {Rec(2, 0), Rec(3, 0)});
  EXPECT_EQ(Materials_RenderIndexCounter(), base + 4);
  EXPECT_EQ(Material_Find(2, false)->materialFlags & kMaterialFlagLevel, kMaterialFlagLevel);
  // The level flag sits on the records themselves, so the release below finds materials 2 and 3
  // although the mark is already off. The counter drops from base + 4 to base + 2 with them.
  Materials_SetLevelMark(false);
  Materials_Release(false);
  EXPECT_EQ(Material_Count(), 2u);
  EXPECT_EQ(Materials_RenderIndexCounter(), base + 2);
  EXPECT_EQ(Material_Find(2, false)->id, kMaterialDefaultId) << "a released id falls back to the default";
  EXPECT_EQ(MaterialFlags_Get(2), 0u);
  Materials_Release(true);
  EXPECT_EQ(Material_Count(), 0u);
  EXPECT_EQ(Material_Find(1, false), nullptr);
}

TEST_F(MaterialTest, FindFallsBackToTheDefaultAndFollowsOverrides) {
  EXPECT_EQ(Material_Find(123, false), nullptr);
  LoadMaterials(29, {Rec(kMaterialDefaultId, 0), Rec(10, 0), Rec(11, 0)});
  EXPECT_EQ(Material_Find(0, false)->id, kMaterialDefaultId);
  EXPECT_EQ(Material_Find(123, false)->id, kMaterialDefaultId);
  ChunkBuilder b;
  b.FileHeader();
  // Id 10 is listed twice to show which replacement wins, and group 0x77 is empty to show that a
  // group without pairs can still be found. The second argument of Material_Find decides whether
  // the selected group is followed.
  TableChunkWriter_MaterialRemap(b, 1, {{kMaterialOverrideInGame, {{10, 11}, {10, 999}}}, {0x77, {}}});
  b.EndMarker();
  MaterialTest_LoadFile(b.Take());
  ASSERT_NE(MaterialRemap_FindGroup(0x77), nullptr);
  EXPECT_TRUE(Materials_SetOverrideGroup(kMaterialOverrideInGame));
  EXPECT_EQ(Material_Find(10, true)->id, 11u) << "the first replacement stays";
  EXPECT_EQ(Material_Find(10, false)->id, 10u);
  Materials_ClearOverride();
  EXPECT_EQ(Material_Find(10, true)->id, 10u);
  Materials_Release(true);
  EXPECT_EQ(MaterialRemap_FindGroup(0x77), nullptr);
}

TEST_F(MaterialTest, TexturesResolveThroughTheStreamingTable) {
  // The texture has to be in the streaming table before the materials load, because the load turns
  // hashes into slots. An unknown hash and an unset one both end as -1.
  const int32_t slot = TextureStreaming_AddTexture("mat\\known.dds", 1);
  ASSERT_GE(slot, 0);
  MaterialWriterRecord r = Rec(20, 0);
  r.textureHash[3] = NameHash_ComputeNoExtension("mat\\known.dds");
  r.textureHash[4] = 0x1234567;
  LoadMaterials(29, {r});
  const MaterialRecord* m = Material_Find(20, false);
  EXPECT_EQ(m->textureIndex[3], slot);
  EXPECT_EQ(m->textureIndex[4], -1);
  EXPECT_EQ(m->textureIndex[0], -1);
  // The fixture does not empty the streaming table, so the test gives its slot back itself.
  TextureStreaming_ReleaseTexture(slot);
}

}  // namespace
