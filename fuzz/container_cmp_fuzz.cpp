// Fuzzes the Huffman ("OrvexCmp") container decoder.
#include "fuzz/container_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzContainerDecoder(kCodecHuffman, data, size);
}
