// Character occluder shapes from posed skeletons of the two known layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/scene/queue/occluders.h"

namespace {

// A skeleton of n bones on the x axis, one metre apart, with world axes.
std::vector<OccluderBone> LineSkeleton(uint32_t n) {
  // Bone i sits at x = i, so a shape spanning bones a and b is centred at (a + b) / 2, and an
  // expected centre tells which bones were joined.
  std::vector<OccluderBone> bones(n);
  for (uint32_t i = 0; i < n; ++i)
    bones[i] = OccluderBone{Vec3{float(i), 0, 0}, {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}};
  return bones;
}

// The shape list is shared and grows across calls, so it is emptied on both sides of each test;
// the fixed indices below count from an empty list.
class OccluderTest : public ::testing::Test {
 protected:
  void SetUp() override { Occluders_Reset(); }
  void TearDown() override { Occluders_Reset(); }
};

TEST_F(OccluderTest, KnownSkeletonsAddFifteenShapesOthersNone) {
  // 76 and 79 bracket the accepted bone counts, and the second 78 row shows that the hash leaves
  // the number of shapes unchanged.
  const struct {
    uint32_t bones;
    uint32_t hash62;
    uint32_t shapes;
  } cases[] = {{78, 0, 15}, {78, kOccluderBoneHash62, 15}, {77, 0, 15}, {76, 0, 0}, {79, 0, 0}};
  for (const auto& c : cases) {
    // Without this, counts would add up from one case to the next.
    Occluders_Reset();
    const std::vector<OccluderBone> bones = LineSkeleton(c.bones);
    Occluders_AddSkeletonShapes(OccluderPose{bones.data(), c.bones, c.hash62});
    EXPECT_EQ(Occluders_Get()->count, c.shapes) << c.bones << " bones";
  }
}

TEST_F(OccluderTest, EllipsoidAndSphereShapes) {
  const std::vector<OccluderBone> bones = LineSkeleton(78);
  const OccluderPose pose{bones.data(), 78, 0};
  // Bones 1 and 3 are 2 m apart: h = 0.6 x 1, r = 0.6 x 0.2.
  Occluders_AddBoneEllipsoid(1, 3, pose, 0.2f, true);
  Occluders_AddBoneEllipsoid(1, 3, pose, 0.2f, false);
  Occluders_AddBoneSphere(10, pose);
  // Shapes lie in call order: two ellipsoids, then the sphere.
  const OccluderShape* s = Occluders_Get()->shapes;
  EXPECT_FLOAT_EQ(s[0].centre[0], 2.0f);
  EXPECT_FLOAT_EQ(s[0].scaledAxes[0], 1.0f / 0.6f) << "x of axis 0 over h";
  EXPECT_FLOAT_EQ(s[0].scaledAxes[4], 1.0f / 0.12f) << "y of axis 1 over r";
  EXPECT_FLOAT_EQ(s[0].reach, 16.0f * 0.6f);
  EXPECT_FLOAT_EQ(s[1].scaledAxes[0], 1.0f / 0.12f) << "the long axis third";
  EXPECT_FLOAT_EQ(s[1].scaledAxes[8], 1.0f / 0.6f);
  // The sphere's centre is 0.12 along x from bone 10; its radius is 0.06, giving 1 / 0.06 here and
  // a reach of 16 x 0.06.
  EXPECT_FLOAT_EQ(s[2].centre[0], 10.12f);
  EXPECT_FLOAT_EQ(s[2].scaledAxes[0], 16.666666f);
  EXPECT_FLOAT_EQ(s[2].reach, 0.96000004f);
}

TEST_F(OccluderTest, TheMarkedBoneSixtyTwoEndsTheLowerLimbsAtSixtyAndSixtyOne) {
  std::vector<OccluderBone> bones = LineSkeleton(78);
  Occluders_AddSkeletonShapes(OccluderPose{bones.data(), 78, kOccluderBoneHash62});
  // Row 11 runs from bone 17 to bone 60: its centre is at 38.5.
  EXPECT_FLOAT_EQ(Occluders_Get()->shapes[10].centre[0], 38.5f);
  // Otherwise index 10 would still hold the marked skeleton's shape.
  Occluders_Reset();
  Occluders_AddSkeletonShapes(OccluderPose{bones.data(), 78, 0});
  // Unmarked, the same row ends at bone 62: (17 + 62) / 2 = 39.5.
  EXPECT_FLOAT_EQ(Occluders_Get()->shapes[10].centre[0], 39.5f);
}

TEST_F(OccluderTest, SixtyNineCharactersDropTheLastTwelveShapes) {
  const std::vector<OccluderBone> bones = LineSkeleton(77);
  // 68 x 15 = 1020 shapes, so the next skeleton is the one that meets the limit partway through.
  for (uint32_t i = 0; i < 68; ++i) Occluders_AddSkeletonShapes(OccluderPose{bones.data(), 77, 0});
  EXPECT_EQ(Occluders_Get()->count, 1020u);
  Occluders_AddSkeletonShapes(OccluderPose{bones.data(), 77, 0});
  EXPECT_EQ(Occluders_Get()->count, kOccluderCapacity) << "the 69th adds 3";
  EXPECT_FLOAT_EQ(Occluders_Get()->shapes[1022].centre[0], 6.5f) << "its third shape runs from bone 6 to 7";
}

}  // namespace
