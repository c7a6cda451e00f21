#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundation/math/angle.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/quat.h"
#include "foundation/math/vec.h"

static Vec4 FrameTestUnit(std::mt19937& rng) {
  std::normal_distribution<float> n(0.0f, 1.0f);
  Vec3 v = Vec3_Normalized(Vec3{n(rng), n(rng), n(rng)});
  return Vec4_FromVec3(v);
}

static void FrameTestExpectVec(const Vec4& a, const Vec4& b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(DirectionFrames, SimdShortestArcMatchesThePlainOneAwayFromOpposite) {
  std::mt19937 rng(21);
  for (int i = 0; i < 200; ++i) {
    Vec4 f = FrameTestUnit(rng), t = FrameTestUnit(rng);
    Quat a, b;
    Quat_FromTwoVectors(&a, Vec4_XYZ(f), Vec4_XYZ(t));
    Quat_FromTwoVectorsSimd(&b, f, t);
    if (Vec4_Dot3(f, t) < -0.999f) continue;
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(Quat_Get(a, c), Quat_Get(b, c), 1e-6f);
    Vec3 r;
    Quat_RotateVec3(b, &r, Vec4_XYZ(f));
    FrameTestExpectVec(Vec4_FromVec3(r), t, 1e-4f);
  }
  // Exactly opposite: both take the half turn about x for a vertical vector.
  Quat q;
  Quat_FromTwoVectorsSimd(&q, Vec4{0, 1, 0, 0}, Vec4{0, -1, 0, 0});
  EXPECT_NEAR(std::fabs(q.x), 1.0f, 1e-6f);
  EXPECT_EQ(q.w, 0.0f);
  Quat_FromTwoVectorsSimd(&q, Vec4{1, 0, 0, 7}, Vec4{-1, 0, 0, 3});
  EXPECT_NEAR(std::fabs(q.z), 1.0f, 1e-6f);  // axis (from.z, 0, -from.x)
  // Nearly opposite (c about -0.9995): the plain form's half turn, while the
  // SIMD form still builds the true arc.
  float s = std::sqrt(1.0f - 0.9995f * 0.9995f);
  Vec4 from{1, 0, 0, 0}, to{-0.9995f, s, 0, 0};
  Quat plain, simd;
  Quat_FromTwoVectors(&plain, Vec4_XYZ(from), Vec4_XYZ(to));
  Quat_FromTwoVectorsSimd(&simd, from, to);
  EXPECT_EQ(plain.w, 0.0f);
  EXPECT_GT(simd.w, 0.0f);
  Vec3 r;
  Quat_RotateVec3(simd, &r, Vec4_XYZ(from));
  FrameTestExpectVec(Vec4_FromVec3(r), to, 1e-3f);
}

TEST(DirectionFrames, AxisAngleSplit) {
  Vec3 axis{5, 5, 5};
  EXPECT_EQ(Quat_ToAxisAngle(Quat_Identity(), &axis), 0.0f);
  EXPECT_EQ(axis.x, 0.0f);
  EXPECT_EQ(axis.y, 1.0f);
  EXPECT_EQ(axis.z, 0.0f);
  // A tiny vector part keeps its x and z; only y is set.
  Quat tiny{0.0003f, 0.0001f, -0.0002f, 1.0f};
  EXPECT_EQ(Quat_ToAxisAngle(tiny, &axis), 0.0f);
  EXPECT_EQ(axis.x, 0.0003f);
  EXPECT_EQ(axis.y, 1.0f);
  EXPECT_EQ(axis.z, -0.0002f);
  // 90 degrees about z; and 270 degrees comes back as -90.
  Quat q;
  Quat_FromAxisAngle(&q, Vec3{0, 0, 1}, 1.5707964f);
  EXPECT_NEAR(Quat_ToAxisAngle(q, &axis), 1.5707964f, 1e-6f);
  EXPECT_NEAR(axis.z, 1.0f, 1e-6f);
  Quat_FromAxisAngle(&q, Vec3{0, 0, 1}, 3.0f * 1.5707964f);
  EXPECT_NEAR(Quat_ToAxisAngle(q, &axis), -1.5707964f, 1e-5f);
  // A w a rounding step past 1 (or -1) gives a real angle, not NaN.
  Quat over{0.001f, 0.0f, 0.0f, 1.0000001f};
  float angle = Quat_ToAxisAngle(over, &axis);
  EXPECT_FALSE(std::isnan(angle));
  EXPECT_EQ(angle, 0.0f);
  Quat under{0.001f, 0.0f, 0.0f, -1.0000001f};
  angle = Quat_ToAxisAngle(under, &axis);
  EXPECT_FALSE(std::isnan(angle));
  EXPECT_NEAR(std::fabs(angle), 0.0f, 1e-6f);  // 2 pi reduced to 0
}

TEST(DirectionFrames, RotateTowardByFraction) {
  const Vec4 v{1, 0, 0, 0.25f}, t{0, 1, 0, 0};
  struct Case {
    float p1, p2, p3;
    Vec4 expected;
  } cases[] = {
      {0.0f, 1.0f, 1.0f, v},                               // fraction 0
      {0.0f, 1.0f, 0.5f, v},                               // negative: clamped to 0
      {0.0f, 1.0f, 2.0f, t},                               // fraction 1
      {0.0f, 1.0f, 9.0f, t},                               // clamped to 1
      {0.0f, 2.0f, 3.0f, {0.70710677f, 0.70710677f, 0, 0}},  // half way
      {3.0f, 3.0f, 5.0f, v},                               // p1 = p2: no division by zero
      {3.0f, 3.0f, 3.0f, v},                               // 0 / 0
  };
  for (const Case& c : cases) {
    Vec4 out;
    Vec3_RotateTowardByFraction(v, t, c.p1, c.p2, c.p3, &out);
    FrameTestExpectVec(out, c.expected, 1e-6f);
    EXPECT_EQ(out.w, v.w);
  }
  std::mt19937 rng(4);
  for (int i = 0; i < 50; ++i) {
    Vec4 a = FrameTestUnit(rng), b = FrameTestUnit(rng), out;
    Vec3_RotateTowardByFraction(a, b, 0.0f, 1.0f, 5.0f, &out);
    FrameTestExpectVec(out, b, 2e-3f);
  }
}

TEST(DirectionFrames, ForwardUpFrames) {
  std::mt19937 rng(8);
  for (int i = 0; i < 100; ++i) {
    Vec3 d = Vec4_XYZ(FrameTestUnit(rng)), up = Vec4_XYZ(FrameTestUnit(rng));
    if (Vec3_LengthSq(Vec3_Cross(d, up)) < 1e-3f) continue;
    Matrix3 m;
    Matrix3_FromForwardUp(&m, d, up);
    Vec3 c0 = Matrix3_Column(m, 0), c1 = Matrix3_Column(m, 1), c2 = Matrix3_Column(m, 2);
    FrameTestExpectVec(Vec4_FromVec3(c1), Vec4_FromVec3(Vec3_Neg(d)), 1e-6f);
    EXPECT_NEAR(Vec3_Dot(c0, up), 0.0f, 1e-5f);
    EXPECT_NEAR(Vec3_Length(c0), 1.0f, 1e-5f);
    EXPECT_NEAR(Vec3_Length(c2), 1.0f, 1e-5f);
    EXPECT_NEAR(Vec3_Dot(c0, c2), 0.0f, 1e-5f);
    EXPECT_NEAR(Vec3_Dot(c1, c2), 0.0f, 1e-5f);
    // The up vector lies on the frame's up side.
    EXPECT_GE(Vec3_Dot(c2, up), 0.0f);
  }
  // A tiny direction falls back to the up vector's frame.
  Matrix3 a, b;
  Matrix3_FromForwardUp(&a, Vec3{0, 0, 0.0001f}, Vec3{0, 0, 1});
  Matrix3_FromDirection(&b, Vec3{0, 0, 1});
  EXPECT_TRUE(Matrix3_NearlyEqual(a, b));
  // Nearly equal means every element within 1e-6.
  Matrix3 c = Matrix3_Identity();
  c.m[2][1] = 0.9e-6f;
  EXPECT_TRUE(Matrix3_NearlyEqual(c, Matrix3_Identity()));
  c.m[2][1] = 1.1e-6f;
  EXPECT_FALSE(Matrix3_NearlyEqual(c, Matrix3_Identity()));
}

