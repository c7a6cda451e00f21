// Broadphase grid fill and pair reporting for 100 to 5000 boxes (past the
// 5,461-entry arena of one grid) against Bullet's dynamic-tree and
// sweep-and-prune broadphases (when installed) on the same boxes.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "physics/bodies/physics_body.h"
#include "physics/world/broadphase.h"
#include "physics/world/physics_world.h"

#if ORVEX_BENCH_BULLET
#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#endif

namespace {
// The seed is fixed, so each broadphase gets the same boxes. The side grows with the cube root of
// n, which keeps the density at one box per 27 cubic units: 1000 boxes fill a cube of side 30.
std::vector<Aabb> BroadphaseBenchBoxes(int n) {
  std::mt19937 rng(1234);
  const float side = 3.0f * std::cbrt(float(n));
  std::uniform_real_distribution<float> pos(0.0f, side), half(0.5f, 1.5f);
  std::vector<Aabb> boxes;
  for (int i = 0; i < n; ++i) {
    // Separate declarators are evaluated left to right, which fixes the order of the draws. As
    // arguments of one call they could be drawn in any order.
    const float x = pos(rng), y = pos(rng), z = pos(rng), h = half(rng);
    boxes.push_back(Aabb{x - h, x + h, y - h, y + h, z - h, z + h});
  }
  return boxes;
}

// At namespace scope because the reporter is a plain function that receives the two bodies and no
// context.
uint64_t g_broadphaseBenchPairs = 0;
void BroadphaseBenchCount(PhysicsBody*, PhysicsBody*) { ++g_broadphaseBenchPairs; }

void BM_GridFillAndPairs(benchmark::State& state) {
  const int n = int(state.range(0));
  const std::vector<Aabb> boxes = BroadphaseBenchBoxes(n);
  Physics_Init();
  Physics_Reset();
  std::vector<PhysicsBody*> bodies;
  for (const Aabb& b : boxes) {
    PhysicsBody* body = PhysicsBody_Allocate(kPhysicsBodyDynamic);
    body->box = b;
    bodies.push_back(body);
  }
  // Set before the first insertion, because the count is read as soon as the fill ends. It is
  // cleared again after the loop so that later fills don't reach this counter.
  Broadphase_SetPairReporter(&BroadphaseBenchCount);
  BroadphaseGrid* grid = Broadphase_Grid(kBroadphaseDynamic);
  for (auto _ : state) {
    // Reset for each fill, so the counters below describe the last fill and not a sum over
    // iterations.
    g_broadphaseBenchPairs = 0;
    BroadphaseGrid_Clear(grid);
    for (PhysicsBody* b : bodies) BroadphaseGrid_InsertBody(grid, b, b->box, true, true);
    benchmark::DoNotOptimize(g_broadphaseBenchPairs);
  }
  // The grid's figures are read before Physics_Reset and Physics_Shutdown run.
  state.counters["reports"] = double(g_broadphaseBenchPairs);
  state.counters["spilled"] = double(grid->spilledThisFill);
  state.counters["dropped"] = double(grid->droppedThisFill);
  Broadphase_SetPairReporter(nullptr);
  Physics_Reset();
  Physics_Shutdown();
}
BENCHMARK(BM_GridFillAndPairs)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000);

#if ORVEX_BENCH_BULLET
// Builds, fills and deletes a broadphase in each iteration, so its construction and destruction
// are part of the time. The grid row clears and refills one grid instead.
template <class Make>
void BroadphaseBenchBullet(benchmark::State& state, Make make) {
  const int n = int(state.range(0));
  const std::vector<Aabb> boxes = BroadphaseBenchBoxes(n);
  uint64_t pairs = 0;
  for (auto _ : state) {
    btBroadphaseInterface* bp = make();
    btDispatcher* dispatcher = nullptr;
    for (int i = 0; i < n; ++i) {
      const Aabb& b = boxes[size_t(i)];
      // Group 1 with mask 1 on every proxy means that no pair is filtered out.
      bp->createProxy(btVector3(b.minX, b.minY, b.minZ), btVector3(b.maxX, b.maxY, b.maxZ), 0, nullptr, 1, 1,
                      dispatcher);
    }
    bp->calculateOverlappingPairs(dispatcher);
    pairs = uint64_t(bp->getOverlappingPairCache()->getNumOverlappingPairs());
    benchmark::DoNotOptimize(pairs);
    delete bp;
  }
  state.counters["pairs"] = double(pairs);
}

void BM_BulletDbvt(benchmark::State& state) {
  BroadphaseBenchBullet(state, [] { return static_cast<btBroadphaseInterface*>(new btDbvtBroadphase()); });
}
BENCHMARK(BM_BulletDbvt)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000);

void BM_BulletSweepAndPrune(benchmark::State& state) {
  BroadphaseBenchBullet(state, [] {
    // The bounds must contain all the boxes. At n = 5000 the side is about 51.3, so with half
    // sizes up to 1.5 the boxes span about -1.5 to 52.8.
    return static_cast<btBroadphaseInterface*>(
        new bt32BitAxisSweep3(btVector3(-10, -10, -10), btVector3(100, 100, 100), 20000));
  });
}
BENCHMARK(BM_BulletSweepAndPrune)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000);
#endif
}  // namespace
