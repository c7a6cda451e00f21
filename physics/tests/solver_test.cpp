// The constraint solver's rows (restitution targets, bias in the velocity
// rows or the pseudo pass, bone rows, box friction), the record budget and
// the growing workspace, ragdoll joint rows (independent and elliptical
// swing limits, the smallest limit, the zero twist axis, settling) and the
// sleep test at two time scales.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/bodies/ragdoll_defs.h"
#include "physics/solver/solver_workspace.h"
#include "physics/solver/solver_vec.h"
#include "physics/tests/physics_test_support.h"

class SolverFixture : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    ws_ = SolverWorkspace_Acquire();
    ASSERT_NE(ws_, nullptr);
  }
  void TearDown() override {
    SolverWorkspace_Release(ws_);
    PhysicsWorldFixture::TearDown();
  }
  static SolverBody Motion(Vec4 v, float inverseMass, float restitution = 0.0f, float friction = 1.0f) {
    SolverBody s{};
    s.linearVelocity = v;
    s.inverseMass = inverseMass;
    s.restitution = restitution;
    s.friction = friction;
    return s;
  }
  PhysicsBody* Body(Vec3 at) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, at, {0.5f, 0.5f, 0.5f});
    h->body->flags &= ~kBodyAsleep;
    return h->body;
  }
  SolverWorkspace* ws_ = nullptr;
};

TEST_F(SolverFixture, RestitutionTargetDropsTheSmallerBias) {
  SolverBody* a = SolverWorkspace_AddBody(ws_, Motion(Vec4{0, 0.2f, 0, 0}, 1.0f, 0.5f));
  SolverBody* b = SolverWorkspace_AddBody(ws_, Motion(Vec4{0, 0, 0, 0}, 1.0f, 0.5f));
  const Vec4 n{0, -1, 0, 0};  // from B (below) to A; A closes at 0.2 per step
  SolverWorkspace_AddBodyContact(ws_, a, Vec4{0, 0.5f, 0, 0}, b, Vec4{0, -0.5f, 0, 0}, n, 0.1f);
  SolverWorkspace_AddBodyContact(ws_, a, Vec4{0, 0.5f, 0, 0}, b, Vec4{0, -0.5f, 0, 0}, n, 0.2f);
  ASSERT_EQ(ws_->bodyContactCount, 2u);
  EXPECT_NEAR(ws_->bodyContacts[0].restitutionTarget, 0.05f, 1e-6f);
  EXPECT_EQ(ws_->bodyContacts[0].bias, 0.0f) << "0.4 x 0.1 is below the target";
  EXPECT_NEAR(ws_->bodyContacts[1].bias, 0.08f, 1e-6f);
  EXPECT_NEAR(ws_->bodyContacts[0].normalMass, 0.5f, 1e-6f);
  // No tangential velocity: t1 is perpendicular to n, t2 = t1 x n.
  EXPECT_NEAR(SVec_Dot(ws_->bodyContacts[0].t1, n), 0.0f, 1e-6f);
  EXPECT_NEAR(SVec_Dot(ws_->bodyContacts[0].t2, n), 0.0f, 1e-6f);
}

// One world-contact row on a body of inverse mass 1 at rest, 20 passes and
// the write-back: the velocity and the pseudo motion it leaves.
struct SolverWorldRowCase {
  float depth;
  bool bone;
  float velocity;  // along the normal afterwards
  float pseudo;    // centre moved along the normal
};

TEST_F(SolverFixture, WorldRowBiasTable) {
  const SolverWorldRowCase cases[] = {
      {0.04f, false, 0.016f, 0.0f},  // shallow: bias in the velocity rows
      {0.1f, false, 0.0f, 0.04f},    // deep: corrected in the pseudo pass only
      {0.1f, true, 0.01f, 0.0f},     // a bone: at most 0.01 per step, no pseudo pass
      {-0.3f, false, 0.0f, 0.0f},    // apart: depth clamped at 0
  };
  for (const SolverWorldRowCase& c : cases) {
    PhysicsBody* body = Body({0, 0, 0});
    body->restitution = 0.0f;
    SolverWorkspace_Release(ws_);
    SolverWorkspace* ws = ws_ = SolverWorkspace_Acquire();
    SolverBody* s = SolverWorkspace_FindOrAddBody(ws, body, true);
    WorldContactRow* row = SolverWorkspace_AppendWorldContact(ws);
    ASSERT_NE(row, nullptr);
    WorldContactRow_Setup(row, s, Vec4{0, 0.5f, 0, 0}, Vec4{0, -1, 0, 0}, c.depth);
    if (c.bone) row->flags |= kWorldContactBone;
    const Vec4 before = body->centre;
    Solver_Iterate(ws);
    EXPECT_NEAR(-body->linearVelocity.y, c.velocity, 1e-6f) << c.depth << " bone " << c.bone;
    EXPECT_NEAR(before.y - body->centre.y, c.pseudo, 1e-6f) << c.depth << " bone " << c.bone;
  }
}

TEST_F(SolverFixture, FrictionIsABoxOfBothFrictionsTimesTheNormalImpulse) {
  SolverBody* a = SolverWorkspace_AddBody(ws_, Motion(Vec4{5, 0.1f, 3, 0}, 1.0f, 0.0f, 1.0f));
  SolverBody* b = SolverWorkspace_AddBody(ws_, Motion(Vec4{0, 0, 0, 0}, 0.0f, 0.0f, 4.0f));
  SolverWorkspace_AddBodyContact(ws_, a, Vec4{0, 0, 0, 0}, b, Vec4{0, 0, 0, 0}, Vec4{0, -1, 0, 0}, 0.0f);
  BodyContactRow* row = &ws_->bodyContacts[0];
  BodyContactRow_Solve(row);
  EXPECT_NEAR(row->normalImpulse, 0.1f, 1e-6f);
  EXPECT_NEAR(std::fabs(row->friction1), 0.4f, 1e-6f) << "4 x the normal impulse";
  EXPECT_NEAR(std::fabs(row->friction2), 0.0f, 1e-6f);
  EXPECT_EQ(b->linearVelocity.x, 0.0f) << "an infinite mass does not move";
}

TEST_F(SolverFixture, BudgetCountsEveryRecordAndTheBlockGrowsForBodies) {
  std::vector<PhysicsBody*> bodies;
  for (int i = 0; i < 2000; ++i) bodies.push_back(Body({float(i % 40), float(i / 40), 0}));
  for (PhysicsBody* b : bodies) ASSERT_NE(SolverWorkspace_FindOrAddBody(ws_, b, true), nullptr);
  EXPECT_EQ(ws_->bodyCount, 2000u) << "every body is kept";
  for (size_t i = 0; i < bodies.size(); i += 97) EXPECT_EQ(ws_->bodies[i].source, bodies[i]);
  EXPECT_EQ(SolverWorkspace_FindOrAddBody(ws_, bodies[1234], false), &ws_->bodies[1234]);
  // The bodies alone pass the budget: the rows get one of their own.
  EXPECT_FALSE(SolverWorkspace_OverBudget(ws_));
  uint32_t bigRows = 0;
  while (!SolverWorkspace_OverBudget(ws_)) {
    SolverWorkspace_AddBodyContact(ws_, &ws_->bodies[bigRows % 2000], Vec4{}, &ws_->bodies[(bigRows + 1) % 2000],
                                   Vec4{}, Vec4{0, -1, 0, 0}, 0.01f);
    ++bigRows;
  }
  EXPECT_EQ(bigRows, kSolverBudget / kSolverWeightBodyContact + 1);
  EXPECT_EQ(ws_->bodyContactCount, bigRows) << "every row fits behind the grown body area";
  SolverWorkspace_Release(ws_);

  ws_ = SolverWorkspace_Acquire();
  SolverBody* a = SolverWorkspace_AddBody(ws_, Motion(Vec4{}, 1.0f));
  SolverBody* b = SolverWorkspace_AddBody(ws_, Motion(Vec4{}, 1.0f));
  uint32_t rows = 0;
  while (!SolverWorkspace_OverBudget(ws_)) {
    SolverWorkspace_AddBodyContact(ws_, a, Vec4{}, b, Vec4{}, Vec4{0, -1, 0, 0}, 0.01f);
    ++rows;
  }
  EXPECT_EQ(rows, (kSolverBudget - 2 * kSolverWeightBody) / kSolverWeightBodyContact + 1);
  EXPECT_EQ(ws_->bodyContactCount, rows);
}

TEST_F(SolverFixture, AcquireTakesTheLowestFreeBlock) {
  ASSERT_GE(SolverWorkspace_BlockCount(), 1u);
  const uint32_t first = ws_->slot;
  SolverWorkspace_Release(ws_);
  ws_ = SolverWorkspace_Acquire();
  EXPECT_EQ(ws_->slot, first);
  EXPECT_EQ(ws_->bodyCount, 0u);
  EXPECT_EQ(ws_->bodyContactCount, 0u);
#ifndef NDEBUG
  // Without workers there is one block; a second taker is a fault.
  if (SolverWorkspace_BlockCount() == 1) {
    EXPECT_DEATH(SolverWorkspace_Acquire(), "no free solver workspace");
  }
#endif
}

// Two bones at one point; B turned about world x by `angle`, or a half turn
// about z for the twist case. The joint angle approximation reads a small
// turn of x radians as about pi/2 x.
struct SolverJointCase {
  const char* name;
  float limit1, limit2, twist;
  float angle;
  bool halfTurnAboutZ;
  uint32_t flags;  // limit and twist bits expected
};

TEST_F(SolverFixture, RagdollJointRowsTable) {
  const SolverJointCase cases[] = {
      {"independent, g inside 0.7", 0.3f, 0.7f, 1.0f, 0.4f, false, 0},
      {"elliptical swaps the semi-axes", 0.3f, 0.5f, 1.0f, 0.4f, false, kTwoBodyLimit1},
      {"independent, g beyond its limit alone", 0.3f, 0.7f, 1.0f, 1.0f, false, kTwoBodyLimit2},
      {"limit 0 acts as pi/128: 0.03 exceeds it", 0.0f, 0.0f, 1.0f, 0.03f, false, kTwoBodyLimit1},
      {"limit 0 acts as pi/128: 0.01 is within", 0.0f, 0.0f, 1.0f, 0.01f, false, 0},
      {"twist beyond its limit with j = 0", 1.0f, 1.0f, 0.5f, 0.0f, true, kTwoBodyTwist},
  };
  for (const SolverJointCase& c : cases) {
    RagdollJointDef joint{};
    joint.frameA = joint.frameB = Matrix3_Identity();
    joint.swingLimit1 = c.limit1;
    joint.swingLimit2 = c.limit2;
    joint.twistLimit = c.twist;
    RagdollJointPose pa{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {0, 0, 0, 0}};
    RagdollJointPose pb = pa;
    if (c.halfTurnAboutZ) {
      pb.rows[0] = Vec4{-1, 0, 0, 0};
      pb.rows[1] = Vec4{0, -1, 0, 0};
    } else {
      const float s = std::sin(c.angle), co = std::cos(c.angle);
      pb.rows[1] = Vec4{0, co, s, 0};
      pb.rows[2] = Vec4{0, -s, co, 0};
    }
    SolverWorkspace_Release(ws_);
    SolverWorkspace* ws = ws_ = SolverWorkspace_Acquire();
    SolverBody inertia = Motion(Vec4{}, 1.0f);
    for (int k = 0; k < 3; ++k) inertia.inverseInertia[k] = Vec4{k == 0 ? 1.0f : 0, k == 1 ? 1.0f : 0, k == 2 ? 1.0f : 0, 0};
    SolverBody* a = SolverWorkspace_AddBody(ws, inertia);
    SolverBody* b = SolverWorkspace_AddBody(ws, inertia);
    TwoBodyConstraintRow* row = SolverWorkspace_AppendTwoBody(ws);
    ASSERT_NE(row, nullptr);
    RagdollJoint_SetupRows(row, joint, pa, a, pb, b);
    EXPECT_EQ(row->flags & (kTwoBodyLimit1 | kTwoBodyLimit2 | kTwoBodyTwist), c.flags) << c.name;
    if (c.flags == kTwoBodyLimit2) {
      EXPECT_GT(row->error[1], 0.0f) << c.name;
      EXPECT_GT(row->angularMass[1], 0.0f) << c.name;
      // The row is solved: B is turned back about the limit axis.
      b->angularVelocity = Vec4{};
      TwoBodyConstraintRow_Prepare(row);
      TwoBodyConstraintRow_Solve(row);
      EXPECT_GT(row->impulse[1], 0.0f) << c.name;
    }
    if (c.halfTurnAboutZ) {
      EXPECT_EQ(row->axes[2].x, 0.0f);
      EXPECT_EQ(row->axes[2].y, 0.0f);
      EXPECT_EQ(row->axes[2].z, 0.0f);
      EXPECT_EQ(row->angularMass[2], 0.0f) << "the zero axis leaves the row inert";
      TwoBodyConstraintRow_Prepare(row);
      TwoBodyConstraintRow_Solve(row);
      EXPECT_FALSE(std::isnan(a->angularVelocity.x) || std::isnan(b->angularVelocity.z));
      EXPECT_EQ(row->impulse[2], 0.0f);
      EXPECT_FALSE(row->flags & kTwoBodySettled) << "a large error is taken softly";
    }
  }
}

TEST_F(SolverFixture, JointSettlesOnceAllErrorsAreSmall) {
  RagdollJointDef joint{};
  joint.frameA = joint.frameB = Matrix3_Identity();
  joint.swingLimit1 = joint.swingLimit2 = 0.3f;
  joint.twistLimit = 0.3f;
  joint.anchorB = Vec4{0, 0, 0.5f, 0};
  RagdollJointPose pose{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, {0, 0, 0, 0}};
  SolverBody* a = SolverWorkspace_AddBody(ws_, Motion(Vec4{}, 1.0f));
  SolverBody* b = SolverWorkspace_AddBody(ws_, Motion(Vec4{}, 1.0f));
  TwoBodyConstraintRow* row = SolverWorkspace_AppendTwoBody(ws_);
  RagdollJoint_SetupRows(row, joint, pose, a, pose, b);
  EXPECT_TRUE(row->flags & kTwoBodySettled);
  EXPECT_NEAR(row->positionError.z, 0.499f, 1e-6f) << "shortened by 0.001";
  EXPECT_NEAR(RagdollJoint_Angle(0.0f, 1.0f), 0.0f, 1e-7f);
  EXPECT_NEAR(RagdollJoint_Angle(1.0f, 0.0f), 100.0f / 101.0f * 1.5707964f, 1e-5f);
  EXPECT_NEAR(RagdollJoint_Angle(0.0f, -1.0f), 100.0f / 101.0f * 3.1415927f, 1e-5f);
  EXPECT_EQ(RagdollJoint_Angle(0.0f, 0.0f), 0.0f);
}

TEST_F(SolverFixture, RestingBodySleepsAfterThreeQuartersOfASecondOfScaledTime) {
  PhysicsWorld* w = Physics_World();
  for (float scale : {1.0f, 0.5f}) {
    w->timeScale = scale;
    PhysicsBody* b = Body({0, 0, 0});
    b->linearVelocity = Vec4{0.1f, 0, 0, 0};
    b->previousCentre = b->centre;
    int steps = 0;
    while (!(b->flags & kBodyAsleep) && steps < 1000) {
      PhysicsBody_UpdateSleep(b);
      ++steps;
    }
    // 0.75 s of scaled time: 67.5 steps of 1/90 s at scale 1; at half speed
    // twice that, the last partial step depending on float rounding.
    if (scale == 1.0f) {
      EXPECT_EQ(steps, 68);
    } else {
      EXPECT_TRUE(steps == 135 || steps == 136) << steps;
    }
    EXPECT_EQ(b->linearVelocity.x, 0.0f);
    // A move of 0.005 x scale keeps it awake; a little less does not.
    PhysicsBody* m = Body({3, 0, 0});
    m->previousCentre = Vec4{m->centre.x - 0.005f * scale, m->centre.y, m->centre.z, 0};
    PhysicsBody_UpdateSleep(m);
    EXPECT_FALSE(m->flags & kBodyAtRest);
    m->previousCentre = Vec4{m->centre.x - 0.0049f * scale, m->centre.y, m->centre.z, 0};
    PhysicsBody_UpdateSleep(m);
    EXPECT_TRUE(m->flags & kBodyAtRest);
    m->flags |= kBodyKeptAwake;
    m->restTime = 5.0f;
    PhysicsBody_UpdateSleep(m);
    EXPECT_FALSE(m->flags & kBodyAsleep) << "kept awake";
  }
  w->timeScale = 1.0f;
}
