// Waypoint searches on writer-made "NAV1" grids of 1e3 to 6.5e4 waypoints
// (the table's u16 indices stop at 65,535, so 1e5 cannot be loaded; the
// largest grid is 255 x 255):
// the path query (A* over the waypoint graph, run at once) against Boost
// Graph's astar_search on the same graph and the same start and goal pairs,
// and Waypoint_FindNearest (the waypoint tree with the filter's search box)
// against nanoflann's k-d tree on the same positions and query points. Both
// peers are used when their headers are installed (./bench.sh installs
// them). Before timing, the path costs of both searches are compared.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "ai/actors/navigation/nav_service.h"
#include "ai/actors/navigation/polyline_list.h"
#include "ai/actors/navigation/waypoint_graph.h"
#include "ai/actors/navigation/waypoint_query_node.h"
#include "foundation/navigation/waypoint_filter.h"
#include "foundation/navigation/waypoint_table.h"
#include "foundation/streams/memory_stream.h"
#include "resources/chunk_dispatcher.h"
#include "resources/waypoints/waypoint_chunk.h"
#include "tools/chunk_builder.h"
#include "tools/waypoint_writer.h"

#if __has_include(<boost/graph/astar_search.hpp>)
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#define ORVEX_HAVE_BOOST_GRAPH 1
#endif
#if __has_include(<nanoflann.hpp>)
#include <nanoflann.hpp>
#define ORVEX_HAVE_NANOFLANN 1
#endif

namespace {

constexpr float kSpacing = 4.0f;
constexpr int kPairs = 16;
constexpr int kNearestQueries = 512;

// A square grid of about n waypoints 4 m apart, each linked to its four
// neighbours with a cost of the distance times 1 to 1.5 (so the straight
// distance stays an admissible heuristic).
struct Grid {
  uint32_t side = 0;
  std::vector<WaypointSpec> waypoints;
  std::vector<WaypointLinkSpec> links;
  std::vector<std::pair<Vec3, Vec3>> pairs;
  std::vector<Vec3> nearestQueries;
  explicit Grid(uint32_t n) {
    side = uint32_t(std::lround(std::sqrt(double(n))));
    std::mt19937 rng(n);
    std::uniform_real_distribution<float> extra(1.0f, 1.5f);
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        WaypointSpec s;
        s.x = float(x) * kSpacing;
        s.z = float(y) * kSpacing;
        s.radius = 1.5f;
        s.normalIndex = 252;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
          const int tx = int(x) + dx[k], ty = int(y) + dy[k];
          if (tx < 0 || ty < 0 || tx >= int(side) || ty >= int(side)) continue;
          links.push_back({uint16_t(ty * int(side) + tx), 0, kSpacing * extra(rng)});
          ++s.linkCount;
        }
        waypoints.push_back(s);
      }
    const float extent = float(side - 1) * kSpacing;
    std::uniform_real_distribution<float> at(0.0f, extent);
    for (int i = 0; i < kPairs; ++i) pairs.push_back({Vec3{at(rng), 0.0f, at(rng)}, Vec3{at(rng), 0.0f, at(rng)}});
    for (int i = 0; i < kNearestQueries; ++i) nearestQueries.push_back(Vec3{at(rng), 0.5f, at(rng)});
  }
};

const Grid& GridOf(uint32_t n) {
  static std::vector<std::pair<uint32_t, Grid*>> grids;
  for (auto& g : grids)
    if (g.first == n) return *g.second;
  grids.emplace_back(n, new Grid(n));
  return *grids.back().second;
}

// Loads the grid through the chunk reader (which builds the waypoint tree
// and may reorder the waypoints), unless it is loaded already.
bool LoadGrid(uint32_t n) {
  static uint32_t loaded = 0;
  if (loaded == n) return true;
  static bool started = false;
  if (!started) {
    NavService_Startup();
    WaypointChunk_Install();
    started = true;
  }
  NavService_ClearData();
  const Grid& g = GridOf(n);
  NavChunkSpec spec;
  spec.version = 20;
  spec.waypoints = g.waypoints;
  spec.links = g.links;
  ChunkBuilder b;
  b.FileHeader();
  WaypointWriter_Chunk(b, spec);
  b.EndMarker();
  std::vector<uint8_t> bytes = b.Take();
  MemReadStream s(bytes.data(), uint32_t(bytes.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return false;
  Chunk_Dispatch(&s, -1);
  if (!WaypointTable_IsLoaded() || WaypointTable_Get()->count != g.waypoints.size()) return false;
  loaded = n;
  return true;
}

// The cost of a found path: the sum of its links' stored costs.
float PathCost(const PolylineList& path) {
  const WaypointTable* t = WaypointTable_Get();
  float cost = 0.0f;
  for (const PolylineNode* a = path.head; a && a->next; a = a->next) {
    if (a->waypoint == kWaypointNone || a->next->waypoint == kWaypointNone) continue;
    const Waypoint& w = t->waypoints[a->waypoint];
    for (uint32_t k = 0; k < w.linkCount; ++k)
      if (w.links[k].target == a->next->waypoint) cost += float(w.links[k].cost) * 0.01f;
  }
  return cost;
}

// One path query from start to goal at once; the cost of the path, or a
// negative value when none was found.
float OurPath(const Vec3& from, const Vec3& to, PolylineList* path) {
  PathToPointQuery q;
  PolylineList_Clear(path);
  q.result = path;
  if (!PathToPointQuery_SetEndpoints(&q, from, to)) return -1.0f;
  if (WaypointQueryNode_Run(&q) != kQueryDone) return -1.0f;
  return PathCost(*path);
}

void BM_PathToPointQuery(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  if (!LoadGrid(n)) {
    state.SkipWithError("the grid did not load");
    return;
  }
  const Grid& g = GridOf(n);
  PolylineList path;
  size_t found = 0;
  for (auto _ : state)
    for (const auto& p : g.pairs) found += OurPath(p.first, p.second, &path) >= 0.0f;
  PolylineList_Clear(&path);
  state.counters["paths"] = double(found) / double(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_PathToPointQuery)->Arg(1000)->Arg(10000)->Arg(65025)->Unit(benchmark::kMicrosecond);

void BM_WaypointFindNearest(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  if (!LoadGrid(n)) {
    state.SkipWithError("the grid did not load");
    return;
  }
  const Grid& g = GridOf(n);
  WaypointFilter filter;
  uint64_t sum = 0;
  for (auto _ : state)
    for (const Vec3& q : g.nearestQueries) sum += Waypoint_FindNearest(q, &filter);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * kNearestQueries);
}
BENCHMARK(BM_WaypointFindNearest)->Arg(1000)->Arg(10000)->Arg(65025);

#if ORVEX_HAVE_BOOST_GRAPH
using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using BoostVertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

struct BoostFound {};

class BoostGoalVisitor : public boost::default_astar_visitor {
 public:
  explicit BoostGoalVisitor(BoostVertex goal) : goal_(goal) {}
  void examine_vertex(BoostVertex v, const BoostGraph&) {
    if (v == goal_) throw BoostFound{};
  }

 private:
  BoostVertex goal_;
};

class BoostDistance : public boost::astar_heuristic<BoostGraph, float> {
 public:
  BoostDistance(const std::vector<Vec3>* positions, BoostVertex goal) : positions_(positions), goal_(goal) {}
  float operator()(BoostVertex v) const {
    const Vec3& a = (*positions_)[v];
    const Vec3& b = (*positions_)[goal_];
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  }

 private:
  const std::vector<Vec3>* positions_;
  BoostVertex goal_;
};

// The loaded table as a Boost graph (same indices, same costs in metres).
struct BoostWorld {
  BoostGraph graph;
  std::vector<Vec3> positions;
  std::vector<BoostVertex> predecessors;
  std::vector<float> distances;
};

BoostWorld& BoostWorldOf(uint32_t n) {
  static std::vector<std::pair<uint32_t, BoostWorld*>> worlds;
  for (auto& w : worlds)
    if (w.first == n) return *w.second;
  auto* w = new BoostWorld;
  const WaypointTable* t = WaypointTable_Get();
  w->graph = BoostGraph(t->count);
  for (uint32_t i = 0; i < t->count; ++i) {
    w->positions.push_back(Waypoint_Position(t->waypoints[i]));
    for (uint32_t k = 0; k < t->waypoints[i].linkCount; ++k) {
      const WaypointLink& l = t->waypoints[i].links[k];
      boost::add_edge(i, l.target, float(l.cost) * 0.01f, w->graph);
    }
  }
  w->predecessors.resize(t->count);
  w->distances.resize(t->count);
  worlds.emplace_back(n, w);
  return *w;
}

// The cost Boost finds from start to goal; negative when the goal is not
// reached.
float BoostPath(BoostWorld& w, BoostVertex start, BoostVertex goal) {
  try {
    boost::astar_search(w.graph, start, BoostDistance(&w.positions, goal),
                        boost::predecessor_map(&w.predecessors[0])
                            .distance_map(&w.distances[0])
                            .visitor(BoostGoalVisitor(goal)));
  } catch (const BoostFound&) {
    return w.distances[goal];
  }
  return -1.0f;
}

void BM_BoostGraphAStar(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  if (!LoadGrid(n)) {
    state.SkipWithError("the grid did not load");
    return;
  }
  const Grid& g = GridOf(n);
  BoostWorld& w = BoostWorldOf(n);
  WaypointFilter filter;
  std::vector<std::pair<BoostVertex, BoostVertex>> ends;
  PolylineList path;
  for (const auto& p : g.pairs) {
    ends.push_back({Waypoint_FindNearest(p.first, &filter), Waypoint_FindNearest(p.second, &filter)});
    // Both searches must agree on the cost before anything is timed.
    const float ours = OurPath(p.first, p.second, &path);
    const float theirs = BoostPath(w, ends.back().first, ends.back().second);
    if (std::fabs(ours - theirs) > 0.01f * std::fmax(1.0f, theirs)) {
      state.SkipWithError("the path costs differ");
      PolylineList_Clear(&path);
      return;
    }
  }
  PolylineList_Clear(&path);
  for (auto _ : state)
    for (const auto& e : ends) benchmark::DoNotOptimize(BoostPath(w, e.first, e.second));
  state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_BoostGraphAStar)->Arg(1000)->Arg(10000)->Arg(65025)->Unit(benchmark::kMicrosecond);
#endif

#if ORVEX_HAVE_NANOFLANN
struct PointCloud {
  std::vector<Vec3> points;
  size_t kdtree_get_point_count() const { return points.size(); }
  float kdtree_get_pt(size_t i, size_t dim) const {
    return dim == 0 ? points[i].x : dim == 1 ? points[i].y : points[i].z;
  }
  template <class B>
  bool kdtree_get_bbox(B&) const {
    return false;
  }
};
using NanoflannTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, PointCloud>, PointCloud, 3, uint32_t>;

void BM_NanoflannNearest(benchmark::State& state) {
  const uint32_t n = uint32_t(state.range(0));
  if (!LoadGrid(n)) {
    state.SkipWithError("the grid did not load");
    return;
  }
  const Grid& g = GridOf(n);
  PointCloud cloud;
  const WaypointTable* t = WaypointTable_Get();
  for (uint32_t i = 0; i < t->count; ++i) cloud.points.push_back(Waypoint_Position(t->waypoints[i]));
  NanoflannTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  tree.buildIndex();
  uint64_t sum = 0;
  for (auto _ : state)
    for (const Vec3& q : g.nearestQueries) {
      const float p[3] = {q.x, q.y, q.z};
      uint32_t index = 0;
      float d2 = 0.0f;
      tree.knnSearch(p, 1, &index, &d2);
      sum += index;
    }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * kNearestQueries);
}
BENCHMARK(BM_NanoflannNearest)->Arg(1000)->Arg(10000)->Arg(65025);
#endif

}  // namespace
