// The bullet-camera director: the camera that plays a bullet-camera
// sequence. It keeps a queue of up to eight shots, runs them one after the
// other on the real (unscaled) frame time while it slows the game through
// the one global bullet-camera time scale, writes the shot's camera into
// its player-camera fields, and replays the bullet along its recorded path:
// as the replayed bullet passes each point the held-back damage messages of
// the shot are released and the hits, kills and wounds are applied.
//
//   BulletCamDirector* d = BulletCamDirector_Create();
//   ... the start (selection of the shots) fills the queue and the path
//   d->Update();                      // every frame while it is busy
//   BulletCam_EndShot(d, true);       // the queue has run out (done by Update)
//
// One director belongs to the local player manager (BulletCamDirector_Local);
// the camera service answers the game's questions (shots queued, times,
// time scale, ending a shot) from it.
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"
#include "game/cameras/bulletcam/bullet_cam_start.h"
#include "game/cameras/view/player_camera.h"
#include "game/weapons/damage/bullet_path.h"

class BulletCamShot;
class IdListAttachment;
class ObjectModel;
class Spline;
struct Actor;
struct BodyHitRecord;

constexpr uint32_t kBulletCamMaxShots = 8;
constexpr uint32_t kBulletCamMaxWounds = 8;
constexpr float kBulletCamMinTimeScale = 1e-5f;

// Sound and shake keys of the replay.
constexpr uint32_t kBulletCamMixSnapshot = 0x1e6cc312u;
constexpr uint32_t kBulletCamHitShake = 0xb5115adau;
constexpr uint32_t kBulletCamOrganImpactSound = 0x25457849u;
constexpr uint32_t kBulletCamPassSound = 0x43447267u;
constexpr uint32_t kBulletCamImpactSound = 0x4347bf02u;
constexpr uint32_t kBulletCamImpactOnHandle = 0x528dd77au;
constexpr uint32_t kBulletCamPhaseBlueprint = 0x0fde560eu;  // "BulletCamPhase"
constexpr uint32_t kBulletCamGoreExit = 0x70dc7299u;
constexpr uint32_t kBulletCamGoreEntry = 0xf0bdd07du;

// A wound of the target: where, facing where, on which bone (a hit part,
// -1 none) and with which effect (a sub-part id; -1: attach wound models).
struct WoundPoint {
  Vec3 position{0, 0, 0};
  Vec3 normal{0, 0, 0};
  int32_t bone = -1;
  int32_t effect = -1;
  uint8_t exit = 0;
};

// An X-ray organ of the shot (chosen by the X-ray view).
struct BulletCamOrgan {
  uint32_t nameHash = 0;
  Vec3 position{0, 0, 0};
  Vec3 viewDirection{0, 0, 1};
  IdListAttachment* piece = nullptr;  // owned: the organ's X-ray piece
};

class BulletCamDirector : public PlayerCamera {
 public:
  BulletCamDirector();
  // BulletCamDirector_Destroy: the shot ended without restoring, the path
  // points destroyed.
  ~BulletCamDirector() override;
  void Update() override;
  // The shot's views keep the view camera's own near plane.
  bool GetNearDistance(float* /*outNear*/) override { return false; }
  BulletCamDirector(const BulletCamDirector&) = delete;
  BulletCamDirector& operator=(const BulletCamDirector&) = delete;

  uint32_t shooterId = kEntityGuidNone;
  uint32_t ruleSetKey = 0;
  uint32_t startupPhaseKey = 0, travelPhaseKey = 0, hitPhaseKey = 0;
  Vec3 segmentStart{0, 0, 0};
  Vec3 segmentEnd{0, 0, 0};
  Vec3 segmentDirection{0, 0, 0};
  Vec3 bulletPosition{0, 0, 0};
  Vec3 bulletDirection{0, 0, 0};
  Matrix3 bulletModelRotation = Matrix3_Identity();
  Vec3 targetViewDirection{0, 0, 0};
  uint8_t mirrored = 0;
  float segmentLength = 0.0f;
  float spinAngle = 0.0f;
  float tumbleAngle = 0.0f;
  BulletCamShot* shots[kBulletCamMaxShots] = {};  // owned
  uint32_t shotCount = 0;
  uint32_t currentShot = 0;
  uint32_t fxPreset = 0;
  float fxWeight = 0.0f, fxFadeOut = 0.0f, fxFadeIn = 0.0f;
  uint32_t bulletModelKey = 0, exitModelKey = 0;
  uint32_t trailEffect = 0;
  uint32_t exitAttachment = 0;
  // The bullet model: shown while the bullet flies (its model instance
  // comes with the X-ray view; the flag stands for it until then).
  uint8_t bulletModelShown = 0;
  ObjectModel* bulletModel = nullptr;  // owned; made on the first shot and kept
  IdListAttachment* exitNode = nullptr;  // owned: the exit attachment on the bullet model
  uint32_t trailEffectId = 0;
  uint8_t respawnTrail = 0;
  uint32_t muzzleEffect = 0;
  BulletPathEvent path[kBulletPathMax];
  uint32_t pointCount = 0;
  uint32_t segmentCounter = 0;
  uint32_t ricochetCount = 0;
  uint32_t segmentEndIndex = 0;
  uint32_t shotTag = 0;
  uint32_t passedIndex = 0;
  uint8_t hitStarted = 0;
  uint8_t exitShown = 0;
  Spline* segmentSpline = nullptr;  // owned
  int32_t flightVoice = -1, flightVoice2 = -1, impactVoice = -1, crossingVoice = -1, phaseVoice = -1;
  float crossingTime = 0.0f;
  uint32_t crossingSound = 0;
  uint8_t mixActive = 0;
  BulletCamOrgan organs[kBulletCamMaxOrgans];
  uint32_t organCount = 0;
  uint8_t organListReplaced = 0, organShowsPiece = 0, selectingOrgans = 1;
  uint32_t xrayEntityId = kEntityGuidNone;
  uint32_t targetId = kEntityGuidNone;
  WoundPoint wounds[kBulletCamMaxWounds];
  uint32_t woundEffectIds[2] = {0, 0};
  uint32_t woundCount = 0;
  uint32_t woundsSpawned = 0;
  uint8_t sharedShot = 0;
  // Set while BulletCam_EndShot runs: a death it applies that ends the shot
  // again (the local player's) finds it ending already.
  uint8_t ending = 0;
};

// The local player manager's director (null while no manager exists): made
// and destroyed with the manager.
BulletCamDirector* BulletCamDirector_Local();
void BulletCamDirector_CreateLocal();
void BulletCamDirector_DestroyLocal();
BulletCamDirector* BulletCamDirector_Create();
void BulletCamDirector_Destroy(BulletCamDirector* director);

// The global bullet-camera time scale (1.0 while no shot runs).
float BulletCam_TimeScale();
void BulletCam_SetTimeScale(float scale);

inline bool BulletCamDirector_Busy(const BulletCamDirector* d) { return d->currentShot < d->shotCount; }
// Appends a shot to the queue (the director owns it then); false when the
// queue is full (the caller keeps it).
bool BulletCamDirector_QueueShot(BulletCamDirector* director, BulletCamShot* shot);
// Copies a recorded path (at most 20 points) into the director and counts
// its ricochets; the walk starts from the muzzle.
void BulletCamDirector_SetPath(BulletCamDirector* director, const BulletPathEvent* path, uint32_t count);

void BulletCamDirector_Update(BulletCamDirector* director);
// Runs the current shot on *time; moves on to the next one or ends the
// sequence (the player's skip ends it too).
void BulletCamDirector_Advance(BulletCamDirector* director, float* time);
// Whether the local player skips the shot: adversarial network games only.
bool BulletCamDirector_SkipRequested(const BulletCamDirector* director);
float BulletCamDirector_GetElapsedTime(const BulletCamDirector* director);
float BulletCamDirector_GetRemainingTime(const BulletCamDirector* director);
// Ends the sequence: every effect, sound, hold and shot let go; with
// restore the held messages are released and the victims' deaths applied.
void BulletCam_EndShot(BulletCamDirector* director, bool restore);
void BulletCamDirector_StopSounds(BulletCamDirector* director);
// Plays a sound at a point at full volume without an owner: on *voice when
// given, else left to finish alone. Nothing for an unknown sound.
void BulletCamDirector_PlaySoundAt(uint32_t soundId, int32_t* voice, const Vec3& at);
// Starts a flight sound on the free flight voice at the bullet.
void BulletCamDirector_PlayFlightSound(BulletCamDirector* director, uint32_t soundId);
// The first organ's view direction, else the target view direction.
void BulletCamDirector_GetTargetDirection(const BulletCamDirector* director, Vec3* out);

// ---- the path, hits and wounds (bullet_cam_walk.cpp)
// The body-hit record of path point index (impulse 1.0 at the end of a
// shot, 0 for a hit on the way).
BodyHitRecord BulletCamDirector_PointRecord(const BulletCamDirector* director, uint32_t index, uint32_t target,
                                            float impulse);
bool BulletCamDirector_BuildSegment(BulletCamDirector* director);
void BulletCamDirector_NextPathSegment(BulletCamDirector* director);
void BulletCamDirector_UpdateTarget(BulletCamDirector* director);
void BulletCamDirector_WalkPath(BulletCamDirector* director);
void BulletCamDirector_OnHit(BulletCamDirector* director, uint32_t index);
void BulletCamDirector_OnPass(BulletCamDirector* director, uint32_t index);
bool BulletCamDirector_GetExitPoint(const BulletCamDirector* director, uint32_t index, Vec3* position);
void BulletCamDirector_ApplyHit(BulletCamDirector* director, Actor* character, uint32_t index);
void BulletCamDirector_SetTarget(BulletCamDirector* director, uint32_t entityId);
void BulletCamDirector_ClearTarget(BulletCamDirector* director);
void BulletCamDirector_SpawnWoundEffects(BulletCamDirector* director, uint32_t upTo);
void BulletCamDirector_PlayPhaseImpactSound(BulletCamDirector* director);
void BulletCamDirector_PlayPhaseSound(BulletCamDirector* director, uint32_t propertyHash);
// The exit model is shown once a shot (bullet_cam_xray.cpp).
void BulletCamDirector_ShowExitModel(BulletCamDirector* director);
