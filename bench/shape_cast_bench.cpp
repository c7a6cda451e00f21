// Shape casts over a generated flat level of quads: a box and a capsule
// moved diagonally onto the ground so that every cast stops and slides.
// With Bullet installed, the same sweeps of a box and a capsule against a
// btBvhTriangleMeshShape of the same triangles, for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/queries/shape_cast.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

#if ORVEX_BENCH_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

// Times one kind of shape cast per run, with start points derived from the iteration number so
// that every run repeats the same sequence. CastBenchLevel keeps the last generated grid, and
// CastBenchLoad writes it to an in-memory file and dispatches its chunks into the world before
// timing starts. The Bullet run skips that load and builds its own mesh from the same records,
// then sweeps from the same starts by the same motion.
constexpr float kCastBenchCell = 2.0f;

// Holds one level at a time: asking for another side overwrites the static, so a reference from an
// earlier call then shows the new grid.
PhenWriterLevel& CastBenchLevel(uint32_t side) {
  static uint32_t made = 0;
  static PhenWriterLevel level;
  if (made != side) {
    level = PhenWriter_Grid(side, side, kCastBenchCell, 0.0f);
    made = side;
  }
  return level;
}

void CastBenchLoad(uint32_t side) {
  static bool init = false;
  if (!init) {
    Physics_Init();
    init = true;
  }
  // The old world goes before the handlers are reset and installed again, since the benchmark
  // library may enter a benchmark several times and each entry loads afresh.
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  WorldCollision_Install();
  const std::vector<uint8_t> file = PhenWriter_File(CastBenchLevel(side));
  MemReadStream s(file.data(), uint32_t(file.size()));
  ChunkReader_ReadFileHeader(&s);
  int guard = 0;
  // Stops when a dispatch fails or after 100 chunks, so a stream that never reports its end can't
  // hang the run.
  while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
  }
}

ShapeCastQuery CastBenchQuery(uint32_t kind, float x, float z) {
  ShapeCastQuery q;
  q.start = Vec4{x, -2.0f, z, 0};
  q.motion = Vec4{3.0f, 4.0f, 1.0f, 0};
  q.halfExtents = kind == kShapeKindCapsule ? Vec4{0.3f, 0.9f, 0.3f, 0} : Vec4{0.5f, 0.5f, 0.5f, 0};
  q.shapeKind = kind;
  q.flags = kShapeCastWorld;
  return q;
}

void BM_ShapeCast(benchmark::State& state, uint32_t kind) {
  const uint32_t side = uint32_t(state.range(0));
  CastBenchLoad(side);
  // Keeps casts off the far edge: side 224 is 448 wide and gives span 440, so the largest start is
  // 441.56, and 3 of motion plus 0.5 of half extent reach 445.06.
  const float span = float(side) * kCastBenchCell - 8.0f;
  uint32_t i = 0;
  for (auto _ : state) {
    // Both multipliers are coprime to 1000, so the starts scatter and repeat only after 1000
    // casts. With span 440, i = 1 gives x = 2 + 919 * 0.44 = 406.36 and z = 322.76.
    const float x = 2.0f + float((i * 7919u) % 1000u) * span / 1000.0f;
    const float z = 2.0f + float((i * 104729u) % 1000u) * span / 1000.0f;
    ShapeCastResult r;
    Physics_ShapeCast(&r, CastBenchQuery(kind, x, z));
    benchmark::DoNotOptimize(r.position);
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["triangles"] = double(side) * side * 2.0;
}

#if ORVEX_BENCH_BULLET
void BM_BulletSweep(benchmark::State& state, bool capsule) {
  const uint32_t side = uint32_t(state.range(0));
  const PhenWriterLevel& level = CastBenchLevel(side);
  btTriangleMesh mesh;
  for (const PhenWriterRecord& r : level.records) {
    auto v = [&](uint32_t k) { return btVector3(level.vertices[k].x, level.vertices[k].y, level.vertices[k].z); };
    mesh.addTriangle(v(r.a), v(r.b), v(r.c));
    // A d of 0xFFFFF marks a record with three corners; otherwise the quad's second half is c, d,
    // a.
    if (r.d != 0xFFFFFu) mesh.addTriangle(v(r.c), v(r.d), v(r.a));
  }
  btBvhTriangleMeshShape ground(&mesh, true);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btCollisionObject object;
  object.setCollisionShape(&ground);
  world.addCollisionObject(&object);
  world.updateAabbs();
  btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
  // Bullet's height excludes the caps: 1.2 + 2 * 0.3 = 1.8, twice the 0.9 half extent in
  // CastBenchQuery.
  btCapsuleShape capsuleShape(0.3f, 1.2f);
  btConvexShape* shape = capsule ? static_cast<btConvexShape*>(&capsuleShape) : &box;
  const float span = float(side) * kCastBenchCell - 8.0f;
  uint32_t i = 0;
  for (auto _ : state) {
    const float x = 2.0f + float((i * 7919u) % 1000u) * span / 1000.0f;
    const float z = 2.0f + float((i * 104729u) % 1000u) * span / 1000.0f;
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(btVector3(x, -2.0f, z));
    to.setOrigin(btVector3(x + 3.0f, 2.0f, z + 1.0f));
    // Made anew for each sweep, because the closest fraction only shrinks and would carry over.
    btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
    world.convexSweepTest(shape, from, to, cb);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
    ++i;
  }
  // The object is destroyed before the world, whose destructor still visits the objects it holds.
  world.removeCollisionObject(&object);
  state.SetItemsProcessed(int64_t(state.iterations()));
}
#endif

}  // namespace

BENCHMARK_CAPTURE(BM_ShapeCast, box, kShapeKindBox)->Arg(224)->Arg(708);
BENCHMARK_CAPTURE(BM_ShapeCast, capsule, kShapeKindCapsule)->Arg(224)->Arg(708);
#if ORVEX_BENCH_BULLET
BENCHMARK_CAPTURE(BM_BulletSweep, box, false)->Arg(224)->Arg(708);
BENCHMARK_CAPTURE(BM_BulletSweep, capsule, true)->Arg(224)->Arg(708);
#endif
