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

}  // namespace
