// The mouse on the in-world menu screen: the GUI is drawn onto a textured
// part of the front-end scene, and the point where the mouse ray meets that
// part gives the GUI cursor.
//
//   FrontEndScreenScene scene;        // filled from the camera and the scene
//   int32_t x, y;
//   if (FrontEnd_MapCursor(scene, &x, &y)) ...   // else: pointer off screen
#pragma once
#include <cstdint>
#include <vector>

// A render-mesh part that may show the GUI: its flags, texture slot and
// visibility, four corner points, a centre point with its radius and six
// bounding planes (n.x, n.y, n.z, d; a point with n.p + d > 0 is outside).
struct FrontEndScreenPart {
  uint32_t flags = 0;
  int32_t textureSlot = -1;
  bool visible = true;
  float corners[4][3] = {};
  float centre[3] = {};
  float radius = 0.0f;
  float planes[6][4] = {};
};

struct FrontEndScreenScene {
  // Where the mouse ray met the scene (nothing changes without a hit).
  bool hit = false;
  float hitPoint[3] = {};
  // The texture slot of "/GUIMenu_Output.bmp".
  int32_t guiTextureSlot = -1;
  // The scene's parts, each model's parts from its last backwards.
  std::vector<FrontEndScreenPart> parts;
  // The display size and whether a pointer page is open (the GUI's 16:9
  // layout is corrected for then).
  float width = 1280.0f, height = 720.0f;
  bool pointerPage = true;
};

constexpr uint32_t kFrontEndScreenPartFlags = 0x01u | 0x40u;

// True with the cursor position when a part was taken; false (pointer off
// screen) otherwise. A part with a zero-length edge, or whose centre lies
// (within a ten-thousandth of the line's slope) in its own plane, is not
// taken: the line from the centre would run along the plane.
bool FrontEnd_MapCursor(const FrontEndScreenScene& scene, int32_t* x, int32_t* y);
