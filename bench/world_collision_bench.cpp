// Static-world rays per second on generated levels of about 100k and 1M
// triangles (a bumpy ground made by the "PHEN" writer, loaded through the
// dispatcher), for ray lengths 10, 100 and unbounded, against Bullet's
// btBvhTriangleMeshShape ray test on the same triangles (when installed;
// its callback counts both faces, ours the front faces).
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/streams/memory_stream.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

#if ORVEX_BENCH_BULLET
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#endif

namespace {

// Quads per side for about 100k and 1M triangles.
uint32_t WorldCollisionBenchSide(int64_t triangles) { return triangles >= 1000000 ? 708u : 224u; }

PhenWriterLevel WorldCollisionBenchLevel(uint32_t side) {
  PhenWriterLevel level = PhenWriter_Grid(side, side, 1.0f, 0.0f);
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> bump(-0.6f, 0.0f);
  for (Vec3& v : level.vertices) v.y = bump(rng);
  return level;
}

// The level currently loaded into the world collision, by side.
uint32_t g_worldCollisionBenchLoaded = 0;
void WorldCollisionBenchLoad(uint32_t side) {
  if (g_worldCollisionBenchLoaded == side) return;
  WorldCollision_Install();
  const std::vector<uint8_t> file = PhenWriter_File(WorldCollisionBenchLevel(side));
  MemReadStream s(file.data(), uint32_t(file.size()));
  ChunkReader_ReadFileHeader(&s);
  while (Chunk_Dispatch(&s, -1)) {
  }
  g_worldCollisionBenchLoaded = side;
}

// Shallow rays from above the ground (up is -y) in random directions.
std::vector<RayQuery> WorldCollisionBenchRays(uint32_t side, float length) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, float(side)), dir(-1.0f, 1.0f), down(0.05f, 0.4f);
  std::vector<RayQuery> rays(4096);
  for (RayQuery& q : rays) {
    q = RayQuery{};
    q.origin = Vec3{pos(rng), -2.0f, pos(rng)};
    q.direction = Vec3_Normalized(Vec3{dir(rng), down(rng), dir(rng)});
    q.maxDistance = length;
    q.includeMask = -1;
  }
  return rays;
}

void BM_WorldCollisionRay(benchmark::State& state) {
  const uint32_t side = WorldCollisionBenchSide(state.range(0));
  WorldCollisionBenchLoad(side);
  const float length = state.range(1) == 0 ? 1e30f : float(state.range(1));
  const std::vector<RayQuery> rays = WorldCollisionBenchRays(side, length);
  uint64_t hits = 0;
  size_t i = 0;
  for (auto _ : state) {
    const RayQuery& q = rays[i++ & 4095];
    RayHit hit;
    RayHit_Reset(&hit, q);
    hits += WorldCollision_RayCast(q, &hit);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["hitRate"] = double(hits) / double(state.iterations());
  state.counters["triangles"] = double(2 * WorldCollision_Get()->recordCount);
}
// A level's rows one after the other: the world collision holds one level,
// and loading the 1M one takes seconds.
void WorldCollisionBenchArgs(benchmark::internal::Benchmark* b) {
  for (int64_t triangles : {100000, 1000000})
    for (int64_t length : {10, 100, 0}) b->Args({triangles, length});
}
BENCHMARK(BM_WorldCollisionRay)->Apply(WorldCollisionBenchArgs);

#if ORVEX_BENCH_BULLET
class WorldCollisionBenchNearest : public btTriangleRaycastCallback {
 public:
  WorldCollisionBenchNearest(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
  btScalar reportHit(const btVector3&, btScalar hitFraction, int, int) override {
    hit = true;
    return hitFraction;
  }
  bool hit = false;
};

// The level's mesh and tree, built once a side (building the 1M one takes
// seconds, and the benchmark runs again for every iteration-count probe and
// repetition).
struct WorldCollisionBenchBullet {
  btTriangleMesh mesh{true, false};
  std::unique_ptr<btBvhTriangleMeshShape> shape;
};

btBvhTriangleMeshShape& WorldCollisionBenchBulletShape(uint32_t side) {
  static std::map<uint32_t, std::unique_ptr<WorldCollisionBenchBullet>> built;
  std::unique_ptr<WorldCollisionBenchBullet>& b = built[side];
  if (!b) {
    b = std::make_unique<WorldCollisionBenchBullet>();
    const PhenWriterLevel level = WorldCollisionBenchLevel(side);
    auto vec = [&](uint32_t k) {
      const Vec3& v = level.vertices[k];
      return btVector3(v.x, v.y, v.z);
    };
    for (const PhenWriterRecord& r : level.records) {
      b->mesh.addTriangle(vec(r.a), vec(r.b), vec(r.c), false);
      if (r.d != 0xFFFFFu) b->mesh.addTriangle(vec(r.c), vec(r.d), vec(r.a), false);
    }
    b->shape = std::make_unique<btBvhTriangleMeshShape>(&b->mesh, true, true);
  }
  return *b->shape;
}

void BM_BulletBvhMeshRay(benchmark::State& state) {
  const uint32_t side = WorldCollisionBenchSide(state.range(0));
  btBvhTriangleMeshShape& shape = WorldCollisionBenchBulletShape(side);
  // Bullet's rays need an end point: unbounded becomes far past the level.
  const float length = state.range(1) == 0 ? 1e6f : float(state.range(1));
  const std::vector<RayQuery> rays = WorldCollisionBenchRays(side, length);
  uint64_t hits = 0;
  size_t i = 0;
  for (auto _ : state) {
    const RayQuery& q = rays[i++ & 4095];
    const btVector3 from(q.origin.x, q.origin.y, q.origin.z);
    const btVector3 to = from + btVector3(q.direction.x, q.direction.y, q.direction.z) * length;
    WorldCollisionBenchNearest cb(from, to);
    shape.performRaycast(&cb, from, to);
    hits += cb.hit;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["hitRate"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_BulletBvhMeshRay)->Apply(WorldCollisionBenchArgs);
#endif

}  // namespace
