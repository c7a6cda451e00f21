// The 16-bit check of a level descriptor's deciphered record and the default
// level-descriptor key: shared by the reader of "dlcl" chunks and the writer
// of level files, so both must change together.
#pragma once
#include <cstdint>

constexpr uint32_t kLevelDescCheckSeed = 0x5EED1D5Cu;
constexpr uint32_t kLevelDescCheckMultiplier = 0x1003Fu;
// Records longer than this carry the check 0.
constexpr uint32_t kLevelDescCheckMaxBytes = 2048;
// The default key: 16 characters, read as four little-endian words.
constexpr char kLevelDescDefaultKeyText[17] = "_ZIG4KORBLUNTEX_";

inline uint16_t LevelDesc_ComputeCheck(const uint8_t* bytes, uint64_t length) {
  if (length > kLevelDescCheckMaxBytes) return 0;
  uint32_t h = kLevelDescCheckSeed;
  for (uint64_t i = 0; i < length; ++i) h = h * kLevelDescCheckMultiplier + bytes[i];
  return uint16_t((h ^ (h >> 16)) & 0xFFFFu);
}
