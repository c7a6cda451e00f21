// The rig base, the eased value, the shared steps and the suspension.
#include "game/vehicles/rigs/vehicle_rig.h"

#include <cmath>
#include <cstring>

#include "animation/playback/anim_node.h"
#include "animation/playback/anim_set.h"
#include "animation/playback/blend_link.h"
#include "animation/services/camera_service.h"
#include "foundation/streams/attrib_set.h"
#include "foundation/time/clock.h"
#include "game/flow/game_message_kinds.h"
#include "game/vehicles/bases/vehicle.h"
#include "game/vehicles/classes/vehicle_parts.h"
#include "network/base/net_message.h"
#include "physics/geometry/ray_query.h"
#include "physics/queries/ray_cast.h"
#include "physics/queries/ray_listener.h"
#include "animation/model/attach_node.h"
#include "entity/objects/child_object_table.h"
#include "entity/objects/services/object_services.h"
#include "render/effects/base/effect_instance.h"
#include "resources/services/render_effects_particles.h"

// ---- the eased value -------------------------------------------------------------

void RigEasedValue::SetNow(float v) {
  // All three values agree and no blend runs, so later Advance calls keep returning v until a new
  // target or blend is set.
  start = target = current = v;
  elapsed = blendTime = 0.0f;
}
// Leaves the target as it was, so the blend runs from v to the old target unless SetTarget
// follows. With seconds above 0, that SetTarget only moves the end point and causes no jump.
void RigEasedValue::StartBlendFrom(float v, float seconds) {
  start = current = v;
  elapsed = 0.0f;
  blendTime = seconds;
}
void RigEasedValue::SetTarget(float v) {
  target = v;
  // Without a running blend the value jumps at once. During one, only the end point moves and the
  // elapsed time is kept.
  if (blendTime <= 0.0f) current = v;
}
void RigEasedValue::StartBlend(float v, float seconds) {
  // Starts from the value of the last Advance, so a blend that interrupts another carries on
  // without a jump.
  start = current;
  target = v;
  elapsed = 0.0f;
  blendTime = seconds;
  if (blendTime <= 0.0f) current = v;
}
void RigEasedValue::Advance(float seconds) {
  if (blendTime > 0.0f) {
    elapsed += seconds;
    // Zeroing blendTime marks the blend as over, and EasedCurrent then returns the target exactly,
    // whatever the overshoot: 0.48 s plus a 0.05 s step in a 0.5 s blend lands on the target.
    if (elapsed >= blendTime) elapsed = blendTime = 0.0f;
  }
  current = EasedCurrent();
}
void RigEasedValue::AdvanceOneFrame(bool realTime) {
  Advance(realTime ? FrameClock_Get().frameDelta : GameClock_Step());
}
// Replaces the running blend's timing and leaves `current` untouched; the result is only returned.
// The fraction is not clamped.
float RigEasedValue::EvaluateAt(float fraction) {
  elapsed = fraction;
  blendTime = 1.0f;
  return EasedCurrent();
}
float RigEasedValue::EasedCurrent() {
  if (blendTime <= 0.0f) return target;
  const float t = elapsed / blendTime;
  // Written as a negated test so that a NaN also yields the start value.
  if (!(t > 0.0f)) return start;
  float e = t;
  // At t = 0.25 the weight is 0.25 for linear, 0.0625 for easing 1, 0.4375 for easing 2 and
  // 0.15625 for easing 3. Each curve runs from 0 to 1, so the end points don't depend on the
  // easing.
  if (easing == 1) e = t * t;
  else if (easing == 2) e = (2.0f - t) * t;
  else if (easing == 3) e = (3.0f - 2.0f * t) * t * t;
  return start + (target - start) * e;
}

// ---- shared steps ------------------------------------------------------------------

float Rig_Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

float Rig_StepToward(float v, float target, float step) {
  // The fmin and the fmax below stop exactly on the target, so the value can't swing around it.
  if (v < target) return std::fmin(target, v + step);
  return std::fmax(target, v - step);
}

float Rig_WheelPlaybackLength(float animLength, float referenceSpeed, float speed) {
  // Guards the division. The speed's sign carries through, so reversing gives a negative length.
  // With length 1 and reference speed 8, a speed of 4 gives 4 and a speed of 16 gives 1.
  if (speed == 0.0f) return 0.0f;
  return 2.0f * animLength * referenceSpeed / speed;
}

float Rig_SteeringTime(float time, float speed, float error, float dt) {
  if (std::fabs(speed) >= 0.001f) {
    // Capping the step by the error avoids passing the wanted position: time 0.5, error 0.01 and
    // dt 0.016 give 0.49. An error of 0 leaves the time alone.
    const float step = std::fmin(std::fabs(error), dt);
    return Rig_Clamp(error > 0.0f ? time - step : time + step, 0.0f, 1.0f);
  }
  // This step is per call and ignores dt: from either end, 0 or 1, the centre is reached in about
  // 20 calls.
  return Rig_Clamp(Rig_StepToward(time, 0.5f, 0.025f), 0.0f, 1.0f);
}

bool Rig_ElevationTarget(const Vec3& aim, const Vec3& up, float offset, float halfRange, float* target) {
  // A zero aim has no elevation, and a missing half range no scale: the
  // anim stays where it is.
  Vec3 v = aim;
  if (Vec3_Length(v) < 1e-6f || halfRange == 0.0f) return false;
  Vec3_Normalize(&v);
  // Rounding can push the dot product of two unit vectors just past 1, where asin gives NaN, hence
  // the inner clamp. A level aim with no offset gives 0.5; an elevation of 0.25 with a half range
  // of 0.5 gives 0.25, so raising the aim lowers the time.
  const float e = std::asin(Rig_Clamp(Vec3_Dot(v, up), -1.0f, 1.0f));
  *target = Rig_Clamp(0.5f - (e + offset) / (2.0f * halfRange), 0.0f, 1.0f);
  return true;
}

// ---- the suspension -------------------------------------------------------------

WheelSuspension::WheelSuspension(VehicleBody* o, ModelInstance* m) : owner(o), model(m) {
  // A null model is allowed: nothing is registered and WheelSuspension_Update returns early.
  if (model) {
    ModelInstance_AddUpdater(model, this);
    ModelInstance_AddSecondaryUpdater(model, this);
  }
}

WheelSuspension::~WheelSuspension() {
  if (model) ModelInstance_RemoveController(model, this);
}

// Forgetting the model keeps the destructor and later updates from reaching into an instance that
// is gone.
void WheelSuspension::OnOwnerDestroyed(ModelInstance*) { model = nullptr; }

// ModifyPose receives no time step, so it is kept here for the smoothing.
void WheelSuspension::Update(float dt) { frameTime = dt; }

void WheelSuspension::ModifyPose(ModelInstance*, int32_t boneLimit) { WheelSuspension_Update(this, 0, boneLimit); }

// Bones should be added in their order along the vehicle, since smoothing treats list neighbours
// as physical neighbours. Duplicates are not filtered, and a bone listed twice is offset twice.
bool WheelSuspension_AddBone(WheelSuspension* s, int32_t bone) {
  if (bone < 0 || s->boneCount >= kWheelSuspensionMaxBones) return false;
  s->bones[s->boneCount++].bone = bone;
  // The lowest and highest index let WheelSuspension_Update skip a bone range that can't hold a
  // listed bone.
  if (bone < s->lowest) s->lowest = bone;
  if (bone > s->highest) s->highest = bone;
  return true;
}

float WheelSuspension_CastResult(const WheelSuspension* s, float hitDistance, float l) {
  return Rig_Clamp(hitDistance - 2.0f * l, -s->downward, s->upward);
}

float WheelSuspension_CastRay(WheelSuspension* s, const Vec3& p) {
  Vec3 camera{0, 0, 0};
  float halfFov = 0.0f, scale = 1.0f;
  // Wheels far from the camera skip the cast and report 0. At scale 1 the limit is a squared
  // distance of 795, about 28 units, and a larger scale shortens it. Without an active camera the
  // cast is made.
  if (CameraService_Get()->ActiveCamera(&camera, &halfFov, &scale) && scale > 0.0f &&
      Vec3_DistanceSq(camera, p) >= 1590.0f / (2.0f * scale))
    return 0.0f;
  const Vec3 bodyPos = s->owner->GetPosition();
  const Vec3 up = Matrix3_Column(s->owner->GetOrientation(), 1);
  const float l = Vec3_Dot(Vec3_Sub(bodyPos, p), up);
  RayQuery q{};
  q.origin = Vec3{p.x, p.y - l, p.z};
  q.direction = Vec3{0.0f, 1.0f, 0.0f};
  q.maxDistance = 2.0f * l + 1.0f;
  q.ignoreGuid = s->owner->guid;
  q.flags = 0;
  q.excludeMask = 32;
  q.includeMask = -1;
  RayHit hit;
  RayHit_Reset(&hit, q);
  RayQuery_CastStatic(q, &hit);
  // A watcher sees the ray as a cast of the game entities' class.
  const uint32_t classes[1] = {32769};
  RayListener_Notify(q, hit, classes, 1);
  return WheelSuspension_CastResult(s, hit.distance, l);
}

void WheelSuspension_Step(WheelSuspension* s, const Vec3* const* positions, const Vec3& up, float dt,
                          uint32_t frameCounter) {
  for (uint32_t n = 0; n < s->boneCount; ++n) {
    WheelSuspensionBone& b = s->bones[n];
    const Vec3* p = positions[n];
    if (!p) {
      // A missing bone aims for 0, but its smoothed offset still eases there in the second loop
      // instead of snapping.
      b.rawOffset = 0.0f;
      continue;
    }
    float t = 0.0f;
    // A jump of 10 units or more (a teleport) is not suspension travel.
    if (b.previousValid && Vec3_DistanceSq(*p, b.previous) < 100.0f) t = Vec3_Dot(Vec3_Sub(*p, b.previous), up);
    // Taking the bone's own movement along `up` out of both offsets holds the wheel at its height
    // between casts: a bone that rose 0.1 gets an offset 0.1 lower.
    b.rawOffset = Rig_Clamp(b.rawOffset - t, -s->downward, s->upward);
    b.smoothedOffset = Rig_Clamp(b.smoothedOffset - t, -s->downward, s->upward);
    b.previous = *p;
    b.previousValid = true;
    // With four bones, an even frame casts for 0 and 2 and an odd one for 1 and 3. The others go
    // on with the offset corrected above.
    if (((n + frameCounter) & 1u) == 0) {
      const float cast = s->cast ? s->cast(s, *p) : WheelSuspension_CastRay(s, *p);
      // The rest offset is added after the cast's clamp, so the raw value may lie outside the
      // limits until the next step clamps it.
      b.rawOffset = cast + s->rest;
    }
  }
  // Each node is smoothed with its neighbours (a missing one counts 0).
  float raw[kWheelSuspensionMaxBones];
  for (uint32_t n = 0; n < s->boneCount; ++n) raw[n] = s->bones[n].rawOffset;
  for (uint32_t n = 0; n < s->boneCount; ++n) {
    const float prev = n > 0 ? raw[n - 1] : 0.0f;
    const float next = n + 1 < s->boneCount ? raw[n + 1] : 0.0f;
    float m = (prev + next) * 0.5f;
    // The larger magnitude wins: 0.1 between two neighbours at 0.3 becomes 0.3, while 0.4 between
    // two at 0 stays 0.4.
    if (std::fabs(raw[n]) > std::fabs(m)) m = raw[n];
    float& o = s->bones[n].smoothedOffset;
    // Offsets rise by at most 1 unit per second and fall by at most 2.5, so a dt of 0.02 allows
    // 0.02 up or 0.05 down, stopping at the goal.
    o = o < m ? std::fmin(m, o + dt) : std::fmax(m, o - 2.5f * dt);
  }
}

void WheelSuspension_Update(WheelSuspension* s, int32_t first, int32_t last) {
  if (!s->model || s->boneCount == 0 || last < s->lowest || first > s->highest) return;
  Vec3 world[kWheelSuspensionMaxBones];
  // Starts as all null, so a failed bone lookup below reaches WheelSuspension_Step as a missing
  // bone.
  const Vec3* positions[kWheelSuspensionMaxBones] = {};
  for (uint32_t n = 0; n < s->boneCount; ++n)
    if (ModelInstance_GetBoneTransformByIndex(s->model, s->bones[n].bone, &world[n], nullptr, true))
      positions[n] = &world[n];
  const Vec3 up = Matrix3_Column(s->owner->GetOrientation(), 1);
  // Every listed bone is stepped, even those outside the range, because smoothing needs the
  // neighbours. Only bones within first to last, both inclusive, are written back.
  WheelSuspension_Step(s, positions, up, s->frameTime, FrameClock_Get().frameCounter);
  for (uint32_t n = 0; n < s->boneCount; ++n) {
    const WheelSuspensionBone& b = s->bones[n];
    if (b.bone < first || b.bone > last) continue;
    Vec4 position;
    Quat rotation;
    s->model->GetPoseBone(uint32_t(b.bone), &position, &rotation);
    // Added to the pose just read, so the suspension comes on top of whatever the anims set.
    position.y += b.smoothedOffset;
    s->model->SetPoseBone(uint32_t(b.bone), position, rotation);
  }
}

// ---- the rig base ----------------------------------------------------------------

VehicleRig::VehicleRig(VehicleBody* o) : owner(o), ownerId(o ? o->guid : kEntityGuidNone) {}

VehicleRig::~VehicleRig() {
  // The body's pointer is cleared before the delete, and only if it still names this rig's model,
  // so a model set by someone else stays.
  if (owner && model && owner->renderModel.modelInstance == model) owner->renderModel.modelInstance = nullptr;
  delete model;
}

void VehicleRig_Destroy(VehicleRig* rig) { delete rig; }

const AttribSet* VehicleRig_Blueprint(const VehicleRig* rig) { return VehicleBody_Blueprint(rig->owner); }

void VehicleRig_Init(VehicleRig* rig) {
  rig->modelHash = AttribSet_GetHash(VehicleRig_Blueprint(rig), kRigAttrSkin, 0);
  // Without a skin or its skeleton the rig lives on with a null model, which VehicleRig_Update and
  // VehicleRig_Play both accept.
  if (!rig->modelHash || !Skeleton_FindByHash(rig->modelHash)) return;
  ModelInstance* m = ModelInstance_Construct(rig->modelHash);
  if (!m) return;
  m->ownerGuid = rig->ownerId;
  rig->model = m;
  rig->owner->renderModel.modelInstance = m;
}
void VehicleRig::Init() { VehicleRig_Init(this); }

void VehicleRig_Update(VehicleRig* rig, float dt, uint32_t frameCounter) {
  if (!rig->model) return;
  (void)dt;
  ModelInstance_Update(rig->model, -1.0f);
  // A second update with the same frame counter advances the model again but doesn't fire the anim
  // events twice.
  if (rig->lastEventFrame != frameCounter) {
    rig->lastEventFrame = frameCounter;
    ModelInstance_ProcessAnimEvents(rig->model);
  }
}
void VehicleRig::Update(float dt, uint32_t frameCounter) { VehicleRig_Update(this, dt, frameCounter); }

bool VehicleRig_HandleMessage(VehicleRig* rig, const NetMessage* m) {
  // Only these two kinds are handled. They return true even if the blueprint names no anim or the
  // rig has no model.
  if (!m || (m->type != kGameMsgVehicleStopped && m->type != kGameMsgVehicleStarting)) return false;
  const uint32_t anim = AttribSet_GetHash(VehicleRig_Blueprint(rig),
      m->type == kGameMsgVehicleStopped ? 0x5E6EA47Du : 0x9F80A41Du, 0);
  if (anim) VehicleRig_Play(rig->model, anim, 0x80007u, 1);
  return true;
}
bool VehicleRig::HandleMessage(const NetMessage* m) { return VehicleRig_HandleMessage(this, m); }

AnimInstance* VehicleRig_Play(ModelInstance* model, uint32_t hash, uint32_t flags, uint32_t layer) {
  if (!model) return nullptr;
  if (!hash) hash = kAnimDefaultClipHash;
  AnimInstance* a = AnimSet_PlayAnim(&model->animSet, hash, flags | kNodeFirstFreeId, layer, hash, new BlendLink(),
                                     nullptr, model);
  if (a) AnimInstance_Play(a);
  return a;
}

void VehicleRig_SetManual(AnimInstance* a, float time) {
  if (!a) return;
  a->SetPending(kPlayFinished);
  a->time = time;
  // Runs after the time is written so that the phase is worked out from the new time.
  AnimInstance_UpdatePhase(a, false);
}

// ---- pieces every kind shares ------------------------------------------------------

ModelInstance* Rig_BodyModel(VehicleBody* body) {
  return body && body->renderModel.modelInstance ? AttachNode_AsModelInstance(body->renderModel.modelInstance) : nullptr;
}

// A missing body, child table, part or mesh each ends in null, so callers can pass any key.
ModelInstance* Rig_PartModel(VehicleBody* body, uint32_t key) {
  ChildObject* c = body && body->childTable ? ChildObjectTable_Find(body->childTable, key) : nullptr;
  return c && c->mesh ? AttachNode_AsModelInstance(c->mesh) : nullptr;
}

uint32_t Rig_SpawnAtBone(ModelInstance* model, uint32_t bone, uint32_t effect, uint32_t kind) {
  Vec3 p;
  Matrix3 r;
  // Zero hashes are refused here, so callers can pass blueprint lookups that default to 0
  // unchecked. The bone lookup comes last and fills p and r before they are used.
  if (!model || !bone || !effect || !ModelInstance_FindBoneByHash(model, bone, &p, &r, true, -1)) return 0;
  return RenderEffectsParticles_Get()->Spawn(p, r, effect, kind, kEntityGuidNone);
}

void Rig_HoldIfRunning(AnimInstance* a) {
  if (!a) return;
  const uint32_t pending = a->PendingState();
  // An anim with another request pending is left alone, so one that VehicleRig_SetManual has just
  // set keeps its finished request.
  if ((a->PlayState() == kPlayPlaying && pending == 0) || pending == kPlayPaused || pending == kPlayPlaying)
    a->SetPending(kPlayPaused);
}

void Rig_UpdateEngineAnim(AnimInstance* a, uint32_t driveState, float speed, float k) {
  if (!a) return;
  if (driveState != 0) {
    // The frame that resumes a paused anim leaves its weight alone; weighting begins once it no
    // longer reports paused. With k = 0.1, a speed of 5 gives 0.5, 10 or more gives 1, and
    // reversing gives 0.
    if (a->PlayState() == kPlayPaused) a->SetPending(kPlayPlaying);
    else if (a->inLink) a->inLink->fadeWeight = Rig_Clamp(speed * k, 0.0f, 1.0f);
  } else if (a->PlayState() == kPlayPlaying) {
    a->SetPending(kPlayPaused);
  }
}

void Rig_ClearAnimSet(ModelInstance* model) {
  if (!model) return;
  if (AnimSet* set = &model->animSet; set->root) {
    // The root itself stays for later anims, but pointers to anims kept by the caller are invalid
    // from here on.
    AnimBlendNode_ClearChildren(set->root);
    set->root->flags = 0;
  }
}

void Rig_ShowWreckModel(VehicleRig* r) {
  const AttribSet* bp = VehicleRig_Blueprint(r);
  if (r->model) {
    // The anims go before the model is swapped, so none is left driving the new one. Without a
    // wreck model the old one stays, unanimated.
    Rig_ClearAnimSet(r->model);
    if (const uint32_t wreck = AttribSet_GetHash(bp, kRigAttrWreckModel, 0)) ModelInstance_SetModel(r->model, wreck, 0);
  }
  // While the body still shows this rig's model, the bone is looked up after the swap, thus on the
  // wreck. This step also runs when the rig has no model.
  Rig_SpawnAtBone(Rig_BodyModel(r->owner), AttribSet_GetHash(bp, kRigAttrWreckBone, 0),
                  AttribSet_GetHash(bp, kRigAttrWreckEffect, 0), kFxKindObject);
}

// `ids` and `bones` are parallel arrays. A 0 in either skips the slot, and an effect whose bone
// isn't found stays where it was.
void Rig_FollowBones(ModelInstance* model, const uint32_t* ids, const uint32_t* bones, uint32_t count) {
  if (!model) return;
  RenderEffectsParticles* fx = RenderEffectsParticles_Get();
  for (uint32_t i = 0; i < count; ++i) {
    Vec3 p;
    Matrix3 m;
    if (ids[i] && bones[i] && ModelInstance_GetBoneTransformCached(model, bones[i], &p, &m, true, -1))
      fx->SetEffectTransform(ids[i], p, m, 0);
  }
}

void Rig_RemoveEffects(uint32_t* ids, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (ids[i]) Fx_QueueRemove(&ids[i]);
}

void Rig_UpdateDrivingEffects(VehicleRig* rig, ModelInstance* bodyModel, uint32_t driveState, uint8_t* flag,
                              const uint32_t* ids, const uint32_t* bones, uint32_t count, uint32_t puffBones) {
  // The flag makes the start a one-time event: puffs and restarts happen on the first driving
  // frame, nothing on later ones, and standing clears it for the next start.
  if (driveState != 0 && !*flag) {
    const uint32_t puff = AttribSet_GetHash(VehicleRig_Blueprint(rig), kRigAttrStartPuff, 0);
    // The puffs' ids are not kept, so they stay where they were spawned. A blueprint without a
    // puff gives 0, which Rig_SpawnAtBone ignores.
    for (uint32_t i = 0; i < puffBones && i < count; ++i) Rig_SpawnAtBone(bodyModel, bones[i], puff, kFxKindObject);
    for (uint32_t i = 0; i < count; ++i)
      if (ids[i]) Fx_QueueRestart(ids[i]);
    *flag = 1;
  } else if (driveState == 0) {
    for (uint32_t i = 0; i < count; ++i)
      if (ids[i]) Fx_QueueFinish(ids[i], false);
    *flag = 0;
  }
}
