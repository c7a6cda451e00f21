/*
 * Places the menu's element tree. MenuElement_Layout receives a rectangle in design units, stores
 * it in pixels as the element's rect, works out each child's rectangle from its bounds, pivot,
 * anchors and scale mode, and passes that on through the virtual Layout. With a virtual size the
 * two units differ by the virtual scale; without one they are the same. The other functions shift
 * rects already laid out, fit design bounds around children, or search the tree for scrolling
 * elements.
 */
#include "gui/elements/menu_layout.h"

#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"

namespace {

float LayoutAbs(float v) { return v < 0 ? -v : v; }

}  // namespace

MenuPage* MenuElement_GetRootPage(const MenuElement* element) {
  if (!element) return nullptr;
  const MenuElement* e = element;
  // The guard ends the walk even if the parent links form a loop; the type test below then decides
  // whether a page was reached.
  for (uint32_t guard = 0; e->parent && guard <= kMenuMaxNesting * 2; ++guard) e = e->parent;
  return e->typeId == 1 ? static_cast<MenuPage*>(const_cast<MenuElement*>(e)) : nullptr;
}

void MenuElement_Layout(MenuElement* E, const float R[4]) {
  const bool virtualSize = GUIMenu_HasVirtualSize();
  float vs[2] = {1, 1};
  if (virtualSize) GUIMenu_GetVirtualScale(&vs[0], &vs[1]);
  for (int i = 0; i < 4; ++i) E->rect[i] = R[i];
  if (virtualSize) {
    E->rect[0] *= vs[0];
    E->rect[2] *= vs[0];
    E->rect[1] *= vs[1];
    E->rect[3] *= vs[1];
  }
  MenuPage* P = E->typeId == 1 ? static_cast<MenuPage*>(E) : MenuElement_GetRootPage(E);
  // Page factors from the root page's reference size. A page of zero design
  // width or height keeps factor 1, as its scaled bounds do.
  float kx = 1, ky = 1;
  bool scaled = false;
  // A reference width of 1280 over bounds 640 wide gives kx 2, so a child's design x of 10 counts
  // as 20.
  if (P && P->referenceWidth >= 1 && P->referenceHeight >= 1) {
    float pw = LayoutAbs(P->bounds[2] - P->bounds[0]), ph = LayoutAbs(P->bounds[3] - P->bounds[1]);
    if (pw != 0 && ph != 0) {
      kx = P->referenceWidth / pw;
      ky = P->referenceHeight / ph;
      scaled = true;
    }
  }
  // The scroll shift in design units for the children; the element's own
  // rect is in pixels and moves by the shift in pixels, as its children do.
  float e = 0;
  if (P && P != E && E->followsScroll) {
    e = P->scrollPosition * E->scrollFactor;
    // The scroll shift starts in pixels. With a scale of 2, a shift of 100 is 50 units for the
    // children, and the line below turns it back into 100 for this rect.
    if (virtualSize) e /= vs[0];
    E->rect[0] += e * vs[0];
    E->rect[2] += e * vs[0];
  }
  const float rw = LayoutAbs(R[2] - R[0]), rh = LayoutAbs(R[3] - R[1]);
  const float dw = LayoutAbs(E->bounds[2] - E->bounds[0]), dh = LayoutAbs(E->bounds[3] - E->bounds[1]);
  // How far the element has grown against its design size: 300 given for a design width of 200 is
  // 1.5. A design size of zero gives 1 and avoids the division.
  const float sx = dw != 0 ? rw / (dw * kx) : 1.0f;
  const float sy = dh != 0 ? rh / (dh * ky) : 1.0f;
  for (uint32_t i = 0; i < E->childCount; ++i) {
    MenuElement* C = E->children[i];
    if (!C) continue;
    float D[4] = {C->bounds[0], C->bounds[1], C->bounds[2], C->bounds[3]};
    if (scaled) {
      D[0] *= kx;
      D[2] *= kx;
      D[1] *= ky;
      D[3] *= ky;
    }
    // Splits the child into its pivot point (px, py) and edges relative to it. Anchors then move
    // the point and the scale acts on the edges, so a child grows around its pivot.
    float px = LayoutAbs(D[2] - D[0]) * C->pivotX + D[0];
    float py = LayoutAbs(D[3] - D[1]) * C->pivotY + D[1];
    D[0] -= px;
    D[2] -= px;
    D[1] -= py;
    D[3] -= py;
    // With a design width of 200 laid out at 300, a centre anchor adds 50, a far-edge anchor adds
    // 100 and a proportional one multiplies by 1.5. Otherwise the distance from the near edge is
    // kept.
    switch (C->hAnchor) {
      case kMenuAnchorCentre: px += (rw - dw * kx) * 0.5f; break;
      case kMenuAnchorFarEdge: px += rw - dw * kx; break;
      case kMenuAnchorProportional: px *= sx; break;
      case kMenuAnchorOtherAxis: px *= sy; break;
      default: break;
    }
    switch (C->vAnchor) {
      case kMenuAnchorCentre: py += (rh - dh * ky) * 0.5f; break;
      case kMenuAnchorFarEdge: py += rh - dh * ky; break;
      case kMenuAnchorProportional: py *= sy; break;
      case kMenuAnchorOtherAxis: py *= sx; break;
      default: break;
    }
    float c[2];
    C->GetChildScale(c, sx, sy);
    D[0] = D[0] * c[0] + px;
    D[2] = D[2] * c[0] + px;
    D[1] = D[1] * c[1] + py;
    D[3] = D[3] * c[1] + py;
    float O[2];
    E->GetChildOffset(O);
    // The child offset is in pixels and has to be brought to design units before it is added.
    if (virtualSize) {
      O[0] /= vs[0];
      O[1] /= vs[1];
    }
    D[0] += R[0] + O[0] + e;
    D[2] += R[0] + O[0] + e;
    D[1] += R[1] + O[1];
    D[3] += R[1] + O[1];
    C->Layout(D);
  }
}

void MenuElement_MoveBy(MenuElement* E, float dx, float dy) {
  // Steps of at most 0.01 on both axes are dropped for the whole subtree, so repeated tiny moves
  // do not add up.
  if (!(LayoutAbs(dx) > 0.01f || LayoutAbs(dy) > 0.01f)) return;
  E->rect[0] += dx;
  E->rect[2] += dx;
  E->rect[1] += dy;
  E->rect[3] += dy;
  for (uint32_t i = 0; i < E->childCount; ++i)
    if (E->children[i]) E->children[i]->MoveBy(dx, dy);
}

void MenuElement_LayoutScreenRect(MenuElement* E, const float r[4]) {
  // Divides by the scale that Layout will multiply by, so the element's rect ends up at the given
  // pixels before any scroll shift.
  float d[4] = {r[0], r[1], r[2], r[3]};
  if (GUIMenu_HasVirtualSize()) {
    float vs[2];
    GUIMenu_GetVirtualScale(&vs[0], &vs[1]);
    d[0] /= vs[0];
    d[2] /= vs[0];
    d[1] /= vs[1];
    d[3] /= vs[1];
  }
  E->Layout(d);
}

// Grows the bounds to enclose the children, without ever shrinking them. Each child is fitted
// first, since its own bounds may grow and then count here.
void MenuElement_FitToChildren(MenuElement* E) {
  float F[4] = {E->bounds[0], E->bounds[1], E->bounds[2], E->bounds[3]};
  const float ox = F[0], oy = F[1];
  for (uint32_t i = 0; i < E->childCount; ++i) {
    MenuElement* C = E->children[i];
    if (!C) continue;
    MenuElement_FitToChildren(C);
    float O[2];
    E->GetChildOffset(O);
    const float corners[2][2] = {{C->bounds[0] + ox + O[0], C->bounds[1] + oy + O[1]},
                                 {C->bounds[2] + ox + O[0], C->bounds[3] + oy + O[1]}};
    for (const auto& p : corners) {
      if (p[0] < F[0]) F[0] = p[0];
      if (p[1] < F[1]) F[1] = p[1];
      if (p[0] > F[2]) F[2] = p[0];
      if (p[1] > F[3]) F[3] = p[1];
    }
  }
  E->SetBounds(F);
  // Children are placed relative to this corner. If it moved from 100 to 90, they shift by 10 to
  // stay where they were.
  if (F[0] != ox || F[1] != oy) {
    const float mx = ox - F[0], my = oy - F[1];
    for (uint32_t i = 0; i < E->childCount; ++i) {
      MenuElement* C = E->children[i];
      if (!C) continue;
      C->bounds[0] += mx;
      C->bounds[2] += mx;
      C->bounds[1] += my;
      C->bounds[3] += my;
    }
  }
}

// Widens the caller's two values, so they must be set beforehand. Children are visited even if
// this element does not scroll.
void MenuElement_GetScrollExtent(const MenuElement* E, float* minLeft, float* maxRight) {
  for (uint32_t i = 0; i < E->childCount; ++i)
    if (E->children[i]) MenuElement_GetScrollExtent(E->children[i], minLeft, maxRight);
  if (!E->followsScroll) return;
  if (E->bounds[0] < *minLeft) *minLeft = E->bounds[0];
  if (E->bounds[2] > *maxRight) *maxRight = E->bounds[2];
}

bool MenuElement_ScrollingElementContains(const MenuElement* E, float x, float y) {
  if (E->followsScroll && E->ContainsPoint(x, y)) return true;
  for (uint32_t i = E->childCount; i-- > 0;)
    if (E->children[i] && MenuElement_ScrollingElementContains(E->children[i], x, y)) return true;
  return false;
}

// ---- the element's own bodies -------------------------------------------------

void MenuElement::Layout(const float r[4]) { MenuElement_Layout(this, r); }
void MenuElement::MoveBy(float dx, float dy) { MenuElement_MoveBy(this, dx, dy); }
// Goes through MoveBy so the children follow, which also means its 0.01 threshold applies.
void MenuElement::MoveTo(float x, float y) { MoveBy(x - rect[0], y - rect[1]); }
void MenuElement::GetChildOffset(float out[2]) const { out[0] = out[1] = 0; }

// Bits 0x1 and 0x8 scale each axis by its own factor and win over 0x2 and 0x4, which take the
// other axis's. With sx 2, sy 3 and mode 0x6, width scales by 3 and height by 2.
void MenuElement::GetChildScale(float out[2], float sx, float sy) const {
  out[0] = (scaleMode & 0x1) ? sx : (scaleMode & 0x2) ? sy : 1.0f;
  out[1] = (scaleMode & 0x8) ? sy : (scaleMode & 0x4) ? sx : 1.0f;
}

void MenuElement::PropagateScaleMode() {
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) {
      // Set before the recursion, because each child hands on its own value.
      children[i]->scaleMode = scaleMode;
      children[i]->PropagateScaleMode();
    }
}

void MenuElement::PropagateAnchors() {
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) {
      children[i]->hAnchor = hAnchor;
      children[i]->vAnchor = vAnchor;
      children[i]->PropagateAnchors();
    }
}

void MenuElement::SetBounds(const float b[4]) {
  for (int i = 0; i < 4; ++i) bounds[i] = b[i];
}

bool MenuElement::ContainsPoint(float x, float y) const {
  // All four edges count as inside, so a point on an edge shared by two elements is in both.
  return x >= rect[0] && x <= rect[2] && y >= rect[1] && y <= rect[3];
}
