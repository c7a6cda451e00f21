// Cost of dispatching chunks: per chunk on a file of 10^6 tiny chunks (goal:
// under 100 ns), against a bare header walk over the same bytes as the floor;
// and skipping large chunks of a plain file, whose cost per chunk should not
// grow with the chunk's size (the skip moves the position, it reads nothing).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/files.h"
#include "foundation/text/log_hook.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/resource_load.h"
#include "tools/chunk_builder.h"

namespace {

namespace fs = std::filesystem;

class OneWord : public ChunkHandler {
 public:
  uint64_t sum = 0;
  bool HandleChunk(const ChunkHeader&, ChunkReader* s) override {
    uint32_t w = 0;
    ChunkReader_ReadU32(s, &w);
    sum += w;
    return true;
  }
} g_handler;

const std::vector<uint8_t>& TinyChunks() {
  static const std::vector<uint8_t> bytes = [] {
    ChunkBuilder b;
    b.FileHeader();
    const char* tags[] = {"FOG ", "ENTI", "LITE", "BLUE"};
    for (uint32_t i = 0; i < 1000000; ++i) {
      const char* t = tags[i & 3];
      const bool enti = t[0] == 'E';
      b.Begin(t, 0, 0, enti ? std::initializer_list<uint32_t>{1, 2} : std::initializer_list<uint32_t>{});
      b.U32(i).End();
    }
    b.EndMarker();
    return b.Take();
  }();
  return bytes;
}

// A game root of its own for the file benchmarks.
const std::string& Root() {
  static const std::string root = [] {
    std::random_device rd;
    std::string r = (fs::temp_directory_path() / ("orvex-dispatch-bench-" + std::to_string(rd()))).string();
    fs::create_directories(fs::path(r) / "bin");
    fs::create_directories(fs::path(r) / "Envs");
    setenv("QUILLFEN_GAME_ROOT", r.c_str(), 1);
    Files_SetWorkingFolder();
    LogHook_Install([](const char*) {});
    return r;
  }();
  return root;
}

void Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
  std::ofstream f(fs::path(Root()) / rel, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Install() {
  ChunkDispatcher_Reset();
  ChunkDispatcher_Install(ChunkTag("FOG "), &g_handler);
  ChunkDispatcher_Install(ChunkTag("ENTI"), &g_handler);
}

void BM_DispatchTinyChunksMemory(benchmark::State& state) {
  Install();
  const std::vector<uint8_t>& bytes = TinyChunks();
  for (auto _ : state) {
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_ReadFileHeader(&s);
    while (Chunk_Dispatch(&s, -1)) {
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}
BENCHMARK(BM_DispatchTinyChunksMemory)->Unit(benchmark::kMillisecond);

// The floor: the same bytes walked by reading each tag and size and jumping.
void BM_BareHeaderWalk(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = TinyChunks();
  for (auto _ : state) {
    uint64_t sum = 0;
    size_t pos = 8;
    while (pos + 16 <= bytes.size()) {
      uint32_t tag, size, body;
      memcpy(&tag, &bytes[pos], 4);
      if (tag == 0) break;
      memcpy(&size, &bytes[pos + 4], 4);
      const uint32_t header = tag == ChunkTag("ENTI") ? 24 : 16;
      memcpy(&body, &bytes[pos + header], 4);
      sum += body;
      pos += size;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}
BENCHMARK(BM_BareHeaderWalk)->Unit(benchmark::kMillisecond);

void BM_LoadFileTinyChunks(benchmark::State& state) {
  Install();
  Put("Envs/Tiny.pc", TinyChunks());
  for (auto _ : state) benchmark::DoNotOptimize(Resource_LoadFile("Envs\\Tiny.pc"));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}
BENCHMARK(BM_LoadFileTinyChunks)->Unit(benchmark::kMillisecond);

// 64 skipped chunks of state.range(0) bytes each on a plain file.
void BM_SkipLargeChunksPlainFile(benchmark::State& state) {
  Install();
  const uint32_t chunkBytes = uint32_t(state.range(0));
  ChunkBuilder b;
  b.FileHeader();
  for (int i = 0; i < 64; ++i) b.Begin("LITE", 0).Zeros(chunkBytes).End();
  b.EndMarker();
  const std::string name = "Envs/Big" + std::to_string(chunkBytes) + ".pc";
  Put(name, b.Take());
  std::string data = name;
  for (char& c : data)
    if (c == '/') c = '\\';
  for (auto _ : state) benchmark::DoNotOptimize(Resource_LoadFile(data.c_str()));
  state.SetItemsProcessed(int64_t(state.iterations()) * 64);
}
BENCHMARK(BM_SkipLargeChunksPlainFile)->Arg(64 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
