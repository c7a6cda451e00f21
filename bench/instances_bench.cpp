// The instanced scenery and the sun's cascades on a generated scene of 100k
// instances: the per-frame cull of the camera lists on one core (goal:
// under 2 ms), ray casts against the instances' collision triangles, and
// the swept view hull's box test.
//
// No peer runs beside them: the ray-cast and portal-refinement libraries
// that would fit (a ray tracing kernel over the same triangles, an MPR
// library over the same boxes) are not among the benchmark packages that
// ./bench.sh installs, so these rows report our times only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "physics/geometry/ray_query.h"
#include "platform/thread.h"
#include "render/scene/instances/instances.h"
#include "render/scene/shadows/shadow_cascades.h"
#include "tools/instances_writer.h"

namespace {

constexpr uint32_t kInstBenchCount = 100000;
constexpr uint32_t kInstBenchSide = 316;  // about sqrt(100k) on a grid
constexpr float kInstBenchCell = 3.0f;

// A fixed sequence so every run tests the same rays and boxes.
struct InstBenchRandom {
  uint32_t state = 12345u;
  float Next() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) * (1.0f / 16777216.0f);
  }
};

// Loads the scene once: two types (a unit cube of twelve triangles, and a
// quad), 100k instances on a grid with small height steps.
void InstBenchLoad() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  PlatThread_OverrideHardwareThreads(1);  // jobs inline: one core
  TaskSystem_Init();
  Instances_Init();
  InstancesWriter w;
  w.types = {{kInstBenchCount, 0, 0, 0, 150.0f, 1.0f}, {kInstBenchCount, 0, 0, 0, 90.0f, 1.0f}};
  InstancesWriterCollision cube;
  cube.vertices = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
  const uint16_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  for (const auto& f : faces) cube.triangles.push_back({f[0], f[1], f[2], f[3], 1u, 0});
  InstancesWriterCollision quad;
  quad.vertices = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1};
  quad.triangles = {{0, 3, 2, 1, 2u, 0}};
  w.collision = {cube, quad};
  w.sets[0].instances.reserve(kInstBenchCount);
  for (uint32_t i = 0; i < kInstBenchCount; ++i) {
    InstancesWriterInstance in;
    in.position[0] = float(i % kInstBenchSide) * kInstBenchCell - 470.0f;
    in.position[1] = float((i * 7) % 5) * 0.5f;
    in.position[2] = float(i / kInstBenchSide) * kInstBenchCell - 470.0f;
    in.type = i % 2;
    in.radius = 1.0f;
    w.sets[0].instances.push_back(in);
  }
  const std::vector<uint8_t> body = InstancesWriter_Body(w);
  MemReadStream s(body.data(), uint32_t(body.size()));
  ChunkReader_EnterBody(&s, uint32_t(body.size()));
  Instances_ReadChunk(&s, 2);
}

void BM_InstancesCull100k(benchmark::State& state) {
  InstBenchLoad();
  InstancesView view;
  view.position = Vec3{0, 2, 0};
  view.forward = Vec3{0, 0, 1};
  view.frameTime = 1.0f / 60.0f;
  for (auto _ : state) {
    Instances_BeginFrameWith(view);
    Instances_FinishCulling();
    view.gameTime += view.frameTime;
  }
  uint32_t n = 0;
  Instances_List(0, 0, &n);
  state.counters["listed"] = double(n);
}
BENCHMARK(BM_InstancesCull100k)->Unit(benchmark::kMillisecond);

void BM_InstancesRayCast(benchmark::State& state) {
  InstBenchLoad();
  InstBenchRandom rnd;
  std::vector<RayQuery> rays(1024);
  for (RayQuery& q : rays) {
    q = RayQuery{};
    q.origin = Vec3{rnd.Next() * 900 - 450, 8.0f, rnd.Next() * 900 - 450};
    q.direction = Vec3_Normalized(Vec3{rnd.Next() - 0.5f, -1.0f, rnd.Next() - 0.5f});
    q.maxDistance = 100.0f;
    q.includeMask = -1;
  }
  size_t k = 0;
  uint32_t hits = 0;
  for (auto _ : state) {
    const RayQuery& q = rays[k++ & 1023];
    RayHit hit;
    RayHit_Reset(&hit, q);
    hits += Instances_RayCastScenery(q, &hit) ? 1 : 0;
    benchmark::DoNotOptimize(hit.distance);
  }
  state.counters["hit rate"] = benchmark::Counter(double(hits) / double(state.iterations()));
}
BENCHMARK(BM_InstancesRayCast);

void BM_ShadowViewHullIntersectsBox(benchmark::State& state) {
  ShadowCascades_Init();
  ShadowView view;
  view.position = Vec3{0, 2, 0};
  view.tanX = view.tanY = 1.0f;
  ShadowLight_SetDirection(Vec3{0.3f, -1, 0.5f}, 1.0f, 1.0f, 200.0f);
  ShadowCascades_BeginWith(view);
  InstBenchRandom rnd;
  std::vector<Vec3> centres(1024);
  for (Vec3& c : centres) c = Vec3{rnd.Next() * 400 - 200, rnd.Next() * 40, rnd.Next() * 400 - 200};
  const Vec3 half{1.5f, 2.0f, 1.5f};
  size_t k = 0;
  uint32_t in = 0;
  for (auto _ : state) in += ShadowViewHull_IntersectsBox(centres[k++ & 1023], half) ? 1 : 0;
  state.counters["inside rate"] = benchmark::Counter(double(in) / double(state.iterations()));
  ShadowCascades_Finish();
}
BENCHMARK(BM_ShadowViewHullIntersectsBox);

}  // namespace
