// The hash table against std::unordered_map, and absl::flat_hash_map when
// the build provides it (ORVEX_BENCH_ABSL), on the same keys (the second
// argument: 0 random u32s, 1 name hashes of resource-like names):
// lookups that hit and that miss, filling a table from empty, and an
// insert/erase pair on a full table, at 1e3 to 1e6 entries. Our table never
// rehashes, so it is set up with one bucket per entry (rounded up to a power
// of two); the other maps are given the same room with reserve().
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/containers/hash_table.h"
#include "foundation/memory/block_pool.h"
#include "foundation/text/name_hash.h"

#if defined(ORVEX_BENCH_ABSL) && __has_include(<absl/container/flat_hash_map.h>)
#include <absl/container/flat_hash_map.h>
#define ORVEX_HAVE_ABSL 1
#endif

namespace {

// Distinct keys; the second half are misses for the first half. Kind 0:
// random u32s; kind 1: name hashes of resource-like names, the keys the
// program's tables hold.
std::vector<uint32_t> MakeKeys(size_t n, int64_t kind) {
  std::mt19937 rng{uint32_t(n)};
  std::unordered_map<uint32_t, bool> seen;
  seen.reserve(n * 2);
  std::vector<uint32_t> keys;
  keys.reserve(n * 2);
  const char* folders[] = {"objects/props/", "characters/npc/", "textures/world/", "sounds/ambient/"};
  const char* kinds[] = {".model", ".anim", ".tex", ".wav"};
  char name[96];
  for (uint32_t i = 0; keys.size() < n * 2; ++i) {
    uint32_t k;
    if (kind == 0) {
      k = rng();
    } else {
      std::snprintf(name, sizeof(name), "%sitem_%u_%s%s", folders[i & 3], i >> 2, (i & 16) ? "lod1" : "base",
                    kinds[(i >> 5) & 3]);
      k = NameHash_Compute(name);
    }
    if (k != 0 && seen.emplace(k, true).second) keys.push_back(k);
  }
  // Misses interleaved the same way for both kinds.
  std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

// Made once a size and kind: a benchmark's set-up runs again for every
// iteration-count probe and repetition, and the 1e6 keys cost more than the
// measured loop.
const std::vector<uint32_t>& Keys(size_t n, int64_t kind) {
  static std::map<std::pair<size_t, int64_t>, std::vector<uint32_t>> made;
  std::vector<uint32_t>& keys = made[{n, kind}];
  if (keys.empty()) keys = MakeKeys(n, kind);
  return keys;
}

void* V(uint32_t k) { return reinterpret_cast<void*>(uintptr_t(k) + 1); }

struct Ours {
  HashTable t;
  explicit Ours(const std::vector<uint32_t>& keys, size_t n) {
    HashTable_Init(&t, uint32_t(n));
    for (size_t i = 0; i < n; ++i) HashTable_Insert(&t, keys[i], V(keys[i]));
  }
  ~Ours() { HashTable_Destroy(&t); }
};

// The same table with its nodes from a block pool allocator (one slab for
// the table's size) instead of one heap allocation each.
struct OursSlab {
  BlockPoolAllocator slab;
  HashTable t;
  explicit OursSlab(const std::vector<uint32_t>& keys, size_t n) : slab(n, sizeof(HashTableNode) + 8) {
    HashTable_Init(&t, uint32_t(n), &slab);
    for (size_t i = 0; i < n; ++i) HashTable_Insert(&t, keys[i], V(keys[i]));
  }
  ~OursSlab() { HashTable_Destroy(&t); }
};

template <class Map>
struct Std {
  Map m;
  explicit Std(const std::vector<uint32_t>& keys, size_t n) {
    m.reserve(n);
    for (size_t i = 0; i < n; ++i) m.emplace(keys[i], V(keys[i]));
  }
};

void BM_Ours_FindHit(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  Ours o(keys, n);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(HashTable_FindValue(&o.t, keys[i]));
    if (++i == n) i = 0;
  }
}

template <class Map>
void BM_Std_FindHit(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  Std<Map> s(keys, n);
  size_t i = 0;
  for (auto _ : state) {
    auto it = s.m.find(keys[i]);
    benchmark::DoNotOptimize(it);
    if (++i == n) i = 0;
  }
}

void BM_Ours_FindMiss(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  Ours o(keys, n);
  size_t i = n;
  for (auto _ : state) {
    benchmark::DoNotOptimize(HashTable_FindValue(&o.t, keys[i]));
    if (++i == 2 * n) i = n;
  }
}

template <class Map>
void BM_Std_FindMiss(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  Std<Map> s(keys, n);
  size_t i = n;
  for (auto _ : state) {
    auto it = s.m.find(keys[i]);
    benchmark::DoNotOptimize(it);
    if (++i == 2 * n) i = n;
  }
}

void BM_Ours_Fill(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  for (auto _ : state) {
    Ours o(keys, n);
    benchmark::DoNotOptimize(o.t.entryCount);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_OursSlab_Fill(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  for (auto _ : state) {
    OursSlab o(keys, n);
    benchmark::DoNotOptimize(o.t.entryCount);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

template <class Map>
void BM_Std_Fill(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  for (auto _ : state) {
    Std<Map> s(keys, n);
    benchmark::DoNotOptimize(s.m.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_Ours_InsertErase(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  Ours o(keys, n);
  size_t i = n;
  for (auto _ : state) {
    HashTable_Insert(&o.t, keys[i], V(keys[i]));
    HashTable_RemoveKey(&o.t, keys[i]);
    if (++i == 2 * n) i = n;
  }
}

template <class Map>
void BM_Std_InsertErase(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n, state.range(1));
  Std<Map> s(keys, n);
  size_t i = n;
  for (auto _ : state) {
    s.m.emplace(keys[i], V(keys[i]));
    s.m.erase(keys[i]);
    if (++i == 2 * n) i = n;
  }
}

using StdMap = std::unordered_map<uint32_t, void*>;

#define SIZES ArgsProduct({{1000, 10000, 100000, 1000000}, {0, 1}})
BENCHMARK(BM_Ours_FindHit)->SIZES;
BENCHMARK_TEMPLATE(BM_Std_FindHit, StdMap)->SIZES;
BENCHMARK(BM_Ours_FindMiss)->SIZES;
BENCHMARK_TEMPLATE(BM_Std_FindMiss, StdMap)->SIZES;
BENCHMARK(BM_Ours_Fill)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursSlab_Fill)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Std_Fill, StdMap)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ours_InsertErase)->SIZES;
BENCHMARK_TEMPLATE(BM_Std_InsertErase, StdMap)->SIZES;

#ifdef ORVEX_HAVE_ABSL
using FlatMap = absl::flat_hash_map<uint32_t, void*>;
BENCHMARK_TEMPLATE(BM_Std_FindHit, FlatMap)->SIZES;
BENCHMARK_TEMPLATE(BM_Std_FindMiss, FlatMap)->SIZES;
BENCHMARK_TEMPLATE(BM_Std_Fill, FlatMap)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Std_InsertErase, FlatMap)->SIZES;
#endif

}  // namespace
