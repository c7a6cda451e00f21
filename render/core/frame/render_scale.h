// The render scale: the fraction of the render size a frame draws into,
// taken from a table of presets built at static initialisation. The table
// holds one preset with the single pair (1, 1), so the render area equals
// the render size; frames are nevertheless sized through it.
#pragma once
#include <cstdint>
#include <vector>

struct RenderScalePair {
  float x, y;
};
struct RenderScalePreset {
  std::vector<RenderScalePair> scales;
  int32_t defaultIndex = 0;
};
struct RenderScale {
  std::vector<RenderScalePreset> presets;
  int32_t currentPreset = 0;
  int32_t currentScale = 0;
  int32_t previousScale = 0, previousPreset = 0;
};
RenderScale* RenderScale_Get();

// Frame begin: the current scale index becomes the preset's default.
void RenderScale_Update();
// The pair at the current index, (0, 0) outside the preset's list.
RenderScalePair RenderScale_GetPair();
// True outside the list or when either component differs from 1.
bool RenderScale_IsActive();
