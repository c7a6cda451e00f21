// The focus marks of the sample's menu pages: each button, check box and
// slider gets an amber bar left of it, drawn only while it holds the focus
// (or is taking it, or was just pressed), and a plate over its whole
// rectangle drawn in no colour, so the pointer finds it anywhere on it.
#pragma once
#include <cstdint>
#include <vector>

struct MenuPageSpec;

// The bar's colour (ARGB) and its place left of the widget, in design
// units (1280 x 720): 16 wide, 40 before the widget's left edge.
constexpr uint32_t kSampleFocusColour = 0xFFFFB000u;
constexpr float kSampleFocusLeft = -40.0f, kSampleFocusWidth = 16.0f;

// Marks every such widget of the page, of its nested pages and of the
// widgets' own widget children. A widget that already draws a focused-only
// child keeps its own look.
void SampleFocus_MarkPage(MenuPageSpec* page);
void SampleFocus_MarkPages(std::vector<MenuPageSpec>* pages);
