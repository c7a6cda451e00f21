// The tank rig: tracks, track suspensions, turret, gun, second mount,
// hatch, engine anim and effects.
#include <cmath>

#include "foundation/containers/array.h"
#include "foundation/streams/attrib_set.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/rigs/armed_rig.h"
#include "resources/blueprint.h"

namespace {

// In the order open, opened, close, which StartHatch relies on when it indexes with the HatchAnim
// value minus 1.
constexpr uint32_t kAttrHatchAnims[3] = {0xDEC99B07u, 0xA90AD0B5u, 0xA837AAB5u};
constexpr uint32_t kAttrGunAnim = 0x994D0EFEu;
constexpr uint32_t kAttrSecondYawAnim = 0xB2C8CA51u, kAttrSecondPitchAnim = 0x4F07FEA5u;
constexpr uint32_t kAttrGunOffset = 0xFDA6F8E0u, kAttrGunHalfRange = 0xC6554E3Eu;
constexpr uint32_t kAttrSecondPitchOffset = 0xDB8255EBu, kAttrSecondPitchHalfRange = 0xF759507Bu;
constexpr uint32_t kAttrSecondYawHalfRange = 0xCCBC47E9u;
constexpr uint32_t kAttrTrackAnims[2] = {0x2139803Cu, 0x66EAC801u};
constexpr uint32_t kAttrTrackBones[2] = {0x863EEE2Eu, 0xF6B69F09u};
// Upward limit, downward limit and rest offset of each track's suspension.
constexpr uint32_t kAttrTrackLimits[2][3] = {{0x3A333E5Au, 0xDF1060C1u, 0x6521D9EFu},
                                             {0x6B822475u, 0xF83E2C1Cu, 0x9670C00Au}};
// The order must match the columns of kAttrTrackLimits and the limits array in
// TankRig_MakeTrackSuspension.
constexpr float kTrackLimitDefaults[3] = {0.1f, 0.5f, -0.08f};
constexpr float kTurretSpeedScale = 0.1f;
// Both are anim time per update, whatever dt is: from the middle to an end the gun takes 500
// updates and the second mount 50.
constexpr float kGunStep = 0.001f, kSecondAimStep = 0.01f;
constexpr float kEngineK = 0.2f;

// A property that may be absent leaves the value as it was.
void ReadFloat(const AttribSet* bp, uint32_t key, float scale, float* out) {
  // Zeroed first, because the free below also runs when there is no blueprint or the key is not
  // found.
  AttribValue v{};
  if (bp && AttribSet_Find(bp, key, &v) && v.type == kAttribType_Float) *out = v.f * scale;
  AttribValue_FreeString(&v);  // a string value is a copy
}

uint32_t ReadHash(const AttribSet* bp, uint32_t key) { return AttribSet_GetHash(bp, key, 0); }

}  // namespace

TankRig::TankRig(VehicleBody* o)
    : VehicleRig(o),
      source(RigAimSource_Of(&aim)),
      hatch{&ownHatch.openRequest, &ownHatch.open, &ownHatch.closeRequest} {
  // Stays in force when the blueprint has no turret speed. A speed that is read gets scaled
  // instead, so 0.5 becomes 0.05.
  turret.speed = 0.0001f;
}

TankRig* TankRig_Create(VehicleBody* body, const RigAimSource& source, const TankHatchSource& hatch) {
  auto* rig = new TankRig(body);
  // From here the rig reads the caller's fields in place of its own copies, and writes the
  // caller's hatch bytes. They must stay valid for as long as the rig is updated.
  rig->source = source;
  rig->hatch = hatch;
  return rig;
}

bool TankRig::TurretPosition(float* out) {
  if (!turret.anim) return false;
  *out = turret.position;
  return true;
}

TankRig::~TankRig() {
  // The rig owns its suspensions and spawned effects, so both go with it, whether or not Stop ran
  // before.
  TankRig_DeleteSuspensions(this);
  Rig_RemoveEffects(effectIds, kTankRigEffectCount);
}

// Drops the pointers without stopping any anim. The update steps test for null, so a rig without
// anims can still be updated.
void TankRig_ForgetAnims(TankRig* r) {
  r->baseAnim = r->gunAnim = r->secondYawAnim = r->secondPitchAnim = r->hatchAnim = r->engineAnim = nullptr;
  r->trackAnims[0] = r->trackAnims[1] = nullptr;
  r->turret.anim = nullptr;
  r->hatchPlaying = TankRig::kHatchNone;
}

void TankRig_DeleteSuspensions(TankRig* r) {
  // Walks the slots by reference so that each is nulled after the delete. Stop, OnDestroyed and
  // the destructor all come here, and a repeated call then deletes nothing twice.
  for (WheelSuspension*& s : r->trackSuspensions) {
    delete s;
    s = nullptr;
  }
}

void TankRig::Init() {
  VehicleRig_Init(this);
  // A body that is already destroyed shows its wreck from the start. The wrecked byte then makes
  // Build return at once and limits Update to removing effects and posing the model.
  if (!owner->destroyed) return;
  Rig_ShowWreckModel(this);
  TankRig_ForgetAnims(this);
  wrecked = 1;
}

void TankRig::Stop() {
  // The anim set is cleared while the model still holds the anims; after that the rig's pointers
  // to them must not be used, so they are dropped next.
  Rig_ClearAnimSet(model);
  TankRig_ForgetAnims(this);
  TankRig_DeleteSuspensions(this);
  Rig_RemoveEffects(effectIds, kTankRigEffectCount);
}

void TankRig::OnDestroyed(const NetMessage*) { TankRig_DeleteSuspensions(this); }

void TankRig::Build() {
  if (wrecked) return;
  // Looks the track parts up on the body, so these must be registered before Build runs.
  for (uint32_t i = 0; i < 2; ++i) trackModels[i] = Rig_PartModel(owner, trackPartKeys[i]);
  const AttribSet* bp = VehicleRig_Blueprint(this);
  // Anims and effects need both track models and the blueprint. Without them the pointers stay
  // null, and a track that does have a model can still get its suspension below.
  const bool tracks = trackModels[0] && trackModels[1];
  if (tracks && bp) {
    for (uint32_t i = 0; i < 3; ++i) hatchAnims[i] = ReadHash(bp, kAttrHatchAnims[i]);
    ReadFloat(bp, kRigAttrTurretSpeed, kTurretSpeedScale, &turret.speed);
    ReadFloat(bp, kAttrGunOffset, kRigDegrees, &gunOffset);
    ReadFloat(bp, kAttrGunHalfRange, kRigDegrees, &gunHalfRange);
    ReadFloat(bp, kAttrSecondPitchOffset, kRigDegrees, &secondPitchOffset);
    ReadFloat(bp, kAttrSecondPitchHalfRange, kRigDegrees, &secondPitchHalfRange);
    ReadFloat(bp, kAttrSecondYawHalfRange, kRigDegrees, &secondYawHalfRange);
    engineAnim = VehicleRig_Play(model, ReadHash(bp, kRigAttrEngineAnim), kRigAnimLooping, 1);
    // The engine anim starts paused and is then driven by Rig_UpdateEngineAnim in each update.
    if (engineAnim) engineAnim->SetPending(kPlayPaused);
    ModelInstance* bodyModel = Rig_BodyModel(owner);
    for (uint32_t i = 0; i < 2; ++i) {
      effectBones[i] = ReadHash(bp, kRigAttrEffectBones[i]);
      effectIds[i] = Rig_SpawnAtBone(bodyModel, effectBones[i], ReadHash(bp, kRigAttrEffects[i]), kFxKindBoneEffect);
      // The track's part key serves here as an attribute key: its value in the rig's blueprint
      // names the part's own property set, which holds the bone and the effect.
      const uint32_t partKey = ReadHash(bp, trackPartKeys[i]);
      const AttribSet* part = partKey ? Blueprint_FindProperty(kVehicleBlueprintClass, partKey) : nullptr;
      // Slot 2 + i is skipped and keeps its old bone and id; the other track is still handled.
      if (!part) continue;
      effectBones[2 + i] = AttribSet_GetHash(part, kRigPartAttrBone, 0);
      effectIds[2 + i] = Rig_SpawnAtBone(bodyModel, effectBones[2 + i], AttribSet_GetHash(part, kRigPartAttrEffect, 0),
                                         kFxKindBoneEffect);
    }
    baseAnim = VehicleRig_Play(model, ReadHash(bp, kRigAttrBaseAnim), kRigAnimLooping, 2);
    secondYawAnim = VehicleRig_Play(model, ReadHash(bp, kAttrSecondYawAnim), kRigAnimOnce, 0);
    // 0.5 is what Rig_YawTarget gives for a yaw of 0, so the mount starts facing straight ahead.
    VehicleRig_SetManual(secondYawAnim, 0.5f);
    secondPitchAnim = VehicleRig_Play(model, ReadHash(bp, kAttrSecondPitchAnim), kRigAnimOnce, 0);
    VehicleRig_SetManual(secondPitchAnim, 0.5f);
    // Not put into manual play here, unlike the gun: RigTurret_Update does that when it sets the
    // time.
    turret.anim = VehicleRig_Play(model, ReadHash(bp, kRigAttrTurretAnim), kRigAnimOnce, 0);
    gunAnim = VehicleRig_Play(model, ReadHash(bp, kAttrGunAnim), kRigAnimOnce, 0);
    VehicleRig_SetManual(gunAnim, 0.5f);
    const uint32_t left = ReadHash(bp, kAttrTrackAnims[0]), right = ReadHash(bp, kAttrTrackAnims[1]);
    // The track anims come as a pair: with one hash missing, neither track is animated, though
    // both still scroll.
    if (left && right) {
      trackAnims[0] = VehicleRig_Play(trackModels[0], left, kRigAnimLooping, 0);
      trackAnims[1] = VehicleRig_Play(trackModels[1], right, kRigAnimLooping, 0);
      // Taken now because TankRig_UpdateTracks overwrites the duration. Reading it back later
      // would scale an already scaled length. Both tracks use the left one's length, or 1 if it
      // has none.
      if (trackAnims[0] && trackAnims[0]->duration > 0.0f) trackAnimLength = trackAnims[0]->duration;
    }
    // The tracks start unscrolled.
    for (ModelInstance* m : trackModels) {
      // Both models are known to exist in this branch, so the loop needs no null test.
      m->shaderValues[0] = 0.0f;
      if (m->shaderValues[2] != 0.0f) m->shaderValues[2] = 0.0f;
    }
  }
  // Each track rests on the ground over its listed bones.
  for (uint32_t i = 0; i < 2 && bp; ++i)
    if (!trackSuspensions[i]) trackSuspensions[i] = TankRig_MakeTrackSuspension(this, i, bp);
  // Easing starts from 0 each time the rig is built, even if the turret anim did not play.
  turret.eased.StartBlendFrom(0.0f, 0.0f);
}

WheelSuspension* TankRig_MakeTrackSuspension(TankRig* r, uint32_t track, const AttribSet* bp) {
  // Refuses an index past the two tracks before it is used on the tables below.
  if (track > 1 || !r->trackModels[track]) return nullptr;
  // The caller owns the result; Build keeps it in trackSuspensions, where
  // TankRig_DeleteSuspensions frees it.
  WheelSuspension* s = new WheelSuspension(r->owner, r->trackModels[track]);
  IntArray bones;
  Attrib_ReadNumberedIntList(bp, kAttrTrackBones[track], 0, &bones);
  for (uint32_t n = 0; n < bones.count; ++n)
    if (bones[n] >= 0) WheelSuspension_AddBone(s, bones[n]);
  float* limits[3] = {&s->upward, &s->downward, &s->rest};
  for (uint32_t k = 0; k < 3; ++k) {
    *limits[k] = kTrackLimitDefaults[k];
    // The default is stored first because ReadFloat leaves the value alone when the property is
    // absent or not a float.
    ReadFloat(bp, kAttrTrackLimits[track][k], 1.0f, limits[k]);
  }
  return s;
}

void TankRig_UpdateTracks(TankRig* r) {
  const VehicleBody* b = r->owner;
  float scroll[2];
  // The scroll values are set even for a track without an anim, as they go to the model's shader
  // values.
  Rig_TrackScroll(b->driveState, b->steer, b->speed, &scroll[0], &scroll[1]);
  for (uint32_t i = 0; i < 2; ++i)
    if (r->trackModels[i]) r->trackModels[i]->shaderValues[3] = scroll[i];
  // One plan serves both tracks; they differ just in the mirrored flag.
  const RigTrackPlan plan = Rig_TrackPlan(b->driveState, b->steer, b->speed, r->trackAnimLength);
  for (uint32_t i = 0; i < 2; ++i) {
    AnimInstance* a = r->trackAnims[i];
    if (!a) continue;
    if (plan.action == RigTrackPlan::kHoldIfRunning) {
      Rig_HoldIfRunning(a);
      continue;
    }
    if (plan.action == RigTrackPlan::kHold) {
      a->SetPending(kPlayPaused);
      continue;
    }
    a->SetPending(kPlayPlaying);
    // A length of 0, as when driving with a negative speed, leaves the last duration and rate in
    // place.
    if (plan.length > 0.0f) {
      a->duration = plan.length;
      // Rate and duration must change together: a length of 4 gives a rate of 0.25.
      a->rate = 1.0f / plan.length;
    }
    // The flag is also cleared, since a track mirrored in a turn would otherwise stay mirrored
    // when the tank drives on.
    a->flags = plan.mirrored[i] ? (a->flags | kRigAnimMirrored) : (a->flags & ~kRigAnimMirrored);
  }
}

void TankRig_UpdateAim(TankRig* r) {
  const Matrix3 o = r->owner->GetOrientation();
  const Vec3 up = Matrix3_Column(o, 1);
  // Shared by all three aims. Each writes it before its own step, and a failed aim skips that
  // step, so no value carries over.
  float target;
  if (r->gunAnim && Rig_ElevationTarget(*r->source.aimVector, up, r->gunOffset, r->gunHalfRange, &target))
    Rig_StepAnimToward(r->gunAnim, target, kGunStep);
  if (r->secondPitchAnim &&
      Rig_ElevationTarget(*r->source.secondAimVector, up, r->secondPitchOffset, r->secondPitchHalfRange, &target))
    Rig_StepAnimToward(r->secondPitchAnim, target, kSecondAimStep);
  Vec3 v = *r->source.secondAimVector;
  // Works on a copy, so the source vector keeps its length. A vector too short to normalise is
  // passed on as it is, and Rig_YawTarget turns it down.
  if (Vec3_Length(v) >= 1e-6f) Vec3_Normalize(&v);
  if (r->secondYawAnim && Rig_YawTarget(v, o, r->secondYawHalfRange, &target))
    Rig_StepAnimToward(r->secondYawAnim, target, kSecondAimStep);
}

namespace {

void StartHatch(TankRig* r, uint32_t which, uint32_t flags) {
  // The value must be 1 to 3; kHatchNone would index in front of the array.
  r->hatchAnim = VehicleRig_Play(r->model, r->hatchAnims[which - 1], flags, 0);
  // If the anim could not be played the state falls back to none, so a pending request tries again
  // on the next update.
  r->hatchPlaying = r->hatchAnim ? which : uint32_t(TankRig::kHatchNone);
}

void RemoveHatch(TankRig* r) {
  // The id is read from the anim, so the removal has to come before the pointer is dropped.
  if (r->hatchAnim && r->model) AnimSet_RemoveById(&r->model->animSet, r->hatchAnim->id);
  r->hatchAnim = nullptr;
  r->hatchPlaying = TankRig::kHatchNone;
}

bool HatchDone(const TankRig* r, uint32_t which) {
  // Expects the anim to be the one asked about, so an opened loop at its end is not taken for a
  // finished opening.
  return r->hatchPlaying == which && r->hatchAnim && r->hatchAnim->time >= 1.0f;
}

}  // namespace

void TankRig_UpdateHatch(TankRig* r) {
  // References into the hatch source, so the writes below reach the body when it has supplied its
  // own bytes.
  uint8_t& openRequest = *r->hatch.openRequest;
  uint8_t& open = *r->hatch.open;
  uint8_t& closeRequest = *r->hatch.closeRequest;
  if (!open) {
    // While the hatch is shut a close request is left standing, and it takes effect once the hatch
    // is open.
    if (!openRequest) return;
    if (r->hatchPlaying == TankRig::kHatchNone) {
      StartHatch(r, TankRig::kHatchOpening, kRigAnimOnce);
    } else if (HatchDone(r, TankRig::kHatchOpening)) {
      RemoveHatch(r);
      // The request is cleared and the hatch marked open together, and not before the opening anim
      // has ended. Until then readers of the byte still see it shut.
      openRequest = 0;
      open = 1;
      StartHatch(r, TankRig::kHatchOpened, kRigAnimLooping);
    }
    return;
  }
  if (!closeRequest) return;
  // Also reached when the opened loop could not be played, in which case closing starts without
  // the removal step.
  if (r->hatchPlaying == TankRig::kHatchNone) {
    StartHatch(r, TankRig::kHatchClosing, kRigAnimOnce);
  } else if (r->hatchPlaying == TankRig::kHatchOpened) {
    RemoveHatch(r);  // the close anim follows on the next update
  } else if (HatchDone(r, TankRig::kHatchClosing)) {
    RemoveHatch(r);
    // The hatch counts as open until the closing anim has ended. Clearing the close request as
    // well keeps the next opening from being undone at once.
    open = 0;
    closeRequest = 0;
  }
}

void TankRig::Update(float dt, uint32_t frameCounter) {
  if (wrecked) {
    // Runs on every update of a wreck, whose anims and hatch are no longer stepped.
    Rig_RemoveEffects(effectIds, kTankRigEffectCount);
  } else {
    TankRig_UpdateTracks(this);
    RigTurret_Update(&turret, *source.turretValue, *source.turretMode != 0, dt);
    TankRig_UpdateAim(this);
    TankRig_UpdateHatch(this);
    Rig_UpdateEngineAnim(engineAnim, owner->driveState, owner->speed, kEngineK);
    // Without a body model there are no bones to follow, so the effects are left as they are for
    // this update.
    if (ModelInstance* bodyModel = Rig_BodyModel(owner)) {
      Rig_FollowBones(bodyModel, effectIds, effectBones, kTankRigEffectCount);
      Rig_UpdateDrivingEffects(this, bodyModel, owner->driveState, &drivingEffects, effectIds, effectBones,
                               kTankRigEffectCount, 2);
    }
  }
  // The model is posed last, with the anims as they were just set.
  VehicleRig_Update(this, dt, frameCounter);
}
