// The base of the elements that draw themselves on a page (images, texts,
// paths): the clip-to-parent flag and its small record layer, the drawing
// entry that hands the element's screen rectangle to the class, the page
// opened and closing messages passed down the tree, and what every drawn
// class shares when it builds its frame: its properties and the animations
// of the element and of each ancestor up to the page, and the packing of
// colours.
//
//   MenuElement* e = MenuVisual_Create(1001);   // an image
//   e->Draw(0xFFFFFFFF, 0, nullptr);
//
// Main thread.
#pragma once
#include <cstdint>

#include "gui/elements/menu_element.h"

class ChunkReader;
struct RenderQuad;

// Element flags every drawn class starts with; images and movies add 0x80000.
constexpr uint32_t kMenuVisualFlags = 0x43F;

struct MenuVisual : MenuElement {
  MenuVisual() { flags = kMenuVisualFlags; }
  // Nothing with flag 0x100; else DrawElement with the state mask and
  // `extraStateMask`, the screen rectangle and the mask.
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  void Reset() override;
  // The element copy and `clipToParent`.
  void CopyFrom(const MenuElement* other) override;
  // Kind 7 (the page became active) calls OnReset, kind 8 (closing)
  // OnClosing; the answer is theirs, false for other kinds.
  bool HandleMessage(const MenuMessage& message) override;
  // The element hears it, then the children in order until one handles it.
  bool DeliverMessage(const MenuMessage& message) override;
  // The element and drawn-element records (MenuVisual_Load), the class's
  // own record of `version` and the children (nested at `depth`).
  virtual bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) = 0;
  virtual void DrawElement(uint32_t stateMask, const float rect[4], const RadialSector* mask) = 0;
  virtual bool OnReset() { return false; }
  virtual bool OnClosing() { return false; }

  uint32_t extraStateMask = 0;
  bool clipToParent = false;
};

// Reads the element record (attaching `element` to `parent`), then the
// drawn-element record (versions 0 to 5; a later version is only its
// version word). False when the stream failed.
bool MenuVisual_Load(ChunkReader* s, MenuVisual* element, MenuElement* parent);
// The drawn layer's part of copying an element (the element's own part is
// the element base's): `clipToParent`.
void MenuVisual_CopyFrom(MenuVisual* element, const MenuVisual* source);
// The type ids of the drawn classes: 1001 Image, 1002 Text, 1003 Path, 1004
// model view, 1005 StatusText, 1006 FMV, 1007 Custom.
bool MenuVisual_IsDrawnType(uint32_t typeId);
MenuVisual* MenuVisual_Create(uint32_t typeId);
// A child of the list: created, read and attached to `parent`. False (the
// page is dropped) when its records cannot be read.
bool MenuVisual_LoadChild(ChunkReader* s, MenuElement* parent, uint32_t typeId, uint32_t version, uint32_t depth);

// ---- what drawing shares --------------------------------------------------------
// 0xAARRGGBB from red, green, blue, alpha; each component clamped to 0..1.
uint32_t MenuColour_Pack(const float rgba[4]);
// The channel `shift` (24 alpha, 16 red ...) of a packed colour times
// `factor`, truncated and kept in its byte.
uint32_t MenuColour_ScaleByte(uint32_t packed, uint32_t shift, float factor);
// Float `index` of a property's value (0 past its end).
float MenuProperty_Float(const MenuProperty* property, uint32_t index);
// Whether the property acts in this draw: its state mask shares a bit with
// the draw's and its condition holds.
bool MenuProperty_Applies(MenuProperty* property, uint32_t stateMask);
// The width and height of the rectangle of the element's page; false
// without a page.
bool MenuVisual_PageSize(const MenuElement* element, float* width, float* height);

// What an animation binding's track gives this frame.
struct MenuAnimValue {
  uint32_t kind = 0;
  float v[9] = {};     // two floats, a colour, a rectangle, or two rectangles and a weight
  uint32_t count = 0;  // floats given
};
// The tracks' owner answers for bindings. Null: no binding animates.
struct MenuDrawnAnimation {
  // Whether the binding plays in the draw's state mask.
  bool (*isActive)(MenuElement* e, uint32_t binding, uint32_t stateMask);
  void (*rewind)(MenuElement* e, uint32_t binding);
  // False when the binding has no track or no value.
  bool (*value)(MenuElement* e, uint32_t binding, MenuAnimValue* out);
};
void MenuDrawnAnimation_Install(const MenuDrawnAnimation* animation);
using MenuAnimApply = void (*)(const MenuAnimValue& value, void* context);
// The bindings of the element, then of each ancestor up to the page, in
// order: an active one's value goes to `apply`, an inactive one is rewound.
void MenuVisual_ApplyAnimations(MenuElement* element, uint32_t stateMask, MenuAnimApply apply, void* context);

// Where drawn quads go: the GUI's screen renderer, or the radial cut.
void MenuVisual_AddQuad(const RenderQuad& quad);
// The screen size the off-screen tests use (the renderer's render area).
void MenuVisual_ScreenSize(float* width, float* height);
