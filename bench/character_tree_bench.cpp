// The Character tree (built on the longest axis, refitted once a frame and
// rebuilt after 100 refits) against Bullet's dynamic box tree (btDbvt, when
// installed) on the same moving boxes in the same run: 64 to 1024 soldiers
// walking over a 200 m square, one frame's upkeep plus 100 box queries the
// size of a trap or a damage volume, and a build from nothing. Before
// anything is timed both trees must find what brute force finds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/characters/character/character_tree.h"

#if ORVEX_BENCH_BULLET
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#endif

namespace {

constexpr int kQueries = 100;

// Boxes, velocities and queries for n characters, the same for each tree because the generator is
// seeded with n. Index i refers to the same character in boxes, vx, vz, slots and list.
struct Crowd {
  std::vector<Aabb> boxes;
  std::vector<float> vx, vz;
  // One byte per character, there only to give each an address of its own. It must not be resized
  // once list is filled, since list points into it.
  std::vector<char> slots;
  std::vector<Character*> list;
  std::vector<Aabb> queries;
  explicit Crowd(uint32_t n) {
    std::mt19937 rng(n);
    std::uniform_real_distribution<float> pos(-100.0f, 100.0f), vel(-0.05f, 0.05f), size(2.0f, 8.0f);
    slots.assign(n, 0);
    for (uint32_t i = 0; i < n; ++i) {
      const float x = pos(rng), z = pos(rng);
      // 0.8 by 1.8 by 2.4 in x, y and z.
      boxes.push_back(Aabb{x - 0.4f, x + 0.4f, -1.8f, 0.0f, z - 1.2f, z + 1.2f});
      vx.push_back(vel(rng));
      vz.push_back(vel(rng));
      // A token, not a real Character: the code here never reads through it, and BoundsOf turns it
      // back into an index.
      list.push_back(reinterpret_cast<Character*>(&slots[i]));
    }
    for (int i = 0; i < kQueries; ++i) {
      const float x = pos(rng), z = pos(rng), h = size(rng);
      // The height range -3 to 1 encloses the characters' -1.8 to 0, so x and z alone decide an
      // overlap.
      queries.push_back(Aabb{x - h, x + h, -3.0f, 1.0f, z - h, z + h});
    }
  }
  // Moves both sides of a box by the same amount, at most 0.05 per step on each axis. Nobody turns
  // back at the edge, so the crowd slowly drifts apart as iterations go on.
  void Step() {
    for (size_t i = 0; i < boxes.size(); ++i) {
      Aabb& b = boxes[i];
      b.minX += vx[i], b.maxX += vx[i], b.minZ += vz[i], b.maxZ += vz[i];
    }
  }
  uint32_t BruteCount(const Aabb& q) const {
    uint32_t n = 0;
    for (const Aabb& b : boxes) n += Aabb_Overlaps(b, q);
    return n;
  }
};

// The bounds callback gets no context, so the crowd in use is kept here. Each row that uses it
// must set it before its first call into the tree.
Crowd* g_crowd = nullptr;
// The distance from the start of slots is the index: the fourth character points at slot 3 and
// gets boxes[3].
bool BoundsOf(Character* c, Aabb* out) {
  *out = g_crowd->boxes[size_t(reinterpret_cast<char*>(c) - g_crowd->slots.data())];
  return true;
}

uint32_t QueryOurs(const CharacterTree* tree, const Aabb& q) {
  CharacterQueryList hits;
  CharacterTree_QueryBox(tree, q, &hits);
  // Read before the list is freed. Freeing belongs to each query, so its cost is in the timing.
  const uint32_t n = hits.count;
  CharacterQueryList_Free(&hits);
  return n;
}

// Aborts instead of using assert, so the check also holds in builds with NDEBUG.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "character_tree_bench: %s\n", what);
    std::abort();
  }
}

// The first step gives the tree its crowd, then three moved frames are checked against brute
// force. The check compares the number of hits, not which characters were hit. The timed loop
// carries on with the same tree, and every step gets a new frame number.
void BM_CharacterTree_Frame(benchmark::State& state) {
  Crowd crowd(uint32_t(state.range(0)));
  g_crowd = &crowd;
  CharacterTree tree;
  uint32_t frame = 1;
  CharacterTree_Step(&tree, frame++, crowd.list.data(), uint32_t(crowd.list.size()), &BoundsOf);
  for (int i = 0; i < 3; ++i) {
    crowd.Step();
    CharacterTree_Step(&tree, frame++, crowd.list.data(), uint32_t(crowd.list.size()), &BoundsOf);
    for (const Aabb& q : crowd.queries) Check(QueryOurs(&tree, q) == crowd.BruteCount(q), "tree and brute force differ");
  }
  uint64_t found = 0;
  for (auto _ : state) {
    crowd.Step();
    CharacterTree_Step(&tree, frame++, crowd.list.data(), uint32_t(crowd.list.size()), &BoundsOf);
    for (const Aabb& q : crowd.queries) found += QueryOurs(&tree, q);
  }
  // Uses the total, so the queries can't be dropped as dead code.
  benchmark::DoNotOptimize(found);
  CharacterTree_ReleaseNodes(&tree);
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

void BM_CharacterTree_Build(benchmark::State& state) {
  Crowd crowd(uint32_t(state.range(0)));
  g_crowd = &crowd;
  CharacterTree tree;
  // The crowd stands still, so each iteration builds from the same boxes.
  for (auto _ : state) {
    CharacterTree_Build(&tree, crowd.list.data(), uint32_t(crowd.list.size()), &BoundsOf);
    benchmark::DoNotOptimize(tree.nodes);
  }
  CharacterTree_ReleaseNodes(&tree);
  // Items are characters here, but queries in the frame row.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_CharacterTree_Frame)->RangeMultiplier(2)->Range(64, 1024);
BENCHMARK(BM_CharacterTree_Build)->RangeMultiplier(2)->Range(64, 1024);

#if ORVEX_BENCH_BULLET
btDbvtVolume VolumeOf(const Aabb& b) {
  return btDbvtVolume::FromMM(btVector3(b.minX, b.minY, b.minZ), btVector3(b.maxX, b.maxY, b.maxZ));
}

// Process runs once for each leaf whose volume overlaps the query, so n is the number of hits.
struct CountHits : btDbvt::ICollide {
  uint32_t n = 0;
  void Process(const btDbvtNode*) override { ++n; }
};

uint32_t QueryBullet(btDbvt& tree, const Aabb& q) {
  CountHits hits;
  tree.collideTV(tree.m_root, VolumeOf(q), hits);
  return hits.n;
}

void BM_BulletDbvt_Frame(benchmark::State& state) {
  Crowd crowd(uint32_t(state.range(0)));
  btDbvt tree;
  std::vector<btDbvtNode*> leaves;
  // The handles are kept in box order, so leaves[i] always belongs to boxes[i].
  for (const Aabb& b : crowd.boxes) leaves.push_back(tree.insert(VolumeOf(b), nullptr));
  auto update = [&] {
    for (size_t i = 0; i < leaves.size(); ++i) {
      // A named variable because update takes the volume by non-const reference.
      btDbvtVolume v = VolumeOf(crowd.boxes[i]);
      tree.update(leaves[i], v);
    }
  };
  for (int i = 0; i < 3; ++i) {
    crowd.Step();
    update();
    for (const Aabb& q : crowd.queries) Check(QueryBullet(tree, q) == crowd.BruteCount(q), "btDbvt and brute force differ");
  }
  uint64_t found = 0;
  for (auto _ : state) {
    crowd.Step();
    update();
    for (const Aabb& q : crowd.queries) found += QueryBullet(tree, q);
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(int64_t(state.iterations()) * kQueries);
}

void BM_BulletDbvt_Build(benchmark::State& state) {
  Crowd crowd(uint32_t(state.range(0)));
  for (auto _ : state) {
    // A new tree for each iteration, so freeing its nodes is timed too.
    btDbvt tree;
    for (const Aabb& b : crowd.boxes) tree.insert(VolumeOf(b), nullptr);
    // Rebuilds the tree from its leaves top down; the insertions above only supply those leaves.
    tree.optimizeTopDown();
    benchmark::DoNotOptimize(tree.m_root);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// The same sizes as the rows above, 64 to 1024 by doubling, so each pair of rows can be compared
// directly.
BENCHMARK(BM_BulletDbvt_Frame)->RangeMultiplier(2)->Range(64, 1024);
BENCHMARK(BM_BulletDbvt_Build)->RangeMultiplier(2)->Range(64, 1024);
#endif

}  // namespace
