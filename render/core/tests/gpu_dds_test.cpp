// The DDS loader over images of the DDS writer: kept mips, the maximum size,
// cube faces after a full chain, the extended header, refused images and
// every truncation. Each stored level of the writer holds its own number,
// so a level read from the wrong offset shows.
#include "render/core/gpu/gpu_dds.h"
#include "render/core/gpu/gpu_object.h"
#include "render/core/tests/render_fixture.h"
#include "tools/dds_writer.h"

namespace {
// The number the writer filled level `index` (counted over all slices) with.
uint8_t LevelNumber(uint32_t index) { return uint8_t(index + 1); }

// The resource is reached through the shader view because a loaded texture leaves its own
// `resource` pointer null.
const gpu::Resource* ResourceOf(const GpuTexture* t) { return t->shaderView->GetResource(); }
// `sub` counts the kept mips of slice 0, then those of slice 1, and so on. One byte is enough,
// since a level is filled with a single number throughout.
uint8_t FirstByte(const GpuTexture* t, uint32_t sub) {
  return const_cast<gpu::Resource*>(ResourceOf(t))->SubresourceMemory(sub)[0];
}

TEST_F(RenderTest, DdsKeepsTheMipsItShould) {
  Start();
  struct Case {
    const char* what;
    uint32_t size, mips, maxSize;
    uint32_t wantSize, wantMips, firstLevel;
  };
  // A maximum of 0 means no limit. The full chain of 256 runs down to 1 in nine levels, and
  // dropping 2 and 1 leaves seven. With a maximum of 64, levels 256 and 128 are skipped as well,
  // leaving 64, 32, 16, 8 and 4. The single texel is under the smallest size otherwise kept, yet
  // one level must always remain.
  const Case cases[] = {
      {"256 with 9 mips: the two smallest dropped", 256, 9, 0, 256, 7, 0},
      {"maximum 64: two mips skipped", 256, 9, 64, 64, 5, 2},
      {"a short chain keeps all", 256, 4, 0, 256, 4, 0},
      {"a maximum above the size", 32, 1, 64, 32, 1, 0},
      {"no mip count is one mip", 16, 0, 0, 16, 1, 0},
      {"one texel with one mip still loads", 1, 1, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    DdsDesc d;
    d.width = d.height = c.size;
    d.mips = c.mips;
    const std::vector<uint8_t> image = DdsWriter_Image(d);
    GpuTexture* t = GpuTexture_CreateFromDds(image.data(), image.size(), false, c.maxSize);
    ASSERT_NE(t, nullptr) << c.what;
    EXPECT_EQ(t->width, c.wantSize) << c.what;
    EXPECT_EQ(t->height, c.wantSize) << c.what;
    EXPECT_EQ(t->format, kGpuFormatRGBA8) << c.what;
    EXPECT_EQ(t->resource, nullptr) << c.what;  // only the view holds the texture
    EXPECT_EQ(ResourceOf(t)->Texture().mipLevels, c.wantMips) << c.what;
    // Kept mip m must hold the number of file level firstLevel + m. With a maximum of 64 the first
    // bytes are therefore 3 to 7.
    for (uint32_t m = 0; m < c.wantMips; ++m) EXPECT_EQ(FirstByte(t, m), LevelNumber(c.firstLevel + m)) << c.what;
    GpuObject_Release(t);
  }
}

TEST_F(RenderTest, DdsCubeFacesFollowEachOthersFullChains) {
  Start();
  DdsDesc d;
  d.width = d.height = 16;
  d.mips = 5;  // 16 down to 1: the loader keeps 16, 8 and 4
  d.caps2 = 0xFE00;
  const std::vector<uint8_t> image = DdsWriter_Image(d);
  GpuTexture* t = GpuTexture_CreateFromDds(image.data(), image.size(), false, 0);
  ASSERT_NE(t, nullptr);
  const gpu::Resource* r = ResourceOf(t);
  EXPECT_EQ(r->Texture().arraySize, 6u);
  EXPECT_EQ(r->Texture().mipLevels, 3u);
  EXPECT_NE(r->Texture().miscFlags & gpu::kMiscTextureCube, 0u);
  EXPECT_EQ(t->shaderView->Desc().dimension, gpu::kViewTextureCube);
  // The file stores five levels for each face and the texture keeps three, so the two indices
  // advance at different rates. Face 2, mip 1 is subresource 7 but file level 11, which holds 12.
  // A loader that stepped over only the kept levels would go wrong from face 1 on.
  for (uint32_t face = 0; face < 6; ++face)
    for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(FirstByte(t, face * 3 + m), LevelNumber(face * 5 + m));
  GpuObject_Release(t);
}

TEST_F(RenderTest, DdsExtendedHeaderAndFormats) {
  Start();
  DdsDesc d;
  d.width = d.height = 8;
  d.extended = true;
  d.arraySize = 2;
  d.dxgiFormat = 71;
  std::vector<uint8_t> image = DdsWriter_Image(d, 71, 4);
  GpuTexture* t = GpuTexture_CreateFromDds(image.data(), image.size(), true, 0);
  ASSERT_NE(t, nullptr);
  // The image names the plain format, and the `true` passed to the loader turns it into its sRGB
  // twin.
  EXPECT_EQ(ResourceOf(t)->Texture().format, uint32_t(gpu::kFmtBC1UnormSrgb));
  EXPECT_EQ(ResourceOf(t)->Texture().arraySize, 2u);
  EXPECT_EQ(t->format, kGpuFormatNone);
  // An 8 x 8 BC1 slice is 2 x 2 blocks of 8 bytes, 32 in all, so slice 1 begins at byte 180.
  EXPECT_EQ(FirstByte(t, 1), LevelNumber(1));  // slice 1 starts right after slice 0 at byte 148
  GpuObject_Release(t);

  struct PixelCase {
    uint32_t flags, code, bits, masks[4], dxgi;
  };
  // A result of 0 means that no device format fits, as for 24-bit colour. The masks decide between
  // layouts of equal bit count: the two 16-bit rows differ only there. Once a kind of format is
  // chosen, a failed match does not fall through to the next kind, so the row with both RGB and
  // luminance flags gives 0.
  const PixelCase formats[] = {
      {0x40, 0, 16, {0xf800, 0x07e0, 0x001f, 0}, 85},
      {0x40, 0, 16, {0x7c00, 0x03e0, 0x001f, 0x8000}, 86},
      {0x40, 0, 32, {0xff0000, 0xff00, 0xff, 0}, 87},
      {0x40, 0, 32, {0x3ff, 0xffc00, 0x3ff00000, 0xc0000000}, 24},
      {0x40, 0, 24, {0xff0000, 0xff00, 0xff, 0}, 0},
      {0x40 | 0x20000, 0, 8, {0xff, 0, 0, 0}, 0},  // RGB decides before luminance
      {0x20000, 0, 16, {0xff, 0, 0, 0xff00}, 49},
      {0x2 | 0x4, DdsWriter_Code("DXT5"), 8, {0, 0, 0, 0}, 65},  // alpha before the code
      {0x4, DdsWriter_Code("DXT5"), 0, {0, 0, 0, 0}, 77},
      {0x4, 113, 0, {0, 0, 0, 0}, 10},
      {0x4, DdsWriter_Code("ATI2"), 0, {0, 0, 0, 0}, 0},
  };
  for (const PixelCase& c : formats) EXPECT_EQ(Dds_PixelFormatToDxgi(c.flags, c.code, c.bits, c.masks), c.dxgi);
}

TEST_F(RenderTest, DdsRefusesBadAndTruncatedImages) {
  Start();
  DdsDesc good;
  good.width = good.height = 16;
  good.mips = 3;
  DdsDesc array2049 = good;
  array2049.extended = true;
  array2049.arraySize = 2049;
  array2049.slices = 1;
  DdsDesc volumeDim = good;
  volumeDim.extended = true;
  volumeDim.dimension = 4;
  DdsDesc volume = good;
  volume.headerFlags |= 0x800000;
  DdsDesc tooManyMips = good;
  tooManyMips.mips = 16;
  DdsDesc noFormat = good;
  // With no flag set, no kind of pixel format applies and the lookup has nothing to return.
  noFormat.pfFlags = 0;
  DdsDesc extended = good;
  extended.extended = true;
  DdsDesc noRows = good;
  noRows.height = 0;
  DdsDesc noColumns = good;
  noColumns.width = 0;

  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    size_t cut;  // bytes cut from the end
  };
  std::vector<uint8_t> badMagic = DdsWriter_Image(good);
  // Only the last of the four magic bytes is changed, so a check of the three letters alone would
  // let this image through.
  badMagic[3] = 'X';
  const std::vector<uint8_t> image = DdsWriter_Image(good);
  // The cuts leave a chosen number of bytes: 127 is one short of the magic and header (4 + 124),
  // and 140 is past those 128 but short of the 148 an extended header needs. The case "nothing"
  // passes a valid pointer with a size of 0.
  const Case cases[] = {
      {"array of 2049", DdsWriter_Image(array2049), 0},
      {"extended volume", DdsWriter_Image(volumeDim), 0},
      {"volume flag", DdsWriter_Image(volume), 0},
      {"16 mips", DdsWriter_Image(tooManyMips), 0},
      {"no device format", DdsWriter_Image(noFormat), 0},
      {"wrong magic", badMagic, 0},
      {"the last level short by a byte", image, 1},
      {"the header short by a byte", image, image.size() - 127},
      {"the extended header short", DdsWriter_Image(extended), DdsWriter_Image(extended).size() - 140},
      {"nothing", image, image.size()},
      {"no rows", DdsWriter_Image(noRows), 0},
      {"no columns", DdsWriter_Image(noColumns), 0},
  };
  for (const Case& c : cases) {
    GpuTexture* t = GpuTexture_CreateFromDds(c.image.data(), c.image.size() - c.cut, false, 0);
    EXPECT_EQ(t, nullptr) << c.what;
    // Releasing null does nothing, so this line matters only when an image loads unexpectedly, and
    // then keeps it from leaking.
    GpuObject_Release(t);
  }
  // The unchanged image must load, otherwise every refusal above could come from the common base
  // and prove nothing.
  GpuTexture* whole = GpuTexture_CreateFromDds(image.data(), image.size(), false, 0);
  EXPECT_NE(whole, nullptr);
  GpuObject_Release(whole);
}
}  // namespace
