// Blueprint and attribute-set lookups against a general hash map on the same
// keys, in one run:
// - Blueprint_FindProperty plus a getter, over a table of 256 blueprints;
// - attribute-set getters for sets of 8 to 500 entries under parent chains
//   of 1 to 4 sets (each set holds its share of the keys, so a lookup walks
//   the chain as far as its key lies), against one map per set walked the
//   same way.
// The map is absl::flat_hash_map when the build provides it
// (ORVEX_BENCH_ABSL), else std::unordered_map.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/streams/attrib_set.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "resources/blueprint.h"
#include "tools/blueprint_writer.h"
#include "tools/chunk_builder.h"

#if defined(ORVEX_BENCH_ABSL) && __has_include(<absl/container/flat_hash_map.h>)
#include <absl/container/flat_hash_map.h>
template <class K, class V>
using BenchMap = absl::flat_hash_map<K, V>;
#else
#include <unordered_map>
template <class K, class V>
using BenchMap = std::unordered_map<K, V>;
#endif

namespace {

// The xor-shifts and the odd multipliers can each be undone, so different inputs stay different up
// to the final OR. Two inputs can share a key only if their mixed values differ in the lowest bit
// alone. The result depends on nothing but the input, so every row and every run sees the same
// keys.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x | 1u;  // never 0
}

// ---- attribute sets with parent chains ----------------------------------------

struct ChainFixture {
  // Owns the sets. The parent links between them are raw pointers, so all of them must live as
  // long as lookups start from the leaf.
  std::vector<std::unique_ptr<AttribSet>> sets;  // sets[0] is the leaf
  // maps[level] holds the same keys and values as sets[level]; its place in the vector stands in
  // for the parent link.
  std::vector<BenchMap<uint32_t, float>> maps;
  std::vector<uint32_t> keys;                    // lookup order

  // Deals the keys out in turn. With 8 entries and a chain of 4, level 0 gets keys 0 and 4, level
  // 1 gets keys 1 and 5, and so on. Hits are then spread evenly over the levels, and a lookup
  // visits 2.5 sets on average. chain must not be 0, because it is the divisor.
  ChainFixture(uint32_t entries, uint32_t chain) {
    for (uint32_t level = 0; level < chain; ++level) {
      sets.push_back(std::make_unique<AttribSet>());
      maps.emplace_back();
    }
    std::vector<std::vector<uint32_t>> perLevel(chain);
    for (uint32_t i = 0; i < entries; ++i) {
      // Mix would carry an input of 0 through unmixed and return 1, so the inputs start at 1.
      const uint32_t key = Mix(i + 1);
      perLevel[i % chain].push_back(key);
      keys.push_back(key);
    }
    for (uint32_t level = 0; level < chain; ++level) {
      AttribSet* s = sets[level].get();
      s->key = 100 + level;
      AttribSet_Reserve(s, uint32_t(perLevel[level].size()));
      for (uint32_t key : perLevel[level]) {
        AttribEntry e{};
        e.key = key;
        // Keys are odd, so the low byte is an odd number from 1 to 255. A float holds it exactly,
        // and it can't be mistaken for the -1.0f that the rows use for a miss.
        AttribValue_SetFloat(&e.value, float(key & 0xFF));
        AttribSet_AddEntry(s, &e);
        maps[level][key] = float(key & 0xFF);
      }
      AttribSet_BuildIndex(s);  // as the block reader leaves a set
      // Matches the key given to the next level: in a chain of 4 the sets are keyed 100 to 103,
      // and the first three name 101, 102 and 103 as parents. The last set is given no parent.
      if (level + 1 < chain) s->parentKey = 101 + level;
    }
    // Runs once every set exists. Writing the bound as level + 1 < chain avoids an unsigned
    // subtraction and stops before the last set.
    for (uint32_t level = 0; level + 1 < chain; ++level) sets[level]->parent = sets[level + 1].get();
    // Visit keys in a scattered order.
    for (size_t i = keys.size(); i > 1; --i) std::swap(keys[i - 1], keys[Mix(uint32_t(i)) % i]);
  }
};

// Each lookup starts at the leaf, so its cost includes the walk up to the level that holds the
// key.
void BM_AttribSetGetFloat(benchmark::State& state) {
  ChainFixture f(uint32_t(state.range(0)), uint32_t(state.range(1)));
  const AttribSet* leaf = f.sets[0].get();
  size_t i = 0;
  for (auto _ : state) {
    float v = AttribSet_GetFloat(leaf, f.keys[i], -1.0f);
    benchmark::DoNotOptimize(v);
    // Wraps by comparison, which keeps a division out of the timed loop.
    if (++i == f.keys.size()) i = 0;
  }
}

// Searches the maps from the leaf upwards and stops at the first that has the key, the order in
// which the set chain is walked.
void BM_MapChainGetFloat(benchmark::State& state) {
  ChainFixture f(uint32_t(state.range(0)), uint32_t(state.range(1)));
  size_t i = 0;
  for (auto _ : state) {
    float v = -1.0f;
    for (const auto& m : f.maps) {
      auto it = m.find(f.keys[i]);
      if (it != m.end()) {
        v = it->second;
        break;
      }
    }
    benchmark::DoNotOptimize(v);
    if (++i == f.keys.size()) i = 0;
  }
}

// Twelve combinations, from 2 entries per set (8 over 4) to 500 in a single set.
void ChainArgs(benchmark::internal::Benchmark* b) {
  for (int entries : {8, 32, 128, 500}) {
    for (int chain : {1, 2, 4}) b->Args({entries, chain});
  }
}

BENCHMARK(BM_AttribSetGetFloat)->Apply(ChainArgs);
BENCHMARK(BM_MapChainGetFloat)->Apply(ChainArgs);

// ---- blueprints -----------------------------------------------------------------

constexpr uint32_t kBlueprints = 256;
constexpr uint32_t kPropertiesEach = 16;
constexpr uint32_t kAttributesEach = 12;

// One lookup by its three keys; each of them is present in the table and in both maps.
struct Query {
  uint32_t blueprint, property, attribute;
};

// The blueprint table is shared by the process, so the fixture empties it before filling it and
// again when destroyed. Two fixtures must not be alive at once.
struct BlueprintFixture {
  std::vector<Query> queries;
  // The blueprint key takes the upper 32 bits and the property key the lower 32, so one lookup
  // finds both.
  BenchMap<uint64_t, BenchMap<uint32_t, float>> map;  // (blueprint, property) -> attributes
  // The same work as the blueprint table: blueprint, then property, then
  // attribute, one lookup each.
  BenchMap<uint32_t, BenchMap<uint32_t, BenchMap<uint32_t, float>>> nested;

  BlueprintFixture() {
    Blueprints_ReleaseAll();
    std::vector<BlueprintWriterBlueprint> bps(kBlueprints);
    for (uint32_t b = 0; b < kBlueprints; ++b) {
      bps[b].key = Mix(0x10000 + b);
      for (uint32_t p = 0; p < kPropertiesEach; ++p) {
        BlueprintWriterProperty& prop = bps[b].properties.emplace_back();
        // The factor 64 leaves room for the 16 properties, so each pair gives its own input:
        // blueprint 1, property 0 gives 64, past the 15 of blueprint 0's last property. The
        // highest offset, 255 * 64 + 15 = 16335, stays below the 0x30000 range used for
        // attributes.
        prop.key = prop.set.key = Mix(0x20000 + b * 64 + p);
        // Taken anew for each property, since a later insertion into map may move its elements.
        // The inner loop adds nothing to map itself.
        auto& attrs = map[(uint64_t(bps[b].key) << 32) | prop.key];
        for (uint32_t a = 0; a < kAttributesEach; ++a) {
          // Depends on a alone, so all the properties share the same twelve attribute keys.
          const uint32_t key = Mix(0x30000 + a);
          prop.set.entries.push_back(AttribWriterEntry::Make(key, AttribWriterValue::Float(float(a))));
          attrs[key] = float(a);
          nested[bps[b].key][prop.key][key] = float(a);
          queries.push_back({bps[b].key, prop.key, key});
        }
      }
    }
    ChunkBuilder body;
    BlueprintWriter_WriteBody(body, 3, false, bps);
    MemReadStream s(body.Bytes().data(), body.Size());
    // The stream holds a bare body, so the length is passed in here instead of coming from a chunk
    // header.
    ChunkReader_EnterBody(&s, body.Size());
    Blueprint_ReadChunk(&s, false);
    // The index is below i, so the swap stays in range. The order is fixed, so all the rows visit
    // the 256 * 16 * 12 = 49152 queries in the same sequence.
    for (size_t i = queries.size(); i > 1; --i) std::swap(queries[i - 1], queries[Mix(uint32_t(i)) % i]);
  }
  ~BlueprintFixture() { Blueprints_ReleaseAll(); }
};

void BM_BlueprintFindPropertyGetFloat(benchmark::State& state) {
  BlueprintFixture f;
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = f.queries[i];
    float v = AttribSet_GetFloat(Blueprint_FindProperty(q.blueprint, q.property), q.attribute, -1.0f);
    benchmark::DoNotOptimize(v);
    if (++i == f.queries.size()) i = 0;
  }
}

// Two hash lookups per query: the combined key, then the attribute.
void BM_MapFindPropertyGetFloat(benchmark::State& state) {
  BlueprintFixture f;
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = f.queries[i];
    float v = -1.0f;
    auto set = f.map.find((uint64_t(q.blueprint) << 32) | q.property);
    if (set != f.map.end()) {
      auto a = set->second.find(q.attribute);
      if (a != set->second.end()) v = a->second;
    }
    benchmark::DoNotOptimize(v);
    if (++i == f.queries.size()) i = 0;
  }
}

// Three hash lookups per query, one for each step the blueprint table has to resolve.
void BM_MapSameWorkFindPropertyGetFloat(benchmark::State& state) {
  BlueprintFixture f;
  size_t i = 0;
  for (auto _ : state) {
    const Query& q = f.queries[i];
    float v = -1.0f;
    auto bp = f.nested.find(q.blueprint);
    if (bp != f.nested.end()) {
      auto set = bp->second.find(q.property);
      if (set != bp->second.end()) {
        auto a = set->second.find(q.attribute);
        if (a != set->second.end()) v = a->second;
      }
    }
    benchmark::DoNotOptimize(v);
    if (++i == f.queries.size()) i = 0;
  }
}

// A property read every frame through a BlueprintPropertyRef (one per
// property, kept by its reader) against a kept pointer to the peer's set.
void BM_BlueprintRefGetFloat(benchmark::State& state) {
  BlueprintFixture f;
  // One ref per query, so twelve refs name the same property.
  std::vector<BlueprintPropertyRef> refs(f.queries.size());
  for (size_t k = 0; k < f.queries.size(); ++k) {
    refs[k].blueprintKey = f.queries[k].blueprint;
    refs[k].propertyKey = f.queries[k].property;
  }
  size_t i = 0;
  for (auto _ : state) {
    float v = AttribSet_GetFloat(BlueprintPropertyRef_Get(&refs[i]), f.queries[i].attribute, -1.0f);
    benchmark::DoNotOptimize(v);
    if (++i == f.queries.size()) i = 0;
  }
}

void BM_MapKeptSetGetFloat(benchmark::State& state) {
  BlueprintFixture f;
  // Pointers into f.map stay good because the operator[] below finds keys that already exist; an
  // insertion could rehash and move the sets.
  std::vector<const BenchMap<uint32_t, float>*> sets(f.queries.size());
  for (size_t k = 0; k < f.queries.size(); ++k)
    sets[k] = &f.map[(uint64_t(f.queries[k].blueprint) << 32) | f.queries[k].property];
  size_t i = 0;
  for (auto _ : state) {
    float v = -1.0f;
    auto a = sets[i]->find(f.queries[i].attribute);
    if (a != sets[i]->end()) v = a->second;
    benchmark::DoNotOptimize(v);
    if (++i == f.queries.size()) i = 0;
  }
}

BENCHMARK(BM_BlueprintFindPropertyGetFloat);
BENCHMARK(BM_MapFindPropertyGetFloat);
BENCHMARK(BM_MapSameWorkFindPropertyGetFloat);
BENCHMARK(BM_BlueprintRefGetFloat);
BENCHMARK(BM_MapKeptSetGetFloat);

}  // namespace
