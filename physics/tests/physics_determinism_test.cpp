#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "foundation/tasks/task_system.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_job.h"
#include "platform/thread.h"

// The task system with a given number of workers (hardware threads - 1),
// with every physics job posted to them however small its step.
class PhysicsWorkersFixture : public PhysicsWorldFixture, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void StartWorkers(uint32_t workers) {
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(workers + 1);
    TaskSystem_Init();
    PhysicsJob_SetInlineWork(0);
  }
  // Leaves the task system running without workers: a system left shut
  // down completes every later job unrun, and the tests after this one
  // step the world.
  void StopWorkers() {
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(1);
    TaskSystem_Init();
    PlatThread_OverrideHardwareThreads(0);
    PhysicsJob_SetInlineWork(kPhysicsJobInlineWork);
  }
  void TearDown() override {
    StopWorkers();
    PhysicsWorldFixture::TearDown();
  }
};

struct PhysicsDeterminismState {
  uint32_t flags;
  int32_t island;  // position on the island list, -1 for none
  float values[24];
};

void PhysicsDeterminism_Record(std::vector<PhysicsDeterminismState>* out, const std::vector<PhysicsHandle*>& bodies) {
  const PhysicsWorld* w = Physics_World();
  for (PhysicsHandle* h : bodies) {
    const PhysicsBody* b = h->body;
    PhysicsDeterminismState s{};
    s.flags = b->flags;
    s.island = -1;
    int32_t index = 0;
    for (const PhysicsIsland* i = w->islands; i; i = i->next, ++index)
      if (i == b->island) s.island = index;
    const Vec4 vectors[] = {b->centre, b->previousCentre, b->linearVelocity, b->angularVelocity, b->drivenVelocity};
    for (int k = 0; k < 5; ++k) std::memcpy(&s.values[k * 4], &vectors[k], 12);
    std::memcpy(&s.values[15], &b->freeVelocity, 12);
    std::memcpy(&s.values[18], &b->box, sizeof(Aabb));
    out->push_back(s);
  }
}

class PhysicsDeterminismTest : public PhysicsWorkersFixture {
 protected:
  // A scene of touching dynamic bodies, keyframed bodies (some touching
  // each other), kinematic and static bodies, stepped for 30 frames.
  std::vector<PhysicsDeterminismState> Run(uint32_t workers, std::vector<PhysicsPairRecord>* pairs) {
    StartWorkers(workers);
    Physics_Reset();
    PhysicsTest_Pairs().clear();
    std::vector<PhysicsHandle*> bodies;
    for (int i = 0; i < 48; ++i) {
      const float x = float(i % 8) * 1.5f, z = float(i / 8) * 1.5f;
      PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {x, 0, z}, {1, 1, 1});
      if (i % 5 != 0) PhysicsHandle_Wake(h);
      if (i % 7 == 0) h->body->flags |= kBodyNoKinematicPairs;
      bodies.push_back(h);
    }
    for (int i = 0; i < 9; ++i) {
      PhysicsHandle* h = MakeBody(kPhysicsBodyKeyframed, {float(i) * 1.8f, -3, 0}, {1, 1, 1});
      if (i % 3 == 0) h->body->flags &= ~kBodyGravity;
      bodies.push_back(h);
    }
    for (int i = 0; i < 4; ++i) bodies.push_back(MakeBody(kPhysicsBodyKinematic, {float(i) * 3, 2, 3}, {2, 1, 2}));
    for (int i = 0; i < 4; ++i) bodies.push_back(MakeBody(kPhysicsBodyStatic, {float(i) * 4, 3, 4}, {2, 1, 2}));
    bodies.push_back(MakeBody(kPhysicsBodyDynamic, {4, 0, 4}, {20, 1, 20}));  // in the big list
    bodies.push_back(PhysicsHandle_Create(kPhysicsBodyDynamic));               // no shape
    std::vector<PhysicsDeterminismState> states;
    PhysicsWorld* w = Physics_World();
    for (int frame = 0; frame < 30; ++frame) {
      w->accumulator += 1.0f / 60.0f;
      w->timeScale = 1.0f;
      Physics_Step();
      PhysicsDeterminism_Record(&states, bodies);
    }
    *pairs = PhysicsTest_Pairs();
    for (PhysicsHandle* h : bodies) PhysicsHandle_Destroy(h);
    StopWorkers();
    return states;
  }
};

TEST_F(PhysicsDeterminismTest, SameSceneSameStatesWithAnyWorkerCount) {
  std::vector<PhysicsPairRecord> refPairs;
  const std::vector<PhysicsDeterminismState> ref = Run(0, &refPairs);
  ASSERT_FALSE(ref.empty());
  EXPECT_FALSE(refPairs.empty());
  for (uint32_t workers : {0u, 1u, 7u}) {
    std::vector<PhysicsPairRecord> pairs;
    const std::vector<PhysicsDeterminismState> got = Run(workers, &pairs);
    ASSERT_EQ(got.size(), ref.size()) << workers;
    EXPECT_EQ(std::memcmp(got.data(), ref.data(), ref.size() * sizeof(PhysicsDeterminismState)), 0)
        << "body states differ with " << workers << " workers";
    ASSERT_EQ(pairs.size(), refPairs.size()) << workers;
    EXPECT_EQ(std::memcmp(pairs.data(), refPairs.data(), pairs.size() * sizeof(PhysicsPairRecord)), 0) << workers;
  }
}

// Each item of a job's list goes to exactly one runner.
std::atomic<uint32_t> g_physicsJobTestVisits[512];
void PhysicsJobTest_Count(void* item, void*) {
  PhysicsBody* b = static_cast<PhysicsBody*>(item);
  if (b->id < 512) g_physicsJobTestVisits[b->id].fetch_add(1, std::memory_order_relaxed);
  b->drivenVelocity.x += 1.0f;  // written by the runner that took it
}

TEST_P(PhysicsWorkersFixture, JobGivesEachItemToOneRunner) {
  StartWorkers(GetParam());
  std::vector<PhysicsHandle*> handles;
  // Awake bodies (asleep ones are no work and run where they are).
  auto awake = [this, &handles](int i) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {float(i % 32) * 3.0f, 0, float(i / 32) * 3.0f}, {1, 1, 1});
    PhysicsHandle_Wake(h);
    handles.push_back(h);
  };
  for (int i = 0; i < 200; ++i) awake(i);
  for (PhysicsHandle* h : handles) ASSERT_LT(h->bodyId, 512u);
  PhysicsJob* job = PhysicsJob_Create(kPhysicsJobBodyList, &PhysicsJobTest_Count);
  ASSERT_NE(job, nullptr);
  for (int round = 0; round < 20; ++round) {
    for (auto& v : g_physicsJobTestVisits) v.store(0);
    PhysicsJob_Submit(job, Physics_World()->dynamicBodies.head);
    PhysicsJob_Wait(job);
    for (PhysicsHandle* h : handles) ASSERT_EQ(g_physicsJobTestVisits[h->bodyId].load(), 1u) << round;
  }
  for (PhysicsHandle* h : handles) EXPECT_FLOAT_EQ(h->body->drivenVelocity.x, 20.0f);
  // A step of a few bodies is not posted (it runs on this thread); one of
  // more bodies than kPhysicsJobInlineWork is, when there are workers to
  // share it.
  PhysicsJob_SetInlineWork(kPhysicsJobInlineWork);
  for (PhysicsHandle* h : handles) PhysicsHandle_Destroy(h);
  handles.clear();
  for (int i = 0; i < 8; ++i) awake(i);
  const uint64_t before = TaskSystem_Counters().jobs;
  PhysicsJob_Submit(job, Physics_World()->dynamicBodies.head);
  PhysicsJob_Wait(job);
  EXPECT_EQ(TaskSystem_Counters().jobs, before);
  for (int i = 8; i < int(kPhysicsJobInlineWork) + 8; ++i) awake(i);
  PhysicsJob_Submit(job, Physics_World()->dynamicBodies.head);
  PhysicsJob_Wait(job);
  EXPECT_EQ(TaskSystem_Counters().jobs, before + (TaskSystem_WorkerCount() >= 2 ? 1u : 0u));
  // An empty list completes at once.
  PhysicsJob_Submit(job, nullptr);
  PhysicsJob_Wait(job);
  PhysicsJob_Destroy(job);
  for (PhysicsHandle* h : handles) PhysicsHandle_Destroy(h);
}

INSTANTIATE_TEST_SUITE_P(Workers, PhysicsWorkersFixture, ::testing::Values(0u, 1u, 7u));
