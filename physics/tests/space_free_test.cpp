// Space-free tests against bodies of the broadphase grids and the static
// world triangles (loaded from a writer's "PHEN" chunk), and the small ray
// and segment tests beside them.
#include "physics/queries/space_free.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/streams/memory_stream.h"
#include "physics/geometry/box_volume.h"
#include "physics/tests/physics_test_support.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/chunk_builder.h"
#include "tools/world_collision_writer.h"

// Checks whether a box placed at a point counts as free, with and without a rotation, against one
// static body and a one-quad floor, and tests ray and segment helpers on bare numbers. For each
// fixture test, setup writes the floor to a chunk file in memory and feeds it through the
// dispatcher, so the queries run on loaded data. The collision data and dispatcher are global, so
// both are cleared after each test. The y axis points down: a box above the floor has negative y.
class SpaceFreeTest : public PhysicsWorldFixture {
 protected:
  void SetUp() override {
    PhysicsWorldFixture::SetUp();
    ChunkDispatcher_Reset();
    ASSERT_TRUE(WorldCollision_Install());
    // A floor at y = 0 from -5 to 5 (x, z), excluded by mask 0x20.
    PhenWriterLevel level;
    level.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // The fourth corner index makes this a quad of two triangles; 0x20 is the record's surface
    // flags, which a query's exclude mask is matched against.
    level.records.push_back(PhenWriterRecord{0, 1, 2, 3, 0x20, 0, 0});
    const std::vector<uint8_t> file = PhenWriter_File(level);
    MemReadStream s(file.data(), uint32_t(file.size()));
    ASSERT_TRUE(ChunkReader_ReadFileHeader(&s));
    // The work happens in the call itself, which returns false once no chunk is left.
    while (Chunk_Dispatch(&s, -1)) {
    }
    // Without a loaded floor, the tests that expect free space would pass for the wrong reason. A
    // fatal failure here makes gtest skip the test body.
    ASSERT_EQ(WorldCollision_Get()->recordCount, 1u);
    BoxVolume_Construct(&unit_, Aabb{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f});
  }
  void TearDown() override {
    WorldCollision_Free();
    ChunkDispatcher_Reset();
    PhysicsWorldFixture::TearDown();
  }
  BoxVolume unit_;
};

TEST_F(SpaceFreeTest, BodiesOtherThanTheIgnoredOneBlock) {
  // At y = -3 the probe box ends at y = -2.5, well clear of the floor, so only the crate can block
  // it.
  PhysicsHandle* crate = MakeBody(kPhysicsBodyStatic, {0, -3, 0}, {0.5f, 0.5f, 0.5f});
  Physics_World()->staticGridDirty = 1;
  EXPECT_FALSE(Physics_IsSpaceFree({0.6f, -3, 0}, unit_, 0, -1));
  EXPECT_TRUE(Physics_IsSpaceFree({0.6f, -3, 0}, unit_, 0, crate->bodyId)) << "only the ignored body";
  EXPECT_TRUE(Physics_IsSpaceFree({1.1f, -3, 0}, unit_, 0, -1));
  const Matrix3 identity = Matrix3_Identity();
  // The last two arguments choose static and moving bodies; world triangles are tested whatever
  // they are.
  EXPECT_FALSE(Physics_IsSpaceFreeOriented({0.6f, -3, 0}, identity, unit_, 0, -1, true, false));
  EXPECT_TRUE(Physics_IsSpaceFreeOriented({0.6f, -3, 0}, identity, unit_, 0, -1, false, true))
      << "a static body is not a moving one";
  EXPECT_TRUE(Physics_IsSpaceFreeOriented({0.6f, -3, 0}, identity, unit_, 0, -1, false, false))
      << "triangles only";
}

TEST_F(SpaceFreeTest, WorldTrianglesBlockTouchingToo) {
  EXPECT_FALSE(Physics_IsSpaceFree({0, 0, 0}, unit_, 0, -1)) << "through the floor";
  // The box bottom is at -0.5 + 0.5 = 0, exactly on the floor, and contact counts as blocked.
  EXPECT_FALSE(Physics_IsSpaceFree({0, -0.5f, 0}, unit_, 0, -1)) << "resting on it (touching)";
  EXPECT_TRUE(Physics_IsSpaceFree({0, -0.51f, 0}, unit_, 0, -1));
  EXPECT_TRUE(Physics_IsSpaceFree({0, 0, 0}, unit_, 0x20, -1)) << "excluded surface";
  // Turned 45 degrees about z, the box reaches further down.
  const float c = std::sqrt(0.5f);
  const Matrix3 turned{{{c, -c, 0}, {c, c, 0}, {0, 0, 1}}};
  EXPECT_TRUE(Physics_IsSpaceFreeOriented({0, -0.6f, 0}, Matrix3_Identity(), unit_, 0, -1, false, false));
  // Turned, the half height grows from 0.5 to about 0.707, so the bottom reaches 0.107 past the
  // floor; at y = -0.75 it stops 0.043 short.
  EXPECT_FALSE(Physics_IsSpaceFreeOriented({0, -0.6f, 0}, turned, unit_, 0, -1, false, false));
  EXPECT_TRUE(Physics_IsSpaceFreeOriented({0, -0.75f, 0}, turned, unit_, 0, -1, false, false));
}

TEST_F(SpaceFreeTest, OversizedBoxesAreFreeAndNanBoxesAreNot) {
  BoxVolume huge;
  BoxVolume_Construct(&huge, Aabb{-150, 150, -1, 1, -1, 1});
  // This box spans y from -1 to 1 and crosses the floor, so the free answer comes from its
  // 300-unit length alone.
  EXPECT_TRUE(Physics_IsSpaceFree({0, 0, 0}, huge, 0, -1));
  EXPECT_TRUE(Physics_IsSpaceFreeOriented({0, 0, 0}, Matrix3_Identity(), huge, 0, -1, true, true));
  const float nan = std::nanf("");
  // Nothing stands near y = -3 in this test, so the NaN alone causes the refusal.
  EXPECT_FALSE(Physics_IsSpaceFree({nan, -3, 0}, unit_, 0, -1));
  BoxVolume broken;
  BoxVolume_Construct(&broken, Aabb{-0.5f, 0.5f, -0.5f, nan, -0.5f, 0.5f});
  EXPECT_FALSE(Physics_IsSpaceFree({0, -3, 0}, broken, 0, -1));
  EXPECT_FALSE(Physics_IsSpaceFreeOriented({0, -3, 0}, Matrix3_Identity(), broken, 0, -1, true, true));
}

TEST(SpaceFreeRayTest, TriangleRayIntersect) {
  // With unit legs along x and z, a hit point's x and z are its barycentric weights.
  const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 0, 1};
  bool front = true;
  float t = 0;
  ASSERT_TRUE(Triangle_RayIntersect({0.2f, 2, 0.2f}, {0, -1, 0}, a, b, c, &front, &t));
  EXPECT_FLOAT_EQ(t, 2.0f);
  const bool fromAbove = front;
  ASSERT_TRUE(Triangle_RayIntersect({0.2f, -2, 0.2f}, {0, 1, 0}, a, b, c, &front, &t));
  EXPECT_NE(front, fromAbove) << "the other side";
  EXPECT_FALSE(Triangle_RayIntersect({0.2f, 1, 0.2f}, {1, 0, 0}, a, b, c, &front, &t)) << "parallel";
  EXPECT_FALSE(Triangle_RayIntersect({0.8f, 1, 0.8f}, {0, -1, 0}, a, b, c, &front, &t)) << "u + v > 1";
  ASSERT_TRUE(Triangle_RayIntersect({0.2f, -1, 0.2f}, {0, -1, 0}, a, b, c, &front, &t));
  EXPECT_FLOAT_EQ(t, -1.0f) << "behind the origin: the caller limits t";
}

TEST(SpaceFreeRayTest, SegmentClosestParameters) {
  float s = -1, t = -1;
  // The lines cross in x and y at the origin, one unit apart in z: s = 1/2 and t = 1/4.
  EXPECT_TRUE(Segment_ClosestParameters({-1, 0, 0}, {1, 0, 0}, {0, -1, 1}, {0, 3, 1}, &s, &t));
  EXPECT_FLOAT_EQ(s, 0.5f);
  EXPECT_FLOAT_EQ(t, 0.25f);
  // Closest points at a segment's end are refused, so both parameters must lie strictly inside.
  EXPECT_FALSE(Segment_ClosestParameters({0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, &s, &t)) << "s = 0";
  EXPECT_FALSE(Segment_ClosestParameters({-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, &s, &t)) << "t = 0";
  EXPECT_FALSE(Segment_ClosestParameters({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}, &s, &t)) << "parallel";
}
