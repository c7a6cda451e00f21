// The AVL map against std::map on the same random u32 keys: lookups,
// filling from empty, an insert/erase pair on a full map and a full walk, at
// 1e3 to 1e6 entries.
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/containers/avl_map.h"

namespace {

// Returns 2n distinct keys in random order. The first n fill the maps; the second n are known to
// be absent from them and serve the insert/erase pairs.
std::vector<uint32_t> MakeKeys(size_t n) {
  std::mt19937 rng(uint32_t(n) * 3u + 1u);
  std::set<uint32_t> seen;
  std::vector<uint32_t> keys;
  keys.reserve(n * 2);
  while (keys.size() < n * 2) {
    uint32_t k = rng();
    // The set only rejects repeats. The vector keeps the order of drawing, so the maps aren't
    // filled in sorted order.
    if (seen.insert(k).second) keys.push_back(k);
  }
  return keys;
}

// Made once a size: a benchmark's set-up runs again for every iteration-count
// probe and repetition, and the 1e6 keys cost more than the measured loop.
const std::vector<uint32_t>& Keys(size_t n) {
  // std::map doesn't move its elements on insertion, so a reference returned for one size survives
  // the making of another.
  static std::map<size_t, std::vector<uint32_t>> made;
  std::vector<uint32_t>& keys = made[n];
  if (keys.empty()) keys = MakeKeys(n);
  return keys;
}

// Turns a key into a distinct non-null pointer that is never dereferenced: key 0 becomes 1.
// Widening before the addition keeps the largest key from wrapping to null where pointers have 64
// bits.
void* V(uint32_t k) { return reinterpret_cast<void*>(uintptr_t(k) + 1); }

// A map holding the first n keys, freed with the scope.
struct Ours {
  AvlMap m;
  Ours(const std::vector<uint32_t>& keys, size_t n) {
    for (size_t i = 0; i < n; ++i) AvlMap_Insert(&m, keys[i], V(keys[i]));
  }
  ~Ours() { AvlMap_Destroy(&m); }
};

struct Std {
  std::map<uint32_t, void*> m;
  Std(const std::vector<uint32_t>& keys, size_t n) {
    for (size_t i = 0; i < n; ++i) m.emplace(keys[i], V(keys[i]));
  }
};

// Every lookup hits, and the keys come in their random insertion order, so successive searches
// take unrelated paths down the tree.
void BM_Avl_Find(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  Ours o(keys, n);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(AvlMap_Find(&o.m, keys[i]));
    if (++i == n) i = 0;
  }
}

void BM_StdMap_Find(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  Std s(keys, n);
  size_t i = 0;
  for (auto _ : state) {
    auto it = s.m.find(keys[i]);
    benchmark::DoNotOptimize(it);
    if (++i == n) i = 0;
  }
}

void BM_Avl_Fill(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  for (auto _ : state) {
    // The map is built and destroyed inside the loop, so the time covers freeing the nodes as well
    // as inserting them. The std::map version does the same.
    Ours o(keys, n);
    benchmark::DoNotOptimize(o.m.count);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_StdMap_Fill(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  for (auto _ : state) {
    Std s(keys, n);
    benchmark::DoNotOptimize(s.m.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_Avl_InsertErase(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  Ours o(keys, n);
  // Starts in the second half of the keys, which the map doesn't hold, so the insert adds a node
  // and the removal takes that same one out. Each iteration therefore begins with n entries.
  size_t i = n;
  for (auto _ : state) {
    AvlMap_Insert(&o.m, keys[i], V(keys[i]));
    AvlMap_Remove(&o.m, keys[i]);
    // Wraps within the second half: for n = 1000 the index runs from 1000 to 1999 and back to
    // 1000.
    if (++i == 2 * n) i = n;
  }
}

void BM_StdMap_InsertErase(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  Std s(keys, n);
  size_t i = n;
  for (auto _ : state) {
    s.m.emplace(keys[i], V(keys[i]));
    s.m.erase(keys[i]);
    if (++i == 2 * n) i = n;
  }
}

void BM_Avl_Walk(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  Ours o(keys, n);
  for (auto _ : state) {
    uint64_t sum = 0;
    // The lambda captures nothing and gets the sum through the context pointer. 64 bits are ample:
    // a million 32-bit keys add up to less than 4.3e15.
    AvlMap_ForEachAll(&o.m, [](uint32_t k, void**, void* ctx) { *static_cast<uint64_t*>(ctx) += k; },
                      &sum);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_Avl_SnapshotWalk(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  Ours o(keys, n);
  for (auto _ : state) {
    uint64_t sum = 0;
    AvlMapSnapshot s;
    // Taken anew in each iteration, so the row includes the cost of the snapshot and compares
    // directly with the callback walk above.
    AvlMapSnapshot_Take(&s, &o.m);
    while (AvlMapNode* node = AvlMapSnapshot_Next(&s)) sum += node->key;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_StdMap_Walk(benchmark::State& state) {
  size_t n = size_t(state.range(0));
  const std::vector<uint32_t>& keys = Keys(n);
  Std s(keys, n);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (auto& kv : s.m) sum += kv.first;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// Expands to the calls after the arrow and gives four sizes: 1000, 10000, 100000 and 1000000. The
// multiplier has to come first, because Range generates its sizes at once with the one then set.
#define SIZES RangeMultiplier(10)->Range(1000, 1000000)
BENCHMARK(BM_Avl_Find)->SIZES;
BENCHMARK(BM_StdMap_Find)->SIZES;
BENCHMARK(BM_Avl_Fill)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMap_Fill)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Avl_InsertErase)->SIZES;
BENCHMARK(BM_StdMap_InsertErase)->SIZES;
BENCHMARK(BM_Avl_Walk)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Avl_SnapshotWalk)->SIZES->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMap_Walk)->SIZES->Unit(benchmark::kMicrosecond);

}  // namespace
