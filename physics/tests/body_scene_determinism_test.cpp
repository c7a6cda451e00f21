// A scene of falling, spinning and stacked boxes on a written "PHEN" floor,
// with a push volume and a moving carrier, stepped from the same start:
// bit-identical body states every time and with 0, 1 and 7 workers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/listeners/push_volume.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"
#include "physics/world/physics_job.h"
#include "platform/thread.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

// States are compared with memcmp, so even 0 and -0 count as different. The size is 4 + 24 x 4 =
// 100 bytes with no padding that could hold stray values.
struct BodySceneState {
  uint32_t flags;
  float values[24];
};

class BodySceneDeterminismTest : public PhysicsWorldFixture {
 protected:
  // The workers stop first, so none is running while the listeners, the collision data and the
  // world are taken down.
  void TearDown() override {
    BodySceneStopWorkers();
    StepListeners_DeleteAll();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    PhysicsWorldFixture::TearDown();
  }
  static void BodySceneStartWorkers(uint32_t workers) {
    TaskSystem_Shutdown();
    // One hardware thread is left to the caller, so 0 workers needs a count of 1. The override has
    // to be in place before TaskSystem_Init.
    PlatThread_OverrideHardwareThreads(workers + 1);
    TaskSystem_Init();
    PhysicsJob_SetInlineWork(0);  // the workers share every step
  }
  // Running without workers, so later tests step the world inline.
  static void BodySceneStopWorkers() {
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(1);
    TaskSystem_Init();
    PlatThread_OverrideHardwareThreads(0);
    PhysicsJob_SetInlineWork(kPhysicsJobInlineWork);
  }
  // ASSERT macros return from this function only and need it to be void; after a failure here Run
  // still goes on. The guard ends the loop after at most 100 chunks.
  static void LoadFloor() {
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    const std::vector<uint8_t> file = PhenWriter_File(PhenWriter_Grid(16, 16, 2.0f, 0.0f));
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
  }

  // Builds the scene from an empty world, steps 40 frames and returns one state per body per
  // frame, in a fixed order. Whatever differs between two runs must come from the worker count or
  // from timing.
  std::vector<BodySceneState> Run(uint32_t workers) {
    BodySceneStartWorkers(workers);
    StepListeners_DeleteAll();
    Physics_Reset();
    LoadFloor();
    std::vector<PhysicsHandle*> bodies;
    for (int i = 0; i < 30; ++i) {
      // Six columns and five rows, 2.5 apart, at heights from -1 to -4; negative y is above the
      // floor.
      const float x = 2.0f + float(i % 6) * 2.5f, z = 2.0f + float(i / 6) * 2.5f;
      PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {x, -1.0f - float(i % 4), z}, {0.4f, 0.3f, 0.5f});
      PhysicsHandle_Wake(h);
      PhysicsHandle_SetVelocities(h, Vec3{float(i % 3) - 1.0f, 30.0f * float(i % 2), 0.5f},
                                  Vec3{0.3f * float(i % 5), 1.0f, -0.7f});
      // The different divisors mix the rules: body 9 gets recovery, the tilt limit and shape kind
      // 1 together.
      if (i % 4 == 1) h->body->flags |= kBodyRuleRecovery;
      if (i % 7 == 2) h->body->flags |= kBodyRuleTiltLimit;
      if (i % 9 == 3) h->body->flags |= kBodyRuleUpright;
      if (i % 5 == 4) PhysicsHandle_SetShapeKind(h, 1);
      bodies.push_back(h);
    }
    // A stack of five on the floor.
    for (int i = 0; i < 5; ++i) {
      // Centres one unit apart with half extents of 0.5 make the boxes touch exactly, the lowest
      // one spanning y from -1 to 0.
      PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {20, -0.5f - float(i) * 1.0f, 20}, {0.5f, 0.5f, 0.5f});
      PhysicsHandle_Wake(h);
      bodies.push_back(h);
    }
    // A moving carrier with a rider linked to it each frame.
    PhysicsHandle* carrier = MakeBody(kPhysicsBodyKinematic, {26, -1, 26}, {2, 0.5f, 2});
    PhysicsHandle_MakeCarrier(carrier);
    PhysicsHandle* rider = MakeBody(kPhysicsBodyDynamic, {26, -2, 26}, {0.5f, 0.5f, 0.5f});
    PhysicsHandle_Wake(rider);
    // The rider starts with its underside at -1.5, level with the carrier's top. Without gravity
    // it is not pulled down onto it.
    rider->body->flags &= ~kBodyGravity;
    bodies.push_back(carrier);
    bodies.push_back(rider);
    const Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    StepListener_Register(PushVolume_Create(Vec4{3, 3, 3, 0}, Vec4{8, -2, 8, 0}, rows, Vec4{2, 0, 1, 0}));

    std::vector<BodySceneState> states;
    PhysicsWorld* w = Physics_World();
    for (int frame = 0; frame < 40; ++frame) {
      // Moves of 0.05 are far below the teleport distance, so they read as velocity. The move
      // comes before the step that uses it.
      PhysicsBody_MoveTo(carrier->body, Vec4{26.0f + 0.05f * float(frame), -1, 26, 0});
      CarrierFrame* f = carrier->body->carrier;
      // Riding drops the link, so it is made again each frame, and its use is counted by hand.
      if (rider->body->carrier == nullptr && f) {
        rider->body->carrier = f;
        f->useCount++;
      }
      // Adding instead of assigning keeps any time left over from the frame before.
      w->accumulator += 1.0f / 30.0f;
      w->timeScale = 1.0f;
      Physics_Step();
      for (PhysicsHandle* h : bodies) {
        const PhysicsBody* b = h->body;
        // Zeroed because some floats are never written below, yet the whole struct is compared.
        BodySceneState s{};
        s.flags = b->flags;
        const Vec4 v[6] = {b->centre, b->previousCentre, b->linearVelocity, b->angularVelocity, b->rows[0], b->rows[1]};
        for (int k = 0; k < 6; ++k) std::memcpy(&s.values[k * 4], &v[k], 12);
        std::memcpy(&s.values[18], &b->box, sizeof(Aabb));
        states.push_back(s);
      }
    }
    for (PhysicsHandle* h : bodies) PhysicsHandle_Destroy(h);
    StepListeners_DeleteAll();
    return states;
  }
};

TEST_F(BodySceneDeterminismTest, SameStartSameStatesWithAnyWorkerCount) {
  const std::vector<BodySceneState> ref = Run(0);
  ASSERT_FALSE(ref.empty());
  // The scene moves: the last frame differs from the first.
  const size_t perFrame = ref.size() / 40;
  // There are 30 + 5 + 2 = 37 bodies per frame. A scene in which nothing moved would pass the
  // comparisons below without proving anything.
  EXPECT_NE(std::memcmp(ref.data(), ref.data() + ref.size() - perFrame, perFrame * sizeof(BodySceneState)), 0);
  // Zero workers repeats the reference run itself; seven run twice because thread timing can
  // differ between equal runs.
  for (uint32_t workers : {0u, 1u, 7u, 7u}) {
    const std::vector<BodySceneState> got = Run(workers);
    ASSERT_EQ(got.size(), ref.size()) << workers;
    EXPECT_EQ(std::memcmp(got.data(), ref.data(), ref.size() * sizeof(BodySceneState)), 0)
        << "body states differ with " << workers << " workers";
  }
}
