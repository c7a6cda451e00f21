// The checkpoint checksum (the project's multiplicative byte hash over the
// 3 MiB checkpoint buffer less its last 4 bytes) against zlib's crc32 on the
// same buffer.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "foundation/streams/byte_hash.h"

namespace {

std::vector<uint8_t> ChecksumBenchBuffer() {
  std::vector<uint8_t> b(0x300000u - 4u);
  uint32_t x = 12345;
  for (uint8_t& v : b) {
    x = x * 1103515245u + 12345u;
    v = uint8_t(x >> 16);
  }
  return b;
}

void BM_CheckpointByteHash(benchmark::State& state) {
  const std::vector<uint8_t> b = ChecksumBenchBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(ByteHash_Compute(b.data(), b.size()) ^ kByteHashXor);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_CheckpointByteHash);

void BM_ZlibCrc32(benchmark::State& state) {
  const std::vector<uint8_t> b = ChecksumBenchBuffer();
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, b.data(), uInt(b.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.size()));
}
BENCHMARK(BM_ZlibCrc32);

}  // namespace
