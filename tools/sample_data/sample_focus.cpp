#include "tools/sample_data/sample_focus.h"

#include <string>

#include "tools/menu_page_writer.h"

namespace {

// The widget states (bits) of the bar: pressed, focusing and focused.
constexpr uint32_t kFocusStates = 0x4 | 0x8 | 0x20;
// The image's own corner colours in place of the element colour.
constexpr uint32_t kCornerColours = 0x2000000;
// Every state but disabled, for the plate.
constexpr uint32_t kEveryState = 0x3E;

bool DrawsFocusOnly(const MenuWidgetSpec& w) {
  for (const MenuDrawnSpec& d : w.drawnChildren)
    if ((d.element.flags & 0x20) && !(d.element.flags & 0x2)) return true;
  return false;
}

void MarkWidget(MenuWidgetSpec* w) {
  for (MenuWidgetSpec& child : w->children) MarkWidget(&child);
  if (w->typeId != 2001 && w->typeId != 2002 && w->typeId != 2003) return;
  if (!w->selectable || DrawsFocusOnly(*w)) return;
  const float width = w->element.bounds[2] - w->element.bounds[0];
  const float height = w->element.bounds[3] - w->element.bounds[1];
  MenuDrawnSpec bar;
  bar.typeId = 1001;
  bar.version = 5;
  bar.element.name = w->element.name + "_focus";
  bar.element.flags = kFocusStates | kCornerColours;
  bar.element.bounds[0] = kSampleFocusLeft;
  bar.element.bounds[1] = 0;
  bar.element.bounds[2] = kSampleFocusLeft + kSampleFocusWidth;
  bar.element.bounds[3] = height;
  for (uint32_t& c : bar.corners) c = kSampleFocusColour;
  // A path without samples draws nothing: the plate only gives the
  // pointer something to meet.
  MenuDrawnSpec plate;
  plate.typeId = 1003;
  plate.version = 1;
  plate.element.name = w->element.name + "_plate";
  plate.element.flags = kEveryState;
  plate.element.bounds[2] = width;
  plate.element.bounds[3] = height;
  w->drawnChildren.push_back(bar);
  // A slider's own path is its track, which the pointer already meets.
  if (w->typeId != 2003) w->drawnChildren.push_back(plate);
}

}  // namespace

void SampleFocus_MarkPage(MenuPageSpec* page) {
  for (MenuPageSpec& nested : page->nested) SampleFocus_MarkPage(&nested);
  for (MenuWidgetSpec& w : page->widgets) MarkWidget(&w);
}

void SampleFocus_MarkPages(std::vector<MenuPageSpec>* pages) {
  for (MenuPageSpec& p : *pages) SampleFocus_MarkPage(&p);
}
