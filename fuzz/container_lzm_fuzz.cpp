// Fuzzes the LZMA ("OrvexLzm") container decoder.
#include "fuzz/container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzContainerDecoder(kCodecLzma, data, size);
}
