// Arbitrary bytes as a chunk file of "PHEN" static world collision fed
// through the dispatcher; whatever loaded is walked (every record's
// corners, a fan of rays and a box gather over the whole tree), then freed.
// Seeds: PhenWriter_FuzzSeeds.
#include <cstddef>
#include <cstdint>

#include "fuzz/table_chunk_fuzz.h"
#include "physics/geometry/ray_query.h"
#include "physics/world/overlap_cache.h"
#include "physics/world/world_collision.h"

namespace {
volatile float g_worldCollisionFuzzSink;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool installed = WorldCollision_Install();
  (void)installed;
  TableChunkFuzz_Dispatch(data, size);
  const WorldCollision* w = WorldCollision_Get();
  float sum = 0.0f;
  for (uint32_t t = 0; t < 2 * w->recordCount; ++t) {
    Vec4 v[3];
    if (WorldCollision_GetTriangle(v, t)) sum += v[0].x + v[1].y + v[2].z;
  }
  for (int i = 0; i < 8; ++i) {
    RayQuery q{};
    q.origin = Vec3{float(i) - 4.0f, -20.0f, float(i % 3)};
    q.direction = Vec3_Normalized(Vec3{0.1f * float(i - 4), 1.0f, 0.05f * float(i)});
    q.maxDistance = 1e30f;
    q.includeMask = -1;
    q.flags = (i & 1) ? RayQueryFlags::DoubleSided : 0u;
    RayHit hit;
    RayHit_Reset(&hit, q);
    if (WorldCollision_RayCast(q, &hit)) sum += hit.distance;
  }
  OverlapCache cache;
  cache.excludeMask = 0;
  OverlapCache_Update(&cache, Aabb{-100, 100, -100, 100, -100, 100}, 0.0f);
  for (const OverlapEdgeNode* e = cache.edges; e; e = e->next) sum += w->vertices[e->vertexA].x;
  OverlapCache_Clear(&cache);
  g_worldCollisionFuzzSink = sum;
  WorldCollision_Free();
  return 0;
}
