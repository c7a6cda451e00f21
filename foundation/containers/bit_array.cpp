#include "foundation/containers/bit_array.h"

#include <cstring>

#include "foundation/memory/allocator.h"

BitArray::~BitArray() { BitArray_Free(this); }

bool BitArray_Resize(BitArray* bits, uint32_t bitCount, bool keep, bool clear) {
  const uint32_t needed = uint32_t((uint64_t(bitCount) + 31) >> 5);
  if (bits->wordCount < needed) {
    uint32_t* fresh = static_cast<uint32_t*>(Allocator_AllocArray(bits->allocator, 4, needed));
    if (!fresh) return false;
    // New words always start at zero: without `keep` the old contents are
    // dropped, and stale heap bytes must not read as set bits.
    std::memset(fresh, 0, uint64_t(needed) * 4);
    if (keep && bits->wordCount) std::memcpy(fresh, bits->words, uint64_t(bits->wordCount) * 4);
    Allocator_FreeArray(bits->allocator, bits->words);
    bits->words = fresh;
    bits->wordCount = needed;
    bits->bitCount = 0;
  }
  if (bitCount > bits->bitCount) bits->bitCount = bitCount;
  if (clear && bits->wordCount) std::memset(bits->words, 0, uint64_t(bits->wordCount) * 4);
  return true;
}

void BitArray_Free(BitArray* bits) {
  Allocator_FreeArray(bits->allocator, bits->words);
  bits->words = nullptr;
  bits->wordCount = 0;
  bits->bitCount = 0;
}

void BitArray_ClearUsed(BitArray* bits) {
  if (bits->wordCount == 0) return;
  const uint32_t last = bits->wordCount - 1;
  if (last) std::memset(bits->words, 0, uint64_t(last) * 4);
  const uint32_t used = bits->bitCount & 31;
  bits->words[last] = used ? (bits->words[last] & ~((1u << used) - 1)) : 0;
}

bool BitArray_Get(const BitArray* bits, uint32_t index) {
  if (index >= bits->bitCount || (index >> 5) >= bits->wordCount) return false;
  return (bits->words[index >> 5] >> (index & 31)) & 1;
}

void BitArray_Set(BitArray* bits, uint32_t index, bool on) {
  if (index >= bits->bitCount || (index >> 5) >= bits->wordCount) return;
  const uint32_t mask = 1u << (index & 31);
  if (on)
    bits->words[index >> 5] |= mask;
  else
    bits->words[index >> 5] &= ~mask;
}
