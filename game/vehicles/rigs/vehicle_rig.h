// The animated visual part of a vehicle body: a model instance of its own
// whose animations follow the body's replicated driving state every frame.
// `VehicleRig` is the base (model from the blueprint's "skin", anim events,
// the two one-shot anims); the wheeled kinds roll and steer their wheels,
// keep them on the ground with a ray-cast suspension, play an engine anim,
// open doors on request, keep their effects at their bones and show the
// wreck once the vehicle is destroyed.
//
//   auto* rig = new PassengerCarRig(body);
//   body->attachment = rig;
//   rig->Init();                    // right after construction
//   ... register the body's parts ...
//   rig->Build();
//   rig->Update(GameClock_Step(), FrameClock_Get().frameCounter);
#pragma once
#include <cstdint>

#include "animation/model/model_instance.h"
#include "foundation/math/matrix3.h"
#include "foundation/math/vec.h"

class AnimInstance;
class VehicleBody;
class VehicleRig;
struct AttribSet;
struct NetMessage;

constexpr uint32_t kRigAttrSkin = 0x0035E57Du;
constexpr uint32_t kRigAttrWreckModel = 0x8C46C716u;
constexpr uint32_t kRigAttrWreckEffect = 0xE1E66129u;
constexpr uint32_t kRigAttrWreckBone = 0x8555E89Fu;
constexpr uint32_t kRigAnimLooping = 0x90005u;
constexpr uint32_t kRigAnimOnce = 0x80005u;
constexpr uint32_t kRigAnimMirrored = 0x20000u;
constexpr uint32_t kFxKindBoneEffect = 143;
constexpr uint32_t kRigAttrStartPuff = 0xE97C8FAFu;
constexpr uint32_t kRigPartAttrEffect = 0xA62FA13Fu, kRigPartAttrBone = 0x0E875596u;
constexpr uint32_t kRigAttrBaseAnim = 0x0352F7E5u;
constexpr uint32_t kRigAttrEngineAnim = 0x3CF47A0Eu;
// The two effect bones and their effects.
constexpr uint32_t kRigAttrEffectBones[2] = {0x408F4D85u, 0xCFBE3EC6u};
constexpr uint32_t kRigAttrEffects[2] = {0xCA63A771u, 0xC5FEF4D0u};
constexpr float kRigDegrees = 0.017453292f;

// ---- small shared pieces (vehicle_rig.cpp) ------------------------------------

// A value that follows its target, optionally blended over a time with one
// of four easings (0 linear, 1 quadratic in, 2 quadratic out, 3 smoothstep).
class RigEasedValue {
 public:
  virtual ~RigEasedValue() = default;
  virtual void SetNow(float value);
  virtual void StartBlendFrom(float value, float seconds);
  virtual void SetTarget(float value);
  virtual void StartBlend(float value, float seconds);
  virtual void Advance(float seconds);
  virtual void AdvanceOneFrame(bool realTime);
  virtual float EvaluateAt(float fraction);
  virtual float Current() { return current; }
  virtual float EasedCurrent();

  float start = 0.0f, target = 0.0f, current = 0.0f;
  float elapsed = 0.0f, blendTime = 0.0f;
  uint32_t easing = 0;
};

float Rig_Clamp(float v, float lo, float hi);
// Moves the value toward the target by at most the step.
float Rig_StepToward(float value, float target, float step);
// The wheel roll anim's playback length at a speed: 2 x length x reference
// speed / speed (not positive: none, the caller keeps the old one).
float Rig_WheelPlaybackLength(float animLength, float referenceSpeed, float speed);
// The steering anim's next time: driving (|speed| >= 0.001) by
// min(|error|, dt), down for a positive error; standing back toward 0.5 by
// 0.025; clamped to [0, 1].
float Rig_SteeringTime(float time, float speed, float error, float dt);
// A gun elevation anim's target for an aim vector: clamp(0.5 - (e + offset)
// / (2 x half range)) with e the elevation against the up axis. False
// (target untouched) for an aim shorter than 1e-6 or a half range of 0.
bool Rig_ElevationTarget(const Vec3& aim, const Vec3& up, float offset, float halfRange, float* target);

// ---- pieces every kind shares (vehicle_rig.cpp) --------------------------------

// The body's visible model, and the model of a part in the body's child
// table (null: none).
ModelInstance* Rig_BodyModel(VehicleBody* body);
ModelInstance* Rig_PartModel(VehicleBody* body, uint32_t key);
// Starts an effect at a bone of the model, owner 999 (0: none started).
uint32_t Rig_SpawnAtBone(ModelInstance* model, uint32_t bone, uint32_t effect, uint32_t kind);
// A running anim, or one about to run, is asked to hold.
void Rig_HoldIfRunning(AnimInstance* anim);
// The engine anim: started when driving begins, weighted by clamp(speed x
// k, 0, 1) while driving, held once the drive state is 0.
void Rig_UpdateEngineAnim(AnimInstance* anim, uint32_t driveState, float speed, float k);
// Destroys the anim set root's children and clears its flags.
void Rig_ClearAnimSet(ModelInstance* model);
// The wreck: the anims cleared, the wreck model bound, the wreck effect at
// its bone of the body's model. The kind forgets its anims and marks itself.
void Rig_ShowWreckModel(VehicleRig* rig);
// Each live effect follows its bone on the model.
void Rig_FollowBones(ModelInstance* model, const uint32_t* ids, const uint32_t* bones, uint32_t count);
void Rig_RemoveEffects(uint32_t* ids, uint32_t count);
// The driving effects: when driving starts, start puffs at the first
// `puffBones` bones and every effect restarted; while standing, emission
// ends (every frame, as the effects may restart).
void Rig_UpdateDrivingEffects(VehicleRig* rig, ModelInstance* bodyModel, uint32_t driveState, uint8_t* flag,
                              const uint32_t* ids, const uint32_t* bones, uint32_t count, uint32_t puffBones);

// ---- the ray-cast suspension ---------------------------------------------------

class WheelSuspension;

constexpr uint32_t kWheelSuspensionMaxBones = 16;

struct WheelSuspensionBone {
  int32_t bone = -1;
  float rawOffset = 0.0f;
  float smoothedOffset = 0.0f;
  Vec3 previous{0, 0, 0};
  bool previousValid = false;
};

// A model-instance updater that lifts listed bones onto the ground. Wheels
// cast on alternate frames ((n + frame counter) even); motion of 10 units or
// more in one frame is ignored.
class WheelSuspension : public ModelController {
 public:
  WheelSuspension(VehicleBody* owner, ModelInstance* model);
  ~WheelSuspension() override;
  void Update(float dt) override;
  void ModifyPose(ModelInstance* instance, int32_t boneLimit) override;
  void OnOwnerDestroyed(ModelInstance* instance) override;

  // The ground offset below a bone position (tests replace it; the default
  // casts against the static world).
  using CastFn = float (*)(WheelSuspension* suspension, const Vec3& bonePosition);

  VehicleBody* owner;
  ModelInstance* model;
  float upward = 0.5f, downward = 0.5f, rest = 0.0f;
  WheelSuspensionBone bones[kWheelSuspensionMaxBones];
  uint32_t boneCount = 0;
  int32_t lowest = 0x7FFFFFFF, highest = -1;
  float frameTime = 0.0f;
  CastFn cast = nullptr;
};

bool WheelSuspension_AddBone(WheelSuspension* suspension, int32_t bone);
// One pass over the nodes (bone positions given per node, in world space;
// null: missing), then smoothing; used by the updater and by tests.
void WheelSuspension_Step(WheelSuspension* suspension, const Vec3* const* positions, const Vec3& up, float dt,
                          uint32_t frameCounter);
void WheelSuspension_Update(WheelSuspension* suspension, int32_t first, int32_t last);
float WheelSuspension_CastRay(WheelSuspension* suspension, const Vec3& bonePosition);
// The cast's answer from the distance hit (the ray's length when nothing is
// hit) and the half length l.
float WheelSuspension_CastResult(const WheelSuspension* suspension, float hitDistance, float l);

// ---- the rig base ---------------------------------------------------------------

class VehicleRig {
 public:
  explicit VehicleRig(VehicleBody* owner);
  virtual ~VehicleRig();
  virtual void Init();  // VehicleRig_Init
  virtual void Stop() {}
  virtual void Build() {}
  virtual void SpareHookA() {}
  virtual void Update(float dt, uint32_t frameCounter);  // VehicleRig_Update
  virtual void SpareHookB() {}
  virtual bool HandleMessage(const NetMessage* message);  // VehicleRig_HandleMessage
  virtual void OnDestroyed(const NetMessage* /*message*/) {}

  VehicleBody* owner;
  ModelInstance* model = nullptr;  // owned; also the body's visible model
  uint32_t ownerId;
  uint32_t modelHash = 0;
  uint32_t lastEventFrame = 0xFFFFFFFFu;
  // ---- armed vehicles: the turret anim's normalised time, which the
  // body's traverse voice compares with the replicated turret value
  // (false: this kind has no turret).
  virtual bool TurretPosition(float* /*out*/) { return false; }
};

void VehicleRig_Init(VehicleRig* rig);
void VehicleRig_Update(VehicleRig* rig, float dt, uint32_t frameCounter);
bool VehicleRig_HandleMessage(VehicleRig* rig, const NetMessage* message);
// The rig's vehicle blueprint (the body's).
const AttribSet* VehicleRig_Blueprint(const VehicleRig* rig);
// An anim on a model (0 hash: the default anim), started at once; null
// without a model or anim.
AnimInstance* VehicleRig_Play(ModelInstance* model, uint32_t hash, uint32_t flags, uint32_t layer);
// Manual play at a normalised time.
void VehicleRig_SetManual(AnimInstance* anim, float time);
// The body of a rig's body leaves: the rig forgets its model in the body.
void VehicleRig_Destroy(VehicleRig* rig);

// ---- the wheeled kinds (wheeled_rig.cpp) ---------------------------------------

constexpr uint32_t kWheeledEffectSlots = 2;
constexpr uint32_t kWheeledEffectCount = kWheeledEffectSlots + 4;

class WheeledRig : public VehicleRig {
 public:
  WheeledRig(VehicleBody* owner, float engineK, uint32_t effectPairs);
  ~WheeledRig() override;
  void Init() override;
  void Stop() override;
  void Build() override;
  void Update(float dt, uint32_t frameCounter) override;
  void OnDestroyed(const NetMessage* message) override;
  // The armed kind's turret and guns: built after the engine anim, updated
  // after the steering (nothing for the unarmed kinds).
  virtual void BuildArms(const AttribSet* /*blueprint*/) {}
  virtual void UpdateArms(float /*dt*/) {}

  // The body's steering direction (the concrete body's replicated vector).
  const Vec3* steerDirection = nullptr;
  float engineK;
  uint32_t effectPairs;
  AnimInstance* baseAnim = nullptr;
  AnimInstance* wheelAnims[4] = {};
  AnimInstance* steeringAnim = nullptr;
  AnimInstance* engineAnim = nullptr;
  ModelInstance* wheelModels[4] = {};
  WheelSuspension* suspensions[4] = {};
  float wheelAnimLength = 1.0f;
  float wheelReferenceSpeed = 8.0f;
  // The bone effects (slots 0 and 1), then the four wheel effects.
  uint32_t effectBones[kWheeledEffectCount] = {};
  uint32_t effectIds[kWheeledEffectCount] = {};
  uint8_t drivingEffects = 0;
  uint8_t wrecked = 0;
  AnimInstance* doorAnims[4] = {};  // the door anims requested (car: 4, truck: 2)
};

// Shows the wreck model and spawns its effect (a body destroyed before
// its rig was made); the rig never animates again.
void WheeledRig_ShowWreck(WheeledRig* rig);
void WheeledRig_ForgetAnims(WheeledRig* rig);
void WheeledRig_DeleteSuspensions(WheeledRig* rig);
void WheeledRig_RemoveEffects(WheeledRig* rig);

// The passenger car: two bone effects and four doors; a side-1 front door
// switches the body's engine off.
class PassengerCarRig : public WheeledRig {
 public:
  explicit PassengerCarRig(VehicleBody* owner) : WheeledRig(owner, 0.1f, 2) {}
  bool HandleMessage(const NetMessage* message) override;
  uint8_t* doorFlag = nullptr;  // the body's engine-off byte
};

// The truck: one bone effect and two cab doors.
class TruckRig : public WheeledRig {
 public:
  explicit TruckRig(VehicleBody* owner) : WheeledRig(owner, 0.125f, 1) {}
  bool HandleMessage(const NetMessage* message) override;
  uint8_t* doorFlag = nullptr;
  uint32_t cabDoorKeys[2] = {0, 0};  // the side-1 door, then the side-0 door
};
// The cab-door part a door request of that side opens.
uint32_t TruckRig_CabDoorKey(const TruckRig* rig, uint8_t side);

// The door request 32883: {u32 anim, u8 side, u8 rear}; false when shorter
// than 8 bytes.
struct VehicleDoorRequest {
  uint32_t anim;
  uint8_t side;
  uint8_t rear;
};
bool VehicleDoorRequest_Read(const NetMessage* message, VehicleDoorRequest* out);
// The passenger car's door part of a request.
uint32_t PassengerCarRig_DoorPart(uint8_t side, uint8_t rear);
