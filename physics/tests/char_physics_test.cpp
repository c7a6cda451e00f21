#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entity/core/entity_core.h"
#include "entity/core/entity_set.h"
#include "entity/placed/transform_history.h"
#include "foundation/time/clock.h"
#include "network/base/net_game.h"
#include "physics/bodies/touch_pools.h"
#include "physics/characters/char_physics.h"
#include "physics/characters/character_services.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "tools/world_collision_writer.h"

// An actor body of the actor set, standing at `position`.
class CharTestActor : public RuntimeObject {
 public:
  CharTestActor(EntityGuid id, Vec3 at) : EntityCore(32769, id), RuntimeObject(id), position(at) {}
  Vec3 position;
};

// The actor queries: every actor answers the same bits.
class CharTestActors : public ActorQueries {
 public:
  Vec3 Position(const RuntimeObject* a) override { return static_cast<const CharTestActor*>(a)->position; }
  uint16_t RayExcludeWord(const RuntimeObject*) override { return excludeWord; }
  bool HasStateFlag10(const RuntimeObject*) override { return flag10; }
  bool HasStateFlag40(const RuntimeObject*) override { return flag40; }
  bool IsCurrentMoveState1(const RuntimeObject*) override { return moveState1; }

  uint16_t excludeWord = 0;
  bool flag10 = false, flag40 = false, moveState1 = false;
};

// A square of 2 x half units about the origin, turned about z so that it
// falls toward +x by `degrees` (its normal (sin, -cos, 0) leans to +x).
void CharTestAddSlope(PhenWriterLevel* level, float degrees, uint16_t flags, float half = 5.0f) {
  const float t = std::tan(degrees * 3.14159265f / 180.0f);
  const uint32_t base = uint32_t(level->vertices.size());
  level->vertices.push_back({-half, -half * t, -half});
  level->vertices.push_back({half, half * t, -half});
  level->vertices.push_back({half, half * t, half});
  level->vertices.push_back({-half, -half * t, half});
  PhenWriterRecord r{base, base + 1, base + 2, base + 3};
  r.surfaceFlags = flags;
  level->records.push_back(r);
}

void CharTestLoadLevel(const PhenWriterLevel& level) {
  const std::vector<uint8_t> file = PhenWriter_File(level);
  MemReadStream s(file.data(), uint32_t(file.size()));
  ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
  int guard = 0;
  while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
  }
  ASSERT_GT(WorldCollision_Get()->recordCount, 0u);
}
float g_charTestGameTime = 1.0f;
TransformHistoryClock CharTestClock() { return TransformHistoryClock{g_charTestGameTime, 1.0f, false}; }

constexpr EntityGuid kCharTestOwner = 500;

class CharPhysicsTest : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    ActorQueries_Install(&actors_);
    ASSERT_TRUE(EntitySet_InitRuntime(&actorSet_, 4));
    ActorSet_Install(&actorSet_);
    TransformHistory_SetClock(&CharTestClock);
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    shape_ = std::make_unique<BoxVolume>();
    BoxVolume_Construct(shape_.get(), PhysicsTest_Box(Vec3{-0.3f, -0.9f, -0.3f}, Vec3{0.3f, 0.9f, 0.3f}));
  }
  void TearDown() override {
    chars_.clear();
    ActorQueries_Install(nullptr);
    ActorSet_Install(nullptr);
    ClearActors();
    EntitySet_Destroy(&actorSet_);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    TransformHistory_SetClock(nullptr);
    PlayerBlockingPlane_Install(nullptr);
    RespawnManager_Install(nullptr);
    FrontEndPlaySwitch_Set(0);
    LobbyCollisionTestSwitch_Set(0);
    NetGame_End();
    PhysicsWorldFixture::TearDown();
  }
  CharPhysics* Make(int32_t kind, int32_t shapeKind = 0, uint16_t group = 0x14, EntityGuid owner = kCharTestOwner) {
    chars_.push_back(std::make_unique<CharPhysics>());
    CharPhysics* c = chars_.back().get();
    CharPhysics_Construct(c, owner, kind, shape_.get(), shapeKind, group);
    return c;
  }
  void AddActor(EntityGuid guid, Vec3 at) {
    actorObjects_.push_back(std::make_unique<CharTestActor>(guid, at));
    ASSERT_TRUE(EntitySet_InsertRuntime(&actorSet_, actorObjects_.back().get()));
  }
  void ClearActors() {
    for (auto& a : actorObjects_) EntitySet_RemoveRuntimeBoth(&actorSet_, a.get());
    actorObjects_.clear();
  }
  static void StartNetworkGame() {
    ASSERT_TRUE(NetGame_Begin(nullptr));
    NetGame_Get()->networked = true;
  }

  CharTestActors actors_;
  EntitySet actorSet_;
  std::vector<std::unique_ptr<CharTestActor>> actorObjects_;
  std::unique_ptr<BoxVolume> shape_;
  std::vector<std::unique_ptr<CharPhysics>> chars_;
};

TEST_F(CharPhysicsTest, SetupGivesTheCharacterBody) {
  CharPhysics* k = Make(1, 1, 0x14);
  PhysicsBody* b = k->handle->body;
  EXPECT_EQ(k->handle->type, kPhysicsBodyKeyframed);
  EXPECT_EQ(k->restType, kPhysicsBodyKeyframed);
  EXPECT_EQ(k->lastStep, 0xFFFFFFFFu);
  EXPECT_EQ(b->owner, kCharTestOwner);
  EXPECT_EQ(b->shapeKind, 1);
  EXPECT_EQ(k->handle->shape, shape_.get());
  EXPECT_EQ(b->flags & (0x200000u | 0x800u | 0x8000u), 0x200000u | 0x800u | 0x8000u);
  EXPECT_EQ(b->flags & (0x100000u | 0x400000u | 0x2000u | kBodyDisabled), 0u);
  EXPECT_EQ(b->options & kBodyOptionKeepGroundMotion, 0u);
  EXPECT_TRUE(b->options & kBodyOptionResponse);
  // The group is the overlap cache's exclude mask.
  EXPECT_EQ(b->overlapCache.excludeMask, 0x14);

  CharPhysics* m = Make(2);
  EXPECT_EQ(m->handle->type, kPhysicsBodyKinematic);
  EXPECT_EQ(m->restType, kPhysicsBodyKinematic);
  EXPECT_TRUE(m->handle->body->options & kBodyOptionResponse);  // not a network game

  // A set-up again to kind 2 turns the existing body kinematic.
  CharPhysics_SetupBody(k, 2, shape_.get(), 1, 0x4);
  EXPECT_EQ(k->handle->type, kPhysicsBodyKinematic);
  EXPECT_EQ(k->restType, kPhysicsBodyKinematic);
  EXPECT_EQ(b->overlapCache.excludeMask, 0x4);
}

TEST_F(CharPhysicsTest, KinematicBodiesOfNetworkGamesGiveNoResponseUnlessPlaying) {
  StartNetworkGame();
  EXPECT_FALSE(Make(2)->handle->body->options & kBodyOptionResponse);
  EXPECT_TRUE(Make(1)->handle->body->options & kBodyOptionResponse);
  FrontEndPlaySwitch_Set(1);
  EXPECT_TRUE(Make(2)->handle->body->options & kBodyOptionResponse);
}

TEST_F(CharPhysicsTest, KinematicReasons) {
  CharPhysics* c = Make(1);
  // Releasing a bit that was never set changes nothing.
  CharPhysics_ReleaseFlag(c, 5, false);
  EXPECT_EQ(c->kinematicMask, 0);
  EXPECT_EQ(c->handle->type, kPhysicsBodyKeyframed);

  CharPhysics_AcquireFlag(c, 0);
  CharPhysics_AcquireFlag(c, 3);
  EXPECT_EQ(c->kinematicMask, 0x9);
  EXPECT_EQ(c->handle->type, kPhysicsBodyKinematic);
  EXPECT_EQ(Physics_World()->kinematicBodies.head, c->handle->body);
  CharPhysics_ReleaseFlag(c, 0, false);
  EXPECT_EQ(c->handle->type, kPhysicsBodyKinematic);
  CharPhysics_ReleaseFlag(c, 3, false);
  EXPECT_EQ(c->kinematicMask, 0);
  EXPECT_EQ(c->handle->type, kPhysicsBodyKeyframed);
  EXPECT_TRUE(c->handle->body->flags & kBodyKeyframed);

  // restType 4 takes the handle's type when the first reason comes.
  CharPhysics* d = Make(1);
  d->restType = kCharRestTypeFromHandle;
  CharPhysics_SetFlagMask(d, 0x2);
  EXPECT_EQ(d->restType, kPhysicsBodyKeyframed);
  EXPECT_EQ(d->handle->type, kPhysicsBodyKinematic);
  CharPhysics_SetFlagMask(d, 0);  // never restores
  EXPECT_EQ(d->handle->type, kPhysicsBodyKinematic);
}

TEST_F(CharPhysicsTest, LastReleaseHandsTheVelocityBack) {
  CharPhysics* c = Make(1);
  CharPhysics_AcquireFlag(c, 2);
  // Moving down (+y) and sideways while kinematic, for one step: the
  // velocity read back is the displacement per step.
  CharPhysics_Move(c, Physics_World()->stepLength, Quat_Identity(), Vec3{2, 4, 0}, true);
  CharPhysics_ReleaseFlag(c, 2, false);
  PhysicsBody* b = c->handle->body;
  const float step = Physics_World()->stepLength;
  // The downward part becomes free velocity, the rest the drive.
  EXPECT_NEAR(b->freeVelocity.y, 4.0f, 1e-3f);
  EXPECT_NEAR(b->drivenVelocity.x, 2.0f * step, 1e-5f);
  EXPECT_NEAR(b->drivenVelocity.y, 0.0f, 1e-6f);

  // An actor in move state 1 with flag 0x40 gets at least 10 x the frame's
  // game-time step as downward velocity; bit 0 keeps the position instead.
  Time_Init();
  ASSERT_TRUE(Time_SetFixedStep(0.02f));
  Time_EndFrame();
  AddActor(kCharTestOwner, Vec3{0, 0, 0});
  actors_.moveState1 = actors_.flag40 = true;
  CharPhysics* e = Make(2);
  e->restType = kPhysicsBodyDynamic;
  CharPhysics_AcquireFlag(e, 4);
  CharPhysics_ReleaseFlag(e, 4, false);
  EXPECT_EQ(e->handle->type, kPhysicsBodyDynamic);
  EXPECT_NEAR(e->handle->body->linearVelocity.y, 10.0f * 0.02f * step, 1e-6f);
  actors_.flag40 = false;
  e->handle->body->linearVelocity = Vec4{0, 0, 0, 0};
  CharPhysics_AcquireFlag(e, 4);
  CharPhysics_ReleaseFlag(e, 4, false);
  EXPECT_FLOAT_EQ(e->handle->body->linearVelocity.y, 0.0f);
  Time_SetFixedStep(0.0f);

  CharPhysics_AcquireFlag(e, 0);
  CharPhysics_Move(e, 0.05f, Quat_Identity(), Vec3{3, 0, 0}, false);
  const Vec4 before = e->handle->body->origin;
  CharPhysics_ReleaseFlag(e, 0, false);
  EXPECT_FLOAT_EQ(e->handle->body->origin.x, before.x);
  // Not handed the moved distance back as velocity: the drive stays.
  EXPECT_FLOAT_EQ(e->handle->body->linearVelocity.x, 3.0f * step);
}

TEST_F(CharPhysicsTest, MoveClampsTheTimeStep) {
  CharPhysics* c = Make(2);
  const Vec3 start = PhysicsHandle_GetPosition(c->handle);
  CharPhysics_Move(c, 0.2f, Quat_Identity(), Vec3{2, 0, -4}, false);
  const Vec3 p = PhysicsHandle_GetPosition(c->handle);
  EXPECT_NEAR(p.x - start.x, 0.1f, 1e-5f);
  EXPECT_NEAR(p.z - start.z, -0.2f, 1e-5f);
  EXPECT_FALSE(c->handle->body->flags & kBodyGravity);

  // A keyframed body only takes the drive; the step moves it.
  CharPhysics* k = Make(1);
  CharPhysics_Move(k, 0.2f, Quat_Identity(), Vec3{2, 0, 0}, true);
  EXPECT_FLOAT_EQ(PhysicsHandle_GetPosition(k->handle).x, 0.0f);
  EXPECT_NEAR(k->handle->body->drivenVelocity.x, 2.0f * Physics_World()->stepLength, 1e-6f);
  EXPECT_TRUE(k->handle->body->flags & kBodyGravity);
}

TEST_F(CharPhysicsTest, MoveAndTurnRotatesTheLocalVelocity) {
  CharPhysics* c = Make(2);
  c->handle->body->flags |= kBodyTakesTurns;  // no slope probe
  // 10 rad/s about y for 0.05 s: half a radian.
  CharPhysics_MoveAndTurn(c, 1.0f, Vec3{0, 1, 0}, 10.0f, Vec3{0, 0, 1}, false);
  Vec3 axis;
  EXPECT_NEAR(Quat_ToAxisAngle(c->orientation, &axis), 0.5f, 1e-4f);
  const Vec3 p = PhysicsHandle_GetPosition(c->handle);
  EXPECT_NEAR(p.x, 0.05f * std::sin(0.5f), 1e-5f);
  EXPECT_NEAR(p.z, 0.05f * std::cos(0.5f), 1e-5f);
}

TEST_F(CharPhysicsTest, SlopeAdjustment) {
  struct Case {
    float degrees;  // of the ground under the actor; < 0: none
    uint16_t surfaceFlags;
    Vec3 in;
    bool unchanged;
  };
  const Case cases[] = {
      {0, 0, {1, 0, 0}, true},       // flat ground
      {60, 0, {1, 0, 0}, true},      // 60 degrees: not walkable (0.5 < 0.642)
      {-1, 0, {1, 0, 0}, true},      // no ground under the actor
      {20, 0x20, {1, 0, 0}, true},   // ground the actor's exclude word skips
      {20, 0, {1, 0, 0}, false},     // walkable: laid on the slope
  };
  for (const Case& k : cases) {
    WorldCollision_Free();
    if (k.degrees >= 0.0f) {
      PhenWriterLevel level;
      CharTestAddSlope(&level, k.degrees, k.surfaceFlags);
      CharTestLoadLevel(level);
    }
    ClearActors();
    CharPhysics* c = Make(1);
    Vec3 out;
    // Without its actor the velocity is kept whatever lies below.
    CharPhysics_AdjustForSlope(c, 0.02f, k.in, &out);
    EXPECT_FLOAT_EQ(out.x, k.in.x);
    AddActor(kCharTestOwner, Vec3{0, -0.5f, 0});
    actors_.excludeWord = 0x20;
    CharPhysics_AdjustForSlope(c, 0.02f, k.in, &out);
    if (k.unchanged) {
      EXPECT_FLOAT_EQ(out.x, k.in.x) << k.degrees;
      EXPECT_FLOAT_EQ(out.y, k.in.y) << k.degrees;
      EXPECT_FLOAT_EQ(out.z, k.in.z) << k.degrees;
    } else {
      // Downhill along +x: laid on the slope, no climb scale.
      const float r = k.degrees * 3.14159265f / 180.0f;
      EXPECT_NEAR(Vec3_Dot(out, Vec3{std::sin(r), -std::cos(r), 0}), 0.0f, 1e-5f);
      EXPECT_NEAR(Vec3_Length(out), 1.0f, 1e-5f);
      EXPECT_GT(out.y, 0.0f);
    }
  }

  // Instanced scenery under the actor counts as ground too.
  class CharTestScenery : public InstancedSceneryRays {
   public:
    bool RayCast(const RayQuery&, RayHit* hit) override {
      hit->distance = 0.5f;
      hit->normal = Vec3{std::sin(0.34906585f), -std::cos(0.34906585f), 0};
      return true;
    }
  } scenery;
  WorldCollision_Free();
  Instances_SetRayService(&scenery);
  {
    Vec3 laid;
    CharPhysics_AdjustForSlope(Make(1), 0.02f, Vec3{1, 0, 0}, &laid);
    EXPECT_GT(laid.y, 0.0f);
  }
  Instances_SetRayService(nullptr);
  {
    PhenWriterLevel level;
    CharTestAddSlope(&level, 20, 0);
    CharTestLoadLevel(level);
  }

  // Uphill (-x) on the 20-degree slope: laid on it and scaled by C in [1, 3].
  CharPhysics* c = Make(1);
  Vec3 out;
  CharPhysics_AdjustForSlope(c, 0.02f, Vec3{-4, 0, 0}, &out);
  EXPECT_LT(out.y, 0.0f);
  const PhysicsWorld* w = Physics_World();
  const float s20 = std::sin(0.34906585f);
  const float s = w->gravityMagnitude * w->stepsThisFrame * w->stepLength;
  const float climb = 1.0f + s20 * s * 4.0f / 16.0f;  // uphill . v' = |v'| = 4
  EXPECT_NEAR(Vec3_Length(out), 4.0f * climb, 1e-4f);

  // The timer runs down only while positive.
  c->slopeTimer = 0.5f;
  CharPhysics_AdjustForSlope(c, 0.25f, Vec3{1, 0, 0}, &out);
  EXPECT_FLOAT_EQ(c->slopeTimer, 0.25f);
  c->slopeTimer = 0.0f;
  CharPhysics_AdjustForSlope(c, 0.25f, Vec3{1, 0, 0}, &out);
  EXPECT_FLOAT_EQ(c->slopeTimer, 0.0f);
}

TEST_F(CharPhysicsTest, BlockingPlaneAndRespawnCountdown) {
  Vec3 v{-2, 1, 0};
  EXPECT_TRUE(CharPhysics_ClipToBlockingPlane(&v));  // no plane
  PlayerBlockingPlane plane;
  plane.normal = Vec3{1, 0, 0};
  PlayerBlockingPlane_Install(&plane);
  EXPECT_TRUE(CharPhysics_ClipToBlockingPlane(&v));  // inactive
  plane.active = true;
  EXPECT_FALSE(CharPhysics_ClipToBlockingPlane(&v));
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  EXPECT_FLOAT_EQ(v.y, 1.0f);
  Vec3 out{3, 0, 1};
  EXPECT_TRUE(CharPhysics_ClipToBlockingPlane(&out));
  EXPECT_FLOAT_EQ(out.x, 3.0f);
  // The player's block-all timer stops every motion while it runs.
  plane.blockAllTimer = 0.5f;
  EXPECT_FALSE(CharPhysics_ClipToBlockingPlane(&out));
  EXPECT_FLOAT_EQ(out.x, 0.0f);
  EXPECT_FLOAT_EQ(out.z, 0.0f);
  plane.blockAllTimer = 0.0f;
  out = Vec3{3, 0, 1};

  // Kind 1 bodies clip their drive and their placements; kind 0 does not.
  CharPhysics* one = Make(1);
  CharPhysics* zero = Make(0);
  CharPhysics_Move(one, 0.02f, Quat_Identity(), Vec3{-1, 0, 2}, true);
  CharPhysics_Move(zero, 0.02f, Quat_Identity(), Vec3{-1, 0, 2}, true);
  EXPECT_FLOAT_EQ(one->handle->body->drivenVelocity.x, 0.0f);
  EXPECT_LT(zero->handle->body->drivenVelocity.x, 0.0f);
  CharPhysics_SetTransform(one, Quat_Identity(), Vec3{-5, 1, 0}, true);
  EXPECT_FLOAT_EQ(PhysicsHandle_GetPosition(one->handle).x, 0.0f);
  EXPECT_FLOAT_EQ(PhysicsHandle_GetPosition(one->handle).y, 1.0f);

  // A running respawn countdown of a network game stops all motion.
  RespawnManager manager;
  manager.hasRecord = true;
  manager.countdown = 2.0f;
  RespawnManager_Install(&manager);
  out = Vec3{3, 0, 1};
  EXPECT_TRUE(CharPhysics_ClipToBlockingPlane(&out));  // not a network game
  StartNetworkGame();
  EXPECT_FALSE(CharPhysics_ClipToBlockingPlane(&out));
  EXPECT_FLOAT_EQ(Vec3_Length(out), 0.0f);
  manager.countdown = 0.0f;
  out = Vec3{3, 0, 1};
  EXPECT_TRUE(CharPhysics_ClipToBlockingPlane(&out));
}

TEST_F(CharPhysicsTest, ModesSetCategoriesAndMasks) {
  struct Case {
    int32_t mode;
    bool flag10;
    uint32_t categories;
    uint32_t mask;
    bool turns;
  };
  const Case cases[] = {
      {0, false, 0x2, 0xFFFFFFB7u, false}, {0, true, 0x20, 0xFFFFFFFFu, false},
      {1, false, 0x40, 0xFFFFFFF7u, true}, {3, false, 0x10, 0xFFFFFFF7u, true},
      {3, true, 0x10, 0xFFFFFFFFu, true},  {2, false, 0x2, 0xFFFFFFB7u, false},
  };
  AddActor(kCharTestOwner, Vec3{0, 0, 0});
  for (const Case& k : cases) {
    CharPhysics* c = Make(1);
    actors_.flag10 = k.flag10;
    CharPhysics_SetMode(c, k.mode);
    const PhysicsBody* b = c->handle->body;
    EXPECT_EQ(b->collisionCategories, k.categories) << "mode " << k.mode;
    EXPECT_EQ(b->collisionMask, k.mask) << "mode " << k.mode;
    EXPECT_EQ((b->flags & kBodyTakesTurns) != 0, k.turns) << "mode " << k.mode;
    EXPECT_EQ((b->flags & 0x200000u) != 0, !k.turns) << "mode " << k.mode;
    EXPECT_EQ(b->flags & 0x500000u, 0u);
    if (k.turns) {
      EXPECT_EQ(b->options & 0x18u, 0x18u);
    }
  }
}

TEST_F(CharPhysicsTest, HistoryRecordedOncePerStep) {
  CharPhysics* c = Make(2);
  TransformHistory h;
  ASSERT_TRUE(TransformHistory_Construct(&h));
  PhysicsWorld* w = Physics_World();
  w->stepCounter = 4;
  w->accumulator = 0.01f;
  CharPhysics_RecordHistory(c, &h, false);
  EXPECT_EQ(h.newest, kTransformHistoryOneSample);
  EXPECT_EQ(c->lastStep, 4u);
  CharPhysics_Move(c, 0.05f, Quat_Identity(), Vec3{1, 0, 0}, false);
  CharPhysics_RecordHistory(c, &h, false);  // same step: nothing
  EXPECT_EQ(h.newest, kTransformHistoryOneSample);
  w->stepCounter = 5;
  w->accumulator = 0.0f;  // later by the accumulator's difference
  CharPhysics_RecordHistory(c, &h, false);
  EXPECT_EQ(h.newest, 1);
  EXPECT_NEAR(h.samples[1].time - h.samples[0].time, 0.01f, 1e-6f);
  EXPECT_NEAR(h.samples[1].position.x, 0.05f, 1e-6f);
  // A reset starts over with one sample.
  w->stepCounter = 6;
  CharPhysics_RecordHistory(c, &h, true);
  EXPECT_EQ(h.newest, kTransformHistoryOneSample);
  TransformHistory_Free(&h);
}

// A history the host's records placed reads the host's clock; the body's
// own states are stamped with this machine's game time, so recording them
// puts the history back on this machine's clock (left on the host's, a
// client whose game time ran behind the host's drew its own soldier seconds
// from its states, thrown metres along their velocity).
TEST_F(CharPhysicsTest, HistoryRecordedOnThisMachinesClock) {
  CharPhysics* c = Make(2);
  TransformHistory h;
  ASSERT_TRUE(TransformHistory_Construct(&h));
  ASSERT_TRUE(TransformHistory_SetHostClock(&h, true));
  TransformHistory_AddSample(&h, Vec3{9, 0, 9}, Quat_Identity(), 50.0f, nullptr);  // a host's record
  PhysicsWorld* w = Physics_World();
  for (bool reset : {false, true}) {
    if (reset) ASSERT_TRUE(TransformHistory_SetHostClock(&h, true));
    w->stepCounter += 1;
    w->accumulator = 0.0f;
    CharPhysics_RecordHistory(c, &h, reset);
    EXPECT_EQ(h.hostClock, 0) << "reset " << reset;
    ASSERT_EQ(h.newest, kTransformHistoryOneSample) << "reset " << reset;  // the record went with its clock
    EXPECT_NEAR(h.samples[0].position.x, 0.0f, 1e-6f) << "reset " << reset;
  }
  TransformHistory_Free(&h);
}

// The players' managers record a body's state before the frame's physics
// step: each state is stamped at the time of the step it belongs to, so
// after a long frame then a short one states three steps apart stay three
// steps apart, and the history that draws the body a period behind keeps it
// on its path (stamped at the frame's time less the accumulator, the two
// came 4 ms apart, and a body walking 4 m/s was drawn 1.6 m off its path at
// 31 m/s).
TEST_F(CharPhysicsTest, HistoryStampsStatesAtTheirStepsAcrossUnevenFrames) {
  constexpr float kSpeed = 4.0f;  // m/s along x
  struct ClockBack {  // the clocks as the other tests have them, however this one ends
    ~ClockBack() {
      g_charTestGameTime = 1.0f;
      Time_SetFixedStep(0.0f);
      Time_Init();
    }
  } clockBack;
  Time_Init();
  CharPhysics* c = Make(2);
  TransformHistory h;
  ASSERT_TRUE(TransformHistory_Construct(&h));
  h.delay = 1.0f / 15.0f;  // a player's body is drawn this far behind
  const PhysicsWorld* w = Physics_World();
  const float frames[] = {0.011f, 0.011f, 0.030f, 0.001f};
  for (float seconds : frames) {
    ASSERT_TRUE(Time_SetFixedStep(seconds));
    Time_EndFrame();
    CharPhysics_RecordHistory(c, &h, false);
    Physics_Update();
    // The body stands where the walk has it at its last step.
    const float at = kSpeed * (FrameClock_Get().gameTotal - w->accumulator);
    CharPhysics_SetTransform(c, Quat_Identity(), Vec3{at, 0, 0}, false);
  }
  ASSERT_GE(h.newest, 0);
  const TransformSample& newest = h.samples[h.newest];
  const TransformSample& older = h.samples[(h.newest + h.capacity - 1) % h.capacity];
  // Three steps of 1/90 s lie between the last two states, in place and in
  // their stamps.
  EXPECT_NEAR(newest.position.x - older.position.x, kSpeed * 3.0f / 90.0f, 1e-4f);
  EXPECT_NEAR(newest.time - older.time, 3.0f / 90.0f, 1e-4f);
  // Read now, the body is drawn where it walked a period ago.
  g_charTestGameTime = FrameClock_Get().gameTotal;
  Vec3 p, v;
  TransformHistory_SamplePosition(&h, &p, &v);
  EXPECT_NEAR(p.x, newest.position.x - kSpeed * (newest.time - g_charTestGameTime), 0.02f);
  EXPECT_NEAR(v.x, kSpeed, 0.05f);
  TransformHistory_Free(&h);
}

TEST_F(CharPhysicsTest, FollowHistoryPlacesUnlessBlocked) {
  constexpr EntityGuid kOther = 77;
  RespawnManager manager;
  manager.referenceGuid = kOther;
  RespawnManager_Install(&manager);
  const Vec3 target{2, 0, 0};
  Quat turned;
  Quat_FromAxisAngle(&turned, Vec3{0, 1, 0}, 0.7f);

  struct Case {
    uint8_t play;
    uint8_t lobby;
    bool network;
    bool blocker;
    int32_t shapeKind;
    bool placed;
    bool rotated;
  };
  const Case cases[] = {
      {0, 1, true, true, 0, false, false},  {0, 1, true, true, 2, false, true},
      {1, 1, true, true, 0, true, true},    {0, 0, true, true, 0, true, true},
      {0, 1, true, false, 0, true, true},   {0, 1, false, true, 0, true, true},  // no manager outside
  };
  for (const Case& k : cases) {
    NetGame_End();
    if (k.network) StartNetworkGame();
    FrontEndPlaySwitch_Set(k.play);
    LobbyCollisionTestSwitch_Set(k.lobby);
    PhysicsHandle* blocker = nullptr;
    if (k.blocker) {
      blocker = MakeBody(kPhysicsBodyKeyframed, Vec3{2.3f, 0, 0}, Vec3{0.3f, 0.9f, 0.3f});
      blocker->body->owner = kOther;
      BroadphaseGrid_InsertBody(Broadphase_Grid(kBroadphaseDynamic), blocker->body, blocker->body->box, false, true);
    }
    CharPhysics* c = Make(2, k.shapeKind);
    TransformHistory h;
    ASSERT_TRUE(TransformHistory_Construct(&h));
    TransformHistory_RestartMoving(&h, target, turned, Vec3{1, 0, 0}, g_charTestGameTime - 0.1f);
    CharPhysics_FollowHistory(c, &h);
    const Vec3 p = PhysicsHandle_GetPosition(c->handle);
    EXPECT_EQ(std::fabs(p.x - 2.0f) < 1e-4f, k.placed) << "case " << (&k - cases) << " x " << p.x;
    Quat q;
    Matrix3_ToQuat(&q, PhysicsHandle_GetOrientation(c->handle));
    EXPECT_EQ(std::fabs(q.w) < 0.999f, k.rotated) << "case " << (&k - cases);
    TransformHistory_Free(&h);
    BroadphaseGrid_Clear(Broadphase_Grid(kBroadphaseDynamic));
    if (blocker) PhysicsHandle_Destroy(blocker);
  }
}

TEST_F(CharPhysicsTest, SpaceTestTakesTheFirstMatchingBodyOfTheReference) {
  constexpr EntityGuid kOther = 77;
  CharPhysics* c = Make(1, 1);
  EXPECT_TRUE(CharPhysics_IsSpaceFree(c, Vec3{0, 0, 0}, Quat_Identity()));  // no manager
  StartNetworkGame();
  RespawnManager manager;
  manager.referenceGuid = kOther;
  RespawnManager_Install(&manager);
  PhysicsHandle* other = MakeBody(kPhysicsBodyKeyframed, Vec3{0.6f, 0, 0}, Vec3{0.3f, 0.9f, 0.3f});
  other->body->owner = kOther;
  // 0.6 apart: as boxes they touch only, as capsules they overlap.
  other->body->shapeKind = 1;
  EXPECT_FALSE(CharPhysics_IsSpaceFree(c, Vec3{0, 0, 0}, Quat_Identity()));
  other->body->shapeKind = 0;
  EXPECT_FALSE(CharPhysics_IsSpaceFree(c, Vec3{0, 0, 0}, Quat_Identity()));  // touching boxes overlap
  EXPECT_TRUE(CharPhysics_IsSpaceFree(c, Vec3{-0.05f, 0, 0}, Quat_Identity()));
  // Ignored pairs, mismatched masks and other owners do not count.
  other->body->ignoredBodyId = c->handle->body->id;
  EXPECT_TRUE(CharPhysics_IsSpaceFree(c, Vec3{0, 0, 0}, Quat_Identity()));
  other->body->ignoredBodyId = -1;
  other->body->collisionCategories = 0x2;
  c->handle->body->collisionMask = ~0x2u;
  EXPECT_TRUE(CharPhysics_IsSpaceFree(c, Vec3{0, 0, 0}, Quat_Identity()));
  c->handle->body->collisionMask = ~0u;
  manager.referenceGuid = kOther + 1;
  EXPECT_TRUE(CharPhysics_IsSpaceFree(c, Vec3{0, 0, 0}, Quat_Identity()));
  // The body itself never blocks its own placement.
  manager.referenceGuid = kCharTestOwner;
  EXPECT_TRUE(CharPhysics_IsSpaceFree(c, Vec3{0, 0, 0}, Quat_Identity()));
}

// Between steps the dynamic grid holds the boxes of the last step: the test
// must see a body where it is now, not where the grid last saw it.
TEST_F(CharPhysicsTest, SpaceTestSeesABodyMovedSinceTheLastStep) {
  constexpr EntityGuid kOther = 77;
  CharPhysics* c = Make(1, 1);
  StartNetworkGame();
  RespawnManager manager;
  manager.referenceGuid = kOther;
  RespawnManager_Install(&manager);
  PhysicsHandle* other = MakeBody(kPhysicsBodyKeyframed, Vec3{5, 0, 0}, Vec3{0.3f, 0.9f, 0.3f});
  other->body->owner = kOther;
  PhysicsWorld* w = Physics_World();
  w->timeScale = 1.0f;
  w->accumulator += w->stepLength;
  Physics_Step();
  ASSERT_EQ(w->dynamicGridValid, 0);
  EXPECT_FALSE(CharPhysics_IsSpaceFree(c, Vec3{5, 0, 0}, Quat_Identity())) << "before the move";
  PhysicsHandle_SetPosition(other, Vec3{10, 0, 0});
  EXPECT_FALSE(CharPhysics_IsSpaceFree(c, Vec3{10.2f, 0, 0}, Quat_Identity())) << "the body's new place";
  EXPECT_TRUE(CharPhysics_IsSpaceFree(c, Vec3{5, 0, 0}, Quat_Identity())) << "its old place is free";
}

TEST(CharCapsuleTest, UprightCapsules) {
  struct Case {
    Vec3 halfA, centreA, halfB, centreB;
    bool overlap;
  };
  const Case cases[] = {
      {{0.3f, 0.9f, 0.3f}, {0, 0, 0}, {0.3f, 0.9f, 0.3f}, {0.6f, 0, 0}, true},     // 0.6 < 0.61
      {{0.3f, 0.9f, 0.3f}, {0, 0, 0}, {0.3f, 0.9f, 0.3f}, {0.62f, 0, 0}, false},
      {{0.3f, 0.9f, 0.3f}, {0, 0, 0}, {0.3f, 0.9f, 0.3f}, {0.4f, 0, 0.4f}, true},  // 0.566
      {{0.3f, 0.9f, 0.3f}, {0, 0, 0}, {0.3f, 0.9f, 0.3f}, {0, 1.81f, 0}, false},   // spans apart
      {{0.3f, 0.9f, 0.3f}, {0, 0, 0}, {0.3f, 0.9f, 0.3f}, {0, -1.8f, 0}, true},    // spans meet
      // A lying box: half height 0.9 (its x), radius 0.3 (its z, the later tie).
      {{0.9f, 0.2f, 0.3f}, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, {0.5f, 1.0f, 0}, true},
      {{0.9f, 0.2f, 0.3f}, {0, 0, 0}, {0.2f, 0.2f, 0.2f}, {0.52f, 0, 0}, false},
  };
  for (const Case& k : cases) {
    OrientedBox a{}, b{};
    a.halfExtents = Vec4_FromVec3(k.halfA);
    a.centre = Vec4_FromVec3(k.centreA);
    b.halfExtents = Vec4_FromVec3(k.halfB);
    b.centre = Vec4_FromVec3(k.centreB);
    EXPECT_EQ(Capsule_Overlaps(a, b), k.overlap) << "case " << (&k - cases);
    EXPECT_EQ(Capsule_Overlaps(b, a), k.overlap) << "case " << (&k - cases);
  }
}

TEST_F(CharPhysicsTest, ContactState) {
  CharPhysics* c = Make(1);
  PhysicsBody* b = c->handle->body;
  // Triangles 0 and 1 lie on a plain record, 2 and 3 on one flagged 0x2000.
  PhenWriterLevel level;
  CharTestAddSlope(&level, 0, 0x10, 1.0f);
  level.vertices.push_back({5, 0, 5});
  level.vertices.push_back({6, 0, 5});
  level.vertices.push_back({6, 0, 6});
  level.records.push_back(PhenWriterRecord{4, 5, 6, 0xFFFFFu, 0x2000});
  CharTestLoadLevel(level);
  const uint32_t flaggedId = WorldCollision_Get()->records[0].surfaceFlags & 0x2000 ? 0 : 2;
  TouchPoint plain{Vec4{0, -1, 0, 0}, 2 - flaggedId, nullptr};
  TouchPoint flagged{Vec4{0, -1, 0, 0}, flaggedId, nullptr};
  TouchPoint stale{Vec4{0, -1, 0, 0}, 4000, nullptr};
  EXPECT_EQ(CharPhysics_GetContactState(c), 0);
  b->flags |= kBodySupportedByContact;
  EXPECT_EQ(CharPhysics_GetContactState(c), 1);
  b->touchPoints = &stale;
  stale.next = &plain;
  EXPECT_EQ(CharPhysics_GetContactState(c), 1);
  plain.next = &flagged;
  EXPECT_EQ(CharPhysics_GetContactState(c), 2);
  b->touchPoints = nullptr;
  b->flags &= ~kBodySupportedByContact;
  b->flags &= ~kBodyGravity;
  EXPECT_EQ(CharPhysics_GetContactState(c), 1);
  b->flags |= kBodyGravity;
  // Standing on an actor: it lies below the body (larger y).
  AddActor(88, Vec3{0, 1.5f, 0});
  AddActor(89, Vec3{0, -1.5f, 0});
  TouchRecord above{5, 89, nullptr};
  TouchRecord below{6, 88, nullptr};
  b->touched = &above;
  EXPECT_EQ(CharPhysics_GetContactState(c), 0);
  above.next = &below;
  EXPECT_EQ(CharPhysics_GetContactState(c), 1);
  b->touched = nullptr;

  EXPECT_EQ(CharPhysics_ResponseForClass(32769, true), 2);
  EXPECT_EQ(CharPhysics_ResponseForClass(32769, false), 0);
  EXPECT_EQ(CharPhysics_ResponseForClass(32770, true), 0);
}

TEST_F(CharPhysicsTest, WithoutAHandleNothingHappens) {
  CharPhysics c;
  Vec3 v{1, 0, 0}, out;
  CharPhysics_Move(&c, 0.1f, Quat_Identity(), v, true);
  CharPhysics_AcquireFlag(&c, 1);
  EXPECT_EQ(c.kinematicMask, 0x2);
  CharPhysics_ReleaseFlag(&c, 1, false);
  CharPhysics_SetMode(&c, 1);
  EXPECT_TRUE(CharPhysics_AdjustForSlope(&c, 0.1f, v, &out));
  EXPECT_TRUE(CharPhysics_IsSpaceFree(&c, v, Quat_Identity()));
  EXPECT_EQ(CharPhysics_GetContactState(&c), 0);
}
