// Runs the IVF reader and the VP8 decoder over arbitrary bytes: the file
// header (signature, rate and scale), every frame header's size and the
// frame data meet every truncation. Seeds: orvex_sample_data --fuzz-seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "gui/movies/ivf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static IvfReader* reader = IvfReader_Create();
  if (!reader || size > (4u << 20)) return 0;
  std::FILE* f = std::tmpfile();
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::rewind(f);
  IvfReader_OpenStream(reader, f, "fuzz.ivf");
  for (int i = 0; i < 64 && IvfReader_ReadFrame(reader); ++i) {
    const IvfImage& im = reader->image;
    // Touch the corners of every plane the decoder handed out.
    if (reader->hasImage && im.width && im.height) {
      volatile uint8_t sink = im.planes[0][0];
      sink = im.planes[0][size_t(im.height - 1) * im.strides[0] + im.width - 1];
      sink = im.planes[2][size_t((im.height - 1) >> 1) * im.strides[2] + ((im.width - 1) >> 1)];
      (void)sink;
    }
  }
  IvfReader_Close(reader);
  return 0;
}
