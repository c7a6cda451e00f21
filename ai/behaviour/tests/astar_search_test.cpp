// The A* core over random directed networks with a consistent heuristic:
// every route it finds costs what the cheapest way costs (a plain
// Dijkstra over the same links), it finds one exactly when one exists, its
// path follows links, and every pool block goes back after each search,
// however many records a search needed (one search object reused for
// networks of 10 to 3,000 nodes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

#include "ai/behaviour/locomotion/astar_search.h"
#include "foundation/containers/list.h"

namespace {

struct Net {
  std::vector<float> x, z;
  std::vector<std::vector<std::pair<uint32_t, float>>> links;
};

Net RandomNet(std::mt19937& rng, uint32_t n) {
  Net w;
  std::uniform_real_distribution<float> at(0.0f, 10.0f * std::sqrt(float(n))), stretch(1.0f, 1.5f);
  for (uint32_t i = 0; i < n; ++i) {
    w.x.push_back(at(rng));
    w.z.push_back(at(rng));
  }
  w.links.resize(n);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t k = rng() % 5; k > 0; --k) {
      // Mostly near nodes (ids close by), now and then one far off.
      const uint32_t j = rng() % 8 == 0 ? rng() % n : (i + 1 + rng() % 12) % n;
      if (j == i) continue;
      const float d = std::hypot(w.x[j] - w.x[i], w.z[j] - w.z[i]);
      w.links[i].push_back({j, d * stretch(rng)});
    }
  return w;
}

class NetSearch : public AStarSearch {
 public:
  const Net* w = nullptr;
  uint32_t goal = 0;
  uint32_t offset = 0;  // node ids are offset so that they are not small indices
  uint32_t Index(uint32_t node) const { return node - offset; }
  bool GetNeighbourCount(uint32_t node, uint32_t* count) override {
    *count = uint32_t(w->links[Index(node)].size());
    return true;
  }
  bool IsNeighbourUsable(uint32_t, uint32_t) override { return true; }
  bool GetNeighbour(uint32_t node, uint32_t i, uint32_t* out) override {
    *out = w->links[Index(node)][i].first + offset;
    return true;
  }
  float Heuristic(uint32_t node) override {
    return std::hypot(w->x[goal] - w->x[Index(node)], w->z[goal] - w->z[Index(node)]);
  }
  float Cost(uint32_t node, uint32_t i, uint32_t) override { return w->links[Index(node)][i].second; }
  bool IsGoal(uint32_t node) override { return Index(node) == goal; }
};

double Cheapest(const Net& w, uint32_t from, uint32_t to) {
  std::vector<double> best(w.x.size(), 1e300);
  using Item = std::pair<double, uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  best[from] = 0.0;
  open.push({0.0, from});
  while (!open.empty()) {
    const auto [d, n] = open.top();
    open.pop();
    if (d > best[n]) continue;
    if (n == to) return d;
    for (const auto& [m, c] : w.links[n])
      if (d + c < best[m]) {
        best[m] = d + c;
        open.push({best[m], m});
      }
  }
  return -1.0;
}

TEST(AStarSearchTest, RoutesCostTheCheapestWayAndGiveEveryBlockBack) {
  std::mt19937 rng(160);
  NetSearch search;
  int found = 0, missing = 0;
  for (uint32_t n : {10u, 200u, 3000u, 50u, 1500u}) {
    const Net w = RandomNet(rng, n);
    search.w = &w;
    search.offset = 70000 + n * 7;
    for (int route = 0; route < 12; ++route) {
      const uint32_t from = rng() % n;
      search.goal = rng() % n;
      List path;
      const bool ok = AStarSearch_Run(&search, from + search.offset, &path);
      EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);
      const double cheapest = Cheapest(w, from, search.goal);
      ASSERT_EQ(ok, cheapest >= 0.0) << n << " nodes, route " << route;
      if (!ok) {
        missing++;
        EXPECT_EQ(path.count, 0);
        continue;
      }
      found++;
      // The path runs start to goal along links; its cost is the cheapest.
      std::vector<uint32_t> nodes;
      for (ListNode* l = List_First(&path); l != List_End(&path); l = List_Next(l))
        nodes.push_back(uint32_t(l->value) - search.offset);
      ASSERT_FALSE(nodes.empty());
      EXPECT_EQ(nodes.front(), from);
      EXPECT_EQ(nodes.back(), search.goal);
      double cost = 0.0;
      for (size_t k = 1; k < nodes.size(); ++k) {
        float step = -1.0f;
        for (const auto& [m, c] : w.links[nodes[k - 1]])
          if (m == nodes[k] && (step < 0.0f || c < step)) step = c;
        ASSERT_GE(step, 0.0f) << "no link " << nodes[k - 1] << " -> " << nodes[k];
        cost += step;
      }
      EXPECT_NEAR(cost, cheapest, 1e-3 * (1.0 + cheapest)) << n << " nodes, route " << route;
      List_Clear(&path);
    }
  }
  EXPECT_GT(found, 20);
  EXPECT_GT(missing, 0);
}

// The open list as a sorted list gives it: a record goes in after the last
// one whose f is smaller (so the newest first among equal f), a record
// already open is taken out first, and the first one is expanded next. The
// nodes in the order they are expanded, and the path found.
std::vector<uint32_t> ListOrderExpansions(const Net& w, uint32_t from, uint32_t goal,
                                          float (*heuristic)(const Net&, uint32_t, uint32_t),
                                          std::vector<uint32_t>* path) {
  struct Record {
    uint32_t node;
    float g = 1e30f, f = 1e30f;
    bool open = false;
    int parent = -1;
  };
  std::vector<Record> records;
  std::unordered_map<uint32_t, int> of;
  auto recordOf = [&](uint32_t node) {
    auto it = of.find(node);
    if (it != of.end()) return it->second;
    records.push_back(Record{node});
    return of[node] = int(records.size() - 1);
  };
  std::vector<int> open;
  auto insert = [&](int r) {
    if (records[size_t(r)].open)
      for (size_t k = 0; k < open.size(); ++k)
        if (open[k] == r) {
          open.erase(open.begin() + long(k));
          break;
        }
    size_t at = open.size();
    while (at > 0 && !(records[size_t(open[at - 1])].f < records[size_t(r)].f)) --at;
    open.insert(open.begin() + long(at), r);
    records[size_t(r)].open = true;
  };
  std::vector<uint32_t> expanded;
  const int s = recordOf(from);
  records[size_t(s)].g = 0.0f;
  records[size_t(s)].f = heuristic(w, from, goal);
  insert(s);
  while (!open.empty()) {
    const int c = open.front();
    open.erase(open.begin());
    records[size_t(c)].open = false;
    const uint32_t node = records[size_t(c)].node;
    expanded.push_back(node);
    if (node == goal) {
      for (int r = c; r >= 0; r = records[size_t(r)].parent) path->insert(path->begin(), records[size_t(r)].node);
      break;
    }
    for (const auto& [m, cost] : w.links[node]) {
      const int r = recordOf(m);
      if (records[size_t(r)].g > cost + records[size_t(c)].g) {
        records[size_t(r)].g = cost + records[size_t(c)].g;
        records[size_t(r)].parent = c;
        records[size_t(r)].f = records[size_t(r)].g + heuristic(w, m, goal);
        insert(r);
      }
    }
  }
  return expanded;
}

float NoHeuristic(const Net&, uint32_t, uint32_t) { return 0.0f; }
// Whole numbers that overestimate now and then: closed nodes open again.
float RoughHeuristic(const Net&, uint32_t node, uint32_t) { return float((node * 2654435761u >> 24) % 9); }

class OrderedSearch final : public NetSearch {
 public:
  float (*heuristic)(const Net&, uint32_t, uint32_t) = &NoHeuristic;
  std::vector<uint32_t> expanded;
  float Heuristic(uint32_t node) override { return heuristic(*w, Index(node), goal); }
  bool IsGoal(uint32_t node) override {
    expanded.push_back(Index(node));
    return NetSearch::IsGoal(node);
  }
};

// On networks of whole-number costs (many equal f) with no heuristic and
// with one that overestimates, the search expands the nodes in the order
// the sorted open list gives and returns its path, through the virtual
// hooks and through the final class's direct ones alike.
TEST(AStarSearchTest, ExpandsInTheOrderOfTheSortedOpenList) {
  for (const bool direct : {false, true}) {
    SCOPED_TRACE(direct ? "direct hooks" : "virtual hooks");
    std::mt19937 rng(1601);
    OrderedSearch search;
    for (uint32_t n : {30u, 400u, 2000u}) {
      Net w = RandomNet(rng, n);
      for (auto& links : w.links)
        for (auto& [m, c] : links) c = float(1 + int(c) % 4);
      search.w = &w;
      search.offset = 90000;
      for (auto* h : {&NoHeuristic, &RoughHeuristic})
        for (int route = 0; route < 8; ++route) {
          const uint32_t from = rng() % n;
          search.goal = rng() % n;
          search.heuristic = h;
          search.expanded.clear();
          List path;
          if (direct)
            AStarSearch_RunWith(&search, from + search.offset, &path);
          else
            AStarSearch_Run(&search, from + search.offset, &path);
          std::vector<uint32_t> got, want;
          for (ListNode* l = List_First(&path); l != List_End(&path); l = List_Next(l))
            got.push_back(uint32_t(l->value) - search.offset);
          List_Clear(&path);
          const std::vector<uint32_t> order = ListOrderExpansions(w, from, search.goal, h, &want);
          ASSERT_EQ(search.expanded, order) << n << " nodes, route " << route;
          EXPECT_EQ(got, want) << n << " nodes, route " << route;
          EXPECT_EQ(AStarSearch_PoolBlocksInUse(), 0u);
        }
    }
  }
}

}  // namespace
