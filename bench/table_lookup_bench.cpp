// Lookups of the material, text and texture tables against general hash
// maps on the same ids, in one run, and the streaming update's scan over a
// full table of 2048 streamed records:
// - Material_Find over 1000 materials (1024 buckets);
// - TextTable_Find over a table of 2000 texts;
// - TextureStreaming_FindSlot over 2000 registered textures;
// each against absl::flat_hash_map (when the build provides it,
// ORVEX_BENCH_ABSL) and std::unordered_map holding the same ids.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/containers/resource_registry.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/chunk_dispatcher.h"
#include "resources/materials/material_table.h"
#include "resources/text/text_table.h"
#include "resources/textures/texture_streaming.h"
#include "tools/chunk_builder.h"
#include "tools/table_chunk_writer.h"

#if defined(ORVEX_BENCH_ABSL) && __has_include(<absl/container/flat_hash_map.h>)
#include <absl/container/flat_hash_map.h>
#define TABLE_BENCH_ABSL 1
#endif

namespace {

// Times finding known ids in the engine's tables and in general hash maps, then times the
// streaming update by itself. MaterialIds, TextKeys and TextureHashes each fill their engine table
// on the first call and return the ids they put there; later calls only return the list. The
// engine benchmark and its map counterparts walk that same list in the same order, wrapping at the
// end. Each benchmark fetches its list before the timed loop, so filling is not measured. Nothing
// here empties the tables between benchmarks.
constexpr uint32_t kTableBenchCount = 1000;

// Dispatches until a chunk is refused, so the caller must have installed the handlers first. The
// bytes have to outlive the loop; a temporary from Take() does, as it lives until the call
// returns.
void TableBench_Load(const std::vector<uint8_t>& file) {
  MemReadStream s(file.data(), uint32_t(file.size()));
  ChunkReader_ReadFileHeader(&s);
  while (Chunk_Dispatch(&s, -1)) {
  }
}

// Hashes prefix plus index, such as "material_0", and keeps the order. Equal hashes would not be
// filtered out, and a map would then hold fewer entries than the list.
std::vector<uint32_t> TableBench_Ids(uint32_t n, const char* prefix) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < n; ++i) ids.push_back(NameHash_Compute((prefix + std::to_string(i)).c_str()));
  return ids;
}

// The static's initialiser runs once per process, so repeated entries into a benchmark don't load
// the materials again. Only the id differs between records.
const std::vector<uint32_t>& MaterialIds() {
  static std::vector<uint32_t> ids = [] {
    std::vector<uint32_t> v = TableBench_Ids(kTableBenchCount, "material_");
    Materials_InstallHandlers();
    std::vector<MaterialWriterRecord> records;
    for (uint32_t id : v) records.push_back(MaterialWriterRecord{id, 0, {}, 0, 0, 0, 0});
    ChunkBuilder b;
    b.FileHeader();
    TableChunkWriter_Materials(b, 29, records);
    b.EndMarker();
    TableBench_Load(b.Take());
    return v;
  }();
  return ids;
}

const std::vector<uint32_t>& TextKeys() {
  static std::vector<uint32_t> keys = [] {
    std::vector<uint32_t> v = TableBench_Ids(2 * kTableBenchCount, "text_");
    TextTables_InstallHandlers();
    ResourceRegistry_SetCurrentContext(0);
    std::vector<TextWriterEntry> entries;
    for (uint32_t k : v) entries.push_back({k, u"some text"});
    ChunkBuilder b;
    b.FileHeader();
    // BM_TextTable_Find passes this same 0x1234, so the two must change together.
    TableChunkWriter_TextTable(b, 1, 0x1234, entries);
    b.EndMarker();
    TableBench_Load(b.Take());
    return v;
  }();
  return keys;
}

const std::vector<uint32_t>& TextureHashes() {
  static std::vector<uint32_t> hashes = [] {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 2 * kTableBenchCount; ++i) {
      // The name is added with its extension but the key is hashed by NameHash_ComputeNoExtension,
      // unlike the other two lists, which use NameHash_Compute.
      const std::string name = "tex\\t" + std::to_string(i) + ".dds";
      TextureStreaming_AddTexture(name.c_str(), 1);
      v.push_back(NameHash_ComputeNoExtension(name.c_str()));
    }
    return v;
  }();
  return hashes;
}

template <class Map>
void TableBench_MapLookups(benchmark::State& state, const std::vector<uint32_t>& ids) {
  Map map;
  // Built before the timed loop, so growth and rehashing are not measured. Every key searched
  // later is in the map, so only hits are timed.
  for (uint32_t i = 0; i < ids.size(); ++i) map[ids[i]] = i;
  size_t i = 0;
  for (auto _ : state) {
    auto it = map.find(ids[i]);
    benchmark::DoNotOptimize(it);
    // A compare and reset instead of a modulo keeps a division out of the measured time. The list
    // must not be empty, since ids[0] is read first.
    if (++i == ids.size()) i = 0;
  }
}

void BM_Material_Find(benchmark::State& state) {
  const std::vector<uint32_t>& ids = MaterialIds();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Material_Find(ids[i], true));
    if (++i == ids.size()) i = 0;
  }
}
void BM_Material_StdMap(benchmark::State& state) {
  TableBench_MapLookups<std::unordered_map<uint32_t, uint32_t>>(state, MaterialIds());
}

void BM_TextTable_Find(benchmark::State& state) {
  const std::vector<uint32_t>& keys = TextKeys();
  size_t i = 0;
  for (auto _ : state) {
    // Searches by table and key together, while the map baseline holds the keys of this one table
    // only.
    benchmark::DoNotOptimize(TextTable_Find(0x1234, keys[i]));
    if (++i == keys.size()) i = 0;
  }
}
void BM_TextTable_StdMap(benchmark::State& state) {
  TableBench_MapLookups<std::unordered_map<uint32_t, uint32_t>>(state, TextKeys());
}

void BM_TextureStreaming_FindSlot(benchmark::State& state) {
  const std::vector<uint32_t>& hashes = TextureHashes();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextureStreaming_FindSlot(hashes[i]));
    if (++i == hashes.size()) i = 0;
  }
}
void BM_TextureSlot_StdMap(benchmark::State& state) {
  TableBench_MapLookups<std::unordered_map<uint32_t, uint32_t>>(state, TextureHashes());
}

#if defined(TABLE_BENCH_ABSL)
// The Abseil variants change only the Map type, so the loop and the ids match the standard map's.
void BM_Material_AbslMap(benchmark::State& state) {
  TableBench_MapLookups<absl::flat_hash_map<uint32_t, uint32_t>>(state, MaterialIds());
}
void BM_TextTable_AbslMap(benchmark::State& state) {
  TableBench_MapLookups<absl::flat_hash_map<uint32_t, uint32_t>>(state, TextKeys());
}
void BM_TextureSlot_AbslMap(benchmark::State& state) {
  TableBench_MapLookups<absl::flat_hash_map<uint32_t, uint32_t>>(state, TextureHashes());
}
BENCHMARK(BM_Material_AbslMap);
BENCHMARK(BM_TextTable_AbslMap);
BENCHMARK(BM_TextureSlot_AbslMap);
#endif

// The update over 2048 streamed records with nothing requested: every
// update scans the whole flat array (no load is chosen, so each one does).
void BM_TextureStreaming_UpdateScan(benchmark::State& state) {
  // Loads the records once, on first entry; later entries find them in place and go straight to
  // timing.
  static bool loaded = [] {
    TextureStreaming_InstallHandlers();
    std::vector<StreamedTextureWriterRecord> records;
    // Fills the table to kStreamedTextureMax with distinct ids: i = 3 gives 0x1003 and 48.
    for (uint32_t i = 0; i < kStreamedTextureMax; ++i) records.push_back({0x1000u + i, i * 16, 16, 0, -2, i, 0, 0});
    ChunkBuilder b;
    b.FileHeader();
    TableChunkWriter_StreamedTextures(b, 4, {}, records);
    b.EndMarker();
    TableBench_Load(b.Take());
    return true;
  }();
  (void)loaded;
  // One iteration is one whole update, so divide its time by the records counter for the cost per
  // record.
  for (auto _ : state) TextureStreaming_Update();
  state.counters["records"] = double(StreamedTexture_Count());
}

BENCHMARK(BM_Material_Find);
BENCHMARK(BM_Material_StdMap);
BENCHMARK(BM_TextTable_Find);
BENCHMARK(BM_TextTable_StdMap);
BENCHMARK(BM_TextureStreaming_FindSlot);
BENCHMARK(BM_TextureSlot_StdMap);
// Registered last, so in a full run in the default order the streamed records are loaded only
// after the lookups have been timed.
BENCHMARK(BM_TextureStreaming_UpdateScan);

}  // namespace
