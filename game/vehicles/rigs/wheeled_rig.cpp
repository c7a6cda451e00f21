// The wheeled rigs: wheels, steering, suspension, engine anim, effects,
// doors and the wreck.
#include <cmath>
#include <cstring>

#include "animation/model/attach_node.h"
#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/services/object_services.h"
#include "foundation/streams/attrib_set.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/classes/vehicle_parts.h"
#include "game/vehicles/rigs/vehicle_rig.h"
#include "network/base/net_message.h"
#include "render/effects/base/effect_instance.h"
#include "resources/blueprint.h"
#include "resources/services/render_service.h"

namespace {

constexpr uint32_t kAttrWheelAnim = 0xA4F2DDBDu;
constexpr uint32_t kAttrSteeringAnim = 0xB32BEC69u;
constexpr uint32_t kAttrSuspensionBones[4] = {0x492C715Bu, 0xDCB81B48u, 0x4FF0F61Fu, 0xAE842F04u};
constexpr uint32_t kAttrSuspensionUp = 0xCB41430Eu, kAttrSuspensionDown = 0x64B00875u, kAttrSuspensionRest = 0xF62FDEA3u;
// The order here is shared by wheelModels, wheelAnims, suspensions and the wheel effect slots.
// Update relies on entries 0 and 1 being the front pair when it steers. Each key serves twice: it
// finds the part's model on the owner and, in the rig's blueprint, the key of the part's own
// property.
constexpr uint32_t kWheelKeys[4] = {kWheelPartFrontA, kWheelPartFrontB, kWheelPartRearA, kWheelPartRearB};
constexpr float kReferenceSpeedBuilt = 3.5f;

}  // namespace

// The pair count is clamped because Build fills effect slots 0 up to effectPairs and puts the
// wheel effects from kWheeledEffectSlots on. A larger count would run into the wheels' slots.
WheeledRig::WheeledRig(VehicleBody* o, float k, uint32_t pairs)
    : VehicleRig(o), engineK(k), effectPairs(pairs < kWheeledEffectSlots ? pairs : kWheeledEffectSlots) {}

WheeledRig::~WheeledRig() {
  WheeledRig_DeleteSuspensions(this);
  WheeledRig_RemoveEffects(this);
}

// Drops the pointers only and frees nothing. Run it once the model's anim set has been cleared or
// the model swapped, so that the null checks in Update skip the old anims.
void WheeledRig_ForgetAnims(WheeledRig* r) {
  r->baseAnim = r->steeringAnim = r->engineAnim = nullptr;
  for (AnimInstance*& a : r->wheelAnims) a = nullptr;
  for (AnimInstance*& a : r->doorAnims) a = nullptr;
}

// Each slot is nulled after the delete, so OnDestroyed, Stop and the destructor can all run this
// on the same rig, and Build sees an empty slot it may fill again.
void WheeledRig_DeleteSuspensions(WheeledRig* r) {
  for (WheelSuspension*& s : r->suspensions) {
    delete s;
    s = nullptr;
  }
}

void WheeledRig_RemoveEffects(WheeledRig* r) { Rig_RemoveEffects(r->effectIds, kWheeledEffectCount); }

void WheeledRig_ShowWreck(WheeledRig* r) {
  Rig_ShowWreckModel(r);
  WheeledRig_ForgetAnims(r);
  // From here on Build stops after looking up the wheel models, and Update does no more than the
  // base update and removing the effects.
  r->wrecked = 1;
}

void WheeledRig::Init() {
  VehicleRig_Init(this);
  if (owner->destroyed) WheeledRig_ShowWreck(this);
}

// The anim set is cleared before the pointers into it are dropped. Suspensions are built only with
// a model, so they go in the same branch; effects have their own ids and are removed either way.
void WheeledRig::Stop() {
  if (model) {
    Rig_ClearAnimSet(model);
    WheeledRig_ForgetAnims(this);
    WheeledRig_DeleteSuspensions(this);
  }
  WheeledRig_RemoveEffects(this);
}

void WheeledRig::OnDestroyed(const NetMessage*) { WheeledRig_DeleteSuspensions(this); }

void WheeledRig::Build() {
  for (uint32_t i = 0; i < 4; ++i) wheelModels[i] = Rig_PartModel(owner, kWheelKeys[i]);
  const AttribSet* bp = VehicleRig_Blueprint(this);
  if (!bp || wrecked) return;
  baseAnim = VehicleRig_Play(model, AttribSet_GetHash(bp, kRigAttrBaseAnim, 0), kRigAnimLooping, 2);
  const uint32_t wheelAnim = AttribSet_GetHash(bp, kAttrWheelAnim, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    wheelAnims[i] = VehicleRig_Play(wheelModels[i], wheelAnim, kRigAnimLooping, 0);
    // Keeps the unscaled length, because Update overwrites each anim's duration. If the wheels
    // differ, the last one with a positive duration counts.
    if (wheelAnims[i] && wheelAnims[i]->duration > 0.0f) wheelAnimLength = wheelAnims[i]->duration;
  }
  steeringAnim = VehicleRig_Play(model, AttribSet_GetHash(bp, kAttrSteeringAnim, 0), kRigAnimOnce, 0);
  // Starting halfway leaves the steering room to move either way within 0 to 1.
  VehicleRig_SetManual(steeringAnim, 0.5f);
  const float up = AttribSet_GetFloat(bp, kAttrSuspensionUp, 0.5f);
  const float down = AttribSet_GetFloat(bp, kAttrSuspensionDown, 0.5f);
  const float rest = AttribSet_GetFloat(bp, kAttrSuspensionRest, 0.0f);
  for (uint32_t i = 0; i < 4 && model; ++i) {
    const int32_t bone = AttribSet_GetInt(bp, kAttrSuspensionBones[i], -1);
    // An absent bone reads as -1 and gets no suspension. A suspension already in the slot is kept,
    // so a second Build does not leak it.
    if (bone < 0 || suspensions[i]) continue;
    suspensions[i] = new WheelSuspension(owner, model);
    WheelSuspension_AddBone(suspensions[i], bone);
    suspensions[i]->upward = up;
    suspensions[i]->downward = down;
    suspensions[i]->rest = rest;
  }
  engineAnim = VehicleRig_Play(model, AttribSet_GetHash(bp, kRigAttrEngineAnim, 0), kRigAnimLooping, 1);
  Rig_HoldIfRunning(engineAnim);
  BuildArms(bp);
  wheelReferenceSpeed = kReferenceSpeedBuilt;
  ModelInstance* bodyModel = Rig_BodyModel(owner);
  for (uint32_t i = 0; i < effectPairs; ++i) {
    effectBones[i] = AttribSet_GetHash(bp, kRigAttrEffectBones[i], 0);
    effectIds[i] = Rig_SpawnAtBone(bodyModel, effectBones[i], AttribSet_GetHash(bp, kRigAttrEffects[i], 0), kFxKindBoneEffect);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t partKey = AttribSet_GetHash(bp, kWheelKeys[i], 0);
    // A wheel without a part key or property is skipped, and its effect slot stays as it was.
    const AttribSet* part = partKey ? Blueprint_FindProperty(kVehicleBlueprintClass, partKey) : nullptr;
    if (!part) continue;
    uint32_t& bone = effectBones[kWheeledEffectSlots + i];
    bone = AttribSet_GetHash(part, kRigPartAttrBone, 0);
    effectIds[kWheeledEffectSlots + i] =
        Rig_SpawnAtBone(bodyModel, bone, AttribSet_GetHash(part, kRigPartAttrEffect, 0), kFxKindBoneEffect);
  }
}

void WheeledRig::Update(float dt, uint32_t frameCounter) {
  VehicleRig_Update(this, dt, frameCounter);
  if (wrecked) {
    WheeledRig_RemoveEffects(this);
    return;
  }
  const float speed = owner->speed;
  const uint32_t drive = owner->driveState;
  // Wheels roll at the speed: at the reference speed once per anim length.
  if (wheelAnims[0] && wheelAnims[1] && wheelAnims[2] && wheelAnims[3] && !owner->destroyed) {
    const bool rolling = drive == 4 && speed != 0.0f;
    // Scaled from the built length, not from the anim's current duration, which already holds the
    // previous frame's result and would compound.
    const float length = rolling ? Rig_WheelPlaybackLength(wheelAnimLength, wheelReferenceSpeed, speed) : 0.0f;
    for (uint32_t i = 0; i < 4; ++i) {
      AnimInstance* a = wheelAnims[i];
      if (!rolling) {
        a->SetPending(kPlayPaused);
        continue;
      }
      a->SetPending(kPlayPlaying);
      // A length of 0 or less keeps the last duration and rate. Otherwise the rate is the
      // reciprocal: a length of 2 gives 0.5.
      if (length > 0.0f) {
        a->duration = length;
        a->rate = 1.0f / length;
      }
      const bool mirrored = kWheelKeys[i] == kWheelPartFrontB || kWheelKeys[i] == kWheelPartRearB;
      a->flags = mirrored ? (a->flags | kRigAnimMirrored) : (a->flags & ~kRigAnimMirrored);
    }
  }
  // The steering anim follows the angle the front wheels should show.
  if (steeringAnim && wheelModels[0] && wheelModels[1]) {
    float error = 0.0f;
    // Almost at rest no angle is measured and the error stays 0.
    if (std::fabs(speed) >= 0.001f) {
      const Matrix3& r = wheelModels[0]->rotation;
      const Vec3 bodyForward = Matrix3_Column(owner->GetOrientation(), 2);
      // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
      // hence the clamp.
      float angle = std::acos(Rig_Clamp(Vec3_Dot(Matrix3_Column(r, 0), bodyForward), -1.0f, 1.0f));
      const Vec3 dir = steerDirection ? *steerDirection : Vec3{0, 0, 0};
      // acos has no sign, so the side comes from the steer direction. Without one the dot product
      // is 0 and the angle stays positive.
      if (Vec3_Dot(Matrix3_Column(r, 2), dir) < 0.0f) angle = -angle;
      error = owner->GetSteerAngle() - angle;
    }
    const float t = Rig_SteeringTime(steeringAnim->time, speed, error, dt);
    // A time outside 0 to 1 is dropped, not clamped, so the anim keeps its pose. NaN fails both
    // comparisons and is dropped too.
    if (t >= 0.0f && t <= 1.0f) VehicleRig_SetManual(steeringAnim, t);
  }
  UpdateArms(dt);
  Rig_UpdateEngineAnim(engineAnim, drive, speed, engineK);
  ModelInstance* bodyModel = Rig_BodyModel(owner);
  if (!bodyModel) return;
  Rig_FollowBones(bodyModel, effectIds, effectBones, kWheeledEffectCount);
  Rig_UpdateDrivingEffects(this, bodyModel, drive, &drivingEffects, effectIds, effectBones, kWheeledEffectCount,
                           effectPairs);
}

// ---- doors ------------------------------------------------------------------------

bool VehicleDoorRequest_Read(const NetMessage* m, VehicleDoorRequest* out) {
  // Asks for 8 bytes although only 6 are read: the anim key, then side and rear. On false, out is
  // untouched.
  if (!m || !m->payload || m->payloadLength < 8) return false;
  const auto* p = static_cast<const uint8_t*>(m->payload);
  std::memcpy(&out->anim, p, 4);
  out->side = p[4];
  out->rear = p[5];
  return true;
}

uint32_t PassengerCarRig_DoorPart(uint8_t side, uint8_t rear) {
  if (side && rear) return 0xDD873937u;
  if (side) return 0x6E5E9143u;
  if (rear) return 0xD3B64EECu;
  return 0x5DC9F860u;
}

bool PassengerCarRig::HandleMessage(const NetMessage* m) {
  if (!m || m->type != kGameMsgVehicleDoor) return VehicleRig_HandleMessage(this, m);
  VehicleDoorRequest r;
  // A door message too short to read still counts as handled and does not go on to the base rig.
  if (!VehicleDoorRequest_Read(m, &r)) return true;
  if (r.side && !r.rear && doorFlag) *doorFlag = 1;
  // Side adds 1 and rear adds 2, so a request with both set uses slot 3.
  const uint32_t slot = (r.side ? 1u : 0u) + (r.rear ? 2u : 0u);
  doorAnims[slot] = VehicleRig_Play(Rig_PartModel(owner, PassengerCarRig_DoorPart(r.side, r.rear)), r.anim, kRigAnimOnce, 0);
  return true;
}

uint32_t TruckRig_CabDoorKey(const TruckRig* r, uint8_t side) { return r->cabDoorKeys[side ? 0 : 1]; }

bool TruckRig::HandleMessage(const NetMessage* m) {
  if (!m || m->type != kGameMsgVehicleDoor) return VehicleRig_HandleMessage(this, m);
  VehicleDoorRequest r;
  if (!VehicleDoorRequest_Read(m, &r)) return true;
  if (r.side && doorFlag) *doorFlag = 1;
  // Only side picks the door, and the slots run the other way from the passenger car: side set is
  // slot 0, clear is slot 1. Rear is ignored, for the flag as well.
  doorAnims[r.side ? 0 : 1] = VehicleRig_Play(Rig_PartModel(owner, TruckRig_CabDoorKey(this, r.side)), r.anim, kRigAnimOnce, 0);
  return true;
}
