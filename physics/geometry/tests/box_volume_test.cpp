#include "physics/geometry/box_volume.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(BoxVolume, ConstructWidensFlatAxesAndMeasuresRadius) {
  BoxVolume v;
  v.materialFlags = 7;
  v.materialId = 9;
  BoxVolume_Construct(&v, Aabb{0, 2, 1, 1, -2, 2});
  EXPECT_FLOAT_EQ(v.box.maxY, 1.001f);
  EXPECT_EQ(v.materialFlags, 0);
  EXPECT_EQ(v.materialId, 0u);
  EXPECT_NEAR(v.radius, std::sqrt(1.0f + 0.0005f * 0.0005f + 4.0f), 1e-5f);
  EXPECT_TRUE(v.IsA(kShapeTypeBoxVolume));
  v.materialId = 3;
  BoxVolume_SetBox(&v, Aabb{-1, 1, -1, 1, -1, 1});
  EXPECT_EQ(v.materialId, 3u);
  EXPECT_NEAR(v.radius, std::sqrt(3.0f), 1e-6f);
}
