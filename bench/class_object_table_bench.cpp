// The engine classes' per-class table (ClassObjectTable) against
// absl::flat_hash_map when the build provides it (ORVEX_BENCH_ABSL), on the
// same entities and GUIDs, at 1e3 to 1e5 entries: unique inserts into an
// empty table, finds that hit, and a walk that removes every other entity
// (deferred while walked, purged at the walk's end) followed by their
// re-insertion. Our table never rehashes, so it is given one bucket per
// entry (rounded up to a power of two); the map is given the same room.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "entity/core/entity_core.h"
#include "entity/engine_classes/core/class_object_table.h"

#if defined(ORVEX_BENCH_ABSL) && __has_include(<absl/container/flat_hash_map.h>)
#include <absl/container/flat_hash_map.h>
#define ORVEX_HAVE_ABSL 1
#endif

namespace {
class BenchEntity : public Entity {
 public:
  explicit BenchEntity(EntityGuid guid) : EntityCore(), Entity(5, guid) {}
};

struct BenchSet {
  std::vector<Entity*> entities;
  std::vector<EntityGuid> order;  // the GUIDs in a shuffled order
};

// Level GUIDs: a dense run from 1000, as the level data numbers them.
BenchSet& Entities(size_t n) {
  static std::vector<BenchSet*> made;
  for (BenchSet* s : made)
    if (s->entities.size() == n) return *s;
  auto* s = new BenchSet;
  for (size_t i = 0; i < n; ++i) s->entities.push_back(new BenchEntity(EntityGuid(1000 + i)));
  s->order.reserve(n);
  for (Entity* e : s->entities) s->order.push_back(e->guid);
  std::shuffle(s->order.begin(), s->order.end(), std::mt19937{uint32_t(n)});
  made.push_back(s);
  return *s;
}

uint32_t Buckets(size_t n) {
  uint32_t b = 1;
  while (b < n) b <<= 1;
  return b;
}

void BM_ClassTableInsert(benchmark::State& state) {
  BenchSet& set = Entities(size_t(state.range(0)));
  ClassObjectTable table;
  ClassObjectTable_Init(&table, Buckets(set.entities.size()));
  for (auto _ : state) {
    for (Entity* e : set.entities) ClassObjectTable_Insert(&table, e);
    state.PauseTiming();
    ClassObjectTable_Clear(&table);
    state.ResumeTiming();
  }
  ClassObjectTable_Destroy(&table);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ClassTableFind(benchmark::State& state) {
  BenchSet& set = Entities(size_t(state.range(0)));
  ClassObjectTable table;
  ClassObjectTable_Init(&table, Buckets(set.entities.size()));
  for (Entity* e : set.entities) ClassObjectTable_Insert(&table, e);
  for (auto _ : state)
    for (EntityGuid g : set.order) benchmark::DoNotOptimize(ClassObjectTable_Find(&table, g));
  ClassObjectTable_Destroy(&table);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ClassTableWalkedRemoval(benchmark::State& state) {
  BenchSet& set = Entities(size_t(state.range(0)));
  ClassObjectTable table;
  ClassObjectTable_Init(&table, Buckets(set.entities.size()));
  for (Entity* e : set.entities) ClassObjectTable_Insert(&table, e);
  std::vector<Entity*> removed;
  removed.reserve(set.entities.size());
  for (auto _ : state) {
    removed.clear();
    {
      ClassObjectTableWalk walk(&table);
      while (Entity* e = walk.Next())
        if (e->guid & 1) {
          ClassObjectTable_Remove(&table, e);
          removed.push_back(e);
        }
    }
    for (Entity* e : removed) ClassObjectTable_Insert(&table, e);
  }
  ClassObjectTable_Destroy(&table);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

#ifdef ORVEX_HAVE_ABSL
using GuidMap = absl::flat_hash_map<uint32_t, Entity*>;

void BM_AbslGuidMapInsert(benchmark::State& state) {
  BenchSet& set = Entities(size_t(state.range(0)));
  GuidMap map;
  map.reserve(set.entities.size());
  for (auto _ : state) {
    for (Entity* e : set.entities) map.try_emplace(e->guid, e);
    state.PauseTiming();
    map.clear();
    map.reserve(set.entities.size());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_AbslGuidMapFind(benchmark::State& state) {
  BenchSet& set = Entities(size_t(state.range(0)));
  GuidMap map;
  map.reserve(set.entities.size());
  for (Entity* e : set.entities) map.try_emplace(e->guid, e);
  for (auto _ : state)
    for (EntityGuid g : set.order) {
      auto it = map.find(g);
      benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_AbslGuidMapWalkedRemoval(benchmark::State& state) {
  BenchSet& set = Entities(size_t(state.range(0)));
  GuidMap map;
  map.reserve(set.entities.size());
  for (Entity* e : set.entities) map.try_emplace(e->guid, e);
  std::vector<Entity*> removed;
  removed.reserve(set.entities.size());
  for (auto _ : state) {
    removed.clear();
    for (auto it = map.begin(); it != map.end();) {
      if (it->first & 1) {
        removed.push_back(it->second);
        map.erase(it++);
      } else {
        ++it;
      }
    }
    for (Entity* e : removed) map.try_emplace(e->guid, e);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
#endif
}  // namespace

BENCHMARK(BM_ClassTableInsert)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ClassTableFind)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ClassTableWalkedRemoval)->Arg(1000)->Arg(10000)->Arg(100000);
#ifdef ORVEX_HAVE_ABSL
BENCHMARK(BM_AbslGuidMapInsert)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_AbslGuidMapFind)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_AbslGuidMapWalkedRemoval)->Arg(1000)->Arg(10000)->Arg(100000);
#endif
