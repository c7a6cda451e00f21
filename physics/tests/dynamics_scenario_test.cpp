// Whole steps on a written "PHEN" floor with the default pair reports: a
// dropped box comes to rest and sleeps, a small fast box does not tunnel, a
// stack of five boxes stands, piles of 100 to 300 boxes stay on the floor,
// 2000 touching boxes are solved as one island, and the same scenes give
// bit-identical states (and the same impact events) with any worker count.
// Every scene first checks that dropped bodies move at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/console.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "physics/bodies/body_integration.h"
#include "physics/contacts/body_pairs.h"
#include "physics/contacts/impact_events.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/world_collision.h"
#include "physics/world/physics_job.h"
#include "platform/thread.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

class DynamicsScenarioFixture : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    StartWorkers(0);
    Broadphase_SetPairReporter(nullptr);  // pairs go to the contact code
    LoadFloor();
  }
  void LoadFloor() {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    // A 40 x 40 floor at y = 0 (up is -y) around the origin.
    PhenWriterLevel level = PhenWriter_Grid(40, 40, 1.0f, 0.0f);
    for (Vec3& v : level.vertices) {
      v.x -= 20.0f;
      v.z -= 20.0f;
    }
    // A stack over a hole would lean.
    PhenWriter_FillGridHoles(&level, 40);
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    ASSERT_GT(WorldCollision_Get()->recordCount, 0u);
  }
  void TearDown() override {
    // Leaves the task system running without workers, as later tests expect.
    StartWorkers(0);
    PlatThread_OverrideHardwareThreads(0);
    PhysicsJob_SetInlineWork(kPhysicsJobInlineWork);
    ImpactEvents_FreePool();
    PhysicsWorldFixture::TearDown();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
  static void StartWorkers(uint32_t workers) {
    TaskSystem_Shutdown();
    PlatThread_OverrideHardwareThreads(workers + 1);
    TaskSystem_Init();
    PhysicsJob_SetInlineWork(workers ? 0 : kPhysicsJobInlineWork);  // the workers share every step
  }
  PhysicsBody* Drop(Vec3 at, Vec3 half) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, at, half);
    PhysicsHandle_Wake(h);
    handles_.push_back(h);
    return h->body;
  }
  static void Steps(int count) {
    PhysicsWorld* w = Physics_World();
    for (int i = 0; i < count; ++i) {
      w->timeScale = 1.0f;
      w->accumulator += w->stepLength;
      Physics_Step();
    }
  }
  // Whether this build moves dynamic bodies (the integration is in).
  bool Integrates() {
    PhysicsBody* probe = Drop({15, -5, 15}, {0.5f, 0.5f, 0.5f});
    const float y = probe->centre.y;
    Steps(2);
    const bool moved = probe->centre.y != y;
    PhysicsHandle_Destroy(handles_.back());
    handles_.pop_back();
    return moved;
  }
  // Layers of 5 x 5 unit boxes side by side, the lowest 0.01 above the
  // floor, the first layer lowest.
  std::vector<PhysicsBody*> Pile(int count) {
    std::vector<PhysicsBody*> boxes;
    for (int i = 0; i < count; ++i) {
      const int layer = i / 25, cell = i % 25;
      boxes.push_back(
          Drop({-2.0f + float(cell % 5), -0.51f - float(layer), -2.0f + float(cell / 5)}, {0.5f, 0.5f, 0.5f}));
    }
    return boxes;
  }
  // How far the box's lowest corner lies inside the floor (up is -y).
  static float DepthInFloor(const PhysicsBody* b) {
    float reach = 0.0f;
    const Vec3 half = b->shape->halfExtents;
    const float h[3] = {half.x, half.y, half.z};
    for (int k = 0; k < 3; ++k) reach += std::fabs(h[k] * b->rows[k].y);
    return b->centre.y + reach;
  }
  std::vector<PhysicsHandle*> handles_;
};

TEST_F(DynamicsScenarioFixture, DroppedBoxComesToRestAndSleepsAfter68RestSteps) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  PhysicsBody* b = Drop({0.3f, -1.0f, 0.2f}, {0.5f, 0.5f, 0.5f});
  int restSteps = 0, steps = 0;
  while (!(b->flags & kBodyAsleep) && steps < 900) {
    Steps(1);
    ++steps;
    restSteps = (b->flags & kBodyAtRest) ? restSteps + 1 : 0;
  }
  ASSERT_TRUE(b->flags & kBodyAsleep) << "after " << steps << " steps";
  EXPECT_EQ(restSteps, 68);
  EXPECT_NEAR(b->centre.y, -0.5f, 0.02f) << "resting on the floor";
}

TEST_F(DynamicsScenarioFixture, SmallFastBoxDoesNotTunnel) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  PhysicsBody* b = Drop({0.4f, -2.0f, 0.4f}, {0.05f, 0.05f, 0.05f});
  PhysicsHandle_SetLinearVelocity(handles_.back(), Vec3{0, 60, 0});  // 0.67 units per step
  float deepest = -1e30f;
  for (int i = 0; i < 60; ++i) {
    Steps(1);
    deepest = std::max(deepest, b->centre.y + 0.05f);
  }
  // The swept test stops the box's inner sphere (radius 0.025) 0.005 short
  // of the floor and then lets it go 0.01 further: the bottom ends that step
  // 0.05 - 0.025 - 0.005 + 0.01 = 0.03 past the surface, and the world
  // contacts push it back.
  EXPECT_LE(deepest, 0.0301f) << "the bottom went further than the swept stop allows";
  EXPECT_LE(b->centre.y, 0.0f);
}

TEST_F(DynamicsScenarioFixture, FiveBoxStackStandsTenSeconds) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  std::vector<PhysicsBody*> stack;
  for (int i = 0; i < 5; ++i) stack.push_back(Drop({2, -0.5f - float(i) * 1.0f, 2}, {0.5f, 0.5f, 0.5f}));
  Steps(900);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(stack[i]->centre.x, 2.0f, 0.05f) << i;
    EXPECT_NEAR(stack[i]->centre.z, 2.0f, 0.05f) << i;
    EXPECT_NEAR(stack[i]->centre.y, -0.5f - float(i), 0.1f) << i;
  }
}

TEST_F(DynamicsScenarioFixture, BodiesOnACarrierFollowItOncePerFrame) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  // A kinematic platform above the floor, its top at y = -1.5.
  PhysicsHandle* carrier = MakeBody(kPhysicsBodyKinematic, {0, -1, 0}, {2, 0.5f, 2});
  PhysicsHandle_MakeCarrier(carrier);
  PhysicsBody* platform = carrier->body;
  CarrierFrame* frame = platform->carrier;
  ASSERT_NE(frame, nullptr);
  // A dynamic box and a keyframed character land on it.
  PhysicsBody* box = Drop({-1, -2.0f, 0}, {0.4f, 0.4f, 0.4f});
  PhysicsHandle* ch = MakeBody(kPhysicsBodyKeyframed, {1, -2.5f, 0}, {0.3f, 0.9f, 0.3f});
  PhysicsBody* character = ch->body;
  character->flags &= ~(kBodyAsleep | kBodyRuleIdentity);
  character->flags |= kBodyRuleUpright;
  int frames = 0;
  while ((box->carrier != frame || character->carrier != frame) && frames < 200) {
    Steps(1);
    ++frames;
  }
  ASSERT_EQ(box->carrier, frame) << "the box rides after " << frames << " frames";
  ASSERT_EQ(character->carrier, frame) << "the character rides";
  Steps(30);  // settle
  ASSERT_EQ(box->carrier, frame);
  const Vec4 boxRel = Vec4{box->centre.x - platform->centre.x, box->centre.y - platform->centre.y,
                           box->centre.z - platform->centre.z, 0};
  const Vec4 chRel = Vec4{character->centre.x - platform->centre.x, character->centre.y - platform->centre.y,
                          character->centre.z - platform->centre.z, 0};
  // The platform moves 1 unit along x and turns 90 degrees about the
  // vertical axis between two frames.
  platform->previousCentre = platform->centre;
  platform->centre.x += 1.0f;
  const Vec4 turned[3] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
  for (int k = 0; k < 3; ++k) platform->rows[k] = turned[k];
  PhysicsBody_UpdateBounds(platform, 0);
  // One frame of three steps: the riders follow once, not three times.
  PhysicsWorld* w = Physics_World();
  w->timeScale = 1.0f;
  w->accumulator += 3.0f * w->stepLength;
  Physics_Step();
  auto expectFollowed = [&](const PhysicsBody* b, Vec4 rel, float tolerance, const char* what) {
    // rel x rows: (x, y, z) -> (z, y, -x).
    EXPECT_NEAR(b->centre.x, platform->centre.x + rel.z, tolerance) << what;
    EXPECT_NEAR(b->centre.y, platform->centre.y + rel.y, 0.05f) << what;
    EXPECT_NEAR(b->centre.z, platform->centre.z - rel.x, tolerance) << what;
    EXPECT_NEAR(b->rows[0].z, -1.0f, 0.01f) << what << " turned with the platform";
  };
  expectFollowed(box, boxRel, 0.01f, "box");
  expectFollowed(character, chRel, 0.01f, "character");
}

// Piles whose contact rows far exceed an island's record budget. The floor
// contacts of every box are always solved and every pair has its rows in one
// of the workspace's fills, so no box sinks into the floor; the pile of four
// layers comes to rest and sleeps (taller ones still slide apart).
TEST_F(DynamicsScenarioFixture, PilesStayOnTheFloor) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  for (int count : {100, 150, 300}) {
    std::vector<PhysicsBody*> boxes = Pile(count);
    Steps(600);
    float deepest = -1e30f;
    int outside = 0, asleep = 0;
    for (PhysicsBody* b : boxes) {
      deepest = std::max(deepest, DepthInFloor(b));
      const bool over = std::fabs(b->centre.x) < 19.0f && std::fabs(b->centre.z) < 19.0f && b->centre.y < 0.0f;
      outside += over ? 0 : 1;
      asleep += (b->flags & kBodyAsleep) ? 1 : 0;
    }
    EXPECT_LE(deepest, 0.05f) << count << " boxes";
    EXPECT_EQ(outside, 0) << count << " boxes";
    if (count == 100) {
      EXPECT_EQ(asleep, count);
    }
    for (PhysicsHandle* h : handles_) PhysicsHandle_Destroy(h);
    handles_.clear();
  }
}

// The scene fills the island arena at the first step: islands continue
// beyond it, and the overflow is told once.
TEST_F(DynamicsScenarioFixture, TwoThousandTouchingBoxesAreSolvedAsOneIsland) {
  if (!Console_IsInitialised()) Console_Init();
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  const uint32_t arenaLines = PhysicsTest_ConsoleLinesWith("island arena is full");
  std::vector<PhysicsBody*> boxes;
  for (int i = 0; i < 2000; ++i)
    boxes.push_back(Drop({-15.0f + float(i % 40) * 0.75f, -0.49f, -15.0f + float(i / 40) * 0.6f}, {0.4f, 0.5f, 0.4f}));
  Steps(20);
  const PhysicsIsland* island = boxes[0]->island;
  uint32_t together = 0;
  for (PhysicsBody* b : boxes) together += (b->island == island) ? 1u : 0u;
  EXPECT_EQ(together, 2000u);
  for (PhysicsBody* b : boxes) ASSERT_LT(b->centre.y, 0.0f) << "every box stays on the floor";
  // They start 0.05 and 0.2 inside their neighbours and are pressed apart,
  // some upward, none onto a neighbour (there it would stand at -1.5).
  for (PhysicsBody* b : boxes) ASSERT_GT(b->centre.y, -0.99f);
  EXPECT_EQ(PhysicsTest_ConsoleLinesWith("island arena is full"), arenaLines + 1);
}

struct DynamicsStateRecord {
  uint32_t flags;
  float values[12];
};

DynamicsStateRecord DynamicsScenario_State(const PhysicsBody* b) {
  DynamicsStateRecord r{};
  r.flags = b->flags;
  std::memcpy(&r.values[0], &b->centre, 12);
  std::memcpy(&r.values[3], &b->linearVelocity, 12);
  std::memcpy(&r.values[6], &b->angularVelocity, 12);
  std::memcpy(&r.values[9], &b->rows[0], 12);
  return r;
}

// The big island's pairs are split over the workspace's fills in pair order:
// the fills, and the solve, are the same with any number of workers.
TEST_F(DynamicsScenarioFixture, PileOf300EndsTheSameWithAnyWorkerCount) {
  auto run = [this](uint32_t workers) {
    StartWorkers(workers);
    Physics_Reset();
    handles_.clear();
    std::vector<PhysicsBody*> boxes = Pile(300);
    Steps(300);
    std::vector<DynamicsStateRecord> states;
    for (PhysicsBody* b : boxes) states.push_back(DynamicsScenario_State(b));
    for (PhysicsHandle* h : handles_) PhysicsHandle_Destroy(h);
    handles_.clear();
    return states;
  };
  const std::vector<DynamicsStateRecord> ref = run(1);
  for (uint32_t workers : {3u, 7u}) {
    const std::vector<DynamicsStateRecord> got = run(workers);
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_EQ(std::memcmp(got.data(), ref.data(), ref.size() * sizeof(DynamicsStateRecord)), 0)
        << "body states differ with " << workers << " workers";
  }
}

void DynamicsScenario_ForwardPair(PhysicsBody* first, PhysicsBody* second) { BodyPair_Get(first, second); }

// A step's pairs (key and stamp, in list order), its islands (bodies and
// filed pairs, in order) and every body's state.
std::vector<uint64_t> DynamicsScenario_StepRecord(const std::vector<PhysicsBody*>& bodies) {
  std::vector<uint64_t> out;
  for (BodyPair* p = BodyPairs_Head(); p; p = p->next) {
    out.push_back(p->key);
    out.push_back(p->entry.stepStamp);
  }
  for (PhysicsIsland* island = Physics_World()->islands; island; island = island->next) {
    out.push_back(~0ull);
    for (PhysicsIslandBodyNode* n = island->bodies; n; n = n->next) out.push_back(uint64_t(n->body->id));
    out.push_back(~1ull);
    for (PhysicsIslandEntry* e = island->listA; e; e = e->next) out.push_back(BodyPairIslandNode_From(e)->entry->key);
  }
  for (const PhysicsBody* b : bodies) {
    const DynamicsStateRecord r = DynamicsScenario_State(b);
    uint32_t bits[13];
    std::memcpy(bits, &r, sizeof bits);
    for (uint32_t v : bits) out.push_back(v);
  }
  return out;
}

// A pile asleep keeps its fill and reports from step to step; each step then
// gives the pairs, islands and states a fresh fill gives (the fresh fill
// made by a reporter of the test's, which no step keeps), also across a box
// woken on the pile and a box dropped onto it.
TEST_F(DynamicsScenarioFixture, ARestingPileKeepsItsFillWithTheResultsOfAFreshOne) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  auto run = [this](bool kept, uint64_t* keptSteps) {
    Physics_Reset();
    LoadFloor();
    handles_.clear();
    Broadphase_SetPairReporter(kept ? nullptr : &DynamicsScenario_ForwardPair);
    std::vector<PhysicsBody*> boxes;
    for (int i = 0; i < 50; ++i)
      boxes.push_back(
          Drop({-2.0f + float(i % 5), -0.5f - float(i / 25), -2.0f + float(i % 25 / 5)}, {0.5f, 0.5f, 0.5f}));
    Steps(900);
    int asleep = 0;
    for (PhysicsBody* b : boxes) asleep += (b->flags & kBodyAsleep) ? 1 : 0;
    EXPECT_EQ(asleep, 50) << (kept ? "kept" : "fresh");
    const uint64_t before = Physics_KeptRestingFills();
    std::vector<std::vector<uint64_t>> steps;
    for (int i = 0; i < 60; ++i) {
      if (i == 10) PhysicsHandle_Wake(handles_[45]);
      if (i == 30) boxes.push_back(Drop({0.2f, -3.2f, 0.1f}, {0.3f, 0.3f, 0.3f}));
      Steps(1);
      steps.push_back(DynamicsScenario_StepRecord(boxes));
    }
    Steps(900);
    steps.push_back(DynamicsScenario_StepRecord(boxes));
    *keptSteps = Physics_KeptRestingFills() - before;
    for (PhysicsHandle* h : handles_) PhysicsHandle_Destroy(h);
    handles_.clear();
    Broadphase_SetPairReporter(nullptr);
    return steps;
  };
  uint64_t keptSteps = 0, freshKept = 0;
  const auto kept = run(true, &keptSteps);
  const auto fresh = run(false, &freshKept);
  EXPECT_GT(keptSteps, 100u) << "the resting pile did not keep its fill";
  EXPECT_EQ(freshKept, 0u);
  ASSERT_EQ(kept.size(), fresh.size());
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], fresh[i]) << "step " << i;
}

TEST_F(DynamicsScenarioFixture, SameSceneSameStatesAndImpactsWithAnyWorkerCount) {
  auto run = [this](uint32_t workers, std::vector<DynamicsStateRecord>* states,
                    std::vector<std::set<std::tuple<int32_t, int32_t, int32_t>>>* impacts) {
    StartWorkers(workers);
    Physics_Reset();
    ImpactEvents_FreePool();
    handles_.clear();
    std::vector<PhysicsBody*> bodies;
    for (int i = 0; i < 4; ++i)  // a stack
      bodies.push_back(Drop({-3, -0.5f - float(i) * 1.02f, -3}, {0.5f, 0.5f, 0.5f}));
    for (int i = 0; i < 24; ++i) {  // falling boxes, some onto each other
      PhysicsBody* b = Drop({float(i % 6) * 0.9f, -2.0f - float(i / 6) * 1.3f, float(i % 4) * 0.7f}, {0.4f, 0.4f, 0.4f});
      b->flags |= 0x20000 | 0x40000;  // report impacts
      bodies.push_back(b);
    }
    for (int i = 0; i < 4; ++i) {  // characters walking through the boxes and into each other
      PhysicsHandle* h = MakeBody(kPhysicsBodyKeyframed, {-4.0f + float(i % 2) * 9.0f, -0.95f, float(i) * 0.8f},
                                  {0.3f, 0.9f, 0.3f});
      PhysicsBody* c = h->body;
      c->flags &= ~(kBodyAsleep | kBodyRuleIdentity);
      c->flags |= kBodyRuleUpright | 0x200;
      c->drivenVelocity = Vec4{(i % 2 ? -4.0f : 4.0f) / 90.0f, 0, 0.5f / 90.0f, 0};
      handles_.push_back(h);
      bodies.push_back(c);
    }
    for (int frame = 0; frame < 60; ++frame) {
      ImpactEvents_FreePool();
      Steps(2);
      std::set<std::tuple<int32_t, int32_t, int32_t>> events;
      for (const ImpactEvent* e = ImpactEvents_Head(); e; e = e->next)
        events.insert({e->firstBodyId, e->secondBodyId, e->extra});
      impacts->push_back(events);
      for (PhysicsBody* b : bodies) states->push_back(DynamicsScenario_State(b));
    }
    for (PhysicsHandle* h : handles_) PhysicsHandle_Destroy(h);
    handles_.clear();
  };
  std::vector<DynamicsStateRecord> ref;
  std::vector<std::set<std::tuple<int32_t, int32_t, int32_t>>> refImpacts;
  run(0, &ref, &refImpacts);
  for (uint32_t workers : {0u, 1u, 7u}) {
    std::vector<DynamicsStateRecord> got;
    std::vector<std::set<std::tuple<int32_t, int32_t, int32_t>>> impacts;
    run(workers, &got, &impacts);
    ASSERT_EQ(got.size(), ref.size());
    EXPECT_EQ(std::memcmp(got.data(), ref.data(), ref.size() * sizeof(DynamicsStateRecord)), 0)
        << "body states differ with " << workers << " workers";
    EXPECT_EQ(impacts, refImpacts) << workers;
  }
}

// A crate (default restitution 0.5) dropped 2 m: its bounces die out and it
// lies still within the 2 s a landing effect lives, so the landing makes one
// effect; it then sleeps after its 0.75 s of rest. Moving impacts are those
// faster than the game's contact threshold (0.01 units per second).
TEST_F(DynamicsScenarioFixture, CrateDroppedTwoMetresStopsWithinOneLandingEffect) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  PhysicsBody* b = Drop({0.3f, -2.5f, 0.2f}, {0.5f, 0.5f, 0.5f});
  b->flags |= 0x40000;  // report world impacts
  int steps = 0, firstTouch = -1, lastMoving = -1;
  while (!(b->flags & kBodyAsleep) && steps < 900) {
    ImpactEvents_FreePool();
    Steps(1);
    ++steps;
    for (const ImpactEvent* e = ImpactEvents_Head(); e; e = e->next) {
      if (firstTouch < 0) firstTouch = steps;
      const Vec3 v{e->relativeVelocity.x, e->relativeVelocity.y, e->relativeVelocity.z};
      if (Vec3_Length(v) >= 0.01f) lastMoving = steps;
    }
  }
  ASSERT_GT(firstTouch, 0) << "the crate never touched the floor";
  EXPECT_LT(float(lastMoving - firstTouch) / 90.0f, 2.0f) << "still bouncing when the landing effect ends";
  ASSERT_TRUE(b->flags & kBodyAsleep) << "after " << steps << " steps";
  EXPECT_LE(steps - lastMoving, 70) << "asleep after its rest";
  EXPECT_NEAR(b->centre.y, -0.5f, 0.02f);
  EXPECT_NEAR(b->rows[1].y, 1.0f, 0.001f) << "it lands flat";
}

// A box resting on one that fell asleep first: the sleeping box is held
// where it lies. Were it pushed like a movable body it would take the upper
// box's weight into a velocity it cannot use (it is not moved while asleep),
// the upper box would sink into it until it slept too, and the lower one
// would wake with that velocity into the floor.
TEST_F(DynamicsScenarioFixture, BoxRestingOnASleepingBoxDoesNotSinkIntoIt) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  PhysicsBody* lower = Drop({0, -0.51f, 0}, {0.5f, 0.5f, 0.5f});
  PhysicsBody* upper = Drop({0, -1.53f, 0}, {0.5f, 0.5f, 0.5f});
  int lowerSleptFirst = 0;
  float deepest = -1e30f;
  for (int k = 0; k < 200; ++k) {
    Steps(1);
    if ((lower->flags & kBodyAsleep) && !(upper->flags & kBodyAsleep)) ++lowerSleptFirst;
    // Up is -y: the upper box's bottom face against the lower box's top.
    deepest = std::max(deepest, (upper->centre.y + 0.5f) - (lower->centre.y - 0.5f));
  }
  ASSERT_GT(lowerSleptFirst, 0) << "the scene no longer has the lower box asleep first";
  ASSERT_TRUE((lower->flags & kBodyAsleep) && (upper->flags & kBodyAsleep));
  EXPECT_LT(deepest, 0.005f) << "the upper box sank into the sleeping one";
  EXPECT_EQ(lower->linearVelocity.y, 0.0f) << "the sleeping box kept a velocity";
}

// The solver (20 passes, no impulses kept between steps) holds a 5 x 5 pile
// of eight layers with 0.02 gaps: over 600 steps no box goes deeper into the
// floor than the 0.05 a contact's bias corrects without the pseudo pass, the
// pile stays on its spot and it falls asleep. (Twelve layers of these boxes
// are more than its passes hold: the column tips over.)
TEST_F(DynamicsScenarioFixture, PileOfEightLayersWithGapsHoldsAboveTheContactMargin) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  std::vector<PhysicsBody*> boxes;
  for (int i = 0; i < 200; ++i) {
    const int layer = i / 25, cell = i % 25;
    boxes.push_back(Drop({1.02f * float(cell % 5 - 2), -0.51f - 1.02f * float(layer), 1.02f * float(cell / 5 - 2)},
                         {0.5f, 0.5f, 0.5f}));
  }
  float deepest = -1e30f;
  for (int k = 0; k < 600; ++k) {
    Steps(1);
    for (PhysicsBody* b : boxes) deepest = std::max(deepest, DepthInFloor(b));
  }
  EXPECT_LE(deepest, 0.05f);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const PhysicsBody* b = boxes[i];
    const int layer = int(i) / 25, cell = int(i) % 25;
    ASSERT_NEAR(b->centre.x, 1.02f * float(cell % 5 - 2), 0.2f) << "box " << i << ": the pile fell apart";
    ASSERT_NEAR(b->centre.z, 1.02f * float(cell / 5 - 2), 0.2f) << "box " << i << ": the pile fell apart";
    ASSERT_NEAR(b->centre.y, -0.5f - 1.0f * float(layer), 0.1f) << "box " << i;
  }
}

// Twelve layers of 5 x 5 boxes set down on the floor and on each other
// (their rows far past one fill of the budget): every box settles where it
// was put, in its column and its layer, and the pile falls asleep as a whole
// by the rest rule and stays asleep in place.
TEST_F(DynamicsScenarioFixture, PileOf300FallsAsleepInItsColumns) {
  ASSERT_TRUE(Integrates()) << "a dropped body does not move";
  std::vector<PhysicsBody*> boxes;
  for (int i = 0; i < 300; ++i) {
    const int layer = i / 25, cell = i % 25;
    boxes.push_back(Drop({-2.0f + float(cell % 5), -0.5f - float(layer), -2.0f + float(cell / 5)}, {0.5f, 0.5f, 0.5f}));
  }
  std::vector<Vec4> start;
  for (PhysicsBody* b : boxes) start.push_back(b->centre);
  Steps(900);
  float sideways = 0.0f, down = 0.0f;
  int asleep = 0;
  std::vector<Vec4> rested;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Vec4 c = boxes[i]->centre;
    sideways = std::max(sideways, std::max(std::fabs(c.x - start[i].x), std::fabs(c.z - start[i].z)));
    down = std::max(down, std::fabs(c.y - start[i].y));
    asleep += (boxes[i]->flags & kBodyAsleep) ? 1 : 0;
    rested.push_back(c);
  }
  EXPECT_EQ(asleep, 300);
  EXPECT_LT(sideways, 0.45f);
  EXPECT_LT(down, 0.25f);
  Steps(120);
  for (size_t i = 0; i < boxes.size(); ++i) {
    ASSERT_TRUE(boxes[i]->flags & kBodyAsleep) << "box " << i << " woke";
    ASSERT_EQ(std::memcmp(&boxes[i]->centre, &rested[i], sizeof(Vec4)), 0) << "box " << i << " moved asleep";
  }
}
