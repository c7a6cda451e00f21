/*
 * Carries a 2D curve and turns a position on it into an offset for child elements, and a screen
 * point back into a position. MenuPath_PointAt scales curve points from design units to pixels and
 * MenuPath_ProjectPoint undoes that scale before it searches the curve. Each path owns its curve,
 * so copying duplicates it.
 */
#include "gui/elements/menu_path.h"

#include <cmath>

#include "foundation/streams/chunk_stream.h"
#include "gui/elements/menu_record.h"

MenuPath::~MenuPath() { delete curve; }

void MenuPath::Draw(uint32_t stateMask, uint32_t unused, const RadialSector* mask) {
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->Draw(stateMask | extraStateMask, unused, mask);
}

void MenuPath::Update(float dt) {
  for (uint32_t i = 0; i < childCount; ++i)
    if (children[i]) children[i]->Update(dt);
}

void MenuPath::GetChildOffset(float out[2]) const {
  float a[2], b[2];
  MenuPath_PointAt(this, position, a);
  MenuPath_PointAt(this, 0, b);
  // Subtracting the point at 0 means position 0 moves nothing, wherever the curve starts: with x
  // running from 10 to 110, a straight curve at 0.5 gives 60 - 10 = 50.
  out[0] = a[0] - b[0];
  out[1] = a[1] - b[1];
}

bool MenuPath::Load(ChunkReader* s, MenuElement* parent, uint32_t v, uint32_t depth) {
  if (!MenuVisual_Load(s, this, parent)) return false;
  if (v >= 1) {
    Curve2D* c = new Curve2D;
    if (!Vec2Curve_Load(c, s)) {
      delete c;
      MenuRecordReader r{s};
      return r.Fail("GUIMenu: path %x: its curve cannot be read", elementId);
    }
    // The old curve goes only after the new one was read, so a failed read leaves the path as it
    // was.
    delete curve;
    curve = c;
  } else {
    // Read just to bring the stream to the children; the path's own curve stays unchanged.
    Vec3Curve old;
    if (!Vec3Curve_Load(&old, s)) {
      MenuRecordReader r{s};
      return r.Fail("GUIMenu: path %x: its old curve cannot be read", elementId);
    }
  }
  return MenuElement_LoadChildren(s, this, depth);
}

namespace {
void CopyPathFields(MenuPath* p, const MenuPath* src) {
  // Without this test, copying a path onto itself would delete the curve it is about to read.
  if (p == src) return;
  delete p->curve;
  p->curve = nullptr;
  if (src->curve) {
    p->curve = new Curve2D;
    if (!Curve2D_Copy(p->curve, src->curve)) {
      delete p->curve;
      p->curve = nullptr;
    }
  }
  p->position = src->position;
}
}  // namespace

void MenuPath_CopyFrom(MenuPath* p, const MenuPath* src) {
  MenuVisual_CopyFrom(p, src);
  CopyPathFields(p, src);
}

void MenuPath::CopyFrom(const MenuElement* other) {
  if (!other || other == this) return;
  MenuElement::CopyFrom(other);
  if (other->typeId == 1003) MenuPath_CopyFrom(this, static_cast<const MenuPath*>(other));
}

void MenuPath::CopyAspect(const MenuElement* other, uint32_t group) {
  if (!other || other == this) return;
  MenuElement::CopyAspect(other, group);
  MenuPath_CopyAspect(this, other, group);
}

void MenuPath_CopyAspect(MenuPath* p, const MenuElement* src, uint32_t group) {
  if (group == 5 && src && src->typeId == 1003) CopyPathFields(p, static_cast<const MenuPath*>(src));
}

void MenuPath_PointAt(const MenuPath* p, float t, float out[2]) {
  out[0] = out[1] = 0;
  const float bw = std::fabs(p->bounds[2] - p->bounds[0]), bh = std::fabs(p->bounds[3] - p->bounds[1]);
  if (bw == 0 || bh == 0 || !p->curve) return;
  Curve2D_Evaluate(p->curve, out, t);
  const float rw = std::fabs(p->rect[2] - p->rect[0]), rh = std::fabs(p->rect[3] - p->rect[1]);
  // With one side at 0 the scaling still runs and flattens that axis to 0.
  if (rw == 0 && rh == 0) return;
  out[0] *= rw / bw;
  out[1] *= rh / bh;
}

float MenuPath_ProjectPoint(const MenuPath* p, float x, float y, bool clamp) {
  const float rw = std::fabs(p->rect[2] - p->rect[0]), rh = std::fabs(p->rect[3] - p->rect[1]);
  if (!p->curve || rw == 0 || rh == 0) return 0;
  // Pixels back to design units: with the left edge at 100, a width of 300 and bounds 200 wide, x
  // = 250 becomes 150 * 200 / 300 = 100.
  const float lx = (x - p->rect[0]) * std::fabs(p->bounds[2] - p->bounds[0]) / rw;
  const float ly = (y - p->rect[1]) * std::fabs(p->bounds[3] - p->bounds[1]) / rh;
  if (p->curve->sampleCount != 1 && p->curve->sampleCount != 2) {
    float best = 0, bestDistance = 0;
    // Tries 101 positions, so the answer is a multiple of 0.01 within 0 to 1 whatever `clamp`
    // says; on a tie the smaller one wins.
    for (int i = 0; i <= 100; ++i) {
      const float t = float(i) * 0.01f;
      float q[2];
      Curve2D_Evaluate(p->curve, q, t);
      const float d = (q[0] - lx) * (q[0] - lx) + (q[1] - ly) * (q[1] - ly);
      if (i == 0 || d < bestDistance) {
        best = t;
        bestDistance = d;
      }
    }
    return best;
  }
  float a[2], b[2];
  Curve2D_Evaluate(p->curve, a, 0);
  Curve2D_Evaluate(p->curve, b, 1);
  const float dx = b[0] - a[0], dy = b[1] - a[1], dd = dx * dx + dy * dy;
  if (!(dd > 0)) return 0;
  // Projection onto the straight line from a to b. With a = (0, 0), b = (200, 0) and lx = 250 it
  // gives 1.25, which `clamp` cuts to 1.
  float t = ((lx - a[0]) * dx + (ly - a[1]) * dy) / dd;
  if (clamp) t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t;
}
