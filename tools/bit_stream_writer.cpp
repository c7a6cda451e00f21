/*
 * Builds three bit-packed seeds, each covering every operation code with values that vary by seed.
 * Each one is written into a zeroed 256-byte buffer, which is then cut to the bytes used.
 */
#include "tools/bit_stream_writer.h"

#include "foundation/streams/bit_stream.h"

std::vector<std::vector<uint8_t>> BitStreamWriter_FuzzSeeds() {
  std::vector<std::vector<uint8_t>> seeds;
  const float values[] = {0.5f, -3.25f, 100000.0f, 0.0009f, 17.75f, -600.5f};
  const float vectors[][3] = {{0, 1, 0}, {1, 0, 0}, {0.6f, -0.8f, 0}};
  for (int variant = 0; variant < 3; ++variant) {
    std::vector<uint8_t> bytes(256, 0);
    BitWriter w;
    BitWriter_Init(&w, bytes.data(), uint32_t(bytes.size()), false);
    BitWriter_WriteBits(&w, kBitStreamFuzzBits, 3);
    BitWriter_WriteBits(&w, 11, 5);
    // The width must repeat the count 11 just written; 0x5A5 + 2 is 1447, which still fits below
    // 2048.
    BitWriter_WriteBits(&w, 0x5A5 + variant, 11);
    for (float v : values) {
      BitWriter_WriteBits(&w, kBitStreamFuzzPackedFloat, 3);
      BitWriter_WritePackedFloat(&w, variant == 1 ? -v : v);
    }
    BitWriter_WriteBits(&w, kBitStreamFuzzFixedFloat, 3);
    BitWriter_WriteBits(&w, 9, 4);
    BitWriter_WriteBits(&w, 6, 4);
    uint32_t word = 0;
    FixedPoint_Pack(123.5f, &word, 9, 6);
    // 16 bits is one more than the widths 9 and 6 announced above, which FixedPoint_Pack must be
    // given too.
    BitWriter_WriteBits(&w, word, 16);
    BitWriter_WriteBits(&w, kBitStreamFuzzRangedFloat, 3);
    BitWriter_WriteBits(&w, 8, 6);
    BitWriter_WriteBits(&w, 200, 8);
    BitWriter_WriteBits(&w, kBitStreamFuzzUnitVector, 3);
    BitWriter_WriteUnitVector(&w, vectors[variant]);
    BitWriter_WriteBits(&w, kBitStreamFuzzBit, 3);
    BitWriter_WriteBits(&w, 1, 1);
    bytes.resize(BitWriter_BytesUsed(&w) - (variant == 2 ? 1 : 0));  // the last seed ends mid-value
    seeds.push_back(bytes);
  }
  return seeds;
}
