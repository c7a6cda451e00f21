#include "foundation/graphics/colour_pack.h"

namespace {
uint32_t ColourPackChannel(float v, bool clamp) {
  if (!(v == v)) return 0;  // no number
  if (clamp) v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  const float scaled = v * 255.0f;
  // Beyond what 32 bits hold the byte is taken from the held value.
  const float held = scaled > 2147483520.0f ? 2147483520.0f : (scaled < -2147483520.0f ? -2147483520.0f : scaled);
  return uint32_t(int32_t(held)) & 0xFFu;
}
}  // namespace

uint32_t Colour_PackARGB(const ColourF& c, uint32_t clamp) {
  const bool held = (clamp & 0xFFu) != 0;
  return ColourPackChannel(c.a, held) << 24 | ColourPackChannel(c.r, held) << 16 | ColourPackChannel(c.g, held) << 8 |
         ColourPackChannel(c.b, held);
}
