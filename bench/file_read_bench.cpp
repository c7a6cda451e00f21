// Reads of a plain resource file against copies of the same bytes from
// memory: large mapped-file reads against memcpy (goal: at least 80% of it),
// small 4-byte reads through the chunk stream of a slot (goal: 1 GB/s),
// skips of large chunks, and a compressed file read end to end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/files.h"
#include "platform/sys.h"
#include "resources/file_stream.h"
#include "resources/res_file.h"
#include "tools/chunk_builder.h"
#include "tools/container_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFileBytes = 48u * 1024 * 1024;  // crosses a window boundary

// One temporary game root with one plain chunk file for the whole run.
struct BenchFile {
  std::string root;
  std::vector<uint8_t> bytes;
  BenchFile() {
    root = (fs::temp_directory_path() / ("quillfen-bench-" + std::to_string(PlatSys_ProcessId()))).string();
    fs::create_directories(root);
    setenv("QUILLFEN_GAME_ROOT", root.c_str(), 1);
    bytes.resize(kFileBytes);
    memcpy(bytes.data(), "Orvex   ", 8);
    for (uint32_t i = 8; i < kFileBytes; ++i) bytes[i] = uint8_t(i * 2654435761u >> 24);
    std::ofstream f(root + "/bench.rsrc", std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  ~BenchFile() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

BenchFile& File() {
  static BenchFile f;
  return f;
}

void BM_MemcpyLarge(benchmark::State& state) {
  const std::vector<uint8_t>& src = File().bytes;
  uint32_t chunk = uint32_t(state.range(0));
  std::vector<uint8_t> dst(chunk);
  uint32_t pos = 0;
  for (auto _ : state) {
    if (pos + chunk > src.size()) pos = 0;
    memcpy(dst.data(), src.data() + pos, chunk);
    benchmark::DoNotOptimize(dst.data());
    pos += chunk;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * chunk);
}
BENCHMARK(BM_MemcpyLarge)->Arg(64 << 10)->Arg(1 << 20);

void BM_MappedFileLarge(benchmark::State& state) {
  File();
  uint32_t chunk = uint32_t(state.range(0));
  std::vector<uint8_t> dst(chunk);
  if (!MappedFile_Open(0, "bench.rsrc")) {
    state.SkipWithError("open failed");
    return;
  }
  for (auto _ : state) {
    if (MappedFile_Position(0) + chunk > kFileBytes) MappedFile_SetPosition(0, 0);
    MappedFile_Read(0, dst.data(), chunk);
    benchmark::DoNotOptimize(dst.data());
  }
  MappedFile_Close(0);
  state.SetBytesProcessed(int64_t(state.iterations()) * chunk);
}
BENCHMARK(BM_MappedFileLarge)->Arg(64 << 10)->Arg(1 << 20);

void BM_FileStreamWords(benchmark::State& state) {
  File();
  int32_t slot = ResFile_Open("bench.rsrc", false);
  if (slot < 0 || !ResFile_Probe(slot)) {
    state.SkipWithError("open failed");
    return;
  }
  FileStream s(slot);
  uint32_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1024; ++i) {
      uint32_t w;
      if (s.Read(4, &w) != 4) {
        ResFile_Seek(slot, 8);
        continue;
      }
      sum += w;
    }
  }
  benchmark::DoNotOptimize(sum);
  ResFile_Close(slot, nullptr);
  state.SetBytesProcessed(int64_t(state.iterations()) * 4096);
}
BENCHMARK(BM_FileStreamWords);

// Skipping a chunk of the argument's size in a plain slot: should cost the
// same whatever the size.
void BM_SlotSkip(benchmark::State& state) {
  File();
  int32_t slot = ResFile_Open("bench.rsrc", false);
  if (slot < 0 || !ResFile_Probe(slot)) {
    state.SkipWithError("open failed");
    return;
  }
  const uint32_t len = uint32_t(state.range(0));
  for (auto _ : state) {
    ResFile_Seek(slot, 8);
    benchmark::DoNotOptimize(ResFile_Skip(slot, len));
  }
  ResFile_Close(slot, nullptr);
}
BENCHMARK(BM_SlotSkip)->Arg(64 << 10)->Arg(4 << 20);

// A compressed (blocked zlib) file read end to end through a slot: open,
// probe, decode in 64 KB reads with the MD5 digest on, close.
void BM_CompressedSlotRead(benchmark::State& state) {
  static const std::vector<uint8_t> decoded = ChunkBuilder_SampleFile(4u << 20, 11);
  static const bool written = [] {
    std::vector<uint8_t> zbb = ContainerWriter_Zbb(decoded);
    std::ofstream f(File().root + "/bench_zbb.rsrc", std::ios::binary);
    f.write(reinterpret_cast<const char*>(zbb.data()), std::streamsize(zbb.size()));
    return bool(f);
  }();
  if (!written) {
    state.SkipWithError("write failed");
    return;
  }
  std::vector<uint8_t> dst(64 << 10);
  uint8_t digest[16];
  for (auto _ : state) {
    int32_t slot = ResFile_Open("bench_zbb.rsrc", true);
    if (slot < 0 || !ResFile_Probe(slot)) {
      state.SkipWithError("open failed");
      return;
    }
    for (uint64_t left = ResFile_DecodedSize(slot); left > 0;) {
      const uint32_t n = uint32_t(left < dst.size() ? left : dst.size());
      if (!ResFile_Read(slot, dst.data(), n)) break;
      left -= n;
    }
    ResFile_Close(slot, digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(decoded.size()));
}
BENCHMARK(BM_CompressedSlotRead)->Unit(benchmark::kMillisecond);

}  // namespace
