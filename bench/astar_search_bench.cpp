// The route planner's A* core (AStarSearch, as GS2RouteSearch derives from
// it) against Boost Graph's astar_search when its headers are installed, on
// the same GS2-like networks of 1e2 to 1e4 nodes: nodes scattered on a level
// of 20 m per 100 nodes, each with up to four outgoing splines to near
// nodes, a spline's length the straight distance times 1 to 1.3; the
// heuristic is the straight distance to the goal. Each iteration plans the
// same 32 routes between random node pairs; both stop at the goal.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "ai/behaviour/locomotion/astar_search.h"
#include "foundation/containers/list.h"

#if __has_include(<boost/graph/astar_search.hpp>)
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
// Left undefined when the header isn't found; the #if further down then reads it as 0 and drops
// the Boost half.
#define ORVEX_HAVE_BOOST_GRAPH 1
#endif

namespace {

constexpr int kRoutes = 32;
constexpr int kLinksPerNode = 4;

// One outgoing link, kept in the list of the node it leaves.
struct BenchEdge {
  uint32_t to;
  float length;
};

// Positions and links are indexed by node number; a route is a (start, goal) pair.
struct BenchNetwork {
  std::vector<float> x, z;
  std::vector<std::vector<BenchEdge>> links;
  std::vector<std::pair<uint32_t, uint32_t>> routes;
};

// Builds a network once for each size and keeps it for the program's life, so both benchmarks plan
// over the same object. The list holds pointers, so references handed out earlier stay valid when
// it grows.
BenchNetwork& Network(size_t n) {
  static std::vector<BenchNetwork*> made;
  for (BenchNetwork* w : made)
    if (w->x.size() == n) return *w;
  auto* w = new BenchNetwork;
  // The seed depends on the size alone: 100 nodes give 701.
  std::mt19937 rng{uint32_t(n) * 7u + 1u};
  // The side grows with the square root of n, which keeps the density constant: 100 nodes lie on a
  // side of 200, 10000 on one of 2000.
  const float side = 20.0f * std::sqrt(float(n));
  // A stretch of at least 1 keeps a link from being shorter than the straight line, so the
  // straight-line heuristic doesn't overestimate the remaining cost, apart from rounding.
  std::uniform_real_distribution<float> pos(0.0f, side), stretch(1.0f, 1.3f);
  for (size_t i = 0; i < n; ++i) {
    w->x.push_back(pos(rng));
    w->z.push_back(pos(rng));
  }
  // Links to the nearest few nodes (on a coarse grid of cells, so building
  // 1e4 nodes stays quick).
  const int cells = std::max(1, int(std::sqrt(float(n)) / 2.0f));
  // For 100 nodes this is 5 cells a side, each 40 wide with about 4 nodes in it; for 10000 nodes
  // it is 50 cells of the same width.
  const float cell = side / float(cells);
  std::vector<std::vector<uint32_t>> grid(size_t(cells * cells));
  // The clamp catches a position at or rounded up to the far edge, whose quotient would be one
  // past the last cell. Positions aren't negative, so there is no lower clamp.
  auto cellOf = [&](float v) { return std::min(cells - 1, int(v / cell)); };
  for (uint32_t i = 0; i < n; ++i) grid[size_t(cellOf(w->z[i]) * cells + cellOf(w->x[i]))].push_back(i);
  w->links.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::vector<std::pair<float, uint32_t>> near;
    const int cx = cellOf(w->x[i]), cz = cellOf(w->z[i]);
    // Only the node's own cell and its eight neighbours are searched, about 36 candidates away
    // from the border.
    for (int dz = -1; dz <= 1; ++dz)
      for (int dx = -1; dx <= 1; ++dx) {
        const int gx = cx + dx, gz = cz + dz;
        if (gx < 0 || gz < 0 || gx >= cells || gz >= cells) continue;
        for (uint32_t j : grid[size_t(gz * cells + gx)]) {
          if (j == i) continue;
          const float ex = w->x[j] - w->x[i], ez = w->z[j] - w->z[i];
          // Squared distances are enough for the sorting; the root is taken just for the links
          // that are kept. Putting the distance first makes the pair sort by it, with the node
          // number breaking ties.
          near.push_back({ex * ex + ez * ez, j});
        }
      }
    std::sort(near.begin(), near.end());
    // A node with fewer than four candidates gets fewer links. Links are one-way: i may list j
    // without j listing i.
    for (size_t k = 0; k < near.size() && k < size_t(kLinksPerNode); ++k)
      w->links[i].push_back({near[k].second, std::sqrt(near[k].first) * stretch(rng)});
  }
  std::uniform_int_distribution<uint32_t> pick(0, uint32_t(n - 1));
  // Start and goal are drawn independently, so they can coincide, and nothing here ensures that
  // the goal can be reached.
  for (int r = 0; r < kRoutes; ++r) w->routes.push_back({pick(rng), pick(rng)});
  made.push_back(w);
  return *w;
}

// The network through the search's hooks, as GS2RouteSearch answers them
// from the GS2 entities (a final class run directly, as GS2RouteSearch is).
class NetworkSearch final : public AStarSearch {
 public:
  explicit NetworkSearch(const BenchNetwork& w) : w(w) {}
  bool GetNeighbourCount(uint32_t node, uint32_t* count) override {
    *count = uint32_t(w.links[node].size());
    return true;
  }
  bool IsNeighbourUsable(uint32_t, uint32_t) override { return true; }
  bool GetNeighbour(uint32_t node, uint32_t i, uint32_t* out) override {
    *out = w.links[node][i].to;
    return true;
  }
  // Reads goal, so the caller has to set it before starting a search.
  float Heuristic(uint32_t node) override {
    const float dx = w.x[goal] - w.x[node], dz = w.z[goal] - w.z[node];
    return std::sqrt(dx * dx + dz * dz);
  }
  float Cost(uint32_t node, uint32_t i, uint32_t) override { return w.links[node][i].length; }
  bool IsGoal(uint32_t node) override {
    // The expansion count is the number of times the search asks this question, summed over all
    // routes.
    ++expanded;
    return node == goal;
  }
  // Held by reference; the networks made by Network are never freed, so they outlive the search.
  const BenchNetwork& w;
  uint32_t goal = 0;
  int64_t expanded = 0;
};

void BM_AStarSearchRoutes(benchmark::State& state) {
  const BenchNetwork& w = Network(size_t(state.range(0)));
  NetworkSearch search(w);
  int64_t found = 0;
  for (auto _ : state) {
    // One search object serves all the routes, with only the goal changed between them, while each
    // route gets a fresh path list.
    for (const auto& r : w.routes) {
      List path;
      search.goal = r.second;
      found += AStarSearch_RunWith(&search, r.first, &path) ? 1 : 0;
      benchmark::DoNotOptimize(path.count);
    }
  }
  // Totals are divided by the iterations, so the counter reads as routes found out of 32.
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["expanded"] = double(search.expanded) / double(state.iterations());
}
BENCHMARK(BM_AStarSearchRoutes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

#if ORVEX_HAVE_BOOST_GRAPH
using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using BoostVertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

// Thrown to leave boost::astar_search at the goal, since the algorithm otherwise runs on until its
// queue is empty.
struct BoostFoundGoal {};

class BoostDistance : public boost::astar_heuristic<BoostGraph, float> {
 public:
  BoostDistance(const BenchNetwork& w, BoostVertex goal) : w(&w), goal(goal) {}
  float operator()(BoostVertex v) const {
    const float dx = w->x[goal] - w->x[v], dz = w->z[goal] - w->z[v];
    return std::sqrt(dx * dx + dz * dz);
  }
  const BenchNetwork* w;
  BoostVertex goal;
};

class BoostGoalVisitor : public boost::default_astar_visitor {
 public:
  explicit BoostGoalVisitor(BoostVertex goal) : goal(goal) {}
  // Boost calls this when a vertex is taken off the queue, not when it is first discovered, so
  // stopping here matches a search that ends on expanding its goal.
  void examine_vertex(BoostVertex v, const BoostGraph&) {
    ++*expanded;
    if (v == goal) throw BoostFoundGoal{};
  }
  BoostVertex goal;
  // Boost takes the visitor by value, so a plain counter would be incremented in a copy and lost.
  // It must be set before the search, as examine_vertex dereferences it unchecked.
  int64_t* expanded = nullptr;
};

void BM_BoostAStarRoutes(benchmark::State& state) {
  const BenchNetwork& w = Network(size_t(state.range(0)));
  // The graph is copied from the network before the timed loop, so building it isn't measured.
  BoostGraph g(w.x.size());
  for (uint32_t i = 0; i < w.links.size(); ++i)
    for (const BenchEdge& e : w.links[i]) boost::add_edge(i, e.to, e.length, g);
  // One slot for each vertex, since the property maps index these by vertex number. They can be
  // reused between routes because astar_search initialises every vertex at its start, a cost that
  // is part of each timed route.
  std::vector<BoostVertex> parent(w.x.size());
  std::vector<float> distance(w.x.size());
  int64_t found = 0, expanded = 0;
  for (auto _ : state) {
    for (const auto& r : w.routes) {
      BoostGoalVisitor visitor(r.second);
      visitor.expanded = &expanded;
      try {
        boost::astar_search(g, r.first, BoostDistance(w, r.second),
                            boost::predecessor_map(boost::make_iterator_property_map(
                                                       parent.begin(), boost::get(boost::vertex_index, g)))
                                .distance_map(boost::make_iterator_property_map(
                                    distance.begin(), boost::get(boost::vertex_index, g)))
                                .visitor(visitor));
      } catch (const BoostFoundGoal&) {
        // Reaching the goal arrives here as the exception. A normal return means the queue ran out
        // first, and the route isn't counted.
        ++found;
      }
      benchmark::DoNotOptimize(parent.data());
    }
  }
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["expanded"] = double(expanded) / double(state.iterations());
}
BENCHMARK(BM_BoostAStarRoutes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
