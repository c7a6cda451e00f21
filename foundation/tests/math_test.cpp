/*
 * Checks the vector, quaternion, matrix, box and angle routines against hand-worked values and
 * against one another. The random tests draw from generators with fixed seeds, so a failing case
 * comes up again on the next run with the same standard library. One helper compares rotations and
 * accepts q and -q as equal, the other compares vectors component by component. Many routines
 * write through a pointer that may sit between the inputs: Quat_Mul(p, &pq, q) stores p * q in pq.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/math/aabb.h"
#include "foundation/math/angle.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

namespace {

// Four independent normal draws have no preferred direction in four dimensions, so after
// normalising every rotation is equally likely. The braces fix the order of the draws as x, y, z,
// w.
Quat RandomRotation(std::mt19937& rng) {
  std::normal_distribution<float> n(0.0f, 1.0f);
  Quat q{n(rng), n(rng), n(rng), n(rng)};
  return *Quat_Normalize(&q);
}

// Rotations of 180 degrees about random axes (w = 0) and about the axes.
Quat HalfTurn(std::mt19937& rng) {
  std::normal_distribution<float> n(0.0f, 1.0f);
  // w is the cosine of half the angle, so 0 means 180 degrees. The matrix trace, 4w² - 1, is then
  // -1, and a conversion that divides by w would fail.
  Quat q{n(rng), n(rng), n(rng), 0.0f};
  return *Quat_Normalize(&q);
}

void ExpectSameRotation(const Quat& a, const Quat& b, float tol) {
  float d = std::fabs(Quat_Dot(a, b));
  EXPECT_NEAR(d, 1.0f, tol) << a.x << " " << a.y << " " << a.z << " " << a.w << " vs " << b.x << " " << b.y << " "
                            << b.z << " " << b.w;
}

void ExpectVec(const Vec3& a, const Vec3& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Vec3Test, NormalizeReturnsLengthAndLeavesZeroAlone) {
  Vec3 z{0, 0, 0};
  EXPECT_EQ(Vec3_Normalize(&z), 0.0f);
  // Tolerance 0 demands exact zeros: a division by the zero length would leave NaN here.
  ExpectVec(z, Vec3{0, 0, 0}, 0.0f);
  Vec3 v{3, 0, 4};
  EXPECT_FLOAT_EQ(Vec3_Normalize(&v), 5.0f);
  ExpectVec(v, Vec3{0.6f, 0.0f, 0.8f}, 1e-6f);
}

TEST(Vec3Test, PerpendicularComponentKeepsTheLengthWithoutTheAxisPart) {
  // A ground normal tilted along a wall's tangent x loses that tilt.
  const Vec3 p = Vec3_PerpendicularComponent(Vec3{1, 0, 0}, Vec3{0.6f, -0.8f, 0.0f});
  // Removing the x part leaves (0, -0.8, 0), which is stretched back to the input's length of 1,
  // hence y = -1.
  EXPECT_NEAR(p.x, 0.0f, 1e-6f);
  EXPECT_NEAR(p.y, -1.0f, 1e-6f);
  const Vec3 q = Vec3_PerpendicularComponent(Vec3{1, 0, 0}, Vec3{1.2f, -1.2f, 1.2f});
  EXPECT_NEAR(Vec3_Length(q), Vec3_Length(Vec3{1.2f, -1.2f, 1.2f}), 1e-5f);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  // The input lies wholly along the axis, so there is no remainder to stretch, and the result must
  // be exactly zero rather than NaN.
  const Vec3 along = Vec3_PerpendicularComponent(Vec3{0, 1, 0}, Vec3{0, -2, 0});
  EXPECT_EQ(Vec3_LengthSq(along), 0.0f) << "nothing left across the axis";
}

TEST(Vec3Test, OctantsGoRoundAndOppositesPair) {
  // Octants are 45 degrees wide and run from +z towards +x, ignoring y. (1, 0, 0.5) is 63 degrees
  // round, so 1, and (1, 0, -0.5) is 117 degrees, so 2. An exact boundary belongs to the octant
  // that starts there: (0, 0, -1) at 180 degrees gives 4. A vertical direction has no heading and
  // gives 0.
  struct Case {
    Vec3 d;
    uint32_t octant;
  } cases[] = {{{0, 5, 0}, 0},      {{0.1f, 0, 1}, 0},  {{1, 0, 0.5f}, 1}, {{1, 0, -0.5f}, 2},
               {{0.1f, 0, -1}, 3},  {{-0.1f, 0, -1}, 4}, {{-1, 0, -0.5f}, 5}, {{-1, 0, 0.5f}, 6},
               {{-0.1f, 0, 1}, 7},  {{0, 0, 1}, 0},     {{0, 0, -1}, 4}};
  for (const Case& c : cases) EXPECT_EQ(Vec3_Octant(c.d), c.octant) << c.d.x << "," << c.d.z;
  for (uint32_t o = 0; o < 8; ++o) EXPECT_EQ(Vec3_OppositeOctant(Vec3_OppositeOctant(o)), o);
  // The opposite is four steps on, modulo 8: 1 becomes 5, and 6 becomes 10 - 8 = 2.
  EXPECT_EQ(Vec3_OppositeOctant(1), 5u);
  EXPECT_EQ(Vec3_OppositeOctant(6), 2u);
}

TEST(QuatTest, MatrixConversionsAndRotationAgree) {
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    // Every fourth case is a half turn, so the way back from the matrix also runs where w is 0 and
    // another component has to carry the result.
    Quat q = i % 4 == 0 ? HalfTurn(rng) : RandomRotation(rng);
    Matrix3 m;
    Quat_ToMatrix3(q, &m);
    Quat back;
    Matrix3_ToQuat(&back, m);
    // The matrix is the same for q and -q, so the sign cannot be recovered and only the rotation
    // is compared.
    ExpectSameRotation(q, back, 1e-5f);
    Vec3 v{0.3f, -1.2f, 2.0f}, a, b = Matrix3_MulVec3(m, v);
    Quat_RotateVec3(q, &a, v);
    ExpectVec(a, b, 1e-5f);
    // Products compose rotations: (p * q) v = p (q v).
    Quat p = RandomRotation(rng), pq;
    Quat_Mul(p, &pq, q);
    Vec3 c, d;
    Quat_RotateVec3(pq, &c, v);
    // a already holds q applied to v, so turning it by p gives p (q v), the right-hand side of the
    // rule.
    Quat_RotateVec3(p, &d, a);
    ExpectVec(c, d, 1e-4f);
    Matrix3 mp, mpq, prod;
    Quat_ToMatrix3(p, &mp);
    Quat_ToMatrix3(pq, &mpq);
    // The matrices multiply in the same order as the quaternions, p on the left.
    Matrix3_Mul(mp, &prod, m);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(prod.m[r][k], mpq.m[r][k], 1e-5f);
  }
}

TEST(QuatTest, MatrixEdgeCases) {
  Matrix3 m;
  Quat_ToMatrix3(Quat_Identity(), &m);
  EXPECT_TRUE(Matrix3_NearlyEqual(m, Matrix3_Identity()));
  Quat q;
  Matrix3_ToQuat(&q, Matrix3_Identity());
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.w, 1.0f);
  // A half turn about y has trace -1. The result must come from the y diagonal entry, the only
  // positive one, and y is expected as +1, not -1.
  Matrix3 turnY{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  Matrix3_ToQuat(&q, turnY);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, 1.0f, 1e-6f);
  EXPECT_NEAR(q.z, 0.0f, 1e-6f);
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
}

TEST(QuatTest, CompressRoundTripAndSignRule) {
  std::mt19937 rng(11);
  for (int i = 0; i < 2000; ++i) {
    Quat q = i % 5 == 0 ? HalfTurn(rng) : RandomRotation(rng);
    // The low two bits are a selector for the component left out, and three 10-bit fields at bits
    // 22, 12 and 2 hold the others. Selector 0 stands for w (index 3), 1 for x, 2 for y and 3 for
    // z. The largest component is the one omitted, so its square is at least 1/4 and rebuilding it
    // from the unit length stays accurate.
    uint32_t p = Quat_Compress32(q);
    Quat back;
    Quat_Decompress32(p, &back);
    // The omitted component comes back non-negative, so back is q or -q.
    uint32_t omitted = ((p & 3) + 3) & 3;
    EXPECT_EQ(omitted, Quat_LargestComponent(q));
    EXPECT_GE(Quat_Get(back, int(omitted)), 0.0f);
    // Flip the input to the sign the decoder will return, so that components can be compared
    // directly.
    Quat signedQ = Quat_Get(q, int(omitted)) < 0.0f ? Quat_Negate(q) : q;
    // The stored components are within 1e-3; the rebuilt one carries their
    // errors, and the rotation stays close.
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(Quat_Get(back, c), Quat_Get(signedQ, c), c == int(omitted) ? 3e-3f : 1e-3f) << i;
    EXPECT_GT(Quat_Dot(back, signedQ), 0.99999f);
  }
  // The identity: selector 0, all fields 511.
  uint32_t id = Quat_Compress32(Quat_Identity());
  // For the identity w is the largest, hence selector 0, and a field value of 511 stands for a
  // component of 0.
  EXPECT_EQ(id & 3, 0u);
  EXPECT_EQ((id >> 22) & 0x3FF, 511u);
  EXPECT_EQ((id >> 12) & 0x3FF, 511u);
  EXPECT_EQ((id >> 2) & 0x3FF, 511u);
  // Index 3 with three fields at 511 rebuilds z as 1.
  Quat q;
  Quat_Decompress32((511u << 22) | (511u << 12) | (511u << 2) | 3u, &q);
  EXPECT_NEAR(q.w, 0.0f, 1e-6f);
  EXPECT_NEAR(q.x, 0.0f, 1e-6f);
  EXPECT_NEAR(q.y, 0.0f, 1e-6f);
  EXPECT_NEAR(q.z, 1.0f, 1e-6f);
  // Fields whose squares pass 1 rebuild 0, never NaN.
  Quat_Decompress32(0xFFFFFFFCu, &q);
  // Selector 0 omits w. With all three fields at 1023 the sum of squares exceeds 1, and the root
  // of a negative remainder would be NaN.
  EXPECT_EQ(q.w, 0.0f);
}

TEST(QuatTest, EulerRoundTripsAndMatchesTheMatrix) {
  Quat q;
  Quat_FromEuler(&q, Vec3{0, 0, 0});
  ExpectSameRotation(q, Quat_Identity(), 1e-7f);
  std::mt19937 rng(3);
  // x stays short of pi/2 (1.5708), where y and z stop being separable, and y and z stay short of
  // pi, where an angle could return with the other sign.
  std::uniform_real_distribution<float> ax(-1.5f, 1.5f), ayz(-3.1f, 3.1f);
  for (int i = 0; i < 300; ++i) {
    Vec3 e = i == 0 ? Vec3{0.3f, -1.0f, 2.0f} : Vec3{ax(rng), ayz(rng), ayz(rng)};
    Quat_FromEuler(&q, e);
    Vec3 back;
    Quat_ToEuler(q, &back);
    // Angles get a looser tolerance than the matrices below, since near the pole a small rounding
    // error in the rotation becomes a larger one in y and z.
    ExpectVec(back, e, 2e-3f);
    Matrix3 a, b;
    Matrix3_FromEuler(e, &a);
    Quat_ToMatrix3(q, &b);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.m[r][k], b.m[r][k], 1e-5f);
    ExpectVec(Matrix3_ToEuler(a), e, 2e-3f);
  }
  // At the pole x is exactly +-pi/2.
  Quat pole{0.7071068f, 0.0f, 0.0f, 0.7071068f};  // 2 w x rounds to 1
  Vec3 e;
  Quat_ToEuler(pole, &e);
  // An arc sine of a value rounded past 1 would be NaN, which EXPECT_NEAR rejects too.
  EXPECT_NEAR(e.x, 1.5707964f, 1e-6f);
}

TEST(QuatTest, SlerpEndsShortPathAndLinearBlend) {
  std::mt19937 rng(5);
  for (int i = 0; i < 100; ++i) {
    // About half of the random pairs have a negative dot product, so the blend has to take the
    // short way round. An end may then come back negated, which is why the ends are compared as
    // rotations.
    Quat a = RandomRotation(rng), b = RandomRotation(rng), r;
    Quat_Slerp(&r, a, b, 0.0f);
    ExpectSameRotation(r, a, 1e-5f);
    Quat_Slerp(&r, a, b, 1.0f);
    ExpectSameRotation(r, b, 1e-5f);
    Quat_Slerp(&r, a, b, 0.5f);
    EXPECT_NEAR(std::sqrt(Quat_Dot(r, r)), 1.0f, 1e-4f);
    // Halfway lies equally far from both ends.
    EXPECT_NEAR(std::fabs(Quat_Dot(r, a)), std::fabs(Quat_Dot(r, b)), 1e-4f);
  }
  // b and -b blend the same way.
  Quat a = Quat_Identity(), b{0, 0.5f, 0, 0.8660254f}, r1, r2;
  Quat_Slerp(&r1, a, b, 0.3f);
  Quat_Slerp(&r2, a, Quat_Negate(b), 0.3f);
  // Components are compared here, not rotations, so the result must also keep the same sign
  // whichever of b and -b is passed.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(Quat_Get(r1, c), Quat_Get(r2, c), 1e-6f);
  // Nearly equal ends blend linearly (no division by a tiny sine).
  Quat near{0.0f, 0.01f, 0.0f, 0.99995f};
  Quat_Slerp(&r1, a, near, 0.5f);
  // The linear midpoint of y is (0 + 0.01) / 2 = 0.005.
  EXPECT_NEAR(r1.y, 0.005f, 1e-6f);
}

TEST(QuatTest, FromTwoVectors) {
  std::mt19937 rng(9);
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (int i = 0; i < 100; ++i) {
    Vec3 f = Vec3_Normalized(Vec3{n(rng), n(rng), n(rng)});
    Vec3 t = Vec3_Normalized(Vec3{n(rng), n(rng), n(rng)});
    Quat q;
    Quat_FromTwoVectors(&q, f, t);
    Vec3 r;
    Quat_RotateVec3(q, &r, f);
    ExpectVec(r, t, 1e-4f);
  }
  Quat q;
  Quat_FromTwoVectors(&q, Vec3{1, 0, 0}, Vec3{1, 0, 0});
  ExpectSameRotation(q, Quat_Identity(), 1e-7f);
  Quat_FromTwoVectors(&q, Vec3{0, 1, 0}, Vec3{0, -1, 0});
  // Opposite vectors have a zero cross product and so give no axis. One must be chosen across the
  // input: for y it is x, with either sign.
  EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-6f);
  EXPECT_EQ(q.w, 0.0f);
  // Magnitudes are compared without sign, and on a tie the lowest index wins.
  EXPECT_EQ(Quat_LargestComponent(Quat{0.5f, -0.5f, 0.5f, 0.5f}), 0u);
  EXPECT_EQ(Quat_LargestComponent(Quat{0.1f, -0.9f, 0.3f, 0.2f}), 1u);
}

TEST(Matrix3Test, FramesFromDirections) {
  Matrix3 m;
  Matrix3_FromDirection(&m, Vec3{0, 1, 0});
  // Straight up and straight down are the degenerate inputs, and they get opposite x axes.
  ExpectVec(Matrix3_Column(m, 0), Vec3{-1, 0, 0}, 0.0f);
  Matrix3_FromDirection(&m, Vec3{0, -1, 0});
  ExpectVec(Matrix3_Column(m, 0), Vec3{1, 0, 0}, 0.0f);
  // Every frame is orthonormal with the named column.
  std::mt19937 rng(13);
  std::normal_distribution<float> n(0.0f, 1.0f);
  for (int i = 0; i < 50; ++i) {
    Vec3 d = Vec3_Normalized(Vec3{n(rng), n(rng), n(rng)});
    Matrix3 a, b;
    Matrix3_FromForward(&a, d);
    Matrix3_FromDirection(&b, d);
    // Forward frames hold the negated direction in column 1, direction frames hold it unchanged in
    // column 2.
    ExpectVec(Matrix3_Column(a, 1), Vec3_Neg(d), 1e-6f);
    ExpectVec(Matrix3_Column(b, 2), d, 1e-6f);
    for (const Matrix3* f : {&a, &b}) {
      // A transpose times its own matrix is the identity exactly when the columns are unit length
      // and at right angles.
      Matrix3 t = Matrix3_Transpose(*f), p;
      Matrix3_Mul(t, &p, *f);
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.m[r][k], r == k ? 1.0f : 0.0f, 1e-5f);
    }
  }
  // The helper axis switches only above |z| = 0.707.
  Matrix3 at, above;
  Matrix3_FromForward(&at, Vec3{1.0f, 0, 0.707f});
  EXPECT_NEAR(at.m[2][0], 0.0f, 1e-6f);  // column 0 = f x z has no z
  Matrix3_FromForward(&above, Vec3{0, 0, 1});
  ExpectVec(Matrix3_Column(above, 1), Vec3{0, 0, -1}, 0.0f);
  // Forward-up falls back as documented.
  Matrix3 fu, ff, fd;
  // A zero up vector gives the plain forward frame. Up parallel to forward gives the direction
  // frame instead, and the forward of length 2 must be normalised first for the two to match.
  Matrix3_FromForwardUp(&fu, Vec3{1, 0, 0}, Vec3{0, 0, 0});
  Matrix3_FromForward(&ff, Vec3{1, 0, 0});
  EXPECT_TRUE(Matrix3_NearlyEqual(fu, ff));
  Matrix3_FromForwardUp(&fu, Vec3{0, 2, 0}, Vec3{0, 1, 0});
  Matrix3_FromDirection(&fd, Vec3{0, 1, 0});
  EXPECT_TRUE(Matrix3_NearlyEqual(fu, fd));
}

TEST(AabbTest, GrowthAndTransform) {
  Aabb b = Aabb_Empty();
  // The first point added to an empty box must become both its minimum and its maximum.
  Aabb_AddPoint(&b, Vec3{1, 2, 3});
  EXPECT_EQ(b.minX, 1.0f);
  EXPECT_EQ(b.maxX, 1.0f);
  EXPECT_EQ(b.minZ, 3.0f);
  EXPECT_EQ(b.maxZ, 3.0f);
  // Boxes list min and max per axis: x from -1 to 0, y from 5 to 6, z from 3 to 4.
  Aabb_AddBox(&b, Aabb{-1, 0, 5, 6, 3, 4});
  EXPECT_EQ(b.minX, -1.0f);
  EXPECT_EQ(b.maxY, 6.0f);
  EXPECT_EQ(b.maxZ, 4.0f);

  Aabb box{0, 4, 0, 2, -1, 1}, out;
  Aabb_Transform(&out, box, Matrix3_Identity(), false);
  EXPECT_FLOAT_EQ(out.minX, 0.0f);
  EXPECT_FLOAT_EQ(out.maxY, 2.0f);
  // 90 degrees about z swaps the x and y extents.
  Matrix3 rz{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  // True turns the extents but keeps the centre, false turns the centre about the origin as well.
  // Here min + max is twice the centre.
  Aabb_Transform(&out, box, rz, true);
  EXPECT_FLOAT_EQ(out.maxX - out.minX, 2.0f);
  EXPECT_FLOAT_EQ(out.maxY - out.minY, 4.0f);
  EXPECT_FLOAT_EQ(out.minX + out.maxX, 4.0f);  // centre (2, 1) kept
  Aabb_Transform(&out, box, rz, false);
  EXPECT_FLOAT_EQ(out.minX + out.maxX, -2.0f);  // centre turned to (-1, 2)
  EXPECT_FLOAT_EQ(out.minY + out.maxY, 4.0f);

  // A flat box stays flat on its axis.
  Aabb_Transform(&out, Aabb{1, 1, 0, 2, -1, 1}, rz, true);
  EXPECT_FLOAT_EQ(out.maxY - out.minY, 0.0f);
  EXPECT_TRUE(Aabb_IsValid(out));
  EXPECT_FALSE(Aabb_IsValid(Aabb_Empty()));
  // Comparisons with NaN are false, so validity has to be something a NaN bound cannot satisfy.
  EXPECT_FALSE(Aabb_IsValid(Aabb{0, 1, 0, std::nanf(""), 0, 1}));

  // Half sizes (1, 2, 3) sit at centre (10, 0, 0) with the axes turned 90 degrees about z, so the
  // box reaches 2 along world x and 1 along y. The point at x = 8 is inside only because of that
  // turn.
  OrientedBox ob{{1, 2, 3, 0}, {10, 0, 0, 0}, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}}};
  EXPECT_TRUE(OrientedBox_ContainsPoint(Vec4{10, 1, 3, 0}, ob));   // on a face
  EXPECT_TRUE(OrientedBox_ContainsPoint(Vec4{8, 1, 0, 0}, ob));
  EXPECT_FALSE(OrientedBox_ContainsPoint(Vec4{10, 1.5f, 0, 0}, ob));
}

// Callers pass valid boxes: an empty one stops a debug build.
TEST(AabbDeathTest, TransformOfAnEmptyBoxIsAsserted) {
  // This style runs the test program afresh for the child, so threads of the parent cannot disturb
  // it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Aabb out;
  // With NDEBUG defined the statement simply runs and no death is expected.
  EXPECT_DEBUG_DEATH(Aabb_Transform(&out, Aabb_Empty(), Matrix3_Identity(), false), "valid box");
}

TEST(AngleTest, ArcsWrapThroughZero) {
  // The arc runs upwards from the second argument to the third. From 6.0 it passes 2 pi and goes
  // on to 0.5, so 0.1 lies on it and 3.0 does not.
  EXPECT_TRUE(Angle_InRange(0.1f, 6.0f, 0.5f));
  EXPECT_FALSE(Angle_InRange(3.0f, 6.0f, 0.5f));
  EXPECT_FALSE(Angle_InArc(0.0f, 1.0f, 2.0f));
  EXPECT_TRUE(Angle_InArc(0.0f, 6.0f, 0.5f));
  EXPECT_TRUE(Angle_InArc(0.0f, 0.0f, 1.0f));   // starts at 0
  EXPECT_TRUE(Angle_InArc(2.0f, 1.0f, 1.0f));   // equal ends: the whole circle
  EXPECT_NEAR(Angle_Normalize(-0.5f), kTwoPi - 0.5f, 1e-6f);
  // The range is half open: 2 pi itself must wrap. The signed form likewise includes -pi and
  // excludes pi.
  EXPECT_LT(Angle_Normalize(kTwoPi), kTwoPi);
  EXPECT_NEAR(Angle_WrapSigned(kPi + 0.5f), -kPi + 0.5f, 1e-5f);
  EXPECT_NEAR(Angle_WrapSigned(-kPi - 0.5f), kPi - 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(Angle_WrapSigned(kPi), -kPi);
  EXPECT_NEAR(Angle_WrapSigned(-0.25f), -0.25f, 1e-6f);
}

}  // namespace
