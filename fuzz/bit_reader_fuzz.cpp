// Runs the bit reader over arbitrary bytes: the stream itself names the
// operations (see tools/bit_stream_writer.h), so every read of the reader
// meets every kind of truncation and value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/streams/bit_stream.h"
#include "tools/bit_stream_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const uint32_t total = uint32_t(size) * 8;
  BitReader r;
  BitReader_Init(&r, data, total);
  float v[3];
  while (r.bitsLeft > 0) {
    switch (BitReader_ReadBits(&r, 3)) {
      case kBitStreamFuzzBit: BitReader_ReadBit(&r); break;
      case kBitStreamFuzzBits: {
        uint32_t n = BitReader_ReadBits(&r, 5);
        BitReader_ReadBits(&r, n ? n : 32);
        break;
      }
      case kBitStreamFuzzPackedFloat: BitReader_ReadPackedFloat(&r, v); break;
      case kBitStreamFuzzFixedFloat: {
        uint32_t i = BitReader_ReadBits(&r, 4), f = BitReader_ReadBits(&r, 4);
        BitReader_ReadFixedFloat(&r, v, i * 2, f * 2);
        break;
      }
      case kBitStreamFuzzRangedFloat: BitReader_ReadRangedFloat(&r, -1.0f, 1.0f, BitReader_ReadBits(&r, 6)); break;
      case kBitStreamFuzzUnitVector: BitReader_ReadUnitVector(&r, v); break;
      default: BitReader_ReadBits(&r, 1); break;
    }
    if (r.bitsLeft < 0 || r.bitPosition + uint32_t(r.bitsLeft) > total) std::abort();
  }
  return 0;
}
