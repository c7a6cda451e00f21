// The first two phases of a bullet-camera sequence. Shooter shots show the
// shooter at the moment of the shot, his animation running at its own speed
// while the world stands still; the shooter view puts the camera behind one
// of his bones looking at another while the bullet leaves along the muzzle
// line. Flight shots follow the bullet up to the hit and apply the hit when
// their impact time comes; the side shot frames the line from a shooter
// bone to a target bone from the side (the orbit shot is in
// flight_orbit_shot.h).
//
//   FlightSideShot shot;              // or through the kinds' registry
//   shot.Init(startup, travel, hit);  // loads the travel phase
//   shot.Link(previous, next);        // trims the path span against them
//   if (shot.Prepare(path, 0, last, false)) shot.Start();
#pragma once
#include <cstdint>

#include "foundation/ids/entity_ids.h"
#include "game/cameras/bulletcam/bullet_cam_shot.h"

class ObjectModel;

constexpr float kFlightMinSpan = 0.00001f;

// A bone of an entity's model in world space (position and rotation); false
// without the entity, its model or the bone.
bool BulletCam_EntityBone(uint32_t entityId, uint32_t boneHash, Vec3* position, Matrix3* rotation);
// The first point after first (up to last) of kind 5 with the final-target
// bit; -1 when there is none.
int32_t BulletCam_FindTargetPoint(const BulletPathEvent* events, uint32_t first, uint32_t last);
// Lets the shooter go: in an adversarial network game his bullet-camera
// hold ends, otherwise his held death is released.
void BulletCam_ReleaseShooter(const BulletCamDirector* director);

class ShooterShot : public BulletCamShot {
 public:
  void Init(const AttribSet* startup, const AttribSet* travel, const AttribSet* hit) override;
  void Link(BulletCamShot* previous, BulletCamShot* next) override;
  void End() override;
  bool Update(float* step) override;
  float PathStart() override { return pathStart; }
  float PathEnd() override { return pathEnd; }
  void Load(const AttribSet* blueprint) override;

  float animSpeed = 0.0f;
  float pathStart = 0.0f;
  float pathEnd = 0.0f;
};

class ShooterViewShot : public ShooterShot {
 public:
  uint32_t TypeHash() const override { return kShotShooterView; }
  void Start() override;
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                     Matrix3* cameraBasis) override;
  bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared) override;
  void FlipSide() override { angle = -angle; }
  bool StartSide() override;
  bool EndSide() override { return StartSide(); }
  void Load(const AttribSet* blueprint) override;

  uint32_t lookBone = 0;
  uint32_t cameraBone = 0;
  float angle = 0.0f;  // radians
  uint8_t fixedFacing = 0;
  Vec3 lookBonePos{0, 0, 0}, cameraBonePos{0, 0, 0};
  Vec3 viewDirection{0, 0, 1};
  Vec3 muzzlePos{0, 0, 0}, muzzleDirection{0, 0, 1};
};

class FlightShot : public BulletCamShot {
 public:
  void Init(const AttribSet* startup, const AttribSet* travel, const AttribSet* hit) override;
  void Link(BulletCamShot* previous, BulletCamShot* next) override;
  void Start() override;
  bool Update(float* step) override;
  float TimeScale() override { return isLastOpen && impactDone ? postHitTimeScale : timeScale; }
  float PathStart() override { return pathStart; }
  float PathEnd() override { return pathEnd; }
  void Load(const AttribSet* blueprint) override;

  float impactTime = 0.0f;
  float postHitTimeScale = 0.0f;
  float pathStart = 0.0f;
  float pathEnd = 0.0f;
  uint32_t flightSound = 0;
  float flightSoundTime = 0.0f;
  uint8_t impactDone = 0;
  uint8_t isFirst = 0;
  uint8_t isLastOpen = 0;
};

class FlightSideShot : public FlightShot {
 public:
  FlightSideShot();
  uint32_t TypeHash() const override { return kShotFlightSide; }
  void Start() override;
  void ComputeCamera(Vec3* bulletPosition, Vec3* bulletDirection, Vec3* cameraPosition,
                     Matrix3* cameraBasis) override;
  bool Prepare(const BulletPathEvent* events, uint32_t first, uint32_t last, bool shared) override;
  void FlipSide() override {
    sideInitial = -sideInitial;
    sideFinal = -sideFinal;
  }
  bool StartSide() override { return sideInitial <= 0.0f; }
  bool EndSide() override { return sideFinal <= 0.0f; }
  float FieldOfView() override;
  void Load(const AttribSet* blueprint) override;

  uint32_t shooterBone = 0;
  uint32_t targetBone = 0;
  float victimWeightInitial = 0.0f, victimWeightFinal = 0.0f;
  uint32_t anchorBone = 0;
  float sideInitial = 0.0f, sideFinal = 0.0f;
  float farDistance = 0.0f;
  float nearFov;
  float nearDistance = 0.0f;
  uint32_t targetId = kEntityGuidNone;
  Vec3 shooterBonePos{0, 0, 0}, targetBonePos{0, 0, 0}, anchorBonePos{0, 0, 0};
  float startFov = 0.0f;
};

void ShooterShot_Load(ShooterShot* shot, const AttribSet* blueprint);
bool ShooterShot_Update(ShooterShot* shot, float* step);
void FlightShot_Load(FlightShot* shot, const AttribSet* blueprint);
void FlightShot_Start(FlightShot* shot);
bool FlightShot_Update(FlightShot* shot, float* step);
// The flight shots' bullet distance along the segment: from `from` to the
// segment's end (less a negative pathEnd) over the impact time, then the
// post-hit stretch on the next segment.
float FlightShot_BulletDistance(const FlightShot* shot, float from);
