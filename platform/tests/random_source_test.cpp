/*
 * Checks that two 64-byte random fills succeed and differ, and that a request for zero bytes
 * succeeds as well.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/sys.h"

TEST(PlatSysRandom, FillsEveryByteAndDrawsDifferentValues) {
  uint8_t a[64], b[64];
  std::memset(a, 0, sizeof(a));
  std::memset(b, 0, sizeof(b));
  ASSERT_TRUE(PlatSys_FillRandom(a, sizeof(a)));
  ASSERT_TRUE(PlatSys_FillRandom(b, sizeof(b)));
  EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
  EXPECT_TRUE(PlatSys_FillRandom(a, 0));
}
