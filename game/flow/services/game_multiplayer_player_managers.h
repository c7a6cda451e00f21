// The level's player managers and rules steps: made, destroyed, updated
// and drawn, the spawn hook and table; the multiplayer rules answer it.
// The null default answers "absent" (see docs/seams.md).
#pragma once
#include "game/flow/services/mp_service.h"

class GameMultiplayerPlayerManagers {
 public:
  virtual ~GameMultiplayerPlayerManagers() = default;
  // ---- the level's player managers and rules
  // The default leaves the local player manager to the player service
  // (the manager's bare lower part: one local player of a single-player
  // game); the multiplayer rules make the whole manager.
  virtual void CreateLocalPlayerManager();
  // The local player manager's pause request (true: pause, false: resume);
  // the default is a single-player game's: the game flow's pause flag.
  virtual void PlayerManager_RequestPause(bool pause);
  // Its teardown operation, then its destructor.
  virtual void DestroyLocalPlayerManager();
  // The entity manager's spawn hook.
  virtual void InstallSpawnHook() {}
  // Steps of every live player manager: the per-frame update, the body's
  // late update, the second update and the draw (then its character's).
  virtual void PlayerManagers_Update();
  // Before the entity update: the local manager's retiring of owner-less
  // prompts and its controller's step (the default steps the controllers
  // once play has started and while the fly camera is off).
  virtual void PlayerManagers_PreUpdate();
  virtual void PlayerManagers_LateUpdate() {}
  virtual void PlayerManagers_SecondUpdate() {}
  virtual void PlayerManagers_Draw() {}
  // The rules' update steps 0x734237F8 and 0x2D5EEC0E, the achievement
  // conditions' step and the spawn manager's draw steps (0, 1, 2 for
  // 0x08BBEF9F, 0x61207C17, 0xEE7F9A5E).
  virtual void RulesStep() {}
  virtual void RulesLateStep() {}
  virtual void SpawnManager_Draw(int32_t /*which*/) {}
  virtual void ResetSpawnTable() {}
};

GameMultiplayerPlayerManagers* GameMultiplayerPlayerManagers_Get();
void GameMultiplayerPlayerManagers_Install(GameMultiplayerPlayerManagers* service);
