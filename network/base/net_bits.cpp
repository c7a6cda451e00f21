// Var-uints, optional words and quantised vectors.
#include "network/base/net_bits.h"

#include <cmath>
#include <initializer_list>

#include "foundation/ids/entity_ids.h"
#include "foundation/streams/bit_stream.h"

namespace {
// Shared by all the vector coders below. The stream does not carry these widths, so writer and
// reader must hold the same values or every field after the first mismatch is read from the wrong
// bits.
NetVectorQuantisation g_quantisation;
// Payload bits for each 2-bit class. Writer and reader both index this array, so a change here
// changes the wire format.
constexpr uint32_t kVarUIntWidths[4] = {2, 12, 18, 24};
}  // namespace

bool NetBits_SetVectorQuantisation(const NetVectorQuantisation& q) {
  // The sum is taken in 64 bits so that huge counts cannot wrap past the test. All three axes are
  // checked before the assignment, so a refusal leaves the old setting whole. The defaults give
  // 21, 19 and 20 bits.
  for (uint32_t bits : {q.intBitsX, q.intBitsY, q.intBitsZ})
    if (uint64_t(bits) + q.fractionBits + 1 > 32) return false;
  g_quantisation = q;
  return true;
}

const NetVectorQuantisation& NetBits_VectorQuantisation() { return g_quantisation; }

void NetBits_WriteVarUInt(uint32_t value, BitWriter* w) {
  // The class goes first because it tells the reader how many bits follow. 3 costs 4 bits in all,
  // 2047 costs 14 and 2048 costs 20. Only the low 24 bits of a value are sent.
  const uint32_t cls = value <= 3 ? 0 : value <= 2047 ? 1 : value <= 0x3FFFFu ? 2 : 3;
  BitWriter_WriteBits(w, cls, 2);
  BitWriter_WriteBits(w, value & ((1u << kVarUIntWidths[cls]) - 1u), kVarUIntWidths[cls]);
}

uint32_t NetBits_ReadVarUInt(BitReader* r) {
  const uint32_t cls = BitReader_ReadBits(r, 2);
  return BitReader_ReadBits(r, kVarUIntWidths[cls & 3u]);
}

void NetBits_WriteOptionalUInt32(uint32_t value, BitWriter* w) {
  BitWriter_WriteBits(w, value != 0 ? 1u : 0u, 1);
  if (value != 0) BitWriter_WriteBits(w, value, 32);
}

uint32_t NetBits_ReadOptionalUInt32(BitReader* r) { return BitReader_ReadBit(r) ? BitReader_ReadBits(r, 32) : 0; }

void NetBits_WriteOptionalId(uint32_t id, BitWriter* w) {
  // An id of 0 is a real id here and is sent in full; only kEntityGuidNone shrinks to the single
  // bit.
  BitWriter_WriteBits(w, id != kEntityGuidNone ? 1u : 0u, 1);
  if (id != kEntityGuidNone) NetBits_WriteVarUInt(id, w);
}

uint32_t NetBits_ReadOptionalId(BitReader* r) {
  return BitReader_ReadBit(r) ? NetBits_ReadVarUInt(r) : kEntityGuidNone;
}

// Sign in bit 0, the truncated fraction above it, the whole part (clamped
// to the axis range) on top.
uint32_t NetBits_QuantiseAxis(uint32_t intBits, float value) {
  const uint32_t f = g_quantisation.fractionBits;
  const bool negative = value < 0.0f;
  float magnitude = std::fabs(value);
  // A NaN has no defined integer conversion, so it is coded as plain 0; its sign bit is clear too,
  // since NaN < 0 is false.
  if (!(magnitude == magnitude)) magnitude = 0.0f;  // NaN
  const float whole = std::floor(magnitude);
  const float fraction = magnitude - whole;
  // Held as a double because a float cannot represent large limits such as 2^31 - 1 exactly. With
  // 14 whole bits the limit is 16383.
  const double limit = double((uint64_t(1) << intBits) - 1);
  const uint32_t wholeCode = uint32_t(whole < limit ? whole : limit);
  const uint32_t fractionCode = uint32_t(fraction * float(1u << f)) & ((1u << f) - 1u);
  // With 6 fraction bits, -2.75 gives sign 1, fraction 48 and whole 2: 1 + 96 + 256 = 353.
  return (negative ? 1u : 0u) | (fractionCode << 1) | (wholeCode << (f + 1));
}

float NetBits_UnquantiseAxis(uint32_t intBits, uint32_t code) {
  const uint32_t f = g_quantisation.fractionBits;
  // Undoes the packing: 353 >> 7 is 2, and the next line finds 48, so the result is -(2 + 48/64) =
  // -2.75. The mask drops bits above the axis's width.
  const uint32_t whole = uint32_t((uint64_t(code) >> (f + 1)) & ((uint64_t(1) << intBits) - 1));
  const uint32_t fraction = (code >> 1) & ((1u << f) - 1u);
  const float v = float(whole) + float(fraction) / float(1u << f);
  return (code & 1u) ? -v : v;
}

void NetBits_WriteQuantisedVector(const Vec3& v, BitWriter* w) {
  const NetVectorQuantisation& q = g_quantisation;
  BitWriter_WriteBits(w, NetBits_QuantiseAxis(q.intBitsX, v.x), q.intBitsX + q.fractionBits + 1);
  BitWriter_WriteBits(w, NetBits_QuantiseAxis(q.intBitsY, v.y), q.intBitsY + q.fractionBits + 1);
  BitWriter_WriteBits(w, NetBits_QuantiseAxis(q.intBitsZ, v.z), q.intBitsZ + q.fractionBits + 1);
}

void NetBits_ReadQuantisedVector(Vec3* out, BitReader* r) {
  const NetVectorQuantisation& q = g_quantisation;
  // The axes must be read in the order they were written, x, y, z, each at its own width.
  const uint32_t x = BitReader_ReadBits(r, q.intBitsX + q.fractionBits + 1);
  const uint32_t y = BitReader_ReadBits(r, q.intBitsY + q.fractionBits + 1);
  const uint32_t z = BitReader_ReadBits(r, q.intBitsZ + q.fractionBits + 1);
  *out = Vec3{NetBits_UnquantiseAxis(q.intBitsX, x), NetBits_UnquantiseAxis(q.intBitsY, y),
              NetBits_UnquantiseAxis(q.intBitsZ, z)};
}

void NetBits_UnquantiseVector(Vec3* out, uint32_t codeX, uint32_t codeY, uint32_t codeZ) {
  const NetVectorQuantisation& q = g_quantisation;
  *out = Vec3{NetBits_UnquantiseAxis(q.intBitsX, codeX), NetBits_UnquantiseAxis(q.intBitsY, codeY),
              NetBits_UnquantiseAxis(q.intBitsZ, codeZ)};
}

namespace {
uint32_t NetDirectionComponent(float c) {
  float m = std::fabs(c) * 16.0f;
  if (!(m == m)) m = 0.0f;
  // Capped before rounding so the result fits four bits and cannot spill into the sign at 16. 0.5
  // gives 8, and -1 gives 16 + 15 = 31.
  if (m > 15.0f) m = 15.0f;
  return (c < 0.0f ? 16u : 0u) | uint32_t(std::lround(m));
}
}  // namespace

uint16_t NetBits_PackDirection(const Vec3& v) {
  // (1, 0, -0.5) packs as 15, 0 and 24 << 10, which is 24591. Bit 15 stays clear.
  return uint16_t(NetDirectionComponent(v.x) | NetDirectionComponent(v.y) << 5 | NetDirectionComponent(v.z) << 10);
}

uint16_t NetBits_ReadUInt16(BitReader* r) { return uint16_t(BitReader_ReadBits(r, 16)); }

int32_t NetBits_ReadUInt16Minus1(BitReader* r) {
  // A transmitted 0 gives -1 as well, so callers cannot tell it from a short reader.
  if (r->bitsLeft < 16) {
    BitReader_ReadBits(r, 16);  // empties the reader
    return -1;
  }
  return int32_t(BitReader_ReadBits(r, 16)) - 1;
}

bool NetBits_ReadBool(BitReader* r) { return BitReader_ReadBit(r); }

uint32_t NetBits_ReadOptionalUInt32OrNone(BitReader* r) {
  // Unlike NetBits_ReadOptionalUInt32, this keeps a transmitted 0 distinct from an absent word.
  return BitReader_ReadBit(r) ? BitReader_ReadBits(r, 32) : 0xFFFFFFFFu;
}

void BitWriter_WriteOptionalUnitVector(BitWriter* w, const Vec3& v) {
  // The zero vector has no direction to encode, so it travels as the absent case.
  const bool present = v.x != 0.0f || v.y != 0.0f || v.z != 0.0f;
  BitWriter_WriteBits(w, present ? 1u : 0u, 1);
  if (!present) return;
  const float c[3] = {v.x, v.y, v.z};
  BitWriter_WriteUnitVector(w, c);
}

void BitReader_ReadOptionalUnitVector(BitReader* r, Vec3* out) {
  *out = Vec3{0.0f, 0.0f, 0.0f};
  if (!BitReader_ReadBit(r)) return;
  float c[3] = {0.0f, 0.0f, 0.0f};
  BitReader_ReadUnitVector(r, c);
  *out = Vec3{c[0], c[1], c[2]};
}

namespace {
const uint32_t* g_keyTable = nullptr;
uint32_t g_keyCount = 0;
uint32_t g_keyWidth = 0;
// Must stay ascending: the writer takes the first entry that is large enough, and the position is
// what goes on the wire.
constexpr uint32_t kTableCodes[26] = {128,   256,   384,   768,   1024,   8192,   10240,  12288,  12800,
                                      13056, 13312, 14336, 20480, 24576,  28672,  32768,  49152,  53248,
                                      65536, 81920, 131072, 163840, 180224, 196608, 196609, 268435456};
}  // namespace

void NetBits_SetKeyTable(const uint32_t* keys, uint32_t count) {
  g_keyTable = keys && count ? keys : nullptr;
  g_keyCount = g_keyTable ? count : 0;
  g_keyWidth = 0;
  // The width must also fit the count itself, which stands for key 0. Four keys need indices 0 to
  // 4, hence 3 bits; three keys need only 2.
  if (g_keyTable)
    while (g_keyWidth < 32 && (uint64_t(1) << g_keyWidth) <= g_keyCount) ++g_keyWidth;
}

uint32_t NetBits_KeyIndexWidth() { return g_keyWidth; }

void NetBits_WriteKeyIndex(BitWriter* w, uint32_t key) {
  if (g_keyWidth == 0) return;
  uint32_t index = 0;
  if (key == 0) index = g_keyCount;
  else
    for (uint32_t i = 0; i < g_keyCount; ++i)
      if (g_keyTable[i] == key) {
        index = i;
        // The first match wins if a key is listed twice.
        break;
      }
  BitWriter_WriteBits(w, index, g_keyWidth);
}

void NetBits_WriteTableCode(BitWriter* w, uint32_t value) {
  // The default covers values above the last entry. 300 stops at 384 and sends 2, so the reader
  // gets 384: values are rounded up to an entry.
  uint32_t index = 25;
  for (uint32_t i = 0; i < 26; ++i)
    if (kTableCodes[i] >= value) {
      index = i;
      break;
    }
  BitWriter_WriteBits(w, index, 5);
}

uint32_t NetBits_ReadTableCode(BitReader* r) {
  const uint32_t index = BitReader_ReadBits(r, 5);
  // Five bits can hold 26 to 31, which lie beyond the table and answer 0.
  return index < 26 ? kTableCodes[index] : 0;
}
