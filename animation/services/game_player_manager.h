// The local player manager as animation and game flow run it: made at level
// set-up and freed at teardown, its spawn, start state and restart, its
// start point and the system messages it handles. The player library
// answers it; the null default has no manager.
//
//   if (GamePlayerManager_Get()->LocalPlayerManagerExists()) ...
#pragma once
#include <cstdint>

struct Vec3;
struct Matrix3;

class GamePlayerManager {
 public:
  virtual ~GamePlayerManager() = default;
  // The local player manager, its spawn and start state (0 reset, 1 set up,
  // 2 started).
  virtual bool LocalPlayerManagerExists() { return false; }
  virtual bool LocalPlayerSpawned() { return false; }
  virtual int32_t PlayerStartState() { return 0; }
  virtual void SetPlayerStartState(int32_t /*state*/) {}
  // Resets the local player manager's spawn for a new start.
  virtual void ResetSpawn() {}
  // The player manager's respawn value (cleared by a restart) and its
  // restart mode (the restart runs from the level start or not).
  virtual void ClearRespawnValue() {}
  virtual void SetRestartMode(bool /*fromStart*/) {}
  virtual void SetRespawnBlocked(bool /*blocked*/) {}
  // The start point of the local player's start index in the level's
  // start-point set; false when there is none.
  virtual bool LocalStartPoint(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  // The local player manager has bullet-camera shots queued.
  virtual bool BulletCameraShotsQueued() { return false; }
  // The local player manager's message handler (system message 32899),
  // with the machine the message came from.
  virtual void LocalPlayer_HandleMessage(uint16_t /*type*/, const void* /*payload*/, uint32_t /*size*/,
                                         uint32_t /*sender*/) {}
  // The local player manager as the multiplayer rules' defaults run
  // it: made at level set-up, freed at teardown, and each frame binding the
  // body it controls (none by default).
  virtual void LocalPlayerManager_Create() {}
  virtual void LocalPlayerManager_Destroy() {}
  virtual void LocalPlayerManager_Update() {}
};

GamePlayerManager* GamePlayerManager_Get();
void GamePlayerManager_Install(GamePlayerManager* service);
