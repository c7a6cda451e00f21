// Writer of IVF movie files for tests, the fuzz seeds and the sample data:
// VP8 frames from the VP8 encoder, put together with any header values
// (hostile ones included) and frame sizes.
//
//   std::vector<IvfFrame> frames = IvfWriter_EncodeBars(320, 180, 10, 25);
//   std::vector<uint8_t> file = IvfWriter_File(IvfWriter_Header(25, 1, 320, 180, 10), frames);
#pragma once
#include <cstdint>
#include <vector>

struct IvfFrame {
  std::vector<uint8_t> data;
  uint32_t size;  // the size written in the frame header (the data's by default)
};

// A 32-byte "DKIF" header.
std::vector<uint8_t> IvfWriter_Header(uint32_t rate, uint32_t scale, uint16_t width, uint16_t height,
                                      uint32_t frameCount);
// The header and the frames back to back (12-byte frame headers, the
// timestamp is the frame's index).
std::vector<uint8_t> IvfWriter_File(const std::vector<uint8_t>& header, const std::vector<IvfFrame>& frames);

// The eight colour bars at 75 % (white, yellow, cyan, green, magenta, red,
// blue, black) from left to right, as 8-bit RGB of bar i.
void IvfWriter_BarColour(uint32_t bar, uint8_t rgb[3]);
// VP8 frames of the colour bars at width x height (any size from 2 x 2),
// the first a key frame; `count` frames at `fps` frames per second. Each
// frame moves a small white square along the bottom edge so that frames
// differ. Empty when the encoder fails.
std::vector<IvfFrame> IvfWriter_EncodeBars(uint32_t width, uint32_t height, uint32_t count, uint32_t fps);
// A whole colour-bar movie.
std::vector<uint8_t> IvfWriter_BarsFile(uint32_t width, uint32_t height, uint32_t count, uint32_t rate,
                                        uint32_t scale);

// Seeds of the reader's fuzz target.
std::vector<std::vector<uint8_t>> IvfWriter_FuzzSeeds();
