// The actor brain's requests: which requester code may replace which, the
// facing and look goals they set, and the speed scale.
#include <gtest/gtest.h>

#include "ai/actors/brains/ai_actor_brain.h"
#include "ai/actors/system/ai_actors_base.h"
#include "ai/behaviour/core/bt_owner.h"

namespace {

// An owner with a fixed position of (1, 0, 1), so directions to a point can be worked out by hand,
// and a velocity the test sets.
class TestAgent : public BTOwner {
 public:
  Vec3 GetVelocity() override { return velocity; }
  Vec3 GetPosition(uint32_t) override { return Vec3{1, 0, 1}; }
  Vec3 velocity{0, 0, 0};
};

// Replaces the posture lookup by a field, so the speed scale can be tested without a character.
class PostureBrain : public AIActorBrain {
 public:
  using AIActorBrain::AIActorBrain;
  uint32_t PostureCode() override { return posture; }
  uint32_t posture = 2;
};

class AIActorBrainTest : public ::testing::Test {
 protected:
  void SetUp() override { AIActorsBase_InstallServices(); }
};

TEST_F(AIActorBrainTest, MayReplaceRequestRows) {
  // The brain needs no owner here: the answer follows from the two codes alone.
  AIActorBrain brain(nullptr);
  struct Row {
    uint32_t current, requested;
    bool allowed;
  } rows[] = {
      {1000, 1, false}, {1000, 2, true}, {3, 1002, true},  {1000, 1002, true}, {2, 5, false}, {1, 5, true},
      {0, 1000, true},  {6, 1000, true}, {3, 1000, false}, {2, 6, false},     {5, 6, true},  {1, 0, false},
      {2, 4, true},     {2, 1, false},   {3, 2, false},    {5, 1, false},     {7, 0, true},  {4, 3, true},
  };
  for (const Row& r : rows) EXPECT_EQ(brain.CanOverride(r.current, r.requested), r.allowed) << r.current << " " << r.requested;
}

TEST_F(AIActorBrainTest, FacingRequestsKeepTheirOwner) {
  TestAgent agent;
  AIActorBrain brain(&agent);
  // The first number of the priority forces the request and the second is the requester's code.
  // The direction is normalised, so a length of 2 becomes 1.
  brain.SetActorFacing(Vec3{2, 0, 0}, BTCommandPriority{0, 3});
  EXPECT_EQ(brain.facingGoal.x, 1.0f);
  EXPECT_EQ(brain.facingOwner, 3u);
  brain.SetActorFacing(Vec3{0, 0, -1}, BTCommandPriority{0, 2});  // 2 may not replace 3
  EXPECT_EQ(brain.facingGoal.x, 1.0f);
  brain.SetActorFacing(Vec3{0, 0, 0}, BTCommandPriority{1, 0});  // zero length: ignored
  EXPECT_EQ(brain.facingGoal.x, 1.0f);
  brain.SetFacingGoal(Vec3{0, 0, -3}, BTCommandPriority{1, 0});  // forced: facing too, unnormalised
  EXPECT_EQ(brain.facingGoal.z, -3.0f);
  EXPECT_EQ(brain.facing.z, -3.0f);
  EXPECT_EQ(brain.facingOwner, 0u);
  // From the agent at (1, 0, 1) the offset is (0, 0, 4), which normalises to z = 1. Code 0 may
  // replace itself.
  brain.FacePoint(Vec3{1, 0, 5}, BTCommandPriority{0, 0});
  EXPECT_EQ(brain.facingGoal.z, 1.0f);
  EXPECT_EQ(brain.facingOwner, 0u);
  // A forced look is flattened into the horizontal plane.
  brain.RequestLook(Vec3{0, -1, 1}, BTCommandPriority{1, 4});
  EXPECT_EQ(brain.look.y, 0.0f);
  EXPECT_EQ(brain.lookGoal.z, 1.0f);
  // Code 3 may replace the 4 left by the forced look. The vector has length 5, so x becomes 3 / 5
  // = 0.6. This request moves the look but leaves the look goal at its old value.
  brain.RequestLook(Vec3{3, 0, 4}, BTCommandPriority{0, 3});
  EXPECT_FLOAT_EQ(brain.look.x, 0.6f);
  EXPECT_EQ(brain.lookGoal.z, 1.0f);
}

TEST_F(AIActorBrainTest, SpeedScale) {
  TestAgent agent;
  PostureBrain brain(&agent);
  struct Row {
    float speed;
    int32_t alert;
    uint32_t posture;
    float scale;
  } rows[] = {
      {0.0f, 0, 2, 1.0f}, {3.0f, 0, 2, 1.24998f}, {12.0f, 0, 2, 2.5f}, {12.0f, 0, 1, 1.0f}, {12.0f, 1, 1, 2.5f},
  };
  for (const Row& r : rows) {
    agent.velocity = Vec3{r.speed, 0, 0};
    brain.alertState = r.alert;
    brain.posture = r.posture;
    EXPECT_FLOAT_EQ(brain.GetSpeedScale(), r.scale) << r.speed << " " << r.alert << " " << r.posture;
  }
  PostureBrain without(nullptr);
  // Without an owner there is no velocity to read, and the scale is the 2.5 that full speed gives.
  EXPECT_EQ(without.GetSpeedScale(), 2.5f);
}

}  // namespace
