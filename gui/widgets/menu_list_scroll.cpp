// The list box's scroll model (positions in rows along its direction) and
// its input: keys with repeat, the arrows, the scroll bar, the two scroll
// actions and the pointer.
#include <cmath>

#include "foundation/math/vec.h"
#include "app/console_registry.h"
#include "gui/elements/menu_update.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/menu_input.h"
#include "gui/widgets/menu_list.h"

namespace {

// Rows run along the larger part of the direction, and a tie counts as vertical.
bool Horizontal(const MenuListBox* l) { return std::fabs(l->direction[0]) > std::fabs(l->direction[1]); }
// A list is a carousel only when it both wraps and is centred. A list that merely wraps jumps from
// one end to the other but does not place its rows in a ring.
bool Carousel(const MenuListBox* l) { return (l->listFlags & (kListWrap | kListCentred)) == (kListWrap | kListCentred); }
bool Centred(const MenuListBox* l) { return (l->listFlags & kListCentred) != 0; }
float Sign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

// An index past the templates falls back to template 0, and a list without templates measures 0.
float TemplateExtent(const MenuListBox* l, uint32_t t) {
  if (!l->templateCount) return 0;
  const MenuListBoxEntry* e = l->templates[t < l->templateCount ? t : 0];
  return Horizontal(l) ? e->bounds[2] - e->bounds[0] : e->bounds[3] - e->bounds[1];
}

uint32_t RowTemplate(const MenuListBox* l, uint32_t i) {
  return i < l->rowCount && l->entryTemplate ? l->entryTemplate[i] : 0;
}

// The selected row's design edges along the axis, relative to the list.
void RowEdges(const MenuListBox* l, uint32_t i, float* start, float* end) {
  // Needs at least one template, as template 0 is read when the row's own index is out of range.
  const MenuListBoxEntry* t = l->templates[RowTemplate(l, i) < l->templateCount ? RowTemplate(l, i) : 0];
  const float off = MenuListBox_EntryOffset(l, i);
  const float base = Horizontal(l) ? t->bounds[0] : t->bounds[1];
  *start = base + off;
  *end = *start + MenuListBox_EntryExtent(l, i);
}

// Half a unit of slack at both edges keeps rounding from making a fitting row count as cut off.
bool RowWhollyInside(const MenuListBox* l, uint32_t i) {
  float s = 0, e = 0;
  RowEdges(l, i, &s, &e);
  return s >= -0.5f && e <= MenuListBox_ViewExtent(l) + 0.5f;
}

void FollowTarget(MenuListBox* l) {
  l->previousSelection = l->selection;
  // Drops the fraction, so a target of 2.7 selects row 2.
  l->selection = int32_t(l->scrollTarget);
}

// The pointer's place along the longer side of the bar as 0 to 1, clamped beyond the ends. On a
// bar from 100 to 300 a pointer at 150 gives 0.25. A missing bar or one of no length gives 0.
float NearestBarPosition(const MenuListBox* l, float x, float y) {
  const MenuElement* b = l->scrollBar;
  if (!b) return 0;
  const bool horizontal = (b->rect[2] - b->rect[0]) > (b->rect[3] - b->rect[1]);
  const float lo = horizontal ? b->rect[0] : b->rect[1], hi = horizontal ? b->rect[2] : b->rect[3];
  if (hi <= lo) return 0;
  float f = ((horizontal ? x : y) - lo) / (hi - lo);
  return f < 0 ? 0 : f > 1 ? 1 : f;
}

}  // namespace

float MenuListBox_ViewExtent(const MenuListBox* l) {
  return Horizontal(l) ? l->bounds[2] - l->bounds[0] : l->bounds[3] - l->bounds[1];
}

// Fires on the press, after the delay, and then once per interval while held. With delay 0.5,
// interval 0.125 and frames of 0.0625, it fires at once, on the ninth frame after that, and then
// on every second one. Letting go resets everything.
bool MenuWidget_KeyRepeatStep(float lastDt, uint32_t* state, float* timer, float delay, float interval, bool held) {
  if (!held) {
    *state = 0;
    *timer = 0;
    return false;
  }
  if (*state == 0) {
    *state = 1;
    *timer = delay;
    return true;
  }
  *timer -= lastDt;
  // The interval is added to what is left of the timer, not set afresh, so the overshoot of one
  // frame is not lost and the rate holds on average.
  if (*timer >= 0) return false;
  *state = 2;
  *timer += interval;
  return true;
}

bool MenuWidget_KeyRepeat(MenuListBox* l, bool held) {
  return MenuWidget_KeyRepeatStep(l->lastDt, &l->repeatState, &l->repeatTimer, l->repeatDelay, l->repeatInterval,
                                  held);
}

// While the selection blends, the selected row goes from its normal template's extent to its own,
// and the row just left goes from the selected row's extent back to its own. Every offset is
// summed from these, so the rows below move along.
float MenuListBox_EntryExtent(const MenuListBox* l, uint32_t i) {
  const float own = TemplateExtent(l, RowTemplate(l, i));
  if (l->selectionBlend < 1) {
    // Starts fast and ends gently: halfway through, at b = 0.5, t is already 0.75.
    const float b = l->selectionBlend, t = 2 * b - b * b;
    if (int32_t(i) == l->selection) return Math_LerpClamped(TemplateExtent(l, l->selectedNormalTemplate), own, t);
    if (int32_t(i) == l->previousSelection && l->selection >= 0)
      return Math_LerpClamped(TemplateExtent(l, RowTemplate(l, uint32_t(l->selection))), own, t);
  }
  return own;
}

// Adds n rows, each with the spacing after it, so the cost grows with n.
float MenuListBox_OffsetBefore(const MenuListBox* l, uint32_t n) {
  float sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum += MenuListBox_EntryExtent(l, i) + l->spacing;
  return sum;
}

float MenuListBox_EntryOffset(const MenuListBox* l, uint32_t i) {
  float off = MenuListBox_OffsetBefore(l, i) - l->pixelOffset;
  // Rows of a carousel that have left at one end are placed again at the other. With five rows of
  // 20, no spacing and a pixel offset of 50, row 0 would lie at -50, which is below -20, so it
  // moves to 50.
  if (Carousel(l)) {
    const float total = MenuListBox_OffsetBefore(l, l->builtCount);
    const float ext = MenuListBox_EntryExtent(l, i);
    if (off < -ext) off += total;
    if (off > total - ext - l->spacing) off -= total;
  }
  return off;
}

// Uses the plain template extents, so the length does not waver while a selection blends. Each row
// counts with its spacing, the last one too.
float MenuListBox_TotalLength(const MenuListBox* l) {
  float sum = 0;
  for (uint32_t i = 0; i < l->builtCount; ++i) sum += TemplateExtent(l, RowTemplate(l, i)) + l->spacing;
  return sum;
}

// Turns the position in rows into pixels by interpolating between the rows on either side. With
// rows of 20 and spacing 4, position 2.5 lies between 48 and 72 and gives 60.
void MenuListBox_UpdatePixelOffset(MenuListBox* l) {
  const float p = l->scrollPosition;
  const float f = std::floor(p), c = std::ceil(p);
  const uint32_t fi = f > 0 ? uint32_t(f) : 0, ci = c > 0 ? uint32_t(c) : 0;
  const float a = MenuListBox_OffsetBefore(l, fi), b = MenuListBox_OffsetBefore(l, ci);
  l->pixelOffset = a + (b - a) * (p - f);
  if (Centred(l) && !(l->listFlags & kListNoHalfRow)) {
    // Puts the middle of the current row on the middle of the view. Continuing with a view of 100,
    // 60 becomes 60 - 50 + 10 = 20.
    l->pixelOffset -= MenuListBox_ViewExtent(l) / 2;
    const float ea = MenuListBox_EntryExtent(l, fi), eb = MenuListBox_EntryExtent(l, ci);
    l->pixelOffset += (ea + (eb - ea) * (p - f)) / 2;
  }
}

// The furthest scroll position, in rows. Other than in centred lists, it adds rows up from the
// last until the view is full and returns the fraction of the row that is cut. Ten rows of 20 in a
// view of 50 reach 60 at row 7, so the result is 7 + 9.5 / 20 = 7.475.
float MenuListBox_MaxScroll(const MenuListBox* l) {
  if (!l->builtCount) return 0;
  if (Centred(l)) return float((l->listFlags & kListWrap) ? l->builtCount : l->builtCount - 1);
  const float view = MenuListBox_ViewExtent(l) + 0.5f;
  // Starts at minus one spacing because the last row needs no gap after it.
  float length = -l->spacing;
  for (uint32_t i = l->builtCount; i-- > 0;) {
    const float step = MenuListBox_EntryExtent(l, i) + l->spacing;
    length += step;
    if (length >= view) return step > 0 ? (length - view) / step + float(i) : float(i);
  }
  return 0;
}

float MenuListBox_ScrollFraction(const MenuListBox* l) {
  const float divisor = MenuListBox_TotalLength(l) - (MenuListBox_ViewExtent(l) + 1);
  // Everything fits, so there is no way to scroll and nothing to divide by.
  if (divisor <= 0) return 0;
  const float p = l->scrollPosition > 0 ? l->scrollPosition : 0;
  const uint32_t i = uint32_t(p);
  // Ten rows of 20 in a view of 49 leave a divisor of 150; position 3.75 gives (60 + 15) / 150 =
  // 0.5.
  return (MenuListBox_OffsetBefore(l, i) + MenuListBox_EntryExtent(l, i) * (p - float(i))) / divisor;
}

void MenuListBox_SetScrollStep(MenuListBox* l) {
  float step = l->scrollTarget - l->scrollPosition;
  // Takes the shorter way round. In a carousel of 10 rows, going from 1 to 9 is a step of 8, and
  // as twice that exceeds 10 it becomes -2.
  if (Carousel(l) && std::fabs(step) * 2 > float(l->builtCount)) step -= float(l->builtCount) * Sign(step);
  // Short ways still move at the speed of a full row, and a target already reached gives step 0,
  // which stops the scroll.
  if (std::fabs(step) < 1) step = Sign(step);
  l->scrollStep = step;
}

bool MenuListBox_FitsInView(const MenuListBox* l) {
  if (Carousel(l)) return false;
  if (l->builtCount < 2) return true;
  return RowWhollyInside(l, 0) && RowWhollyInside(l, l->builtCount - 1);
}

// Moves template 0 on by one row and tests whether it still lies inside the list. If it does not,
// a second row has no room and the list shows one at a time.
bool MenuListBox_OnlyOneVisible(const MenuListBox* l) {
  if (!l->templateCount) return false;
  const MenuListBoxEntry* t = l->templates[0];
  const float step = TemplateExtent(l, 0) + l->spacing;
  const float b[4] = {t->bounds[0] + l->direction[0] * step, t->bounds[1] + l->direction[1] * step,
                      t->bounds[2] + l->direction[0] * step, t->bounds[3] + l->direction[1] * step};
  const float w = l->bounds[2] - l->bounds[0], h = l->bounds[3] - l->bounds[1];
  const bool inside = b[0] >= -0.5f && b[1] >= -0.5f && b[2] <= w + 0.5f && b[3] <= h + 0.5f;
  return !inside;
}

void MenuListBox_ClampToEnd(MenuListBox* l) {
  if (!l->builtCount || Centred(l) || MenuListBox_OnlyOneVisible(l)) return;
  const float view = MenuListBox_ViewExtent(l) + 0.5f;
  if (MenuListBox_TotalLength(l) < view) {
    l->scrollTarget = 0;
    MenuListBox_SetScrollStep(l);
    return;
  }
  // The search below uses the real position and pixel offset as scratch, since the row offsets
  // read them. Both are put back afterwards, so only the target and step change.
  const float savedPosition = l->scrollPosition, savedOffset = l->pixelOffset;
  float d = l->scrollPosition;
  // At most one try per row: rows of no extent never reach the end.
  for (uint32_t tries = 0; d > 0 && tries <= l->builtCount; ++tries) {
    l->scrollPosition = d - 1;
    MenuListBox_UpdatePixelOffset(l);
    const float end = MenuListBox_EntryOffset(l, l->builtCount - 1) + MenuListBox_EntryExtent(l, l->builtCount - 1);
    if (end < view) break;
    d -= 1;
  }
  l->scrollPosition = savedPosition;
  l->pixelOffset = savedOffset;
  l->scrollTarget = d;
  MenuListBox_SetScrollStep(l);
}

// Centred lists return at once, as their position is set by other paths. When only one row fits,
// the position jumps to the selection without animation.
void MenuListBox_ScrollToSelection(MenuListBox* l) {
  if (Centred(l)) return;
  if (MenuListBox_OnlyOneVisible(l)) {
    l->scrollPosition = l->scrollTarget = float(l->selection);
    return;
  }
  if (l->selection < 0) return;
  const uint32_t sel = uint32_t(l->selection);
  float start = 0, end = 0;
  RowEdges(l, sel, &start, &end);
  const float view = MenuListBox_ViewExtent(l);
  // The row reaches past the far edge, so the position is tried one row further each time until it
  // fits. With rows of 20, a view of 50, position 0 and selection 4, its end goes 100, 80, 60, 40
  // and the target is 3.
  if (start >= 0 && end > view + 0.5f) {
    const float savedPosition = l->scrollPosition, savedOffset = l->pixelOffset;
    float p = l->scrollPosition;
    // Rows of no extent and spacing never fit: stop after one try per row.
    for (uint32_t tries = 0; tries < l->builtCount; ++tries) {
      p += 1;
      l->scrollPosition = p;
      MenuListBox_UpdatePixelOffset(l);
      if (MenuListBox_EntryOffset(l, sel) + MenuListBox_EntryExtent(l, sel) <= view + 0.5f) break;
    }
    l->scrollPosition = savedPosition;
    l->pixelOffset = savedOffset;
    l->scrollTarget = p;
    MenuListBox_SetScrollStep(l);
    return;
  }
  if (start < 0) {
    l->scrollTarget = float(l->selection);
    MenuListBox_SetScrollStep(l);
  }
  MenuListBox_ClampToEnd(l);
}

void MenuListBox_UpdateIndicators(MenuListBox* l) {
  if (l->scrollBar && l->scrollBar->typeId == 1003) {
    float value = 0;
    // A centred bar shows which row is selected, not how far the view has moved, and a single row
    // gives 0 rather than a division by zero.
    if (Centred(l) && l->selection >= 0) value = l->builtCount > 1 ? float(l->selection) / float(l->builtCount - 1) : 0;
    else value = MenuListBox_ScrollFraction(l);
    l->scrollBarValue = value;
  }
  if (l->prevArrow) {
    // An arrow goes away at its end of the list, but not before its highlight time has run out. A
    // carousel has no ends and keeps both, and with nothing selected both are hidden.
    const bool hide = l->selection < 0 || (l->selection == 0 && !Carousel(l) && l->prevArrowTime <= 0);
    MenuElement_Transition(l->prevArrow, hide, false);
  }
  if (l->nextArrow) {
    const bool hide = l->selection < 0 ||
                      (l->selection == int32_t(l->entryCount) - 1 && !Carousel(l) && l->nextArrowTime <= 0);
    MenuElement_Transition(l->nextArrow, hide, false);
  }
}

void MenuListBox_UpdateScroll(MenuListBox* l, float dt) {
  if (l->scrollOffsetVariable.name[0]) {
    VarRef_Refresh(&l->scrollOffsetVariable);
    const ConsoleVariable* v = l->scrollOffsetVariable.variable;
    float offset = 0;
    // A variable of another type is not read as a float and counts as offset 0.
    if (v && l->scrollOffsetVariable.varType == kConsoleVarFloat) offset = *static_cast<const float*>(v->desc.storage);
    l->scrollTarget = float(l->selection) - offset;
    MenuListBox_SetScrollStep(l);
  }
  if (l->scrollStep != 0) {
    l->relayout = true;
    const float before = Sign(l->scrollTarget - l->scrollPosition);
    // The step is the whole distance for ways of a row or more, so such a scroll takes about a
    // seventh of a second however far it goes.
    l->scrollPosition += l->scrollStep * dt * 7;
    bool arrive = true;
    // Going from 1 to 9 by a step of -2, the target lies ahead while the step runs back. Arrival
    // must wait until the position has passed 0 and been moved up by the row count, or the test
    // below would see 0.9 < 9 and jump to the target at once.
    if (before != Sign(l->scrollStep)) {
      // The step runs the other way round a carousel.
      const float n = float(l->builtCount);
      if (l->scrollPosition < 0) l->scrollPosition += n;
      else if (l->scrollPosition >= n) l->scrollPosition -= n;
      else arrive = false;
    }
    if (arrive && ((l->scrollStep > 0 && l->scrollPosition >= l->scrollTarget) ||
                   (l->scrollStep < 0 && l->scrollPosition < l->scrollTarget))) {
      // Lands exactly on the target, so a long frame cannot leave the position beyond it.
      l->scrollPosition = l->scrollTarget;
      l->scrollStep = 0;
    }
  }
  if (l->scrollVelocity != 0) {
    const uint32_t sel = l->selection > 0 ? uint32_t(l->selection) : 0;
    const float rowStep = MenuListBox_EntryExtent(l, sel) + l->spacing;
    // The velocity is in pixels per second and the target in rows, hence the division. Dragging
    // towards the end of the list brings earlier rows into view, so it is subtracted.
    if (rowStep > 0) l->scrollTarget -= l->scrollVelocity / rowStep * dt;
    if (Carousel(l)) {
      const float n = float(l->builtCount);
      if (n > 0) {
        l->scrollTarget = std::fmod(l->scrollTarget, n);
        // fmod keeps the sign of its first operand, so a negative target is lifted back into 0..n.
        if (l->scrollTarget < 0) l->scrollTarget += n;
      }
    } else {
      const float top = MenuListBox_MaxScroll(l);
      if (l->scrollTarget < 0 || l->scrollTarget > top) {
        l->scrollTarget = l->scrollTarget < 0 ? 0 : top;
        l->scrollVelocity = 0;
      }
    }
    l->scrollPosition = l->scrollTarget;
    // Loses five times itself per second: at 60 frames a second 240 drops to 220. Below 20 it
    // stops outright, since the decay alone would not reach zero.
    if (std::fabs(l->scrollVelocity) >= 20) l->scrollVelocity -= l->scrollVelocity * 5 * dt;
    else l->scrollVelocity = 0;
    if (l->builtCount && Centred(l)) {
      l->previousSelection = l->selection;
      int32_t s = int32_t(std::floor(l->scrollPosition + 0.5f));
      if (s < 0) s = 0;
      // A carousel position just under the row count, such as 9.7 of 10, rounds to 10, which is no
      // row.
      if (s > int32_t(l->builtCount) - 1) s = int32_t(l->builtCount) - 1;
      l->selection = s;
      // Once the glide ends the list scrolls on to the nearest row, so a centred list does not
      // rest between two.
      if (l->scrollVelocity == 0) {
        l->scrollTarget = float(l->selection);
        MenuListBox_SetScrollStep(l);
      }
    }
  }
}

uint32_t MenuListBox_HandleInput(MenuListBox* l, const MenuInput& input) {
  uint32_t result = 0;
  const uint32_t f = input.flags;
  uint32_t backBits = 0, forwardBits = 0;
  // 0.7 lies just below the 0.707 of a diagonal, so the direction must point mainly along an axis
  // to get keys. Lists that run up or left swap the pair, so forward always means the next row.
  if (l->direction[1] > 0.7f) backBits = kMenuInputUp | 0x8000u, forwardBits = kMenuInputDown | 0x10000u;
  else if (l->direction[1] < -0.7f) backBits = kMenuInputDown | 0x10000u, forwardBits = kMenuInputUp | 0x8000u;
  else if (l->direction[0] > 0.7f) backBits = kMenuInputLeft | 0x20000u, forwardBits = kMenuInputRight | 0x40000u;
  else if (l->direction[0] < -0.7f) backBits = kMenuInputRight | 0x40000u, forwardBits = kMenuInputLeft | 0x20000u;
  const uint32_t axisBits = backBits | forwardBits;
  bool back = (f & backBits) != 0, forward = (f & forwardBits) != 0;
  if (!MenuWidget_KeyRepeat(l, back || forward)) {
    // Between two repeats the held key is still reported as used, or the caller would navigate
    // away with it.
    if (back || forward) result = f & axisBits;
    back = forward = false;
  }
  const bool pressed = input.pointerEvent && (f & kMenuInputPointerPressed);
  if (pressed) {
    if (l->scrollBar && l->scrollBar->ContainsPoint(input.pointerX, input.pointerY)) {
      // Keeps the distance between the bar's value and the place it was grabbed, so it does not
      // jump to the pointer. Grabbed at 0.4 with a value of 0.5, the offset is 0.1, and a pointer
      // at 0.6 then gives 0.7.
      l->dragOffset = l->scrollBarValue - NearestBarPosition(l, input.pointerX, input.pointerY);
      l->draggingScrollBar = true;
      result |= kMenuInputPointerPressed;
    }
    if (l->prevArrow && l->prevArrow->ContainsPoint(input.pointerX, input.pointerY)) {
      back = true;
      result |= kMenuInputPointerPressed;
    } else if (l->nextArrow && l->nextArrow->ContainsPoint(input.pointerX, input.pointerY)) {
      forward = true;
      result |= kMenuInputPointerPressed;
    } else if (l->entryCount == 1 && l->acceptCommands.count == 0) {
      // A press on a single row that has nothing to accept acts as a forward key.
      forward = true;
      result |= kMenuInputPointerPressed;
    }
  }
  if (input.pointerEvent && input.pointerWasDown && !l->draggingScrollBar) {
    // Before the first measured frame there is no time to divide by, so a sixtieth of a second
    // stands in.
    const float frame = l->lastDt > 0 ? l->lastDt : 1.0f / 60;
    l->scrollVelocity = (input.motionY * l->direction[1] + input.motionX * l->direction[0]) / frame;
    // A pointer held still in a centred list pulls it back to the selected row.
    if (l->builtCount && Centred(l) && l->scrollVelocity == 0) {
      l->scrollTarget = float(l->selection);
      MenuListBox_SetScrollStep(l);
    }
  }
  if (l->draggingScrollBar) {
    if (!input.pointerEvent || !(f & (kMenuInputPointerPressed | kMenuInputPointerHeld))) {
      l->draggingScrollBar = false;
    } else {
      float v = NearestBarPosition(l, input.pointerX, input.pointerY) + l->dragOffset;
      v = v < 0 ? 0 : v > 1 ? 1 : v;
      if (Centred(l)) {
        l->previousSelection = l->selection;
        // Rounds to the nearest row: with 11 rows a value of 0.42 is 4.2 and selects row 4.
        int32_t s = l->builtCount ? int32_t(std::floor(float(l->builtCount - 1) * v + 0.5f)) : 0;
        if (s > int32_t(l->builtCount) - 1) s = int32_t(l->builtCount) - 1;
        l->selection = s < 0 ? 0 : s;
        if (l->listFlags & kListNoHalfRow) {
          l->scrollTarget = float(l->selection);
          MenuListBox_SetScrollStep(l);
        }
      } else {
        float t = MenuListBox_MaxScroll(l) * v;
        // Ordinary lists stop at whole rows while the bar is dragged; those with kListSelectFirst
        // follow it smoothly.
        if (!(l->listFlags & kListSelectFirst)) t = std::floor(t + 0.5f);
        l->scrollTarget = t;
        MenuListBox_SetScrollStep(l);
      }
    }
  } else if (l->scrollStep == 0) {
    // Looked at only when no scroll is running, so holding the action moves three rows, waits for
    // them to arrive and then moves on. The target stops at 0.
    if (GUIMenu_IsActionDown(35) && l->scrollTarget > 0) {
      l->scrollStep = -3;
      l->scrollTarget = l->scrollTarget - 3 > 0 ? l->scrollTarget - 3 : 0;
      l->prevArrowTime = l->highlightTime;
      if (l->elementId != kMenuListKeepsSelectionId) FollowTarget(l);
    } else if (GUIMenu_IsActionDown(36) && l->builtCount &&
               (Centred(l) || !RowWhollyInside(l, l->builtCount - 1))) {
      l->scrollStep = 3;
      const float last = float(l->builtCount - 1);
      // The target goes no further than the last row, and a list that is not centred stops
      // earlier, once its last row is wholly in view.
      l->scrollTarget = l->scrollTarget + 3 < last ? l->scrollTarget + 3 : last;
      l->nextArrowTime = l->highlightTime;
      if (l->elementId != kMenuListKeepsSelectionId) FollowTarget(l);
    }
  }
  // A single long row that does not wrap: the keys move its content, as there is no other row to
  // select.
  const bool contentMode = l->entryCount == 1 && l->builtCount == 1 && (l->listFlags & kListSelectFirst) &&
                           !(l->listFlags & kListWrap);
  const bool wrap = (l->listFlags & kListWrap) != 0;
  if (back) {
    if (contentMode) {
      l->prevArrowTime = l->highlightTime;
      if (l->scrollTarget > 0) {
        l->scrollStep = -(MenuListBox_TotalLength(l) * 0.05f);
        l->scrollTarget = l->scrollTarget + l->scrollStep > 0 ? l->scrollTarget + l->scrollStep : 0;
      }
    } else if (l->selection > 0 || wrap) {
      l->prevArrowTime = l->highlightTime;
      if (l->selection > 0) {
        l->previousSelection = l->selection;
        l->selection -= 1;
        // The view moves only when the selection leaves it at the top. With a target of 3, going
        // from row 4 to 3 scrolls nothing, while going on to row 2 lowers the target to 2.
        if (float(l->selection) < std::floor(l->scrollTarget + 0.5f)) {
          l->relayout = true;
          l->scrollStep = -1;
          l->scrollTarget -= 1;
          if (l->scrollTarget < 0) l->scrollTarget = l->scrollStep = 0;
        }
      } else if (l->builtCount) {
        l->previousSelection = 0;
        l->selection = int32_t(l->builtCount) - 1;
        l->scrollTarget = float(l->selection);
        MenuListBox_SetScrollStep(l);
      }
      GUIMenu_PlaySound(0);
      if (l->flags & 0x80) MenuListBox_Announce(l, kMenuMessageValue);
      result |= 0x8000;
    } else if (MenuWidget_ResolveLink(l, kLinkUp) == 0) {
      GUIMenu_PlaySound(4);
      result |= axisBits;
    }
  } else if (forward) {
    const bool canMove = (l->builtCount && l->selection < int32_t(l->builtCount) - 1) ||
                         (l->listFlags & (kListWrap | kListSelectFirst));
    if (canMove) {
      l->nextArrowTime = l->highlightTime;
      if (contentMode) {
        const float total = MenuListBox_TotalLength(l);
        if (l->scrollTarget < total) {
          l->scrollStep = total * 0.05f;
          l->scrollTarget = l->scrollTarget + l->scrollStep < total ? l->scrollTarget + l->scrollStep : total;
        }
      } else if (l->builtCount && l->selection < int32_t(l->builtCount) - 1) {
        l->previousSelection = l->selection;
        l->selection += 1;
        // A centred list moves with each step; the others move only when the new row is not wholly
        // in view.
        if (l->selection > 0 && (Centred(l) || !RowWhollyInside(l, uint32_t(l->selection)))) {
          l->relayout = true;
          l->scrollStep = 1;
          l->scrollTarget += 1;
        }
      } else if (wrap) {
        l->previousSelection = l->selection;
        l->selection = 0;
        l->scrollTarget = 0;
        MenuListBox_SetScrollStep(l);
      }
      GUIMenu_PlaySound(0);
      if (l->flags & 0x80) MenuListBox_Announce(l, kMenuMessageValue);
      result |= 0x10000;
    } else if (MenuWidget_ResolveLink(l, kLinkDown) == 0) {
      GUIMenu_PlaySound(4);
      result |= axisBits;
    }
  } else if (input.pointerEvent && (!(l->listFlags & kListPressSelects) || (f & kMenuInputPointerPressed)) &&
             l->ContainsPoint(input.pointerX, input.pointerY)) {
    int32_t hit = -1;
    for (uint32_t i = 0; i < l->builtCount && hit < 0; ++i)
      if (l->entries[i]->ContainsPoint(input.pointerX, input.pointerY)) hit = int32_t(i);
    if (hit >= 0) {
      // Under a drop-down the row that is hit is selected and accepted in the same call, which is
      // what closes the drop-down. In a centred list only the row already selected is accepted.
      if (l->drivenByDropDown) {
        if (!Centred(l)) {
          l->previousSelection = l->selection;
          l->selection = hit;
        }
        if (hit == l->selection) {
          EventCommandTable_ExecuteWithValue(&l->acceptCommands, kMenuInputAccept, l->selection);
          result |= kMenuInputPointerPressed;
        }
      } else if (!MenuListBox_OnlyOneVisible(l)) {
        // A list of its own takes two steps: the first hit on a row selects it, and a press on the
        // row once selected runs the accept commands. Until then the row's own parts get no input
        // from here.
        if (hit == l->selection) {
          l->entries[hit]->HandleInput(input);
          if (f & kMenuInputPointerPressed) {
            EventCommandTable_ExecuteWithValue(&l->acceptCommands, kMenuInputAccept, l->selection);
            result |= kMenuInputPointerPressed;
          }
        } else if (!Centred(l)) {
          l->previousSelection = l->selection;
          l->selection = hit;
        }
      }
    }
  }
  return result;
}
