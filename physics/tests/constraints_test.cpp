// Physics constraints: defaults, breaking by speed and by health, the
// parameter stream, the tables and the step pass, the one-body and two-body
// row builders, and a constraint holding a falling body in whole steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "physics/bodies/body_placement.h"
#include "physics/constraints/constraints.h"
#include "physics/solver/solver_workspace.h"
#include "physics/tests/physics_test_support.h"

// Drives the constraint code directly against bodies in a fresh physics world and checks the
// flags, counts and row values it leaves behind. The fixture supplies awake dynamic bodies, a
// solver workspace, and a pass helper that empties the island arena before the step update runs.
// Tests of the pass insert a constraint, look up the stored copy and attach that copy, because a
// body links to the address it is attached with. Row tests attach a local constraint, turn or
// offset it, register the body with the workspace and then build the row. An attached local is
// detached, or has its link moved to a table copy, before it goes out of scope. The last test
// gives the workspace back and runs whole steps.
const Vec4 kConstraintTestIdentity[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Rows of a turn by angle about the x axis.
void ConstraintTestTurnX(float angle, Vec4 rows[3]) {
  // The rows are the images of the axes. At a quarter turn row 1 becomes (0, 0, 1) and row 2
  // becomes (0, -1, 0), while row 0 keeps the x axis.
  const float c = std::cos(angle), s = std::sin(angle);
  rows[0] = Vec4{1, 0, 0, 0};
  rows[1] = Vec4{0, c, s, 0};
  rows[2] = Vec4{0, -s, c, 0};
}

class ConstraintsTest : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    ws_ = SolverWorkspace_Acquire();
  }
  void TearDown() override {
    // The pointer is null here after the falling-body test, which gives its workspace back early.
    SolverWorkspace_Release(ws_);
    PhysicsWorldFixture::TearDown();
  }
  PhysicsBody* Body(Vec3 at) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, at, {0.5f, 0.5f, 0.5f});
    PhysicsHandle_Wake(h);
    return h->body;
  }
  // A table copy of a one-body constraint on the body at its centre.
  OneBodyConstraint* InsertOneBody(const ConstraintParams& params, PhysicsBody* b) {
    OneBodyConstraint c;
    c.params = params;
    // Next only reads the counter; Raise below moves it on. The id just used is therefore Next() -
    // 1 until something else raises the counter, and the break test relies on that.
    const int32_t id = ConstraintIds_Next();
    // Insertion returns a bucket index, so a result equal to kConstraintBuckets means it was
    // refused.
    EXPECT_LT(ConstraintTable_InsertOneBody(id, c), kConstraintBuckets);
    ConstraintIds_Raise();
    // The table keeps a copy of c. The attach must use that copy, since the body's link would
    // otherwise point at a local that dies with this call.
    OneBodyConstraint* stored = &ConstraintTable_FindOneBody(id)->constraint;
    OneBodyConstraint_Attach(stored, b->centre, kConstraintTestIdentity, b->id);
    return stored;
  }
  // A step's constraint pass on a fresh island arena, the bodies awake.
  static void Pass(std::vector<PhysicsBody*> bodies) {
    PhysicsIsland_ResetArena();
    for (PhysicsBody* b : bodies) {
      // The old island lived in the arena just emptied, so the pointer is dropped before the pass
      // can follow it.
      b->island = nullptr;
      // Waking also clears the settled flag of the body's constraints, so the pass looks at them
      // again.
      PhysicsBody_Wake(b);
    }
    Constraints_StepUpdate();
  }
  SolverWorkspace* ws_ = nullptr;
};

TEST_F(ConstraintsTest, MadeWithTheDefaults) {
  OneBodyConstraint one;
  TwoBodyConstraint two;
  EXPECT_EQ(one.params.health, 0.0f);
  EXPECT_EQ(one.params.breakSpeed, 20.0f);
  EXPECT_EQ(one.params.tolerance, 0.001f);
  EXPECT_FLOAT_EQ(two.params.swingLimit1, kConstraintPi);
  EXPECT_FLOAT_EQ(two.params.twistLimit, kConstraintPi);
  // A new constraint starts settled and names no body; -1 is the id of an unattached side.
  EXPECT_EQ(one.state, kConstraintSettled);
  EXPECT_EQ(two.a.bodyId, -1);
  EXPECT_EQ(two.b.bodyId, -1);
}

TEST_F(ConstraintsTest, DefaultsMakeNoAngularRows) {
  PhysicsBody* a = Body({0, 0, 0});
  PhysicsBody* b = Body({1, 0, 0});
  Vec4 turned[3];
  // Up to a quarter turn apart; past it the back-turned axis measures close
  // to pi on both swing angles, which the circular default cone catches.
  ConstraintTestTurnX(1.5f, turned);
  PhysicsBody_SetRotation(b, turned);
  OneBodyConstraint one;
  OneBodyConstraint_Attach(&one, a->centre, kConstraintTestIdentity, a->id);
  // a matches b's turn only while the two-body constraint is attached, and is then set back. The
  // two sides therefore end 1.5 rad apart, just under pi / 2 = 1.5708.
  PhysicsBody_SetRotation(a, turned);
  TwoBodyConstraint two;
  TwoBodyConstraint_Attach(&two, Vec4{0.5f, 0, 0, 0}, kConstraintTestIdentity, a->id, b->id);
  PhysicsBody_SetRotation(a, kConstraintTestIdentity);
  SolverBody* sa = SolverWorkspace_FindOrAddBody(ws_, a, true);
  SolverBody* sb = SolverWorkspace_FindOrAddBody(ws_, b, true);
  ASSERT_TRUE(TwoBodyConstraint_AddRows(&two, ws_));
  OneBodyConstraintRow* row = SolverWorkspace_AppendOneBody(ws_);
  OneBodyConstraint_SetupRow(&one, row, sa);
  // The low three bits mark angular rows; the tests below find swing 1 in bit 0 and twist in bit
  // 2.
  EXPECT_EQ(row->flags & 7u, 0u);
  EXPECT_EQ(ws_->twoBodyRows[0].flags, kTwoBodySettled);
  EXPECT_EQ(ws_->twoBodyRows[0].b, sb);
  OneBodyConstraint_Detach(&one);
  TwoBodyConstraint_Detach(&two);
}

TEST_F(ConstraintsTest, BreaksOverTheBreakSpeedOrWhenHealthRunsOut) {
  struct Case {
    uint32_t options;
    float health;
    int breaksInStep;  // 0: never
  };
  // All three cases move at 21 units per second against the default break speed of 20. Without
  // health the constraint breaks in the first pass, a health of 50 lasts two passes and runs out
  // in the third, and without the breakable option the speed does not matter.
  const Case cases[] = {{kConstraintBreakable, 0.0f, 1},
                        {kConstraintBreakable | kConstraintHealth, 50.0f, 3},
                        {0, 0.0f, 0}};
  for (const Case& k : cases) {
    PhysicsBody* b = Body({0, 0, 0});
    ConstraintParams p;
    p.options = k.options;
    p.health = k.health;
    OneBodyConstraint* c = InsertOneBody(p, b);
    const int32_t id = ConstraintIds_Next() - 1;
    int broke = 0;
    for (int step = 1; step <= 4 && !broke; ++step) {
      // Velocities are lengths per step, so 21 units per second is scaled by the step length. It
      // is set again before each pass.
      b->linearVelocity = Vec4{21.0f * kPhysicsStepLength, 0, 0, 0};
      Pass({b});
      // The pointer may still be read here, since a constraint that breaks in a pass stays in the
      // table until the next one.
      if (c->state & kConstraintBroken) broke = step;
    }
    EXPECT_EQ(broke, k.breaksInStep) << k.options;
    if (k.options & kConstraintHealth) {
      // Health stops at exactly zero and does not go negative.
      EXPECT_EQ(c->params.health, 0.0f);
    }
    // A broken constraint leaves its table at the next pass.
    Pass({b});
    // The lookup has to fail exactly when the constraint broke. The unbreakable one is still
    // filed, which is why the table is cleared before the next case.
    EXPECT_EQ(ConstraintTable_FindOneBody(id) == nullptr, broke != 0);
    OneBodyConstraints_Clear();
  }
}

TEST_F(ConstraintsTest, TwoBodyBreakTestReadsTheDifferenceOfTheAnchors) {
  PhysicsBody* a = Body({0, 0, 0});
  PhysicsBody* b = Body({1, 0, 0});
  TwoBodyConstraint c;
  c.params.options = kConstraintBreakable;
  // The id is chosen by hand and the counter is not touched; any id the table does not hold yet
  // will do.
  ASSERT_LT(ConstraintTable_InsertTwoBody(7, c), kConstraintBuckets);
  TwoBodyConstraint* stored = &ConstraintTable_FindTwoBody(7)->constraint;
  // The anchor is the midpoint between the bodies at x = 0 and x = 1.
  TwoBodyConstraint_Attach(stored, Vec4{0.5f, 0, 0, 0}, kConstraintTestIdentity, a->id, b->id);
  // Both move together: no break.
  a->linearVelocity = b->linearVelocity = Vec4{30.0f * kPhysicsStepLength, 0, 0, 0};
  // Both speeds are 30, over the limit of 20, but their difference at the anchors is zero.
  Pass({a, b});
  EXPECT_FALSE(stored->state & kConstraintBroken);
  // The constraint alone puts the two bodies in one island, where it is filed on listB.
  EXPECT_EQ(a->island, b->island);
  ASSERT_NE(a->island, nullptr);
  EXPECT_NE(a->island->listB, nullptr);
  // With b stopped, the anchors differ by 30 units per second, over the limit of 20. Health is not
  // enabled, so one pass is enough.
  b->linearVelocity = Vec4{0, 0, 0, 0};
  Pass({a, b});
  EXPECT_TRUE(stored->state & kConstraintBroken);
  // Destroying detaches it from both bodies.
  Pass({a, b});
  EXPECT_EQ(ConstraintTable_TwoBodyCount(), 0u);
  EXPECT_EQ(a->constraintHead, nullptr);
  EXPECT_EQ(b->constraintHead, nullptr);
}

TEST_F(ConstraintsTest, ASleepingBodysConstraintStaysSettled) {
  PhysicsBody* b = Body({0, 0, 0});
  OneBodyConstraint* c = InsertOneBody(ConstraintParams{}, b);
  Pass({b});  // joins, settles
  EXPECT_TRUE(c->state & kConstraintSettled);
  // Sleep is set by hand and the update called directly, because the Pass helper would wake the
  // body first.
  b->flags |= kBodyAsleep;
  b->island = nullptr;
  PhysicsIsland_ResetArena();
  Constraints_StepUpdate();
  EXPECT_TRUE(c->state & kConstraintSettled);
  EXPECT_EQ(b->island, nullptr);
  EXPECT_TRUE(b->flags & kBodyAsleep);
  // Waking the body brings it back into the next pass.
  PhysicsBody_Wake(b);
  // The wake call itself clears the settled flag, before another pass has run.
  EXPECT_FALSE(c->state & kConstraintSettled);
  // The arena needs no second reset, as the pass in between gave the sleeping body no island.
  Constraints_StepUpdate();
  ASSERT_NE(b->island, nullptr);
  EXPECT_NE(b->island->ordered, nullptr);
}

TEST_F(ConstraintsTest, TablesRefuseADuplicateIdAndDetachOnDestroy) {
  PhysicsBody* b = Body({0, 0, 0});
  OneBodyConstraint c;
  OneBodyConstraint_Attach(&c, b->centre, kConstraintTestIdentity, b->id);
  // 33 is 32 + 1, so masking with 31 leaves bucket 1. Taking the magnitude first keeps a negative
  // id in range.
  EXPECT_EQ(ConstraintTable_InsertOneBody(-33, c), 1u);  // |-33| & 31
  // The second insertion reports one past the last bucket and leaves the count at one.
  EXPECT_EQ(ConstraintTable_InsertOneBody(-33, c), kConstraintBuckets);
  EXPECT_EQ(ConstraintTable_OneBodyCount(), 1u);
  // The body's link moved to the table's copy.
  OneBodyConstraintNode* node = ConstraintTable_FindOneBody(-33);
  ASSERT_NE(b->constraintHead, nullptr);
  // The link is moved, not added: the body has one link, and the local c no longer needs a detach.
  EXPECT_EQ(b->constraintHead->constraint, &node->constraint);
  EXPECT_EQ(b->constraintHead->next, nullptr);
  ConstraintTable_DestroyOneBody(node);
  EXPECT_EQ(ConstraintTable_OneBodyCount(), 0u);
  EXPECT_EQ(b->constraintHead, nullptr);
  // The world reset clears the id counter.
  ConstraintIds_Raise();
  // The counter was raised just before, so a next id of 0 can only come from the reset.
  Physics_Reset();
  EXPECT_EQ(ConstraintIds_Next(), 0);
}

TEST_F(ConstraintsTest, ParameterStreamKeepsTheSecondBreakSpeedAndRefusesOtherVersions) {
  MemReadStream* w = MemReadStream_Create(256, true);
  ConstraintParams p;
  p.breakSpeed = 7.0f;
  p.health = 3.0f;
  p.tolerance = 0.25f;
  p.swingLimit1 = 0.5f;
  p.options = kConstraintBreakable | kConstraintTwist;
  TwoBodyConstraint two;
  two.params = p;
  two.a.localAnchor = Vec4{1, 2, 3, 0};
  two.b.rows[0] = Vec4{0, 1, 0, 0};
  TwoBodyConstraint_Save(two, w);
  const uint32_t saved = w->position;
  // 37 words, or 148 bytes: ten for the parameters and 27 for what follows them.
  EXPECT_EQ(saved, 4u * (10 + 3 + 12 + 12));
  // The first break speed word is not the one kept.
  const float other = 99.0f;
  // Byte 4 is the word right after the version. Loading must still give 7 after it is overwritten
  // with 99, so the value comes from the later word.
  std::memcpy(w->data + 4, &other, 4);
  MemReadStream r(w->data, saved);
  TwoBodyConstraint back;
  ASSERT_TRUE(TwoBodyConstraint_Load(&back, &r));
  EXPECT_EQ(back.params.breakSpeed, 7.0f);
  EXPECT_EQ(back.params.health, 3.0f);
  EXPECT_EQ(back.params.tolerance, 0.25f);
  EXPECT_EQ(back.params.options, p.options);
  EXPECT_EQ(back.a.localAnchor.y, 2.0f);
  EXPECT_EQ(back.b.rows[0].y, 1.0f);
  // Body ids are not restored by loading, so a loaded constraint still has to be attached.
  EXPECT_EQ(back.a.bodyId, -1);

  // Version 1: nothing more of the block is read.
  const uint32_t version1[] = {1, 0x41000000, 0x41000000};
  MemReadStream v1(version1, sizeof(version1));
  ConstraintParams d;
  // An unknown version is not a failure: the load succeeds and the defaults stay. Only the version
  // word is consumed, hence the position of 4.
  ASSERT_TRUE(ConstraintParams_Load(&d, &v1));
  EXPECT_EQ(d.breakSpeed, 20.0f);
  EXPECT_EQ(d.tolerance, 0.001f);
  EXPECT_EQ(v1.position, 4u);
  // A non-zero marker after the parameters stops the one-body reader.
  MemReadStream* w2 = MemReadStream_Create(256, true);
  ConstraintParams_Save(p, w2);
  ChunkWriter_WriteU32(w2, 5);
  ChunkWriter_WriteF32(w2, 1.0f);
  MemReadStream r2(w2->data, w2->position);
  OneBodyConstraint one;
  // The marker 5 ends the read with success. The parameters before it are kept, and the world
  // point stays zero although another value follows.
  ASSERT_TRUE(OneBodyConstraint_Load(&one, &r2));
  EXPECT_EQ(one.params.swingLimit1, 0.5f);
  EXPECT_EQ(one.worldPoint.x, 0.0f);
  // A block cut short fails.
  MemReadStream cut(w->data, 4 * 6);
  // 24 bytes end inside the ten parameter words, so the load has to report failure.
  EXPECT_FALSE(TwoBodyConstraint_Load(&back, &cut));
  delete w;
  delete w2;
}

TEST_F(ConstraintsTest, OneBodySwingTargetsAtMostOneStep) {
  PhysicsBody* b = Body({0, 0, 0});
  struct Case {
    float turn;
    float limit;
    bool active;
  };
  // The first turn is 1.2 - 0.2 = 1.0 rad past its limit and makes a row. The second, 0.1 inside a
  // limit of 0.2, makes none.
  const Case cases[] = {{1.2f, 0.2f, true}, {0.1f, 0.2f, false}};
  for (const Case& k : cases) {
    OneBodyConstraint c;
    c.params.options = kConstraintSwing1;
    c.params.swingLimit1 = k.limit;
    OneBodyConstraint_Attach(&c, b->centre, kConstraintTestIdentity, b->id);
    Vec4 turned[3];
    ConstraintTestTurnX(k.turn, turned);
    PhysicsBody_SetRotation(b, turned);
    SolverBody* s = SolverWorkspace_FindOrAddBody(ws_, b, true);
    OneBodyConstraintRow row{};
    OneBodyConstraint_SetupRow(&c, &row, s);
    EXPECT_EQ((row.flags & 1u) != 0, k.active) << k.turn;
    if (k.active) {
      // The excess of 1.0 rad is cut to one step length, so a large violation is not corrected in
      // one go.
      EXPECT_FLOAT_EQ(row.target[0], kPhysicsStepLength);
      // Only the size of x is checked, as the axis may point either way along the turn.
      EXPECT_NEAR(std::fabs(row.axes[0].x), 1.0f, 1e-5f);
    }
    EXPECT_EQ(row.flags & 6u, 0u);
    OneBodyConstraint_Detach(&c);
    // The next case attaches at the body's current rotation, so the turn has to be undone first.
    PhysicsBody_SetRotation(b, kConstraintTestIdentity);
  }
}

TEST_F(ConstraintsTest, OneBodyPointErrorBeyondTheTolerance) {
  PhysicsBody* b = Body({0, 0, 0});
  OneBodyConstraint c;
  c.params.tolerance = 0.1f;
  OneBodyConstraint_Attach(&c, Vec4{0, 0, 0, 0}, kConstraintTestIdentity, b->id);
  // Moving only the world point puts the body 0.5 away along +x. The tolerance of 0.1 is taken
  // off, which leaves a bias of 0.4.
  c.worldPoint = Vec4{-0.5f, 0, 0, 0};
  SolverBody* s = SolverWorkspace_FindOrAddBody(ws_, b, true);
  OneBodyConstraintRow row{};
  OneBodyConstraint_SetupRow(&c, &row, s);
  EXPECT_NEAR(row.biasVelocity.x, 0.4f, 1e-6f);
  c.worldPoint = Vec4{-0.05f, 0, 0, 0};
  // An error of 0.05 is inside the tolerance. The row is reused, so setup must write the zero over
  // the earlier 0.4.
  OneBodyConstraint_SetupRow(&c, &row, s);
  EXPECT_EQ(row.biasVelocity.x, 0.0f);
  OneBodyConstraint_Detach(&c);
}

TEST_F(ConstraintsTest, TwoBodyLimitOfZeroActsAsPiOver128) {
  PhysicsBody* a = Body({0, 0, 0});
  PhysicsBody* b = Body({1, 0, 0});
  SolverBody* sa = SolverWorkspace_FindOrAddBody(ws_, a, true);
  SolverBody* sb = SolverWorkspace_FindOrAddBody(ws_, b, true);
  // 0.1 rad is past pi / 128, about 0.0245, yet well inside the second swing limit of 0.5, so one
  // limit can be tested alone.
  const float turn = 0.1f;
  const Vec4 aboutY[3] = {{std::cos(turn), 0, -std::sin(turn), 0}, {0, 1, 0, 0}, {std::sin(turn), 0, std::cos(turn), 0}};
  auto rowFor = [&](float limit) {
    TwoBodyConstraint c;
    c.params.swingLimit1 = c.params.twistLimit = limit;
    c.params.swingLimit2 = 0.5f;
    // Both bodies are unturned while attaching and b turns afterwards, so the full 0.1 rad is
    // measured. Rotation and links are undone before returning, which lets the helper run twice on
    // the same bodies.
    TwoBodyConstraint_Attach(&c, Vec4{0.5f, 0, 0, 0}, kConstraintTestIdentity, a->id, b->id);
    PhysicsBody_SetRotation(b, aboutY);
    TwoBodyConstraintRow row{};
    TwoBodyConstraint_SetupRows(&c, &row, sa, sb);
    PhysicsBody_SetRotation(b, kConstraintTestIdentity);
    TwoBodyConstraint_Detach(&c);
    return row;
  };
  const TwoBodyConstraintRow zero = rowFor(0.0f);
  const TwoBodyConstraintRow least = rowFor(kConstraintMinLimit);
  EXPECT_EQ(zero.flags & 7u, kTwoBodyLimit1);  // the turn about y swings z toward x
  EXPECT_EQ(zero.flags, least.flags);
  // Exact equality is meant: a limit of zero must give the same numbers as the least limit, not
  // merely close ones.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(zero.error[k], least.error[k]);
  // The error is the cube of the excess up to an excess of 1 and the excess itself beyond. An
  // excess of 0.0755 gives about 0.00043, so small violations are corrected softly.
  const float m = Constraint_Angle(std::sin(turn), std::cos(turn)) - kConstraintMinLimit;
  EXPECT_NEAR(zero.error[0], std::fmin(m * m * m, m), 1e-6f);
  Vec4 turned[3];
  ConstraintTestTurnX(turn, turned);
  // 0.3 and 0.5 form a cone; its single row stands for both swings.
  TwoBodyConstraint cone;
  cone.params.swingLimit1 = 0.03f;
  cone.params.swingLimit2 = 0.05f;
  TwoBodyConstraint_Attach(&cone, Vec4{0.5f, 0, 0, 0}, kConstraintTestIdentity, a->id, b->id);
  PhysicsBody_SetRotation(b, turned);
  TwoBodyConstraintRow row{};
  TwoBodyConstraint_SetupRows(&cone, &row, sa, sb);
  EXPECT_EQ(row.flags & (kTwoBodyLimit1 | kTwoBodyLimit2), kTwoBodyLimit1);
  TwoBodyConstraint_Detach(&cone);
}

TEST_F(ConstraintsTest, EllipticalOneBodyConeUsesOneRow) {
  PhysicsBody* b = Body({0, 0, 0});
  OneBodyConstraint c;
  c.params.options = kConstraintSwing1 | kConstraintSwing2 | kConstraintElliptical;
  c.params.swingLimit1 = 0.3f;
  c.params.swingLimit2 = 0.5f;
  OneBodyConstraint_Attach(&c, b->centre, kConstraintTestIdentity, b->id);
  Vec4 turned[3];
  ConstraintTestTurnX(0.8f, turned);
  PhysicsBody_SetRotation(b, turned);
  SolverBody* s = SolverWorkspace_FindOrAddBody(ws_, b, true);
  OneBodyConstraintRow row{};
  OneBodyConstraint_SetupRow(&c, &row, s);
  // The turn of 0.8 is larger than both limits, yet only bit 0 is set: one row stands for the
  // whole cone.
  EXPECT_EQ(row.flags & 7u, 1u);
  EXPECT_GT(row.target[0], 0.0f);
  EXPECT_LE(row.target[0], kPhysicsStepLength);
  // 0.3 and 0.7: independent limits, the turn breaks only limit 1.
  c.params.swingLimit2 = 0.7f;
  // Limits are read at setup, so changing the parameter needs no new attach.
  OneBodyConstraint_SetupRow(&c, &row, s);
  EXPECT_EQ(row.flags & 7u, 1u);
  OneBodyConstraint_Detach(&c);
}

TEST_F(ConstraintsTest, OneBodyTwistRowPastItsLimit) {
  PhysicsBody* b = Body({0, 0, 0});
  OneBodyConstraint c;
  c.params.options = kConstraintTwist;
  c.params.twistLimit = 0.2f;
  OneBodyConstraint_Attach(&c, b->centre, kConstraintTestIdentity, b->id);
  // A turn about z is pure twist.
  const float t = 0.6f;
  // The z row stays (0, 0, 1), so neither swing changes and the twist row must be the only one.
  const Vec4 turned[3] = {{std::cos(t), std::sin(t), 0, 0}, {-std::sin(t), std::cos(t), 0, 0}, {0, 0, 1, 0}};
  PhysicsBody_SetRotation(b, turned);
  SolverBody* s = SolverWorkspace_FindOrAddBody(ws_, b, true);
  OneBodyConstraintRow row{};
  OneBodyConstraint_SetupRow(&c, &row, s);
  ASSERT_EQ(row.flags & 7u, 4u);
  const float angle = Constraint_Angle(-std::sin(t), std::cos(t));
  // The twist target is capped at 1.001, where the swing rows are capped at one step length.
  EXPECT_NEAR(row.target[2], std::fmin(angle - 0.2f, 1.001f), 1e-5f);
  EXPECT_NEAR(std::fabs(row.axes[2].z), 1.0f, 1e-6f);
  OneBodyConstraint_Detach(&c);
}

TEST_F(ConstraintsTest, AOneBodyConstraintHoldsAFallingBody) {
  PhysicsBody* b = Body({0, 0, 0});
  // The control body: it has no constraint, so it shows that gravity acts during these steps.
  PhysicsBody* free = Body({5, 0, 0});
  InsertOneBody(ConstraintParams{}, b);
  SolverWorkspace_Release(ws_);  // the island solves need it
  // Cleared so that TearDown does not release the same workspace a second time.
  ws_ = nullptr;
  PhysicsWorld* w = Physics_World();
  for (int i = 0; i < 90; ++i) {
    // Time is fed by hand, one step length for each call, so the result does not depend on the
    // real clock.
    w->timeScale = 1.0f;
    w->accumulator += w->stepLength;
    Physics_Step();
  }
  // Falling is toward +y. This is an assertion because the held body proves nothing if the free
  // one did not move.
  ASSERT_GE(free->centre.y, 1.0f) << "the free body does not fall";
  EXPECT_LT(std::fabs(b->centre.y), 0.05f);
  EXPECT_LT(std::fabs(b->centre.x), 0.05f);
}
