// The body shared by the container decoder fuzz targets: the input is a
// container file after its 8 magic bytes, decoded by one codec with read
// sizes taken from the data itself, the output bounded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/container_codec.h"
#include "resources/container_lzma.h"

inline int FuzzContainerDecoder(int32_t codec, const uint8_t* data, size_t size) {
  static bool limited = [] {
    LzmaDecoder_SetMemoryLimit(uint64_t(64) << 20);  // stay inside the fuzzer's memory budget
    return true;
  }();
  (void)limited;
  static ContainerDecoder dec;  // reused like a slot's record
  ContainerMemoryInput in(data, size);
  if (Codec_Init(&dec, codec, &in, "fuzz")) {
    std::vector<uint8_t> out(70000);
    uint64_t total = 0;
    uint32_t step = size ? uint32_t(data[0]) * 271 + 1 : 1;  // up to ~69000, past the direct-read size
    while (total < (uint64_t(8) << 20)) {
      uint32_t n = Codec_Read(&dec, out.data(), step);
      total += n;
      if (n < step) break;
      step = step * 7 % 69001 + 1;
    }
  }
  Codec_End(&dec);
  return 0;
}
