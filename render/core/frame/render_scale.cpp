/*
 * Holds one process-wide scale table and answers queries about its current pair.
 * RenderScale_Update saves the old indices first and then moves to the preset's default; the two
 * queries read the resulting index with their own bounds checks.
 */
#include "render/core/frame/render_scale.h"

#include <cstddef>

namespace {
RenderScale MakeTable() {
  RenderScale s;
  RenderScalePreset one;
  one.scales.push_back(RenderScalePair{1.0f, 1.0f});
  s.presets.push_back(one);
  return s;
}
RenderScale g_scale = MakeTable();

const RenderScalePreset* CurrentPreset() {
  const int32_t p = g_scale.currentPreset;
  if (p < 0 || p >= int32_t(g_scale.presets.size())) return nullptr;
  return &g_scale.presets[size_t(p)];
}
}  // namespace

RenderScale* RenderScale_Get() { return &g_scale; }

void RenderScale_Update() {
  g_scale.previousScale = g_scale.currentScale;
  g_scale.previousPreset = g_scale.currentPreset;
  // With no valid preset, the scale index keeps its last value.
  if (const RenderScalePreset* p = CurrentPreset()) g_scale.currentScale = p->defaultIndex;
}

RenderScalePair RenderScale_GetPair() {
  const RenderScalePreset* p = CurrentPreset();
  const int32_t i = g_scale.currentScale;
  if (!p || i < 0 || i >= int32_t(p->scales.size())) return RenderScalePair{0.0f, 0.0f};
  return p->scales[size_t(i)];
}

bool RenderScale_IsActive() {
  const RenderScalePreset* p = CurrentPreset();
  const int32_t i = g_scale.currentScale;
  // A bad index counts as active here, while RenderScale_GetPair gives (0, 0) for it.
  if (!p || i < 0 || i >= int32_t(p->scales.size())) return true;
  const RenderScalePair& s = p->scales[size_t(i)];
  return s.x != 1.0f || s.y != 1.0f;
}
