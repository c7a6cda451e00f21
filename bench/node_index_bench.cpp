// Radius searches of the node index (the left-balanced k-d tree that
// NodeIndex_Build lays out at pre-start) against nanoflann's k-d tree when
// the header is installed, over the same 1e3 to 1e5 node positions in a
// 200 m square level and the same 512 query points, radius 8 m. Our search
// is the one the AI runs (NodeIndex_Search): near child first, the far one
// only when the split plane lies within the radius, entries with a cleared
// alive byte skipped, each answer handed to a visitor.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "entity/engine_classes/nodes/node.h"

#if __has_include(<nanoflann.hpp>)
#include <nanoflann.hpp>
#define ORVEX_HAVE_NANOFLANN 1
#endif

namespace {
constexpr float kBenchRadius = 8.0f;

struct BenchLevel {
  std::vector<Node*> nodes;
  std::vector<float> queries;  // x, y, z
};

// Only the asked level's nodes are alive: NodeIndex_Build indexes every
// live Node, so another level's nodes left alive would swell the index of
// each row (a benchmark run more than once, in any order, meets the levels
// again). A level made again is the same one (its seed is its size).
BenchLevel& Level(size_t n) {
  static BenchLevel* current = nullptr;
  if (current && current->nodes.size() == n) return *current;
  if (current) {
    for (Node* node : current->nodes) delete node;
    delete current;
  }
  auto* l = new BenchLevel;
  std::mt19937 rng{uint32_t(n)};
  std::uniform_real_distribution<float> xz(-100.0f, 100.0f), y(0.0f, 10.0f);
  for (size_t i = 0; i < n; ++i) {
    Node* node = new Node(EntityGuid(1000 + i));
    node->position[0] = xz(rng);
    node->position[1] = y(rng);
    node->position[2] = xz(rng);
    l->nodes.push_back(node);
  }
  for (int i = 0; i < 512; ++i) {
    l->queries.push_back(xz(rng));
    l->queries.push_back(y(rng));
    l->queries.push_back(xz(rng));
  }
  current = l;
  return *l;
}

bool BenchCount(uint32_t, void* context) {
  ++*static_cast<uint64_t*>(context);
  return true;
}

void BM_NodeIndexRadius(benchmark::State& state) {
  BenchLevel& level = Level(size_t(state.range(0)));
  NodeIndex_Build();
  uint64_t found = 0;
  for (auto _ : state)
    for (size_t q = 0; q < level.queries.size(); q += 3)
      NodeIndex_Search(&level.queries[q], kBenchRadius, &BenchCount, &found);
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_NodeIndexRadius)->Arg(1000)->Arg(10000)->Arg(100000);

#ifdef ORVEX_HAVE_NANOFLANN
struct BenchCloud {
  const std::vector<Node*>* nodes;
  size_t kdtree_get_point_count() const { return nodes->size(); }
  float kdtree_get_pt(size_t i, size_t dim) const { return (*nodes)[i]->position[dim]; }
  template <class BBOX>
  bool kdtree_get_bbox(BBOX&) const {
    return false;
  }
};
using BenchTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, BenchCloud>, BenchCloud, 3,
                                                      uint32_t>;

void BM_NanoflannRadius(benchmark::State& state) {
  BenchLevel& level = Level(size_t(state.range(0)));
  BenchCloud cloud{&level.nodes};
  BenchTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  std::vector<std::pair<uint32_t, float>> matches;
  nanoflann::SearchParams params(32, 0.0f, false);
  uint64_t found = 0;
  for (auto _ : state)
    for (size_t q = 0; q < level.queries.size(); q += 3) {
      matches.clear();
      found += tree.radiusSearch(&level.queries[q], kBenchRadius * kBenchRadius, matches, params);
    }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * 512);
}
BENCHMARK(BM_NanoflannRadius)->Arg(1000)->Arg(10000)->Arg(100000);
#endif
}  // namespace
