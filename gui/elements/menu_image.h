// The image element (type 1001, "Image"): one textured quad in its
// rectangle, either a whole streamed texture with a UV rectangle or a named
// sprite. Its properties and the animations of the element and its
// ancestors change a working copy each frame (position, size, colour,
// corner colours, UVs, rotation, a crossfade to a second UV rectangle, a
// clock-wipe sector); it may clip itself to its parent.
//
//   MenuImage* im = new MenuImage;
//   MenuImage_SetTextureByName(im, "GUI\\panel.dds");
//   im->Draw(0xFFFFFFFF, 0, nullptr);   // one quad to the GUI's renderer
//
// Main thread.
#pragma once
#include <cstdint>

#include "gui/elements/menu_drawn.h"

struct WkxtRecord;
struct RenderQuad;

// Image element flags.
enum : uint32_t {
  kMenuImageKeepPivot = 0x80000,
  kMenuImageUnitRotation = 0x400000,
  kMenuImageCornerColours = 0x2000000,
};

// The texture slot of an image whose named texture is gone: past the
// texture table, so nothing is drawn for it.
constexpr int32_t kMenuImageTextureGone = 2048;

struct MenuImage : MenuVisual {
  MenuImage() {
    typeId = 1001;
    flags = kMenuVisualFlags | kMenuImageKeepPivot;
  }
  bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) override;
  // The sprite when one is named, else the texture; a given mask is dropped.
  void DrawElement(uint32_t stateMask, const float rect[4], const RadialSector* mask) override;
  // The update script runs every frame; its answer is dropped.
  ConsoleOutputHook GetUpdateHook() override;
  virtual void DrawTexture(uint32_t stateMask, const float rect[4], const RadialSector* mask);
  virtual void DrawSprite(uint32_t stateMask, const float rect[4], const RadialSector* mask);
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  virtual void SetTextureFlag(bool on) { textureFlag = on; }
  virtual bool GetTextureFlag() const { return textureFlag; }

  float uvRect[4] = {0, 0, 1, 1};  // ul, vt, ur, vb (ur < ul or vb < vt mirrors)
  float angle = 0;
  uint32_t cornerColours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // TL, TR, BL, BR
  uint32_t sprite = 0;
  uint32_t textureHash = 0;
  int32_t textureSlot = -1;
  bool textureFlag = false;
};

bool MenuImage_Load(MenuImage* image, ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth);
// Empty or null: no texture. Otherwise the streaming slot of the name,
// registered when new (its usage word 0x28 with the texture flag, else 0x428).
void MenuImage_SetTextureByName(MenuImage* image, const char* name);
void MenuImage_DrawTexture(MenuImage* image, uint32_t stateMask, const float rect[4], const RadialSector* mask);
void MenuImage_DrawSprite(MenuImage* image, uint32_t stateMask, const float rect[4], const RadialSector* mask);

// The image's part of copying: the drawn layer's, then every image field
// (the flag through the source's GetTextureFlag). The aspect copy of group
// 5 (appearance) from another Image takes the same fields but not the
// drawn layer's.
void MenuImage_CopyFrom(MenuImage* image, const MenuImage* source);
void MenuImage_CopyAspect(MenuImage* image, const MenuElement* source, uint32_t group);

// What the HUD's, the front end's and the messages' commands hand to the
// image whose script is running.
struct MenuImageParams {
  bool applyRect = false;
  bool applyUV = false;
  bool applyColour = false;
  int32_t textureSlot = -2;  // -2 keeps the current one
  float uv[4] = {0, 0, 1, 1};
  float rect[4] = {};  // x, y, width, height in pixels
  float colour[4] = {1, 1, 1, 1};
  uint32_t sprite = 0;
};
// Only while an Image's script runs; otherwise nothing.
void MenuImageParams_ApplyToCurrent(const MenuImageParams& params);

// Overlapping (touching counts): `rect` becomes the intersection; else it
// collapses to its top-left corner.
void MenuRect_Intersect(float rect[4], const float other[4]);
