// Rays against a model collision mesh: a bumpy grid of quads loaded from
// its stream (the tree built on load), cast with random rays down onto it
// and slanted across it. With Bullet installed, the same triangles in its
// triangle-mesh shape (quantized box tree) answer the same rays through a
// closest-hit callback in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/geometry/ray_query.h"
#include "tools/chunk_builder.h"
#include "tools/collision_mesh_writer.h"

#if ORVEX_BENCH_BULLET
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#endif

namespace {
constexpr int kMeshBenchRays = 1024;

// The seed is fixed, so scenes of the same side hold identical bumps and rays, and both benchmarks
// answer the same questions. The description stays beside the loaded mesh because the Bullet run
// builds its triangles from it.
struct MeshBenchScene {
  CollisionMeshDesc desc;
  CollisionMesh mesh;
  std::vector<RayQuery> rays;
  float size = 0.0f;

  explicit MeshBenchScene(uint32_t side) {
    desc = CollisionMeshDesc_Grid(side, side, 1.0f);
    uint32_t seed = 4242;
    // The seed wraps at 32 bits and its top 24 are divided by 2^24, giving values from 0 up to but
    // not including 1. 24 bits fit a float exactly, so nothing rounds up to 1.
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return float(seed >> 8) / float(1u << 24);
    };
    // Starting at 1 in steps of 3 touches just the y of each vertex. This must come before the
    // mesh is written, so that the stream carries the bumps too.
    for (size_t v = 1; v < desc.vertices.size(); v += 3) desc.vertices[v] = next() * 0.5f;
    ChunkBuilder b;
    CollisionMeshWriter_Write(b, desc);
    const std::vector<uint8_t>& bytes = b.Bytes();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    uint32_t version = 0;
    CollisionMesh_Load(&mesh, &s, &version);
    size = float(side);
    for (int i = 0; i < kMeshBenchRays; ++i) {
      // Braces evaluate left to right, so x is drawn before z and the ray sequence is repeatable.
      const Vec3 from{next() * size, -10.0f, next() * size};
      const Vec3 to{next() * size, 0.25f, next() * size};
      RayQuery q{};
      q.origin = from;
      q.direction = Vec3_Normalized(Vec3_Sub(to, from));
      // Long enough to pass the aimed point: at side 32 the reach is 84, while origin and target
      // lie at most about 46.4 apart.
      q.maxDistance = 2.0f * size + 20.0f;
      q.includeMask = -1;
      rays.push_back(q);
    }
  }
};

void BM_CollisionMeshRays(benchmark::State& state) {
  MeshBenchScene scene(uint32_t(state.range(0)));
  int hits = 0;
  for (auto _ : state) {
    for (const RayQuery& q : scene.rays) {
      RayHit hit;
      RayHit_Reset(&hit, q);
      hits += scene.mesh.RayCast(nullptr, nullptr, q, &hit);
    }
  }
  // Using the total keeps the compiler from dropping the casts as dead work.
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kMeshBenchRays);
}
BENCHMARK(BM_CollisionMeshRays)->Arg(32)->Arg(128)->Arg(200);

#if ORVEX_BENCH_BULLET
class MeshBenchClosest : public btTriangleRaycastCallback {
 public:
  MeshBenchClosest(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to, 0) {}
  btScalar reportHit(const btVector3&, btScalar hitFraction, int, int) override {
    hit = true;
    return hitFraction;  // later hits must be nearer
  }
  bool hit = false;
};

void BM_BulletTriangleMeshRays(benchmark::State& state) {
  MeshBenchScene scene(uint32_t(state.range(0)));
  std::vector<int> indices;
  const std::vector<uint16_t>& q = scene.desc.quads;
  // Each quad becomes two triangles sharing the diagonal from first to third corner: 4, 5, 9, 8
  // gives 4, 5, 9 and 9, 8, 4.
  for (size_t i = 0; i < q.size(); i += 4) indices.insert(indices.end(), {q[i], q[i + 1], q[i + 2], q[i + 2], q[i + 3], q[i]});
  std::vector<btScalar> vertices(scene.desc.vertices.begin(), scene.desc.vertices.end());
  // Bullet keeps these pointers instead of copying, so both vectors must outlive the shape and
  // stay unresized.
  btTriangleIndexVertexArray array(int(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                   int(vertices.size() / 3), vertices.data(), 3 * sizeof(btScalar));
  btBvhTriangleMeshShape shape(&array, true);
  int hits = 0;
  for (auto _ : state) {
    for (const RayQuery& r : scene.rays) {
      const btVector3 from(r.origin.x, r.origin.y, r.origin.z);
      const btVector3 to = from + btVector3(r.direction.x, r.direction.y, r.direction.z) * r.maxDistance;
      // A fresh callback per ray, since the nearest fraction and the hit flag carry over between
      // triangles.
      MeshBenchClosest cb(from, to);
      shape.performRaycast(&cb, from, to);
      hits += cb.hit;
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * kMeshBenchRays);
}
BENCHMARK(BM_BulletTriangleMeshRays)->Arg(32)->Arg(128)->Arg(200);
#endif
}  // namespace
