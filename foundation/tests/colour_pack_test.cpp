// The 0xAARRGGBB packing of four float channels, with and without the clamp.
#include <gtest/gtest.h>

#include <limits>

#include "foundation/graphics/colour_pack.h"

TEST(ColourPack, ChannelsTruncateIntoTheirBytesAndTheClampHoldsThemToOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    ColourF colour;
    uint32_t clamp;
    uint32_t packed;
  };
  const Case cases[] = {
      {{1, 0, 0, 1}, 0, 0xFFFF0000u},
      {{0.5f, 0.25f, 0.999f, 0.1f}, 0, 0x197F3FFEu},  // 127.5 -> 127, 63.75 -> 63, 254.7 -> 254, 25.5 -> 25
      {{2.0f, -1.0f, 0.5f, 1.5f}, 1, 0xFFFF007Fu},    // held to [0, 1]
      {{2.0f, 0, 0, 1}, 0x100, 0xFFFE0000u},          // only the low byte of the flag counts: 510 -> 0xFE
      {{nan, 0, 0, 1}, 1, 0xFF000000u},
  };
  for (const Case& c : cases) EXPECT_EQ(Colour_PackARGB(c.colour, c.clamp), c.packed) << std::hex << c.packed;
}
