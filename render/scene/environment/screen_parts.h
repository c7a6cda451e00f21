// The level's screens: environment items whose material shows a texture as
// its own light (a monitor in the scene showing a render target such as the
// GUI's output). Each is gathered with the data the mouse mapping needs, and
// a render step paints the texture of every screen in view over its face.
//
//   std::vector<SceneScreenPart> parts;
//   SceneScreenParts_Gather(&parts);      // the loaded items, in item order
//   SceneScreenParts_Draw();              // render step, before the GUI
//
// An item is a flat box (its thinnest side under half of the others): the
// screen's face on the low side of the thin axis, its body behind it. The
// face's corners come from the box: seen from the front, corner 0 is the
// top left (up is -y), corner 1 the top right and corner 3 the bottom left,
// so the texture reads upright. The part's centre is the box's, behind the
// face.
// Main thread.
#pragma once
#include <cstdint>
#include <vector>

// Part flags: the material names a texture (0x01), the material lights
// itself (0x40); a screen has both.
constexpr uint32_t kScreenPartTextured = 0x01u;
constexpr uint32_t kScreenPartSelfLit = 0x40u;

struct SceneScreenPart {
  uint32_t flags = 0;
  int32_t textureSlot = -1;
  float corners[4][3] = {};
  float centre[3] = {};
  float radius = 0.0f;
  // n.x, n.y, n.z, d: a point with n.p + d > 0 is outside.
  float planes[6][4] = {};
};

// One part from an item's box (min x, max x, min y, max y, min z, max z),
// its material's texture slot and flags; false when the box is not flat or
// not finite.
bool SceneScreenPart_FromBox(const float box[6], int32_t textureSlot, uint32_t flags, SceneScreenPart* out);
// Every loaded environment item whose material names a texture, in item
// order.
void SceneScreenParts_Gather(std::vector<SceneScreenPart>* out);
// Paints the texture of each screen (both flags) whose sphere is in view
// over its face's projection, as one textured quad; nothing without a
// camera in front of it.
void SceneScreenParts_Draw();
// Binds the draw to its render step.
void SceneScreenParts_Install();
