// The game's top modes and states as the front end requests them, and what
// is on the screen meanwhile: photo mode, the HUD screen, fades and a load.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendGameStates {
 public:
  virtual ~FrontendGameStates() = default;
  virtual int32_t TopMode_Current();
  virtual int32_t TopMode_Requested();
  virtual void TopMode_Request(int32_t mode);
  // The game state machine's current and requested states, and a request.
  virtual int32_t GameState_Current();
  virtual int32_t GameState_Requested();
  virtual void GameState_Request(int32_t state);
  virtual bool PhotoMode_Active() { return false; }
  virtual bool HudScreen_Open() { return false; }
  virtual bool ScreenFade_Running();
  // Stops a full-screen fade of the scene.
  virtual void SceneFade_Stop() {}
  // Runs a busy loader to its end, closes the loading pages and resets the
  // per-level game state.
  virtual void Game_StopLoading();
};

FrontendGameStates* FrontendGameStates_Get();
void FrontendGameStates_Install(FrontendGameStates* service);
