#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math/quat.h"
#include "foundation/spatial/bvh4.h"
#include "physics/bodies/body_placement.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/contacts/body_pairs.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"

class BodyPlacementTest : public PhysicsWorldFixture {};

TEST_F(BodyPlacementTest, SetPositionToTheSameOriginDoesNothing) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {1, 2, 3}, {1, 1, 1});
  PhysicsBody* b = h->body;
  TouchRecord* marker = reinterpret_cast<TouchRecord*>(b);  // never read
  b->touched = marker;
  b->flags |= kBodyImpactReported | kBodyAsleep;
  b->previousCentre = Vec4{0, 2, 3, 0};
  PhysicsBody_SetPosition(b, Vec4{1, 2, 3, 0});
  EXPECT_EQ(b->touched, marker);
  EXPECT_TRUE(b->flags & kBodyImpactReported);
  EXPECT_TRUE(b->flags & kBodyAsleep);
  EXPECT_FLOAT_EQ(b->previousCentre.x, 0.0f);
  // Another origin clears the contacts and places both centres.
  PhysicsBody_SetPosition(b, Vec4{4, 2, 3, 0});
  EXPECT_EQ(b->touched, nullptr);
  EXPECT_FALSE(b->flags & kBodyImpactReported);
  EXPECT_FLOAT_EQ(b->centre.x, 4.0f);
  EXPECT_FLOAT_EQ(b->previousCentre.x, 4.0f);
  EXPECT_FLOAT_EQ(b->box.minX, 3.0f);
  EXPECT_FLOAT_EQ(b->worldVertices[0].x, 3.0f);
}

TEST_F(BodyPlacementTest, TeleportedSphereGetsItsBoxAtTheNewPlace) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {0.5f, 0.5f, 0.5f});
  PhysicsHandle_SetShapeKind(h, 1);
  PhysicsBody_SetPosition(h->body, Vec4{10, 0, 0, 0});
  EXPECT_FLOAT_EQ(h->body->box.minX, 9.5f);
  EXPECT_FLOAT_EQ(h->body->box.maxX, 10.5f);
}

TEST_F(BodyPlacementTest, MoveToReadsAsVelocityUpToTheTeleportDistance) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyKinematic, {0, 0, 0}, {1, 1, 1});
  PhysicsBody* b = h->body;
  b->flags |= kBodyAsleep;
  b->restTime = 2.0f;
  PhysicsBody_MoveTo(b, Vec4{3, 0, 0, 0});
  EXPECT_FLOAT_EQ(b->previousCentre.x, 0.0f);
  EXPECT_FLOAT_EQ(b->centre.x, 3.0f);
  EXPECT_FALSE(b->flags & kBodyAsleep);  // a moved kinematic body wakes
  EXPECT_FLOAT_EQ(b->restTime, 0.0f);
  EXPECT_FLOAT_EQ(b->box.minX, -1.0f);  // the box covers both centres
  EXPECT_FLOAT_EQ(b->box.maxX, 4.0f);
  PhysicsBody_MoveTo(b, Vec4{303, 0, 0, 0});
  EXPECT_FLOAT_EQ(b->previousCentre.x, 303.0f);
  // 257 units exactly is already a teleport; just below it is not.
  PhysicsBody_MoveTo(b, Vec4{303, 257, 0, 0});
  EXPECT_FLOAT_EQ(b->previousCentre.y, 257.0f);
  PhysicsBody_MoveTo(b, Vec4{303, 1, 0, 0});
  EXPECT_FLOAT_EQ(b->previousCentre.y, 257.0f);
}

TEST_F(BodyPlacementTest, ContactFeatureTable) {
  PhysicsHandle* h = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 2, 3});
  PhysicsBody* b = h->body;
  Vec4 p[4];
  // Straight down -y: the face across row 1 at y = +2 (farthest along +y).
  ASSERT_EQ(PhysicsBody_GetContactFeature(b, p, Vec4{0, -1, 0, 0}), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(p[i].y, 2.0f);
  EXPECT_FLOAT_EQ(p[0].x, 1.0f);
  EXPECT_FLOAT_EQ(p[0].z, 3.0f);
  EXPECT_FLOAT_EQ(p[1].z, -3.0f);
  EXPECT_FLOAT_EQ(p[2].x, -1.0f);
  // 0.5 degrees off the axis still gives the face; 1 degree gives a corner.
  const float half = 0.5f * 3.14159265f / 180.0f;
  EXPECT_EQ(PhysicsBody_GetContactFeature(b, p, Vec4{std::sin(half), 0, -std::cos(half), 0}), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i].z, 3.0f, 1e-6f);
  EXPECT_EQ(PhysicsBody_GetContactFeature(b, p, Vec4{0.0123f, 0.0123f, -0.99985f, 0}), 1u);
  // Perpendicular to row 0 within 0.0026: the edge along row 0.
  const Vec4 d = Vec4{0.002f, -0.7071f, -0.7071f, 0};
  ASSERT_EQ(PhysicsBody_GetContactFeature(b, p, d), 2u);
  EXPECT_FLOAT_EQ(p[0].x, 1.0f);
  EXPECT_FLOAT_EQ(p[1].x, -1.0f);
  EXPECT_FLOAT_EQ(p[0].y, 2.0f);
  EXPECT_FLOAT_EQ(p[0].z, 3.0f);
  // Otherwise a corner.
  ASSERT_EQ(PhysicsBody_GetContactFeature(b, p, Vec4{-0.5f, 0.5f, -0.7071f, 0}), 1u);
  EXPECT_FLOAT_EQ(p[0].x, 1.0f);
  EXPECT_FLOAT_EQ(p[0].y, -2.0f);
  EXPECT_FLOAT_EQ(p[0].z, 3.0f);
  // A turned box uses its own axes.
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 1, 0}, 3.14159265f / 2.0f);
  Matrix3 m;
  Quat_ToMatrix3(q, &m);
  for (int k = 0; k < 3; ++k) b->rows[k] = Vec4_FromVec3(Matrix3_Column(m, k));
  ASSERT_EQ(PhysicsBody_GetContactFeature(b, p, Vec4{-1, 0, 0, 0}), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(p[i].x, 3.0f, 1e-5f);  // local z now along world x

  // A sphere: one point a radius against the direction.
  PhysicsHandle* s = MakeBody(kPhysicsBodyDynamic, {0, 5, 0}, {0.5f, 0.5f, 0.5f});
  s->body->shapeKind = 1;
  ASSERT_EQ(PhysicsBody_GetContactFeature(s->body, p, Vec4{0, -1, 0, 0}), 1u);
  EXPECT_FLOAT_EQ(p[0].y, 5.5f);
  // A row of spheres along x (half length 2, radius 0.5): the end sphere
  // farther along -d.
  PhysicsHandle* c = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {2.0f, 0.5f, 0.5f});
  c->body->shapeKind = 2;
  ASSERT_EQ(PhysicsBody_GetContactFeature(c->body, p, Vec4{0.6f, -0.8f, 0, 0}), 1u);
  EXPECT_FLOAT_EQ(p[0].x, -1.5f - 0.3f);
  EXPECT_FLOAT_EQ(p[0].y, 0.4f);
  ASSERT_EQ(PhysicsBody_GetContactFeature(c->body, p, Vec4{-0.6f, -0.8f, 0, 0}), 1u);
  EXPECT_FLOAT_EQ(p[0].x, 1.5f + 0.3f);
  // No shape, no points.
  EXPECT_EQ(PhysicsBody_GetContactFeature(PhysicsHandle_Create(kPhysicsBodyDynamic)->body, p, d), 0u);
}

TEST_F(BodyPlacementTest, ConstraintLinksUnlinkAnywhere) {
  PhysicsBody* b = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1})->body;
  int c[3];
  for (int& k : c) ASSERT_TRUE(PhysicsBody_LinkConstraint(b, &k));
  ASSERT_EQ(b->constraintHead->constraint, &c[2]);
  ASSERT_EQ(b->constraintTail->constraint, &c[0]);
  int other = 0;
  PhysicsBody_RemoveConstraint(b, &other);  // no link: nothing changes
  PhysicsBody_RemoveConstraint(b, &c[1]);   // the middle one
  EXPECT_EQ(b->constraintHead->next, b->constraintTail);
  EXPECT_EQ(b->constraintTail->previous, b->constraintHead);
  PhysicsBody_RemoveConstraint(b, &c[0]);  // the tail
  EXPECT_EQ(b->constraintTail, b->constraintHead);
  EXPECT_EQ(b->constraintTail->next, nullptr);
  PhysicsBody_RemoveConstraint(b, &c[2]);  // the head, last
  EXPECT_EQ(b->constraintHead, nullptr);
  EXPECT_EQ(b->constraintTail, nullptr);
  // Freeing the body frees what is left.
  ASSERT_TRUE(PhysicsBody_LinkConstraint(b, &c[0]));
  ConstraintLinks_Free(b);
  EXPECT_EQ(b->constraintHead, nullptr);
}

struct BodyPlacementMeshVisits {
  std::vector<uint32_t> items;
};
void BodyPlacementTest_Visit(uint32_t item, void* context) {
  static_cast<BodyPlacementMeshVisits*>(context)->items.push_back(item);
}

TEST_F(BodyPlacementTest, MeshBoxQueryVisitsOverlappingLeaves) {
  Bvh4 tree;
  tree.nodeCount = 2;
  tree.nodes = Bvh4_AllocNodes(2);
  ASSERT_NE(tree.nodes, nullptr);
  // Node 0: a leaf of 3 triangles at 10 in slot 0, node 1 in slot 2.
  Bvh4Node_SetBox(&tree.nodes[0], 0, Aabb{0, 1, 0, 1, 0, 1});
  tree.nodes[0].child[0] = (10u << 8) | 3u;
  Bvh4Node_SetBox(&tree.nodes[0], 2, Aabb{5, 9, 0, 1, 0, 1});
  tree.nodes[0].child[2] = 1u << 8;
  Bvh4Node_SetBox(&tree.nodes[1], 1, Aabb{5, 6, 0, 1, 0, 1});
  tree.nodes[1].child[1] = (20u << 8) | 2u;
  Bvh4Node_SetBox(&tree.nodes[1], 3, Aabb{8, 9, 0, 1, 0, 1});
  tree.nodes[1].child[3] = (30u << 8) | 1u;
  struct Case {
    Aabb box;
    std::vector<uint32_t> expect;
  };
  const Case cases[] = {
      {Aabb{0.2f, 0.3f, 0.2f, 0.3f, 0.2f, 0.3f}, {10, 11, 12}},
      {Aabb{6, 7, 0, 1, 0, 1}, {20, 21}},            // touches leaf 20's box at a face
      {Aabb{-5, 20, -5, 5, -5, 5}, {10, 11, 12, 20, 21, 30}},
      {Aabb{2, 4, 0, 1, 0, 1}, {}},
  };
  for (const Case& c : cases) {
    BodyPlacementMeshVisits v;
    CollisionMesh_QueryBox(&tree, c.box, &BodyPlacementTest_Visit, &v);
    EXPECT_EQ(v.items, c.expect);
  }
  Bvh4_Free(&tree);
}

TEST_F(BodyPlacementTest, MeshBoxQueryWalksPastAHundredAndTwentyEightPending) {
  // Each node pushes three children that name the last node (the only
  // leaf) and then its successor, which is taken next: the three stay
  // pending, so the walk needs about 3 x 200 pending entries.
  const uint32_t count = 200;
  Bvh4 tree;
  tree.nodeCount = count;
  tree.nodes = Bvh4_AllocNodes(count);
  ASSERT_NE(tree.nodes, nullptr);
  const Aabb all{0, 1, 0, 1, 0, 1};
  for (uint32_t i = 0; i + 1 < count; ++i) {
    for (uint32_t k = 0; k < 4; ++k) Bvh4Node_SetBox(&tree.nodes[i], k, all);
    for (uint32_t k = 0; k < 3; ++k) tree.nodes[i].child[k] = (count - 1) << 8;
    tree.nodes[i].child[3] = (i + 1) << 8;
  }
  Bvh4Node_SetBox(&tree.nodes[count - 1], 0, all);
  tree.nodes[count - 1].child[0] = (7u << 8) | 1u;
  // A backward index is never followed.
  Bvh4Node_SetBox(&tree.nodes[count - 1], 1, all);
  tree.nodes[count - 1].child[1] = 1u << 8;
  BodyPlacementMeshVisits v;
  CollisionMesh_QueryBox(&tree, all, &BodyPlacementTest_Visit, &v);
  // Every path reaches the leaf: three copies per chain node plus the end.
  EXPECT_EQ(v.items.size(), size_t(3 * (count - 1) + 1));
  Bvh4_Free(&tree);
}

TEST_F(BodyPlacementTest, MovingABodyRemovesItsPairsAndWakesThePartners) {
  PhysicsBody* a = MakeBody(kPhysicsBodyDynamic, {0, 0, 0}, {1, 1, 1})->body;
  PhysicsBody* b = MakeBody(kPhysicsBodyDynamic, {1.5f, 0, 0}, {1, 1, 1})->body;
  PhysicsBody* c = MakeBody(kPhysicsBodyDynamic, {0, 1.5f, 0}, {1, 1, 1})->body;
  PhysicsBody* k = MakeBody(kPhysicsBodyKinematic, {-1.5f, 0, 0}, {1, 1, 1})->body;
  ASSERT_NE(BodyPair_Get(a, b), nullptr);
  ASSERT_NE(BodyPair_Get(b, c), nullptr);
  ASSERT_NE(BodyPair_Get(a, k), nullptr);
  ASSERT_EQ(BodyPairs_Count(), 3u);
  b->flags |= kBodyAsleep;
  c->flags |= kBodyAsleep;
  // A kinematic body keeps its pairs when moved.
  PhysicsBody_MoveTo(k, Vec4{-1.4f, 0, 0, 0});
  EXPECT_EQ(BodyPairs_Count(), 3u);
  PhysicsBody_MoveTo(a, Vec4{0.1f, 0, 0, 0});
  EXPECT_EQ(BodyPairs_Count(), 1u);  // b with c stays
  EXPECT_FALSE(b->flags & kBodyAsleep);
  EXPECT_TRUE(c->flags & kBodyAsleep);
  // A teleport does the same.
  b->flags |= kBodyAsleep;
  PhysicsBody_SetPosition(c, Vec4{0, 9, 0, 0});
  EXPECT_EQ(BodyPairs_Count(), 0u);
  EXPECT_FALSE(b->flags & kBodyAsleep);
}
