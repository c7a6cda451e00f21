// Messages written with the bit writer, as seeds of the bit reader's fuzz
// target: each seed is a sequence of operations in the target's own form
// (a 3-bit operation code, then that operation's bits).
#pragma once
#include <cstdint>
#include <vector>

// Operation codes of the bit reader's fuzz input.
enum BitStreamFuzzOp : uint32_t {
  kBitStreamFuzzBit = 0,
  kBitStreamFuzzBits = 1,         // 5-bit count n, then n bits (n = 0 means 32)
  kBitStreamFuzzPackedFloat = 2,
  kBitStreamFuzzFixedFloat = 3,   // 4-bit integer width, 4-bit fraction width, then the word
  kBitStreamFuzzRangedFloat = 4,  // 6-bit count n, then n bits
  kBitStreamFuzzUnitVector = 5,
};

std::vector<std::vector<uint8_t>> BitStreamWriter_FuzzSeeds();
