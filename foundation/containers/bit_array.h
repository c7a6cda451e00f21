// A bit array over 32-bit words: bit i is bit (i & 31) of word i >> 5. The
// word storage only grows; the bit count records the largest size asked for.
#pragma once
#include <cstdint>

class Allocator;

struct BitArray {
  Allocator* allocator = nullptr;  // null = aligned heap
  uint32_t* words = nullptr;
  uint32_t wordCount = 0;
  uint32_t bitCount = 0;

  BitArray() = default;
  explicit BitArray(Allocator* a) : allocator(a) {}
  ~BitArray();
  BitArray(const BitArray&) = delete;
  BitArray& operator=(const BitArray&) = delete;
};

// Makes room for bitCount bits. When more words are needed they are
// allocated (with `keep` the old words are copied; new words start at zero)
// and the bit count restarts from bitCount; otherwise the bit count becomes
// the larger of the two. With `clear` every word is zeroed. False, with
// nothing changed, when the words cannot be allocated.
bool BitArray_Resize(BitArray* bits, uint32_t bitCount, bool keep, bool clear);
// Releases the words; word and bit counts become 0.
void BitArray_Free(BitArray* bits);
// Zeroes the bits below the bit count: every word but the last, and in the
// last the bits below (bitCount & 31); the bits above stay. A bit count that
// fills the last word zeroes it whole.
void BitArray_ClearUsed(BitArray* bits);

// Bit access; indices at or beyond the bit count read false and are not set.
bool BitArray_Get(const BitArray* bits, uint32_t index);
void BitArray_Set(BitArray* bits, uint32_t index, bool on);
