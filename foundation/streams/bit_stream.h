// Bit streams for network messages and replicated state: values packed into
// a byte buffer at bit granularity, most significant bit first (bit p lives
// in byte p / 8 at bit 7 - p % 8), with the engine's quantisations on top.
//
//   uint8_t buffer[64] = {};                 // zero-filled: the writer ORs bits in
//   BitWriter w;
//   BitWriter_Init(&w, buffer, sizeof buffer, false);
//   BitWriter_WriteBits(&w, 5, 3);
//   BitWriter_WritePackedFloat(&w, -3.25f);
//   if (w.overflow) ...                      // a write past the capacity was refused
//
//   BitReader r;
//   BitReader_Init(&r, buffer, w.bitPosition);
//   uint32_t v = BitReader_ReadBits(&r, 3);  // an exhausted reader gives zeros
#pragma once
#include <cstdint>

struct BitWriter {
  uint32_t bitPosition = 0;  // bits written so far
  uint32_t reserved = 0;     // 0 when set up; not used by the operations
  uint32_t capacity = 0;     // buffer size in bytes
  uint32_t spare = 0;        // not used by the operations
  uint8_t* buffer = nullptr;
  bool ownsBuffer = false;   // BitWriter_Destroy frees the buffer to the aligned heap
  // Set when a write would have gone past the capacity; that write was
  // refused whole and the position did not move.
  bool overflow = false;
};

struct BitReader {
  int32_t bitsLeft = 0;      // unread bits; 0 once exhausted
  uint32_t bitPosition = 0;  // index of the next bit
  const uint8_t* data = nullptr;
};

// Sets up a writer over a zero-filled buffer of `capacity` bytes.
void BitWriter_Init(BitWriter* w, uint8_t* buffer, uint32_t capacity, bool ownsBuffer);
// A writer over a new zero-filled buffer from the aligned heap, which it
// owns. False (writer with no room) when out of memory.
bool BitWriter_Create(BitWriter* w, uint32_t capacity);
void BitWriter_Destroy(BitWriter* w);
// Bytes in use: (bit position + 7) / 8.
inline uint32_t BitWriter_BytesUsed(const BitWriter* w) { return (w->bitPosition + 7) / 8; }

// Appends the low n bits (1..32) of value, MSB first. False, with nothing
// written and the overflow flag set, when they do not fit in the capacity;
// false for n outside 1..32.
bool BitWriter_WriteBits(BitWriter* w, uint32_t value, uint32_t n);
// A 2-bit range selector and a fixed-point word (13 to 23 bits in all).
bool BitWriter_WritePackedFloat(BitWriter* w, float x);
// 8 bits for x, 8 for z, 1 for the sign of y (17 bits). `v` holds x, y, z.
bool BitWriter_WriteUnitVector(BitWriter* w, const float* v);

// Packs x into 1 + i + f bits: bit 0 the sign (1 for negative or NaN), bits
// 1..f the truncated fraction, bits f+1..f+i the integer part clamped to
// 2^i - 1. NaN packs as a negative zero; infinities clamp. i + f <= 31.
void FixedPoint_Pack(float x, uint32_t* word, uint32_t i, uint32_t f);
void FixedPoint_Unpack(uint32_t word, float* out, uint32_t f);

// A reader over `bitCount` bits of data.
void BitReader_Init(BitReader* r, const uint8_t* data, uint32_t bitCount);
// The next bit; false when exhausted.
bool BitReader_ReadBit(BitReader* r);
// The next n bits (0..32) as an unsigned number. When fewer are left (or n
// is above 32): 0, the reader exhausted, the position kept.
uint32_t BitReader_ReadBits(BitReader* r, uint32_t n);
// Reads what BitWriter_WritePackedFloat wrote; 0 when exhausted.
void BitReader_ReadPackedFloat(BitReader* r, float* out);
// Reads 1 + i + f bits and unpacks them; 0 when exhausted.
void BitReader_ReadFixedFloat(BitReader* r, float* out, uint32_t i, uint32_t f);
// n below 32: v * (max - min) / (2^n - 1) + min over n bits read (min when
// exhausted, and for n = 0 or above 32, which read nothing); n = 32: the
// float's own bit pattern.
float BitReader_ReadRangedFloat(BitReader* r, float min, float max, uint32_t n);
// Reads what BitWriter_WriteUnitVector wrote into out[0..2].
void BitReader_ReadUnitVector(BitReader* r, float* out);
