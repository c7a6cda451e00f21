/*
 * Checks how a single physics step moves, damps, turns and bounds a body, and how the inertia,
 * carrier and touch pool helpers beside it behave. One test drives a whole Physics_Step; the
 * others call the body functions directly, after planting velocities, rows or flags and setting
 * the step fields of the shared world. Expected values are worked out by hand from small inputs.
 * Gravity adds to +y here, so y grows downwards, and row 1 of an upright body is (0, 1, 0).
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/quat.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/bodies/touch_pools.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"

// Fixture whose helpers write body and world fields directly, so a test can call one function
// without running the whole step around it.
class BodyIntegrationTest : public PhysicsWorldFixture {
 protected:
  // An awake dynamic box at the origin, without gravity unless asked.
  PhysicsBody* Awake(Vec3 half, bool gravity = false) {
    PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, half);
    PhysicsHandle_Wake(h);
    if (!gravity) h->body->flags &= ~kBodyGravity;
    return h->body;
  }
  // PhysicsBody_Integrate reads these fields from the shared world, so they must be set before the
  // call. stepsThisFrame scales the recovery turn and the keyframed box; firstStep decides whether
  // touch bits age and whether riders are moved.
  static void SetWorld(float timeScale, float stepsThisFrame, bool firstStep) {
    PhysicsWorld* w = Physics_World();
    w->timeScale = timeScale;
    w->stepsThisFrame = stepsThisFrame;
    w->firstStepOfFrame = firstStep ? 1 : 0;
  }
  // Only the rows change. The box and the world inertia keep their old values until
  // PhysicsBody_UpdateBounds or PhysicsBody_UpdateWorldInertia runs.
  static void SetRows(PhysicsBody* b, const Quat& q) {
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    // Row k is the world direction of local axis k: column k of the matrix.
    for (int k = 0; k < 3; ++k) b->rows[k] = Vec4_FromVec3(Matrix3_Column(m, k));
  }
};

// Angle in radians between the body's local y axis and world y: 0 when upright, pi when upside
// down. Rounding can push the component just above 1, where acos would return NaN, hence the
// clamp.
float BodyIntegrationTest_AngleToY(const PhysicsBody* b) {
  float c = b->rows[1].y;
  if (c > 1.0f) c = 1.0f;
  return std::acos(c);
}

// The nine dot products prove unit length and right angles, but a mirrored set of rows would pass
// them too; the cross product rules that out.
void BodyIntegrationTest_ExpectOrthonormal(const PhysicsBody* b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Vec4_Dot3(b->rows[i], b->rows[j]), i == j ? 1.0f : 0.0f, 1e-5f) << i << j;
  // Right-handed: row 0 = row 1 x row 2.
  const Vec3 c = Vec3_Cross(Vec4_XYZ(b->rows[1]), Vec4_XYZ(b->rows[2]));
  EXPECT_NEAR(c.x, b->rows[0].x, 1e-5f);
  EXPECT_NEAR(c.y, b->rows[0].y, 1e-5f);
  EXPECT_NEAR(c.z, b->rows[0].z, 1e-5f);
}

TEST_F(BodyIntegrationTest, TimeScaleSlowsMotionAndGravityNotStoredVelocity) {
  PhysicsBody* b = Awake({1, 1, 1}, true);
  b->linearVelocity = Vec4{0.1f, 0, 0, 0};
  PhysicsWorld* w = Physics_World();
  // One and a half step lengths give exactly one step at scale 0.25. Scaling the accumulator would
  // leave only 0.375 of a step and none would run, so the scale acts inside the step.
  w->timeScale = 0.25f;
  w->accumulator = w->stepLength * 1.5f;
  Physics_Step();
  ASSERT_EQ(w->stepsTaken, 1u);
  const float damp = std::pow(0.999f, 0.25f);
  // Velocities are distances per step, so an acceleration of 10 is multiplied by the step length
  // twice.
  const float g = 10.0f * w->stepLength * w->stepLength;
  EXPECT_NEAR(b->linearVelocity.x, 0.1f * damp, 1e-7f);
  EXPECT_NEAR(b->linearVelocity.y, 0.25f * g, 1e-8f);  // a quarter of the step's gravity
  // The move uses the velocity after damping, times the scale: 0.1 x 0.25 = 0.025. In y the scale
  // counts twice, once for the velocity gained and once for the distance moved.
  EXPECT_NEAR(b->centre.x, 0.025f * damp, 1e-7f);
  EXPECT_NEAR(b->centre.y, 0.25f * 0.25f * g, 1e-9f);
  EXPECT_FLOAT_EQ(b->previousCentre.x, 0.0f);
  EXPECT_FLOAT_EQ(b->dampingPower, 0.25f);
  EXPECT_FLOAT_EQ(b->drivenVelocity.y, 0.0f);  // used up by the step
}

TEST_F(BodyIntegrationTest, DampingFactorsFollowTheTimeScale) {
  PhysicsBody* b = Awake({1, 1, 1});
  b->linearVelocity = Vec4{1, 0, 0, 0};
  b->angularVelocity = Vec4{0, 0.1f, 0, 0};
  SetWorld(1.0f, 1.0f, false);
  PhysicsBody_Integrate(b);
  // At scale 1 the bases apply unchanged: 1 x 0.999 for the linear part and 0.1 x 0.99 = 0.099 for
  // the angular part.
  EXPECT_FLOAT_EQ(b->linearVelocity.x, 0.999f);
  EXPECT_FLOAT_EQ(b->angularVelocity.y, 0.099f);
  SetWorld(0.5f, 1.0f, false);
  PhysicsBody_UpdateDamping(b);
  EXPECT_FLOAT_EQ(b->linearDampingFactor, std::pow(0.999f, 0.5f));
  EXPECT_FLOAT_EQ(b->angularDampingFactor, std::pow(0.99f, 0.5f));
  // A change of the scale within 0.00001 keeps the cached factors.
  b->linearDampingFactor = 0.5f;
  // The planted 0.5 is far from the real factor of about 0.9995, so it survives only if the
  // recalculation is skipped. The scale differs from the last one by 0.000005.
  SetWorld(0.500005f, 1.0f, false);
  PhysicsBody_UpdateDamping(b);
  EXPECT_FLOAT_EQ(b->linearDampingFactor, 0.5f);
  // Immediate mode damps as at scale 1.
  Physics_SetImmediateMode(true);
  PhysicsBody_UpdateDamping(b);
  // The mode is global state, so it is switched off again before anything is checked.
  Physics_SetImmediateMode(false);
  EXPECT_FLOAT_EQ(b->linearDampingFactor, 0.999f);
}

TEST_F(BodyIntegrationTest, FirstStepOfFrameAgesTheTouchBits) {
  PhysicsBody* b = Awake({1, 1, 1});
  const uint32_t frameBits = kBodySupported | kBodyTouched | kBodyTouchNoted | kBodySupportedByContact;
  b->flags |= frameBits;
  SetWorld(1.0f, 1.0f, false);
  PhysicsBody_Integrate(b);
  // On a later step of the frame the four bits stay and nothing is carried over to
  // kBodySupportedLastFrame.
  EXPECT_EQ(b->flags & (frameBits | kBodySupportedLastFrame), frameBits);
  SetWorld(1.0f, 1.0f, true);
  PhysicsBody_Integrate(b);
  EXPECT_EQ(b->flags & (frameBits | kBodySupportedLastFrame), kBodySupportedLastFrame);
  // The first-step flag is still set, so this call counts as another frame. No support was noted
  // since the last one, so the carried bit goes out as well.
  PhysicsBody_Integrate(b);
  EXPECT_EQ(b->flags & (frameBits | kBodySupportedLastFrame), 0u);
}

TEST_F(BodyIntegrationTest, KinematicBodyOnlyGetsItsBox) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyKinematic, {0, 0, 0}, {1, 2, 3});
  PhysicsBody* b = h->body;
  b->linearVelocity = Vec4{1, 0, 0, 0};
  b->drivenVelocity = Vec4{0, 1, 0, 0};
  b->previousCentre = Vec4{-1, 0, 0, 0};
  // Both velocities are set, yet the centre must stay at 0. The box spans both centres: -1 - 1 =
  // -2 on the low side and 0 + 1 = 1 on the high side.
  SetWorld(1.0f, 1.0f, false);
  PhysicsBody_Integrate(b);
  EXPECT_FLOAT_EQ(b->centre.x, 0.0f);
  EXPECT_FLOAT_EQ(b->linearVelocity.x, 1.0f);
  EXPECT_FLOAT_EQ(b->box.minX, -2.0f);
  EXPECT_FLOAT_EQ(b->box.maxX, 1.0f);
  EXPECT_FLOAT_EQ(b->box.maxZ, 3.0f);
}

TEST_F(BodyIntegrationTest, SpinTurnsTheRowsAndKeepsThemOrthonormal) {
  PhysicsBody* b = Awake({1, 1, 1});
  b->angularVelocity = Vec4{0, 0.05f, 0, 0};
  // Setting the base as well as the cached factor keeps damping out even if the factor is
  // recalculated, since 1 to any power is 1.
  b->angularDampingFactor = b->angularDampingBase = 1.0f;
  SetWorld(1.0f, 1.0f, false);
  for (int i = 0; i < 20; ++i) PhysicsBody_Integrate(b);
  BodyIntegrationTest_ExpectOrthonormal(b);
  // About 20 x 0.05 radians about y (the small-step turn is slightly slow).
  const float angle = std::atan2(-b->rows[0].z, b->rows[0].x);
  // A turn by a about y takes local x to (cos a, 0, -sin a), hence the negated z in the angle.
  EXPECT_NEAR(angle, 1.0f, 0.01f);
  EXPECT_NEAR(b->rows[1].y, 1.0f, 1e-6f);
}

TEST_F(BodyIntegrationTest, OrientationRulesTable) {
  SetWorld(1.0f, 1.0f, false);
  Quat tilt;
  Quat_FromAxisAngle(&tilt, Vec3{1, 0, 0}, 1.0f);
  Quat yaw;
  Quat_FromAxisAngle(&yaw, Vec3{0, 1, 0}, 0.7f);
  Quat both;
  // The product goes into the middle argument.
  Quat_Mul(tilt, &both, yaw);

  // 0x100000: identity, whatever else is set.
  PhysicsBody* a = Awake({1, 1, 1});
  SetRows(a, both);
  // The upright rule alone would keep a turn about the vertical, so row 0 shows which rule won.
  // Exact comparison works because the identity is expected without rounding.
  a->flags |= kBodyRuleIdentity | kBodyRuleUpright;
  PhysicsBody_ApplyOrientationRules(a);
  EXPECT_EQ(a->rows[0].x, 1.0f);
  EXPECT_EQ(a->rows[1].y, 1.0f);
  EXPECT_EQ(a->rows[2].z, 1.0f);

  // 0x200000: a body spun about x keeps row 1 = (0, 1, 0) after integration
  // and keeps its turn about the vertical.
  PhysicsBody* u = Awake({1, 1, 1});
  SetRows(u, yaw);
  u->flags |= kBodyRuleUpright;
  u->angularVelocity = Vec4{0.3f, 0, 0, 0};
  PhysicsBody_Integrate(u);
  EXPECT_EQ(u->rows[1].x, 0.0f);
  EXPECT_EQ(u->rows[1].y, 1.0f);
  EXPECT_EQ(u->rows[1].z, 0.0f);
  BodyIntegrationTest_ExpectOrthonormal(u);
  EXPECT_NEAR(std::atan2(u->rows[2].x, u->rows[2].z), 0.7f, 1e-5f);
  // A z row along the vertical: row 0 is flattened instead.
  u->rows[0] = Vec4{0.6f, 0.8f, 0, 0};
  // Flattening this z row leaves a zero vector with no direction. Row 0 becomes (0.6, 0, 0), then
  // (1, 0, 0) at unit length, and row 2 follows as row 0 x row 1 = (0, 0, 1).
  u->rows[2] = Vec4{0, 1, 0, 0};
  PhysicsBody_ApplyOrientationRules(u);
  EXPECT_FLOAT_EQ(u->rows[0].x, 1.0f);
  EXPECT_FLOAT_EQ(u->rows[2].z, 1.0f);

  // 0x400000: a 1-radian tilt is limited to 2 asin(sin(pi/16)) = pi/8; a
  // pure turn about the vertical is left as it is.
  PhysicsBody* t = Awake({1, 1, 1});
  SetRows(t, tilt);
  t->flags |= kBodyRuleTiltLimit;
  // The tilt goes from about 57 degrees to 22.5.
  PhysicsBody_ApplyOrientationRules(t);
  EXPECT_NEAR(BodyIntegrationTest_AngleToY(t), 3.14159265f / 8.0f, 1e-4f);
  BodyIntegrationTest_ExpectOrthonormal(t);
  SetRows(t, yaw);
  const Vec4 before = t->rows[0];
  PhysicsBody_ApplyOrientationRules(t);
  EXPECT_NEAR(t->rows[0].x, before.x, 1e-6f);
  EXPECT_NEAR(t->rows[0].z, before.z, 1e-6f);
  // Upside down takes the half-turn fallback and ends within the limit.
  t->rows[0] = Vec4{1, 0, 0, 0};
  t->rows[1] = Vec4{0, -1, 0, 0};
  t->rows[2] = Vec4{0, 0, -1, 0};
  // Row 1 points exactly opposite to y, so their cross product is zero and gives no turn axis.
  // Only the resulting angle is checked, not the direction of the lean.
  PhysicsBody_ApplyOrientationRules(t);
  EXPECT_LE(BodyIntegrationTest_AngleToY(t), 3.14159265f / 8.0f + 1e-4f);
}

TEST_F(BodyIntegrationTest, RecoveryTurnsBackBySixThousandthsPerStep) {
  PhysicsBody* b = Awake({1, 1, 1});
  b->flags |= kBodyRuleRecovery;
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 0, 1}, 3.14159265f / 2.0f);
  SetRows(b, q);
  SetWorld(1.0f, 1.0f, false);
  const float limit = std::acos(kBodyRecoveryCosine);
  float previous = BodyIntegrationTest_AngleToY(b);
  EXPECT_NEAR(previous, 1.5707963f, 1e-5f);
  int steps = 0;
  // The count of 400 only stops a loop that makes no progress. The small margin keeps rounding
  // near the limit from adding steps.
  while (previous > limit + 1e-4f && steps < 400) {
    PhysicsBody_Integrate(b);
    const float now = BodyIntegrationTest_AngleToY(b);
    // The last turn is cut short at the limit, so the full 0.006 is expected only while more than
    // that remains.
    if (now > limit + 0.006f) {
      EXPECT_NEAR(previous - now, 0.006f, 1e-4f) << steps;
    }
    previous = now;
    ++steps;
  }
  // From 90 to 50 degrees is about 0.698 radians, and 0.698 / 0.006 = 116.4, so 117 steps, give or
  // take one.
  EXPECT_NEAR(steps, int((1.5707963f - limit) / 0.006f) + 1, 1);
  EXPECT_NEAR(previous, limit, 2e-4f);
  BodyIntegrationTest_ExpectOrthonormal(b);
  // Within 50 degrees nothing turns.
  const Vec4 row1 = b->rows[1];
  PhysicsBody_Integrate(b);
  PhysicsBody_Integrate(b);
  // The loop may stop up to 0.0001 above the limit, so the tolerance leaves room for one last tiny
  // correction.
  EXPECT_NEAR(b->rows[1].x, row1.x, 1e-4f);

  // Seven steps in the frame turn seven times as far per application.
  PhysicsBody* c = Awake({1, 1, 1});
  c->flags |= kBodyRuleRecovery;
  SetRows(c, q);
  SetWorld(1.0f, 7.0f, false);
  PhysicsBody_ApplyOrientationRules(c);
  EXPECT_NEAR(1.5707963f - BodyIntegrationTest_AngleToY(c), 0.042f, 1e-4f);
}

// Checks the local inverse inertia for each shape kind and body type, including the minimum extent
// of 0.05.
TEST_F(BodyIntegrationTest, InertiaTable) {
  struct Row {
    int32_t kind;
    Vec3 half;
    float inverseMass;
    int32_t type;
    Vec3 expect;
  };
  // Kind 1 gives 2.5 x inverse mass / r², so r = 0.05 yields 2.5 / 0.0025 = 1000. Kinds 0 and 2
  // give 3 x inverse mass / (sum of the other two half extents squared); the 0.01 extent counts as
  // 0.05, hence 0.0025. The kind 2 row is 3 x 0.5 / 0.5 = 3, where the sphere formula would give
  // 5.
  const Row rows[] = {
      {1, {0.02f, 0.02f, 0.02f}, 1.0f, kPhysicsBodyDynamic, {1000, 1000, 1000}},  // radius raised to 0.05
      {1, {0.5f, 0.2f, 0.1f}, 2.0f, kPhysicsBodyDynamic, {20, 20, 20}},           // the largest extent
      {0, {1.0f, 0.5f, 0.01f}, 1.0f, kPhysicsBodyDynamic, {3.0f / (0.25f + 0.0025f), 3.0f / (1.0f + 0.0025f), 3.0f / 1.25f}},
      {2, {0.5f, 0.5f, 0.5f}, 0.5f, kPhysicsBodyDynamic, {3, 3, 3}},
      {0, {1, 1, 1}, 1.0f, kPhysicsBodyKinematic, {0, 0, 0}},
      {0, {1, 1, 1}, 1.0f, kPhysicsBodyStatic, {0, 0, 0}},
  };
  for (const Row& r : rows) {
    PhysicsHandle* h = MakeBody(r.type, {0, 0, 0}, r.half);
    h->body->inverseMass = r.inverseMass;
    h->body->shapeKind = r.kind;
    PhysicsBody_UpdateInertia(h->body);
    // The tolerance is relative, so where 0 is expected it is 0 too and the match must be exact.
    EXPECT_NEAR(h->body->localInverseInertia.x, r.expect.x, r.expect.x * 1e-5f) << r.kind;
    EXPECT_NEAR(h->body->localInverseInertia.y, r.expect.y, r.expect.y * 1e-5f) << r.kind;
    EXPECT_NEAR(h->body->localInverseInertia.z, r.expect.z, r.expect.z * 1e-5f) << r.kind;
  }
  PhysicsBody* none = PhysicsHandle_Create(kPhysicsBodyDynamic)->body;
  // Planted ones show that the call itself writes the zero for a body without a shape.
  none->localInverseInertia = Vec4{1, 1, 1, 0};
  PhysicsBody_UpdateInertia(none);
  EXPECT_EQ(none->localInverseInertia.x, 0.0f);
}

TEST_F(BodyIntegrationTest, WorldInertiaFollowsTheRotation) {
  PhysicsBody* b = Awake({1, 1, 1});
  // Three different values make any swap of axes visible.
  b->localInverseInertia = Vec4{1, 2, 3, 0};
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 0, 1}, 3.14159265f / 2.0f);
  SetRows(b, q);
  PhysicsBody_UpdateWorldInertia(b);
  // Local x now lies along world y and local y along world -x.
  EXPECT_NEAR(b->worldInverseInertia[0].x, 2.0f, 1e-5f);
  EXPECT_NEAR(b->worldInverseInertia[1].y, 1.0f, 1e-5f);
  EXPECT_NEAR(b->worldInverseInertia[2].z, 3.0f, 1e-5f);
  EXPECT_NEAR(b->worldInverseInertia[0].y, 0.0f, 1e-5f);

  PhysicsHandle* k = MakeBody(kPhysicsBodyKeyframed, {0, 0, 0}, {1, 1, 1});
  PhysicsBody* kb = k->body;
  kb->localInverseInertia = Vec4{1, 2, 3, 0};
  kb->flags &= ~kBodyTakesTurns;
  PhysicsBody_UpdateWorldInertia(kb);
  EXPECT_EQ(kb->worldInverseInertia[1].y, 0.0f);
  kb->flags |= kBodyTakesTurns;
  PhysicsBody_UpdateWorldInertia(kb);
  EXPECT_EQ(kb->worldInverseInertia[0].x, 1.0f);
  // With this option only the vertical axis keeps its inverse inertia, so the body can still be
  // turned about y but not tipped.
  kb->options |= kBodyOptionNoHorizontalTurns;
  PhysicsBody_UpdateWorldInertia(kb);
  EXPECT_EQ(kb->worldInverseInertia[0].x, 0.0f);
  EXPECT_EQ(kb->worldInverseInertia[1].y, 2.0f);
  EXPECT_EQ(kb->worldInverseInertia[2].z, 0.0f);
}

TEST_F(BodyIntegrationTest, BoundsTable) {
  PhysicsBody* b = Awake({1, 2, 3});
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, 3.14159265f / 4.0f);
  SetRows(b, q);
  b->centre = Vec4{1, 0, 0, 0};
  b->previousCentre = Vec4{0, 0, 0, 0};
  PhysicsBody_UpdateBounds(b, 0);
  // At 45 degrees the x and z half extents both add to each side: (1 + 3) x 0.7071 = 2.83. The box
  // then runs from the previous centre at 0 to the current one at 1.
  const float ex = (1.0f + 3.0f) * std::sqrt(0.5f);
  EXPECT_NEAR(b->box.minX, -ex, 1e-5f);
  EXPECT_NEAR(b->box.maxX, 1.0f + ex, 1e-5f);
  EXPECT_NEAR(b->box.maxY, 2.0f, 1e-5f);
  EXPECT_NEAR(b->box.maxZ, ex, 1e-5f);
  EXPECT_NEAR(b->origin.x, 1.0f, 1e-6f);  // recomputed from the centre
  // Sphere kinds: grown by the largest half extent, unturned.
  b->shapeKind = 1;
  PhysicsBody_UpdateBounds(b, 0);
  EXPECT_FLOAT_EQ(b->box.minX, -3.0f);
  EXPECT_FLOAT_EQ(b->box.maxX, 4.0f);
  EXPECT_FLOAT_EQ(b->box.minY, -3.0f);
  // Without a shape the box is empty.
  PhysicsBody* none = PhysicsHandle_Create(kPhysicsBodyDynamic)->body;
  none->box = Aabb{0, 1, 0, 1, 0, 1};
  // The box was valid beforehand, so the empty result must come from this call.
  PhysicsBody_UpdateBounds(none, 0);
  EXPECT_FALSE(Aabb_IsValid(none->box));

  // A keyframed body's box covers its motion over the frame.
  PhysicsHandle* k = MakeBody(kPhysicsBodyKeyframed, {0, 0, 0}, {1, 1, 1});
  SetWorld(0.5f, 3.0f, false);
  k->body->drivenVelocity = Vec4{0.1f, 0, 0, 0};
  k->body->freeVelocity = Vec4{0, 9.0f, 0, 0};
  PhysicsBody_GrowKeyframedBounds(k->body);
  // The driven part is 0.1 x 3 steps = 0.3 and the free part 9 x 3 / 90 = 0.3. Their combined
  // length of 0.424, times the scale 0.5, pads the box by about 0.212.
  const float grow = 0.5f * std::sqrt(0.3f * 0.3f + (27.0f / 90.0f) * (27.0f / 90.0f));
  EXPECT_NEAR(k->body->box.maxX, 1.0f + grow, 1e-5f);
  EXPECT_NEAR(k->body->box.minY, -1.0f - grow, 1e-5f);
}

TEST_F(BodyIntegrationTest, OrthonormalizeKeepsRowOneDirection) {
  Vec4 rows[3] = {{5, 5, 5, 0}, {0, 2, 0, 0}, {0.3f, 0.4f, 2.0f, 0}};
  // Row 0 is ignored on input and rebuilt, so (5, 5, 5) leaves no trace. Row 2 loses its part
  // along row 1: (0.3, 0, 2) / 2.022 = (0.148, 0, 0.989), which makes row 0 (0.989, 0, -0.148).
  Matrix3_Orthonormalize(rows);
  EXPECT_FLOAT_EQ(rows[1].y, 1.0f);
  EXPECT_FLOAT_EQ(rows[2].y, 0.0f);
  EXPECT_NEAR(rows[2].x * rows[2].x + rows[2].z * rows[2].z, 1.0f, 1e-6f);
  EXPECT_NEAR(rows[0].x, rows[2].z, 1e-6f);  // row 1 x row 2
  EXPECT_NEAR(rows[0].z, -rows[2].x, 1e-6f);
}

TEST_F(BodyIntegrationTest, CarrierMovesTheRiderOncePerFrame) {
  PhysicsHandle* carrier = MakeBody(kPhysicsBodyKinematic, {0, 0, 0}, {4, 1, 4});
  PhysicsHandle_MakeCarrier(carrier);
  CarrierFrame* f = carrier->body->carrier;
  ASSERT_NE(f, nullptr);
  PhysicsBody* rider = Awake({0.5f, 0.5f, 0.5f});
  rider->centre = Vec4{2, -1.5f, 0, 0};

  // The carrier moved 1 unit along x and turned 90 degrees about y.
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, 3.14159265f / 2.0f);
  SetRows(carrier->body, q);
  carrier->body->centre = Vec4{1, 0, 0, 0};
  // Shifts the frame's current placement to the previous one and takes over the body's. It has to
  // run after the carrier moved and before riders integrate, since they follow the difference
  // between the two.
  CarrierFrame_AdvanceAll();
  EXPECT_FLOAT_EQ(f->previousCentre.x, 0.0f);
  EXPECT_FLOAT_EQ(f->centre.x, 1.0f);

  rider->carrier = f;
  // The link is written by hand, so its use is counted by hand; riding must give it back.
  f->useCount = 1;
  SetWorld(1.0f, 1.0f, true);
  PhysicsBody_Integrate(rider);
  // (2, -1.5, 0) relative to the carrier turns to (0, -1.5, -2).
  EXPECT_NEAR(rider->centre.x, 1.0f, 1e-5f);
  EXPECT_NEAR(rider->centre.y, -1.5f, 1e-5f);
  EXPECT_NEAR(rider->centre.z, -2.0f, 1e-5f);
  EXPECT_NEAR(rider->rows[0].z, -1.0f, 1e-5f);
  EXPECT_NEAR(rider->rows[2].x, 1.0f, 1e-5f);
  EXPECT_EQ(rider->carrier, nullptr);
  EXPECT_EQ(f->useCount, 0u);
  // Linked again later in the same frame: the link drops, nothing moves.
  rider->carrier = f;
  f->useCount = 1;
  SetWorld(1.0f, 1.0f, false);
  PhysicsBody_Integrate(rider);
  EXPECT_NEAR(rider->centre.x, 1.0f, 1e-5f);
  EXPECT_EQ(rider->carrier, nullptr);
  EXPECT_EQ(f->useCount, 0u);
  // The carrier's own body never rides its frame.
  PhysicsBody_RideCarrier(carrier->body);
  // The same field holds the owner's own frame and a rider's link, so clearing it here would cut
  // the carrier off from its frame.
  EXPECT_EQ(carrier->body->carrier, f);

  // A frame whose carrier is gone stays while used, then is freed.
  PhysicsHandle_Destroy(carrier);
  rider->carrier = f;
  // Destroying the carrier did not free the frame; that is left to CarrierFrame_AdvanceAll, and
  // this count holds it off.
  f->useCount = 1;
  CarrierFrame_AdvanceAll();
  EXPECT_EQ(CarrierFrame_List(), f);
  EXPECT_FLOAT_EQ(f->centre.x, 1.0f);
  PhysicsBody_RideCarrier(rider);
  // The last use is gone, so this call frees the frame and f must not be read afterwards.
  CarrierFrame_AdvanceAll();
  EXPECT_EQ(CarrierFrame_List(), nullptr);
}

TEST_F(BodyIntegrationTest, TouchPoolsAreDroppedAsAWhole) {
  TouchPools_Release();
  EXPECT_EQ(TouchPools_ChunkCount(), 0u);
  for (int i = 0; i < 100; ++i) {
    ASSERT_NE(TouchPools_AllocRecord(), nullptr);
    ASSERT_NE(TouchPools_AllocPoint(), nullptr);
  }
  // A lower bound, so the number of items per chunk can change within limits without breaking the
  // test.
  EXPECT_GE(TouchPools_ChunkCount(), 4u);
  TouchPools_Release();
  EXPECT_EQ(TouchPools_ChunkCount(), 0u);
  EXPECT_NE(TouchPools_AllocRecord(), nullptr);  // made again on the next use
  EXPECT_EQ(TouchPools_ChunkCount(), 1u);
}
