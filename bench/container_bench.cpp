// Container decode throughput against the libraries used directly on the
// same compressed bytes in the same run (goal: at least 90% of raw inflate
// and lzma_code), plus the own Huffman coder, which has no raw counterpart.
// Bytes per second count decoded bytes.
#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "resources/container_codec.h"
#include "tools/chunk_builder.h"
#include "tools/container_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes& Payload() {
  static const Bytes file = ChunkBuilder_SampleFile(16u << 20, 7);
  return file;
}

// Decodes a whole container through the decoder, in reads of `step` bytes.
void DecodeContainer(benchmark::State& state, const Bytes& container, uint32_t step) {
  Bytes out(step);
  ContainerDecoder dec;
  uint64_t total = 0;
  for (auto _ : state) {
    ContainerMemoryInput in(container.data() + 8, container.size() - 8);
    if (!Codec_Init(&dec, Container_CodecForMagic(container.data()), &in, "bench")) {
      state.SkipWithError("container refused");
      break;
    }
    uint32_t n;
    while ((n = Codec_Read(&dec, out.data(), step)) == step) total += n;
    total += n;
    benchmark::DoNotOptimize(out.data());
  }
  Codec_Release(&dec);
  state.SetBytesProcessed(int64_t(total));
}

void BM_Container_Zlb(benchmark::State& state) {
  static const Bytes c = ContainerWriter_Zlb(Payload());
  DecodeContainer(state, c, uint32_t(state.range(0)));
}

void BM_Container_Zbb(benchmark::State& state) {
  static const Bytes c = ContainerWriter_Zbb(Payload(), 256 * 1024);
  DecodeContainer(state, c, uint32_t(state.range(0)));
}

void BM_Container_Lzm(benchmark::State& state) {
  static const Bytes c = ContainerWriter_Lzm(Payload(), LzmaForm::kKnownSizeNoMarker, 1u << 22);
  DecodeContainer(state, c, uint32_t(state.range(0)));
}

void BM_Container_Cmp(benchmark::State& state) {
  static const Bytes c = ContainerWriter_Cmp(Payload());
  DecodeContainer(state, c, uint32_t(state.range(0)));
}

// zlib on its own: one inflate over the whole stream into one buffer.
void BM_Raw_Inflate(benchmark::State& state) {
  static const Bytes c = ContainerWriter_Zlb(Payload());
  Bytes out(Payload().size());
  for (auto _ : state) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    inflateInit2(&z, 13);
    z.next_in = const_cast<uint8_t*>(c.data() + 20);
    z.avail_in = uInt(c.size() - 20);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

// The blocked container's streams inflated one after another.
void BM_Raw_InflateBlocks(benchmark::State& state) {
  static const Bytes c = ContainerWriter_Zbb(Payload(), 256 * 1024);
  Bytes out(Payload().size());
  for (auto _ : state) {
    size_t at = 16, written = 0;
    while (at + 8 <= c.size()) {
      uint32_t size;
      std::memcpy(&size, c.data() + at, 4);
      z_stream z;
      std::memset(&z, 0, sizeof z);
      inflateInit2(&z, 12);
      z.next_in = const_cast<uint8_t*>(c.data() + at + 8);
      z.avail_in = size;
      z.next_out = out.data() + written;
      z.avail_out = uInt(out.size() - written);
      inflate(&z, Z_FINISH);
      written += z.total_out;
      inflateEnd(&z);
      at += 8 + size;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_Raw_LzmaCode(benchmark::State& state) {
  static const Bytes c = ContainerWriter_Lzm(Payload(), LzmaForm::kKnownSizeNoMarker, 1u << 22);
  Bytes out(Payload().size());
  for (auto _ : state) {
    lzma_stream s = LZMA_STREAM_INIT;
    lzma_ret ret = lzma_alone_decoder(&s, UINT64_MAX);
    s.next_in = c.data() + 8;
    s.avail_in = c.size() - 8;
    s.next_out = out.data();
    s.avail_out = out.size();
    if (ret == LZMA_OK) ret = lzma_code(&s, LZMA_FINISH);
    lzma_end(&s);
    if (ret != LZMA_STREAM_END) {
      state.SkipWithError("lzma_code failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

}  // namespace

// 4 KB reads go through the decoders' output buffers; 1 MB reads take the
// direct path where the coding has one.
BENCHMARK(BM_Container_Zlb)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_Inflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Container_Zbb)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_InflateBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Container_Lzm)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_LzmaCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Container_Cmp)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
