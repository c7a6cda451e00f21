/*
 * Builds DDS images in memory: a zeroed header is filled by offset, then the levels of each slice
 * are appended from largest to smallest. DdsWriter_Image does the work and takes its level sizes
 * from DdsWriter_LevelBytes. The seed functions feed it variations of one 16 x 16 description, and
 * DdsWriter_TextureStreamSeeds wraps each of those images twice, once plain and once through
 * DdsWriter_Packed.
 */
#include "tools/dds_writer.h"

#include <cstring>

#include "tools/container_writer.h"

namespace {
// The caller keeps at + 4 within the buffer; the word is copied in the host's byte order.
void Put(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
bool Block8(uint32_t f) { return (f >= 70 && f <= 72) || (f >= 79 && f <= 81); }
bool Block16(uint32_t f) { return (f >= 73 && f <= 78) || (f >= 82 && f <= 84) || (f >= 94 && f <= 99); }
}  // namespace

uint32_t DdsWriter_Code(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

uint64_t DdsWriter_LevelBytes(uint32_t f, uint32_t bpp, uint32_t w, uint32_t h) {
  if (Block8(f) || Block16(f)) {
    // Sizes round up to whole 4 x 4 blocks, so a 1 x 1 level still takes one block, while a zero
    // side gives no bytes. A 10 x 5 level with 8-byte blocks takes 3 * 2 * 8 = 48 bytes.
    const uint64_t bw = w ? (w + 3) / 4 : 0, bh = h ? (h + 3) / 4 : 0;
    return bw * bh * (Block8(f) ? 8 : 16);
  }
  // Each row rounds up to whole bytes before the height is applied: 3 texels of 4 bits take 2
  // bytes a row.
  return (uint64_t(w) * bpp + 7) / 8 * h;
}

std::vector<uint8_t> DdsWriter_Image(const DdsDesc& d, uint32_t dataFormat, uint32_t bpp) {
  const uint32_t header = d.extended ? 148 : 128;
  std::vector<uint8_t> b(header, 0);
  Put(b, 0, 0x20534444);
  Put(b, 4, 124);
  Put(b, 8, d.headerFlags);
  Put(b, 12, d.height);
  Put(b, 16, d.width);
  Put(b, 28, d.mips);
  Put(b, 76, 32);
  // With the extended header, pfFlags and fourCC of the description are ignored.
  Put(b, 80, d.extended ? 0x4 : d.pfFlags);
  Put(b, 84, d.extended ? DdsWriter_Code("DX10") : d.fourCC);
  Put(b, 88, d.bitCount);
  for (int i = 0; i < 4; ++i) Put(b, 92 + 4 * i, d.masks[i]);
  Put(b, 108, 0x1000);
  Put(b, 112, d.caps2);
  if (d.extended) {
    Put(b, 128, d.dxgiFormat);
    Put(b, 132, d.dimension);
    Put(b, 140, d.arraySize);
  }
  uint32_t slices = d.slices;
  // The extended test comes before caps2, so an extended cube with arraySize 1 gets one slice
  // unless slices is set.
  if (!slices) slices = d.extended ? d.arraySize : d.caps2 ? 6 : 1;
  const uint32_t mips = d.mips ? d.mips : 1;
  // The number runs on across slices: with 5 mips the second slice starts at 6. It wraps to 0
  // after 255.
  uint8_t counter = 1;
  for (uint32_t s = 0; s < slices; ++s) {
    uint32_t w = d.width, h = d.height;
    for (uint32_t m = 0; m < mips; ++m) {
      const uint64_t n = DdsWriter_LevelBytes(dataFormat, bpp, w, h);
      // Each level is filled with its own number: a reader that starts a
      // level at the wrong offset sees another number.
      b.insert(b.end(), size_t(n), counter++);
      w = w > 1 ? w >> 1 : 1;
      h = h > 1 ? h >> 1 : 1;
    }
  }
  return b;
}

std::vector<std::vector<uint8_t>> DdsWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  DdsDesc rgba;
  rgba.width = rgba.height = 16;
  rgba.mips = 5;
  seeds.push_back(DdsWriter_Image(rgba));
  DdsDesc bc1 = rgba;
  bc1.pfFlags = 0x4;
  bc1.fourCC = DdsWriter_Code("DXT1");
  // Format 71 selects 8-byte blocks, so the 4 bits per pixel go unused; the five levels take 128 +
  // 32 + 8 + 8 + 8 = 184 bytes.
  seeds.push_back(DdsWriter_Image(bc1, 71, 4));
  DdsDesc cube = rgba;
  cube.caps2 = 0xFE00;
  seeds.push_back(DdsWriter_Image(cube));
  DdsDesc ext = rgba;
  ext.extended = true;
  ext.arraySize = 2;
  seeds.push_back(DdsWriter_Image(ext));
  DdsDesc lum = rgba;
  lum.pfFlags = 0x20000;
  lum.bitCount = 8;
  lum.masks[0] = 0xff;
  lum.masks[1] = lum.masks[2] = lum.masks[3] = 0;
  seeds.push_back(DdsWriter_Image(lum, 61, 8));
  return seeds;
}

std::vector<uint8_t> DdsWriter_Packed(const std::vector<uint8_t>& image) {
  const std::vector<uint8_t> z = ZlibWriter_Deflate(image.data(), image.size(), 13, 9);
  std::vector<uint8_t> out(12);
  const uint32_t words[3] = {0, uint32_t(z.size()), uint32_t(image.size())};
  std::memcpy(out.data(), words, 12);
  out.insert(out.end(), z.begin(), z.end());
  return out;
}

std::vector<std::vector<uint8_t>> DdsWriter_TextureStreamSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::vector<uint8_t>& image : DdsWriter_FuzzSeeds()) {
    std::vector<uint8_t> plain{0};
    plain.insert(plain.end(), image.begin(), image.end());
    seeds.push_back(plain);
    std::vector<uint8_t> packed{1};
    const std::vector<uint8_t> p = DdsWriter_Packed(image);
    packed.insert(packed.end(), p.begin(), p.end());
    seeds.push_back(packed);
  }
  return seeds;
}
