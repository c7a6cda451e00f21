#include <gtest/gtest.h>

#include "frontend/controller/front_end_cursor.h"

#include <cstring>

#include "render/scene/environment/screen_parts.h"

namespace {

// A 16 x 9 screen in the plane z = 0 from (0, 0) to (16, 9), the face of a
// part whose centre lies 2 behind it; the mouse ray meets it at (4, 2.25).
FrontEndScreenPart Screen() {
  FrontEndScreenPart p;
  p.flags = 0x41;
  p.textureSlot = 7;
  const float corners[4][3] = {{0, 0, 0}, {16, 0, 0}, {16, 9, 0}, {0, 9, 0}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) p.corners[i][k] = corners[i][k];
  p.centre[0] = 8, p.centre[1] = 4.5f, p.centre[2] = -2;
  p.radius = 10;
  const float planes[6][4] = {{-1, 0, 0, 0}, {1, 0, 0, -16}, {0, -1, 0, 0},
                              {0, 1, 0, -9}, {0, 0, 1, -0.5f}, {0, 0, -1, -4}};
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 4; ++k) p.planes[i][k] = planes[i][k];
  return p;
}

FrontEndScreenScene Scene(float w, float h) {
  FrontEndScreenScene s;
  s.hit = true;
  s.hitPoint[0] = 4, s.hitPoint[1] = 2.25f, s.hitPoint[2] = 0;
  s.guiTextureSlot = 7;
  s.parts = {Screen()};
  s.width = w, s.height = h;
  return s;
}

}  // namespace

// A quarter across and down the screen; at 16:9 neither correction applies,
// at 4:3 the GUI's 16:9 band sits H/8 down.
TEST(FrontEndCursor, DisplayAspects) {
  struct Case {
    float w, h;
    bool pointerPage;
    int32_t x, y;
  };
  const Case cases[] = {{1280, 720, true, 320, 180},
                        {1024, 768, true, 256, 240},  // H' = 576, v = 0.25 + 96 / 576
                        {1024, 768, false, 256, 192},
                        {1920, 720, true, 640, 180}};  // wider: W' = 1280, u = 0.25 + 320 / 1280
  for (const Case& c : cases) {
    FrontEndScreenScene s = Scene(c.w, c.h);
    s.pointerPage = c.pointerPage;
    int32_t x = -1, y = -1;
    ASSERT_TRUE(FrontEnd_MapCursor(s, &x, &y)) << c.w << "x" << c.h;
    // Whole pixels, cut: within one of the exact value.
    EXPECT_NEAR(x, c.x, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(y, c.y, 1) << c.w << "x" << c.h;
  }
}

// Parts that are not taken: wrong flags, another texture, hidden, the hit
// outside a plane, a zero-length edge, and a centre in the screen's own
// plane (the line from it never meets the plane at one point). No hit
// at all changes nothing either.
TEST(FrontEndCursor, PartsNotTaken) {
  using Change = void (*)(FrontEndScreenScene&);
  const Change changes[] = {
      [](FrontEndScreenScene& s) { s.parts[0].flags = 0x01; },
      [](FrontEndScreenScene& s) { s.parts[0].textureSlot = 8; },
      [](FrontEndScreenScene& s) { s.parts[0].visible = false; },
      [](FrontEndScreenScene& s) { s.hitPoint[0] = 17; },
      [](FrontEndScreenScene& s) {
        for (int k = 0; k < 3; ++k) s.parts[0].corners[3][k] = s.parts[0].corners[0][k];
      },
      [](FrontEndScreenScene& s) { s.parts[0].centre[2] = 0; },
      // Rounding puts a flat part's centre a hair off its plane: still in it.
      [](FrontEndScreenScene& s) { s.parts[0].centre[2] = -1e-5f; },
      [](FrontEndScreenScene& s) { s.hit = false; },
  };
  int index = 0;
  for (Change change : changes) {
    FrontEndScreenScene s = Scene(1280, 720);
    change(s);
    int32_t x = -1, y = -1;
    EXPECT_FALSE(FrontEnd_MapCursor(s, &x, &y)) << index;
    EXPECT_EQ(x, -1) << index;
    ++index;
  }
}

// The first part of the walk that holds the hit is used; a degenerate one
// ahead of it is passed over.
TEST(FrontEndCursor, FirstCandidateInWalkOrder) {
  FrontEndScreenScene s = Scene(1280, 720);
  FrontEndScreenPart wide = Screen();
  for (int i : {1, 2}) wide.corners[i][0] = 32;  // twice as wide: u halves
  wide.planes[1][3] = -32;
  FrontEndScreenPart flat = Screen();
  flat.centre[2] = 0;
  s.parts = {flat, wide, Screen()};
  int32_t x = 0, y = 0;
  ASSERT_TRUE(FrontEnd_MapCursor(s, &x, &y));
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 180);
}

// The scene renderer's part of a screen model (its face on the low z side
// of a box 2 deep) maps like the hand-made one; a face without depth has
// its centre in its plane and is never taken.
TEST(FrontEndCursor, ScreenPartOfTheScene) {
  for (float depth : {2.0f, 0.0f}) {
    const float box[6] = {0, 16, 0, 9, 0, depth};
    SceneScreenPart part;
    ASSERT_TRUE(SceneScreenPart_FromBox(box, 7, 0x41, &part));
    FrontEndScreenScene s = Scene(1280, 720);
    FrontEndScreenPart& p = s.parts[0];
    p.flags = part.flags;
    p.textureSlot = part.textureSlot;
    std::memcpy(p.corners, part.corners, sizeof p.corners);
    std::memcpy(p.centre, part.centre, sizeof p.centre);
    p.radius = part.radius;
    std::memcpy(p.planes, part.planes, sizeof p.planes);
    int32_t x = -1, y = -1;
    if (depth > 0.0f) {
      ASSERT_TRUE(FrontEnd_MapCursor(s, &x, &y));
      EXPECT_NEAR(x, 320, 1);
      EXPECT_NEAR(y, 180, 1);
    } else {
      EXPECT_FALSE(FrontEnd_MapCursor(s, &x, &y));
    }
  }
}
