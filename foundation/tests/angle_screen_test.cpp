/*
 * Checks angle ranges, random shapes, and the projection and clamping of screen vectors. The
 * random tests repeat the draws by hand from a copy of the generator's state, which pins both the
 * formula and the number of draws, and then compare averages over many samples with the expected
 * distribution. The screen tests install a fake camera and viewport that record what they are
 * given.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/math/angle.h"
#include "foundation/math/cone.h"
#include "foundation/math/screen_vector.h"
#include "foundation/math/vec.h"
#include "foundation/time/random.h"

TEST(AngleRanges, FractionAlongTheArc) {
  float f = -1.0f;
  EXPECT_TRUE(Angle_InRangeFraction(1.5f, 1.0f, 2.0f, &f));
  EXPECT_NEAR(f, 0.5f, 1e-6f);
  // Wrapping through 0: 6.0 .. 0.5 unwraps to 6.0 .. 2pi + 0.5.
  EXPECT_TRUE(Angle_InRangeFraction(0.1f, 6.0f, 0.5f, &f));
  // In numbers: (0.1 + 6.283 - 6) / (0.5 + 6.283 - 6) = 0.383 / 0.783, about 0.49.
  EXPECT_NEAR(f, (0.1f + kTwoPi - 6.0f) / (0.5f + kTwoPi - 6.0f), 1e-5f);
  EXPECT_FALSE(Angle_InRangeFraction(3.0f, 6.0f, 0.5f, &f));
  // A negative angle is wrapped first: -0.2 becomes 6.083, which lies in the arc. The fraction
  // pointer may be null.
  EXPECT_TRUE(Angle_InRangeFraction(-0.2f, 6.0f, 0.5f, nullptr));
  // Equal ends: the whole circle, fraction (angle - start) / 2pi.
  for (float a : {0.0f, 1.0f, 2.5f, 6.2f}) {
    EXPECT_TRUE(Angle_InRangeFraction(a, 2.0f, 2.0f, &f)) << a;
    // An angle below the start gets a full turn added: 1.0 gives 1 + 6.283 - 2 = 5.283, a fraction
    // of about 0.84.
    float rel = a >= 2.0f ? a - 2.0f : a + kTwoPi - 2.0f;
    EXPECT_NEAR(f, rel / kTwoPi, 1e-5f) << a;
  }
}

TEST(AngleRanges, AngleToBetweenScreenVectors) {
  // Screen y grows downwards, so (0, -1) points up. Angles run counter-clockwise as seen on the
  // screen: left is a quarter turn and right three quarters.
  EXPECT_NEAR(Vec2_AngleTo(0, -1, 1, 0), 3.0f * kPi / 2.0f, 1e-5f);
  EXPECT_NEAR(Vec2_AngleTo(0, -1, -1, 0), kPi / 2.0f, 1e-5f);
  EXPECT_NEAR(Vec2_AngleTo(0, -1, 0, 3), kPi, 1e-5f);
  EXPECT_EQ(Vec2_AngleTo(0, -1, 0, -2), 0.0f);
  EXPECT_EQ(Vec2_AngleTo(0, 0, 1, 0), 0.0f);  // a zero vector
  // Parallel vectors of large length: the cosine is clamped, no NaN.
  EXPECT_EQ(Vec2_AngleTo(3e3f, 1e3f, 3e3f, 1e3f), 0.0f);
}

TEST(RandomShapes, GaussianKeepsItsSecondDeviate) {
  Random_Seed(0x1234u, 0x5678u);
  // A copy, so the draws made by hand below leave the global generator where the seed put it.
  Random r = *Random_Global();
  float u, v, s;
  // The polar method: a pair is usable only strictly inside the unit circle and off its centre,
  // since the logarithm and the division fail at 0 and the root needs s below 1. One accepted pair
  // yields two deviates, u * f and v * f.
  do {
    u = Random_ToFloatSigned(Random_Step(&r));
    v = Random_ToFloatSigned(Random_Step(&r));
    s = u * u + v * v;
  } while (s == 0.0f || s >= 1.0f);
  float f = std::sqrt(-2.0f * std::log(s) / s);
  EXPECT_FLOAT_EQ(Random_Gaussian(), u * f);
  Random afterFirst = *Random_Global();
  EXPECT_FLOAT_EQ(Random_Gaussian(), v * f);
  // The kept deviate draws nothing.
  EXPECT_EQ(Random_Global()->s0, afterFirst.s0);
  EXPECT_EQ(Random_Global()->s1, afterFirst.s1);
  // Reseeding drops a kept deviate: the sequence repeats.
  Random_Seed(0x1234u, 0x5678u);
  EXPECT_FLOAT_EQ(Random_Gaussian(), u * f);
  // The call just before left v * f waiting, so this seed is the one that must discard it;
  // otherwise the next call would return v * f.
  Random_Seed(0x1234u, 0x5678u);
  EXPECT_FLOAT_EQ(Random_Gaussian(), u * f);
  // Mean 0, deviation 1.
  double sum = 0, sq = 0;
  // The averages scatter by about 0.007 and 0.01 at this count, well within the tolerance of 0.05,
  // and the fixed seed repeats the same samples.
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    double g = Random_Gaussian();
    sum += g;
    sq += g * g;
  }
  EXPECT_NEAR(sum / n, 0.0, 0.05);
  EXPECT_NEAR(sq / n, 1.0, 0.05);
}

TEST(RandomShapes, UnitCircleFromTheGivenGenerator) {
  // Equal states that must stay in step: one draw too many or too few in any round would make the
  // later rounds differ.
  Random a{7, 9}, b{7, 9};
  for (int i = 0; i < 100; ++i) {
    float x, y;
    Random_UnitCircle(&x, &y, &a);
    EXPECT_NEAR(x * x + y * y, 1.0f, 1e-5f);
    // The same draws as by hand from a copy of the state.
    float u, v, s;
    // Pairs near the centre are rejected too, which keeps the division by the length away from
    // zero.
    do {
      u = Random_ToFloatSigned(Random_Step(&b));
      v = Random_ToFloatSigned(Random_Step(&b));
      s = u * u + v * v;
    } while (s < 0.01f || s > 1.0f);
    EXPECT_FLOAT_EQ(x, u / std::sqrt(s));
    EXPECT_FLOAT_EQ(y, v / std::sqrt(s));
  }
}

TEST(RandomShapes, DiscPointsAndUnitVectorsRejectOutsideDraws) {
  Random a{7, 9}, b{7, 9};
  float inside = 0;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    float x, y;
    Random_PointInDisc(&x, &y, &a);
    ASSERT_LE(x * x + y * y, 1.0f);
    inside += (x * x + y * y <= 0.25f);
    float u, v;
    // The centre is allowed here because nothing is divided by the length.
    do {
      u = Random_ToFloatSigned(Random_Step(&b));
      v = Random_ToFloatSigned(Random_Step(&b));
    } while (u * u + v * v > 1.0f);
    EXPECT_FLOAT_EQ(x, u);
    EXPECT_FLOAT_EQ(y, v);
  }
  EXPECT_NEAR(inside / n, 0.25f, 0.03f);  // uniform over the area: a quarter within radius 1/2
  Random c{3, 5};
  float sum[3] = {0, 0, 0};
  for (int i = 0; i < n; ++i) {
    float d[3];
    Random_UnitVector(d, &c);
    ASSERT_NEAR(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 1.0f, 1e-5f);
    for (int k = 0; k < 3; ++k) sum[k] += d[k];
  }
  for (float s : sum) EXPECT_NEAR(s / n, 0.0f, 0.05f);
}

TEST(RandomShapes, ConesStayInsideAndAreUniformOverTheCap) {
  Random_Seed(11u, 13u);
  const Vec3 axis{0, 0, 2};
  Vec3 out;
  // A zero angle leaves only the axis itself, returned at unit length although it was given with
  // length 2. A negative angle does the same.
  Vec3_RandomInCone(axis, &out, 0.0f);
  EXPECT_NEAR(out.z, 1.0f, 1e-6f);
  EXPECT_NEAR(out.x, 0.0f, 1e-6f);
  Vec3_RandomInCone(axis, &out, -1.0f);
  EXPECT_EQ(out.z, 1.0f);
  for (Vec3 a : {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3_Normalized(Vec3{1, -2, 0.5f})}) {
    const float half = 0.4f, c = std::cos(half);
    double sum = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
      Vec3_RandomInCone(a, &out, half);
      EXPECT_NEAR(Vec3_Length(out), 1.0f, 1e-4f);
      float d = Vec3_Dot(out, a);
      EXPECT_GE(d, c - 1e-5f);
      sum += d;
    }
    // Uniform over the cap: the cosine is uniform in [cos(half), 1].
    EXPECT_NEAR(sum / n, (1.0 + c) / 2.0, 0.003);
  }
}

TEST(RandomShapes, SpreadDeflectsBySineTimesCosine) {
  const float half = 0.3f;
  Vec3 out;
  Vec3_SpreadInCone(&out, Vec3{0, 3, 0}, 0.6f, 0.8f, half);
  EXPECT_NEAR(Vec3_Length(out), 1.0f, 1e-5f);
  // The pair (0.6, 0.8) has length 1, so the sideways offset is sin(0.3) * cos(0.3) = 0.282 and
  // the deflection about 0.275 rad, a little less than half.
  EXPECT_NEAR(std::acos(out.y), std::atan(std::sin(half) * std::cos(half)), 1e-4f);
  Vec3_SpreadInCone(&out, Vec3{0, 3, 0}, 0.6f, 0.8f, -0.1f);
  EXPECT_EQ(out.y, 1.0f);
  // With no sideways offset the axis comes back unchanged.
  Vec3_SpreadInCone(&out, Vec3{1, 0, 0}, 0.0f, 0.0f, half);
  EXPECT_EQ(out.x, 1.0f);
}

// Stands in for the camera and viewport. Projection stores the point it receives and adds 1000 and
// 2000 to x and y, so a test can tell the input from the result; z passes through as the depth.
class ScreenTestServices : public ScreenServices {
 public:
  Vec3 CameraPosition() override { return position; }
  Vec3 CameraForward() override { return forward; }
  bool ProjectToScreen(Vec3* point, bool toPixels) override {
    received = *point;
    pixels = toPixels;
    *point = Vec3{point->x + 1000.0f, point->y + 2000.0f, point->z};
    return true;
  }
  void ViewportSize(int32_t* w, int32_t* h) override {
    *w = width;
    *h = height;
  }
  Vec3 position{0, 0, 0};
  Vec3 forward{0, 0, 1};
  Vec3 received{};
  bool pixels = false;
  int32_t width = 200, height = 100;
};

class ScreenVectorTest : public ::testing::Test {
 protected:
  // The installed pointer refers to a member of this fixture, so it must be withdrawn before the
  // fixture is destroyed.
  void TearDown() override { ScreenServices_Install(nullptr); }
  ScreenTestServices services;
};

TEST_F(ScreenVectorTest, PointsBehindAreMirroredWithNegatedDepth) {
  Vec3 p{1, 2, 0};
  EXPECT_FALSE(ScreenPoint_ProjectMirrored(&p));  // nothing projects by default
  ScreenServices_Install(&services);
  services.position = Vec3{0, 0, 10};
  p = Vec3{1, 2, 14};  // in front
  EXPECT_TRUE(ScreenPoint_ProjectMirrored(&p));
  EXPECT_TRUE(services.pixels);
  EXPECT_EQ(services.received.z, 14.0f);
  EXPECT_EQ(p.z, 14.0f);
  p = Vec3{1, 2, 7};  // 3 behind: mirrored to 3 in front
  EXPECT_TRUE(ScreenPoint_ProjectMirrored(&p));
  EXPECT_EQ(services.received.z, 13.0f);
  // The camera looks along z, so mirroring changes z alone and x is still 1 before the fake adds
  // its 1000.
  EXPECT_EQ(p.x, 1001.0f);
  // The mirrored depth of 13 comes back negated, which lets the caller tell a point behind the
  // camera from one in front.
  EXPECT_EQ(p.z, -13.0f);
  p = Vec3{1, 2, 10};  // in the camera plane: behind, mirrored onto itself
  EXPECT_TRUE(ScreenPoint_ProjectMirrored(&p));
  EXPECT_EQ(services.received.z, 10.0f);
  EXPECT_EQ(p.z, -10.0f);
}

TEST_F(ScreenVectorTest, VectorsEndOnTheBorder) {
  // Default viewport 1280 x 720: straight up ends on the top edge at x = 0.
  float x = 0, y = -5;
  ScreenVector_ClampToBorder(&x, &y, Vec2_AngleTo(0, -1, x, y));
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, -360.0f);
  ScreenServices_Install(&services);  // 200 x 100: W = 100, H = 50
  // Each vector is scaled until it meets an edge: (10, 1) by 100 / 10 to (100, 10), and (1, 10) by
  // 50 / 10 to (5, 50). At the corner both edges give the same point.
  struct Case {
    float x, y, outX, outY;
  } cases[] = {
      {10, 1, 100, 10},     // right edge
      {-10, 1, -100, 10},   // left edge
      {1, 10, 5, 50},       // bottom edge
      {-2, -10, -10, -50},  // top edge, left of centre
      {3, -10, 15, -50},    // top edge, right of centre
      {100, -50, 100, -50}, // exactly the top-right corner
  };
  for (const Case& c : cases) {
    x = c.x;
    y = c.y;
    // The angle from straight up decides which edge is used, so it has to belong to the vector
    // passed with it.
    ScreenVector_ClampToBorder(&x, &y, Vec2_AngleTo(0, -1, x, y));
    EXPECT_NEAR(x, c.outX, 1e-4f) << c.x << "," << c.y;
    EXPECT_NEAR(y, c.outY, 1e-4f) << c.x << "," << c.y;
  }
  // A zero divisor multiplies by the border value.
  x = 5;
  y = 0;
  // Angle 0 picks the top edge although y is 0, so there is nothing to divide by: x becomes 5 *
  // -50 = -250 and y is set to the border.
  ScreenVector_ClampToBorder(&x, &y, 0.0f);
  EXPECT_EQ(x, -250.0f);
  EXPECT_EQ(y, -50.0f);
}
