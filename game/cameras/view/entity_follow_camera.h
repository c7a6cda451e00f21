// The entity-following camera: the player manager's camera for a player who
// controls no living character. After a death it watches the killer (the
// kill camera), then lets the player look around or spectates team mates;
// it can also follow the level's viewpoints. It reuses the player camera's
// placement, collision and easing.
//
//   EntityFollowCamera* c = EntityFollowCamera_Create(playerEntity);
//   EntityFollowCamera_WatchKiller(c, death);   // when the watched player dies
//   c->Update();                                // every frame while it drives the view
#pragma once
#include <cstdint>

#include "game/cameras/view/player_camera.h"

// The modes.
enum : uint32_t {
  kFollowSpectate = 0,
  kFollowViewpoint = 1,
  kFollowKillCam = 2,
  kFollowBuilt = 3,
};

// What the player manager knows of a death.
struct FollowDeath {
  uint32_t damageType = 0;  // name hash
  uint32_t killerId = 999;
  Vec3 position{0, 0, 0};
};

// The kill camera's tuning, in the order of the `DeathCamera` set.
enum FollowTuning : uint32_t {
  kTuneBodyTime = 0,
  kTuneKillerTime = 1,
  kTuneLostLimit = 2,
  kTuneClearDistance = 3,
  kTuneReleaseDistance = 4,
  kTuneZoomFov = 5,
  kTuneZoomRate = 6,
  kTuneEaseRate = 7,
  kTuneSecondEaseRate = 8,
  kFollowTuningCount = 9,
};

class EntityFollowCamera : public PlayerCamera {
 public:
  void Update() override;

  uint32_t followedId = 999;
  uint32_t subjectId = 999;
  float lostTime = 0.0f;
  float timer = 0.0f;
  uint32_t followMode = kFollowBuilt;
  uint8_t nextPressed = 0;
  uint8_t previousPressed = 0;
  uint8_t killerSeenFromCamera = 1;
  uint8_t killerSeenFromDeath = 1;
  uint32_t killStep = 5;
  float tuning[kFollowTuningCount] = {};
  Vec3 lastSeenDirection{0, 0, 1};
  Vec3 deathPosition{0, 0, 0};
  // ---- frame state: the next frame sets the angles at once; the first
  // frame of a kill step; the body placement of steps 0 and 1 done; the
  // first spectating call made.
  uint8_t snap = 0;
  uint8_t stepFirstFrame = 0;
  uint8_t placedBehindBody = 0;
  uint8_t spectated = 0;
};

// The tuning defaults (angles in radians) and the read of `DeathCamera`.
void EntityFollowCamera_DefaultTuning(float out[kFollowTuningCount]);
void EntityFollowCamera_ReadTuning(float out[kFollowTuningCount]);

void EntityFollowCamera_Construct(EntityFollowCamera* camera, uint32_t entityId);
EntityFollowCamera* EntityFollowCamera_Create(uint32_t entityId);
void EntityFollowCamera_Destroy(EntityFollowCamera* camera);
void EntityFollowCamera_WatchKiller(EntityFollowCamera* camera, const FollowDeath& death);
void EntityFollowCamera_Update(EntityFollowCamera* camera);
void EntityFollowCamera_ChoosePlayer(EntityFollowCamera* camera);
void EntityFollowCamera_ChooseViewpoint(EntityFollowCamera* camera);
void EntityFollowCamera_UpdateKillCam(EntityFollowCamera* camera);
// Aims at the subject and keeps its line of sight; *rotation faces the
// subject in the viewpoint mode and the kill steps that look at it.
struct ViewpointView;
void EntityFollowCamera_LookAtSubject(EntityFollowCamera* camera, const ViewpointView* viewpoint, Matrix3* rotation);
// The direction lies within the view camera's fields of view around the
// forward axis (horizontally on the ground plane, vertically after the
// horizontal part is removed).
bool ViewCone_Contains(const Vec3& forward, const Vec3& direction);
