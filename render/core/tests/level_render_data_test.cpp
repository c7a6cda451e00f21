// The level render data loaders on the device stand-in: volume textures,
// environment geometry and material rows, each held against the writers of
// tools/ and against bodies whose counts claim more than they hold.
#include <cstring>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "render/core/frame/render_frame.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/materials/materials.h"
#include "render/core/resources/environment_geometry.h"
#include "render/core/resources/material_rows.h"
#include "render/core/resources/volume_textures.h"
#include "render/core/tests/render_fixture.h"
#include "tools/render_data_writer.h"

namespace {

// A stream over a body as the dispatcher hands it: inside a chunk of the
// body's size.
struct BodyStream {
  // The body is copied because callers pass a temporary. Members are initialised in declaration
  // order, so bytes must stay declared before stream, which takes its data pointer.
  explicit BodyStream(const std::vector<uint8_t>& body) : bytes(body), stream(bytes.data(), uint32_t(bytes.size())) {
    ChunkReader_EnterBody(&stream, uint32_t(bytes.size()));
  }
  std::vector<uint8_t> bytes;
  MemReadStream stream;
};

class LevelRenderData : public RenderTest {
 protected:
  // The row cursor is module state that outlives a test, so it goes back to 0 here; the row
  // numbers expected below count from there.
  void SetUp() override {
    RenderTest::SetUp();
    Start();
    Materials_Init();
    MaterialRows_Reset();
  }
  // What the loaders made is released while the device of the base fixture is still up.
  void TearDown() override {
    VolumeTextures_Clear();
    EnvironmentGeometry_Release();
    Materials_Shutdown();
    RenderTest::TearDown();
  }
  // The position is reported for a refused body too, and it counts from the start of the body,
  // including the 4-byte entry count.
  bool LoadVolumes(const std::vector<VolumeTextureWriterEntry>& entries, uint32_t* consumed = nullptr) {
    BodyStream s(VolumeTextureWriter_Body(entries));
    const bool ok = VolumeTextures_Load(&s.stream);
    if (consumed) *consumed = s.stream.position;
    return ok;
  }
  // The defaults are a version and flags the loader accepts, so a refusal under them comes from
  // the body itself.
  bool LoadEnvironment(const EnvironmentWriter& e, uint32_t version = 8, uint32_t flags = 1,
                       uint32_t* consumed = nullptr) {
    BodyStream s(EnvironmentWriter_Body(e));
    const bool ok = EnvironmentGeometry_Load(version, flags, &s.stream, uint32_t(s.bytes.size()));
    if (consumed) *consumed = s.stream.position;
    return ok;
  }
  // A stored count can be given that disagrees with the rows, to make a body claim more than it
  // holds; the default of -1 is for bodies whose count matches.
  bool LoadRows(const std::vector<std::vector<float>>& rows, int64_t stored = -1) {
    BodyStream s(MaterialRowsWriter_Body(rows, stored));
    return MaterialRows_Load(2, &s.stream, uint32_t(s.bytes.size()));
  }
};

TEST_F(LevelRenderData, VolumeTexturesKeepTheFirstOfAnIdAndReadEveryTexel) {
  uint32_t consumed = 0;
  ASSERT_TRUE(LoadVolumes({{5, 16, 16, 16, {}}}, &consumed));
  EXPECT_EQ(consumed, 4u + 16400u) << "16 header bytes and 16,384 texel bytes";

  // The second entry repeats id 7 with a larger size. Its 4 x 4 x 4 x 4 = 256 texel bytes must
  // still be stepped over, or the header of id 9 would be read from the wrong place.
  ASSERT_TRUE(LoadVolumes({{7, 2, 2, 2, {}}, {7, 4, 4, 4, {}}, {9, 1, 1, 1, {}}}, &consumed));
  EXPECT_EQ(consumed, 4u + (16 + 32) + (16 + 256) + (16 + 4)) << "the duplicate's texels are skipped";
  EXPECT_EQ(VolumeTextures_Count(), 2u) << "a new chunk clears the earlier table";
  EXPECT_EQ(VolumeTextures_Find(5), nullptr);
  ASSERT_NE(VolumeTextures_Find(7), nullptr);
  // A width of 2, not 4, shows that the first entry won.
  EXPECT_EQ(VolumeTextures_Find(7)->width, 2u);
  EXPECT_EQ(VolumeTextures_Find(9)->depth, 1u);
  EXPECT_EQ(VolumeTextures_Find(7), VolumeTextures_Find(7)) << "the one-entry cache answers the same";
}

TEST_F(LevelRenderData, VolumeTexturesRefuseSizesPastTheChunkAndKeepTheTable) {
  ASSERT_TRUE(LoadVolumes({{3, 2, 2, 2, {}}}));
  // 65,536^3 x 4 is 0 in 32 bits; 2 x 2 x 2 with only four texel bytes.
  const VolumeTextureWriterEntry bad[] = {{4, 0x10000, 0x10000, 0x10000, {0, 0, 0, 0}},
                                          {4, 2, 2, 2, {1, 2, 3, 4}}, {4, 0, 1, 1, {1, 2, 3, 4}}};
  // Each bad entry is loaded alone over the same good table. The count of 1 shows that id 4 was
  // not added, and finding id 3 shows that the old entry was not dropped first.
  for (const VolumeTextureWriterEntry& e : bad) {
    EXPECT_FALSE(LoadVolumes({e})) << e.width << " x " << e.height << " x " << e.depth;
    EXPECT_EQ(VolumeTextures_Count(), 1u);
    EXPECT_NE(VolumeTextures_Find(3), nullptr);
  }
}

// A valid body that sits right at its limits, so that one small change makes it invalid. The
// second range draws the last three indices, 2, 1 and 3, and so reaches both the last index and
// the last of the 4 vertices. The second buffer of each kind is empty.
EnvironmentWriter SmallEnvironment() {
  EnvironmentWriter e;
  e.vertexCounts = {4, 0};
  e.indices = {{0, 1, 2, 2, 1, 3}, {}};
  e.ranges = {{0, 0, 6, 0, 0, 0x1234}, {0, 0, 3, 0, 3, 0}};
  return e;
}

TEST_F(LevelRenderData, EnvironmentMakesBuffersForNonEmptyCountsOnly) {
  uint32_t consumed = 0;
  const EnvironmentWriter e = SmallEnvironment();
  *WaterEnvironmentFlags_Get() = WaterEnvironmentFlags{false, true};
  ASSERT_TRUE(LoadEnvironment(e, 8, 1, &consumed));
  // The water module learns of the new geometry.
  EXPECT_TRUE(WaterEnvironmentFlags_Get()->environmentChanged);
  // Both flags were set to the opposite of what is expected, so the load must have written each of
  // them.
  EXPECT_FALSE(WaterEnvironmentFlags_Get()->secondFlag);
  EXPECT_EQ(consumed, EnvironmentWriter_Body(e).size());
  const EnvironmentGeometry* g = EnvironmentGeometry_Get();
  // An empty buffer keeps its place in the table as a null entry, so the buffer numbers in the
  // ranges still point at the right one.
  ASSERT_EQ(g->vertexBufferCount, 2u);
  ASSERT_EQ(g->indexBufferCount, 2u);
  ASSERT_NE(g->vertexBuffers[0], nullptr);
  // A vertex takes 72 bytes.
  EXPECT_EQ(g->vertexBuffers[0]->buffer->Buffer().byteWidth, 4u * 72u);
  EXPECT_EQ(g->vertexBuffers[1], nullptr);
  EXPECT_EQ(g->indexBuffers[1], nullptr) << "an index buffer of 0 indices makes no buffer";
  // Six indices of 2 bytes each.
  EXPECT_EQ(g->indexBuffers[0]->buffer->Buffer().byteWidth, 12u);
  ASSERT_EQ(g->rangeCount, 2u);
  EXPECT_EQ(g->ranges[0].material, 0x1234u);
}

TEST_F(LevelRenderData, EnvironmentRefusesWhatDrawsOutsideItsBuffersAndKeepsTheGeometry) {
  ASSERT_TRUE(LoadEnvironment(SmallEnvironment()));
  *WaterEnvironmentFlags_Get() = WaterEnvironmentFlags{false, true};
  // The lambdas capture nothing, which is what lets them convert to a plain function pointer.
  struct Case {
    const char* what;
    uint32_t version, flags;
    void (*change)(EnvironmentWriter*);
  } cases[] = {
      {"version 7", 7, 1, [](EnvironmentWriter*) {}},
      {"flag bit 0 clear", 8, 2, [](EnvironmentWriter*) {}},
      {"vertex buffer 9 of 2", 8, 1, [](EnvironmentWriter* e) { e->ranges[0].vertexBuffer = 9; }},
      {"index buffer 2 of 2", 8, 1, [](EnvironmentWriter* e) { e->ranges[0].indexBuffer = 2; }},
      {"indices past the buffer", 8, 1, [](EnvironmentWriter* e) { e->ranges[1].startIndex = 4; }},
      {"start plus count wraps", 8, 1,
       [](EnvironmentWriter* e) {
         // In 32 bits 0xFFFFFFFE + 4 is 2, which would pass a check against the 6 indices; the sum
         // has to be made without wrapping.
         e->ranges[1].startIndex = 0xFFFFFFFEu;
         e->ranges[1].indexCount = 4;
       }},
      {"base vertex past the vertices", 8, 1, [](EnvironmentWriter* e) { e->ranges[1].baseVertex = 1; }},
      {"an index past the vertices", 8, 1, [](EnvironmentWriter* e) { e->indices[0][5] = 4; }},
      // 0x4000000 x 72 is 0 in 32 bits; 0x80000000 x 2 as well.
      {"vertex count x 72 wraps", 8, 1, [](EnvironmentWriter* e) { e->storedVertexCounts = {-1, 0x4000000ll}; }},
      {"index count x 2 wraps", 8, 1, [](EnvironmentWriter* e) { e->storedIndexCounts = {-1, 0x80000000ll}; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh valid body, so its one change is the only reason for the
    // refusal.
    EnvironmentWriter e = SmallEnvironment();
    c.change(&e);
    EXPECT_FALSE(LoadEnvironment(e, c.version, c.flags)) << c.what;
    // The geometry loaded before the loop must survive every refusal, so a body has to be checked
    // before the old buffers are let go.
    const EnvironmentGeometry* g = EnvironmentGeometry_Get();
    EXPECT_EQ(g->rangeCount, 2u) << c.what;
    EXPECT_NE(g->vertexBuffers[0], nullptr) << c.what;
    EXPECT_FALSE(WaterEnvironmentFlags_Get()->environmentChanged) << c.what;
    EXPECT_TRUE(WaterEnvironmentFlags_Get()->secondFlag) << c.what;
  }
}

TEST_F(LevelRenderData, MaterialRowsMapZeroToTwoOntoSixteenBits) {
  // The value is held to 0..2, scaled by 65535 / 2 and cut, not rounded: 1.0 gives 32767.5 and is
  // stored as 32767.
  const struct {
    float in;
    uint16_t out;
  } values[] = {{1.0f, 32767}, {2.5f, 65535}, {-1.0f, 0}, {2.0f, 65535}, {0.0f, 0}};
  for (const auto& v : values) EXPECT_EQ(MaterialRows_Quantise(v.in), v.out) << v.in;

  std::vector<float> row(1024, 0.0f);
  row[0] = 1.0f;
  row[1] = 2.5f;
  row[1023] = -1.0f;
  // This load takes row 0, so the row under test lands in row 1 and a loader that kept writing to
  // the start would show.
  ASSERT_TRUE(LoadRows({std::vector<float>(1024, 0.5f)}));
  ASSERT_TRUE(LoadRows({row}));
  EXPECT_EQ(MaterialRows_NextRow(), 2u);
  gpu::Resource* t = Materials_Get()->materialsTexture->resource;
  uint16_t texel[4];
  // A row is 1024 values of 2 bytes, so row 1 begins at byte 2048.
  std::memcpy(texel, t->SubresourceMemory(0) + 2048, 8);
  EXPECT_EQ(texel[0], 32767u) << "the second resource fills row 1";
  EXPECT_EQ(texel[1], 65535u);
  uint16_t last;
  // The last value of row 1, at byte 4094, is the -1 that was held to 0.
  std::memcpy(&last, t->SubresourceMemory(0) + 2 * 2048 - 2, 2);
  EXPECT_EQ(last, 0u);
  // Row 0 still has its 0.5, stored as 16383 from 16383.75.
  std::memcpy(&last, t->SubresourceMemory(0), 2);
  EXPECT_EQ(last, 16383u);
}

TEST_F(LevelRenderData, MaterialRowsPastTheLastRowAreRefusedWhole) {
  ASSERT_TRUE(LoadRows(std::vector<std::vector<float>>(1023)));
  EXPECT_EQ(MaterialRows_NextRow(), 1023u) << "1,023 rows load as any count does";
  // The table has 1,024 rows. One is free here, yet neither of the two is taken and the cursor
  // stays.
  EXPECT_FALSE(LoadRows(std::vector<std::vector<float>>(2)));
  EXPECT_EQ(MaterialRows_NextRow(), 1023u);
  ASSERT_TRUE(LoadRows(std::vector<std::vector<float>>(1)));
  EXPECT_FALSE(LoadRows({}, 5)) << "a count past the resource's bytes";
  MaterialRows_Reset();
  // Too many rows for an empty table as well.
  EXPECT_FALSE(LoadRows(std::vector<std::vector<float>>(1025)));
  EXPECT_EQ(MaterialRows_NextRow(), 0u);
  {
    // The loader is called directly because the helper fixes version 2; the body itself is one
    // that version 2 takes.
    BodyStream s(MaterialRowsWriter_Body({{}}));
    EXPECT_FALSE(MaterialRows_Load(3, &s.stream, uint32_t(s.bytes.size()))) << "version 3";
  }
}

}  // namespace
