#include <gtest/gtest.h>

#include <vector>

#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/listeners/push_volume.h"
#include "physics/listeners/step_listener.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"

// A listener that records its runs and destruction in shared counters.
struct StepListenerTestLog {
  int steps = 0;
  int destroyed = 0;
  std::vector<float> centresSeen;  // the watched body's x at each run
};

class StepListenerTestProbe : public StepListener {
 public:
  StepListenerTestProbe(StepListenerTestLog* log, int32_t listenerId, uint32_t listenerFlags) : log_(log) {
    id = listenerId;
    flags = listenerFlags;
  }
  void Step() override {
    log_->steps++;
    if (watched) log_->centresSeen.push_back(watched->centre.x);
  }
  void Destroy() override {
    log_->destroyed++;
    StepListener::Destroy();
  }
  PhysicsBody* watched = nullptr;

 private:
  StepListenerTestLog* log_;
};

class StepListenerTest : public PhysicsWorldFixture {
 protected:
  void TearDown() override {
    StepListeners_DeleteAll();
    PhysicsWorldFixture::TearDown();
  }
  void StepOnce() {
    PhysicsWorld* w = Physics_World();
    w->timeScale = 1.0f;
    w->accumulator += w->stepLength * 1.01f;
    Physics_Step();
  }
};

TEST_F(StepListenerTest, RegistrationTable) {
  StepListenerTestLog log;
  auto* a = new StepListenerTestProbe(&log, 5, kStepListenerRuns);
  auto* b = new StepListenerTestProbe(&log, 5, kStepListenerRuns);
  auto* c = new StepListenerTestProbe(&log, 21, kStepListenerRuns);  // same bucket, other id
  EXPECT_TRUE(StepListener_Register(a));
  EXPECT_FALSE(StepListener_Register(b));  // the id is live
  EXPECT_TRUE(StepListener_Register(c));
  a->flags |= kStepListenerDelete;
  EXPECT_TRUE(StepListener_Register(b));  // the first one is on its way out
  for (int i = 0; i < 40; ++i)
    EXPECT_TRUE(StepListener_Register(new StepListenerTestProbe(&log, kStepListenerNoId, 0)));
  EXPECT_EQ(StepListeners_Count(), 43u);

  // One run: a and b and c step, a (marked) is destroyed right after.
  StepListeners_Run();
  EXPECT_EQ(log.steps, 3);
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(StepListeners_Count(), 42u);
  StepListeners_Run();
  EXPECT_EQ(log.steps, 5);

  // Unregistering takes a listener out without destroying it.
  EXPECT_TRUE(StepListener_Unregister(c));
  EXPECT_FALSE(StepListener_Unregister(c));
  delete c;
  EXPECT_EQ(StepListeners_Count(), 41u);

  // DeleteAll destroys the rest and restarts the id counter.
  EXPECT_EQ(StepListeners_TakeId(), 0);
  EXPECT_EQ(StepListeners_TakeId(), 1);
  StepListeners_DeleteAll();
  EXPECT_EQ(log.destroyed, 42);
  EXPECT_EQ(StepListeners_Count(), 0u);
  EXPECT_EQ(StepListeners_TakeId(), 0);
}

TEST_F(StepListenerTest, WorldRunsListenersBeforeIntegration) {
  StepListenerTestLog log;
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle_Wake(h);
  h->body->flags &= ~kBodyGravity;
  h->body->linearVelocity = Vec4{0.5f, 0, 0, 0};
  h->body->linearDampingBase = h->body->linearDampingFactor = 1.0f;
  auto* once = new StepListenerTestProbe(&log, 3, kStepListenerRuns | kStepListenerDelete);
  once->watched = h->body;
  ASSERT_TRUE(StepListener_Register(once));
  auto* idle = new StepListenerTestProbe(&log, 4, 0);  // without 0x2 it never steps
  ASSERT_TRUE(StepListener_Register(idle));
  StepOnce();
  StepOnce();
  ASSERT_EQ(log.centresSeen.size(), 1u);  // ran once, then destroyed
  EXPECT_FLOAT_EQ(log.centresSeen[0], 0.0f);
  EXPECT_FLOAT_EQ(h->body->centre.x, 1.0f);
  EXPECT_EQ(log.destroyed, 1);
  // A world reset destroys the remaining listeners.
  Physics_Reset();
  EXPECT_EQ(log.destroyed, 2);
  EXPECT_EQ(StepListeners_Count(), 0u);
}

TEST_F(StepListenerTest, PushVolumeCarriesDynamicBodiesNotKinematicOnes) {
  const Vec4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  PushVolume* v = PushVolume_Create(Vec4{5, 5, 5, 0}, Vec4{0, 0, 0, 0}, rows, Vec4{9, 0, 0, 0});
  EXPECT_EQ(v->flags & (kStepListenerRuns | kStepListenerDelete), kStepListenerRuns);
  ASSERT_TRUE(StepListener_Register(v));

  PhysicsHandle* dyn = MakeBody(kPhysicsBodyDynamic, {1, 0, 0}, {0.5f, 0.5f, 0.5f});
  PhysicsBody* d = dyn->body;
  d->flags |= kBodyAsleep;
  d->restTime = 1.0f;
  PhysicsHandle* kin = MakeBody(kPhysicsBodyKinematic, {-1, 0, 0}, {0.5f, 0.5f, 0.5f});
  PhysicsHandle* key = MakeBody(kPhysicsBodyKeyframed, {0, 2, 0}, {0.5f, 0.5f, 0.5f});
  PhysicsHandle* outside = MakeBody(kPhysicsBodyDynamic, {9, 0, 0}, {0.5f, 0.5f, 0.5f});
  const float h = Physics_World()->stepLength;

  PushVolume_Step(v);
  EXPECT_NEAR(d->centre.x, 1.0f + 9.0f * h, 1e-6f);
  EXPECT_FLOAT_EQ(d->previousCentre.x, 1.0f);  // the move reads as velocity
  EXPECT_FALSE(d->flags & kBodyAsleep);
  EXPECT_FLOAT_EQ(d->restTime, 0.0f);
  EXPECT_NEAR(key->body->centre.x, 9.0f * h, 1e-6f);
  EXPECT_FLOAT_EQ(kin->body->centre.x, -1.0f);
  EXPECT_FLOAT_EQ(outside->body->centre.x, 9.0f);

  // A turned volume tests its own box: a body in the corner of the axis-
  // aligned bounds but outside the turned box stays.
  const float c = 0.70710678f;
  const Vec4 turned[3] = {{c, 0, c, 0}, {0, 1, 0, 0}, {-c, 0, c, 0}};
  PushVolume* t = PushVolume_Create(Vec4{1, 1, 1, 0}, Vec4{20, 0, 0, 0}, turned, Vec4{0, 9, 0, 0});
  PhysicsHandle* corner = MakeBody(kPhysicsBodyDynamic, {21.3f, 0, 1.3f}, {0.05f, 0.05f, 0.05f});
  PhysicsHandle* inner = MakeBody(kPhysicsBodyDynamic, {20.5f, 0, 0}, {0.05f, 0.05f, 0.05f});
  PushVolume_Step(t);
  EXPECT_FLOAT_EQ(corner->body->centre.y, 0.0f);
  EXPECT_NEAR(inner->body->centre.y, 9.0f * h, 1e-6f);
  t->Destroy();  // never registered: unregistering finds nothing
}
