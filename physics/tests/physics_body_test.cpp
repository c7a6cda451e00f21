/*
 * Drives physics bodies through their handles and checks what each call leaves in the body, the
 * handle and the world. Most tests make a handle of some type, call one or two handle functions
 * and read the body's fields directly. Velocities are kept per step at 90 steps a second, so
 * expected values often carry a factor of 90, and the time scale or the number of steps may enter
 * as well. The world is shared state: its type lists, static grid flag and id pools change as
 * handles are created, retyped and destroyed. Bodies must not be touched through handles while the
 * world steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"

class PhysicsBodyTest : public PhysicsWorldFixture {};

TEST_F(PhysicsBodyTest, NewDynamicBodyDefaults) {
  PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
  ASSERT_NE(h, nullptr);
  PhysicsBody* b = h->body;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(h->bodyId, b->id);
  EXPECT_EQ(b->flags, 0x40002002u);  // asleep, 0x2000, gravity on; disabled cleared
  EXPECT_EQ(b->options & 0x1F, 0x7u);
  EXPECT_EQ(b->overlapCache.excludeMask, 4);
  EXPECT_EQ(b->overlapCache.flags & kOverlapCacheTrianglesOnly, 0);
  EXPECT_FLOAT_EQ(b->inverseMass, 1.0f);
  EXPECT_EQ(b->owner, 999u);
  EXPECT_EQ(b->collisionCategories, 0xFFFFFFFFu);
  EXPECT_EQ(b->collisionMask, 0xFFFFFFFFu);
  EXPECT_EQ(b->shapeKind, 0);
  EXPECT_FLOAT_EQ(b->restitution, 0.5f);
  EXPECT_FLOAT_EQ(b->friction, 1.0f);
  EXPECT_FLOAT_EQ(b->linearDampingFactor, 0.999f);
  EXPECT_FLOAT_EQ(b->angularDampingFactor, 0.99f);
  EXPECT_EQ(b->ignoredBodyId, -1);
  EXPECT_EQ(Physics_World()->dynamicBodies.head, b);

  // Its first step disables it, since it has no shape.
  Physics_World()->accumulator = Physics_World()->stepLength;
  Physics_Step();
  EXPECT_TRUE(b->flags & kBodyDisabled);
  PhysicsHandle_Destroy(h);
}

TEST_F(PhysicsBodyTest, InitKeepsOnlyTheSupportBits) {
  PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
  PhysicsBody* b = h->body;
  // Starting from all ones, any bit that reads 0 afterwards was cleared by the init. In options
  // that is only 0x18.
  b->flags = 0xFFFFFFFFu;
  b->options = 0xFFFFFFFFu;
  PhysicsBody_Init(b, b->id);
  EXPECT_EQ(b->flags, 0x6000000u | 0x40002002u);
  EXPECT_EQ(b->options, 0xFFFFFFE7u);
  PhysicsHandle_Destroy(h);
}

TEST_F(PhysicsBodyTest, TypesSetTheirFlagsAndLists) {
  PhysicsWorld* w = Physics_World();
  PhysicsHandle* s = PhysicsHandle_Create(kPhysicsBodyStatic);
  PhysicsHandle* k = PhysicsHandle_Create(kPhysicsBodyKeyframed);
  PhysicsHandle* m = PhysicsHandle_Create(kPhysicsBodyKinematic);
  // An unknown type still yields a handle, but one with no body and an id of -1, and it must be
  // destroyed like the others.
  PhysicsHandle* none = PhysicsHandle_Create(7);
  EXPECT_TRUE(s->body->flags & kBodyStatic);
  EXPECT_EQ(w->staticBodies.head, s->body);
  EXPECT_EQ(k->body->flags & 0x100080u, 0x100080u);
  EXPECT_FLOAT_EQ(k->body->friction, 0.0f);
  // Keyframed bodies share the dynamic list and are told apart by their flags.
  EXPECT_EQ(w->dynamicBodies.head, k->body);
  EXPECT_TRUE(m->body->flags & kBodyKinematic);
  EXPECT_EQ(w->kinematicBodies.head, m->body);
  // Static and kinematic bodies count as infinitely heavy.
  EXPECT_FLOAT_EQ(PhysicsBody_InverseMass(s->body), 0.0f);
  EXPECT_FLOAT_EQ(PhysicsBody_InverseMass(m->body), 0.0f);
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->bodyId, -1);
  EXPECT_EQ(none->body, nullptr);
  for (PhysicsHandle* h : {s, k, m, none}) PhysicsHandle_Destroy(h);
  EXPECT_EQ(BodyPool_LiveCount(), 0u);
  EXPECT_EQ(HandlePool_LiveCount(), 0u);
}

TEST_F(PhysicsBodyTest, VelocitiesAreStoredPerStep) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle_SetLinearVelocity(h, Vec3{1, 0, 0});
  // One unit per second is stored as 1/90 per step; the getter below multiplies it back to 1.
  EXPECT_FLOAT_EQ(h->body->linearVelocity.x, 1.0f / 90.0f);
  EXPECT_FALSE(h->body->flags & kBodyAsleep);
  Vec3 v, w;
  PhysicsHandle_GetVelocities(h, &v, &w);
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(w.x, 0.0f);

  // Keyframed bodies take the velocity as their driven velocity.
  PhysicsHandle* k = MakeBody(kPhysicsBodyKeyframed, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle_SetLinearVelocity(k, Vec3{0, 9, 0});
  // 9 / 90 = 0.1 per step, and the simulated velocity stays 0.
  EXPECT_FLOAT_EQ(k->body->drivenVelocity.y, 0.1f);
  EXPECT_FLOAT_EQ(k->body->linearVelocity.y, 0.0f);
}

TEST_F(PhysicsBodyTest, ImpulsesByType) {
  struct Case {
    int32_t type;
    bool asVelocityChange;
    float linear;  // expected linear velocity x (per step)
    float free;    // expected free velocity x
  };
  // The length of a step, which turns a velocity per second into one per step. A dynamic body
  // takes 0.5 * 4 / 90 from an impulse and 4 / 90 from a velocity change. A keyframed body's free
  // velocity is not divided: 2 and 4.
  const float h = 1.0f / 90.0f;
  const Case cases[] = {
      {kPhysicsBodyStatic, false, 0, 0},
      {kPhysicsBodyKinematic, true, 0, 0},
      {kPhysicsBodyDynamic, false, 0.5f * 4 * h, 0},
      {kPhysicsBodyDynamic, true, 4 * h, 0},
      {kPhysicsBodyKeyframed, false, 0, 0.5f * 4},
      {kPhysicsBodyKeyframed, true, 0, 4},
  };
  for (const Case& c : cases) {
    PhysicsHandle* hd = MakeBody(c.type, {0, 0, 0}, {1, 1, 1});
    // An inverse mass other than 1 is needed to tell an impulse from a direct velocity change.
    hd->body->inverseMass = 0.5f;
    // Taken after setup, so the comparison below sees only what the impulse changed.
    const uint32_t flagsBefore = hd->body->flags;
    PhysicsHandle_AddImpulse(hd, Vec3{4, 0, 0}, c.asVelocityChange);
    EXPECT_FLOAT_EQ(hd->body->linearVelocity.x, c.linear) << "type " << c.type;
    EXPECT_FLOAT_EQ(hd->body->freeVelocity.x, c.free) << "type " << c.type;
    if (c.type != kPhysicsBodyDynamic) {
      EXPECT_EQ(hd->body->flags, flagsBefore) << "type " << c.type << " woken";
    } else {
      EXPECT_FALSE(hd->body->flags & kBodyAsleep);
    }
    PhysicsHandle_Destroy(hd);
  }
}

TEST_F(PhysicsBodyTest, SetTypeToSameTypeTouchesNothing) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  // A marker: a real change of type clears the free velocity, so its survival shows that the call
  // returned early.
  h->body->freeVelocity = Vec4{1, 2, 3, 0};
  // Cleared by hand so that the 1 read later can only come from the change to static.
  Physics_World()->staticGridDirty = 0;
  EXPECT_TRUE(PhysicsHandle_SetType(h, kPhysicsBodyDynamic));
  EXPECT_FLOAT_EQ(h->body->freeVelocity.y, 2.0f);

  EXPECT_TRUE(PhysicsHandle_SetType(h, kPhysicsBodyStatic));
  EXPECT_EQ(Physics_World()->staticBodies.head, h->body);
  EXPECT_EQ(Physics_World()->dynamicBodies.head, nullptr);
  EXPECT_TRUE(h->body->flags & kBodyAsleep);
  EXPECT_TRUE(h->body->flags & kBodyStatic);
  EXPECT_EQ(Physics_World()->staticGridDirty, 1);
  EXPECT_FLOAT_EQ(h->body->freeVelocity.y, 0.0f);

  // Back to dynamic: an inverse mass of 0 becomes 1 and the body wakes.
  h->body->inverseMass = 0.0f;
  EXPECT_TRUE(PhysicsHandle_SetType(h, kPhysicsBodyDynamic));
  EXPECT_FLOAT_EQ(h->body->inverseMass, 1.0f);
  EXPECT_FALSE(h->body->flags & (kBodyAsleep | kBodyStatic));
  EXPECT_EQ(Physics_World()->dynamicBodies.head, h->body);
}

TEST_F(PhysicsBodyTest, KinematicMoveReadsAsVelocityTeleportDoesNot) {
  PhysicsWorld* w = Physics_World();
  w->timeScale = 0.5f;
  PhysicsHandle* h = MakeBody(kPhysicsBodyKinematic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle_SetPosition(h, Vec3{0.1f, 0, 0});
  Vec3 v = PhysicsHandle_GetLinearVelocity(h);
  // A kinematic velocity is derived from the last move: 0.1 * 90 / 0.5 = 18.
  EXPECT_NEAR(v.x, 0.1f * 90.0f / 0.5f, 1e-3f);
  // A teleport leaves no displacement behind, so the velocity read next is 0 in spite of the long
  // jump.
  PhysicsHandle_Teleport(h, Vec3{5, 0, 0});
  v = PhysicsHandle_GetLinearVelocity(h);
  EXPECT_FLOAT_EQ(v.x, 0.0f);
  Vec3 p = PhysicsHandle_GetPosition(h);
  EXPECT_FLOAT_EQ(p.x, 5.0f);

  // A dynamic body's SetPosition is a teleport.
  PhysicsHandle* d = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle_SetPosition(d, Vec3{0, 3, 0});
  EXPECT_FLOAT_EQ(PhysicsHandle_GetLinearVelocity(d).y, 0.0f);

  // A time scale of 0 leaves the velocity undivided.
  w->timeScale = 0.0f;
  // The move is measured from the teleport target: 5.2 - 5 = 0.2, and 0.2 * 90 = 18.
  PhysicsHandle_SetPosition(h, Vec3{5.2f, 0, 0});
  EXPECT_NEAR(PhysicsHandle_GetLinearVelocity(h).x, 0.2f * 90.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, LinearVelocityIsReturnedByValue) {
  PhysicsHandle* a = MakeBody(kPhysicsBodyKinematic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle* b = MakeBody(kPhysicsBodyKinematic, {0, 0, 0}, {1, 1, 1});
  PhysicsHandle_SetPosition(a, Vec3{0.1f, 0, 0});
  PhysicsHandle_SetPosition(b, Vec3{0, 0.2f, 0});
  const Vec3 va = PhysicsHandle_GetLinearVelocity(a);
  const Vec3 vb = PhysicsHandle_GetLinearVelocity(b);
  // 0.1 * 90 = 9, and 0.2 * 90 = 18 for the other body; reading one does not disturb the other.
  EXPECT_NEAR(va.x, 9.0f, 1e-3f);
  EXPECT_FLOAT_EQ(va.y, 0.0f);
  EXPECT_NEAR(vb.y, 18.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, KeyframedVelocityDividesByStepsThisFrame) {
  PhysicsHandle* k = MakeBody(kPhysicsBodyKeyframed, {0, 0, 0}, {1, 1, 1});
  // No step runs here, so the previous centre is set by hand to give the velocity something to
  // measure from.
  k->body->previousCentre = k->body->centre;
  k->body->centre.x += 0.3f;
  Physics_World()->stepsThisFrame = 3.0f;
  // The 0.3 was covered in three steps, so it is 0.1 per step, or 9 per second.
  EXPECT_NEAR(PhysicsHandle_GetLinearVelocity(k).x, 0.3f * 90.0f / 3.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, OrientationHeldInTheHandle) {
  PhysicsHandle* k = PhysicsHandle_Create(kPhysicsBodyKeyframed);
  Matrix3 m;
  Matrix3_FromEuler(Vec3{0.3f, 1.1f, -0.4f}, &m);
  PhysicsHandle_SetOrientation(k, m);
  // The handle stores a keyframed body's matrix as given, which is why the comparison is exact.
  // The body's own rows stay at identity.
  const Matrix3 got = PhysicsHandle_GetOrientation(k);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(got.m[r][c], m.m[r][c]);
  EXPECT_FLOAT_EQ(k->body->rows[0].x, 1.0f);
  EXPECT_FLOAT_EQ(k->body->rows[1].y, 1.0f);
  EXPECT_FLOAT_EQ(k->body->rows[0].y, 0.0f);

  // Without the flag the body keeps the rows: the transpose of the matrix.
  PhysicsHandle* d = PhysicsHandle_Create(kPhysicsBodyDynamic);
  PhysicsHandle_SetOrientation(d, m);
  for (int k2 = 0; k2 < 3; ++k2) {
    // Row k2 of the body is column k2 of the matrix, so rows[0].y equals m[1][0]. The getter
    // transposes back.
    EXPECT_FLOAT_EQ((&d->body->rows[k2].x)[0], m.m[0][k2]);
    EXPECT_FLOAT_EQ((&d->body->rows[k2].x)[1], m.m[1][k2]);
    EXPECT_FLOAT_EQ((&d->body->rows[k2].x)[2], m.m[2][k2]);
  }
  EXPECT_TRUE(Matrix3_NearlyEqual(PhysicsHandle_GetOrientation(d), m));
}

TEST_F(PhysicsBodyTest, TurnAboutTheOriginKeepsVelocityAndPosition) {
  PhysicsHandle* h = PhysicsHandle_Create(kPhysicsBodyDynamic);
  BoxVolume* shape = new BoxVolume;
  shapes_.push_back(shape);
  // The box centre is (2, 0, 0) from the shape's origin, so a position of 10 puts the body's
  // centre at 12.
  BoxVolume_Construct(shape, PhysicsTest_Box({1, -1, -1}, {3, 1, 1}));  // centre off the origin
  PhysicsHandle_SetShape(h, shape);
  PhysicsHandle_Teleport(h, Vec3{10, 0, 0});
  EXPECT_FLOAT_EQ(h->body->centre.x, 12.0f);
  Matrix3 m;
  // A quarter turn about y swings the centre from the x axis to the z axis, 2 units from the
  // origin. The position must still read 10, and the swing must not read as a velocity.
  Matrix3_FromEuler(Vec3{0, 1.5707963f, 0}, &m);
  PhysicsHandle_SetOrientation(h, m);
  const Vec3 p = PhysicsHandle_GetPosition(h);
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  EXPECT_NEAR(PhysicsHandle_GetLinearVelocity(h).x, 0.0f, 1e-3f);
  EXPECT_NEAR(PhysicsHandle_GetLinearVelocity(h).z, 0.0f, 1e-3f);
}

TEST_F(PhysicsBodyTest, FreedIdIsNullUntilReused) {
  PhysicsHandle* a = PhysicsHandle_Create(kPhysicsBodyDynamic);
  PhysicsHandle* b = PhysicsHandle_Create(kPhysicsBodyDynamic);
  const int32_t id = a->bodyId;
  EXPECT_EQ(Physics_GetBody(id), a->body);
  PhysicsHandle_Destroy(a);
  EXPECT_EQ(Physics_GetBody(id), nullptr);
  // Ids that name no body, negative or too large, give null.
  EXPECT_EQ(Physics_GetBody(-1), nullptr);
  EXPECT_EQ(Physics_GetBody(1000), nullptr);
  PhysicsHandle* c = PhysicsHandle_Create(kPhysicsBodyStatic);
  // The freed id goes to the next body, even one of another type, so an id kept past its body's
  // destruction may later name a different one.
  EXPECT_EQ(c->bodyId, id);
  EXPECT_EQ(Physics_GetBody(id), c->body);
  EXPECT_NE(b->bodyId, id);
}

TEST_F(PhysicsBodyTest, BodyBlocksOfEightTakeTheSmallestFreeBase) {
  PhysicsHandle* h[9];
  // Nine bodies are one more than a block holds, so the last one, with id 8, opens a second block.
  // The loop takes references in order to fill the array.
  for (PhysicsHandle*& x : h) x = PhysicsHandle_Create(kPhysicsBodyDynamic);
  EXPECT_EQ(h[7]->bodyId, 7);
  EXPECT_EQ(h[8]->bodyId, 8);
  for (PhysicsHandle* x : h) PhysicsHandle_Destroy(x);
}

TEST_F(PhysicsBodyTest, SameShapeTwiceRebuildsNothing) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  ShapeInstance* inst = h->body->shape;
  Vec4* vertices = h->body->worldVertices;
  PhysicsHandle_SetShape(h, h->shape);
  // Unchanged pointers show that neither the shape instance nor the vertices were built again.
  EXPECT_EQ(h->body->shape, inst);
  EXPECT_EQ(h->body->worldVertices, vertices);

  BoxVolume* other = new BoxVolume;
  shapes_.push_back(other);
  BoxVolume_Construct(other, PhysicsTest_Box({-2, -3, -4}, {2, 3, 4}));
  PhysicsHandle_SetShape(h, other);
  ASSERT_NE(h->body->shape, nullptr);
  EXPECT_FLOAT_EQ(h->body->shape->halfExtents.z, 4.0f);
  // With the body at the origin, the last vertex is the box's maximum corner (2, 3, 4) and the
  // first its minimum corner (-2, -3, -4).
  EXPECT_FLOAT_EQ(h->body->worldVertices[7].z, 4.0f);
  EXPECT_FLOAT_EQ(h->body->sweptVertices[0].y, -3.0f);
}

TEST_F(PhysicsBodyTest, BoxHullTables) {
  BoxVolume shape;
  BoxVolume_Construct(&shape, PhysicsTest_Box({-1, -2, -3}, {1, 2, 3}));
  ShapeInstance* inst = ShapeInstance_Create(&shape);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->mesh, nullptr);
  // The bits of a corner's index pick its coordinates: 4 for maximum x, 2 for maximum y, 1 for
  // maximum z. Corner 6 = 4 + 2 is therefore (maxX, maxY, minZ).
  const BoxHull* hull = inst->hull;
  EXPECT_EQ(hull->vertexCount, 8u);
  EXPECT_EQ(hull->edgeCount, 12u);
  EXPECT_EQ(hull->triangleCount, 12u);
  EXPECT_FLOAT_EQ(hull->vertices[1].z, 3.0f);  // (minX, minY, maxZ)
  EXPECT_FLOAT_EQ(hull->vertices[1].x, -1.0f);
  EXPECT_FLOAT_EQ(hull->vertices[6].y, 2.0f);  // (maxX, maxY, minZ)
  EXPECT_FLOAT_EQ(hull->vertices[6].z, -3.0f);
  // Corner normals are unit diagonals, each component 1 / sqrt(3) in size with the sign of its
  // side.
  EXPECT_FLOAT_EQ(hull->cornerNormals[4].x, 0.57735056f);
  EXPECT_FLOAT_EQ(hull->cornerNormals[4].y, -0.57735056f);
  // Three corners per triangle in one flat array, so this is the second corner of triangle 10.
  // Corner 5 = 4 + 1 has minimum y, as the -y face needs.
  EXPECT_EQ(hull->triangleCorners[3 * 10 + 1], 5);
  EXPECT_FLOAT_EQ(hull->triangleNormals[2].z, 1.0f);
  // Edge 0 joins corners 0 and 1 between triangles 0 (-x) and 10 (-y).
  EXPECT_EQ(hull->edges[0].first, 0);
  EXPECT_EQ(hull->edges[0].second, 1);
  // The normalised sum of the two face normals: (-1, -1, 0) / sqrt(2).
  EXPECT_NEAR(hull->edges[0].normal.x, -0.70710677f, 1e-6f);
  EXPECT_NEAR(hull->edges[0].normal.y, -0.70710677f, 1e-6f);
  EXPECT_EQ(hull->edges[11].first, 3);
  EXPECT_NEAR(hull->edges[11].normal.z, 0.70710677f, 1e-6f);
  EXPECT_FLOAT_EQ(inst->halfExtents.y, 2.0f);
  ShapeInstance_Destroy(inst);
  EXPECT_EQ(ShapeInstance_Create(nullptr), nullptr);
}

TEST_F(PhysicsBodyTest, MakeCarrierTwiceMakesOneFrame) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyKinematic, {0, 4, 0}, {1, 1, 1});
  PhysicsHandle_MakeCarrier(h);
  CarrierFrame* f = CarrierFrame_List();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->carrier, h->body);
  // A new frame starts with both centres at the body's own, so it shows no motion at first.
  EXPECT_FLOAT_EQ(f->centre.y, 4.0f);
  EXPECT_FLOAT_EQ(f->previousCentre.y, 4.0f);
  PhysicsHandle_MakeCarrier(h);
  EXPECT_EQ(CarrierFrame_List(), f);
  // The second call found the existing frame; a duplicate would be linked into the list.
  EXPECT_EQ(f->next, nullptr);
  // The frame outlives its carrier and forgets it.
  PhysicsHandle_Destroy(h);
  EXPECT_EQ(CarrierFrame_List(), f);
  EXPECT_EQ(f->carrier, nullptr);
}

TEST_F(PhysicsBodyTest, DampingAndDisabling) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyStatic, {0, 0, 0}, {1, 1, 1});
  Physics_World()->timeScale = 0.5f;
  // The factor is (1 - damping) raised to the time scale: 0.81 to the power 0.5 is 0.9.
  EXPECT_NEAR(PhysicsHandle_SetLinearDamping(h, 0.19f), std::pow(0.81f, 0.5f), 1e-6f);
  EXPECT_FLOAT_EQ(h->body->dampingPower, 0.5f);
  // 1 - 2 = -1 would have no real square root, hence the clamp.
  EXPECT_FLOAT_EQ(PhysicsHandle_SetAngularDamping(h, 2.0f), 0.0f);  // base clamped to 0
  Physics_SetImmediateMode(true);
  // Immediate mode skips the power and returns the base itself.
  EXPECT_FLOAT_EQ(PhysicsHandle_SetLinearDamping(h, 0.19f), 0.81f);
  // The mode is global and would otherwise carry over into later tests.
  Physics_SetImmediateMode(false);

  Physics_World()->staticGridDirty = 0;
  // Static bodies live in the static grid, so disabling one marks the grid for a rebuild.
  PhysicsHandle_SetDisabled(h, true);
  EXPECT_TRUE(h->body->flags & kBodyDisabled);
  EXPECT_EQ(Physics_World()->staticGridDirty, 1);
  PhysicsHandle_SetDisabled(h, false);
  EXPECT_FALSE(h->body->flags & kBodyDisabled);
}

TEST_F(PhysicsBodyTest, ExcludeMaskChangeClearsTheCache) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
  OverlapCache* c = &h->body->overlapCache;
  // A filled box makes a clear visible. Setting the default mask of 4 again must keep it, while
  // 0x14 is a real change and resets it to an inverted, empty box.
  c->box = PhysicsTest_Box({0, 0, 0}, {1, 1, 1});
  OverlapCache_SetExcludeMask(c, 4);
  EXPECT_FLOAT_EQ(c->box.maxX, 1.0f);
  OverlapCache_SetExcludeMask(c, 0x14);
  EXPECT_EQ(c->excludeMask, 0x14);
  EXPECT_FLOAT_EQ(c->box.maxX, -kAabbEmptyValue);
}

// The reporter is called from inside the step and is given bodies, so it wraps one in a temporary
// handle to reach the assertion.
void PhysicsBodyTest_TouchHandleInStep(PhysicsBody* first, PhysicsBody*) {
  PhysicsHandle fake{};
  fake.body = first;
  PhysicsHandle_Wake(&fake);
}

TEST_F(PhysicsBodyTest, HandleOperationsDuringTheStepAssert) {
  // The threadsafe style starts the test program afresh for the child process instead of
  // continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs only in the child, so the pair reporter and the half-finished step never reach
  // this process. Unlike the debug variant, EXPECT_DEATH demands the assertion in every build.
  EXPECT_DEATH(
      {
        PhysicsHandle* a = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1});
        PhysicsHandle* b = MakeBody(kPhysicsBodyDynamic, {0.5f, 0, 0}, {1, 1, 1});
        PhysicsHandle_Wake(a);
        PhysicsHandle_Wake(b);
        Broadphase_SetPairReporter(&PhysicsBodyTest_TouchHandleInStep);
        Physics_World()->accumulator = Physics_World()->stepLength;
        Physics_Step();
      },
      "must not be used while the world steps");
}
