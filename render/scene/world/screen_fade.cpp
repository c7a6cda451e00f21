/*
 * Keeps one global fade and turns its remaining time into the alpha byte of a colour. Starting a
 * fade fills in the state, and each update takes a time step off, works out a factor from 0 to 1
 * and rewrites the top byte of the colour. Drawing only reads that colour, so the update has to
 * run first for the quad to show this frame's alpha.
 */
#include "render/scene/world/screen_fade.h"

#include "animation/services/game_flow_view.h"
#include "foundation/time/clock.h"
#include "game/cameras/view/camera.h"
#include "game/flow/profile/benchmark.h"
#include "render/core/device/render_device.h"
#include "render/core/draw2d/quad_renderer.h"

namespace {
ScreenFade g_screenFade;
constexpr int32_t kScreenFadeBlend = 1;  // source alpha over the destination
}  // namespace

ScreenFade* ScreenFade_Get() { return &g_screenFade; }

void ScreenFade_Start(int32_t state, float seconds, uint32_t colour, uint8_t alpha, bool mainStep) {
  g_screenFade.state = state;
  g_screenFade.duration = seconds;
  g_screenFade.timeLeft = seconds;
  g_screenFade.maxAlpha = 255.0f;
  g_screenFade.colour = (colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
  g_screenFade.mainStep = mainStep ? 1 : 0;
}

bool ScreenFade_IsClear() {
  return g_screenFade.state == kScreenFadeNone || (g_screenFade.state == kScreenFadeToColour && g_screenFade.timeLeft == 0.0f);
}

void ScreenFade_Update() {
  ScreenFade& f = g_screenFade;
  if (f.state == kScreenFadeNone) return;
  const FrameClock& clock = FrameClock_Get();
  f.timeLeft -= f.mainStep ? clock.frameDelta : clock.gameDelta;
  // The negated test also catches a NaN time. A held fade to colour comes through here on every
  // update, because its time is already zero before the step is taken.
  if (!(f.timeLeft > 0.0f)) {
    if (f.state != kScreenFadeToColour) {
      f.state = kScreenFadeNone;
      return;
    }
    f.timeLeft = 0.0f;
    if (Benchmark_IsRunning()) GameFlowView_Get()->ScreenFadeOutEnded();
  }
  float factor = 0.0f;
  // With hold-then-fade over 4 s, 3 s left gives 0.75 x 2, capped to factor 1; 1 s left gives 0.25
  // x 2 = 0.5, so alpha 127. The test for zero keeps the division defined.
  if (f.duration != 0.0f) {
    const float remaining = f.timeLeft / f.duration;
    if (f.state == kScreenFadeToColour) factor = 1.0f - remaining;
    else if (f.state == kScreenFadeFromColour) factor = remaining;
    else if (f.state == kScreenFadeHoldThenFade) factor = remaining * 2.0f < 1.0f ? remaining * 2.0f : 1.0f;
  } else if (f.state == kScreenFadeToColour) {
    factor = 1.0f;
  }
  // A time written from outside beyond the duration would leave 0..1; the
  // byte stays within its range.
  float alpha = f.maxAlpha * factor;
  alpha = alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha);
  f.colour = (f.colour & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
}

void ScreenFade_Draw() {
  const RenderDevice* rd = RenderDevice_Get();
  const Camera* camera = Camera_Current();
  const float w = float(rd->renderWidth), h = float(rd->renderHeight);
  float left = 0.0f, top = 0.0f, width = w, height = h;
  // The viewport offsets and scales are fractions of the render size; without a camera the quad
  // covers the whole target.
  if (camera) {
    left = camera->viewportOffsetX * w;
    top = camera->viewportOffsetY * h;
    width = camera->viewportScaleX * w;
    height = camera->viewportScaleY * h;
  }
  QuadRenderer_AddQuad(RenderQuad_Rect(left, top, left + width, top + height, g_screenFade.colour, -1, kScreenFadeBlend));
}
