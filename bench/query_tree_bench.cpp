// The query tree of placed objects against Bullet's dynamic box tree
// (btDbvt, when installed) on the same boxes and rays in one run: building,
// refitting after every object moved, and nearest-hit ray casts through
// PlacedObject_QueryAll, for 100 to 5000 objects. Every object tests rays
// against its own BoxVolume in both trees. Before anything is timed both
// trees must find the same nearest object as brute force.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "entity/core/entity_set.h"
#include "entity/placed/placed_object.h"
#include "entity/placed/query_tree.h"
#include "entity/placed/transform_history.h"
#include "foundation/memory/heap.h"
#include "network/base/net_game.h"
#include "physics/geometry/box_volume.h"
#include "physics/geometry/bvh_tree.h"
#include "physics/geometry/ray_query.h"

#if ORVEX_BENCH_BULLET
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#endif

namespace {

constexpr int kRays = 256;
constexpr float kRayLength = 400.0f;

class BenchPlaced : public PlacedObject {
 public:
  BenchPlaced(EntityGuid id, Vec3 at, float half) : EntityCore(40, id), PlacedObject(id) {
    BoxVolume_Construct(&volume, Aabb{-half, half, -half, half, -half, half});
    TransformHistory_Free(history);
    Heap_Free(history);
    history = nullptr;
    position = at;
  }
  void GetBounds(Aabb* out) override {
    *out = Aabb{position.x + volume.box.minX, position.x + volume.box.maxX, position.y + volume.box.minY,
                position.y + volume.box.maxY, position.z + volume.box.minZ, position.z + volume.box.maxZ};
  }
  bool TestQuery(const RayQuery& q, RayHit* hit) override {
    if (!volume.RayCast(&position, nullptr, q, hit)) return false;
    hit->ownerGuid = guid;
    return true;
  }
  BoxVolume volume;
};

bool BenchHandler(NetMessage*) { return true; }

// n objects of 0.3 to 2 m half size over 400 m by 400 m with a little
// height, and rays from random points in random near-level directions.
struct BenchScene {
  std::vector<BenchPlaced*> objects;
  std::vector<RayQuery> rays;
  explicit BenchScene(uint32_t n) {
    if (!NetGame_IsRunning()) NetGame_Begin(&BenchHandler);
    std::mt19937 rng(n);
    std::uniform_real_distribution<float> pos(-200.0f, 200.0f), h(0.3f, 2.0f), u(-1.0f, 1.0f);
    for (uint32_t i = 0; i < n; ++i)
      objects.push_back(new BenchPlaced(EntityGuid(20000000 + i), Vec3{pos(rng), pos(rng) * 0.02f, pos(rng)}, h(rng)));
    for (int r = 0; r < kRays; ++r) {
      RayQuery q{};
      q.origin = Vec3{pos(rng), pos(rng) * 0.02f, pos(rng)};
      q.direction = Vec3_Normalized(Vec3{u(rng), u(rng) * 0.05f, u(rng)});
      q.maxDistance = kRayLength;
      q.includeMask = -1;
      rays.push_back(q);
    }
  }
  ~BenchScene() {
    for (BenchPlaced* o : objects) delete o;
  }
  // Moves every object a little (what a refit sees each frame).
  void Jiggle(float step) {
    for (BenchPlaced* o : objects) o->position.y += step;
  }
  uint32_t BruteForce(const RayQuery& q) const {
    RayHit hit;
    RayHit_Reset(&hit, q);
    for (BenchPlaced* o : objects) o->TestQuery(q, &hit);
    return hit.ownerGuid;
  }
};

// One scene at a time: the placed and query sets are global.
BenchScene* BenchSceneOf(uint32_t n) {
  static BenchScene* scene = nullptr;
  if (scene && scene->objects.size() == n) return scene;
  QueryTree_Free();
  delete scene;
  scene = new BenchScene(n);
  QueryTree_Build();
  QueryTree_Get()->dirty = false;
  return scene;
}

uint32_t OursCast(const RayQuery& q) {
  RayHit hit;
  RayHit_Reset(&hit, q);
  PlacedObject_QueryAll(&q, &hit);
  return hit.ownerGuid;
}

void BM_QueryTreeBuild(benchmark::State& state) {
  BenchSceneOf(uint32_t(state.range(0)));
  for (auto _ : state) {
    QueryTree_Build();
    benchmark::DoNotOptimize(QueryTree_Get()->nodes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QueryTreeRefit(benchmark::State& state) {
  BenchScene* s = BenchSceneOf(uint32_t(state.range(0)));
  QueryTree_Build();
  float step = 0.001f;
  for (auto _ : state) {
    s->Jiggle(step);
    step = -step;
    QueryTree_Refit();
    benchmark::DoNotOptimize(QueryTree_Get()->nodes[0].bounds);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QueryTreeCast(benchmark::State& state) {
  BenchScene* s = BenchSceneOf(uint32_t(state.range(0)));
  QueryTree_Build();
  for (int r = 0; r < 32; ++r)
    if (OursCast(s->rays[r]) != s->BruteForce(s->rays[r])) {
      state.SkipWithError("the query tree disagrees with brute force");
      return;
    }
  int r = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    hits += OursCast(s->rays[r]) != 0;
    r = (r + 1) % kRays;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_QueryTreeBuild)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryTreeRefit)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryTreeCast)->Arg(100)->Arg(1000)->Arg(5000);

#if ORVEX_BENCH_BULLET
btDbvtVolume BenchVolume(BenchPlaced* o) {
  Aabb b;
  o->GetBounds(&b);
  return btDbvtVolume::FromMM(btVector3(b.minX, b.minY, b.minZ), btVector3(b.maxX, b.maxY, b.maxZ));
}

struct BenchBulletTree {
  btDbvt tree;
  std::vector<btDbvtNode*> leaves;
  explicit BenchBulletTree(BenchScene* s) {
    for (BenchPlaced* o : s->objects) leaves.push_back(tree.insert(BenchVolume(o), o));
  }
};

// btDbvt's ray walk reports every leaf box the ray meets; the nearest hit is
// kept as the query tree keeps it, by each object's own test.
struct BenchBulletRay : btDbvt::ICollide {
  const RayQuery* query;
  RayHit hit;
  void Process(const btDbvtNode* leaf) override { static_cast<BenchPlaced*>(leaf->data)->TestQuery(*query, &hit); }
};

uint32_t BulletCast(BenchBulletTree& t, const RayQuery& q) {
  BenchBulletRay c;
  c.query = &q;
  RayHit_Reset(&c.hit, q);
  const Vec3 to = Vec3_Add(q.origin, Vec3_Scale(q.direction, q.maxDistance));
  btDbvt::rayTest(t.tree.m_root, btVector3(q.origin.x, q.origin.y, q.origin.z), btVector3(to.x, to.y, to.z), c);
  return c.hit.ownerGuid;
}

void BM_QueryTreeBuild_BtDbvt(benchmark::State& state) {
  BenchScene* s = BenchSceneOf(uint32_t(state.range(0)));
  for (auto _ : state) {
    BenchBulletTree t(s);
    benchmark::DoNotOptimize(t.tree.m_root);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QueryTreeRefit_BtDbvt(benchmark::State& state) {
  BenchScene* s = BenchSceneOf(uint32_t(state.range(0)));
  BenchBulletTree t(s);
  float step = 0.001f;
  for (auto _ : state) {
    s->Jiggle(step);
    step = -step;
    for (size_t i = 0; i < t.leaves.size(); ++i) {
      btDbvtVolume v = BenchVolume(s->objects[i]);
      t.tree.update(t.leaves[i], v);
    }
    benchmark::DoNotOptimize(t.tree.m_root);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QueryTreeCast_BtDbvt(benchmark::State& state) {
  BenchScene* s = BenchSceneOf(uint32_t(state.range(0)));
  BenchBulletTree t(s);
  for (int r = 0; r < 32; ++r)
    if (BulletCast(t, s->rays[r]) != s->BruteForce(s->rays[r])) {
      state.SkipWithError("btDbvt disagrees with brute force");
      return;
    }
  int r = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    hits += BulletCast(t, s->rays[r]) != 0;
    r = (r + 1) % kRays;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_QueryTreeBuild_BtDbvt)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryTreeRefit_BtDbvt)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryTreeCast_BtDbvt)->Arg(100)->Arg(1000)->Arg(5000);
#endif

}  // namespace
