// Keyframed (character) bodies on written levels: sliding along walls,
// stepping up, refusing steep climbs, sliding off characters, landing,
// standing still, blocked passes, the start push-out and carriers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math/vec.h"
#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/time/clock.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/solver/keyframed_move.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

// A level made of quads, each ordered so that its face normal points the
// way asked.
struct KeyframedTestLevel {
  PhenWriterLevel level;
  void Quad(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 facing, uint16_t flags = 0) {
    const Vec3 n = Vec3_Cross(Vec3_Sub(p1, p0), Vec3_Sub(p2, p0));
    if (Vec3_Dot(n, facing) < 0.0f) std::swap(p1, p3);
    const uint32_t base = uint32_t(level.vertices.size());
    level.vertices.insert(level.vertices.end(), {p0, p1, p2, p3});
    PhenWriterRecord r;
    r.a = base;
    r.b = base + 1;
    r.c = base + 2;
    r.d = base + 3;
    r.surfaceFlags = flags;
    level.records.push_back(r);
  }
  // The floor y = 0 from -20 to 20, facing up (-y).
  void Floor() { Quad({-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}, {0, -1, 0}); }
};

class KeyframedMoveTest : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    Broadphase_SetPairReporter(nullptr);
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
  }
  void TearDown() override {
    PhysicsWorldFixture::TearDown();
    WorldCollision_Free();
    ChunkDispatcher_Reset();
  }
  void Load(const KeyframedTestLevel& l) {
    const std::vector<uint8_t> file = PhenWriter_File(l.level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 10) {
    }
    ASSERT_EQ(WorldCollision_Get()->recordCount, uint32_t(l.level.records.size()));
  }
  // A character body (0.3, 0.9, 0.3) kept upright, with no gravity and none
  // of the default slide flags; the test sets what it needs.
  PhysicsBody* Character(Vec3 at, Vec3 half = {0.3f, 0.9f, 0.3f}) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyKeyframed, at, half);
    PhysicsBody* b = h->body;
    b->flags &= ~(kBodyGravity | kBodyAsleep | kBodyKeepSlideLength | kBodyRuleIdentity);
    b->flags |= kBodyRuleUpright;
    b->options = 0;
    b->freeVelocity = Vec4{0, 0, 0, 0};
    b->drivenVelocity = Vec4{0, 0, 0, 0};
    PhysicsBody_UpdateBounds(b, 0);
    return b;
  }
  // One frame of n steps for one body, as the world's keyframed pass runs it.
  static void Frame(PhysicsBody* b, float steps = 1.0f) {
    PhysicsWorld* w = Physics_World();
    w->timeScale = 1.0f;
    w->stepsThisFrame = steps;
    w->firstStepOfFrame = 1;
    PhysicsBody_MoveKeyframed(b);
  }
  static Vec4 PerStep(Vec3 perSecond) {
    return Vec4{perSecond.x * kPhysicsStepLength, perSecond.y * kPhysicsStepLength, perSecond.z * kPhysicsStepLength, 0};
  }
};

TEST_F(KeyframedMoveTest, WalkingIntoASixtyDegreeWallSlidesAlongIt) {
  // A vertical wall through (1, y, 0) whose normal is 60 degrees from the
  // walking direction -x.
  KeyframedTestLevel l;
  l.Floor();
  const Vec3 n{-0.5f, 0.0f, -0.8660254f};
  const Vec3 along{0.8660254f, 0.0f, -0.5f};
  const Vec3 c{1.0f, 0.0f, 0.0f};
  l.Quad(Vec3_Add(c, Vec3_Scale(along, -5)), Vec3_Add(c, Vec3_Scale(along, 5)),
         Vec3_Add(Vec3_Add(c, Vec3_Scale(along, 5)), Vec3{0, -3, 0}),
         Vec3_Add(Vec3_Add(c, Vec3_Scale(along, -5)), Vec3{0, -3, 0}), n);
  Load(l);
  float travelled[2];
  for (int keep = 0; keep < 2; ++keep) {
    PhysicsBody* b = Character({0.0f, -0.91f, 0.0f});
    if (keep) b->flags |= kBodyKeepSlideLength;
    b->drivenVelocity = PerStep({5, 0, 0});
    const Vec4 start = b->centre;
    Frame(b, 7.0f);  // 0.389 units, the wall about 0.19 ahead
    EXPECT_LT(b->centre.z, start.z - 0.05f) << "slid along the wall";
    EXPECT_NEAR(b->centre.y, start.y, 1e-5f);
    // The box's nearest corner stays on the open side of the wall.
    const float corner = Vec3_Dot(Vec3_Sub(Vec3{b->centre.x + 0.3f, 0, b->centre.z + 0.3f}, c), n);
    EXPECT_GT(corner, 0.0f);
    EXPECT_TRUE(b->flags & kBodyTouched);
    EXPECT_FALSE(b->flags & kBodySupported) << "a wall is no ground";
    travelled[keep] = std::hypot(b->centre.x - start.x, b->centre.z - start.z);
    b->flags |= kBodyDisabled;  // out of the next run's way
  }
  // The slide shortens the rest of the motion by the slid direction's
  // length unless flag 0x2000 keeps it.
  EXPECT_LT(travelled[0], travelled[1] - 0.01f);
  EXPECT_LT(travelled[1], 0.389f);
}

TEST_F(KeyframedMoveTest, AStepFlaggedForItLiftsTheCharacter) {
  // A step 0.3 high at x = 0.5 whose riser carries surface flag 0x10.
  KeyframedTestLevel l;
  l.Floor();
  l.Quad({0.5f, 0, -3}, {0.5f, 0, 3}, {0.5f, -0.3f, 3}, {0.5f, -0.3f, -3}, {-1, 0, 0}, 0x10);
  l.Quad({0.5f, -0.3f, -3}, {5, -0.3f, -3}, {5, -0.3f, 3}, {0.5f, -0.3f, 3}, {0, -1, 0});
  Load(l);
  PhysicsBody* b = Character({0.0f, -0.91f, 0.0f});
  b->drivenVelocity = PerStep({5, 0, 0});
  const float y0 = b->centre.y;
  Frame(b, 7.0f);
  EXPECT_LT(b->centre.y, y0 - 0.15f) << "turned steeply up the riser";
  EXPECT_LE(b->centre.x, 0.5f - 0.3f + 1e-4f) << "not through the riser";
  EXPECT_TRUE(b->flags & kBodySupported) << "a flagged surface is ground";
  // Without the flag the riser is a wall.
  l.level.records[1].surfaceFlags = 0;
  Load(l);
  PhysicsBody* c = Character({0.0f, -0.91f, 1.0f});
  b->flags |= kBodyDisabled;
  c->drivenVelocity = PerStep({5, 0, 0});
  Frame(c, 7.0f);
  EXPECT_NEAR(c->centre.y, y0, 1e-5f);
  EXPECT_NEAR(c->centre.x, 0.5f - 0.3f - 0.005f, 0.002f) << "stopped a skin short";
}

TEST_F(KeyframedMoveTest, NoSteepClimbOnASixtyDegreeSlopeGainsNoHeight) {
  // A slope rising toward +x at 60 degrees from x = 0.5.
  KeyframedTestLevel l;
  l.Floor();
  const float rise = std::tan(60.0f * 3.14159265f / 180.0f);
  l.Quad({0.5f, 0, -3}, {0.5f, 0, 3}, {2.5f, -2 * rise, 3}, {2.5f, -2 * rise, -3}, {-0.866f, -0.5f, 0});
  Load(l);
  float climbed[2];
  for (int refuse = 0; refuse < 2; ++refuse) {
    PhysicsBody* b = Character({0.0f, -0.91f, refuse ? 1.0f : -1.0f});
    if (refuse) b->flags |= kBodyNoSteepClimb;
    b->drivenVelocity = PerStep({5, 0, 0});
    const float y0 = b->centre.y;
    for (int frame = 0; frame < 3; ++frame) Frame(b, 7.0f);
    climbed[refuse] = y0 - b->centre.y;
    EXPECT_LT(b->centre.x, 0.5f) << refuse;
    b->flags |= kBodyDisabled;
  }
  EXPECT_GT(climbed[0], 0.05f) << "without 0x4000 the slide climbs";
  EXPECT_NEAR(climbed[1], 0.0f, 1e-5f) << "with 0x4000 no height is gained";
}

TEST_F(KeyframedMoveTest, LandingOnACharacterSlidesOffIt) {
  KeyframedTestLevel l;
  l.Floor();
  Load(l);
  struct Case {
    Vec3 drive;
    float expectX;  // sign of the horizontal slide
    float expectZ;
  };
  const Case cases[] = {{{0, 0, 0}, 1, 0}, {{0, 0, 3}, 0, 1}};
  float z = -4.0f;
  for (const Case& k : cases) {
    PhysicsBody* below = Character({0.0f, -0.91f, z});
    below->flags |= kBodyNotStoodOn;
    PhysicsBody* above = Character({0.2f, -3.0f, z});
    above->flags |= kBodyCollidesWithKeyframed;
    above->freeVelocity = Vec4{0, 9, 0, 0};  // falling at 9 units/s
    above->drivenVelocity = PerStep(k.drive);
    const Vec4 start = above->centre;
    Frame(above, 7.0f);  // 0.7 down: lands on the other's top at -1.81
    EXPECT_LE(above->centre.y, -1.81f - 0.9f) << "not into the character below";
    if (k.expectX > 0) {
      EXPECT_GT(above->centre.x, start.x + 0.05f) << "away from the centre below";
      EXPECT_NEAR(above->centre.z, start.z, 1e-5f);
    } else {
      EXPECT_GT(above->centre.z, start.z + 0.05f) << "along the drive";
    }
    EXPECT_FALSE(above->flags & (kBodySupported | kBodySupportedByContact)) << "no standing on a character";
    EXPECT_TRUE(below->flags & kBodyTouched) << "touch noted both ways";
    below->flags |= kBodyDisabled;
    above->flags |= kBodyDisabled;
    z += 4.0f;
  }
}

TEST_F(KeyframedMoveTest, LandingStopsTheFallAndSetsTheGroundFlags) {
  KeyframedTestLevel l;
  l.Floor();
  Load(l);
  PhysicsBody* b = Character({0.0f, -1.2f, 0.0f});
  b->freeVelocity = Vec4{0, 9, 0, 0};
  Frame(b, 7.0f);
  EXPECT_NEAR(b->centre.y, -0.905f, 0.002f) << "a skin above the floor";
  EXPECT_TRUE(b->flags & kBodySupported);
  EXPECT_TRUE(b->flags & kBodySupportedByContact);
  EXPECT_EQ(b->freeVelocity.y, 0.0f);
  // Standing still: the next frame ends in its first pass without moving.
  b->freeVelocity = Vec4{0, 0.5f, 0, 0};
  const Vec4 at = b->centre;
  Frame(b, 1.0f);
  EXPECT_EQ(b->centre.x, at.x);
  EXPECT_EQ(b->centre.z, at.z);
  EXPECT_TRUE(b->flags & kBodySupported);
}

TEST_F(KeyframedMoveTest, StandingStillOnAGentleSlopeEndsAfterTheFirstPass) {
  // A 20-degree slope: without the still test the slide would carry the
  // landing body downhill.
  KeyframedTestLevel l;
  const float t = std::tan(20.0f * 3.14159265f / 180.0f);
  l.Quad({-5, 5 * t, -5}, {5, -5 * t, -5}, {5, -5 * t, 5}, {-5, 5 * t, 5}, {-t, -1, 0});
  Load(l);
  for (int moving = 0; moving < 2; ++moving) {
    PhysicsBody* b = Character({0.0f, -1.2f, moving ? 2.0f : -2.0f});
    b->freeVelocity = Vec4{0, 9, 0, 0};
    if (moving) b->drivenVelocity = Vec4{0, 0, 0.001f, 0};  // above the still limit
    const Vec4 at = b->centre;
    Frame(b, 7.0f);
    EXPECT_TRUE(b->flags & kBodySupported) << moving;
    if (moving)
      EXPECT_NE(b->centre.z, at.z);
    else
      EXPECT_EQ(b->centre.x, at.x) << "no slide after landing still";
    b->flags |= kBodyDisabled;
  }
}

TEST_F(KeyframedMoveTest, ATinyMotionMovesNothing) {
  KeyframedTestLevel l;
  l.Floor();
  Load(l);
  PhysicsBody* b = Character({0.0f, -0.95f, 0.0f});
  b->drivenVelocity = Vec4{0.000009f, 0, 0, 0};
  b->flags |= kBodyRuleIdentity;  // no start push-out, which finds the bounds again
  b->box = PhysicsTest_Box({-7, -7, -7}, {7, 7, 7});
  const Vec4 at = b->centre;
  Frame(b, 1.0f);
  EXPECT_EQ(b->centre.x, at.x);
  EXPECT_EQ(b->centre.y, at.y);
  EXPECT_EQ(b->box.minX, -7.0f) << "bounds left as they were";
}

TEST_F(KeyframedMoveTest, TenBlockedPassesDropTheFreeVelocity) {
  // A wedge of two walls meeting at x = 1 with a 60-degree opening: every
  // slide runs into the other wall.
  KeyframedTestLevel l;
  l.Floor();
  const Vec3 apex{1.0f, 0.0f, 0.0f};
  for (int side = -1; side <= 1; side += 2) {
    const Vec3 back{-0.8660254f * 6, 0, float(side) * 0.5f * 6};
    const Vec3 n{-0.5f, 0, -float(side) * 0.8660254f};
    l.Quad(apex, Vec3_Add(apex, back), Vec3_Add(Vec3_Add(apex, back), Vec3{0, -3, 0}), Vec3_Add(apex, Vec3{0, -3, 0}), n);
  }
  Load(l);
  PhysicsBody* b = Character({0.2f, -0.91f, 0.0f}, {0.1f, 0.9f, 0.1f});
  b->flags |= kBodyKeepSlideLength;
  b->freeVelocity = Vec4{20, 0, 0, 0};
  Frame(b, 7.0f);
  EXPECT_EQ(b->freeVelocity.x, 0.0f);
  EXPECT_EQ(b->freeVelocity.z, 0.0f);
  EXPECT_TRUE(b->flags & kBodySupportedByContact);
  EXPECT_LT(b->centre.x, 1.0f - 0.1f);
}

TEST_F(KeyframedMoveTest, AStartInsideTheFloorIsPushedOutFirst) {
  KeyframedTestLevel l;
  l.Floor();
  Load(l);
  PhysicsBody* b = Character({0.0f, -0.8f, 0.0f});
  b->options |= kBodyOptionContinuous;  // keeps its world contacts
  Frame(b, 1.0f);
  EXPECT_NEAR(b->centre.y, -0.9f, 0.001f);
}

TEST_F(KeyframedMoveTest, TurnToFitTiltsTowardTheSlopeByTheTurnStep) {
  // Ground rising 10 degrees toward +x; a flat box whose +x bottom corner
  // hangs 0.01 above it.
  KeyframedTestLevel l;
  const float t = std::tan(10.0f * 3.14159265f / 180.0f);
  l.Quad({-5, 5 * t, -5}, {5, -5 * t, -5}, {5, -5 * t, 5}, {-5, 5 * t, 5}, {-t, -1, 0});
  Load(l);
  struct Case {
    uint32_t options;
    float theta;
  };
  const Case cases[] = {{0, 0.005f}, {kBodyOptionCharacter, 0.05f}};
  float z = -2.0f;
  for (const Case& k : cases) {
    PhysicsBody* b = Character({0.0f, -0.5f * t - 0.01f - 0.2f, z}, {0.5f, 0.2f, 0.5f});
    b->flags &= ~kBodyRuleUpright;
    b->flags |= kBodyTakesTurns;
    b->options = k.options;
    b->drivenVelocity = Vec4{0, 0, 0.001f, 0};  // along the slope's level line
    Frame(b, 1.0f);
    EXPECT_NEAR(b->rows[0].y, -std::sin(k.theta), 1e-4f) << "x axis turned toward the slope";
    EXPECT_NEAR(b->rows[2].y, 0.0f, 1e-4f) << "no turn about x";
    EXPECT_EQ(b->options & kBodyOptionCharacter, k.options) << "the fast turn stays while turns are taken";
    b->flags |= kBodyDisabled;
    z += 4.0f;
  }
  // On flat ground every trial turn comes closer: nothing turns and the
  // fast-turn option is dropped.
  KeyframedTestLevel flat;
  flat.Floor();
  Load(flat);
  PhysicsBody* b = Character({0.0f, -0.21f, 0.0f}, {0.5f, 0.2f, 0.5f});
  b->flags &= ~kBodyRuleUpright;
  b->flags |= kBodyTakesTurns;
  b->options = kBodyOptionCharacter;
  b->drivenVelocity = Vec4{0, 0, 0.001f, 0};
  Frame(b, 1.0f);
  EXPECT_EQ(b->rows[0].y, 0.0f);
  EXPECT_EQ(b->options & kBodyOptionCharacter, 0u);
}

TEST_F(KeyframedMoveTest, ImmediateModeMovesOneBodyByTheFrameDelta) {
  KeyframedTestLevel l;
  l.Floor();
  Load(l);
  PhysicsBody* b = Character({0.0f, -1.5f, 0.0f});
  b->freeVelocity = Vec4{0, 20, 0, 0};  // 20 units/s: 0.2 in a 0.01 s frame
  Time_Init();
  ASSERT_TRUE(Time_SetFixedStep(0.01f));
  Time_SetPaused(true);  // the game stands still; the frame delta runs on
  Time_EndFrame();
  PhysicsWorld* w = Physics_World();
  w->timeScale = 0.0f;  // paused: immediate mode reads 1
  w->stepsThisFrame = 1.0f;
  w->firstStepOfFrame = 1;
  Physics_SetImmediateMode(true);
  PhysicsBody_MoveKeyframed(b);
  Physics_SetImmediateMode(false);
  Time_SetPaused(false);
  Time_SetFixedStep(0.0f);
  EXPECT_NEAR(b->centre.y, -1.3f, 1e-5f) << "the frame delta at time scale 1";
}
