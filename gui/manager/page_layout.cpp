/*
 * Places a page and moves its content sideways through two values: scrollTarget, the offset to
 * rest at, and scrollPosition, the offset reached so far. A drag moves only the position; the
 * release may shift the target by one page width and then refreshes the canScroll flags, which
 * bound the next drag. The base of a drag is one variable shared by all pages, so it serves one
 * drag at a time.
 */
#include "gui/manager/page_layout.h"

#include "gui/elements/menu_layout.h"
#include "gui/manager/gui_menu.h"
#include "gui/manager/gui_screen.h"

namespace {

// The drag base: scrollPosition - scrollTarget when the current drag started.
float g_dragBase = 0;

float PageAbs(float v) { return v < 0 ? -v : v; }

}  // namespace

void MenuPage_GetScaledBounds(const MenuPage* page, float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = page->bounds[i];
  const float w = page->bounds[2] - page->bounds[0], h = page->bounds[3] - page->bounds[1];
  // A reference size below 1 or an empty side skips the scaling, which keeps the divisions off
  // zero. Offsets scale too: 100 to 1380 with reference width 1920 gives 1.5, so 150 to 2070.
  if (page->referenceWidth >= 1 && page->referenceHeight >= 1 && w != 0 && h != 0) {
    const float kx = page->referenceWidth / PageAbs(w), ky = page->referenceHeight / PageAbs(h);
    out[0] *= kx;
    out[2] *= kx;
    out[1] *= ky;
    out[3] *= ky;
  }
}

void MenuPage_Layout(MenuPage* page) {
  if (!page) return;
  page->layoutPending = 0;
  float b[4];
  MenuPage_GetScaledBounds(page, b);
  float area[2];
  GUIMenu_GetLayoutScreenSize(&area[0], &area[1]);
  if (GUIMenu_HasVirtualSize()) {
    float vs[2];
    GUIMenu_GetVirtualScale(&vs[0], &vs[1]);
    area[0] /= vs[0];
    area[1] /= vs[1];
  }
  if (page->pageFlags & kMenuPageFillWide) {
    float left = 0, width = area[0];
    const float wide = area[1] * 16.0f / 9.0f;
    // An area of 2560 by 1080 gives wide = 1920 and left = 320, so the page spans 320 to 2240.
    if (area[1] > 0 && width > wide) {
      left = (width - wide) * 0.5f;
      width = wide;
    }
    b[0] = left;
    b[1] = 0;
    b[2] = left + width;
    b[3] = area[1];
  } else if (page->pageFlags & kMenuPageCentred) {
    const float dx = (area[0] - (b[2] - b[0])) * 0.5f - b[0];
    const float dy = (area[1] - (b[3] - b[1])) * 0.5f - b[1];
    b[0] += dx;
    b[2] += dx;
    b[1] += dy;
    b[3] += dy;
  }
  page->Layout(b);
}

void MenuPage_DragScroll(MenuPage* page, const MenuPointer& in, bool widgetHit, float dt) {
  const float pageWidth = page->rect[2] - page->rect[0];
  if (in.down && !in.wasDown && !widgetHit && page->ContainsPoint(in.x, in.y)) {
    // Content caught while still gliding keeps its leftover offset, so it does not jump under the
    // pointer.
    g_dragBase = page->scrollPosition - page->scrollTarget;
    page->dragging = 1;
  }
  if (page->dragging && in.down) {
    const float d = in.x - in.pressX + g_dragBase;
    const float w = pageWidth * 0.1f;
    if ((!page->canScrollForward && d < -w) || (!page->canScrollBack && d > w)) return;
    page->scrollPosition = page->scrollTarget + d;
    return;
  }
  if (page->dragging && !in.down && in.wasDown) {
    const float off = page->scrollPosition - page->scrollTarget;
    bool snap = PageAbs(off) > pageWidth * 0.5f;
    // A flick turns the page even short of half its width, provided it moves the same way as the
    // offset.
    if (PageAbs(in.motionX) > 10) {
      if (in.motionX < 0 && off < 0 && page->canScrollForward) snap = true;
      if (in.motionX > 0 && off > 0 && page->canScrollBack) snap = true;
    }
    if (snap && off != 0) page->scrollTarget += off > 0 ? pageWidth : -pageWidth;
    page->dragging = 0;
    MenuPage_UpdateScrollLimits(page);
    return;
  }
  if (page->dragging) return;
  if (PageAbs(page->scrollPosition - page->scrollTarget) >= 1e-6f) {
    // The blend follows the frame time: a frame of 0.1 seconds or more lands exactly on the
    // target.
    const float f = dt * 10 < 1 ? dt * 10 : 1;
    if (f >= 1) page->scrollPosition = page->scrollTarget;
    else page->scrollPosition = page->scrollPosition * (1 - f) + page->scrollTarget * f;
  }
}

void MenuPage_UpdateScrollLimits(MenuPage* page) {
  float minLeft = 0, maxRight = 0;
  MenuElement_GetScrollExtent(page, &minLeft, &maxRight);
  float vs[2] = {1, 1};
  GUIMenu_GetVirtualScale(&vs[0], &vs[1]);
  const float w = (page->rect[2] - page->rect[0]) * 0.1f;
  // With a page from 0 to 1000, scale 1 and target 0, content must start left of -100 to scroll
  // back and end right of 1100 to scroll forward.
  page->canScrollBack = -w > vs[0] * minLeft + page->scrollTarget;
  page->canScrollForward = vs[0] * maxRight + page->scrollTarget > page->rect[2] + w;
}
