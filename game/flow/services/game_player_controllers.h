// The player controllers: the local player's controller and its view mode,
// the per-frame update of every controller, its settings and console
// variables, and its photo-mode keys. The player library answers it; the null
// default has no controller.
//
//   PlayerController* pc = GamePlayerControllers_Get()->LocalPlayer_Controller();
#pragma once
#include <cstdint>

class PlayerController;

class GamePlayerControllers {
 public:
  virtual ~GamePlayerControllers() = default;
  // The local player's PlayerController (null without a local player) and
  // its view mode (0 when unknown).
  virtual PlayerController* LocalPlayer_Controller() { return nullptr; }
  virtual int32_t Controller_ViewMode(PlayerController* /*controller*/) { return 0; }
  // Whether the local player manager has its controller (the saved input
  // state is written only then).
  virtual bool LocalControllerExists() { return false; }
  // The player controllers' update of every live, active player manager.
  virtual void PlayerControllers_Update() {}
  // The local controller's step after the frame's animation and physics:
  // its body's aim target.
  virtual void PlayerControllers_LateUpdate() {}
  // The local player's controller re-reads its settings from the profile;
  // false without a local player or controller.
  virtual bool LocalController_ReadSettings() { return false; }
  // Start-up loading: the player setting taken from its blueprint at the
  // end of start-up, and the controller's console variables.
  virtual void ReadStartupSetting() {}
  virtual void RegisterControllerVariables() {}
  // The local controller's photo-mode keys, once per playing frame.
  virtual void LocalController_UpdatePhotoModeKeys() {}
};

GamePlayerControllers* GamePlayerControllers_Get();
void GamePlayerControllers_Install(GamePlayerControllers* service);
