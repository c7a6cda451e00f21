/*
 * Checks the rules by which rotations, translations and root motion are blended into a pose
 * buffer, and the quaternion interpolation and 32-bit packing in the maths library. A bone in the
 * buffer has a set bit and an additive bit, and the header also records whether the pose is
 * incomplete; what a blend does depends on those bits, its own kind and its weight. The buffer
 * tests start from four empty bones, while the quaternion tests need no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "animation/playback/pose_buffer.h"
#include "foundation/math/quat.h"

namespace {
// Normalises the axis first, so callers can pass one of any length except zero; the angle is in
// radians.
Quat PoseTestAxisAngle(float x, float y, float z, float angle) {
  Quat q;
  Quat_FromAxisAngle(&q, Vec3_Normalized(Vec3{x, y, z}), angle);
  return q;
}
}  // namespace

class PoseBufferRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PoseBuffer_Prepare(&pose, 4)); }
  PoseBuffer pose;
};

// Each row starts from an empty pose, optionally writes bone 1 at full weight, blends once more
// and compares the resulting bits.
TEST_F(PoseBufferRulesTest, BlendRulesTable) {
  const Quat half = PoseTestAxisAngle(0, 0, 1, 1.0f);
  struct Case {
    const char* what;
    bool preset, presetAdditive;  // bone 1 before the blend
    bool additive;
    float w;
    bool setAfter, additiveAfter, incomplete;
  } cases[] = {
      {"full weight into an empty bone writes", false, false, false, 1.0f, true, false, false},
      {"partial full pose into an empty bone only marks", false, false, false, 0.5f, false, true, true},
      {"partial additive into an empty bone scales from identity", false, false, true, 0.5f, true, true, false},
      {"partial full pose over full pose blends", true, false, false, 0.5f, true, false, false},
      {"partial full pose over additive data refused", true, true, false, 0.5f, true, true, true},
      {"full pose at weight 1 over additive clears the bit", true, true, false, 1.0f, true, false, false},
  };
  for (const Case& c : cases) {
    // Reset followed by Prepare clears the incomplete flag and the bone bits left by the previous
    // row.
    PoseBuffer_Reset(&pose);
    ASSERT_TRUE(PoseBuffer_Prepare(&pose, 4));
    if (c.preset) PoseBuffer_BlendRotation(&pose, 1, Quat_Identity(), c.presetAdditive, 1.0f);
    PoseBuffer_BlendRotation(&pose, 1, half, c.additive, c.w);
    EXPECT_EQ(PoseBuffer_IsSet(&pose, 1), c.setAfter) << c.what;
    EXPECT_EQ(PoseBuffer_IsAdditive(&pose, 1), c.additiveAfter) << c.what;
    EXPECT_EQ((pose.header & kPoseIncomplete) != 0, c.incomplete) << c.what;
    // Only bone 1 is ever written, so both counts are 0 or 1. An additive bit on a bone that is
    // not set does not count, as in the second row.
    EXPECT_EQ(PoseBuffer_SetCount(&pose), c.setAfter ? 1u : 0u) << c.what;
    EXPECT_EQ(PoseBuffer_AdditiveCount(&pose), (c.setAfter && c.additiveAfter) ? 1u : 0u) << c.what;
  }
}

TEST_F(PoseBufferRulesTest, AdditiveHalfWeightIsHalfWayFromIdentity) {
  PoseBuffer_BlendRotation(&pose, 2, PoseTestAxisAngle(0, 1, 0, 1.0f), true, 0.5f);
  Vec3 axis;
  const float angle = Quat_ToAxisAngle(pose.bones[2].rotation, &axis);
  EXPECT_NEAR(angle, 0.5f, 0.02f);  // normalised lerp: close to half the angle
  EXPECT_NEAR(axis.y, 1.0f, 1e-4f);
}

// Only a rotation marks a bone as set. A translation is stored at once, but the bone does not
// count until its rotation arrives.
TEST_F(PoseBufferRulesTest, TranslationAloneLeavesTheBoneUnset) {
  PoseBuffer_BlendTranslation(&pose, 0, Vec3{1, 2, 3}, false, 1.0f);
  EXPECT_FALSE(PoseBuffer_IsSet(&pose, 0));
  EXPECT_EQ(pose.bones[0].position.z, 3.0f);
  PoseBuffer_BlendRotation(&pose, 0, Quat_Identity(), false, 1.0f);
  EXPECT_TRUE(PoseBuffer_IsSet(&pose, 0));
  // Out-of-range bones do nothing.
  PoseBuffer_BlendRotation(&pose, 4, Quat_Identity(), false, 1.0f);
  EXPECT_EQ(PoseBuffer_SetCount(&pose), 1u);
}

TEST_F(PoseBufferRulesTest, FillFromBindBoundsAndFrameReset) {
  SkinnedModel skeleton;
  BoneTransform bind[4];
  for (int i = 0; i < 4; ++i) bind[i] = BoneTransform{Vec3{float(i), 0, 0}, Quat_Identity()};
  skeleton.boneCount = 4;
  skeleton.local = bind;
  PoseBuffer_FillFromBind(&pose, &skeleton, 0, 4);  // last equal to the count: nothing
  EXPECT_EQ(PoseBuffer_SetCount(&pose), 0u);
  PoseBuffer_BlendRotation(&pose, 1, PoseTestAxisAngle(1, 0, 0, 0.3f), false, 1.0f);
  // The last index is inclusive, so 0 to 3 covers the four bones. The range ending at 4 above was
  // refused as a whole and not cut down to fit.
  PoseBuffer_FillFromBind(&pose, &skeleton, 0, 3);
  EXPECT_EQ(PoseBuffer_SetCount(&pose), 4u);
  EXPECT_EQ(pose.bones[3].position.x, 3.0f);
  // The bind rotation is the identity, whose x is 0, so a non-zero x proves that the fill skipped
  // this bone.
  EXPECT_NE(pose.bones[1].rotation.x, 0.0f);  // a set bone keeps its data
  // The skeleton only borrows the local array, which is destroyed before it, so the pointer is
  // taken back first.
  skeleton.local = nullptr;
  // Clearing for a new frame unsets the bones and marks them additive, but keeps the buffer and
  // its bone count.
  PoseBuffer_ClearFrame(&pose);
  EXPECT_EQ(PoseBuffer_SetCount(&pose), 0u);
  EXPECT_TRUE(PoseBuffer_IsAdditive(&pose, 0));
  EXPECT_EQ(PoseBuffer_BoneCount(&pose), 4u);
}

TEST_F(PoseBufferRulesTest, PrepareRefusesMoreThan128Bones) {
  // A refused size also drops the four bones prepared by the fixture, so the buffer is empty until
  // a later Prepare succeeds.
  EXPECT_FALSE(PoseBuffer_Prepare(&pose, 129));
  EXPECT_EQ(pose.bones, nullptr);
  EXPECT_TRUE(PoseBuffer_Prepare(&pose, 128));
  PoseBuffer_BlendRotation(&pose, 127, Quat_Identity(), false, 1.0f);
  EXPECT_TRUE(PoseBuffer_IsSet(&pose, 127));
}

TEST_F(PoseBufferRulesTest, RootChannelsFirstWriterAndBlend) {
  PoseBuffer_BlendRootTranslation(&pose, Vec3{2, 0, 0}, false, 0.5f, false);
  EXPECT_EQ(pose.translation.x, 1.0f);  // first writer: w x v
  // A later writer blends towards its value: from 1, half way to 3 gives 2.
  PoseBuffer_BlendRootTranslation(&pose, Vec3{3, 0, 0}, false, 0.5f, false);
  EXPECT_EQ(pose.translation.x, 2.0f);
  PoseBuffer_AddRootTurn(&pose, Vec3{0, 0, 1}, 1.0f, 1.0f);
  // Turns add up as vectors of axis times rate: 1 along z and 3 against it leave 2 against it, so
  // the axis flips and the rate stays positive.
  PoseBuffer_AddRootTurn(&pose, Vec3{0, 0, -1}, 3.0f, 1.0f);
  EXPECT_NEAR(pose.turnRate, 2.0f, 1e-6f);
  EXPECT_NEAR(pose.turnAxis.z, -1.0f, 1e-6f);
  // Spherical blend of equal lengths keeps the length and turns halfway.
  PoseBuffer other;
  ASSERT_TRUE(PoseBuffer_Prepare(&other, 1));
  PoseBuffer_BlendRootTranslation(&other, Vec3{1, 0, 0}, false, 1.0f, true);
  // Half way between the two unit vectors, a straight blend would shrink the length to about 0.71;
  // the spherical one keeps it at 1.
  PoseBuffer_BlendRootTranslation(&other, Vec3{0, 1, 0}, false, 0.5f, true);
  EXPECT_NEAR(Vec3_Length(other.translation), 1.0f, 1e-5f);
  EXPECT_NEAR(other.translation.x, other.translation.y, 1e-5f);
}

TEST(QuatSlerpRules, NegativeDotTakesTheShortPathAndNearOneLerps) {
  const Quat a = Quat_Identity(), b = Quat_Negate(PoseTestAxisAngle(0, 0, 1, 1.0f));  // dot below 0
  Quat r;
  Quat_Slerp(&r, a, b, 0.5f);
  Vec3 axis;
  EXPECT_NEAR(std::fabs(Quat_ToAxisAngle(r, &axis)), 0.5f, 1e-4f);
  EXPECT_GT(r.w, 0.0f);
  // A dot product of exactly 0 negates b as well: the blend turns the other way.
  Quat_Slerp(&r, Quat_Identity(), Quat{0, 0, 1, 0}, 0.5f);
  EXPECT_NEAR(r.z, -0.70710678f, 1e-6f);
  EXPECT_NEAR(r.w, 0.70710678f, 1e-6f);
  const Quat c = PoseTestAxisAngle(0, 0, 1, 0.01f);  // |d| above the threshold
  Quat_Slerp(&r, Quat_Identity(), c, 0.5f);
  EXPECT_NEAR(std::sqrt(Quat_Dot(r, r)), 1.0f, 1e-6f);  // the lerp is normalised
  EXPECT_NEAR(Quat_ToAxisAngle(r, &axis), 0.005f, 1e-4f);
}

TEST(QuatCodec, IdentityNegativeLargestRoundTripAndNoNaN) {
  const uint32_t id = Quat_Compress32(Quat_Identity());
  // The low two bits name the omitted component, 0 for w. The three others take ten bits each, and
  // a zero lands on 511, just under the middle of 0 to 1023, so it may come back slightly off
  // zero.
  EXPECT_EQ(id & 3u, 0u);
  EXPECT_EQ((id >> 22) & 0x3FF, 511u);
  EXPECT_EQ((id >> 12) & 0x3FF, 511u);
  EXPECT_EQ((id >> 2) & 0x3FF, 511u);
  Quat d;
  Quat_Decompress32(id, &d);
  EXPECT_NEAR(d.w, 1.0f, 1e-5f);
  EXPECT_NEAR(d.x, 0.0f, 0.0014f);
  // The largest component negative: decodes to the negation, same rotation.
  const Quat neg = Quat_Negate(PoseTestAxisAngle(1, 2, 3, 0.7f));
  Quat_Decompress32(Quat_Compress32(neg), &d);
  EXPECT_GT(d.w, 0.0f);
  EXPECT_GT(-Quat_Dot(d, neg), 0.999f);
  // Round trips stay within one field step per component.
  for (int i = 0; i < 200; ++i) {
    // The z part of the axis is at least 0.3, so it never has zero length, and the angles run from
    // -3 to 6.95 to reach both signs of w.
    const Quat q = PoseTestAxisAngle(std::sin(i * 1.3f), std::cos(i * 0.7f), 0.3f + (i % 5), i * 0.05f - 3.0f);
    Quat_Decompress32(Quat_Compress32(q), &d);
    // A quaternion and its negation are the same rotation, so the signs are aligned before
    // components are compared.
    const float s = Quat_Dot(q, d) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(d.x, s * q.x, 0.0014f);
    EXPECT_NEAR(d.y, s * q.y, 0.0014f);
    EXPECT_NEAR(d.z, s * q.z, 0.0014f);
    EXPECT_NEAR(d.w, s * q.w, 0.03f);  // the omitted one follows from the three
  }
  // No 32-bit word decodes to NaN (a sweep over the fields).
  for (uint64_t w = 0; w <= 0xFFFFFFFFull; w += 65521) {
    Quat_Decompress32(uint32_t(w), &d);
    // Three large fields can have squares adding up to more than 1, which would put a negative
    // number under the root for the omitted component.
    ASSERT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z) || std::isnan(d.w)) << w;
  }
}
