// Writer of DDS texture images for tests, fuzz seeds and sample data: the
// 128-byte header, the optional 20-byte extended header and every stored
// level of every slice, each level's bytes numbered so that a reader's
// offsets can be checked.
//
//   DdsDesc d;                       // 256 x 256 RGBA, 9 mips
//   d.mips = 9;
//   std::vector<uint8_t> image = DdsWriter_Image(d);
#pragma once
#include <cstdint>
#include <vector>

struct DdsDesc {
  uint32_t width = 256, height = 256;
  uint32_t mips = 1;
  uint32_t headerFlags = 0x1007;  // caps, height, width, pixel format
  // Pixel format: flags, four-character code, bit count, masks r g b a.
  uint32_t pfFlags = 0x41;        // RGB with alpha
  uint32_t fourCC = 0;
  uint32_t bitCount = 32;
  uint32_t masks[4] = {0xff, 0xff00, 0xff0000, 0xff000000};
  uint32_t caps2 = 0;             // non-zero: a cube of six faces
  // Extended header ("DX10" code): format, dimension, array size.
  bool extended = false;
  uint32_t dxgiFormat = 28;
  uint32_t dimension = 3;
  uint32_t arraySize = 1;
  // Slices written (6 for a cube, arraySize with the extended header when 0).
  uint32_t slices = 0;
};

// The four-character code of a text of four characters.
uint32_t DdsWriter_Code(const char* fourChars);
// Bytes of one stored level (the loader's row pitch times its rows) for a
// device format number.
uint64_t DdsWriter_LevelBytes(uint32_t dxgiFormat, uint32_t bitsPerPixel, uint32_t width, uint32_t height);
// The whole image. bitsPerPixel gives the size of uncompressed levels
// (block-compressed device formats use their block size).
std::vector<uint8_t> DdsWriter_Image(const DdsDesc& desc, uint32_t dxgiFormatOfData = 28, uint32_t bitsPerPixel = 32);
// Seeds of the DDS loader's fuzz target.
std::vector<std::vector<uint8_t>> DdsWriter_FuzzSeeds();
// A packed texture image: a word not read, the compressed size, the image's
// size, then the image as one zlib stream of window bits 13.
std::vector<uint8_t> DdsWriter_Packed(const std::vector<uint8_t>& image);
// Seeds of the texture table's stream fuzz target: a mode byte (bit 0
// packed) before each loader seed, plain and packed.
std::vector<std::vector<uint8_t>> DdsWriter_TextureStreamSeeds();
