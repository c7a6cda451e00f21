// Screen vectors of the HUD: projecting a world point that may lie behind
// the camera, and pushing a vector from the screen centre out to the screen
// border (off-screen marker arrows).
//
// The current camera and the viewport belong to the camera and renderer
// code, which install ScreenServices; until then the null services answer a
// camera at the origin looking along +z that projects nothing, and a
// 1280 x 720 viewport.
//
//   Vec3 p = target;
//   if (ScreenPoint_ProjectMirrored(&p)) {   // p.z < 0: it lay behind
//     float x = p.x - 640.0f, y = p.y - 360.0f;
//     ScreenVector_ClampToBorder(&x, &y, Vec2_AngleTo(0.0f, -1.0f, x, y));
//   }
#pragma once
#include <cstdint>

#include "foundation/math/vec.h"

class ScreenServices {
 public:
  virtual ~ScreenServices() = default;
  // The current camera's position and forward axis (the third column of
  // its orientation).
  virtual Vec3 CameraPosition() { return Vec3{0.0f, 0.0f, 0.0f}; }
  virtual Vec3 CameraForward() { return Vec3{0.0f, 0.0f, 1.0f}; }
  // Projects a world point through the current camera in place (to pixels
  // when toPixels); false when it cannot.
  virtual bool ProjectToScreen(Vec3* point, bool toPixels) {
    (void)point, (void)toPixels;
    return false;
  }
  // The viewport in pixels.
  virtual void ViewportSize(int32_t* width, int32_t* height) {
    *width = 1280;
    *height = 720;
  }
};
// Installs the services (null restores the null ones). Not owned.
void ScreenServices_Install(ScreenServices* services);
ScreenServices& ScreenServices_Get();

// The current camera's projection of a world point, in place.
bool Camera_ProjectToScreen(Vec3* point, bool toPixels);

// Projects the point in pixels. A point behind the camera or in its plane
// ((point - position) . forward <= 0) is first mirrored through the camera
// plane and its projected z negated, so callers can tell it lay behind.
// Returns the projection's result.
bool ScreenPoint_ProjectMirrored(Vec3* point);

// Moves a vector from the screen centre (pixels, y down) onto the screen
// border by its angle (Vec2_AngleTo from (0, -1)) against the four corner
// angles: top, left, right or bottom edge, the other component scaled along.
// A zero divisor multiplies that component by the border value instead.
void ScreenVector_ClampToBorder(float* x, float* y, float angle);
