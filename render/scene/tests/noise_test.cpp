// Procedural noise: the filled tables, the lattice values and periods of the
// gradient noise, the wiring of the vector noise, and the simplex noise's
// zero lattice points, repeatability and range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "foundation/time/random.h"
#include "render/scene/world/noise.h"

namespace noise_test {

class NoiseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Random_Seed(0x1234567u, 0x89ABCDEu);
    Noise_InitPerlin();
    Noise_InitSimplex();
  }
};

TEST_F(NoiseTest, TablesAreShuffledOnceAndRepeated) {
  const NoiseTables* t = Noise_Tables();
  ASSERT_TRUE(t->perlinFilled);
  ASSERT_TRUE(t->simplexFilled);
  for (const int32_t* table : {t->perlin, t->simplex}) {
    bool seen[kNoisePeriod] = {};
    for (uint32_t i = 0; i < kNoisePeriod; ++i) {
      ASSERT_GE(table[i], 0);
      ASSERT_LT(table[i], int32_t(kNoisePeriod));
      EXPECT_FALSE(seen[table[i]]) << "entry " << table[i] << " twice";
      seen[table[i]] = true;
    }
  }
  for (uint32_t i = kNoisePeriod; i < kNoisePerlinEntries; ++i) {
    EXPECT_EQ(t->perlin[i], t->perlin[i - kNoisePeriod]) << i;
    EXPECT_EQ(t->gradients[i].x, t->gradients[i - kNoisePeriod].x) << i;
  }
  for (uint32_t i = kNoisePeriod; i < kNoiseSimplexEntries; ++i) EXPECT_EQ(t->simplex[i], t->simplex[i - kNoisePeriod]);
  for (uint32_t i = 0; i < kNoisePeriod; ++i) EXPECT_NEAR(Vec3_Length(t->gradients[i]), 1.0f, 1e-5f) << i;
  // Later start-ups (a second render world Init) keep the tables.
  NoiseTables before;
  std::memcpy(&before, t, sizeof before);
  Noise_InitPerlin();
  Noise_InitSimplex();
  EXPECT_EQ(std::memcmp(&before, t, sizeof before), 0);
}

TEST_F(NoiseTest, GradientNoiseIsZeroOnTheLatticeAndRepeatsEvery16) {
  for (float x : {-300.0f, -7.0f, 0.0f, 3.0f, 15.0f, 16.0f, 1000.0f}) EXPECT_EQ(Noise_Perlin1(x), 0.0f) << x;
  float largest = 0.0f;
  for (float x = -20.0f; x < 20.0f; x += 0.37f) {
    EXPECT_NEAR(Noise_Perlin1(x + 16.0f), Noise_Perlin1(x), 1e-3f) << x;
    largest = std::fmax(largest, std::fabs(Noise_Perlin1(x)));
  }
  EXPECT_GT(largest, 0.05f);
  // Continuous across a lattice point.
  for (float k : {2.0f, 9.0f}) EXPECT_NEAR(Noise_Perlin1(k - 1e-3f), Noise_Perlin1(k + 1e-3f), 1e-2f);

  const int32_t cells[3] = {3, 7, 15};
  const float corner[3] = {0.0f, 0.0f, 0.0f};
  EXPECT_EQ(Noise_Perlin3(cells, corner), 0.0f);
  const float inside[3] = {0.3f, 0.6f, 0.9f};
  const int32_t shifted[3] = {3 + 16, 7 - 32, 15 + 48};
  EXPECT_EQ(Noise_Perlin3(shifted, inside), Noise_Perlin3(cells, inside));
}

TEST_F(NoiseTest, VectorNoiseTakesEachComponentFromTheOtherTwoCoordinates) {
  const Vec3 p{1.3f, -2.7f, 5.1f};
  const float w = 0.45f;
  Vec3 v, moved, rotated;
  Noise_PerlinVector(p, w, &v);
  // x reads (y, z, w): moving along x changes only y and z.
  Noise_PerlinVector(Vec3{p.x + 0.5f, p.y, p.z}, w, &moved);
  EXPECT_EQ(moved.x, v.x);
  // z reads (x, y, w): the same arguments as x of the rotated point.
  Noise_PerlinVector(Vec3{p.y, p.z, 8.0f}, w, &rotated);
  EXPECT_EQ(rotated.z, v.x);
  Noise_PerlinVector(Vec3{p.x + 16.0f, p.y - 16.0f, p.z + 32.0f}, w + 16.0f, &moved);
  EXPECT_NEAR(moved.x, v.x, 1e-3f);
  EXPECT_NEAR(moved.y, v.y, 1e-3f);
  EXPECT_NEAR(moved.z, v.z, 1e-3f);
}

TEST_F(NoiseTest, SimplexNoiseIsZeroAtLatticePointsAndStaysInItsRange) {
  // Points whose first corner offset is 0: cell minus (i + j + k) / 6.
  for (const Vec3& p : {Vec3{0, 0, 0}, Vec3{0, 1, 2}, Vec3{2, 2, 2}}) EXPECT_NEAR(Noise_Simplex3(p), 0.0f, 1e-6f);
  float largest = 0.0f;
  for (float x = 0.05f; x < 6.0f; x += 0.41f)
    for (float y = -3.0f; y < 3.0f; y += 0.53f)
      for (float z = 0.1f; z < 5.0f; z += 0.29f) {
        const float n = Noise_Simplex3(Vec3{x, y, z});
        EXPECT_EQ(n, Noise_Simplex3(Vec3{x, y, z}));
        EXPECT_LE(std::fabs(n), 0.55f) << x << " " << y << " " << z;
        largest = std::fmax(largest, std::fabs(n));
      }
  EXPECT_GT(largest, 0.1f);
}

}  // namespace noise_test
