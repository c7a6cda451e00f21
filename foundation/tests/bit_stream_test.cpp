/*
 * Pins the bit layout and the failure behaviour of the bit stream functions with values worked out
 * by hand. A typical test writes through a BitWriter into a zeroed array, then checks the raw
 * bytes or reads them back with a BitReader limited to the bits written. The writer reports a
 * refusal by returning false, while a reader that runs short gives zero bits, so the tests check
 * the positions left behind as well as the values.
 */
#include "foundation/streams/bit_stream.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

namespace {
// The writer stores straight into bytes, so the fixture must outlive its readers. A reader covers
// the bits written up to the call of Reader(), not later ones.
struct BitStreamFixture {
  uint8_t bytes[32] = {};
  BitWriter w;
  BitStreamFixture(uint32_t capacity = 32) { BitWriter_Init(&w, bytes, capacity, false); }
  BitReader Reader() {
    BitReader r;
    BitReader_Init(&r, bytes, w.bitPosition);
    return r;
  }
};
}  // namespace

TEST(BitStream, GoldenBytesMsbFirst) {
  BitStreamFixture s;
  EXPECT_TRUE(BitWriter_WriteBits(&s.w, 5, 3));
  EXPECT_TRUE(BitWriter_WriteBits(&s.w, 0xFF, 8));
  // 101 followed by eight ones is 10111111 111, so the second value straddles the byte boundary
  // and the low five bits of byte 1 stay zero.
  EXPECT_EQ(s.bytes[0], 0xBF);
  EXPECT_EQ(s.bytes[1], 0xE0);
  EXPECT_EQ(s.w.bitPosition, 11u);
  EXPECT_EQ(BitWriter_BytesUsed(&s.w), 2u);
  // A zero bit advances without storing; 32-bit values round-trip.
  EXPECT_TRUE(BitWriter_WriteBits(&s.w, 0, 1));
  EXPECT_TRUE(BitWriter_WriteBits(&s.w, 0xDEADBEEF, 32));
  BitReader r = s.Reader();
  EXPECT_EQ(BitReader_ReadBits(&r, 3), 5u);
  EXPECT_EQ(BitReader_ReadBits(&r, 8), 0xFFu);
  EXPECT_FALSE(BitReader_ReadBit(&r));
  EXPECT_EQ(BitReader_ReadBits(&r, 32), 0xDEADBEEFu);
  EXPECT_EQ(r.bitsLeft, 0);
  EXPECT_EQ(BitReader_ReadBits(&r, 0), 0u);
}

TEST(BitStream, WritesPastTheCapacityAreRefused) {
  BitStreamFixture s(2);
  EXPECT_TRUE(BitWriter_WriteBits(&s.w, 0x3FF, 10));
  EXPECT_FALSE(BitWriter_WriteBits(&s.w, 0x7F, 7));  // 17 bits do not fit in 2 bytes
  EXPECT_TRUE(s.w.overflow);
  EXPECT_EQ(s.w.bitPosition, 10u);
  EXPECT_EQ(s.bytes[2], 0);  // nothing stored past the capacity
  // The overflow flag does not block the writer: after the refused 7 bits, 10 + 6 = 16 bits still
  // fit.
  EXPECT_TRUE(BitWriter_WriteBits(&s.w, 0x3F, 6));  // exactly fills the buffer
  EXPECT_FALSE(BitWriter_WritePackedFloat(&s.w, 1.0f));
  EXPECT_FALSE(BitWriter_WriteBits(&s.w, 1, 0));
  EXPECT_FALSE(BitWriter_WriteBits(&s.w, 1, 33));
  EXPECT_EQ(s.w.bitPosition, 16u);
  EXPECT_EQ(s.bytes[0], 0xFF);
  EXPECT_EQ(s.bytes[1], 0xFF);
}

TEST(BitStream, ExhaustedReaderGivesZeros) {
  BitStreamFixture s;
  BitWriter_WriteBits(&s.w, 0xF, 4);
  BitReader r = s.Reader();
  // Asking for 5 bits when 4 remain gives no partial value. The 4 bits are dropped without moving
  // the position, so the next one-bit read fails too.
  EXPECT_EQ(BitReader_ReadBits(&r, 5), 0u);
  EXPECT_EQ(r.bitsLeft, 0);
  EXPECT_EQ(r.bitPosition, 0u);
  EXPECT_FALSE(BitReader_ReadBit(&r));
  EXPECT_EQ(r.bitsLeft, 0);

  BitReader empty;
  BitReader_Init(&empty, s.bytes, 0);
  float f = 9.0f, v[3];
  BitReader_ReadPackedFloat(&empty, &f);
  EXPECT_EQ(f, 0.0f);
  f = 9.0f;
  BitReader_ReadFixedFloat(&empty, &f, 4, 8);
  EXPECT_EQ(f, 0.0f);
  // With 8 bits a raw 0 maps to the minimum. With 32 bits the word is the float's own pattern, so
  // zero bits give 0.0 whatever the range.
  EXPECT_EQ(BitReader_ReadRangedFloat(&empty, -2.0f, 3.0f, 8), -2.0f);
  EXPECT_EQ(BitReader_ReadRangedFloat(&empty, -2.0f, 3.0f, 32), 0.0f);
  BitReader_ReadUnitVector(&empty, v);
  // Zero bits decode to x = z = -1, whose squares add up to more than 1, so y must come out as 0
  // and not as NaN.
  EXPECT_EQ(v[0], -1.0f);
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_EQ(v[2], -1.0f);
  EXPECT_EQ(BitReader_ReadBits(&empty, 33), 0u);
}

TEST(BitStream, PackedFloatExamples) {
  struct Case {
    float in;
    uint32_t selector, word, wordBits;
    float out;
  };
  // The word holds the integer part, the fraction and, in the lowest bit, the sign; the selector
  // picks the widths. For -3.25 these are 4 + 8 + 1 bits: 3 << 9 is 0x600, 0.25 x 256 = 64 shifted
  // by 1 is 0x80, and the sign makes 0x681. 0.0009 x 1024 is below 1 and is cut to 0.
  const Case cases[] = {
      {0.5f, 0, 0x400, 11, 0.5f},
      {-3.25f, 1, 0x681, 13, -3.25f},
      {100000.0f, 3, 65535u << 5, 21, 65535.0f},
      {0.0009f, 0, 0, 11, 0.0f},
      {20.5f, 2, (20u << 7) | (32u << 1), 16, 20.5f},
      {std::numeric_limits<float>::quiet_NaN(), 0, 1, 11, -0.0f},
      {-std::numeric_limits<float>::infinity(), 3, (65535u << 5) | 1, 21, -65535.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    BitStreamFixture s;
    ASSERT_TRUE(BitWriter_WritePackedFloat(&s.w, c.in));
    EXPECT_EQ(s.w.bitPosition, 2 + c.wordBits);
    BitReader r = s.Reader();
    EXPECT_EQ(BitReader_ReadBits(&r, 2), c.selector);
    EXPECT_EQ(BitReader_ReadBits(&r, c.wordBits), c.word);
    r = s.Reader();
    float f = 1.0f;
    BitReader_ReadPackedFloat(&r, &f);
    EXPECT_EQ(f, c.out);
    EXPECT_EQ(r.bitsLeft, 0);
  }
  // A truncated word reads as 0 and exhausts the reader.
  BitStreamFixture s;
  BitWriter_WritePackedFloat(&s.w, -3.25f);
  BitReader r;
  // The selector and its word need 2 + 13 = 15 bits, one more than given here.
  BitReader_Init(&r, s.bytes, 14);
  float f = 1.0f;
  BitReader_ReadPackedFloat(&r, &f);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(r.bitsLeft, 0);
}

TEST(BitStream, FixedPointWidths) {
  uint32_t word = 0;
  FixedPoint_Pack(5.75f, &word, 2, 3);  // integer part clamps to 3
  EXPECT_EQ(word, (3u << 4) | (6u << 1));
  float f;
  FixedPoint_Unpack(word, &f, 3);
  EXPECT_EQ(f, 3.75f);
  // 16 + 15 bits and the sign fill the 32-bit word exactly.
  FixedPoint_Pack(1e30f, &word, 16, 15);
  EXPECT_EQ(word >> 16, 65535u);
  FixedPoint_Pack(1.0f, &word, 20, 20);  // more than 32 bits: refused
  EXPECT_EQ(word, 0u);
}

TEST(BitStream, RangedFloatAndUnitVector) {
  BitStreamFixture s;
  BitWriter_WriteBits(&s.w, 255, 8);
  BitWriter_WriteBits(&s.w, 0, 8);
  float pattern = -1.5f;
  uint32_t bits;
  std::memcpy(&bits, &pattern, 4);
  BitWriter_WriteBits(&s.w, bits, 32);
  BitReader r = s.Reader();
  EXPECT_EQ(BitReader_ReadRangedFloat(&r, 0.0f, 1.0f, 8), 1.0f);
  EXPECT_EQ(BitReader_ReadRangedFloat(&r, 0.0f, 1.0f, 8), 0.0f);
  // The range plays no part at 32 bits, so a value outside 7 to 9 comes back unchanged.
  EXPECT_EQ(BitReader_ReadRangedFloat(&r, 7.0f, 9.0f, 32), -1.5f);
  EXPECT_EQ(BitReader_ReadRangedFloat(&r, 4.0f, 9.0f, 0), 4.0f);  // no bits: min, nothing read

  BitStreamFixture u;
  const float up[3] = {0, 1, 0};
  ASSERT_TRUE(BitWriter_WriteUnitVector(&u.w, up));
  EXPECT_EQ(u.w.bitPosition, 17u);
  BitReader ur = u.Reader();
  EXPECT_EQ(BitReader_ReadBits(&ur, 8), 128u);  // 127.5 rounds to the even 128
  EXPECT_EQ(BitReader_ReadBits(&ur, 8), 128u);
  EXPECT_FALSE(BitReader_ReadBit(&ur));
  ur = u.Reader();
  float v[3];
  BitReader_ReadUnitVector(&ur, v);
  // 128 / 127.5 - 1 is about 0.0039, so a zero component does not survive exactly. The stream
  // carries just the sign of y; its size follows from x and z.
  EXPECT_NEAR(v[0], 0.0039f, 1e-4f);
  EXPECT_NEAR(v[1], 1.0f, 1e-4f);
  EXPECT_NEAR(v[2], 0.0039f, 1e-4f);

  BitStreamFixture d;
  const float down[3] = {0.6f, -0.8f, std::numeric_limits<float>::quiet_NaN()};
  ASSERT_TRUE(BitWriter_WriteUnitVector(&d.w, down));
  BitReader dr = d.Reader();
  EXPECT_EQ(BitReader_ReadBits(&dr, 8), 204u);  // (1.6) x 127.5 = 204
  EXPECT_EQ(BitReader_ReadBits(&dr, 8), 0u);    // NaN travels as 0
  EXPECT_TRUE(BitReader_ReadBit(&dr));
}

TEST(BitStream, OwnedBufferIsZeroedAndFreed) {
  BitWriter w;
  ASSERT_TRUE(BitWriter_Create(&w, 8));
  EXPECT_TRUE(w.ownsBuffer);
  // Writing a zero bit stores nothing, so a new buffer has to start out zeroed.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(w.buffer[i], 0);
  EXPECT_TRUE(BitWriter_WriteBits(&w, 1, 1));
  EXPECT_EQ(w.buffer[0], 0x80);
  BitWriter_Destroy(&w);
  EXPECT_EQ(w.buffer, nullptr);
}
