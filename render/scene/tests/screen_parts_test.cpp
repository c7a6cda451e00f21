#include <gtest/gtest.h>

#include <cmath>

#include "render/scene/environment/screen_parts.h"

namespace {

float Side(const float plane[4], const float p[3]) {
  return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3];
}

bool Inside(const SceneScreenPart& part, const float p[3]) {
  for (const float* plane : part.planes)
    if (Side(plane, p) > 0.0f) return false;
  return true;
}

}  // namespace

// A screen's face is the low side of its box's thinnest axis, read upright
// from the front (corner 0 top left, 1 top right, 3 bottom left; up is -y).
TEST(SceneScreenParts, FaceCornersFromTheBox) {
  struct Case {
    float box[6];
    float corners[4][3];
  };
  const Case cases[] = {
      // Facing -z: across x, down y.
      {{-2, 2, 1, 3, 6, 6.3f}, {{-2, 1, 6}, {2, 1, 6}, {2, 3, 6}, {-2, 3, 6}}},
      // Facing -x: across z, down y.
      {{4, 4.2f, 0, 1, -3, 3}, {{4, 0, -3}, {4, 0, 3}, {4, 1, 3}, {4, 1, -3}}},
      // Lying flat, facing up (-y): across x, down z.
      {{0, 4, -0.1f, 0, 0, 2}, {{0, -0.1f, 0}, {4, -0.1f, 0}, {4, -0.1f, 2}, {0, -0.1f, 2}}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SceneScreenPart part;
    ASSERT_TRUE(SceneScreenPart_FromBox(c.box, 3, kScreenPartTextured | kScreenPartSelfLit, &part)) << index;
    for (int k = 0; k < 4; ++k)
      for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(part.corners[k][a], c.corners[k][a]) << index << " " << k;
    EXPECT_EQ(part.textureSlot, 3);
    EXPECT_EQ(part.flags, 0x41u);
    ++index;
  }
}

// The centre and radius hold the box; its six planes keep a point on the
// face inside (with a centimetre to spare) and one in front of it out.
TEST(SceneScreenParts, SphereAndPlanes) {
  const float box[6] = {-2, 2, 1, 3, 6, 6.3f};
  SceneScreenPart part;
  ASSERT_TRUE(SceneScreenPart_FromBox(box, 0, 0x41, &part));
  EXPECT_FLOAT_EQ(part.centre[2], 6.15f);
  EXPECT_NEAR(part.radius, std::sqrt(4.0f + 1.0f + 0.0225f), 1e-5f);
  const float onFace[3] = {0.5f, 2, 5.995f}, before[3] = {0.5f, 2, 5.9f}, beside[3] = {2.1f, 2, 6.1f};
  EXPECT_TRUE(Inside(part, onFace));
  EXPECT_FALSE(Inside(part, before));
  EXPECT_FALSE(Inside(part, beside));
}

// Boxes that are no screen: as thick as they are wide, empty or turned
// inside out, or not finite.
TEST(SceneScreenParts, BoxesRefused) {
  const float nan = std::nanf("");
  const float boxes[][6] = {{0, 2, 0, 2, 0, 2}, {0, 2, 0, 0, 0, 0}, {0, 2, 0, 1, 1, 0.5f}, {0, nan, 0, 1, 0, 0.1f}};
  for (const auto& box : boxes) {
    SceneScreenPart part;
    EXPECT_FALSE(SceneScreenPart_FromBox(box, 0, 0x41, &part)) << box[0] << " " << box[1];
  }
}
