// GUI geometry: rotated rectangles, the on-screen test, the radial fill's
// sectors measured by the area of the quads it queues, and frustum corners.
#include <cmath>

#include "render/core/draw2d/gui_geometry.h"
#include "render/core/draw2d/quad_renderer.h"
#include "render/core/tests/render_fixture.h"

namespace {
constexpr float kPi = 3.14159265358979f;

class GuiGeometryTest : public RenderTest {
 protected:
  // A 100 x 100 render size: pixels come back from clip space exactly.
  void StartGeometry() {
    Start(100, 100);
    QuadRenderer_ResetBatch();
  }
  void TearDown() override {
    QuadRenderer_ResetBatch();
    RenderTest::TearDown();
  }
  // Pixel area of the quads queued so far (clockwise quads count positive).
  static float QueuedArea() {
    const QuadRenderer* q = QuadRenderer_Get();
    float area = 0;
    for (uint32_t v = 0; v < q->batchCount; v += 6) {
      const QuadVertex* c[4] = {&q->staging[v], &q->staging[v + 1], &q->staging[v + 2], &q->staging[v + 4]};
      for (int i = 0; i < 4; ++i) {
        const QuadVertex* a = c[i];
        const QuadVertex* b = c[(i + 1) % 4];
        const float ax = (a->x + 1) * 50, ay = (1 - a->y) * 50, bx = (b->x + 1) * 50, by = (1 - b->y) * 50;
        area += (ax * by - bx * ay) / 2;
      }
    }
    return area;
  }
};

TEST_F(GuiGeometryTest, RadialSectorsFillTheirPart) {
  StartGeometry();
  const RenderQuad square = RenderQuad_Rect(0, 0, 100, 100, 0xFFFFFFFFu, -1, 1);
  struct Case {
    const char* what;
    float a, b, cx, cy;
    float area;
    uint32_t quads;
  };
  const Case cases[] = {
      {"0 to a quarter turn: the top-right quarter", 0, kPi / 2, 50, 50, 2500, 1},
      {"given backwards: the bottom half", 3 * kPi / 2, kPi / 2, 50, 50, 5000, 2},
      {"a full turn: the whole quad", 0, 2 * kPi, 50, 50, 10000, 1},
      {"a narrow wedge from a corner", 0, kPi / 4, 0, 100, 5000, 1},
      {"outside, rays missing, square in the sector", -kPi / 2, kPi / 2, 50, 300, 10000, 1},
      {"outside, rays missing, square not in it", kPi / 2, 3 * kPi / 2, 50, 300, 0, 0},
      {"no arc", 1, 1, 50, 50, 0, 0},
  };
  auto draw = [&](const Case& c) {
    QuadRenderer_ResetBatch();
    RadialSector s;
    RadialSector_Set(&s, c.a, c.b);
    RadialSector_Draw(&s, square, c.cx, c.cy);
    EXPECT_NEAR(QueuedArea(), c.area, 0.5f) << c.what;
  };
  for (const Case& c : cases) {
    draw(c);
    EXPECT_EQ(QuadRenderer_Get()->batchCount, c.quads * 6) << c.what;
  }
  // A centre outside whose rays meet the square: the square clipped to the
  // sector (a sector of more than half a turn in two halves).
  const Case outside[] = {
      {"from below, up to an eighth turn right: the right half", 0, kPi / 4, 50, 150, 5000, 0},
      {"from below, all but that eighth: the left half", kPi / 4, 2 * kPi, 50, 150, 5000, 0},
      {"from below, rays through the bottom corners: all of it", -kPi / 4, kPi / 4, 50, 150, 10000, 0},
      {"from the left, a wedge widening over the square", kPi / 2 - std::atan(0.5f), kPi / 2 + std::atan(0.5f), -50,
       50, 8750, 0},
  };
  for (const Case& c : outside) draw(c);
  RadialSector s;
  RadialSector_Set(&s, 3 * kPi / 2, kPi / 2);
  EXPECT_FLOAT_EQ(s.start, kPi / 2);
  EXPECT_FLOAT_EQ(s.end, 3 * kPi / 2);
  RadialSector_Set(&s, -kPi / 2, 0);
  EXPECT_NEAR(s.start, 3 * kPi / 2, 1e-5f);
}

TEST_F(GuiGeometryTest, RotatedRectsAndTheScreenTest) {
  StartGeometry();
  RenderQuad q{};
  q.flag2 = 1;
  RenderQuad_SetRotatedRect(&q, 50, 40, 20, 10, 0);
  const float xs[4] = {40, 60, 60, 40}, ys[4] = {35, 35, 45, 45};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q.x[i], xs[i]) << i;
    EXPECT_FLOAT_EQ(q.y[i], ys[i]) << i;
  }
  EXPECT_EQ(q.flag2, 0);
  RenderQuad_SetRotatedRect(&q, 0, 0, 2, 2, kPi / 2);
  EXPECT_NEAR(q.x[0], 1.0f, 1e-6f);  // (-1, -1) turned a quarter clockwise on screen
  EXPECT_NEAR(q.y[0], -1.0f, 1e-6f);

  struct Case {
    float left, top, right, bottom;
    bool on;
  };
  const Case cases[] = {{-10, 10, 10, 20, true},  {-30, 10, -1, 20, false}, {101, 0, 120, 10, false},
                        {10, -20, 20, -1, false}, {10, 101, 20, 120, false}, {0, 0, 100, 100, true}};
  for (const Case& c : cases)
    EXPECT_EQ(RenderQuad_IsOnScreen(RenderQuad_Rect(c.left, c.top, c.right, c.bottom, 0, -1, 0)), c.on)
        << c.left << " " << c.top;
}

TEST_F(GuiGeometryTest, FrustumCornersFollowRotationAndPosition) {
  // Rows turn local x into world y, y into -x, z into z.
  const float rows[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const float at[3] = {10, 20, 30};
  FrustumCorners f;
  Frustum_Corners(1, 4, 0.5f, 0.25f, rows, at, &f);
  const float want[8][3] = {{10 - 0.25f, 20.5f, 31}, {10 - 0.25f, 19.5f, 31}, {10.25f, 20.5f, 31},
                            {10.25f, 19.5f, 31},     {9, 22, 34},             {9, 18, 34},
                            {11, 22, 34},            {11, 18, 34}};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(f.points[i][k], want[i][k]) << i << " " << k;
}
}  // namespace
