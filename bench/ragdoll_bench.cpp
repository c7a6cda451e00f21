// Piles of 10 to 200 ragdolls (chains of four spheres with three joints)
// dropped on a generated floor: the physics step per fixed step, over the
// first 2 s of the fall while the piles collide and settle.
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_ragdoll_model.h"
#include "foundation/math/matrix3.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/text/name_hash.h"
#include "physics/bodies/ragdoll_defs.h"
#include "physics/ragdolls/ragdoll.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/ragdoll_def_writer.h"
#include "tools/world_collision_writer.h"

namespace {
// A chain of four bones 0.3 apart, identity rotations.
const int32_t kChainParents[4] = {-1, 0, 1, 2};
// Each offset is relative to the parent, so the last bone lies 0.9 from the root along +y.
const Vec4 kChainOffsets[4] = {{0, 0, 0, 0}, {0, 0.3f, 0, 0}, {0, 0.3f, 0, 0}, {0, 0.3f, 0, 0}};

// Feeds a file built in memory to the installed chunk handlers. It stops when a dispatch returns
// false or after 100 chunks, and a bad header leaves nothing loaded, without an error.
void RagdollBenchDispatch(const std::vector<uint8_t>& file) {
  MemReadStream s(file.data(), uint32_t(file.size()));
  if (!ChunkReader_ReadFileHeader(&s)) return;
  for (int guard = 0; guard < 100 && Chunk_Dispatch(&s, -1); ++guard) {
  }
}

// The handlers must be installed before either file is dispatched, and the dispatcher reset has to
// come before them.
const RagdollDef* RagdollBenchSetUp() {
  ChunkDispatcher_Reset();
  WorldCollision_Install();
  RagdollDefs_Install();
  PhenWriterLevel level = PhenWriter_Grid(60, 60, 1.0f, 0.0f);
  // The grid starts at the origin, so shifting by half of its 60 units centres the floor under the
  // pile.
  for (Vec3& v : level.vertices) {
    v.x -= 30.0f;
    v.z -= 30.0f;
  }
  RagdollBenchDispatch(PhenWriter_File(level));
  RagdollWriterDef d;
  d.name = "bench";
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (uint32_t i = 0; i < 4; ++i) {
    RagdollWriterMapping m;
    m.boneIndex = i;
    d.mappings.push_back(m);
    RagdollWriterBone b;
    b.skeletonBone = i;
    b.boxFlag = 0;
    b.inverseMass = 1.0f;
    b.linearDamping = 0.008f;
    d.bones.push_back(b);
    // The root has no parent to join to, hence three joints for four bones.
    if (i == 0) continue;
    RagdollWriterJoint j;
    j.boneA = i - 1;
    j.boneB = i;
    // Both anchors name the same point midway between the bones: 0.15 from A, and 0.3 - 0.15 =
    // 0.15 as seen from B.
    j.anchorA[1] = 0.15f;
    j.anchorB[1] = -0.15f;
    std::memcpy(j.frameA, identity, sizeof(identity));
    std::memcpy(j.frameB, identity, sizeof(identity));
    j.swingLimit1 = j.swingLimit2 = 0.5f;
    j.twistLimit = 0.3f;
    d.joints.push_back(j);
  }
  ChunkBuilder b;
  b.FileHeader();
  RagdollDefWriter_Chunk(b, d);
  b.EndMarker();
  RagdollBenchDispatch(b.Take());
  return RagdollDef_Find(NameHash_Compute("bench"));
}

void BM_RagdollPileStep(benchmark::State& state) {
  const int n = int(state.range(0));
  Physics_Init();
  const RagdollDef* def = RagdollBenchSetUp();
  // Spawning takes pointers into this vector, so it is sized once and must not grow while ragdolls
  // live.
  std::vector<BenchRagdollModel> models(size_t(n), BenchRagdollModel(4, kChainParents, kChainOffsets));
  PhysicsWorld* w = Physics_World();
  uint64_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Physics_Reset();
    std::vector<int32_t> ids;
    for (int i = 0; i < n; ++i) {
      // Columns of a 5 x 5 grid, stacked upward (-y) in layers.
      const float x = float(i % 5) * 0.35f - 0.7f, z = float((i / 5) % 5) * 0.35f - 0.7f;
      // Integer division picks the layer: i = 57 gives x = 0, z = -0.35 and layer 2, so y = -3.9.
      const float y = -1.5f - 1.2f * float(i / 25);
      const int32_t id = RagdollDef_Spawn(def, &models[size_t(i)], Vec4{x, y, z, 0}, Matrix3_Identity(), 0.0f);
      if (RagdollInstance* r = RagdollPool_GetById(id)) r->flags &= ~kRagdollNoRagdolls;
      ids.push_back(id);
    }
    state.ResumeTiming();
    for (int s = 0; s < 180; ++s) {
      w->timeScale = 1.0f;
      // Adds exactly one step of time by hand, so the simulation advances independently of the
      // wall clock.
      w->accumulator += w->stepLength;
      Physics_Step();
      ++steps;
    }
    state.PauseTiming();
    for (int32_t id : ids) RagdollPool_Release(id);
    // The timer must be running again here, because the benchmark loop stops it itself on exit.
    state.ResumeTiming();
  }
  // The time of one iteration covers 180 steps (2 s of fall).
  state.counters["steps_per_second"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
  // The function runs anew for each argument in the same process, so the global state set up above
  // is torn down here.
  Physics_Reset();
  Physics_Shutdown();
  RagdollDefs_Clear();
  WorldCollision_Free();
  ChunkDispatcher_Reset();
}
BENCHMARK(BM_RagdollPileStep)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
}  // namespace
