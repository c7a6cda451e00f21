// The rigs of the armed vehicles: the armoured car's wheeled rig with a
// turret and two gun-elevation anims, and the tank rig, which scrolls and
// animates two tracks, keeps them on the ground with one suspension per
// track, opens and closes the commander's hatch and aims a turret, a gun
// and a second mount.
//
//   TankRig* rig = TankRig_Create(body, {&body->turretValue, &body->turretMode,
//                                        &body->aimVector, &body->secondAimVector},
//                                 {&body->hatchOpenRequest, &body->hatchOpen,
//                                  &body->hatchCloseRequest});
//   body->attachment = rig;
//   rig->Init();
//   ... register the body's parts ...
//   rig->Build();
//   rig->Update(GameClock_Step(), FrameClock_Get().frameCounter);  // each frame
//
// The turret follows the replicated turret value (the angle to the target
// divided by pi) and mode byte; the guns follow the replicated aim vectors.
// A zero aim vector or a missing half range leaves an anim where it is.
#pragma once
#include <cstdint>

#include "game/vehicles/rigs/vehicle_rig.h"

constexpr uint32_t kRigAttrTurretAnim = 0xAD563CFEu;
constexpr uint32_t kRigAttrTurretSpeed = 0xFE6FE2FAu;
constexpr uint32_t kRigAnimTurretFlag = 0x40000u;
constexpr uint32_t kTankPartTrackLeft = 0x4639548Fu, kTankPartTrackRight = 0x81479E94u;
constexpr uint32_t kTankRigEffectCount = 4;

// An armed rig's own copy of the values it aims by.
struct RigAimInputs {
  float turretValue = 0.0f;  // 0..1
  uint8_t turretMode = 0;
  Vec3 aimVector{0, 0, 0};
  Vec3 secondAimVector{0, 0, 0};  // the tank's second mount
};
// Where an armed rig reads those values each update: its own copy unless
// the body points them at its replicated fields.
struct RigAimSource {
  const float* turretValue;
  const uint8_t* turretMode;
  const Vec3* aimVector;
  const Vec3* secondAimVector;
};
RigAimSource RigAimSource_Of(const RigAimInputs* inputs);

// The turret anim, kept in manual play and moved toward the turret value at
// the turret speed; sub-states 1 and 2 either approach the value or run the
// turret to an end first (mode 1 approaches in state 1, mode 2 in state 2
// with anim flag 0x40000 set).
struct RigTurret {
  AnimInstance* anim = nullptr;
  float speed = 0.0f;
  float value = 0.0f;
  uint32_t mode = 0;  // 1 with the mode byte set, else 2
  uint32_t subState = 0;
  float position = 0.0f;  // the anim's normalised time before the update
  RigEasedValue eased;
};
void RigTurret_Update(RigTurret* turret, float value, bool modeByte, float dt);

// Moves a manual anim's time toward the target by at most the step.
void Rig_StepAnimToward(AnimInstance* anim, float target, float step);
// A second mount's yaw target: clamp(0.5 - yaw / (2 x half range)) with
// yaw = atan2(v . first column, v . third column) of the orientation. False
// (target untouched) for an aim shorter than 1e-6 or a half range of 0.
bool Rig_YawTarget(const Vec3& aim, const Matrix3& orientation, float halfRange, float* target);

// The track scroll speeds of a drive state: turning on the spot (1 to 3)
// |steer| x 0.5 with opposite signs, driving (4) speed x 0.2, else 0.
void Rig_TrackScroll(uint32_t driveState, float steer, float speed, float* left, float* right);
// What the track anims do in a drive state: run (with a playback length
// when positive, and which track plays mirrored), hold, or be asked to hold
// when running.
struct RigTrackPlan {
  enum : uint32_t { kHoldIfRunning = 0, kHold = 1, kRun = 2 };
  uint32_t action = kHoldIfRunning;
  float length = 0.0f;  // 0: keep the old one
  bool mirrored[2] = {false, false};
};
RigTrackPlan Rig_TrackPlan(uint32_t driveState, float steer, float speed, float animLength);

// ---- the armoured car ----------------------------------------------------------

class ArmouredCarRig : public WheeledRig {
 public:
  explicit ArmouredCarRig(VehicleBody* owner) : WheeledRig(owner, 0.1f, 2), source(RigAimSource_Of(&aim)) {}
  void Stop() override;
  void BuildArms(const AttribSet* blueprint) override;
  void UpdateArms(float dt) override;
  bool TurretPosition(float* out) override;

  RigAimInputs aim;
  RigAimSource source;
  RigTurret turret;
  AnimInstance* gunAnims[2] = {};
  float gunOffsets[2] = {};     // radians
  float gunHalfRanges[2] = {};  // radians; 0: the gun stays
};

// ---- the tank ---------------------------------------------------------------------

// The hatch bytes the tank body shares with its rig: the body raises the
// requests, the rig plays the anims and moves the bytes along.
struct TankHatchBytes {
  uint8_t openRequest = 0;
  uint8_t open = 0;
  uint8_t closeRequest = 0;
};
// Where the rig reads and writes them: its own bytes unless the body
// points them at its fields.
struct TankHatchSource {
  uint8_t* openRequest;
  uint8_t* open;
  uint8_t* closeRequest;
};

class TankRig : public VehicleRig {
 public:
  explicit TankRig(VehicleBody* owner);
  ~TankRig() override;
  void Init() override;
  void Stop() override;
  void Build() override;
  void Update(float dt, uint32_t frameCounter) override;
  void OnDestroyed(const NetMessage* message) override;
  bool TurretPosition(float* out) override;

  enum HatchAnim : uint32_t { kHatchNone = 0, kHatchOpening = 1, kHatchOpened = 2, kHatchClosing = 3 };

  RigAimInputs aim;
  RigAimSource source;
  TankHatchBytes ownHatch;
  TankHatchSource hatch;
  uint32_t trackPartKeys[2] = {kTankPartTrackLeft, kTankPartTrackRight};
  ModelInstance* trackModels[2] = {};
  WheelSuspension* trackSuspensions[2] = {};
  AnimInstance* baseAnim = nullptr;
  AnimInstance* gunAnim = nullptr;
  AnimInstance* secondYawAnim = nullptr;
  AnimInstance* secondPitchAnim = nullptr;
  AnimInstance* trackAnims[2] = {};
  AnimInstance* hatchAnim = nullptr;
  AnimInstance* engineAnim = nullptr;
  uint32_t hatchAnims[3] = {};  // open, opened (looping), close
  uint32_t hatchPlaying = kHatchNone;
  RigTurret turret;
  float trackAnimLength = 1.0f;
  float gunOffset = 0.0f, gunHalfRange = 0.0f;  // radians
  float secondPitchOffset = 0.0f, secondPitchHalfRange = 0.0f, secondYawHalfRange = 0.0f;
  // The two bone effects, then the two part effects.
  uint32_t effectBones[kTankRigEffectCount] = {};
  uint32_t effectIds[kTankRigEffectCount] = {};
  uint8_t drivingEffects = 0;
  uint8_t wrecked = 0;
};

// The rigs of a body whose replicated fields they read (the body's rig
// makers call these).
ArmouredCarRig* ArmouredCarRig_Create(VehicleBody* body, const RigAimSource& source);
TankRig* TankRig_Create(VehicleBody* body, const RigAimSource& source, const TankHatchSource& hatch);

void TankRig_ForgetAnims(TankRig* rig);
// A track's suspension on its model over the bones of the track's numbered
// list (negative entries skipped), with its limits (defaults 0.1, 0.5 and
// -0.08); null without the track model.
WheelSuspension* TankRig_MakeTrackSuspension(TankRig* rig, uint32_t track, const AttribSet* blueprint);
void TankRig_DeleteSuspensions(TankRig* rig);
// One step of the hatch from the bytes and the hatch anim playing.
void TankRig_UpdateHatch(TankRig* rig);
// The tracks' scroll values and anims of the body's drive state.
void TankRig_UpdateTracks(TankRig* rig);
// The gun and second-mount anims of the aim vectors.
void TankRig_UpdateAim(TankRig* rig);
