// The shots' view tests in a small written world of square walls: the
// probe's sweep and the rays to the subject decide how much of a camera
// move may stay.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/streams/chunk_stream.h"
#include "foundation/streams/memory_stream.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"
#include "game/cameras/bulletcam/bullet_cam_view.h"
#include "game/cameras/tests/bullet_cam_test_support.h"
#include "physics/world/world_collision.h"
#include "resources/chunk_dispatcher.h"
#include "tools/world_collision_writer.h"

namespace bullet_cam_view_test {

constexpr uint32_t kViewKind = 0x5eed0002u;
class ViewShot : public BulletCamShot {
 public:
  uint32_t TypeHash() const override { return kViewKind; }
  void Init(const AttribSet*, const AttribSet*, const AttribSet*) override {}
  void ComputeCamera(Vec3*, Vec3*, Vec3*, Matrix3*) override {}
};

using ViewWall = BulletCamTestWall;

class BulletCamViewTest : public ::testing::Test {
 protected:
  void TearDown() override { BulletCamTest_FreeWorld(); }
  void World(const std::vector<ViewWall>& walls) { ASSERT_TRUE(BulletCamTest_World(walls)); }
  void Load(const PhenWriterLevel& level) { ASSERT_TRUE(BulletCamTest_LoadWorld(level)); }
  bool Clear(const Vec3& a, const Vec3& b, const Vec3& subject, Vec3* outA, Vec3* outB) {
    return BulletCamShot_ClearView(&shot, a, b, subject, nullptr, outA, outB);
  }
  ViewShot shot;
};

TEST_F(BulletCamViewTest, TwoPointsThatMeetAreTestedWithRaysOnly) {
  World({{0, 0, 5, 1}});
  Vec3 a2, b2;
  const Vec3 a{0, 0, 0}, b{0, 0, 0.0005f};
  EXPECT_FALSE(Clear(a, b, Vec3{0, 0, 10}, &a2, &b2)) << "the wall hides the subject";
  EXPECT_TRUE(Clear(a, b, Vec3{5, 0, 3}, &a2, &b2));
  EXPECT_EQ(b2.z, b.z) << "a single point keeps its move";
}

TEST_F(BulletCamViewTest, AFreeMoveStaysWholeAndABlockedOneIsCutFromTheFreeEnd) {
  World({{0, 0, 6.085f, 1}});
  Vec3 a2, b2;
  // Free over the whole way (beside the wall).
  ASSERT_TRUE(Clear(Vec3{3, 0, 0}, Vec3{3, 0, 10}, Vec3{8, 0, 3}, &a2, &b2));
  EXPECT_EQ(a2.z, 0.0f);
  EXPECT_EQ(b2.z, 10.0f);
  // The probe stops 0.6 of the way from A (0.085 short of the wall); from B
  // it gets less than half: with a clear fraction of 0.5 A's side is kept.
  shot.clearFraction = 0.5f;
  ASSERT_TRUE(Clear(Vec3{0, 0, 0}, Vec3{0, 0, 10}, Vec3{5, 0, 3}, &a2, &b2));
  EXPECT_EQ(a2.z, 0.0f);
  EXPECT_NEAR(b2.z, 6.0f, 0.01f);
  shot.clearFraction = 0.7f;
  EXPECT_FALSE(Clear(Vec3{0, 0, 0}, Vec3{0, 0, 10}, Vec3{5, 0, 3}, &a2, &b2)) << "neither end gets 0.7";
}

TEST_F(BulletCamViewTest, AStartInsideGeometryIsTriedFromTheOtherEnd) {
  World({{0, 0, 0, 1}});
  Vec3 a2, b2;
  shot.clearFraction = 0.5f;
  // A sits in the wall: nothing from A's side; from B the probe gets to
  // 0.085 in front of the wall.
  ASSERT_TRUE(Clear(Vec3{0, 0, 0}, Vec3{0, 0, 10}, Vec3{5, 0, 5}, &a2, &b2));
  EXPECT_NEAR(a2.z, 0.085f, 0.01f);
  EXPECT_EQ(b2.z, 10.0f);
}

TEST_F(BulletCamViewTest, AnEndThatCannotSeeDropsItsSideEvenWhenTheOtherPointWould) {
  // The subject at (10, 0, 0) is hidden from A (0, 0, 0) by a wall turned
  // along x; B (0, 0, 10) sees it. Both ends are free: A's side is tried
  // first (a tie) and dropped although its far point B sees; B's side needs
  // A to see: nothing is left.
  PhenWriterLevel level;
  level.vertices = {Vec3{5, 1, -1}, Vec3{5, 1, 1}, Vec3{5, -1, 1}, Vec3{5, -1, -1}};
  PhenWriterRecord front, back;
  front.a = 0, front.b = 1, front.c = 2, front.d = 3;
  back.a = 0, back.b = 3, back.c = 2, back.d = 1;
  level.records = {front, back};
  Load(level);
  Vec3 a2, b2;
  ASSERT_TRUE(BulletCam_SeesBothWays(Vec3{0, 0, 10}, Vec3{10, 0, 0}, 0));
  ASSERT_FALSE(BulletCam_SeesBothWays(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0));
  EXPECT_FALSE(Clear(Vec3{0, 0, 0}, Vec3{0, 0, 10}, Vec3{10, 0, 0}, &a2, &b2));
}

TEST_F(BulletCamViewTest, ACameraSweepStepsBehindOrBesideTheCentre) {
  World({{-3, 0, 0, 1}});
  Matrix3 basis = Matrix3_Identity();  // the bullet flies along +z
  Vec3 out;
  EXPECT_TRUE(BulletCamShot_CameraSweepClear(Vec3{0, 0, -4}, basis, Vec3{0, 0, 0}, 0.0f, 3.0f, -1, &out));
  EXPECT_NEAR(out.z, -3.0f, 1e-5f) << "angle 0: behind along the path";
  EXPECT_FALSE(BulletCamShot_CameraSweepClear(Vec3{-3, 0, -2}, basis, Vec3{0, 0, 0}, 1.5707964f, 3.0f, -1, &out))
      << "the step to the side crosses the wall";
  EXPECT_NEAR(out.x, -3.0f, 1e-5f);
  EXPECT_EQ(BulletCam_CollisionIdOf(123456u), -1) << "no such entity";
}

}  // namespace bullet_cam_view_test
