// A scoped player shot to rest (18 segments, a board it passes, the wall
// that stops it) over written world collision, against the same rays cast
// with Bullet's btCollisionWorld::rayTest on the same triangles (when
// installed). Bullet's rays are the shot's, recorded from one run; the
// shot itself also decides, prices and records every hit.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/streams/memory_stream.h"
#include "game/weapons/firing/bullet_damage.h"
#include "game/weapons/firing/bullet_flight.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

#if ORVEX_BENCH_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

// A square across z at depth z facing the shooter (-z) or away.
void BulletShotBenchQuad(PhenWriterLevel* level, float z, bool facingShooter) {
  // Index of the first corner, taken before the four are pushed. The corners go round the square
  // in order.
  const uint32_t v = uint32_t(level->vertices.size());
  level->vertices.push_back(Vec3{-100, 100, z});
  level->vertices.push_back(Vec3{100, 100, z});
  level->vertices.push_back(Vec3{100, -100, z});
  level->vertices.push_back(Vec3{-100, -100, z});
  PhenWriterRecord r;
  // The facing comes from the winding alone: both cases start at the same corner and go round in
  // opposite directions. The second quad of the level, whose corners are 4 to 7, gets 4, 7, 6, 5.
  if (facingShooter) r.a = v, r.b = v + 1, r.c = v + 2, r.d = v + 3;
  else r.a = v, r.b = v + 3, r.c = v + 2, r.d = v + 1;
  level->records.push_back(r);
}

// The first two quads are the front and back of a board 0.2 thick; the third is the wall, with a
// front face only.
PhenWriterLevel BulletShotBenchLevel() {
  PhenWriterLevel level;
  BulletShotBenchQuad(&level, 400.0f, true);
  BulletShotBenchQuad(&level, 400.2f, false);
  BulletShotBenchQuad(&level, 880.0f, true);
  return level;
}

// The benchmark library may call a row's function several times, and both rows need the level, so
// it is loaded just once per process.
bool g_bulletShotBenchLoaded = false;
void BulletShotBenchLoad() {
  if (g_bulletShotBenchLoaded) return;
  WorldCollision_Install();
  const std::vector<uint8_t> file = PhenWriter_File(BulletShotBenchLevel());
  MemReadStream s(file.data(), uint32_t(file.size()));
  ChunkReader_ReadFileHeader(&s);
  while (Chunk_Dispatch(&s, -1)) {
  }
  g_bulletShotBenchLoaded = true;
}

// Used by the timed shot and by the recorded one, so the rays given to Bullet are those of the
// same shot.
BulletShooter BulletShotBenchShooter() {
  BulletShooter s;
  s.ownerGuid = s.ownerId = 42;
  s.playerControlled = s.scoped = true;
  s.weaponClass = 0;
  s.penetration = 100.0f;
  s.muzzleVelocity = 600.0f;
  return s;
}

void BM_BulletShotToRest(benchmark::State& state) {
  BulletShotBenchLoad();
  const BulletShooter s = BulletShotBenchShooter();
  uint64_t entries = 0;
  for (auto _ : state) {
    // A new shot for each iteration, so count covers one flight and the sum divides to entries per
    // shot.
    BulletShot shot;
    Bullet_Simulate(s, Vec3{0, 0, 0}, Vec3{0, 0, 1}, &shot);
    entries += shot.count;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["pathEntries"] = double(entries) / double(state.iterations());
}
BENCHMARK(BM_BulletShotToRest);

#if ORVEX_BENCH_BULLET
std::vector<RayQuery> g_bulletShotBenchRays;
// Records the ray, then does the real cast. The flight depends on the hits it gets back, so
// without the cast the recorded rays would not be those of the real shot.
void BulletShotBenchRecord(const RayQuery& q, RayHit* hit) {
  g_bulletShotBenchRays.push_back(q);
  RayQuery_Cast(q, hit);
}

void BM_BulletWorldRayTestShotRays(benchmark::State& state) {
  BulletShotBenchLoad();
  // Rays from an earlier call of this function would otherwise be cast as well.
  g_bulletShotBenchRays.clear();
  // The hook is in place for one untimed shot and removed straight after, so that no other shot is
  // recorded.
  BulletFlight_SetRayCast(&BulletShotBenchRecord);
  {
    BulletShot shot;
    Bullet_Simulate(BulletShotBenchShooter(), Vec3{0, 0, 0}, Vec3{0, 0, 1}, &shot);
  }
  BulletFlight_SetRayCast(nullptr);
  const PhenWriterLevel level = BulletShotBenchLevel();
  btTriangleMesh mesh(true, false);
  auto vec = [&](uint32_t k) {
    const Vec3& v = level.vertices[k];
    return btVector3(v.x, v.y, v.z);
  };
  for (const PhenWriterRecord& r : level.records) {
    mesh.addTriangle(vec(r.a), vec(r.b), vec(r.c), false);
    // A quad splits along its a-c diagonal: corners 0, 1, 2, 3 give triangles 0, 1, 2 and 2, 3, 0,
    // with the winding kept. A record whose d is 0xFFFFF adds its first triangle only.
    if (r.d != 0xFFFFFu) mesh.addTriangle(vec(r.c), vec(r.d), vec(r.a), false);
  }
  // The shape refers to the mesh without copying it, so the mesh is declared first and outlives
  // it.
  btBvhTriangleMeshShape shape(&mesh, true, true);
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btCollisionObject object;
  object.setCollisionShape(&shape);
  world.addCollisionObject(&object);
  world.updateAabbs();
  uint64_t hits = 0;
  for (auto _ : state) {
    // One iteration casts all the rays of one shot, which makes its time comparable with one
    // simulated shot.
    for (const RayQuery& q : g_bulletShotBenchRays) {
      const btVector3 from(q.origin.x, q.origin.y, q.origin.z);
      // Bullet takes end points: a ray from z = 10 along +z with a maxDistance of 30 ends at z =
      // 40.
      const btVector3 to = from + btVector3(q.direction.x, q.direction.y, q.direction.z) * q.maxDistance;
      // Made anew for each ray, because it keeps the closest hit found so far and would cut the
      // next ray short.
      btCollisionWorld::ClosestRayResultCallback cb(from, to);
      world.rayTest(from, to, cb);
      hits += cb.hasHit();
    }
  }
  // The object is declared after the world and so destroyed before it; it must be out of the world
  // by then.
  world.removeCollisionObject(&object);
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["rays"] = double(g_bulletShotBenchRays.size());
  state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_BulletWorldRayTestShotRays);
#endif

}  // namespace
