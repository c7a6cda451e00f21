/*
 * Checks the bit-level codes for network messages and the codec that writes, reads and compares
 * single message fields. Most codec tests describe a field with Field, pass a value through Encode
 * into a zeroed buffer and let Decode read it back up to the bit count that was written, so a
 * wrong width shows as well as a wrong value. Positions depend on the program-wide vector
 * quantisation, which the tests set first and a guard puts back; the key table is program-wide
 * too. The last test covers the change test, which also updates the remembered sent value.
 * Expected bit counts are part of the wire format: changing one means both ends must change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/quat.h"
#include "foundation/streams/bit_stream.h"
#include "network/base/net_bits.h"
#include "network/replication/net_field_codec.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Keeps the program's quantisation as it was.
class QuantisationGuard {
 public:
  // The setting is global, so it is saved before a test changes it. The destructor also runs when
  // a failed ASSERT returns early, and later tests then still see the old widths.
  QuantisationGuard() : saved_(NetBits_VectorQuantisation()) {}
  ~QuantisationGuard() { NetBits_SetVectorQuantisation(saved_); }

 private:
  NetVectorQuantisation saved_;
};

// One width fills storage, wire and length alike; tests overwrite the ones that differ, such as an
// 8-bit wire code for a 32-bit float. Mode and threshold matter to the change test; the default
// mode 1 sends on any difference for most codes.
NetMsgField Field(uint8_t type, uint8_t bits, uint8_t mode = 1, float threshold = 0.0f) {
  NetMsgField f;
  f.typeCode = type;
  f.storageBits = f.wireBits = f.length = bits;
  f.flags = mode;
  f.precision = threshold;
  return f;
}

// The buffer is always 64 bytes long, so the length of the encoding is known from bits alone.
struct Coded {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
};

// The value pointer must cover as many bytes as the field's code reads. An overflow is reported
// without ending the test, so the caller still gets the result.
Coded Encode(const NetMsgField& f, const void* value) {
  Coded c;
  c.bytes.assign(64, 0);
  BitWriter w;
  BitWriter_Init(&w, c.bytes.data(), uint32_t(c.bytes.size()), false);
  NetMsgField_WriteValue(f, static_cast<const uint8_t*>(value), &w);
  EXPECT_FALSE(w.overflow);
  c.bits = w.bitPosition;
  return c;
}

// The limit is passed on its own so that the reader ends exactly where the writer stopped; a
// decoder that wants more bits runs into its defaults instead of reading the zero padding.
void Decode(const NetMsgField& f, const Coded& c, void* out, uint32_t bits) {
  BitReader r;
  BitReader_Init(&r, c.bytes.data(), bits);
  NetMsgField_ReadValue(f, static_cast<uint8_t*>(out), &r);
}

TEST(NetBitsTest, VarUIntAndAxisCodesTakeTheirWidths) {
  QuantisationGuard guard;
  // Values on both sides of the width steps: 3 and 4, 2047 and 2048, then 0x40000, the first that
  // needs 26 bits. 999, the id that stands for none, costs 14.
  for (uint32_t v : {3u, 4u, 2047u, 2048u, 0x40000u, 999u}) {
    uint8_t buffer[8] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    NetBits_WriteVarUInt(v, &w);
    const uint32_t expected = v <= 3 ? 4 : v <= 2047 ? 14 : v <= 0x3FFFF ? 20 : 26;
    EXPECT_EQ(w.bitPosition, expected) << v;
    BitReader r;
    BitReader_Init(&r, buffer, w.bitPosition);
    EXPECT_EQ(NetBits_ReadVarUInt(&r), v);
  }
  // Nine integer bits for x and z, five for y, six fraction bits for each axis.
  ASSERT_TRUE(NetBits_SetVectorQuantisation({9, 5, 9, 6}));
  // Fixed point in 1/64 steps with the sign in bit 0: 1.5 is 96 steps, shifted left once gives
  // 192.
  EXPECT_EQ(NetBits_QuantiseAxis(9, 1.5f), 192u);
  // One step below zero: 1 shifted left is 2, plus the sign bit makes 3.
  EXPECT_EQ(NetBits_QuantiseAxis(9, -0.015625f), 3u);
  // Shifting out the sign and six fraction bits leaves the integer part, which stops at 2^9 - 1 =
  // 511 instead of wrapping. The fraction is not clamped with it, so 1000.5 comes back as 511.5.
  EXPECT_EQ(NetBits_QuantiseAxis(9, 600.0f) >> 7, 511u);
  EXPECT_EQ(NetBits_UnquantiseAxis(9, NetBits_QuantiseAxis(9, 1000.5f)), 511.5f);
  Vec3 v;
  NetBits_UnquantiseVector(&v, 192, 3, NetBits_QuantiseAxis(9, -2.25f));
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, -0.015625f);
  EXPECT_EQ(v.z, -2.25f);
  // 26 integer bits are refused, and a refused setting changes nothing: y still has its 5 bits.
  EXPECT_FALSE(NetBits_SetVectorQuantisation({9, 26, 9, 6}));
  EXPECT_EQ(NetBits_VectorQuantisation().intBitsY, 5u);
}

TEST(NetBitsTest, SmallReadersGiveTheirDefaultsWhenBitsRunOut) {
  uint8_t buffer[16] = {};
  BitReader r;
  BitReader_Init(&r, buffer, 0);
  EXPECT_EQ(NetBits_ReadOptionalId(&r), 999u);
  EXPECT_EQ(NetBits_ReadOptionalUInt32OrNone(&r), 0xFFFFFFFFu);
  EXPECT_FALSE(NetBits_ReadBool(&r));
  // One bit short of a 16-bit value. A failed read counts as raw 0, hence -1 after the
  // subtraction, and uses up the remaining bits so that later reads fail as well.
  BitReader_Init(&r, buffer, 15);
  EXPECT_EQ(NetBits_ReadUInt16Minus1(&r), -1);
  EXPECT_EQ(r.bitsLeft, 0);
  BitReader_Init(&r, buffer, 15);
  EXPECT_EQ(NetBits_ReadUInt16(&r), 0u);
  EXPECT_EQ(r.bitsLeft, 0);
  // A presence bit with fewer than 32 bits behind it.
  buffer[0] = 0xFF;
  // The first bit says a value follows, but 19 bits are left for 32: the result is 0 and the rest
  // is consumed.
  BitReader_Init(&r, buffer, 20);
  EXPECT_EQ(NetBits_ReadOptionalUInt32(&r), 0u);
  EXPECT_EQ(r.bitsLeft, 0);
  BitWriter w;
  std::memset(buffer, 0, sizeof buffer);
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  BitWriter_WriteBits(&w, 5 + 1, 16);  // the writer sends value + 1
  BitWriter_WriteOptionalUnitVector(&w, Vec3{0.0f, 0.0f, 0.0f});
  BitWriter_WriteOptionalUnitVector(&w, Vec3{0.6f, 0.0f, -0.8f});
  // 16 bits for the integer, a lone presence bit for the zero vector, and presence plus 17 bits
  // for the unit vector.
  EXPECT_EQ(w.bitPosition, 16u + 1u + 18u);
  BitReader_Init(&r, buffer, w.bitPosition);
  EXPECT_EQ(NetBits_ReadUInt16Minus1(&r), 5);
  // Starts at ones so that the zeros checked below must come from the reader.
  Vec3 zero{1.0f, 1.0f, 1.0f}, unit;
  BitReader_ReadOptionalUnitVector(&r, &zero);
  BitReader_ReadOptionalUnitVector(&r, &unit);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  EXPECT_NEAR(unit.x, 0.6f, 0.01f);
  EXPECT_NEAR(unit.z, -0.8f, 0.01f);
}

// A value takes the first table entry that is not smaller, so 385 goes past 384 and reads back as
// 768. Zero takes entry 0 and reads back as 128; it does not survive the trip.
TEST(NetBitsTest, TableCodesKeyIndicesAndDirections) {
  struct Row {
    uint32_t value, code, readBack;
  } rows[] = {{384, 2, 384}, {385, 3, 768}, {300000, 25, 268435456}, {0, 0, 128}, {196609, 24, 196609}};
  for (const Row& row : rows) {
    uint8_t buffer[4] = {};
    BitWriter w;
    BitWriter_Init(&w, buffer, sizeof buffer, false);
    NetBits_WriteTableCode(&w, row.value);
    ASSERT_EQ(w.bitPosition, 5u);
    BitReader r;
    BitReader_Init(&r, buffer, 5);
    EXPECT_EQ(BitReader_ReadBits(&r, 5), row.code) << row.value;
    BitReader_Init(&r, buffer, 5);
    EXPECT_EQ(NetBits_ReadTableCode(&r), row.readBack) << row.value;
  }
  // Without a table nothing is written; with 4 keys the width is 3 (2^3 > 4).
  uint8_t buffer[8] = {};
  BitWriter w;
  BitWriter_Init(&w, buffer, sizeof buffer, false);
  NetBits_WriteKeyIndex(&w, 77);
  EXPECT_EQ(w.bitPosition, 0u);
  const uint32_t keys[4] = {11, 22, 33, 44};
  NetBits_SetKeyTable(keys, 4);
  EXPECT_EQ(NetBits_KeyIndexWidth(), 3u);
  // Key 33 has index 2. Key 0 is sent as the key count, 4, which is why two bits are not enough;
  // 99 is not in the table and is sent as 0.
  NetBits_WriteKeyIndex(&w, 33);
  NetBits_WriteKeyIndex(&w, 0);
  NetBits_WriteKeyIndex(&w, 99);
  // The table is global, so it is removed before the test ends. The reads below take raw bits and
  // do not need it.
  NetBits_SetKeyTable(nullptr, 0);
  BitReader r;
  BitReader_Init(&r, buffer, w.bitPosition);
  EXPECT_EQ(w.bitPosition, 9u);
  EXPECT_EQ(BitReader_ReadBits(&r, 3), 2u);
  EXPECT_EQ(BitReader_ReadBits(&r, 3), 4u);
  EXPECT_EQ(BitReader_ReadBits(&r, 3), 0u);
  // Per component: 16 for a negative one, round(min(|c| x 16, 15)).
  EXPECT_EQ(NetBits_PackDirection(Vec3{1.0f, -0.5f, 0.03f}), uint16_t(15 | (16 | 8) << 5 | 0 << 10));
  // -2.0 is clamped to 15 and gets the sign 16, making 31; 0.1 x 16 = 1.6 rounds to 2 and lands at
  // bit 10.
  EXPECT_EQ(NetBits_PackDirection(Vec3{-2.0f, 0.0f, 0.1f}), uint16_t((16 | 15) | 0 << 5 | 2 << 10));
}

// The codecs' own edge cases: bits written and the value read back.
TEST(NetFieldCodecTest, EdgeCasesOfEachCode) {
  QuantisationGuard guard;
  ASSERT_TRUE(NetBits_SetVectorQuantisation({9, 5, 9, 6}));
  // Heading code 11.
  struct Heading {
    // A full turn is 32768 codes, so a quarter turn is 8192 and a negative quarter wraps round to
    // three quarters, 24576.
    float yaw;
    uint32_t code;
  } headings[] = {{kPi / 2, 8192}, {-kPi / 2, 24576}, {0.0f, 0}};
  for (const Heading& h : headings) {
    Quat q;
    Quat_FromEuler(&q, Vec3{0.0f, h.yaw, 0.0f});
    const NetMsgField f = Field(11, 128);
    const Coded c = Encode(f, &q);
    ASSERT_EQ(c.bits, 16u);
    BitReader r;
    BitReader_Init(&r, c.bytes.data(), 16);
    // The sign of y travels ahead of the angle, because the angle alone cannot tell q from -q.
    EXPECT_EQ(BitReader_ReadBit(&r), q.y < 0.0f);
    EXPECT_EQ(BitReader_ReadBits(&r, 15), h.code) << h.yaw;
    Quat back;
    Decode(f, c, &back, c.bits);
    EXPECT_NEAR(std::fabs(Quat_Dot(q, back)), 1.0f, 1e-4f);
  }
  {
    // A heading whose quaternion has a negative y keeps that sign.
    Quat q;
    Quat_FromEuler(&q, Vec3{0.0f, 1.0f, 0.0f});
    // Negating all four parts keeps the rotation but flips the sign of y, which the decoded
    // quaternion must repeat.
    q = Quat{-q.x, -q.y, -q.z, -q.w};
    ASSERT_LT(q.y, 0.0f);
    const NetMsgField f = Field(11, 128);
    Quat back;
    Decode(f, Encode(f, &q), &back, 16);
    EXPECT_LT(back.y, 0.0f);
    EXPECT_NEAR(back.y, q.y, 1e-3f);
    EXPECT_NEAR(back.w, q.w, 1e-3f);
  }
  // Ranged float 13 over [0, 255] in 8 bits.
  struct Ranged {
    // With 255 steps over [0, 255] each code is worth 1.0: 0.5 rounds up to 1, and 300 and -4 are
    // clamped to the ends.
    float value;
    uint32_t code;
    float back;
  } ranged[] = {{0.0f, 0, 0.0f}, {0.5f, 1, 1.0f}, {255.0f, 255, 255.0f}, {300.0f, 255, 255.0f}, {-4.0f, 0, 0.0f}};
  for (const Ranged& row : ranged) {
    NetMsgField f = Field(13, 32);
    f.wireBits = 8;
    f.minimum = 0.0f;
    f.maximum = 255.0f;
    const Coded c = Encode(f, &row.value);
    ASSERT_EQ(c.bits, 8u);
    EXPECT_EQ(c.bytes[0], row.code) << row.value;
    float back = -1.0f;
    Decode(f, c, &back, c.bits);
    EXPECT_EQ(back, row.back);
  }
  {
    // An empty range sends code 0 and reads back its minimum.
    NetMsgField f = Field(13, 32);
    f.wireBits = 6;
    // Equal limits leave no span to scale by. The 6 bits are still sent, so the fields after it
    // keep their place in the stream.
    f.minimum = f.maximum = 3.0f;
    const float value = 9.0f;
    const Coded c = Encode(f, &value);
    EXPECT_EQ(c.bits, 6u);
    EXPECT_EQ(c.bytes[0], 0u);
    float back = 0.0f;
    Decode(f, c, &back, c.bits);
    EXPECT_EQ(back, 3.0f);
  }
  {
    // Bit range 16: bits 4-11 in two pieces of 4; the rest of the word stays.
    NetMsgField f = Field(16, 32);
    f.firstBit = 4;
    f.wireBits = 8;
    f.groupWidths[0] = f.groupWidths[1] = 4;
    // Bits 4-11 hold 0xAB; the set bits above and the 5 below must not reach the wire.
    const uint32_t sent = 0xFFFFFAB5u;
    const Coded c = Encode(f, &sent);
    ASSERT_EQ(c.bits, 8u);
    EXPECT_EQ(c.bytes[0], 0xBAu);  // the low piece (0xB) first, then 0xA
    uint32_t word = 0x12345678u;
    Decode(f, c, &word, c.bits);
    EXPECT_EQ(word, 0x12345AB8u);
  }
  // Strings 17: count, class, characters.
  struct Text {
    // Nine bits of count and class, then one width for the whole string, set by its widest
    // character: 7 bits for ASCII, 8 up to 0xFF, otherwise 16. One Greek letter makes all three
    // characters of its string cost 16.
    std::u16string text;
    uint32_t bits;
  } texts[] = {{u"abc", 9 + 21}, {u"a\u00e9", 9 + 16}, {u"x\u03a9y", 9 + 48}, {u"", 9}};
  for (const Text& t : texts) {
    NetMsgField f = Field(17, 32);
    // The length is in bytes: 16 bytes hold 8 characters, terminator included.
    f.length = 16;
    char16_t buffer[8] = {};
    std::memcpy(buffer, t.text.data(), t.text.size() * 2);
    const Coded c = Encode(f, buffer);
    EXPECT_EQ(c.bits, t.bits);
    char16_t back[8];
    // Filled with a non-zero pattern, so the comparison works only if the reader writes the
    // terminator itself.
    std::memset(back, 0xAA, sizeof back);
    Decode(f, c, back, c.bits);
    EXPECT_EQ(std::u16string(back), t.text);
  }
  // Compact ids 19.
  struct Id {
    // A 2-bit class comes first, then nothing for the all-ones id, 6 bits up to 63, 12 bits when
    // both low bytes are at most 63 (0x3F3F), or the full 32. In 0x4000 the second byte is 64, so
    // it needs the long form.
    uint32_t value, bits;
  } ids[] = {{0xFFFFFFFFu, 2}, {63, 8}, {0x0101, 14}, {0x4000, 34}, {0x3F3F, 14}};
  for (const Id& id : ids) {
    const NetMsgField f = Field(19, 32);
    const Coded c = Encode(f, &id.value);
    EXPECT_EQ(c.bits, id.bits) << id.value;
    uint32_t back = 0;
    Decode(f, c, &back, c.bits);
    EXPECT_EQ(back, id.value);
  }
  {
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    const Quat identity = Quat_Identity();
    const NetMsgField position = Field(20, 96), rotation = Field(21, 128);
    EXPECT_EQ(Encode(position, &zero).bits, 1u);
    EXPECT_EQ(Encode(rotation, &identity).bits, 1u);
    const Vec3 p{1.5f, -2.0f, 3.25f};
    // One presence bit, then sign, integer and six fraction bits per axis: 1 + 9 + 6 = 16 for x
    // and z, 1 + 5 + 6 = 12 for y.
    EXPECT_EQ(Encode(position, &p).bits, 1u + 16u + 12u + 16u);
    Vec3 back{9.0f, 9.0f, 9.0f};
    Decode(position, Encode(position, &zero), &back, 1);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    Quat q{1.0f, 1.0f, 1.0f, 1.0f};
    Decode(rotation, Encode(rotation, &identity), &q, 1);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
  }
}

// Random values of every code through writer and reader, under the
// quantisation of replication's start and the game's.
TEST(NetFieldCodecTest, RandomRoundTripsOfEveryCode) {
  QuantisationGuard guard;
  const NetVectorQuantisation quantisations[] = {{9, 5, 9, 6}, {14, 12, 13, 6}};
  // A fixed seed repeats the same generator sequence on each run, so a failure can be reproduced.
  std::mt19937 rng(202);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (const NetVectorQuantisation& q : quantisations) {
    ASSERT_TRUE(NetBits_SetVectorQuantisation(q));
    for (int round = 0; round < 40; ++round) {
      for (uint8_t code = 0; code < 24; ++code) {
        NetMsgField f = Field(code, 32);
        uint8_t value[32] = {}, back[32] = {};
        // Random bytes suit the codes that carry raw bits; codes that need a meaningful value
        // overwrite them in the switch.
        for (uint8_t& b : value) b = uint8_t(rng());
        // Kept inside the smaller quantisation, whose limits are 511 for x and z and 31 for y,
        // since clamping would break the comparison.
        const Vec3 v{unit(rng) * 300.0f, unit(rng) * 15.0f, unit(rng) * 300.0f};
        Quat rot;
        Quat_FromEuler(&rot, Vec3{unit(rng), unit(rng) * 3.0f, unit(rng) * 3.0f});
        switch (code) {
          case 0:
          case 1:
            f.storageBits = 8;
            break;
          case 7:
          case 9:
            f.storageBits = f.wireBits = 96;
            break;
          case 10:
            f.storageBits = f.wireBits = 128;
            break;
          case 2:
          case 3:
            f.storageBits = 16;
            break;
          case 6: {
            const float x = unit(rng) * 1e6f;
            std::memcpy(value, &x, 4);
            break;
          }
          case 11:
            // This code carries a heading alone; pitch or roll would be lost, so the value is a
            // pure yaw.
            Quat_FromEuler(&rot, Vec3{0.0f, unit(rng) * 3.0f, 0.0f});
            std::memcpy(value, &rot, 16);
            break;
          case 15:
          case 21:
            std::memcpy(value, &rot, 16);
            break;
          case 8:
          case 12:
          case 20:
            if (code == 8) f.storageBits = f.wireBits = 64;
            std::memcpy(value, &v, 12);
            break;
          case 13: {
            f.wireBits = 12;
            f.minimum = -5.0f;
            f.maximum = 20.0f;
            // Centre 7.5 and half-width 12.5 cover exactly the range -5 to 20, so no value is
            // clamped.
            const float x = unit(rng) * 12.5f + 7.5f;
            std::memcpy(value, &x, 4);
            break;
          }
          case 14:
            f.wireBits = 11;
            break;
          case 16:
            f.firstBit = 3;
            f.wireBits = 20;
            // The piece widths add up to the 20 wire bits.
            f.groupWidths[0] = 7;
            f.groupWidths[1] = 13;
            break;
          case 17: {
            f.length = 32;
            std::memset(value, 0, sizeof value);
            const char16_t text[] = u"w\u0444ord";
            std::memcpy(value, text, sizeof text);
            break;
          }
          case 18: {
            const uint32_t x = rng() & 0xFFFFFF;
            std::memcpy(value, &x, 4);
            break;
          }
          default:
            break;
        }
        const Coded c = Encode(f, value);
        uint32_t fixed = 0, most = 0;
        NetMsgField_WireSize(f, &fixed, &most);
        // The first size counts bytes and the second bits; together they are an upper bound on
        // what the writer may use.
        EXPECT_LE(c.bits, fixed * 8 + most) << int(code);
        Decode(f, c, back, c.bits);
        const uint32_t bytes = NetMsgField_ValueBytes(f);
        float a[4], b[4];
        std::memcpy(a, value, 16);
        std::memcpy(b, back, 16);
        switch (code) {
          case 11:
          case 15:
          case 21: {
            Quat qa, qb;
            std::memcpy(&qa, value, 16);
            std::memcpy(&qb, back, 16);
            // q and -q are the same rotation, so the absolute dot product is compared; only the
            // heading code must also keep the sign of y.
            EXPECT_NEAR(std::fabs(Quat_Dot(qa, qb)), 1.0f, 2e-3f) << int(code);
            if (code == 11) {
              EXPECT_EQ(qa.y < 0.0f, qb.y < 0.0f);
            }
            break;
          }
          case 12:
          case 20:
            // One step of the six fraction bits is the allowed error.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1.0f / 64.0f) << int(code);
            break;
          case 13:
            // 12 bits make 4095 steps over a span of 25; the error may be one step.
            EXPECT_NEAR(a[0], b[0], 25.0f / 4095.0f) << int(code);
            break;
          case 14: {
            uint32_t x, y;
            std::memcpy(&x, value, 4);
            std::memcpy(&y, back, 4);
            EXPECT_EQ(y, x & 0x7FFu);
            break;
          }
          case 16: {
            uint32_t x, y;
            std::memcpy(&x, value, 4);
            std::memcpy(&y, back, 4);
            // Bits 3-22 return in place. The others are zero because the target began zeroed and
            // the reader leaves them alone.
            EXPECT_EQ(y, x & (0xFFFFFu << 3));
            break;
          }
          default:
            EXPECT_EQ(std::memcmp(value, back, bytes), 0) << int(code);
        }
      }
    }
  }
}

// A reader that runs out gives zeros or the stated defaults.
TEST(NetFieldCodecTest, EmptyStreamsDecodeToZerosOrDefaults) {
  const uint8_t nothing[1] = {0};
  for (uint8_t code = 0; code < 24; ++code) {
    NetMsgField f = Field(code, 32);
    f.wireBits = code == 13 || code == 14 || code == 16 ? 8 : 32;
    // The one piece matches the 8 wire bits set above for code 16.
    f.groupWidths[0] = 8;
    f.minimum = 2.0f;
    f.maximum = 4.0f;
    uint8_t value[32];
    std::memset(value, 0, sizeof value);
    BitReader r;
    BitReader_Init(&r, nothing, 0);
    NetMsgField_ReadValue(f, value, &r);
    uint32_t u;
    float x[4];
    std::memcpy(&u, value, 4);
    std::memcpy(x, value, 16);
    // Missing bits become the value that means nothing for the code: no id for 19, the range's
    // minimum for 13, the identity rotation for 11 and 21.
    if (code == 19) EXPECT_EQ(u, 0xFFFFFFFFu);
    else if (code == 13) EXPECT_EQ(x[0], 2.0f);
    else if (code == 11 || code == 21) EXPECT_EQ(x[3], 1.0f) << int(code);
    else if (code == 15) continue;  // the smallest-three code 0, as the foundation unpacks it
    else
      for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(value[i], 0u) << int(code) << " byte " << i;
  }
}

// One table of code x mode x (current, sent): whether it is sent, and the
// sent value after the test.
TEST(NetFieldCodecTest, ChangeTestsByModeAndCode) {
  // Mode 1 sends on a difference, mode 2 past the threshold, mode 3 by the current value alone, so
  // 1.5 over 1.0 is sent again although it equals the sent one. The threshold's measure depends on
  // the code: for 7 a move of 0.4 stays under 0.25 and 0.5 reaches it, as squared distances 0.16
  // and 0.25 do; 9 tests each component, so three moves of 0.4 stay under 0.5. Code 8 ignores the
  // mode in these rows.
  struct Row {
    uint8_t code, mode;
    float threshold;
    float current[4], sent[4];
    bool changed;
  } rows[] = {
      // integers (as 4-byte values holding small numbers)
      {5, 1, 0, {0}, {0}, false},
      {18, 3, 0, {0}, {0}, false},
      {6, 0, 0, {1}, {0}, false},
      {6, 1, 0, {1}, {0}, true},
      {6, 2, 0.5f, {1.4f}, {1}, false},
      {6, 2, 0.5f, {1.6f}, {1}, true},
      {6, 3, 1.0f, {1.0f}, {7}, false},
      {6, 3, 1.0f, {1.5f}, {1.5f}, true},
      {6, 4, 0, {9}, {0}, false},
      {7, 1, 0, {1, 2, 3}, {1, 2, 3}, false},
      {7, 2, 0.25f, {1.4f, 0, 0}, {1, 0, 0}, false},
      {7, 2, 0.25f, {1.5f, 0, 0}, {1, 0, 0}, true},
      {12, 2, 1.0f, {0.6f, 0.6f, 0.6f}, {0, 0, 0}, true},
      {20, 3, 0, {5, 5, 5}, {0, 0, 0}, false},
      {9, 2, 0.5f, {0.4f, 0.4f, 0.4f}, {0, 0, 0}, false},
      {9, 2, 0.5f, {0, 0.6f, 0}, {0, 0, 0}, true},
      {8, 0, 0, {1, 0}, {0, 0}, true},
      {8, 4, 0, {0, 1}, {0, 0}, true},
      {8, 2, 0, {1, 1}, {1, 1}, false},
      {10, 1, 0, {0, 0, 0, 1}, {0, 0, 0, 1}, false},
      {15, 2, 0.01f, {0, 0.0998f, 0, 0.995f}, {0, 0, 0, 1}, false},
      {15, 2, 0.01f, {0, 0.199f, 0, 0.98f}, {0, 0, 0, 1}, true},
      {21, 2, 0.01f, {0, 0, 0, -1}, {0, 0, 0, 1}, false},
      {11, 1, 0, {0, 0.5f, 0, 0.5f}, {0, 0, 0, 1}, true},
      {22, 1, 0, {1}, {0}, false},
  };
  for (const Row& row : rows) {
    NetMsgField f = Field(row.code, 32, row.mode, row.threshold);
    uint8_t current[16], sent[16];
    std::memcpy(current, row.current, 16);
    std::memcpy(sent, row.sent, 16);
    EXPECT_EQ(NetMsgField_HasChanged(f, current, sent), row.changed) << int(row.code) << " mode " << int(row.mode);
    const uint32_t bytes = NetMsgField_ValueBytes(f);
    // The sent value moves only when the field is sent. Small steps therefore add up against the
    // last sent value: from 1, 1.4 is held back at threshold 0.5, but 1.6 goes out.
    if (row.changed) EXPECT_EQ(std::memcmp(sent, current, bytes), 0) << int(row.code);
    else EXPECT_EQ(std::memcmp(sent, row.sent, 16), 0) << int(row.code);
  }
  // Integers by storage width: only the stored bytes count; mode 3 while nonzero.
  struct IntRow {
    // 0x0100 in an 8-bit field equals 0, as its low byte is 0. Integers are not sent in mode 2,
    // nor at a width of 24.
    uint8_t code, width, mode;
    uint32_t current, sent;
    bool changed;
  } ints[] = {{0, 8, 1, 0x0100, 0x0000, false}, {0, 8, 1, 0x01, 0x02, true}, {3, 16, 1, 0x10000, 0, false},
              {4, 32, 1, 0x10000, 0, true},     {14, 8, 3, 0x100, 0x100, false}, {19, 32, 3, 1, 1, true},
              {4, 24, 1, 1, 0, false},          {2, 16, 2, 5, 0, false}};
  for (const IntRow& row : ints) {
    NetMsgField f = Field(row.code, row.width, row.mode);
    uint32_t current = row.current, sent = row.sent;
    EXPECT_EQ(NetMsgField_HasChanged(f, reinterpret_cast<uint8_t*>(&current), reinterpret_cast<uint8_t*>(&sent)),
              row.changed)
        << int(row.code) << " width " << int(row.width);
  }
  {
    // A bit range compares and takes only its own bits.
    NetMsgField f = Field(16, 32);
    f.firstBit = 4;
    f.wireBits = 8;
    // The set bits lie in 0-3 and 12-15, outside the range 4-11, so nothing has changed.
    uint32_t current = 0x0000F00Fu, sent = 0x00000000u;
    EXPECT_FALSE(NetMsgField_HasChanged(f, reinterpret_cast<uint8_t*>(&current), reinterpret_cast<uint8_t*>(&sent)));
    current = 0x0000F0FFu;
    EXPECT_TRUE(NetMsgField_HasChanged(f, reinterpret_cast<uint8_t*>(&current), reinterpret_cast<uint8_t*>(&sent)));
    // Just the range's bits are taken over: 0xF0FF leaves 0x00F0, without the low and high digits.
    EXPECT_EQ(sent, 0x00000FF0u & 0x0000F0FFu);
  }
  {
    // Strings compare up to the terminator and copy the whole buffer.
    NetMsgField f = Field(17, 32);
    f.length = 12;
    // The texts agree up to the terminator; x, y and z behind it do not count as a change.
    char16_t current[6] = {u'a', u'b', 0, u'x', u'y', u'z'}, sent[6] = {u'a', u'b', 0, 0, 0, 0};
    EXPECT_FALSE(NetMsgField_HasChanged(f, reinterpret_cast<uint8_t*>(current), reinterpret_cast<uint8_t*>(sent)));
    current[1] = u'c';
    EXPECT_TRUE(NetMsgField_HasChanged(f, reinterpret_cast<uint8_t*>(current), reinterpret_cast<uint8_t*>(sent)));
    // Once a real change is found all 12 bytes are copied, the characters behind the terminator
    // included.
    EXPECT_EQ(std::memcmp(current, sent, 12), 0);
  }
}

}  // namespace
