// Bodies of shape kind 3 collide with the triangles of their collision mesh,
// not with the mesh's box: in shape casts, in body pairs and in keyframed
// moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "foundation/tasks/task_system.h"
#include "physics/bodies/body_integration.h"
#include "physics/bodies/physics_body.h"
#include "physics/bodies/physics_handle.h"
#include "physics/geometry/collision_mesh.h"
#include "physics/narrow/convex_proxy.h"
#include "physics/narrow/mesh_body.h"
#include "physics/queries/shape_cast.h"
#include "physics/solver/keyframed_move.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/physics_world.h"
#include "platform/thread.h"
#include "tools/chunk_builder.h"
#include "tools/collision_mesh_writer.h"

class MeshBodyTest : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    Broadphase_SetPairReporter(nullptr);  // pairs go to the contact code
  }
  // Triangles (A, B, C) as single-triangle quads; the mesh is owned by the
  // fixture's shape list.
  CollisionMesh* Mesh(const std::vector<Vec3>& corners, uint16_t flags = 0) {
    CollisionMeshDesc d;
    for (const Vec3& v : corners) d.vertices.insert(d.vertices.end(), {v.x, v.y, v.z});
    for (uint16_t i = 0; size_t(i) + 2 < corners.size(); i += 3) d.quads.insert(d.quads.end(), {i, uint16_t(i + 1), uint16_t(i + 2), 0xFFFFu});
    d.defaultFlags = flags;
    return Load(d);
  }
  CollisionMesh* Load(const CollisionMeshDesc& d) {
    ChunkBuilder b;
    CollisionMeshWriter_Write(b, d);
    const std::vector<uint8_t> bytes = b.Take();
    MemReadStream s(bytes.data(), uint32_t(bytes.size()));
    ChunkReader_EnterBody(&s, uint32_t(bytes.size()));
    CollisionMesh* m = new CollisionMesh;
    shapes_.push_back(m);
    EXPECT_TRUE(CollisionMesh_Load(m, &s, nullptr));
    return m;
  }
  // A body of the type whose shape is the mesh, as kind 3, at `at` (the
  // mesh's local frame moved there).
  PhysicsBody* MeshBody(int32_t type, CollisionMesh* mesh, Vec3 at) {
    PhysicsHandle* h = PhysicsHandle_Create(type);
    PhysicsHandle_SetShape(h, mesh);
    PhysicsHandle_SetShapeKind(h, int32_t(kShapeKindMesh));
    PhysicsHandle_Teleport(h, at);
    h->body->flags &= ~kBodyAsleep;
    PhysicsBody_UpdateBounds(h->body, 0);
    return h->body;
  }
  static ShapeCastQuery BoxCast(Vec3 start, Vec3 motion, float half) {
    ShapeCastQuery q;
    q.start = Vec4_FromVec3(start);
    q.motion = Vec4_FromVec3(motion);
    q.halfExtents = Vec4{half, half, half, 0};
    q.flags = kShapeCastStatic | kShapeCastKinematic;
    return q;
  }
};

TEST_F(MeshBodyTest, TheShapeInstanceCarriesTheMeshOfAMeshShapeOnly) {
  CollisionMesh* mesh = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}});
  PhysicsBody* b = MeshBody(kPhysicsBodyStatic, mesh, {0, 0, 0});
  ASSERT_NE(b->shape, nullptr);
  EXPECT_EQ(b->shape->mesh, mesh);
  EXPECT_EQ(MeshBody_TriangleSlots(b), 2u);
  Vec4 tri[3];
  uint16_t flags = 0;
  EXPECT_TRUE(MeshBody_Triangle(b, 0, tri, &flags));
  EXPECT_FALSE(MeshBody_Triangle(b, 1, tri, &flags)) << "a single triangle has no second half";
  PhysicsHandle* plain = MakeBody(kPhysicsBodyStatic, {5, 0, 0}, {1, 1, 1});
  EXPECT_EQ(plain->body->shape->mesh, nullptr);
  // Kind 3 on a plain box: no mesh, no collision (a cast passes through).
  ShapeCastResult r;
  Physics_ShapeCast(&r, BoxCast({5, -3, 0}, {0, 6, 0}, 0.25f));
  EXPECT_EQ(r.bodyId, plain->body->id) << "as a box it blocks";
  PhysicsHandle_SetShapeKind(plain, int32_t(kShapeKindMesh));
  Physics_ShapeCast(&r, BoxCast({5, -3, 0}, {0, 6, 0}, 0.25f));
  EXPECT_EQ(r.bodyId, -1);
  EXPECT_NEAR(r.position.y, 3.0f, 1e-5f);
}

TEST_F(MeshBodyTest, CastsMeetTheTrianglesNotTheBox) {
  // One triangle covering the x < z half of a 4 x 4 square at y = 0 inside
  // a mesh box of 4 x 1 x 4 (a second, far triangle makes the box tall).
  CollisionMesh* mesh = Mesh({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {3.9f, 1, 0}, {4, 1, 0}, {4, 1, 0.1f}});
  PhysicsBody* b = MeshBody(kPhysicsBodyStatic, mesh, {0, 0, 0});
  ShapeCastResult r;
  // Down through the empty half: nothing in the way.
  Physics_ShapeCast(&r, BoxCast({3, -2, 1}, {0, 3, 0}, 0.25f));
  EXPECT_NEAR(r.position.y, 1.0f, 1e-5f);
  EXPECT_EQ(r.bodyId, -1);
  // Down onto the triangle: 0.005 short of it, the body named.
  ShapeCastQuery q = BoxCast({1, -2, 3}, {0, 3, 0}, 0.25f);
  q.flags |= kShapeCastSinglePass;
  Physics_ShapeCast(&r, q);
  EXPECT_NEAR(r.position.y, -0.255f, 1e-4f);
  EXPECT_EQ(r.bodyId, b->id);
  // Starting in the triangle: the cast ends at once with its normal.
  Physics_ShapeCast(&r, BoxCast({1, -0.1f, 3}, {0, 1, 0}, 0.25f));
  EXPECT_EQ(r.position.y, -0.1f);
  EXPECT_EQ(r.bodyId, b->id);
  EXPECT_NEAR(std::fabs(r.normal.y), 1.0f, 1e-5f);
}

TEST_F(MeshBodyTest, EqualTimeMeshTrianglesTheMoreOpposedNormalWins) {
  // A floor (y = 0) and a wall (x = 0.75) met at exactly the same time by
  // a box moving along (1, 2, 0): the floor opposes the motion more. Both
  // orders of the triangles give the floor.
  const std::vector<Vec3> floor = {{-3, 0, -3}, {3, 0, 3}, {3, 0, -3}};
  const std::vector<Vec3> wall = {{0.75f, 3, -3}, {0.75f, -3, -3}, {0.75f, 0, 3}};
  for (int order = 0; order < 2; ++order) {
    std::vector<Vec3> corners = order ? wall : floor;
    const std::vector<Vec3>& second = order ? floor : wall;
    corners.insert(corners.end(), second.begin(), second.end());
    CollisionMesh* mesh = Mesh(corners);
    const float z = 10.0f * float(order);  // the two meshes apart
    PhysicsBody* b = MeshBody(kPhysicsBodyStatic, mesh, {0, 0, z});
    ShapeCastQuery q = BoxCast({0, -1, z}, {0.5f, 1, 0}, 0.5f);
    q.flags |= kShapeCastSinglePass;
    ShapeCastResult r;
    Physics_ShapeCast(&r, q);
    EXPECT_EQ(r.bodyId, b->id) << order;
    EXPECT_NEAR(r.normal.y, -1.0f, 1e-5f) << "the floor wins, order " << order;
    EXPECT_NEAR(r.normal.x, 0.0f, 1e-5f) << order;
  }
}

TEST_F(MeshBodyTest, ADroppedBoxRestsOnAMeshFloorAndFallsPastItsEmptyHalf) {
  TaskSystem_Shutdown();
  PlatThread_OverrideHardwareThreads(1);
  TaskSystem_Init();
  CollisionMesh* mesh = Mesh({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {3.9f, 1, 0}, {4, 1, 0}, {4, 1, 0.1f}});
  MeshBody(kPhysicsBodyStatic, mesh, {0, 0, 0});
  PhysicsHandle* on = MakeBody(kPhysicsBodyDynamic, {1, -1, 3}, {0.25f, 0.25f, 0.25f});
  PhysicsHandle* past = MakeBody(kPhysicsBodyDynamic, {3, -1, 1}, {0.25f, 0.25f, 0.25f});
  PhysicsHandle_Wake(on);
  PhysicsHandle_Wake(past);
  PhysicsWorld* w = Physics_World();
  for (int i = 0; i < 120; ++i) {
    w->timeScale = 1.0f;
    w->accumulator += w->stepLength;
    Physics_Step();
  }
  EXPECT_NEAR(on->body->centre.y, -0.25f, 0.03f) << "resting on the triangle";
  EXPECT_GT(past->body->centre.y, 1.5f) << "no triangle under it: it fell through the mesh's box";
  PlatThread_OverrideHardwareThreads(0);
}

TEST_F(MeshBodyTest, ACharacterLandsOnAMeshFloorAndWalksIntoAMeshWall) {
  CollisionMeshDesc grid = CollisionMeshDesc_Grid(8, 8, 1.0f);
  CollisionMesh* floor = Load(grid);
  MeshBody(kPhysicsBodyStatic, floor, {-4, 0, -4});
  CollisionMesh* wall = Mesh({{1, 0, -3}, {1, -3, -3}, {1, 0, 3}});  // faces -x
  MeshBody(kPhysicsBodyStatic, wall, {0, 0, 0});
  PhysicsHandle* h = MakeBody(kPhysicsBodyKeyframed, {0, -1.2f, 0}, {0.3f, 0.9f, 0.3f});
  PhysicsBody* c = h->body;
  c->flags &= ~(kBodyGravity | kBodyAsleep | kBodyKeepSlideLength | kBodyRuleIdentity);
  c->flags |= kBodyRuleUpright;
  c->freeVelocity = Vec4{0, 9, 0, 0};
  c->drivenVelocity = Vec4{5.0f / 90.0f, 0, 0, 0};
  PhysicsWorld* w = Physics_World();
  for (int frame = 0; frame < 4; ++frame) {
    w->timeScale = 1.0f;
    w->stepsThisFrame = 7.0f;
    w->firstStepOfFrame = 1;
    PhysicsBody_MoveKeyframed(c);
    if (frame == 0) {
      // Landed in this frame: on the floor's triangles, a skin or so above.
      EXPECT_TRUE(c->flags & kBodySupported);
      EXPECT_EQ(c->freeVelocity.y, 0.0f);
      EXPECT_GT(c->centre.y, -0.92f);
      EXPECT_LT(c->centre.y, -0.9f);
    }
  }
  EXPECT_GT(c->centre.x, 1.0f - 0.3f - 0.02f) << "walked up to the mesh wall";
  EXPECT_LT(c->centre.x, 1.0f - 0.3f) << "and not into it";
}
