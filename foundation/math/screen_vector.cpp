/*
 * Projects world points, mirroring those behind the camera first, and pushes screen vectors out to
 * the viewport edge. Camera, projection and viewport size come through one services pointer, which
 * starts at a null object and is never null, so it is used without a test.
 */
#include "foundation/math/screen_vector.h"

#include "foundation/math/angle.h"

namespace {
ScreenServices g_screenNullServices;
ScreenServices* g_screenServices = &g_screenNullServices;

// x scaled by border / divisor, or multiplied by the border when the divisor
// is 0.
float Screen_ScaleToBorder(float x, float border, float divisor) {
  return divisor != 0.0f ? x * (border / divisor) : x * border;
}
}  // namespace

void ScreenServices_Install(ScreenServices* services) {
  g_screenServices = services ? services : &g_screenNullServices;
}
ScreenServices& ScreenServices_Get() { return *g_screenServices; }

bool Camera_ProjectToScreen(Vec3* point, bool toPixels) { return g_screenServices->ProjectToScreen(point, toPixels); }

bool ScreenPoint_ProjectMirrored(Vec3* point) {
  ScreenServices& s = *g_screenServices;
  Vec3 forward = s.CameraForward();
  // Signed distance along forward. Subtracting 2g times forward flips the side: with the camera at
  // the origin facing +z, z = -5 gives g = -5 and becomes z = 5.
  float g = Vec3_Dot(Vec3_Sub(*point, s.CameraPosition()), forward);
  if (g > 0.0f) return Camera_ProjectToScreen(point, true);
  *point = Vec3_Sub(*point, Vec3_Scale(forward, 2.0f * g));
  bool projected = Camera_ProjectToScreen(point, true);
  point->z = -point->z;
  return projected;
}

void ScreenVector_ClampToBorder(float* x, float* y, float angle) {
  int32_t width = 0, height = 0;
  g_screenServices->ViewportSize(&width, &height);
  float w = float(width) * 0.5f, h = float(height) * 0.5f;
  float topRight = Vec2_AngleTo(0.0f, -1.0f, w, -h);
  float bottomRight = Vec2_AngleTo(0.0f, -1.0f, w, h);
  float topLeft = Vec2_AngleTo(0.0f, -1.0f, -w, -h);
  float bottomLeft = Vec2_AngleTo(0.0f, -1.0f, -w, h);
  // The top edge holds both ends of the angle range, hence the ||. The scaled component is set
  // first because it divides by the other's old value: (100, -200) with h = 360 becomes (180,
  // -360).
  if (angle > topRight || angle < topLeft) {
    *x = Screen_ScaleToBorder(*x, -h, *y);
    *y = -h;
  } else if (angle < bottomLeft) {
    *y = Screen_ScaleToBorder(*y, -w, *x);
    *x = -w;
  } else if (angle >= bottomRight) {
    *y = Screen_ScaleToBorder(*y, w, *x);
    *x = w;
  } else {
    *x = Screen_ScaleToBorder(*x, h, *y);
    *y = h;
  }
}
