// The path element (type 1003, "Path"): draws nothing itself; it carries a
// 2D curve in design units and a position along it, and moves its children
// by the curve point at the position minus the point at 0. Scroll bars,
// sliders and lists own one, set its position and ask it which position
// lies nearest the pointer.
//
//   path->position = 0.5f;
//   path->Layout(r);                          // children follow the curve
//   float t = MenuPath_ProjectPoint(path, px, py, true);
//
// Main thread.
#pragma once
#include <cstdint>

#include "foundation/streams/curve.h"
#include "gui/elements/menu_drawn.h"

// The 2-component curve: sampled (from chunks) or keyed (Catmull-Rom
// between keys with a neighbour on both sides, else linear).
using Curve2D = Vec2Curve;
inline void Curve2D_Evaluate(const Curve2D* curve, float out[2], float x) { Vec2Curve_Evaluate(curve, out, x); }
inline bool Curve2D_Copy(Curve2D* curve, const Curve2D* source) { return Vec2Curve_Assign(curve, source); }

struct MenuPath : MenuVisual {
  MenuPath() { typeId = 1003; }
  ~MenuPath() override;
  // The children draw; the path itself does not test its flags.
  void Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) override;
  // The children's updates only.
  void Update(float dt) override;
  void CopyFrom(const MenuElement* other) override;
  void CopyAspect(const MenuElement* other, uint32_t group) override;
  void GetChildOffset(float out[2]) const override;
  bool Load(ChunkReader* s, MenuElement* parent, uint32_t version, uint32_t depth) override;
  void DrawElement(uint32_t, const float[4], const RadialSector*) override {}

  Curve2D* curve = nullptr;  // owned
  float position = 0;
};

// The path's part of copying: the drawn layer's, a copy of the curve (none
// when the source has none) and the position; the aspect copy of group 5
// from another Path takes the curve and the position.
void MenuPath_CopyFrom(MenuPath* path, const MenuPath* source);
void MenuPath_CopyAspect(MenuPath* path, const MenuElement* source, uint32_t group);

// The curve point at t in screen pixels (design units scaled by the
// rectangle over the bounds; unscaled while the rectangle is empty); (0, 0)
// without a curve or with empty bounds.
void MenuPath_PointAt(const MenuPath* path, float t, float out[2]);
// The position whose curve point lies nearest the screen point.
float MenuPath_ProjectPoint(const MenuPath* path, float x, float y, bool clamp);
