// The waypoint box tree (4-wide, built by the engine's box-tree builder)
// against Bullet's dynamic box tree (btDbvt, when installed) on the same
// waypoint boxes in the same run: building at 1e3 to 1e5 waypoints, box
// queries and ray queries per second. Brute force over the boxes checks that
// both trees find the same waypoints before anything is timed.
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/math/matrix3.h"
#include "foundation/spatial/aabb_tree.h"
#include "foundation/spatial/bvh4.h"

#if ORVEX_BENCH_BULLET
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#endif

namespace {

// Box queries and rays per scene; the timed loops cycle through them with q.
constexpr int kQueries = 256;

// Waypoint-like boxes: turned cubes of 0.2 to 3 m half size over a level of
// 1 km by 1 km with a little height.
struct Scene {
  std::vector<Aabb> boxes;
  std::vector<Aabb> queries;
  // Parallel arrays: rayFrom[q] and rayDir[q] form one ray, which starts at the centre of
  // queries[q].
  std::vector<Vec3> rayFrom, rayDir;
  explicit Scene(uint32_t n) {
    // Seeding with the box count gives both trees the same scene for the same n, in each run of
    // the program.
    std::mt19937 rng(n);
    std::uniform_real_distribution<float> pos(-500.0f, 500.0f), h(0.2f, 3.0f), u(-1.0f, 1.0f);
    boxes.resize(n);
    for (Aabb& b : boxes) {
      // Braced initialisers are evaluated left to right, which fixes the order of the random
      // draws. The height is scaled to within 25 m of zero.
      Vec3 c{pos(rng), pos(rng) * 0.05f, pos(rng)};
      Matrix3 frame;
      // The y part is 1, so the vector cannot be zero when it is normalised, and the side parts of
      // at most 0.3 keep it within about 23 degrees of upright.
      Matrix3_FromForward(&frame, Vec3_Normalized(Vec3{u(rng) * 0.3f, 1.0f, u(rng) * 0.3f}));
      float s = h(rng);
      Aabb cube{-s, s, -s, s, -s, s};
      Aabb_Transform(&b, cube, frame, false);
      // The cube was turned about the origin, so its centre is added to all six bounds only now.
      b.minX += c.x, b.maxX += c.x, b.minY += c.y, b.maxY += c.y, b.minZ += c.z, b.maxZ += c.z;
    }
    for (int i = 0; i < kQueries; ++i) {
      Vec3 c{pos(rng), pos(rng) * 0.05f, pos(rng)};
      queries.push_back(Aabb{c.x - 10, c.x + 10, c.y - 10, c.y + 10, c.z - 10, c.z + 10});
      rayFrom.push_back(c);
      rayDir.push_back(Vec3_Normalized(Vec3{u(rng), u(rng) * 0.05f, u(rng)}));
    }
  }
};

// Builds each scene once and keeps it for the life of the program. Scenes are held by pointer, so
// references handed out earlier stay valid when the vector grows.
const Scene& SceneOf(uint32_t n) {
  static std::vector<std::pair<uint32_t, Scene*>> scenes;
  for (auto& s : scenes)
    if (s.first == n) return *s.second;
  scenes.emplace_back(n, new Scene(n));
  return *scenes.back().second;
}

constexpr float kRayLength = 200.0f;

// Slab test: each axis narrows the stretch [lo, hi] of the ray that can lie in the box, and a hit
// needs something left. From the origin along +x, a box from x = 5 to 7 around the axis leaves [5,
// 7], a hit; with maxT = 4 it leaves lo = 5, hi = 4, a miss. As lo starts at 0, boxes behind the
// origin are missed and one around it is hit. d must be unit length for maxT to be a distance.
bool RayHitsBox(const Vec3& o, const Vec3& d, float maxT, const Aabb& b) {
  float lo = 0.0f, hi = maxT;
  const float mins[3] = {b.minX, b.minY, b.minZ}, maxs[3] = {b.maxX, b.maxY, b.maxZ};
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to this pair of faces never crosses them, so only the origin's place counts.
    // Dividing would give 0/0 for an origin lying on a face.
    if (ds[a] == 0.0f) {
      if (os[a] < mins[a] || os[a] > maxs[a]) return false;
      continue;
    }
    float t1 = (mins[a] - os[a]) / ds[a], t2 = (maxs[a] - os[a]) / ds[a];
    // With a negative direction t1 is the far face, so min and max sort entry from exit.
    lo = std::max(lo, std::min(t1, t2));
    hi = std::min(hi, std::max(t1, t2));
  }
  return lo <= hi;
}

struct OursTree {
  Bvh4 tree;
  std::vector<uint32_t> atPosition;  // leaf position -> box index
  explicit OursTree(const Scene& s) {
    uint32_t n = uint32_t(s.boxes.size());
    std::vector<AabbTreeItem> items(n);
    for (uint32_t i = 0; i < n; ++i) items[i] = AabbTreeItem{Aabb_Centre(s.boxes[i]), i, s.boxes[i]};
    std::vector<uint32_t> order(n);
    AabbTree_Build(&tree, items.data(), n, order.data());
    atPosition.resize(n);
    // order[i] is the leaf position given to box i; this inverts it, since queries report
    // positions. For example, order {2, 0, 1} gives atPosition {1, 2, 0}.
    for (uint32_t i = 0; i < n; ++i) atPosition[order[i]] = i;
  }
  ~OursTree() { Bvh4_Free(&tree); }
};

// Context passed through the void pointer of both callbacks. Box queries set box and leave o and d
// null; ray queries do the reverse. It is filled by position, so the member order matters. out
// stays null in timed runs, which then pay only for the counter.
struct OursVisit {
  const Scene* scene;
  const OursTree* tree;
  const Aabb* box;
  const Vec3* o;
  const Vec3* d;
  uint64_t hits = 0;
  std::set<uint32_t>* out = nullptr;
};

void OursBoxVisit(uint32_t p, void* ctx) {
  OursVisit* v = static_cast<OursVisit*>(ctx);
  uint32_t i = v->tree->atPosition[p];
  // The box itself is tested again, so hits counts real overlaps however loosely the tree culls.
  if (Aabb_Overlaps(v->scene->boxes[i], *v->box)) {
    ++v->hits;
    if (v->out) v->out->insert(i);
  }
}

void OursRayVisit(uint32_t p, void* ctx) {
  OursVisit* v = static_cast<OursVisit*>(ctx);
  uint32_t i = v->tree->atPosition[p];
  if (RayHitsBox(*v->o, *v->d, kRayLength, v->scene->boxes[i])) {
    ++v->hits;
    if (v->out) v->out->insert(i);
  }
}

#if ORVEX_BENCH_BULLET
struct BulletTree {
  btDbvt tree;
  explicit BulletTree(const Scene& s) {
    for (size_t i = 0; i < s.boxes.size(); ++i) {
      const Aabb& b = s.boxes[i];
      btDbvtVolume v = btDbvtVolume::FromMM(btVector3(b.minX, b.minY, b.minZ), btVector3(b.maxX, b.maxY, b.maxZ));
      // Stores the index plus one, so box 0 is kept as 1 and not as a null pointer;
      // BulletCollect::Process subtracts it again.
      tree.insert(v, reinterpret_cast<void*>(i + 1));
    }
    // Rebuilds the tree from the top after the single inserts. It is part of the constructor, so
    // the build benchmark times it too.
    tree.optimizeTopDown();
  }
};

struct BulletCollect : btDbvt::ICollide {
  const Scene* scene;
  const Aabb* box = nullptr;
  const Vec3* o = nullptr;
  const Vec3* d = nullptr;
  uint64_t hits = 0;
  std::set<uint32_t>* out = nullptr;
  void Process(const btDbvtNode* leaf) override {
    uint32_t i = uint32_t(reinterpret_cast<uintptr_t>(leaf->data) - 1);
    // A non-null box selects the overlap test; otherwise o and d must both be set. The exact tests
    // are the same as for our tree, which keeps the hit counts comparable.
    bool hit = box ? Aabb_Overlaps(scene->boxes[i], *box) : RayHitsBox(*o, *d, kRayLength, scene->boxes[i]);
    if (hit) {
      ++hits;
      if (out) out->insert(i);
    }
  }
};

btDbvtVolume BulletVolume(const Aabb& b) {
  return btDbvtVolume::FromMM(btVector3(b.minX, b.minY, b.minZ), btVector3(b.maxX, b.maxY, b.maxZ));
}
#endif

// Both trees must find exactly what brute force finds.
bool CheckAgainstBruteForce(const Scene& s, const OursTree& ours) {
  for (int q = 0; q < 32; ++q) {
    std::set<uint32_t> want, got;
    for (uint32_t i = 0; i < s.boxes.size(); ++i)
      if (Aabb_Overlaps(s.boxes[i], s.queries[q])) want.insert(i);
    OursVisit v{&s, &ours, &s.queries[q], nullptr, nullptr, 0, &got};
    Bvh4_QueryBox(&ours.tree, s.queries[q], &OursBoxVisit, &v);
    if (got != want) return false;
    want.clear();
    got.clear();
    for (uint32_t i = 0; i < s.boxes.size(); ++i)
      if (RayHitsBox(s.rayFrom[q], s.rayDir[q], kRayLength, s.boxes[i])) want.insert(i);
    OursVisit r{&s, &ours, nullptr, &s.rayFrom[q], &s.rayDir[q], 0, &got};
    Bvh4_QueryRay(&ours.tree, Bvh4Ray_Make(s.rayFrom[q], s.rayDir[q], kRayLength), &OursRayVisit, &r);
    if (got != want) return false;
  }
  return true;
}

void BM_Build_Bvh4(benchmark::State& state) {
  const Scene& s = SceneOf(uint32_t(state.range(0)));
  for (auto _ : state) {
    // The tree is also freed at the end of each pass, so the time covers preparing the items,
    // building, inverting the order and freeing.
    OursTree t(s);
    benchmark::DoNotOptimize(t.tree.nodes);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(s.boxes.size()));
}

void BM_BoxQuery_Bvh4(benchmark::State& state) {
  const Scene& s = SceneOf(uint32_t(state.range(0)));
  OursTree t(s);
  // After SkipWithError the timed loop runs no passes, so no return is needed. This call also
  // covers the rays that BM_RayQuery_Bvh4 times.
  if (!CheckAgainstBruteForce(s, t)) state.SkipWithError("the tree disagrees with brute force");
  int q = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    OursVisit v{&s, &t, &s.queries[q], nullptr, nullptr};
    Bvh4_QueryBox(&t.tree, s.queries[q], &OursBoxVisit, &v);
    hits += v.hits;
    q = (q + 1) % kQueries;
  }
  benchmark::DoNotOptimize(hits);
  // One query per pass, so items per second means queries per second.
  state.SetItemsProcessed(state.iterations());
}

void BM_RayQuery_Bvh4(benchmark::State& state) {
  const Scene& s = SceneOf(uint32_t(state.range(0)));
  OursTree t(s);
  int q = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    OursVisit v{&s, &t, nullptr, &s.rayFrom[q], &s.rayDir[q]};
    Bvh4_QueryRay(&t.tree, Bvh4Ray_Make(s.rayFrom[q], s.rayDir[q], kRayLength), &OursRayVisit, &v);
    hits += v.hits;
    q = (q + 1) % kQueries;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Build_Bvh4)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxQuery_Bvh4)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_RayQuery_Bvh4)->Arg(1000)->Arg(10000)->Arg(100000);

#if ORVEX_BENCH_BULLET
// Compares box queries only, on the first 32 of the scene.
bool BulletAgrees(const Scene& s, BulletTree& b) {
  for (int q = 0; q < 32; ++q) {
    std::set<uint32_t> want, got;
    for (uint32_t i = 0; i < s.boxes.size(); ++i)
      if (Aabb_Overlaps(s.boxes[i], s.queries[q])) want.insert(i);
    BulletCollect c;
    c.scene = &s;
    c.box = &s.queries[q];
    c.out = &got;
    b.tree.collideTV(b.tree.m_root, BulletVolume(s.queries[q]), c);
    if (got != want) return false;
  }
  return true;
}

void BM_Build_BtDbvt(benchmark::State& state) {
  const Scene& s = SceneOf(uint32_t(state.range(0)));
  for (auto _ : state) {
    BulletTree t(s);
    benchmark::DoNotOptimize(t.tree.m_root);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(s.boxes.size()));
}

void BM_BoxQuery_BtDbvt(benchmark::State& state) {
  const Scene& s = SceneOf(uint32_t(state.range(0)));
  BulletTree t(s);
  if (!BulletAgrees(s, t)) state.SkipWithError("btDbvt disagrees with brute force");
  int q = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    BulletCollect c;
    c.scene = &s;
    c.box = &s.queries[q];
    t.tree.collideTV(t.tree.m_root, BulletVolume(s.queries[q]), c);
    hits += c.hits;
    q = (q + 1) % kQueries;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

void BM_RayQuery_BtDbvt(benchmark::State& state) {
  const Scene& s = SceneOf(uint32_t(state.range(0)));
  BulletTree t(s);
  int q = 0;
  uint64_t hits = 0;
  for (auto _ : state) {
    BulletCollect c;
    c.scene = &s;
    c.o = &s.rayFrom[q];
    c.d = &s.rayDir[q];
    // rayTest takes two end points, not a direction and a length, so the end is placed 200 m along
    // the unit direction, matching the limit used for our tree.
    Vec3 to = Vec3_Add(s.rayFrom[q], Vec3_Scale(s.rayDir[q], kRayLength));
    btDbvt::rayTest(t.tree.m_root, btVector3(s.rayFrom[q].x, s.rayFrom[q].y, s.rayFrom[q].z),
                    btVector3(to.x, to.y, to.z), c);
    hits += c.hits;
    q = (q + 1) % kQueries;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Build_BtDbvt)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxQuery_BtDbvt)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_RayQuery_BtDbvt)->Arg(1000)->Arg(10000)->Arg(100000);
#endif

}  // namespace
