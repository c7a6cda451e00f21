// The game's mode and settings as the front end sets them: single player or
// adversarial, the settings' defaults and multiplayer flags, the main menu
// reached, the time scale and the levels' extra headers.
// The base answers from the real game; tests derive doubles (FrontendAnswers).
#pragma once
#include "frontend/controller/front_end_world.h"

class FrontendGameMode {
 public:
  virtual ~FrontendGameMode() = default;
  virtual bool Game_IsSinglePlayer();
  virtual void Game_SetSinglePlayer(bool on);
  virtual bool Game_IsAdversarial();
  virtual bool Game_IsFrontEndAdversarial();
  virtual void GameSettings_ClearMultiplayerFlags();
  virtual void GameSettings_SetMultiplayerFrontEnd() {}
  // The game settings for the current mode (the server settings' defaults).
  virtual void GameSettings_SetDefaults();
  virtual void GameSettings_SetFrontEndAdversarial(bool on);
  virtual void Game_SetMainMenuReached() {}
  virtual void Game_SetTimeScale(float scale);
  virtual bool Levels_ExtraHeadersLoaded();
  virtual void Levels_LoadExtraHeaders();
  virtual void Levels_FreeExtraHeaders();
};

FrontendGameMode* FrontendGameMode_Get();
void FrontendGameMode_Install(FrontendGameMode* service);
