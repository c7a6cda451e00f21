// The screen fade: one full-screen quad in a colour whose alpha follows the
// fade's state and time. Cutscene fade tracks, the game states, the HUD and
// the teleport start it; the render world steps it each frame and draws it
// in the early overlay stage or, with late draw, after the overlays.
//
//   ScreenFade_Start(1, 3.0f, 0xFF000000u, 255, true);  // to black over 3 s, then hold
//   ScreenFade_Update();                                // once a frame
//   if (ScreenFade_IsClear()) ...                       // the fade-out has ended
//   ScreenFade_Draw();
#pragma once
#include <cstdint>

enum ScreenFadeState : int32_t {
  kScreenFadeNone = 0,
  kScreenFadeToColour = 1,    // alpha rises, then holds
  kScreenFadeFromColour = 2,  // alpha falls, then the fade ends
  kScreenFadeHoldThenFade = 3,  // alpha = min(2 x remaining fraction, 1), then the fade ends
};

struct ScreenFade {
  int32_t state = kScreenFadeNone;
  float timeLeft = 0.0f;   // seconds
  float duration = 0.0f;   // seconds; 0 jumps
  float maxAlpha = 255.0f;
  uint32_t colour = 0;     // 0xAARRGGBB; the alpha byte is rewritten by every update
  uint8_t mainStep = 1;    // 1: counts down with the real frame time, 0: with the game's step
  uint8_t lateDraw = 0;    // 1: drawn after the overlays, 0: in the early overlay stage
};
// The one global fade; its writers set fields directly.
ScreenFade* ScreenFade_Get();

// Starts a fade: the state, its duration (time left = duration), the colour
// with `alpha` as its alpha byte until the first update, maximum alpha 255
// and the step choice. Late draw is left as it is. State 0 stops a fade.
void ScreenFade_Start(int32_t state, float seconds, uint32_t colour, uint8_t alpha, bool mainStep);
// No fade, or a fade to colour whose time is up (the colour stays on screen).
bool ScreenFade_IsClear();
// The per-frame step: time counts down by the chosen step, the alpha byte
// follows the state; a fade to colour that runs out holds and tells the
// benchmark, the other states end.
void ScreenFade_Update();
// One untextured quad over the current camera's viewport in the fade colour.
void ScreenFade_Draw();
