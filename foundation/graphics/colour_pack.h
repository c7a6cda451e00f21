// Packing a colour of four floats into the 32-bit 0xAARRGGBB word the
// quads, text and GUI elements carry.
#pragma once
#include <cstdint>

struct ColourF {
  float r, g, b, a;
};

// Each channel times 255, truncated toward zero, into its byte (alpha in
// the top byte). When the low byte of `clamp` is not 0 each channel is held
// to [0, 1] first; without it a channel outside keeps only the low byte of
// its truncated value, and a channel that is no number gives 0.
uint32_t Colour_PackARGB(const ColourF& colour, uint32_t clamp);
