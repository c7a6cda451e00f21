// The view camera: start-up defaults, writes and their changed flag, the
// frustum's box and sphere tests, cached visibility, projection to the
// screen and the matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/services/camera_service.h"
#include "foundation/math/screen_vector.h"
#include "foundation/time/clock.h"
#include "foundation/time/random.h"
#include "foundation/view/view_rect.h"
#include "game/cameras/game_cameras.h"
#include "game/cameras/view/camera.h"
#include "physics/geometry/view.h"
#include "resources/services/render_service.h"

namespace {

// The camera records live in one static set, so whatever a test leaves in them is still there for
// the next one; the fixture therefore writes each value it relies on instead of assuming start-up
// state.
class ViewCameraTest : public ::testing::Test {
 protected:
  // The aspect goes in first because Camera_Reset derives the horizontal angle from it, and camera
  // 0 is selected before the setters because they write to the current camera. Far is raised
  // before near since each clip setter checks itself against the other's present value. The
  // position is written exactly, as a leftover of 0.0005 would count as no move otherwise.
  // Camera_ClearChanged comes last because Camera_Reset raises the flag.
  void SetUp() override {
    View_SetScreenAspect(16.0f / 9.0f);
    ScreenServices_Install(Camera_ScreenServices());
    Camera_Select(0);
    Camera_SetFarClip(2000.0f);
    Camera_SetNearClip(0.1f);
    Camera_SetOrientation(Matrix3_Identity());
    Camera_SetPosition(Vec3{0, 0, 0}, true);
    Camera_Reset();
    Camera_ClearChanged();
  }
  void TearDown() override {
    View_SetScreenAspect(4.0f / 3.0f);
    ScreenServices_Install(nullptr);
  }
};

// A cube of half-size h around c; the initialiser's order is min then max for each axis in turn.
Aabb Box(Vec3 c, float h) { return Aabb{c.x - h, c.x + h, c.y - h, c.y + h, c.z - h, c.z + h}; }

TEST_F(ViewCameraTest, ResetGivesTheStartUpFieldOfView) {
  const Camera* c = Camera_Current();
  // Half of the 1.1780972 radians that Camera_Reset passes to Camera_SetFovY.
  EXPECT_NEAR(c->halfFovY, 0.5890486f, 1e-6f);
  EXPECT_NEAR(c->tanHalfFovX, c->tanHalfFovY * 16.0f / 9.0f, 1e-5f);
  // At this angle the formula gives about 0.668 * 2.317 + 0.45 = 2.0, which the clamp brings down
  // to 1.
  EXPECT_FLOAT_EQ(c->lodScale, 1.0f);
  EXPECT_NEAR(c->cotHalfFovY * c->tanHalfFovY, 1.0f, 1e-6f);
  EXPECT_NEAR(c->secHalfFovX, 1.0f / std::cos(c->halfFovX), 1e-6f);
  // A narrow field of view lowers the level-of-detail scale.
  Camera_SetFovY(10.0f * 0.017453292f, 1.0f);
  // The half angle is 5 degrees with a tangent of 0.0875, so the scale is 0.0875 * 2.316845 + 0.45
  // = 0.6527, below the clamp.
  EXPECT_NEAR(Camera_Current()->lodScale, 0.6527f, 1e-4f);
  EXPECT_FALSE(Camera_Changed()) << "field-of-view setters leave the flag to their callers";
  // Setting the horizontal side gives the same invariant.
  Camera_SetFovX(1.2f, 1.0f);
  EXPECT_NEAR(c->tanHalfFovX, c->tanHalfFovY * c->aspect, 1e-5f);
}

TEST_F(ViewCameraTest, ResetKeepsTheEnvironmentWordsTheWeatherSets) {
  Camera* c = Camera_Current();
  // A marker that differs from the defaults compared here shows, word by word, whether the reset
  // wrote or skipped it.
  for (uint32_t& w : c->environment.words) w = 0xABCDu;
  Camera_Reset();
  CameraEnvironmentParams d;
  CameraEnvironment_Defaults(&d);
  for (int i = 0; i < kCameraEnvironmentWords; ++i) {
    const bool kept = i == 18 || i >= 21;
    EXPECT_EQ(c->environment.words[i], kept ? 0xABCDu : d.words[i]) << "word " << i;
  }
  // Words 16 and 11 hold plain integers, so they compare with 4 and 1 and not with the bit
  // patterns of floats.
  EXPECT_EQ(d.words[16], 4u);
  EXPECT_EQ(d.words[11], 1u);
  EXPECT_TRUE(Camera_Changed());
}

TEST_F(ViewCameraTest, PositionAndSelectionSetTheChangedFlag) {
  // The squared distance is 2.5e-7, under the 1e-6 threshold, so the inexact call stores nothing;
  // the exact one below accepts the same point.
  Camera_SetPosition(Vec3{0.0005f, 0, 0}, false);
  EXPECT_FALSE(Camera_Changed());
  EXPECT_EQ(Camera_Current()->position.x, 0.0f);
  Camera_SetPosition(Vec3{0.0005f, 0, 0}, true);
  EXPECT_TRUE(Camera_Changed());
  EXPECT_EQ(Camera_Current()->position.x, 0.0005f);
  // The plane distances follow the position.
  EXPECT_FLOAT_EQ(Camera_Current()->frustum.distances[kFrustumNear], -0.0f * 0.0005f);
  Camera_SetPosition(Vec3{0, 0, 5}, false);
  // With the identity orientation the near normal is (0, 0, -1), and its dot product with (0, 0,
  // 5) is -5.
  EXPECT_FLOAT_EQ(Camera_Current()->frustum.distances[kFrustumNear], -5.0f);
  EXPECT_FLOAT_EQ(View_GetPlane(0).distance, -5.0f) << "the visibility walks see the planes";

  Camera_ClearChanged();
  // Selecting the camera that is already current returns early and must not raise the flag.
  Camera_Select(0);
  EXPECT_FALSE(Camera_Changed());
  Camera_Select(2);
  EXPECT_TRUE(Camera_Changed());
  EXPECT_EQ(Camera_ViewMask(), 4);
  EXPECT_EQ(Camera_Current(), Camera_Record(2));
  // Camera 2 still has the far distance given at construction; the fixture's setters wrote to
  // camera 0.
  EXPECT_EQ(Camera_Current()->farClip, 2000.0f);
  Camera_Select(0);
}

TEST_F(ViewCameraTest, BoxesAgainstTheFrustum) {
  // The frustum has no far plane, so a box at 5000 passes although the far clip is 2000. At depth
  // 5 the left edge lies near x = -5.94: the box centred at -6 has its centre just outside but
  // reaches in, while the one at -30 is wholly out. Positive y is down, which is why y = 20 is low
  // on the screen.
  struct Case {
    const char* what;
    Aabb box;
    bool inside;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"ahead", Box({0, 0, 10}, 1), true},
      {"behind, in the side planes' mirror", Box({0, 0, -10}, 1), false},
      {"beyond the far distance", Box({0, 0, 5000}, 1), true},
      {"straddling the left plane", Box({-6, 0, 5}, 1), true},
      {"to the left", Box({-30, 0, 5}, 1), false},
      {"low on the screen", Box({0, 20, 5}, 1), false},
      {"NaN", Aabb{nan, nan, 0, 1, 5, 6}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Camera_IsBoxInFrustum(c.box), c.inside) << c.what;
  // Which plane rejects what: left for a point to the left, bottom for a
  // point lower on the screen.
  const Frustum& f = Camera_Current()->frustum;
  // Normals point outwards, so a dot product above the plane's distance means outside.
  EXPECT_GT(Vec3_Dot(f.normals[kFrustumLeft], Vec3{-30, 0, 5}), f.distances[kFrustumLeft]);
  EXPECT_GT(Vec3_Dot(f.normals[kFrustumBottom], Vec3{0, 20, 5}), f.distances[kFrustumBottom]);
  // The near plane runs through the camera position, not through the near clip distance. A centre
  // 0.5 behind it with radius 1 still reaches over, while one 2 behind does not.
  EXPECT_TRUE(Camera_SphereInFrustum(Vec3{0, 0, -0.5f}, 1.0f));
  EXPECT_FALSE(Camera_SphereInFrustum(Vec3{0, 0, -2}, 1.0f));
  EXPECT_TRUE(Cameras_Service()->Camera_SphereInFrustum(Vec3{0, 0, 10}, 0.1f));
}

// An occlusion test that hides everything and counts its calls.
class HideAll : public OcclusionService {
 public:
  bool IsActive() override { return true; }
  bool IsBoxVisible(const Aabb&, uint32_t) override {
    ++calls;
    return false;
  }
  // Tells a skipped occlusion test from one that ran, which the returned answer alone cannot show.
  int calls = 0;
};

TEST_F(ViewCameraTest, CachedVisibilitySkipsOcclusionUntilItsFrame) {
  HideAll hide;
  OcclusionService_Install(&hide);
  Time_Init();
  // Frames are ended so that the counter is above zero; frame - 1 below would otherwise wrap to
  // the largest unsigned value and look like a held answer.
  Time_EndFrame();
  Time_EndFrame();
  const uint32_t frame = FrameClock_Get().frameCounter;
  ASSERT_GT(frame, 0u);
  const Aabb ahead = Box({0, 0, 10}, 1);
  uint32_t next = frame + 5;
  EXPECT_TRUE(Camera_IsBoxVisibleCached(&next, ahead));
  EXPECT_EQ(hide.calls, 0);
  EXPECT_FALSE(Camera_IsBoxVisibleCached(&next, Box({0, 0, -10}, 1))) << "the frustum runs on every call";
  next = frame - 1;
  EXPECT_FALSE(Camera_IsBoxVisibleCached(&next, ahead));
  EXPECT_EQ(hide.calls, 1);
  EXPECT_EQ(next, frame - 1) << "a hidden box is tested again next frame";
  OcclusionService_Install(nullptr);
  EXPECT_TRUE(Camera_IsBoxVisibleCached(&next, ahead));
  // A visible result is held for 10 frames plus a random 0 to 10, hence the range checked here.
  EXPECT_GE(next, frame + 10);
  EXPECT_LE(next, frame + 20);
}

// The answer a reader takes without storing: the cached test's own answer
// in each case (a cached copy of the frame asked alongside), with the frame
// and the global generator left as they were.
TEST_F(ViewCameraTest, VisibilityNowAnswersAsTheCacheWithoutStoringOrDrawing) {
  HideAll hide;
  // The cached test draws from the global generator, so its state is put back at the end and later
  // tests see the same sequence.
  const Random saved = *Random_Global();
  Time_Init();
  Time_EndFrame();
  Time_EndFrame();
  const uint32_t frame = FrameClock_Get().frameCounter;
  const Aabb ahead = Box({0, 0, 10}, 1), behind = Box({0, 0, -10}, 1);
  struct Case {
    uint32_t next;
    const Aabb* box;
    bool occlusion;
    bool visible;
  } cases[] = {
      {frame + 5, &ahead, true, true},    // held: no occlusion test
      {frame + 5, &behind, true, false},  // the frustum on every call
      {frame - 1, &ahead, true, false},   // due, hidden
      {frame - 1, &ahead, false, true},   // due, no occlusion buffer
      {frame, &ahead, true, true},        // held through this frame
  };
  for (const Case& c : cases) {
    OcclusionService_Install(c.occlusion ? &hide : nullptr);
    // Taken afresh for each case because the cached call at the end of the previous one may have
    // advanced the generator.
    const Random before = *Random_Global();
    EXPECT_EQ(Camera_IsBoxVisibleNow(c.next, *c.box), c.visible) << c.next - frame;
    EXPECT_EQ(Random_Global()->s0, before.s0) << c.next - frame;
    EXPECT_EQ(Random_Global()->s1, before.s1) << c.next - frame;
    // The cached test may write to its frame, so it gets a copy and the table entry stays as it
    // was.
    uint32_t cached = c.next;
    EXPECT_EQ(Camera_IsBoxVisibleCached(&cached, *c.box), c.visible) << c.next - frame;
  }
  OcclusionService_Install(nullptr);
  *Random_Global() = saved;  // the cached tests drew
}

// Width and height differ, and the offsets have opposite signs, so swapping the axes would change
// the results.
class PixelTarget : public RenderService {
 public:
  void RenderTargetSize(int32_t* w, int32_t* h) override {
    *w = 1000;
    *h = 500;
  }
  void PixelOffset(float* x, float* y) override {
    *x = 0.5f;
    *y = -0.5f;
  }
};

TEST_F(ViewCameraTest, ProjectionToTheScreen) {
  Camera_SetPosition(Vec3{1, 2, 3}, false);
  // A point at the camera has depth zero; the divide is skipped and the screen centre is returned.
  Vec3 p{1, 2, 3};
  EXPECT_TRUE(Camera_ProjectToScreen(&p, false));
  EXPECT_FLOAT_EQ(p.x, 0.5f);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  // A point on the right edge of the view and the same one behind, mirrored.
  const Camera* c = Camera_Current();
  // At depth 10 the half width of the view is 10 * tanHalfFovX, so x lands on 1. The vertical
  // offset is half the half height, giving 0.5 + 0.25 = 0.75.
  Vec3 edge{1 + 10 * c->tanHalfFovX, 2 + 5 * c->tanHalfFovY, 13};
  EXPECT_TRUE(Camera_ProjectToScreen(&edge, false));
  EXPECT_NEAR(edge.x, 1.0f, 1e-5f);
  EXPECT_NEAR(edge.y, 0.75f, 1e-5f);
  EXPECT_FLOAT_EQ(edge.z, 10.0f);
  Vec3 behind{1 + 5 * c->tanHalfFovX, 2, -7};
  // The result covers the screen rectangle only, so a point behind the camera can still return
  // true; callers tell it apart by the negative z.
  EXPECT_TRUE(Camera_ProjectToScreen(&behind, false));
  EXPECT_NEAR(behind.x, 0.25f, 1e-5f);
  EXPECT_FLOAT_EQ(behind.z, -10.0f);
  Vec3 off{1 + 20 * c->tanHalfFovX, 2, 13};
  EXPECT_FALSE(Camera_ProjectToScreen(&off, false));
  // Pixels after the result, through the viewport of a menu element.
  PixelTarget target;
  RenderService_Install(&target);
  Camera* cam = Camera_Current();
  cam->viewportScaleX = 0.5f;
  cam->viewportOffsetX = 0.25f;
  Vec3 px{1 + 20 * c->tanHalfFovX, 2, 13};
  // The point is at 1.5 before the viewport is applied, and the answer is decided there: it stays
  // false although the pixel value becomes (0.75 + 0.25) * 1000 + 0.5 = 1000.5.
  EXPECT_FALSE(Camera_ProjectToScreen(&px, true));
  EXPECT_NEAR(px.x, (0.5f * 1.5f + 0.25f) * 1000 + 0.5f, 1e-3f);
  EXPECT_NEAR(px.y, 0.5f * 500 - 0.5f, 1e-3f);
  RenderService_Install(nullptr);
  // Restores the viewport fields, which were written directly.
  Camera_Reset();
}

void ExpectIdentity(const Mat44& m, float tolerance) {
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.m[r][k], r == k ? 1.0f : 0.0f, tolerance) << r << "," << k;
}

TEST_F(ViewCameraTest, MatricesInvertEachOther) {
  Matrix3 rotation;
  Matrix3_FromEuler(Vec3{0.3f, -1.2f, 0.4f}, &rotation);
  Camera_SetOrientation(rotation);
  Camera_SetPosition(Vec3{4, -2, 7}, false);
  Mat44 world, view, projection, inverse;
  Camera_GetWorldMatrix(&world);
  Camera_Matrix4View(&view);
  ExpectIdentity(Mat44_Mul(view, world), 1e-5f);
  Camera_GetProjectionMatrix(&projection);
  Camera_GetInverseProjectionMatrix(&inverse);
  ExpectIdentity(Mat44_Mul(inverse, projection), 1e-4f);
  // Depth 0 at near, 1 at far (after the divide by w = z).
  for (float z : {0.1f, 2000.0f}) {
    // Vectors are rows here, so depth takes column 2 and w takes column 3 of the product of (0, 0,
    // z, 1) with the matrix.
    const float depth = (z * projection.m[2][2] + projection.m[3][2]) / (z * projection.m[2][3]);
    EXPECT_NEAR(depth, z < 1 ? 0.0f : 1.0f, 1e-5f);
  }
  EXPECT_NEAR(projection.m[0][0], -projection.m[1][1] / (16.0f / 9.0f), 1e-6f);
}

// Clip distances from data cannot leave far at or below near: the
// projection would divide by zero.
TEST_F(ViewCameraTest, ClipDistancesStayOrdered) {
  // Far equal to near is refused as well, since far - near would be zero.
  EXPECT_FALSE(Camera_SetFarClip(0.1f));
  EXPECT_FALSE(Camera_SetFarClip(0.05f));
  EXPECT_FALSE(Camera_SetNearClip(2000.0f));
  EXPECT_FALSE(Camera_SetNearClip(0.0f));
  // A NaN fails both range comparisons and is refused with the other bad values.
  EXPECT_FALSE(Camera_SetNearClip(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_EQ(Camera_Current()->nearClip, 0.1f);
  EXPECT_EQ(Camera_Current()->farClip, 2000.0f);
  EXPECT_TRUE(Camera_SetNearClip(1.0f));
  EXPECT_TRUE(Camera_SetFarClip(50.0f));
  Mat44 projection;
  Camera_GetProjectionMatrix(&projection);
  EXPECT_TRUE(std::isfinite(projection.m[2][2]) && std::isfinite(projection.m[3][2]));
}

TEST(ViewCameraMath, EulerAnglesRoundTripIncludingThePoles) {
  const float step = 3.14159265f / 8.0f;
  for (int ix = -4; ix <= 4; ++ix)
    for (int iy = -7; iy <= 8; iy += 3)
      for (int iz = -7; iz <= 8; iz += 5) {
        Matrix3 m, back;
        Matrix3_FromEuler(Vec3{ix * step, iy * step, iz * step}, &m);
        // Matrices are compared rather than angles, because at the poles (ix of -4 and 4)
        // different angle triples describe the same rotation.
        Matrix3_FromEuler(Matrix3_ToEuler(m), &back);
        for (int r = 0; r < 3; ++r)
          for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.m[r][k], m.m[r][k], 2e-3f) << ix << " " << iy << " " << iz;
      }
  Matrix3 pole;
  Matrix3_FromEuler(Vec3{1.5707964f, 0.5f, 0.2f}, &pole);
  pole.m[1][2] = -1.0f;
  EXPECT_EQ(Matrix3_ToEuler(pole).z, 0.0f);
  // At the pole the y and z turns share an axis, so z is reported as 0 and y carries the combined
  // 0.5 - 0.2 = 0.3.
  EXPECT_NEAR(Matrix3_ToEuler(pole).y, 0.3f, 1e-5f);
  EXPECT_FALSE(Matrix3_Differs(pole, pole));
  Matrix3 other = pole;
  // This element is close to zero at the pole, so the tiny addend survives rounding and shows that
  // the comparison is exact.
  other.m[2][2] += 1e-7f;
  EXPECT_TRUE(Matrix3_Differs(pole, other));
  EXPECT_FLOAT_EQ(Math_LerpClamped(2, 4, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(Math_LerpClamped(2, 4, -1), 2.0f);
  EXPECT_FLOAT_EQ(Math_LerpClamped(2, 4, 3), 4.0f);
}

TEST(ViewCameraService, AnswersFromTheCurrentCamera) {
  GameCameraService service;
  // This test runs without the fixture, so it selects and resets the camera itself.
  Camera_Select(0);
  Camera_Reset();
  service.SetCameraPosition(Vec3{1, 2, 3});
  Matrix3 rotation;
  Matrix3_FromEuler(Vec3{0, 0.5f, 0}, &rotation);
  Camera_ClearChanged();
  service.SetCameraOrientation(rotation);
  // Camera_SetOrientation leaves the flag alone, so the service has to raise it.
  EXPECT_TRUE(Camera_Changed());
  Vec3 p;
  Matrix3 m;
  ASSERT_TRUE(service.CurrentCameraTransform(&p, &m));
  EXPECT_EQ(p.y, 2.0f);
  EXPECT_FALSE(Matrix3_Differs(m, rotation));
  float fov = 0, half = 0, scale = 0;
  ASSERT_TRUE(service.VerticalFieldOfView(&fov));
  EXPECT_NEAR(fov, 1.1780972f, 1e-6f);
  ASSERT_TRUE(service.ActiveCamera(&p, &half, &scale));
  EXPECT_NEAR(half, fov * 0.5f, 1e-6f);
  EXPECT_EQ(scale, 1.0f);
  service.SetCameraPosition(Vec3{0, 0, 0});
  service.SetCameraOrientation(Matrix3_Identity());
}

}  // namespace
