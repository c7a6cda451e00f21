#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/streams/byte_hash.h"

// The four-byte steps give the value of h = h * M + b byte by byte, for
// every length and for a hash continued over split pieces.
TEST(ByteHashTest, MatchesTheByteByByteFormula) {
  std::vector<uint8_t> bytes(37);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 97 + 200);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    uint32_t h = kByteHashSeed;
    for (size_t i = 0; i < n; ++i) h = h * kByteHashMultiplier + bytes[i];
    EXPECT_EQ(ByteHash_Compute(bytes.data(), n), h) << n;
    if (n >= 3) {
      EXPECT_EQ(ByteHash_Update(ByteHash_Compute(bytes.data(), 3), bytes.data() + 3, n - 3), h) << n;
    }
  }
  EXPECT_EQ(ByteHash_Compute(nullptr, 0), kByteHashSeed);
}
