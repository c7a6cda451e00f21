// The multiplicative byte hash behind every check word of stored game data
// (the checkpoint buffer's checksum, the profile image, the statistics
// blocks): h = h * kByteHashMultiplier + b for each byte b in order, from
// kByteHashSeed, all 32-bit and wrapping. Stored files depend on these
// constants: never change them.
//
//   uint32_t word = ByteHash_Compute(bytes, n);               // check word
//   uint32_t sum = ByteHash_Compute(bytes, n) ^ kByteHashXor;  // checksum form
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kByteHashSeed = 0x2F1C6A93u;
constexpr uint32_t kByteHashMultiplier = 33u;
// Combined by XOR into the checksum forms (checkpoint buffer, profile image).
constexpr uint32_t kByteHashXor = 0x5A17C3E9u;

// Continues a running hash over len bytes.
uint32_t ByteHash_Update(uint32_t hash, const void* data, size_t len);
// From the seed.
inline uint32_t ByteHash_Compute(const void* data, size_t len) { return ByteHash_Update(kByteHashSeed, data, len); }
