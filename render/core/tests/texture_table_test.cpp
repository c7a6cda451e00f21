// The texture table on the device stand-in: the lookup's columns and
// fallbacks, the blank texture, packed images cut at every length, the
// texture-detail folders, references of replaced cells and the streaming
// thread's load of one record.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/files.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "render/core/textures/texture_table.h"
#include "resources/chunk_dispatcher.h"
#include "resources/textures/texture_streaming.h"
#include "tools/chunk_builder.h"
#include "tools/dds_writer.h"
#include "tools/table_chunk_writer.h"

namespace {
// A stream over bytes in memory, as the loader and streaming threads hand
// the table their files.
class TableMemoryFile final : public DiskFileBase {
 public:
  // Takes its bytes by value, so a caller can hand over a temporary or keep its own copy to
  // compare with later.
  explicit TableMemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool Open(int32_t) override { return true; }
  // A request past the end is cut to the bytes left and the short count returned, which is how a
  // truncated file shows itself. The subtraction cannot wrap, because Read, Skip and Seek keep at_
  // within the size.
  uint32_t Read(uint32_t count, void* buffer) override {
    const uint32_t n = std::min<uint32_t>(count, uint32_t(bytes_.size()) - at_);
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }
  uint32_t Skip(uint32_t count) override {
    const uint32_t n = std::min<uint32_t>(count, uint32_t(bytes_.size()) - at_);
    at_ += n;
    return n;
  }
  uint32_t Write(uint32_t, const void*) override { return 0; }
  bool Close() override { return true; }
  // The position just after the last byte is accepted, and a Read from there returns 0; anything
  // further is refused and leaves the position as it was.
  bool Seek(uint32_t position) override {
    if (position > bytes_.size()) return false;
    at_ = position;
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t at_ = 0;
};

// Builds a square image with a mip chain down to one texel. For size 8 the loop counts 8, 4, 2 and
// 1, and the subtraction takes one off again, so three levels are added to the count DdsDesc
// starts with.
std::vector<uint8_t> TableImage(uint32_t size) {
  DdsDesc d;
  d.width = d.height = size;
  for (uint32_t s = size; s; s >>= 1) ++d.mips;
  d.mips -= 1;
  return DdsWriter_Image(d);
}

// Goes through the shader view when the texture holds no resource pointer of its own. The result
// points into the memory of subresource 0, so it is good only while that resource lives.
const uint8_t* TableFirstTexel(GpuTexture* t) {
  gpu::Resource* r = t->resource ? t->resource : t->shaderView->GetResource();
  return r->SubresourceMemory(0);
}

class TextureTableTest : public RenderTest {
 protected:
  // The tables are reached through free functions and outlast the fixture object, so they are
  // emptied here or one test's cells would show up in the next. The base class's teardown comes
  // last, after the textures have been released.
  void TearDown() override {
    Texture_ReleaseAll();
    TextureStreaming_Shutdown();
    TextureStreaming_ReleaseAll();
    ChunkDispatcher_Reset();
    RenderTest::TearDown();
  }
  // The defaults load a plain image into the base cell; packed sends the bytes through the
  // inflating path first.
  bool Load(const std::vector<uint8_t>& image, int32_t index, const char* name, bool packed = false,
            bool full = false) {
    return Texture_LoadFromMemory(image.data(), uint32_t(image.size()), index, 0, name, packed, full, 0);
  }
};

TEST_F(TextureTableTest, BlankTextureIsFourByFourOpaqueWhite) {
  Start();
  Texture_CreateBlank();
  GpuTexture* blank = Texture_Blank();
  ASSERT_NE(blank, nullptr);
  Texture_CreateBlank();  // a second start keeps the first
  EXPECT_EQ(Texture_Blank(), blank);
  EXPECT_EQ(blank->width, 4u);
  EXPECT_EQ(blank->height, 4u);
  EXPECT_EQ(blank->format, kGpuFormatBGRA8);
  EXPECT_STREQ(blank->resource->Name(), "Blank Texture");
  const uint8_t* p = TableFirstTexel(blank);
  // Rows are stepped by the resource's own pitch, which may exceed the 16 bytes that four BGRA8
  // texels fill.
  const uint32_t pitch = blank->resource->SubresourceRowPitch(0);
  for (uint32_t row = 0; row < 4; ++row)
    for (uint32_t b = 0; b < 16; ++b) EXPECT_EQ(p[row * pitch + b], 0xFF) << row << " " << b;
}

// Start is not called, so there is no device when the blank is created. The last check makes sure
// that the failure path does not leave the render lock held.
TEST_F(TextureTableTest, BlankTextureWithoutADeviceIsTheStartupFailure) {
  Texture_CreateBlank();
  EXPECT_EQ(exitCode(), 1);
  EXPECT_EQ(LastBox(), "Quillfen: Failed to initialise D3D11; Error Code 1");
  EXPECT_FALSE(RenderMutex_Held());
}

TEST_F(TextureTableTest, LookupTakesFullOnlyWhenResidentThenBaseThenBlank) {
  Start();
  Texture_CreateBlank();
  // An index outside the table gives null, while an empty cell inside it gives the blank, so
  // callers can tell a bad index from a texture that is not loaded.
  EXPECT_EQ(Texture_GetByIndex(-1), nullptr);
  EXPECT_EQ(Texture_GetByIndex(2048), nullptr);
  EXPECT_EQ(Texture_GetByIndex(0), Texture_Blank());

  // A streamed record of slot `slot` whose data is an image in a pack.
  ASSERT_TRUE(TextureStreaming_InstallHandlers());
  const std::vector<uint8_t> full = TableImage(32);
  ASSERT_TRUE(roots.WriteGameFile("stream/g0.str", full.data(), full.size()));
  const char* name = "tex\\rock.dds";
  const int32_t slot = TextureStreaming_AddTexture(name, 2);
  ASSERT_GE(slot, 0);
  ChunkBuilder b;
  b.FileHeader();
  // The record carries the hash of the name registered above, and the check on record->slot below
  // shows that the two were matched. Its data starts at offset 0 and spans the whole pack file.
  TableChunkWriter_StreamedTextures(b, 4, {"stream\\g0.str"},
                                    {{NameHash_ComputeNoExtension(name), 0, uint32_t(full.size()), 0, 0, 0, 0, 0}});
  b.EndMarker();
  const std::vector<uint8_t> file = b.Take();
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  while (Chunk_Dispatch(&s, -1)) {
  }
  ASSERT_EQ(StreamedTexture_Count(), 1u);
  StreamedTexture* record = StreamedTexture_Get(0);
  ASSERT_EQ(record->slot, slot);

  // The base image is 8 texels wide and the full one 32, so the width alone tells which of them a
  // lookup returned.
  ASSERT_TRUE(Load(TableImage(8), slot, name));
  GpuTexture* base = Texture_GetByIndex(slot);
  ASSERT_NE(base, Texture_Blank());
  EXPECT_EQ(base->width, 8u);

  TableMemoryFile stream(full);
  uint32_t resident = 0;
  ASSERT_TRUE(TextureStreaming_LoadEntry(*record, 0, &stream, &resident));
  EXPECT_EQ(resident, uint32_t(GpuTexture_MemorySize(Texture_Full(slot))));
  // The state is stored by hand to hold the record in each phase. The full texture is in its cell
  // both times, so the state alone decides which texture the lookup gives.
  record->state.store(kStreamedLoading);
  EXPECT_EQ(Texture_GetByIndex(slot), base) << "a full texture not yet resident is ignored";
  record->state.store(kStreamedLoaded);
  EXPECT_EQ(Texture_GetByIndex(slot), Texture_Full(slot));
  EXPECT_EQ(Texture_GetByIndex(slot)->width, 32u);

  // Releasing full and then base walks the fallback chain backwards: full, base, blank.
  Texture_ReleaseFull(slot);
  EXPECT_EQ(Texture_GetByIndex(slot), base);
  Texture_ReleaseBase(slot);
  EXPECT_EQ(Texture_GetByIndex(slot), Texture_Blank());
}

TEST_F(TextureTableTest, FailedStreamLoadLeavesBlankAndReportsItsSize) {
  Start();
  Texture_CreateBlank();
  StreamedTexture record{};
  record.slot = 7;
  std::vector<uint8_t> bad = TableImage(16);
  bad[0] = 'X';  // no DDS magic
  record.dataSize = uint32_t(bad.size());
  TableMemoryFile stream(bad);
  uint32_t resident = 0;
  EXPECT_FALSE(TextureStreaming_LoadEntry(record, 0, &stream, &resident));
  EXPECT_EQ(Texture_Full(7), Texture_Blank());
  EXPECT_EQ(resident, uint32_t(GpuTexture_MemorySize(Texture_Blank())));
  EXPECT_GT(resident, 0u);

  // A stream that ends early: nothing read, still the blank.
  record.slot = 8;
  // The image in this stream is valid, but the record claims one byte more than the stream holds,
  // so the length alone makes the load fail.
  record.dataSize = uint32_t(bad.size()) + 1;
  TableMemoryFile shortStream(TableImage(16));
  EXPECT_FALSE(TextureStreaming_LoadEntry(record, 0, &shortStream, &resident));
  EXPECT_EQ(Texture_Full(8), Texture_Blank());
}

TEST_F(TextureTableTest, ReplacingACellDropsTheOldTexture) {
  Start();
  Texture_CreateBlank();
  // Counted after the blank exists, so the blank is part of the baseline and the differences below
  // come from cell 5 alone.
  const uint32_t before = gpu::LiveCount(gpu::kKindTexture2D);
  ASSERT_TRUE(Load(TableImage(8), 5, "a"));
  ASSERT_TRUE(Load(TableImage(16), 5, "b"));
  // Two loads into one cell add one live texture, not two: the 8-texel image must go when the
  // 16-texel one arrives.
  EXPECT_EQ(gpu::LiveCount(gpu::kKindTexture2D), before + 1);
  EXPECT_EQ(Texture_Base(5)->width, 16u);
  // 2048 is one past the last cell. The refused load must not leave a texture behind, hence the
  // second count.
  EXPECT_FALSE(Load(TableImage(8), 2048, "outside"));
  EXPECT_EQ(gpu::LiveCount(gpu::kKindTexture2D), before + 1);
  // The blank stands in for a bad image and gains a reference per cell.
  std::vector<uint8_t> bad(40, 0);
  EXPECT_FALSE(Load(bad, 5, "bad"));
  EXPECT_EQ(Texture_Base(5), Texture_Blank());
  // One reference is the blank's own and one belongs to cell 5. Without the second, releasing the
  // cell would free the blank for everyone else.
  EXPECT_EQ(Texture_Blank()->refCount, 2u);
  EXPECT_EQ(gpu::LiveCount(gpu::kKindTexture2D), before);
}

TEST_F(TextureTableTest, PackedImagesInflateAndEveryCutFails) {
  Start();
  Texture_CreateBlank();
  const std::vector<uint8_t> image = TableImage(16);
  const std::vector<uint8_t> packed = DdsWriter_Packed(image);
  std::vector<uint8_t> out;
  ASSERT_TRUE(Texture_Unpack(packed.data(), uint32_t(packed.size()), &out));
  EXPECT_EQ(out, image);
  ASSERT_TRUE(Load(packed, 3, "packed", true));
  EXPECT_EQ(Texture_Base(3)->width, 16u);

  // Runs from an empty block to one byte short of the whole, so cuts inside the header and inside
  // the compressed data are both covered. Each failed load must still leave the blank in cell 4.
  for (uint32_t n = 0; n < packed.size(); ++n) {
    EXPECT_FALSE(Texture_Unpack(packed.data(), n, &out)) << n;
    EXPECT_FALSE(Load(std::vector<uint8_t>(packed.begin(), packed.begin() + n), 4, "cut", true)) << n;
    EXPECT_EQ(Texture_Base(4), Texture_Blank()) << n;
  }

  auto withWord = [&](uint32_t offset, uint32_t value) {
    std::vector<uint8_t> p = packed;
    std::memcpy(p.data() + offset, &value, 4);
    return p;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The sizes sit at offsets 4 and 8, so 12 bytes come before the data and packed.size() - 11
  // claims one byte too many. 0xFFFFFFF8 plus 12 wraps to 4 in 32 bits, so a bounds check that
  // adds before comparing would let it through.
  const Case cases[] = {
      {"compressed size past the block", withWord(4, uint32_t(packed.size()) - 11)},
      {"compressed size near 4 GiB", withWord(4, 0xFFFFFFF8u)},
      {"unpacked size above the cap", withWord(8, kTexturePackedMaxBytes + 1)},
      {"unpacked size 0", withWord(8, 0)},
      {"unpacked size one short", withWord(8, uint32_t(image.size()) - 1)},
      {"unpacked size one long", withWord(8, uint32_t(image.size()) + 1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(Texture_Unpack(c.bytes.data(), uint32_t(c.bytes.size()), &out)) << c.what;
}

TEST_F(TextureTableTest, DetailSettingLimitsOnlyTheFiveFolders) {
  struct Case {
    const char* name;
    bool scaled;
  };
  // The folder matches in any letter case, with or without a leading "Textures\". "characters.dds"
  // has the word but no folder, and the FSFX folder is exempt although it lies inside SpecialFX.
  const Case cases[] = {
      {"Textures\\CHARACTERS\\Hero.dds", true},
      {"carpet\\red.dds", true},
      {"Environments\\Farm\\barn.dds", true},
      {"objects\\crate.dds", true},
      {"SpecialFX\\smoke.dds", true},
      {"SpecialFX\\FSFX\\FilmGrain.tga", false},
      {"vehicles\\car.dds", false},
      {"characters.dds", false},
      {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Texture_NameIsDetailScaled(c.name), c.scaled) << (c.name ? c.name : "null");

  Start();
  Texture_CreateBlank();
  // At detail 0 a 512-texel image in a listed folder comes out at 256, while the exempt and
  // unlisted names keep 512.
  GraphicsOptions_Get()->textureDetail = 0;
  ASSERT_TRUE(Load(TableImage(512), 1, "Characters\\Hero.dds"));
  EXPECT_EQ(Texture_Base(1)->width, 256u);
  ASSERT_TRUE(Load(TableImage(512), 2, "specialfx\\fsfx\\filmgrain.tga"));
  EXPECT_EQ(Texture_Base(2)->width, 512u);
  ASSERT_TRUE(Load(TableImage(512), 3, "vehicles\\car.dds"));
  EXPECT_EQ(Texture_Base(3)->width, 512u);
  // Loading the same name into the same cell again gives 512, so the setting is applied when an
  // image is loaded and a change needs a reload to show.
  GraphicsOptions_Get()->textureDetail = 3;
  ASSERT_TRUE(Load(TableImage(512), 1, "Characters\\Hero.dds"));
  EXPECT_EQ(Texture_Base(1)->width, 512u);
}
}  // namespace
