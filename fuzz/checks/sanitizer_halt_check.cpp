// The fuzz build's own check that a sanitizer report halts the input that
// caused it: an input starting with "U" overflows a signed integer, one
// starting with "A" reads past a heap block. Any other input does nothing.
// Built with the fuzz targets' flags; run on one file it must fail.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {
volatile int32_t g_sink = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (data[0] == 'U') {
    int32_t v = INT32_MAX - 1;
    for (size_t i = 0; i < size + 1; ++i) v += g_sink + 1;
    g_sink = v;
  } else if (data[0] == 'A') {
    char* block = new char[size];
    std::memcpy(block, data, size);
    g_sink = block[size];
    delete[] block;
  }
  return 0;
}
