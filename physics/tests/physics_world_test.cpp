#include <gtest/gtest.h>

#include <cmath>

#include "foundation/time/clock.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"

class PhysicsWorldTest : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    Time_Init();
  }
  void TearDown() override {
    Time_SetFixedStep(0.0f);
    Time_SetScale(1.0f);
    Time_SetPaused(false);
    PhysicsWorldFixture::TearDown();
  }
  // One frame of the frame clock lasting `seconds` of real time.
  void Frame(float seconds) {
    ASSERT_TRUE(Time_SetFixedStep(seconds));
    Time_EndFrame();
    Physics_Update();
  }
};

TEST_F(PhysicsWorldTest, InitialClock) {
  const PhysicsWorld* w = Physics_World();
  EXPECT_FLOAT_EQ(w->stepLength, 1.0f / 90.0f);
  EXPECT_FLOAT_EQ(w->gravityMagnitude, 10.0f);
  EXPECT_FLOAT_EQ(w->gravityDirection.y, 1.0f);
  EXPECT_FLOAT_EQ(w->stepsThisFrame, 1.0f);
  EXPECT_EQ(w->staticGridDirty, 1);
  EXPECT_EQ(w->dynamicGridValid, 0);
  Physics_World()->gravityMagnitude = 3.0f;
  Physics_ResetGravity();
  EXPECT_FLOAT_EQ(w->gravityMagnitude, 10.0f);
}

TEST_F(PhysicsWorldTest, AtMostSevenStepsAFrame) {
  PhysicsWorld* w = Physics_World();
  w->accumulator = 0.2f;
  Physics_Step();
  // Cut in whole steps into (6/90, 7/90]: six or seven steps (0.2 less
  // eleven float steps lies just above 7/90, so one more goes), and less
  // than a step remains.
  EXPECT_GE(w->stepsTaken, 6u);
  EXPECT_LE(w->stepsTaken, 7u);
  EXPECT_EQ(w->stepCounter, uint32_t(w->stepsTaken));
  EXPECT_FLOAT_EQ(w->stepsThisFrame, float(w->stepsTaken));
  EXPECT_GE(w->accumulator, 0.0f);
  EXPECT_LT(w->accumulator, w->stepLength);
  EXPECT_EQ(w->framePrePasses, 1u);
  EXPECT_EQ(w->firstStepOfFrame, 0);
  // A long frame never runs more than seven.
  w->accumulator = 5.0f;
  Physics_Step();
  EXPECT_LE(w->stepsTaken, 14u);
  EXPECT_LT(w->accumulator, w->stepLength);
}

TEST_F(PhysicsWorldTest, ClockTable) {
  struct Case {
    const char* what;
    float scale;
    bool paused;
    float seconds;      // real frame time
    float accumulated;  // expected accumulator gain before the steps
  };
  const Case cases[] = {
      {"normal frame", 1.0f, false, 0.05f, 0.05f},
      {"quarter time scale adds the real time", 0.25f, false, 0.05f, 0.05f},
      // Clamped to 1 for the division: the steps follow game time then.
      {"time scale above 1", 2.0f, false, 0.02f, 0.04f},
      {"paused", 1.0f, true, 0.05f, 0.0f},
      {"time scale below 0.00001", 0.000001f, false, 0.05f, 0.0f},
      {"frame delta below 0.00001", 1.0f, false, 0.000005f, 0.0f},
  };
  for (const Case& c : cases) {
    Physics_Reset();
    PhysicsWorld* w = Physics_World();
    w->accumulator = 0.004f;
    Time_SetScale(c.scale);
    Time_SetPaused(c.paused);
    const uint64_t before = w->stepsTaken;
    Frame(c.seconds);
    const float total = 0.004f + c.accumulated;
    const uint32_t steps = uint32_t(std::floor(total / w->stepLength));
    EXPECT_EQ(w->stepsTaken - before, steps) << c.what;
    EXPECT_NEAR(w->accumulator, total - float(steps) * w->stepLength, 1e-5f) << c.what;
    EXPECT_FLOAT_EQ(w->timeScale, c.paused ? 0.0f : std::fmin(c.scale, 1.0f)) << c.what;
  }
}

TEST_F(PhysicsWorldTest, RagdollPassRunsWithoutADueStep) {
  PhysicsWorld* w = Physics_World();
  w->accumulator = 0.5f * w->stepLength;
  Physics_Step();
  EXPECT_EQ(w->stepsTaken, 0u);
  EXPECT_EQ(w->framePrePasses, 0u);
  EXPECT_EQ(w->ragdollPostStepPasses, 1u);
  EXPECT_FLOAT_EQ(w->accumulator, 0.5f * w->stepLength);
}

TEST_F(PhysicsWorldTest, KeyframedIslandsMergeIntoTheOldest) {
  PhysicsHandle* a = MakeBody(kPhysicsBodyKeyframed, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle* far = MakeBody(kPhysicsBodyKeyframed, {50, 0, 0}, {1, 1, 1});
  PhysicsHandle* b = MakeBody(kPhysicsBodyKeyframed, {1.5f, 0, 0}, {1, 1, 1});
  PhysicsHandle* shapeless = PhysicsHandle_Create(kPhysicsBodyKeyframed);
  // The pass runs the dynamic list newest first: c (touching a and b) gets
  // the oldest island, b's joins it, then a's.
  PhysicsHandle* c = MakeBody(kPhysicsBodyKeyframed, {0.75f, 1.5f, 0}, {1, 1, 1});
  PhysicsIsland_ResetArena();
  Physics_BuildKeyframedIslands();
  EXPECT_TRUE(shapeless->body->flags & kBodyDisabled);
  EXPECT_EQ(shapeless->body->island, nullptr);
  ASSERT_NE(a->body->island, nullptr);
  EXPECT_EQ(a->body->island, b->body->island);
  EXPECT_EQ(a->body->island, c->body->island);
  EXPECT_NE(far->body->island, a->body->island);
  // The holder is the oldest of the merged islands (last on the list).
  uint32_t nonEmpty = 0, bodiesInHolder = 0;
  PhysicsIsland* last = nullptr;
  for (PhysicsIsland* i = Physics_World()->islands; i; i = i->next) {
    if (i->bodies) ++nonEmpty;
    last = i;
  }
  for (PhysicsIslandBodyNode* n = a->body->island->bodies; n; n = n->next) ++bodiesInHolder;
  EXPECT_EQ(nonEmpty, 2u);
  EXPECT_EQ(bodiesInHolder, 3u);
  EXPECT_EQ(last, a->body->island);
}

TEST_F(PhysicsWorldTest, IslandMergeKeepsKeyOrderAndOrsFlags) {
  PhysicsIsland_ResetArena();
  PhysicsIsland* into = PhysicsIsland_Create();
  PhysicsIsland* from = PhysicsIsland_Create();
  PhysicsIslandEntry e[5] = {{nullptr, 1}, {nullptr, 4}, {nullptr, 1}, {nullptr, 3}, {nullptr, 9}};
  e[0].next = &e[1];
  into->ordered = &e[0];
  e[2].next = &e[3];
  e[3].next = &e[4];
  from->ordered = &e[2];
  into->flags = 0x1;
  from->flags = 0x4;
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  ASSERT_TRUE(PhysicsIsland_AddBody(from, h->body));
  PhysicsIsland_Merge(into, from);
  const PhysicsIslandEntry* expected[] = {&e[0], &e[2], &e[3], &e[1], &e[4]};
  const PhysicsIslandEntry* it = into->ordered;
  for (const PhysicsIslandEntry* want : expected) {
    ASSERT_EQ(it, want);
    it = it->next;
  }
  EXPECT_EQ(it, nullptr);
  EXPECT_EQ(into->flags, 0x5);
  EXPECT_EQ(h->body->island, into);
  EXPECT_EQ(from->bodies, nullptr);
  EXPECT_EQ(from->ordered, nullptr);
}

// Past the fixed arena islands and nodes come from kept heap blocks: a big
// scene leaves no body out of its island.
TEST_F(PhysicsWorldTest, IslandsContinuePastTheArena) {
  PhysicsIsland_ResetArena();
  PhysicsWorld* w = Physics_World();
  uint8_t* const begin = w->islandArenaBegin;
  uint32_t islands = 0;
  PhysicsIsland* last = nullptr;
  while (w->islandArenaEnd == begin + kPhysicsIslandArenaSize) {
    last = PhysicsIsland_Create();
    ASSERT_NE(last, nullptr);
    ++islands;
  }
  EXPECT_EQ(islands, kPhysicsIslandArenaSize / 56 + 1);
  EXPECT_TRUE(reinterpret_cast<uint8_t*>(last) < begin || reinterpret_cast<uint8_t*>(last) >= begin + kPhysicsIslandArenaSize);
  PhysicsHandle* h = MakeBody(kPhysicsBodyKeyframed, {0, 0, 0}, {1, 1, 1});
  PhysicsIsland* head = w->islands;
  Physics_BuildKeyframedIslands();
  ASSERT_NE(h->body->island, nullptr);
  EXPECT_NE(w->islands, head);
  EXPECT_EQ(h->body->island->bodies->body, h->body);
  // The next step starts in the fixed arena again.
  PhysicsIsland_ResetArena();
  EXPECT_EQ(w->islandArenaCursor, begin);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(PhysicsIsland_Create()), begin);
}

TEST_F(PhysicsWorldTest, StepPairsAndIslands) {
  PhysicsHandle* a = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle* b = MakeBody(kPhysicsBodyDynamic, {1, 0, 0}, {1, 1, 1});
  PhysicsHandle* s = MakeBody(kPhysicsBodyStatic, {0, 1.5f, 0}, {1, 1, 1});
  PhysicsHandle* k = MakeBody(kPhysicsBodyKinematic, {0, -1.5f, 0}, {1, 1, 1});
  PhysicsHandle_Wake(a);
  PhysicsHandle_Wake(b);
  b->body->flags |= kBodyNoKinematicPairs;
  PhysicsWorld* w = Physics_World();
  w->accumulator = w->stepLength;
  PhysicsTest_Pairs().clear();
  Physics_Step();
  // a with the static and kinematic bodies and with b; b with the static body.
  int withStatic = 0, withKinematic = 0, ab = 0;
  for (const PhysicsPairRecord& p : PhysicsTest_Pairs()) {
    if (p.first == s->bodyId || p.second == s->bodyId) ++withStatic;
    if (p.first == k->bodyId || p.second == k->bodyId) ++withKinematic;
    if (p.first == a->bodyId && p.second == b->bodyId) ++ab;
  }
  EXPECT_GE(withStatic, 2);
  EXPECT_EQ(withKinematic, 1);
  EXPECT_GE(ab, 1);
  // Awake bodies without an island got one each (the pair code joins them).
  EXPECT_NE(a->body->island, nullptr);
  EXPECT_NE(b->body->island, nullptr);
  EXPECT_NE(a->body->island, b->body->island);
  // Gravity went into the driven velocity and was emptied by integration.
  EXPECT_FLOAT_EQ(a->body->drivenVelocity.y, 0.0f);
  EXPECT_NEAR(w->gravityPerStep.y, 10.0f / 8100.0f, 1e-9f);
}

TEST_F(PhysicsWorldTest, KinematicTouchHistoryShifts) {
  PhysicsHandle* k = MakeBody(kPhysicsBodyKinematic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle* shapeless = PhysicsHandle_Create(kPhysicsBodyKinematic);
  k->body->flags |= kBodySupported | kBodyTouched | kBodyTouchNoted | kBodySupportedByContact;
  PhysicsWorld* w = Physics_World();
  w->accumulator = w->stepLength;
  Physics_Step();
  EXPECT_EQ(k->body->flags & 0x3E000000u, kBodySupportedLastFrame);
  EXPECT_TRUE(shapeless->body->flags & kBodyDisabled);
  BodyList list;
  BroadphaseGrid_Query(Broadphase_Grid(kBroadphaseKinematic), PhysicsTest_Box({0, 0, 0}, {0, 0, 0}), &list);
  EXPECT_EQ(BodyList_Count(&list), 1u);
  BodyList_Free(&list);
}
