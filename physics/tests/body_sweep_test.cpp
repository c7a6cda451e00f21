// Fast bodies against a written "PHEN" floor at y = 0 (up is -y): the swept
// test of the integration step, its threshold and its slack.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

class BodySweepTest : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    const std::vector<uint8_t> file = PhenWriter_File(PhenWriter_Grid(8, 8, 2.0f, 0.0f));
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    int guard = 0;
    while (Chunk_Dispatch(&s, -1) && ++guard < 100) {
    }
    ASSERT_NE(WorldCollision_Get()->recordCount, 0u);
    PhysicsWorld* w = Physics_World();
    w->timeScale = 1.0f;
    w->stepsThisFrame = 1.0f;
    w->firstStepOfFrame = 0;
  }
  void TearDown() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    PhysicsWorldFixture::TearDown();
  }
  // An awake box over the floor's middle moving down (+y) per step, with
  // neither gravity nor damping.
  PhysicsBody* Falling(float half, float y, float speed) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {8, y, 8}, {half, half, half});
    PhysicsHandle_Wake(h);
    PhysicsBody* b = h->body;
    b->flags &= ~kBodyGravity;
    b->linearDampingBase = b->linearDampingFactor = 1.0f;
    b->linearVelocity = Vec4{0, speed, 0, 0};
    return b;
  }
};

TEST_F(BodySweepTest, SweepThresholdAndSlackTable) {
  struct Row {
    float half, y, speed;
    bool cut;
    float expectY;  // centre after one step
    float tolerance;
  };
  // Half extent 0.5 sweeps a sphere of 0.25: it meets the floor at a centre
  // of -0.25, less 0.005 the sweep keeps short; 0.01 of slack past that.
  const Row rows[] = {
      {0.5f, -0.4f, 0.3f, false, -0.1f, 1e-6f},            // not faster than 0.5: not swept
      {0.5f, -0.5f, 0.6f, true, -0.25f + 0.005f, 2e-4f},   // swept, stops 0.005 past the hit
      {0.5f, -2.0f, 0.6f, false, -1.4f, 1e-6f},            // swept, nothing within reach
      {0.5f, -0.5f, 0.5f, false, 0.0f, 1e-6f},             // exactly 0.5 is not more than 0.5
      {0.004f, -0.5f, 1.0f, true, -0.002f - 0.005f, 2e-4f},  // below 0.01: every move, exact stop
  };
  for (const Row& r : rows) {
    PhysicsBody* b = Falling(r.half, r.y, r.speed);
    PhysicsBody_Integrate(b);
    EXPECT_NEAR(b->centre.y, r.expectY, r.tolerance) << r.half << " " << r.speed;
    EXPECT_EQ((b->flags & kBodyTouched) != 0, r.cut) << r.half << " " << r.speed;
    // The stored velocity is not cut; the contacts deal with it.
    EXPECT_FLOAT_EQ(b->linearVelocity.y, r.speed);
    EXPECT_FLOAT_EQ(b->previousCentre.y, r.y);
  }
}

TEST_F(BodySweepTest, SmallFastBoxDoesNotTunnel) {
  // Up to the step that meets the floor (the contacts take it from there).
  PhysicsBody* b = Falling(0.05f, -3.0f, 0.9f);
  int steps = 0;
  while (!(b->flags & kBodyTouched) && steps < 10) {
    PhysicsBody_Integrate(b);
    ++steps;
  }
  EXPECT_EQ(steps, 4);
  // The inner sphere (radius 0.025) ends at most 0.01 past the floor.
  EXPECT_LE(b->centre.y + 0.025f, 0.01f + 1e-5f);
  EXPECT_GT(b->centre.y + 0.025f, 0.0f);
  // Without continuous collision the same box passes through.
  PhysicsBody* plain = Falling(0.05f, -3.0f, 0.9f);
  plain->options &= ~kBodyOptionContinuous;
  for (int i = 0; i < 10; ++i) PhysicsBody_Integrate(plain);
  EXPECT_GT(plain->centre.y, 5.0f);
}
