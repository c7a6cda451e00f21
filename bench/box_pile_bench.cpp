// A pile of 300 unit boxes (12 layers of 5 x 5) dropped on a generated
// floor: the physics step per fixed step over the 600 steps in which the
// pile falls, collides and settles, with 1 and 4 task workers. The pile is
// one island whose rows exceed the record budget.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/box_volume.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"
#include "platform/thread.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

namespace {
constexpr int kBoxPileBoxes = 300;
constexpr int kBoxPileSteps = 600;

void BoxPileBenchFloor() {
  ChunkDispatcher_Reset();
  WorldCollision_Install();
  // A 40 x 40 floor at y = 0 without holes: the cells the grid writer leaves
  // with one triangle get their other half.
  PhenWriterLevel level = PhenWriter_Grid(40, 40, 1.0f, 0.0f);
  for (Vec3& v : level.vertices) {
    v.x -= 20.0f;
    v.z -= 20.0f;
  }
  PhenWriter_FillGridHoles(&level, 40);
  const std::vector<uint8_t> file = PhenWriter_File(level);
  MemReadStream s(file.data(), uint32_t(file.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return;
  for (int guard = 0; guard < 100 && Chunk_Dispatch(&s, -1); ++guard) {
  }
}

void BM_BoxPileStep(benchmark::State& state) {
  const uint32_t workers = uint32_t(state.range(0));
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(workers + 1);
  TaskSystem_Init();
  Physics_Init();
  Physics_Reset();
  BoxPileBenchFloor();
  BoxVolume shape;
  BoxVolume_Construct(&shape, Aabb{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f});
  PhysicsWorld* w = Physics_World();
  std::vector<PhysicsHandle*> handles;
  uint64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (PhysicsHandle* h : handles) PhysicsHandle_Destroy(h);
    handles.clear();
    for (int i = 0; i < kBoxPileBoxes; ++i) {
      const int layer = i / 25, cell = i % 25;
      const Vec3 at{-2.0f + float(cell % 5) * 1.01f, -0.51f - float(layer) * 1.02f, -2.0f + float(cell / 5) * 1.01f};
      PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
      if (!h) continue;
      PhysicsHandle_SetShape(h, &shape);
      PhysicsHandle_Teleport(h, at);
      PhysicsHandle_Wake(h);
      handles.push_back(h);
    }
    state.ResumeTiming();
    for (int s = 0; s < kBoxPileSteps; ++s) {
      w->timeScale = 1.0f;
      w->accumulator += w->stepLength;
      Physics_Step();
      ++steps;
    }
  }
  // One iteration covers 600 steps; the counter gives the rate of steps.
  state.counters["steps_per_second"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
  for (PhysicsHandle* h : handles) PhysicsHandle_Destroy(h);
  Physics_Reset();
  Physics_Shutdown();
  WorldCollision_Free();
  ChunkDispatcher_Reset();
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(0);
  TaskSystem_Init();
}
BENCHMARK(BM_BoxPileStep)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
}  // namespace
