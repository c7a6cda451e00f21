// Placement of menu elements: `Layout` puts an element at a rectangle given
// in design units (the 1280 x 720 design screen) and then places each child
// from its design rectangle, anchors, pivot and scale mode; the small
// operations beside it move laid-out subtrees, fit a design rectangle around
// the children and measure the content that follows the page's scroll.
//
//   float r[4] = {0, 0, 1280, 720};
//   page->Layout(r);               // rect in output pixels, children placed
//   page->MoveBy(0.0f, 12.0f);     // the subtree's rects, not its bounds
//
// Main thread.
#pragma once
#include <cstdint>

struct MenuElement;
struct MenuPage;

// Anchor values of hAnchor and vAnchor.
enum : uint32_t {
  kMenuAnchorNone = 0,
  kMenuAnchorCentre = 1,
  kMenuAnchorFarEdge = 2,
  kMenuAnchorProportional = 3,
  kMenuAnchorOtherAxis = 4,
};

// The page at the root of the element's parent chain; null when the root is
// not a page.
MenuPage* MenuElement_GetRootPage(const MenuElement* element);
// The base bodies of the virtual operations.
void MenuElement_Layout(MenuElement* element, const float r[4]);
void MenuElement_MoveBy(MenuElement* element, float dx, float dy);
// `r` in output pixels: brought back to design units, then `Layout`.
void MenuElement_LayoutScreenRect(MenuElement* element, const float r[4]);
// Grows the design bounds around the children (recursively first) and
// moves the children back by what the left or top edge moved.
void MenuElement_FitToChildren(MenuElement* element);
// Children first, then the element itself when it follows the scroll.
void MenuElement_GetScrollExtent(const MenuElement* element, float* minLeft, float* maxRight);
// Whether an element that follows the scroll, in this subtree, holds the point.
bool MenuElement_ScrollingElementContains(const MenuElement* element, float x, float y);
