// What animation and game flow need of the player subsystem: local-player
// records, controllers and their components. The null default has none.
// Tests install recording doubles; null restores the default.
#pragma once
#include <cstdint>

struct Actor;
struct Vec3;
struct Matrix3;

class PlayerService {
 public:
  virtual ~PlayerService() = default;
  // The gesture component of a character (16 empty slots when made), made
  // and destroyed with the character's animation controller.
  virtual void Gesture_Create(Actor* /*actor*/) {}
  virtual void Gesture_Destroy(Actor* /*actor*/) {}
  // The gesture component of a character: per-frame update and whether its
  // gesture pose needs the aim centred.
  virtual void Gesture_Update(Actor* /*actor*/, float /*dt*/) {}
  virtual bool Gesture_WantsCentredAim(Actor* /*actor*/) { return false; }
  // The local player's two progress counters; false without a local player.
  virtual bool LocalPlayer_Counters(uint32_t* /*first*/, uint32_t* /*second*/) { return false; }
  // The local player manager, its spawn and start state (0 reset, 1 set up,
  // 2 started).
  virtual bool LocalPlayerManagerExists() { return false; }
  virtual bool LocalPlayerSpawned() { return false; }
  virtual int32_t PlayerStartState() { return 0; }
  virtual void SetPlayerStartState(int32_t /*state*/) {}
  // Whether the entity id is the local player's entity or the body it
  // controls.
  virtual bool IsLocalPlayerEntity(uint32_t /*entityId*/) { return false; }
  // Player-info records: any paused, any asking for the pause page, and the
  // local player's record.
  virtual bool PlayerInfo_AnyPaused() { return false; }
  virtual bool PlayerInfo_AnyWantsPausePage() { return false; }
  virtual bool LocalPlayerInfoExists() { return false; }
  // The local player controller's and the HUD's per-frame pause steps.
  virtual void PauseStep() {}
  // Resets the local player manager's spawn for a new start.
  virtual void ResetSpawn() {}
  // A live actor whose player-controlled test passes with the two values
  // of a camera shake.
  virtual bool IsPlayerControlledActor(uint32_t /*entityId*/, float /*a*/, float /*b*/) { return false; }
  // The local player manager has bullet-camera shots queued.
  virtual bool BulletCameraShotsQueued() { return false; }
  // The start point of the local player's start index in the level's
  // start-point set; false when there is none.
  virtual bool LocalStartPoint(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  // The local player's body camera, updated; false without a body.
  virtual bool BodyCameraTransform(Vec3* /*position*/, Matrix3* /*orientation*/) { return false; }
  // ---- start-up loading
  // Reads the player setting taken from its blueprint at the end of start-up.
  virtual void ReadStartupSetting() {}
  virtual void RegisterControllerVariables() {}
};

PlayerService* PlayerService_Get();
void PlayerService_Install(PlayerService* service);
