// Page placement and drag-scrolling: a page's design bounds are scaled to
// its reference size, fitted into the screen area (filled up to 16:9 with
// flag 0x80, centred with flag 0x8) and handed to the element layout; the
// pointer drags the page's content sideways, a release snaps it a page
// width at a time, and the content glides to its target.
//
//   MenuPage_Layout(page);                           // open, resize, scroll
//   MenuPage_DragScroll(page, pointer, widgetHit, dt);  // from the page's input
//
// Main thread.
#pragma once
#include <cstdint>

struct MenuPage;

// The pointer fields of the frame's menu input record that dragging reads
// (pixels of the target).
struct MenuPointer {
  float x = 0, y = 0;
  float motionX = 0, motionY = 0;
  uint8_t down = 0, wasDown = 0;
  float pressX = 0, pressY = 0;
};

// Left, top, right, bottom.
void MenuPage_GetScaledBounds(const MenuPage* page, float out[4]);
void MenuPage_Layout(MenuPage* page);
// One frame of dragging; `widgetHit`: the page's hover test found a widget
// under the pointer; `dt`: the frame time in seconds.
void MenuPage_DragScroll(MenuPage* page, const MenuPointer& pointer, bool widgetHit, float dt);
void MenuPage_UpdateScrollLimits(MenuPage* page);
